#include "window-platform/gui/CellText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace wp {

namespace {
// Below this the small bold faces of the lists no longer read.
constexpr int kMinimumPixels = 7;
} // namespace

Qt::Alignment qtAlignmentOf(Alignment alignment)
{
    const Qt::Alignment horizontal = alignment == Alignment::Right
        ? Qt::AlignRight
        : (alignment == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft);
    return horizontal | Qt::AlignVCenter;
}

CellText layOutCellText(const QString& text, const QFont& designed, const QRect& box)
{
    CellText laid{designed, {}};
    if (text.isEmpty() || box.isEmpty())
        return laid;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int count = static_cast<int>(lines.size());
    // The lines share the height in whole pixels; the last takes what is left over.
    const int share = box.height() / count;
    int pixels = QFontInfo(designed).pixelSize();
    laid.font.setPixelSize(pixels);
    // A CJK face is drawn a little taller than the primary face's ascent and descent, so
    // what must fit is the glyphs' own extent, measured on the lines themselves.
    const auto fitsHeight = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        for (const QString& line : lines) {
            if (!line.isEmpty() && metrics.tightBoundingRect(line).height() > share)
                return false;
        }
        return metrics.ascent() + metrics.descent() <= share + share / 4;
    };
    const auto fitsWidth = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        return std::all_of(lines.begin(), lines.end(),
            [&](const QString& line) { return metrics.horizontalAdvance(line) <= box.width(); });
    };
    // A text too long for its box shrinks by a quarter at most: past that it reads better
    // cut than in letters too small to read at the pass.
    const int widthFloor = std::max(kMinimumPixels, pixels * 3 / 4);
    const auto fits = [&](const QFont& font, int size) {
        return (count == 1 || fitsHeight(font)) && (size <= widthFloor || fitsWidth(font));
    };
    while (pixels > kMinimumPixels && !fits(laid.font, pixels))
        laid.font.setPixelSize(--pixels);
    const QFontMetrics metrics(laid.font);
    for (int i = 0; i < count; ++i) {
        const int top = box.top() + i * share;
        const int height = i + 1 == count ? box.bottom() + 1 - top : share;
        const QRect rect(box.left(), top, box.width(), height);
        laid.lines.push_back({metrics.elidedText(lines[i], Qt::ElideRight, box.width()), rect});
    }
    return laid;
}

} // namespace wp
