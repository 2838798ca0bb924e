#pragma once

// The relay to the host, as the polling thread uses it: the one relay object is
// created at start and reached through this interface. Relay() works on a request
// copied out of the terminal table and returns what the terminal is to get; it
// touches no record and takes no lock, so the polling thread calls it with the
// table released and applies the outcome under the table's lock. The waits inside
// it take the polling thread's message queue.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"

namespace tavrin {

// A completed request as the relay works on it: the current terminal's, copied under
// the table's lock by the polling thread.
struct RelayRequest {
    int port = 0;
    int terminal = 0;
    std::string portName;
    std::string terminalNo;
    std::string payload;
    std::uint8_t type = 0;
    std::uint8_t number = 0;
    int recordLength = 0;
};

// What the relay's work comes to for the terminal.
struct RelayOutcome {
    enum class Kind : std::uint8_t {
        Nothing, // the terminal waits for nothing more (a power-on, relayed or not)
        Rows, // the answer's rows, laid out into reply screens
        Login, // the result frame of a log-in or a password change
        Busy, // the busy text as the reply screens
        Ack, // the acknowledgement of a short message
    };
    Kind kind = Kind::Nothing;
    std::vector<TTwoFlds> rows; // Rows
    // Rows and Busy: the next equal request goes to the host again instead of being
    // answered from this reply (an answer without rows, a failed relay).
    bool forgetRequest = false;
    std::string frame; // Login and Ack: the one frame to send
    std::string text; // Busy: the text the reply screens show
    // Login of a log-in request: the waiter the terminal is now logged in as
    // (empty code and name when the host refused, which logs it off).
    bool setsLogin = false;
    std::string waiterCode;
    std::string waiterName;
    // The request file's first line once it is known; kept in the terminal's record.
    std::string requestLine;
};

class ITransInter {
public:
    virtual ~ITransInter() = default;
    virtual RelayOutcome Relay(const RelayRequest& request) = 0;
    // Asks the host for fresh menu files; gives up as soon as the table's
    // DownloadRunning drops (the download page's stop).
    virtual bool RequestDownloadData(const TerminalTable& table) = 0;
    // name: the restaurant's name (GBK); now: the local date and time to show.
    virtual bool ReadHotelName(std::string& name, platform::clock::LocalDateTime& now) = 0;
};

} // namespace tavrin
