#pragma once

// The tokens of a statement by SQLite's lexical rules: what the dialect translator
// rewrites token by token, so that no replacement ever reaches into a string
// literal, a quoted identifier or a comment. It is not a parser: it knows no
// grammar, only where each token starts and ends.
//
// Threads: pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbserver::postgres {

enum class TokenKind {
    Blank, // white space
    Comment, // -- to the end of the line, or /* ... */ (SQLite does not nest them)
    Word, // an unquoted keyword or identifier
    QuotedIdentifier, // "name", [name] or `name`; `text` holds the name, quotes undone
    String, // 'text'; `text` holds the characters, '' undone
    Blob, // X'hex'; `text` holds the hex digits
    Number, // 12, 1.5e3, .5, 0x1F
    Parameter, // ?, ?NNN, :name, @name, $name
    Operator, // punctuation and operators: ( ) , ; . || == <> <= >= != << >> and single characters
};

struct Token {
    TokenKind kind = TokenKind::Blank;
    std::string_view source; // the token as it stands in the statement
    std::string text; // its value (see TokenKind)
};

// The tokens of `sql`, or nullopt with `error` saying what is unterminated or unknown.
std::optional<std::vector<Token>> tokenize(std::string_view sql, std::string& error);

// ASCII letters folded to lower case; other bytes (UTF-8 included) kept.
std::string asciiLower(std::string_view text);
bool equalsWord(const Token& token, std::string_view upperWord);

} // namespace platform::dbserver::postgres
