#pragma once
// Paths and file-system helpers: splitting paths, the standard folders, the file-locating open,
// creating and removing folder trees, and folder enumeration.
#include <string>
#include <string_view>

namespace velko {

class AbstractFile;

// Opens file at a writable (or, for reading, the expected) place; see Paths.cpp.
// Keeps the previous version of a written file as name.prev.ext. Returns whether the file is open.
bool open_located(AbstractFile& file, const char* path, int mode);

// As open_located, but a failed write open is reported instead of moved elsewhere, and nothing is
// renamed first: for every file but the log and the crash dump.
// (Declared here; see Paths.cpp for the rules.)

bool create_path_folders(const char* path);

} // namespace velko
