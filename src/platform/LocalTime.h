#pragma once
// The local time as text, in the C library's asctime form.
#include <cstdint>
#include <string>

namespace platform {

// "Wed Jun 30 21:49:08 1993\n" (with its own line feed) for now, in the local time zone; empty when
// the time cannot be converted.
std::string local_time_text();
// The same for a time in seconds since 1970 (UTC); empty for a year asctime cannot print.
std::string local_time_text(std::int64_t seconds);

} // namespace platform
