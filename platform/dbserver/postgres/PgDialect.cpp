#include "platform/dbserver/postgres/PgDialect.h"

#include "platform/dbserver/postgres/PgExpression.h"
#include "platform/dbserver/postgres/SqlTokenizer.h"

namespace platform::dbserver::postgres {
namespace {

bool significant(const Token& token) { return token.kind != TokenKind::Blank && token.kind != TokenKind::Comment; }

std::vector<const Token*> significantTokens(const std::vector<Token>& tokens)
{
    std::vector<const Token*> out;
    for (const Token& token : tokens) {
        if (significant(token))
            out.push_back(&token);
    }
    return out;
}

bool isWordAt(const std::vector<const Token*>& words, std::size_t index, std::string_view upperWord)
{
    return index < words.size() && equalsWord(*words[index], upperWord);
}

// BEGIN [DEFERRED | IMMEDIATE | EXCLUSIVE] [TRANSACTION]: PostgreSQL's transactions
// take their locks row by row, so the kind of SQLite's lock has no counterpart.
std::optional<PgStatement> transactionStatement(const std::vector<const Token*>& words, std::string& error)
{
    std::size_t at = 1;
    const bool begin = isWordAt(words, 0, "BEGIN");
    if (begin
        && (isWordAt(words, at, "DEFERRED") || isWordAt(words, at, "IMMEDIATE") || isWordAt(words, at, "EXCLUSIVE")))
        ++at;
    if (isWordAt(words, at, "TRANSACTION"))
        ++at;
    if (at < words.size() && words[at]->source == ";")
        ++at;
    if (at != words.size())
        return error = "Only BEGIN [IMMEDIATE] [TRANSACTION], COMMIT and END are translated.", std::nullopt;
    return PgStatement{begin ? "BEGIN" : "COMMIT", 0};
}

// INSERT OR IGNORE is PostgreSQL's ON CONFLICT DO NOTHING; OR ABORT is both dialects' default.
std::optional<std::string> insertOr(std::string_view sql, std::string& error)
{
    auto tokens = tokenize(sql, error);
    if (!tokens)
        return std::nullopt;
    std::vector<const Token*> words = significantTokens(*tokens);
    if (!isWordAt(words, 1, "OR"))
        return std::string(sql);
    const bool ignore = isWordAt(words, 2, "IGNORE");
    if (!ignore && !isWordAt(words, 2, "ABORT"))
        return error = "INSERT OR " + std::string(words.size() > 2 ? words[2]->source : "")
                   + " has no PostgreSQL form; only INSERT OR IGNORE is translated.",
               std::nullopt;
    for (std::size_t i = 3; ignore && i + 1 < words.size(); ++i) {
        if ((equalsWord(*words[i], "ON") && equalsWord(*words[i + 1], "CONFLICT"))
            || equalsWord(*words[i], "RETURNING"))
            return error = "INSERT OR IGNORE with ON CONFLICT or RETURNING is not translated.", std::nullopt;
    }
    const std::size_t cutFrom = static_cast<std::size_t>(words[1]->source.data() - sql.data());
    const std::size_t cutTo = static_cast<std::size_t>(words[3]->source.data() - sql.data());
    std::string text = std::string(sql.substr(0, cutFrom)) + std::string(sql.substr(cutTo));
    if (ignore) {
        std::size_t end = text.find_last_not_of(" \t\r\n;");
        text.insert(end + 1, " ON CONFLICT DO NOTHING");
    }
    return text;
}

// More than one statement in the text: a ";" with anything but blanks and comments after it.
bool severalStatements(const std::vector<const Token*>& words)
{
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i]->kind == TokenKind::Operator && words[i]->source == ";")
            return true;
    }
    return false;
}

} // namespace

std::optional<PgStatement> translateStatement(std::string_view sql, std::string& error)
{
    auto tokens = tokenize(sql, error);
    if (!tokens)
        return std::nullopt;
    const std::vector<const Token*> words = significantTokens(*tokens);
    if (words.empty())
        return error = "The statement is empty.", std::nullopt;
    if (severalStatements(words))
        return error = "Only one statement at a time is translated.", std::nullopt;
    const Token& verb = *words[0];
    if (equalsWord(verb, "CREATE")) {
        auto text = schemaStatement(sql, error);
        return text ? std::optional<PgStatement>(PgStatement{*text, 0}) : std::nullopt;
    }
    if (equalsWord(verb, "BEGIN") || equalsWord(verb, "COMMIT") || equalsWord(verb, "END"))
        return transactionStatement(words, error);
    static constexpr std::string_view kPassed[] = {
        "SELECT", "WITH", "VALUES", "INSERT", "UPDATE", "DELETE", "DROP", "ALTER", "ROLLBACK", "SAVEPOINT", "RELEASE"};
    bool passed = false;
    for (std::string_view word : kPassed)
        passed = passed || equalsWord(verb, word);
    if (!passed)
        return error = "The statement " + std::string(verb.source) + " has no PostgreSQL form here.", std::nullopt;
    if ((equalsWord(verb, "UPDATE") && isWordAt(words, 1, "OR")))
        return error = "UPDATE OR ... has no PostgreSQL form.", std::nullopt;
    std::optional<std::string> source = equalsWord(verb, "INSERT") ? insertOr(sql, error) : std::string(sql);
    if (!source)
        return std::nullopt;
    PgStatement statement;
    auto text = translateSql(*source, statement.parameterCount, error);
    if (!text)
        return std::nullopt;
    statement.text = std::move(*text);
    return statement;
}

std::vector<std::string> collationStatements()
{
    return {"CREATE COLLATION IF NOT EXISTS citrim (provider = icu, locale = 'und-u-ks-level2', deterministic = "
            "false)"};
}

} // namespace platform::dbserver::postgres
