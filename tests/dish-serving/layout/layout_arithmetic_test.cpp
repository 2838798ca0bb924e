#include "dish-serving/layout/LayoutArithmetic.h"
#include "dish-serving/layout/f_replace.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(LayoutArithmetic, GrowthRatesFollowTheScreenInScalingModeOnly)
{
    struct Case {
        long width, height;
        ResizeMode mode;
        const char* x;
        const char* y;
    } cases[] = {
        {4681, 3072, ResizeMode::Scale, "0.280011", "0.280000"},
        {3200, 2100, ResizeMode::Scale, "-0.124966", "-0.125000"},
        {3657, 2400, ResizeMode::Scale, "0.000000", "0.000000"},
        {4681, 3072, ResizeMode::KeepSize, "0", "0"},
    };
    for (const Case& c : cases) {
        const GrowthRates rates = growthRates(c.width, c.height, c.mode);
        EXPECT_EQ(rates.x.toString(), c.x) << c.width << "x" << c.height;
        EXPECT_EQ(rates.y.toString(), c.y) << c.width << "x" << c.height;
    }
}

TEST(LayoutArithmetic, ScaledValuesAndCentring)
{
    const GrowthRates large = growthRates(4681, 3072, ResizeMode::Scale);
    const GrowthRates small = growthRates(3200, 2100, ResizeMode::Scale);
    const GrowthRates kept = growthRates(2014, 1000, ResizeMode::KeepSize);
    struct Case {
        const char* rule;
        int result;
        int expected;
    } cases[] = {
        {"control x on 4681 x 3072", scaledValue(100, large.x), 128},
        {"control y", scaledValue(8, large.y), 10},
        {"control width", scaledValue(297, large.x), 380},
        {"control height", scaledValue(64, large.y), 82},
        {"window width", scaledValue(2057, large.x), 2633},
        {"window height", scaledValue(992, large.y), 1270},
        {"window centred x (odd difference loses its half)", centredPosition(4681, 2633), 1024},
        {"window centred y", centredPosition(3072, 1270), 901},
        {"width on 3200 x 2100", scaledValue(2057, small.x), 1800},
        {"height on 3200 x 2100", scaledValue(992, small.y), 868},
        {"x on 3200 x 2100", scaledValue(100, small.x), 88},
        {"sold-out editor height: 1585.5 rounds away from zero", scaledValue(1812, small.y), 1586},
        {"keep-size keeps the width", scaledValue(2057, kept.x), 2057},
        {"a window wider than the screen: -43 / 2 truncates toward zero", centredPosition(2014, 2057), -21},
        {"a negative product rounds away from zero", scaledValue(-3, wp::Decimal::quotient(-1, 2, 1)), -2},
        {"values stay in the 16-bit range", scaledValue(32000, wp::Decimal::fromInteger(1)), 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.rule;
}

TEST(TextReplace, ReplacesTheFirstOccurrenceOfTheTrimmedItem)
{
    // The first occurrence of the trimmed item, both of its bytes, gives way to the trimmed text.
    EXPECT_EQ(f_replace("abcabc", " bc ", "X"), "aXabc");
    EXPECT_EQ(f_replace("abcabc", "zz", "X"), "abcabc");
    EXPECT_EQ(f_replace("今日沽清", "沽清", "  售罄 "), "今日售罄");
    EXPECT_EQ(f_replace("abc", "   ", "X"), "abc");
}
