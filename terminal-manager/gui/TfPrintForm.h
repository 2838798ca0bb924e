#pragma once

// The print form: made hidden at start and kept for the program's lifetime, shown
// by nothing and holding no behaviour; tavrin prints nothing. Closed, it deletes
// itself, and its destruction clears fPrintForm. Main thread only.

#include <QWidget>

namespace tavrin::gui {

class TfPrintForm final : public QWidget {
    Q_OBJECT
public:
    explicit TfPrintForm(QWidget* parent = nullptr);
    ~TfPrintForm() override;
};

// The program's print form, while it exists.
extern TfPrintForm* fPrintForm;

} // namespace tavrin::gui
