#pragma once
// Hand-written stream bytes: the little-endian numbers and length-prefixed strings the streams
// store. Header-only, for every test program.
#include <bit>
#include <cstdint>
#include <string>

namespace test_support {

inline std::string u8(unsigned value)
{
    return std::string(1, static_cast<char>(value & 0xFF));
}

inline std::string u32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string i32(std::int32_t value)
{
    return u32(static_cast<std::uint32_t>(value));
}

inline std::string f32(float value)
{
    return u32(std::bit_cast<std::uint32_t>(value));
}

// A stored string: length, then the bytes.
inline std::string str(const std::string& text)
{
    return u32(static_cast<std::uint32_t>(text.size())) + text;
}

} // namespace test_support
