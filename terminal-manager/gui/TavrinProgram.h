#pragma once

// tavrin from its command line to the end of its message loop: refuse a second
// copy (bringing the running one to the front), take the host's window handle,
// create the hidden main form and its windows, greet the host, set the form up,
// add the notification-area icon and run the loop. Returns the exit status.

namespace tavrin::gui {

int runTavrin(int argc, char** argv);

} // namespace tavrin::gui
