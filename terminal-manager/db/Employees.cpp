#include "terminal-manager/db/Employees.h"

#include "platform/dbserver/PasswordHash.h"
#include "platform/text/Gbk.h"

namespace tavrin::db {
namespace {

using platform::text::utf8ToGbk;

std::string column(const char* utf8) { return utf8ToGbk(utf8); }

} // namespace

std::optional<Employee> FindEmployee(
    Database& database, std::string_view operatorText, std::string_view password, Status& status)
{
    ResultRows rows;
    status = database.query(column("Select 名字, 工号, 密码 From 雇员 Where 工号 = :工号"),
        {{column("工号"), std::string(operatorText.substr(0, 4))}}, rows);
    if (!status.ok())
        return std::nullopt;
    for (const Row& row : rows.rows) {
        if (row.size() == 3 && platform::dbserver::passwordMatches(password, valueText(row[2])))
            return Employee{valueText(row[0]), valueText(row[1])};
    }
    return std::nullopt;
}

bool PasswordEntriesAgree(std::string_view first, std::string_view second)
{
    return platform::text::asciiUpper(first) == platform::text::asciiUpper(second);
}

std::optional<std::string> HashEmployeePassword(std::string_view password)
{
    return platform::dbserver::hashPassword(password);
}

Status ChangeEmployeePassword(Database& database, std::string_view number, std::string_view password)
{
    auto hash = HashEmployeePassword(password);
    if (!hash)
        return Status::error("The password cannot be hashed on this system.");
    if (Status status = database.startTransaction(); !status.ok())
        return status;
    Status status = database.execute(column("Update 雇员 Set 密码 = :密码 Where 工号 = :工号"),
        {{column("密码"), *hash}, {column("工号"), std::string(number)}});
    if (status.ok())
        status = database.commit();
    if (!status.ok())
        database.rollback();
    return status;
}

} // namespace tavrin::db
