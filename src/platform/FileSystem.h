#pragma once
// Files and folders over POSIX, in the terms the game expects: paths may use "\" or "/"; a path that
// does not exist as written is found case-insensitively, folder by folder; paths aimed at the
// program's folder go through the write overlay (see Folders.h). Errors are errno values.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::fs {

using Handle = int;
constexpr Handle invalid_handle = -1;

// How to open: access and what to do when the file exists or not.
enum class Access { Read, Write, ReadWrite };
enum class Creation { OpenExisting, OpenAlways, CreateAlways };

struct OpenRequest {
    Access access = Access::Read;
    Creation creation = Creation::OpenExisting;
    bool truncate = false;
};

// Normalises separators to "/", applies the overlay and the case-insensitive lookup.
// for_write: the path the write lands on (overlay; folders found case-insensitively, a missing
// last component kept as written). Otherwise the path to read (overlay first, then as found).
std::string resolve(const std::string& path, bool for_write = false);

// Replaces "\" by "/" and folds repeated separators; nothing else.
std::string normalize_separators(const std::string& path);

Handle open(const std::string& path, const OpenRequest& request, int& error);
bool close(Handle h, int& error);
// Returns the bytes transferred, or -1 on failure (error set).
std::int64_t read(Handle h, void* buffer, std::size_t count, int& error);
std::int64_t write(Handle h, const void* buffer, std::size_t count, int& error);
// whence: 0 from the beginning, 1 from the current position, 2 from the end. -1 on failure.
std::int64_t seek(Handle h, std::int64_t offset, int whence, int& error);
std::int64_t size(Handle h, int& error);
bool flush(Handle h, int& error);

struct Attributes {
    bool exists = false;
    bool folder = false;
    bool read_only = false;
    bool hidden = false;     // a name starting with "."
    bool symlink = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
};

Attributes attributes(const std::string& path);
bool exists(const std::string& path);
bool is_folder(const std::string& path);

bool remove_file(const std::string& path, int& error);
bool rename(const std::string& from, const std::string& to, int& error);
bool copy_file(const std::string& from, const std::string& to, bool overwrite, int& error);
bool make_folder(const std::string& path, int& error);
bool remove_folder(const std::string& path, int& error);  // an empty folder
bool set_read_only(const std::string& path, bool read_only, int& error);

struct DirEntry {
    std::string name;
    Attributes attributes;
};

// Lists a folder's entries (without "." and ".."), the overlay's merged with the program folder's.
// Returns false when the folder cannot be read.
bool list_folder(const std::string& folder, std::vector<DirEntry>& entries, int& error);

// Windows-style wildcard match, case-insensitive: "*" any run, "?" one character; "*.*" matches
// every name, also names without a dot.
bool wildcard_match(const std::string& pattern, const std::string& name);

// The system's text for an error code, without a trailing line break.
std::string error_message(int error);
// The calling thread's last error (errno).
int last_error();

// Forgets the cached case-insensitive lookups (after changes made outside this layer).
void clear_lookup_cache();

} // namespace platform::fs
