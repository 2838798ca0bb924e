// w_main: attach, detach, backup and restore, each through the action frame.

#include "database-tool/core/BackupSteps.h"
#include "database-tool/core/Kernel32.h"
#include "database-tool/core/Statements.h"
#include "database-tool/core/ToolRules.h"
#include "database-tool/gui/ActionFrame.h"
#include "database-tool/gui/w_main.h"

#include "dish-serving/setup-cfg/SetupCfg.h"
#include "dish-serving/setup-cfg/SetupCfgWriters.h"

#include "platform/text/Gbk.h"
#include "window-platform/core/Files.h"
#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/FileDialogs.h"
#include "window-platform/gui/Pointer.h"

namespace ormsby {
namespace {

FrameInputs frameInputs(const w_main& w)
{
    return {w.is_database, wp::trim(w.sle_database->text()), wp::trim(w.ddlb_dbms->text())};
}

} // namespace

// --- attach ---------------------------------------------------------------------------

bool w_main::attachFilesExist(const AttachFiles& files)
{
    if (files.dataFile.empty() || !wp::fileExists(files.dataFile)) {
        notice("数据库文件不存在, 不能附加数据库!!!");
        return false;
    }
    if (files.logFile.empty() || !wp::fileExists(files.logFile)) {
        notice("数据库日志文件不存在, 不能附加数据库!!!");
        return false;
    }
    return true;
}

bool w_main::attachFilesFree(const std::string& name, const AttachFiles& files)
{
    for (int i = 0; i < ii_cnt; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (is_name[at] == name || is_file[at] == files.dataFile || is_log[at] == files.logFile) {
            notice(frameText(Action::Attach, FrameText::Existence, name));
            return false;
        }
    }
    return true;
}

// What quillet connects with at its next start: the server and password of the
// connection that made the attach, not what the fields hold by now.
void w_main::recordAttach(const std::string& name)
{
    const std::string file(quillet::kSetupFileName);
    if (!quillet::setupcfg::exists(file))
        return;
    quillet::setupcfg::writeAttachRecord(file, {wp::trim(ddlb_dbms->text()), tr_sql.LogPass, name, tr_sql.ServerName});
}

void w_main::cb_database_clicked()
{
    const AttachFiles files{wp::trim(sle_datafile->text()), wp::trim(sle_logfile->text())};
    ActionSteps steps;
    steps.action = Action::Attach;
    steps.inputTests = [&](const std::string&) { return attachFilesExist(files); };
    steps.furtherTests = [&](const std::string& name) { return attachFilesFree(name, files); };
    steps.statement
        = [&](const std::string& name) { return attachDatabase(tr_sql, name, files.dataFile, files.logFile); };
    steps.successUpdates = [&](const std::string& name) {
        is_name.push_back(name);
        is_file.push_back(files.dataFile);
        is_log.push_back(files.logFile);
        ++ii_cnt;
        ddlb_dbs->addItem(name);
        recordAttach(name);
    };
    runActionFrame(steps, frameInputs(*this), tr_sql);
}

// --- detach ---------------------------------------------------------------------------

// The list entry and the arrays' entry of a detached database, found as the server
// finds names (ASCII case ignored), so "SHOP" takes "shop" with it and "shop2" stays.
void w_main::forgetDatabase(const std::string& name)
{
    const int item = ddlb_dbs->findExactItem(name, 1, wp::DropDownListBox::LetterCase::IgnoringAscii);
    if (item > 0)
        ddlb_dbs->deleteItem(item);
    for (int i = 0; i < ii_cnt; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (platform::text::equalsIgnoringAsciiCase(is_name[at], name)) {
            is_name.erase(is_name.begin() + i);
            is_file.erase(is_file.begin() + i);
            is_log.erase(is_log.begin() + i);
            --ii_cnt;
            break;
        }
    }
    sle_database->setText("");
    sle_datafile->setText("");
    sle_logfile->setText("");
}

void w_main::rb_1_clicked()
{
    ActionSteps steps;
    steps.action = Action::Detach;
    steps.prepare = [&](const std::string&) {
        wp::setPointer(wp::Pointer::HourGlass);
        tr_nowbase.disconnect();
        return true;
    };
    steps.statement = [&](const std::string& name) { return detachDatabase(tr_sql, name); };
    steps.cleanUp = [] { wp::setPointer(wp::Pointer::Arrow); };
    steps.successUpdates = [&](const std::string& name) { forgetDatabase(name); };
    runActionFrame(steps, frameInputs(*this), tr_sql);
}

// --- backup ---------------------------------------------------------------------------

void w_main::cb_backup_clicked()
{
    std::string saved;
    std::string path;
    ActionSteps steps;
    steps.action = Action::Backup;
    // An older backup of the same name is not deleted first: the server replaces it
    // only with a complete new one.
    steps.prepare = [&](const std::string& name) {
        wp::setPointer(wp::Pointer::HourGlass);
        saved = currentDirectory();
        if (!enterBackupFolder(saved)) {
            notice("创建备份文件夹失败,不能备份数据库!!!");
            wp::setPointer(wp::Pointer::Arrow);
            return false;
        }
        path = backupPathFor(saved, name, stampOf(m_clock.localNow()));
        return true;
    };
    steps.statement = [&](const std::string& name) { return backupDatabase(tr_sql, name, path); };
    steps.cleanUp = [&] {
        SetCurrentDirectoryA(saved);
        wp::setPointer(wp::Pointer::Arrow);
    };
    runActionFrame(steps, frameInputs(*this), tr_sql);
}

// --- restore --------------------------------------------------------------------------

bool w_main::chooseBackupFile(const std::string& name, std::string& path)
{
    const std::string saved = currentDirectory();
    std::string fileName;
    wp::getFileOpenName("选择数据库的备份文件", path, fileName, "BAK", "BAK files,*.BAK");
    SetCurrentDirectoryA(saved);
    if (!acceptsBackupFileName(fileName) || !wp::fileExists(path))
        return false;
    return confirm(restoreQuestion(fileName, name));
}

void w_main::cb_restore_clicked()
{
    std::string path;
    ActionSteps steps;
    steps.action = Action::Restore;
    steps.prepare = [&](const std::string& name) {
        if (!chooseBackupFile(name, path))
            return false;
        wp::setPointer(wp::Pointer::HourGlass);
        tr_nowbase.disconnect();
        return true;
    };
    steps.statement = [&](const std::string& name) { return restoreDatabase(tr_sql, name, path); };
    steps.cleanUp = [] { wp::setPointer(wp::Pointer::Arrow); };
    runActionFrame(steps, frameInputs(*this), tr_sql);
}

} // namespace ormsby
