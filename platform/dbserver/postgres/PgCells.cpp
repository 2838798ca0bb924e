#include "platform/dbserver/postgres/PgCells.h"

#include <charconv>
#include <cstdint>

namespace platform::dbserver::postgres {
namespace {

// The type OIDs of PostgreSQL's built-in types (catalog/pg_type_d.h).
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kBpchar = 1042;
constexpr Oid kNumeric = 1700;

std::string_view trimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A numeric value as SQLite's NUMERIC affinity keeps it: an integer when it is one
// (its fraction zeros only) and fits, else a real; NaN and the like as text.
ResultRow::Cell numericCell(std::string_view text)
{
    using Kind = ResultRow::Kind;
    const size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    bool integral
        = point == std::string_view::npos || text.substr(point + 1).find_first_not_of('0') == std::string_view::npos;
    if (integral) {
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
        if (error == std::errc() && end == whole.data() + whole.size())
            return {Kind::Integer, value, 0, {}};
    }
    double real = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), real);
    if (error == std::errc() && end == text.data() + text.size())
        return {Kind::Real, 0, real, {}};
    return {Kind::Text, 0, 0, text};
}

} // namespace

ResultRow::Cell cellOf(const PGresult* result, int row, int column, std::string& scratch)
{
    using Kind = ResultRow::Kind;
    if (PQgetisnull(result, row, column))
        return {};
    std::string_view text(PQgetvalue(result, row, column), static_cast<size_t>(PQgetlength(result, row, column)));
    switch (PQftype(result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: {
        std::int64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return {Kind::Integer, value, 0, {}};
    }
    case kBool:
        return {Kind::Integer, text == "t" ? 1 : 0, 0, {}};
    case kFloat4:
    case kFloat8: {
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc())
            return {Kind::Text, 0, 0, text}; // NaN, Infinity
        return {Kind::Real, 0, value, {}};
    }
    case kNumeric:
        return numericCell(text);
    case kBpchar:
        // An unbounded bpchar (the dialect's CITRIM columns) holds the value as written;
        // a char(n) column (a typmod, as made by earlier versions) pads it to its width.
        if (PQfmod(result, column) < 0)
            return {Kind::Text, 0, 0, text};
        return {Kind::Text, 0, 0, trimTrailingBlanks(text)};
    case kBytea: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text.data()), &length);
        scratch.assign(reinterpret_cast<const char*>(bytes), bytes ? length : 0);
        PQfreemem(bytes);
        return {Kind::Text, 0, 0, scratch};
    }
    default:
        return {Kind::Text, 0, 0, text};
    }
}

bool isBlobColumn(const PGresult* result, int column) { return PQftype(result, column) == kBytea; }

} // namespace platform::dbserver::postgres
