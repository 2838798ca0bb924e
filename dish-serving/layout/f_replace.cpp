#include "dish-serving/layout/f_replace.h"

#include "window-platform/core/TextFunctions.h"

namespace quillet {

std::string f_replace(std::string_view p_sql, std::string_view p_item, std::string_view p_xmmc)
{
    const std::string item = wp::trim(p_item);
    const std::string replacement = wp::trim(p_xmmc);
    const long position = wp::pos(p_sql, item);
    if (position < 1)
        return std::string(p_sql);
    return wp::left(p_sql, position - 1) + replacement
        + wp::right(p_sql, wp::len(p_sql) - wp::len(item) - position + 1);
}

} // namespace quillet
