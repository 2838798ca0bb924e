#pragma once

// The first-run registration: attaches the database files shipped in dat/ of the
// working directory to the local engine under the working directory's name (or the
// name the user confirms in w_database), and records the connection in SETUP.CFG with
// Net_Loc "1". 0 when it is done, and when the working directory is the root (nothing
// done); -1 otherwise, after a message box except for a cancel and an installer start.
// The record is saved whole or not at all; when it cannot be saved the attach is
// undone, so the next start registers again instead of finding the name taken.

#include <cstdint>

namespace quillet {

std::int16_t f_register_sql();

} // namespace quillet
