#pragma once

// The error handler's message box, shown through the message-box service.

#include "terminal-manager/app/ErrorMessageBox.h"
#include "terminal-manager/gui/MessageBoxService.h"

namespace tavrin::gui {

class ServiceErrorMessageBox final : public ErrorMessageBox {
public:
    explicit ServiceErrorMessageBox(MessageBoxService& boxes)
        : m_boxes(boxes)
    {
    }
    void show(const ErrorMessage& message) override { m_boxes.show({message.icon, message.caption, message.text}); }

private:
    MessageBoxService& m_boxes;
};

} // namespace tavrin::gui
