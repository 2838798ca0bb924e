#include "platform/dbserver/Script.h"

#include <sqlite3.h>

#include <algorithm>

namespace platform::dbserver {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The position of the first character after the blanks and comments from i on (and
// the ";" too when asked).
std::size_t skipFill(std::string_view text, std::size_t i, bool semicolons)
{
    while (i < text.size()) {
        if (isBlank(text[i]) || (semicolons && text[i] == ';')) {
            ++i;
        } else if (text.substr(i, 2) == "--") {
            const std::size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (text.substr(i, 2) == "/*") {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

bool isBlankStatement(std::string_view text) { return skipFill(text, 0, true) == text.size(); }

std::vector<ScriptStatement> splitScript(std::string_view script)
{
    std::vector<ScriptStatement> statements;
    std::size_t start = 0;
    std::size_t startLine = 1;
    auto take = [&](std::size_t end) {
        std::string_view piece = script.substr(start, end - start);
        if (!isBlankStatement(piece)) {
            // The statement starts after the blanks and comments before it (a comment
            // inside it stays); its line counts the line ends before that.
            const std::size_t first = skipFill(piece, 0, false);
            const auto before = std::count(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(first), '\n');
            statements.push_back({std::string(piece.substr(first)), startLine + static_cast<std::size_t>(before)});
        }
        startLine += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
        start = end;
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != ';')
            continue;
        const std::string candidate(script.substr(start, i + 1 - start));
        if (sqlite3_complete(candidate.c_str()) != 0)
            take(i + 1);
    }
    if (start < script.size())
        take(script.size());
    return statements;
}

} // namespace platform::dbserver
