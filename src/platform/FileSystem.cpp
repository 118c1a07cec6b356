#include "platform/FileSystem.h"

#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform::fs {

namespace {

using Parts = std::vector<std::string>;

// Names are Windows-1251 bytes: only ASCII letters fold, every other byte stays as it is.
char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = fold(c);
    return result;
}

bool equal_folded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

Parts split(const std::string& path)
{
    Parts parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return parts;
}

// base: "/" for an absolute path, "" for one relative to the current folder, or a folder path.
std::string join(const std::string& base, const Parts& parts)
{
    std::string result = base;
    for (const std::string& part : parts) {
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += part;
    }
    return result;
}

std::string join(const std::string& base, const std::string& part)
{
    if (base.empty())
        return part;
    return base.back() == '/' ? base + part : base + "/" + part;
}

std::string parent_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "." and ".." resolved by the text alone, as Windows does.
Parts lexical(const Parts& parts)
{
    Parts result;
    for (const std::string& part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!result.empty())
                result.pop_back();
            continue;
        }
        result.push_back(part);
    }
    return result;
}

Parts absolute_parts(const std::string& normalized)
{
    if (!normalized.empty() && normalized.front() == '/')
        return lexical(split(normalized));
    Parts parts = split(current_folder());
    for (std::string& part : split(normalized))
        parts.push_back(std::move(part));
    return lexical(parts);
}

bool lexists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool is_dir(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_link(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool read_link(const std::string& path, std::string& destination, int& error)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            error = errno;
            return false;
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            destination = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The path with its folder part in its real spelling (links and ".." resolved by the system), so
// that no lexical reading of ".." takes it elsewhere; as given when the folder cannot be resolved.
std::string with_real_folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return path;
    std::string result = real;
    std::free(real);
    if (result.back() != '/')
        result += '/';
    return result + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool is_regular(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- Folder listings for the case-insensitive lookup ----
//
// A listing is trusted while the folder's modification time stays the same, so changes made outside
// this layer are seen too; changes made here drop the listings concerned at once.

struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    std::unordered_map<std::string, std::string> by_folded;  // folded name -> real name
};

constexpr std::size_t max_cached_folders = 1024;

std::mutex g_cache_mutex;
std::unordered_map<std::string, std::shared_ptr<const Listing>> g_listings;

std::string cache_key(const std::string& folder)
{
    return join("/", absolute_parts(folder));
}

bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The names in a folder but "." and "..", as the system gives them; none (errno set) when the
// folder cannot be opened.
std::optional<std::vector<std::string>> folder_names(const std::string& dir)
{
    DIR* stream = ::opendir(dir.c_str());
    if (!stream)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(stream);
    return names;
}

std::shared_ptr<const Listing> listing_of(const std::string& folder)
{
    const std::string dir = folder.empty() ? std::string(".") : folder;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;

    const std::string key = cache_key(folder);
    {
        std::lock_guard lock(g_cache_mutex);
        const auto found = g_listings.find(key);
        if (found != g_listings.end() && found->second->device == st.st_dev && found->second->inode == st.st_ino &&
            same_time(found->second->modified, st.st_mtim))
            return found->second;
    }

    std::optional<std::vector<std::string>> names = folder_names(dir);
    if (!names)
        return nullptr;
    // Several spellings of one name: the first in byte order wins, every time.
    std::sort(names->begin(), names->end());

    auto listing = std::make_shared<Listing>();
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    listing->modified = st.st_mtim;
    for (std::string& name : *names)
        listing->by_folded.emplace(folded(name), std::move(name));

    // Time stamps are coarse: a folder changed within the last moments may change again unseen
    // under the same stamp, so its listing serves this lookup only.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - st.st_mtim.tv_sec > 2) {
        std::lock_guard lock(g_cache_mutex);
        if (g_listings.size() >= max_cached_folders)
            g_listings.clear();
        g_listings[key] = listing;
    }
    return listing;
}

// The real spelling of name in folder, in any letter case.
std::optional<std::string> find_folded(const std::string& folder, const std::string& name)
{
    const std::shared_ptr<const Listing> listing = listing_of(folder);
    if (!listing)
        return std::nullopt;
    const auto found = listing->by_folded.find(folded(name));
    if (found == listing->by_folded.end())
        return std::nullopt;
    return found->second;
}

// Something at path was created, removed or renamed by this layer.
void forget(const std::string& path)
{
    if (path.empty())
        return;
    const std::string key = cache_key(path);
    const std::string parent = parent_of(key);
    const std::string below = key == "/" ? key : key + "/";
    std::lock_guard lock(g_cache_mutex);
    g_listings.erase(parent);
    for (auto it = g_listings.begin(); it != g_listings.end();) {
        if (it->first == key || it->first.compare(0, below.size(), below) == 0)
            it = g_listings.erase(it);
        else
            ++it;
    }
}

// Finds parts under base (an existing folder; "/" for the root, "" for the current folder): each
// part as written when it exists so, else in any letter case. From the first part found in neither
// way on, the rest stays as written. The result has as many parts as the input.
Parts lookup_under(const std::string& base, const Parts& parts)
{
    if (parts.empty() || lexists(join(base, parts)))
        return parts;
    Parts found;
    found.reserve(parts.size());
    std::string current = base;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const std::string next = join(current, part);
        if (part == "." || part == ".." || lexists(next)) {
            found.push_back(part);
            current = next;
            continue;
        }
        const std::optional<std::string> real = find_folded(current, part);
        if (!real) {
            found.insert(found.end(), parts.begin() + static_cast<std::ptrdiff_t>(i), parts.end());
            return found;
        }
        found.push_back(*real);
        current = join(current, *real);
    }
    return found;
}

// ---- The program folder and its overlay ----

struct ProgramRoots {
    std::string source;           // program_folder() these were made from
    Parts real;                   // the folder as it is spelt on disk
    std::vector<Parts> spellings; // real, and the canonical path when links lead to it
};

std::optional<ProgramRoots> program_roots()
{
    static std::mutex mutex;
    static std::optional<ProgramRoots> cached;

    const std::string folder = program_folder();
    if (folder.empty())
        return std::nullopt;
    {
        std::lock_guard lock(mutex);
        if (cached && cached->source == folder)
            return cached;
    }
    ProgramRoots roots;
    roots.source = folder;
    roots.real = lookup_under("/", absolute_parts(normalize_separators(folder)));
    roots.spellings.push_back(roots.real);
    const std::string real_text = join("/", roots.real);
    if (char* canonical = ::realpath(real_text.c_str(), nullptr)) {
        Parts canonical_parts = split(canonical);
        std::free(canonical);
        if (canonical_parts != roots.real)
            roots.spellings.push_back(std::move(canonical_parts));
    }
    // A folder that does not exist yet may appear later with another spelling: not cached then.
    if (is_dir(real_text)) {
        std::lock_guard lock(mutex);
        cached = roots;
    }
    return roots;
}

// The parts of an absolute path below the program folder, or nothing when it lies elsewhere.
std::optional<Parts> below_program(const Parts& path, const ProgramRoots& roots)
{
    for (const Parts& root : roots.spellings) {
        if (path.size() < root.size())
            continue;
        bool exact = true;
        bool alike = true;
        for (std::size_t i = 0; i < root.size() && alike; ++i) {
            exact = exact && path[i] == root[i];
            alike = equal_folded(path[i], root[i]);
        }
        if (!alike)
            continue;
        // Another letter case names the program folder only when the lookup leads there.
        if (!exact && lookup_under("/", Parts(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(root.size()))) != root)
            continue;
        return Parts(path.begin() + static_cast<std::ptrdiff_t>(root.size()), path.end());
    }
    return std::nullopt;
}

std::string real_folder(const std::string& folder)
{
    return join("/", lookup_under("/", absolute_parts(normalize_separators(folder))));
}

// Where a path stands: outside the program folder (plain), or inside it with its three places.
struct Located {
    bool in_program = false;
    std::string plain;          // outside: the path as found
    Parts rel;                  // inside: the parts below the program folder, as spelt there
    std::string program;        // inside: the path under the program folder
    std::string config;         // inside: the same under the config overlay
    std::string state;          // inside: the same under the state overlay
    std::string config_root;
    std::string state_root;
    std::string config_text;    // overlay_folder_for() of a plain name and of a log, as it says them
    std::string state_text;
    bool state_first = false;   // a log or dump: written to the state overlay
    std::string written_name;   // the last part as the caller wrote it

    const std::string& overlay() const { return state_first ? state : config; }
    const std::string& other_overlay() const { return state_first ? config : state; }
    const std::string& overlay_root() const { return state_first ? state_root : config_root; }
    bool is_state_name(const std::string& name) const
    {
        return state_text != config_text && overlay_folder_for(name) == state_text;
    }
};

Located locate(const std::string& path)
{
    Located where;
    const std::string normalized = normalize_separators(path);
    if (normalized.empty())
        return where;
    where.written_name = name_of(normalized);

    const std::optional<ProgramRoots> roots = program_roots();
    const std::optional<Parts> rel = roots ? below_program(absolute_parts(normalized), *roots) : std::nullopt;
    if (!rel) {
        const bool absolute = normalized.front() == '/';
        const std::string base = absolute ? "/" : "";
        where.plain = join(base, lookup_under(base, split(normalized)));
        return where;
    }

    where.in_program = true;
    const std::string program_root = join("/", roots->real);
    // Overlay folders take the spelling the path has in the program folder, then in the config overlay.
    where.rel = lookup_under(program_root, *rel);
    where.program = join(program_root, where.rel);
    where.config_text = overlay_folder_for(std::string());
    where.state_text = overlay_folder_for("a.log");
    where.config_root = real_folder(where.config_text);
    where.state_root = real_folder(where.state_text);
    const Parts config_rel = lookup_under(where.config_root, where.rel);
    where.config = join(where.config_root, config_rel);
    where.state = join(where.state_root, lookup_under(where.state_root, config_rel));
    where.state_first = !where.rel.empty() && where.state_root != where.config_root &&
                        where.is_state_name(where.rel.back());
    return where;
}

std::string read_path(const Located& where)
{
    if (!where.in_program)
        return where.plain;
    if (where.rel.empty())
        return where.program;
    if (lexists(where.overlay()))
        return where.overlay();
    if (lexists(where.program))
        return where.program;
    // A folder made for logs alone exists only in the state overlay.
    if (is_dir(where.other_overlay()))
        return where.other_overlay();
    return where.program;
}

std::string write_path(const Located& where)
{
    return where.in_program ? where.overlay() : where.plain;
}

// Where a data editor's write lands: the file a read finds; a new file in the program folder when
// its folder is there (beside the files the editor read), else where the overlay would take it.
std::string found_file_path(const Located& where)
{
    if (lexists(where.overlay()))
        return where.overlay();
    if (lexists(where.program) || is_dir(parent_of(where.program)) || !is_dir(parent_of(where.overlay())))
        return where.program;
    return where.overlay();
}

// As locate, with the data editors' exception: for found_file a path in the program folder stands
// for the place found_file_path gives, taken as it is.
Located locate(const std::string& path, WriteTarget target)
{
    Located where = locate(path);
    if (target != WriteTarget::found_file || !where.in_program || where.rel.empty())
        return where;
    Located found;
    found.plain = found_file_path(where);
    found.written_name = where.written_name;
    return found;
}

bool make_folders(const std::string& folder, mode_t mode, int& error)
{
    if (folder.empty() || is_dir(folder))
        return true;
    if (!make_folders(parent_of(folder), mode, error))
        return false;
    if (::mkdir(folder.c_str(), mode) != 0 && !(errno == EEXIST && is_dir(folder))) {
        error = errno;
        return false;
    }
    forget(folder);
    return true;
}

// Makes the overlay folders above a write target, as far as they stand for folders that exist (in
// the program folder or an overlay): a write into a missing folder fails, as it would have.
bool prepare_overlay_parent(const Located& where, int& error)
{
    if (where.rel.empty()) {
        error = EACCES;
        return false;
    }
    if (where.rel.size() > 1 && !is_dir(parent_of(where.program)) && !is_dir(parent_of(where.config)) &&
        !is_dir(parent_of(where.state))) {
        error = ENOENT;
        return false;
    }
    // The XDG rule for base folders this program makes: private to the user.
    return make_folders(where.overlay_root(), 0700, error) && make_folders(parent_of(where.overlay()), 0777, error);
}

// A file without the owner's write bit is read-only for every user, root included, as on Windows.
bool marked_read_only(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

int open_retrying(const std::string& path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool write_all(int fd, const char* data, std::size_t count, int& error)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, std::min<std::size_t>(count, std::size_t(1) << 30));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = EIO;
            return false;
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies a file's bytes, permission bits and modification time. A copy left half-made by a failure
// is removed.
bool copy_contents(const std::string& from, const std::string& to, bool overwrite, int& error)
{
    const int source = open_retrying(from, O_RDONLY | O_CLOEXEC, 0);
    if (source < 0) {
        error = errno;
        return false;
    }
    struct stat st;
    if (::fstat(source, &st) != 0) {
        error = errno;
        ::close(source);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(source);
        return false;
    }
    struct stat existing;
    if (::stat(to.c_str(), &existing) == 0 && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
        // Copying a file onto itself would truncate it before reading it.
        error = overwrite ? EINVAL : EEXIST;
        ::close(source);
        return false;
    }
    const bool existed = lexists(to);
    if (existed && marked_read_only(to)) {
        error = EACCES;
        ::close(source);
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (overwrite ? 0 : O_EXCL);
    const int target = open_retrying(to, flags, st.st_mode & 07777);
    if (target < 0) {
        error = errno;
        ::close(source);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!write_all(target, buffer.data(), static_cast<std::size_t>(n), error)) {
            ok = false;
            break;
        }
    }
    if (ok) {
        ::fchmod(target, st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(target, times);
    }
    ::close(source);
    if (::close(target) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok && !existed)
        ::unlink(to.c_str());
    forget(to);
    return ok;
}

bool copy_tree(const std::string& from, const std::string& to, int& error)
{
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(st.st_mode))
        return copy_contents(from, to, true, error);
    if (::mkdir(to.c_str(), st.st_mode & 07777) != 0 && !(errno == EEXIST && is_dir(to))) {
        error = errno;
        return false;
    }
    forget(to);
    const std::optional<std::vector<std::string>> names = folder_names(from);
    if (!names) {
        error = errno;
        return false;
    }
    for (const std::string& name : *names)
        if (!copy_tree(join(from, name), join(to, name), error))
            return false;
    return true;
}

Attributes attributes_from(const std::string& name, const struct stat& link, const struct stat* target)
{
    const struct stat& st = target ? *target : link;
    Attributes result;
    result.exists = true;
    result.symlink = S_ISLNK(link.st_mode);
    result.folder = S_ISDIR(st.st_mode);
    result.read_only = (st.st_mode & S_IWUSR) == 0;
    result.hidden = !name.empty() && name.front() == '.' && name != "." && name != "..";
    result.size = result.folder ? 0 : static_cast<std::uint64_t>(st.st_size);
    result.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    result.modified_ns = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    return result;
}

Attributes attributes_of(const std::string& path)
{
    struct stat link;
    if (path.empty() || ::lstat(path.c_str(), &link) != 0)
        return {};
    struct stat target;
    const bool followed = S_ISLNK(link.st_mode) && ::stat(path.c_str(), &target) == 0;
    return attributes_from(name_of(path), link, followed ? &target : nullptr);
}

// Lists one folder. Returns false (error set) when it cannot be read.
bool list_plain(const std::string& folder, std::vector<DirEntry>& entries, int& error)
{
    const std::string dir = folder.empty() ? std::string(".") : folder;
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) {
        error = errno;
        return false;
    }
    const int fd = ::dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat link;
        if (::fstatat(fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone while listing
        struct stat target;
        const bool followed = S_ISLNK(link.st_mode) && ::fstatat(fd, name.c_str(), &target, 0) == 0;
        entries.push_back({name, attributes_from(name, link, followed ? &target : nullptr)});
    }
    ::closedir(stream);
    return true;
}

void sort_entries(std::vector<DirEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        const std::string fa = folded(a.name);
        const std::string fb = folded(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    });
}

// The folder as the game sees it: the overlays' entries over the program folder's, one entry per
// name in any letter case.
bool list_merged(const Located& where, std::vector<DirEntry>& entries, int& error)
{
    struct Source {
        const std::string* folder;
        bool config, state;
    };
    const Source sources[] = {{&where.config, true, false}, {&where.state, false, true}, {&where.program, false, false}};
    std::map<std::string, std::pair<int, DirEntry>> merged;
    bool any = false;
    int first_error = 0;
    for (const Source& source : sources) {
        if (source.state && where.state == where.config)
            continue;
        std::vector<DirEntry> listed;
        int list_error = 0;
        if (!list_plain(*source.folder, listed, list_error)) {
            if (list_error != ENOENT && first_error == 0)
                first_error = list_error;
            continue;
        }
        any = true;
        for (DirEntry& entry : listed) {
            // The overlay a name is written to wins, then the other overlay, then the program folder.
            int rank = 2;
            if (source.config || source.state)
                rank = (where.is_state_name(entry.name) == source.state) ? 0 : 1;
            const std::string key = folded(entry.name);
            const auto found = merged.find(key);
            if (found == merged.end() || rank < found->second.first)
                merged[key] = {rank, std::move(entry)};
        }
    }
    if (!any) {
        error = first_error ? first_error : ENOENT;
        return false;
    }
    for (auto& item : merged)
        entries.push_back(std::move(item.second.second));
    return true;
}

bool fail(int& error, int code)
{
    error = code;
    return false;
}

[[maybe_unused]] std::string message_from(int result, const char* buffer)
{
    return result == 0 ? std::string(buffer) : std::string();
}

[[maybe_unused]] std::string message_from(const char* result, const char*)
{
    return result ? std::string(result) : std::string();
}

} // namespace

std::string normalize_separators(const std::string& path)
{
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        if (c == '\\')
            c = '/';
        if (c == '/' && !result.empty() && result.back() == '/')
            continue;
        result += c;
    }
    return result;
}

std::string resolve(const std::string& path, bool for_write)
{
    const Located where = locate(path);
    return for_write ? write_path(where) : read_path(where);
}

Handle open(const std::string& path, const OpenRequest& request, int& error, std::string* opened)
{
    if (opened != nullptr)
        opened->clear();
    const bool write = request.access != Access::Read || request.creation != Creation::OpenExisting;
    const Located where = locate(path, request.target);
    // Found in any letter case, in the overlay or the program folder: the name is taken.
    if (request.creation == Creation::CreateNew && lexists(read_path(where)))
        return error = EEXIST, invalid_handle;
    std::string target = write ? write_path(where) : read_path(where);
    bool creates = write;

    if (write && where.in_program && !lexists(where.overlay())) {
        const std::string readable = read_path(where);
        if (request.access == Access::Read && request.creation == Creation::OpenAlways && lexists(readable)) {
            target = readable;  // opening an existing file for reading makes nothing
            creates = false;
        } else if (where.rel.empty() || is_dir(readable)) {
            return error = EISDIR, invalid_handle;
        } else if (is_regular(where.program)) {
            if (marked_read_only(where.program))
                return error = EACCES, invalid_handle;  // a read-only file stays so in the overlay
            if (!prepare_overlay_parent(where, error))
                return invalid_handle;
            // Writing into a file of the program folder: its copy in the overlay takes the writes.
            const bool keeps_content = request.creation != Creation::CreateAlways && !request.truncate;
            if (keeps_content && !copy_contents(where.program, where.overlay(), false, error))
                return invalid_handle;
        } else if (request.creation == Creation::OpenExisting) {
            return error = ENOENT, invalid_handle;
        } else if (!prepare_overlay_parent(where, error)) {
            return invalid_handle;
        }
    }

    int flags = O_CLOEXEC;
    switch (request.access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::Write: flags |= O_WRONLY; break;
    case Access::ReadWrite: flags |= O_RDWR; break;
    }
    if (creates) {
        switch (request.creation) {
        case Creation::OpenExisting: break;
        case Creation::OpenAlways: flags |= O_CREAT; break;
        case Creation::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
        case Creation::CreateNew: flags |= O_CREAT | O_EXCL; break;
        }
        if (request.truncate && request.access != Access::Read)
            flags |= O_TRUNC;
    }
    if (request.append && request.access != Access::Read)
        flags |= O_APPEND;

    if ((request.access != Access::Read || (flags & O_TRUNC)) && marked_read_only(target))
        return error = EACCES, invalid_handle;
    if (opened != nullptr)
        *opened = target;
    const int fd = open_retrying(target, flags, 0666);
    if (fd < 0)
        return error = errno, invalid_handle;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder is not a file to read, as on Windows.
        ::close(fd);
        return error = EISDIR, invalid_handle;
    }
    if (flags & O_CREAT)
        forget(target);
    return fd;
}

bool close(Handle h, int& error)
{
    if (::close(h) != 0) {
        error = errno;
        return false;
    }
    return true;
}

std::int64_t read(Handle h, void* buffer, std::size_t count, int& error)
{
    char* data = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(h, data + done, std::min<std::size_t>(count - done, std::size_t(1) << 30));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t write(Handle h, const void* buffer, std::size_t count, int& error)
{
    if (!write_all(h, static_cast<const char*>(buffer), count, error))
        return -1;
    return static_cast<std::int64_t>(count);
}

std::int64_t seek(Handle h, std::int64_t offset, int whence, int& error)
{
    static constexpr int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2) {
        error = EINVAL;
        return -1;
    }
    const off_t position = ::lseek(h, static_cast<off_t>(offset), origins[whence]);
    if (position < 0) {
        error = errno;
        return -1;
    }
    return static_cast<std::int64_t>(position);
}

std::int64_t size(Handle h, int& error)
{
    struct stat st;
    if (::fstat(h, &st) != 0) {
        error = errno;
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool flush(Handle h, int& error)
{
    if (::fsync(h) != 0) {
        error = errno;
        return false;
    }
    return true;
}

bool flush_folder_of(const std::string& file_path, int& error, WriteTarget where)
{
    std::string folder = parent_of(write_path(locate(file_path, where)));
    if (folder.empty())
        folder = ".";
    const int fd = open_retrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return fail(error, errno);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int code = errno;
    ::close(fd);
    return synced || fail(error, code);
}

Attributes attributes(const std::string& path)
{
    return attributes_of(read_path(locate(path)));
}

bool exists(const std::string& path)
{
    return attributes(path).exists;
}

bool is_folder(const std::string& path)
{
    return attributes(path).folder;
}

bool follow_links(const std::string& path, std::string& target, int& error, WriteTarget where)
{
    std::string current = write_path(locate(path, where));
    if (!is_link(current)) {
        // The data editors' place is worked out once: the calls that follow take it as it is.
        target = where == WriteTarget::found_file ? current : path;
        return true;
    }
    // As many links as the system itself follows in one path.
    for (int step = 0; step < 40; ++step) {
        std::string destination;
        if (!read_link(current, destination, error))
            return false;
        if (destination.empty() || destination.front() != '/')
            destination = join(parent_of(current), destination);
        current = with_real_folder(destination);
        if (!is_link(current)) {
            target = current;
            return true;
        }
    }
    return fail(error, ELOOP);
}

bool remove_file(const std::string& path, int& error, WriteTarget writes)
{
    const Located where = locate(path, writes);
    std::string target = where.plain;
    if (where.in_program) {
        if (where.rel.empty())
            return fail(error, EACCES);
        if (!lexists(where.overlay()))
            return fail(error, lexists(where.program) ? EACCES : ENOENT);
        target = where.overlay();
    }
    if (::unlink(target.c_str()) != 0)
        return fail(error, errno);
    forget(target);
    return true;
}

bool rename(const std::string& from, const std::string& to, int& error, WriteTarget where)
{
    const Located source = locate(from, where);
    const Located destination = locate(to, where);
    const std::string old_path = read_path(source);
    if (!lexists(old_path))
        return fail(error, ENOENT);
    if ((source.in_program && source.rel.empty()) || (destination.in_program && destination.rel.empty()))
        return fail(error, EACCES);
    if (destination.in_program && !prepare_overlay_parent(destination, error))
        return false;

    const bool was_folder = is_dir(old_path);
    std::string new_path = write_path(destination);
    // The lookup led the new name to the file itself: a change of letter case only.
    if (new_path == old_path && name_of(new_path) != destination.written_name)
        new_path = join(parent_of(new_path), destination.written_name);
    if (new_path == old_path)
        return true;

    if (source.in_program && old_path == source.program) {
        // The program folder is never changed: the file is copied to the new name and stays
        // where it was, so it keeps showing under the old name too.
        if (!copy_tree(old_path, new_path, error))
            return false;
    } else if (::rename(old_path.c_str(), new_path.c_str()) != 0) {
        if (errno != EXDEV || !is_regular(old_path))
            return fail(error, errno);
        // Overlays and other folders may lie on different file systems.
        if (!copy_contents(old_path, new_path, true, error))
            return false;
        if (::unlink(old_path.c_str()) != 0)
            return fail(error, errno);
    }
    forget(old_path);
    forget(new_path);

    // A renamed folder takes its logs along from the other overlay.
    if (source.in_program && destination.in_program && was_folder) {
        const std::string& old_other = source.state_first ? source.config : source.state;
        const std::string& new_other = destination.state_first ? destination.config : destination.state;
        if (old_other != old_path && is_dir(old_other) && !lexists(new_other) &&
            make_folders(parent_of(new_other), 0777, error)) {
            if (::rename(old_other.c_str(), new_other.c_str()) == 0) {
                forget(old_other);
                forget(new_other);
            }
        }
    }
    return true;
}

bool copy_file(const std::string& from, const std::string& to, bool overwrite, int& error, WriteTarget where)
{
    const Located source = locate(from);
    const Located destination = locate(to, where);
    if (!overwrite && lexists(read_path(destination)))
        return fail(error, EEXIST);
    if (destination.in_program && !prepare_overlay_parent(destination, error))
        return false;
    return copy_contents(read_path(source), write_path(destination), overwrite, error);
}

bool make_folder(const std::string& path, int& error)
{
    const Located where = locate(path);
    if (!where.in_program) {
        if (::mkdir(where.plain.c_str(), 0777) != 0)
            return fail(error, errno);
        forget(where.plain);
        return true;
    }
    if (lexists(read_path(where)))
        return fail(error, EEXIST);
    if (!prepare_overlay_parent(where, error))
        return false;
    if (::mkdir(where.overlay().c_str(), 0777) != 0)
        return fail(error, errno);
    forget(where.overlay());
    return true;
}

bool remove_folder(const std::string& path, int& error)
{
    const Located where = locate(path);
    if (!where.in_program) {
        if (::rmdir(where.plain.c_str()) != 0)
            return fail(error, errno);
        forget(where.plain);
        return true;
    }
    if (where.rel.empty())
        return fail(error, EACCES);
    const std::string readable = read_path(where);
    if (!lexists(readable))
        return fail(error, ENOENT);
    if (!is_dir(readable))
        return fail(error, ENOTDIR);
    std::vector<DirEntry> entries;
    if (!list_merged(where, entries, error))
        return false;
    if (!entries.empty())
        return fail(error, ENOTEMPTY);
    if (lexists(where.program))
        return fail(error, EACCES);
    for (const std::string* copy : {&where.config, &where.state}) {
        if (!is_dir(*copy))
            continue;
        if (::rmdir(copy->c_str()) != 0)
            return fail(error, errno);
        forget(*copy);
    }
    return true;
}

bool set_read_only(const std::string& path, bool read_only, int& error)
{
    const Located where = locate(path);
    std::string target = read_path(where);
    struct stat st;
    if (::stat(target.c_str(), &st) != 0)
        return fail(error, errno);
    // Windows keeps folders writable whatever their read-only mark; only clearing is passed on.
    if (S_ISDIR(st.st_mode) && read_only)
        return true;
    const mode_t mode = read_only ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    if ((mode & 07777) == (st.st_mode & 07777))
        return true;
    if (where.in_program && target == where.program) {
        if (S_ISDIR(st.st_mode))
            return true;  // a folder of the program folder is writable through the overlay already
        // The mark goes on the file's copy in the overlay, never on the program folder.
        if (!prepare_overlay_parent(where, error) || !copy_contents(where.program, where.overlay(), false, error))
            return false;
        target = where.overlay();
    }
    if (::chmod(target.c_str(), mode & 07777) != 0)
        return fail(error, errno);
    return true;
}

bool list_folder(const std::string& folder, std::vector<DirEntry>& entries, int& error)
{
    const Located where = locate(folder);
    std::vector<DirEntry> listed;
    if (where.in_program) {
        if (!list_merged(where, listed, error))
            return false;
    } else if (!list_plain(where.plain, listed, error)) {
        return false;
    }
    sort_entries(listed);
    entries = std::move(listed);
    return true;
}

bool wildcard_match(const std::string& pattern, const std::string& name)
{
    const auto glob = [](std::string_view p, std::string_view n) {
        std::size_t pi = 0, ni = 0;
        std::size_t star = std::string_view::npos, resume = 0;
        while (ni < n.size()) {
            if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && fold(p[pi]) == fold(n[ni])))) {
                ++pi;
                ++ni;
            } else if (pi < p.size() && p[pi] == '*') {
                star = pi++;
                resume = ni;
            } else if (star != std::string_view::npos) {
                pi = star + 1;
                ni = ++resume;
            } else {
                return false;
            }
        }
        while (pi < p.size() && p[pi] == '*')
            ++pi;
        return pi == p.size();
    };
    if (glob(pattern, name))
        return true;
    // A name without a dot matches as if it ended with one: "*.*" and "readme.*" find "readme".
    const std::string_view p = pattern;
    return p.size() >= 2 && p.substr(p.size() - 2) == ".*" && name.find('.') == std::string::npos &&
           glob(p.substr(0, p.size() - 2), name);
}

std::string error_message(int error)
{
    char buffer[256] = {};
    // strerror_r is the GNU one (returns the text) or the XSI one (fills the buffer), by library.
    std::string text = message_from(::strerror_r(error, buffer, sizeof buffer), buffer);
    if (text.empty())
        text = "Unknown error " + std::to_string(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

int last_error()
{
    return errno;
}

void clear_lookup_cache()
{
    std::lock_guard lock(g_cache_mutex);
    g_listings.clear();
}

bool FileLock::acquire(const std::string& path, int& error)
{
    release();
    const std::string target = write_path(locate(path));
    const int fd = open_retrying(target, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error, errno);
    forget(target);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        const int code = errno;
        ::close(fd);
        return fail(error, code);
    }
    m_fd = fd;
    return true;
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);  // closing the only descriptor ends the lock
    m_fd = -1;
}

MappedFile::MappedFile(MappedFile&& other) noexcept : m_data(other.m_data), m_size(other.m_size)
{
    other.m_data = nullptr;
    other.m_size = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        unmap();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

bool MappedFile::map(const std::string& path, int& error)
{
    unmap();
    const Handle handle = open(path, OpenRequest{}, error);
    if (handle == invalid_handle)
        return false;
    struct stat info {};
    bool ok = ::fstat(handle, &info) == 0;
    if (!ok) {
        error = errno;
    } else if (info.st_size > 0) {
        void* view = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, handle, 0);
        if (view == MAP_FAILED) {
            error = errno;
            ok = false;
        } else {
            m_data = static_cast<const std::uint8_t*>(view);
            m_size = static_cast<std::uint64_t>(info.st_size);
        }
    }
    ::close(handle);  // the view stays valid without the descriptor
    return ok;
}

void MappedFile::unmap()
{
    if (m_data)
        ::munmap(const_cast<std::uint8_t*>(m_data), static_cast<std::size_t>(m_size));
    m_data = nullptr;
    m_size = 0;
}

} // namespace platform::fs
