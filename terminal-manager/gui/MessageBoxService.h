#pragma once

// The seam every modal message box of tavrin goes through: the real one shows a
// QMessageBox and returns when the operator has closed it; tests record each box
// and answer with a scripted button.

#include "terminal-manager/app/ErrorMessage.h"

#include <string>

namespace tavrin::gui {

enum class MessageBoxButton { Ok, Cancel, Yes, No };
// The buttons a box offers.
enum class MessageBoxButtons { Ok, YesNo };

struct MessageBoxRequest {
    MessageBoxIcon icon = MessageBoxIcon::Information;
    std::string caption; // GBK
    std::string text; // GBK
    MessageBoxButtons buttons = MessageBoxButtons::Ok;

    bool operator==(const MessageBoxRequest&) const = default;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageBoxButton show(const MessageBoxRequest& request) = 0;
};

} // namespace tavrin::gui
