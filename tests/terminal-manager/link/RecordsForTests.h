#pragma once

// The terminal table's records for the tests of the link and polling layers, which set
// them up and look at them as those layers do: through the table's guard, with the key
// those layers make. Tests of every other layer use the table's named operations.

#include "terminal-manager/link/TerminalTable.h"

namespace tavrin {

struct RecordsForTests {
    static TerminalTable::Locked lock(TerminalTable& table) { return table.lock({}); }
};

} // namespace tavrin
