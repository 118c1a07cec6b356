#pragma once
// Named log channels with three levels (error, warning, info), filtered by the ".log.ini" settings
// beside the program and written to the program's ".log" file.
//
// Usage: one static logger per source file and level,
//     static velko::Logger s_log_error("velko.io", velko::Logger::error_flag, 0);
//     s_log_error << "reading failed: " << info << std::endl;
//
// Whether a line is written is decided when it begins; a disabled line costs a check of three
// integers. Lines are held together by the buffer's lock from their beginning until the last copy
// of the LogLine is gone, so threads never interleave within a line. std::endl ends a line.
#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "base/File.h"
#include "base/RefPtr.h"

namespace velko {

// Settings of one channel. A line of verbosity v on level L passes when threshold[L] >= v.
struct ChannelLevels {
    static constexpr int all = 2147483647;
    int suspension = 0;
    int threshold[3] = {all, all, all};  // 0 error, 1 warning, 2 info
};

// "!" gives the global record, "*" the default one; any other name its channel record (created as a
// copy of the default record when new). Records never move.
ChannelLevels& channel_levels(const std::string& name);
// As channel_levels, but never creates a record: null when the name has none.
ChannelLevels* find_channel_levels(const std::string& name);

// The log file's and its settings file's names ("seekscape.log", "seekscape.log.ini"): the program
// file's name without folder and extension, "_velko" when the program's path is unknown.
const std::string& log_file_name();
const std::string& log_ini_name();

// The stream buffer under a log stream: collects a line's text, writes it with the line's prefix
// ("[channel] error: ") and the continuation indent, in UTF-8, to a file opened on the first flush,
// and passes error and warning text to an attached debugger.
class LogFileBuf : public std::streambuf {
public:
    // The library's default block size less 2.
    static constexpr int put_area_size = 4096 - 2;

    LogFileBuf();
    ~LogFileBuf() override;
    LogFileBuf(const LogFileBuf&) = delete;
    LogFileBuf& operator=(const LogFileBuf&) = delete;

    // Keeps the name and mode for the opening at the first flush. A null or empty name detaches the
    // buffer: it then refuses all output.
    void open(const char* name, int mode);
    // Writes out what is pending, closes the file and detaches the buffer.
    void close();

    // From now on what would be written is kept in memory and no file is opened, until release.
    void hold();
    // Opens the file, found as the relocating open finds it, and writes what was held into it;
    // shared: a file another process writes too, appended to, nothing kept aside. Nothing when the
    // buffer is not held.
    void release(bool shared);
    bool held() const { return m_held; }

    void begin_line(const char* channel, int level, int verbosity);
    // Writes out the put area (plus c, when not eof). False when the buffer is detached.
    bool flush_buffer(int_type c = traits_type::eof());

    // Held by a line from its beginning to its end.
    std::recursive_mutex& lock() { return m_lock; }

    // The name given to open; cleared when the opening failed.
    const std::string& file_name() const { return m_file_name; }
    // Where the file was actually opened; empty until then.
    const std::string& file_path() const { return m_file_path; }
    bool file_open() const { return m_file.is_open(); }
    int open_mode() const { return m_open_mode; }

    // Re-reads whether a debugger is attached (normally read once, at construction).
    void detect_debugger();

protected:
    int sync() override;
    int_type overflow(int_type c) override;

private:
    // Remembers where open_located opened it, which may be another folder or a unique name.
    class LocatedFile : public File {
    public:
        bool open_file(const char* name, int mode) override;
        std::string path;
    };

    void open_file_();

    std::recursive_mutex m_lock;
    bool m_debugger_present = false;
    LocatedFile m_file;
    int m_open_mode = 0;
    std::string m_file_name;
    std::string m_file_path;
    char* m_put_area = nullptr;  // put_area_size characters, one overflowing character and a NUL
    bool m_held = false;
    std::string m_held_text;  // UTF-8, as it goes to the file
    bool m_shared = false;

    bool m_has_channel = false;
    std::string m_channel;
    int m_level = 2;
    int m_verbosity = 0;
    std::string m_prefix;
    bool m_prefix_pending = false;
    bool m_continuation_pending = false;
};

// A narrow output stream over a LogFileBuf, left-adjusted.
class LogStream : public std::ostream {
public:
    // Opens the buffer with name and mode plus out.
    LogStream(LogFileBuf& buffer, const char* name, int mode);
    // A detached stream: everything written to it is discarded.
    explicit LogStream(LogFileBuf& buffer);
    ~LogStream() override;

    LogFileBuf& buffer() const { return *m_buffer; }

    // Holds a line together: the buffer's lock and the stream's output sentry.
    struct Sentry {
        explicit Sentry(LogStream& stream);
        ~Sentry();
        Sentry(const Sentry&) = delete;
        Sentry& operator=(const Sentry&) = delete;

        LogStream& stream;
        std::unique_lock<std::recursive_mutex> lock;
        std::ostream::sentry output;
    };

private:
    LogFileBuf* m_buffer;
};

// One line being written; disabled lines ignore every insertion. Copies share the line, which ends
// when the last copy is gone.
class LogLine {
public:
    LogLine() = default;
    // Begins a line on stream (null gives a disabled line); takes the buffer's lock.
    LogLine(LogStream* stream);

    bool enabled() const { return m_stream != nullptr; }
    std::ostream* stream() const { return m_stream; }

    template <class T>
    LogLine& operator<<(const T& value)
    {
        if (m_stream)
            *m_stream << value;
        return *this;
    }
    // A null C string would put the stream in error for good; write a marker instead.
    LogLine& operator<<(const char* text)
    {
        if (m_stream)
            *m_stream << (text ? text : "(null)");
        return *this;
    }
    LogLine& operator<<(char* text) { return *this << static_cast<const char*>(text); }
    LogLine& operator<<(std::ostream& (*manipulator)(std::ostream&));
    LogLine& operator<<(std::ios_base& (*manipulator)(std::ios_base&));

    using Sentry = LogStream::Sentry;

private:
    LogStream* m_stream = nullptr;
    RefPtr<Sentry> m_sentry;
};

namespace detail {
void reset_logging_for_tests();
}

class Logger {
public:
    enum LevelFlag { error_flag = 1, warning_flag = 2, info_flag = 4 };
    enum Level { error = 0, warning = 1, info = 2 };

    using StreamProvider = std::function<LogStream*()>;

    // A named channel logger; level_flag 1 error, 2 warning, 4 (or anything else) info.
    Logger(const char* name, int level_flag, int verbosity = 0);
    // An unnamed logger over a provider; it uses the default record.
    Logger(StreamProvider provider, int level_flag, int verbosity = 0);
    // A logger on a fixed stream, with neither provider nor record.
    Logger(LogStream* stream, int level_flag, int verbosity = 0);

    LogLine line() const { return line(m_verbosity); }
    LogLine line(int verbosity) const;
    // A line on this logger's level but on the named channel, for this line alone. The channel's
    // record is looked up, never created; a channel without one uses the default record.
    LogLine line_for(const char* channel) const;

    const std::string& name() const { return m_name; }
    int level() const { return m_level; }
    int verbosity() const { return m_verbosity; }
    // The stream, once the first line has obtained it; null before.
    LogStream* stream() const;

    template <class T>
    LogLine operator<<(const T& value) const
    {
        LogLine l = line();
        l << value;
        return l;
    }

private:
    friend void detail::reset_logging_for_tests();

    LogLine begin_(LogStream* stream, const char* channel, int verbosity) const;
    LogStream* obtain_stream_() const;

    mutable LogStream* m_stream = nullptr;
    StreamProvider m_provider;
    std::string m_name;
    ChannelLevels* m_levels = nullptr;
    int m_level = info;
    int m_verbosity = 0;
};

// The process-wide unnamed loggers.
const Logger& error_log();
const Logger& warning_log();
const Logger& info_log();

// The process's log stream (created on first use).
LogStream* process_log_stream();

// How the process's log file begins, once the start-up knows whether the program runs already.
enum class LogStart {
    fresh,   // the previous file is kept as "<name>.prev.log", a new one begun
    shared,  // a running instance writes the file: the lines are appended, nothing is renamed
};
// Until start_log_file, the process's lines are kept in memory and no log file is touched: a start
// that hands over to a running instance must leave that instance's log in place.
void hold_log_file();
// Writes the held lines to the log file begun as asked; the lines that follow go straight to it.
// Nothing when the log is not held. A process that ends while its log is held starts it shared.
void start_log_file(LogStart start);

namespace detail {
// While one exists, lines begun by this thread are disabled: for reading or writing files that
// would otherwise report into the log being read or written.
class QuietScope {
public:
    QuietScope();
    ~QuietScope();
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;
};

// For the crash handler, which may take no lock: the descriptor of the process log's file while it
// is open (-1 otherwise), and whether the settings let lines of the unnamed info logger through.
int log_file_descriptor();
bool info_lines_on();

// For tests only: writes out and closes the log file, puts every record back to its initial
// settings (records that no logger is bound to are dropped), forgets the file names, the debugger
// presence and the unnamed loggers' streams, and lets the next line read ".log.ini" again. The
// process's log stream then writes to the file named after the current program path.
void reset_logging_for_tests();
} // namespace detail

} // namespace velko
