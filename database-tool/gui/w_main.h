#pragma once

// ormsby's one window: connects to the local database server as its administrator,
// lists the server's databases, connects to a chosen one, attaches and detaches
// databases (recording an attach in SETUP.CFG for quillet), and backs them up into the
// backup folder of the working directory and restores them. Every action runs on the
// main thread through the window's two connections: `tr_sql` to the server's "Master",
// `tr_nowbase` to the database chosen in the list.
//
// The control names are the widgets' object names. The handlers are public so that
// the clicks and picks that run them, and tests, reach them alike.

#include "window-platform/data/Transaction.h"
#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DropDownListBox.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"
#include "window-platform/gui/Window.h"

#include "platform/clock/Clock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ormsby {

// The company name the window read when it opened; empty when none is configured.
extern std::string gs_title;

class w_main : public wp::Window {
    Q_OBJECT
public:
    // The backup's stamp comes from `clock`'s local time.
    explicit w_main(platform::clock::Clock& clock = platform::clock::systemClock());

    void open() override;
    void closing() override;
    void wf_create() { }

    void cb_connect_clicked();
    void ddlb_dbs_selectionchanged(int index);
    void cb_file_clicked();
    void cb_database_clicked();
    void rb_1_clicked();
    void cb_backup_clicked();
    void cb_restore_clicked();
    void cb_quit_clicked() { close(); }

    // Instance variables.
    std::string is_database;
    std::vector<std::string> is_name;
    std::vector<std::string> is_file;
    std::vector<std::string> is_log;
    std::int16_t ii_cnt = 0;
    wp::Transaction tr_sql;
    wp::Transaction tr_newbase;
    wp::Transaction tr_nowbase;

    // Controls, in creation order.
    wp::RadioButton* rb_1;
    wp::CommandButton* cb_database;
    wp::ListBox* lb_dir;
    wp::CommandButton* cb_file;
    wp::CommandButton* cb_restore;
    wp::CommandButton* cb_backup;
    wp::StaticText* st_13;
    wp::CommandButton* cb_quit;
    wp::CommandButton* cb_connect;
    wp::DropDownListBox* ddlb_dbs;
    wp::DropDownListBox* ddlb_dbms;
    wp::StaticText* st_1;
    wp::SingleLineEdit* sle_database;
    wp::SingleLineEdit* sle_datafile;
    wp::SingleLineEdit* sle_logfile;
    wp::StaticText* st_2;
    wp::StaticText* st_3;
    wp::StaticText* st_5;
    wp::StaticText* st_6;
    wp::StaticText* st_7;
    wp::SingleLineEdit* sle_servername;
    wp::StaticText* st_8;
    wp::SingleLineEdit* sle_code;
    wp::GroupBox* gb_1;
    wp::GroupBox* gb_2;
    wp::GroupBox* gb_3;

private:
    void setupControls();
    void setupAppearance();
    void setupHandlers();

    // Connection handlers' parts.
    struct ConnectInputs {
        std::string server;
        std::string type;
        std::string password;
        std::string chosen;
    };
    enum class Chooser { Server, Database };
    ConnectInputs readConnectInputs(Chooser chooser) const;
    bool inputsComplete(const ConnectInputs& inputs, Chooser chooser);
    void fillProfile(wp::Transaction& transaction, const ConnectInputs& inputs, const std::string& database);
    void listServerDatabases();
    void applyPreselection();

    // Action parts.
    struct AttachFiles {
        std::string dataFile;
        std::string logFile;
    };
    bool attachFilesExist(const AttachFiles& files);
    bool attachFilesFree(const std::string& name, const AttachFiles& files);
    void recordAttach(const std::string& name);
    void forgetDatabase(const std::string& name);
    bool chooseBackupFile(const std::string& name, std::string& path);

    platform::clock::Clock& m_clock;
};

} // namespace ormsby
