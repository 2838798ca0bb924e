#include "dish-serving/layout/WindowLayoutAdapter.h"

#include "dish-serving/layout/CaptionTable.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/core/LayoutUnits.h"
#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/Containers.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/Window.h"

#include <array>
#include <optional>

namespace quillet {
namespace {

enum class Height { Scaled, Kept };
enum class Further { None, Text, Labels, Pages };

struct KindRule {
    std::string_view kind;
    Height height;
    Further further;
};

// The control kinds the adapter knows, in the order it tests them; any other is left alone.
constexpr std::array<KindRule, 24> kKinds{{
    {"checkbox", Height::Scaled, Further::Text},
    {"commandbutton", Height::Scaled, Further::Text},
    {"datawindow", Height::Scaled, Further::Labels},
    {"dropdownlistbox", Height::Scaled, Further::None},
    {"dropdownpicturelistbox", Height::Scaled, Further::None},
    {"editmask", Height::Kept, Further::None},
    {"graph", Height::Scaled, Further::None},
    {"groupbox", Height::Scaled, Further::Text},
    {"hscrollbar", Height::Scaled, Further::None},
    {"listbox", Height::Scaled, Further::None},
    {"listview", Height::Scaled, Further::None},
    {"multilineedit", Height::Scaled, Further::None},
    {"olecontrol", Height::Scaled, Further::None},
    {"userobject", Height::Scaled, Further::None},
    {"picture", Height::Scaled, Further::None},
    {"picturebutton", Height::Scaled, Further::Text},
    {"picturelistbox", Height::Scaled, Further::None},
    {"radiobutton", Height::Scaled, Further::Text},
    {"richtextedit", Height::Scaled, Further::None},
    {"singlelineedit", Height::Kept, Further::None},
    {"statictext", Height::Scaled, Further::Text},
    {"tab", Height::Scaled, Further::Pages},
    {"treeview", Height::Scaled, Further::None},
    {"vscrollbar", Height::Scaled, Further::None},
}};

const KindRule* ruleFor(std::string_view kind)
{
    for (const KindRule& rule : kKinds) {
        if (rule.kind == kind)
            return &rule;
    }
    return nullptr;
}

wp::UnitRect scaled(wp::UnitRect g, const GrowthRates& rates, Height height)
{
    return {scaledValue(g.x, rates.x), scaledValue(g.y, rates.y), scaledValue(g.width, rates.x),
        height == Height::Scaled ? scaledValue(g.height, rates.y) : g.height};
}

void translateListLabels(wp::Control& control, const CaptionTable& captions)
{
    auto* list = dynamic_cast<wp::DataStore*>(&control);
    if (!list)
        return;
    const std::string& object = list->dataObject();
    if (!object.empty() && (object.front() == 'd' || object.front() == 'D'))
        captions.translateLabels(*list);
}

void layOutPages(wp::Control& control, const GrowthRates& rates, const CaptionTable& captions)
{
    auto* tab = dynamic_cast<wp::Tab*>(&control);
    if (!tab)
        return;
    for (wp::TabPage* page : tab->pages()) {
        page->setText(captions.translated(page->text()));
        for (wp::Control* onPage : page->controlArray()) {
            if (onPage->kind() == "statictext") {
                captions.translateText(*onPage);
            } else if (onPage->kind() == "groupbox") {
                onPage->setGeometryUnits(scaled(onPage->geometryUnits(), rates, Height::Scaled));
                captions.translateText(*onPage);
            }
        }
    }
}

void layOutControl(wp::Control& control, const GrowthRates& rates, const CaptionTable& captions)
{
    const KindRule* rule = ruleFor(control.kind());
    if (!rule)
        return;
    control.setGeometryUnits(scaled(control.geometryUnits(), rates, rule->height));
    switch (rule->further) {
    case Further::Text:
        captions.translateText(control);
        break;
    case Further::Labels:
        translateListLabels(control, captions);
        break;
    case Further::Pages:
        layOutPages(control, rates, captions);
        break;
    case Further::None:
        break;
    }
}

} // namespace

void layOutOnScreen(wp::Window& o_w, ResizeMode mode, long screenWidth, long screenHeight, const CaptionTable& captions)
{
    layOutInArea(o_w, mode, {0, 0, static_cast<int>(screenWidth), static_cast<int>(screenHeight)}, captions);
}

void layOutInArea(wp::Window& o_w, ResizeMode mode, wp::UnitRect area, const CaptionTable& captions)
{
    const GrowthRates rates = growthRates(area.width, area.height, mode);
    const wp::UnitRect window = scaled(o_w.geometryUnits(), rates, Height::Scaled);
    o_w.setGeometryUnits({area.x + centredPosition(area.width, window.width),
        area.y + centredPosition(area.height, window.height), window.width, window.height});
    for (wp::Control* control : o_w.controlArray())
        layOutControl(*control, rates, captions);
}

void adaptWindow(wp::Window& o_w, ResizeMode mode, const LayoutContext& context)
{
    const CaptionTable captions(context.transaction, context.languageCode);
    wp::Environment scratch;
    wp::Environment& environment = context.env ? *context.env : scratch;
    if (wp::getEnvironment(environment) != 1)
        return;
    const std::optional<wp::PixelRect> area = wp::clientArea(o_w);
    if (!area)
        return;
    layOutInArea(o_w, mode, wp::unitsOf(*area), captions);
}

void f_resize(wp::Window& o_w) { adaptWindow(o_w, ResizeMode::Scale, {&env, &sqlca, gs_yyxx}); }

void f_resize1(wp::Window& o_w) { adaptWindow(o_w, ResizeMode::KeepSize, {&env, &sqlca, gs_yyxx}); }

} // namespace quillet
