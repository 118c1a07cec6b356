#include "framework/app/LiveTuning.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/Encoding.h"
#include "base/TextConversion.h"
#include "framework/app/ZestAppBase.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

// The linker bounds the section of marker blocks; weak, so that a program without any still links
// (both are then null).
extern "C" {
extern std::uint8_t __start_zestmodval[] __attribute__((weak));
extern std::uint8_t __stop_zestmodval[] __attribute__((weak));
}

namespace Zest {

namespace {

// Offsets inside a block; the same for every text size.
constexpr std::size_t kRecordOffset = offsetof(MarkerBlock<1>, mRecord);
constexpr std::size_t kMarkerOffset = offsetof(MarkerBlock<1>, mMarker);
static_assert(offsetof(MarkerBlock<1>, mText) == kMarkerOffset + sizeof MarkerBytes);
static_assert(offsetof(MarkerBlock<200>, mMarker) == kMarkerOffset);

// One marked constant of a file, as the scan entered it.
struct MarkedEntry {
    std::uint8_t* mBlock = nullptr;
    int mLine = 0;
};

struct MarkedFile {
    bool mRegistered = false;  // a constant of the file has been used
    std::map<int, MarkedEntry> mEntries;  // by ordinal
};

struct TuningState {
    std::mutex mLock;
    std::map<std::string, MarkedFile> mFiles;  // by source path
    std::map<std::string, std::int32_t> mNamedConstants;
    // Every block's record; a deque keeps their addresses. Kept for good in the program: use sites
    // read them without a lock.
    std::deque<TunedValue> mRecords;
    std::int64_t mNewestTime = 0;  // seconds since 1970
    bool mScanned = false;
};

// Never destroyed: a marked constant used while statics are torn down still finds its table.
TuningState& State()
{
    static TuningState* state = new TuningState;
    return *state;
}

struct Box {
    std::string mText;  // UTF-8; empty: nothing to show
    std::string mCaption;
    std::uint32_t mType = 0;
};

void ShowBox(const Box& box)
{
    if (gZestAppBase) {
        gZestAppBase->ShowMessageBox(velko::utf8_to_utf16(box.mText), velko::utf8_to_utf16(box.mCaption),
                                     platform::MB_OK | box.mType);
        return;
    }
    platform::MessageBoxRequest request;
    request.text = box.mText;
    request.caption = box.mCaption;
    platform::apply_box_type(request, platform::MB_OK | box.mType);
    platform::show_message_box(request);
}

// __FILE__ is relative when the compiler cache rewrote the source path; the compiler ran in the
// build folder (Ninja runs every compilation there).
std::string ResolveSourcePath(const std::string& path)
{
#ifdef SEEKSCAPE_BUILD_DIR
    if (path.empty() || path.front() == '/')
        return path;
    std::string base = SEEKSCAPE_BUILD_DIR;
    std::string_view rest = path;
    for (;;) {
        if (rest.substr(0, 2) == "./") {
            rest.remove_prefix(2);
        } else if (rest.substr(0, 3) == "../" && base.find('/') != std::string::npos && base != "/") {
            rest.remove_prefix(3);
            base.erase(base.find_last_of('/'));
            if (base.empty())
                base = "/";
        } else {
            break;
        }
    }
    if (base.back() != '/')
        base += '/';
    return base + std::string(rest);
#else
    return path;
#endif
}

TunedValue** RecordSlot(std::uint8_t* block)
{
    return reinterpret_cast<TunedValue**>(block + kRecordOffset);
}

// Calls visit(block, text) for every marker in [begin, end) whose block and zero-ended text lie
// wholly inside the range.
template <typename Visit>
void ForEachMarker(std::uint8_t* begin, std::uint8_t* end, Visit visit)
{
    std::uint8_t* at = begin;
    for (;;) {
        at = std::search(at, end, std::begin(MarkerBytes), std::end(MarkerBytes));
        if (at == end)
            return;
        std::uint8_t* const text = at + sizeof MarkerBytes;
        std::uint8_t* const textEnd = std::find(text, end, std::uint8_t(0));
        if (std::size_t(at - begin) >= kMarkerOffset && textEnd != end)
            visit(at - kMarkerOffset, std::string(reinterpret_cast<const char*>(text), textEnd - text));
        at = text;
    }
}

void ScanLocked(TuningState& state, std::uint8_t* begin, std::uint8_t* end)
{
    ForEachMarker(begin, end, [&state](std::uint8_t* block, std::string text) {
        int ordinal = 0;
        int line = 0;
        if (SplitMarkerText(text, &ordinal, &line))
            state.mFiles[ResolveSourcePath(text)].mEntries[ordinal] = MarkedEntry{block, line};
    });
}

TunedValue* RegisterLocked(TuningState& state, std::uint8_t* block)
{
    TunedValue** const slot = RecordSlot(block);
    if (!__atomic_load_n(block, __ATOMIC_ACQUIRE))
        return __atomic_load_n(slot, __ATOMIC_RELAXED);
    std::string path(reinterpret_cast<const char*>(block + kMarkerOffset + sizeof MarkerBytes));
    if (SplitMarkerText(path, nullptr, nullptr))
        state.mFiles[ResolveSourcePath(path)].mRegistered = true;
    TunedValue* const record = &state.mRecords.emplace_back();
    __atomic_store_n(slot, record, __ATOMIC_RELAXED);
    __atomic_store_n(block, std::uint8_t(0), __ATOMIC_RELEASE);
    return record;
}

// The file as lines, read as text (CR LF ends a line as LF does). False when it cannot be read.
bool ReadSourceLines(const std::string& path, std::vector<std::string>& lines)
{
    namespace fs = platform::fs;
    int error = 0;
    const fs::Handle handle = fs::open(path, fs::OpenRequest{}, error);
    if (handle == fs::invalid_handle)
        return false;
    std::string bytes;
    std::int64_t count = 0;
    do {
        const std::size_t used = bytes.size();
        bytes.resize(used + 65536);
        count = fs::read(handle, bytes.data() + used, 65536, error);
        bytes.resize(used + std::size_t(std::max<std::int64_t>(count, 0)));
    } while (count > 0);
    fs::close(handle, error);
    if (count < 0)
        return false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t stop = bytes.find('\n', start);
        if (stop == std::string::npos)
            stop = bytes.size();
        std::size_t cut = stop;
        if (cut > start && stop < bytes.size() && bytes[cut - 1] == '\r')
            --cut;
        lines.emplace_back(bytes, start, cut - start);
        start = stop + 1;
    }
    return true;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A string literal with the escapes \" \\ \n \t, closed on the same line.
bool ParseStringLiteral(std::string_view text, std::string& value)
{
    if (text.empty() || text.front() != '"')
        return false;
    for (std::size_t at = 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"')
            return true;
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++at == text.size())
            return false;
        switch (text[at]) {
        case '"': value += '"'; break;
        case '\\': value += '\\'; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        default: return false;
        }
    }
    return false;
}

// The digit's value in base 10 or 16, or -1.
int DigitValue(char c, int base)
{
    const int value = HexDigitValue(static_cast<unsigned char>(c));
    return value < base ? value : -1;
}

// A named constant, or a decimal or hexadecimal number followed directly by ")". A decimal number
// must fit the 32-bit integer; a hexadecimal one is a bit pattern of up to 32 bits.
bool ParseIntegerLiteral(std::string_view text, const std::map<std::string, std::int32_t>& named,
                         std::int32_t& value)
{
    if (!text.empty() && (IsLetter(text.front()) || text.front() == '_')) {
        std::size_t length = 1;
        while (length < text.size() && (IsLetter(text[length]) || IsDigit(text[length]) || text[length] == '_'))
            ++length;
        const auto found = named.find(std::string(text.substr(0, length)));
        if (found == named.end())
            return false;
        value = found->second;
        return true;
    }
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative)
        ++at;
    int base = 10;
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
    std::uint64_t number = 0;
    std::size_t digits = 0;
    for (; at < text.size() && DigitValue(text[at], base) >= 0; ++at, ++digits) {
        number = number * std::uint64_t(base) + std::uint64_t(DigitValue(text[at], base));
        if (number > limit)
            return false;
    }
    if (digits == 0 || at == text.size() || text[at] != ')')
        return false;
    const std::uint32_t bits = std::uint32_t(number);
    value = std::int32_t(negative ? 0u - bits : bits);
    return true;
}

// [-]digits[.digits] followed by ")" or "f)".
bool ParseFloatLiteral(std::string_view text, double& value)
{
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-')
        ++at;
    std::size_t digits = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        ++digits;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && IsDigit(text[at]); ++at)
            ++digits;
    }
    if (digits == 0)
        return false;
    const std::string_view tail = text.substr(at);
    if (tail.substr(0, 1) != ")" && tail.substr(0, 2) != "f)")
        return false;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + at, parsed, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + at)
        return false;
    value = parsed;
    return true;
}

// One pass over one registered file: finds the marked constants' literals by line and stores them.
class FileReparse {
public:
    FileReparse(TuningState& state, const std::string& path, MarkedFile& file, const std::vector<std::string>& lines)
        : mState(state), mPath(path), mFile(file), mLines(lines), mCursor(file.mEntries.begin())
    {
    }

    // False with the error's text set.
    bool Run(std::string& error)
    {
        for (mLine = 0; mLine < mLines.size(); ++mLine) {
            char previous = 0;
            for (std::size_t at = 0; at < mLines[mLine].size(); ++at) {
                const char c = mLines[mLine][at];
                if (c == '"') {
                    if (!SkipString(at))
                        return Fail("Error parsing quotes", error);
                    previous = 0;
                    continue;
                }
                if (c == '/' && previous == '/') {
                    if (!SkipLineComment())
                        return Fail("Error parsing c++ comment", error);
                    break;
                }
                if (c == '*' && previous == '/') {
                    if (!SkipBlockComment(at))
                        return Fail("Error parsing c comment", error);
                    previous = 0;
                    continue;
                }
                if (c == '(' && OpensMarkedConstant(mLines[mLine], at) && !TakeLiteral(mLines[mLine], at)) {
                    error = "ERROR in " + mPath + " on line " + std::to_string(mLine + 1) + ".  Parsing Error.";
                    return false;
                }
                previous = c;
            }
        }
        return true;
    }

private:
    bool Fail(const char* what, std::string& error) const
    {
        error = "ERROR in " + mPath + " on line " + std::to_string(mLine + 1) + ": " + what;
        return false;
    }

    // at: the opening quote; on success the closing one, possibly on a later line.
    bool SkipString(std::size_t& at)
    {
        std::size_t next = at + 1;
        for (;;) {
            const std::string& line = mLines[mLine];
            for (; next < line.size(); ++next) {
                if (line[next] == '\\') {
                    ++next;
                } else if (line[next] == '"') {
                    at = next;
                    return true;
                }
            }
            if (line.empty() || line.back() != '\\' || mLine + 1 == mLines.size())
                return false;
            ++mLine;
            next = 0;
        }
    }

    // The comment runs to the line's end, and on while lines end in a backslash.
    bool SkipLineComment()
    {
        while (!mLines[mLine].empty() && mLines[mLine].back() == '\\') {
            if (mLine + 1 == mLines.size())
                return false;
            ++mLine;
        }
        return true;
    }

    // at: the "*" after "/"; on success the "/" of the closing "*/", possibly on a later line.
    bool SkipBlockComment(std::size_t& at)
    {
        std::size_t from = at + 1;
        for (;;) {
            const std::size_t close = mLines[mLine].find("*/", from);
            if (close != std::string::npos) {
                at = close + 1;
                return true;
            }
            if (mLine + 1 == mLines.size())
                return false;
            ++mLine;
            from = 0;
        }
    }

    // "(" right after M or M1..M9, where that M is not the line's first character and follows no letter.
    static bool OpensMarkedConstant(const std::string& line, std::size_t at)
    {
        std::size_t m = 0;
        if (at >= 1 && line[at - 1] == 'M')
            m = at - 1;
        else if (at >= 2 && line[at - 1] >= '1' && line[at - 1] <= '9' && line[at - 2] == 'M')
            m = at - 2;
        else
            return false;
        return m > 0 && !IsLetter(line[m - 1]);
    }

    // A "(" with no block on this line is someone else's; false only for a literal that does not parse.
    bool TakeLiteral(const std::string& line, std::size_t at)
    {
        const int number = int(mLine + 1);
        while (mCursor != mFile.mEntries.end() && mCursor->second.mLine < number)
            ++mCursor;
        if (mCursor == mFile.mEntries.end() || mCursor->second.mLine != number)
            return true;
        std::uint8_t* const block = mCursor->second.mBlock;
        ++mCursor;

        const std::string_view text = std::string_view(line).substr(at + 1);
        std::string string;
        std::int32_t integer = 0;
        double floating = 0.0;
        bool parsed = ParseStringLiteral(text, string);
        if (!parsed) {
            string.clear();
            parsed = ParseIntegerLiteral(text, mState.mNamedConstants, integer);
        }
        if (!parsed)
            parsed = ParseFloatLiteral(text, floating);
        if (!parsed)
            return false;

        TunedValue* const record = RegisterLocked(mState, block);
        record->mInt = integer;
        record->mDouble = floating;
        record->mString = std::move(string);
        record->mHasValue = true;
        return true;
    }

    TuningState& mState;
    const std::string& mPath;
    MarkedFile& mFile;
    const std::vector<std::string>& mLines;
    std::map<int, MarkedEntry>::iterator mCursor;
    std::size_t mLine = 0;  // from 0; messages count from 1
};

bool ReparseLocked(TuningState& state, Box& box)
{
    if (!state.mScanned) {
        state.mScanned = true;
        state.mNewestTime = std::max(state.mNewestTime, platform::fs::attributes("/proc/self/exe").modified);
        if (__start_zestmodval && __stop_zestmodval)
            ScanLocked(state, __start_zestmodval, __stop_zestmodval);
    }
    bool changed = false;
    std::string parsed;
    for (auto& [path, file] : state.mFiles) {
        if (!file.mRegistered)
            continue;
        const std::int64_t modified = platform::fs::attributes(path).modified;
        if (modified > state.mNewestTime) {
            state.mNewestTime = modified;
            changed = true;
        }
        if (!parsed.empty())
            parsed += "\r\n  ";
        parsed += path;
        std::vector<std::string> lines;
        if (!ReadSourceLines(path, lines)) {
            box = {"ERROR: Unable to open " + path + " for reparsing.", "MODVAL ERROR!", platform::MB_ICONERROR};
            return false;
        }
        std::string error;
        if (!FileReparse(state, path, file, lines).Run(error)) {
            box = {error, "MODVAL ERROR", platform::MB_ICONERROR};
            return false;
        }
    }
    if (changed)
        return true;
    box = {"WARNING: No file changes detected.  Files parsed: \r\n  " + (parsed.empty() ? std::string("none") : parsed),
           "MODVAL WARNING!", platform::MB_ICONWARNING};
    return false;
}

} // namespace

bool SplitMarkerText(std::string& text, int* ordinal, int* line)
{
    if (text.empty() || !IsDigit(text.back()))
        return false;
    std::size_t at = text.size() - 1;
    bool comma = false;
    while (IsDigit(text[at]) || (text[at] == ',' && !comma)) {
        comma = comma || text[at] == ',';
        if (at == 0)
            return false;
        --at;
    }
    if (at == 0)
        return false;
    // "<ordinal>,<line>": both numbers, nothing else.
    const char* const first = text.data() + at + 1;
    const char* const last = text.data() + text.size();
    int numbers[2] = {0, 0};
    const auto [afterOrdinal, ordinalError] = std::from_chars(first, last, numbers[0]);
    if (ordinalError != std::errc() || afterOrdinal == last || *afterOrdinal != ',')
        return false;
    const auto [afterLine, lineError] = std::from_chars(afterOrdinal + 1, last, numbers[1]);
    if (lineError != std::errc() || afterLine != last)
        return false;
    if (ordinal)
        *ordinal = numbers[0];
    if (line)
        *line = numbers[1];
    text.resize(at + 1);
    return true;
}

TunedValue* RegisterMarkedConstant(void* block)
{
    TuningState& state = State();
    const std::lock_guard<std::mutex> lock(state.mLock);
    return RegisterLocked(state, static_cast<std::uint8_t*>(block));
}

void ScanForMarkerBlocks(const void* begin, const void* end)
{
    TuningState& state = State();
    const std::lock_guard<std::mutex> lock(state.mLock);
    // The blocks are writable objects; the range is only taken as const for the callers' ease.
    ScanLocked(state, static_cast<std::uint8_t*>(const_cast<void*>(begin)),
               static_cast<std::uint8_t*>(const_cast<void*>(end)));
}

bool ReparseMarkedConstants()
{
    TuningState& state = State();
    Box box;
    bool changed = false;
    {
        const std::lock_guard<std::mutex> lock(state.mLock);
        changed = ReparseLocked(state, box);
    }
    // Shown unlocked: the box may run the application's loop, where constants register.
    if (!box.mText.empty())
        ShowBox(box);
    return changed;
}

void SetNamedConstant(const std::string& name, std::int32_t value)
{
    TuningState& state = State();
    const std::lock_guard<std::mutex> lock(state.mLock);
    state.mNamedConstants[name] = value;
}

void ResetLiveTuning()
{
    TuningState& state = State();
    const std::lock_guard<std::mutex> lock(state.mLock);
    state.mFiles.clear();
    state.mNamedConstants.clear();
    state.mNewestTime = 0;
    state.mScanned = false;
    if (__start_zestmodval && __stop_zestmodval) {
        ForEachMarker(__start_zestmodval, __stop_zestmodval, [](std::uint8_t* block, const std::string&) {
            __atomic_store_n(RecordSlot(block), nullptr, __ATOMIC_RELAXED);
            __atomic_store_n(block, std::uint8_t(1), __ATOMIC_RELEASE);
        });
    }
    // No block of the program points at them now; the tests' blocks go with their tests.
    state.mRecords.clear();
}

} // namespace Zest
