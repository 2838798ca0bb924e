#include "window-platform/core/TextFunctions.h"

#include <gtest/gtest.h>

using namespace wp;

TEST(TextFunctions, LengthsAndPositionsCountGbkBytesFromOne)
{
    EXPECT_EQ(len("abc"), 3);
    EXPECT_EQ(len("沽清菜品"), 8);
    EXPECT_EQ(pos("今日沽清", "沽清"), 5);
    EXPECT_EQ(pos("abcabc", "bc", 3), 5);
    EXPECT_EQ(mid("今日沽清", 5, 4), "沽清");
    EXPECT_EQ(mid("今日沽清", 3, 4), "日沽");
    EXPECT_EQ(mid("今日沽清", 5), "沽清");
    EXPECT_EQ(left("今日沽清", 4), "今日");
    EXPECT_EQ(right("今日沽清", 2), "清");
    EXPECT_EQ(replace("abcabc", 2, 2, "X"), "aXabc");
}

TEST(TextFunctions, OutOfRangeArgumentsGiveEmptyOrZero)
{
    struct Case {
        const char* rule;
        std::string result;
        std::string expected;
    } cases[] = {
        {"mid past the end", mid("abc", 4), ""},
        {"mid before the start", mid("abc", 0, 2), ""},
        {"mid with a negative length", mid("abc", 1, -5), ""},
        {"mid with a computed length of -1", mid("abc", 1, -1), ""},
        {"mid longer than the rest", mid("abc", 2, 99), "bc"},
        {"left of a negative count", left("abc", -1), ""},
        {"right longer than the text", right("abc", 10), "abc"},
        {"replace past the end keeps the text", replace("abc", 9, 1, "X"), "abc"},
        {"trim removes blanks only", trim("  a b\t "), "a b\t"},
        {"a string of blanks", space(3), "   "},
        {"no blanks for a negative count", space(-2), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.rule;
    EXPECT_EQ(pos("abc", "c", 0), 0);
    EXPECT_EQ(pos("abc", "c", 4), 0);
    EXPECT_EQ(pos("abc", ""), 0);
    EXPECT_EQ(pos("abc", "x"), 0);
}

TEST(TextFunctions, HalfACharacterReadsAsReplacementNotAFault)
{
    // The last byte of 日 alone is no character.
    EXPECT_EQ(mid("今日", 4, 1), "\xEF\xBF\xBD");
    EXPECT_EQ(left("今日", 3), "今\xEF\xBF\xBD");
}

TEST(TextFunctions, NumbersThatOverflowOrAreNoNumbersGiveZero)
{
    EXPECT_EQ(integerOf(" 42 "), 42);
    EXPECT_EQ(integerOf("-32768"), -32768);
    EXPECT_EQ(integerOf("32768"), 0);
    EXPECT_EQ(longOf("99999999999"), 0);
    EXPECT_EQ(longOf("12a"), 0);
    EXPECT_EQ(longOf(""), 0);
    EXPECT_TRUE(isNumber(" -1.5 "));
    EXPECT_FALSE(isNumber("1.2.3"));
    EXPECT_FALSE(isNumber("."));
}
