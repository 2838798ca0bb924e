#include "platform/dbserver/postgres/SqlTokenizer.h"

namespace platform::dbserver::postgres {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// SQLite takes every byte above 0x7F as a letter, so UTF-8 names need no quotes.
bool isWordStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

bool isWordChar(char c) { return isWordStart(c) || isDigit(c) || c == '$'; }

class Scanner {
public:
    explicit Scanner(std::string_view sql)
        : m_sql(sql)
    {
    }

    std::optional<std::vector<Token>> run(std::string& error)
    {
        std::vector<Token> tokens;
        while (m_at < m_sql.size()) {
            const std::size_t start = m_at;
            Token token;
            if (!next(token, error))
                return std::nullopt;
            token.source = m_sql.substr(start, m_at - start);
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

private:
    char peek(std::size_t ahead = 0) const { return m_at + ahead < m_sql.size() ? m_sql[m_at + ahead] : '\0'; }

    bool next(Token& token, std::string& error)
    {
        const char c = peek();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            return blank(token);
        if ((c == '-' && peek(1) == '-') || (c == '/' && peek(1) == '*'))
            return comment(token, error);
        if (c == '\'')
            return quoted(token, TokenKind::String, '\'', '\'', error);
        if (c == '"')
            return quoted(token, TokenKind::QuotedIdentifier, '"', '"', error);
        if (c == '`')
            return quoted(token, TokenKind::QuotedIdentifier, '`', '`', error);
        if (c == '[')
            return quoted(token, TokenKind::QuotedIdentifier, '[', ']', error);
        if ((c == 'x' || c == 'X') && peek(1) == '\'')
            return blob(token, error);
        if (isDigit(c) || (c == '.' && isDigit(peek(1))))
            return number(token, error);
        if (c == '?' || c == ':' || c == '@' || c == '$')
            return parameter(token, error);
        if (isWordStart(c)) {
            token.kind = TokenKind::Word;
            while (isWordChar(peek()))
                ++m_at;
            return true;
        }
        return punctuation(token, error);
    }

    bool blank(Token& token)
    {
        token.kind = TokenKind::Blank;
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r' || peek() == '\f' || peek() == '\v')
            ++m_at;
        return true;
    }

    bool comment(Token& token, std::string& error)
    {
        token.kind = TokenKind::Comment;
        if (peek() == '-') {
            while (m_at < m_sql.size() && peek() != '\n')
                ++m_at;
            return true;
        }
        const std::size_t end = m_sql.find("*/", m_at + 2);
        if (end == std::string_view::npos) {
            error = "Unterminated comment /* in the statement.";
            return false;
        }
        m_at = end + 2;
        return true;
    }

    bool quoted(Token& token, TokenKind kind, char open, char close, std::string& error)
    {
        token.kind = kind;
        ++m_at;
        for (;;) {
            if (m_at >= m_sql.size()) {
                error = std::string("Unterminated ") + (kind == TokenKind::String ? "string literal" : "quoted name")
                    + " starting with " + open + " in the statement.";
                return false;
            }
            const char c = m_sql[m_at++];
            if (c != close) {
                token.text += c;
                continue;
            }
            // [name] has no doubling: the first ] ends it.
            if (open != '[' && peek() == close) {
                token.text += c;
                ++m_at;
                continue;
            }
            return true;
        }
    }

    bool blob(Token& token, std::string& error)
    {
        token.kind = TokenKind::Blob;
        m_at += 2;
        while (isHexDigit(peek()))
            token.text += m_sql[m_at++];
        if (peek() != '\'' || token.text.size() % 2 != 0) {
            error = "Malformed blob literal X'...' in the statement.";
            return false;
        }
        ++m_at;
        return true;
    }

    bool number(Token& token, std::string& error)
    {
        token.kind = TokenKind::Number;
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            m_at += 2;
            while (isHexDigit(peek()))
                ++m_at;
        } else {
            while (isDigit(peek()))
                ++m_at;
            if (peek() == '.') {
                ++m_at;
                while (isDigit(peek()))
                    ++m_at;
            }
            if ((peek() == 'e' || peek() == 'E')
                && (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
                m_at += 2;
                while (isDigit(peek()))
                    ++m_at;
            }
        }
        if (isWordChar(peek())) {
            error = "Malformed number in the statement.";
            return false;
        }
        return true;
    }

    bool parameter(Token& token, std::string& error)
    {
        token.kind = TokenKind::Parameter;
        const char sigil = peek();
        ++m_at;
        const std::size_t nameStart = m_at;
        if (sigil == '?') {
            while (isDigit(peek()))
                ++m_at;
        } else {
            while (isWordChar(peek()))
                ++m_at;
            if (m_at == nameStart) {
                error = std::string("Unexpected character ") + sigil + " in the statement.";
                return false;
            }
        }
        token.text = std::string(m_sql.substr(nameStart, m_at - nameStart));
        return true;
    }

    bool punctuation(Token& token, std::string& error)
    {
        token.kind = TokenKind::Operator;
        static constexpr std::string_view kTwoCharacter[] = {"||", "==", "<>", "<=", ">=", "!=", "<<", ">>"};
        for (std::string_view two : kTwoCharacter) {
            if (m_sql.substr(m_at, 2) == two) {
                m_at += 2;
                return true;
            }
        }
        static constexpr std::string_view kSingle = "(),;.+-*/%<>=&|~";
        if (kSingle.find(peek()) == std::string_view::npos) {
            error = std::string("Unexpected character ") + peek() + " in the statement.";
            return false;
        }
        ++m_at;
        return true;
    }

    std::string_view m_sql;
    std::size_t m_at = 0;
};

} // namespace

std::optional<std::vector<Token>> tokenize(std::string_view sql, std::string& error) { return Scanner(sql).run(error); }

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool equalsWord(const Token& token, std::string_view upperWord)
{
    if (token.kind != TokenKind::Word || token.source.size() != upperWord.size())
        return false;
    for (std::size_t i = 0; i < upperWord.size(); ++i) {
        char c = token.source[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upperWord[i])
            return false;
    }
    return true;
}

} // namespace platform::dbserver::postgres
