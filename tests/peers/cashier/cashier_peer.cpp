// A cashier program's part in the demo: it writes orders and their dish lines into the
// dish-serving database through the embedded server, as the host program does, from a
// small SQL script, one statement per line ending in ";", committed as a whole.
//
//   cashier_peer <server name> <database> <script.sql>
//
// The administrator's password comes on standard input, never on the command line.

#include "platform/dbserver/Connection.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: cashier_peer <server name> <database> <script.sql>\n";
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    namespace db = platform::dbserver;
    db::Status status;
    auto connection = db::Connection::connect({argv[1], "sa", password, argv[2]}, status);
    if (!connection) {
        std::cerr << "cashier_peer: " << status.errorText << "\n";
        return 1;
    }
    std::ifstream script(argv[3]);
    if (!script) {
        std::cerr << "cashier_peer: cannot read " << argv[3] << "\n";
        return 1;
    }
    std::string line;
    std::string statement;
    int count = 0;
    while (std::getline(script, line)) {
        if (line.starts_with("--") || line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        statement += line + "\n";
        if (line.find_last_not_of(" \t\r") != std::string::npos && line[line.find_last_not_of(" \t\r")] == ';') {
            const db::Status result = connection->execute(statement);
            if (result.code == db::SqlCode::Error) {
                std::cerr << "cashier_peer: " << result.errorText << "\n" << statement;
                connection->rollback();
                return 1;
            }
            ++count;
            statement.clear();
        }
    }
    const db::Status committed = connection->commit();
    if (!committed.ok()) {
        std::cerr << "cashier_peer: " << committed.errorText << "\n";
        return 1;
    }
    std::cout << "cashier: " << count << " statements from " << argv[3] << "\n";
    return 0;
}
