/*
 * Paints straight, not premultiplied, RGBA pictures in floating point and writes them as 32-bit
 * images. Art keeps its pixels row by row, and each shape helper works out a coverage for every
 * pixel it touches and hands it to paint, which composites source over and drops points outside
 * the picture. lattice hashes an integer cell to a value, noise blends four such cells smoothly,
 * and fractal sums four octaves of noise; draw_room and light_falloff use them to fill or shade
 * whole pictures. write_art packs each pixel to bytes in alpha, red, green, blue order, and
 * write_room_backdrop splits a room wider than one screen into two files.
 */
#pragma once
// The scenery's painting helpers, shared by the levels' scene generators: straight-colour pictures
// painted with coverage, value noise from a mixing hash, and the writer of a finished picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoGenerator.h"
#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo::art {

struct Colour {
    // Each channel is 0..1 and not premultiplied by alpha; a default Colour is opaque black.
    float r = 0, g = 0, b = 0, a = 1;
};

inline Colour mix(const Colour& x, const Colour& y, float t)
{
    // Linear blend of every channel including alpha: t = 0 gives x and t = 1 gives y; t is not
    // clamped, so values outside 0..1 extrapolate.
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

inline Colour scaled(const Colour& c, float k)
{
    // Only the colour channels are scaled and alpha is kept; k above 1 can push a channel past 1,
    // which byte_of clamps when the picture is written.
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Straight colours 0..1, rows top down.
struct Art {
    int width;
    int height;
    std::vector<Colour> pixels;

    // pixels always holds width * height entries, row y starting at index y * width; the default
    // fill is fully transparent.
    Art(int w, int h, Colour fill = {0, 0, 0, 0}) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
    // No bounds check: callers must keep 0 <= x < width and 0 <= y < height; paint does that check
    // for the shape helpers.
    Colour& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Colour& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

    // Source over with the coverage; points off the picture are skipped.
    void paint(int x, int y, const Colour& c, float cover = 1.0f)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        Colour& under = at(x, y);
        // The source's alpha times the coverage, clamped, so a coverage above 1 cannot paint more
        // than the colour's own alpha.
        const float a = std::clamp(c.a * cover, 0.0f, 1.0f);
        // Standard source-over alpha: painting a = 0.5 over under.a = 0.5 gives 0.5 + 0.5 * 0.5 =
        // 0.75.
        const float out_a = a + under.a * (1.0f - a);
        // Both sides transparent: the pixel is left as it is, which also keeps the division below
        // away from zero.
        if (out_a <= 0.0f)
            return;
        // The premultiplied sum divided by out_a turns back into straight colour; red at a = 0.5
        // over opaque blue gives out_a = 1 and (0.5, 0, 0.5).
        under = {(c.r * a + under.r * under.a * (1.0f - a)) / out_a, (c.g * a + under.g * under.a * (1.0f - a)) / out_a,
                 (c.b * a + under.b * under.a * (1.0f - a)) / out_a, out_a};
    }
    void rect(float left, float top, float right, float bottom, const Colour& c)
    {
        // Visits every pixel the rectangle touches, clipped to the picture; ceil on right and
        // bottom takes in a partly covered last column and row.
        for (int y = std::max(0, int(top)); y < std::min(height, int(std::ceil(bottom))); ++y)
            for (int x = std::max(0, int(left)); x < std::min(width, int(std::ceil(right))); ++x) {
                // Coverage is the overlap of pixel and rectangle in x times that in y; for left =
                // 2.25 the pixel at x = 2 gets 0.75 in x.
                const float cover = std::clamp(std::min(float(x + 1), right) - std::max(float(x), left), 0.0f, 1.0f) *
                                    std::clamp(std::min(float(y + 1), bottom) - std::max(float(y), top), 0.0f, 1.0f);
                paint(x, y, c, cover);
            }
    }
    void ellipse(float cx, float cy, float rx, float ry, const Colour& c)
    {
        // The ellipse's bounding box, widened by one pixel before and two after so truncation to
        // int cannot cut off an edge pixel.
        for (int y = std::max(0, int(cy - ry) - 1); y < std::min(height, int(cy + ry) + 2); ++y)
            for (int x = std::max(0, int(cx - rx) - 1); x < std::min(width, int(cx + rx) + 2); ++x) {
                int hits = 0;
                // Sixteen samples at the middles of a 4 x 4 grid inside the pixel, each tested
                // against the unit circle after scaling by the radii; the count over 16 is the
                // coverage.
                for (int s = 0; s < 16; ++s) {
                    const float dx = (float(x) + (float(s % 4) + 0.5f) / 4.0f - cx) / rx;
                    const float dy = (float(y) + (float(s / 4) + 0.5f) / 4.0f - cy) / ry;
                    hits += dx * dx + dy * dy <= 1.0f ? 1 : 0;
                }
                // Pixels with no sample inside are not touched at all.
                if (hits > 0)
                    paint(x, y, c, float(hits) / 16.0f);
            }
    }
    // A closed polygon of (x, y) corners, 4 x 4 samples a pixel.
    void polygon(const std::vector<float>& xy, const Colour& c)
    {
        // Fewer than three corners is no polygon; an odd trailing value is ignored by both the
        // bounding loop and inside.
        if (xy.size() < 6)
            return;
        // The bounding box of the corners limits which pixels are sampled.
        float left = xy[0], right = xy[0], top = xy[1], bottom = xy[1];
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            left = std::min(left, xy[i]);
            right = std::max(right, xy[i]);
            top = std::min(top, xy[i + 1]);
            bottom = std::max(bottom, xy[i + 1]);
        }
        // int(bottom) + 1 and int(right) + 1 take in the partly covered last row and column.
        for (int y = std::max(0, int(top)); y < std::min(height, int(bottom) + 1); ++y)
            for (int x = std::max(0, int(left)); x < std::min(width, int(right) + 1); ++x) {
                int hits = 0;
                for (int s = 0; s < 16; ++s)
                    hits += inside(xy, float(x) + (float(s % 4) + 0.5f) / 4.0f, float(y) + (float(s / 4) + 0.5f) / 4.0f)
                                ? 1
                                : 0;
                if (hits > 0)
                    paint(x, y, c, float(hits) / 16.0f);
            }
    }
    // A straight stroke of the width between two points, round at its ends.
    void line(float x0, float y0, float x1, float y1, float width_of_line, const Colour& c)
    {
        // Half the stroke width is the distance from the axis at which coverage is 0.5.
        const float half = width_of_line / 2.0f;
        const float dx = x1 - x0, dy = y1 - y0;
        // The floor keeps a stroke whose two ends coincide from dividing by zero; t then clamps to
        // 0 and the stroke becomes a round dot.
        const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
        const int left = int(std::min(x0, x1) - half) - 1, right = int(std::max(x0, x1) + half) + 2;
        const int top = int(std::min(y0, y1) - half) - 1, bottom = int(std::max(y0, y1) + half) + 2;
        for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(width, right); ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                // t projects the pixel middle onto the segment and is clamped to its ends, so past
                // an end the distance is to that end point, which rounds the caps.
                const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0f, 1.0f);
                const float d = std::hypot(px - (x0 + dx * t), py - (y0 + dy * t));
                // Full coverage within half - 0.5 of the axis, falling linearly to none at half +
                // 0.5; with width 4 a pixel middle 2 away gets 0.5.
                const float cover = std::clamp(half + 0.5f - d, 0.0f, 1.0f);
                if (cover > 0.0f)
                    paint(x, y, c, cover);
            }
    }
    // The picture over this one with its middle at (cx, cy), at the opacity.
    void place(const Art& picture, int cx, int cy, float opacity = 1.0f)
    {
        // With integer halving an odd width centres exactly, e.g. width 5 covers cx - 2..cx + 2;
        // with an even width the extra column falls left, width 4 covering cx - 2..cx + 1.
        const int left = cx - picture.width / 2, top = cy - picture.height / 2;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                paint(left + x, top + y, picture.at(x, y), opacity);
    }

private:
    // Even-odd rule.
    static bool inside(const std::vector<float>& xy, float px, float py)
    {
        // Casts a ray from the point towards +x and flips in at every edge it crosses, so an odd
        // count of crossings means inside.
        bool in = false;
        const std::size_t n = xy.size() / 2;
        // j trails i and starts at the last corner, so the closing edge from the last corner back
        // to the first is tested too.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // Only edges straddling the ray's height pass the first test, which also leaves out
            // horizontal edges, so yj - yi is never zero in the division.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    }
};

inline std::uint8_t byte_of(float v)
{
    // Rounds to the nearest byte and clamps: 0.5 gives 127.5, rounded to 128; values below 0 or
    // above 1 become 0 or 255.
    return std::uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

inline void write_art(const Art& art, const std::filesystem::path& target)
{
    Zest::ImageLib::Image image;
    // Throws with the target's path when the image cannot be created, before anything is written.
    if (!image.Create(art.width, art.height))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    std::uint32_t* bits = image.GetBits();
    for (std::size_t i = 0; i < art.pixels.size(); ++i) {
        const Colour& c = art.pixels[i];
        // Packs alpha into the top byte, then red, green, blue, each from straight colour; pixels
        // are copied in Art's own order, row by row from the top.
        bits[i] = std::uint32_t(byte_of(c.a)) << 24 | std::uint32_t(byte_of(c.r)) << 16 |
                  std::uint32_t(byte_of(c.g)) << 8 | byte_of(c.b);
    }
    write_picture(target, image);
}

// The columns [left, right) of the art.
inline Art columns(const Art& art, int left, int right)
{
    // No bounds checks: 0 <= left < right <= art.width is required; the piece keeps all rows.
    Art part(right - left, art.height);
    for (int y = 0; y < art.height; ++y)
        for (int x = left; x < right; ++x)
            part.at(x - left, y) = art.at(x, y);
    return part;
}

// A room wider than the screen, in two pieces: objects/<name>.png, its first screen (1024 columns),
// and objects/<name>_right.png, the columns past it. The gallery shows a room's lowest placed object
// as its picture, which is to be the screen's size; the level places the two side by side.
inline void write_room_backdrop(const Art& room, const std::filesystem::path& objects, const std::string& name)
{
    constexpr int screen_width = 1024;
    // A room no wider than one screen is refused with an exception rather than written as one
    // file.
    if (room.width <= screen_width)
        throw std::runtime_error(name + ": a room of " + std::to_string(room.width) + " columns needs no second piece");
    // The left piece holds columns 0..1023 and the right piece the rest; a room 1600 wide gives
    // pieces 1024 and 576 wide.
    write_art(columns(room, 0, screen_width), objects / (name + ".png"));
    write_art(columns(room, screen_width, room.width), objects / (name + "_right.png"));
}

// Value noise from a mixing hash, 0..1; wraps every `period` lattice cells in x when period > 0.
inline float lattice(int x, int y, std::uint32_t seed)
{
    // Mixes x, y and seed with three odd multipliers, then spreads the bits with xor-shifts and
    // two more multiplications; equal inputs always give equal output.
    std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Only the low 16 bits are kept, scaled so 0 maps to 0 and 0xFFFF to 1 exactly.
    return float(h & 0xFFFFu) / 65535.0f;
}

inline float noise(float x, float y, std::uint32_t seed, int period = 0)
{
    // floor rather than truncation keeps negative coordinates in the right cell: -0.5 lies in cell
    // -1 with fraction 0.5.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // Wraps a cell index into 0..period - 1 even when it is negative: -1 with period 8 gives 7; y
    // is never wrapped.
    const auto wrap = [period](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    // Smoothstep of the fractions, so the blend's slope is zero at cell borders and no creases
    // show.
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = lattice(wrap(x0), y0, seed), b = lattice(wrap(x0 + 1), y0, seed);
    const float c = lattice(wrap(x0), y0 + 1, seed), d = lattice(wrap(x0 + 1), y0 + 1, seed);
    // Bilinear blend of the four corner values: first along x on both rows, then between the rows
    // along y.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

inline float fractal(float x, float y, std::uint32_t seed, int period = 0)
{
    // Four octaves, each at twice the frequency and half the amplitude of the one before, each
    // with its own seed.
    float sum = 0.0f, amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * noise(x, y, seed + std::uint32_t(octave), period);
        x *= 2.0f;
        y *= 2.0f;
        // Doubling the period with the frequency keeps every octave wrapping at the same x
        // distance.
        period *= 2;
        amplitude *= 0.5f;
    }
    // The amplitudes sum to 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375, so dividing by it brings the sum
    // back to 0..1.
    return sum / 0.9375f;
}

// Light falling off from (cx, cy) over the ellipse of radii (rx, ry): the brightness is centre there
// and centre - depth from the ellipse outwards.
inline void light_falloff(Art& art, float cx, float cy, float rx, float ry, float centre, float depth)
{
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            // Distances normalised by the radii, so the ellipse's edge lies at dx² + dy² = 1.
            const float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
            // Only the colour is scaled, alpha kept; with centre 1 and depth 0.4 a pixel half way
            // to the edge along an axis gets 1 - 0.4 * 0.25 = 0.9, and everything on or past the
            // edge gets 0.6.
            art.at(x, y) = scaled(art.at(x, y), centre - depth * std::min(1.0f, dx * dx + dy * dy));
        }
}

// Wallpaper with damask stripes over the wall, a dado rail, wainscot and skirting, then floorboards.
inline void draw_room(Art& art, const Colour& paper, float floor_top)
{
    // The dado rail sits 150 rows above the floor, splitting wallpaper above from wainscot below.
    const float dado = floor_top - 150.0f;
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            // Broad noise centred on 0, seed 7, 60 pixels a lattice cell, shared by wallpaper and
            // wainscot.
            const float grain = fractal(float(x) / 60.0f, float(y) / 60.0f, 7u) - 0.5f;
            Colour c;
            if (float(y) < dado) {
                // Stripes repeat every 48 columns.
                const float stripe = 0.5f + 0.5f * std::cos(float(x) * 6.2831853f / 48.0f);
                // The product of two sines is positive in two quarters of each 48 x 64 cell; the
                // sixth power leaves only small bright spots where it nears 1.
                const float motif = std::pow(std::max(0.0f, std::sin(float(x) * 6.2831853f / 48.0f) *
                                                          std::sin(float(y) * 6.2831853f / 64.0f)), 6.0f);
                c = scaled(paper, 0.86f + 0.10f * stripe + 0.25f * motif + 0.08f * grain);
            } else if (float(y) < floor_top) {
                // Darker panel seams 8 columns wide every 140 columns, and a dark band over the 10
                // rows just under the rail.
                const float panel = std::fmod(float(x), 140.0f) < 8.0f || float(y) < dado + 10.0f ? 0.75f : 1.0f;
                c = scaled(Colour{0.36f, 0.22f, 0.13f}, panel * (0.92f + 0.15f * grain));
            } else {
                // Boards are 26 rows tall; the first 1.5 rows of each are darkened to 0.6 as the
                // seam.
                const float board = std::floor((float(y) - floor_top) / 26.0f);
                const float seam = std::fmod(float(y) - floor_top, 26.0f) < 1.5f ? 0.6f : 1.0f;
                // Each board's noise is shifted by 3.1 cells so neighbours do not share grain; y
                // over 8 against x over 90 stretches the grain along the boards.
                const float wood = fractal(float(x) / 90.0f + board * 3.1f, (float(y) - floor_top) / 8.0f, 11u);
                // fmod(board, 3) darkens boards in a cycle of three, by 0, 0.03 and 0.06.
                c = scaled(Colour{0.50f, 0.33f, 0.18f}, seam * (0.78f + 0.35f * wood - 0.03f * std::fmod(board, 3.0f)));
            }
            // Every pixel is written fully opaque, overwriting whatever the picture held.
            c.a = 1.0f;
            art.at(x, y) = c;
        }
    // The skirting takes the 12 rows above the floor and the rail the 6 rows above the dado line,
    // painted over the texture.
    art.rect(0.0f, floor_top - 12.0f, float(art.width), floor_top, {0.22f, 0.13f, 0.07f});
    art.rect(0.0f, dado - 6.0f, float(art.width), dado, {0.42f, 0.27f, 0.16f});
}

} // namespace seekscape::demo::art
