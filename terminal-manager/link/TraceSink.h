#pragma once

// Where trace lines of the link traffic go. The polling thread calls traceLine();
// an implementation for a window must hand the line over to the main thread (an
// ordered asynchronous post) and never touch a form from the calling thread.

#include <atomic>
#include <string>

namespace tavrin {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    // line: GBK, e.g. "0003FCFF TxCom1".
    virtual void traceLine(std::string line) = 0;
    // False while the memo behind the sink is not visible: it would drop the line,
    // so the line is not even made.
    virtual bool accepting() const { return true; }
};

// The memo that receives the trace lines; null while there is none.
extern std::atomic<TraceSink*> TraceMemo;

} // namespace tavrin
