// ormsby: attaches, detaches, backs up and restores the databases of the local
// database server, in its working directory (SETUP.CFG there, backups in bak/).

#include "database-tool/gui/ormsby.h"
#include "platform/process/Processes.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    platform::process::ignoreBrokenPipes();
    QApplication application(argc, argv);
    ormsby::Application ormsby;
    ormsby.create();
    std::string commandline;
    for (int i = 1; i < argc; ++i)
        commandline += (i > 1 ? " " : "") + std::string(argv[i]);
    ormsby.open(commandline);
    const int result = application.exec();
    ormsby.destroy();
    return result;
}
