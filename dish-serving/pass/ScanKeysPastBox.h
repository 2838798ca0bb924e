#pragma once

// Keeps a scan from being lost to a message box of the pass window: while one is up, the
// characters a scanner types go on into the barcode field (whose window the box blocks)
// instead of into the box, where they would be dropped or press a button by its mnemonic;
// the scan's Enter stays the box's and closes it. The window then takes what landed in
// the field as the next scan. Lives as long as the box: it installs itself on the
// application when made and leaves when destroyed.
//
// Not for the notice, which hands its keys on by itself, nor for keys typed into the pass
// window (ScanKeysToField).

#include <QObject>
#include <QPointer>

class QWidget;

namespace quillet {

class ScanKeysPastBox : public QObject {
public:
    explicit ScanKeysPastBox(QWidget& field);
    ~ScanKeysPastBox() override;
    ScanKeysPastBox(const ScanKeysPastBox&) = delete;
    ScanKeysPastBox& operator=(const ScanKeysPastBox&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_field;
};

} // namespace quillet
