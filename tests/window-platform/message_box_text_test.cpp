#include "window-platform/gui/MessageBoxes.h"

#include <gtest/gtest.h>

TEST(MessageBoxText, EachLineBreakFormBreaksTheLineOnce)
{
    struct {
        const char* rule;
        const char* given;
        const char* shown;
    } const cases[] = {
        {"CR", "a\rb", "a\nb"},
        {"LF", "a\nb", "a\nb"},
        {"CR LF", "a\r\nb", "a\nb"},
        {"LF CR", "a\n\rb", "a\nb"},
        {"two CRs are two breaks", "a\r\rb", "a\n\nb"},
        {"two CR LFs are two breaks", "a\r\n\r\nb", "a\n\nb"},
        {"a break at the end", "a\r", "a\n"},
        {"no break", "没有连接", "没有连接"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wp::displayedText(c.given), c.shown) << c.rule;
}

TEST(MessageBoxText, ScriptedBoxesRecordTheTextAsGiven)
{
    wp::ScriptedMessageBoxes boxes;
    wp::messageBox("系统提示", "a\r\rb\n\r");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "a\r\rb\n\r");
}
