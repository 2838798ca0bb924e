#pragma once

// A drop-down list. Item numbers count from 1. Its `selectionchanged` event runs when the
// user picks an entry (not when the program selects one). A sorted list puts each new
// item after every item that is not greater, ASCII letter case ignored ("shop" and "SHOP"
// sort together, in the order added), as the 4GL's sorted lists did. Its designed height
// includes the open list; closed it is one line high, whatever its font, so it never
// reaches over the controls below it.

#include "window-platform/gui/Control.h"

#include <QComboBox>

namespace wp {

class DropDownListBox : public ControlOf<QComboBox> {
    Q_OBJECT
public:
    enum class Sorting { Unsorted, Sorted };
    DropDownListBox(
        QWidget* parent, const char* name, UnitRect geometry, int tabOrder, Sorting sorting = Sorting::Unsorted);
    std::string_view kind() const override { return "dropdownlistbox"; }

    // The new item's number.
    int addItem(std::string_view item);
    // The first item from `start` + 1 on that begins with `text`, or -1.
    int findItem(std::string_view text, int start = 0) const;
    // The first item from `start` + 1 on whose whole text is `text`, or -1; letter case
    // counts unless told to ignore ASCII case (as the database server compares names).
    enum class LetterCase { Exact, IgnoringAscii };
    int findExactItem(std::string_view text, int start = 0, LetterCase letterCase = LetterCase::Exact) const;
    // The number of items left, or -1 when there is no such item. Deleting the chosen
    // item leaves no item chosen and the text empty.
    int deleteItem(int index);
    int reset();
    int totalItems() const { return count(); }
    int selectItem(int index);

    // The shown text. Setting a text that is no item chooses none (or shows it, when the
    // list allows editing).
    std::string text() const override { return currentText().toStdString(); }
    void setText(std::string_view text) override;

    void setSelectionChangedHandler(std::function<void(int index)> handler) { m_selectionChanged = std::move(handler); }

    // The order of a sorted list: text compared code unit by code unit, ASCII letters
    // folded to lower case.
    static bool sortsBefore(const QString& a, const QString& b);

protected:
    void changeEvent(QEvent* event) override;

private:
    void keepOneLineHigh();
    bool m_sorted = false;
    std::function<void(int)> m_selectionChanged;
};

} // namespace wp
