#pragma once

#include <exception>

// tavrin's QApplication: every exception that escapes an event handler of the main
// thread ends in the application-wide handler here, and the event loop goes on; no
// exception crosses the loop.

#include <QApplication>

namespace tavrin {
class AppExceptionHandler;
}

namespace tavrin::gui {

class TavrinApplication final : public QApplication {
public:
    TavrinApplication(int& argc, char** argv);

    void setExceptionHandler(AppExceptionHandler* handler) { m_handler = handler; }
    bool notify(QObject* receiver, QEvent* event) override;
    // Hands an error caught in a slot to the handler, as notify() would, without letting
    // it unwind through Qt's signal code (built without unwinding, it would leak there).
    static void reportException(std::exception_ptr error);

    // The GBK text of the active window, or nothing when none is active.
    static std::optional<std::string> activeWindowText();

private:
    AppExceptionHandler* m_handler = nullptr;
};

} // namespace tavrin::gui
