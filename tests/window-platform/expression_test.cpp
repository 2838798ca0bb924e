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

namespace {

std::string repeated(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string nested(std::string_view open, std::string_view inner, std::string_view close, int depth)
{
    return repeated(open, depth) + std::string(inner) + repeated(close, depth);
}

} // namespace

TEST(Expression, NestingUpToTheLimitParsesAndEvaluatesDeeperFailsToParse)
{
    const int limit = wp::kMaxExpressionDepth;
    ASSERT_EQ(limit, 200);
    const std::map<std::string, Value> row{{"a", 1}};
    struct Case {
        const char* rule;
        std::string text;
        std::optional<bool> expected;
    } cases[] = {
        {"parentheses at the limit", nested("(", "a = 1", ")", limit), true},
        {"parentheses past it", nested("(", "a = 1", ")", limit + 1), std::nullopt},
        {"not at the limit (an even count)", repeated("not ", limit) + "1", true},
        {"not past it", repeated("not ", limit + 1) + "0", std::nullopt},
        {"signs at the limit", repeated("-", limit) + "a", true},
        {"signs past it", repeated("- ", limit + 1) + "a = -1", std::nullopt},
        {"calls at the limit", nested("len(", "'x'", ")", limit), true},
        {"calls past it", nested("len(", "'x'", ")", limit + 1), std::nullopt},
        {"a comparison over a sum at the limit", repeated("a + ", limit - 1) + "a = " + std::to_string(limit), true},
        {"one operator more", repeated("a + ", limit) + "a = " + std::to_string(limit + 1), std::nullopt},
        {"an or chain past the limit", repeated("a = 2 or ", limit + 1) + "a = 1", std::nullopt},
        {"levels of text and of operators together", nested("not (", "a = 1", ")", limit / 2), true},
        {"the depth counts again after a closed group", repeated(nested("(", "a", ")", limit) + " + ", 3) + "a = 4",
            true},
        {"10,000 open parentheses", repeated("(", 10000), std::nullopt},
        {"10,000 nested parentheses, closed", nested("(", "a", ")", 10000), std::nullopt},
        {"30,000 not", repeated("not ", 30000) + "a", std::nullopt},
        {"30,000 signs", repeated("-", 30000) + "a", std::nullopt},
        {"10,000 nested calls", nested("len(", "'x'", ")", 10000), std::nullopt},
        {"a sum of 100,000 terms", repeated("a + ", 100000) + "a", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holds(c.text, row), c.expected) << c.rule;
}
