#include "dish-serving/setup-cfg/SetupCfgWriters.h"

#include "dish-serving/setup-cfg/SetupCfg.h"
#include "dish-serving/setup-cfg/SetupCfgReaders.h"

namespace quillet::setupcfg {

bool writeRegistrationRecord(const std::string& path, const RegistrationRecord& record)
{
    const Entry entries[] = {
        {section::SYSTEM, key::Net_Loc, "1"},
        {section::NETDB, key::DBMS, kDbmsName},
        {section::NETDB, key::UserId, record.login},
        {section::NETDB, key::DBPass, record.password},
        {section::NETDB, key::LogId, record.login},
        {section::NETDB, key::LogPass, record.password},
        {section::NETDB, key::DataBase, record.database},
        {section::NETDB, key::ServerName, record.server},
    };
    return writeInOrder(path, entries, Unstorable::WholeOrNothing);
}

bool writeAttachRecord(const std::string& path, const AttachRecord& record)
{
    const Entry entries[] = {
        {section::SYSTEM, key::Net_Loc, "1"},
        {section::NETDB, key::DBMS, record.dbms},
        {section::NETDB, key::DBPass, record.password},
        {section::NETDB, key::LogPass, record.password},
        {section::NETDB, key::DataBase, record.database},
        {section::NETDB, key::ServerName, record.server},
    };
    return writeInOrder(path, entries);
}

} // namespace quillet::setupcfg
