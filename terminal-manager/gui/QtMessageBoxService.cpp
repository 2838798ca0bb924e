#include "terminal-manager/gui/QtMessageBoxService.h"

#include "terminal-manager/gui/GbkText.h"

#include <QMessageBox>

namespace tavrin::gui {

MessageBoxButton QtMessageBoxService::show(const MessageBoxRequest& request)
{
    if (request.buttons == MessageBoxButtons::YesNo) {
        QMessageBox box(
            QMessageBox::Question, fromGbk(request.caption), fromGbk(request.text), QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? MessageBoxButton::Yes : MessageBoxButton::No;
    }
    QMessageBox box(request.icon == MessageBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
        fromGbk(request.caption), fromGbk(request.text), QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? MessageBoxButton::Ok : MessageBoxButton::Cancel;
}

} // namespace tavrin::gui
