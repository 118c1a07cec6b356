// The campaign map's pictures, drawn procedurally: the chapter's map (an old parchment with hills,
// woods, a river and the dotted road between the levels' places), the foreground along its bottom,
// and the levels' numbered badges, plain and hovered (data/gui/backgrounds/, data/gui/buttons/levels/).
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

// The levels' places on the map: the middles of their badges (the skin's level-button positions
// plus half a badge).
constexpr int kBadge = 96;
// The fourth to seventh places: the rooms of the campaign's fourth level (the sliding rows and the
// jigsaw), of its fifth (the gears), of its sixth (the lock, the pipes and the walk) and of its
// seventh (the moving pipes).
const std::array<std::array<float, 2>, 7> kPlaces = {
    {{230, 560}, {470, 330}, {800, 500}, {900, 280}, {780, 250}, {640, 170}, {430, 150}}};

// A point of the smooth road through the places (a Catmull-Rom curve, its ends doubled).
std::array<float, 2> road_point(float t)
{
    const int count = int(kPlaces.size());
    const float scaled = std::clamp(t, 0.0f, 1.0f) * float(count - 1);
    const int i = std::min(int(scaled), count - 2);
    const float u = scaled - float(i);
    const auto place = [&](int k) { return kPlaces[std::size_t(std::clamp(k, 0, count - 1))]; };
    const auto p0 = place(i - 1), p1 = place(i), p2 = place(i + 1), p3 = place(i + 2);
    std::array<float, 2> out{};
    for (int c = 0; c < 2; ++c)
        out[std::size_t(c)] = 0.5f * (2 * p1[std::size_t(c)] + (-p0[std::size_t(c)] + p2[std::size_t(c)]) * u +
                                      (2 * p0[std::size_t(c)] - 5 * p1[std::size_t(c)] + 4 * p2[std::size_t(c)] -
                                       p3[std::size_t(c)]) * u * u +
                                      (-p0[std::size_t(c)] + 3 * p1[std::size_t(c)] - 3 * p2[std::size_t(c)] +
                                       p3[std::size_t(c)]) * u * u * u);
    return out;
}

Picture draw_map(int width, int height)
{
    Picture map(width, height);
    const Colour parchment{0.93f, 0.85f, 0.66f, 1}, stain{0.78f, 0.64f, 0.42f, 1}, edge{0.45f, 0.30f, 0.16f, 1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float n = 0.6f * noise(x / 90.0f, y / 90.0f) + 0.4f * noise(x / 17.0f + 40, y / 17.0f);
            // Darker towards the edges, like an old sheet.
            const float dx = (x - width * 0.5f) / (width * 0.5f), dy = (y - height * 0.5f) / (height * 0.5f);
            const float vignette = std::clamp((dx * dx + dy * dy - 0.45f) * 0.9f, 0.0f, 1.0f);
            Colour c = mix(parchment, stain, 0.45f * n);
            c = mix(c, edge, vignette * 0.7f);
            map.at(x, y) = c;
        }
    // The hills along the top, in bands.
    const Colour hill{0.55f, 0.58f, 0.34f, 0.55f};
    for (int band = 0; band < 3; ++band)
        for (int x = 0; x < width; ++x) {
            const float crest = 150.0f + band * 28.0f + 30.0f * std::sin(x / (70.0f + band * 15.0f) + band * 1.7f);
            for (int y = int(crest); y < int(crest) + 22; ++y)
                map.paint(x, y, hill, 0.5f);
        }
    // A river winding down from the hills, crossed by the road between the second and third places.
    const Colour water{0.36f, 0.55f, 0.70f, 0.85f};
    for (int i = 0; i < 240; ++i) {
        const float t = float(i) / 239.0f;
        const float x = 640.0f + 60.0f * std::sin(t * 7.0f) + 40.0f * t;
        const float y = 180.0f + t * float(height - 180);
        map.disc(x, y, 8.0f + 7.0f * t, water);
    }
    // Woods: clusters of dark green crowns, away from the road.
    const Colour crown{0.22f, 0.40f, 0.20f, 0.9f}, trunk{0.35f, 0.24f, 0.12f, 0.9f};
    std::uint32_t state = 0xC0FFEE11u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < 46; ++i) {
        const float x = 30.0f + float(next() % std::uint32_t(width - 60));
        const float y = 240.0f + float(next() % std::uint32_t(height - 380));
        bool near_road = false;
        for (int k = 0; k <= 40 && !near_road; ++k) {
            const auto p = road_point(float(k) / 40.0f);
            near_road = std::hypot(p[0] - x, p[1] - y) < 70.0f;
        }
        // Nor in the river (see above).
        const float t = std::clamp((y - 180.0f) / float(height - 180), 0.0f, 1.0f);
        const bool in_river = std::abs(x - (640.0f + 60.0f * std::sin(t * 7.0f) + 40.0f * t)) < 34.0f;
        if (near_road || in_river)
            continue;
        map.stroke(x, y, x, y + 14.0f, 2.0f, trunk);
        map.disc(x, y, 11.0f, crown);
    }
    // The dotted road between the places.
    const Colour road{0.42f, 0.24f, 0.10f, 0.9f};
    for (int k = 0; k <= 60; ++k) {
        const auto p = road_point(float(k) / 60.0f);
        map.disc(p[0], p[1], 4.5f, road);
    }
    // A wind rose in the lower right corner.
    const Colour ink{0.30f, 0.18f, 0.08f, 0.85f};
    const float rx = width - 120.0f, ry = height - 230.0f;
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 3.14159265f / 4.0f;
        const float length = i % 2 == 0 ? 60.0f : 34.0f;
        map.stroke(rx, ry, rx + length * std::cos(angle), ry + length * std::sin(angle), i % 2 == 0 ? 3.0f : 2.0f, ink);
    }
    map.disc(rx, ry, 8.0f, ink);
    return map;
}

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

// A wax-seal badge with its number; the hovered one glows.
Picture draw_badge(int number, bool hovered)
{
    Picture badge(kBadge, kBadge);
    const float c = kBadge / 2.0f;
    if (hovered)
        badge.disc(c, c, c - 1.0f, Colour{1.0f, 0.85f, 0.45f, 0.45f});
    badge.disc(c, c + 3.0f, c - 8.0f, Colour{0.0f, 0.0f, 0.0f, 0.35f});
    badge.disc(c, c, c - 8.0f, Colour{0.85f, 0.68f, 0.30f, 1});
    const Colour seal = hovered ? Colour{0.78f, 0.16f, 0.12f, 1} : Colour{0.62f, 0.10f, 0.08f, 1};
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
    draw_map(1024, 768).write(backgrounds / "chapter0.png");
    draw_first_plane(1024, 110).write(backgrounds / "campaign-first-plane.png");

    const fs::path badges = demo / "data" / "gui" / "buttons" / "levels";
    make_folder(badges);
    for (int number = 1; number <= int(kPlaces.size()); ++number) {
        draw_badge(number, false).write(badges / (std::to_string(number) + "-normal.png"));
        draw_badge(number, true).write(badges / (std::to_string(number) + "-normal-active.png"));
    }
}

} // namespace seekscape::demo
