// ormsby on a real X display, under a window manager and without one, at the two screen
// sizes the shops run: the tool window opens centred with its frame on the screen, and
// the open-file dialogs of the attach and the restore list their folder in Chinese with
// every column whole at the size they open at, as dialogs of the tool window that the
// task bar leaves out.

#include "tests/database-tool/OrmsbyFixture.h"
#include "tests/support/DisplayCase.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowMouse.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ormsby_test {
namespace {

using testsupport::text;

// The screen and the file dialog as the program has them, not the fixture's stand-ins.
class StandardScreen : public wp::ScreenFacts {
public:
    std::optional<wp::Environment> read() override { return standard().read(); }
    std::optional<wp::PixelRect> workArea() override { return standard().workArea(); }
    wp::FrameMargins frameOf(wp::Window& window) override { return standard().frameOf(window); }

private:
    wp::ScopedInstall<wp::ScreenFacts> m_install{*this};
};

class StandardFileDialogs : public wp::FileDialogs {
public:
    std::optional<std::string> openFile(
        const std::string& title, const std::string& extension, const std::string& filter) override
    {
        return standard().openFile(title, extension, filter);
    }

private:
    wp::ScopedInstall<wp::FileDialogs> m_install{*this};
};

// The time the cashier's backup of that morning was made, as its file says.
const QDateTime kModified(QDate(2024, 12, 17), QTime(10, 9, 32));
constexpr qint64 kLargeFile = 204800000; // 195.31 MiB

void makeFile(const std::string& path, qint64 size)
{
    testsupport::writeFile(path, "");
    ::truncate(path.c_str(), size);
}

void setModified(const std::string& path)
{
    const timespec times[2] = {{kModified.toSecsSinceEpoch(), 0}, {kModified.toSecsSinceEpoch(), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// One row of the dialog's list, as it is shown.
struct Listed {
    std::string name;
    std::string size;
    std::string type;
    std::string modified;
    friend bool operator==(const Listed&, const Listed&) = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& row)
{
    return out << "{" << row.name << " | " << row.size << " | " << row.type << " | " << row.modified << "}";
}

std::vector<Listed> listed(const QTreeView& list)
{
    std::vector<Listed> rows;
    const QAbstractItemModel& model = *list.model();
    for (int row = 0; row < model.rowCount(list.rootIndex()); ++row) {
        const auto cell
            = [&](int column) { return model.index(row, column, list.rootIndex()).data().toString().toStdString(); };
        rows.push_back({cell(0), cell(1), cell(2), cell(3)});
    }
    std::sort(rows.begin(), rows.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return rows;
}

class OrmsbyUnderWindowManager : public OrmsbyFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.ready());
        OrmsbyFixture::SetUp();
    }
    bool underWindowManager() const { return m_display.underWindowManager(); }
    std::string where() const { return m_display.where(); }
    QRect workArea() const { return m_display.workArea(); }

    w_main& showToolWindow()
    {
        w_main& w = openWindow();
        m_display.waitUntilActive(w);
        return w;
    }

    testsupport::DisplayCase m_display;
    const testsupport::XWindowFacts& m_x = m_display.x();
    StandardScreen m_realScreen;
};

TEST_F(OrmsbyUnderWindowManager, TheToolWindowOpensCentredInTheWorkAreaWithItsFrameOnTheScreen)
{
    const w_main& w = showToolWindow();
    const auto id = static_cast<std::uint32_t>(w.winId());
    const QRect frame = m_x.frameRect(id);
    const QRect client = m_x.clientRect(id);
    const QRect area = workArea();
    const std::string at = where() + ": frame " + text(frame) + ", work area " + text(area);
    EXPECT_TRUE(area.contains(frame)) << at;
    EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 1) << at << ": centred across";
    EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 1) << at << ": centred down";
    if (underWindowManager()) {
        EXPECT_LT(frame.top(), client.top()) << at << ": the title bar above the inside";
    } else {
        EXPECT_EQ(frame, client) << at;
    }
    const std::vector<std::string> states = m_x.states(id);
    EXPECT_FALSE(std::count(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"))
        << "the task bar lists the tool window";
}

// The columns of the dialog's list as it opened, once it has read its folder.
void expectChineseColumnsWhole(QFileDialog& dialog, const std::vector<Listed>& expected, const std::string& at)
{
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr) << at;
    ASSERT_TRUE(list->isVisible()) << at << ": the dialog opens with its columns";
    std::vector<Listed> rows;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            rows = listed(*list);
            return rows == expected;
        },
        20000));
    EXPECT_EQ(rows, expected) << at;
    const QHeaderView& header = *list->header();
    std::vector<std::string> titles;
    for (int column = 0; column < header.count(); ++column)
        titles.push_back(list->model()->headerData(column, Qt::Horizontal).toString().toStdString());
    ASSERT_EQ(titles, (std::vector<std::string>{"名称", "大小", "类型", "修改日期"})) << at;
    const QAbstractItemView& view = *list;
    for (int column = 0; column < header.count(); ++column) {
        EXPECT_LE(view.sizeHintForColumn(column), header.sectionSize(column))
            << at << ": the values of column " << titles[column] << " are whole";
        EXPECT_LE(header.sectionSizeHint(column), header.sectionSize(column))
            << at << ": the title of column " << titles[column] << " is whole";
    }
    EXPECT_LE(header.length(), list->viewport()->width()) << at << ": every column in sight as it opens";
}

TEST_F(OrmsbyUnderWindowManager, TheAttachAndRestoreDialogsListInChineseWithEveryColumnWholeAsTheyOpen)
{
    fs::create_directories(work("bak"));
    makeFile(work("Store1_Data.MDF"), kLargeFile);
    makeFile(work("shop20241217100932.bak"), kLargeFile);
    ASSERT_TRUE(serverAttach("shop", "shop"));
    StandardFileDialogs dialogs;
    w_main& w = showToolWindow();
    connect();
    choose("shop");
    // Dated once the server has its files in dat/.
    for (const char* name : {"dat", "bak", "Store1_Data.MDF", "shop20241217100932.bak"})
        setModified(work(name));

    const std::string day = "2024/12/17 10:09";
    const struct {
        const char* action;
        std::function<void()> open;
        std::string title;
        std::vector<Listed> rows;
    } cases[] = {
        // The restore first: a cancelled attach dialog disables the restore.
        {"restore",
            [&] {
                m_boxes->answer(kYes);
                testsupport::clickThroughWindow(*w.cb_restore);
            },
            "选择数据库的备份文件",
            {{"bak", "", "文件夹", day}, {"dat", "", "文件夹", day},
                {"shop20241217100932.bak", "195.31 MiB", "BAK 文件", day}}},
        {"attach", [&] { testsupport::clickThroughWindow(*w.cb_file); }, "选择数据库文件",
            {{"Store1_Data.MDF", "195.31 MiB", "MDF 文件", day}, {"bak", "", "文件夹", day},
                {"dat", "", "文件夹", day}}},
    };
    for (const auto& c : cases) {
        const std::string at = where() + " " + c.action;
        bool looked = false;
        testsupport::ModalAnswers answers([&](QWidget& modal) {
            auto* dialog = qobject_cast<QFileDialog*>(&modal);
            if (!dialog)
                return;
            looked = true;
            m_display.waitUntilShown(*dialog);
            const auto id = static_cast<std::uint32_t>(dialog->winId());
            EXPECT_EQ(m_x.title(id), c.title) << at;
            const std::vector<std::string> states = m_x.states(id);
            EXPECT_TRUE(std::count(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR")) << at;
            EXPECT_EQ(m_x.transientFor(id), static_cast<std::uint32_t>(w.winId())) << at;
            EXPECT_TRUE(workArea().contains(m_x.frameRect(id))) << at << ": " << text(m_x.frameRect(id));
            EXPECT_EQ(dialog->mapToGlobal(QPoint(0, 0)), m_x.clientRect(id).topLeft())
                << at << ": its drop-down lists open where Qt has the dialog";
            expectChineseColumnsWhole(*dialog, c.rows, at);
            dialog->reject();
        });
        c.open();
        EXPECT_TRUE(looked) << at << ": the dialog opened";
    }
}

} // namespace
} // namespace ormsby_test
