#pragma once
// Narrow and wide text: byte-for-byte widening and narrowing, ASCII letter case, trimming, searching,
// reading numbers and decoding XML entities. Narrow strings are Windows-1251 texts; wide strings are
// UTF-16. Failures are results (false with the output zeroed, empty strings).
#include <string>
#include <string_view>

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

// The digits of a character reference between "&#" and ";": decimal, or hexadecimal after "x" or
// "X". False (code 0) without digits, with any other character, and for a value that is no
// character: 0, a surrogate, FFFE, FFFF or beyond 10FFFF.
bool DecodeCharacterReference(std::u16string_view digits, char32_t& code);

// One pass: &lt; &amp; &gt; &quot; &apos; &nbsp; (a space) &cr; (a line feed); character
// references (&#1055; &#x41F;) as their character, in two units beyond FFFF; any other name up to
// the next ";" gives a single "&"; an "&" with no later ";" is kept. A character reference that
// names no character or lacks its ";" is kept as written (up to its ";", or short of one up to the
// next white space or & / " < >), and the first such is put in badReference.
std::u16string DecodeXmlEntities(const std::u16string& text, std::u16string* badReference = nullptr);

} // namespace Zest
