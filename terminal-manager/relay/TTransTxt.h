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
// thread calls ProcessRequest without LinkLock; the relay takes the lock for its own
// record changes and never holds it while it writes files or waits for the host.
// RelayWorkList is the relay's one scratch list; nothing in it outlives the next
// operation except what GetListLine reads after CountCategoryRecords.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "IHostFiles.h"
#include "ITransInter.h"
#include "LinkRecords.h"
#include "RelayFiles.h"
#include "TOperateFile.h"

namespace tavrin {

class HostNotifier;
class IRelayLink;

// A completed request as the relay works on it, copied out of the records under
// LinkLock so the files and the wait need no lock.
struct RelayRequest {
    int port = 0;
    int terminal = 0;
    std::string portName;
    std::string terminalNo;
    std::string payload;
    std::uint8_t type = 0;
    std::uint8_t number = 0;
    int recordLength = 0;
};

class TTransTxt : public ITransInter, public IHostFiles {
public:
    TTransTxt(HostNotifier& host, platform::clock::Clock& clock);
    ~TTransTxt() override = default;
    TTransTxt(const TTransTxt&) = delete;
    TTransTxt& operator=(const TTransTxt&) = delete;

    // The polling side, once the polling thread exists; also gives the waits their queue.
    void attachLink(IRelayLink* link);

    void ProcessRequest() override;
    bool RequestDownloadData() override;
    bool ReadHotelName(std::string& name, platform::clock::LocalDateTime& now) override;
    void LoadStationsAndTerminals() override;
    // The category file goes into RelayWorkList, where GetListLine reads it.
    int CountCategoryRecords(int index) override;
    void GetListLine(int lineNumber, std::string& line) override;
    bool WaitAnswer(const std::string& requestLine, std::vector<std::string>& list) override;

    virtual void CodeForType(std::uint8_t type, TIntArr& widths, std::string& code);
    virtual void FormatOrderRecord(const std::string& line, int recordLength, std::string& result);
    virtual void AddRequestLine(const std::string& line);

    // Fills RelayWorkList with the request file's lines; returns the request line.
    std::string BuildRequestLines(const RelayRequest& request);
    // Writes T<d>.Txt after removing R<d>.Txt; stores the request line into the
    // terminal's RequestLine. False (with the reason in failure) when the old answer
    // cannot be removed or the request not written; no request file is left then.
    bool WriteRequestFile(const RelayRequest& request, std::string& requestLine, std::string* failure = nullptr);
    // The answer's lines 2 and on as the terminal's reply packets; an answer without
    // them gives the busy text and clears RequestKey. Called holding LinkLock.
    void BuildReplyPackets(const std::vector<std::string>& list, TDcjXx& terminal);

    std::vector<std::string>& RelayWorkList() { return m_workList; }
    TOperateFile& OperateFile() { return m_operateFile; }

protected:
    // The file steps, overridable so tests can make them fail.
    virtual bool SaveRequestFile(const std::vector<std::string>& lines, const std::string& path, FileAccess access);
    virtual bool RemoveAnswerFile(const std::string& path);

private:
    IRelayLink& link();
    std::optional<RelayRequest> takeRequest();
    void sendQueuedMessage(TDcjXx& terminal);
    bool notifyHost(const RelayRequest& request, int hostDigit, std::string& failure);
    void answerBusy(const RelayRequest& request);
    void answerTerminal(const RelayRequest& request);
    void answerLogin(const RelayRequest& request);
    bool retried(const std::function<bool()>& step);
    static TDcjXx& terminalOf(const RelayRequest& request);

    HostNotifier& m_host;
    platform::clock::Clock& m_clock;
    TOperateFile m_operateFile;
    IRelayLink* m_link = nullptr;
    std::vector<std::string> m_workList;
};

} // namespace tavrin
