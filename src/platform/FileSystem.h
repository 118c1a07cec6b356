#pragma once
// Files and folders over POSIX, in the terms the game expects: paths may use "\" or "/"; a path that
// does not exist as written is found case-insensitively, folder by folder; paths aimed at the
// program's folder go through the write overlay (see Folders.h). Errors are errno values.
//
// Letter case folds for ASCII letters only (names are Windows-1251 bytes). Found spellings are cached
// per folder; a folder's cached listing is dropped when this layer changes it or its time stamp moves.
//
// The overlay keeps no record of deletions, so what the program folder holds cannot be taken away:
// - open for writing (Write/ReadWrite access, or a creation other than OpenExisting) writes the
//   overlay; a file of the program folder opened so without truncation is first copied there;
// - rename of something found only in the program folder copies it to the new name and leaves it
//   in place (it shows under both names); otherwise the overlay's copy is renamed;
// - remove_file removes the overlay's copy (the program folder's file shows again); a file found only
//   in the program folder is not removed: EACCES. remove_folder likewise (EACCES);
// - set_read_only marks the overlay's copy, copying the file there first when needed.
//
// One exception: the data editors (level markings, mask data, mini-game layouts) write the game's
// data itself. Their calls ask for WriteTarget::found_file, and the write lands on the file where a
// read finds it (the overlay's copy when there is one, else the program folder's file, a link in it
// leading on to its file); a new file goes into the program folder when its folder is there.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::fs {

using Handle = int;
constexpr Handle invalid_handle = -1;

// How to open: access and what to do when the file exists or not. CreateNew makes a file that
// does not exist yet, in any place and letter case: anything there, a link too, fails with EEXIST.
enum class Access { Read, Write, ReadWrite };
enum class Creation { OpenExisting, OpenAlways, CreateAlways, CreateNew };

// Where a write aimed at the program's folder lands (see above).
enum class WriteTarget { overlay, found_file };

struct OpenRequest {
    Access access = Access::Read;
    Creation creation = Creation::OpenExisting;
    bool truncate = false;
    // Every write goes to the end of the file, also when another process has written there since.
    bool append = false;
    WriteTarget target = WriteTarget::overlay;
};

// Normalises separators to "/", applies the overlay and the case-insensitive lookup.
// for_write: the path the write lands on (overlay; folders found case-insensitively, a missing
// last component kept as written). Otherwise the path to read (overlay first, then as found).
std::string resolve(const std::string& path, bool for_write = false);

// Replaces "\" by "/" and folds repeated separators; nothing else.
std::string normalize_separators(const std::string& path);

// A folder is not opened: EISDIR. A read-only file is not opened for writing, whoever the user:
// EACCES (as on Windows; copy_file does the same for a read-only target). opened, when given, gets
// the path the file is opened at (resolved as above), also when that open fails; it is left empty
// when no open was tried.
Handle open(const std::string& path, const OpenRequest& request, int& error, std::string* opened = nullptr);
bool close(Handle h, int& error);
// Returns the bytes transferred, or -1 on failure (error set).
std::int64_t read(Handle h, void* buffer, std::size_t count, int& error);
std::int64_t write(Handle h, const void* buffer, std::size_t count, int& error);
// whence: 0 from the beginning, 1 from the current position, 2 from the end. -1 on failure.
std::int64_t seek(Handle h, std::int64_t offset, int whence, int& error);
std::int64_t size(Handle h, int& error);
// Writes the file's data through to the disk (fsync).
bool flush(Handle h, int& error);
// Writes the entries of the folder that a write to file_path lands in (the overlay for the program
// folder) through to the disk, so that a file renamed there stays after a crash. A file system that
// cannot flush folders (EINVAL) counts as done.
bool flush_folder_of(const std::string& file_path, int& error, WriteTarget where = WriteTarget::overlay);

struct Attributes {
    bool exists = false;
    bool folder = false;
    bool read_only = false;
    bool hidden = false;     // a name starting with "."
    bool symlink = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
    std::int32_t modified_ns = 0;  // and the nanoseconds within that second
};

Attributes attributes(const std::string& path);
bool exists(const std::string& path);
bool is_folder(const std::string& path);

// Where a write replacing the file at path must go so that a symbolic link standing there stays a
// link: when the file the write lands on is a link, the end of its chain of links (a relative link
// read from the link's folder; the end need not exist); otherwise path as given, for the overlay to
// apply as usual (for found_file: the path the write lands on). False with ELOOP for a chain that
// does not end.
bool follow_links(const std::string& path, std::string& target, int& error,
                  WriteTarget where = WriteTarget::overlay);

bool remove_file(const std::string& path, int& error, WriteTarget where = WriteTarget::overlay);
// Replaces an existing file at `to`, as the saves' write-then-rename needs.
bool rename(const std::string& from, const std::string& to, int& error, WriteTarget where = WriteTarget::overlay);
// Copies the bytes, permission bits and modification time. Without overwrite an existing target
// fails with EEXIST.
bool copy_file(const std::string& from, const std::string& to, bool overwrite, int& error,
               WriteTarget where = WriteTarget::overlay);
bool make_folder(const std::string& path, int& error);
bool remove_folder(const std::string& path, int& error);  // an empty folder
// On a folder only clearing has an effect: Windows keeps folders writable whatever the mark.
bool set_read_only(const std::string& path, bool read_only, int& error);

struct DirEntry {
    std::string name;
    Attributes attributes;
};

// Lists a folder's entries (without "." and ".."), the overlay's merged with the program folder's
// (one entry per name in any letter case, the overlay's winning), sorted by name ignoring case.
// Returns false when the folder cannot be read.
bool list_folder(const std::string& folder, std::vector<DirEntry>& entries, int& error);

// Windows-style wildcard match, case-insensitive: "*" any run, "?" one character; "*.*" matches
// every name, also names without a dot, and in general a trailing ".*" also matches a name with no dot.
bool wildcard_match(const std::string& pattern, const std::string& name);

// The system's text for an error code, without a trailing line break.
std::string error_message(int error);
// The calling thread's last error (errno).
int last_error();

// Forgets the cached case-insensitive lookups (after changes made outside this layer).
void clear_lookup_cache();

// An advisory lock, across processes, through a lock file of its own (made when missing and never
// removed: a process waiting for the lock must get the very file its holder locked). The path goes
// through the overlay as every write does. Threads of one process exclude each other too, each
// holding a FileLock of its own.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits until the lock is granted. False (error set) when the file cannot be made or locked.
    bool acquire(const std::string& path, int& error);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A read-only view of a whole file, kept until unmapped or destroyed.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { unmap(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;

    // Maps the file found for reading at path; an empty file maps to no bytes.
    bool map(const std::string& path, int& error);
    void unmap();

    const std::uint8_t* data() const { return m_data; }
    std::uint64_t size() const { return m_size; }

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
};

} // namespace platform::fs
