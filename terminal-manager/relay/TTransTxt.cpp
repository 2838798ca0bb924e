#include "terminal-manager/relay/TTransTxt.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>

#include "platform/clock/Clock.h"
#include "platform/fs/DiskFault.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/ConversionError.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/RequestTypes.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/polling/DownloadRules.h"
#include "terminal-manager/relay/AnswerFile.h"
#include "terminal-manager/relay/HostLists.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/RequestFile.h"

namespace tavrin {

namespace {

constexpr const char* kUnit = "U_TransTxt";
constexpr int kRelayFailedLocation = 210;
constexpr int kLoginAnswerLocation = 320;
constexpr int kLineBreakLocation = 330;
constexpr int kFileTries = 31;
constexpr double kFileRetryMs = 5;
constexpr int kFirstCategory = 2;
constexpr int kLastCategory = 11;

} // namespace

TTransTxt::TTransTxt(HostNotifier& host, platform::clock::Clock& clock)
    : m_host(host)
    , m_clock(clock)
    , m_operateFile(host, clock)
{
}

namespace {

RelayOutcome busyOutcome(std::string requestLine)
{
    RelayOutcome outcome;
    outcome.kind = RelayOutcome::Kind::Busy;
    outcome.text = BusyText();
    // The next identical request goes to the host again instead of repeating this.
    outcome.forgetRequest = true;
    outcome.requestLine = std::move(requestLine);
    return outcome;
}

} // namespace

RelayOutcome TTransTxt::Relay(const RelayRequest& request)
{
    std::optional<int> hostDigit = PostedPortNumber(request.portName);
    if (!hostDigit)
        throw ConversionError("'" + request.portName + "' does not end in a port digit");
    std::string requestLine;
    std::string failure;
    if (!WriteRequestFile(request, requestLine, &failure) || !notifyHost(request, *hostDigit, failure)) {
        AssertLog(failure, kUnit, kRelayFailedLocation);
        // The power-on reply has gone out already; the terminal waits for nothing more.
        if (request.type == kTypePowerOn) {
            RelayOutcome nothing;
            nothing.requestLine = requestLine;
            return nothing;
        }
        return busyOutcome(requestLine);
    }
    RelayOutcome outcome;
    if (request.type == kTypePowerOn) {
        outcome.requestLine = requestLine;
        return outcome;
    }
    if (request.type == kTypeShortMessage) {
        outcome.kind = RelayOutcome::Kind::Ack;
        outcome.frame = BuildShortFrame(request.number, kTypeAck);
        outcome.requestLine = requestLine;
        return outcome;
    }
    if (!WaitAnswer(requestLine, m_workList))
        return busyOutcome(requestLine);
    outcome = answeredWithResult(request.type) ? answerLogin(request) : ReplyRows(m_workList);
    outcome.requestLine = requestLine;
    return outcome;
}

bool TTransTxt::notifyHost(const RelayRequest& request, int hostDigit, std::string& failure)
{
    if (m_host.post(WM_HOSTCMD, 0, hostDigit))
        return true;
    // Nobody will read the request: take it back so it cannot pass for a later one.
    RemoveExchangeFile(ExchangeFilePath("T" + PortFileDigit(request.portName)));
    failure = "the host was not told of the request of " + request.portName;
    return false;
}

RelayOutcome TTransTxt::answerLogin(const RelayRequest& request)
{
    if (m_workList.size() < 2)
        AssertLog("answer to the log-in of " + request.portName + " has no result line; taken as refused", kUnit,
            kLoginAnswerLocation);
    LoginOutcome login = ReadLoginOutcome(m_workList);
    RelayOutcome outcome;
    outcome.kind = RelayOutcome::Kind::Login;
    if (request.type == kTypeLogin) {
        bool accepted = login.result == 1;
        outcome.setsLogin = true;
        outcome.waiterCode = accepted ? LoginWaiterCode(request.payload) : std::string();
        outcome.waiterName = accepted ? login.text : std::string();
    }
    outcome.frame = BuildResultFrame(request.number, request.type, login.result, login.text);
    return outcome;
}

RelayOutcome TTransTxt::ReplyRows(const std::vector<std::string>& list)
{
    RelayOutcome outcome;
    outcome.kind = RelayOutcome::Kind::Rows;
    std::optional<std::vector<TTwoFlds>> rows = AnswerRows(list);
    if (!rows) {
        rows = std::vector<TTwoFlds>{{BusyText(), {}}};
        outcome.forgetRequest = true;
    }
    outcome.rows = std::move(*rows);
    return outcome;
}

std::string TTransTxt::BuildRequestLines(const RelayRequest& request)
{
    m_workList.clear();
    TIntArr widths;
    std::string code;
    CodeForType(request.type, widths, code);
    std::string requestLine = code + " " + request.terminalNo;
    m_workList.push_back(requestLine);
    if (request.payload.empty())
        return requestLine;
    // A CR or LF from the terminal would add lines the host reads as further records
    // or requests; they go as blanks, after the order records' time bytes (which may
    // hold either value) have been rendered as digits.
    std::size_t lineBreaks = 0;
    auto add = [&](std::string line) {
        for (char& c : line) {
            if (c == '\r' || c == '\n') {
                c = ' ';
                ++lineBreaks;
            }
        }
        AddRequestLine(line);
    };
    if (request.type == kTypeOrder) {
        int length = request.recordLength > 0 ? request.recordLength : static_cast<int>(request.payload.size());
        for (const std::string& record : OrderRecords(request.payload, request.recordLength)) {
            std::string line;
            FormatOrderRecord(SplitFields(record, widths), length, line);
            add(line);
        }
    } else if (request.type == kTypeShortMessage) {
        add(SplitFields(ShortMessagePayload(request.payload), widths));
    } else {
        add(SplitFields(request.payload, widths));
    }
    if (lineBreaks > 0)
        AssertLog("request of " + request.portName + " terminal " + request.terminalNo + ": "
                + std::to_string(lineBreaks) + " CR or LF bytes written as blanks",
            kUnit, kLineBreakLocation);
    return requestLine;
}

bool TTransTxt::retried(const std::function<bool()>& step)
{
    for (int attempt = 1;; ++attempt) {
        if (step())
            return true;
        if (attempt == kFileTries)
            return false;
        m_clock.sleepMs(kFileRetryMs);
    }
}

bool TTransTxt::WriteRequestFile(const RelayRequest& request, std::string& requestLine, std::string* failure)
{
    requestLine = BuildRequestLines(request);
    std::string digit = PortFileDigit(request.portName);
    std::string answerPath = ExchangeFilePath("R" + digit);
    std::string requestPath = ExchangeFilePath("T" + digit);
    // The failed step's reason, taken before anything else can change errno.
    auto fail = [&](const std::string& what, const std::string& path) {
        const std::string reason = platform::text::utf8ToGbk(platform::fs::disk::reasonFor(errno, path));
        RemoveExchangeFile(requestPath);
        if (failure)
            *failure = what + ": " + reason + "; request not relayed";
        return false;
    };
    // An old answer left in place could be taken for the answer to this request.
    if (!retried([&] { return RemoveAnswerFile(answerPath); }))
        return fail("old answer R" + digit + ".Txt cannot be removed", answerPath);
    FileAccess access = carriesPassword(request.type) ? FileAccess::OwnerOnly : FileAccess::Shared;
    if (!retried([&] { return SaveRequestFile(m_workList, requestPath, access); }))
        return fail("request file T" + digit + ".Txt cannot be written", requestPath);
    return true;
}

bool TTransTxt::SaveRequestFile(const std::vector<std::string>& lines, const std::string& path, FileAccess access)
{
    return SaveListToFile(lines, path, access);
}

bool TTransTxt::RemoveAnswerFile(const std::string& path) { return RemoveExchangeFile(path); }

bool TTransTxt::WaitAnswer(const std::string& requestLine, std::vector<std::string>& list)
{
    return m_operateFile.WaitAnswerFile(requestLine, list);
}

bool TTransTxt::RequestDownloadData(const TerminalTable& table) { return m_operateFile.RequestDownloadData(table); }

bool TTransTxt::ReadHotelName(std::string& name, platform::clock::LocalDateTime& now)
{
    // Its first line, as far as the power-on frame can carry it.
    if (!LoadHostList("酒店名称", m_workList, ListLimit{1, kMaxFrameData, kMaxFrameData}) || m_workList.empty())
        return false;
    name = m_workList.front();
    now = m_clock.localNow();
    return true;
}

void TTransTxt::LoadStationsAndTerminals(TerminalTable& table)
{
    std::vector<std::string> stations;
    if (!LoadHostList("基站", stations))
        return;
    if (!LoadHostList("点菜机", m_workList))
        return;
    table.ReplacePorts(BuildPortTable(stations, m_workList));
}

int TTransTxt::CountCategoryRecords(int index)
{
    if (index < kFirstCategory || index > kLastCategory) {
        m_workList.clear();
        return 0;
    }
    std::string name = platform::text::gbkToUtf8(CategoryNames()[static_cast<std::size_t>(index)]) + "表";
    // As many records as the download can count, each as far as its record's width
    // and the byte that may complete a character cut there.
    ListLimit limit;
    limit.lines = kMaxCategoryRecords;
    limit.lineBytes = FindDownloadCategory(index)->width + 2;
    limit.totalBytes = limit.lines * limit.lineBytes;
    if (!LoadHostList(name, m_workList, limit))
        return 0;
    return static_cast<int>(m_workList.size());
}

void TTransTxt::GetListLine(int lineNumber, std::string& line)
{
    if (lineNumber >= 1 && static_cast<std::size_t>(lineNumber) <= m_workList.size())
        line = m_workList[static_cast<std::size_t>(lineNumber) - 1];
}

void TTransTxt::CodeForType(std::uint8_t type, TIntArr& widths, std::string& code)
{
    PlainCodeForType(type, widths, code);
}

void TTransTxt::FormatOrderRecord(const std::string& line, int recordLength, std::string& result)
{
    result = PlainOrderRecord(line, recordLength);
}

void TTransTxt::AddRequestLine(const std::string& line) { m_workList.push_back(line); }

} // namespace tavrin
