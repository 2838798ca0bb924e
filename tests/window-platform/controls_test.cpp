#include "tests/support/TempFolder.h"
#include "window-platform/core/Files.h"
#include "window-platform/gui/DropDownListBox.h"
#include "window-platform/gui/Events.h"
#include "window-platform/gui/FileDialogs.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/Pointer.h"
#include "window-platform/gui/VirtualKeys.h"
#include "window-platform/gui/Window.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

TEST(DropDownListBox, ItemsAreAddedFoundByTheirBeginningAndDeleted)
{
    wp::Window w("w_list", {0, 0, 2000, 1000});
    auto* list = new wp::DropDownListBox(&w, "ddlb_dbs", {10, 10, 800, 400}, 10);
    EXPECT_EQ(list->addItem("kv_cydat"), 1);
    EXPECT_EQ(list->addItem("master"), 2);
    EXPECT_EQ(list->addItem("kv_other"), 3);
    EXPECT_EQ(list->findItem("kv_"), 1);
    EXPECT_EQ(list->findItem("kv_", 1), 3);
    EXPECT_EQ(list->findItem("none"), -1);
    EXPECT_EQ(list->deleteItem(1), 2);
    EXPECT_EQ(list->deleteItem(7), -1);
    list->setText("master");
    EXPECT_EQ(list->text(), "master");
    list->setText("not an item");
    EXPECT_EQ(list->text(), "") << "a list that allows no editing shows no such text";
    list->reset();
    EXPECT_EQ(list->totalItems(), 0);

    wp::DropDownListBox sorted(&w, "ddlb_sorted", {10, 500, 800, 400}, 20, wp::DropDownListBox::Sorting::Sorted);
    sorted.addItem("b");
    EXPECT_EQ(sorted.addItem("a"), 1);
}

TEST(DropDownListBox, ASortedListIgnoresAsciiCaseAndAnExactFindTakesNoPrefix)
{
    wp::Window w("w_list", {0, 0, 2000, 1000});
    wp::DropDownListBox sorted(&w, "ddlb_dbs", {10, 10, 800, 400}, 10, wp::DropDownListBox::Sorting::Sorted);
    for (const char* item : {"", "shop2", "Master", "SHOP", "kv_cydat", "shop", "好味", "Zeta", "a"})
        sorted.addItem(item);
    std::vector<std::string> order;
    for (int i = 0; i < sorted.totalItems(); ++i)
        order.push_back(sorted.itemText(i).toStdString());
    // Equal but for case: in the order added; bytes above ASCII after the letters.
    EXPECT_EQ(
        order, (std::vector<std::string>{"", "a", "kv_cydat", "Master", "SHOP", "shop", "shop2", "Zeta", "好味"}));

    EXPECT_EQ(sorted.findItem("shop", 6), 7) << "a prefix find takes shop2";
    EXPECT_EQ(sorted.findExactItem("shop"), 6);
    EXPECT_EQ(sorted.findExactItem("shop", 6), -1) << "shop2 is not shop";
    EXPECT_EQ(sorted.findExactItem("SHOP"), 5);
    EXPECT_EQ(sorted.findExactItem("sho"), -1);
    using Case = wp::DropDownListBox::LetterCase;
    EXPECT_EQ(sorted.findExactItem("Shop", 0, Case::IgnoringAscii), 5);
    EXPECT_EQ(sorted.findExactItem("Shop", 5, Case::IgnoringAscii), 6);
    EXPECT_EQ(sorted.findExactItem("Shop", 6, Case::IgnoringAscii), -1) << "shop2 still is not shop";
}

TEST(DropDownListBox, SelectionChangedRunsForTheUsersPickOnly)
{
    wp::Window w("w_list", {0, 0, 2000, 1000});
    auto* list = new wp::DropDownListBox(&w, "ddlb_ft", {10, 10, 800, 400}, 10);
    for (const char* item : {"占用", "打单", "全部"})
        list->addItem(item);
    std::vector<int> picked;
    list->setSelectionChangedHandler([&](int index) { picked.push_back(index); });
    list->selectItem(2);
    EXPECT_TRUE(picked.empty());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(picked, (std::vector<int>{3}));
    EXPECT_EQ(list->text(), "全部");
}

TEST(FileDialog, GivesPathAndBareNameOrBothEmptyOnCancel)
{
    wp::ScriptedFileDialogs dialogs;
    dialogs.answer(std::string("/data/shipped/sydat_Data.MDF"));
    dialogs.answer(std::nullopt);
    std::string path = "old";
    std::string name = "old";
    EXPECT_EQ(wp::getFileOpenName("选择数据文件", path, name, "MDF", "数据文件,*.MDF"), 1);
    EXPECT_EQ(path, "/data/shipped/sydat_Data.MDF");
    EXPECT_EQ(name, "sydat_Data.MDF");
    EXPECT_EQ(wp::getFileOpenName("选择数据文件", path, name), 0);
    EXPECT_EQ(path, "");
    EXPECT_EQ(name, "");
    EXPECT_EQ(dialogs.shownCount(), 2);
}

TEST(FileDialog, FiltersReadAsTheProgramWritesThemAndRequestsAreRecorded)
{
    struct Case {
        const char* filter;
        const char* dialogFilter;
    } cases[] = {
        {"BAK files,*.BAK", "BAK files (*.BAK)"},
        {"DB files,*.MDF", "DB files (*.MDF)"},
        {"数据, *.mdf ;*.?1,All,*.*", "数据 (*.mdf *.?1);;All (*.*)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wp::dialogFilterOf(c.filter), c.dialogFilter) << c.filter;

    wp::ScriptedFileDialogs dialogs;
    std::string path;
    std::string name;
    wp::getFileOpenName("选择数据库的备份文件", path, name, "BAK", "BAK files,*.BAK");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].title, "选择数据库的备份文件");
    EXPECT_EQ(dialogs.requests()[0].extension, "BAK");
    EXPECT_EQ(dialogs.requests()[0].filter, "BAK files,*.BAK");
}

TEST(Files, ExistenceAndDeletion)
{
    testsupport::TempFolder folder;
    const std::string file = folder / "wp_files.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(wp::fileExists(file));
    EXPECT_FALSE(wp::fileExists(folder.path())) << "a folder is no file";
    EXPECT_TRUE(wp::fileDelete(file));
    EXPECT_FALSE(wp::fileExists(file));
    EXPECT_FALSE(wp::fileDelete(file));
    EXPECT_FALSE(wp::fileExists(""));
}

TEST(Events, APostedEventRunsAfterTheRunningOne)
{
    QObject context;
    std::vector<std::string> order;
    wp::postEvent(context, [&] { order.push_back("posted"); });
    order.push_back("running");
    QApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"running", "posted"}));
    wp::Window w("w_post", {0, 0, 100, 100});
    EXPECT_FALSE(wp::post(w, wp::message::KeyDown, wp::vk::Return, 0)) << "only the Tab key press is carried";
}

TEST(Pointer, TheWaitPointerLastsForTheRunningEvent)
{
    wp::setPointer(wp::Pointer::HourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Pointer, RecordedPointersSeeEveryChangeAndLeaveTheScreenAlone)
{
    {
        wp::RecordedPointers pointers;
        wp::setPointer(wp::Pointer::HourGlass);
        wp::setPointer(wp::Pointer::Arrow);
        EXPECT_EQ(pointers.log(), (std::vector<wp::Pointer>{wp::Pointer::HourGlass, wp::Pointer::Arrow}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    wp::setPointer(wp::Pointer::HourGlass);
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the screen's pointer is back once the recorder has gone";
    QApplication::processEvents();
}

TEST(MessageBoxes, ABoxWithTitleAndTextOnlyIsANoticeWithOK)
{
    wp::ScriptedMessageBoxes boxes;
    EXPECT_EQ(wp::messageBox("系统信息", "未找到对应的点菜单!!!"), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].icon, wp::Icon::Information);
    EXPECT_EQ(boxes.shown()[0].buttons, wp::Buttons::OK);
}

TEST(VirtualKeys, QtKeysMapToWindowsCodes)
{
    struct Case {
        int qtKey;
        int virtualKey;
    } cases[] = {{Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Escape, 27}, {Qt::Key_Tab, 9}, {Qt::Key_F2, 113},
        {Qt::Key_F5, 116}, {Qt::Key_F6, 117}, {Qt::Key_A, 65}, {Qt::Key_7, 55}, {Qt::Key_Down, 40},
        {Qt::Key_Delete, 46}, {Qt::Key_Meta, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(wp::virtualKeyOf(c.qtKey), c.virtualKey) << c.qtKey;
}
