#include "dish-serving/pass/PassLook.h"

#include "window-platform/core/LayoutUnits.h"
#include "window-platform/gui/Colours.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/Window.h"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace quillet {

void setBackgroundColour(QWidget& widget, long windowsColour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, wp::qColorOf(windowsColour));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

void setTextColour(QWidget& widget, long windowsColour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, wp::qColorOf(windowsColour));
    palette.setColor(QPalette::Text, wp::qColorOf(windowsColour));
    widget.setPalette(palette);
}

void setDesignFont(QWidget& widget, std::string_view family, int points, Weight weight)
{
    QFont font(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())), points);
    font.setBold(weight == Weight::Bold);
    widget.setFont(font);
}

void centreOnScreen(wp::Window& window)
{
    wp::Environment le_env;
    if (wp::getEnvironment(le_env) != 1)
        return;
    const long li_screenh = wp::pixelsToUnitsY(le_env.ScreenHeight);
    const long li_screenw = wp::pixelsToUnitsX(le_env.ScreenWidth);
    const wp::UnitRect design = window.geometryUnits();
    const int y = static_cast<int>((li_screenh - design.height) * 0.5);
    const int x = static_cast<int>((li_screenw - design.width) * 0.5);
    window.moveUnits(x, y);
}

} // namespace quillet
