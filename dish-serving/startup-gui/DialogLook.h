#pragma once

// The look the connection dialog and the engine download window share: a background
// colour for the window and fonts and colours for their texts.

#include <QColor>
#include <QString>

class QWidget;

namespace quillet {

void paintBackground(QWidget& window, QColor colour);
// A font by family and point size, bold or not, with a text colour (none keeps the
// system's window-text colour).
void styleText(QWidget& widget, const QString& family, int pointSize, bool bold, QColor colour = QColor());

} // namespace quillet
