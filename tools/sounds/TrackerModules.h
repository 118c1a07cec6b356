#pragma once
// Tracker modules written byte by byte: the four-channel ProTracker layout ("M.K."), with samples
// made by code, and the songs the generator writes in it.
#include <cstdint>
#include <string>
#include <vector>

namespace seekscape::sounds {

// Rows of a pattern, channels of a row: the layout's fixed sizes.
inline constexpr int module_rows = 64;
inline constexpr int module_channels = 4;

struct ModuleCell {
    int sample = 0;  // 1..31; 0 keeps the channel's sample
    int period = 0;  // the note as an Amiga period; 0 for no note
    int effect = 0;  // 0x0..0xF
    int param = 0;   // 0x00..0xFF
};

struct ModulePattern {
    ModuleCell cells[module_rows][module_channels];
};

struct ModuleSample {
    std::string name;
    std::vector<std::int8_t> data;  // an even number of bytes
    int volume = 64;                // 0..64
    // In bytes, even; a length of 0 plays the sample once.
    std::size_t loop_start = 0;
    std::size_t loop_length = 0;
};

struct Module {
    std::string title;
    std::vector<ModuleSample> samples;  // up to 31
    std::vector<ModulePattern> patterns;
    std::vector<int> orders;  // patterns in play order, 1 to 128 of them
};

// The period of a note: semitones above the lowest C the layout has, 0..35.
int module_period(int note);

// Throws std::runtime_error on a module the layout cannot hold.
std::vector<std::uint8_t> write_module(const Module& module);

// A short song whose every order is known by its level, for the tests: order k (0..2) plays pattern k,
// whose four rows hold one steady square wave on the first (left) channel at volume 16 x (k + 1), then
// break to the next order. At the default speed and tempo each order lasts 21168 frames at 44100 Hz.
Module order_levels_module();
inline constexpr std::size_t order_levels_frames = 3 * 21168;

// The demo's module: four patterns of a little tune in C, a plucked melody over a bass, a soft pad and
// a hi-hat.
Module demo_module();

} // namespace seekscape::sounds
