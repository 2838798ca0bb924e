#pragma once

// The relay to the host, as the polling thread uses it: the one relay object is
// created at start and reached through this interface. ProcessRequest works on the
// current terminal of the current port and returns once the first frame of the reply
// (or of the busy text) has been written; the waits inside it take the polling
// thread's message queue.

#include <string>

#include "platform/clock/Clock.h"

namespace tavrin {

class ITransInter {
public:
    virtual ~ITransInter() = default;
    virtual void ProcessRequest() = 0;
    virtual bool RequestDownloadData() = 0;
    // name: the restaurant's name (GBK); now: the local date and time to show.
    virtual bool ReadHotelName(std::string& name, platform::clock::LocalDateTime& now) = 0;
};

} // namespace tavrin
