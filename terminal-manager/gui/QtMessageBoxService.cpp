#include "gui/QtMessageBoxService.h"

#include "gui/GbkText.h"

#include <QMessageBox>

namespace tavrin::gui {

MessageBoxButton QtMessageBoxService::show(const MessageBoxRequest& request)
{
    QMessageBox box(request.icon == MessageBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
        fromGbk(request.caption), fromGbk(request.text), QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? MessageBoxButton::Ok : MessageBoxButton::Cancel;
}

} // namespace tavrin::gui
