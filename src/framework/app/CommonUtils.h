#pragma once
// String, number and path helpers used all over the framework and the game, the application-data
// folders, a lock and a reduced fraction. Narrow strings are Windows-1251 texts and paths; wide
// strings are UTF-16. Nothing here logs or throws: failures are results (false with the output
// zeroed, empty strings).
#include <cstdarg>
#include <cstdint>
#include <mutex>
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

// One pass: &lt; &amp; &gt; &quot; &apos; &nbsp; (a space) &cr; (a line feed); any other name up
// to the next ";" gives a single "&"; an "&" with no later ";" is kept.
std::u16string DecodeXmlEntities(const std::u16string& text);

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

// Groups of three digits separated by ","; a negative number gives the empty text.
std::u16string FormatThousands(int number);

// Formats as WStrFormat and passes the text to the debugger output; nothing is sent when a
// character above 255 occurs (WStringToString's rule).
void DebugPrintf(const char16_t* format, ...);

// ---- Paths (a separator is "\" or "/") ----------------------------------------------------

// The part after the last separator; with noExtension also without the part from its last ".".
std::string GetFileName(const std::string& path, bool noExtension = false);
// The part before the last separator (with it when asked); empty without a separator.
std::string GetFileDir(const std::string& path, bool withSeparator = false);
std::string RemoveTrailingSlash(const std::string& path);
// Appends "\" (backslash) or "/" unless the path ends with a separator; the empty path stays empty.
std::string AddTrailingSlash(const std::string& path, bool backslash = true);
// Creates the folder before every separator, then the whole path; failures are ignored.
void MakeDirectories(const std::string& path);
// Deletes a folder and everything in it. A symbolic link is removed, never followed; a file without
// the owner's write permission is refused (kept, result false) and the walk goes on. Paths shorter
// than two characters are refused.
bool DeleteTree(const std::string& path);
// relative seen from folder: "..\images\a.png" from "data\fonts" gives "data\images\a.png".
std::string ResolveRelativePath(const std::string& relative, const std::string& folder);
// The last-write time of the first file matching path (wildcards allowed in the last part), in
// seconds since 1970 (UTC); 0 when nothing matches.
std::int64_t GetFileModificationTime(const std::string& path);

// ---- Folders and system -------------------------------------------------------------------

// The common data folder, stored with "/" appended unless it ends with a separator; an empty path
// clears it. Not created here.
void SetAppDataFolder(const std::string& path);
std::string GetAppDataFolder();
// The product's sub-path below the user's application-data folder (normally ending in a separator).
void SetUserAppDataSubfolder(const std::string& subpath);
// $XDG_DATA_HOME + "/" + the sub-path, kept once found; empty (and not kept) while the sub-path is
// empty or no data folder is known.
std::string GetUserAppDataFolder();
bool IsWin9x();
bool IsVistaOrLater();

// ---- Small types --------------------------------------------------------------------------

// A recursive lock, entered and left by its users; also usable with std::lock_guard.
class LockSection {
public:
    LockSection() = default;
    LockSection(const LockSection&) = delete;
    LockSection& operator=(const LockSection&) = delete;

    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }
    bool TryEnter() { return mMutex.try_lock(); }

    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }
    bool try_lock() { return mMutex.try_lock(); }

private:
    std::recursive_mutex mMutex;
};

// A fraction kept reduced; 1/1 when new.
class Ratio {
public:
    Ratio() = default;
    Ratio(std::int32_t numerator, std::int32_t denominator) { Set(numerator, denominator); }

    // Divides both by their greatest common divisor (Euclid with the C remainder on the values as
    // given, so the signs follow it: 4/-6 gives -2/3). 5/0 gives 1/0; both 0 (and INT_MIN/-1) are kept
    // as given.
    void Set(std::int32_t numerator, std::int32_t denominator);

    bool operator==(const Ratio& other) const
    {
        return mNumerator == other.mNumerator && mDenominator == other.mDenominator;
    }
    bool operator!=(const Ratio& other) const { return !(*this == other); }

    std::int32_t mNumerator = 1;
    std::int32_t mDenominator = 1;
};

} // namespace Zest
