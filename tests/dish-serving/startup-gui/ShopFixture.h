#pragma once

// A shop folder `<tmp>/Store1` with dat/ and SETUP.CFG, on an embedded server instance
// KORVENT of its own (DBSERVER_ROOT, REGISTRY_FILE and WINMSG_DIR inside the test's
// folder), the working directory for the test's length.

#include "tests/dish-serving/startup-gui/StartupTestSupport.h"

#include "dish-serving/setup-cfg/SetupCfgReaders.h"
#include "dish-serving/startup/Globals.h"
#include "dish-serving/startup/StartupRules.h"
#include "dish-serving/startup/vrn_nvo_api.h"

#include "tests/support/TempFolder.h"

#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"
#include "platform/registry/Registry.h"
#include "window-platform/data/Transaction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace startup_test {

inline constexpr const char* kSaPassword = "shop-sa-password";
// SETUP.CFG as shipped, with bytes of a site's own around the keys.
inline constexpr const char* kShippedSetup
    = "; site notes\r\n[SYSTEM]\r\nGSMC=\r\nNet_Loc=0\r\n\r\n[CTSY]\r\nCTBM=01\r\n";

class ShopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("DBSERVER_ROOT", root.file("dbserver").c_str(), 1);
        ::setenv("REGISTRY_FILE", root.file("winreg.ini").c_str(), 1);
        ::setenv("WINMSG_DIR", root.file("winmsg").c_str(), 1);
        ::setenv("QUILLET_DEFAULT_DB_PASS", kSaPassword, 1);
        ::unsetenv("QUILLET_PRODUCT_SITE");
        initialiseInstance(kSaPassword);
        std::filesystem::create_directories(shop + "/dat");
        makeDatabaseFiles(shop + "/dat/sydat_Data.MDF", shop + "/dat/sydat_Log.LDF");
        writeSetup(kShippedSetup);
        m_cwd.emplace(shop);
    }
    void TearDown() override
    {
        m_cwd.reset();
        quillet::sqlca.disconnect();
        quillet::g_api.reset();
        quillet::gs_find = {};
    }

    void initialiseInstance(const std::string& password)
    {
        ASSERT_TRUE(platform::dbserver::Instance::initialise(root.file("dbserver"), "KORVENT", password).ok());
        platform::registry::Registry(root.file("winreg.ini"))
            .writeString(platform::dbserver::Instance::setupRegistryKey("KORVENT"), "ProductCode", "{test}");
    }
    void removeProductCode()
    {
        platform::registry::Registry(root.file("winreg.ini"))
            .writeString(platform::dbserver::Instance::setupRegistryKey("KORVENT"), "ProductCode", "");
    }
    static void makeDatabaseFiles(const std::string& data, const std::string& log)
    {
        ASSERT_TRUE(platform::dbserver::DatabaseFiles::create(data, log, "CREATE TABLE t (k INTEGER);").ok());
    }
    void writeSetup(const std::string& bytes) const
    {
        testsupport::TempFolder::write(setupFile(), bytes);
        ::chmod(setupFile().c_str(), 0600);
    }
    std::string setupFile() const { return shop + "/SETUP.CFG"; }
    std::string setupBytes() const { return testsupport::TempFolder::contents(setupFile()); }

    // A connection to the instance's catalogue as `sa`.
    std::unique_ptr<wp::Transaction> master(const std::string& password = kSaPassword) const
    {
        auto tr = std::make_unique<wp::Transaction>();
        tr->DBMS = "MSS Microsoft SQL Server 6.x";
        tr->ServerName = quillet::setupcfg::localServerName(quillet::readComputerName());
        tr->Database = "Master";
        tr->UserID = tr->LogID = "sa";
        tr->DBPass = tr->LogPass = password;
        EXPECT_EQ(tr->connect(), 0) << tr->SQLErrText;
        return tr;
    }
    // The data file the catalogue holds for a database, empty when it is not attached.
    std::string attachedFile(const std::string& name, const std::string& password = kSaPassword) const
    {
        auto tr = master(password);
        std::string file;
        tr->selectInto("SELECT filename FROM sysdatabases WHERE name = ?", {wp::Value(name)}, {&file});
        return file;
    }
    // Attaches a pair of files as `name`, as a registration would have.
    void attach(const std::string& name, const std::string& data, const std::string& log) const
    {
        auto tr = master();
        tr->AutoCommit = true;
        ASSERT_EQ(tr->execute("EXEC sp_attach_db @dbname = ?, @filename1 = ?, @filename2 = ?",
                      {wp::Value(name), wp::Value(data), wp::Value(log)}),
            0)
            << tr->SQLErrText;
    }

    testsupport::TempFolder root{"quillet-shop"};
    const std::string shop = root.file("Store1");

private:
    std::optional<WorkingDirectory> m_cwd;
};

} // namespace startup_test
