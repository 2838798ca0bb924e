#include "dish-serving/startup-gui/DialogLook.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace quillet {

void paintBackground(QWidget& window, QColor colour)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colour);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

void styleText(QWidget& widget, const QString& family, int pointSize, bool bold, QColor colour)
{
    QFont font(family, pointSize, bold ? QFont::Bold : QFont::Normal);
    widget.setFont(font);
    if (colour.isValid()) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::WindowText, colour);
        widget.setPalette(palette);
    }
}

} // namespace quillet
