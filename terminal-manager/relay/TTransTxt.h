#pragma once

// The relay between the terminals and the host program, over the exchange folder
// TXT and window messages. It turns a terminal's completed request into the request
// file T<n>.Txt, tells the host, waits for the answer file R<n>.Txt and hands the
// outcome back to the terminal (reply screens, a log-in result, or the busy text);
// it also reads the host's list, name and category files for the start-up, the
// power-on reply and the download. It does not understand requests or answers: it
// cuts and forwards them.
//
// Exactly one relay exists, created at start before the polling thread. The polling
// thread calls Relay with a copy of the request and without the table's lock; the
// relay reads and changes no terminal record, it returns what the terminal is to get
// (see RelayOutcome). RelayWorkList is the relay's one scratch list; nothing in it
// outlives the next operation except what GetListLine reads after
// CountCategoryRecords.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/polling/ITransInter.h"
#include "terminal-manager/relay/IHostFiles.h"
#include "terminal-manager/relay/RelayFiles.h"
#include "terminal-manager/relay/TOperateFile.h"

namespace tavrin {

class HostNotifier;
class ThreadMessageQueue;

class TTransTxt : public ITransInter, public IHostFiles {
public:
    TTransTxt(HostNotifier& host, platform::clock::Clock& clock);
    ~TTransTxt() override = default;
    TTransTxt(const TTransTxt&) = delete;
    TTransTxt& operator=(const TTransTxt&) = delete;

    // The polling thread's queue, which the waits take; until it is set they fail at once.
    void setQueue(ThreadMessageQueue* queue) { m_operateFile.setQueue(queue); }

    // Writes the request file, tells the host and, for a request that is answered,
    // waits for the answer. Throws ConversionError for a port name without a digit.
    RelayOutcome Relay(const RelayRequest& request) override;
    bool RequestDownloadData(const TerminalTable& table) override;
    bool ReadHotelName(std::string& name, platform::clock::LocalDateTime& now) override;
    void LoadStationsAndTerminals(TerminalTable& table) override;
    // The category file goes into RelayWorkList, where GetListLine reads it.
    int CountCategoryRecords(int index) override;
    void GetListLine(int lineNumber, std::string& line) override;
    bool WaitAnswer(const std::string& requestLine, std::vector<std::string>& list) override;

    virtual void CodeForType(std::uint8_t type, TIntArr& widths, std::string& code);
    virtual void FormatOrderRecord(const std::string& line, int recordLength, std::string& result);
    virtual void AddRequestLine(const std::string& line);

    // Fills RelayWorkList with the request file's lines; returns the request line.
    std::string BuildRequestLines(const RelayRequest& request);
    // Writes T<d>.Txt after removing R<d>.Txt; requestLine is the file's first line.
    // False (with the reason in failure) when the old answer cannot be removed or the
    // request not written; no request file is left then.
    bool WriteRequestFile(const RelayRequest& request, std::string& requestLine, std::string* failure = nullptr);
    // The answer's lines 2 and on as reply rows; an answer without them gives the
    // busy text as its one row and forgets the request.
    static RelayOutcome ReplyRows(const std::vector<std::string>& list);

    std::vector<std::string>& RelayWorkList() { return m_workList; }
    TOperateFile& OperateFile() { return m_operateFile; }

protected:
    // The file steps, overridable so tests can make them fail.
    virtual bool SaveRequestFile(const std::vector<std::string>& lines, const std::string& path, FileAccess access);
    virtual bool RemoveAnswerFile(const std::string& path);

private:
    bool notifyHost(const RelayRequest& request, int hostDigit, std::string& failure);
    RelayOutcome answerLogin(const RelayRequest& request);
    bool retried(const std::function<bool()>& step);

    HostNotifier& m_host;
    platform::clock::Clock& m_clock;
    TOperateFile m_operateFile;
    std::vector<std::string> m_workList;
};

} // namespace tavrin
