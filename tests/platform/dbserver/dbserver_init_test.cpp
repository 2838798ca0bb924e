// The command that sets an instance up: password from standard input or a file,
// the login usable afterwards, the instance recorded in the registry.

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"
#include "platform/registry/Registry.h"
#include "tests/support/PipeWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace platform::dbserver;

class DbServerInitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        fs::create_directories(m_dir);
        ::setenv("DBSERVER_ROOT", (m_dir / "root").c_str(), 1);
        ::setenv("REGISTRY_FILE", (m_dir / "winreg.ini").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the tool with `input` on its standard input; its exit status.
    int run(const std::vector<std::string>& arguments, const std::string& input,
        const std::string& toolName = "dbserver-init")
    {
        int in[2];
        if (::pipe(in) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        std::string tool = FOH_BINARY_DIR "/platform/dbserver/tools/" + toolName;
        std::vector<char*> argv{tool.data()};
        std::vector<std::string> copies = arguments;
        for (auto& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid;
        int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        // A tool that refuses its arguments ends without reading its input.
        if (rc == 0)
            testsupport::writeToReader(in[1], input);
        ::close(in[1]);
        if (rc != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static bool connects(const std::string& password, const std::string& login = "sa")
    {
        Status status;
        return static_cast<bool>(
            Connection::connect({Instance::serverName("KORVENT"), login, password, "master"}, status));
    }

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    Status m_status;
};

constexpr const char* kSetupKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\MICROSOFT SQL SERVER\\KORVENT\\Setup";

TEST_F(DbServerInitTest, SetsUpTheInstanceWithThePasswordFromStandardInput)
{
    platform::registry::Registry registry;
    EXPECT_EQ(registry.readString(kSetupKey, "ProductCode"), "");
    ASSERT_EQ(run({"KORVENT"}, "first secret\n"), 0);
    EXPECT_TRUE(connects("first secret"));
    EXPECT_FALSE(connects("first"));
    std::string productCode = registry.readString(kSetupKey, "ProductCode");
    EXPECT_FALSE(productCode.empty());

    // Run again: a new password, the same product code.
    std::ofstream(m_dir / "password") << "second secret\n";
    ASSERT_EQ(run({"--password-file", (m_dir / "password").string(), "KORVENT"}, ""), 0);
    EXPECT_TRUE(connects("second secret"));
    EXPECT_FALSE(connects("first secret"));
    EXPECT_EQ(registry.readString(kSetupKey, "ProductCode"), productCode);
}

TEST_F(DbServerInitTest, GivesANamedLoginItsPasswordBesideSa)
{
    ASSERT_EQ(run({"KORVENT"}, "sa secret\n"), 0);
    ASSERT_EQ(run({"--login", "DBA", "KORVENT"}, "dba secret\n"), 0);
    // One login whatever the case of its name; its password exactly as given.
    EXPECT_TRUE(connects("dba secret", "DBA"));
    EXPECT_TRUE(connects("dba secret", "dba"));
    EXPECT_FALSE(connects("DBA secret", "dba"));
    EXPECT_TRUE(connects("sa secret"));
    EXPECT_FALSE(connects("dba secret"));

    // From a file, under the other spelling: the same login gets the new password.
    std::ofstream(m_dir / "password") << "new dba secret\r\n";
    ASSERT_EQ(run({"--password-file", (m_dir / "password").string(), "--login", "dba", "KORVENT"}, ""), 0);
    EXPECT_TRUE(connects("new dba secret", "DBA"));
    EXPECT_FALSE(connects("dba secret", "DBA"));
    EXPECT_TRUE(connects("sa secret"));

    EXPECT_NE(run({"--login", "", "KORVENT"}, "x\n"), 0);
    EXPECT_NE(run({"--login", "DBA", "KORVENT"}, ""), 0);
}

TEST_F(DbServerInitTest, AttachToolAttachesAsTheNamedLoginOnly)
{
    ASSERT_EQ(run({"--login", "DBA", "KORVENT"}, "dba secret\n"), 0);
    ASSERT_TRUE(DatabaseFiles::create(
        (m_dir / "d_Data.MDF").string(), (m_dir / "d_Log.LDF").string(), "CREATE TABLE t (k INTEGER);")
                    .ok());
    const std::vector<std::string> attach{
        "--login", "dba", "KORVENT", "shop", (m_dir / "d_Data.MDF").string(), (m_dir / "d_Log.LDF").string()};
    EXPECT_NE(run(attach, "wrong\n", "dbserver-attach"), 0);
    EXPECT_NE(run(attach, "", "dbserver-attach"), 0);
    EXPECT_NE(run({"KORVENT", "shop"}, "dba secret\n", "dbserver-attach"), 0);
    EXPECT_FALSE(Connection::connect({Instance::serverName("KORVENT"), "DBA", "dba secret", "shop"}, m_status));
    EXPECT_EQ(run(attach, "dba secret\n", "dbserver-attach"), 0);
    EXPECT_TRUE(Connection::connect({Instance::serverName("KORVENT"), "DBA", "dba secret", "shop"}, m_status))
        << m_status.errorText;
    EXPECT_NE(run(attach, "dba secret\n", "dbserver-attach"), 0) << "a name already attached";
}

TEST_F(DbServerInitTest, RefusesToRunWithoutAPassword)
{
    EXPECT_NE(run({"KORVENT"}, ""), 0);
    EXPECT_NE(run({"KORVENT"}, "\n"), 0);
    EXPECT_NE(run({"--password-file", (m_dir / "missing").string(), "KORVENT"}, "x\n"), 0);
    EXPECT_NE(run({}, "x\n"), 0);
    // More than a pipe holds, to a tool that never reads it: the harness sees the
    // reader go and carries on.
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "secret\n";
    EXPECT_NE(run({}, lines), 0);
    EXPECT_NE(run({"KORVENT", "extra"}, lines), 0);
    EXPECT_FALSE(fs::exists(m_dir / "root" / "KORVENT"));
    EXPECT_EQ(platform::registry::Registry().readString(kSetupKey, "ProductCode"), "");
}

} // namespace
