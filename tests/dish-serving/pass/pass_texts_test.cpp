// The texts the pass screens must show, checked on what they paint at the two screen
// sizes the shops run: the room map's cells with all their lines, the sold-out lists'
// title, the order list's summary, the fonts of the lists, the longest texts of the
// cashier's sample day whole in the lists and the notice, the two-choice dialog's answers
// alone on its background and the sold-out editor's category list one line high.

#include "tests/dish-serving/pass/CashierPeer.h"
#include "tests/dish-serving/pass/PassDatabase.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/pass/PassDefinitions.h"
#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_xt_gqxx.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/Colours.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/DropDownListBox.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <fstream>

using namespace quillet;

namespace {

struct Screen {
    int width;
    int height;
};
constexpr Screen kScreens[] = {{1024, 768}, {800, 600}};

std::string label(const Screen& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Pixels of a glyph's core in black (or navy) text, apart from any cell colour.
bool ink(QRgb pixel) { return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 150; }
bool red(QRgb pixel) { return qRed(pixel) > 150 && qGreen(pixel) < 100 && qBlue(pixel) < 100; }

int pixelsIn(const QImage& image, const QRect& rect, bool (*kind)(QRgb))
{
    int count = 0;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += kind(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

class PassTexts : public pass_test::PassDatabase {
protected:
    void SetUp() override
    {
        PassDatabase::SetUp();
        registerPassDefinitions();
        gs_infile = path("SETUP.CFG");
        std::ofstream(gs_infile) << "[CTSY]\nCTBM=01\n";
        gs_jglb = "价格类别";
    }
    void room(const std::string& th, const std::string& mc, const std::string& zt00, pass_test::Fields more = {})
    {
        more.emplace("ctbm", "01");
        more.emplace("th", th);
        more.emplace("mc", mc);
        more.emplace("zt00", zt00);
        insert("cy_bfmc", more);
    }
    std::unique_ptr<w_cc_main> openPassWindow()
    {
        auto window = std::make_unique<w_cc_main>();
        window->openWindow();
        window->timer();
        QApplication::processEvents();
        return window;
    }
    wp::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(PassTexts, RoomMapCellsDrawEveryLineInsideTheCellAtBothScreenSizes)
{
    dish("C001", "01");
    room("101", "牡丹厅", "OC", {{"yddw", "东方公司"}, {"lxr", "张经理"}});
    openOrderWithLine("O101", "001", {}, {{"th", "101"}, {"ctbm", "01"}, {"jsfs", "全单叫起"}});
    room("102", "芙蓉厅", "DO", {{"lxr", "李女士"}});
    room("103", "海棠厅", "BL", {{"lxr", "王先生"}, {"ddsj", "18:30"}});
    room("104", "兰花厅", "BD");
    const std::pair<const char*, std::vector<std::string>> cells[] = {
        {"m01", {"牡丹厅", "东方公司", "全单叫起"}}, // occupied: name, unit, the order's remark
        {"m02", {"芙蓉厅", "", "李女士"}}, // no unit: an empty middle line
        {"m03", {"海棠厅", "王先生", "18:30"}}, // reserved: name, contact, arrival time
        {"m04", {"兰花厅"}}, // reserved without an arrival time: one line
    };
    for (const Screen& screen : kScreens) {
        wp::FixedScreen fixed{wp::Environment{screen.width, screen.height}};
        auto window = openPassWindow();
        wp::DataWindow& map = *window->dw_00;
        ASSERT_FALSE(map.isHidden()) << label(screen);
        ASSERT_EQ(map.rowCount(), 1) << label(screen);
        const QImage painted = map.grab().toImage();
        const QRect rows = map.viewport()->geometry();
        for (const auto& [cell, lines] : cells) {
            const std::string where = label(screen) + " " + cell;
            const wp::DrawnObject drawn = map.drawnCell(1, cell);
            ASSERT_EQ(drawn.name, cell) << where;
            EXPECT_TRUE(rows.contains(drawn.box)) << where;
            EXPECT_TRUE(drawn.text.font.bold()) << where;
            ASSERT_EQ(drawn.text.lines.size(), lines.size()) << where;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const wp::CellLine& line = drawn.text.lines[i];
                EXPECT_EQ(line.text.toStdString(), lines[i]) << where << " line " << i;
                EXPECT_TRUE(drawn.box.contains(line.rect)) << where << " line " << i;
                EXPECT_LE(QFontMetrics(drawn.text.font).tightBoundingRect(line.text).height(), line.rect.height())
                    << where << " line " << i << " fits its share of the cell";
                if (!lines[i].empty()) {
                    EXPECT_GT(pixelsIn(painted, line.rect, ink), 0) << where << " line " << i << " is painted";
                }
            }
            const QRect under(drawn.box.left(), drawn.box.bottom() + 1, drawn.box.width(), 2);
            EXPECT_EQ(pixelsIn(painted, under, ink), 0) << where << ": no text below the cell";
        }
    }
}

TEST_F(PassTexts, TheSoldOutTitleAndTheOrderSummaryAreDrawnAndTheListsFontsApplied)
{
    dish("C001", "01");
    insert("cy_cpzl", {{"cpbm", "C002"}, {"cpbh", "002"}, {"ctbm", "01"}, {"zwmc", "拍黄瓜"}, {"gqbz", "1"}});
    openOrderWithLine("O1", "001", {}, {{"th", "A1"}, {"mc", "一号桌"}, {"bz", "加急"}});
    // A second order, drawn unselected beside the current one.
    openOrderWithLine("O2", "001", {}, {{"th", "A2"}, {"mc", "二号桌"}, {"bz", "加急"}});
    for (const Screen& screen : kScreens) {
        wp::FixedScreen fixed{wp::Environment{screen.width, screen.height}};
        auto window = openPassWindow();

        testsupport::clickThroughWindow(*window->rb_4);
        QApplication::processEvents();
        wp::DataWindow& soldOut = *window->dw_4;
        ASSERT_FALSE(soldOut.isHidden()) << label(screen);
        const QImage soldOutPainted = soldOut.grab().toImage();
        const std::vector<wp::DrawnObject> header = soldOut.drawnBand("header");
        const auto title = std::find_if(header.begin(), header.end(), [](const wp::DrawnObject& text) {
            return text.text.lines.size() == 1 && text.text.lines[0].text == QStringLiteral("今日沽清菜品");
        });
        ASSERT_NE(title, header.end()) << label(screen);
        // The title runs across the band, past a narrow list's right edge.
        const QRect band = soldOut.horizontalHeader()->geometry();
        EXPECT_TRUE(band.contains(title->box.topLeft()) && band.bottom() >= title->box.bottom()) << label(screen);
        EXPECT_GT(pixelsIn(soldOutPainted, title->box, red), 0) << label(screen) << ": the title in red";
        for (const wp::DrawnObject& text : header) {
            if (&text != &*title) {
                EXPECT_GT(text.box.top(), title->box.bottom()) << label(screen) << " " << text.name << " under it";
            }
        }
        EXPECT_EQ(soldOut.drawnCell(1, "zwmc").text.lines.at(0).text.toStdString(), "拍黄瓜");

        testsupport::clickThroughWindow(*window->rb_2);
        QApplication::processEvents();
        wp::DataWindow& orders = *window->dw_2;
        ASSERT_FALSE(orders.isHidden()) << label(screen);
        const std::vector<wp::DrawnObject> footer = orders.drawnBand("footer");
        ASSERT_EQ(footer.size(), 1u) << label(screen);
        ASSERT_EQ(footer[0].text.lines.size(), 1u);
        EXPECT_EQ(footer[0].text.lines[0].text.toStdString(), "合计");
        EXPECT_GT(footer[0].box.top(), orders.viewport()->geometry().bottom()) << label(screen);
        EXPECT_TRUE(orders.rect().contains(footer[0].box)) << label(screen);
        EXPECT_GT(pixelsIn(orders.grab().toImage(), footer[0].box, ink), 0) << label(screen);

        // The colours of a row as drawn unselected: the current order is the one shown selected.
        ASSERT_EQ(orders.rowCount(), 2) << label(screen);
        const long plain = orders.getRow() == 1 ? 2 : 1;
        const wp::DrawnObject th = orders.drawnCell(plain, "th");
        const wp::DrawnObject mc = orders.drawnCell(plain, "mc");
        const wp::DrawnObject bz = orders.drawnCell(plain, "bz");
        EXPECT_TRUE(th.text.font.bold());
        EXPECT_EQ(th.foreground, wp::qColorOf(8388608)) << "navy";
        EXPECT_TRUE(bz.text.font.bold());
        EXPECT_FALSE(mc.text.font.bold());
        EXPECT_EQ(mc.text.font.pixelSize(), QFontInfo(QFont(QStringLiteral("Arial"), 11)).pixelSize());
    }
}

// Every line of what a list draws for the object is the whole text, inside the object's box.
void expectDrawnWhole(
    const wp::DataWindow& list, long row, const char* object, const std::string& text, const std::string& where)
{
    const wp::DrawnObject drawn = list.drawnCell(row, object);
    ASSERT_EQ(drawn.name, object) << where;
    const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    ASSERT_EQ(drawn.text.lines.size(), static_cast<std::size_t>(lines.size())) << where;
    const QFontMetrics metrics(drawn.text.font);
    for (std::size_t i = 0; i < drawn.text.lines.size(); ++i) {
        const wp::CellLine& line = drawn.text.lines[i];
        EXPECT_EQ(line.text, lines[static_cast<qsizetype>(i)]) << where << " line " << i;
        EXPECT_LE(metrics.horizontalAdvance(line.text), line.rect.width()) << where << " line " << i;
        EXPECT_TRUE(drawn.box.contains(line.rect)) << where << " line " << i;
    }
    EXPECT_GE(drawn.text.font.pixelSize() * 4, QFontInfo(list.font()).pixelSize() * 3)
        << where << ": shrunk by a quarter at most";
}

TEST_F(PassTexts, TheLongestTextsOfTheSampleDayAreDrawnWholeInTheListsAndTheNotice)
{
    pass_test::cashierWrites("sample.sql");
    const std::string longDish = "特色秘制香辣蟹配时令蔬菜及手工面";
    for (const Screen& screen : kScreens) {
        wp::FixedScreen fixed{wp::Environment{screen.width, screen.height}};
        auto window = openPassWindow();
        wp::DataWindow& lines = *window->dw_1;
        const long line = lines.find("cpbm = '0066601000'", 1, lines.rowCount());
        ASSERT_GT(line, 0) << label(screen);
        // The drill-down into order 101 from its cell of the room map.
        window->dw_00->setRow(1);
        window->dw_00->setColumn("m01");
        window->dw_00_doubleclicked(1, "m01");
        wp::DataWindow& order = *window->dw_3;
        const long orderLine = order.find("cpbm = '0066601000'", 1, order.rowCount());
        ASSERT_GT(orderLine, 0) << label(screen);
        QApplication::processEvents();
        const struct {
            wp::DataWindow* list;
            long row;
            const char* object;
            std::string text;
        } cells[] = {
            {&lines, line, "sj", "11:33:45"}, // 时间 with seconds
            {&lines, line, "cpbm", "0066601000"}, // 编码 of ten characters
            {&order, orderLine, "cpbm", "0066601000"}, {&order, orderLine, "sj", "11:33:45"},
            {window->dw_00, 1, "m02", "芙蓉厅\n华夏旅行社\n李女士"}, // a unit of five characters
        };
        for (const auto& cell : cells)
            expectDrawnWhole(*cell.list, cell.row, cell.object, cell.text,
                label(screen) + " " + cell.list->name() + " " + cell.object);

        // The notice of the line's scan: the name and its " 出品登记成功!!!" whole, in one line.
        wp::ScriptedResponseWindows windows;
        windows.script([&](wp::Window& opened) {
            auto& notice = dynamic_cast<w_mess&>(opened);
            const QString text = QString::fromStdString(longDish + " 出品登记成功!!!");
            EXPECT_EQ(notice.st_mc->QLabel::text(), text);
            const QFontMetrics metrics(notice.st_mc->font());
            EXPECT_LE(metrics.horizontalAdvance(text), notice.st_mc->contentsRect().width()) << label(screen);
            EXPECT_FALSE(notice.st_mc->wordWrap()) << label(screen);
            EXPECT_TRUE(notice.rect().contains(notice.gb_1->geometry())) << label(screen);
            EXPECT_TRUE(notice.gb_1->geometry().contains(notice.st_mc->geometry())) << label(screen);
            EXPECT_TRUE(QRect(0, 0, screen.width, screen.height).contains(notice.geometry())) << label(screen);
            EXPECT_LE(std::abs(notice.geometry().center().x() - screen.width / 2), 1) << label(screen);
        });
        window->sle_tm->setFocus();
        QTest::keyClicks(window->sle_tm, QStringLiteral("1010366601"));
        QTest::keyClick(window->sle_tm, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->servingInHand(); }, 30000)) << label(screen);
        EXPECT_EQ(windows.opened(), std::vector<std::string>{"w_mess"}) << label(screen);
        EXPECT_TRUE(m_boxes.shown().empty()) << label(screen);
        // Served now: back to unserved, so the next screen size serves it again.
        ASSERT_EQ(sqlca.execute("UPDATE cy_cpxf SET zzbz = '0' WHERE cpbm = '0066601000'"), 0);
        ASSERT_EQ(sqlca.commit(), 0);
    }
}

TEST_F(PassTexts, ANoticeTooLongForTheScreenWrapsWithinItAndShowsEveryLine)
{
    const QString text
        = QString::fromUtf8("特色秘制香辣蟹配时令蔬菜及手工面加特大份海鲜拼盘与两份米饭 出品登记成功!!!");
    for (const Screen& screen : kScreens) {
        wp::FixedScreen fixed{wp::Environment{screen.width, screen.height}};
        wp::ScriptedResponseWindows windows;
        windows.script([&](wp::Window& opened) {
            auto& notice = dynamic_cast<w_mess&>(opened);
            const QFontMetrics metrics(notice.st_mc->font());
            const QRect label = notice.st_mc->contentsRect();
            EXPECT_TRUE(notice.st_mc->wordWrap()) << screen.width;
            EXPECT_LE(metrics.boundingRect(label, Qt::AlignCenter | Qt::TextWordWrap, text).height(), label.height())
                << screen.width;
            EXPECT_GT(notice.height(), wp::unitsToPixelsY(376)) << "taller by the further lines";
            EXPECT_TRUE(QRect(0, 0, screen.width, screen.height).contains(notice.geometry())) << screen.width;
            EXPECT_TRUE(notice.gb_1->geometry().contains(notice.st_mc->geometry())) << screen.width;
        });
        gs_find.sname = text.toStdString();
        w_mess notice;
        wp::openResponse(notice);
    }
}

TEST_F(PassTexts, TheTwoChoiceDialogShowsItsTwoAnswersAloneOnItsBackground)
{
    gs_find.sname = "需要进行登记出品吗?";
    gs_find.sfilter = "已出品";
    gs_find.wtitle = "未出品";
    for (const Screen& screen : kScreens) {
        wp::FixedScreen fixed{wp::Environment{screen.width, screen.height}};
        wp::ScriptedResponseWindows windows;
        windows.script([&](wp::Window& window) {
            QApplication::processEvents();
            wp::DataWindow& answers = *dynamic_cast<w_yesno&>(window).dw_1;
            const QImage painted = answers.grab().toImage();
            const wp::DrawnObject yes = answers.drawnCell(1, "t_1");
            const wp::DrawnObject no = answers.drawnCell(1, "t_2");
            ASSERT_EQ(yes.text.lines.size(), 1u);
            EXPECT_EQ(yes.text.lines[0].text.toStdString(), "已出品");
            EXPECT_EQ(no.text.lines.at(0).text.toStdString(), "未出品");
            EXPECT_GT(pixelsIn(painted, yes.box, red), 0) << "red answers";
            int foreign = 0;
            const QRgb background = wp::qColorOf(128).rgb();
            for (int y = 0; y < painted.height(); ++y) {
                for (int x = 0; x < painted.width(); ++x) {
                    const QPoint at(x, y);
                    if (!yes.box.contains(at) && !no.box.contains(at) && painted.pixel(at) != background)
                        ++foreign;
                }
            }
            EXPECT_EQ(foreign, 0) << label(screen) << ": nothing but the answers on the dark red";
            window.close();
        });
        w_yesno question;
        wp::openResponse(question);
    }
}

TEST_F(PassTexts, TheSoldOutEditorsCategoryListIsOneLineHighAndReachable)
{
    for (const Screen& screen : kScreens) {
        wp::FixedScreen fixed{wp::Environment{screen.width, screen.height}};
        wp::ScriptedResponseWindows windows;
        windows.script([&](wp::Window& window) {
            auto& editor = dynamic_cast<w_xt_gqxx&>(window);
            QApplication::processEvents();
            wp::DropDownListBox& categories = *editor.ddlb_lb;
            EXPECT_EQ(categories.height(), categories.sizeHint().height()) << label(screen);
            EXPECT_LT(categories.height(), wp::unitsToPixelsY(categories.geometryUnits().height)) << label(screen);
            EXPECT_FALSE(categories.geometry().intersects(editor.dw_2->geometry())) << label(screen);
            const QWidget* onTop = editor.childAt(categories.geometry().center());
            EXPECT_TRUE(onTop == &categories || categories.isAncestorOf(onTop)) << label(screen);
            window.close();
        });
        w_xt_gqxx editor;
        wp::openResponse(editor);
    }
}
