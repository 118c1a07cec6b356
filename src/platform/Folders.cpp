/*
 * Resolves the running program's path and the user's folders on a POSIX system, using the
 * /proc/self/exe link, the environment and the password database, and picks which per-user folder
 * takes a file written for the program's folder. A path set with set_program_path replaces the
 * link's path; program_path reads it under a mutex, and an empty value brings back the link's
 * path. The XDG folders are read from the environment on each call and fall back under the home
 * folder. The home folder comes from $HOME, then from the password entry, then from the temporary
 * folder.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// Guards program_override() between set_program_path and program_path; real_program_path needs no
// lock because the language initialises its static once.
std::mutex g_program_mutex;

// Made on first use: the crash handler asks for the program's path from a static initialiser,
// which may run before this file's.
std::string& program_override()
{
    static std::string path;
    return path;
}

// Drops every trailing '/' but keeps a lone "/", so the root stays a path: "/a//" gives "/a" and
// "/" stays "/". An empty string comes back empty.
std::string strip_trailing_separators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Avoids a doubled separator at the root: join("/", "x") gives "/x", while join("/home/u", "x")
// gives "/home/u/x".
std::string join(const std::string& folder, const char* name)
{
    return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

std::string read_exe_link()
{
    std::vector<char> buffer(256);
    for (;;) {
        // readlink neither terminates the text nor reports truncation, so a length that fills the
        // buffer may be cut. The buffer doubles (256, 512, ...) until the length is strictly below
        // its size. A failed read gives the empty path.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

// The running program does not move, so the link is read once.
const std::string& real_program_path()
{
    static const std::string path = read_exe_link();
    return path;
}

std::string env_value(const char* name)
{
    // An unset variable and an empty one both give the empty string, and callers treat both as
    // absent.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string home_folder()
{
    std::string home = env_value("HOME");
    if (!home.empty())
        return strip_trailing_separators(home);

    // sysconf may return -1 when it has no limit, so 4096 bytes are used then. getpwuid_r reports
    // a buffer that is too small with ERANGE, and the loop doubles the buffer until the entry
    // fits.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry{};
    passwd* result = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // A missing entry, or one with no home or an empty home, falls through.
    if (result && result->pw_dir && result->pw_dir[0] != '\0')
        return strip_trailing_separators(result->pw_dir);

    // No home at all: somewhere writable beats the root folder.
    return strip_trailing_separators(temp_folder());
}

// The XDG rule: a value that is empty or not absolute is ignored.
std::string xdg_folder(const char* variable, const char* fallback_under_home)
{
    const std::string value = env_value(variable);
    if (!value.empty() && value.front() == '/')
        return strip_trailing_separators(value);
    return join(home_folder(), fallback_under_home);
}

bool ends_with_folded(const std::string& text, const char* suffix)
{
    // Only the characters of text are folded to lower case, so suffix must be given in lower case:
    // "Game.LOG" ends with ".log".
    const std::string s(suffix);
    if (text.size() < s.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = text[text.size() - s.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != s[i])
            return false;
    }
    return true;
}

} // namespace

std::string program_path()
{
    {
        // The lock covers only the override.
        std::lock_guard lock(g_program_mutex);
        if (!program_override().empty())
            return program_override();
    }
    return real_program_path();
}

std::string program_folder()
{
    const std::string path = program_path();
    // Cuts at the last '/': "/usr/games/x" gives "/usr/games", "/x" gives "/", and a path with no
    // '/' (the empty one too) gives the empty string.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void set_program_path(const std::string& path)
{
    // Backslashes become '/' before the absolute check, so "bin\\x" becomes the working folder
    // plus "/bin/x". An empty path stays empty, and program_path then falls back to the link.
    std::string value = path;
    for (char& c : value)
        if (c == '\\')
            c = '/';
    if (!value.empty() && value.front() != '/')
        value = current_folder() + "/" + value;
    // The value is built before the lock is taken, so current_folder runs outside it.
    std::lock_guard lock(g_program_mutex);
    program_override() = value;
}

std::string data_home()
{
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::string config_home()
{
    return xdg_folder("XDG_CONFIG_HOME", ".config");
}

std::string state_home()
{
    return xdg_folder("XDG_STATE_HOME", ".local/state");
}

std::string temp_folder()
{
    std::string folder = env_value("TMPDIR");
    if (folder.empty())
        folder = "/tmp";
    // Stripping and then adding one '/' makes "/tmp//" and "/tmp" both give "/tmp/", and "/" stays
    // "/".
    folder = strip_trailing_separators(folder);
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string current_folder()
{
    std::vector<char> buffer(512);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return strip_trailing_separators(buffer.data());
        // A short buffer fails with ERANGE and is doubled; any other error gives the empty string.
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string runtime_folder()
{
    const std::string value = env_value("XDG_RUNTIME_DIR");
    // Keeps the same absolute-only rule as the XDG homes; otherwise the temporary folder is used
    // without its trailing '/'.
    if (!value.empty() && value.front() == '/')
        return strip_trailing_separators(value);
    return strip_trailing_separators(temp_folder());
}

std::string overlay_folder_for(const std::string& file_name)
{
    // The screensaver's error lines and the crash report are logs too.
    const std::size_t slash = file_name.find_last_of("/\\");
    // Both '/' and '\\' split off the name, so only the last component is tested.
    const std::string name = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
    // The test ignores case and looks at the name alone. Any stem ending in ".log" or ".dmp" goes
    // to the state overlay. The size checks make the last two tests whole-name matches, so
    // "crash.txt" goes to the state overlay but "mycrash.txt" goes to the config overlay.
    if (ends_with_folded(name, ".log") || ends_with_folded(name, ".dmp") ||
        (name.size() == 12 && ends_with_folded(name, "screrror.txt")) ||
        (name.size() == 9 && ends_with_folded(name, "crash.txt")))
        return join(state_home(), "seekscape");
    return join(config_home(), "seekscape");
}

} // namespace platform
