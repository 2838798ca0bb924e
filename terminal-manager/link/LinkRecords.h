#pragma once

// The records the whole link layer works on: one TDcjXx per ordering terminal,
// one TMComDcj per base station (its serial port and its terminals), and the small
// records beside them. The one table that holds them, and who may touch what from
// which thread, is TerminalTable. All texts are GBK byte strings.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::serial {
class Port;
}

namespace tavrin {

// An open serial port; empty (the "0 handle") when opening failed.
using PortHandle = std::shared_ptr<platform::serial::Port>;

using TIntArr = std::vector<std::int32_t>;

struct TDcjXx {
    std::string No; // three digits, e.g. "001"; see TerminalNumber()
    std::string WaiterCode;
    std::string WaiterName;
    char LoginState = '0';
    std::vector<std::string> Packets;
    std::int32_t PacketIndex = 0;
    std::uint8_t LastType = 0;
    std::uint8_t RequestType = 0; // 0 after a plain poll, 253 after a message-waiting poll
    std::int32_t QueuedCount = 0;
    double StateTime = 0;
    double RequestTime = 0;
    std::string RequestKey;
    std::string RequestLine;
    std::vector<std::string> QueuedFrames;
    std::int32_t RecordLength = 0;
};

struct TMComDcj {
    PortHandle Handle;
    std::uint8_t LinkState = 0; // 0 polled / collecting a request, 1 waiting for an acknowledgement
    std::int32_t TerminalIndex = 0;
    std::string PortName; // as the station list gives it, e.g. "Com1"
    std::vector<TDcjXx> Terminals;
    std::string RxBuffer;
    std::string Payload;
    std::int32_t PacketNo = 0;
    std::int32_t Retries = 0;
    std::string LastFrame;
    double LastActivity = 0;
};

// Print options and the two terminal numbers of the settings page.
struct TDcj_Szxx {
    bool PrintOrderList = false; // 点菜清单
    bool PrintCheckout = false; // 结帐操作
    bool PrintBill = false; // 结帐单
    bool PrintConsumption = false; // 消费清单
    bool PrintReturn = false; // 退菜单
    bool PrintTableChange = false; // 换台单
    bool PrintTableMerge = false; // 并台单
    std::string HeadWaiterNo; // 领班机号
    std::string HelpNo; // 求助机号
    bool Loaded = false; // set once the settings file has been read
};

// A line of an answer laid out into display rows: its text and its value.
struct TTwoFlds {
    std::string Text;
    std::string Value;
};

// What the polling thread does in its steps (TerminalTable::ThreadMode); any other
// stored value polls.
enum class ThreadModeValue : std::uint8_t { Polling = 0, LinkTest = 1, Download = 2 };

// The ten download categories by index 2..11 (GBK); indexes 0 and 1 are empty.
const std::array<std::string, 12>& CategoryNames();

// Highest and lowest terminal number a frame can carry (0x00 and 0xFF frame it).
inline constexpr int kMinTerminalNumber = 1;
inline constexpr int kMaxTerminalNumber = 254;
// 0xFE addresses every terminal at once (download only).
inline constexpr std::uint8_t kAllTerminals = 0xFE;

// The terminal number of a list text: digits only (blanks around allowed), 1..254.
// Empty for anything else.
std::optional<std::uint8_t> TryTerminalNumber(std::string_view text);
// The same, throwing ConversionError for a text that is not a terminal number.
std::uint8_t TerminalNumber(std::string_view text);
inline std::uint8_t TerminalNumber(const TDcjXx& terminal) { return TerminalNumber(terminal.No); }

// For the loaders of the terminal list: true when the line's number text is a
// terminal number. Otherwise the text goes to the assertion log and the result is
// false: the loader skips the line, since a terminal that no frame can address
// would stop its port's cycle at every visit.
bool AcceptTerminalNo(std::string_view no);

} // namespace tavrin
