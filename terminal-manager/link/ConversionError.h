#pragma once

// The error of a text that does not convert to the number a caller needs (a
// terminal number in a list line, for instance). The polling thread's handler
// catches it with every other failure of a step; on the main thread the error
// handler shows it as a failed conversion.

#include "terminal-manager/link/AppError.h"

#include <string>

namespace tavrin {

class ConversionError : public AppError {
public:
    explicit ConversionError(const std::string& message)
        : AppError(ErrorKind::Convert, message)
    {
    }
};

} // namespace tavrin
