/*
 * Implements filtered channel logging. A Logger checks its level against the global record and its
 * channel's ChannelLevels record, then begins a LogLine that holds the stream buffer's lock until
 * the line's last copy is gone. LogFileBuf collects text in a fixed put area; on each flush it
 * adds the "[channel] error: " prefix or an indent, converts the text to UTF-8 and sends it to the
 * debugger, to the held text or to the file, which it opens on first use. Shared state lives in
 * heap objects created on first use and guarded by one recursive log lock, and the settings file
 * is read before the first line is filtered.
 */
#include "base/Log.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/Encoding.h"
#include "base/LogIni.h"
#include "base/Paths.h"
#include "platform/Debugger.h"
#include "platform/FileSystem.h"

namespace velko {

namespace {

// Everything below is created on first use and never destroyed: loggers are static objects of
// other files, built and used (also from destructors) in no fixed order.

std::recursive_mutex& log_lock()
{
    // Recursive because nested calls take it again: ensure_config holds it while read_log_ini
    // calls channel_levels, and line_for holds it while calling find_channel_levels and
    // obtain_stream_.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// The global record ("!") is checked on every line, and new channel records copy the default one
// ("*"). Channel records sit behind unique_ptr so that references kept by Loggers stay valid when
// the map rehashes.
struct Records {
    ChannelLevels global;
    ChannelLevels defaults;
    std::unordered_map<std::string, std::unique_ptr<ChannelLevels>> table;
    // Channels that loggers are bound to (their records must stay).
    std::unordered_set<std::string> bound;

    Records() { table.reserve(100); }
};

Records& records()
{
    static auto* r = new Records;
    return *r;
}

struct FileNames {
    // Cleared by reset_logging_for_tests, so that the next call derives the names again from the
    // current program path.
    bool ready = false;
    std::string log;
    std::string ini;
};

FileNames& file_names()
{
    static auto* names = new FileNames;
    return *names;
}

// Set once ".log.ini" has been read; until then every line begins by reading it.
std::atomic<bool> g_config_done{false};
// Needed beside g_config_done because the recursive lock lets the reading thread back into
// ensure_config when the file layer logs during the read.
bool g_config_reading = false;  // under the log lock

// Lines begun by this thread while it writes to (or opens) the log file are disabled, so that the
// file layer's own reports cannot re-enter the buffer.
thread_local int t_log_busy = 0;

struct BusyScope {
    BusyScope() { ++t_log_busy; }
    ~BusyScope() { --t_log_busy; }
};

LogStream* g_process_stream = nullptr;  // under the log lock

// The process log's buffer, and its file's descriptor while open, for readers that take no lock.
std::atomic<const LogFileBuf*> g_process_buffer{nullptr};
// -1 while no file is open; only the buffer stored in g_process_buffer updates it.
std::atomic<int> g_log_descriptor{-1};

// Runs from atexit and again from g_exit_flush's destructor. The second run finds an empty put
// area and a buffer that is no longer held, so it adds nothing.
void flush_process_stream_at_exit()
{
    LogStream* stream = g_process_stream;
    if (!stream)
        return;
    // Another thread may be stuck in a line at exit; its lock is then left alone.
    std::unique_lock<std::recursive_mutex> lock(stream->buffer().lock(), std::try_to_lock);
    // The lock belongs to a thread in the middle of a line; waiting for it could block exit, so
    // nothing is flushed.
    if (!lock.owns_lock())
        return;
    // Flushing first puts any partial line into the held text, so release writes it together with
    // the rest.
    stream->buffer().flush_buffer();
    // Whether another instance runs was never settled: its file is not renamed away under it.
    stream->buffer().release(true);
}

// Writes out a line left unfinished at exit, also when the stream outlives the registration below.
struct ExitFlush {
    ~ExitFlush() { flush_process_stream_at_exit(); }
};
ExitFlush g_exit_flush;

void ensure_config()
{
    // Fast path: this acquire load pairs with the release store in Done, so a thread that sees
    // true also sees the finished records.
    if (g_config_done.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    // The reading thread's own lines (from the file layer) must not read it again.
    if (g_config_done.load(std::memory_order_relaxed) || g_config_reading)
        return;
    g_config_reading = true;
    // Setting the flags in a destructor marks the settings as read even when read_log_ini throws,
    // so a failed read is not attempted again before a reset.
    struct Done {
        ~Done()
        {
            g_config_reading = false;
            g_config_done.store(true, std::memory_order_release);
        }
    } done;
    detail::read_log_ini();
}

int level_of_flag(int level_flag)
{
    // Maps flags 1, 2 and 4 to threshold indexes 0, 1 and 2. Any other value, including a
    // combination such as 3, becomes info.
    switch (level_flag) {
    case Logger::error_flag: return Logger::error;
    case Logger::warning_flag: return Logger::warning;
    default: return Logger::info;
    }
}

bool passes(const ChannelLevels& levels, int level, int verbosity)
{
    // A suspended record rejects every line. Otherwise threshold[info] = 2 lets verbosity 0, 1 and
    // 2 through but not 3, and a threshold of -1 rejects even verbosity 0.
    return levels.suspension <= 0 && levels.threshold[level] >= verbosity;
}

} // namespace

// ---- records and names ----

ChannelLevels& channel_levels(const std::string& name)
{
    Records& r = records();
    // The "!" and "*" records are fields of the never-destroyed Records object, so their addresses
    // are fixed and they are returned without taking the lock.
    if (name == "!")
        return r.global;
    if (name == "*")
        return r.defaults;
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    auto it = r.table.find(name);
    if (it == r.table.end())
        it = r.table.emplace(name, std::make_unique<ChannelLevels>(r.defaults)).first;
    return *it->second;
}

ChannelLevels* find_channel_levels(const std::string& name)
{
    Records& r = records();
    if (name == "!")
        return &r.global;
    if (name == "*")
        return &r.defaults;
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    const auto it = r.table.find(name);
    return it == r.table.end() ? nullptr : it->second.get();
}

void detail::copy_defaults_to_channels()
{
    Records& r = records();
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    // Overwrites each channel record completely, including values that earlier sections set for
    // that channel.
    for (auto& [name, levels] : r.table)
        *levels = r.defaults;
}

namespace {

const FileNames& ready_file_names()
{
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    FileNames& names = file_names();
    // The folder is cut at the last '/' or '\\', then everything from the last dot. For example
    // "/opt/app.bin" gives "app.log" and "app.log.ini", and ".hidden" leaves an empty name, which
    // becomes "_velko".
    if (!names.ready) {
        PathBuffer path;
        module_path(path);  // in the narrow code page, as every path of the library
        std::string_view name = path;
        const auto separator = name.find_last_of("/\\");
        if (separator != std::string_view::npos)
            name.remove_prefix(separator + 1);
        const auto dot = name.find_last_of('.');
        if (dot != std::string_view::npos)
            name = name.substr(0, dot);
        const std::string base = name.empty() ? std::string("_velko") : std::string(name);
        names.log = base + ".log";
        names.ini = base + ".log.ini";
        names.ready = true;
    }
    // The returned reference stays valid because the object is never destroyed; only a test reset
    // changes its strings.
    return names;
}

} // namespace

const std::string& log_file_name()
{
    return ready_file_names().log;
}

const std::string& log_ini_name()
{
    return ready_file_names().ini;
}

// ---- LogFileBuf ----

LogFileBuf::LogFileBuf() : m_debugger_present(platform::debugger_present()) {}

LogFileBuf::~LogFileBuf()
{
    // Flushing first sends the last partial line out while the file is still open. The descriptor
    // is withdrawn before the close so that lock-free readers stop using it, and the put area is
    // freed last because flush_buffer reads it.
    flush_buffer();
    {
        BusyScope busy;
        if (g_process_buffer.load() == this)
            g_log_descriptor.store(-1);
        m_file.close();
    }
    delete[] m_put_area;
}

void LogFileBuf::open(const char* name, int mode)
{
    // Text already buffered belongs to the old file, so it is written there before that file
    // closes.
    if (m_file.is_open()) {
        flush_buffer();
        BusyScope busy;
        if (g_process_buffer.load() == this)
            g_log_descriptor.store(-1);
        m_file.close();
    }
    // Only the name and mode are kept here; the file is opened later by flush_buffer or release.
    m_file_path.clear();
    if (!name || !*name) {
        m_file_name.clear();
        m_open_mode = 0;
        return;
    }
    m_file_name = name;
    m_open_mode = mode;
}

void LogFileBuf::close()
{
    // The flush must come first, while the name and mode still allow output; open(nullptr, 0) then
    // leaves mode 0, and the buffer rejects all output.
    flush_buffer();
    open(nullptr, 0);
    m_prefix_pending = false;
    m_continuation_pending = false;
    m_held = false;
    m_held_text.clear();
    m_shared = false;
}

void LogFileBuf::hold()
{
    // The flag is set before the flush, so text already in the put area goes to m_held_text
    // instead of opening the file.
    m_held = true;
    flush_buffer();
}

void LogFileBuf::release(bool shared)
{
    if (!m_held)
        return;
    // Flushed while still held, so the put area joins the held text; m_shared is set before
    // open_file_ so that the open appends to the shared file.
    flush_buffer();
    m_held = false;
    m_shared = shared;
    std::string text;
    text.swap(m_held_text);
    // With nothing held, the file is not opened here; the first later flush opens it. The swap
    // leaves m_held_text empty even when the open fails.
    if (text.empty() || m_file_name.empty())
        return;
    if (!m_file.is_open())
        open_file_();
    if (m_file.is_open()) {
        BusyScope busy;
        m_file.write(text.data(), static_cast<std::int32_t>(text.size()));
    }
}

void LogFileBuf::detect_debugger()
{
    m_debugger_present = platform::debugger_present();
}

void LogFileBuf::begin_line(const char* channel, int level, int verbosity)
{
    const bool has_channel = channel != nullptr;
    // Channels match when both are absent or both name the same string. Buffered text is flushed
    // only when channel or level change, because it must go out under the old prefix.
    const bool same_channel =
        has_channel == m_has_channel && (!has_channel || m_channel == channel);
    if (pptr() > pbase() && (!same_channel || level != m_level))
        flush_buffer();

    m_has_channel = has_channel;
    m_channel = has_channel ? channel : "";
    m_level = level;
    m_verbosity = verbosity;

    m_prefix.clear();
    // For example, channel "velko.io" at error gives "[velko.io] error: ", and no channel at info
    // gives an empty prefix, which means no indent either.
    if (has_channel) {
        m_prefix += '[';
        m_prefix += m_channel;
        m_prefix += "] ";
    }
    if (level == Logger::error)
        m_prefix += "error: ";
    else if (level == Logger::warning)
        m_prefix += "warning: ";
    m_prefix_pending = true;
    m_continuation_pending = false;
}

bool LogFileBuf::LocatedFile::open_file(const char* name, int mode)
{
    // The resolved path is recorded only after a successful open; an output mode resolves it for
    // writing.
    const bool ok = File::open_file(name, mode);
    // Where the file really is: a write aimed at the program's folder lands in its overlay.
    if (ok)
        path = name ? platform::fs::resolve(name, (mode & mode_out) != 0) : "";
    return ok;
}

void LogFileBuf::open_file_()
{
    bool opened = false;
    {
        // The busy count disables this thread's lines while the file layer opens the file, so its
        // reports cannot re-enter this buffer.
        BusyScope busy;
        opened = open_located(m_file, m_file_name.c_str(), m_open_mode,
                              m_shared ? Locate::relocate_appending : Locate::relocate);
    }
    if (opened) {
        m_file_path = m_file.path;
        if (g_process_buffer.load() == this)
            g_log_descriptor.store(m_file.handle());
    } else {
        // With the name cleared, later flushes and release see no file to open, so a failed open
        // is not repeated.
        m_file_name.clear();  // never retried
    }
}

bool LogFileBuf::flush_buffer(int_type c)
{
    std::size_t count = m_put_area ? static_cast<std::size_t>(pptr() - pbase()) : 0;
    // A detached buffer discards whatever is in its put area and reports failure.
    if (!(m_open_mode & mode_out)) {
        if (m_put_area)
            setp(m_put_area, m_put_area + put_area_size);
        return false;
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        if (!m_put_area)
            return false;
        // The put area has two spare slots beyond put_area_size: this one takes the overflowing
        // character, and the next takes the NUL.
        m_put_area[count++] = traits_type::to_char_type(c);
    }
    if (count == 0)
        return true;
    m_put_area[count] = '\0';
    const std::string_view text(m_put_area, count);

    if (!m_file.is_open() && !m_file_name.empty() && !m_held)
        open_file_();

    std::string chunk;
    chunk.reserve(count + m_prefix.size() * 2);
    // For example, with prefix "warning: " (9 characters) the text "a\nb\n" becomes "warning: a\n"
    // followed by "b\n" indented by 9 spaces. A final newline gets no indent yet; the flag makes
    // the next flush begin with it.
    if (m_prefix_pending) {
        chunk = m_prefix;
        m_prefix_pending = false;
    } else if (m_continuation_pending) {
        chunk.assign(m_prefix.size(), ' ');
        m_continuation_pending = false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        chunk += text[i];
        if (text[i] == '\n' && i + 1 < count)
            chunk.append(m_prefix.size(), ' ');
    }
    if (text.back() == '\n')
        m_continuation_pending = true;

    // Only errors and warnings go to the debugger; info text goes only to the file or the held
    // text.
    const bool to_debugger = m_debugger_present && (m_level == Logger::error || m_level == Logger::warning);
    // While held, text is kept only if a file name exists to receive it later; otherwise it is
    // dropped.
    const bool keep = m_held && !m_file_name.empty();
    if (to_debugger || m_file.is_open() || keep) {
        const std::string utf8 = cp1251_to_utf8(chunk);
        BusyScope busy;
        if (to_debugger)
            platform::debugger_output(utf8);
        if (keep)
            m_held_text += utf8;
        else if (m_file.is_open())
            m_file.write(utf8.data(), static_cast<std::int32_t>(utf8.size()));
    }

    // The put area is emptied whether or not anything was written.
    setp(m_put_area, m_put_area + put_area_size);
    return true;
}

int LogFileBuf::sync()
{
    // std::ostream::flush, and so std::endl, sets badbit when this returns -1; a line's Sentry
    // clears that state again.
    return flush_buffer() ? 0 : -1;
}

LogFileBuf::int_type LogFileBuf::overflow(int_type c)
{
    if (!(m_open_mode & mode_out))
        return traits_type::eof();
    if (!m_put_area) {
        // Allocated on the first character, with two extra bytes for flush_buffer's overflow
        // character and NUL.
        m_put_area = new char[put_area_size + 2];
        setp(m_put_area, m_put_area + put_area_size);
    }
    // An eof argument only makes sure the put area exists.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (pptr() < epptr()) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    // With the area full, c is written together with its contents in one chunk.
    return flush_buffer(c) ? c : traits_type::eof();
}

// ---- LogStream ----

LogStream::LogStream(LogFileBuf& buffer, const char* name, int mode)
    : std::ostream(&buffer), m_buffer(&buffer)
{
    // Adding mode_out makes the buffer accept output whatever mode the caller passes.
    buffer.open(name, mode | mode_out);
    setf(std::ios_base::left);
}

LogStream::LogStream(LogFileBuf& buffer) : std::ostream(&buffer), m_buffer(&buffer) {}

LogStream::~LogStream() = default;

namespace {

std::ostream& fresh_state(LogStream& stream)
{
    // A failed insertion of an earlier line must not silence the log for good.
    stream.clear();
    return stream;
}

} // namespace

// Members are built in declaration order, so the buffer lock is taken before the ostream sentry is
// built; in destruction the sentry goes first and the lock last.
LogStream::Sentry::Sentry(LogStream& s)
    : stream(s), lock(s.buffer().lock()), output(fresh_state(s))
{
}

LogStream::Sentry::~Sentry() = default;

// ---- LogLine ----

LogLine::LogLine(LogStream* stream) : m_stream(stream)
{
    // A disabled line (null stream) takes no lock; copies of an enabled line share this sentry and
    // with it the lock.
    if (stream)
        m_sentry.assign(new Sentry(*stream), nullptr);
}

LogLine& LogLine::operator<<(std::ostream& (*manipulator)(std::ostream&))
{
    // Manipulators reach the stream only for enabled lines; std::endl then flushes through sync.
    if (m_stream)
        manipulator(*m_stream);
    return *this;
}

LogLine& LogLine::operator<<(std::ios_base& (*manipulator)(std::ios_base&))
{
    if (m_stream)
        manipulator(*m_stream);
    return *this;
}

// ---- Logger ----

Logger::Logger(const char* name, int level_flag, int verbosity)
    : m_provider(&process_log_stream),
      m_name(name ? name : ""),
      m_level(level_of_flag(level_flag)),
      m_verbosity(verbosity)
{
    // The record's address stays fixed, so the logger keeps the pointer. Adding the name to bound
    // keeps a test reset from dropping the record.
    m_levels = &channel_levels(m_name);
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    records().bound.insert(m_name);
}

// m_levels stays null, so line() filters by the default record.
Logger::Logger(StreamProvider provider, int level_flag, int verbosity)
    : m_provider(std::move(provider)), m_level(level_of_flag(level_flag)), m_verbosity(verbosity)
{
}

// With no provider and no record, line() filters by the default record and always writes to this
// stream.
Logger::Logger(LogStream* stream, int level_flag, int verbosity)
    : m_stream(stream), m_level(level_of_flag(level_flag)), m_verbosity(verbosity)
{
}

LogStream* Logger::stream() const
{
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    return m_stream;
}

LogStream* Logger::obtain_stream_() const
{
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    // The provider's stream is cached; while the provider returns null, it is asked again on each
    // line.
    if (!m_stream && m_provider)
        m_stream = m_provider();
    return m_stream;
}

LogLine Logger::begin_(LogStream* stream, const char* channel, int verbosity) const
{
    // The log lock is not held here: a thread holding a line (its buffer's lock) may begin another
    // one, and must not then wait for the log lock held by a thread waiting for that buffer.
    LogLine line(stream);
    // The LogLine takes the buffer lock first, so begin_line runs under that lock.
    stream->buffer().begin_line(channel, m_level, verbosity);
    return line;
}

LogLine Logger::line(int verbosity) const
{
    // The settings are read before filtering, so the first line already sees the thresholds from
    // the file.
    ensure_config();
    if (t_log_busy > 0)
        return {};
    Records& r = records();
    // The global record is checked first; a logger without a record (provider or fixed stream)
    // uses the defaults.
    if (!passes(r.global, m_level, verbosity) || !passes(m_levels ? *m_levels : r.defaults, m_level, verbosity))
        return {};
    LogStream* stream = obtain_stream_();
    if (!stream)
        return {};
    return begin_(stream, m_name.c_str(), verbosity);
}

LogLine Logger::line_for(const char* channel) const
{
    ensure_config();
    if (t_log_busy > 0)
        return {};
    LogStream* stream = nullptr;
    {
        // The lookup and the filter run under the log lock, which is released before begin_ for
        // the reason given there.
        std::lock_guard<std::recursive_mutex> lock(log_lock());
        Records& r = records();
        // A null channel is looked up as "", which falls back to the defaults unless a record of
        // that name exists; begin_ still gets null, so the line has no channel prefix.
        const ChannelLevels* levels = find_channel_levels(channel ? channel : "");
        if (!levels)
            levels = &r.defaults;
        if (!passes(r.global, m_level, m_verbosity) || !passes(*levels, m_level, m_verbosity))
            return {};
        stream = obtain_stream_();
    }
    if (!stream)
        return {};
    return begin_(stream, channel, m_verbosity);
}

// ---- the process's stream and unnamed loggers ----

LogStream* process_log_stream()
{
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    // The buffer is published to lock-free readers before the stream is built, and the stream is
    // never deleted.
    if (!g_process_stream) {
        auto* buffer = new LogFileBuf;
        g_process_buffer.store(buffer);
        // Appending, so that the lines of a later start that hands over to this one (appended to
        // this file) are not written over.
        g_process_stream = new LogStream(*buffer, log_file_name().c_str(), mode_out | mode_append);
        std::atexit(&flush_process_stream_at_exit);
    }
    return g_process_stream;
}

const Logger& error_log()
{
    // The unnamed loggers are built on first use and never destroyed; each reaches the process
    // stream through its provider.
    static auto* logger = new Logger(Logger::StreamProvider(&process_log_stream), Logger::error_flag, 0);
    return *logger;
}

const Logger& warning_log()
{
    static auto* logger = new Logger(Logger::StreamProvider(&process_log_stream), Logger::warning_flag, 0);
    return *logger;
}

const Logger& info_log()
{
    static auto* logger = new Logger(Logger::StreamProvider(&process_log_stream), Logger::info_flag, 0);
    return *logger;
}

void hold_log_file()
{
    LogStream* stream = process_log_stream();
    // Taking the buffer lock waits for any line in progress, which then goes to the file before
    // holding starts.
    std::lock_guard<std::recursive_mutex> lock(stream->buffer().lock());
    stream->buffer().hold();
}

void start_log_file(LogStart start)
{
    LogStream* stream = nullptr;
    {
        // The pointer is read under the log lock, and that lock is released before the buffer lock
        // is taken, in the same order begin_ keeps.
        std::lock_guard<std::recursive_mutex> lock(log_lock());
        stream = g_process_stream;
    }
    if (!stream)
        return;
    std::lock_guard<std::recursive_mutex> lock(stream->buffer().lock());
    stream->buffer().release(start == LogStart::shared);
}

int detail::log_file_descriptor()
{
    return g_log_descriptor.load();
}

bool detail::info_lines_on()
{
    // Thresholds change only while the settings are read; a verbosity-0 line passes at 0 and up.
    const Records& r = records();
    // Reads the records without the lock and ignores suspension; a negative threshold rejects
    // verbosity 0, as passes does.
    return r.global.threshold[Logger::info] >= 0 && r.defaults.threshold[Logger::info] >= 0;
}

detail::QuietScope::QuietScope()
{
    // Shares the counter with BusyScope, so the two nest freely.
    ++t_log_busy;
}

detail::QuietScope::~QuietScope()
{
    --t_log_busy;
}

void detail::reset_logging_for_tests()
{
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    if (g_process_stream) {
        std::lock_guard<std::recursive_mutex> buffer_lock(g_process_stream->buffer().lock());
        // The log file is written out and closed before the records change.
        g_process_stream->buffer().close();
    }

    Records& r = records();
    r.global = ChannelLevels{};
    r.defaults = ChannelLevels{};
    // Records of bound loggers are reset in place, because those loggers hold pointers to them;
    // all others are removed.
    for (auto it = r.table.begin(); it != r.table.end();) {
        if (r.bound.count(it->first)) {
            *it->second = ChannelLevels{};
            ++it;
        } else {
            it = r.table.erase(it);
        }
    }

    file_names().ready = false;
    g_config_done.store(false, std::memory_order_release);
    g_config_reading = false;

    for (const Logger* logger : {&error_log(), &warning_log(), &info_log()})
        logger->m_stream = nullptr;

    if (g_process_stream) {
        LogFileBuf& buffer = g_process_stream->buffer();
        std::lock_guard<std::recursive_mutex> buffer_lock(buffer.lock());
        buffer.detect_debugger();
        // log_file_name now derives the name again from the current program path; the file itself
        // opens on the next flush.
        buffer.open(log_file_name().c_str(), mode_out | mode_append);
        // Clears any error state left from the closed file.
        g_process_stream->clear();
    }
}

} // namespace velko
