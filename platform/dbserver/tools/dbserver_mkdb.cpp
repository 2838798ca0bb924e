// dbserver-mkdb: makes the files of a new, empty database from a schema script.
//
//   dbserver-mkdb SCHEMA.sql DATAFILE LOGFILE
//
// The build makes the database shipped with the dish-serving program with it.

#include "platform/dbserver/DatabaseFiles.h"
#include "platform/fs/WholeFile.h"
#include "platform/process/Processes.h"

#include <iostream>

int main(int argc, char** argv)
{
    platform::process::ignoreBrokenPipes();
    if (argc != 4) {
        std::cerr << "usage: dbserver-mkdb SCHEMA.sql DATAFILE LOGFILE\n";
        return 2;
    }
    std::optional<std::string> schema = platform::fs::readWholeFile(argv[1]);
    if (!schema) {
        std::cerr << "dbserver-mkdb: cannot read " << argv[1] << "\n";
        return 1;
    }
    auto status = platform::dbserver::DatabaseFiles::create(argv[2], argv[3], *schema);
    if (!status.ok()) {
        std::cerr << "dbserver-mkdb: " << status.errorText << "\n";
        return 1;
    }
    return 0;
}
