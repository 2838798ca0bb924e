#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

using namespace platform::text;

namespace {
// "中文" in GBK.
const std::string kZhongWen = "\xD6\xD0\xCE\xC4";
} // namespace

TEST(GbkConversion, RoundTripsChineseAndAscii)
{
    EXPECT_EQ(utf8ToGbk("中文"), kZhongWen);
    EXPECT_EQ(gbkToUtf8(kZhongWen), "中文");
    EXPECT_EQ(gbkToUtf8(utf8ToGbk("Com1 基站.Txt")), "Com1 基站.Txt");
    EXPECT_EQ(utf8ToGbk("系统繁忙,请稍后重试!").size(), 20u);
}

TEST(GbkConversion, UnconvertibleInputIsMarkedNotDropped)
{
    // A character GBK lacks becomes one '?', whatever its UTF-8 length.
    EXPECT_EQ(utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
        "a?b");
    EXPECT_FALSE(tryUtf8ToGbk("\xF0\x9F\x98\x80").has_value());
    // A lone lead byte at the end is not valid GBK.
    EXPECT_FALSE(tryGbkToUtf8("A\xD6").has_value());
    EXPECT_EQ(gbkToUtf8("A\xD6"), "A\xEF\xBF\xBD");
}

TEST(GbkBytes, CutsNeverSplitACharacter)
{
    struct Case {
        std::string text;
        size_t max;
        size_t expected;
    } cases[] = {
        {"abc", 10, 3},
        {"ab" + kZhongWen, 3, 2}, // would split the first character
        {"ab" + kZhongWen, 4, 4},
        {"ab" + kZhongWen, 5, 4},
        {kZhongWen, 1, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterBoundary(c.text, c.max), c.expected) << c.text.size() << " max " << c.max;
        EXPECT_EQ(cutAtCharacter(c.text, c.max).size(), c.expected);
    }
}

TEST(GbkBytes, CaseFoldingLeavesTrailBytesAlone)
{
    EXPECT_TRUE(equalsIgnoringAsciiCase("Com1", "COM1"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("Com1", "Com2"));
    // 0xB0 0x41 and 0xB0 0x61 are two different characters although 0x41/0x61 are 'A'/'a'.
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xB0\x41", "\xB0\x61"));
    EXPECT_EQ(asciiUpper("a\xB0\x61z"), "A\xB0\x61Z");
    EXPECT_EQ(trimBlanks("  x y  "), "x y");
    EXPECT_EQ(trimBlanks("   "), "");
}
