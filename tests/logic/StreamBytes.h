#pragma once
// Hand-written stream bytes for the level records, and streams over them.
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>

#include "base/Stream.h"
#include "support/StoredBytes.h"

namespace logic_bytes {

using test_support::f32;
using test_support::i32;
using test_support::str;
using test_support::u32;
using test_support::u8;

inline std::string floats(std::initializer_list<float> values)
{
    std::string bytes;
    for (float value : values)
        bytes += f32(value);
    return bytes;
}

// A default drawing record as stored at version 6: render values, angle 0, scale 1, flag, the
// 12-byte block, corners of a 128 x 128 picture about its middle, size, pivot, two flags, extras.
inline std::string default_draw_params_v6()
{
    return u8(6) + floats({0, 0, 0, 0, 0}) + floats({0, 1}) + u8(0) + std::string(12, '\0') +
           floats({-64, -64, 64, -64, 64, 64, -64, 64}) + floats({128, 128, 0.5f, 0.5f}) + u8(0) + u8(0) +
           floats({0, 0, 0});
}

// Output collected in memory; exceptions as every stream starts with.
struct Output {
    std::stringbuf buffer;
    velko::io::OStream out{&buffer};
    std::string bytes() const { return buffer.str(); }
};

struct Input {
    explicit Input(const std::string& bytes) : buffer(bytes) {}
    std::stringbuf buffer;
    velko::io::IStream in{&buffer};
};

} // namespace logic_bytes
