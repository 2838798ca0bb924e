// The texts of the programs' message boxes as the standard box shows them: the box Qt
// puts on the screen, read back from it, with no scripted boxes installed.

#include "window-platform/gui/MessageBoxes.h"

#include "tests/support/WindowMouse.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownBox {
    bool seen = false;
    std::string title;
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Shows a box through the programs' own call and reads the box that opens; then clicks
// its default button (the one Enter would press) through the box's window.
ShownBox showStandardBox(const std::string& title, const std::string& text, wp::Icon icon)
{
    ShownBox shown;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || shown.seen)
            return;
        shown = {true, box->windowTitle().toStdString(), box->text().toStdString(), box->icon()};
        QAbstractButton* button = box->defaultButton();
        if (!button)
            button = box->buttons().value(0);
        if (button)
            testsupport::clickThroughWindow(*button);
        else
            box->done(0);
    });
    reader.start(10);
    wp::messageBox(title, text, icon);
    return shown;
}

} // namespace

TEST(MessageBoxText, TheStandardBoxShowsEachLineBreakFormAsOneBreak)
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
        {"a question of the database tool",
            "警告：恢复数据库会覆盖当前数据库的全部内容!!!"
            "\r\r建议：恢复数据库前最好先做一备份。\r\r确实需要恢复数据库吗？",
            "警告：恢复数据库会覆盖当前数据库的全部内容!!!"
            "\n\n建议：恢复数据库前最好先做一备份。\n\n确实需要恢复数据库吗？"},
    };
    for (const auto& c : cases) {
        const ShownBox shown = showStandardBox("系统信息", c.given, wp::Icon::Question);
        ASSERT_TRUE(shown.seen) << c.rule << ": no box opened";
        EXPECT_EQ(shown.text, c.shown) << c.rule;
        EXPECT_EQ(shown.title, "系统信息") << c.rule;
        EXPECT_EQ(shown.icon, QMessageBox::Question) << c.rule;
    }
}

TEST(MessageBoxText, ScriptedBoxesRecordTheTextAsGiven)
{
    wp::ScriptedMessageBoxes boxes;
    wp::messageBox("系统提示", "a\r\rb\n\r");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "a\r\rb\n\r");
}
