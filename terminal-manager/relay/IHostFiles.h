#pragma once

// The relay's other operations, beside those the polling thread uses (ITransInter):
// the host's station and terminal lists for the start-up, the category files for
// the download (ICategoryFiles), and the answer wait. The one relay (TTransTxt) implements both
// interfaces; the download and the start-up hold this one, so tests can fake it.

#include <string>
#include <vector>

#include "terminal-manager/polling/ICategoryFiles.h"

namespace tavrin {

class TerminalTable;

class IHostFiles : public ICategoryFiles {
public:
    ~IHostFiles() override = default;
    // Builds the table's Ports from 基站.Txt and 点菜机.Txt; either unreadable leaves
    // them as they were. Made before the polling thread runs.
    virtual void LoadStationsAndTerminals(TerminalTable& table) = 0;
    // True once the host's answer to the request line has arrived; list holds it.
    virtual bool WaitAnswer(const std::string& requestLine, std::vector<std::string>& list) = 0;
};

} // namespace tavrin
