#pragma once

// The options tavrin keeps in its settings file, with their defaults, and the
// loading and saving of them. The main thread keeps them for the whole run;
// start-up copies the port, the wait times and the print options into the values
// the link layer reads once they are loaded. Keys and texts are GBK.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

enum class SettingKey {
    PrintOrderTicket, // 点菜清单
    PerformCheckout, // 结帐操作
    PrintBill, // 结帐单
    PrintConsumptionList, // 消费清单
    PrintReturnTicket, // 退菜单
    PrintTableChangeTicket, // 换台单
    PrintTableMergeTicket, // 并台单
    CaptainTerminal, // 领班机号
    HelpTerminal, // 求助机号
    PortName, // 通讯端口
    IdleTimeout, // 点菜机无应答超时时间 (minutes)
    AnswerWaitTime, // 点菜机无应答间隔时间 (milliseconds)
};

// The key as stored in the file (GBK).
std::string settingKeyName(SettingKey key);

inline constexpr std::string_view kDefaultTerminalNumber = "201";

struct TerminalSettings {
    bool printOrderTicket = false;
    bool performCheckout = false;
    bool printBill = false;
    bool printConsumptionList = false;
    bool printReturnTicket = false;
    bool printTableChangeTicket = false;
    bool printTableMergeTicket = false;
    std::string captainTerminal{kDefaultTerminalNumber};
    std::string helpTerminal{kDefaultTerminalNumber};
    std::string modePort = "Com1";
    double idleTimeoutMs = 100 * 60000.0;
    std::uint16_t waitTimeSetting = 60; // the answer wait the settings hold, ms
    double waitTime = 60.0; // the answer wait in force, ms
    bool loaded = false; // the settings file has been read
    bool waitTimeStored = false; // the file held a wait time, which the test page shows
};

// Beside the program: its file name with the extension replaced by ".dat".
std::string settingsFilePath();

// Reads the file at `path` into `values`. The terminal numbers start again at
// "201"; without a file every other value keeps what it holds. A key that is
// missing or empty keeps its value, and so does an idle time that is not a number
// or a wait time that is not a whole number from 0 to 65535. Only "-1" is true.
// A file that exists but cannot be read throws an AppError.
void LoadSettings(const std::string& path, TerminalSettings& values);

// Writes the seven print flags, both terminal numbers and the idle time (in
// minutes, as typed) into the file at `path`, creating it when missing; the port
// and the wait time are not written here. Throws an AppError on failure.
void SaveSettings(const std::string& path, const TerminalSettings& values, std::string_view idleMinutesText);

// A whole number with an optional sign, blanks around it allowed; nothing else.
std::optional<long long> parseWholeNumber(std::string_view text);

} // namespace tavrin
