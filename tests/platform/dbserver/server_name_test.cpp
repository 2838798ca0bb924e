// Which engine a server name names, and where its PostgreSQL server listens: the rule
// on this computer's name, the servers file's entries and the names refused.

#include "platform/dbserver/ServerName.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace platform::dbserver;
using Engine = ServerAddress::Engine;

constexpr const char* kThisComputer = "till-3.shop.example";

struct Case {
    const char* name;
    Engine engine;
    const char* host; // networked
    const char* instance; // networked
    int port;
    TlsMode tls;
};

class ServerNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = (std::filesystem::path(m_temp.path()) / "dbserver-servers.ini").string();
        std::ofstream(m_file) << "[pass-host\\KORVENT]\nPort=5433\n"
                                 "[10.0.0.9\\SHOP_2]\nPort=6000\nTLS=require\n"
                                 "[::1\\KORVENT]\nTLS=disable\n"
                                 "[cashier\\KORVENT]\nTLS=Verify-Full\n";
    }
    testsupport::TempFolder m_temp;
    std::string m_file;
};

TEST_F(ServerNameTest, NamesTheEngineAndTheAddressByTheRule)
{
    const Case cases[] = {
        // This computer, without regard to case, its first label too: the embedded server.
        {"till-3.shop.example\\KORVENT", Engine::Embedded, "", "", 5432, TlsMode::Prefer},
        {"TILL-3\\korvent", Engine::Embedded, "", "", 5432, TlsMode::Prefer},
        {"Till-3.Shop.Example\\ANY-NAME.X", Engine::Embedded, "", "", 5432, TlsMode::Prefer},
        // No computer part: the embedded server answers (as it always has).
        {"KORVENT", Engine::Embedded, "", "", 5432, TlsMode::Prefer},
        // Any other computer, loopback included: PostgreSQL at 5432, TLS preferred.
        {"localhost\\KORVENT", Engine::Postgres, "localhost", "KORVENT", 5432, TlsMode::Prefer},
        {"127.0.0.1\\KORVENT", Engine::Postgres, "127.0.0.1", "KORVENT", 5432, TlsMode::Prefer},
        {"till-4\\KORVENT", Engine::Postgres, "till-4", "KORVENT", 5432, TlsMode::Prefer},
        {"till-3.other.example\\KORVENT", Engine::Postgres, "till-3.other.example", "KORVENT", 5432, TlsMode::Prefer},
        {"fe80::1\\KORVENT", Engine::Postgres, "fe80::1", "KORVENT", 5432, TlsMode::Prefer},
        // The servers file's entry, its section matched without regard to case.
        {"PASS-HOST\\korvent", Engine::Postgres, "PASS-HOST", "korvent", 5433, TlsMode::Prefer},
        {"10.0.0.9\\SHOP_2", Engine::Postgres, "10.0.0.9", "SHOP_2", 6000, TlsMode::Require},
        {"[::1]\\KORVENT", Engine::Postgres, "::1", "KORVENT", 5432, TlsMode::Disable},
        // A TLS mode the engine does not know counts as require.
        {"cashier\\KORVENT", Engine::Postgres, "cashier", "KORVENT", 5432, TlsMode::Require},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto address = resolveServerName(c.name, kThisComputer, m_file, error);
        ASSERT_TRUE(address) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(address->engine, c.engine);
        if (c.engine == Engine::Embedded)
            continue;
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->instance, c.instance);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->tls, c.tls);
    }
}

TEST_F(ServerNameTest, RefusesANetworkedNameThatCannotNameADatabase)
{
    std::ofstream(m_file, std::ios::app) << "[bad-port\\KORVENT]\nPort=54x\n";
    const char* refused[] = {
        "till-4\\",
        "till-4\\KOR-VENT",
        "till-4\\KOR VENT",
        "till-4\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", // 33
        "till-4\\K\xc3\xb6rvent",
        "till 4\\KORVENT",
        "host=evil dbname=x\\KORVENT",
        "a,b\\KORVENT",
        "bad-port\\KORVENT",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(resolveServerName(name, kThisComputer, m_file, error));
        EXPECT_TRUE(error.starts_with("Server '" + std::string(name) + "' does not exist or cannot be reached."))
            << error;
    }
    std::string error;
    EXPECT_TRUE(resolveServerName("till-4\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", kThisComputer, m_file, error)); // 32
}

TEST_F(ServerNameTest, AnEntryWrittenIsReadBackAndAMissingFileMeansTheDefaults)
{
    const std::string file = (std::filesystem::path(m_temp.path()) / "sub" / "servers.ini").string();
    std::string error;
    auto before = resolveServerName("db-host\\KORVENT", kThisComputer, file, error);
    ASSERT_TRUE(before) << error;
    EXPECT_EQ(before->port, kDefaultPostgresPort);
    EXPECT_EQ(before->tls, TlsMode::Prefer);
    ServerAddress address{Engine::Postgres, "db-host", "KORVENT", 5440, TlsMode::Require};
    ASSERT_TRUE(writeServerEntry(file, address, error)) << error;
    auto after = resolveServerName("DB-HOST\\Korvent", kThisComputer, file, error);
    ASSERT_TRUE(after) << error;
    EXPECT_EQ(after->port, 5440);
    EXPECT_EQ(after->tls, TlsMode::Require);
}

TEST(ServersFileTest, IsTheVariableElseBesideTheRegistryFile)
{
    ::setenv("REGISTRY_FILE", "/srv/shop/winreg.ini", 1);
    ::unsetenv("DBSERVER_SERVERS_FILE");
    EXPECT_EQ(serversFilePath(), "/srv/shop/dbserver-servers.ini");
    ::setenv("DBSERVER_SERVERS_FILE", "/etc/shop/servers.ini", 1);
    EXPECT_EQ(serversFilePath(), "/etc/shop/servers.ini");
}

} // namespace
