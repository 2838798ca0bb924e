#pragma once

// How a list draws the text of one object in its box: the text's lines (LF breaks them)
// one above the other, each in an equal share of the box's height, in the object's font
// or, when that many lines of it do not fit the box, the largest smaller size that fits
// them (but never below a legible minimum). A line wider than the box shrinks the font
// the same way, by a quarter of its size at most; a line still wider ends in "…".
// The same layout serves the painting and the tests that check what is painted.

#include "window-platform/core/ListDefinition.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

namespace wp {

struct CellLine {
    QString text; // as drawn, "…" included where it was cut
    QRect rect; // the line's share of the box
};

struct CellText {
    QFont font; // the font the lines are drawn in
    std::vector<CellLine> lines;
};

CellText layOutCellText(const QString& text, const QFont& designed, const QRect& box);

// Qt's flags for an object's alignment, centred vertically.
Qt::Alignment qtAlignmentOf(Alignment alignment);

} // namespace wp
