#pragma once
// Straight ARGB words into a display's premultiplied native words, and the rows of the run maps the
// blits walk; in vector steps, per display format.
#include <cstddef>
#include <cstdint>

namespace Zest::native_words {

// How one channel of a straight ARGB word reaches its field in a native word: its 8-bit field
// (select) times alpha + 1, less 8 bits; then shifted right or left (one amount 0) down to the
// display's width and again up to its place; then its mask. A shift of 32 or more leaves nothing:
// such a channel has mask 0.
struct Channel {
    std::uint32_t mSelect = 0;
    std::uint32_t mRight1 = 0;
    std::uint32_t mLeft1 = 0;
    std::uint32_t mRight2 = 0;
    std::uint32_t mLeft2 = 0;
    std::uint32_t mMask = 0;
};

struct Steps {
    Channel mChannel[3]; // red, green, blue
};

// The steps for a display's masks, shifts (lowest set bits) and widths, red first.
Steps StepsFor(const std::uint32_t masks[3], const std::int32_t shifts[3], const std::int32_t widths[3]);

// One word, the reference of the vector steps.
inline std::uint32_t ConvertWord(std::uint32_t g, const Steps& steps)
{
    const std::uint32_t weight = (g >> 24) + 1;
    std::uint32_t value = g & 0xFF000000u;
    for (const Channel& c : steps.mChannel) {
        std::uint32_t t = ((g & c.mSelect) * weight) >> 8;
        t = (t >> c.mRight1) << c.mLeft1;
        t = (t >> c.mRight2) << c.mLeft2;
        value |= t & c.mMask;
    }
    return value;
}

// out[i] = ConvertWord(source[i]) for count words; XRGB8888, RGB565 and RGB555 in steps of their
// own.
void Convert(const std::uint32_t* source, std::uint32_t* out, std::size_t count, const Steps& steps);

// 0 transparent, 1 opaque, 2 partial: the blits copy, skip or blend whole runs of one class.
void AlphaClasses(const std::uint32_t* words, std::uint8_t* classes, std::size_t count);

// One row of a run map from its classes: each byte counts the pixels, itself included, left in its
// run of equal classes, at most 255.
void RunLengths(const std::uint8_t* classes, std::uint8_t* row, std::size_t width);

// A picture's native words and its alpha run map together, a row at a time (the row's words are
// still in the cache for its classes): out and map as Convert, then AlphaClasses and RunLengths
// over each row, give them. width * height words and bytes.
void ConvertWithRunMap(const std::uint32_t* source, std::uint32_t* out, std::uint8_t* map, std::size_t width,
                       std::size_t height, const Steps& steps);

} // namespace Zest::native_words
