#include "tests/peers/basestation/BaseStationPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace peers {
namespace {

char b(unsigned value) { return static_cast<char>(static_cast<unsigned char>(value)); }
unsigned u(char c) { return static_cast<unsigned char>(c); }

} // namespace

std::string pollFrame(std::uint8_t T) { return {'\0', b(T), b(255u - T), '\xFF'}; }

std::string bareFrame(std::uint8_t T, std::uint8_t K) { return {'\0', b(T), b(255u - T), b(K), b(255u - K), '\xFF'}; }

std::string dataFrame(std::uint8_t T, std::uint8_t K, std::string_view data)
{
    std::string frame{'\0', b(T), b(255u - T), b(K), b(255u - K), b(static_cast<unsigned>(data.size()))};
    unsigned sum = 0;
    for (char c : data)
        sum += u(c);
    frame.append(data);
    frame += b(sum % 128 + 1);
    frame += '\xFF';
    return frame;
}

std::vector<std::string> requestPackets(
    std::uint8_t T, std::uint8_t K, std::string_view payload, std::size_t packetBytes)
{
    std::vector<std::string> pieces;
    for (size_t at = 0; at < payload.size() || pieces.empty(); at += packetBytes)
        pieces.emplace_back(payload.substr(at, packetBytes));
    std::vector<std::string> frames;
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string data{b(static_cast<unsigned>(pieces.size())), b(static_cast<unsigned>(i + 1))};
        frames.push_back(dataFrame(T, K, data + pieces[i]));
    }
    return frames;
}

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        out += digits[u(c) >> 4];
        out += digits[u(c) & 15];
    }
    return out;
}

BaseStationPeer::BaseStationPeer()
{
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // A program the test starts must not hold the master open: its close is the hang-up.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // Raw from the start, so nothing the peer sends is echoed or translated
    // before the program has opened the line.
    termios t{};
    ::tcgetattr(m_slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_slave, TCSANOW, &t);
    m_devicePath = ::ttyname(m_slave);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_thread = std::thread([this] { run(); });
}

BaseStationPeer::~BaseStationPeer()
{
    hangUp();
    ::close(m_slave);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

void BaseStationPeer::hangUp()
{
    if (m_thread.joinable()) {
        char stop = 1;
        (void)::write(m_stopPipe[1], &stop, 1);
        m_thread.join();
    }
    std::lock_guard guard(m_writeMutex);
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

bool BaseStationPeer::writePortMap(const std::string& folder, const std::string& portName) const
{
    std::ofstream out(folder + "/serial-ports.map", std::ios::binary | std::ios::trunc);
    out << portName << "=" << m_devicePath << "\n";
    return static_cast<bool>(out);
}

void BaseStationPeer::setTerminal(std::uint8_t T, TerminalScript script)
{
    std::lock_guard guard(m_mutex);
    m_terminals[T] = std::move(script);
}

void BaseStationPeer::setMode(std::uint8_t T, TerminalMode mode)
{
    std::lock_guard guard(m_mutex);
    m_terminals[T].mode = mode;
}

void BaseStationPeer::queueRequest(std::uint8_t T, std::uint8_t K, std::string_view payload, std::size_t packetBytes)
{
    std::lock_guard guard(m_mutex);
    for (std::string& frame : requestPackets(T, K, payload, packetBytes))
        m_terminals[T].requests.push_back(std::move(frame));
}

void BaseStationPeer::setResponder(Responder responder)
{
    std::lock_guard guard(m_mutex);
    m_responder = std::move(responder);
}

void BaseStationPeer::writeAll(std::string_view bytes)
{
    std::lock_guard guard(m_writeMutex);
    size_t done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

void BaseStationPeer::raw(std::string_view bytes) { writeAll(bytes); }

// The slave's output suspended: the program's writes take nothing and poll() reports
// no room, as on a line whose far side has stopped reading.
void BaseStationPeer::stopTakingBytes() { ::tcflow(m_slave, TCOOFF); }

void BaseStationPeer::takeBytesAgain() { ::tcflow(m_slave, TCOON); }

void BaseStationPeer::stallBeforeRecord(int category, int record, double ms)
{
    std::lock_guard guard(m_mutex);
    m_stall = Stall{category, record, ms};
}

bool BaseStationPeer::waitForStall(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_stall && m_stall->started; });
}

void BaseStationPeer::startStallOnCue()
{
    if (!m_stall || m_stall->started || m_recordCategory != m_stall->category || m_recordNumber != m_stall->record - 1)
        return;
    // Before the confirm goes out: the record the program sends next finds no room.
    stopTakingBytes();
    m_stall->started = true;
    m_stall->endMs = nowMs() + m_stall->ms;
}

double BaseStationPeer::serviceStall()
{
    std::lock_guard guard(m_mutex);
    if (!m_stall || !m_stall->started || m_stall->over)
        return -1;
    double left = m_stall->endMs - nowMs();
    if (left > 0)
        return left;
    takeBytesAgain();
    m_stall->over = true;
    return -1;
}

void BaseStationPeer::run()
{
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        timespec wait{};
        timespec* timeout = nullptr;
        double ms = serviceStall();
        {
            std::lock_guard guard(m_mutex);
            if (!m_outgoing.empty()) {
                double due = std::max(0.0, m_outgoing.front().atMs - nowMs());
                ms = ms < 0 ? due : std::min(ms, due);
            }
        }
        if (ms >= 0) {
            wait.tv_sec = static_cast<time_t>(ms / 1000);
            wait.tv_nsec = static_cast<long>(std::fmod(ms, 1000.0) * 1e6);
            timeout = &wait;
        }
        int rc = ::ppoll(fds, 2, timeout, nullptr);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0 || fds[1].revents)
            return;
        sendDueBytes();
        if (rc == 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[512];
        ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                onByte(buffer[i]);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            // No slave open (EIO): wait for the program to open the line again.
            pollfd stop{m_stopPipe[0], POLLIN, 0};
            if (::poll(&stop, 1, 20) > 0)
                return;
        }
    }
}

double BaseStationPeer::nowMs() const
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

int BaseStationPeer::sendDueBytes()
{
    std::string due;
    {
        std::lock_guard guard(m_mutex);
        double now = nowMs();
        while (!m_outgoing.empty() && m_outgoing.front().atMs <= now) {
            due += m_outgoing.front().byte;
            m_outgoing.pop_front();
        }
    }
    if (!due.empty())
        writeAll(due);
    return static_cast<int>(due.size());
}

void BaseStationPeer::schedule(const std::string& reply, double frameEndMs)
{
    double at = std::max(frameEndMs + m_confirmDelayMs, m_lineOutFreeMs);
    for (char c : reply) {
        at += m_byteMs;
        m_outgoing.push_back({at, c});
    }
    m_lineOutFreeMs = at;
}

void BaseStationPeer::setLine(int baud, double confirmDelayMs)
{
    std::lock_guard guard(m_mutex);
    m_byteMs = baud > 0 ? 10.0 * 1000.0 / baud : 0;
    m_confirmDelayMs = confirmDelayMs;
}

void BaseStationPeer::setDownload(std::uint8_t T, DownloadScript script)
{
    std::lock_guard guard(m_mutex);
    m_downloads[T].script = script;
    m_terminals[T];
}

std::map<int, DownloadedCategory> BaseStationPeer::downloaded(std::uint8_t T) const
{
    std::lock_guard guard(m_mutex);
    auto found = m_downloads.find(T);
    return found == m_downloads.end() ? std::map<int, DownloadedCategory>() : found->second.categories;
}

int BaseStationPeer::noticesTo(std::uint8_t T) const
{
    std::lock_guard guard(m_mutex);
    auto found = m_downloads.find(T);
    return found == m_downloads.end() ? 0 : found->second.notices;
}

int BaseStationPeer::endFramesTo(std::uint8_t T) const
{
    std::lock_guard guard(m_mutex);
    auto found = m_downloads.find(T);
    return found == m_downloads.end() ? 0 : found->second.endFrames;
}

void BaseStationPeer::takeRecord(const std::string& frame)
{
    // 00 FE 01 K ~K N count(2) number(2) text check FF
    if (frame.size() < 12)
        return;
    int category = static_cast<int>(u(frame[3])) - 1;
    int count = static_cast<int>(u(frame[6]) - 1 + (u(frame[7]) - 1) * 200);
    int number = static_cast<int>(u(frame[8]) - 1 + (u(frame[9]) - 1) * 200);
    if (category != m_recordCategory || number != m_recordNumber) {
        for (auto& [T, terminal] : m_downloads)
            terminal.pollsOfRecord = 0;
    }
    m_recordCategory = category;
    m_recordNumber = number;
    std::string text = frame.substr(10, frame.size() - 12);
    for (auto& [T, terminal] : m_downloads) {
        DownloadedCategory& kept = terminal.categories[category];
        kept.count = count;
        kept.records[number] = text;
    }
}

std::optional<std::string> BaseStationPeer::downloadAnswer(const std::string& frame)
{
    auto T = static_cast<std::uint8_t>(frame[1]);
    auto found = m_downloads.find(T);
    if (found == m_downloads.end())
        return std::nullopt;
    DownloadTerminal& terminal = found->second;
    unsigned K = frame.size() == 6 ? u(frame[3]) : 0;
    if (K == 35) {
        ++terminal.notices;
        return terminal.script.ackNotice ? bareFrame(T, 1) : std::string();
    }
    if (K == 4) {
        ++terminal.endFrames;
        return terminal.script.ackEnd ? bareFrame(T, 1) : std::string();
    }
    if (frame.size() != 4 || m_recordNumber == 0)
        return std::nullopt;
    const DownloadScript& script = terminal.script;
    bool failing = ++terminal.pollsOfRecord <= script.failPolls
        && (script.failCategory == 0 || script.failCategory == m_recordCategory);
    if (!failing) {
        startStallOnCue();
        return bareFrame(T, 1);
    }
    switch (script.failure) {
    case PollFailure::Nak:
        return bareFrame(T, 2);
    case PollFailure::StorageError:
        return bareFrame(T, 33);
    case PollFailure::Idle:
        return pollFrame(T);
    case PollFailure::Silence:
        return std::string();
    case PollFailure::Broken:
        return std::string{'\0', b(T), b(0x12), '\x01', '\xFF'};
    }
    return std::string();
}

void BaseStationPeer::onByte(char byte)
{
    std::string reply;
    bool paced = false;
    {
        std::lock_guard guard(m_mutex);
        m_bytes += byte;
        paced = m_byteMs > 0 || m_confirmDelayMs > 0;
        if (paced)
            m_lineInFreeMs = std::max(nowMs(), m_lineInFreeMs) + m_byteMs;
        if (byte == '\0') {
            m_collecting.assign(1, '\0');
        } else if (!m_collecting.empty()) {
            m_collecting += byte;
            if (byte == '\xFF') {
                m_frames.push_back(m_collecting);
                reply = m_responder ? m_responder(m_collecting) : std::string();
                if (reply.empty())
                    reply = answer(m_collecting);
                m_collecting.clear();
                if (paced && !reply.empty()) {
                    schedule(reply, m_lineInFreeMs);
                    reply.clear();
                }
            }
        }
    }
    m_changed.notify_all();
    if (!reply.empty())
        writeAll(reply);
}

std::string BaseStationPeer::answer(const std::string& frame)
{
    if (frame.size() < 4)
        return {};
    auto T = static_cast<std::uint8_t>(frame[1]);
    if (T == 0xFE) {
        takeRecord(frame);
        return {};
    }
    if (std::optional<std::string> reply = downloadAnswer(frame))
        return *reply;
    auto found = m_terminals.find(T);
    if (found == m_terminals.end())
        return {};
    TerminalScript& terminal = found->second;
    if (terminal.mode == TerminalMode::Silent)
        return {};
    if (terminal.mode == TerminalMode::Nak)
        return bareFrame(T, 2);
    bool isPoll = frame.size() == 4;
    unsigned K = frame.size() > 4 ? u(frame[3]) : 0;
    bool bare = frame.size() == 6;
    if (isPoll || (bare && K == 3))
        return terminal.requests.empty() ? pollFrame(T) : terminal.requests.front();
    if (bare && K == 1) { // our packet was acknowledged
        if (!terminal.requests.empty())
            terminal.requests.pop_front();
        return terminal.requests.empty() ? std::string() : terminal.requests.front();
    }
    if (bare && K == 2) // send our packet again
        return terminal.requests.empty() ? std::string() : terminal.requests.front();
    if (K == 85 && terminal.echoTests)
        return frame;
    // A data frame for us answers the request whose last packet went out.
    if (!bare && !terminal.requests.empty()) {
        const std::string& sent = terminal.requests.front();
        if (sent.size() > 7 && sent[6] == sent[7])
            terminal.requests.pop_front();
    }
    return bareFrame(T, 1);
}

std::vector<std::string> BaseStationPeer::frames() const
{
    std::lock_guard guard(m_mutex);
    return m_frames;
}

std::string BaseStationPeer::bytesReceived() const
{
    std::lock_guard guard(m_mutex);
    return m_bytes;
}

bool BaseStationPeer::waitForFrames(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_frames.size() >= count; });
}

bool BaseStationPeer::waitForBytes(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_bytes.size() >= count; });
}

} // namespace peers
