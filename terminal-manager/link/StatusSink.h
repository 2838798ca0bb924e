#pragma once

// The main form's status bar as the polling thread reaches it: an implementation
// hands the text over to the main thread. Nothing is shown while none is set.

#include <string>

namespace tavrin {

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // text: GBK.
    virtual void statusText(int panel, std::string text) = 0;
};

void setStatusSink(StatusSink* sink);
StatusSink* statusSink();

} // namespace tavrin
