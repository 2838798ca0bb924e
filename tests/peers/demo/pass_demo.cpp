// The pass window of the demo: runs quillet's start-up in the shop folder (the working
// directory) with the real pass window, has the cashier peer write the sample day, then
// clicks the three view buttons by object name and saves a picture of the window after
// each refresh, printing its path. Before the last view the cashier takes one more order,
// which that refresh shows. Between the views the cook scans one sample dish's barcode
// into the barcode field, and the notice that confirms it is pictured while it is up.
// Last, a second pass window laid out for the smaller 800 x 600 screen pictures its room
// map and its sold-out view. Then it closes the window, which ends the program.
//
//   pass_demo <cashier_peer> <sample.sql> <add_order.sql> <picture folder>

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/startup/Globals.h"
#include "dish-serving/startup/gui/QuilletApplication.h"

#include "window-platform/gui/Environment.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include <iostream>

namespace {

QStringList g_arguments;
quillet::w_cc_main* g_window = nullptr;
int g_failures = 0;

bool runCashier(const QString& script)
{
    QProcess cashier;
    cashier.setProcessChannelMode(QProcess::ForwardedChannels);
    cashier.start(g_arguments[1],
        {QString::fromStdString(quillet::sqlca.ServerName), QString::fromStdString(quillet::sqlca.Database), script});
    cashier.write(QByteArray::fromStdString(quillet::sqlca.LogPass + "\n"));
    cashier.closeWriteChannel();
    const bool ok
        = cashier.waitForFinished(30000) && cashier.exitStatus() == QProcess::NormalExit && cashier.exitCode() == 0;
    if (!ok) {
        std::cerr << "pass_demo: the cashier peer failed on " << script.toStdString() << "\n";
        ++g_failures;
    }
    return ok;
}

void showView(const char* button, const char* picture)
{
    g_window->findChild<wp::RadioButton*>(QString::fromUtf8(button))->click();
    const QString path = QDir(g_arguments[4]).absoluteFilePath(QString::fromUtf8(picture));
    if (!g_window->grab().save(path)) {
        std::cerr << "pass_demo: cannot save " << path.toStdString() << "\n";
        ++g_failures;
        return;
    }
    std::cout << "pass window after " << button << " (" << g_window->st_xx->text() << "): " << path.toStdString()
              << std::endl;
}

// Types the barcode into `sle_tm` key by key, as a scanner does, and ends it with Enter.
// The notice opens modally and closes itself after 2 seconds; it is pictured meanwhile.
void scanBarcode(const QString& barcode, const char* picture)
{
    QTimer::singleShot(500, [picture] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QStringLiteral("w_mess") || !window->isVisible())
                continue;
            const QString path = QDir(g_arguments[4]).absoluteFilePath(QString::fromUtf8(picture));
            if (!window->grab().save(path)) {
                std::cerr << "pass_demo: cannot save " << path.toStdString() << "\n";
                ++g_failures;
                return;
            }
            std::cout << "notice after a scan (" << window->findChild<wp::StaticText*>(QStringLiteral("st_mc"))->text()
                      << "): " << path.toStdString() << std::endl;
            return;
        }
        std::cerr << "pass_demo: no notice after the scan\n";
        ++g_failures;
    });
    wp::SingleLineEdit* field = g_window->sle_tm;
    field->setFocus();
    for (const QChar c : barcode) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
}

// The views whose texts must fit the smaller screen as well: a pass window of its own,
// laid out for 800 x 600 at its open and pictured after its first refresh.
void pictureSmallScreen()
{
    const wp::FixedScreen small{wp::Environment{800, 600}};
    quillet::w_cc_main window;
    window.openWindow();
    window.timer();
    for (const auto& [button, picture] :
        {std::pair{"rb_1", "pass-room-map-800x600.png"}, std::pair{"rb_4", "pass-sold-out-800x600.png"}}) {
        window.findChild<wp::RadioButton*>(QString::fromUtf8(button))->click();
        const QString path = QDir(g_arguments[4]).absoluteFilePath(QString::fromUtf8(picture));
        if (!window.grab().save(path)) {
            std::cerr << "pass_demo: cannot save " << path.toStdString() << "\n";
            ++g_failures;
            continue;
        }
        std::cout << "pass window at 800 x 600 after " << button << ": " << path.toStdString() << std::endl;
    }
    window.hide();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        g_arguments << QString::fromLocal8Bit(argv[i]);
    if (argc != 5) {
        std::cerr << "usage: pass_demo <cashier_peer> <sample.sql> <add_order.sql> <picture folder>\n";
        return 2;
    }
    QDir().mkpath(g_arguments[4]);
    const int result = quillet::runQuillet(argc, argv, [] {
        auto window = std::make_unique<quillet::w_cc_main>();
        g_window = window.get();
        // Once the window is open and start-up has connected: the sample day, then the
        // views after the first refresh (one second after opening).
        QTimer::singleShot(0, g_window, [] { runCashier(g_arguments[2]); });
        QTimer::singleShot(2000, g_window, [] {
            showView("rb_1", "pass-room-map.png");
            showView("rb_2", "pass-room-list.png");
            // 水煮鱼, line 002 of order ...000101: order 101, line 02, dish 45601.
            scanBarcode(QStringLiteral("1010245601"), "pass-notice.png");
            runCashier(g_arguments[3]);
            showView("rb_4", "pass-sold-out.png");
            pictureSmallScreen();
            // The exit button asks for an operator's password; the demo ends the loop.
            QCoreApplication::exit(g_failures ? 1 : 0);
        });
        return window;
    });
    return result != 0 ? result : (g_failures ? 1 : 0);
}
