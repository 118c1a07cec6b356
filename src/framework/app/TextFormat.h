#pragma once
// printf-style formatting into narrow and wide strings, numbers with thousands separators, and
// formatted lines for the debugger. An invalid format gives an empty string; nothing throws.
#include <cstdarg>
#include <cstdint>
#include <string>

namespace Zest {

// ---- Formatting ---------------------------------------------------------------------------

// printf-style, into a string of any length; empty when the format is invalid.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);

// printf-style into UTF-16. The format's conversions are those of printf, except the text ones:
//   %s, %ls  const char16_t*          %hs  const char* (each byte widened, as StringToWString)
//   %c, %lc  char16_t (passed as int) %hc  char (passed as int)
// Flags, width and precision apply to them as usual (counted in UTF-16 units); %n is ignored.
// Numeric conversions are formatted as printf does and are plain ASCII. No locale is involved.
std::u16string WStrFormat(const char16_t* format, ...);
std::u16string WStrFormatV(const char16_t* format, va_list args);

// Groups of three digits separated by ","; a negative number gives the empty text. 64 bits: memory
// sums pass what an int holds.
std::u16string FormatThousands(std::int64_t number);

// Formats as WStrFormat and passes the text to the debugger output; nothing is sent when a
// character above 255 occurs (WStringToString's rule).
void DebugPrintf(const char16_t* format, ...);

} // namespace Zest
