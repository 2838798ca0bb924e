#pragma once

// Doubles around the menu-data download: the host's category files, a page that
// records what reaches its grid, a clock that records the download's pauses, and
// terminals on the far side of a FakePort that take records by script. Everything
// the download does lands in one event list, in order.

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "terminal-manager/polling/DownloadRules.h"
#include "terminal-manager/polling/ICategoryFiles.h"
#include "terminal-manager/polling/IDownloadView.h"
#include "terminal-manager/polling/MenuDownload.h"
#include "tests/terminal-manager/polling/PollingHarness.h"

namespace download_test {

using polling_test::hex;

inline std::string gbk(const char* utf8) { return platform::text::utf8ToGbk(utf8); }
inline std::string utf8(const std::string& gbkText) { return platform::text::gbkToUtf8(gbkText); }

class FakeHostFiles final : public tavrin::ICategoryFiles {
public:
    int CountCategoryRecords(int index) override
    {
        counted.push_back(index);
        m_loaded = categories[index];
        return countOverride ? *countOverride : static_cast<int>(m_loaded.size());
    }
    // As the relay's: the line stays as it was when the file has no such line.
    void GetListLine(int lineNumber, std::string& line) override
    {
        if (lineNumber >= 1 && static_cast<std::size_t>(lineNumber) <= m_loaded.size())
            line = m_loaded[static_cast<std::size_t>(lineNumber) - 1];
    }

    std::map<int, std::vector<std::string>> categories;
    std::optional<int> countOverride;
    std::vector<int> counted;

private:
    std::vector<std::string> m_loaded;
};

using Events = std::vector<std::string>;

// The polling thread (writes, pauses) and the main loop (page calls) record into one
// list; every record and every read of it takes this lock.
inline std::mutex& eventsLock()
{
    static std::mutex lock;
    return lock;
}
inline void record(Events& events, std::string event)
{
    std::lock_guard guard(eventsLock());
    events.push_back(std::move(event));
}

class RecordingDownloadView final : public tavrin::IDownloadView {
public:
    explicit RecordingDownloadView(Events& events)
        : m_events(events)
    {
    }
    void WriteDownloadState(int terminal, const std::string& text) override
    {
        record(m_events, "S " + std::to_string(terminal) + " " + utf8(text));
        last[terminal] = utf8(text);
    }
    void RepaintDownloadGrid() override { record(m_events, "repaint"); }
    void ShowDownloadFailure() override { record(m_events, "box"); }

    std::map<int, std::string> last;

private:
    Events& m_events;
};

// The queue's clock: each wait is a pause of the download, recorded as "P <ms>".
class PauseRecordingClock final : public platform::clock::Clock {
public:
    PauseRecordingClock(platform::clock::FakeClock& inner, Events& events)
        : m_inner(inner)
        , m_events(events)
    {
    }
    double nowMs() const override { return m_inner.nowMs(); }
    void sleepMs(double ms) override { m_inner.sleepMs(ms); }
    platform::clock::LocalDateTime localNow() const override { return m_inner.localNow(); }
    bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double deadlineMs,
        const std::function<bool()>& pred) override
    {
        record(m_events, "P " + std::to_string(static_cast<long>(deadlineMs - m_inner.nowMs())));
        return m_inner.waitUntil(cv, lock, deadlineMs, pred);
    }

private:
    platform::clock::FakeClock& m_inner;
    Events& m_events;
};

enum class PollAnswer { Confirm, Nak, StorageError, Idle, Silence, Broken };

struct FarTerminal {
    bool ackNotice = true;
    bool idleToNotice = false;
    bool ackEnd = true;
    // The answer to the n-th poll (from 1) after a record of a category.
    std::function<PollAnswer(int category, int record, int poll)> answer
        = [](int, int, int) { return PollAnswer::Confirm; };
};

// The terminals behind the port: records every write as "W <hex>" and answers.
class FarSide {
public:
    FarSide(platform::serial::FakePort& port, Events& events)
        : m_events(events)
    {
        port.setResponder([this](platform::serial::FakePort& far, std::string_view written) {
            record(m_events, "W " + hex(written));
            std::string reply = answer(std::string(written));
            if (onWrite)
                onWrite(std::string(written));
            if (arrivesFirst) {
                std::string late = arrivesFirst(std::string(written));
                if (!late.empty())
                    far.pushInput(late);
            }
            if (!reply.empty())
                far.pushInput(reply);
        });
    }

    std::map<int, FarTerminal> terminals;
    std::function<void(const std::string&)> onWrite;
    // Bytes that reach the line after this write and ahead of its answer (a late
    // answer to an earlier frame, say).
    std::function<std::string(const std::string&)> arrivesFirst;

private:
    static std::string bare(int t, int k) { return tavrin::BuildShortFrame(static_cast<std::uint8_t>(t), k); }

    std::string answer(const std::string& w)
    {
        auto t = static_cast<unsigned char>(w[1]);
        if (t == tavrin::kAllTerminals) {
            int category = static_cast<unsigned char>(w[3]) - 1;
            int record = (static_cast<unsigned char>(w[8]) - 1) + (static_cast<unsigned char>(w[9]) - 1) * 200;
            if (category != m_category || record != m_record)
                m_polls.clear(); // a resend keeps counting the polls of its record
            m_category = category;
            m_record = record;
            return {};
        }
        auto found = terminals.find(t);
        if (found == terminals.end())
            return {};
        FarTerminal& far = found->second;
        if (w.size() == 6 && static_cast<unsigned char>(w[3]) == tavrin::kTypeDownloadNotice)
            return far.idleToNotice ? bare(t, 0) : far.ackNotice ? bare(t, 1) : std::string();
        if (w.size() == 6 && static_cast<unsigned char>(w[3]) == tavrin::kTypeNextScreen)
            return far.ackEnd ? bare(t, 1) : std::string();
        if (w.size() != 4)
            return {};
        if (m_record == 0)
            return {}; // polled before the download: stays silent
        switch (far.answer(m_category, m_record, ++m_polls[t])) {
        case PollAnswer::Confirm:
            return bare(t, 1);
        case PollAnswer::Nak:
            return bare(t, 2);
        case PollAnswer::StorageError:
            return bare(t, 33);
        case PollAnswer::Idle:
            return bare(t, 0);
        case PollAnswer::Silence:
            return {};
        case PollAnswer::Broken:
            return std::string{'\x00', static_cast<char>(t), '\x12', '\x01', '\xFF'};
        }
        return {};
    }

    Events& m_events;
    int m_category = 0;
    int m_record = 0;
    std::map<int, int> m_polls;
};

// Events of one kind ("W ", "P ", "S "), in order.
inline Events only(const Events& events, const std::string& prefix)
{
    std::lock_guard guard(eventsLock());
    Events out;
    for (const std::string& e : events)
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e.substr(prefix.size()));
    return out;
}

} // namespace download_test
