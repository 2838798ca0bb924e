// What a free-form list draws: each object at its place in its band, in its font and
// colours, its lines fitted into its box, the header and footer bands' own texts, and the
// list's background between the objects. Checked on the painted pixels of the control.

#include "window-platform/core/ListLibrary.h"
#include "window-platform/gui/CellText.h"
#include "window-platform/gui/Colours.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Window.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr long kDarkRed = 128;
constexpr long kWhite = 16777215;
constexpr long kRed = 255;

wp::BandObject object(const char* band, const char* name, wp::UnitRect geometry, const char* text = "")
{
    wp::BandObject o;
    o.band = band;
    o.name = name;
    o.text = text;
    o.geometry = geometry;
    return o;
}

wp::ListDefinition freeFormList(wp::Presentation presentation)
{
    wp::ListDefinition d;
    d.name = presentation == wp::Presentation::FreeForm ? "d_free" : "d_free_grid";
    for (const char* name : {"a", "b"}) {
        wp::ColumnDefinition c;
        c.name = name;
        c.width = 40;
        d.columns.push_back(c);
    }
    d.presentation = presentation;
    d.background = kDarkRed;
    d.headerHeight = 200;
    d.detailHeight = 160;
    d.footerHeight = 100;
    wp::BandObject title = object("header", "t_title", {40, 8, 1400, 84}, "标题");
    title.fontPoints = 12;
    title.weight = wp::Weight::Bold;
    title.textColour = kRed;
    title.background = kWhite;
    title.alignment = wp::Alignment::Center;
    wp::BandObject heading = object("header", "a_t", {100, 108, 600, 80}, "甲列");
    heading.background = kWhite;
    wp::BandObject total = object("footer", "t_sum", {40, 8, 600, 76}, "合计");
    total.background = kWhite;
    d.texts = {title, heading, total};
    wp::BandObject a = object("detail", "a", {100, 8, 600, 136});
    a.fontPoints = 9;
    a.weight = wp::Weight::Bold;
    a.background = kWhite;
    a.alignment = wp::Alignment::Center;
    wp::BandObject b = object("detail", "b", {1000, 8, 500, 136});
    b.fontPoints = 14;
    b.background = kWhite;
    d.drawnColumns = {a, b};
    return d;
}

bool dark(QRgb pixel) { return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }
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

class FreeFormList : public ::testing::Test {
protected:
    void SetUp() override
    {
        wp::ListLibrary::add(freeFormList(wp::Presentation::FreeForm));
        wp::ListLibrary::add(freeFormList(wp::Presentation::Grid));
    }
    void TearDown() override
    {
        wp::ListLibrary::remove("d_free");
        wp::ListLibrary::remove("d_free_grid");
    }
    wp::DataWindow& open(const char* definition)
    {
        m_list = new wp::DataWindow(&m_window, "dw_1", {0, 0, 2800, 1200});
        EXPECT_TRUE(m_list->setDataObject(definition));
        m_list->insertRow(0);
        m_list->setItem(1, "a", wp::Value("第一行\r\n第二行\r\n第三行"));
        m_list->setItem(1, "b", wp::Value("乙"));
        m_window.show();
        QApplication::processEvents();
        return *m_list;
    }
    wp::Window m_window{"w_free", {0, 0, 3000, 1400}};
    wp::DataWindow* m_list = nullptr;
};

} // namespace

TEST_F(FreeFormList, DrawsEachObjectAtItsPlaceInItsFontWithTheListsBackgroundBetween)
{
    wp::DataWindow& list = open("d_free");
    const QPoint rows = list.viewport()->geometry().topLeft();
    const wp::DrawnObject a = list.drawnCell(1, "a");
    const wp::DrawnObject b = list.drawnCell(1, "b");
    EXPECT_EQ(a.box, QRect(rows + QPoint(wp::unitsToPixelsX(100), 2), QSize(wp::unitsToPixelsX(600), 34)));
    EXPECT_EQ(b.box.left() - rows.x(), wp::unitsToPixelsX(1000));
    EXPECT_TRUE(a.text.font.bold());
    EXPECT_FALSE(b.text.font.bold());
    QFont designed(QStringLiteral("Arial"), 14);
    EXPECT_EQ(b.text.font.pixelSize(), QFontInfo(designed).pixelSize()) << "one line keeps its designed size";

    const QImage painted = list.grab().toImage();
    const QPoint gap((a.box.right() + b.box.left()) / 2, a.box.center().y());
    EXPECT_EQ(painted.pixel(gap), wp::qColorOf(kDarkRed).rgb()) << "between the objects";
    EXPECT_EQ(painted.pixel(a.box.topLeft() + QPoint(1, 1)), QColor(Qt::white).rgb()) << "the object's own background";
    ASSERT_EQ(a.text.lines.size(), 3u);
    const char* expected[] = {"第一行", "第二行", "第三行"};
    for (std::size_t i = 0; i < 3; ++i) {
        const wp::CellLine& line = a.text.lines[i];
        EXPECT_EQ(line.text.toStdString(), expected[i]);
        EXPECT_TRUE(a.box.contains(line.rect)) << i;
        EXPECT_GT(pixelsIn(painted, line.rect, dark), 0) << "line " << i << " is painted";
    }
    // Nothing of the text spills out of its box into the band around it.
    EXPECT_EQ(pixelsIn(painted, QRect(a.box.left(), a.box.bottom() + 1, a.box.width(), 2), dark), 0);
}

TEST_F(FreeFormList, HeaderAndFooterBandsDrawTheirTextsWhereTheyStand)
{
    wp::DataWindow& list = open("d_free");
    const QImage painted = list.grab().toImage();
    const QRect header = list.horizontalHeader()->geometry();
    const QRect rows = list.viewport()->geometry();
    std::map<std::string, wp::DrawnObject> drawn;
    for (auto band : {"header", "footer"}) {
        for (const wp::DrawnObject& text : list.drawnBand(band))
            drawn[text.name] = text;
    }
    ASSERT_EQ(drawn.size(), 3u);

    const wp::DrawnObject& title = drawn["t_title"];
    EXPECT_EQ(title.box.top(), header.top() + 2);
    EXPECT_TRUE(header.contains(title.box));
    ASSERT_EQ(title.text.lines.size(), 1u);
    EXPECT_EQ(title.text.lines[0].text.toStdString(), "标题");
    EXPECT_TRUE(title.text.font.bold());
    EXPECT_GT(pixelsIn(painted, title.box, red), 0) << "a title that heads no column is painted, in its colour";

    const wp::DrawnObject& heading = drawn["a_t"];
    EXPECT_EQ(heading.box.top(), header.top() + 27);
    EXPECT_EQ(heading.box.left(), header.left() + wp::unitsToPixelsX(100));
    EXPECT_GT(pixelsIn(painted, heading.box, dark), 0);

    const wp::DrawnObject& total = drawn["t_sum"];
    EXPECT_GT(total.box.top(), rows.bottom()) << "the footer lies under the rows";
    EXPECT_TRUE(list.rect().contains(total.box));
    EXPECT_GT(pixelsIn(painted, total.box, dark), 0);
}

TEST_F(FreeFormList, AGridListTitlesItsColumnsInTheObjectsFonts)
{
    wp::DataWindow& list = open("d_free_grid");
    EXPECT_TRUE(list.drawnBand("header").empty());
    const QVariant font = list.model()->data(list.model()->index(0, 0), Qt::FontRole);
    ASSERT_TRUE(font.isValid());
    EXPECT_TRUE(font.value<QFont>().bold());
    EXPECT_EQ(font.value<QFont>().pointSize(), 9);
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString().toStdString(), "甲列");
}

TEST_F(FreeFormList, AClickGoesToTheObjectUnderItAndBetweenObjectsToNone)
{
    wp::DataWindow& list = open("d_free");
    std::vector<std::string> hits;
    list.setClickedHandler([&](long row, const std::string& object) { hits.push_back(std::to_string(row) + object); });
    const wp::DrawnObject a = list.drawnCell(1, "a");
    const wp::DrawnObject b = list.drawnCell(1, "b");
    const QPoint gap((a.box.right() + b.box.left()) / 2, a.box.center().y());
    for (const QPoint& at : {a.box.center(), gap, b.box.center()})
        QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, list.mapTo(&m_window, at));
    EXPECT_EQ(hits, (std::vector<std::string>{"1a", "1", "1b"}));
}

TEST(CellText, LinesShareTheBoxInTheLargestFontThatFitsThem)
{
    struct Case {
        const char* rule;
        QString text;
        int points;
        int boxHeight;
    } cases[] = {
        {"three lines in a map cell", QStringLiteral("牡丹厅\n东方公司\n全单叫起"), 9, 34},
        {"three lines, one empty", QStringLiteral("三号桌\n\n18:30"), 9, 34},
        {"two lines of a large face shrink", QStringLiteral("是的\n好"), 18, 30},
        {"one line keeps its size", QStringLiteral("牡丹厅"), 9, 34},
    };
    for (const Case& c : cases) {
        QFont designed(QStringLiteral("Arial"), c.points);
        designed.setBold(true);
        const QRect box(5, 7, 60, c.boxHeight);
        const wp::CellText laid = wp::layOutCellText(c.text, designed, box);
        const QStringList lines = c.text.split(QLatin1Char('\n'));
        ASSERT_EQ(laid.lines.size(), static_cast<std::size_t>(lines.size())) << c.rule;
        EXPECT_TRUE(laid.font.bold()) << c.rule;
        EXPECT_LE(laid.font.pixelSize(), QFontInfo(designed).pixelSize()) << c.rule;
        if (lines.size() == 1) {
            EXPECT_EQ(laid.font.pixelSize(), QFontInfo(designed).pixelSize()) << c.rule;
        }
        const QFontMetrics metrics(laid.font);
        int top = box.top();
        for (std::size_t i = 0; i < laid.lines.size(); ++i) {
            const wp::CellLine& line = laid.lines[i];
            EXPECT_EQ(line.text, lines[static_cast<qsizetype>(i)]) << c.rule << ": not cut";
            EXPECT_EQ(line.rect.top(), top) << c.rule << ": stacked";
            EXPECT_TRUE(box.contains(line.rect)) << c.rule;
            EXPECT_LE(metrics.tightBoundingRect(line.text).height(), line.rect.height()) << c.rule << ": line " << i;
            top = line.rect.bottom() + 1;
        }
        EXPECT_EQ(top, box.bottom() + 1) << c.rule << ": the lines fill the box";
    }
}
