#include "terminal-manager/relay/HostLists.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"

#include <algorithm>

namespace tavrin {

namespace {

constexpr int kSkippedTerminalLocation = 61;

std::string_view lastBytes(std::string_view line, std::size_t count)
{
    return line.size() <= count ? line : line.substr(line.size() - count);
}

struct TerminalLine {
    std::string number;
    std::string station;
};

std::vector<TerminalLine> usableTerminals(const std::vector<std::string>& terminalLines)
{
    std::vector<TerminalLine> terminals;
    std::string skipped;
    for (std::size_t i = 0; i < terminalLines.size(); ++i) {
        const std::string& line = terminalLines[i];
        if (platform::text::trimBlanks(line).empty())
            continue;
        std::string number = TerminalNumberText(line);
        if (!TryTerminalNumber(number)) {
            skipped += (skipped.empty() ? " " : ", ") + std::to_string(i + 1) + " '" + number + "'";
            continue;
        }
        terminals.push_back({number, TerminalStation(line)});
    }
    // One entry for all of them: entries of the same second replace each other.
    if (!skipped.empty())
        AssertLog("terminal list lines" + skipped + " skipped: terminal numbers must be 1 to 254", "U_TransTxt",
            kSkippedTerminalLocation);
    return terminals;
}

} // namespace

std::string StationNumber(std::string_view stationLine)
{
    return std::string(platform::text::trimBlanks(stationLine.substr(0, 1)));
}

std::string StationPortName(std::string_view stationLine)
{
    return std::string(platform::text::trimBlanks(lastBytes(stationLine, 4)));
}

std::string TerminalNumberText(std::string_view terminalLine) { return std::string(terminalLine.substr(0, 3)); }

std::string TerminalStation(std::string_view terminalLine)
{
    return std::string(platform::text::trimBlanks(lastBytes(terminalLine, 1)));
}

std::vector<TMComDcj> BuildPortTable(
    const std::vector<std::string>& stationLines, const std::vector<std::string>& terminalLines)
{
    std::vector<TerminalLine> terminals = usableTerminals(terminalLines);
    std::vector<TMComDcj> ports;
    bool terminalsLeft = false;
    std::size_t line = 0;
    for (; line < stationLines.size() && ports.size() < kMaxStations; ++line) {
        if (platform::text::trimBlanks(stationLines[line]).empty())
            continue;
        TMComDcj port;
        port.PortName = StationPortName(stationLines[line]);
        std::string station = StationNumber(stationLines[line]);
        for (const TerminalLine& terminal : terminals) {
            if (station.empty() || !platform::text::equalsIgnoringAsciiCase(terminal.station, station))
                continue;
            if (port.Terminals.size() == kMaxPortTerminals) {
                terminalsLeft = true;
                break;
            }
            TDcjXx record;
            record.No = terminal.number;
            record.LoginState = '0';
            port.Terminals.push_back(std::move(record));
        }
        ports.push_back(std::move(port));
    }
    auto isBlank = [](const std::string& rest) { return platform::text::trimBlanks(rest).empty(); };
    if (!std::all_of(stationLines.begin() + static_cast<std::ptrdiff_t>(line), stationLines.end(), isBlank))
        AssertLog("station list lines from " + std::to_string(line + 1) + " on not taken: at most "
                + std::to_string(kMaxStations) + " stations",
            "U_TransTxt", kSkippedTerminalLocation + 1);
    if (terminalsLeft)
        AssertLog("terminal list: terminals after a port's " + std::to_string(kMaxPortTerminals) + "th not taken",
            "U_TransTxt", kSkippedTerminalLocation + 2);
    return ports;
}

} // namespace tavrin
