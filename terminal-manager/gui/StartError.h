#pragma once

// The run-time's report of an error that ends tavrin at start (a host handle that is
// not a number, a set-up that failed): the error's class and message on standard
// error, then in an error box the operator closes before the program ends. Main
// thread only, with the application created.

#include <string>

namespace tavrin::gui {

class MessageBoxService;

// className is ASCII, message GBK.
void ShowStartError(MessageBoxService& boxes, const std::string& className, const std::string& message);

} // namespace tavrin::gui
