#pragma once

namespace quillet {

// The serial-port object. quillet carries the type for its global `gold_comm` and
// never creates one, so the global stays empty for the whole run. The port service
// and its polling thread object are not built yet.
class uo_pbcomm {
public:
    uo_pbcomm() = default;
    uo_pbcomm(const uo_pbcomm&) = delete;
    uo_pbcomm& operator=(const uo_pbcomm&) = delete;
};

} // namespace quillet
