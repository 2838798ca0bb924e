#include "terminal-manager/gui/TfPrintForm.h"

namespace tavrin::gui {

TfPrintForm* fPrintForm = nullptr;

TfPrintForm::TfPrintForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fPrintForm"));
    setWindowTitle(QString::fromUtf8("打印窗体"));
    setAttribute(Qt::WA_DeleteOnClose);
}

TfPrintForm::~TfPrintForm()
{
    if (fPrintForm == this)
        fPrintForm = nullptr;
}

} // namespace tavrin::gui
