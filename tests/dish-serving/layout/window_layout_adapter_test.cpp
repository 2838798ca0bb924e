#include "dish-serving/layout/CaptionTable.h"
#include "dish-serving/layout/WindowLayoutAdapter.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/Containers.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"
#include "window-platform/gui/Window.h"

#include <gtest/gtest.h>

using namespace quillet;
using wp::UnitRect;

namespace {

// A control of a kind the adapter does not know.
class Gauge : public wp::ControlOf<QWidget> {
public:
    using ControlOf::ControlOf;
    std::string_view kind() const override { return "gauge"; }
};

// One control of each handling, on a window of 2057 x 992 at 700, 300.
struct SampleWindow : wp::Window {
    SampleWindow()
        : wp::Window("w_sample", {700, 300, 2057, 992}, Frame::NoTitleBar)
    {
        button = new wp::CommandButton(this, "cb_f2", {100, 8, 297, 64}, 10, "连接数据库_F2");
        edit = new wp::SingleLineEdit(this, "sle_server", {100, 200, 297, 108}, 20);
        mask = new wp::EditMask(this, "em_date", {100, 400, 297, 108}, 30, "9999");
        panel = new wp::UserObject(this, "uo_panel", {100, 600, 400, 200});
        inPanel = new wp::StaticText(panel, "st_in_panel", {10, 10, 100, 64}, "面板");
        gauge = new Gauge(this, "gauge_1", {100, 850, 100, 64});
        tab = new wp::Tab(this, "tab_1", {1000, 8, 800, 800}, 40);
        page = new wp::TabPage(*tab, "tabpage_1", "页");
        pageText = new wp::StaticText(page, "st_page", {10, 10, 200, 64}, "标签");
        pageGroup = new wp::GroupBox(page, "gb_page", {10, 100, 400, 300}, "分组");
        pageButton = new wp::CommandButton(page, "cb_page", {10, 500, 200, 64}, 0, "按钮");
    }
    wp::CommandButton* button;
    wp::SingleLineEdit* edit;
    wp::EditMask* mask;
    wp::UserObject* panel;
    wp::StaticText* inPanel;
    Gauge* gauge;
    wp::Tab* tab;
    wp::TabPage* page;
    wp::StaticText* pageText;
    wp::GroupBox* pageGroup;
    wp::CommandButton* pageButton;
};

// 1024 x 768 pixels: 4681 x 3072 layout units.
const wp::Environment kLargeScreen{1024, 768};

} // namespace

TEST(WindowLayoutAdapter, ScalesEachKindAsItsRuleSaysAndCentresTheWindow)
{
    wp::FixedScreen screen(kLargeScreen);
    SampleWindow w;
    f_resize(w);
    EXPECT_EQ(env.ScreenWidth, 1024);
    EXPECT_EQ(w.geometryUnits(), (UnitRect{1024, 901, 2633, 1270}));
    EXPECT_EQ(w.button->geometryUnits(), (UnitRect{128, 10, 380, 82}));
    EXPECT_EQ(w.edit->geometryUnits(), (UnitRect{128, 256, 380, 108})) << "a single-line edit keeps its height";
    EXPECT_EQ(w.mask->geometryUnits(), (UnitRect{128, 512, 380, 108})) << "an edit mask keeps its height";
    EXPECT_EQ(w.panel->geometryUnits(), (UnitRect{128, 768, 512, 256})) << "a user object is scaled as a whole";
    EXPECT_EQ(w.inPanel->geometryUnits(), (UnitRect{10, 10, 100, 64})) << "its own controls are not visited";
    EXPECT_EQ(w.gauge->geometryUnits(), (UnitRect{100, 850, 100, 64})) << "an unknown kind stays as drawn";
    EXPECT_EQ(w.tab->geometryUnits(), (UnitRect{1280, 10, 1024, 1024}));
    EXPECT_EQ(w.pageGroup->geometryUnits(), (UnitRect{13, 128, 512, 384})) << "group boxes on a page are scaled";
    EXPECT_EQ(w.pageText->geometryUnits(), (UnitRect{10, 10, 200, 64})) << "static texts on a page are not";
    EXPECT_EQ(w.pageButton->geometryUnits(), (UnitRect{10, 500, 200, 64})) << "nor anything else on a page";
    // Geometry reaches the widgets through the one conversion.
    EXPECT_EQ(w.button->QWidget::geometry(), QRect(28, 3, 83, 21));
}

TEST(WindowLayoutAdapter, KeepSizeOnlyCentres)
{
    wp::FixedScreen screen(kLargeScreen);
    SampleWindow w;
    f_resize1(w);
    EXPECT_EQ(w.geometryUnits(), (UnitRect{1312, 1040, 2057, 992}));
    EXPECT_EQ(w.button->geometryUnits(), (UnitRect{100, 8, 297, 64}));
    EXPECT_EQ(w.tab->geometryUnits(), (UnitRect{1000, 8, 800, 800}));
}

TEST(WindowLayoutAdapter, KeepSizeCentresAWindowWiderThanTheScreenAtANegativeX)
{
    SampleWindow w;
    const CaptionTable captions(nullptr, "");
    layOutOnScreen(w, ResizeMode::KeepSize, 2014, 1000, captions);
    EXPECT_EQ(w.geometryUnits(), (UnitRect{-21, 4, 2057, 992})) << "-43 / 2 truncates toward zero";
    EXPECT_EQ(w.button->geometryUnits(), (UnitRect{100, 8, 297, 64}));
    EXPECT_EQ(w.edit->geometryUnits(), (UnitRect{100, 200, 297, 108}));
}

TEST(WindowLayoutAdapter, ScreenOfTheDesignSizeOnlyCentres)
{
    wp::FixedScreen screen(wp::Environment{800, 600});
    SampleWindow w;
    f_resize(w);
    EXPECT_EQ(w.geometryUnits(), (UnitRect{800, 704, 2057, 992}));
    EXPECT_EQ(w.edit->geometryUnits(), (UnitRect{100, 200, 297, 108}));
}

TEST(WindowLayoutAdapter, AFailedEnvironmentQueryLeavesTheWindowAsDesigned)
{
    wp::FixedScreen noScreen(std::nullopt);
    SampleWindow w;
    f_resize(w);
    EXPECT_EQ(w.geometryUnits(), (UnitRect{700, 300, 2057, 992}));
    EXPECT_EQ(w.button->geometryUnits(), (UnitRect{100, 8, 297, 64}));
}

TEST(WindowLayoutAdapter, WithoutACaptionTableNothingIsTranslatedOrReported)
{
    // As delivered: no definition of the caption table, sqlca not connected.
    wp::ScriptedMessageBoxes boxes;
    wp::FixedScreen screen(kLargeScreen);
    SampleWindow w;
    f_resize(w);
    EXPECT_EQ(w.button->text(), "连接数据库_F2");
    EXPECT_EQ(w.page->text(), "页");
    EXPECT_TRUE(boxes.shown().empty());
}

namespace {

// A window of the whole design screen with a title bar, as the pass window is, and a
// control along its bottom right corner.
struct FullScreenWindow : wp::Window {
    FullScreenWindow()
        : wp::Window("w_full", {0, 0, 3657, 2400})
    {
        corner = new wp::GroupBox(this, "gb_corner", {1929, 2084, 1664, 192}, "");
    }
    wp::GroupBox* corner;
};

} // namespace

// Under a window manager the window is laid out for the work area less its frame: the
// frame fills the work area (a full-screen design) or is centred in it, title bar on the
// screen; a window without a title bar gets no frame. Without one, nothing changes.
TEST(WindowLayoutAdapter, UnderAWindowManagerTheFrameOfTheWindowLiesInTheWorkArea)
{
    const struct {
        const char* rule;
        wp::Environment screen;
        wp::PixelRect workArea;
        wp::FrameMargins frame;
        bool titleBar;
        QRect inside; // where the window's inside is placed, in pixels
    } cases[] = {
        {"no panel and no frame: the whole screen, as without a window manager", {1024, 768}, {0, 0, 1024, 768}, {},
            true, {0, 0, 1024, 768}},
        {"a task bar below and a frame: the frame fills the work area", {1024, 768}, {0, 0, 1024, 742}, {5, 24, 5, 5},
            true, {5, 24, 1014, 713}},
        {"a panel above: the window starts below it", {800, 600}, {0, 30, 800, 570}, {4, 20, 4, 4}, true,
            {4, 50, 792, 546}},
        {"no title bar: no frame, centred in the work area", {1024, 768}, {0, 0, 1024, 742}, {5, 24, 5, 5}, false,
            {224, 218, 576, 307}},
    };
    for (const auto& c : cases) {
        wp::FixedScreen screen(c.screen, c.workArea, c.frame);
        std::unique_ptr<wp::Window> w;
        if (c.titleBar)
            w = std::make_unique<FullScreenWindow>();
        else
            w = std::make_unique<SampleWindow>();
        f_resize(*w);
        EXPECT_EQ(env.ScreenWidth, c.screen.ScreenWidth) << c.rule << ": the environment is the screen's";
        EXPECT_EQ(w->QWidget::geometry(), c.inside) << c.rule;
        const wp::FrameMargins frame = c.titleBar ? c.frame : wp::FrameMargins{};
        const QRect framed = w->QWidget::geometry().adjusted(-frame.left, -frame.top, frame.right, frame.bottom);
        const QRect area(c.workArea.x, c.workArea.y, c.workArea.width, c.workArea.height);
        EXPECT_TRUE(area.contains(framed)) << c.rule;
        for (const wp::Control* control : w->controlArray()) {
            EXPECT_TRUE(w->rect().contains(control->widget().geometry())) << c.rule << " " << control->name();
        }
    }
}
