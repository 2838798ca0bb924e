#include "window-platform/gui/Colours.h"

#include <QGuiApplication>
#include <QPalette>

namespace wp {

QColor qColorOf(long windowsColour)
{
    const QPalette palette = QGuiApplication::palette();
    switch (windowsColour) {
    case colour::WindowText:
        return palette.color(QPalette::WindowText);
    case colour::ButtonFace:
        return palette.color(QPalette::Button);
    case colour::WindowBackground:
        return palette.color(QPalette::Base);
    case colour::Transparent:
        return QColor(Qt::transparent);
    default:
        break;
    }
    return QColor(static_cast<int>(windowsColour & 0xFF), static_cast<int>((windowsColour >> 8) & 0xFF),
        static_cast<int>((windowsColour >> 16) & 0xFF));
}

} // namespace wp
