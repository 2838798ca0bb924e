#pragma once

// A base station and its ordering terminals on the far side of a pseudo-terminal
// pair, for tests, the demo and benchmarks. The program under test opens the
// slave side (devicePath(), or "ComN" through a port map written with
// writePortMap()); the peer works the master side on a thread of its own.
//
// Every frame the peer receives is recorded. Each terminal number answers by its
// script (TerminalScript): the idle answer to a poll, its queued request packets
// one by one (the next after each acknowledgement, the same again after a NAK),
// an acknowledgement of every data frame and bare command sent to it, the test
// frame echoed back; or a NAK to everything, or silence. A terminal without a
// script is silent. raw() sends any bytes, hangUp() closes the master side.
// stopTakingBytes() makes the line take no byte from the program (its output is
// suspended, as when the far side stops reading and the buffers are full), until
// takeBytesAgain().
//
// Terminals may also take a menu-data download (DownloadScript): they acknowledge
// the download notice and the end frame (or not), keep every record broadcast to
// FE by category and record number, and answer the polls after a record by script
// (confirm 00 T ~T 01 FE FF, or for the first n polls of each record a NAK, type
// 33, the idle answer, silence or a broken frame). stallBeforeRecord() stops the line
// taking bytes at a chosen record of a download for a while.
//
// The line can be paced (setLine): the peer then takes each received byte as
// arriving one byte time after the one before, answers a frame only once it would
// have crossed the line plus the confirm delay, and sends its answer byte by byte
// at the line's speed.
//
// The peer builds its frames with its own few lines of code, not the program's
// codec, so a fault there is not mirrored here. Times are real time.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace peers {

// Frame helpers of the peer (00 T ~T K ~K N data check FF and the short forms).
std::string pollFrame(std::uint8_t T); // 00 T ~T FF, also the idle answer
std::string bareFrame(std::uint8_t T, std::uint8_t K); // 00 T ~T K ~K FF
std::string dataFrame(std::uint8_t T, std::uint8_t K, std::string_view data);
// A request cut into packets: each frame's data is count, number, then a piece
// of at most packetBytes bytes of the payload.
std::vector<std::string> requestPackets(
    std::uint8_t T, std::uint8_t K, std::string_view payload, std::size_t packetBytes = 50);
std::string hex(std::string_view bytes); // "0003FCFF"

enum class TerminalMode { Answer, Nak, Silent };

// What a download terminal answers to the failing polls of a record.
enum class PollFailure { Nak, StorageError, Idle, Silence, Broken };

struct DownloadScript {
    bool ackNotice = true;
    bool ackEnd = true;
    // The first failPolls polls after each record fail with failure (a number of
    // 10 or more makes the terminal drop out at its first record).
    int failPolls = 0;
    PollFailure failure = PollFailure::Nak;
    // Only records of this category index fail (0: every category).
    int failCategory = 0;
};

// What a download terminal holds: per category index, the record texts by record
// number (from 1), and the record count the frames carried.
struct DownloadedCategory {
    int count = 0;
    std::map<int, std::string> records;
};

struct TerminalScript {
    TerminalMode mode = TerminalMode::Answer;
    // Request packets still to send, front first (complete frames).
    std::deque<std::string> requests;
    // Answer the test frame (type 85) by echoing it.
    bool echoTests = true;
};

class BaseStationPeer {
public:
    BaseStationPeer();
    ~BaseStationPeer();
    BaseStationPeer(const BaseStationPeer&) = delete;
    BaseStationPeer& operator=(const BaseStationPeer&) = delete;

    // The slave side, e.g. /dev/pts/7.
    const std::string& devicePath() const { return m_devicePath; }
    // Writes "<portName>=<devicePath>" into folder/serial-ports.map (replacing the file).
    bool writePortMap(const std::string& folder, const std::string& portName) const;

    // Scripts (creating the terminal with the defaults when new).
    void setTerminal(std::uint8_t T, TerminalScript script);
    void setMode(std::uint8_t T, TerminalMode mode);
    void queueRequest(std::uint8_t T, std::uint8_t K, std::string_view payload, std::size_t packetBytes = 50);
    // Called for every frame received, before the script answers; its bytes (if
    // any) are sent instead of the script's answer.
    using Responder = std::function<std::string(const std::string& frame)>;
    void setResponder(Responder responder);
    // Makes the terminal take downloads by this script (creating it when new).
    void setDownload(std::uint8_t T, DownloadScript script);
    // Paces the line: baud at 10 bits a byte (0: unpaced), and the delay before an
    // answer once its frame has crossed the line.
    void setLine(int baud, double confirmDelayMs);

    void raw(std::string_view bytes);
    void hangUp();
    void stopTakingBytes();
    void takeBytesAgain();
    // During a download: as the peer confirms a poll for record - 1 of the category
    // (record 2 or later; with one download terminal, right before the record goes
    // out), the line stops taking bytes for ms, then takes them again.
    void stallBeforeRecord(int category, int record, double ms);
    // Blocks until that stall has begun (true) or timeoutMs passed.
    bool waitForStall(int timeoutMs) const;

    // Observation.
    std::vector<std::string> frames() const;
    std::string bytesReceived() const;
    // What the download terminal T has taken so far, by category index.
    std::map<int, DownloadedCategory> downloaded(std::uint8_t T) const;
    // How often T got the download notice and the end frame.
    int noticesTo(std::uint8_t T) const;
    int endFramesTo(std::uint8_t T) const;
    // Blocks until at least count frames have been received or timeoutMs passed.
    bool waitForFrames(std::size_t count, int timeoutMs) const;
    // Blocks until at least count bytes have been received or timeoutMs passed.
    bool waitForBytes(std::size_t count, int timeoutMs) const;

private:
    void run();
    void onByte(char byte);
    std::string answer(const std::string& frame);
    void writeAll(std::string_view bytes);
    // Empty when the frame is none of the download's.
    std::optional<std::string> downloadAnswer(const std::string& frame);
    void takeRecord(const std::string& frame);
    // Paced sending: the reply's bytes queued at their times on the line.
    void schedule(const std::string& reply, double frameEndMs);
    double nowMs() const;
    int sendDueBytes();
    // Starts the scheduled stall if the confirm just given is its cue; under m_mutex.
    void startStallOnCue();
    // Ends a stall whose time is up; the ppoll time-out until then (negative: none).
    double serviceStall();

    struct DownloadTerminal {
        DownloadScript script;
        std::map<int, DownloadedCategory> categories;
        int notices = 0;
        int endFrames = 0;
        int pollsOfRecord = 0;
    };
    struct Outgoing {
        double atMs;
        char byte;
    };
    struct Stall {
        int category = 0;
        int record = 0;
        double ms = 0;
        bool started = false;
        bool over = false;
        double endMs = 0;
    };

    int m_master = -1;
    int m_slave = -1;
    int m_stopPipe[2] = {-1, -1};
    std::string m_devicePath;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::uint8_t, TerminalScript> m_terminals;
    std::map<std::uint8_t, DownloadTerminal> m_downloads;
    int m_recordCategory = 0;
    int m_recordNumber = 0;
    double m_byteMs = 0;
    double m_confirmDelayMs = 0;
    double m_lineInFreeMs = 0;
    double m_lineOutFreeMs = 0;
    std::deque<Outgoing> m_outgoing;
    std::optional<Stall> m_stall;
    Responder m_responder;
    std::string m_collecting;
    std::string m_bytes;
    std::vector<std::string> m_frames;
    std::mutex m_writeMutex;
};

} // namespace peers
