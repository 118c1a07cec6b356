#pragma once
// The wrapper's one-call sound effects, over the application's sound manager (the music is in
// MusicPlaylist.h). Effects are played by file name and, when looping, stopped later through the
// handle they gave; a sound that cannot be found leaves a silent placeholder WAVE file where it was
// expected, so that it is visible on disk and plays as silence from then on. Main thread only.
#include <cstdint>
#include <string>

namespace velko::fenwix {

// Starts the sound file named (a path relative to the working folder, "/" or "\" between folders,
// with or without its extension) and returns its handle, or 0 when nothing plays. Sounds that have
// finished since the last call are released first. A sound that cannot be loaded gets a placeholder.
std::int32_t play_sound(const std::string& name, bool looping = false);
// Stops and releases the sound of the handle; an unknown handle (0 included) is ignored.
void stop_sound(std::int32_t handle);
// percent x 0.01 to the application's effect or music volume.
void set_sound_volume(std::int32_t percent);
void set_music_volume(std::int32_t percent);

// Releases every sound that still has a handle, while its sound manager is alive: the owner of the
// manager calls it before deleting the manager.
void release_sound_handles();

// Every "/" becomes "\"; nothing is collapsed.
void to_backslash_path(std::string& path);
// The folder, "\" when there is one, and the name without its extension (a "." in a folder name is
// no extension).
std::string path_without_extension(const std::string& path);
// Writes the 50-byte silent WAVE file at path, creating its folders, unless a file is there already
// (an existing file is never opened). Only inside the working folder: an absolute path, or one whose
// ".." leaves the folder, gets nothing and one log line per path. False when nothing was written.
bool write_silent_wav(const std::string& path);

} // namespace velko::fenwix
