// The cashier peer as a slow cashier: it writes one of its scripts as one transaction and
// keeps that transaction open, and with it the database's write lock, for the seconds
// given before it commits, as a cashier program does whose order stays open while the
// cashier is still at it (or whose connection waits on a slow network).
//
//   cashier_slow_peer <server name> <database> <script.sql> <seconds>
//
// The password of the login sa comes on standard input, never on the command line. It
// writes "holding" on standard output once the script's statements have run (the lock is
// taken) and "committed" once the transaction is committed; a failure ends it with status
// 1 and the server's text on standard error.

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/Script.h"
#include "platform/dbserver/tools/PasswordInput.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace platform::dbserver;

int fail(const std::string& text)
{
    std::cerr << "cashier_slow_peer: " << text << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: cashier_slow_peer <server name> <database> <script.sql> <seconds>\n";
        return 2;
    }
    const std::optional<std::string> password = tools::readPasswordLine({});
    if (!password)
        return fail("no password for the login sa was given");
    std::ifstream in(argv[3], std::ios::binary);
    if (!in)
        return fail(std::string("cannot read ") + argv[3]);
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const double seconds = std::stod(argv[4]);

    Status status;
    auto connection = Connection::connect({argv[1], "sa", *password, argv[2]}, status);
    if (!connection)
        return fail(status.errorText);
    connection->setAutoCommit(false);
    for (const ScriptStatement& statement : splitScript(script)) {
        if (const Status result = connection->execute(statement.text); result.code == SqlCode::Error)
            return fail("line " + std::to_string(statement.line) + ": " + result.errorText);
    }
    std::cout << "holding" << std::endl;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (const Status committed = connection->commit(); !committed.ok())
        return fail(committed.errorText);
    std::cout << "committed" << std::endl;
    return 0;
}
