// The demo's pictures in each file form the game reads: a JPEG with its "_" alpha picture, a GIF
// with a transparent colour, an uncompressed 32-bit TGA, a PNG banner with an English version in the
// language folder, an animation strip with its frame file, the start screen's full-screen
// backdrop, the start-up loading screen's backdrop, progress bar and continue button, and the tiles
// of the group that screen loads. All are drawn procedurally here; the
// GIF and TGA writers are the generator's own (the game only reads those forms).
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "fenwix/AnimationData.h"
#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

// The tiles of the start-up group (data/gui/common/tile_00.png ...), as resources.xml lists them.
constexpr int kCommonTiles = 32;

// ---- Pictures ----

// ARGB pixels, rows top down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Picture(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h)) {}
    std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

void write_with(PictureEncoder encode, const Picture& picture, const fs::path& target)
{
    Zest::ImageLib::Image image;
    if (!image.Create(picture.width, picture.height))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    std::copy(picture.pixels.begin(), picture.pixels.end(), image.GetBits());
    write_picture(target, image, encode);
}

void put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t(value >> 8 & 0xFF));
}

// Uncompressed true colour, 32 bits, no image ID, first row in the file at the bottom.
std::vector<std::uint8_t> encode_tga(const Picture& picture)
{
    std::vector<std::uint8_t> out{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, unsigned(picture.width));
    put16(out, unsigned(picture.height));
    out.push_back(32);
    out.push_back(8); // 8 alpha bits, rows bottom up
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)];
            out.push_back(std::uint8_t(p));
            out.push_back(std::uint8_t(p >> 8));
            out.push_back(std::uint8_t(p >> 16));
            out.push_back(std::uint8_t(p >> 24));
        }
    return out;
}

// LZW codes packed least significant bit first into 255-byte sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void put(unsigned code, int size)
    {
        m_bits |= std::uint32_t(code) << m_count;
        m_count += size;
        while (m_count >= 8) {
            byte(std::uint8_t(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }

    void finish()
    {
        if (m_count > 0)
            byte(std::uint8_t(m_bits & 0xFF));
        m_bits = 0;
        m_count = 0;
        flush();
        m_out.push_back(0);
    }

private:
    void byte(std::uint8_t value)
    {
        m_block.push_back(value);
        if (m_block.size() == 255)
            flush();
    }

    void flush()
    {
        if (m_block.empty())
            return;
        m_out.push_back(std::uint8_t(m_block.size()));
        m_out.insert(m_out.end(), m_block.begin(), m_block.end());
        m_block.clear();
    }

    std::vector<std::uint8_t>& m_out;
    std::vector<std::uint8_t> m_block;
    std::uint32_t m_bits = 0;
    int m_count = 0;
};

// Indices to LZW data. The code size steps up exactly when a reader's table reaches the next
// power of two (a reader adds its entries one code later than the writer), and the table starts
// again with a clear code before it fills.
void encode_lzw(const std::vector<std::uint8_t>& indices, int min_size, std::vector<std::uint8_t>& out)
{
    const unsigned clear = 1u << min_size, end = clear + 1;
    constexpr unsigned kLimit = 4094;
    out.push_back(std::uint8_t(min_size));
    CodeWriter writer(out);
    std::unordered_map<std::uint32_t, unsigned> table;
    unsigned next = clear + 2;
    int size = min_size + 1;
    const auto reset = [&] {
        table.clear();
        next = clear + 2;
        size = min_size + 1;
    };
    writer.put(clear, size);
    if (indices.empty()) {
        writer.put(end, size);
        writer.finish();
        return;
    }
    unsigned current = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::uint32_t key = current << 8 | indices[i];
        if (const auto found = table.find(key); found != table.end()) {
            current = found->second;
            continue;
        }
        writer.put(current, size);
        table.emplace(key, next++);
        if (next - 1 == (1u << size) && size < 12)
            ++size;
        if (next >= kLimit) {
            writer.put(clear, size);
            reset();
        }
        current = indices[i];
    }
    writer.put(current, size);
    // The reader adds one more entry after the last code before it reads the end code.
    if (next == (1u << size) && size < 12)
        ++size;
    writer.put(end, size);
    writer.finish();
}

// A GIF89a of one image: a global palette (padded to a power of two) and, when transparent is
// not negative, a graphic control block naming that index transparent.
std::vector<std::uint8_t> encode_gif(int width, int height, const std::vector<std::uint8_t>& indices,
                                     const std::vector<std::uint32_t>& palette, int transparent)
{
    if (palette.empty() || palette.size() > 256)
        throw std::runtime_error("a GIF palette holds 1 to 256 colours");
    int bits = 1;
    while ((1u << bits) < palette.size())
        ++bits;
    std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    put16(out, unsigned(width));
    put16(out, unsigned(height));
    out.push_back(std::uint8_t(0x80 | (bits - 1) << 4 | (bits - 1)));
    out.push_back(0); // background index
    out.push_back(0); // aspect
    for (unsigned i = 0; i < (1u << bits); ++i) {
        const std::uint32_t c = i < palette.size() ? palette[i] : 0;
        out.push_back(std::uint8_t(c >> 16));
        out.push_back(std::uint8_t(c >> 8));
        out.push_back(std::uint8_t(c));
    }
    if (transparent >= 0) {
        out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, std::uint8_t(transparent), 0});
    }
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(width));
    put16(out, unsigned(height));
    out.push_back(0); // no local palette, not interlaced
    encode_lzw(indices, std::max(bits, 2), out);
    out.push_back(0x3B);
    return out;
}

// ---- Drawing ----

float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Value noise over an integer lattice, 0..1, the same on every machine.
float lattice(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 0x8DA6B343u ^ std::uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return float(h & 0xFFFF) / 65535.0f;
}

float noise(float x, float y, std::uint32_t seed)
{
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = smooth(x - float(ix)), fy = smooth(y - float(iy));
    const float top = lattice(ix, iy, seed) + (lattice(ix + 1, iy, seed) - lattice(ix, iy, seed)) * fx;
    const float bottom = lattice(ix, iy + 1, seed) + (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * fx;
    return top + (bottom - top) * fy;
}

// Four octaves, 0..1.
float fractal(float x, float y, std::uint32_t seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += noise(x, y, seed + std::uint32_t(octave)) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        weight *= 0.5f;
    }
    return sum / total;
}

std::uint8_t channel(float value)
{
    return std::uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

std::uint32_t argb(float a, float r, float g, float b)
{
    return std::uint32_t(channel(a)) << 24 | std::uint32_t(channel(r)) << 16 | std::uint32_t(channel(g)) << 8 |
           channel(b);
}

// A sheet of parchment with burnt, ragged edges: the colour (opaque, for the JPEG) and its alpha
// as a grey picture (for the "_" file).
void draw_parchment(Picture& colour, Picture& alpha)
{
    constexpr float kRadius = 18.0f;
    for (int y = 0; y < colour.height; ++y)
        for (int x = 0; x < colour.width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // Distance inside the rounded rectangle of the picture's bounds.
            const float qx = std::max(kRadius - std::min(fx, float(colour.width) - fx), 0.0f);
            const float qy = std::max(kRadius - std::min(fy, float(colour.height) - fy), 0.0f);
            const float inside = kRadius - std::hypot(qx, qy);
            const float ragged = inside - 2.0f - 5.0f * fractal(fx / 9.0f, fy / 9.0f, 7);
            const float a = std::clamp(ragged / 2.0f, 0.0f, 1.0f) * 255.0f;

            const float grain = fractal(fx / 24.0f, fy / 24.0f, 1) - 0.5f;
            const float fibre = noise(fx / 2.0f, fy / 40.0f, 3) - 0.5f;
            const float burn = std::clamp(1.0f - ragged / 22.0f, 0.0f, 1.0f);
            const float shade = 1.0f + grain * 0.25f + fibre * 0.06f - burn * burn * 0.55f;
            colour.at(x, y) = argb(255.0f, 238.0f * shade, 216.0f * shade, 170.0f * shade * (1.0f - burn * 0.3f));
            alpha.at(x, y) = argb(255.0f, a, a, a);
        }
}

// A faceted green gem on a transparent ground: palette index 0 is the transparent colour.
void draw_gem(int size, std::vector<std::uint8_t>& indices, std::vector<std::uint32_t>& palette)
{
    palette = {0xFF00FF00u};
    // Dark to light emerald, then two highlight whites.
    for (int i = 0; i < 13; ++i) {
        const float t = float(i) / 12.0f;
        palette.push_back(argb(255.0f, 10.0f + 90.0f * t, 60.0f + 180.0f * t, 40.0f + 120.0f * t));
    }
    palette.push_back(0xFFD8FFE8u);
    palette.push_back(0xFFFFFFFFu);
    indices.assign(std::size_t(size) * std::size_t(size), 0);
    const float centre = float(size) / 2.0f, radius = float(size) / 2.0f - 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            // An octagon: the larger of the diamond and square distances.
            const float d = std::max(std::max(std::fabs(dx), std::fabs(dy)), (std::fabs(dx) + std::fabs(dy)) * 0.72f);
            if (d > radius)
                continue;
            // Table (flat centre) and eight facets lit from the top left.
            float light;
            if (d < radius * 0.45f) {
                light = 0.8f;
            } else {
                const float angle = std::atan2(dy, dx);
                const int facet = int(std::floor((angle + 3.14159265f) / (3.14159265f / 4.0f))) & 7;
                static constexpr std::array<float, 8> kFacetLight{0.85f, 1.0f, 0.7f, 0.45f, 0.2f, 0.05f, 0.3f, 0.55f};
                light = kFacetLight[std::size_t(facet)] * (1.0f - 0.3f * (d / radius));
            }
            // A glitter over the facets: each pixel one or two shades off, at random.
            const float level = std::clamp(light * 11.0f + (lattice(x, y, 11) - 0.5f) * 3.0f, 0.0f, 12.0f);
            std::uint8_t index = std::uint8_t(1 + std::lround(level));
            if (std::hypot(dx + radius * 0.35f, dy + radius * 0.35f) < radius * 0.12f)
                index = 15;
            else if (std::hypot(dx + radius * 0.35f, dy + radius * 0.35f) < radius * 0.2f)
                index = 14;
            indices[std::size_t(y) * std::size_t(size) + std::size_t(x)] = index;
        }
}

// A soft round glow with four rays, warm white fading to amber towards the bottom.
void draw_glow(Picture& picture)
{
    const float centre = float(picture.width) / 2.0f;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            const float d = std::hypot(dx, dy) / centre;
            const float body = std::pow(std::clamp(1.0f - d, 0.0f, 1.0f), 2.0f);
            const float ray = std::clamp(1.0f - std::min(std::fabs(dx), std::fabs(dy)) / 2.5f, 0.0f, 1.0f) *
                              std::clamp(1.0f - d, 0.0f, 1.0f);
            const float a = std::clamp(body + ray * 0.8f, 0.0f, 1.0f) * 255.0f;
            const float t = float(y) / float(picture.height - 1);
            picture.at(x, y) = argb(a, 255.0f, 250.0f - 90.0f * t, 210.0f - 170.0f * t);
        }
}

// The start screen's backdrop, the size of the screen: a dusk sky with drifting clouds over dark
// rolling hills, pale behind the menu's two captions on the sky, darkened towards the corners and
// framed by a thin gold rule.
void draw_start_background(Picture& picture)
{
    const float width = float(picture.width), height = float(picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float v = fy / height;
            // Night blue at the top to amber at the horizon.
            const float t = std::clamp(v / 0.7f, 0.0f, 1.0f);
            float r = 24.0f + (232.0f - 24.0f) * t * t;
            float g = 30.0f + (150.0f - 30.0f) * t * t;
            float b = 72.0f + (86.0f - 72.0f) * t;
            const float cloud = std::clamp((fractal(fx / 180.0f, fy / 60.0f, 11) - 0.5f) * 3.0f, 0.0f, 1.0f);
            r += cloud * (250.0f - r) * 0.35f;
            g += cloud * (210.0f - g) * 0.35f;
            b += cloud * (200.0f - b) * 0.35f;
            // Two ranges of hills, the nearer one darker.
            const float far_ridge = height * (0.66f - 0.08f * fractal(fx / 260.0f, 0.5f, 21));
            const float near_ridge = height * (0.80f - 0.10f * fractal(fx / 200.0f, 1.5f, 31));
            if (fy > far_ridge) {
                r = 70.0f;
                g = 52.0f;
                b = 70.0f;
            }
            if (fy > near_ridge) {
                const float grain = fractal(fx / 30.0f, fy / 30.0f, 41) - 0.5f;
                r = 34.0f + grain * 20.0f;
                g = 28.0f + grain * 16.0f;
                b = 36.0f + grain * 16.0f;
            }
            const float dx = fx / width - 0.5f, dy = fy / height - 0.5f;
            const float vignette = 1.0f - 0.9f * (dx * dx + dy * dy);
            r *= vignette;
            g *= vignette;
            b *= vignette;
            // A pale band of moonlit cloud behind each caption the menu writes on the sky: the
            // captions are drawn in black, and would be lost on the night blue. One under the title
            // (centred at 512, 163) and one along the slanting line at the right (centred at 886, 249,
            // falling 0.2 radians to the right); the welcome line below the title, in a light colour,
            // stays on the dark sky.
            struct Band {
                float cx, cy, rx, ry, angle;
            };
            for (const Band& band : {Band{512.0f, 163.0f, 200.0f, 44.0f, 0.0f}, Band{886.0f, 249.0f, 190.0f, 44.0f, 0.2f}}) {
                const float ux = fx - band.cx, uy = fy - band.cy;
                const float along = ux * std::cos(band.angle) + uy * std::sin(band.angle);
                const float across = -ux * std::sin(band.angle) + uy * std::cos(band.angle);
                // Even in its middle, fading out softly towards the edge, a little cloudy.
                const float d = std::sqrt((along * along) / (band.rx * band.rx) + (across * across) / (band.ry * band.ry));
                const float t = std::clamp((1.0f - d) / 0.45f, 0.0f, 1.0f);
                const float light = t * t * (3.0f - 2.0f * t) * (0.8f + 0.12f * fractal(fx / 90.0f, fy / 30.0f, 51));
                r += (246.0f - r) * light;
                g += (232.0f - g) * light;
                b += (198.0f - b) * light;
            }
            const float edge = std::min(std::min(fx, width - fx), std::min(fy, height - fy));
            if (edge > 10.0f && edge < 14.0f) {
                r = 214.0f;
                g = 176.0f;
                b = 92.0f;
            }
            picture.at(x, y) = argb(255.0f, r, g, b);
        }
}

// A ribbon with swallow-tailed ends and a light band along it: red in the common folder, blue with
// a gold band in the English one, so that a test sees which of the two was loaded.
void draw_banner(Picture& picture, bool english)
{
    const float width = float(picture.width), height = float(picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // The notch of each tail reaches a sixth of the height into the ribbon's ends.
            const float from_end = std::min(fx, width - fx);
            const float notch = height / 6.0f - std::fabs(fy - height / 2.0f) / 3.0f;
            const float inside = std::min({from_end - notch, fy - 4.0f, height - 4.0f - fy});
            const float a = std::clamp(inside, 0.0f, 1.0f) * 255.0f;
            const float fold = 0.8f + 0.2f * std::sin(fx / width * 3.14159265f);
            const bool band = std::fabs(fy - height / 2.0f) < height / 10.0f;
            if (english)
                picture.at(x, y) = band ? argb(a, 230.0f * fold, 190.0f * fold, 60.0f * fold)
                                        : argb(a, 30.0f * fold, 60.0f * fold, 170.0f * fold);
            else
                picture.at(x, y) = band ? argb(a, 240.0f * fold, 220.0f * fold, 200.0f * fold)
                                        : argb(a, 170.0f * fold, 30.0f * fold, 40.0f * fold);
        }
}

// A four-pointed star that grows, turns and fades: frame f of count, drawn in the cel of its size
// at (left, top).
void draw_sparkle(Picture& picture, int left, int top, int cel, int frame, int count)
{
    const float t = float(frame) / float(count - 1);
    const float radius = float(cel) / 2.0f * (0.3f + 0.65f * std::sin(t * 3.14159265f));
    const float turn = t * 3.14159265f / 2.0f;
    const float centre = float(cel) / 2.0f;
    for (int y = 0; y < cel; ++y)
        for (int x = 0; x < cel; ++x) {
            const float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            const float u = dx * std::cos(turn) + dy * std::sin(turn);
            const float v = dy * std::cos(turn) - dx * std::sin(turn);
            // A star: the arms are where |u| * |v| is small.
            const float star = radius - (std::fabs(u) + std::fabs(v)) - 6.0f * std::sqrt(std::fabs(u * v)) / 2.0f;
            const float a = std::clamp(star / 2.0f, 0.0f, 1.0f) * 255.0f * (1.0f - 0.4f * t);
            picture.at(left + x, top + y) = a > 0.0f ? argb(a, 255.0f, 250.0f, 200.0f - 120.0f * t) : 0;
        }
}

// The smallest rectangle of the cel that holds every pixel with alpha; an empty one at the cel's
// corner when there is none.
velko::fenwix::AnimationFrame trimmed_frame(const Picture& picture, int left, int top, int cel)
{
    int x0 = cel, y0 = cel, x1 = 0, y1 = 0;
    for (int y = 0; y < cel; ++y)
        for (int x = 0; x < cel; ++x)
            if (picture.pixels[std::size_t(top + y) * std::size_t(picture.width) + std::size_t(left + x)] >> 24 != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
    if (x0 >= x1)
        x0 = x1 = y0 = y1 = 0;
    return {x0, y0, left + x0, top + y0, left + x1, top + y1};
}

} // namespace

void write_picture(const fs::path& target, const Zest::ImageLib::Image& image, PictureEncoder encode)
{
    std::string bytes;
    if (!encode(&image, bytes))
        throw std::runtime_error(target.string() + ": cannot be written");
    write_bytes(target, bytes);
}

// The loading screen's backdrop: a dark vignette, for the moments before the loading picture draws.
void draw_loading_background(Picture& picture)
{
    const float cx = picture.width * 0.5f, cy = picture.height * 0.5f;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const float dx = (x - cx) / cx, dy = (y - cy) / cy;
            const float light = std::max(0.0f, 1.0f - 0.6f * (dx * dx + dy * dy));
            const float grain = fractal(x / 64.0f, y / 64.0f, 41u) * 10.0f;
            picture.at(x, y) = argb(255.0f, 28.0f * light + grain, 20.0f * light + grain, 14.0f * light + grain);
        }
    }
}

// A bar with rounded ends, lit from above, in the colour given as (r, g, b) 0..255.
void draw_bar(Picture& picture, float r, float g, float b)
{
    const float radius = picture.height * 0.5f;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const float px = std::clamp(float(x) + 0.5f, radius, picture.width - radius);
            const float dx = float(x) + 0.5f - px, dy = float(y) + 0.5f - radius;
            const float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            const float shade = 1.15f - 0.5f * float(y) / float(picture.height);
            picture.at(x, y) = argb(255.0f * coverage, r * shade, g * shade, b * shade);
        }
    }
}

// One tile of the start-up group: a patterned square, different for every index, hard to compress so
// that decoding it takes a moment.
void draw_tile(Picture& picture, int index)
{
    const std::uint32_t seed = 1000u + std::uint32_t(index) * 7u;
    const float hue = float(index % 6);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const float n = fractal(x / 24.0f, y / 24.0f, seed);
            const float fine = noise(x / 2.0f, y / 2.0f, seed + 99u);
            const float v = 80.0f + 140.0f * n + 30.0f * fine;
            picture.at(x, y) = argb(255.0f, v * (0.6f + 0.08f * hue), v * (0.9f - 0.05f * hue), v * 0.7f);
        }
    }
}

void generate_images(const std::filesystem::path&, const std::filesystem::path& demo)
{
    const fs::path out = demo / "data" / "images";
    make_folder(out);

    Picture parchment(320, 200), parchment_alpha(320, 200);
    draw_parchment(parchment, parchment_alpha);
    write_with(Zest::ImageLib::EncodeJPEGImage, parchment, out / "parchment.jpg");
    write_with(Zest::ImageLib::EncodePNGImage, parchment_alpha, out / "_parchment.png");

    constexpr int kGem = 160;
    std::vector<std::uint8_t> gem;
    std::vector<std::uint32_t> palette;
    draw_gem(kGem, gem, palette);
    write_bytes(out / "gem.gif", encode_gif(kGem, kGem, gem, palette, 0));

    Picture start_background(1024, 768);
    draw_start_background(start_background);
    draw_menu_painter_board(start_background.pixels, start_background.width);
    write_with(Zest::ImageLib::EncodePNGImage, start_background, out / "start_bg.png");

    Picture glow(64, 64);
    draw_glow(glow);
    write_bytes(out / "glow.tga", encode_tga(glow));

    const fs::path english = demo / "data" / "en" / "images";
    make_folder(english);
    Picture banner(256, 64);
    draw_banner(banner, false);
    write_with(Zest::ImageLib::EncodePNGImage, banner, out / "banner.png");
    draw_banner(banner, true);
    write_with(Zest::ImageLib::EncodePNGImage, banner, english / "banner.png");

    // Eight frames, four to a row, and their trimmed rectangles in playing order.
    constexpr int kCel = 64, kColumns = 4, kRows = 2;
    Picture sparkle(kCel * kColumns, kCel * kRows);
    std::vector<velko::fenwix::AnimationFrame> frames;
    for (int frame = 0; frame < kColumns * kRows; ++frame) {
        const int left = frame % kColumns * kCel, top = frame / kColumns * kCel;
        draw_sparkle(sparkle, left, top, kCel, frame, kColumns * kRows);
        frames.push_back(trimmed_frame(sparkle, left, top, kCel));
    }
    write_with(Zest::ImageLib::EncodePNGImage, sparkle, out / "sparkle.png");
    write_bytes(out / "sparkle_anim.dat", velko::fenwix::anim_file_bytes(frames, {kCel, kCel}));

    // The start-up loading screen's own pictures.
    const fs::path loading = demo / "data" / "gui" / "screens" / "loading";
    make_folder(loading);
    Picture loading_background(1024, 768);
    draw_loading_background(loading_background);
    write_with(Zest::ImageLib::EncodeJPEGImage, loading_background, loading / "background.jpg");
    Picture progress(400, 16);
    draw_bar(progress, 230.0f, 180.0f, 90.0f);
    write_with(Zest::ImageLib::EncodePNGImage, progress, loading / "progress.png");
    const std::array<std::array<float, 3>, 3> button_colours = {
        {{150.0f, 110.0f, 60.0f}, {200.0f, 160.0f, 90.0f}, {110.0f, 80.0f, 45.0f}}};
    const std::array<const char*, 3> button_states = {"continue_normal.png", "continue_active.png",
                                                      "continue_selected.png"};
    for (std::size_t i = 0; i < button_states.size(); ++i) {
        Picture button(200, 48);
        draw_bar(button, button_colours[i][0], button_colours[i][1], button_colours[i][2]);
        write_with(Zest::ImageLib::EncodePNGImage, button, loading / button_states[i]);
    }

    // The tiles of the group "Common": enough that loading it takes several of the loading
    // screen's time slices.
    const fs::path common = demo / "data" / "gui" / "common";
    make_folder(common);
    for (int i = 0; i < kCommonTiles; ++i) {
        Picture tile(256, 256);
        draw_tile(tile, i);
        const std::string name = std::string("tile_") + char('0' + i / 10) + char('0' + i % 10) + ".png";
        write_with(Zest::ImageLib::EncodePNGImage, tile, common / name);
    }
}

} // namespace seekscape::demo
