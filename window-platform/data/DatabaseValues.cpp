#include "window-platform/data/DatabaseValues.h"

namespace wp {

namespace db = platform::dbserver;

Value fromDatabaseValue(const db::Value& value)
{
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return Value(static_cast<long long>(*whole));
    if (const auto* real = std::get_if<double>(&value))
        return Value(*real);
    if (const auto* text = std::get_if<std::string>(&value))
        return Value(*text);
    return Value();
}

db::Value toDatabaseValue(const Value& value)
{
    if (value.isNull())
        return db::Null{};
    if (value.isInteger())
        return value.toInteger();
    if (value.isReal() || value.isDecimal())
        return value.toReal();
    return value.toText();
}

db::Row toDatabaseRow(const std::vector<Value>& values)
{
    db::Row row;
    row.reserve(values.size());
    for (const Value& value : values)
        row.push_back(toDatabaseValue(value));
    return row;
}

} // namespace wp
