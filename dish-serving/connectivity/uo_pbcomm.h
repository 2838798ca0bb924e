#pragma once

// The serial-port object: opens a port by name with a settings text, collects what
// the port receives, sends what its owner queues, tells the owner when data has
// arrived, and closes the port. The port is polled: the object's own poller
// (`uo_thread`, a shared object on a thread of its own) runs the poll `ue_thread`
// every 200 ms. A poll reads at most 4096 bytes without waiting and writes what the
// driver takes at once; the rest stays queued for the next poll, so neither the poll
// nor the owner ever waits on the line.
//
// Threads: the owner's calls (of_open, of_close, of_read, of_send, of_setparent) and
// the poll exclude each other by `ib_lock`, a mutex: a poll that finds it held skips
// its turn, an owner call waits for a running poll to finish. No box is shown while
// it is held. Arrivals are posted to the owner (PortOwner), never run on the poller.
//
// Ports are named as on Windows ("COM3", or "\\.\COM3") and resolve through
// serial-ports.map beside the program; nothing else is ever opened. A failure's code
// (in the " #" texts and in `commerror`) is the Windows error code of the same
// failure: see CommErrors.h.
//
// Kept as the program has always behaved: a port whose read or write failed stays
// stalled (commerror set, no further reads or writes) until it is closed and opened
// again; of_read refuses after a close; the buffers survive a close, so what was
// queued then is written by the first poll after the next open.

#include "window-platform/core/SharedObject.h"

#include "platform/serial/Port.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quillet {

class uo_pbcomm;

// Whoever the object tells about arrivals. postReceived runs on the poller's thread
// and must only queue `ue_recieved` for the owner's own thread (behind what it queued
// before) and return.
class PortOwner {
public:
    virtual ~PortOwner() = default;
    virtual void postReceived() = 0;
};

// The poller: runs its port object's poll, then waits out the period; a stop wakes
// the wait, so destroying the poller ends its loop at once.
class uo_thread final : public wp::SharedObject {
public:
    static constexpr std::chrono::milliseconds kPeriod{200};
    // The name it was registered under on Windows, kept as a label only: every port
    // object has a poller of its own.
    static constexpr std::string_view kName = "pbcommobject";

    uo_thread() = default;
    ~uo_thread() override;

    void of_setparent(uo_pbcomm* nv_arg) { inv_arg = nv_arg; }
    // The polling loop; runs on the poller's thread until the poller is destroyed.
    void of_start();

    uo_pbcomm* inv_arg = nullptr;
};

class uo_pbcomm {
public:
    static constexpr std::size_t kReadChunk = 4096;

    // Ports resolve through serial-ports.map beside the program; the poller starts.
    uo_pbcomm();
    // Ports from the caller's opener (which must outlive the object). With
    // Polling::ByHand there is no poller: the caller runs ue_thread itself.
    enum class Polling { Threaded, ByHand };
    explicit uo_pbcomm(platform::serial::PortOpener& opener, Polling polling = Polling::Threaded);
    // Stops and joins the poller first, then closes the port.
    ~uo_pbcomm();
    uo_pbcomm(const uo_pbcomm&) = delete;
    uo_pbcomm& operator=(const uo_pbcomm&) = delete;

    bool of_open(std::string_view ls_com, std::string_view ls_commset);
    bool of_open();
    bool of_close();
    std::string of_read();
    std::int32_t of_send(std::string_view ls_send);
    // Names the owner that receives ue_recieved; null names none. Once it returns, no
    // post to the previous owner is under way or will come.
    void of_setparent(PortOwner* uo_args);

    // The poll.
    void ue_thread();

    // The state the owner may read (each read takes the lock for a moment).
    std::string input() const;
    std::string output() const;
    bool portopen() const;
    std::int32_t inputlen() const;
    std::int32_t outputlen() const;
    std::int32_t commerror() const;

    // Set by the owner before of_open() without arguments.
    std::string commport;
    std::string commsettings;

private:
    uo_pbcomm(std::unique_ptr<platform::serial::PortOpener> opener, Polling polling);
    void showError(const std::string& text);

    std::unique_ptr<platform::serial::PortOpener> m_ownOpener;
    platform::serial::PortOpener& m_opener;

    mutable std::mutex ib_lock;
    std::unique_ptr<platform::serial::Port> iu_file;
    std::string m_input;
    std::string m_output;
    bool m_portopen = false;
    std::int32_t m_commerror = 0;

    std::mutex m_ownerLock;
    PortOwner* iuo_args = nullptr;

    // Last: the poller goes first when the object is destroyed.
    std::unique_ptr<uo_thread> uo_thread_pbcomm;
};

} // namespace quillet
