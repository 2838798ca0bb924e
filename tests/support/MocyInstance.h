#pragma once

// tavrin's database `mocy` on an embedded server instance of the test's own, set
// up by scripts/setup-mocy.sh as an installation is: the instance TAVRIN under a
// temporary $DBSERVER_ROOT (its registry file beside it), the login DBA with a
// random password, the empty database files the build made, and the settings file
// tavrin-database.ini. The environment variables stay set for the test's process,
// so the program under test (or one it starts) reaches the same instance.
//
//   testsupport::MocyInstance mocy;
//   ASSERT_TRUE(mocy.ready()) << mocy.error();
//   tavrin::db::Database db(mocy.settings());

#include "tests/support/PipeWriter.h"
#include "tests/support/TempFolder.h"

#include "terminal-manager/db/DatabaseSettings.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace testsupport {

class MocyInstance {
public:
    MocyInstance()
        : MocyInstance(randomPassword())
    {
    }
    // With the password the installer types for the login DBA.
    explicit MocyInstance(std::string password)
        : m_folder("mocy-instance")
        , m_password(std::move(password))
    {
        ::setenv("DBSERVER_ROOT", m_folder.file("dbserver").c_str(), 1);
        ::setenv("REGISTRY_FILE", m_folder.file("winreg.ini").c_str(), 1);
        std::string command = "'" FOH_SOURCE_DIR "/scripts/setup-mocy.sh' --build '" FOH_BINARY_DIR "' --ini '"
            + iniPath() + "' '" + m_folder.file("data") + "' >/dev/null";
        FILE* script = ::popen(command.c_str(), "w");
        if (!script) {
            m_error = "cannot start setup-mocy.sh";
            return;
        }
        // Unbuffered, and a script that ends before it reads is reported by its status.
        testsupport::writeToReader(::fileno(script), m_password + "\n");
        int status = ::pclose(script);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            m_error = "setup-mocy.sh failed";
            return;
        }
        m_settings = tavrin::db::loadDatabaseSettings(iniPath());
        m_ready = true;
    }

    bool ready() const { return m_ready; }
    const std::string& error() const { return m_error; }
    // ServerName, DatabaseName and DatabasePassword as the script wrote them.
    const tavrin::db::DatabaseSettings& settings() const { return m_settings; }
    const std::string& password() const { return m_password; }
    std::string iniPath() const { return m_folder.file("tavrin-database.ini"); }
    // The folder of the database files and of the settings file.
    const TempFolder& folder() const { return m_folder; }

private:
    static std::string randomPassword()
    {
        std::random_device random;
        std::string password;
        for (int i = 0; i < 20; ++i)
            password += "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"[random() % 56];
        return password;
    }

    TempFolder m_folder;
    std::string m_password;
    std::string m_error;
    tavrin::db::DatabaseSettings m_settings;
    bool m_ready = false;
};

} // namespace testsupport
