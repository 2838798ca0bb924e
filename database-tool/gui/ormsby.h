#pragma once

// The application object `ormsby`: it names the application, holds the platform's
// default transaction object (which no script of the tool uses: every statement runs
// on the window's own), and opens the one window w_main. The program ends when that
// window closes.

#include "database-tool/gui/w_main.h"

#include "window-platform/data/Transaction.h"

#include <memory>
#include <string>

namespace ormsby {

class Application {
public:
    void create();
    // Opens w_main as the main window; the command line is not used.
    void open(const std::string& commandline);
    void destroy();

    w_main* mainWindow() const { return m_main.get(); }

private:
    std::unique_ptr<wp::Transaction> m_sqlca;
    std::unique_ptr<w_main> m_main;
};

} // namespace ormsby
