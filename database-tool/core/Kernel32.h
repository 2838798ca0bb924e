#pragma once

// The four Windows functions the tool declares, on POSIX: the computer name
// (gethostname), the working directory (getcwd, chdir) and a one-level mkdir. The
// computer name goes through a seam, so tests give the name they need or make the
// call fail. Main thread only, like the rest of the tool.

#include <optional>
#include <string>

namespace ormsby {

// The computer name into `cname` and its length into `nbuf`, when it fits a buffer of
// `nbuf` bytes with its terminating zero; false (both untouched) when it does not fit
// or cannot be read.
bool GetComputerNameA(std::string& cname, long& nbuf);
// Creates one folder (its parent must exist), with the default permissions.
bool CreateDirectoryA(const std::string& pathname, int sa);
bool SetCurrentDirectoryA(const std::string& cdir);
// The working directory into `lpbuffer`; its length in bytes, 0 on failure.
unsigned long GetCurrentDirectoryA(unsigned long nbufferlength, std::string& lpbuffer);
// GetCurrentDirectoryA as the tool's handlers call it: the path, empty on failure.
std::string currentDirectory();

// While it lives, the computer name is `name` (none: the call fails).
class ScopedComputerName {
public:
    explicit ScopedComputerName(std::optional<std::string> name);
    ~ScopedComputerName();
    ScopedComputerName(const ScopedComputerName&) = delete;
    ScopedComputerName& operator=(const ScopedComputerName&) = delete;

private:
    std::optional<std::optional<std::string>> m_previous;
};

} // namespace ormsby
