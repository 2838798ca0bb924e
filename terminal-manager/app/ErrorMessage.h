#pragma once

// What the operator is told about an error that reached the application-wide
// handler: a fixed sentence for each known kind in an error box, or the class name
// and message in a plain information box for anything else. Pure rules; showing
// the box is the ErrorMessageBox seam's.

#include "terminal-manager/link/AppError.h"

#include <exception>
#include <string>

namespace tavrin {

// One caught error as the handler sees it. Texts are GBK.
struct ErrorInfo {
    ErrorKind kind = ErrorKind::Other;
    std::string className;
    std::string message;
};

// Maps whatever was thrown to an ErrorInfo. An AppError keeps its own kind and
// class; of the standard exceptions, std::out_of_range counts as a list index out
// of range and std::invalid_argument as a failed conversion (what the standard
// library throws for `at` and for `stoi` on a non-number); every other exception is
// Other, named by its type.
ErrorInfo describeException(const std::exception_ptr& error);

enum class MessageBoxIcon { Error, Information };

struct ErrorMessage {
    MessageBoxIcon icon = MessageBoxIcon::Information;
    std::string caption; // GBK
    std::string text; // GBK

    bool operator==(const ErrorMessage&) const = default;
};

// The known kinds show their sentence in a box captioned "错误" with the error
// icon; Other shows class name + ":" + message captioned "Information".
ErrorMessage chooseErrorMessage(const ErrorInfo& error);

} // namespace tavrin
