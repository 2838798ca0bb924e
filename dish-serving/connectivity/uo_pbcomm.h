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
// The owner pointer is guarded by a lock of its own: once of_setparent returns, no
// post to the previous owner is under way.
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

#include "dish-serving/connectivity/uo_thread.h"

#include "platform/serial/Port.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quillet {

// The device-control block: the line settings a settings text asks for, built by
// BuildCommDCBA and applied as they stand.
using dcb = platform::serial::LineSettings;

// The time-out record of a port. The object asks for reads that never wait (interval
// all ones, totals 0), which is how the serial layer always reads.
struct commtimeouts {
    std::uint32_t readintervaltimeout = 0;
    std::uint32_t readtotaltimeoutmultiplier = 0;
    std::uint32_t readtotaltimeoutconstant = 0;
    std::uint32_t writetotaltimeoutmultiplier = 0;
    std::uint32_t writetotaltimeoutconstant = 0;
};

// The port-properties record, declared with the object and never filled.
struct commprop {
    std::uint16_t wpacketlength = 0;
    std::uint16_t wpacketversion = 0;
    std::uint32_t dwservicemask = 0;
    std::uint32_t dwreserved1 = 0;
    std::uint32_t dwmaxtxqueue = 0;
    std::uint32_t dwmaxrxqueue = 0;
    std::uint32_t dwmaxbaud = 0;
    std::uint32_t dwprovsubtype = 0;
    std::uint32_t dwprovcapabilities = 0;
    std::uint32_t dwsettableparams = 0;
    std::uint32_t dwsettablebaud = 0;
    std::uint16_t wsettabledata = 0;
    std::uint16_t wsettablestopparity = 0;
    std::uint32_t dwcurrenttxqueue = 0;
    std::uint32_t dwcurrentrxqueue = 0;
    std::uint32_t dwprovspec1 = 0;
    std::uint32_t dwprovspec2 = 0;
    char wcprovchar[2] = {};
};

// Whoever the object tells about arrivals: the owner reacts in `ue_recieved`, on its
// own thread. The poller hands it over with `post`, which runs on the poller's thread,
// must only queue the call for the owner's thread (behind those queued before) and
// return at once.
class PortOwner {
public:
    virtual ~PortOwner() = default;
    virtual void ue_recieved() = 0;
    virtual void post(std::function<void()> call) = 0;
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

    // In the order the object has always declared them; the lengths are those of the
    // buffers, and the poller is stopped first by the destructor.
    std::unique_ptr<platform::serial::Port> iu_file;
    std::unique_ptr<uo_thread> uo_thread_pbcomm;
    mutable std::mutex ib_lock;
    PortOwner* iuo_args = nullptr; // guarded by m_ownerLock
    std::string m_input;
    std::string m_output;
    bool m_portopen = false;
    std::int32_t m_commerror = 0;
    std::mutex m_ownerLock;
};

} // namespace quillet
