#include "terminal-manager/polling/PowerOnReply.h"

#include <cstdio>

namespace tavrin {

std::string PowerOnText(std::string_view hotelName, const platform::clock::LocalDateTime& now)
{
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%02d%d%02d%02d%02d%02d%02d", now.year % 100, now.dayOfWeek + 1, now.month % 100,
        now.day % 100, now.hour % 100, now.minute % 100, now.second % 100);
    std::string text(stamp);
    std::size_t width = 20;
    std::size_t before = hotelName.size() < width ? (width - hotelName.size()) / 2 : 0;
    std::size_t after = hotelName.size() < width ? width - hotelName.size() - before : 0;
    text.append(before, ' ');
    text.append(hotelName);
    text.append(after, ' ');
    return text;
}

} // namespace tavrin
