#pragma once

// The server of network notices (the main form's MsgServ): one thread that polls
// the listening socket and the open connections, reads one notice from each
// connection, hands it to the handler, answers "OK" and closes. Anyone on the
// network may connect, so every connection is bounded, and the rules of admission
// keep the port open to valid senders while others hold connections without
// sending: at most kMaxConnectionsPerAddress from one remote address and
// kMaxConnections in all, where a new connection over either limit closes the
// oldest open one of that address (or of all) to take its slot, since every open
// connection is one that has not completed its notice; a limit for the first byte
// shorter than the one for the whole notice; and the frame's own limits
// (MessageFrame.h). A connection closed by these rules gets no answer and reaches
// no handler.
//
// A port that another program holds when tavrin starts may be freed later:
// startRetrying() keeps trying to open it, on the server thread, so that the rest
// of the run is served.
//
// Threads: start(), startRetrying() and stop() belong to the owner's thread; the
// handler runs on the server thread, once per notice, and must not wait for the
// owner's thread. isListening() and port() may be asked from any thread.

#include "terminal-manager/net/MessageFrame.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace tavrin {

class MessageServer {
public:
    using Handler = std::function<void(const NetMessage&)>;

    enum class Scope { AllAddresses, LoopbackOnly };

    static constexpr std::size_t kMaxConnections = 256;
    static constexpr std::size_t kMaxConnectionsPerAddress = 128;
    // From accept to the notice's last byte.
    static constexpr double kConnectionTimeLimitMs = 2000;
    // From accept to the first byte: a sender connects to send at once.
    static constexpr double kFirstByteLimitMs = 500;
    // Between two tries to open a port that was taken.
    static constexpr double kListenRetryMs = 2000;

    explicit MessageServer(Handler handler, double connectionTimeLimitMs = kConnectionTimeLimitMs,
        double firstByteLimitMs = kFirstByteLimitMs);
    ~MessageServer();
    MessageServer(const MessageServer&) = delete;
    MessageServer& operator=(const MessageServer&) = delete;

    // Listens on the port (0: a free port of the system's choice) and starts the
    // server thread. False, with the reason in errorString(), when the socket
    // cannot be bound or the thread not started; nothing runs then.
    bool start(std::uint16_t port, Scope scope = Scope::AllAddresses);
    // Opens the port as start() does, before it returns, and starts the server thread;
    // while the port cannot be opened, the thread tries again every retryMs until it
    // can or stop() is called. The first failure is written to the log with its
    // reason, and the opening after it. False, with the reason in errorString(), only
    // when the thread cannot be started.
    bool startRetrying(std::uint16_t port, Scope scope = Scope::AllAddresses, double retryMs = kListenRetryMs);
    // Wakes the thread, joins it and closes every connection. Safe to call twice.
    void stop();

    bool isRunning() const { return m_thread.joinable(); }
    // The port is open and its notices are served.
    bool isListening() const { return m_listening.load(); }
    // The port listened on, once it is open.
    std::uint16_t port() const { return m_port.load(); }
    const std::string& errorString() const { return m_error; }
    // Notices handed to the handler since start (for the owner's statistics).
    std::uint64_t handledCount() const { return m_handled.load(); }

private:
    // Opens the listening socket; the reason when it cannot.
    std::string openListener(std::uint16_t port, Scope scope);
    bool startThread(std::function<void()> body);
    // On the server thread, after a first try that failed: false when stop() came first.
    bool listenWhenFree(std::uint16_t port, Scope scope, double retryMs);
    void run();

    Handler m_handler;
    double m_timeLimitMs;
    double m_firstByteLimitMs;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<std::uint16_t> m_port{0};
    std::atomic<bool> m_listening{false};
    std::string m_error;
    std::atomic<std::uint64_t> m_handled{0};
    std::thread m_thread;
};

} // namespace tavrin
