#include "terminal-manager/db/NamedParameters.h"

#include "platform/text/Gbk.h"

namespace tavrin::db {
namespace {

bool isNameByte(unsigned char c)
{
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The position after a quoted run opened at `start` by `open` and closed by
// `close`, a doubled closer standing for itself.
size_t skipQuoted(std::string_view sql, size_t start, char close)
{
    size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

} // namespace

PositionalSql toPositional(std::string_view sql)
{
    PositionalSql result;
    result.sql.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        size_t end = i + 1;
        if (c == '\'' || c == '"') {
            end = skipQuoted(sql, i, c);
        } else if (c == '[') {
            end = skipQuoted(sql, i, ']');
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            end = i + 2;
        } else if (c == ':' && i + 1 < sql.size() && isNameByte(static_cast<unsigned char>(sql[i + 1]))) {
            end = i + 1;
            while (end < sql.size() && isNameByte(static_cast<unsigned char>(sql[end])))
                ++end;
            result.names.emplace_back(sql.substr(i + 1, end - i - 1));
            result.sql += '?';
            i = end;
            continue;
        }
        result.sql.append(sql.substr(i, end - i));
        i = end;
    }
    return result;
}

std::optional<Row> bindByName(const std::vector<std::string>& names, const Params& params, std::string& missing)
{
    Row row;
    row.reserve(names.size());
    for (const std::string& name : names) {
        const Param* found = nullptr;
        for (const Param& param : params) {
            if (platform::text::equalsIgnoringAsciiCase(param.name, name)) {
                found = &param;
                break;
            }
        }
        if (!found) {
            missing = name;
            return std::nullopt;
        }
        row.push_back(found->value);
    }
    return row;
}

} // namespace tavrin::db
