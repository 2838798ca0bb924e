#include "terminal-manager/link/TerminalTable.h"

#include "platform/text/Gbk.h"

#include <optional>
#include <utility>

namespace tavrin {

TerminalTable::Locked::Locked(std::mutex& mutex, Records& records)
    : m_hold(mutex)
    , m_records(records)
{
}

TerminalTable::Locked::~Locked() = default;

TerminalTable::TerminalTable() = default;

TerminalTable::~TerminalTable() = default;

TerminalTable::Locked TerminalTable::lock(RecordsKey /*key*/) { return Locked(m_linkLock, m_records); }

std::vector<std::string> TerminalTable::PortNames() const
{
    std::vector<std::string> names;
    std::lock_guard guard(m_linkLock);
    for (const TMComDcj& port : m_records.Ports)
        names.push_back(port.PortName);
    return names;
}

void TerminalTable::ReplacePorts(std::vector<TMComDcj> ports)
{
    {
        std::lock_guard guard(m_linkLock);
        m_records.Ports.swap(ports);
    }
    // The old records go without the lock: the last handle of a port closes its line,
    // and a close can wait for output that a stalled line never takes.
    ports.clear();
}

std::vector<TerminalTable::PortRecordCopy> TerminalTable::CopyPortRecords() const
{
    std::vector<PortRecordCopy> copies;
    std::lock_guard guard(m_linkLock);
    for (const TMComDcj& port : m_records.Ports)
        copies.push_back({port.PortName, port.Handle != nullptr, port.TerminalIndex, port.Terminals});
    return copies;
}

std::vector<TerminalListRow> TerminalTable::TerminalRows(int portIndex) const
{
    std::vector<TerminalListRow> rows;
    std::lock_guard guard(m_linkLock);
    if (portIndex < 0 || portIndex >= static_cast<int>(m_records.Ports.size()))
        return rows;
    for (const TDcjXx& terminal : m_records.Ports[static_cast<std::size_t>(portIndex)].Terminals)
        rows.push_back({terminal.No, terminal.WaiterName, terminal.LoginState});
    return rows;
}

std::vector<std::string> TerminalTable::TerminalNumbers() const
{
    std::vector<std::string> numbers;
    std::lock_guard guard(m_linkLock);
    for (const TMComDcj& port : m_records.Ports)
        for (const TDcjXx& terminal : port.Terminals)
            numbers.push_back(terminal.No);
    return numbers;
}

std::vector<std::string> TerminalTable::TerminalNumbersOfPort(std::string_view port) const
{
    std::vector<std::string> numbers;
    std::lock_guard guard(m_linkLock);
    for (const TMComDcj& record : m_records.Ports)
        if (platform::text::equalsIgnoringAsciiCase(record.PortName, port))
            for (const TDcjXx& terminal : record.Terminals)
                numbers.push_back(terminal.No);
    return numbers;
}

void TerminalTable::ApplySettings(std::string modePort, const TDcj_Szxx& printing)
{
    std::lock_guard guard(m_linkLock);
    m_records.ModePort = std::move(modePort);
    m_records.DcjSettings = printing;
}

void TerminalTable::SetModePort(std::string port)
{
    std::lock_guard guard(m_linkLock);
    m_records.ModePort = std::move(port);
}

void TerminalTable::SetTickedTerminals(TIntArr terminals)
{
    std::lock_guard guard(m_linkLock);
    m_records.TickedTerminals = std::move(terminals);
}

void TerminalTable::SetDownloadCategories(std::vector<bool> categories)
{
    std::lock_guard guard(m_linkLock);
    m_records.DownloadCategories = std::move(categories);
}

TerminalTable::ModeInputs TerminalTable::CopyModeInputs() const
{
    std::lock_guard guard(m_linkLock);
    return {m_records.ModePort, m_records.TickedTerminals, m_records.DownloadCategories};
}

void TerminalTable::SetTerminalGood(std::vector<bool> good)
{
    std::lock_guard guard(m_linkLock);
    m_records.TerminalGood = std::move(good);
}

TerminalTable::DownloadMarks TerminalTable::CopyDownloadMarks() const
{
    std::lock_guard guard(m_linkLock);
    return {m_records.TickedTerminals, m_records.TerminalGood};
}

int TerminalTable::QueueShortMessage(int receiver, const std::string& frame)
{
    int queued = 0;
    std::lock_guard guard(m_linkLock);
    for (TMComDcj& port : m_records.Ports) {
        for (TDcjXx& terminal : port.Terminals) {
            std::optional<std::uint8_t> number = TryTerminalNumber(terminal.No);
            if (!number || *number != receiver)
                continue;
            terminal.QueuedFrames.push_back(frame);
            ++terminal.QueuedCount;
            ++queued;
        }
    }
    return queued;
}

void TerminalTable::RaiseWaitingCount(int number)
{
    std::lock_guard guard(m_linkLock);
    for (TMComDcj& port : m_records.Ports) {
        for (TDcjXx& terminal : port.Terminals) {
            std::optional<std::uint8_t> terminalNumber = TryTerminalNumber(terminal.No);
            if (terminalNumber && *terminalNumber == number) {
                ++terminal.QueuedCount;
                break;
            }
        }
    }
}

} // namespace tavrin
