#include "terminal-manager/gui/TavrinApplication.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/AppExceptionHandler.h"
#include "terminal-manager/gui/GbkText.h"

#include <QWidget>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace tavrin::gui {

TavrinApplication::TavrinApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TavrinApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

void TavrinApplication::reportException(std::exception_ptr error)
{
    auto* app = dynamic_cast<TavrinApplication*>(QCoreApplication::instance());
    if (app && app->m_handler)
        app->m_handler->AppException(error, activeWindowText());
    else
        std::fputs("tavrin: an error escaped an event handler\n", stderr);
}

std::optional<std::string> TavrinApplication::activeWindowText()
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return std::nullopt;
    std::string text = platform::text::cutAtCharacter(toGbk(window->windowTitle()), 254);
    return text.empty() ? gbk("无标题") : text;
}

} // namespace tavrin::gui
