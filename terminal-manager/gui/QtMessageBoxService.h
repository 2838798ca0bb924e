#pragma once

// Message boxes on QMessageBox, with one OK button or Yes and No, modal to the
// application.

#include "terminal-manager/gui/MessageBoxService.h"

namespace tavrin::gui {

class QtMessageBoxService final : public MessageBoxService {
public:
    MessageBoxButton show(const MessageBoxRequest& request) override;
};

} // namespace tavrin::gui
