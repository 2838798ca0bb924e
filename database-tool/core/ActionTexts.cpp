#include "database-tool/core/ActionTexts.h"

#include "database-tool/core/ToolRules.h"

namespace ormsby {
namespace {

// A text around the name: before + name + after, or `before` alone when it names none.
struct Piece {
    std::string_view before;
    std::string_view after = {};
    bool named = true;
};
constexpr Piece unnamed(std::string_view text) { return {text, {}, false}; }

struct Row {
    Action action;
    Piece notConnected, wrongName, existence, question, failure, success;
};

constexpr std::string_view kDetachQuestion = "警告：分离数据库会影响相关的应用程序不能正常运行!!!\r\r"
                                             "建议：分离数据库前最好先做一备份。\r\r确实需要分离当前数据库吗？";
constexpr std::string_view kRestoreQuestion = "警告：恢复数据库会覆盖当前数据库的全部内容!!!\r\r"
                                              "建议：恢复数据库前最好先做一备份。\r\r确实需要恢复数据库吗？";

constexpr Row kRows[] = {
    {Action::Attach, unnamed("没有连接服务器, 不能附加数据库!!!"), unnamed("数据库名称不正确, 不能附加数据库!!!"),
        {"名称为", "的数据库已经存在, 不能重复附加数据库!!!"}, {"确实需要附加名称为", "的数据库吗？"},
        {"数据库 ", " 附加失败!!!"}, {"名称为", "的数据库已经附加成功!!!"}},
    {Action::Detach, unnamed("没有连接服务器, 不能分离数据库!!!"), unnamed("数据库名称不正确, 不能分离数据库!!!"),
        {"名称为", "的数据库不存在, 不能分离数据库!!!"}, unnamed(kDetachQuestion), {"分离数据库", "失败!!!"},
        {"名称为", "的数据库已经分离完毕!!!"}},
    {Action::Backup, unnamed("没有连接服务器, 不能备份数据库!!!"), unnamed("数据库名称不正确, 不能备份数据库!!!"),
        {"名称为", "的数据库不存在, 不能备份数据库!!!"}, {"确实需要备份名称为", "的数据库吗？"},
        {"数据库", "备份失败!!!"}, {"名称为", "的数据库已经备份完毕!!!"}},
    {Action::Restore, unnamed("没有连接服务器, 不能恢复数据库!!!"), unnamed("数据库名称不正确, 不能恢复数据库!!!"),
        {"名称为", "的数据库不存在, 不能恢复数据库!!!"}, unnamed(kRestoreQuestion), {"数据库", "恢复失败!!!"},
        {"名称为", "的数据库已经成功恢复!!!"}},
};

const Piece& pieceOf(const Row& row, FrameText text)
{
    switch (text) {
    case FrameText::NotConnected:
        return row.notConnected;
    case FrameText::WrongName:
        return row.wrongName;
    case FrameText::Existence:
        return row.existence;
    case FrameText::Question:
        return row.question;
    case FrameText::Failure:
        return row.failure;
    case FrameText::Success:
        break;
    }
    return row.success;
}

std::string_view actionName(Action action)
{
    switch (action) {
    case Action::Attach:
        return "attach";
    case Action::Detach:
        return "detach";
    case Action::Backup:
        return "backup";
    case Action::Restore:
        break;
    }
    return "restore";
}

std::string oneLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return line;
}

} // namespace

ExistenceRefusal existenceRefusalOf(Action action)
{
    return action == Action::Attach ? ExistenceRefusal::WhenPresent : ExistenceRefusal::WhenMissing;
}

bool nameRefused(Action action, std::string_view name)
{
    if (name.empty())
        return true;
    if (action == Action::Detach)
        return isSystemDatabaseName(name);
    if (action == Action::Backup)
        return !isBackupableName(name);
    return false;
}

std::string frameText(Action action, FrameText text, std::string_view name)
{
    for (const Row& row : kRows) {
        if (row.action != action)
            continue;
        const Piece& piece = pieceOf(row, text);
        if (!piece.named)
            return std::string(piece.before);
        return std::string(piece.before) + std::string(name) + std::string(piece.after);
    }
    return {};
}

std::string failureReport(Action action, std::string_view name, std::string_view serverText)
{
    return "ormsby: " + std::string(actionName(action)) + " of database \"" + oneLine(name)
        + "\" failed: " + (serverText.empty() ? std::string("the server gave no reason") : oneLine(serverText));
}

} // namespace ormsby
