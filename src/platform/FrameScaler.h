#pragma once
// Smooth (bilinear) scaling of a frame to the size it shows at on the screen, row by row, so that
// only the rows a change reaches are scaled again.
//
// A scaled pixel mixes the two nearest source columns of each of the two nearest source rows,
// pixel centres aligned (the outermost pixels are held at the edges), with weights of 8 bits:
//   h = (a * (256 - fx) + b * fx + 128) >> 8   for each channel of each of the two rows,
//   p = (h0 * (256 - fy) + h1 * fy + 128) >> 8.
// Every scaled row is a function of its two source rows alone, so the rows that source rows
// [top, bottom) reach, scaled by themselves, equal the same rows of the whole picture scaled. The
// AVX2 build (taken where the processor has it) and the baseline compute the same integers.
#include "platform/Surfaces.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

enum class ScalerBuild { baseline, avx2 };

class FrameScaler {
public:
    // Whether frames of the format are scaled: XRGB8888, RGB565 and RGB555. The scaled picture is
    // XRGB8888 for each (16-bit channels widened by repeating their top bits).
    static bool scales(const PixelFormat& format);

    // Holds the scaling to builds no wider than build (tests and benchmarks); the widest build
    // the processor has by default.
    static void limit_build(ScalerBuild build);
    // The build the scaling takes now.
    static ScalerBuild build();

    // Works out the columns and rows for scaling a source of source_width x source_height to
    // width x height (each at least 1; other sizes leave the scaler empty); nothing is worked out
    // again for the same sizes.
    void plan(std::int32_t source_width, std::int32_t source_height, std::int32_t width, std::int32_t height);
    std::int32_t source_width() const { return m_source_width; }
    std::int32_t source_height() const { return m_source_height; }
    std::int32_t width() const { return static_cast<std::int32_t>(m_x0.size()); }
    std::int32_t height() const { return static_cast<std::int32_t>(m_y0.size()); }

    // The rows [first, last) of the scaled picture that source rows [top, bottom) reach: those
    // mixing any of them with a weight. (0, 0) when none.
    std::pair<std::int32_t, std::int32_t> rows_reached(std::int32_t top, std::int32_t bottom) const;

    // Scales rows [first, last) of the picture (held to it) from the source (its first row, pitch
    // apart, of the planned size, in a format scaled) into out, the picture's first row (XRGB8888,
    // out_pitch apart); the other rows of out are not touched. False for a format not scaled.
    bool scale_rows(const std::uint8_t* source, std::ptrdiff_t source_pitch, const PixelFormat& format,
                    std::uint8_t* out, std::ptrdiff_t out_pitch, std::int32_t first, std::int32_t last);

private:
    // A source row scaled across (XRGB8888, width() pixels), kept while a call needs it.
    // green_bits: 0 for XRGB8888 sources, else of the 16-bit format. The slot of row keep is not
    // taken for it.
    const std::uint32_t* scaled_across(const std::uint8_t* source, std::ptrdiff_t source_pitch, int green_bits,
                                       std::int32_t row, std::int32_t keep, bool avx2);

    std::int32_t m_source_width = 0;
    std::int32_t m_source_height = 0;
    // Per scaled column: the left and right source columns and the right one's weight, twice in
    // one word (fx | fx << 16).
    std::vector<std::int32_t> m_x0;
    std::vector<std::int32_t> m_x1;
    std::vector<std::uint32_t> m_fx;
    // Per scaled row: the upper and lower source rows and the lower one's weight.
    std::vector<std::int32_t> m_y0;
    std::vector<std::int32_t> m_y1;
    std::vector<std::uint16_t> m_fy;
    // Two source rows scaled across and which rows they are (-1 none); a 16-bit source row widened.
    std::vector<std::uint32_t> m_across[2];
    std::int32_t m_across_row[2] = {-1, -1};
    std::vector<std::uint32_t> m_widened;
};

} // namespace platform
