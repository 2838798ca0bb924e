#include "terminal-manager/gui/ServiceMessageSink.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace tavrin::gui {

ServiceMessageSink::ServiceMessageSink(MessageBoxService& boxes, QObject& mainContext, std::string applicationTitle)
    : m_boxes(boxes)
    , m_mainContext(mainContext)
    , m_applicationTitle(std::move(applicationTitle))
{
}

void ServiceMessageSink::messageBox(std::string_view text, std::string_view title)
{
    showOnMainThread({MessageBoxIcon::Information, std::string(title), std::string(text)});
}

void ServiceMessageSink::showMessage(std::string_view text)
{
    showOnMainThread({MessageBoxIcon::Information, m_applicationTitle, std::string(text)});
}

void ServiceMessageSink::showOnMainThread(MessageBoxRequest request)
{
    if (QThread::currentThread() == m_mainContext.thread()) {
        m_boxes.show(request);
        return;
    }
    QMetaObject::invokeMethod(
        &m_mainContext, [this, request = std::move(request)] { m_boxes.show(request); }, Qt::QueuedConnection);
}

} // namespace tavrin::gui
