#pragma once
// Conversions between the game's narrow text (Windows-1251), its wide text (UTF-16) and the
// system's text (UTF-8: file names, log files, terminal). A fixed table, never the C locale.
#include <string>
#include <string_view>

namespace velko {

// One character: every byte has exactly one UTF-16 unit.
char16_t cp1251_char_to_utf16(unsigned char byte);
// One character: false (and byte untouched) when the unit has no Windows-1251 byte.
bool utf16_char_to_cp1251(char16_t unit, char& byte);

// Whether every unit has a Windows-1251 byte: text stored narrow (a player's name, say) takes typed
// text only when this holds, since narrowing would put '?' (or, through narrow_string, the byte of
// another letter) in place of the rest.
bool fits_cp1251(std::u16string_view text);

// Every byte maps to one UTF-16 unit; the one undefined byte (0x98) maps to U+0098.
std::u16string cp1251_to_utf16(std::string_view text);
// Units without a Windows-1251 byte become default_char; *lossless (when given) tells whether none did.
std::string utf16_to_cp1251(std::u16string_view text, char default_char = '?', bool* lossless = nullptr);

std::string cp1251_to_utf8(std::string_view text);
// Malformed UTF-8 (counted as in utf8_to_utf16) and characters without a Windows-1251 byte become
// default_char.
std::string utf8_to_cp1251(std::string_view text, char default_char = '?', bool* lossless = nullptr);

// Unpaired surrogates become U+FFFD, so the result is always valid UTF-8.
std::string utf16_to_utf8(std::u16string_view text);
// Malformed sequences become U+FFFD, one for each byte or truncated run that cannot start or continue
// a character (overlongs, encoded surrogates and values above U+10FFFF included).
std::u16string utf8_to_utf16(std::string_view text);

} // namespace velko
