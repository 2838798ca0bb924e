// The cashier peer as a busy cashier: it takes new orders one after another, each order
// (the order and its two dish lines) one transaction, as a cashier program commits them.
//
//   cashier_burst_peer <server name> <database> <first order> <orders> <gap ms>
//
// The orders are numbered from <first order> (an 18 digit order number); <gap ms> is the
// pause after each commit. The password of the login sa comes on standard input, never
// on the command line; the orders start when a line "go" follows it, so a test can
// start the process early. After each commit it writes "committed <order>
// <nanoseconds>", the time of the commit on the system's monotonic clock (the one
// std::chrono::steady_clock reads in every process of the machine); a failure ends it
// with status 1 and the server's text on standard error.

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/tools/PasswordInput.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace platform::dbserver;

int fail(const std::string& text)
{
    std::cerr << "cashier_burst_peer: " << text << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: cashier_burst_peer <server name> <database> <first order> <orders> <gap ms>\n";
        return 2;
    }
    const std::optional<std::string> password = tools::readPasswordLine({});
    if (!password)
        return fail("no password for the login sa was given");
    const long long first = std::stoll(argv[3]);
    const int orders = std::stoi(argv[4]);
    const int gapMs = std::stoi(argv[5]);

    Status status;
    auto connection = Connection::connect({argv[1], "sa", *password, argv[2]}, status);
    if (!connection)
        return fail(status.errorText);
    connection->setAutoCommit(false);
    std::cout << "ready" << std::endl;
    std::string go;
    if (!std::getline(std::cin, go) || go != "go")
        return fail("no go");
    for (int i = 0; i < orders; ++i) {
        const std::string cydh = std::to_string(first + i);
        const std::string room = "1" + std::to_string(i % 100);
        Status result = connection->execute(
            "INSERT INTO cy_ctxf (cydh, th, ctbm, jzbz, bz) VALUES (?, ?, '01', '0', '')", {cydh, room});
        for (const char* xh : {"001", "002"}) {
            if (result.ok())
                result = connection->execute("INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, th, zzbz, chsj, rq, sj)"
                                             " VALUES (?, 'CP20001', ?, '水煮鱼', ?, '0', '*', '20261216', '12:06')",
                    {cydh, std::string(xh), room});
        }
        if (result.ok())
            result = connection->commit();
        if (!result.ok())
            return fail(cydh + ": " + result.errorText);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::cout << "committed " << cydh << " " << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()
                  << std::endl;
        if (gapMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    return 0;
}
