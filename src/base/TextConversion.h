#pragma once
// Narrow and wide text: byte-for-byte widening and narrowing, ASCII letter case, trimming, searching,
// reading numbers and decoding XML entities. Narrow strings are Windows-1251 texts; wide strings are
// UTF-16. Failures are results (false with the output zeroed, empty strings).
#include <string>

namespace Zest {

// ---- Conversion and case ------------------------------------------------------------------

// Each byte becomes the character with the same number (0-255); no code page.
std::u16string StringToWString(const std::string& text);
std::u16string WidenString(const std::string& text);
// Characters up to 255 become one byte each; any character above 255 gives the empty string.
std::string WStringToString(const std::u16string& text);

// a-z to A-Z or back; every other byte or character is kept.
std::string StringToUpper(const std::string& text);
std::string StringToLower(const std::string& text);
std::u16string WStringToUpper(const std::u16string& text);

// Without leading and trailing space, tab, line feed, vertical tab, form feed and carriage return.
std::string Trim(const std::string& text);
std::u16string Trim(const std::u16string& text);

// ---- Searching and parsing ----------------------------------------------------------------

// Index of the first occurrence of part (a-z and A-Z alike); -1 when absent or when text is empty.
int StrFindNoCase(const std::string& text, const std::string& part);

// Optional "-", then decimal digits; an "x" or "X" as the second character while the value is still
// 0 switches to hexadecimal ("0x1F", "-x1F"). Wraps in 32 bits. Empty or any other character:
// out = 0 and false.
bool StringToInt(const std::string& text, int& out);
bool WStringToInt(const std::u16string& text, int& out);
// Optional "-", digits, optionally "." and digits; no exponent. Otherwise out = 0 and false.
bool WStringToDouble(const std::u16string& text, double& out);
// Hexadecimal digits only (the empty text is 0); more than 8 digits keep the low 32 bits.
bool HexStringToInt(const std::string& text, int& out);
// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char16_t c);

// One pass: &lt; &amp; &gt; &quot; &apos; &nbsp; (a space) &cr; (a line feed); any other name up
// to the next ";" gives a single "&"; an "&" with no later ";" is kept.
std::u16string DecodeXmlEntities(const std::u16string& text);

} // namespace Zest
