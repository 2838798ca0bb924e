// w_main: the server connection, the database list and the choice of a data file.

#include "database-tool/core/Kernel32.h"
#include "database-tool/core/Statements.h"
#include "database-tool/core/ToolRules.h"
#include "database-tool/gui/w_main.h"

#include "dish-serving/setup-cfg/SetupCfg.h"
#include "dish-serving/setup-cfg/SetupCfgReaders.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/FileDialogs.h"
#include "window-platform/gui/MessageBoxes.h"

namespace ormsby {
namespace {

constexpr const char* kPromptTitle = "系统信息!";
constexpr const char* kErrorTitle = "数据库连接错误!";
constexpr const char* kLogin = "sa";
constexpr const char* kServerDatabase = "Master";

std::string trimmedText(const wp::Control& control) { return wp::trim(control.text()); }

} // namespace

w_main::ConnectInputs w_main::readConnectInputs(Chooser chooser) const
{
    ConnectInputs inputs;
    inputs.server = trimmedText(*sle_servername);
    inputs.type = trimmedText(*ddlb_dbms);
    inputs.password = trimmedText(*sle_code);
    if (chooser == Chooser::Database)
        inputs.chosen = trimmedText(*ddlb_dbs);
    return inputs;
}

bool w_main::inputsComplete(const ConnectInputs& inputs, Chooser chooser)
{
    if (!inputs.server.empty() && !inputs.type.empty() && (chooser == Chooser::Server || !inputs.chosen.empty()))
        return true;
    wp::messageBox(kPromptTitle, "请选择数据库,输入服务器名称及登录密码。", wp::Icon::StopSign);
    if (inputs.type.empty())
        ddlb_dbms->setFocus();
    else if (inputs.server.empty())
        sle_servername->setFocus();
    else
        sle_code->setFocus();
    return false;
}

void w_main::fillProfile(wp::Transaction& transaction, const ConnectInputs& inputs, const std::string& database)
{
    transaction.DBMS = inputs.type;
    transaction.Database = database;
    transaction.UserID = kLogin;
    transaction.DBPass = inputs.password;
    transaction.LogID = kLogin;
    transaction.LogPass = inputs.password;
    transaction.ServerName = inputs.server;
    transaction.DBParm = "appname=,host=";
    transaction.AutoCommit = false;
}

void w_main::cb_connect_clicked()
{
    sle_database->setText("");
    sle_logfile->setText("");
    sle_datafile->setText("");
    const ConnectInputs inputs = readConnectInputs(Chooser::Server);
    if (!inputsComplete(inputs, Chooser::Server) || inputs.type != kDbmsName)
        return;
    tr_sql.disconnect();
    fillProfile(tr_sql, inputs, kServerDatabase);
    if (tr_sql.connect() != 0) {
        cb_connect->setEnabled(true);
        wp::messageBox(kErrorTitle, "连接数据库服务器失败。\n\r错误信息：" + tr_sql.SQLErrText, wp::Icon::StopSign);
        return;
    }
    listServerDatabases();
    if (quillet::setupcfg::exists(std::string(quillet::kSetupFileName)))
        applyPreselection();
    cb_connect->setEnabled(false);
    wp::messageBox(kPromptTitle, "已经连接到数据库服务器。");
}

void w_main::listServerDatabases()
{
    ddlb_dbs->reset();
    ddlb_dbs->addItem("");
    is_name.clear();
    is_file.clear();
    is_log.clear();
    for (CatalogueEntry& entry : listDatabases(tr_sql)) {
        ddlb_dbs->addItem(entry.name);
        is_name.push_back(std::move(entry.name));
        is_file.push_back(std::move(entry.dataFile));
        is_log.push_back(std::move(entry.logFile));
    }
    is_database = kServerDatabase;
    ii_cnt = static_cast<std::int16_t>(is_name.size());
}

void w_main::applyPreselection()
{
    const auto preselection = quillet::setupcfg::readDatabasePreselection(std::string(quillet::kSetupFileName));
    if (!preselection.complete())
        return;
    for (int i = 0; i < ii_cnt; ++i) {
        if (is_name[static_cast<std::size_t>(i)] == preselection.dataBase) {
            ddlb_dbs->setText(preselection.dataBase);
            ddlb_dbs_selectionchanged(ddlb_dbs->currentIndex() + 1);
            return;
        }
    }
    const std::string directory = wp::trim(currentDirectory());
    sle_database->setText(preselection.dataBase);
    sle_datafile->setText(quillet::setupcfg::resolvePreselectedFile(preselection.dataFile, directory));
    sle_logfile->setText(quillet::setupcfg::resolvePreselectedFile(preselection.logFile, directory));
    sle_database->setEnabled(true);
    cb_database->setEnabled(true);
    cb_restore->setEnabled(false);
    cb_backup->setEnabled(false);
}

void w_main::ddlb_dbs_selectionchanged(int /*index*/)
{
    const ConnectInputs inputs = readConnectInputs(Chooser::Database);
    if (!inputsComplete(inputs, Chooser::Database) || inputs.type != kDbmsName)
        return;
    tr_nowbase.disconnect();
    fillProfile(tr_nowbase, inputs, inputs.chosen);
    if (tr_nowbase.connect() != 0) {
        cb_backup->setEnabled(false);
        cb_restore->setEnabled(false);
        cb_database->setEnabled(false);
        wp::messageBox(kErrorTitle, "连接" + inputs.chosen + "数据库失败。\n\r错误信息：" + tr_nowbase.SQLErrText,
            wp::Icon::StopSign);
        return;
    }
    sle_database->setText("");
    sle_datafile->setText("");
    sle_logfile->setText("");
    sle_database->setEnabled(false);
    for (int i = 0; i < ii_cnt; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (is_name[at] == inputs.chosen) {
            sle_database->setText(is_name[at]);
            sle_datafile->setText(is_file[at]);
            sle_logfile->setText(is_log[at]);
            break;
        }
    }
    cb_backup->setEnabled(true);
    cb_restore->setEnabled(true);
    cb_database->setEnabled(false);
    wp::messageBox(kPromptTitle, "已经连接到" + inputs.chosen + "数据库。");
}

void w_main::cb_file_clicked()
{
    if (is_database.empty()) {
        wp::messageBox("系统信息", "没有连接服务器, 不能附加数据库!!!");
        return;
    }
    const std::string saved = currentDirectory();
    std::string path;
    std::string fileName;
    wp::getFileOpenName("选择数据库文件", path, fileName, "MDF", "DB files,*.MDF");
    SetCurrentDirectoryA(saved);
    if (fileName.empty()) {
        for (QWidget* w : std::initializer_list<QWidget*>{sle_database, cb_database, cb_restore, cb_backup})
            w->setEnabled(false);
        return;
    }
    sle_database->setText(databaseNameFromFile(fileName));
    sle_datafile->setText(path);
    sle_logfile->setText(logFileFor(path));
    sle_database->setEnabled(true);
    cb_database->setEnabled(true);
    cb_restore->setEnabled(false);
    cb_backup->setEnabled(false);
}

} // namespace ormsby
