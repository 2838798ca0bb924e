#pragma once

// A scripted port for tests: input is pushed at once or scheduled at a time of
// the port's clock, every written byte is recorded, and the faults a real line
// cannot be made to show on demand are switches (refuse the line settings, fail
// writes, take only so many bytes or none, hang up). A responder called after each
// write lets a test play the far side. waitReadable() never blocks for real when the clock is a FakeClock: it
// moves the clock to the next scheduled input or to the deadline.
//
// Thread-safe: a test thread may push input while the link works the port.

#include "platform/serial/Port.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::clock {
class Clock;
}

namespace platform::serial {

class FakePort final : public Port {
public:
    // Called after each successful write with the bytes written.
    using Responder = std::function<void(FakePort& port, std::string_view written)>;

    // clock: the time scheduled input is measured on; the system clock when null.
    explicit FakePort(std::string name = "fake", platform::clock::Clock* clock = nullptr);

    std::optional<std::size_t> clearErrors() override;
    bool purge(PurgeBuffers which) override;
    std::optional<std::size_t> read(char* buffer, std::size_t size) override;
    std::optional<std::size_t> writeSome(std::string_view bytes) override;
    bool setLineSettings(const LineSettings& settings) override;
    WaitResult waitReadable(double timeoutMs) override;
    // Writable unless the room is 0 (or the port hung up); the room changes only when
    // the test sets it, so a wait for room sleeps the whole time on the clock.
    WaitResult waitWritable(double timeoutMs) override;
    std::string name() const override;
    error::Error lastError() const override;
    // Clock time of the next scheduled input not yet due; empty when none.
    std::optional<double> nextInputMs() const override;

    // Script.
    void pushInput(std::string_view bytes);
    void scheduleInput(double atMs, std::string_view bytes);
    void setResponder(Responder responder);
    void setRefuseSettings(bool refuse);
    void setFailWrites(bool fail);
    void hangUp();
    // How many bytes writeSome takes from each call; empty (the default): all of them.
    void setWriteRoom(std::optional<std::size_t> bytes);

    // Observation.
    std::string written() const;
    std::string takeWritten();
    std::size_t inputWaiting() const;
    std::vector<PurgeBuffers> purges() const;
    std::optional<LineSettings> lineSettings() const;
    // Successful writes (writeSome calls that took bytes) so far.
    std::size_t writeCount() const;

private:
    struct Scheduled {
        double atMs;
        std::string bytes;
    };
    void releaseDueLocked();
    double nowMs() const;

    std::string m_name;
    platform::clock::Clock* m_clock;
    mutable std::mutex m_mutex;
    std::string m_input;
    std::deque<Scheduled> m_scheduled;
    std::string m_written;
    std::vector<PurgeBuffers> m_purges;
    std::optional<LineSettings> m_settings;
    Responder m_responder;
    bool m_refuseSettings = false;
    bool m_failWrites = false;
    bool m_hungUp = false;
    error::Error m_error;
    std::optional<std::size_t> m_writeRoom;
    std::size_t m_writeCount = 0;
};

} // namespace platform::serial
