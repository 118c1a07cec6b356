// The drawing shared by the study's, the shed's and the pantry's generators.
#include "DemoSceneArt.h"
#include "DemoFiles.h"
#include "DemoGenerator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo::scene {

namespace fs = std::filesystem;

Colour mix(const Colour& x, const Colour& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Colour scaled(const Colour& c, float k)
{
    return {c.r * k, c.g * k, c.b * k, c.a};
}

Art::Art(int w, int h, Colour fill) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

void Art::paint(int x, int y, const Colour& c, float cover)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    Colour& under = at(x, y);
    const float a = std::clamp(c.a * cover, 0.0f, 1.0f);
    const float out_a = a + under.a * (1.0f - a);
    if (out_a <= 0.0f)
        return;
    under = {(c.r * a + under.r * under.a * (1.0f - a)) / out_a, (c.g * a + under.g * under.a * (1.0f - a)) / out_a,
             (c.b * a + under.b * under.a * (1.0f - a)) / out_a, out_a};
}

void Art::rect(float left, float top, float right, float bottom, const Colour& c)
{
    for (int y = std::max(0, int(top)); y < std::min(height, int(std::ceil(bottom))); ++y)
        for (int x = std::max(0, int(left)); x < std::min(width, int(std::ceil(right))); ++x) {
            const float cover = std::clamp(std::min(float(x + 1), right) - std::max(float(x), left), 0.0f, 1.0f) *
                                std::clamp(std::min(float(y + 1), bottom) - std::max(float(y), top), 0.0f, 1.0f);
            paint(x, y, c, cover);
        }
}

void Art::ellipse(float cx, float cy, float rx, float ry, const Colour& c)
{
    for (int y = std::max(0, int(cy - ry) - 1); y < std::min(height, int(cy + ry) + 2); ++y)
        for (int x = std::max(0, int(cx - rx) - 1); x < std::min(width, int(cx + rx) + 2); ++x) {
            int hits = 0;
            for (int s = 0; s < 16; ++s) {
                const float dx = (float(x) + (float(s % 4) + 0.5f) / 4.0f - cx) / rx;
                const float dy = (float(y) + (float(s / 4) + 0.5f) / 4.0f - cy) / ry;
                hits += dx * dx + dy * dy <= 1.0f ? 1 : 0;
            }
            if (hits > 0)
                paint(x, y, c, float(hits) / 16.0f);
        }
}

namespace {

bool inside(const std::vector<float>& xy, float px, float py)
{
    bool in = false;
    const std::size_t n = xy.size() / 2;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

} // namespace

void Art::polygon(const std::vector<float>& xy, const Colour& c)
{
    if (xy.size() < 6)
        return;
    float left = xy[0], right = xy[0], top = xy[1], bottom = xy[1];
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        left = std::min(left, xy[i]);
        right = std::max(right, xy[i]);
        top = std::min(top, xy[i + 1]);
        bottom = std::max(bottom, xy[i + 1]);
    }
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

void Art::line(float x0, float y0, float x1, float y1, float width_of_line, const Colour& c)
{
    const float half = width_of_line / 2.0f;
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
    const int left = int(std::min(x0, x1) - half) - 1, right = int(std::max(x0, x1) + half) + 2;
    const int top = int(std::min(y0, y1) - half) - 1, bottom = int(std::max(y0, y1) + half) + 2;
    for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(width, right); ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0f, 1.0f);
            const float d = std::hypot(px - (x0 + dx * t), py - (y0 + dy * t));
            const float cover = std::clamp(half + 0.5f - d, 0.0f, 1.0f);
            if (cover > 0.0f)
                paint(x, y, c, cover);
        }
}

void Art::place(const Art& picture, int cx, int cy, float opacity)
{
    const int left = cx - picture.width / 2, top = cy - picture.height / 2;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            paint(left + x, top + y, picture.at(x, y), opacity);
}

namespace {

float lattice(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h & 0xFFFFu) / 65535.0f;
}

std::uint8_t byte_of(float v)
{
    return std::uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

} // namespace

float noise(float x, float y, std::uint32_t seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const float c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fractal(float x, float y, std::uint32_t seed)
{
    float sum = 0.0f, amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * noise(x, y, seed + std::uint32_t(octave));
        x *= 2.0f;
        y *= 2.0f;
        amplitude *= 0.5f;
    }
    return sum / 0.9375f;
}

Art emoji(char32_t code, int size, bool mirror)
{
    Zest::ImageLib::Image image;
    render_emoji(code, size, image);
    Art art(image.GetWidth(), image.GetHeight());
    const std::uint32_t* bits = image.GetBits();
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            const std::uint32_t p = bits[std::size_t(y) * std::size_t(art.width) + std::size_t(x)];
            art.at(mirror ? art.width - 1 - x : x, y) = {float((p >> 16) & 0xFF) / 255.0f, float((p >> 8) & 0xFF) / 255.0f,
                                                         float(p & 0xFF) / 255.0f, float(p >> 24) / 255.0f};
        }
    return art;
}

void write_art(const Art& art, const fs::path& target)
{
    Zest::ImageLib::Image image;
    if (!image.Create(art.width, art.height))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    std::uint32_t* bits = image.GetBits();
    for (std::size_t i = 0; i < art.pixels.size(); ++i) {
        const Colour& c = art.pixels[i];
        bits[i] = std::uint32_t(byte_of(c.a)) << 24 | std::uint32_t(byte_of(c.r)) << 16 |
                  std::uint32_t(byte_of(c.g)) << 8 | byte_of(c.b);
    }
    write_picture(target, image);
}

void write_object_pictures(const fs::path& demo, const std::vector<SceneObject>& objects)
{
    const fs::path folder = demo / "data" / "gui" / "objects";
    make_folder(folder);
    for (const SceneObject& object : objects) {
        Art picture(72, 72);
        picture.place(emoji(object.code, 64, object.mirror), 36, 36);
        write_art(picture, folder / object.file);
    }
}

} // namespace seekscape::demo::scene
