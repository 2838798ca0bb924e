#pragma once

// The relay in use: its order request (type 18) carries two more fields, and the
// record's time bytes sit at fixed line positions 38 to 40 rather than at its end.
// Every other request is the plain relay's.

#include "terminal-manager/relay/TTransTxt.h"

namespace tavrin {

class TTransTxt_Duzi : public TTransTxt {
public:
    using TTransTxt::TTransTxt;

    void CodeForType(std::uint8_t type, TIntArr& widths, std::string& code) override;
    void FormatOrderRecord(const std::string& line, int recordLength, std::string& result) override;
};

} // namespace tavrin
