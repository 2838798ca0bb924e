#include "platform/dbserver/AdminStatement.h"

#include "platform/text/Gbk.h"

#include <optional>
#include <vector>

namespace platform::dbserver {
namespace {

using platform::text::equalsIgnoringAsciiCase;

struct Token {
    enum class Type { Word, Identifier, Literal, Placeholder, Punctuation, End };
    Type type = Type::End;
    std::string text; // a word as written; an identifier or literal with its quotes undone
};

bool isWordChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' || c == '@'
        || c == '#' || c == '$' || c == '.' || u >= 0x80;
}

class Lexer {
public:
    explicit Lexer(std::string_view sql)
        : m_sql(sql)
    {
    }

    // All tokens, or the error text of the first that cannot be read.
    std::variant<std::vector<Token>, std::string> run()
    {
        std::vector<Token> tokens;
        while (true) {
            skipBlanksAndComments();
            if (m_pos >= m_sql.size())
                break;
            auto token = next();
            if (!token)
                return m_error;
            tokens.push_back(std::move(*token));
        }
        tokens.push_back(Token{});
        return tokens;
    }

private:
    void skipBlanksAndComments()
    {
        while (m_pos < m_sql.size()) {
            char c = m_sql[m_pos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (m_sql.substr(m_pos, 2) == "--") {
                size_t eol = m_sql.find('\n', m_pos);
                m_pos = eol == std::string_view::npos ? m_sql.size() : eol + 1;
            } else if (m_sql.substr(m_pos, 2) == "/*") {
                size_t end = m_sql.find("*/", m_pos + 2);
                m_pos = end == std::string_view::npos ? m_sql.size() : end + 2;
            } else {
                break;
            }
        }
    }

    // Text up to the closing quote, a doubled quote standing for one.
    std::optional<std::string> quoted(char close)
    {
        std::string text;
        ++m_pos;
        while (m_pos < m_sql.size()) {
            char c = m_sql[m_pos++];
            if (c != close) {
                text += c;
            } else if (m_pos < m_sql.size() && m_sql[m_pos] == close) {
                text += c;
                ++m_pos;
            } else {
                return text;
            }
        }
        m_error = "Unclosed quotation mark in the statement.";
        return std::nullopt;
    }

    std::optional<Token> next()
    {
        char c = m_sql[m_pos];
        if ((c == 'N' || c == 'n') && m_pos + 1 < m_sql.size() && m_sql[m_pos + 1] == '\'') {
            ++m_pos;
            c = '\'';
        }
        if (c == '\'')
            return wrap(Token::Type::Literal, quoted('\''));
        if (c == '[')
            return wrap(Token::Type::Identifier, quoted(']'));
        if (c == '"')
            return wrap(Token::Type::Identifier, quoted('"'));
        if (c == '?') {
            ++m_pos;
            return Token{Token::Type::Placeholder, "?"};
        }
        if (c == '=' || c == ',' || c == ';') {
            ++m_pos;
            return Token{Token::Type::Punctuation, std::string(1, c)};
        }
        if (isWordChar(c)) {
            size_t start = m_pos;
            while (m_pos < m_sql.size() && isWordChar(m_sql[m_pos]))
                ++m_pos;
            return Token{Token::Type::Word, std::string(m_sql.substr(start, m_pos - start))};
        }
        m_error = "Incorrect syntax near '" + std::string(1, c) + "'.";
        return std::nullopt;
    }

    static std::optional<Token> wrap(Token::Type type, std::optional<std::string> text)
    {
        if (!text)
            return std::nullopt;
        return Token{type, std::move(*text)};
    }

    std::string_view m_sql;
    size_t m_pos = 0;
    std::string m_error;
};

// The procedure name without the catalogue's own qualifiers (master..x, master.dbo.x, dbo.x).
std::string procedureName(std::string_view word)
{
    for (std::string_view prefix : {"master.dbo.", "master..", "dbo."}) {
        if (word.size() > prefix.size() && equalsIgnoringAsciiCase(word.substr(0, prefix.size()), prefix))
            return std::string(word.substr(prefix.size()));
    }
    return std::string(word);
}

} // namespace

std::string_view firstWord(std::string_view sql)
{
    size_t pos = 0;
    while (pos < sql.size()) {
        if (std::string_view(" \t\r\n\f\v").find(sql[pos]) != std::string_view::npos) {
            ++pos;
        } else if (sql.substr(pos, 2) == "--") {
            size_t eol = sql.find('\n', pos);
            pos = eol == std::string_view::npos ? sql.size() : eol + 1;
        } else if (sql.substr(pos, 2) == "/*") {
            size_t close = sql.find("*/", pos + 2);
            pos = close == std::string_view::npos ? sql.size() : close + 2;
        } else {
            break;
        }
    }
    size_t end = pos;
    while (end < sql.size() && isWordChar(sql[end]))
        ++end;
    return sql.substr(pos, end - pos);
}

namespace {

class Parser {
public:
    Parser(std::vector<Token> tokens, const Row& parameters)
        : m_tokens(std::move(tokens))
        , m_parameters(parameters)
    {
    }

    std::variant<AdminStatement, std::string> run()
    {
        AdminStatement statement;
        if (!statementBody(statement))
            return m_error;
        if (peekPunctuation(";"))
            ++m_pos;
        if (current().type != Token::Type::End)
            return failNear();
        if (m_nextParameter != m_parameters.size())
            return std::string("The statement has fewer placeholders than values bound to it.");
        return statement;
    }

private:
    const Token& current() const { return m_tokens[m_pos]; }

    bool peekWord(std::string_view word) const
    {
        return current().type == Token::Type::Word && equalsIgnoringAsciiCase(current().text, word);
    }
    bool peekPunctuation(std::string_view p) const
    {
        return current().type == Token::Type::Punctuation && current().text == p;
    }

    bool expectWord(std::string_view word)
    {
        if (!peekWord(word))
            return fail(failNear());
        ++m_pos;
        return true;
    }
    bool expectPunctuation(std::string_view p)
    {
        if (!peekPunctuation(p))
            return fail(failNear());
        ++m_pos;
        return true;
    }

    std::string failNear() const
    {
        if (current().type == Token::Type::End)
            return "Incorrect syntax: the statement ends too early.";
        return "Incorrect syntax near '" + current().text + "'.";
    }
    bool fail(std::string text)
    {
        if (m_error.empty())
            m_error = std::move(text);
        return false;
    }

    bool statementBody(AdminStatement& statement)
    {
        if (peekWord("BACKUP") || peekWord("RESTORE"))
            return backupOrRestore(statement);
        if (peekWord("EXEC") || peekWord("EXECUTE"))
            ++m_pos;
        if (current().type != Token::Type::Word)
            return fail(failNear());
        std::string name = procedureName(current().text);
        ++m_pos;
        if (equalsIgnoringAsciiCase(name, "sp_attach_db")) {
            statement.kind = AdminStatement::Kind::Attach;
            return arguments({"@dbname", "@filename1", "@filename2"},
                {&statement.databaseName, &statement.dataFile, &statement.logFile});
        }
        if (equalsIgnoringAsciiCase(name, "sp_detach_db")) {
            statement.kind = AdminStatement::Kind::Detach;
            return arguments({"@dbname"}, {&statement.databaseName});
        }
        return fail("Could not find stored procedure '" + name + "'.");
    }

    // BACKUP DATABASE name TO DISK = path | RESTORE DATABASE name FROM DISK = path WITH RECOVERY
    bool backupOrRestore(AdminStatement& statement)
    {
        bool backup = peekWord("BACKUP");
        statement.kind = backup ? AdminStatement::Kind::Backup : AdminStatement::Kind::Restore;
        ++m_pos;
        if (!expectWord("DATABASE") || !databaseName(statement.databaseName))
            return false;
        if (!expectWord(backup ? "TO" : "FROM") || !expectWord("DISK") || !expectPunctuation("="))
            return false;
        if (!value(statement.diskPath, /*identifierAllowed=*/false))
            return false;
        if (!backup && (!expectWord("WITH") || !expectWord("RECOVERY")))
            return false;
        return true;
    }

    bool databaseName(std::string& out)
    {
        if (current().type == Token::Type::Word && current().text.front() != '@') {
            out = current().text;
            ++m_pos;
            return true;
        }
        return value(out, /*identifierAllowed=*/true);
    }

    // A literal, a placeholder, or (for names and procedure arguments) an identifier.
    bool value(std::string& out, bool identifierAllowed)
    {
        const Token& token = current();
        if (token.type == Token::Type::Literal || (identifierAllowed && token.type == Token::Type::Identifier)) {
            out = token.text;
        } else if (token.type == Token::Type::Placeholder) {
            if (m_nextParameter >= m_parameters.size())
                return fail("The statement has more placeholders than values bound to it.");
            const Value& bound = m_parameters[m_nextParameter++];
            if (isNull(bound))
                return fail("A name or file of the statement is null.");
            out = toText(bound);
        } else {
            return fail(failNear());
        }
        ++m_pos;
        return true;
    }

    bool atParameterName() const { return current().type == Token::Type::Word && current().text.front() == '@'; }

    // Procedure arguments: all by position, or all as @name = value in any order.
    bool arguments(const std::vector<std::string_view>& names, const std::vector<std::string*>& targets)
    {
        bool named = atParameterName();
        std::vector<bool> given(names.size(), false);
        for (size_t index = 0; index < names.size(); ++index) {
            if (index > 0 && !expectPunctuation(","))
                return false;
            size_t slot = index;
            if (named != atParameterName())
                return fail("Procedure arguments must be all named or all by position.");
            if (named) {
                slot = findName(names, current().text);
                if (slot == names.size() || given[slot])
                    return fail("Procedure argument '" + current().text + "' is unknown or given twice.");
                ++m_pos;
                if (!expectPunctuation("="))
                    return false;
            }
            if (!argumentValue(*targets[slot]))
                return false;
            given[slot] = true;
        }
        return true;
    }

    // A procedure takes a bare word as a text as well.
    bool argumentValue(std::string& out)
    {
        if (current().type == Token::Type::Word && !atParameterName()) {
            out = current().text;
            ++m_pos;
            return true;
        }
        return value(out, /*identifierAllowed=*/true);
    }

    static size_t findName(const std::vector<std::string_view>& names, std::string_view name)
    {
        for (size_t i = 0; i < names.size(); ++i) {
            if (equalsIgnoringAsciiCase(names[i], name))
                return i;
        }
        return names.size();
    }

    std::vector<Token> m_tokens;
    const Row& m_parameters;
    size_t m_pos = 0;
    size_t m_nextParameter = 0;
    std::string m_error;
};

} // namespace

bool looksAdministrative(std::string_view sql)
{
    std::string first = procedureName(firstWord(sql));
    for (std::string_view word : {"EXEC", "EXECUTE", "BACKUP", "RESTORE", "sp_attach_db", "sp_detach_db"}) {
        if (equalsIgnoringAsciiCase(first, word))
            return true;
    }
    return false;
}

std::variant<AdminStatement, std::string> parseAdminStatement(std::string_view sql, const Row& parameters)
{
    auto lexed = Lexer(sql).run();
    if (auto* error = std::get_if<std::string>(&lexed))
        return *error;
    return Parser(std::get<std::vector<Token>>(std::move(lexed)), parameters).run();
}

} // namespace platform::dbserver
