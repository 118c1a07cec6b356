/*
 * Splits Windows-1251 path texts, answers the standard folders, opens files at a chosen place,
 * creates and removes folder trees, and lists folders in name order. Every call into platform::fs
 * converts names to UTF-8 with sys, and names read back are converted with ours. open_located
 * splits the path and hands each candidate folder to try_folder, which may keep the previous file
 * aside and may fall back to numbered names. FileFinder::start lists, filters and sorts a folder
 * once into a shared Search. Entries made from one finder share that Search and its position, so
 * advancing one moves the cursor for all of them.
 */
#include "base/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "base/Encoding.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

namespace velko {

namespace fs = platform::fs;

namespace {

// The system's names are UTF-8; ours are Windows-1251.
std::string sys(std::string_view path) { return cp1251_to_utf8(path); }
std::string ours(std::string_view path) { return utf8_to_cp1251(path); }

bool ends_with_separator(std::string_view path)
{
    return !path.empty() && is_path_separator(path.back());
}

// folder + "/" + rest, without doubling a separator.
std::string join(std::string_view folder, std::string_view rest)
{
    std::string result(folder);
    // An empty folder leaves the rest alone: join("", "a.txt") gives "a.txt", and join("logs\\",
    // "a.txt") gives "logs\\a.txt" without a second separator.
    if (!result.empty() && !ends_with_separator(result))
        result += '/';
    result += rest;
    return result;
}

bool has_in(int mode) { return (mode & mode_in) != 0; }

// The folder a path without one lives in: the program's, with its separator.
std::string program_folder_of_module()
{
    PathBuffer module;
    // An empty result means there is no program folder, and callers give up on it.
    if (module_path(module) == 0)
        return {};
    // The separator is kept: in "C:/game/run.exe" the cut is at index 7, and resize(8) leaves
    // "C:/game/".
    const auto cut = module.find_last_of("\\/");
    if (cut == std::string::npos)
        return {};
    module.resize(cut + 1);
    return module;
}

// name + "_" + six base-36 digits of number + extension.
std::string unique_name(std::string_view name, int number, std::string_view extension)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    char code[7] = "000000";
    // Digits are filled from the right. For example, 37 gives code[5]='1', then 1 gives
    // code[4]='1', so the code is "000011"; 0 stays "000000" and 100 gives "00002s".
    for (int i = 5; i >= 0 && number > 0; --i) {
        code[i] = digits[number % 36];
        number /= 36;
    }
    std::string result(name);
    result += '_';
    result += code;
    result += extension;
    return result;
}

bool is_existing_file(const std::string& path)
{
    // A folder with that name does not count as an existing file.
    const fs::Attributes a = fs::attributes(sys(path));
    return a.exists && !a.folder;
}

// One candidate folder of the relocating open; keep_previous: an existing file is kept aside first.
bool try_folder(AbstractFile& file, std::string_view folder, const PathParts& parts, int mode, bool keep_previous)
{
    const std::string name_ext = std::string(parts.name) + std::string(parts.extension);
    const std::string target = join(folder, name_ext);

    // Keep what the open is about to replace. A file opened for reading as well keeps its content
    // in place: renaming it away would hand the reader an empty file.
    if (keep_previous && (mode & (mode_out | mode_truncate)) && !has_in(mode) && is_existing_file(target)) {
        // For name "game" and extension ".log" the backup is "game.prev.log". Any earlier backup
        // is removed first, so the rename has a free target.
        const std::string backup = join(folder, std::string(parts.name) + ".prev" + std::string(parts.extension));
        int error = 0;
        fs::remove_file(sys(backup), error);
        fs::rename(sys(target), sys(backup), error);
    }

    if (file.open(target.c_str(), mode))
        return true;
    // A reading open wants this very file, so no substitute name is tried.
    if (has_in(mode))
        return false;

    // Numbers 0 through 100 make 101 attempts, and every attempt after the first is logged.
    for (int number = 0; number <= 100; ++number) {
        if (number > 0)
            info_log() << "can't create unique file, trying again" << std::endl;
        const std::string candidate = join(folder, unique_name(parts.name, number, parts.extension));
        if (file.open(candidate.c_str(), mode))
            return true;
    }
    return false;
}

} // namespace

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

PathParts split_path(std::string_view path)
{
    PathParts parts;
    std::string_view rest = path;
    // "data/levels/one.xml" gives folder "data/levels", name "one" and extension ".xml".
    // ".profile" gives an empty name and extension ".profile". "a.b.c" gives name "a.b" and
    // extension ".c". The parts are views into path, so path must outlive them.
    const auto separator = path.find_last_of("\\/");
    if (separator != std::string_view::npos) {
        // A path whose only separator leads it lives in the root.
        parts.folder = path.substr(0, separator == 0 ? 1 : separator);
        rest = path.substr(separator + 1);
    }
    const auto dot = rest.find_last_of('.');
    if (dot != std::string_view::npos) {
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot);
    } else {
        parts.name = rest;
    }
    return parts;
}

const char* find_last_of(const char* first, const char* last, const char* set)
{
    for (const char* p = last; p != first;) {
        --p;
        // strchr also matches the terminating '\0' of set, so that byte is excluded explicitly.
        if (std::strchr(set, *p) && *p != '\0')
            return p;
    }
    return last;
}

const char* find_range(const char* first, const char* last, const char* sub_first, const char* sub_last)
{
    // std::search returns last when there is no match, and first when the sub-range is empty.
    const char* found = std::search(first, last, sub_first, sub_last);
    return found;
}

int current_directory(PathBuffer& path)
{
    path = ours(platform::current_folder());
    return static_cast<int>(path.size());
}

int temp_path(PathBuffer& path)
{
    path = ours(platform::temp_folder());
    // The trailing separator lets callers append a file name directly.
    if (!path.empty() && !ends_with_separator(path))
        path += '/';
    return static_cast<int>(path.size());
}

int module_path(PathBuffer& path)
{
    path = ours(platform::program_path());
    return static_cast<int>(path.size());
}

int special_folder(SpecialFolder folder, PathBuffer& path)
{
    // Only app_data yields a path; any other value returns 0 with an empty path.
    path.clear();
    if (folder == SpecialFolder::app_data)
        path = ours(platform::data_home());
    // Trailing separators are trimmed but a lone one is kept, so "data//" becomes "data" and "/"
    // stays "/".
    while (path.size() > 1 && ends_with_separator(path))
        path.pop_back();
    return static_cast<int>(path.size());
}

bool open_located(AbstractFile& file, const char* path_text, int mode, Locate locate)
{
    // A file that is already open is refused rather than reopened.
    if (file.is_open())
        return false;
    const std::string_view path = path_text ? path_text : "";
    const PathParts parts = split_path(path);
    const bool has_folder = !parts.folder.empty();
    const bool keep = locate == Locate::relocate;

    // A plain open and any reading open use exactly one folder: the path's own, or the program's
    // when the path has none.
    if (locate == Locate::plain || has_in(mode)) {
        if (has_folder) {
            if (locate == Locate::plain)
                return file.open(std::string(path).c_str(), mode);
            return try_folder(file, parts.folder, parts, mode, keep);
        }
        // Without a program folder there is no fallback here.
        const std::string folder = program_folder_of_module();
        if (folder.empty())
            return false;
        const std::string target = join(folder, path);
        if (locate == Locate::plain)
            return file.open(target.c_str(), mode);
        return try_folder(file, folder, parts, mode, keep);
    }

    // A relocating write tries the path's folder, the program folder, the data folder, the
    // temporary folder and ".", stopping at the first success.
    if (has_folder && try_folder(file, parts.folder, parts, mode, keep))
        return true;

    const std::string program = program_folder_of_module();
    if (!program.empty() && try_folder(file, program, parts, mode, keep))
        return true;

    PathBuffer data;
    if (special_folder(SpecialFolder::app_data, data) > 0) {
        // The data folder "D" and path "logs/game.log" give the folder "D/logs".
        const std::string folder = join(data, parts.folder);
        // Created with every missing level, so that a fresh per-user folder works too.
        if (create_path_folders(join(folder, "x").c_str()) && try_folder(file, folder, parts, mode, keep))
            return true;
    }

    PathBuffer temp;
    if (temp_path(temp) > 0 && try_folder(file, temp, parts, mode, keep))
        return true;

    return try_folder(file, "./", parts, mode, keep);
}

bool create_path_folders(const char* path_text)
{
    const std::string_view path = path_text ? path_text : "";
    // The file name is ignored: only the folder part is built.
    std::string_view folder = split_path(path).folder;

    // The drive: a leading separator, also a doubled one (there are no network paths).
    std::string growing;
    // Any run of leading separators becomes the single root "/".
    if (!folder.empty() && is_path_separator(folder.front())) {
        growing = "/";
        while (!folder.empty() && is_path_separator(folder.front()))
            folder.remove_prefix(1);
    }

    // growing accumulates the folders one level at a time: "a/b/c.txt" checks or creates "a", then
    // "a/b".
    while (!folder.empty()) {
        const auto end = folder.find_first_of("\\/");
        const std::string_view component = folder.substr(0, end);
        folder.remove_prefix(end == std::string_view::npos ? folder.size() : end + 1);
        // Doubled separators give empty components, which are skipped.
        if (component.empty())
            continue;
        growing = join(growing, component);
        // "." and ".." are joined into growing but are neither checked nor created.
        if (component == "." || component == "..")
            continue;
        const fs::Attributes a = fs::attributes(sys(growing));
        if (a.exists) {
            // A file standing where a folder is needed makes the whole call fail.
            if (!a.folder)
                return false;
            continue;
        }
        // Another process may make the same folder meanwhile: that is as good.
        int error = 0;
        if (!fs::make_folder(sys(growing), error) && !(error == EEXIST && fs::is_folder(sys(growing))))
            return false;
    }
    return true;
}

namespace {

// Works on the system's names throughout, so that names without a Windows-1251 spelling go too.
bool remove_tree(const std::string& folder)
{
    std::vector<fs::DirEntry> entries;
    int error = 0;
    // A folder that cannot be listed is reported as not removed.
    if (!fs::list_folder(folder, entries, error))
        return false;

    bool all_deleted = true;
    for (const fs::DirEntry& entry : entries) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string item = join(folder, entry.name);
        // A link goes as a link: what it points to may lie outside the tree.
        if (entry.attributes.symlink) {
            if (!fs::remove_file(item, error))
                all_deleted = false;
            continue;
        }
        // The read-only mark is cleared so the removal below can succeed.
        if (entry.attributes.read_only)
            fs::set_read_only(item, false, error);
        if (entry.attributes.folder) {
            remove_tree(item);  // what stays there keeps this folder anyway
            continue;
        }
        if (!fs::remove_file(item, error))
            all_deleted = false;
    }
    // The folder itself is removed only when every file and link went; a leftover subfolder makes
    // remove_folder fail instead.
    return all_deleted && fs::remove_folder(folder, error);
}

} // namespace

bool remove_folder(const char* path_text)
{
    std::string path = path_text ? path_text : "";
    // One trailing separator is dropped, so "dir/" is examined as "dir", and a link named that way
    // is seen as the link.
    if (!path.empty() && is_path_separator(path.back()))
        path.pop_back();
    // Never the whole file system.
    if (path.empty() || std::all_of(path.begin(), path.end(), is_path_separator))
        return false;

    const std::string system_path = sys(path);
    const fs::Attributes a = fs::attributes(system_path);
    if (a.symlink) {
        // A linked folder is removed as the link alone.
        int error = 0;
        return fs::remove_file(system_path, error);
    }
    return remove_tree(system_path);
}

// ---------------------------------------------------------------------------------------------
// Folder enumeration

struct FileEntry::Search {
    // Holds the matching items in sorted order; position indexes the current item and is shared by
    // every entry made from the same search.
    std::vector<fs::DirEntry> items;  // names already in our code page
    std::size_t position = 0;
};

namespace {

bool accepted(const fs::DirEntry& item, int flags)
{
    // Folders need the folders flag and everything else the files flag, so flags of 0 accept
    // nothing.
    return item.attributes.folder ? (flags & FileFinder::folders) != 0 : (flags & FileFinder::files) != 0;
}

} // namespace

int FileEntry::attributes() const { return m_attributes; }

std::string FileEntry::path() const { return join(m_folder, m_name); }

void FileEntry::load_()
{
    // Cleared first, so an entry with no search or no item left ends up invalid.
    m_valid = false;
    m_name.clear();
    m_attributes = 0;
    m_size = 0;
    m_modified = 0;
    if (!m_search)
        return;
    auto& items = m_search->items;
    auto& position = m_search->position;
    // Rejected items are skipped, and position stays on the accepted item so that the next ++
    // moves past it.
    while (position < items.size() && !accepted(items[position], m_flags))
        ++position;
    if (position >= items.size())
        return;
    const fs::DirEntry& item = items[position];
    m_name = item.name;
    m_size = item.attributes.size;
    m_modified = item.attributes.modified;
    // An item counts as hidden when the system says so or when its name starts with ".".
    if (item.attributes.hidden || (!m_name.empty() && m_name.front() == '.'))
        m_attributes |= hidden;
    if (item.attributes.read_only)
        m_attributes |= read_only;
    if (item.attributes.folder)
        m_attributes |= folder;
    if (item.attributes.symlink)
        m_attributes |= link;
    m_valid = true;
}

FileEntry& FileEntry::operator++()
{
    // Only a valid entry advances. Because the position is shared, other entries of the same
    // search move too, though their loaded fields change only at their own load_.
    if (m_search && m_valid && m_search->position < m_search->items.size())
        ++m_search->position;
    load_();
    return *this;
}

FileFinder::FileFinder(const char* pattern, int flags) { start(pattern, flags); }

void FileFinder::start(const char* pattern_text, int flags)
{
    m_pattern = pattern_text ? pattern_text : "";
    m_flags = flags;
    // The old search is dropped first, so a failing start leaves found() false.
    m_search.reset();

    const PathParts parts = split_path(m_pattern);
    m_folder = std::string(parts.folder);
    // The name pattern is the tail after the folder and its separator. For "levels\\*.xml" the
    // folder is "levels" and the name pattern is "*.xml".
    const std::string_view name_pattern(m_pattern.data() + (m_pattern.size() - parts.name.size() - parts.extension.size()),
                                        parts.name.size() + parts.extension.size());

    std::vector<fs::DirEntry> listed;
    int error = 0;
    // With an empty folder "." is listed, and m_folder stays empty, so entry paths are bare names.
    if (!fs::list_folder(sys(m_folder.empty() ? std::string_view(".") : std::string_view(m_folder)), listed, error))
        return;

    auto search = std::make_shared<FileEntry::Search>();
    for (fs::DirEntry& item : listed) {
        // Names are converted before matching, so the pattern and the names share one code page.
        item.name = ours(item.name);
        if (item.name == "." || item.name == "..")
            continue;
        if (fs::wildcard_match(std::string(name_pattern), item.name))
            search->items.push_back(std::move(item));
    }
    // No match leaves m_search null, so begin() and end() are both invalid and equal.
    if (search->items.empty())
        return;
    // Name order, letter case aside, so listings do not depend on the file system.
    std::sort(search->items.begin(), search->items.end(), [](const fs::DirEntry& a, const fs::DirEntry& b) {
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [](char x, char y) {
                                                // Bytes are compared as unsigned, so Windows-1251
                                                // letters above 127 sort after ASCII. std::sort is
                                                // not stable, so names differing only in case have
                                                // no fixed order.
                                                return static_cast<unsigned char>(to_lower(x)) <
                                                       static_cast<unsigned char>(to_lower(y));
                                            });
    });
    m_search = std::move(search);
}

FileEntry FileFinder::current() const
{
    FileEntry entry;
    // The entry shares the search and so shares its position.
    entry.m_search = m_search;
    entry.m_folder = m_folder;
    entry.m_flags = m_flags;
    entry.load_();
    return entry;
}

FileEntry FileFinder::position() const
{
    FileEntry entry;
    entry.m_search = m_search;
    entry.m_folder = m_folder;
    entry.m_flags = m_flags;
    // Never loaded, so the entry stays invalid; operator!= compares only validity, which makes it
    // the end of any search.
    return entry;
}

} // namespace velko
