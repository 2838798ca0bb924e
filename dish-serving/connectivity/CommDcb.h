#pragma once

// BuildCommDCBA: the line settings a settings text asks for, in either form the
// Windows service accepted:
//   "9600,n,8,1"  baud, parity (n e o m s), data bits (5-8), stop bits (1 1.5 2),
//                 and optionally ",x" (XON/XOFF) or ",p" (RTS/CTS)
//   "baud=9600 parity=n data=8 stop=1 xon=on"  keys in any order, each once; baud is
//                 needed, the others default to n, 8, 1 and off
// Letters in any case, blanks around the parts allowed. Any other text is refused. The
// settings are what was asked; whether the line can apply them is for SetCommState.

#include "platform/serial/Port.h"

#include <optional>
#include <string_view>

namespace quillet {

std::optional<platform::serial::LineSettings> BuildCommDCBA(std::string_view settings);

} // namespace quillet
