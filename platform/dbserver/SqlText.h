#pragma once

// The safe forms of values and names that have to stand inside a statement text
// instead of being bound.
//
// Threads: pure functions; any thread.

#include <string>
#include <string_view>

namespace platform::dbserver {

// 'text' with every single quote doubled.
std::string quoteLiteral(std::string_view text);
// N'text' with every single quote doubled: a Unicode string literal.
std::string quoteUnicodeLiteral(std::string_view text);
// [name] with every ] doubled: a delimited identifier.
std::string delimitIdentifier(std::string_view name);

} // namespace platform::dbserver
