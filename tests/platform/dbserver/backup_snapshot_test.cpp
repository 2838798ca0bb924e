// A backup is the database at one moment while another process goes on writing and
// checkpointing: every backup taken meanwhile restores to a sound database whose
// rows agree with each other, and the writer never fails for the backup's sake.

#include "tests/platform/dbserver/DbServerFixture.h"

#include <poll.h>
#include <sys/wait.h>

#include <set>

namespace dbserver_test {
namespace {

// Each of its transactions adds a row and counts it in `total`: a copy that mixes
// two moments shows a count that is not the number of rows. It also copies the log
// into the data file now and then, as other connections' checkpoints do, so that the
// backups meet the log in every state.
class WritingChild {
public:
    explicit WritingChild(const std::string& password)
    {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            ::_exit(write(ready[1], stop[0], password));
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        char started = 0;
        while (::read(ready[0], &started, 1) < 0 && errno == EINTR) { }
        ::close(ready[0]);
        m_started = started == '1';
    }
    bool started() const { return m_started; }
    // Stops it; true when every statement it ran succeeded.
    bool stop()
    {
        ::close(m_stop);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static int write(int ready, int stop, const std::string& password)
    {
        Status status;
        auto shop = Connection::connect({Instance::serverName(kInstance), "sa", password, "shop"}, status);
        if (!shop)
            return 2;
        for (int n = 1;; ++n) {
            if (!shop->execute("INSERT INTO ledger (payload) VALUES (randomblob(3000))").ok()
                || !shop->execute("UPDATE total SET n = n + 1").ok() || !shop->commit().ok())
                return 1;
            if (n == 1)
                (void)!::write(ready, "1", 1);
            if (n % 20 == 0) {
                shop->setAutoCommit(true);
                shop->execute("PRAGMA wal_checkpoint(PASSIVE)");
                shop->setAutoCommit(false);
            }
            pollfd stopped{stop, POLLIN, 0};
            if (::poll(&stopped, 1, 0) > 0)
                return 0;
        }
    }

    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_started = false;
};

using BackupSnapshotTest = DbServerFixture;

TEST_F(BackupSnapshotTest, BackupsTakenWhileAnotherProcessWritesAreEachOneMomentOfTheDatabase)
{
    makeFiles("shop",
        "CREATE TABLE ledger (id INTEGER PRIMARY KEY, payload BLOB);"
        "CREATE TABLE total (n INTEGER); INSERT INTO total VALUES (0);");
    auto connection = master();
    ASSERT_TRUE(attach(*connection, "shop", "shop").ok());
    connection->setAutoCommit(true);
    {
        auto shop = connect("shop");
        ASSERT_TRUE(shop->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
                                  "INSERT INTO ledger (payload) SELECT randomblob(3000) FROM c")
                        .ok());
        ASSERT_TRUE(shop->execute("UPDATE total SET n = 2000").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    constexpr int kBackups = 12;
    // What had been committed when each backup began and when it ended: the moment
    // it holds lies between.
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds;
    auto reader = connect("shop");
    WritingChild writer(kPassword);
    ASSERT_TRUE(writer.started());
    for (int i = 0; i < kBackups; ++i) {
        const std::int64_t before = count(*reader, "SELECT n FROM total");
        Status status = connection->execute("BACKUP DATABASE shop TO DISK = ?", {path(std::to_string(i) + ".bak")});
        ASSERT_TRUE(status.ok()) << i << ": " << status.errorText;
        bounds.emplace_back(before, count(*reader, "SELECT n FROM total"));
    }
    EXPECT_TRUE(writer.stop()) << "a write of the other process failed";
    reader.reset();

    std::set<std::int64_t> moments;
    for (int i = 0; i < kBackups; ++i) {
        Status status = connection->execute(
            "RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {path(std::to_string(i) + ".bak")});
        ASSERT_TRUE(status.ok()) << i << ": " << status.errorText;
        auto shop = connect("shop");
        ASSERT_TRUE(shop);
        Row check;
        ASSERT_TRUE(shop->selectOne("PRAGMA integrity_check", {}, check).ok());
        EXPECT_EQ(toText(check[0]), "ok") << i;
        const std::int64_t rows = count(*shop, "SELECT COUNT(*) FROM ledger");
        EXPECT_EQ(count(*shop, "SELECT n FROM total"), rows) << i;
        EXPECT_GE(rows, bounds[i].first) << i << ": a moment before the backup began";
        EXPECT_LE(rows, bounds[i].second) << i << ": a moment after the backup ended";
        moments.insert(rows);
    }
    EXPECT_GT(moments.size(), 1u) << "every backup saw the same moment: the writer wrote nothing meanwhile";
}

} // namespace
} // namespace dbserver_test
