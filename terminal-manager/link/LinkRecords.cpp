#include "terminal-manager/link/LinkRecords.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/ConversionError.h"

namespace tavrin {

const std::array<std::string, 12>& CategoryNames()
{
    static const std::array<std::string, 12> names = [] {
        using platform::text::utf8ToGbk;
        return std::array<std::string, 12>{"", "", utf8ToGbk("菜品"), utf8ToGbk("菜品类别"), utf8ToGbk("包房名称"),
            utf8ToGbk("菜品套餐"), utf8ToGbk("菜品套餐内容"), utf8ToGbk("推荐菜品"), utf8ToGbk("推荐菜品内容"),
            utf8ToGbk("客户要求"), utf8ToGbk("退菜理由"), utf8ToGbk("短信息")};
    }();
    return names;
}

std::optional<std::uint8_t> TryTerminalNumber(std::string_view text)
{
    std::string_view digits = platform::text::trimBlanks(text);
    if (digits.empty() || digits.size() > 3)
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // 0 and 255 would be read as a frame's start and end bytes.
    if (value < kMinTerminalNumber || value > kMaxTerminalNumber)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::uint8_t TerminalNumber(std::string_view text)
{
    if (std::optional<std::uint8_t> number = TryTerminalNumber(text))
        return *number;
    throw ConversionError("'" + std::string(text) + "' is not a valid terminal number");
}

bool AcceptTerminalNo(std::string_view no)
{
    if (TryTerminalNumber(no))
        return true;
    AssertLog("terminal list line skipped: '" + std::string(no) + "' is not a terminal number from 1 to 254",
        "MultCom_Operate", 0);
    return false;
}

} // namespace tavrin
