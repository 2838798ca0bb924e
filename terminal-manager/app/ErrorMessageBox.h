#pragma once

// The message-box seam of the error handler: shows one modal box with an OK button
// and returns when the operator has closed it. The GUI implements it on its message
// boxes; tests record what would have been shown.

#include "terminal-manager/app/ErrorMessage.h"

namespace tavrin {

class ErrorMessageBox {
public:
    virtual ~ErrorMessageBox() = default;

    virtual void show(const ErrorMessage& message) = 0;
};

} // namespace tavrin
