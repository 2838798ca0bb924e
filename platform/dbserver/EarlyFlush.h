#pragma once

// A flush of a new file begun on a thread of its own while the writer goes on with
// the file (checks it, marks it), so that the writer's own flush before the rename
// finds little left to wait for: the disk writes while the processor works. It does
// not make the file durable by itself; the writer's flush afterwards does.
//
// The file's descriptor is opened when the flush begins and closed when the object
// goes: a writer that opens the file in SQLite meanwhile must close that handle
// first, since closing a descriptor of a file drops every fcntl lock of the process
// on it. Internal to the server.
//
// Threads: made and destroyed on the writer's thread; the flush runs on its own.

#include <string>
#include <thread>

namespace platform::dbserver {

class EarlyFlush {
public:
    explicit EarlyFlush(const std::string& path);
    ~EarlyFlush();
    EarlyFlush(const EarlyFlush&) = delete;
    EarlyFlush& operator=(const EarlyFlush&) = delete;

private:
    int m_fd = -1;
    std::thread m_thread;
};

} // namespace platform::dbserver
