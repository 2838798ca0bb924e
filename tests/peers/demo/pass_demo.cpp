// The pass window of the demo: runs quillet's start-up in the shop folder (the working
// directory) with the real pass window, has the cashier peer write the sample day, then
// clicks the three view buttons by object name and saves a picture of the window after
// each refresh, printing its path. Before the last view the cashier takes one more order,
// which that refresh shows. Between the views the cook clicks a dish line, clicks back
// into the barcode field and scans one sample dish's barcode, all through the X server
// (xdotool); the notice that confirms it is pictured while it is up, and the pass window
// after it; the same for the dish of the sample's longest name, whose notice is sized for
// it, and then a code that matches no line, whose message box is pictured. Last, a second
// pass window laid out for the smaller 800 x 600 screen pictures its room map and its
// sold-out view. Then it closes the window, which ends the program.
//
//   pass_demo <cashier_peer> <sample.sql> <add_order.sql> <picture folder>

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/startup-gui/QuilletApplication.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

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

// Turns the event loop until `done` holds or `seconds` have passed.
bool waitFor(const std::function<bool()>& done, int seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool xdotool(const QStringList& arguments)
{
    if (QProcess::execute(QStringLiteral("xdotool"), arguments) == 0)
        return true;
    std::cerr << "pass_demo: xdotool " << arguments.join(QLatin1Char(' ')).toStdString() << " failed\n";
    ++g_failures;
    return false;
}

// A click of the pointer through the X server at a point of a control: the window system
// and Qt's hit-testing decide which widget gets it.
void clickAt(QWidget& control, QPoint local)
{
    const QPoint at = control.mapToGlobal(local);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
        QStringLiteral("click"), QStringLiteral("1")});
}

void savePicture(QWidget& window, const char* picture, const std::string& what)
{
    const QString path = QDir(g_arguments[4]).absoluteFilePath(QString::fromUtf8(picture));
    if (!window.grab().save(path)) {
        std::cerr << "pass_demo: cannot save " << path.toStdString() << "\n";
        ++g_failures;
        return;
    }
    std::cout << what << ": " << path.toStdString() << std::endl;
}

// The cook at the pass with mouse and scanner, through the X server: a click on the first
// dish line, a click back into the barcode field, the scanner typing the code and Enter.
// The notice that confirms it is pictured while it is up (it closes itself after 2
// seconds), then the pass window with the line served.
void scanBarcode(const QString& barcode, const char* noticePicture, const char* afterPicture)
{
    const auto noticeSeen = std::make_shared<bool>(false);
    g_window->activateWindow();
    waitFor([] { return g_window->isActiveWindow(); }, 5);
    wp::DataWindow& lines = *g_window->dw_1;
    clickAt(*lines.viewport(), lines.visualRect(lines.model()->index(0, 0)).center());
    if (!waitFor([&lines] { return QApplication::focusWidget() == &lines; }, 5)) {
        std::cerr << "pass_demo: the click on a dish line did not reach it\n";
        ++g_failures;
    }
    wp::SingleLineEdit& field = *g_window->sle_tm;
    clickAt(field, field.rect().center());
    if (!waitFor([&field] { return QApplication::focusWidget() == &field; }, 5)) {
        std::cerr << "pass_demo: the click into the barcode field did not reach it\n";
        ++g_failures;
        return;
    }
    const std::string before = g_window->st_xx->text();
    QTimer::singleShot(700, [noticeSeen, noticePicture] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QStringLiteral("w_mess") || !window->isVisible())
                continue;
            *noticeSeen = true;
            savePicture(*window, noticePicture,
                "notice after a scan (" + window->findChild<wp::StaticText*>(QStringLiteral("st_mc"))->text() + ")");
            return;
        }
    });
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("3"), barcode});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    if (!waitFor([&] { return *noticeSeen && QApplication::activeModalWidget() == nullptr; }, 10)) {
        std::cerr << "pass_demo: no notice after the scan\n";
        ++g_failures;
        return;
    }
    savePicture(
        *g_window, afterPicture, "pass window after the scan (" + before + " -> " + g_window->st_xx->text() + ")");
}

// A code that matches no line, scanned into the barcode field: the message box that says
// so is pictured while it is up and then answered with its default button.
void scanUnknownCode(const QString& barcode, const char* picture)
{
    g_window->activateWindow();
    waitFor([] { return g_window->isActiveWindow(); }, 5);
    wp::SingleLineEdit& field = *g_window->sle_tm;
    clickAt(field, field.rect().center());
    const auto boxSeen = std::make_shared<bool>(false);
    QTimer::singleShot(700, [boxSeen, picture] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *boxSeen = true;
        savePicture(*box, picture, "message box after an unknown code (" + box->text().toStdString() + ")");
        box->defaultButton() ? box->defaultButton()->click() : box->accept();
    });
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("3"), barcode});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    if (!waitFor([&] { return *boxSeen && QApplication::activeModalWidget() == nullptr; }, 10)) {
        std::cerr << "pass_demo: no message box after the unknown code\n";
        ++g_failures;
    }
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
            scanBarcode(QStringLiteral("1010245601"), "pass-notice.png", "pass-after-scan.png");
            // The dish of the longest name, line 003 of the same order: its notice is sized for it.
            scanBarcode(QStringLiteral("1010366601"), "pass-notice-long-name.png", "pass-after-long-scan.png");
            scanUnknownCode(QStringLiteral("9999999999"), "pass-message-box.png");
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
