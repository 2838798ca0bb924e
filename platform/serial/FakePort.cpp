#include "platform/serial/FakePort.h"

#include "platform/clock/Clock.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::serial {

FakePort::FakePort(std::string name, platform::clock::Clock* clock)
    : m_name(std::move(name))
    , m_clock(clock ? clock : &platform::clock::systemClock())
{
}

double FakePort::nowMs() const { return m_clock->nowMs(); }

void FakePort::releaseDueLocked()
{
    double now = nowMs();
    while (!m_scheduled.empty() && m_scheduled.front().atMs <= now) {
        m_input += m_scheduled.front().bytes;
        m_scheduled.pop_front();
    }
}

std::optional<std::size_t> FakePort::clearErrors()
{
    std::lock_guard guard(m_mutex);
    releaseDueLocked();
    if (m_hungUp && m_input.empty()) {
        m_error = error::Error(error::Kind::HungUp, m_name);
        return std::nullopt;
    }
    return m_input.size();
}

bool FakePort::purge(PurgeBuffers which)
{
    std::lock_guard guard(m_mutex);
    m_purges.push_back(which);
    if (which != PurgeBuffers::Output) {
        releaseDueLocked();
        m_input.clear();
    }
    return true;
}

std::optional<std::size_t> FakePort::read(char* buffer, std::size_t size)
{
    std::lock_guard guard(m_mutex);
    releaseDueLocked();
    if (m_input.empty() && m_hungUp) {
        m_error = error::Error(error::Kind::HungUp, m_name);
        return std::nullopt;
    }
    size_t n = std::min(size, m_input.size());
    std::memcpy(buffer, m_input.data(), n);
    m_input.erase(0, n);
    return n;
}

std::optional<std::size_t> FakePort::writeSome(std::string_view bytes)
{
    Responder responder;
    std::string_view taken;
    {
        std::lock_guard guard(m_mutex);
        if (m_failWrites || m_hungUp) {
            m_error = m_hungUp ? error::Error(error::Kind::HungUp, m_name)
                               : error::Error(error::Kind::Other, m_name, "write failed on");
            return std::nullopt;
        }
        taken = bytes.substr(0, std::min(bytes.size(), m_writeRoom.value_or(bytes.size())));
        // A write of nothing is recorded like any other (a frame that came out empty).
        if (taken.empty() && !bytes.empty())
            return 0;
        m_written.append(taken);
        ++m_writeCount;
        responder = m_responder;
    }
    if (responder)
        responder(*this, taken);
    return taken.size();
}

bool FakePort::setLineSettings(const LineSettings& settings)
{
    std::lock_guard guard(m_mutex);
    if (m_refuseSettings) {
        m_error = error::Error(error::Kind::SettingsRefused, m_name);
        return false;
    }
    m_settings = settings;
    return true;
}

WaitResult FakePort::waitReadable(double timeoutMs)
{
    std::optional<double> next;
    double deadline = nowMs() + std::max(timeoutMs, 0.0);
    {
        std::lock_guard guard(m_mutex);
        releaseDueLocked();
        if (!m_input.empty())
            return WaitResult::Readable;
        if (m_hungUp)
            return WaitResult::Failed;
        if (!m_scheduled.empty())
            next = m_scheduled.front().atMs;
    }
    if (!(timeoutMs > 0))
        return WaitResult::TimedOut;
    double until = next && *next < deadline ? *next : deadline;
    m_clock->sleepMs(until - nowMs());
    std::lock_guard guard(m_mutex);
    releaseDueLocked();
    return m_input.empty() ? WaitResult::TimedOut : WaitResult::Readable;
}

WaitResult FakePort::waitWritable(double timeoutMs)
{
    auto now = [this] {
        std::lock_guard guard(m_mutex);
        if (m_hungUp)
            return WaitResult::Failed;
        return m_writeRoom.value_or(1) > 0 || m_failWrites ? WaitResult::Writable : WaitResult::TimedOut;
    };
    WaitResult result = now();
    if (result != WaitResult::TimedOut || !(timeoutMs > 0))
        return result;
    m_clock->sleepMs(timeoutMs);
    return now();
}

std::string FakePort::name() const { return m_name; }

error::Error FakePort::lastError() const
{
    std::lock_guard guard(m_mutex);
    return m_error;
}

void FakePort::setWriteRoom(std::optional<std::size_t> bytes)
{
    std::lock_guard guard(m_mutex);
    m_writeRoom = bytes;
}

std::size_t FakePort::writeCount() const
{
    std::lock_guard guard(m_mutex);
    return m_writeCount;
}

void FakePort::pushInput(std::string_view bytes)
{
    std::lock_guard guard(m_mutex);
    m_input.append(bytes);
}

void FakePort::scheduleInput(double atMs, std::string_view bytes)
{
    std::lock_guard guard(m_mutex);
    auto at = std::upper_bound(
        m_scheduled.begin(), m_scheduled.end(), atMs, [](double t, const Scheduled& s) { return t < s.atMs; });
    m_scheduled.insert(at, Scheduled{atMs, std::string(bytes)});
}

void FakePort::setResponder(Responder responder)
{
    std::lock_guard guard(m_mutex);
    m_responder = std::move(responder);
}

void FakePort::setRefuseSettings(bool refuse)
{
    std::lock_guard guard(m_mutex);
    m_refuseSettings = refuse;
}

void FakePort::setFailWrites(bool fail)
{
    std::lock_guard guard(m_mutex);
    m_failWrites = fail;
}

void FakePort::hangUp()
{
    std::lock_guard guard(m_mutex);
    m_hungUp = true;
}

std::string FakePort::written() const
{
    std::lock_guard guard(m_mutex);
    return m_written;
}

std::string FakePort::takeWritten()
{
    std::lock_guard guard(m_mutex);
    return std::exchange(m_written, {});
}

std::size_t FakePort::inputWaiting() const
{
    std::lock_guard guard(m_mutex);
    return m_input.size();
}

std::vector<PurgeBuffers> FakePort::purges() const
{
    std::lock_guard guard(m_mutex);
    return m_purges;
}

std::optional<LineSettings> FakePort::lineSettings() const
{
    std::lock_guard guard(m_mutex);
    return m_settings;
}

std::optional<double> FakePort::nextInputMs() const
{
    std::lock_guard guard(m_mutex);
    if (m_scheduled.empty())
        return std::nullopt;
    return m_scheduled.front().atMs;
}

} // namespace platform::serial
