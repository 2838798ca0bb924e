#include "dish-serving/pass/ServingWriter.h"

namespace quillet {

ServingWriter::ServingWriter(const wp::Transaction& profile, Finished finished)
    : m_finished(std::move(finished))
{
    m_connection.copyProfile(profile);
    // Every change is committed at once by its own statement, as on the window's connection.
    m_connection.AutoCommit = false;
    m_thread = std::thread([this] { run(); });
}

ServingWriter::~ServingWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

long ServingWriter::serveCodes(std::vector<std::string> codes)
{
    Job job;
    job.kind = Report::Kind::Scans;
    job.codes = std::move(codes);
    return give(std::move(job));
}

long ServingWriter::setServedFlag(const DishLineKey& line, ServedFlag flag)
{
    Job job;
    job.kind = Report::Kind::Flag;
    job.line = line;
    job.flag = flag;
    return give(std::move(job));
}

long ServingWriter::give(Job job)
{
    long number = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        number = job.number = ++m_lastJob;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return number;
}

void ServingWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // What was given is written, also when the owner is going: a scan handed
            // over is never dropped.
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        m_finished(work(job));
    }
    m_connection.disconnect();
}

ServingWriter::Report ServingWriter::work(const Job& job)
{
    Report report;
    report.kind = job.kind;
    report.job = job.number;
    bool mayRetry = false;
    std::string errorText;
    platform::dbserver::ErrorKind kind = platform::dbserver::ErrorKind::Other;
    const bool ready = connected(mayRetry, errorText, kind);
    if (job.kind == Report::Kind::Flag) {
        report.flag = ready
            ? quillet::setServedFlag(m_connection, job.line, job.flag)
            : FlagChange{mayRetry ? FlagChange::Outcome::Retryable : FlagChange::Outcome::Failed, errorText, kind};
        return report;
    }
    if (ready) {
        report.scans = serveEach(job.codes);
        return report;
    }
    // Without a connection no code was tried; each has the connection's outcome.
    const auto outcome = mayRetry ? BarcodeServing::Outcome::Retryable : BarcodeServing::Outcome::Failed;
    for (const std::string& code : job.codes)
        report.scans.push_back({code, {outcome, {}, errorText, kind}});
    return report;
}

std::vector<ServingWriter::ScannedCode> ServingWriter::serveEach(const std::vector<std::string>& codes)
{
    std::vector<ScannedCode> served;
    bool waitedInVain = false;
    auto kind = platform::dbserver::ErrorKind::Other;
    for (const std::string& code : codes) {
        if (waitedInVain) {
            served.push_back({code, {BarcodeServing::Outcome::Retryable, {}, {}, kind}});
            continue;
        }
        served.push_back({code, serveByBarcode(m_connection, code)});
        waitedInVain = served.back().serving.outcome == BarcodeServing::Outcome::Retryable;
        kind = served.back().serving.kind;
    }
    return served;
}

bool ServingWriter::connected(bool& mayRetry, std::string& errorText, platform::dbserver::ErrorKind& kind)
{
    if (m_connection.isConnected())
        return true;
    if (m_connection.connect() == wp::kSqlSuccess)
        return true;
    mayRetry = m_connection.mayRetry();
    errorText = m_connection.SQLErrText;
    kind = m_connection.errorKind();
    return false;
}

} // namespace quillet
