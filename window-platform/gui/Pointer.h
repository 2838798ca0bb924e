#pragma once

namespace wp {

enum class Pointer { Arrow, HourGlass };

// SetPointer: the mouse pointer for the rest of the running event; the arrow returns by
// itself once the event has run, as it did in the programs' runtime.
void setPointer(Pointer pointer);

} // namespace wp
