#pragma once

// The safe forms of values and names that have to stand inside a statement text
// instead of being bound, and what a statement's words say of it to both engines.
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

enum class TransactionControl { None, Commit, Rollback };

// COMMIT or ROLLBACK [WORK | TRAN | TRANSACTION] as a statement text.
TransactionControl transactionControl(std::string_view sql);

// Whether the statement is one whose count of rows changed the programs read
// (INSERT, UPDATE, DELETE, REPLACE).
bool changesRows(std::string_view sql);

} // namespace platform::dbserver
