#include "terminal-manager/link/LineOutput.h"

#include <poll.h>

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

#include "platform/clock/Clock.h"
#include "platform/error/Error.h"
#include "platform/serial/Port.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LineFailures.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/TraceSink.h"

namespace tavrin {

namespace {

constexpr int kWriteLocation = 451;

double now() { return linkClock().nowMs(); }

std::string timedOutText(const platform::serial::Port& port)
{
    return platform::error::Error(platform::error::Kind::TimedOut, port.name(), "write timed out on").text();
}

} // namespace

LineOutput::LineOutput(LineFailures& failures)
    : m_failures(failures)
{
}

void LineOutput::Write(const PortHandle& handle, std::string_view frame, std::string traceTag, Writer writer)
{
    if (!handle)
        return;
    Line* line = find(handle.get());
    if (!line) {
        m_lines.push_back(Line{handle, {}, 0});
        line = &m_lines.back();
    }
    line->frames.push_back(Frame{std::string(frame), 0, std::move(traceTag), writer, false});
    // Behind a frame that waits for room the new one waits too; otherwise it goes now.
    if (line->frames.size() == 1)
        push(*line);
    dropIdleLines();
}

std::vector<const platform::serial::Port*> LineOutput::Service()
{
    std::vector<const platform::serial::Port*> took;
    for (Line& line : m_lines)
        if (push(line))
            took.push_back(line.handle.get());
    dropIdleLines();
    return took;
}

std::vector<LineOutput::Done> LineOutput::TakeDone() { return std::exchange(m_done, {}); }

bool LineOutput::Waiting(const platform::serial::Port* port) const { return find(port) != nullptr; }

std::optional<double> LineOutput::NextLimit() const
{
    std::optional<double> first;
    for (const Line& line : m_lines) {
        double limit = line.lastTaken + kWriteLimitMs;
        first = first ? std::min(*first, limit) : limit;
    }
    return first;
}

void LineOutput::Drain(const PortHandle& handle, const std::function<bool()>& hold)
{
    if (!handle)
        return;
    for (bool wasHeld = false;;) {
        Line* line = find(handle.get());
        if (!line)
            return;
        const bool held = hold && hold();
        // The hold has ended (a stopped download): its caller decides what comes next.
        if (wasHeld && !held)
            return;
        wasHeld = held;
        push(*line, held);
        if (line->frames.empty()) {
            dropIdleLines();
            return;
        }
        const double deadline = held ? now() + kHoldCheckMs : line->lastTaken + kWriteLimitMs;
        platform::serial::PortWait wait{handle.get(), false, true};
        platform::serial::waitAny(std::span(&wait, 1), deadline - now(), m_wakeDescriptor);
        if (woken())
            return; // the thread is being stopped
    }
}

void LineOutput::Clear()
{
    m_lines.clear();
    m_done.clear();
}

LineOutput::Line* LineOutput::find(const platform::serial::Port* port)
{
    return const_cast<Line*>(std::as_const(*this).find(port));
}

const LineOutput::Line* LineOutput::find(const platform::serial::Port* port) const
{
    auto found = std::find_if(m_lines.begin(), m_lines.end(), [port](const Line& l) { return l.handle.get() == port; });
    return found == m_lines.end() ? nullptr : &*found;
}

bool LineOutput::push(Line& line, bool held)
{
    bool took = false;
    while (!line.frames.empty()) {
        Frame& frame = line.frames.front();
        std::size_t before = frame.taken;
        bool done = pushFrame(line, frame, held);
        took = took || frame.taken > before;
        if (!done)
            break;
        finish(line);
    }
    return took;
}

// True once the frame is done: taken whole, lost on a failing line or given up.
bool LineOutput::pushFrame(Line& line, Frame& frame, bool held)
{
    platform::serial::Port& port = *line.handle;
    const bool logged = frame.writer == Writer::PollingCycle;
    try {
        if (!frame.started) {
            frame.started = true;
            line.lastTaken = now();
            if (logged) {
                std::optional<std::size_t> waiting = port.clearErrors();
                if (!waiting)
                    m_failures.Failed(port, port.errorString(), kWriteLocation);
                else if (*waiting > 0)
                    port.purge(platform::serial::PurgeBuffers::Both);
            }
        }
        std::optional<std::size_t> taken = port.writeSome(std::string_view(frame.bytes).substr(frame.taken));
        if (!taken) {
            if (logged)
                m_failures.Failed(port, port.errorString(), kWriteLocation);
            return true;
        }
        if (*taken > 0) {
            frame.taken += *taken;
            line.lastTaken = now();
        }
        if (frame.taken >= frame.bytes.size()) {
            if (logged)
                m_failures.Worked(port, kWriteLocation);
            return true;
        }
        if (held || now() - line.lastTaken < kWriteLimitMs)
            return false;
        if (logged)
            m_failures.Failed(port, timedOutText(port), kWriteLocation);
        return true;
    } catch (const std::exception& error) {
        AssertLog(error.what(), "MultCom_Operate", kWriteLocation);
        return true;
    }
}

bool LineOutput::woken() const
{
    if (m_wakeDescriptor < 0)
        return false;
    pollfd wake{m_wakeDescriptor, POLLIN, 0};
    return ::poll(&wake, 1, 0) > 0;
}

void LineOutput::finish(Line& line)
{
    Frame frame = std::move(line.frames.front());
    line.frames.pop_front();
    TraceHex(frame.bytes, TraceMemo.load(), frame.traceTag);
    if (frame.writer == Writer::PollingCycle)
        m_done.push_back(Done{line.handle, std::move(frame.bytes), now()});
}

void LineOutput::dropIdleLines()
{
    std::erase_if(m_lines, [](const Line& line) { return line.frames.empty(); });
}

} // namespace tavrin
