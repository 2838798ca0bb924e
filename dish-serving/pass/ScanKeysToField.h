#pragma once

// Keeps a scan from being lost on the pass window: a scanner types a code's characters and
// Enter to whatever control has the keyboard, and after a click on a list (a dish line, a
// map cell, an order) that is the list. Installed on the window's controls and on the
// window itself, this filter takes the keys a scan is made of, printable characters
// without Ctrl or Alt and Enter, from any control but the barcode field, gives the field
// the focus and hands the key to it, so the code lands there and its Enter serves it.
// Every other key stays where it was typed: a list keeps its arrows and page keys, Tab
// still moves on, and a button keeps the space bar that presses it. The mouse is left
// alone.
//
// Not for keys typed into another window: a response window that is up takes its own.

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace quillet {

class ScanKeysToField : public QObject {
public:
    ScanKeysToField(QWidget& field, QObject* parent);

    // Whether a key pressed in `focused` is one a scan is made of and belongs to the field:
    // Enter, or a printable character without Ctrl or Alt (not the space bar on a button).
    static bool isScanKey(const QKeyEvent& key, const QWidget* focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_field;
    bool m_handing = false;
};

} // namespace quillet
