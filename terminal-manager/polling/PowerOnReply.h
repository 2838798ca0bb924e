#pragma once

// The text of the power-on reply that sets a terminal's clock and title:
// "YY", the day of the week (1 Sunday .. 7 Saturday), "MMDDHHNNSS", then the
// restaurant's name centred in 20 bytes (a longer name is neither padded nor cut).

#include <string>
#include <string_view>

#include "platform/clock/Clock.h"

namespace tavrin {

std::string PowerOnText(std::string_view hotelName, const platform::clock::LocalDateTime& now);

} // namespace tavrin
