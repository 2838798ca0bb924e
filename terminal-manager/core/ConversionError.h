#pragma once

// The error of a text that does not convert to the number a caller needs (a
// terminal number in a list line, for instance). The polling thread's handler
// catches it with every other failure of a step.

#include <stdexcept>
#include <string>

namespace tavrin {

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tavrin
