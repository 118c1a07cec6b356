#pragma once
// Paths and file-system helpers: splitting paths, the standard folders, the file-locating open,
// creating and removing folder trees, and folder enumeration.
//
// Paths are Windows-1251 texts and may use "\" or "/"; a path starting with a separator is absolute
// (a leading "//" or "\\" counts as a single one: there are no network paths here). Every access
// goes through platform::fs, which takes UTF-8 names, so the helpers convert at that boundary.
// None of them throws; failures are their results.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velko {

class AbstractFile;

// A path text. Growable, so nothing has to keep paths within a fixed capacity.
using PathBuffer = std::string;
using WidePathBuffer = std::u16string;

// Ranges into the text given to split_path.
struct PathParts {
    // Everything before the last "\" or "/", without it; empty when there is none. A path whose only
    // separator leads it ("/readme") has that separator as its folder, the root.
    std::string_view folder;
    // What follows the folder and its separator, without the extension.
    std::string_view name;
    // From the last "." of the rest to its end, the "." included; empty when the rest has no ".".
    std::string_view extension;
};

PathParts split_path(std::string_view path);

bool is_path_separator(char c);

// The last character of [first, last) that is one of set; last when there is none.
const char* find_last_of(const char* first, const char* last, const char* set);
// Where [sub_first, sub_last) first occurs within [first, last); last when it does not.
const char* find_range(const char* first, const char* last, const char* sub_first, const char* sub_last);

// The working folder; returns the length (0 when it cannot be read).
int current_directory(PathBuffer& path);
// The system's temporary folder, ending with a separator; returns the length.
int temp_path(PathBuffer& path);
// The program file's full path; returns the length, 0 (and an empty path) on failure.
int module_path(PathBuffer& path);

enum class SpecialFolder {
    app_data,  // the per-user application-data folder
};
// The special folder's path, without a trailing separator; returns the length, 0 on failure.
int special_folder(SpecialFolder folder, PathBuffer& path);

// How open_located finds its place.
enum class Locate {
    // Open the path where it is; a path without a folder is in the program's folder. Nothing is
    // renamed; a failure is the result false. For every file but the log and the crash dump.
    plain,
    // For the log and the crash dump, which must land somewhere: a written file is looked for in
    // the path's folder, the program's folder, the per-user application-data folder (plus the
    // path's folder part, created), the temporary folder and ".", in that order. In each, an
    // existing file is first kept as name.prev.ext, and when the open fails a unique name
    // name_000000.ext (base 36) is tried, up to 101 numbers.
    relocate,
    // As relocate, but nothing is kept aside: for a log that a running instance of the program
    // writes too, whose lines are appended to.
    relocate_appending,
};

// Opens file through File::open at the place chosen as described for Locate. A mode with "in"
// only ever tries the path's folder, or the program's folder for a path without one. Returns
// whether the file is open; false also when it was open already.
bool open_located(AbstractFile& file, const char* path, int mode, Locate locate = Locate::plain);

// Creates every missing folder of the path's folder part (the file name is ignored). False when one
// cannot be created or a file stands in its place.
bool create_path_folders(const char* path);

// Creates the path's folders, then opens the output stream (io::OFStream, or any type with
// open(path, mode, exceptions) and is_open()). When the folders cannot be created the open is still
// made, so that the stream reports the failure with the path and the system message as its
// exceptions mask says. Returns whether the stream is open.
template <class Stream>
bool open_for_writing(Stream& stream, const char* path, int mode, int exceptions = 13)
{
    create_path_folders(path);
    stream.open(path ? path : "", mode, exceptions);
    return stream.is_open();
}

// Deletes the folder with everything in it; returns whether the folder itself is gone. Read-only
// files are deleted too. Symbolic links are removed as links, never followed (also when the path
// itself is one). A file that cannot be deleted leaves it and its folders in place and gives false.
// The root is refused.
bool remove_folder(const char* path);

// One item of a folder listing.
class FileEntry {
public:
    // The system keeps no archive or system marks, so those bits stay clear.
    enum Attribute : int {
        archive = 1,
        hidden = 2,  // a name starting with "."
        read_only = 4,
        folder = 8,
        system = 16,
        // A symbolic link; the other bits describe what it leads to.
        link = 32,
    };

    FileEntry() = default;

    // The library's attribute bits.
    int attributes() const;
    bool is_folder() const { return (attributes() & folder) != 0; }
    bool is_link() const { return (attributes() & link) != 0; }
    const std::string& name() const { return m_name; }
    // The folder part of the search pattern.
    const std::string& folder_path() const { return m_folder; }
    std::uint64_t size() const { return m_size; }
    std::int64_t modified() const { return m_modified; }  // seconds since the epoch
    // folder + "/" + name; no "/" added when the folder is empty or ends with a separator.
    std::string path() const;

    bool valid() const { return m_valid; }

    // Moves to the next accepted item of the search; past the last one the entry is invalid.
    FileEntry& operator++();
    // Entries differ when one stands on an item and the other does not (the end marker).
    bool operator!=(const FileEntry& other) const { return m_valid != other.m_valid; }
    bool operator==(const FileEntry& other) const { return m_valid == other.m_valid; }
    const FileEntry& operator*() const { return *this; }
    const FileEntry* operator->() const { return this; }

    struct Search;

private:
    friend class FileFinder;
    void load_();

    std::shared_ptr<Search> m_search;
    std::string m_folder;
    int m_flags = 0;
    std::string m_name;
    int m_attributes = 0;
    std::uint64_t m_size = 0;
    std::int64_t m_modified = 0;
    bool m_valid = false;
};

// Lists the items of a folder that match a wildcard pattern ("levels\*.xml"; "*.*" is every name),
// in name order, never "." and "..". Usage:
//     for (const FileEntry& e : FileFinder("levels\\*.xml", FileFinder::files)) ...
class FileFinder {
public:
    enum Flags : int { folders = 1, files = 2, all = 3 };

    FileFinder() = default;
    explicit FileFinder(const char* pattern, int flags = all);

    // Starts again with a new pattern and flags.
    void start(const char* pattern, int flags = all);
    // The entry at the current position (the first accepted item after start).
    FileEntry current() const;
    // The end marker of this search.
    FileEntry position() const;
    FileEntry begin() const { return current(); }
    FileEntry end() const { return position(); }

    // False when the pattern matched nothing.
    bool found() const { return m_search != nullptr; }
    const std::string& pattern() const { return m_pattern; }
    int flags() const { return m_flags; }

private:
    std::string m_pattern;
    std::string m_folder;
    int m_flags = all;
    std::shared_ptr<FileEntry::Search> m_search;
};

} // namespace velko
