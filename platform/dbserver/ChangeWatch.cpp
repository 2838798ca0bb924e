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

    int descriptor() const override { return -1; }
    Outcome look() override
    {
        std::int64_t version = 0;
        if (!read(version))
            return Outcome::Lost;
        if (version == m_version)
            return Outcome::Quiet;
        m_version = version;
        return Outcome::Changed;
    }
    void takeAsSeen() override { read(m_version); }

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

std::uint64_t ChangeWatch::takeAsSeen()
{
    std::lock_guard lock(m_mutex);
    if (m_source)
        m_source->takeAsSeen();
    m_pending = false;
    return m_news;
}

void ChangeWatch::reportIfDue()
{
    std::uint64_t news = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pending || Clock::now() - m_lastReport < kSpacing)
            return;
        m_pending = false;
        m_lastReport = Clock::now();
        news = ++m_news;
    }
    m_changed(news);
}

bool ChangeWatch::watch(std::unique_ptr<ChangeSource> source, bool reportFirst)
{
    const int fd = source->descriptor();
    {
        std::lock_guard lock(m_mutex);
        m_source = std::move(source);
        // What was committed while the watch was away may have been missed: one call.
        m_pending = reportFirst;
        m_lastReport = {};
    }
    m_listening = true;
    reportIfDue();
    bool stop = false;
    for (;;) {
        pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
        if (::poll(fds, fd >= 0 ? 2 : 1, kLookMs) > 0 && fds[0].revents) {
            stop = true;
            break;
        }
        ChangeSource::Outcome outcome;
        {
            std::lock_guard lock(m_mutex);
            outcome = m_source->look();
            m_pending = m_pending || outcome == ChangeSource::Outcome::Changed;
        }
        if (outcome == ChangeSource::Outcome::Lost)
            break;
        reportIfDue();
    }
    m_listening = false;
    std::lock_guard lock(m_mutex);
    m_source.reset();
    m_pending = false;
    return stop;
}

void ChangeWatch::run()
{
    int retryMs = kFirstRetryMs;
    for (;;) {
        auto source = openSource(m_options, m_tables);
        if (source) {
            if (watch(std::move(source), retryMs != kFirstRetryMs))
                return;
            retryMs = kFirstRetryMs;
        }
        if (pause(retryMs))
            return;
        retryMs = std::min(retryMs * 2, kLastRetryMs);
    }
}

} // namespace platform::dbserver
