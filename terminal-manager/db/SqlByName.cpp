#include "terminal-manager/db/SqlByName.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/DesktopHelpers.h"

#include <map>
#include <utility>

namespace tavrin::db {
namespace {

using platform::text::utf8ToGbk;

// Keys and statements as the source spells them (UTF-8); blanks are part of the
// statements (the delete of a terminal starts with one, some hold two in a row).
constexpr std::pair<const char*, const char*> kCatalogue[] = {
    {"CX无线基站", "Select * from  无线基站 Order By Cast(编号 as Numeric)"},
    {"CX无线终端",
        "Select 无线终端.* From 无线终端, 无线基站 Where 无线终端.基站编号 = 无线基站.编号 And 无线基站.计算机 = "
        ":计算机 Order By Cast(无线基站.编号 as Numeric), Cast(无线终端.编号 as Numeric)"},
    {"Delete无线终端", "Delete From 无线终端 Where Not 基站编号 In (Select 编号 From 无线基站)"},
    {"Exists无线基站", "Select 编号 From 无线基站 Where 计算机 = :计算机"},
    {"All台类别", "Select 编号,名称 From 台类别"},
    {"SendMsg站IP", "Select 站IP From 站地址 Where 编号 = :编号"},
    {"UQry_Jz_Delete", "delete from 无线基站 where  编号 = :OLD_编号"},
    {"UQry_Jz_Insert",
        "insert into 无线基站 (编号, 名称, 状态, 计算机 ,串口) values (:编号, :名称, :状态, :计算机, :串口)"},
    {"UQry_Jz_Modify",
        "update 无线基站 set 编号 = :编号, 名称 = :名称, 状态 = :状态, 计算机 = :计算机, 串口 = :串口 where 编号 = "
        ":OLD_编号"},
    {"UQry_Dcj_Delete", " delete from 无线终端 Where 编号 = :OLD_编号 and 基站编号 = :OLD_基站编号"},
    {"UQry_Dcj_Insert",
        "Insert into 无线终端 (编号, 可用状态, 出厂号, 基站编号) values (:编号, :可用状态, :出厂号, :基站编号)"},
    {"UQry_Dcj_Modify",
        "Update 无线终端 set  编号 = :编号, 可用状态 = :可用状态, 出厂号 = :出厂号, 基站编号 = :基站编号 where 编号 = "
        ":OLD_编号 and 基站编号 = :OLD_基站编号"},
};

constexpr const char* kUnknown = "Select 1";

const std::map<std::string, std::string>& catalogue()
{
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> built;
        for (const auto& [key, statement] : kCatalogue)
            built.emplace(FoldSqlKey(utf8ToGbk(key)), utf8ToGbk(statement));
        return built;
    }();
    return table;
}

} // namespace

std::string FoldSqlKey(std::string_view key) { return platform::text::asciiLower(key); }

std::string SqlByName(std::string_view key)
{
    auto found = catalogue().find(FoldSqlKey(key));
    return found == catalogue().end() ? std::string(kUnknown) : found->second;
}

Statement SqlStatementByName(std::string_view key, std::string_view argument)
{
    Statement statement{SqlByName(key), {}};
    std::string folded = FoldSqlKey(key);
    if (folded == FoldSqlKey(utf8ToGbk("CX无线终端")) || folded == FoldSqlKey(utf8ToGbk("Exists无线基站")))
        statement.params.push_back({utf8ToGbk("计算机"), LocalComputerName()});
    else if (folded == FoldSqlKey(utf8ToGbk("SendMsg站IP")))
        statement.params.push_back({utf8ToGbk("编号"), std::string(argument)});
    return statement;
}

} // namespace tavrin::db
