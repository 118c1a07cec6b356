#pragma once
// How the generator's steps put their files in place: each file is written whole under a name of
// its own beside the target and then renamed over it, so that a build stopped halfway never leaves a
// half-written file where the game or a test reads it, and a link in the target's place is replaced,
// never written through into the source tree.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace seekscape::demo {

// write_temporary writes the complete file at the path it is given, false when it cannot. Throws
// "<target>: cannot be written" when it fails or the rename does; no temporary file is left.
void write_replacing(const std::filesystem::path& target,
                     const std::function<bool(const std::filesystem::path& temporary)>& write_temporary);

// Makes the folder and its parents; throws "<folder>: cannot be made".
void make_folder(const std::filesystem::path& folder);

// The bytes as the whole file.
void write_bytes(const std::filesystem::path& target, std::string_view bytes);
void write_bytes(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes);

} // namespace seekscape::demo
