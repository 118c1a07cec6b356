/*
 * Serves data-file reads from mapped archives and falls back to disk files that behave like
 * C-library streams. AddPakFile maps an archive, unscrambles its directory and stores each entry
 * in mEntries under an upper-cased key, plus one entry for the archive file itself. FOpen looks a
 * normalised name up there for read modes and otherwise opens a DiskFile. Each PakFile holds
 * either an entry and a position, whose mapped bytes are unscrambled on every read, or a DiskFile
 * with its own read-ahead buffer and pushback, and every F* method branches on which one it holds.
 * Searches walk the archive keys first, resuming after the last key returned, then list the
 * pattern's folder on disk once. The Pak* functions forward to one shared layer that is never
 * deleted.
 */
#include "base/PakInterface.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "base/Encoding.h"
#include "base/Log.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

namespace Zest {

namespace fs = platform::fs;

namespace {

velko::Logger s_log_warning("Zest.Pak", velko::Logger::warning_flag);
velko::Logger s_log_info("Zest.Pak", velko::Logger::info_flag);

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t filetime_epoch_offset = 11644473600LL;
constexpr std::int64_t filetime_units_per_second = 10000000LL;

// Smallest size of a DiskFile's read-ahead buffer; fill grows the buffer to this or to the
// requested amount, whichever is larger.
constexpr std::size_t disk_chunk = 64 * 1024;

bool is_separator(char c) { return c == '/' || c == '\\'; }

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the bytes a-z change; other bytes, including Windows-1251 letters, are copied as they are.
std::string upper_ascii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = upper_ascii(c);
    return result;
}

// Letter case and the kind of separator do not count.
bool same_path_prefix(std::string_view a, std::string_view b)
{
    // Names of different lengths never match, so the caller passes a prefix already cut to the
    // folder's length.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i];
        const char y = b[i];
        if (is_separator(x) && is_separator(y))
            continue;
        if (upper_ascii(x) != upper_ascii(y))
            return false;
    }
    return true;
}

// Only "r", "rb" and "rt" (any letter case) look into the archives.
bool is_archive_read_mode(const char* mode)
{
    // "r+", "rb+" and every writing mode fail this test, so they always open the disk file even
    // when an archive holds the name.
    const std::string m = upper_ascii(mode);
    return m == "R" || m == "RB" || m == "RT";
}

// Unscrambles four bytes and assembles them little-endian, lowest byte first: unscrambled bytes 01
// 02 03 04 give 0x04030201.
std::uint32_t read_u32(const std::uint8_t* data)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(data[i] ^ PakScrambleByte);
    return value;
}

std::uint64_t read_u64(const std::uint8_t* data)
{
    const std::uint64_t low = read_u32(data);
    const std::uint64_t high = read_u32(data + 4);
    return low | (high << 32);
}

// Does the normalised pattern (holding a "*" at star) select the key?
bool key_matches(const std::string& key, const std::string& pattern, std::size_t star)
{
    // For the pattern "IMG\*.PNG" with star 4, before is "IMG\" and after is ".PNG".
    const std::string_view before(pattern.data(), star);
    const std::string_view after = std::string_view(pattern).substr(star + 1);
    if (key.size() < before.size() || key.compare(0, before.size(), before) != 0)
        return false;
    // An empty tail or ".*" accepts every key that has the prefix, so "IMG\*.*" also selects names
    // without a dot.
    if (after.empty() || after == ".*")
        return true;
    // The length test keeps prefix and suffix from overlapping: "A*A" does not select the key "A".
    // The star may span separators, so "IMG\*.PNG" also selects "IMG\SUB\B.PNG".
    return key.size() >= before.size() + after.size() &&
           key.compare(key.size() - after.size(), after.size(), after) == 0;
}

} // namespace

std::uint64_t PakFileTimeFromUnix(std::int64_t seconds)
{
    // Times before 1601 cannot be expressed as a FILETIME and give 0. Otherwise, for example, 0
    // seconds gives (0 + 11644473600) * 10000000 = 116444736000000000.
    if (seconds < -filetime_epoch_offset)
        return 0;
    return static_cast<std::uint64_t>(seconds + filetime_epoch_offset) *
           static_cast<std::uint64_t>(filetime_units_per_second);
}

std::int64_t PakUnixFromFileTime(std::uint64_t fileTime)
{
    // Integer division drops any fraction of a second. 116444736000000000 gives 0, and FILETIMEs
    // before 1970 give negative seconds.
    return static_cast<std::int64_t>(fileTime / static_cast<std::uint64_t>(filetime_units_per_second)) -
           filetime_epoch_offset;
}

namespace pak_detail {

// A disk file with C-library behaviour over a platform handle: read-ahead buffer, pushed-back
// characters, an end-of-file flag, Windows text-mode translation. Writes are not buffered.
class DiskFile {
public:
    DiskFile() = default;
    // Closing again is harmless, because close does nothing once the handle is invalid.
    ~DiskFile() { close(); }
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // Accepts a C-library mode. The first character must be r, w or a in either case, and the
    // later characters may only be +, b or t. Anything else, or both b and t together, fails after
    // a warning.
    bool open(const char* name, const char* mode)
    {
        char kind = 0;
        bool plus = false;
        bool binary = false;
        bool text = false;
        for (const char* p = mode; *p; ++p) {
            const char c = *p;
            if (p == mode && (c == 'r' || c == 'w' || c == 'a' || c == 'R' || c == 'W' || c == 'A')) {
                // Setting bit 0x20 lowercases the ASCII letter, so 'R' becomes 'r'.
                kind = static_cast<char>(c | 0x20);
            } else if (p != mode && c == '+') {
                plus = true;
            } else if (p != mode && (c == 'b' || c == 'B')) {
                binary = true;
            } else if (p != mode && (c == 't' || c == 'T')) {
                text = true;
            } else {
                kind = 0;
                break;
            }
        }
        if (kind == 0 || (binary && text)) {
            s_log_warning.line() << "'" << name << "': unknown open mode \"" << mode << "\"" << std::endl;
            return false;
        }

        fs::OpenRequest request;
        switch (kind) {
        case 'r':
            request = {plus ? fs::Access::ReadWrite : fs::Access::Read, fs::Creation::OpenExisting, false};
            break;
        case 'w':
            request = {plus ? fs::Access::ReadWrite : fs::Access::Write, fs::Creation::CreateAlways, true};
            break;
        // Append mode opens or creates the file without moving anything. write later seeks to the
        // end before every write because m_append is set.
        default:
            request = {plus ? fs::Access::ReadWrite : fs::Access::Write, fs::Creation::OpenAlways, false};
            break;
        }
        int error = 0;
        // Names arrive in Windows-1251 and the platform layer is given UTF-8.
        const fs::Handle handle = fs::open(velko::cp1251_to_utf8(name), request, error);
        if (handle == fs::invalid_handle)
            return false;
        m_handle = handle;
        // A mode with neither b nor t counts as text, so "r" translates CR LF.
        m_text = !binary;
        m_can_read = kind == 'r' || plus;
        m_can_write = kind != 'r' || plus;
        m_append = kind == 'a';
        return true;
    }

    bool close()
    {
        if (m_handle == fs::invalid_handle)
            return true;
        int error = 0;
        const bool ok = fs::close(m_handle, error);
        m_handle = fs::invalid_handle;
        return ok;
    }

    // Pushed-back characters come first. m_eof is set only when the file itself runs out, as in
    // the C library.
    int get_char()
    {
        if (!m_pushback.empty())
            return pop_pushback();
        const int c = next_translated();
        if (c < 0)
            m_eof = true;
        return c;
    }

    // Reads raw bytes without CR LF translation and skips every 0x000D unit. If a single byte is
    // left at the end, that byte is consumed and 0xFFFF is returned.
    int get_wide()
    {
        for (;;) {
            const int low = get_raw();
            const int high = low < 0 ? -1 : get_raw();
            if (high < 0) {
                m_eof = true;
                return 0xFFFF;
            }
            const int unit = low | (high << 8);
            if (unit != 0x000D)
                return unit;
        }
    }

    int unget(int c)
    {
        // EOF is not pushed back. Any other value is stored as its low byte, and doing so clears
        // the end flag.
        if (c == -1)
            return -1;
        m_pushback.push_back(static_cast<char>(c));
        m_eof = false;
        return c;
    }

    std::size_t read(void* buffer, std::size_t size, std::size_t count)
    {
        if (!buffer || size == 0 || count == 0)
            return 0;
        // A size * count that overflows is clamped to the largest size_t, so the loop simply runs
        // until the file ends.
        const std::size_t total =
            count > std::numeric_limits<std::size_t>::max() / size ? std::numeric_limits<std::size_t>::max()
                                                                   : size * count;
        auto* out = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        // Pushed-back characters are handed out newest first, before any buffered byte.
        while (done < total && !m_pushback.empty())
            out[done++] = static_cast<unsigned char>(pop_pushback());
        // Text mode goes byte by byte because CR LF shrinks to one byte. Binary mode copies whole
        // buffer stretches.
        if (m_text) {
            while (done < total) {
                const int c = next_translated();
                if (c < 0)
                    break;
                out[done++] = static_cast<unsigned char>(c);
            }
        } else {
            while (done < total) {
                if (available() == 0 && !fill(1))
                    break;
                const std::size_t n = std::min(available(), total - done);
                std::memcpy(out + done, m_buffer.data() + m_begin, n);
                m_begin += n;
                done += n;
            }
        }
        if (done < total)
            m_eof = true;
        // A partly read element is still consumed: with size 4 and 10 bytes left, all 10 bytes are
        // taken and 2 is returned.
        return done / size;
    }

    // The line feed is kept in the buffer. A length of 1 returns an empty string, not null,
    // because nothing could be stored anyway.
    char* gets(char* buffer, int length)
    {
        if (!buffer || length <= 0)
            return nullptr;
        int stored = 0;
        while (stored < length - 1) {
            const int c = get_char();
            if (c < 0)
                break;
            buffer[stored++] = static_cast<char>(c);
            if (c == '\n')
                break;
        }
        buffer[stored] = 0;
        return (stored == 0 && length > 1) ? nullptr : buffer;
    }

    int seek(std::int64_t offset, int origin)
    {
        std::int64_t base = 0;
        int error = 0;
        switch (origin) {
        case 0:
            break;
        case 1:
            // The current position is the logical one, so pushed-back characters count as not yet
            // read.
            base = logical_position();
            break;
        case 2:
            base = fs::size(m_handle, error);
            if (base < 0)
                return -1;
            break;
        default:
            return -1;
        }
        const std::int64_t target = base + offset;
        if (target < 0)
            return -1;
        m_pushback.clear();
        m_eof = false;
        // A target inside the buffered range only moves m_begin, with no system call. With
        // m_buffer_pos 0 and m_end 65536, seeking to 1000 sets m_begin to 1000.
        if (target >= m_buffer_pos && target <= m_buffer_pos + static_cast<std::int64_t>(m_end)) {
            m_begin = static_cast<std::size_t>(target - m_buffer_pos);
            return 0;
        }
        // Outside that range the handle itself moves and the buffer is emptied, so the next read
        // refills it from the target.
        if (fs::seek(m_handle, target, 0, error) < 0)
            return -1;
        m_buffer_pos = target;
        m_begin = m_end = 0;
        return 0;
    }

    std::int32_t tell() const
    {
        const std::int64_t position = logical_position();
        // Positions beyond the int32 range are reported as -1 rather than truncated.
        return position > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(position);
    }

    bool at_end() const { return m_eof; }

    std::size_t write(const void* buffer, std::size_t size, std::size_t count)
    {
        if (!m_can_write || !buffer || size == 0 || count == 0 ||
            count > std::numeric_limits<std::size_t>::max() / size)
            return 0;
        const std::size_t total = size * count;
        int error = 0;
        // Read-ahead is dropped: the write lands at the position the reader has reached.
        if (m_append) {
            if (fs::seek(m_handle, 0, 2, error) < 0)
                return 0;
        } else if (m_end != 0 || !m_pushback.empty()) {
            if (fs::seek(m_handle, logical_position(), 0, error) < 0)
                return 0;
        }
        m_pushback.clear();
        m_begin = m_end = 0;

        const auto* in = static_cast<const unsigned char*>(buffer);
        std::string translated;
        const void* data = in;
        std::size_t length = total;
        // Each LF becomes CR LF: "a\nb" is written as the four bytes "a\r\nb".
        if (m_text) {
            translated.reserve(total + total / 16);
            for (std::size_t i = 0; i < total; ++i) {
                if (in[i] == '\n')
                    translated.push_back('\r');
                translated.push_back(static_cast<char>(in[i]));
            }
            data = translated.data();
            length = translated.size();
        }
        std::size_t written = 0;
        while (written < length) {
            const std::int64_t n =
                fs::write(m_handle, static_cast<const char*>(data) + written, length - written, error);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        const std::int64_t now = fs::seek(m_handle, 0, 1, error);
        // The emptied buffer now starts where the handle stands, which keeps m_buffer_pos + m_end
        // equal to the handle's position for later reads and seeks.
        m_buffer_pos = now < 0 ? 0 : now;
        if (written == length)
            return count;
        // How many input bytes reached the file.
        std::size_t consumed = written;
        if (m_text) {
            consumed = 0;
            std::size_t out = 0;
            while (consumed < total && out + (in[consumed] == '\n' ? 2 : 1) <= written)
                out += in[consumed++] == '\n' ? 2 : 1;
        }
        return consumed / size;
    }

private:
    // The unread bytes are m_buffer[m_begin, m_end).
    std::size_t available() const { return m_end - m_begin; }

    std::int64_t logical_position() const
    {
        // Each pushed-back character moves the position back one byte: m_buffer_pos 1000, m_begin
        // 10 and one pushed character give 1009. The result is never below 0.
        const std::int64_t position =
            m_buffer_pos + static_cast<std::int64_t>(m_begin) - static_cast<std::int64_t>(m_pushback.size());
        return position < 0 ? 0 : position;
    }

    int pop_pushback()
    {
        // The pushback works as a stack, so the last character pushed is returned first.
        const int c = static_cast<unsigned char>(m_pushback.back());
        m_pushback.pop_back();
        return c;
    }

    // Makes `wanted` bytes available from m_begin when the file holds them.
    bool fill(std::size_t wanted)
    {
        if (available() >= wanted)
            return true;
        // Write-only files never read ahead, so every read from them fails here.
        if (!m_can_read)
            return false;
        // Moves the unread bytes to the front and advances m_buffer_pos by what was dropped, so
        // m_buffer[0] still matches its file offset.
        if (m_begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, available());
            m_buffer_pos += static_cast<std::int64_t>(m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        if (m_buffer.size() < std::max(wanted, disk_chunk))
            m_buffer.resize(std::max(wanted, disk_chunk));
        int error = 0;
        // Reads repeatedly, because one platform read may return fewer bytes than asked. A zero or
        // negative result ends the attempt.
        while (available() < wanted) {
            const std::int64_t n = fs::read(m_handle, m_buffer.data() + m_end, m_buffer.size() - m_end, error);
            if (n <= 0)
                break;
            m_end += static_cast<std::size_t>(n);
        }
        return available() >= wanted;
    }

    int get_raw()
    {
        // Pushed-back characters come first, exactly as in get_char.
        if (!m_pushback.empty())
            return pop_pushback();
        if (available() == 0 && !fill(1))
            return -1;
        return m_buffer[m_begin++];
    }

    // The next byte, CR LF read as LF in text mode; -1 at the end.
    int next_translated()
    {
        // Pushed-back characters are not looked at here; get_char and read take them first.
        if (available() == 0 && !fill(1))
            return -1;
        const unsigned char c = m_buffer[m_begin];
        if (c == '\r' && m_text) {
            // A CR at the end of the buffer needs the next byte to decide. A lone CR, or one at
            // the end of the file, is returned as it is.
            fill(2);
            if (available() >= 2 && m_buffer[m_begin + 1] == '\n') {
                m_begin += 2;
                return '\n';
            }
        }
        ++m_begin;
        return c;
    }

    fs::Handle m_handle = fs::invalid_handle;
    bool m_text = true;
    bool m_can_read = false;
    bool m_can_write = false;
    bool m_append = false;
    std::vector<unsigned char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    // Because the handle stands at m_buffer_pos + m_end, seek and write both depend on these
    // fields being updated together.
    std::int64_t m_buffer_pos = 0;  // file offset of m_buffer[0]; the handle stands at m_buffer_pos + m_end
    std::string m_pushback;         // the last pushed character at the back
    // Set when a read runs short and cleared by unget and seek; at_end reports it.
    bool m_eof = false;
};

} // namespace pak_detail

// When mDisk is set the file is a disk file and mEntry is unused. Otherwise mEntry points into the
// layer's map and mPosition runs from 0 to the entry's size.
struct PakFile {
    PakEntry* mEntry = nullptr;
    std::int32_t mPosition = 0;
    std::unique_ptr<pak_detail::DiskFile> mDisk;

    // Bytes left in the entry; 0 once the position reaches the size.
    std::int64_t Left() const { return static_cast<std::int64_t>(mEntry->mSize) - mPosition; }
    std::uint8_t ByteAt(std::int64_t position) const
    {
        // Unscrambles one byte at an offset counted from the entry's start, without bounds checks,
        // so callers test Left first.
        return static_cast<std::uint8_t>(mEntry->mArchive->mData[mEntry->mStart + position] ^ PakScrambleByte);
    }
};

struct PakFind {
    std::string mPattern;      // normalised, for the archive
    std::string mDiskPattern;  // as given, for the disk
    // The key of the last archive match; the next step resumes at the key after it in map order.
    std::string mLastKey;
    bool mHasLastKey = false;
    // Set as soon as the disk phase begins, even if it finds nothing, so the folder is listed at
    // most once per search.
    bool mDiskOpen = false;
    std::vector<fs::DirEntry> mDiskMatches;
    // Index of the next disk match to report.
    std::size_t mDiskNext = 0;
};

// ---------------------------------------------------------------------------------------------

PakInterface::PakInterface() = default;
PakInterface::~PakInterface() = default;

// For example "data/../img/a.png" becomes "DATA\", then ".." removes "DATA\", and the separator
// after it is not written again, giving "IMG\A.PNG".
std::string PakInterface::NormalizeName(const std::string& name)
{
    std::string_view rest = name;
    // Only absolute names, which start with "/", are compared with the working folder. The
    // comparison ignores letter case and which separator is used.
    if (!rest.empty() && rest.front() == '/') {
        // An unknown working folder strips nothing.
        std::string folder = velko::utf8_to_cp1251(platform::current_folder());
        // Adding a trailing "/" makes the prefix end on a folder boundary, so a folder "/game"
        // does not strip the start of "/gamedata".
        if (!folder.empty() && !is_separator(folder.back()))
            folder += '/';
        if (!folder.empty() && rest.size() >= folder.size() &&
            same_path_prefix(rest.substr(0, folder.size()), folder))
            rest.remove_prefix(folder.size());
    }

    std::string out;
    out.reserve(rest.size());
    bool separator = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // Runs of separators of either kind collapse into one "\".
        if (is_separator(c)) {
            if (!separator)
                out += '\\';
            separator = true;
        } else if (c == '.' && separator && i + 1 < rest.size() && rest[i + 1] == '.') {
            // "\.." takes the folder before it away; the separator state stays, so a following
            // separator is not written again.
            if (!out.empty() && out.back() == '\\')
                out.pop_back();
            while (!out.empty() && out.back() != '\\')
                out.pop_back();
            // Skips the second dot. The ".." rule applies only right after a separator, so "a..b"
            // keeps its dots.
            ++i;
        } else {
            out += upper_ascii(c);
            separator = false;
        }
    }
    return out;
}

bool PakInterface::AddPakFile(const std::string& path)
{
    const std::string system_path = velko::cp1251_to_utf8(path);
    int error = 0;
    auto archive = std::make_unique<PakArchive>();
    archive->mPath = path;
    // On failure the partly built archive is released, so nothing is added.
    if (!archive->mView.map(system_path, error)) {
        // A missing archive is only informational; any other failure is a warning.
        if (error == ENOENT)
            s_log_info.line() << "'" << path << "': no archive: " << fs::error_message(error) << std::endl;
        else
            s_log_warning.line() << "'" << path << "': the archive cannot be read: "
                                 << fs::error_message(error) << std::endl;
        return false;
    }
    archive->mData = archive->mView.data();
    archive->mSize = archive->mView.size();

    const std::uint8_t* data = archive->mData;
    const std::uint64_t total = archive->mSize;
    // The signature and version are stored scrambled like everything else, so they are read
    // through read_u32.
    if (total < 8 || read_u32(data) != PakSignature) {
        s_log_warning.line() << "'" << path << "': not an archive (wrong signature)" << std::endl;
        return false;
    }
    if (const std::uint32_t version = read_u32(data + 4); version != PakVersion) {
        s_log_warning.line() << "'" << path << "': unsupported archive version " << version << std::endl;
        return false;
    }

    struct Record {
        std::string name;
        std::uint32_t size;
        std::uint64_t time;
        std::uint64_t offset;  // within the data area
    };
    std::vector<Record> records;
    std::uint64_t pos = 8;
    std::uint64_t running = 0;
    bool ended = false;
    while (pos < total) {
        // A flags byte with the end-marker bit closes the directory; other flag bits are ignored.
        const std::uint8_t flags = data[pos++] ^ PakScrambleByte;
        if (flags & PakEndMarkerFlag) {
            ended = true;
            break;
        }
        if (pos >= total)
            break;
        const std::uint8_t length = data[pos++] ^ PakScrambleByte;
        // The name and its 12 bytes of size and time must fit before the file's end, otherwise the
        // directory is cut short and rejected below.
        if (total - pos < static_cast<std::uint64_t>(length) + 12)
            break;
        Record record;
        record.name.resize(length);
        for (std::uint8_t i = 0; i < length; ++i)
            record.name[i] = static_cast<char>(data[pos + i] ^ PakScrambleByte);
        pos += length;
        record.size = read_u32(data + pos);
        record.time = read_u64(data + pos + 4);
        pos += 12;
        // Data offsets are cumulative in directory order: sizes 100 and 50 give offsets 0 and 100
        // within the data area.
        record.offset = running;
        running += record.size;
        records.push_back(std::move(record));
    }
    // Any damaged directory rejects the whole archive, so no partial set of entries is ever added.
    if (!ended) {
        s_log_warning.line() << "'" << path << "': the archive's directory has no end marker; none of its "
                             << records.size() << " entries is used" << std::endl;
        return false;
    }

    // mArchives owns the archive; entries keep a raw pointer to it, which stays valid as long as
    // the layer exists.
    PakArchive* const added = archive.get();
    mArchives.push_back(std::move(archive));

    // The archive itself, so that it can be read through the layer like any entry.
    PakEntry& self = mEntries[NormalizeName(path)];
    self.mArchive = added;
    self.mName = path;
    self.mFileTime = PakFileTimeFromUnix(fs::attributes(system_path).modified);
    self.mStart = 0;
    // The size is capped at the int32 maximum, because PakFile positions are int32.
    self.mSize = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(total, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())));

    // pos stands just past the end-marker byte, where the entries' data begins.
    const std::uint64_t data_start = pos;
    std::size_t dropped = 0;
    for (Record& record : records) {
        const std::uint64_t start = data_start + record.offset;
        // Written as a subtraction so that a huge offset or size cannot overflow the sum.
        if (start > total || record.size > total - start) {
            s_log_warning.line() << "'" << path << "': entry '" << record.name
                                 << "' lies past the end of the archive; dropped" << std::endl;
            ++dropped;
            continue;
        }
        if (record.size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            s_log_warning.line() << "'" << path << "': entry '" << record.name << "' is too large; dropped"
                                 << std::endl;
            ++dropped;
            continue;
        }
        // Stored names already use "\" between folders, so upper-casing alone makes the key. A
        // later record of the same name replaces an earlier one.
        PakEntry& entry = mEntries[upper_ascii(record.name)];
        entry.mArchive = added;
        entry.mName = std::move(record.name);
        entry.mFileTime = record.time;
        entry.mStart = start;
        entry.mSize = record.size;
    }
    s_log_info.line() << "'" << path << "': archive added with " << records.size() - dropped << " entries"
                      << std::endl;
    return true;
}

PakFile* PakInterface::FOpenW(const char16_t*, const char16_t*) { return nullptr; }

PakFile* PakInterface::FOpen(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    // Archive entries are looked up only for plain read modes; other modes, or names not in the
    // map, open the disk file.
    if (is_archive_read_mode(mode)) {
        const auto it = mEntries.find(NormalizeName(name));
        if (it != mEntries.end()) {
            auto* file = new PakFile;
            // The entry pointer stays valid because map elements do not move when others are
            // inserted.
            file->mEntry = &it->second;
            return file;
        }
    }
    auto disk = std::make_unique<pak_detail::DiskFile>();
    if (!disk->open(name, mode))
        return nullptr;
    auto* file = new PakFile;
    file->mDisk = std::move(disk);
    return file;
}

int PakInterface::FClose(PakFile* file)
{
    if (!file)
        return -1;
    // Closing an archive entry cannot fail.
    const bool ok = !file->mDisk || file->mDisk->close();
    delete file;
    return ok ? 0 : -1;
}

int PakInterface::FSeek(PakFile* file, std::int32_t offset, int origin)
{
    if (!file)
        return -1;
    if (file->mDisk)
        return file->mDisk->seek(offset, origin);
    // Archive entries never report an error: every target is clamped into 0..size.
    const std::int64_t size = file->mEntry->mSize;
    std::int64_t position = file->mPosition;
    switch (origin) {
    case 0:
        position = offset;
        break;
    case 1:
        position += offset;
        break;
    case 2:
        position = size + offset;
        break;
    default:
        break;
    }
    // For size 100, origin 2 with offset -10 gives 90, while +5 gives 105 and is clamped to 100.
    // An unknown origin leaves the position as it was.
    if (position < 1 || size == 0)
        position = 0;
    else if (position > size)
        position = size;
    file->mPosition = static_cast<std::int32_t>(position);
    return 0;
}

std::int32_t PakInterface::FTell(PakFile* file)
{
    if (!file)
        return -1;
    return file->mDisk ? file->mDisk->tell() : file->mPosition;
}

std::size_t PakInterface::FRead(void* buffer, std::size_t size, std::size_t count, PakFile* file)
{
    if (!file)
        return 0;
    if (file->mDisk)
        return file->mDisk->read(buffer, size, count);
    if (!buffer || size == 0 || count == 0)
        return 0;
    const auto left = static_cast<std::uint64_t>(file->Left());
    std::uint64_t n = left;
    // If size * count would overflow, the request is larger than any entry, so whatever is left is
    // read.
    if (count <= std::numeric_limits<std::uint64_t>::max() / size)
        n = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(size) * count);
    const std::uint8_t* from = file->mEntry->mArchive->mData + file->mEntry->mStart + file->mPosition;
    auto* to = static_cast<std::uint8_t*>(buffer);
    for (std::uint64_t i = 0; i < n; ++i)
        to[i] = static_cast<std::uint8_t>(from[i] ^ PakScrambleByte);
    // Every copied byte is consumed, including the bytes of a partial element that the returned
    // count leaves out.
    file->mPosition += static_cast<std::int32_t>(n);
    return static_cast<std::size_t>(n / size);
}

int PakInterface::FGetC(PakFile* file)
{
    if (!file)
        return -1;
    if (file->mDisk)
        return file->mDisk->get_char();
    while (file->Left() > 0) {
        // Every CR is dropped, even one not followed by LF, and end of entry gives -1.
        const std::uint8_t c = file->ByteAt(file->mPosition++);
        if (c != '\r')
            return c;
    }
    return -1;
}

int PakInterface::FGetWC(PakFile* file)
{
    if (!file)
        return 0xFFFF;
    if (file->mDisk)
        return file->mDisk->get_wide();
    // With fewer than two bytes left the result is 0xFFFF, and a lone trailing byte stays unread.
    while (file->Left() >= 2) {
        const int unit = file->ByteAt(file->mPosition) | (file->ByteAt(file->mPosition + 1) << 8);
        file->mPosition += 2;
        if (unit != 0x000D)
            return unit;
    }
    return 0xFFFF;
}

int PakInterface::UnGetC(int c, PakFile* file)
{
    if (!file)
        return -1;
    if (file->mDisk)
        return file->mDisk->unget(c);
    // The value of c is not stored; the next read sees the entry's own byte again. After a read
    // that skipped CRs, one step back lands on the byte that was returned.
    if (file->mPosition > 0)
        --file->mPosition;
    return c;
}

// The buffer is not written at all, not even a terminator.
char16_t* PakInterface::FGetWS(char16_t* buffer, int, PakFile*) { return buffer; }

char* PakInterface::FGetS(char* buffer, int length, PakFile* file)
{
    if (!file || !buffer || length <= 0)
        return nullptr;
    if (file->mDisk)
        return file->mDisk->gets(buffer, length);
    int stored = 0;
    bool exhausted = false;
    // CRs are dropped and do not count toward the length limit.
    while (stored < length - 1) {
        if (file->Left() <= 0) {
            exhausted = true;
            break;
        }
        const std::uint8_t c = file->ByteAt(file->mPosition++);
        if (c == '\r')
            continue;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[stored] = 0;
    // Null only when the entry ended before any byte was stored, including a tail made only of
    // CRs.
    return (exhausted && stored == 0) ? nullptr : buffer;
}

int PakInterface::FEof(PakFile* file)
{
    if (!file)
        return 1;
    if (file->mDisk)
        return file->mDisk->at_end() ? 1 : 0;
    // Unlike a disk file, an entry is at its end as soon as its last byte has been read.
    return file->mPosition >= static_cast<std::int64_t>(file->mEntry->mSize) ? 1 : 0;
}

std::size_t PakInterface::FWrite(const void* buffer, std::size_t size, std::size_t count, PakFile* file)
{
    // Archive entries are read-only: writing to one returns 0.
    if (!file || !file->mDisk)
        return 0;
    return file->mDisk->write(buffer, size, count);
}

// ---------------------------------------------------------------------------------------------
// Searches

bool PakInterface::ArchiveStep(PakFind* find, PakFindData* data) const
{
    // A pattern without a star selects no archive entry, so exact names are found only on disk.
    const std::size_t star = find->mPattern.find('*');
    if (star == std::string::npos)
        return false;
    auto it = mEntries.begin();
    // Resumes after the last key returned. If that key is gone from the map, the archive phase
    // ends.
    if (find->mHasLastKey) {
        it = mEntries.find(find->mLastKey);
        if (it == mEntries.end())
            return false;
        ++it;
    }
    for (; it != mEntries.end(); ++it) {
        if (!key_matches(it->first, find->mPattern, star))
            continue;
        const PakEntry& entry = it->second;
        if (data) {
            // Reports the part of the stored name after its last "\", with all three times set to
            // the entry's FILETIME.
            const std::size_t slash = entry.mName.rfind('\\');
            data->mAttributes = 0;
            data->mFileName = slash == std::string::npos ? entry.mName : entry.mName.substr(slash + 1);
            data->mFileSize = entry.mSize;
            data->mCreationTime = data->mLastAccessTime = data->mLastWriteTime = entry.mFileTime;
        }
        find->mLastKey = it->first;
        find->mHasLastKey = true;
        return true;
    }
    return false;
}

namespace {

bool disk_next(PakFind* find, PakFindData* data)
{
    // Once every match is reported, the search ends; FindNext never lists the folder again.
    if (find->mDiskNext >= find->mDiskMatches.size())
        return false;
    const fs::DirEntry& entry = find->mDiskMatches[find->mDiskNext++];
    if (data) {
        std::uint32_t attributes = 0;
        if (entry.attributes.folder)
            attributes |= PakAttributeDirectory;
        if (entry.attributes.read_only)
            attributes |= PakAttributeReadOnly;
        if (entry.attributes.hidden)
            attributes |= PakAttributeHidden;
        // A file without any of the mapped flags is reported as normal.
        data->mAttributes = attributes ? attributes : PakAttributeNormal;
        data->mFileName = velko::utf8_to_cp1251(entry.name);
        data->mFileSize = entry.attributes.size;
        data->mCreationTime = data->mLastAccessTime = data->mLastWriteTime =
            PakFileTimeFromUnix(entry.attributes.modified);
    }
    return true;
}

// Lists the matches of the pattern's last component in its folder, as the pattern was given.
bool disk_first(PakFind* find, PakFindData* data)
{
    // Set first, so that even a failed listing marks the disk phase as done.
    find->mDiskOpen = true;
    const std::string& pattern = find->mDiskPattern;
    const std::size_t slash = pattern.find_last_of("/\\");
    std::string folder;
    std::string name = pattern;
    if (slash != std::string::npos) {
        // A pattern like "/x*" keeps "/" as its folder instead of an empty one, which would mean
        // the working folder.
        folder = slash == 0 ? pattern.substr(0, 1) : pattern.substr(0, slash);
        name = pattern.substr(slash + 1);
    }
    // A pattern ending in a separator names no files, so nothing is listed.
    if (name.empty())
        return false;
    std::vector<fs::DirEntry> entries;
    int error = 0;
    if (!fs::list_folder(folder.empty() ? std::string(".") : velko::cp1251_to_utf8(folder), entries, error))
        return false;
    const std::string name_pattern = velko::cp1251_to_utf8(name);
    for (fs::DirEntry& entry : entries) {
        // The name pattern is matched against each UTF-8 name in the folder; matches are kept in
        // listing order and reported one by one.
        if (fs::wildcard_match(name_pattern, entry.name))
            find->mDiskMatches.push_back(std::move(entry));
    }
    return disk_next(find, data);
}

} // namespace

// Returns a search only if something matched. Otherwise the search state is freed here and null is
// returned.
PakFind* PakInterface::FindFirst(const char* pattern, PakFindData* data)
{
    if (!pattern)
        return nullptr;
    auto find = std::make_unique<PakFind>();
    find->mPattern = NormalizeName(pattern);
    find->mDiskPattern = pattern;
    // Archive matches come first. The disk is listed only after the archive has nothing to report.
    if (ArchiveStep(find.get(), data) || disk_first(find.get(), data))
        return find.release();
    return nullptr;
}

bool PakInterface::FindNext(PakFind* find, PakFindData* data)
{
    if (!find)
        return false;
    if (find->mDiskOpen)
        return disk_next(find, data);
    // When the archive runs out, the disk phase starts within the same call, so callers see one
    // continuous sequence.
    if (ArchiveStep(find, data))
        return true;
    return disk_first(find, data);
}

// Deleting null is harmless, so this always returns true.
bool PakInterface::FindFinish(PakFind* find)
{
    delete find;
    return true;
}

// ---------------------------------------------------------------------------------------------

PakInterface* GetSharedPakInterface()
{
    // Created once on first use (a local static is initialised once) and never deleted, so open
    // files and entry pointers stay valid until the process ends.
    static PakInterface* const layer = new PakInterface();
    return layer;
}

PakFile* PakOpenFile(const char* name, const char* mode) { return GetSharedPakInterface()->FOpen(name, mode); }

// The null checks in these wrappers return the same failure values the methods return, before the
// shared layer is even created.
int PakCloseFile(PakFile* file) { return file ? GetSharedPakInterface()->FClose(file) : -1; }

int PakSeek(PakFile* file, std::int32_t offset, int origin)
{
    return file ? GetSharedPakInterface()->FSeek(file, offset, origin) : -1;
}

std::int32_t PakTell(PakFile* file) { return file ? GetSharedPakInterface()->FTell(file) : -1; }

std::size_t PakRead(void* buffer, std::size_t size, std::size_t count, PakFile* file)
{
    return file ? GetSharedPakInterface()->FRead(buffer, size, count, file) : 0;
}

int PakGetChar(PakFile* file) { return file ? GetSharedPakInterface()->FGetC(file) : -1; }

int PakGetWideChar(PakFile* file) { return file ? GetSharedPakInterface()->FGetWC(file) : 0xFFFF; }

int PakUngetChar(int c, PakFile* file) { return file ? GetSharedPakInterface()->UnGetC(c, file) : -1; }

int PakAtEnd(PakFile* file) { return file ? GetSharedPakInterface()->FEof(file) : 1; }

std::size_t PakWrite(const void* buffer, std::size_t size, std::size_t count, PakFile* file)
{
    return file ? GetSharedPakInterface()->FWrite(buffer, size, count, file) : 0;
}

} // namespace Zest
