#include "base/SafeSave.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ostream>
#include <random>

#include "base/Encoding.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "platform/FileSystem.h"

namespace velko {

namespace fs = platform::fs;

namespace {

Logger s_log_error("velko.io", Logger::error_flag);
Logger s_log_warning("velko.io", Logger::warning_flag);

constexpr std::string_view temporary_mark = ".~";
constexpr std::string_view temporary_end = ".tmp";
constexpr std::size_t temporary_digits = 16;
constexpr std::size_t temporary_tail = temporary_mark.size() + temporary_digits + temporary_end.size();
// Of the target's name the temporary keeps this much, so that it stays within the 255 bytes a name
// may have.
constexpr std::size_t kept_name_bytes = 200;
// Names taken already (by a leftover of a crash, say) are passed over this many times.
constexpr int creation_attempts = 8;

// A number no other temporary of this process had, and unlike those of other processes.
std::uint64_t fresh_number()
{
    static std::atomic<std::uint64_t> counter{[] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    }()};
    // One splitmix64 step: a one-to-one scramble, so distinct counts stay distinct.
    std::uint64_t z = counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A fresh temporary name in the folder of the (system) path.
std::string temporary_path_for(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t name_end = path.size();
    if (name_end - name_start > kept_name_bytes) {
        name_end = name_start + kept_name_bytes;
        // Never half a UTF-8 character.
        while (name_end > name_start && (static_cast<unsigned char>(path[name_end]) & 0xC0) == 0x80)
            --name_end;
    }
    std::string result = path.substr(0, name_end);
    result += temporary_mark;
    static constexpr char digits[] = "0123456789abcdef";
    const std::uint64_t number = fresh_number();
    for (std::size_t i = temporary_digits; i-- > 0;)
        result += digits[(number >> (4 * i)) & 0xF];
    result += temporary_end;
    return result;
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// A temporary file of this save, removed when it goes out of scope unless handed over.
class Temporary {
public:
    explicit Temporary(fs::WriteTarget writes) : m_writes(writes) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary()
    {
        if (m_path.empty())
            return;
        int ignored = 0;
        fs::remove_file(m_path, ignored, m_writes);
    }

    // Makes it beside the path through make(candidate, error), another name when one is taken.
    template <class Make>
    bool create(const std::string& beside, Make make, int& error)
    {
        for (int attempt = 0; attempt < creation_attempts; ++attempt) {
            const std::string candidate = temporary_path_for(beside);
            if (make(candidate, error)) {
                m_path = candidate;
                return true;
            }
            if (error != EEXIST)
                return false;
        }
        return false;
    }

    const std::string& path() const { return m_path; }
    // It became the file it was made for.
    void handed_over() { m_path.clear(); }

private:
    fs::WriteTarget m_writes;
    std::string m_path;
};

// The whole content in a new temporary file beside the target, on disk and closed.
bool write_temporary(const std::string& target, std::string_view content, fs::WriteTarget writes,
                     Temporary& temporary, int& error)
{
    fs::Handle handle = fs::invalid_handle;
    fs::OpenRequest request{fs::Access::Write, fs::Creation::CreateNew, false};
    request.target = writes;
    const auto make = [&handle, &request](const std::string& candidate, int& make_error) {
        handle = fs::open(candidate, request, make_error);
        return handle != fs::invalid_handle;
    };
    if (!temporary.create(target, make, error))
        return false;
    bool ok = fs::write(handle, content.data(), content.size(), error) >= 0 && fs::flush(handle, error);
    int close_error = 0;
    if (!fs::close(handle, close_error) && ok) {
        error = close_error;
        ok = false;
    }
    return ok;
}

bool flush_file(const std::string& path, int& error)
{
    const fs::Handle handle = fs::open(path, {}, error);
    if (handle == fs::invalid_handle)
        return false;
    bool ok = fs::flush(handle, error);
    int close_error = 0;
    if (!fs::close(handle, close_error) && ok) {
        error = close_error;
        ok = false;
    }
    return ok;
}

// The target's present file becomes "<target>.bak": copied (bytes, permissions and time) to a
// temporary file, on disk, renamed over the older backup. An empty text when done or nothing to keep.
std::string keep_backup(const std::string& target, fs::WriteTarget writes)
{
    const fs::Attributes previous = fs::attributes(target);
    if (!previous.exists || previous.folder)
        return {};
    const std::string backup = target + ".bak";
    Temporary copy(writes);
    int error = 0;
    const auto make = [&target, writes](const std::string& candidate, int& make_error) {
        return fs::copy_file(target, candidate, false, make_error, writes);
    };
    if (!copy.create(backup, make, error) || !flush_file(copy.path(), error) ||
        !fs::rename(copy.path(), backup, error, writes))
        return fs::error_message(error);
    copy.handed_over();
    return {};
}

} // namespace

SaveResult save_file(const std::string& path, std::string_view content, const SaveOptions& options)
{
    SaveResult result;
    const auto failed = [&result, &path](SaveResult::Failure failure, int error) {
        result.failure = failure;
        result.error = error;
        result.problem = fs::error_message(error);
        s_log_error.line() << "'" << path << "' cannot be saved ("
                           << (failure == SaveResult::Failure::write ? "writing" : "replacing")
                           << " failed): " << result.problem << std::endl;
        return result;
    };
    if (path.empty())
        return failed(SaveResult::Failure::write, ENOENT);
    if (options.make_folders)
        create_path_folders(path.c_str());

    const fs::WriteTarget writes = options.in_place ? fs::WriteTarget::found_file : fs::WriteTarget::overlay;
    int error = 0;
    std::string target;
    if (!fs::follow_links(cp1251_to_utf8(path), target, error, writes))
        return failed(SaveResult::Failure::write, error);
    Temporary temporary(writes);
    if (!write_temporary(target, content, writes, temporary, error))
        return failed(SaveResult::Failure::write, error);

    if (options.before_replace)
        options.before_replace();
    if (options.backup && options.previous_whole)
        result.backup_problem = keep_backup(target, writes);
    if (!result.backup_problem.empty())
        s_log_warning.line() << "The previous content of '" << path << "' cannot be kept in '" << path
                             << ".bak': " << result.backup_problem << std::endl;
    if (!fs::rename(temporary.path(), target, error, writes))
        return failed(SaveResult::Failure::replace, error);
    temporary.handed_over();

    // The content is in place and whole; only a power loss could still take the rename back.
    if (!fs::flush_folder_of(target, error, writes))
        s_log_error.line() << "'" << path << "' is saved, but its folder cannot be flushed to disk: "
                           << fs::error_message(error) << std::endl;
    return result;
}

void raise_save_failure(const SourceLocation& location, const std::string& path, const SaveResult& result)
{
    const SystemErrorInfo system(result.error);
    const ErrorInfo detail(path.c_str(), &system);
    raise(location, io::Failure(detail));
}

bool keep_damaged_copy(const std::string& path, const char* what)
{
    const std::string bad = path + ".bad";
    if (File::copy(path.c_str(), bad.c_str(), 1)) {
        error_log() << "The damaged " << what << " file is kept as '" << bad << "'" << std::endl;
        return true;
    }
    // A file that cannot even be read is moved aside whole, so that the next save does not replace it.
    const bool moved = File::move(path.c_str(), bad.c_str());
    error_log() << "The damaged " << what << " file " << (moved ? "is moved aside" : "cannot be kept") << " as '"
                << bad << "'" << std::endl;
    return moved;
}

bool is_save_temporary(std::string_view name)
{
    if (name.size() <= temporary_tail)
        return false;
    const std::string_view tail = name.substr(name.size() - temporary_tail);
    if (tail.substr(0, temporary_mark.size()) != temporary_mark ||
        tail.substr(temporary_tail - temporary_end.size()) != temporary_end)
        return false;
    for (const char c : tail.substr(temporary_mark.size(), temporary_digits))
        if (!is_lower_hex(c))
            return false;
    return true;
}

} // namespace velko
