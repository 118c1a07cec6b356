#pragma once
// The program's folder, the user's folders and the per-user write overlay of the program's folder.
//
// The program's folder is never written: a write aimed at it lands at the same relative path under
// config_home()/seekscape (logs, profile report and crash dumps under state_home()/seekscape), and a
// read of a file there looks in the overlay first. FileSystem applies this to every call.
#include <string>

namespace platform {

// Full path of the running program file ("/usr/games/seekscape"); empty when it cannot be found.
std::string program_path();
// The folder of program_path(), without a trailing separator.
std::string program_folder();
// Replaces the program path (tests, and running from another place); empty restores the real one.
// "\" counts as a separator; a relative path is taken from the current folder.
void set_program_path(const std::string& path);

// $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME, falling back to ~/.local/share, ~/.config,
// ~/.local/state. Read anew on each call, so tests can point them at temporary folders.
// As the XDG rules say, a value that is empty or not absolute is ignored. Home is $HOME, else the
// user's entry in the password database. No trailing separator.
std::string data_home();
std::string config_home();
std::string state_home();

// The system's temporary folder ($TMPDIR, else "/tmp"), ending with "/".
std::string temp_folder();
// The working folder, without a trailing separator.
std::string current_folder();

// The user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), without a trailing separator.
std::string runtime_folder();

// The overlay folder a file of the program's folder is written to: state_home()/seekscape for logs,
// dumps, the screensaver's "ScrError.txt" and the crash report "crash.txt", config_home()/seekscape
// for everything else.
std::string overlay_folder_for(const std::string& file_name);

} // namespace platform
