#include "terminal-manager/relay/TTransTxt_Duzi.h"

#include "terminal-manager/relay/RequestFile.h"

namespace tavrin {

void TTransTxt_Duzi::CodeForType(std::uint8_t type, TIntArr& widths, std::string& code)
{
    FixedCodeForType(type, widths, code);
}

void TTransTxt_Duzi::FormatOrderRecord(const std::string& line, int /*recordLength*/, std::string& result)
{
    result = FixedOrderRecord(line);
}

} // namespace tavrin
