// foh_add_test(... POSTGRES_TOO ...) as a suite on both engines sees it: each case runs once
// as registered, without the PostgreSQL fixture's variables, and once as "<case>/postgresql"
// with FOH_TEST_ENGINE=postgresql and the run's shared server.

#include "tests/support/PostgresServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

TEST(EngineRegistration, EachEngineRunSeesItsOwnVariables)
{
    if (variable("FOH_TEST_ENGINE").empty()) {
        EXPECT_EQ(variable("FOH_PG_TEST_SERVER_STATE"), "");
        return;
    }
    EXPECT_EQ(variable("FOH_TEST_ENGINE"), "postgresql");
    EXPECT_EQ(variable("FOH_PG_TEST_SERVER_STATE"), FOH_BINARY_DIR "/pg-test-server.state");
    std::string error;
    EXPECT_NE(testsupport::SharedPostgresServer::instance(error), nullptr) << error;
}

} // namespace
