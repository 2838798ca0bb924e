// The demo's run of ormsby: an instance of the embedded server of its own, the shipped
// database copied to dat/ of a working directory with a SETUP.CFG that names the
// company and the database to attach; w_main is shown, and answered by script as a
// user would: connect, attach the prefilled database, choose it, back it up. Prints
// every box, the backup file and the path of a picture of the window.
//
//   ormsby_demo BUILD_DIR PICTURE.png

#include "database-tool/gui/w_main.h"

#include "platform/dbserver/Instance.h"
#include "platform/dbserver/LogFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "window-platform/gui/MessageBoxes.h"

#include <QApplication>
#include <QPixmap>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Prints each box as it is shown, then answers as scripted.
class PrintedBoxes : public wp::ScriptedMessageBoxes {
public:
    int show(const wp::MessageBoxRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text) {
            if (c == '\r')
                c = ' ';
        }
        std::printf("box [%s] %s\n", request.title.c_str(), text.c_str());
        std::fflush(stdout);
        return ScriptedMessageBoxes::show(request);
    }
};

void settle() { QApplication::processEvents(); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ormsby_demo BUILD_DIR PICTURE.png\n");
        return 2;
    }
    const fs::path build = fs::absolute(argv[1]);
    const std::string picture = fs::absolute(argv[2]).string();
    // Under the temporary folder the user gives ($TMPDIR), else /tmp.
    std::string pattern = (std::filesystem::temp_directory_path() / "ormsby-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    const fs::path work = root / "work";
    fs::create_directories(work / "dat");
    fs::copy_file(build / "dat/sydat_Data.MDF", work / "dat/haowei_Data.MDF");
    fs::copy_file(build / "dat/sydat_Log.LDF", work / "dat/haowei_Log.LDF");
    std::ofstream(work / "SETUP.CFG", std::ios::binary) << platform::text::utf8ToGbk(
        "[SYSTEM]\r\nGSMC=好味餐厅\r\nNet_Loc=0\r\n[NETDB]\r\nDataBase=kv_cydat\r\n"
        "[DATABASE]\r\nDataBase=haowei\r\nDataFile=dat\\haowei_Data.MDF\r\nLogFile=dat\\haowei_Log.LDF\r\n");

    // A password of this run's own: none is built in.
    const std::string password = platform::dbserver::newIdentifier().substr(0, 12);
    ::setenv("DBSERVER_ROOT", (root / "dbserver").c_str(), 1);
    if (!platform::dbserver::Instance::initialise((root / "dbserver").string(), "KORVENT", password).ok())
        return 1;
    if (::chdir(work.c_str()) != 0)
        return 1;

    QApplication application(argc, argv);
    PrintedBoxes boxes;
    platform::clock::FakeClock clock(1000.0, {2024, 1, 5, 8, 3, 9});
    ormsby::w_main w(clock);
    w.openWindow();
    settle();
    std::printf("window: %s\n", w.title().c_str());

    w.sle_servername->setText(platform::dbserver::Instance::serverName("KORVENT"));
    w.sle_code->setText(password);
    w.cb_connect->click();
    std::printf("prefilled: %s | %s | %s\n", w.sle_database->text().c_str(), w.sle_datafile->text().c_str(),
        w.sle_logfile->text().c_str());
    boxes.answer(1);
    w.cb_database->click();
    w.ddlb_dbs->setText("haowei");
    w.ddlb_dbs_selectionchanged(w.ddlb_dbs->currentIndex() + 1);
    boxes.answer(1);
    w.cb_backup->click();
    for (const auto& entry : fs::directory_iterator(work / "bak"))
        std::printf(
            "backup file: %s (%ju bytes)\n", entry.path().c_str(), static_cast<std::uintmax_t>(entry.file_size()));
    const std::string cfg = (work / "SETUP.CFG").string();
    std::printf("SETUP.CFG now records: Net_Loc=%s, NETDB DataBase=%s, ServerName=%s\n",
        platform::ini::utf8::readString(cfg, "SYSTEM", "Net_Loc", "").c_str(),
        platform::ini::utf8::readString(cfg, "NETDB", "DataBase", "").c_str(),
        platform::ini::utf8::readString(cfg, "NETDB", "ServerName", "").c_str());
    settle();
    fs::create_directories(fs::path(picture).parent_path());
    const bool saved = w.grab().save(QString::fromStdString(picture), "PNG");
    w.close();
    fs::remove_all(root);
    if (!saved)
        return 1;
    std::printf("main window picture: %s\n", picture.c_str());
    return 0;
}
