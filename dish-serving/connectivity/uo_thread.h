#pragma once

// The poller of one serial-port object: a shared object on a thread of its own whose
// loop (`of_start`) runs the port object's poll and then waits out the period. A stop
// wakes that wait, so destroying the poller ends its loop at once and joins its thread.
// Every port object has a poller of its own.
//
// Threads: of_setparent is called before of_start is posted; of_start runs on the
// poller's thread only.

#include "window-platform/core/SharedObject.h"

#include <chrono>
#include <string_view>

namespace quillet {

class uo_pbcomm;

class uo_thread final : public wp::SharedObject {
public:
    static constexpr std::chrono::milliseconds kPeriod{200};
    // The name the poller was registered under in the program's runtime, kept as a label.
    static constexpr std::string_view kName = "pbcommobject";

    uo_thread() = default;
    ~uo_thread() override;

    void of_setparent(uo_pbcomm* nv_arg) { inv_arg = nv_arg; }
    // The polling loop; returns when the poller is being destroyed.
    void of_start();

    uo_pbcomm* inv_arg = nullptr;
};

} // namespace quillet
