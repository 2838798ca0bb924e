#pragma once

#include <string>
#include <string_view>

namespace quillet {

// `p_sql` with the first occurrence of the trimmed `p_item` replaced by the trimmed
// `p_xmmc`; unchanged when the item does not occur (or is empty once trimmed). Positions
// count GBK bytes; trimming removes spaces only.
std::string f_replace(std::string_view p_sql, std::string_view p_item, std::string_view p_xmmc);

} // namespace quillet
