#include "platform/dbserver/postgres/PgDialect.h"

#include "platform/dbserver/postgres/PgExpression.h"
#include "platform/dbserver/postgres/SqlTokenizer.h"

namespace platform::dbserver::postgres {
namespace {

bool isConstraintWord(const Token& token)
{
    static constexpr std::string_view kWords[] = {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
        "COLLATE", "REFERENCES", "GENERATED", "AS"};
    for (std::string_view word : kWords) {
        if (equalsWord(token, word))
            return true;
    }
    return false;
}

bool isTextType(std::string_view type)
{
    return type.starts_with("char(") || type.starts_with("varchar") || type == "text" || type == "bpchar";
}

// One CREATE statement, read over its significant tokens.
class SchemaTranslator {
public:
    SchemaTranslator(std::string_view ddl, std::string& error)
        : m_sql(ddl)
        , m_error(error)
    {
    }

    std::optional<std::string> run()
    {
        auto tokens = tokenize(m_sql, m_error);
        if (!tokens)
            return std::nullopt;
        m_tokens = std::move(*tokens);
        for (const Token& token : m_tokens) {
            if (token.kind != TokenKind::Blank && token.kind != TokenKind::Comment)
                m_words.push_back(&token);
        }
        if (!m_words.empty() && m_words.back()->source == ";")
            m_words.pop_back();
        if (!word(0, "CREATE"))
            return fail("Only CREATE TABLE, CREATE INDEX and CREATE VIEW are schema statements.");
        std::size_t at = 1;
        const bool temporary = word(at, "TEMP") || word(at, "TEMPORARY");
        at += temporary ? 1 : 0;
        const bool unique = word(at, "UNIQUE");
        at += unique ? 1 : 0;
        if (word(at, "TABLE") && !unique)
            return table(at + 1, temporary);
        if (word(at, "INDEX") && !temporary)
            return index(at + 1, unique);
        if (word(at, "VIEW") && !unique)
            return view(at + 1, temporary);
        return fail("CREATE " + std::string(size(at) ? m_words[at]->source : "") + " has no PostgreSQL form here.");
    }

private:
    std::size_t size(std::size_t at) const { return at < m_words.size(); }
    bool word(std::size_t at, std::string_view upper) const { return size(at) && equalsWord(*m_words[at], upper); }
    bool op(std::size_t at, std::string_view text) const
    {
        return size(at) && m_words[at]->kind == TokenKind::Operator && m_words[at]->source == text;
    }
    std::nullopt_t fail(std::string text)
    {
        m_error = std::move(text);
        return std::nullopt;
    }

    // The statement's text from the first to the last token given.
    std::string_view text(std::size_t first, std::size_t last) const
    {
        const char* begin = m_words[first]->source.data();
        const char* end = m_words[last]->source.data() + m_words[last]->source.size();
        return {begin, static_cast<std::size_t>(end - begin)};
    }

    std::size_t matchingClose(std::size_t open) const
    {
        int depth = 0;
        for (std::size_t at = open; at < m_words.size(); ++at) {
            if (op(at, "("))
                ++depth;
            else if (op(at, ")") && --depth == 0)
                return at;
        }
        return 0;
    }

    // The pieces between "(" at `open` and its ")" at `close`, split at top-level commas: [first, last].
    std::vector<std::pair<std::size_t, std::size_t>> items(std::size_t open, std::size_t close) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        std::size_t first = open + 1;
        int depth = 0;
        for (std::size_t at = open + 1; at <= close; ++at) {
            if (op(at, "("))
                ++depth;
            else if (op(at, ")") && at != close)
                --depth;
            if ((depth == 0 && op(at, ",")) || at == close) {
                if (at > first)
                    out.emplace_back(first, at - 1);
                first = at + 1;
            }
        }
        return out;
    }

    std::optional<std::string> name(std::size_t at)
    {
        if (!size(at) || op(at + 1, "."))
            return fail("A schema statement needs a plain name (no schema prefix).");
        const Token& token = *m_words[at];
        if (token.kind == TokenKind::QuotedIdentifier)
            return postgresQuotedName(token.text);
        if (token.kind != TokenKind::Word)
            return fail("A schema statement needs a name.");
        return std::string(token.source);
    }

    std::optional<std::string> expression(std::size_t first, std::size_t last)
    {
        int parameters = 0;
        auto out = translateSql(text(first, last), parameters, m_error);
        if (out && parameters > 0)
            return fail("A schema statement takes no parameters.");
        return out;
    }

    std::optional<std::string> table(std::size_t at, bool temporary)
    {
        const bool ifNotExists = word(at, "IF") && word(at + 1, "NOT") && word(at + 2, "EXISTS");
        at += ifNotExists ? 3 : 0;
        auto tableName = name(at);
        if (!tableName)
            return std::nullopt;
        if (!op(at + 1, "("))
            return fail("CREATE TABLE ... AS and tables without columns are not translated.");
        const std::size_t close = matchingClose(at + 1);
        if (close == 0)
            return fail("CREATE TABLE without its closing parenthesis.");
        // WITHOUT ROWID and STRICT change how SQLite stores the rows, not what they hold.
        for (std::size_t option = close + 1; option < m_words.size(); ++option) {
            if (!word(option, "STRICT") && !op(option, ",") && !(word(option, "WITHOUT") && word(option + 1, "ROWID")))
                return fail("Unknown table option " + std::string(m_words[option]->source) + ".");
            option += word(option, "WITHOUT") ? 1 : 0;
        }
        std::string out = std::string("CREATE ") + (temporary ? "TEMPORARY " : "") + "TABLE "
            + (ifNotExists ? "IF NOT EXISTS " : "") + *tableName + " (";
        const char* separator = "\n    ";
        for (auto [first, last] : items(at + 1, close)) {
            auto definition = isConstraintStart(first) ? tableConstraint(first, last) : column(first, last);
            if (!definition)
                return std::nullopt;
            out += separator + *definition;
            separator = ",\n    ";
        }
        return out + "\n)";
    }

    bool isConstraintStart(std::size_t at) const
    {
        return word(at, "CONSTRAINT") || word(at, "PRIMARY") || word(at, "UNIQUE") || word(at, "CHECK")
            || word(at, "FOREIGN");
    }

    std::optional<std::string> tableConstraint(std::size_t first, std::size_t last)
    {
        for (std::size_t at = first; at <= last; ++at) {
            if (word(at, "COLLATE") || word(at, "CONFLICT") || word(at, "FOREIGN") || word(at, "REFERENCES"))
                return fail("Table constraints with COLLATE, ON CONFLICT or foreign keys are not translated.");
        }
        return expression(first, last);
    }

    struct Column {
        std::string type;
        bool citrim = false;
        bool integerPrimaryKey = false;
    };

    std::optional<std::string> column(std::size_t first, std::size_t last)
    {
        auto columnName = name(first);
        if (!columnName)
            return std::nullopt;
        std::size_t at = first + 1;
        std::string words;
        for (; at <= last && m_words[at]->kind == TokenKind::Word && !isConstraintWord(*m_words[at]); ++at)
            words += (words.empty() ? "" : " ") + std::string(m_words[at]->source);
        std::string arguments;
        if (at <= last && op(at, "(")) {
            const std::size_t close = matchingClose(at);
            if (close == 0 || close > last)
                return fail("A column type without its closing parenthesis.");
            arguments = close > at + 1 ? std::string(text(at + 1, close - 1)) : std::string();
            at = close + 1;
        }
        if (words.empty())
            return fail("The column " + *columnName + " has no type; PostgreSQL needs one.");
        Column facts;
        for (std::size_t c = at; c + 1 <= last; ++c) {
            facts.citrim = facts.citrim || (word(c, "COLLATE") && word(c + 1, "CITRIM"));
            facts.integerPrimaryKey = facts.integerPrimaryKey || (word(c, "PRIMARY") && asciiLower(words) == "integer");
        }
        auto type = postgresType(words, arguments, facts.citrim, m_error);
        if (!type)
            return std::nullopt;
        facts.type = *type;
        auto constraints = columnConstraints(at, last, facts);
        if (!constraints)
            return std::nullopt;
        return *columnName + " " + *constraints;
    }

    std::optional<std::string> columnConstraints(std::size_t at, std::size_t last, const Column& facts)
    {
        // INTEGER PRIMARY KEY is SQLite's row number: 64 bits, given the next number when none is given.
        std::string out = facts.integerPrimaryKey ? std::string("bigint") : facts.type;
        bool collated = false;
        while (at <= last) {
            std::string part;
            if (word(at, "COLLATE")) {
                if (!word(at + 1, "CITRIM") && !word(at + 1, "BINARY"))
                    return fail("The collation " + std::string(size(at + 1) ? m_words[at + 1]->source : "")
                        + " has no PostgreSQL form.");
                part = word(at + 1, "CITRIM") ? "COLLATE citrim" : "COLLATE \"C\"";
                collated = true;
                at += 2;
            } else if (!constraint(at, last, facts, part)) {
                return std::nullopt;
            }
            out += " " + part;
        }
        // Text without a collation compares byte by byte in SQLite: "C" in PostgreSQL.
        if (!collated && isTextType(facts.type) && !facts.integerPrimaryKey)
            out.insert(facts.type.size(), " COLLATE \"C\"");
        return out;
    }

    bool constraint(std::size_t& at, std::size_t last, const Column& facts, std::string& part)
    {
        if (word(at, "CONSTRAINT") && at + 1 <= last) {
            auto constraintName = name(at + 1);
            at += 2;
            return constraintName && (part = "CONSTRAINT " + *constraintName, true);
        }
        if (word(at, "PRIMARY") && word(at + 1, "KEY"))
            return primaryKey(at, last, facts, part);
        if (word(at, "NOT") && word(at + 1, "NULL") && !word(at + 2, "ON")) {
            at += 2;
            return part = "NOT NULL", true;
        }
        if ((word(at, "NULL") || word(at, "UNIQUE")) && !word(at + 1, "ON")) {
            part = word(at, "NULL") ? "NULL" : "UNIQUE";
            ++at;
            return true;
        }
        if ((word(at, "CHECK") || word(at, "DEFAULT")) && op(at + 1, "(")) {
            const std::size_t close = matchingClose(at + 1);
            if (close == 0 || close > last)
                return (fail("A constraint without its closing parenthesis."), false);
            auto inner = close > at + 2 ? expression(at + 2, close - 1) : std::nullopt;
            if (!inner)
                return false;
            part = std::string(word(at, "CHECK") ? "CHECK (" : "DEFAULT (") + *inner + ")";
            at = close + 1;
            return true;
        }
        if (word(at, "DEFAULT"))
            return defaultValue(at, last, part);
        return (fail("The column constraint " + std::string(m_words[at]->source) + " is not translated."), false);
    }

    bool primaryKey(std::size_t& at, std::size_t last, const Column& facts, std::string& part)
    {
        at += 2;
        if (word(at, "DESC") || word(at, "ON"))
            return (fail("PRIMARY KEY DESC and PRIMARY KEY ON CONFLICT are not translated."), false);
        at += word(at, "ASC") ? 1 : 0;
        const bool autoincrement = word(at, "AUTOINCREMENT");
        at += autoincrement ? 1 : 0;
        if (autoincrement && !facts.integerPrimaryKey)
            return (fail("AUTOINCREMENT is only SQLite's on INTEGER PRIMARY KEY."), false);
        (void)last;
        part = facts.integerPrimaryKey ? "GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "PRIMARY KEY";
        return true;
    }

    // DEFAULT with a literal: a string, a signed number or NULL, the same text in both dialects.
    bool defaultValue(std::size_t& at, std::size_t last, std::string& part)
    {
        std::size_t value = at + 1;
        std::string sign;
        if (op(value, "-") || op(value, "+"))
            sign = std::string(m_words[value++]->source);
        if (value > last)
            return (fail("DEFAULT without a value."), false);
        const Token& token = *m_words[value];
        const bool literal = token.kind == TokenKind::Number || (sign.empty() && token.kind == TokenKind::String)
            || (sign.empty() && equalsWord(token, "NULL"));
        if (!literal)
            return (fail("DEFAULT " + std::string(token.source)
                        + " is not translated; only literal defaults and (expressions) are."),
                false);
        auto translated = expression(value, value);
        if (!translated)
            return false;
        part = "DEFAULT " + sign + *translated;
        at = value + 1;
        return true;
    }

    std::optional<std::string> index(std::size_t at, bool unique)
    {
        const bool ifNotExists = word(at, "IF") && word(at + 1, "NOT") && word(at + 2, "EXISTS");
        at += ifNotExists ? 3 : 0;
        auto indexName = name(at);
        if (!indexName)
            return std::nullopt;
        auto tableName = word(at + 1, "ON") ? name(at + 2) : fail("CREATE INDEX without ON table.");
        if (!tableName)
            return std::nullopt;
        const std::size_t open = at + 3;
        const std::size_t close = op(open, "(") ? matchingClose(open) : 0;
        if (close == 0)
            return fail("CREATE INDEX without its (columns).");
        std::string out = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX "
            + (ifNotExists ? "IF NOT EXISTS " : "") + *indexName + " ON " + *tableName + " (";
        const char* separator = "";
        for (auto [first, last] : items(open, close)) {
            auto element = indexElement(first, last);
            if (!element)
                return std::nullopt;
            out += separator + *element;
            separator = ", ";
        }
        out += ")";
        if (close + 1 < m_words.size()) {
            auto where = word(close + 1, "WHERE") && close + 2 < m_words.size()
                ? expression(close + 2, m_words.size() - 1)
                : fail("Unknown text after CREATE INDEX's columns.");
            if (!where)
                return std::nullopt;
            out += " WHERE " + *where;
        }
        return out;
    }

    // A column or an expression, its collation and its direction. An expression keeps
    // CITRIM's meaning through the blank-padded type, as the statements write it.
    std::optional<std::string> indexElement(std::size_t first, std::size_t last)
    {
        std::string direction;
        if (word(last, "ASC") || word(last, "DESC"))
            direction = " " + asciiLower(m_words[last--]->source);
        std::string collation;
        if (last >= first + 2 && word(last - 1, "COLLATE")) {
            if (!word(last, "CITRIM") && !word(last, "BINARY"))
                return fail("The collation " + std::string(m_words[last]->source) + " has no PostgreSQL form.");
            collation = word(last, "CITRIM") ? "citrim" : "\"C\"";
            last -= 2;
        }
        const bool plainColumn = first == last
            && (m_words[first]->kind == TokenKind::Word || m_words[first]->kind == TokenKind::QuotedIdentifier);
        auto core = plainColumn ? name(first) : expression(first, last);
        if (!core)
            return std::nullopt;
        std::string element = plainColumn ? *core : "(" + *core + ")";
        if (!plainColumn && collation == "citrim")
            element = "((" + *core + ")::bpchar)";
        return element + (collation.empty() ? "" : " COLLATE " + collation) + direction;
    }

    std::optional<std::string> view(std::size_t at, bool temporary)
    {
        if (word(at, "IF"))
            return fail("CREATE VIEW IF NOT EXISTS has no PostgreSQL form.");
        if (!size(at))
            return fail("CREATE VIEW without a name.");
        auto rest = expression(at, m_words.size() - 1);
        if (!rest)
            return std::nullopt;
        return std::string("CREATE ") + (temporary ? "TEMPORARY " : "") + "VIEW " + *rest;
    }

    std::string_view m_sql;
    std::string& m_error;
    std::vector<Token> m_tokens;
    std::vector<const Token*> m_words;
};

} // namespace

std::optional<std::string> schemaStatement(std::string_view ddl, std::string& error)
{
    return SchemaTranslator(ddl, error).run();
}

std::optional<std::vector<std::string>> schemaScript(std::string_view script, std::string& error)
{
    auto tokens = tokenize(script, error);
    if (!tokens)
        return std::nullopt;
    std::vector<std::string> out;
    const char* first = nullptr;
    const char* end = nullptr;
    auto flush = [&]() -> bool {
        if (!first)
            return true;
        const std::string_view statement(first, static_cast<std::size_t>(end - first));
        first = nullptr;
        std::string why;
        auto translated = translateStatement(statement, why);
        if (translated && translated->parameterCount > 0)
            why = "a script takes no parameters", translated.reset();
        if (!translated) {
            error = "Statement " + std::to_string(out.size() + 1) + " of the script ("
                + std::string(statement.substr(0, 60)) + "...): " + why;
            return false;
        }
        out.push_back(std::move(translated->text));
        return true;
    };
    for (const Token& token : *tokens) {
        if (token.kind == TokenKind::Operator && token.source == ";") {
            if (!flush())
                return std::nullopt;
            continue;
        }
        if (token.kind == TokenKind::Blank || token.kind == TokenKind::Comment)
            continue;
        first = first ? first : token.source.data();
        end = token.source.data() + token.source.size();
    }
    if (!flush())
        return std::nullopt;
    return out;
}

} // namespace platform::dbserver::postgres
