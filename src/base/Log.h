#pragma once
// Named log channels with three levels (error, warning, info), filtered by the ".log.ini" settings
// beside the program and written to the program's ".log" file.
//
// Usage: one static logger per source file and level,
//     static velko::Logger s_log_error("velko.io", velko::Logger::error_flag, 0);
//     s_log_error << "reading failed: " << info << std::endl;
#include <functional>
#include <ostream>
#include <string>

#include "base/RefPtr.h"

namespace velko {

// Settings of one channel. A line of verbosity v on level L passes when threshold[L] >= v.
struct ChannelLevels {
    static constexpr int all = 2147483647;
    int suspension = 0;
    int threshold[3] = {all, all, all};  // 0 error, 1 warning, 2 info
};

// "!" gives the global record, "*" the default one; any other name its channel record (created as a
// copy of the default record when new).
ChannelLevels& channel_levels(const std::string& name);
// As channel_levels, but never creates a record: null when the name has none.
ChannelLevels* find_channel_levels(const std::string& name);

// The log file's and its settings file's names ("seekscape.log", "seekscape.log.ini").
const std::string& log_file_name();
const std::string& log_ini_name();

class LogStream;

// One line being written; disabled lines ignore every insertion. Copies share the line, which ends
// when the last copy is gone.
class LogLine {
public:
    LogLine() = default;
    LogLine(LogStream* stream);

    bool enabled() const { return m_stream != nullptr; }
    std::ostream* stream() const;

    template <class T>
    LogLine& operator<<(const T& value)
    {
        if (m_stream)
            *stream() << value;
        return *this;
    }
    LogLine& operator<<(std::ostream& (*manipulator)(std::ostream&));
    LogLine& operator<<(std::ios_base& (*manipulator)(std::ios_base&));

    struct Sentry;

private:
    LogStream* m_stream = nullptr;
    RefPtr<Sentry> m_sentry;
};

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
    // A line on this logger's level but on the named channel, for this line alone.
    LogLine line_for(const char* channel) const;

    const std::string& name() const { return m_name; }
    int level() const { return m_level; }

    template <class T>
    LogLine operator<<(const T& value) const
    {
        LogLine l = line();
        l << value;
        return l;
    }

private:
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

} // namespace velko
