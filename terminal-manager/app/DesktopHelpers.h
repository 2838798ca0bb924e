#pragma once

// The computer's name, the printer list and the start at log-on, as the settings
// page uses them.

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// gethostname(), at most 15 characters; empty when it cannot be read.
std::string LocalComputerName();

// Each entry "name on port" reduced to "name" (trimmed); others unchanged.
std::vector<std::string> ReducePrinterNames(const std::vector<std::string>& entries);
// The installed printers (lpstat -e when the print system is there, run without a
// shell), reduced as above; empty when none.
void GetPrinterNames(std::vector<std::string>& names);

// The autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
std::string AutostartFolder();

// Writes the desktop entry <valueName>.desktop in the autostart folder that starts
// commandLine at log-on; on failure the message "执行失败!" (message sink).
// valueName and commandLine are GBK, as the caller holds them.
void SetAutoRun(std::string_view valueName, std::string_view commandLine);
// Removes that entry when it exists; silent otherwise.
void RemoveAutoRun(std::string_view valueName);

} // namespace tavrin
