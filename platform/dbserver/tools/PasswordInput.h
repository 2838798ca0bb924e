#pragma once

// How the server's tools take a password: the first line of a file, or of
// standard input when no file is named (never an argument, so that it shows in no
// process list). A CR before the line end is dropped; an empty line is none.
//
// Threads: a tool's main thread, once at start. Reading standard input consumes it,
// so no two threads of a program read a password from it.

#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace platform::dbserver::tools {

inline std::optional<std::string> readPasswordLine(const std::string& passwordFile)
{
    std::string password;
    std::ifstream file;
    if (!passwordFile.empty()) {
        file.open(passwordFile);
        if (!file)
            return std::nullopt;
    }
    std::istream& in = passwordFile.empty() ? std::cin : file;
    if (!std::getline(in, password))
        return std::nullopt;
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty())
        return std::nullopt;
    return password;
}

} // namespace platform::dbserver::tools
