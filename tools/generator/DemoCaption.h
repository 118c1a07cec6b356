#pragma once
// A line of instruction written over a mini-game's backdrop: light letters on a dark translucent band,
// for the games whose screen tells the player nothing else about what to do.
#include <filesystem>
#include <string>

namespace seekscape::demo {

// Loads the PNG picture at target, writes the text centred on cx with its baseline at y (DejaVu Sans,
// size pixels) over a rounded band, and writes the picture back. Throws naming the file when it
// cannot be read or written, and naming the face when the font is missing.
void caption_picture(const std::filesystem::path& target, const std::string& text, int cx, int y, int size);

} // namespace seekscape::demo
