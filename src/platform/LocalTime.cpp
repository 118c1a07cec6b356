#include "platform/LocalTime.h"

#include <ctime>

#include <time.h>

namespace platform {

std::string local_time_text()
{
    return local_time_text(static_cast<std::int64_t>(std::time(nullptr)));
}

std::string local_time_text(std::int64_t seconds)
{
    // localtime_r need not read the time zone itself; tzset picks up a changed TZ as well.
    ::tzset();
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (static_cast<std::int64_t>(time) != seconds || ::localtime_r(&time, &parts) == nullptr)
        return {};
    // asctime's form has room for four-digit years only; glibc refuses others, but not every C
    // library does, so the year is checked here.
    if (parts.tm_year < 0 - 1900 || parts.tm_year > 9999 - 1900)
        return {};
    char buffer[26];
    if (::asctime_r(&parts, buffer) == nullptr)
        return {};
    return buffer;
}

} // namespace platform
