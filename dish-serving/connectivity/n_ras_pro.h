#pragma once

namespace quillet {

// The dial-up object. quillet carries the type for its global `inv_ras` and never
// creates one, so the global stays empty for the whole run. The dial-up work itself
// (phone-book entries, dialling, hanging up) is not built yet.
class n_ras_pro {
public:
    n_ras_pro() = default;
    n_ras_pro(const n_ras_pro&) = delete;
    n_ras_pro& operator=(const n_ras_pro&) = delete;
};

} // namespace quillet
