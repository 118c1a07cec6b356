// The campaign map's pictures, drawn procedurally: each chapter's map (an old parchment with hills,
// woods, water and the dotted road between the places of the chapter's levels), the foreground along
// its bottom, and the levels' numbered badges, plain and hovered (data/gui/backgrounds/,
// data/gui/buttons/levels/).
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

// Straight colour, 0..1 per channel.
struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

Colour mix(const Colour& a, const Colour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

class Picture {
public:
    // Transparent.
    Picture(int width, int height)
        : m_width(width), m_height(height), m_pixels(std::size_t(width) * height, Colour{0, 0, 0, 0})
    {
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    Colour& at(int x, int y) { return m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]; }

    // The colour laid over the pixel with the coverage (0..1), source over.
    void paint(int x, int y, const Colour& colour, float coverage)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0.0f)
            return;
        Colour& under = at(x, y);
        const float a = std::clamp(colour.a * coverage, 0.0f, 1.0f);
        const float out = a + under.a * (1.0f - a);
        if (out <= 0.0f)
            return;
        const auto channel = [&](float over, float below) { return (over * a + below * under.a * (1.0f - a)) / out; };
        under = {channel(colour.r, under.r), channel(colour.g, under.g), channel(colour.b, under.b), out};
    }

    // A disc with an anti-aliased rim.
    void disc(float cx, float cy, float radius, const Colour& colour)
    {
        const int x0 = int(std::floor(cx - radius - 1)), x1 = int(std::ceil(cx + radius + 1));
        const int y0 = int(std::floor(cy - radius - 1)), y1 = int(std::ceil(cy + radius + 1));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                paint(x, y, colour, std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
            }
    }

    // A thick segment with round ends.
    void stroke(float ax, float ay, float bx, float by, float half_width, const Colour& colour)
    {
        const int x0 = int(std::floor(std::min(ax, bx) - half_width - 1));
        const int x1 = int(std::ceil(std::max(ax, bx) + half_width + 1));
        const int y0 = int(std::floor(std::min(ay, by) - half_width - 1));
        const int y1 = int(std::ceil(std::max(ay, by) + half_width + 1));
        const float dx = bx - ax, dy = by - ay, length2 = std::max(dx * dx + dy * dy, 1e-6f);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0f, 1.0f);
                const float d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
                paint(x, y, colour, std::clamp(half_width - d + 0.5f, 0.0f, 1.0f));
            }
    }

    void write(const fs::path& target) const
    {
        Zest::ImageLib::Image image;
        if (!image.Create(m_width, m_height))
            throw std::runtime_error(target.string() + ": the picture cannot be made");
        const auto byte = [](float v) { return std::uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
        std::uint32_t* bits = image.GetBits();
        for (std::size_t i = 0; i < m_pixels.size(); ++i) {
            const Colour& p = m_pixels[i];
            bits[i] = byte(p.a) << 24 | byte(p.r) << 16 | byte(p.g) << 8 | byte(p.b);
        }
        write_picture(target, image);
    }

private:
    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
};

// A value noise in 0..1, smooth at the scale of the cell, the same on every run.
float noise(float x, float y)
{
    const auto hash = [](int ix, int iy) {
        std::uint32_t h = std::uint32_t(ix) * 0x9E3779B1u ^ std::uint32_t(iy) * 0x85EBCA77u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return float(h & 0xFFFFu) / 65535.0f;
    };
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - float(ix), fy = y - float(iy);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * sx;
    const float bottom = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// The places the road runs through: the middles of levels' badges (the skin's level-button positions
// plus half a badge). A chapter with more levels than places has the others' badges on the road
// between them.
constexpr int kBadge = 96;
using Place = std::array<float, 2>;
using Places = std::array<Place, 3>;

// How a chapter's map looks.
struct MapLook {
    // The places of the chapter's levels, in the order the road runs.
    Places places;
    Colour parchment, stain, edge;
    // Bands of hills: their colour, count, the first crest's height and how far the crests swing.
    Colour hill;
    int hill_bands;
    float hill_top, hill_swing;
    bool peaked;
    // A river from the hills down to the bottom, or else a lake.
    bool river;
    float water_x, water_y;
    Colour water;
    // Woods: how many trees are tried and where their draw starts.
    int trees;
    std::uint32_t seed;
    Colour crown, trunk;
    // The road's colour and the wind rose's middle.
    Colour road;
    float rose_x, rose_y;
};

// A point of the smooth road through the places (a Catmull-Rom curve, its ends doubled).
Place road_point(const Places& places, float t)
{
    const int count = int(places.size());
    const float scaled = std::clamp(t, 0.0f, 1.0f) * float(count - 1);
    const int i = std::min(int(scaled), count - 2);
    const float u = scaled - float(i);
    const auto place = [&](int k) { return places[std::size_t(std::clamp(k, 0, count - 1))]; };
    const auto p0 = place(i - 1), p1 = place(i), p2 = place(i + 1), p3 = place(i + 2);
    Place out{};
    for (std::size_t c = 0; c < 2; ++c)
        out[c] = 0.5f * (2 * p1[c] + (-p0[c] + p2[c]) * u + (2 * p0[c] - 5 * p1[c] + 4 * p2[c] - p3[c]) * u * u +
                         (-p0[c] + 3 * p1[c] - 3 * p2[c] + p3[c]) * u * u * u);
    return out;
}

// The river's middle at the height y (see below).
float river_x(const MapLook& look, float y, int height)
{
    const float t = std::clamp((y - look.water_y) / float(height - look.water_y), 0.0f, 1.0f);
    return look.water_x + 60.0f * std::sin(t * 7.0f) + 40.0f * t;
}

// Whether (x, y) lies in the lake, its shore widened by margin.
bool in_lake(const MapLook& look, float x, float y, float margin)
{
    const float dx = (x - look.water_x) / (150.0f + margin), dy = (y - look.water_y) / (80.0f + margin);
    return dx * dx + dy * dy < 1.0f;
}

Picture draw_map(const MapLook& look, int width, int height)
{
    Picture map(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float n = 0.6f * noise(x / 90.0f, y / 90.0f) + 0.4f * noise(x / 17.0f + 40, y / 17.0f);
            // Darker towards the edges, like an old sheet.
            const float dx = (x - width * 0.5f) / (width * 0.5f), dy = (y - height * 0.5f) / (height * 0.5f);
            const float vignette = std::clamp((dx * dx + dy * dy - 0.45f) * 0.9f, 0.0f, 1.0f);
            Colour c = mix(look.parchment, look.stain, 0.45f * n);
            c = mix(c, look.edge, vignette * 0.7f);
            map.at(x, y) = c;
        }
    // The hills along the top, in bands: rolling, or sharp peaks.
    for (int band = 0; band < look.hill_bands; ++band)
        for (int x = 0; x < width; ++x) {
            float wave = std::sin(x / (70.0f + band * 15.0f) + band * 1.7f);
            if (look.peaked)
                wave = 2.0f * std::abs(std::sin(x / (55.0f + band * 12.0f) + band * 1.3f)) - 1.0f;
            const float crest = look.hill_top + band * 28.0f + look.hill_swing * wave;
            for (int y = int(crest); y < int(crest) + 22; ++y)
                map.paint(x, y, look.hill, 0.5f);
            // Snow on the peaks.
            if (look.peaked && wave < -0.75f)
                for (int y = int(crest); y < int(crest) + 8; ++y)
                    map.paint(x, y, Colour{0.98f, 0.98f, 1.0f, 1}, 0.8f);
        }
    // The water, crossed by the road.
    if (look.river) {
        for (int i = 0; i < 240; ++i) {
            const float t = float(i) / 239.0f;
            const float y = look.water_y + t * float(height - look.water_y);
            map.disc(river_x(look, y, height), y, 8.0f + 7.0f * t, look.water);
        }
    } else {
        // A reedy shore round it.
        const Colour shore{0.45f, 0.52f, 0.36f, 0.8f};
        for (int y = int(look.water_y) - 100; y <= int(look.water_y) + 100; ++y)
            for (int x = int(look.water_x) - 170; x <= int(look.water_x) + 170; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                if (in_lake(look, px, py, 0.0f))
                    map.paint(x, y, look.water, 1.0f);
                else if (in_lake(look, px, py, 7.0f + 5.0f * noise(px / 9.0f, py / 9.0f)))
                    map.paint(x, y, shore, 1.0f);
            }
        // Ripples on it.
        const Colour ripple{1.0f, 1.0f, 1.0f, 0.35f};
        for (int i = 0; i < 5; ++i) {
            const float y = look.water_y - 40.0f + 20.0f * float(i);
            const float x = look.water_x - 60.0f + 30.0f * float(i % 3);
            map.stroke(x, y, x + 40.0f, y, 1.5f, ripple);
        }
    }
    // Woods: clusters of crowns, away from the road, the water and the wind rose.
    std::uint32_t state = look.seed;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < look.trees; ++i) {
        const float x = 30.0f + float(next() % std::uint32_t(width - 60));
        const float y = 240.0f + float(next() % std::uint32_t(height - 380));
        bool near_road = false;
        for (int k = 0; k <= 40 && !near_road; ++k) {
            const auto p = road_point(look.places, float(k) / 40.0f);
            near_road = std::hypot(p[0] - x, p[1] - y) < 70.0f;
        }
        const bool in_water = look.river ? std::abs(x - river_x(look, y, height)) < 34.0f
                                         : in_lake(look, x, y, 24.0f);
        const bool near_rose = std::hypot(x - look.rose_x, y - look.rose_y) < 80.0f;
        if (near_road || in_water || near_rose)
            continue;
        map.stroke(x, y, x, y + 14.0f, 2.0f, look.trunk);
        map.disc(x, y, 11.0f, look.crown);
    }
    // The dotted road between the places.
    for (int k = 0; k <= 40; ++k) {
        const auto p = road_point(look.places, float(k) / 40.0f);
        map.disc(p[0], p[1], 4.5f, look.road);
    }
    // A wind rose.
    const Colour ink{0.30f, 0.18f, 0.08f, 0.85f};
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 3.14159265f / 4.0f;
        const float length = i % 2 == 0 ? 60.0f : 34.0f;
        map.stroke(look.rose_x, look.rose_y, look.rose_x + length * std::cos(angle),
                   look.rose_y + length * std::sin(angle), i % 2 == 0 ? 3.0f : 2.0f, ink);
    }
    map.disc(look.rose_x, look.rose_y, 8.0f, ink);
    return map;
}

// The first chapter, the house: a warm parchment with rolling green hills, a river and summer woods.
// The places: the parlour, the attic and the kitchen.
const MapLook kChapter0{{{{230, 560}, {470, 330}, {800, 500}}},
                        {0.93f, 0.85f, 0.66f, 1}, {0.78f, 0.64f, 0.42f, 1}, {0.45f, 0.30f, 0.16f, 1},
                        {0.55f, 0.58f, 0.34f, 0.55f}, 3, 150.0f, 30.0f, false,
                        true, 640.0f, 180.0f, {0.36f, 0.55f, 0.70f, 0.85f},
                        46, 0xC0FFEE11u, {0.22f, 0.40f, 0.20f, 0.9f}, {0.35f, 0.24f, 0.12f, 0.9f},
                        {0.42f, 0.24f, 0.10f, 0.9f}, 925.0f, 590.0f};
// The second chapter, the grounds in autumn: a paler, greyer sheet with slate mountains, a lake and
// rust-coloured woods. The places: the garden, the gallery and the pantry; the study and the shed stand
// on the road between the gallery and the pantry.
const MapLook kChapter1{{{{190, 330}, {648, 560}, {830, 300}}},
                        {0.90f, 0.87f, 0.76f, 1}, {0.70f, 0.66f, 0.55f, 1}, {0.33f, 0.30f, 0.26f, 1},
                        {0.40f, 0.44f, 0.50f, 0.6f}, 4, 120.0f, 26.0f, true,
                        false, 560.0f, 330.0f, {0.30f, 0.47f, 0.58f, 0.9f},
                        60, 0x5EEDA11Eu, {0.66f, 0.32f, 0.12f, 0.9f}, {0.32f, 0.22f, 0.12f, 0.9f},
                        {0.42f, 0.24f, 0.10f, 0.9f}, 120.0f, 538.0f};

// The foreground: tall grass and a wooden fence along the bottom, fading in from above.
Picture draw_first_plane(int width, int height)
{
    Picture plane(width, height);
    const Colour grass{0.20f, 0.33f, 0.14f, 1}, dark{0.10f, 0.18f, 0.08f, 1}, wood{0.38f, 0.25f, 0.13f, 1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float blades = 0.5f + 0.5f * std::sin(x * 0.9f + 3.0f * noise(x / 9.0f, 1.0f));
            const float top = height * (0.35f + 0.25f * noise(x / 23.0f, 5.0f)) - blades * 14.0f;
            if (float(y) < top)
                continue;
            const float t = (float(y) - top) / std::max(1.0f, float(height) - top);
            plane.paint(x, y, mix(grass, dark, t), std::clamp((float(y) - top) / 6.0f, 0.0f, 1.0f));
        }
    for (int post = 40; post < width; post += 150) {
        plane.stroke(float(post), height * 0.25f, float(post), float(height), 6.0f, wood);
        if (post + 150 < width) {
            plane.stroke(float(post), height * 0.4f, float(post + 150), height * 0.45f, 4.0f, wood);
            plane.stroke(float(post), height * 0.65f, float(post + 150), height * 0.7f, 4.0f, wood);
        }
    }
    return plane;
}

// The segments of the digits 0-9 (a, b, c, d, e, f, g as on a seven-segment display).
constexpr std::array<std::uint8_t, 10> kDigitSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void draw_digit(Picture& picture, int digit, float cx, float cy, float size, const Colour& colour)
{
    const float w = size * 0.5f, h = size, half_width = size * 0.08f;
    const float left = cx - w / 2, right = cx + w / 2, top = cy - h / 2, middle = cy, bottom = cy + h / 2;
    const std::array<std::array<float, 4>, 7> segments = {{
        {left, top, right, top},            // a
        {right, top, right, middle},        // b
        {right, middle, right, bottom},     // c
        {left, bottom, right, bottom},      // d
        {left, middle, left, bottom},       // e
        {left, top, left, middle},          // f
        {left, middle, right, middle},      // g
    }};
    for (std::size_t s = 0; s < segments.size(); ++s)
        if (kDigitSegments[std::size_t(digit % 10)] & (1u << s))
            picture.stroke(segments[s][0], segments[s][1], segments[s][2], segments[s][3], half_width, colour);
}

// A wax-seal badge with its number, red in the first chapter and green in the second; the hovered one
// glows.
Picture draw_badge(int number, bool second_chapter, bool hovered)
{
    Picture badge(kBadge, kBadge);
    const float c = kBadge / 2.0f;
    if (hovered)
        badge.disc(c, c, c - 1.0f, Colour{1.0f, 0.85f, 0.45f, 0.45f});
    badge.disc(c, c + 3.0f, c - 8.0f, Colour{0.0f, 0.0f, 0.0f, 0.35f});
    badge.disc(c, c, c - 8.0f, Colour{0.85f, 0.68f, 0.30f, 1});
    const Colour seal = second_chapter ? (hovered ? Colour{0.18f, 0.50f, 0.30f, 1} : Colour{0.10f, 0.36f, 0.20f, 1})
                                       : (hovered ? Colour{0.78f, 0.16f, 0.12f, 1} : Colour{0.62f, 0.10f, 0.08f, 1});
    badge.disc(c, c, c - 14.0f, seal);
    const Colour figure = hovered ? Colour{1.0f, 0.96f, 0.82f, 1} : Colour{0.96f, 0.88f, 0.70f, 1};
    const std::string digits = std::to_string(number);
    const float size = 36.0f, step = 24.0f;
    const float first = c - step * float(digits.size() - 1) / 2.0f;
    for (std::size_t i = 0; i < digits.size(); ++i)
        draw_digit(badge, digits[i] - '0', first + step * float(i), c, size, figure);
    return badge;
}

} // namespace

void generate_campaign_images(const std::filesystem::path& demo)
{
    const fs::path backgrounds = demo / "data" / "gui" / "backgrounds";
    make_folder(backgrounds);
    draw_map(kChapter0, 1024, 768).write(backgrounds / "chapter0.png");
    draw_map(kChapter1, 1024, 768).write(backgrounds / "chapter1.png");
    draw_first_plane(1024, 110).write(backgrounds / "campaign-first-plane.png");

    const fs::path badges = demo / "data" / "gui" / "buttons" / "levels";
    make_folder(badges);
    // Each chapter numbers its own levels from 1, in its own seal: chapter<c>-<n>-normal.png and
    // -normal-active.png; three in the first chapter, five in the second (the study, the shed and the
    // pantry are levels of their own, on the road's last stretch; skin_en.xml).
    constexpr int levels_of_chapter[] = {3, 5};
    for (int chapter = 0; chapter < 2; ++chapter)
        for (int number = 1; number <= levels_of_chapter[chapter]; ++number) {
            const std::string name = "chapter" + std::to_string(chapter) + "-" + std::to_string(number);
            draw_badge(number, chapter == 1, false).write(badges / (name + "-normal.png"));
            draw_badge(number, chapter == 1, true).write(badges / (name + "-normal-active.png"));
        }
}

} // namespace seekscape::demo
