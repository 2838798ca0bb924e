#pragma once

// How quillet's start-up windows reach programs and web addresses: through the
// platform's process service (a seam tests replace), reporting on standard error what
// the user is not shown in a window.

#include <string>

namespace quillet {

// Starts the engine installer of `directory` (which ends in "/") when it is a file the
// user may trust (see checkInstaller); otherwise, or when it cannot be started, one
// line on standard error. True when it was started.
bool startInstallerIn(const std::string& directory);

// Hands a web address to the system's browser; when there is none, or it fails, one
// line on standard error naming the address.
void openWebAddress(const std::string& address);

} // namespace quillet
