#pragma once

// How the link layer and the helpers speak to the operator: a message box with a
// title and an OK button, and a plain message that carries the application title.
// The GUI installs an implementation that shows them on the main thread; until
// then (and in a headless run) they are written to standard error in UTF-8.
// Texts are GBK.

#include <string_view>

namespace tavrin {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void messageBox(std::string_view text, std::string_view title) = 0;
    virtual void showMessage(std::string_view text) = 0;
};

// The installed sink (standard error when none); null restores the default.
void setMessageSink(MessageSink* sink);
MessageSink& messageSink();

} // namespace tavrin
