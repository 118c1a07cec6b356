#pragma once
// A soft round brush: its diameter, the alpha at its centre and the width of the soft band at its
// rim. Inside the band the alpha falls off as alpha_max x (1 - t²), t running from 0 at the band's
// inner edge to 1 at the rim; outside the rim it is 0. A BrushMask lays that profile out as the pixel
// offsets of one stamp with their alphas, for the reveal effects, the brush editor's cursor and the
// painters.
//
// FloatArgb is a pixel split into float channels, for the object drawer's colour work.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::gui {

struct BrushParams {
    // The record's version as written; 0 has no alpha_max, 0 and 1 no smooth_len.
    static constexpr std::uint8_t stream_version = 2;
    // A size above this (or one that is not a number) makes an empty mask: it would be millions of
    // points, and a size read from a damaged file must not ask for them.
    static constexpr float max_mask_size = 4096.0f;

    float size = 0.0f;
    float alpha_max = 255.0f;
    float smooth_len = 0.0f;

    // From the common skin's node: false, nothing changed, when the node has no "size"; alpha_max
    // defaults to 255 and smooth_len to half the size.
    bool read_from_skin(const std::string& path);
    // From the XML file's node (path + "/@size" and so on): false, nothing changed, when the file
    // does not load or has no size there. A value that is not a number raises the reader's error.
    bool read_from_xml(const std::string& file_name, const std::string& path);
    // Size and smooth_len times k; alpha_max stays.
    void scale(float k);

    // Little-endian: version byte (2), size, alpha_max, smooth_len.
    void write(io::OStream& out) const;
    // Versions 0 to 2; the values are taken as stored.
    void read(io::IStream& in);
};

struct BrushMaskPoint {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    // 1 to 255.
    std::int32_t alpha = 0;

    bool operator==(const BrushMaskPoint&) const = default;
};

using BrushMask = std::vector<BrushMaskPoint>;

// The points of one stamp with an alpha above 0 after truncation, dx ascending, then dy. A size
// that is not a number or above BrushParams::max_mask_size gives an empty mask and a failed
// expectation.
std::shared_ptr<BrushMask> make_brush_mask(const BrushParams& params);

// A 32-bit ARGB pixel as four floats 0..255.
struct FloatArgb {
    float a = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    FloatArgb() = default;
    explicit FloatArgb(std::uint32_t argb)
        : a(static_cast<float>(argb >> 24)), r(static_cast<float>((argb >> 16) & 0xFF)),
          g(static_cast<float>((argb >> 8) & 0xFF)), b(static_cast<float>(argb & 0xFF))
    {
    }
};

} // namespace velko::game::gui
