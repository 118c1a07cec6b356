#pragma once
// Path helpers: names and folders of paths, relative paths, making and deleting folders, file times.
// Paths are narrow (Windows-1251) and a separator is "\" or "/". Failures are results, never
// exceptions.
#include <cstdint>
#include <string>

namespace Zest {

// The part after the last separator; with noExtension also without the part from its last ".".
std::string GetFileName(const std::string& path, bool noExtension = false);
// The part before the last separator (with it when asked); empty without a separator.
std::string GetFileDir(const std::string& path, bool withSeparator = false);
std::string RemoveTrailingSlash(const std::string& path);
// Appends "\" (backslash) or "/" unless the path ends with a separator; the empty path stays empty.
std::string AddTrailingSlash(const std::string& path, bool backslash = true);
// Creates the folder before every separator, then the whole path; failures are ignored.
void MakeDirectories(const std::string& path);
// Deletes a folder and everything in it. A symbolic link is removed, never followed; a file without
// the owner's write permission is refused (kept, result false) and the walk goes on. Paths shorter
// than two characters are refused.
bool DeleteTree(const std::string& path);
// relative seen from folder: "..\images\a.png" from "data\fonts" gives "data\images\a.png".
std::string ResolveRelativePath(const std::string& relative, const std::string& folder);
// The last-write time of the first file matching path (wildcards allowed in the last part), in
// seconds since 1970 (UTC); 0 when nothing matches.
std::int64_t GetFileModificationTime(const std::string& path);

namespace detail {
// Every folder along a path in the system's encoding (UTF-8), failures ignored. Shared with the
// application-data folders.
void MakeSystemDirectories(const std::string& path);
} // namespace detail

} // namespace Zest
