#include "window-platform/core/Expression.h"

#include <gtest/gtest.h>

#include <map>

using wp::Expression;
using wp::Value;

namespace {

std::optional<bool> holds(std::string_view text, const std::map<std::string, Value>& row)
{
    const auto expression = Expression::parse(text);
    if (!expression)
        return std::nullopt;
    return expression->test([&](std::string_view column) -> std::optional<Value> {
        const auto it = row.find(std::string(column));
        if (it == row.end())
            return std::nullopt;
        return it->second;
    });
}

} // namespace

TEST(Expression, FiltersAndFindsOfTheLists)
{
    const std::map<std::string, Value> row{{"zzbz", "0"}, {"lch", "01"}, {"xssl", -1}, {"mc", "A~'b"}, {"bz", Value()}};
    struct Case {
        const char* text;
        std::optional<bool> expected;
    } cases[] = {
        {"zzbz='0'", true},
        {"zzbz='1'", false},
        {"ZZBZ = \"0\" and lch='01'", true},
        {"zzbz='1' or not (lch<>'01')", true},
        {"xssl < 0", true},
        {"xssl + 1 = 0", true},
        {"trim(' 01 ') = lch", true},
        {"bz = ''", false}, // a comparison with a null is false
        {"isnull(bz)", true},
        {"mc = 'A~~~'b'", true},
        {"lch='01", std::nullopt}, // unterminated literal
        {"zzbz=", std::nullopt}, // malformed
        {"nosuch='1'", std::nullopt}, // unknown column
        {"zzbz='0' zzbz", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holds(c.text, row), c.expected) << c.text;
}

TEST(Expression, LiteralsOfOutsideTextCannotChangeTheExpression)
{
    for (std::string text : {"it's", "a\"b", "x' or '1'='1", "~'", "tilde~"}) {
        const std::map<std::string, Value> row{{"xmmc", text}};
        EXPECT_EQ(holds("xmmc=" + wp::expressionLiteral(text), row), true) << text;
        const std::map<std::string, Value> other{{"xmmc", "other"}};
        EXPECT_EQ(holds("xmmc=" + wp::expressionLiteral(text), other), false) << text;
    }
}
