/*
 * Splits, joins and resolves path strings, and creates, deletes and dates files and folders
 * through the platform file system. Functions that touch the disk pass the caller's path through
 * velko::cp1251_to_utf8 before any fs call. The string helpers work on text alone and accept both
 * '/' and '\\' as separators. DeleteTree screens its path, then hands it to delete_tree_system,
 * which recurses depth-first.
 */
#include "framework/app/PathUtils.h"

#include <cstddef>
#include <vector>

#include "base/Encoding.h"
#include "base/Paths.h"
#include "platform/FileSystem.h"

namespace Zest {

namespace fs = platform::fs;

namespace {

std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

// Removes the entries first, then the folder. It keeps going past a failed removal and answers
// false if any step failed. A folder that cannot be listed is left alone.
bool delete_tree_system(const std::string& path)
{
    std::vector<fs::DirEntry> entries;
    int error = 0;
    if (!fs::list_folder(path, entries, error))
        return false;
    bool ok = true;
    for (const fs::DirEntry& entry : entries) {
        const std::string child = path + "/" + entry.name;
        if (entry.attributes.symlink) {
            // The link goes, what it points at stays.
            ok = fs::remove_file(child, error) && ok;
        } else if (entry.attributes.folder) {
            ok = delete_tree_system(child) && ok;
        } else if (entry.attributes.read_only) {
            ok = false;  // as on Windows, a read-only file is not deleted
        } else {
            ok = fs::remove_file(child, error) && ok;
        }
    }
    if (!fs::remove_folder(path, error))
        ok = false;
    return ok;
}

} // namespace

// Creates each ancestor at the separator that ends it, then the full path, and does not check
// errors. Starting at 1 skips a leading separator, and a doubled one makes no extra call: "a/b//c"
// makes "a", "a/b", then "a/b//c".
void detail::MakeSystemDirectories(const std::string& path)
{
    int error = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (velko::is_path_separator(path[i]) && !velko::is_path_separator(path[i - 1]))
            fs::make_folder(path.substr(0, i), error);
    }
    if (!path.empty())
        fs::make_folder(path, error);
}

std::string GetFileName(const std::string& path, bool noExtension)
{
    const std::size_t slash = last_separator(path);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    std::size_t end = path.size();
    if (noExtension) {
        const std::size_t dot = path.rfind('.');
        // A dot counts only after the last separator, so "d.x/file" keeps "file", while "a/b.txt"
        // gives "b".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            end = dot;
    }
    return path.substr(begin, end - begin);
}

std::string GetFileDir(const std::string& path, bool withSeparator)
{
    const std::size_t slash = last_separator(path);
    // A path with no separator has no folder part; "a/b" gives "a/" or "a".
    if (slash == std::string::npos)
        return {};
    return path.substr(0, withSeparator ? slash + 1 : slash);
}

std::string RemoveTrailingSlash(const std::string& path)
{
    if (!path.empty() && velko::is_path_separator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path, bool backslash)
{
    if (path.empty() || velko::is_path_separator(path.back()))
        return path;
    return path + (backslash ? '\\' : '/');
}

void MakeDirectories(const std::string& path) { detail::MakeSystemDirectories(velko::cp1251_to_utf8(path)); }

bool DeleteTree(const std::string& path)
{
    // Refuses an empty or one-character path such as "/".
    if (path.size() < 2)
        return false;
    const std::string system_path = velko::cp1251_to_utf8(path);
    if (fs::normalize_separators(system_path) == "/")
        return false;
    const fs::Attributes attributes = fs::attributes(system_path);
    // A link is removed as a file, so the tree it points at stays.
    if (attributes.symlink) {
        int error = 0;
        return fs::remove_file(system_path, error);
    }
    return delete_tree_system(system_path);
}

std::string ResolveRelativePath(const std::string& relative, const std::string& folder)
{
    // A relative path with a drive letter is returned unchanged.
    if (relative.size() >= 2 && relative[1] == ':')
        return relative;
    const bool backslash =
        relative.find('\\') != std::string::npos || folder.find('\\') != std::string::npos;
    const char separator = backslash ? '\\' : '/';

    std::string rest = relative;
    std::string copy = folder;
    std::string drive;
    // The drive is kept apart, so ".." climbs only through folder names.
    if (copy.size() >= 2 && copy[1] == ':') {
        drive = copy.substr(0, 2);
        copy.erase(0, 2);
    }
    if (!copy.empty() && !velko::is_path_separator(copy.back()))
        copy += separator;

    // Only components followed by a separator are consumed; the last name stays in rest. Example:
    // folder "a/b" with "../x/f.txt" gives "a/", then "a/x/", then "a/x/f.txt".
    while (!copy.empty()) {
        const std::size_t slash = rest.find_first_of("/\\");
        if (slash == std::string::npos)
            break;
        const std::string component = rest.substr(0, slash);
        rest.erase(0, slash + 1);
        if (component == "..") {
            // The copy ends with a separator: its last folder name lies before that one.
            std::size_t begin = 0;
            if (copy.size() >= 2) {
                const std::size_t before = copy.find_last_of("/\\", copy.size() - 2);
                begin = before == std::string::npos ? 0 : before + 1;
            }
            const std::string name = copy.substr(begin, copy.size() - 1 - begin);
            // A copy that already ends in ".." cannot climb further, so it grows another "..".
            if (name == "..") {
                copy += "..";
                copy += separator;
            } else {
                // This can empty the copy, which ends the loop and keeps the rest as it stands:
                // folder "a" with "../../x" gives "../x".
                copy.erase(begin);
            }
        } else if (component.empty()) {
            // A leading or doubled separator restarts at the root.
            copy = std::string(1, separator);
        } else if (component != ".") {
            copy += component;
            copy += separator;
        }
    }

    std::string result = drive + copy + rest;
    for (char& c : result) {
        if (velko::is_path_separator(c))
            c = separator;
    }
    return result;
}

std::int64_t GetFileModificationTime(const std::string& path)
{
    const std::size_t slash = last_separator(path);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Without a wildcard, the path's own time, or 0 when it does not exist.
    if (name.find_first_of("*?") == std::string::npos) {
        const fs::Attributes attributes = fs::attributes(velko::cp1251_to_utf8(path));
        return attributes.exists ? attributes.modified : 0;
    }
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (folder.empty())
        folder = path.substr(0, 1);
    std::vector<fs::DirEntry> entries;
    int error = 0;
    if (!fs::list_folder(velko::cp1251_to_utf8(folder), entries, error))
        return 0;
    const std::string pattern = velko::cp1251_to_utf8(name);
    for (const fs::DirEntry& entry : entries) {
        // The first matching entry in listing order decides; no match gives 0.
        if (fs::wildcard_match(pattern, entry.name))
            return entry.attributes.modified;
    }
    return 0;
}

} // namespace Zest
