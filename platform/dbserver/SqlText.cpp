#include "platform/dbserver/SqlText.h"

#include "platform/dbserver/AdminStatement.h"
#include "platform/text/Gbk.h"

#include <vector>

namespace platform::dbserver {
namespace {

std::string doubled(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += c;
    }
    return out;
}

bool isBlankOrSemicolon(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';'; }

} // namespace

using platform::text::equalsIgnoringAsciiCase;

TransactionControl transactionControl(std::string_view sql)
{
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < sql.size()) {
        while (pos < sql.size() && isBlankOrSemicolon(sql[pos]))
            ++pos;
        size_t end = pos;
        while (end < sql.size() && !isBlankOrSemicolon(sql[end]))
            ++end;
        if (end > pos)
            words.push_back(sql.substr(pos, end - pos));
        pos = end;
    }
    if (words.empty() || words.size() > 2)
        return TransactionControl::None;
    if (words.size() == 2 && !equalsIgnoringAsciiCase(words[1], "WORK") && !equalsIgnoringAsciiCase(words[1], "TRAN")
        && !equalsIgnoringAsciiCase(words[1], "TRANSACTION"))
        return TransactionControl::None;
    if (equalsIgnoringAsciiCase(words[0], "COMMIT"))
        return TransactionControl::Commit;
    if (equalsIgnoringAsciiCase(words[0], "ROLLBACK"))
        return TransactionControl::Rollback;
    return TransactionControl::None;
}

bool changesRows(std::string_view sql)
{
    std::string_view word = firstWord(sql);
    for (std::string_view verb : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) {
        if (equalsIgnoringAsciiCase(word, verb))
            return true;
    }
    return false;
}

std::string quoteLiteral(std::string_view text) { return "'" + doubled(text, '\'') + "'"; }

std::string quoteUnicodeLiteral(std::string_view text) { return "N" + quoteLiteral(text); }

std::string delimitIdentifier(std::string_view name) { return "[" + doubled(name, ']') + "]"; }

} // namespace platform::dbserver
