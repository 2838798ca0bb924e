#pragma once

// One cell of a list or one host variable: null, a whole number, a real number or a
// text (UTF-8), or an exact decimal (the amounts of decimal columns). Conversions follow
// the 4GL: a null stays null, a text that is no number reads as 0.

#include "window-platform/core/Decimal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wp {

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) { }
    Value(int v)
        : m_data(static_cast<std::int64_t>(v))
    {
    }
    Value(long v)
        : m_data(static_cast<std::int64_t>(v))
    {
    }
    Value(long long v)
        : m_data(static_cast<std::int64_t>(v))
    {
    }
    Value(double v)
        : m_data(v)
    {
    }
    Value(std::string v)
        : m_data(std::move(v))
    {
    }
    Value(const char* v)
        : m_data(std::string(v))
    {
    }
    Value(Decimal v)
        : m_data(v)
    {
    }

    // Makes this value the text, in the storage of the text it holds if it holds one: a list
    // that reads its rows anew into the same cells then allocates nothing for them.
    void assignText(std::string_view text)
    {
        if (auto* held = std::get_if<std::string>(&m_data))
            held->assign(text);
        else
            m_data.emplace<std::string>(text);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_data); }
    bool isText() const { return std::holds_alternative<std::string>(m_data); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_data); }
    bool isReal() const { return std::holds_alternative<double>(m_data); }
    bool isDecimal() const { return std::holds_alternative<Decimal>(m_data); }
    bool isNumeric() const { return isInteger() || isReal() || isDecimal(); }

    // The text itself, without a copy; null for every other kind of value.
    const std::string* textIf() const { return std::get_if<std::string>(&m_data); }
    const Decimal* decimalIf() const { return std::get_if<Decimal>(&m_data); }

    // Text form: numbers without trailing zeros, decimals with their places; empty for null.
    std::string toText() const;
    // Number: 0 for null and for a text that is no number.
    double toReal() const;
    std::int64_t toInteger() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Decimal> m_data;
};

} // namespace wp
