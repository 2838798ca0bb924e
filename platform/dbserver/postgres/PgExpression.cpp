#include "platform/dbserver/postgres/PgExpression.h"

#include "platform/dbserver/postgres/SqlTokenizer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

namespace platform::dbserver::postgres {
namespace {

// Words that are never a function's or a table's name in the programs' statements:
// a word before "(" that is one of them opens a group, not a call.
const std::set<std::string>& keywords()
{
    static const std::set<std::string> words = {"all", "and", "any", "as", "asc", "between", "by", "case", "check",
        "collate", "conflict", "constraint", "default", "delete", "desc", "distinct", "do", "else", "end", "escape",
        "except", "exists", "filter", "from", "group", "having", "in", "insert", "intersect", "into", "is", "join",
        "key", "like", "limit", "not", "nothing", "null", "offset", "on", "or", "order", "over", "primary", "returning",
        "select", "set", "table", "then", "union", "unique", "update", "using", "values", "when", "where", "with"};
    return words;
}

// Functions that mean the same in both dialects for the values the programs pass.
const std::set<std::string>& sameFunctions()
{
    static const std::set<std::string> names = {"abs", "avg", "coalesce", "count", "length", "lower", "ltrim", "nullif",
        "replace", "round", "rtrim", "sum", "trim", "upper"};
    return names;
}

// Words after which a name followed by "(" is a table (INSERT INTO t (...)).
bool introducesTable(std::string_view lowerWord)
{
    return lowerWord == "into" || lowerWord == "table" || lowerWord == "exists" || lowerWord == "on"
        || lowerWord == "references" || lowerWord == "view" || lowerWord == "join" || lowerWord == "from";
}

// Words that end an operand of LIKE on its left: what binds looser than LIKE in both dialects.
bool leftBoundary(std::string_view lowerWord)
{
    static const std::set<std::string_view> words
        = {"and", "or", "not", "where", "on", "when", "then", "else", "select", "having", "case", "distinct", "all"};
    return words.contains(lowerWord);
}

// Words that end the pattern of LIKE on its right.
bool rightBoundary(std::string_view lowerWord)
{
    static const std::set<std::string_view> words
        = {"and", "or", "then", "else", "end", "when", "order", "group", "limit", "having", "union", "except",
            "intersect", "escape", "from", "as", "where", "on", "join", "asc", "desc", "collate"};
    return words.contains(lowerWord);
}

struct Piece {
    std::string before;
    std::string out;
    std::string after;
};

class Rewriter {
public:
    Rewriter(std::vector<Token> tokens, int& parameterCount, std::string& error)
        : m_tokens(std::move(tokens))
        , m_parameterCount(parameterCount)
        , m_error(error)
    {
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            m_pieces.push_back({"", std::string(m_tokens[i].source), ""});
            if (m_tokens[i].kind != TokenKind::Blank && m_tokens[i].kind != TokenKind::Comment)
                m_significant.push_back(i);
        }
    }

    std::optional<std::string> run()
    {
        m_skip.assign(m_significant.size(), false);
        for (int s = 0; s < count(); ++s) {
            if (!m_skip[static_cast<std::size_t>(s)] && !rewrite(s))
                return std::nullopt;
        }
        for (int s = 0; s + 1 < count(); ++s) {
            if (word(s) == "order" && word(s + 1) == "by" && !orderNulls(s + 2))
                return std::nullopt;
        }
        std::string text;
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            // SQLite does not nest /* */ but PostgreSQL does; a blank means the same in both.
            if (m_tokens[i].kind == TokenKind::Comment)
                m_pieces[i].out = " ";
            text += m_pieces[i].before + m_pieces[i].out + m_pieces[i].after;
        }
        return text;
    }

private:
    int count() const { return static_cast<int>(m_significant.size()); }
    const Token& token(int s) const { return m_tokens[m_significant[static_cast<std::size_t>(s)]]; }
    Piece& piece(int s) { return m_pieces[m_significant[static_cast<std::size_t>(s)]]; }
    bool valid(int s) const { return s >= 0 && s < count(); }
    // An unquoted word in lower case, or "" for any other token.
    std::string word(int s) const
    {
        return valid(s) && token(s).kind == TokenKind::Word ? asciiLower(token(s).source) : std::string();
    }
    bool isOperator(int s, std::string_view op) const
    {
        return valid(s) && token(s).kind == TokenKind::Operator && token(s).source == op;
    }
    bool isName(int s) const
    {
        return valid(s)
            && (token(s).kind == TokenKind::QuotedIdentifier
                || (token(s).kind == TokenKind::Word && !keywords().contains(word(s))));
    }

    bool refuse(std::string text)
    {
        m_error = std::move(text);
        return false;
    }

    bool rewrite(int s)
    {
        const Token& t = token(s);
        switch (t.kind) {
        case TokenKind::Parameter:
            return parameter(s);
        case TokenKind::QuotedIdentifier:
            piece(s).out = postgresQuotedName(t.text);
            return true;
        case TokenKind::Blob: {
            piece(s).out = "'\\x" + asciiLower(t.text) + "'::bytea";
            return true;
        }
        case TokenKind::Number:
            return number(s);
        case TokenKind::Operator:
            if (t.source == "==")
                piece(s).out = "=";
            return true;
        case TokenKind::Word:
            return wordToken(s);
        default:
            return true;
        }
    }

    bool parameter(int s)
    {
        const Token& t = token(s);
        if (t.source[0] != '?')
            return refuse("Named parameter " + std::string(t.source) + " is not supported; use ?.");
        int number = m_parameterCount + 1;
        if (!t.text.empty()) {
            auto [end, code] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), number);
            if (code != std::errc() || number < 1 || number > 32766)
                return refuse("Parameter " + std::string(t.source) + " is out of range.");
        }
        m_parameterCount = std::max(m_parameterCount, number);
        piece(s).out = "$" + std::to_string(number);
        return true;
    }

    // PostgreSQL 15 reads no hexadecimal integers.
    bool number(int s)
    {
        const std::string_view source = token(s).source;
        if (source.size() < 2 || (source[1] != 'x' && source[1] != 'X'))
            return true;
        unsigned long long value = 0;
        auto [end, code] = std::from_chars(source.data() + 2, source.data() + source.size(), value, 16);
        if (code != std::errc() || source.size() == 2)
            return refuse("Hexadecimal number " + std::string(source) + " is out of range.");
        // SQLite takes 0x8000000000000000 and above as negative 64-bit values.
        piece(s).out = value > 0x7fffffffffffffffULL ? "(" + std::to_string(static_cast<long long>(value)) + ")"
                                                     : std::to_string(value);
        return true;
    }

    bool wordToken(int s)
    {
        const std::string w = word(s);
        if (w == "like")
            return like(s);
        if (w == "glob" || w == "regexp" || w == "match")
            return refuse("The operator " + std::string(token(s).source) + " has no PostgreSQL form here.");
        if (w == "collate")
            return collate(s);
        if (w == "is")
            return isOperatorWord(s);
        if (w == "limit")
            return limit(s);
        if (w == "indexed")
            return refuse("INDEXED BY / NOT INDEXED has no PostgreSQL form.");
        if (w.starts_with("sqlite_"))
            return refuse("The SQLite table " + std::string(token(s).source) + " does not exist in PostgreSQL.");
        if ((w == "from" || w == "join") && isOperator(s + 1, "("))
            nameSubquery(s + 1);
        if (w == "cast" && isOperator(s + 1, "("))
            return cast(s);
        if (isOperator(s + 1, "(") && !keywords().contains(w) && !introducesTable(word(s - 1))
            && !isOperator(s - 1, ".") && !commonTableName(s))
            return function(s);
        return true;
    }

    // A select in parentheses where a table stands needs a name in PostgreSQL, not in
    // SQLite: one without gets its own, sub1, sub2 and so on in the statement.
    void nameSubquery(int open)
    {
        const std::string first = word(open + 1);
        const int close = matchingClose(open);
        if (close < 0 || (first != "select" && first != "with" && first != "values"))
            return;
        static const std::set<std::string> notAliases
            = {"cross", "fetch", "for", "full", "inner", "left", "natural", "outer", "right", "window"};
        const std::string next = word(close + 1);
        if (next == "as" || (isName(close + 1) && !notAliases.contains(next)))
            return;
        piece(close).after += " AS sub" + std::to_string(++m_subqueries);
    }

    // WITH [RECURSIVE] name (columns) AS (...): the same in both dialects; the name
    // before its columns is no call.
    bool commonTableName(int s) const
    {
        const int close = matchingClose(s + 1);
        return close > 0 && word(close + 1) == "as" && isOperator(close + 2, "(");
    }

    int matchingClose(int open) const
    {
        int depth = 0;
        for (int s = open; s < count(); ++s) {
            if (isOperator(s, "("))
                ++depth;
            else if (isOperator(s, ")") && --depth == 0)
                return s;
        }
        return -1;
    }

    int matchingOpen(int close) const
    {
        int depth = 0;
        for (int s = close; s >= 0; --s) {
            if (isOperator(s, ")"))
                ++depth;
            else if (isOperator(s, "(") && --depth == 0)
                return s;
        }
        return -1;
    }

    // The first token of the term (name, qualified name, literal, parameter, call or
    // group) that ends at `end`, or -1.
    int termStart(int end) const
    {
        if (!valid(end))
            return -1;
        const TokenKind kind = token(end).kind;
        if (isOperator(end, ")")) {
            const int open = matchingOpen(end);
            if (open < 0)
                return -1;
            return isName(open - 1) || word(open - 1) == "cast" ? open - 1 : open;
        }
        if (kind == TokenKind::String || kind == TokenKind::Number || kind == TokenKind::Parameter
            || kind == TokenKind::Blob)
            return end;
        if (!isName(end))
            return -1;
        int start = end;
        while (isOperator(start - 1, ".") && isName(start - 2))
            start -= 2;
        return start;
    }

    // The last token of the term that starts at `start`, or -1.
    int termEnd(int start) const
    {
        if (!valid(start))
            return -1;
        const TokenKind kind = token(start).kind;
        if (isOperator(start, "("))
            return matchingClose(start);
        if ((isOperator(start, "-") || isOperator(start, "+")) && valid(start + 1)
            && token(start + 1).kind == TokenKind::Number)
            return start + 1;
        if (kind == TokenKind::String || kind == TokenKind::Number || kind == TokenKind::Parameter
            || kind == TokenKind::Blob)
            return start;
        if (!isName(start) && word(start) != "cast")
            return -1;
        if (isOperator(start + 1, "("))
            return matchingClose(start + 1);
        int end = start;
        while (isOperator(end + 1, ".") && isName(end + 2))
            end += 2;
        return end;
    }

    // `x COLLATE c` with the term before it.
    int operandStart(int end) const
    {
        if (valid(end) && word(end - 1) == "collate")
            return termStart(end - 2);
        return termStart(end);
    }

    bool like(int s)
    {
        const bool negated = word(s - 1) == "not";
        const int leftEnd = negated ? s - 2 : s - 1;
        const int leftStart = operandStart(leftEnd);
        const bool bounded = leftStart == 0 || isOperator(leftStart - 1, "(") || isOperator(leftStart - 1, ",")
            || leftBoundary(word(leftStart - 1));
        if (leftStart < 0 || !bounded)
            return refuse("The left side of LIKE must be a single column, call or parenthesised expression.");
        int rightEnd = termEnd(s + 1);
        while (rightEnd >= 0 && isOperator(rightEnd + 1, "||"))
            rightEnd = termEnd(rightEnd + 2);
        if (rightEnd >= 0 && word(rightEnd + 1) == "collate" && valid(rightEnd + 2))
            rightEnd += 2;
        const bool rightBounded = rightEnd == count() - 1 || isOperator(rightEnd + 1, ")")
            || isOperator(rightEnd + 1, ",") || isOperator(rightEnd + 1, ";") || rightBoundary(word(rightEnd + 1));
        if (rightEnd < 0 || !rightBounded)
            return refuse("The pattern of LIKE must be a literal, parameter, column or call, joined with || only.");
        // SQLite's LIKE folds ASCII letters only and knows no escape character unless
        // given one; ILIKE under "C" folds ASCII letters only, and a nondeterministic
        // collation (citrim) cannot run LIKE at all.
        piece(leftStart).before = "(" + piece(leftStart).before;
        piece(leftEnd).after += ")::text COLLATE \"C\"";
        piece(s).out = "ILIKE";
        if (word(rightEnd + 1) != "escape")
            piece(rightEnd).after += " ESCAPE ''";
        return true;
    }

    bool collate(int s)
    {
        if (!valid(s + 1) || (token(s + 1).kind != TokenKind::Word && token(s + 1).kind != TokenKind::QuotedIdentifier))
            return refuse("COLLATE without a collation name.");
        const std::string name
            = asciiLower(token(s + 1).kind == TokenKind::Word ? std::string(token(s + 1).source) : token(s + 1).text);
        if (name == "binary") {
            piece(s + 1).out = "\"C\"";
            return true;
        }
        if (name != "citrim")
            return refuse("The collation " + std::string(token(s + 1).source) + " has no PostgreSQL form.");
        const int start = termStart(s - 1);
        if (start < 0)
            return refuse("COLLATE CITRIM must follow a column, call, literal or parenthesised expression.");
        // Trailing blanks are ignored by the blank-padded type only; citrim ignores case.
        piece(start).before = "(" + piece(start).before;
        piece(s - 1).after += ")::bpchar";
        piece(s + 1).out = std::string(kCitrimName);
        return true;
    }

    // SQLite's IS compares any two values, NULL included; PostgreSQL's IS takes NULL only.
    bool isOperatorWord(int s)
    {
        const bool negated = word(s + 1) == "not";
        const int operand = negated ? s + 2 : s + 1;
        const std::string next = word(operand);
        if (next == "null" || next == "distinct" || next == "true" || next == "false")
            return true;
        piece(s).out = negated ? "IS DISTINCT FROM" : "IS NOT DISTINCT FROM";
        if (negated)
            remove(s + 1);
        return true;
    }

    // Drops the token and the blanks after it.
    void remove(int s)
    {
        const std::size_t raw = m_significant[static_cast<std::size_t>(s)];
        m_pieces[raw].out.clear();
        for (std::size_t i = raw + 1; i < m_tokens.size() && m_tokens[i].kind == TokenKind::Blank; ++i)
            m_pieces[i].out.clear();
    }

    bool limit(int s)
    {
        int depth = 0;
        for (int i = s + 1; i < count(); ++i) {
            if (isOperator(i, "("))
                ++depth;
            else if (isOperator(i, ")") && --depth < 0)
                return true;
            else if (depth == 0 && isOperator(i, ","))
                return refuse("LIMIT offset, count has no PostgreSQL form; write LIMIT count OFFSET offset.");
            else if (depth == 0 && isOperator(i, ";"))
                return true;
        }
        return true;
    }

    bool cast(int s)
    {
        const int close = matchingClose(s + 1);
        int as = -1;
        int depth = 0;
        for (int i = s + 1; i < close; ++i) {
            if (isOperator(i, "("))
                ++depth;
            else if (isOperator(i, ")"))
                --depth;
            else if (depth == 1 && word(i) == "as")
                as = i;
        }
        if (close < 0 || as < 0 || as + 1 >= close)
            return refuse("CAST without AS type.");
        std::string words;
        std::string arguments;
        int i = as + 1;
        for (; i < close && token(i).kind == TokenKind::Word; ++i)
            words += (words.empty() ? "" : " ") + std::string(token(i).source);
        if (isOperator(i, "(")) {
            const int argsClose = matchingClose(i);
            for (int a = i + 1; a < argsClose; ++a)
                arguments += token(a).source;
            i = argsClose + 1;
        }
        if (i != close)
            return refuse("CAST to an unknown type.");
        auto type = postgresType(words, arguments, false, m_error);
        if (!type)
            return false;
        piece(as + 1).out = *type;
        for (int a = as + 1; a < close; ++a)
            m_skip[static_cast<std::size_t>(a)] = true;
        for (std::size_t raw = m_significant[static_cast<std::size_t>(as + 1)] + 1;
             raw < m_significant[static_cast<std::size_t>(close)]; ++raw)
            m_pieces[raw].out.clear();
        return true;
    }

    // The arguments at the top level of the call whose "(" is `open`: the first token of each.
    std::vector<int> arguments(int open) const
    {
        std::vector<int> starts;
        const int close = matchingClose(open);
        if (close > open + 1)
            starts.push_back(open + 1);
        int depth = 0;
        for (int i = open + 1; i < close; ++i) {
            if (isOperator(i, "("))
                ++depth;
            else if (isOperator(i, ")"))
                --depth;
            else if (depth == 0 && isOperator(i, ","))
                starts.push_back(i + 1);
        }
        return starts;
    }

    bool function(int s)
    {
        const std::string name = word(s);
        if (token(s).kind != TokenKind::Word)
            return refuse("The function " + std::string(token(s).source) + " has no PostgreSQL form here.");
        const std::vector<int> args = arguments(s + 1);
        if (name == "ifnull" && args.size() == 2) {
            piece(s).out = "coalesce";
            return true;
        }
        if (name == "group_concat" && args.size() == 2) {
            // The separator given: the same aggregate (of text) under PostgreSQL's name.
            piece(s).out = "string_agg";
            return true;
        }
        if (name == "instr" && args.size() == 2) {
            piece(s).out = "strpos";
            return true;
        }
        if ((name == "max" || name == "min") && args.size() >= 2) {
            // Two or more arguments make SQLite's max/min the scalar ones.
            piece(s).out = name == "max" ? "greatest" : "least";
            return true;
        }
        if (name == "max" || name == "min")
            return true;
        if (name == "substr" || name == "substring") {
            // A negative start counts from the end in SQLite, not in PostgreSQL.
            if (args.size() < 2 || args.size() > 3 || isOperator(args[1], "-"))
                return refuse("substr() takes a text, a start of 1 or more and an optional length here.");
            piece(s).out = "substr";
            return true;
        }
        if (name == "printf" || name == "format")
            return printfCall(s, args);
        if (sameFunctions().contains(name))
            return true;
        return refuse("The function " + std::string(token(s).source) + "() has no PostgreSQL form here.");
    }

    // The source text of the tokens first..last.
    std::string_view sourceOf(int first, int last) const
    {
        const char* begin = token(first).source.data();
        const char* end = token(last).source.data() + token(last).source.size();
        return {begin, static_cast<std::size_t>(end - begin)};
    }

    // printf with a literal format of text and %d, %0Nd and %s conversions: the pieces
    // joined with ||. A NULL argument prints as SQLite prints it (0, or nothing for %s);
    // %0Nd pads with zeros on the left up to N characters, which is SQLite's result for
    // values that are not negative (a negative one would get its zeros before the sign).
    bool printfCall(int s, const std::vector<int>& args)
    {
        const int close = matchingClose(s + 1);
        const std::string refusal = "printf() is translated with a literal format of text, %d, %0Nd and %s only.";
        if (args.empty() || token(args[0]).kind != TokenKind::String
            || !(args.size() > 1 ? isOperator(args[0] + 1, ",") : args[0] + 1 == close))
            return refuse(refusal);
        std::vector<std::string> values;
        for (std::size_t a = 1; a < args.size(); ++a) {
            const int last = (a + 1 < args.size() ? args[a + 1] - 1 : close) - 1;
            if (last < args[a])
                return refuse(refusal);
            auto value = translateSql(sourceOf(args[a], last), m_parameterCount, m_error);
            if (!value)
                return false;
            values.push_back(*value);
        }
        const std::string& format = token(args[0]).text;
        std::vector<std::string> parts;
        std::string literal;
        std::size_t next = 0;
        auto flush = [&] {
            if (literal.empty())
                return;
            std::string quoted = "'";
            for (char c : literal)
                quoted += c == '\'' ? std::string("\'\'") : std::string(1, c);
            parts.push_back(quoted + "'");
            literal.clear();
        };
        for (std::size_t i = 0; i < format.size(); ++i) {
            if (format[i] != '%') {
                literal += format[i];
                continue;
            }
            std::size_t at = i + 1;
            std::string width;
            if (at < format.size() && format[at] == '0') {
                for (++at; at < format.size() && format[at] >= '0' && format[at] <= '9'; ++at)
                    width += format[at];
                if (width.empty() || width.size() > 4)
                    return refuse(refusal);
            }
            if (at >= format.size() || (format[at] != 'd' && format[at] != 's') || (format[at] == 's' && !width.empty())
                || next >= values.size())
                return refuse(refusal);
            flush();
            const std::string value = "(" + values[next++] + ")::text";
            const std::string shown = "coalesce(" + value + ", '" + (format[at] == 'd' ? "0" : "") + "')";
            parts.push_back(
                width.empty() ? shown : "lpad(" + shown + ", greatest(" + width + ", length(" + shown + ")), '0')");
            i = at;
        }
        flush();
        if (next != values.size())
            return refuse(refusal);
        std::string out = "(";
        for (std::size_t p = 0; p < parts.size(); ++p)
            out += (p ? " || " : "") + parts[p];
        piece(s).out = parts.empty() ? "''" : out + ")";
        for (int t = s + 1; t <= close; ++t)
            m_skip[static_cast<std::size_t>(t)] = true;
        for (std::size_t raw = m_significant[static_cast<std::size_t>(s)] + 1;
             raw <= m_significant[static_cast<std::size_t>(close)]; ++raw)
            m_pieces[raw].out.clear();
        return true;
    }

    // SQLite sorts NULL before every value, PostgreSQL after: each ORDER BY term says so.
    bool orderNulls(int first)
    {
        int depth = 0;
        int termFirst = first;
        for (int i = first; i <= count(); ++i) {
            const bool atEnd = i == count();
            if (!atEnd && isOperator(i, "(")) {
                ++depth;
                continue;
            }
            const bool closes = !atEnd && isOperator(i, ")") && depth == 0;
            if (!atEnd && isOperator(i, ")")) {
                if (!closes) {
                    --depth;
                    continue;
                }
            }
            const std::string w = atEnd ? std::string() : word(i);
            const bool ends = atEnd || closes
                || (depth == 0
                    && (isOperator(i, ";") || w == "limit" || w == "offset" || w == "union" || w == "except"
                        || w == "intersect"));
            if (ends || (depth == 0 && isOperator(i, ","))) {
                if (i == termFirst)
                    return refuse("ORDER BY without a term.");
                addNulls(termFirst, i - 1);
                termFirst = i + 1;
            }
            if (ends)
                return true;
        }
        return true;
    }

    void addNulls(int first, int last)
    {
        for (int i = first; i <= last; ++i) {
            if (word(i) == "nulls")
                return;
        }
        piece(last).after += word(last) == "desc" ? " NULLS LAST" : " NULLS FIRST";
    }

    static constexpr std::string_view kCitrimName = "citrim";

    std::vector<Token> m_tokens;
    std::vector<Piece> m_pieces;
    std::vector<std::size_t> m_significant;
    int& m_parameterCount;
    std::string& m_error;
    std::vector<bool> m_skip; // tokens already written out (a CAST's type, a printf's arguments)
    int m_subqueries = 0; // names given to selects in FROM without one
};

struct TypeRule {
    std::string_view contains; // SQLite's affinity rules look for these letters in the name
    std::string_view postgres;
};

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string withoutBlanks(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

bool isLengthArgument(std::string_view arguments)
{
    return !arguments.empty()
        && std::all_of(arguments.begin(), arguments.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::string> translateSql(std::string_view sql, int& parameterCount, std::string& error)
{
    auto tokens = tokenize(sql, error);
    if (!tokens)
        return std::nullopt;
    return Rewriter(std::move(*tokens), parameterCount, error).run();
}

std::optional<std::string> postgresType(
    std::string_view words, std::string_view arguments, bool citrim, std::string& error)
{
    const std::string name = asciiLower(trimmed(words));
    const std::string args = withoutBlanks(arguments);
    const bool character = name == "char" || name == "nchar" || name == "character" || name == "native character";
    const bool varying = name == "varchar" || name == "nvarchar" || name == "varying character"
        || name == "character varying" || name == "text" || name == "clob" || name == "ntext";
    if ((character || varying) && (args.empty() || isLengthArgument(args))) {
        // SQLite keeps a text value exactly as written and checks no length, whatever
        // the declared width: text, or under CITRIM an unbounded bpchar, which also keeps
        // the value as written (no padding, no length) and compares it without regard
        // to trailing blanks.
        return std::string(citrim ? "bpchar" : "text");
    }
    if (citrim)
        return error = "COLLATE CITRIM on a column of type " + name + ": only text types take it.", std::nullopt;
    if (name == "numeric" || name == "decimal") {
        if (args.empty())
            return std::string("numeric");
        if (args.find_first_not_of("0123456789,") == std::string::npos)
            return "numeric(" + args + ")";
    }
    if (args.empty()) {
        // Dates and times: SQLite keeps whatever text the program wrote; text gives it back unchanged.
        static constexpr std::array<TypeRule, 12> kRules
            = {{{"datetime", "text"}, {"timestamp", "text"}, {"date", "text"}, {"time", "text"},
                {"money", "numeric(19,4)"}, {"bit", "smallint"}, {"boolean", "smallint"}, {"int", "bigint"},
                {"blob", "bytea"}, {"image", "bytea"}, {"double", "double precision"}, {"real", "double precision"}}};
        if (name == "float")
            return std::string("double precision");
        for (const TypeRule& rule : kRules) {
            if (name.find(rule.contains) != std::string::npos)
                return std::string(rule.postgres);
        }
    }
    error = "The column type " + trimmed(words) + (args.empty() ? "" : "(" + args + ")")
        + " has no PostgreSQL form here.";
    return std::nullopt;
}

std::string postgresQuotedName(std::string_view name)
{
    std::string out = "\"";
    for (char c : asciiLower(name)) {
        out += c;
        if (c == '"')
            out += c;
    }
    return out + "\"";
}

} // namespace platform::dbserver::postgres
