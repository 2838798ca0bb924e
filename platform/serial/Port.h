#pragma once

// One serial line as the link layer sees it: bytes waiting, purge, read, a write
// that never waits, line settings and waits for input or for room to write, with a
// deadline. The termios implementation
// drives real devices and pseudo-terminals; FakePort stands in where the system
// cannot produce a case (a port that refuses its settings, a flood of input) and
// runs on a FakeClock.
//
// Errors: operations report failure by their result and leave the reason in
// lastError() (platform/error: a kind, the errno, the text). A hang-up of the far
// side is a failure (Kind::HungUp), never an empty read.
//
// Threads: a port has one owning thread at a time, which makes every call on it;
// handing it to another thread needs the hand-over's own synchronisation. An opener
// is called by one thread at a time (the link layer opens under its lock).

#include "platform/error/Error.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::serial {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, Two, OnePointFive };

struct LineSettings {
    int baudRate = 19200;
    int dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool xonXoff = false; // software flow control
    bool rtsCts = false; // hardware flow control
};

enum class PurgeBuffers { Input, Output, Both };

enum class WaitResult { Readable, Writable, TimedOut, Failed };

class Port {
public:
    virtual ~Port() = default;

    // Clears the error state and gives the number of bytes waiting in the input
    // buffer; empty on failure (a hang-up included, once nothing is left to read).
    virtual std::optional<std::size_t> clearErrors() = 0;

    // Discards what the driver holds in the chosen buffers.
    virtual bool purge(PurgeBuffers which) = 0;

    // Reads what is there, at most `size` bytes, without waiting; 0 when nothing
    // is waiting; empty on failure.
    virtual std::optional<std::size_t> read(char* buffer, std::size_t size) = 0;

    // Writes what the driver takes now, without waiting: the number of bytes taken (0
    // when its buffer is full); empty on failure.
    virtual std::optional<std::size_t> writeSome(std::string_view bytes) = 0;

    virtual bool setLineSettings(const LineSettings& settings) = 0;

    // Blocks until input is waiting, the far side hangs up (Failed) or timeoutMs
    // has passed. A timeout of 0 or less only looks.
    virtual WaitResult waitReadable(double timeoutMs) = 0;
    // Blocks until the driver has room for output (Writable), the far side hangs up
    // (Failed) or timeoutMs has passed. A timeout of 0 or less only looks.
    virtual WaitResult waitWritable(double timeoutMs) = 0;

    // The file descriptor behind the port, for a poll over several ports; -1 when
    // the port has none (a fake).
    virtual int descriptor() const { return -1; }

    // When input is known to arrive next, on the port's clock: a fake's scheduled
    // input. Empty for real lines and when nothing is scheduled.
    virtual std::optional<double> nextInputMs() const { return std::nullopt; }

    // What the port was opened as (the device path, or a fake's name).
    virtual std::string name() const = 0;
    // Why the last failing operation failed.
    virtual error::Error lastError() const = 0;
    std::string errorString() const { return lastError().text(); }
};

// Opens ports by their Windows-style names ("Com1"). Tests install an opener that
// hands out fakes.
class PortOpener {
public:
    virtual ~PortOpener() = default;
    // Empty pointer on failure, with the reason in *error when given.
    virtual std::unique_ptr<Port> open(std::string_view portName, error::Error* error) = 0;
};

// What a wait over several ports looks for on one of them: input, room for output
// (a port with output still to write), or both. A failure always ends the wait.
struct PortWait {
    Port* port = nullptr;
    bool input = true;
    bool output = false;
};

// Waits until one of the ports has what it is waited for (input waiting, room for
// output) or fails, or timeoutMs has passed. Ports with descriptors are polled
// together; a fake among them is asked in turn (see the implementation). Returns
// Readable, Writable or Failed when a port is ready, TimedOut otherwise. A
// `wakeDescriptor` (>= 0) that turns readable ends the poll early with TimedOut, so
// another thread can cut a long wait short; fakes do not look at it. With `ready`, it
// is filled with one entry a port: true for a port that had what it was waited for,
// or had failed, when the wait ended (all false after a time-out).
WaitResult waitAny(
    std::span<const PortWait> waits, double timeoutMs, int wakeDescriptor = -1, std::vector<bool>* ready = nullptr);
// waitAny for input on every port.
WaitResult waitAnyReadable(
    std::span<Port* const> ports, double timeoutMs, int wakeDescriptor = -1, std::vector<bool>* ready = nullptr);

} // namespace platform::serial
