#pragma once

// The failures of the base stations' lines as the polling cycle meets them. A line
// that fails keeps failing on every pass over the ports, so each failure goes to the
// assertion log (unit MultCom_Operate, at the caller's location: 451 writes, 488
// reads) once, and again only after the line has worked in the same direction in
// between or the failure has changed: a dead line (hung up) is logged once, though
// both its reads and its writes fail, and a line that stops taking bytes is logged
// once, though its reads still work.
//
// Threads: the polling thread's own (ThreadLines), like the lines it is about.

#include <map>
#include <string>

namespace platform::serial {
class Port;
}

namespace tavrin {

class LineFailures {
public:
    void Failed(const platform::serial::Port& port, const std::string& message, int location);
    // The line did what it was asked at this location (a byte read, a frame taken whole).
    void Worked(const platform::serial::Port& port, int location);
    // The ports are closed: a new port may come to lie where an old one did.
    void ForgetAll();

private:
    struct Logged {
        std::string message;
        int location = 0;
    };
    std::map<const platform::serial::Port*, Logged> m_logged;
};

} // namespace tavrin
