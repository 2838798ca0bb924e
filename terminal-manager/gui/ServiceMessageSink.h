#pragma once

// The link layer's and the helpers' messages to the operator, shown through the
// message-box service on the main thread. A message from another thread is handed
// over by the asynchronous post, so the caller never waits for the operator.

#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/link/MessageSink.h"

#include <string>

class QObject;

namespace tavrin::gui {

class ServiceMessageSink final : public MessageSink {
public:
    // mainContext: an object living on the main thread; applicationTitle: GBK.
    ServiceMessageSink(MessageBoxService& boxes, QObject& mainContext, std::string applicationTitle);

    void messageBox(std::string_view text, std::string_view title) override;
    void showMessage(std::string_view text) override;

private:
    void showOnMainThread(MessageBoxRequest request);

    MessageBoxService& m_boxes;
    QObject& m_mainContext;
    std::string m_applicationTitle;
};

} // namespace tavrin::gui
