// An account that may not enter an instance's folder reaches no server there: the
// statement tool ends with status 1 and a connection fails, both with the text of a
// server that cannot be reached, and nothing throws. As root the account is
// `nobody` before the owner's 0700 folder; as any other account, the owner itself
// before a folder it has closed to everyone.

#include "tests/platform/dbserver/DbServerFixture.h"
#include "tests/platform/dbserver/OtherAccount.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <optional>

extern char** environ;

namespace dbserver_test {
namespace {

struct Outcome {
    int status = -1; // the exit status; -1 when the child did not exit (a throw aborts it)
    std::string text; // what it wrote to standard error
};

class InstanceAccessTest : public DbServerFixture {
protected:
    void SetUp() override
    {
        DbServerFixture::SetUp();
        if (::geteuid() == 0 && !passableBy(kNobody, m_dir.parent_path())) {
            const std::optional<fs::path> parent = parentPassableBy(kNobody);
            if (!parent)
                GTEST_SKIP() << "account " << kNobody << " may pass through none of " << fs::temp_directory_path()
                             << ", /tmp, /var/tmp and /dev/shm, so it cannot reach the instances' root";
            m_reachable.emplace("foh-test", *parent);
            ASSERT_NO_FATAL_FAILURE(useFolder(m_reachable->path()));
        }
        makeDatabase("shop", "shop");
        // The root is open to every account; the instance's folder is its owner's alone.
        fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        m_instance = m_dir / "root" / kInstance;
        ASSERT_EQ(fs::status(m_instance).permissions() & fs::perms::all, fs::perms::owner_all);
        if (::geteuid() != 0)
            fs::permissions(m_instance, fs::perms::none);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(m_instance, fs::perms::owner_all, ignored);
        DbServerFixture::TearDown();
    }

    // `work` in a child process run by the outside account, `input` on its standard
    // input and its standard error read back.
    template <typename Work> static Outcome outside(const std::string& input, Work work)
    {
        int err[2];
        int in[2];
        if (::pipe(err) != 0 || ::pipe(in) != 0)
            return {};
        // Written before the child starts (a pipe holds it), so a child that never reads
        // it cannot make the test write into a closed pipe.
        (void)!::write(in[1], input.data(), input.size());
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(err[1], 2);
            ::dup2(in[0], 0);
            for (int fd : {err[0], err[1], in[0], in[1]})
                ::close(fd);
            if (::geteuid() == 0 && !becomeAccount(kNobody))
                ::_exit(100);
            try {
                ::_exit(work());
            } catch (...) {
                // Never back into the test's own code in this process.
                std::fputs("an exception was thrown", stderr);
                ::_exit(102);
            }
        }
        ::close(err[1]);
        ::close(in[0]);
        ::close(in[1]);
        Outcome outcome;
        outcome.text = readUntilClosed(err[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status))
            outcome.status = WEXITSTATUS(status);
        return outcome;
    }

    // A connection to `database` as the programs make it; its text on standard error.
    static std::function<int()> connectionTo(const std::string& database)
    {
        return [database] {
            Status status;
            auto connection = Connection::connect({Instance::serverName(kInstance), "sa", kPassword, database}, status);
            std::fputs(status.errorText.c_str(), stderr);
            return connection ? 0 : 1;
        };
    }

    fs::path m_instance;
    std::optional<testsupport::TempFolder> m_reachable;
};

TEST_F(InstanceAccessTest, AnAccountThatMayNotEnterTheInstanceReachesNoServer)
{
    const std::string unreachable
        = "Server '" + Instance::serverName(kInstance) + "' does not exist or cannot be reached.";
    struct Case {
        const char* what;
        std::function<int()> run;
        std::string text; // on standard error
    } cases[] = {
        {"dbserver-sql",
            [] {
                std::string tool = FOH_BINARY_DIR "/platform/dbserver/tools/dbserver-sql";
                char* argv[] = {tool.data(), const_cast<char*>(kInstance), const_cast<char*>("shop"), nullptr};
                ::execve(tool.c_str(), argv, environ);
                return 101;
            },
            "dbserver-sql: " + unreachable + "\n"},
        {"a connection to the master", connectionTo("Master"), unreachable},
        {"a connection to a database", connectionTo("shop"), unreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = outside(std::string(kPassword) + "\nSELECT * FROM t;\n", c.run);
        EXPECT_EQ(outcome.status, 1) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
    }
    // The owner, let in again, still reaches it.
    fs::permissions(m_instance, fs::perms::owner_all);
    EXPECT_TRUE(connect("shop"));
}

} // namespace
} // namespace dbserver_test
