#pragma once

// What the base stations' lines have still to take. A frame written to a port goes to
// its line at once, without waiting (Port::writeSome); what the line does not take
// waits here for that port, behind nothing but the frames written to the same port
// before it, and goes out as the line makes room. So a line that stops taking bytes
// never holds the polling thread: the other ports are served meanwhile, and the
// thread's wait asks the lines that have output waiting for room (Waiting).
//
// A frame of the polling cycle starts as the cycle's writes always have: the line's
// error state is cleared, and input waiting then (an answer to nothing any more) is
// purged together with whatever the driver still holds to send. A frame is done when
// its last byte has been taken, or given up when its line has taken nothing for the
// write limit, or lost on a failing line; each is traced once done (tag "Tx" + the
// port's name, "Tx" for the single port), and the cycle's frames are reported with
// the time (TakeDone), from which the terminal's answer wait runs. A frame given up
// or lost is reported like one sent, so its port moves on by the silence rules, as
// with a terminal that does not answer. Failures go to the assertion log once per
// line until it works again (the LineFailures it is given, location 451).
//
// The single-port operations of the link test and the download write through it too,
// so their frames follow what the polling cycle left for the same line, in order; they
// read the answer only once the frame is out, so they wait for it (Drain). A drain may
// be held: while its hold says so, the write limit gives no frame of that line up (the
// download, which works its port alone and must get every record onto the line).
//
// Threads: the polling thread's own (ThreadLines): that thread makes every call; its
// owner clears it only while the thread does not run (before it starts, after it has
// ended).

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"

namespace tavrin {

class LineFailures;

class LineOutput {
public:
    // A line that takes no byte of a frame for this long has failed the frame.
    static constexpr double kWriteLimitMs = 5000;
    // How often a held drain asks its hold whether it still holds.
    static constexpr double kHoldCheckMs = 50;

    enum class Writer { PollingCycle, SinglePort };

    // A frame of the polling cycle that is done: taken whole, given up or lost.
    struct Done {
        PortHandle handle;
        std::string frame;
        double at = 0; // link clock, ms
    };

    explicit LineOutput(LineFailures& failures);
    LineOutput(const LineOutput&) = delete;
    LineOutput& operator=(const LineOutput&) = delete;

    // Queues the frame behind what its line has still to take and writes what the line
    // takes now. An empty handle (a port that did not open) writes nothing.
    void Write(const PortHandle& handle, std::string_view frame, std::string traceTag, Writer writer);
    // Writes what the lines with output waiting take now and gives up the frames whose
    // line took nothing for the write limit. The ports whose lines took bytes.
    std::vector<const platform::serial::Port*> Service();
    // The polling cycle's frames done since the last call, in order.
    std::vector<Done> TakeDone();

    // True while the port's line has output waiting.
    bool Waiting(const platform::serial::Port* port) const;
    // When the first frame that waits is given up unless its line takes bytes first
    // (link clock); empty when nothing waits.
    std::optional<double> NextLimit() const;
    // Blocks until the line has taken all it has waiting or the rest has been given
    // up, or until the wake descriptor turns readable, which leaves the rest waiting.
    // While `hold` (when given) returns true, nothing of the line is given up at the
    // write limit: the drain waits as long as the line takes nothing, asking the hold
    // again every kHoldCheckMs; once it returns false the drain returns, and the rest
    // waits under the write limit again.
    void Drain(const PortHandle& handle, const std::function<bool()>& hold = {});
    // A descriptor that turns readable when the thread is to stop (its queue's quit),
    // so that a drain never holds the thread's end; -1 (the default) for none.
    void SetWakeDescriptor(int descriptor) { m_wakeDescriptor = descriptor; }
    // Drops everything that waits (the ports are being closed).
    void Clear();

private:
    struct Frame {
        std::string bytes;
        std::size_t taken = 0;
        std::string traceTag;
        Writer writer = Writer::PollingCycle;
        bool started = false;
    };
    struct Line {
        PortHandle handle;
        std::deque<Frame> frames;
        double lastTaken = 0; // when the first frame started or the line last took bytes of it
    };

    Line* find(const platform::serial::Port* port);
    const Line* find(const platform::serial::Port* port) const;
    // Writes the line's frames in order until one waits for room; true when bytes went.
    // Held, the write limit gives nothing up.
    bool push(Line& line, bool held = false);
    bool pushFrame(Line& line, Frame& frame, bool held);
    // True once the wake descriptor has turned readable.
    bool woken() const;
    void finish(Line& line);
    void dropIdleLines();

    LineFailures& m_failures;
    std::vector<Line> m_lines; // only lines with frames waiting
    std::vector<Done> m_done;
    int m_wakeDescriptor = -1;
};

} // namespace tavrin
