#pragma once
// The one way a file is saved: the whole new content goes to a temporary file beside the target,
// which is flushed to disk and then renamed over the target, so that a crash or a full disk never
// leaves a half-written file in its place. Paths are Windows-1251 texts and go through the platform's
// file layer, so writes aimed at the program folder land in the user's overlay as every write does,
// the data editors' aside (SaveOptions::in_place).
#include <functional>
#include <string>
#include <string_view>

#include "base/Error.h"

namespace velko {

struct SaveOptions {
    // Keep the file being replaced as "<name>.bak" (an older one is replaced) ...
    bool backup = false;
    // ... which is done only when the caller knows that file to be whole: a damaged one must not
    // push out a good backup.
    bool previous_whole = false;
    // Create the target's missing folders first.
    bool make_folders = false;
    // For the data editors (level markings, mask data, mini-game layouts), which edit the game's
    // data itself: the file is saved where a read finds it, in the program folder too, instead of
    // into the user's overlay (see platform/FileSystem.h).
    bool in_place = false;
    // Called once the new content is safely on disk, right before the backup and the replacement.
    std::function<void()> before_replace;
};

struct SaveResult {
    enum class Failure {
        none,
        write,    // the temporary file could not be made, written, flushed or closed
        replace,  // the complete temporary file could not be renamed over the target
    };

    Failure failure = Failure::none;
    int error = 0;            // the system's code of the failure
    std::string problem;      // the system's text for it
    // Set (and logged) when a backup was asked and due but could not be made: the save went on
    // without it and the older backup is kept as it was.
    std::string backup_problem;

    explicit operator bool() const { return failure == Failure::none; }
};

// Saves content as the file at path. A target that is a symbolic link is saved where the link leads
// (the link stays), the backup beside that file. On failure (logged on "velko.io" with the path) the
// temporary file is gone and the target and its backup are as they were.
SaveResult save_file(const std::string& path, std::string_view content, const SaveOptions& options = {});

// Raises a failed save as a failed stream write raises: io::Failure detailed by the system's text and
// the path.
[[noreturn]] void raise_save_failure(const SourceLocation& location, const std::string& path,
                                     const SaveResult& result);

// Keeps a copy of a damaged file as "<path>.bad" (an older one is replaced), so that whatever can
// still be got out of it survives the next save; one that cannot be copied (not even readable) is
// moved there instead. Logs where it went as "the damaged <what> file". Answers whether it was kept.
bool keep_damaged_copy(const std::string& path, const char* what);

// True for the name (without folder) of a temporary file of a save: "<name>.~<16 hex digits>.tmp".
// Folder listings skip these: one may be left behind by a crash.
bool is_save_temporary(std::string_view name);

} // namespace velko
