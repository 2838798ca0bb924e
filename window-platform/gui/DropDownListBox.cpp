#include "window-platform/gui/DropDownListBox.h"

#include <QEvent>

namespace wp {

namespace {
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
} // namespace

DropDownListBox::DropDownListBox(QWidget* parent, const char* name, UnitRect geometry, int tabOrder, Sorting sorting)
    : ControlOf<QComboBox>(parent, name, geometry, tabOrder)
    , m_sorted(sorting == Sorting::Sorted)
{
    connect(this, &QComboBox::activated, this, [this](int index) { runHandler(m_selectionChanged, index + 1); });
    keepOneLineHigh();
}

void DropDownListBox::keepOneLineHigh()
{
    const int line = sizeHint().height();
    setMaximumHeight(line);
    if (height() > line)
        resize(width(), line);
}

void DropDownListBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        keepOneLineHigh();
}

int DropDownListBox::addItem(std::string_view item)
{
    const QString text = qText(item);
    int at = count();
    if (m_sorted) {
        at = 0;
        while (at < count() && !sortsBefore(text, itemText(at)))
            ++at;
    }
    insertItem(at, text);
    return at + 1;
}

int DropDownListBox::findItem(std::string_view text, int start) const
{
    const QString wanted = qText(text);
    for (int i = std::max(start, 0); i < count(); ++i) {
        if (itemText(i).startsWith(wanted))
            return i + 1;
    }
    return -1;
}

int DropDownListBox::findExactItem(std::string_view text, int start, LetterCase letterCase) const
{
    const QString wanted = qText(text);
    for (int i = std::max(start, 0); i < count(); ++i) {
        const QString item = itemText(i);
        const bool same = letterCase == LetterCase::Exact
            ? item == wanted
            : item.size() == wanted.size() && !sortsBefore(item, wanted) && !sortsBefore(wanted, item);
        if (same)
            return i + 1;
    }
    return -1;
}

bool DropDownListBox::sortsBefore(const QString& a, const QString& b)
{
    auto folded = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + ('a' - 'A')) : u;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) < folded(b[i]);
    }
    return a.size() < b.size();
}

int DropDownListBox::deleteItem(int index)
{
    if (index < 1 || index > count())
        return -1;
    // The chosen item deleted, none is chosen; Qt would choose its neighbour.
    const bool chosen = currentIndex() == index - 1;
    removeItem(index - 1);
    if (chosen)
        setCurrentIndex(-1);
    return count();
}

int DropDownListBox::reset()
{
    clear();
    return 1;
}

int DropDownListBox::selectItem(int index)
{
    if (index < 0 || index > count())
        return -1;
    setCurrentIndex(index - 1);
    return index;
}

void DropDownListBox::setText(std::string_view text)
{
    const int index = findText(qText(text), Qt::MatchExactly);
    if (index >= 0 || !isEditable())
        setCurrentIndex(index);
    else
        setEditText(qText(text));
}

} // namespace wp
