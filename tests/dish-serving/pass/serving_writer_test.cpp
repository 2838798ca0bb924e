// The serving writer on its own thread and connection, against another connection that
// holds the database's write lock as a cashier's open transaction does.

#include "tests/dish-serving/pass/ServingDatabase.h"

#include "dish-serving/pass/ServingWriter.h"
#include "dish-serving/startup/Globals.h"

#include "platform/dbserver/ServerName.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace quillet;
using Outcome = BarcodeServing::Outcome;

namespace {

const std::string kOrder = "202612160000000123";

// The reports as the writer's thread hands them over, for the test's thread to wait on.
class Reports {
public:
    ServingWriter::Finished sink()
    {
        return [this](ServingWriter::Report report) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(std::move(report));
            m_arrived.notify_all();
        };
    }
    // Waits for the nth report (from 1); a report that never comes fails the test.
    ServingWriter::Report wait(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool came = m_arrived.wait_for(lock, std::chrono::seconds(60), [&] { return m_reports.size() >= n; });
        EXPECT_TRUE(came) << "report " << n << " never came";
        return came ? m_reports[n - 1] : ServingWriter::Report{};
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<ServingWriter::Report> m_reports;
};

std::vector<Outcome> outcomesOf(const ServingWriter::Report& report)
{
    std::vector<Outcome> outcomes;
    for (const ServingWriter::ScannedCode& scan : report.scans)
        outcomes.push_back(scan.serving.outcome);
    return outcomes;
}

// A port of 127.0.0.2 nothing listens on (it was free a moment ago): a connection there is
// refused at once. 0 when none could be had.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

class Writer : public pass_test::ServingDatabase {
protected:
    void SetUp() override
    {
        ServingDatabase::SetUp();
        order(kOrder, "0");
        dishLine(kOrder, "005", "CP10025", "清蒸鱼");
        dishLine(kOrder, "006", "CP10026", "红烧肉");
        dishLine(kOrder, "007", "CP10027", "白菜");
    }
    // A cashier's connection in the middle of its transaction: it holds the write lock.
    void startHoldingTheLock()
    {
        fillProfile(m_holder);
        ASSERT_EQ(m_holder.connect(), 0);
        ASSERT_NE(m_holder.execute("UPDATE cy_ctxf SET bz = 'being written' WHERE cydh = ?", {kOrder}), -1);
    }
    void releaseTheLock()
    {
        ASSERT_EQ(m_holder.rollback(), 0);
        m_holder.disconnect();
    }
    void TearDown() override
    {
        m_holder.disconnect();
        ServingDatabase::TearDown();
    }

    wp::Transaction m_holder;
    Reports m_reports;
};

} // namespace

TEST_F(Writer, ServesTheCodesOfAJobInOrderWhileItsCallerGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(startHoldingTheLock());
    {
        ServingWriter writer(sqlca, m_reports.sink());
        EXPECT_EQ(writer.serveCodes({"1230510025", "1230610026", "1239910099"}), 1);
        EXPECT_EQ(writer.setServedFlag({kOrder, "007", "CP10027"}, ServedFlag::Served), 2);
        // The caller's connection still reads while the writer waits for the lock.
        EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "0");
        EXPECT_EQ(m_reports.count(), 0u) << "the lock is held: nothing can have been written";
        ASSERT_NO_FATAL_FAILURE(releaseTheLock());

        const ServingWriter::Report scans = m_reports.wait(1);
        EXPECT_EQ(scans.kind, ServingWriter::Report::Kind::Scans);
        EXPECT_EQ(scans.job, 1);
        EXPECT_EQ(outcomesOf(scans), (std::vector<Outcome>{Outcome::Served, Outcome::Served, Outcome::NotFound}));
        ASSERT_EQ(scans.scans.size(), 3u);
        EXPECT_EQ(scans.scans[0].code, "1230510025");
        EXPECT_EQ(scans.scans[1].serving.zwmc, "红烧肉");
        const ServingWriter::Report flag = m_reports.wait(2);
        EXPECT_EQ(flag.kind, ServingWriter::Report::Kind::Flag);
        EXPECT_EQ(flag.flag.outcome, FlagChange::Outcome::Changed);
    }
    // Committed at once: another connection reads them.
    EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "1");
    EXPECT_EQ(servedFlag(kOrder, "006", "CP10026"), "1");
    EXPECT_EQ(servedFlag(kOrder, "007", "CP10027"), "1");
    EXPECT_EQ(remark(kOrder, "005", "CP10025"), "");
}

TEST_F(Writer, AJobThatOutwaitsTheLockStopsAtItsFirstCodeAndReturnsTheRestUntried)
{
    ASSERT_NO_FATAL_FAILURE(startHoldingTheLock());
    ServingWriter writer(sqlca, m_reports.sink());
    writer.serveCodes({"1230510025", "1230610026", "1230710027"});
    const ServingWriter::Report report = m_reports.wait(1); // the server's busy time-out
    EXPECT_EQ(outcomesOf(report), (std::vector<Outcome>(3, Outcome::Retryable)));
    ASSERT_EQ(report.scans.size(), 3u);
    EXPECT_NE(report.scans[0].serving.errorText, "") << "the wait that gave up";
    EXPECT_EQ(report.scans[1].serving.errorText, "") << "not tried";
    EXPECT_EQ(report.scans[2].serving.errorText, "");
    EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "0");

    // The same codes again, once the lock is gone: all served, in one job.
    ASSERT_NO_FATAL_FAILURE(releaseTheLock());
    writer.serveCodes({"1230510025", "1230610026", "1230710027"});
    EXPECT_EQ(outcomesOf(m_reports.wait(2)), (std::vector<Outcome>(3, Outcome::Served)));
}

TEST_F(Writer, AConnectionThatIsRefusedFailsEveryCodeOfTheJobWithItsText)
{
    wp::Transaction wrongPassword;
    fillProfile(wrongPassword, "not the password");
    ServingWriter writer(wrongPassword, m_reports.sink());
    writer.serveCodes({"1230510025", "1230610026"});
    writer.setServedFlag({kOrder, "007", "CP10027"}, ServedFlag::Served);
    const ServingWriter::Report scans = m_reports.wait(1);
    EXPECT_EQ(outcomesOf(scans), (std::vector<Outcome>(2, Outcome::Failed)));
    ASSERT_EQ(scans.scans.size(), 2u);
    EXPECT_NE(scans.scans[0].serving.errorText, "");
    EXPECT_EQ(scans.scans[1].serving.errorText, scans.scans[0].serving.errorText);
    EXPECT_EQ(scans.scans[0].serving.errorText.find("not the password"), std::string::npos);
    EXPECT_EQ(m_reports.wait(2).flag.outcome, FlagChange::Outcome::Failed);
}

TEST_F(Writer, AServerThatCannotBeReachedKeepsEveryCodeAndTheFlagForAnotherTry)
{
    // A PostgreSQL server of another computer that does not answer on its port.
    const int port = closedPort();
    ASSERT_NE(port, 0);
    const char* named = std::getenv("DBSERVER_SERVERS_FILE");
    const std::string serversFile = named ? named : path("dbserver-servers.ini");
    ::setenv("DBSERVER_SERVERS_FILE", serversFile.c_str(), 1);
    platform::dbserver::ServerAddress address;
    address.engine = platform::dbserver::ServerAddress::Engine::Postgres;
    address.host = "127.0.0.2";
    address.instance = "KGONE";
    address.port = port;
    std::string error;
    ASSERT_TRUE(platform::dbserver::writeServerEntry(serversFile, address, error)) << error;
    wp::Transaction unreachable;
    fillProfile(unreachable);
    unreachable.ServerName = "127.0.0.2\\KGONE";

    ServingWriter writer(unreachable, m_reports.sink());
    writer.serveCodes({"1230510025", "1230610026"});
    writer.setServedFlag({kOrder, "007", "CP10027"}, ServedFlag::Served);
    const ServingWriter::Report scans = m_reports.wait(1);
    EXPECT_EQ(outcomesOf(scans), (std::vector<Outcome>(2, Outcome::Retryable)));
    for (const ServingWriter::ScannedCode& scan : scans.scans)
        EXPECT_EQ(scan.serving.kind, platform::dbserver::ErrorKind::Unreachable) << scan.code;
    const FlagChange flag = m_reports.wait(2).flag;
    EXPECT_EQ(flag.outcome, FlagChange::Outcome::Retryable);
    EXPECT_EQ(flag.kind, platform::dbserver::ErrorKind::Unreachable);
    EXPECT_EQ(servedFlag(kOrder, "005", "CP10025") + servedFlag(kOrder, "007", "CP10027"), "00");
}

TEST_F(Writer, DestroyedWithJobsGivenItWritesThemAllBeforeItGoes)
{
    ASSERT_NO_FATAL_FAILURE(startHoldingTheLock());
    {
        ServingWriter writer(sqlca, m_reports.sink());
        writer.serveCodes({"1230510025"});
        writer.serveCodes({"1230610026"});
        ASSERT_NO_FATAL_FAILURE(releaseTheLock());
    }
    EXPECT_EQ(m_reports.count(), 2u);
    EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "1");
    EXPECT_EQ(servedFlag(kOrder, "006", "CP10026"), "1");
}
