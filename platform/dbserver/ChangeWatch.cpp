#include "platform/dbserver/ChangeWatch.h"

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/postgres/PgChangeWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <variant>

namespace platform::dbserver {

namespace {

constexpr int kLookMs = 100;
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kSpacing{100};
constexpr int kFirstRetryMs = 250;
constexpr int kLastRetryMs = 5000;

bool stopped(int stopFd, int ms)
{
    pollfd fd{stopFd, POLLIN, 0};
    return ::poll(&fd, 1, ms) > 0;
}

// The embedded engine: the database's change counter, read on a connection of its own.
class EmbeddedChangeSource : public ChangeSource {
public:
    explicit EmbeddedChangeSource(std::unique_ptr<Connection> connection)
        : m_connection(std::move(connection))
    {
    }
    bool start() { return read(m_version); }

    Outcome wait(int stopFd) override
    {
        if (stopped(stopFd, kLookMs))
            return Outcome::Stopped;
        std::int64_t version = 0;
        if (!read(version))
            return Outcome::Lost;
        if (version == m_version)
            return Outcome::Quiet;
        m_version = version;
        return Outcome::Changed;
    }

private:
    bool read(std::int64_t& version)
    {
        Row row;
        if (!m_connection->selectOne("PRAGMA data_version", {}, row).ok() || row.empty())
            return false;
        const auto* value = std::get_if<std::int64_t>(&row[0]);
        if (!value)
            return false;
        version = *value;
        return true;
    }

    std::unique_ptr<Connection> m_connection;
    std::int64_t m_version = 0;
};

std::unique_ptr<ChangeSource> openSource(const ConnectOptions& options, const std::vector<std::string>& tables)
{
    std::string error;
    const auto address = resolveServerName(options.serverName, error);
    if (!address)
        return nullptr;
    if (address->engine == ServerAddress::Engine::Postgres)
        return postgres::openChangeSource(*address, options, tables);
    Status status;
    auto connection = Connection::connect(options, status);
    if (!connection)
        return nullptr;
    connection->setAutoCommit(true);
    auto source = std::make_unique<EmbeddedChangeSource>(std::move(connection));
    if (!source->start())
        return nullptr;
    return source;
}

} // namespace

const std::vector<std::string>& shopChangeTables()
{
    static const std::vector<std::string> tables = {"cy_ctxf", "cy_cpxf", "cy_cpzl", "cy_bfmc"};
    return tables;
}

ChangeWatch::ChangeWatch(ConnectOptions options, std::vector<std::string> tables, Changed changed)
    : m_options(std::move(options))
    , m_tables(std::move(tables))
    , m_changed(std::move(changed))
    , m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_thread = std::thread([this] { run(); });
}

ChangeWatch::~ChangeWatch()
{
    const std::uint64_t one = 1;
    if (::write(m_stopFd, &one, sizeof one) < 0) {
        // An eventfd's write fails only on overflow; the thread sees it readable anyway.
    }
    m_thread.join();
    ::close(m_stopFd);
}

bool ChangeWatch::pause(int ms) const { return stopped(m_stopFd, ms); }

void ChangeWatch::run()
{
    int retryMs = kFirstRetryMs;
    for (;;) {
        auto source = openSource(m_options, m_tables);
        if (!source) {
            if (pause(retryMs))
                return;
            retryMs = std::min(retryMs * 2, kLastRetryMs);
            continue;
        }
        m_listening = true;
        // What was committed while the watch was away may have been missed: one call.
        if (retryMs != kFirstRetryMs)
            m_changed();
        retryMs = kFirstRetryMs;
        // A change seen within kSpacing of the last call waits for the next one.
        bool pending = false;
        Clock::time_point lastCall{};
        for (;;) {
            const ChangeSource::Outcome outcome = source->wait(m_stopFd);
            if (outcome == ChangeSource::Outcome::Stopped) {
                m_listening = false;
                return;
            }
            if (outcome == ChangeSource::Outcome::Lost)
                break;
            pending = pending || outcome == ChangeSource::Outcome::Changed;
            if (pending && Clock::now() - lastCall >= kSpacing) {
                pending = false;
                lastCall = Clock::now();
                m_changed();
            }
        }
        m_listening = false;
        source.reset();
        if (pause(retryMs))
            return;
        retryMs = std::min(retryMs * 2, kLastRetryMs);
    }
}

} // namespace platform::dbserver
