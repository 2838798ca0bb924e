#pragma once

// The list definitions of the pass screens' dialogs: the two answers of the two-choice
// dialog and the three lists of the sold-out editor.

namespace quillet {

// Registers d_cc_yesno, d_xt_gqxx, d_xt_cpzl_s and d_xt_cpbm in the list library; safe to
// call again.
void registerDialogDefinitions();

} // namespace quillet
