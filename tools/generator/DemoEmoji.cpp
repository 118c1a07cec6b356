// The demo's cursors and logos: colour emoji of Noto Color Emoji, rendered through FreeType's colour
// glyphs (premultiplied BGRA at the font's one bitmap size), scaled down by area and written with
// their alpha as PNG. The pointer is an arrow drawn here, its tip at pixel (1, 1); every other cursor
// is one emoji centred in its picture, hot spot in the middle. The logos put an emblem over a
// procedural gradient.
//
// data/gui/cursors/<name>.png: pointer, candle, match, lock_open, lock, magnify, attach, turn_on,
// turn_off, ghost_inside, ghost_outside, hand, dragging. data/logo/publisher.png, developer.png (screen-sized)
// and publisher_card.png, developer_card.png.
// data/gui/screens/loading/animation1.png (a magnifier sweeping, frames in rows) and animation2.png
// (a drawn scene band). data/gui/backgrounds/menu-title.png (the main menu's title band) and
// data/gui/buttons/main-menu-bracket-left.png, -right.png. The mini-games' pictures under
// data/gui/minigames/: the sliding rows' fruit and the jigsaw's garden scene. The main menu's painter
// (data/gui/menu/painter/): its board's mask and light, the paint tubes' and the sponge's button
// states and masks, the brush and sponge cursors; and its board on the menu's backdrop.
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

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

const fs::path kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Straight (not premultiplied) colour in 0..1 per channel.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Premultiplied colour, rows top down.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels; // premultiplied

    Canvas(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h)) {}
    Rgba& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Rgba& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

    // Source over, both premultiplied.
    void blend(int x, int y, const Rgba& over)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        Rgba& under = at(x, y);
        const float keep = 1.0f - over.a;
        under = {over.r + under.r * keep, over.g + under.g * keep, over.b + under.b * keep, over.a + under.a * keep};
    }
};

std::uint8_t to_byte(float value)
{
    return std::uint8_t(std::clamp(std::lround(value * 255.0f), 0L, 255L));
}

void write_png(const Canvas& canvas, const fs::path& target)
{
    Zest::ImageLib::Image image;
    if (!image.Create(canvas.width, canvas.height))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    std::uint32_t* bits = image.GetBits();
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
        const Rgba& p = canvas.pixels[i];
        const float a = std::clamp(p.a, 0.0f, 1.0f);
        const float inverse = a > 0.0f ? 1.0f / a : 0.0f;
        bits[i] = std::uint32_t(to_byte(a)) << 24 | std::uint32_t(to_byte(p.r * inverse)) << 16 |
                  std::uint32_t(to_byte(p.g * inverse)) << 8 | to_byte(p.b * inverse);
    }
    write_picture(target, image);
}

// The emoji face at its bitmap strike.
class EmojiFace {
public:
    EmojiFace()
    {
        if (!fs::exists(kEmojiFont))
            throw std::runtime_error(kEmojiFont.string() + " is missing (fonts-noto-color-emoji is needed)");
        if (FT_Init_FreeType(&m_library) != 0)
            throw std::runtime_error("FreeType cannot be started");
        if (FT_New_Face(m_library, kEmojiFont.c_str(), 0, &m_face) != 0) {
            FT_Done_FreeType(m_library);
            throw std::runtime_error(kEmojiFont.string() + ": not a font face that can be opened");
        }
        // A bitmap colour font has fixed sizes only: the largest.
        if (!FT_HAS_COLOR(m_face) || m_face->num_fixed_sizes <= 0 || FT_Select_Size(m_face, largest_size()) != 0) {
            release();
            throw std::runtime_error(kEmojiFont.string() + ": no colour glyph size can be selected");
        }
    }
    ~EmojiFace() { release(); }
    EmojiFace(const EmojiFace&) = delete;
    EmojiFace& operator=(const EmojiFace&) = delete;

    // The glyph of the code point as premultiplied colour.
    Canvas glyph(char32_t code) const
    {
        const std::string where = kEmojiFont.string() + ": U+" + hex(code);
        const FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(code));
        if (index == 0)
            throw std::runtime_error(where + " has no glyph");
        if (FT_Load_Glyph(m_face, index, FT_LOAD_COLOR) != 0)
            throw std::runtime_error(where + " cannot be loaded");
        const FT_Bitmap& bitmap = m_face->glyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0)
            throw std::runtime_error(where + " is not a colour bitmap");
        Canvas out(int(bitmap.width), int(bitmap.rows));
        for (int y = 0; y < out.height; ++y) {
            const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
            for (int x = 0; x < out.width; ++x) {
                const unsigned char* bgra = row + std::ptrdiff_t(x) * 4;
                out.at(x, y) = {bgra[2] / 255.0f, bgra[1] / 255.0f, bgra[0] / 255.0f, bgra[3] / 255.0f};
            }
        }
        return out;
    }

private:
    static std::string hex(char32_t code)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        for (int shift = 20; shift >= 0; shift -= 4)
            if (shift < 16 || (code >> shift) != 0)
                text += digits[(code >> shift) & 0xF];
        return text;
    }

    FT_Int largest_size() const
    {
        FT_Int best = 0;
        for (FT_Int i = 1; i < m_face->num_fixed_sizes; ++i)
            if (m_face->available_sizes[i].height > m_face->available_sizes[best].height)
                best = i;
        return best;
    }

    void release()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
        m_face = nullptr;
        m_library = nullptr;
    }

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The picture scaled by area to the width and height: every destination pixel is the
// coverage-weighted mean of the source pixels under it.
Canvas resized(const Canvas& source, int width, int height)
{
    const float step_x = float(source.width) / float(width);
    const float step_y = float(source.height) / float(height);
    Canvas out(width, height);
    for (int y = 0; y < height; ++y) {
        const float top = y * step_y, bottom = top + step_y;
        for (int x = 0; x < width; ++x) {
            const float left = x * step_x, right = left + step_x;
            Rgba sum;
            float total = 0.0f;
            for (int sy = int(top); sy < std::min(source.height, int(std::ceil(bottom))); ++sy) {
                const float wy = std::min(bottom, float(sy + 1)) - std::max(top, float(sy));
                for (int sx = int(left); sx < std::min(source.width, int(std::ceil(right))); ++sx) {
                    const float w = wy * (std::min(right, float(sx + 1)) - std::max(left, float(sx)));
                    const Rgba& p = source.at(sx, sy);
                    sum.r += p.r * w;
                    sum.g += p.g * w;
                    sum.b += p.b * w;
                    sum.a += p.a * w;
                    total += w;
                }
            }
            if (total > 0.0f)
                out.at(x, y) = {sum.r / total, sum.g / total, sum.b / total, sum.a / total};
        }
    }
    return out;
}

// The picture scaled by area to fit a box of size x size, keeping its proportions.
Canvas fit(const Canvas& source, int size)
{
    const float scale = float(size) / float(std::max(source.width, source.height));
    return resized(source, std::max(1, int(std::lround(source.width * scale))),
                   std::max(1, int(std::lround(source.height * scale))));
}

// The picture placed over the canvas with its centre at (cx, cy), its alpha scaled by opacity.
void place(Canvas& canvas, const Canvas& picture, int cx, int cy, float opacity = 1.0f)
{
    const int left = cx - picture.width / 2, top = cy - picture.height / 2;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& p = picture.at(x, y);
            canvas.blend(left + x, top + y, {p.r * opacity, p.g * opacity, p.b * opacity, p.a * opacity});
        }
}

// Grey of the same brightness, a little darker: an emoji switched off.
void dim(Canvas& picture)
{
    for (Rgba& p : picture.pixels) {
        const float grey = (0.30f * p.r + 0.59f * p.g + 0.11f * p.b) * 0.7f;
        p = {grey, grey, grey, p.a};
    }
}

// Whether (px, py) lies inside the polygon (even-odd rule).
bool inside(const std::vector<std::array<float, 2>>& polygon, float px, float py)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto& a = polygon[i];
        const auto& b = polygon[j];
        if ((a[1] > py) != (b[1] > py) && px < (b[0] - a[0]) * (py - a[1]) / (b[1] - a[1]) + a[0])
            in = !in;
    }
    return in;
}

// The coverage of pixel (x, y) by the polygon, from 4 x 4 samples.
float coverage(const std::vector<std::array<float, 2>>& polygon, int x, int y)
{
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            hits += inside(polygon, float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f) ? 1 : 0;
    return float(hits) / 16.0f;
}

// The classic arrow, white with a black rim, its tip at pixel (1, 1) of a 32 x 32 picture.
Canvas draw_arrow()
{
    const std::vector<std::array<float, 2>> outer = {
        {1.0f, 1.0f}, {1.0f, 25.5f}, {7.2f, 19.6f}, {11.2f, 29.0f}, {16.0f, 27.0f}, {12.0f, 17.8f}, {20.5f, 17.8f}};
    const std::vector<std::array<float, 2>> inner = {
        {2.6f, 4.6f}, {2.6f, 21.8f}, {7.7f, 16.9f}, {11.9f, 26.7f}, {13.9f, 25.9f}, {9.7f, 16.2f}, {16.7f, 16.2f}};
    Canvas arrow(32, 32);
    for (int y = 0; y < arrow.height; ++y)
        for (int x = 0; x < arrow.width; ++x) {
            const float rim = coverage(outer, x, y);
            const float fill = coverage(inner, x, y);
            // Black under the whole shape, white over its inside.
            arrow.at(x, y) = {fill, fill, fill, rim};
        }
    return arrow;
}

struct EmojiCursor {
    const char* name;
    char32_t code;
    bool dimmed;
    float opacity;
};

// Gradient colours of a logo: centre and rim.
struct Gradient {
    Rgba centre;
    Rgba rim;
};

// A rounded card with a radial gradient, a soft lighter band and the emblem in its middle.
Canvas draw_logo(const EmojiFace& face, char32_t emblem, const Gradient& gradient)
{
    constexpr int kSize = 256, kRadius = 40;
    Canvas logo(kSize, kSize);
    const float half = kSize / 2.0f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Distance outside the rounded square (negative inside), for an anti-aliased edge.
            const float qx = std::max(std::abs(px - half) - (half - kRadius), 0.0f);
            const float qy = std::max(std::abs(py - half) - (half - kRadius), 0.0f);
            const float edge = std::sqrt(qx * qx + qy * qy) - kRadius;
            const float a = std::clamp(0.5f - edge, 0.0f, 1.0f);
            const float t = std::clamp(std::hypot(px - half, py - half * 0.8f) / (half * 1.3f), 0.0f, 1.0f);
            const float band = 0.12f * std::exp(-std::pow((px + py - kSize * 0.7f) / 30.0f, 2.0f));
            const float r = gradient.centre.r + (gradient.rim.r - gradient.centre.r) * t + band;
            const float g = gradient.centre.g + (gradient.rim.g - gradient.centre.g) * t + band;
            const float b = gradient.centre.b + (gradient.rim.b - gradient.centre.b) * t + band;
            logo.at(x, y) = {std::min(r, 1.0f) * a, std::min(g, 1.0f) * a, std::min(b, 1.0f) * a, a};
        }
    // A faint shadow under the emblem, then the emblem.
    const Canvas picture = fit(face.glyph(emblem), 160);
    Canvas shadow = picture;
    for (Rgba& p : shadow.pixels)
        p = {0.0f, 0.0f, 0.0f, p.a * 0.35f};
    place(logo, shadow, kSize / 2 + 4, kSize / 2 + 6);
    place(logo, picture, kSize / 2, kSize / 2);
    return logo;
}

// The loading picture's magnifier: frames stacked in rows, the emoji sweeping left and right across
// a frame and back, bobbing a little as it goes.
Canvas draw_magnifier_strip(const EmojiFace& face, int frames, int width, int height)
{
    const Canvas glyph = fit(face.glyph(U'\U0001F50D'), height - 8);
    Canvas strip(width, height * frames);
    for (int i = 0; i < frames; ++i) {
        const float phase = float(i) / float(frames) * 2.0f * 3.14159265f;
        const int cx = width / 2 + int(std::lround(std::sin(phase) * float(width - glyph.width) / 2.0f));
        const int cy = i * height + height / 2 + int(std::lround(std::cos(phase) * 3.0f));
        place(strip, glyph, cx, cy);
    }
    return strip;
}

// The loading picture's scene band: rolling hills under a dusk sky with a row of stars, fading out
// at both ends.
Canvas draw_scene_band(int width, int height)
{
    Canvas band(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = float(x) / float(width), v = float(y) / float(height);
            const float hill = 0.62f + 0.12f * std::sin(u * 9.0f) + 0.06f * std::sin(u * 23.0f + 1.3f);
            Rgba colour = v > hill ? Rgba{0.10f + 0.08f * v, 0.22f + 0.10f * v, 0.12f, 1.0f}
                                   : Rgba{0.16f + 0.30f * v, 0.12f + 0.20f * v, 0.30f + 0.15f * v, 1.0f};
            // Stars scattered by a mixing hash of the pixel (a linear one lines them up).
            std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
            h ^= h >> 15;
            h *= 0x2C1B3C6Du;
            h ^= h >> 12;
            if (v < hill - 0.08f && h % 509 == 0)
                colour = {1.0f, 0.95f, 0.80f, 1.0f};
            const float edge = std::clamp(std::min(u, 1.0f - u) * 12.0f, 0.0f, 1.0f);
            band.at(x, y) = {colour.r * edge, colour.g * edge, colour.b * edge, edge};
        }
    return band;
}

// The main menu's title band, the width of the screen: a gradient from deep teal on the left to
// plum on the right, fading out downwards, with emoji of things to find scattered over it (a fixed
// scatter, so the picture is the same on every run).
Canvas draw_menu_title(const EmojiFace& face, int width, int height)
{
    Canvas band(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = float(x) / float(width - 1), v = float(y) / float(height - 1);
            const float a = std::clamp(1.0f - v * v * 1.1f, 0.0f, 1.0f) * 0.92f;
            const float glow = 0.10f * std::exp(-std::pow((v - 0.35f) / 0.2f, 2.0f));
            const float r = 0.06f + 0.30f * u + glow, g = 0.26f - 0.14f * u + glow, b = 0.32f + 0.06f * u + glow;
            band.at(x, y) = {r * a, g * a, b * a, a};
        }
    const char32_t things[] = {U'\U0001F50D', U'\U0001F5DD', U'\U0001F56F', U'\U0001F3A9', U'\U0001F34E',
                               U'\U0001F48E', U'\U000023F0', U'\U0001F4B0', U'\U0001F4DC', U'\U0001F302',
                               U'\U0001F9E4', U'\U0001F52E'};
    std::uint32_t state = 0x5EEC5CA7u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const int count = 22;
    for (int i = 0; i < count; ++i) {
        const char32_t code = things[next() % (sizeof(things) / sizeof(things[0]))];
        const int size = 26 + int(next() % 22);
        // Spread along the band in even slots with a random shift, upper two thirds.
        // Inside the menu backdrop's gilt frame, which runs some 12 pixels in from the edges.
        const int slot_x = (i * width) / count + width / (2 * count) + int(next() % 21) - 10;
        const int cx = std::clamp(slot_x, 20 + size / 2, width - 20 - size / 2);
        const int cy = 14 + size / 2 + int(next() % std::uint32_t(std::max(1, height * 2 / 3 - size)));
        const float opacity = 0.45f + float(next() % 40) / 100.0f;
        place(band, fit(face.glyph(code), size), cx, cy, opacity);
    }
    return band;
}

// One bracket beside a hovered main-menu button: a gold "[" (mirrored: "]") with a darker rim,
// its open side facing the button.
Canvas draw_bracket(int width, int height, bool right)
{
    Canvas bracket(width, height);
    const float stroke = 5.0f, arm = float(width) - 4.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = right ? float(width - 1 - x) + 0.5f : float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            const bool spine = px >= 3.0f && px < 3.0f + stroke && py >= 3.0f && py < float(height) - 3.0f;
            const bool top_arm = py >= 3.0f && py < 3.0f + stroke;
            const bool bottom_arm = py >= float(height) - 3.0f - stroke && py < float(height) - 3.0f;
            const bool arms = px >= 3.0f && px < arm && (top_arm || bottom_arm);
            if (!spine && !arms)
                continue;
            const float shade = 0.85f + 0.15f * std::sin(py / float(height) * 3.14159265f);
            bracket.at(x, y) = {0.95f * shade, 0.78f * shade, 0.35f * shade, 1.0f};
        }
    return bracket;
}

// A talker's face: the emoji on a round card with a radial gradient and a thin light rim.
Canvas draw_talker(const EmojiFace& face, char32_t code, const Gradient& gradient)
{
    constexpr int kSize = 128;
    Canvas card(kSize, kSize);
    const float half = kSize / 2.0f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float d = std::hypot(float(x) + 0.5f - half, float(y) + 0.5f - half);
            const float a = std::clamp(half - 1.0f - d + 0.5f, 0.0f, 1.0f);
            const float t = std::clamp(d / half, 0.0f, 1.0f);
            const float rim = std::clamp(1.0f - std::abs(d - (half - 4.0f)) / 2.0f, 0.0f, 1.0f) * 0.6f;
            const float r = gradient.centre.r + (gradient.rim.r - gradient.centre.r) * t + rim;
            const float g = gradient.centre.g + (gradient.rim.g - gradient.centre.g) * t + rim;
            const float b = gradient.centre.b + (gradient.rim.b - gradient.centre.b) * t + rim;
            card.at(x, y) = {std::min(r, 1.0f) * a, std::min(g, 1.0f) * a, std::min(b, 1.0f) * a, a};
        }
    place(card, fit(face.glyph(code), 96), kSize / 2, kSize / 2);
    return card;
}

// The letter on the gallery's threshold (or another emoji, code): a dark wooden floor, the sealed
// letter in the middle, and a pale band along the bottom where the phrase is written in black.
Canvas draw_letter_scene(const EmojiFace& face, int width, int height, char32_t code = U'\U0001F48C')
{
    Canvas scene(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Boards 96 pixels wide with a grain that runs down them.
            const int board = x / 96;
            const float grain = 0.5f + 0.5f * std::sin(float(y) * 0.05f + float(board) * 1.9f + std::sin(float(x) * 0.2f));
            const float seam = (x % 96) < 2 ? 0.55f : 1.0f;
            const float light = std::max(0.0f, 1.0f - std::hypot(x - width * 0.5f, y - height * 0.4f) / (width * 0.7f));
            const float r = (0.22f + 0.06f * grain + 0.18f * light) * seam;
            const float g = (0.13f + 0.04f * grain + 0.11f * light) * seam;
            const float b = (0.07f + 0.02f * grain + 0.05f * light) * seam;
            scene.at(x, y) = {r, g, b, 1.0f};
        }
    // The band of parchment under the text.
    const int band_top = height - 140;
    for (int y = band_top; y < height - 8; ++y)
        for (int x = 120; x < width - 120; ++x) {
            const float edge = std::clamp(std::min({float(y - band_top), float(height - 8 - y), float(x - 120),
                                                    float(width - 120 - x)}) / 6.0f, 0.0f, 1.0f);
            const Rgba parchment{0.94f * edge, 0.88f * edge, 0.72f * edge, edge};
            scene.blend(x, y, parchment);
        }
    Canvas letter = fit(face.glyph(code), 360);
    Canvas shadow = letter;
    for (Rgba& p : shadow.pixels)
        p = {0.0f, 0.0f, 0.0f, p.a * 0.45f};
    place(scene, shadow, width / 2 + 10, height * 2 / 5 + 14);
    place(scene, letter, width / 2, height * 2 / 5);
    return scene;
}

// ---- Object pictures ----

// Every object picture is 72 x 72 (its junction point in the middle, "36;36" in the catalogue), the
// emoji fitted into 64 of it.
constexpr int kObject = 72;
constexpr int kObjectEmoji = 64;

Canvas mirrored(const Canvas& picture)
{
    Canvas out(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            out.at(x, y) = picture.at(picture.width - 1 - x, y);
    return out;
}

// The colour turned round the colour wheel by the angle (degrees), keeping its lightness.
Rgba turned(const Rgba& p, float degrees)
{
    if (p.a <= 0.0f || degrees == 0.0f)
        return p;
    // Rotation about the grey axis: a hue turn that keeps grey grey.
    const float c = std::cos(degrees * 3.14159265f / 180.0f), s = std::sin(degrees * 3.14159265f / 180.0f);
    const float k = (1.0f - c) / 3.0f, q = s / std::sqrt(3.0f);
    const float r = p.r * (c + k) + p.g * (k - q) + p.b * (k + q);
    const float g = p.r * (k + q) + p.g * (c + k) + p.b * (k - q);
    const float b = p.r * (k - q) + p.g * (k + q) + p.b * (c + k);
    return {std::clamp(r, 0.0f, p.a), std::clamp(g, 0.0f, p.a), std::clamp(b, 0.0f, p.a), p.a};
}

// The emoji centred in an object picture: as it is, or as the twin of another object's picture (the
// same thing in another colour or size, so that a player sees the two as a pair).
Canvas object_picture(const EmojiFace& face, char32_t code, bool mirror = false, const Twin& twin = {})
{
    Canvas glyph = fit(face.glyph(code), kObjectEmoji);
    if (twin.width != 1.0f || twin.height != 1.0f)
        glyph = resized(glyph, std::max(1, int(std::lround(glyph.width * twin.width))),
                        std::max(1, int(std::lround(glyph.height * twin.height))));
    for (Rgba& p : glyph.pixels) {
        p = turned(p, twin.hue_turn);
        // Darker towards black, or lighter towards white.
        const float shade = twin.shade;
        if (shade < 1.0f)
            p = {p.r * shade, p.g * shade, p.b * shade, p.a};
        else if (shade > 1.0f)
            p = {p.r + (p.a - p.r) * (shade - 1.0f), p.g + (p.a - p.g) * (shade - 1.0f),
                 p.b + (p.a - p.b) * (shade - 1.0f), p.a};
    }
    Canvas canvas(kObject, kObject);
    place(canvas, glyph, kObject / 2, kObject / 2);
    return mirror ? mirrored(canvas) : canvas;
}

// A premultiplied colour of (r, g, b) at the coverage a.
Rgba paint(float r, float g, float b, float a)
{
    return {r * a, g * a, b * a, a};
}

// The coverage of pixel (x, y) by the ellipse, from 4 x 4 samples.
float ellipse_cover(float cx, float cy, float rx, float ry, int x, int y)
{
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float dx = (float(x) + (float(sx) + 0.5f) / 4.0f - cx) / rx;
            const float dy = (float(y) + (float(sy) + 0.5f) / 4.0f - cy) / ry;
            hits += dx * dx + dy * dy <= 1.0f ? 1 : 0;
        }
    return float(hits) / 16.0f;
}

void fill_ellipse(Canvas& canvas, float cx, float cy, float rx, float ry, float r, float g, float b)
{
    for (int y = std::max(0, int(cy - ry) - 1); y < std::min(canvas.height, int(cy + ry) + 2); ++y)
        for (int x = std::max(0, int(cx - rx) - 1); x < std::min(canvas.width, int(cx + rx) + 2); ++x) {
            const float a = ellipse_cover(cx, cy, rx, ry, x, y);
            if (a > 0.0f)
                canvas.blend(x, y, paint(r, g, b, a));
        }
}

// A box lit from the left: brass or wood.
void fill_box(Canvas& canvas, float left, float top, float right, float bottom, float r, float g, float b)
{
    for (int y = int(top); y < int(std::ceil(bottom)); ++y)
        for (int x = int(left); x < int(std::ceil(right)); ++x) {
            const float cover = std::clamp(std::min(float(x) + 1.0f, right) - std::max(float(x), left), 0.0f, 1.0f) *
                                std::clamp(std::min(float(y) + 1.0f, bottom) - std::max(float(y), top), 0.0f, 1.0f);
            const float shade = 1.15f - 0.4f * (float(x) - left) / std::max(1.0f, right - left);
            canvas.blend(x, y, paint(std::min(1.0f, r * shade), std::min(1.0f, g * shade), std::min(1.0f, b * shade), cover));
        }
}

// The empty brass candlestick: a round foot, a turned stem and a cup at the top.
Canvas draw_candlestick()
{
    Canvas canvas(kObject, kObject);
    const float brass[3] = {0.80f, 0.62f, 0.25f};
    fill_ellipse(canvas, 36.0f, 64.0f, 20.0f, 5.5f, brass[0] * 0.8f, brass[1] * 0.8f, brass[2] * 0.8f);
    fill_box(canvas, 32.0f, 36.0f, 40.0f, 62.0f, brass[0], brass[1], brass[2]);
    fill_ellipse(canvas, 36.0f, 48.0f, 6.5f, 3.0f, brass[0], brass[1], brass[2]);
    fill_ellipse(canvas, 36.0f, 36.0f, 11.0f, 4.0f, brass[0] * 0.9f, brass[1] * 0.9f, brass[2] * 0.9f);
    return canvas;
}

// The candlestick with a candle standing in its cup; the wick's tip is the fire point (36, 10).
Canvas draw_candlestick_candle()
{
    Canvas canvas = draw_candlestick();
    fill_box(canvas, 31.0f, 12.0f, 41.0f, 36.0f, 0.96f, 0.93f, 0.84f);
    fill_ellipse(canvas, 36.0f, 12.5f, 5.0f, 1.6f, 0.99f, 0.97f, 0.90f);
    fill_box(canvas, 35.5f, 9.0f, 36.5f, 12.5f, 0.15f, 0.12f, 0.10f);
    fill_box(canvas, 27.0f, 33.0f, 45.0f, 37.0f, 0.80f, 0.62f, 0.25f);
    return canvas;
}

// The candle's flame, four frames stacked (24 x 32 each): a flickering teardrop of warm light.
Canvas draw_flame()
{
    constexpr int kW = 24, kH = 32, kFrames = 4;
    Canvas strip(kW, kH * kFrames);
    const float sway[kFrames] = {0.0f, 1.2f, -0.6f, 0.8f};
    const float height[kFrames] = {26.0f, 23.0f, 27.0f, 24.5f};
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The flame's base at (12, 29); it narrows upwards.
                const float v = (29.0f - (float(y) + 0.5f)) / height[f];
                if (v < -0.15f || v > 1.0f)
                    continue;
                const float width = 6.0f * std::sqrt(std::max(0.0f, 1.0f - v)) * (v < 0.0f ? 1.0f + v * 5.0f : 1.0f);
                const float centre = 12.0f + sway[f] * v * v;
                const float d = std::fabs(float(x) + 0.5f - centre) / std::max(0.5f, width);
                const float a = std::clamp(1.3f - d, 0.0f, 1.0f) * std::clamp((1.0f - v) * 3.0f, 0.0f, 1.0f);
                if (a <= 0.0f)
                    continue;
                const float core = std::clamp(1.0f - d * 1.6f - v * 0.6f, 0.0f, 1.0f);
                strip.blend(x, f * kH + y, paint(1.0f, 0.55f + 0.45f * core, 0.15f + 0.75f * core, a));
            }
    return strip;
}

// A soft warm glow for the lit candle (the lighting's picture).
Canvas draw_glow(int size)
{
    Canvas glow(size, size);
    const float c = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            glow.at(x, y) = paint(1.0f, 0.85f, 0.55f, a * a);
        }
    return glow;
}

// The wall clock: closed (door 1.0), open (door 0.0) and between; its little door covers the case's
// lower half and swings to the left, showing the dark inside.
Canvas draw_clock(const Canvas& clock, float door)
{
    Canvas canvas = clock;
    const float left = 25.0f, right = 47.0f, top = 44.0f, bottom = 60.0f;
    fill_box(canvas, left, top, right, bottom, 0.12f, 0.07f, 0.04f);
    const float edge = left + (right - left) * door;
    if (door > 0.02f) {
        fill_box(canvas, left, top, edge, bottom, 0.55f, 0.33f, 0.16f);
        fill_ellipse(canvas, edge - 3.0f, (top + bottom) / 2.0f, 1.4f, 1.4f, 0.9f, 0.78f, 0.35f);
    } else {
        // Swung right round: a thin edge at the hinge.
        fill_box(canvas, left - 2.0f, top, left, bottom, 0.55f, 0.33f, 0.16f);
    }
    return canvas;
}

// Frames stacked into one strip.
Canvas strip_of(const std::vector<Canvas>& frames)
{
    Canvas strip(frames.front().width, frames.front().height * int(frames.size()));
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (int y = 0; y < frames[f].height; ++y)
            for (int x = 0; x < frames[f].width; ++x)
                strip.at(x, int(f) * frames[f].height + y) = frames[f].at(x, y);
    return strip;
}

// The chest: the closed toolbox; opened, its lid stands up behind the dark inside.
Canvas draw_chest_open(const Canvas& closed)
{
    Canvas open(closed.width, closed.height);
    // The body's top third is the lid: drawn squashed above, the inside dark where it was.
    const int lid_bottom = closed.height * 11 / 24;
    for (int y = 0; y < closed.height; ++y)
        for (int x = 0; x < closed.width; ++x) {
            if (y >= lid_bottom) {
                open.at(x, y) = closed.at(x, y);
            } else {
                const Rgba& p = closed.at(x, y);
                open.at(x, y) = {p.a * 0.16f, p.a * 0.10f, p.a * 0.06f, p.a};
            }
        }
    for (int y = 0; y < lid_bottom; ++y) {
        const int from = y;
        const int to = y / 2;
        for (int x = 0; x < closed.width; ++x) {
            const Rgba& p = closed.at(x, from);
            if (p.a > 0.0f && to < lid_bottom / 2)
                open.blend(x, to, p);
        }
    }
    return open;
}

// The picture's silhouette, blurred and darkened: the shadow it casts.
Canvas shadow_of(const Canvas& picture, float strength)
{
    Canvas shadow(picture.width, picture.height);
    std::vector<float> alpha(picture.pixels.size());
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = picture.pixels[i].a;
    // Two box blurs of radius 3 each way.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<float> next(alpha.size());
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                float sum = 0.0f;
                for (int d = -3; d <= 3; ++d) {
                    const int sx = std::clamp(x + d, 0, picture.width - 1);
                    sum += alpha[std::size_t(y) * std::size_t(picture.width) + std::size_t(sx)];
                }
                next[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] = sum / 7.0f;
            }
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                float sum = 0.0f;
                for (int d = -3; d <= 3; ++d) {
                    const int sy = std::clamp(y + d, 0, picture.height - 1);
                    sum += next[std::size_t(sy) * std::size_t(picture.width) + std::size_t(x)];
                }
                alpha[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] = sum / 7.0f;
            }
    }
    for (std::size_t i = 0; i < alpha.size(); ++i)
        shadow.pixels[i] = {0.0f, 0.0f, 0.0f, alpha[i] * strength};
    return shadow;
}

// A round blot under an object on the floor, for places whose object the level draws at random.
Canvas draw_round_shadow()
{
    Canvas blot(64, 24);
    for (int y = 0; y < blot.height; ++y)
        for (int x = 0; x < blot.width; ++x) {
            const float dx = (float(x) + 0.5f - 32.0f) / 30.0f;
            const float dy = (float(y) + 0.5f - 12.0f) / 10.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            blot.at(x, y) = {0.0f, 0.0f, 0.0f, 0.45f * a * a * (3.0f - 2.0f * a)};
        }
    return blot;
}

struct ObjectEmoji {
    const char* file;
    char32_t code;
    bool mirror;
    Twin twin;
};

// A four-pointed star of the given size in one colour, bright in its middle (the effects' stars).
Canvas draw_star(int size, float r, float g, float b)
{
    Canvas star(size, size);
    const float c = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = std::fabs(float(x) + 0.5f - c) / c;
            const float dy = std::fabs(float(y) + 0.5f - c) / c;
            // Two thin rays crossing, and a round core.
            const float rays = std::max(std::clamp(1.0f - dx - 6.0f * dy, 0.0f, 1.0f),
                                        std::clamp(1.0f - dy - 6.0f * dx, 0.0f, 1.0f));
            const float core = std::clamp(1.0f - std::hypot(dx, dy) * 2.5f, 0.0f, 1.0f);
            const float a = std::max(rays, core);
            const float white = core * 0.8f;
            star.at(x, y) = paint(r + (1.0f - r) * white, g + (1.0f - g) * white, b + (1.0f - b) * white, a);
        }
    return star;
}

// The picture squeezed sideways to a fraction of its width about its middle (a coin turning).
Canvas squeezed(const Canvas& picture, float fraction)
{
    Canvas out(picture.width, picture.height);
    const float c = float(picture.width) / 2.0f;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const float from = c + (float(x) + 0.5f - c) / std::max(0.05f, fraction);
            const int sx = int(std::floor(from));
            if (sx >= 0 && sx < picture.width)
                out.at(x, y) = picture.at(sx, y);
        }
    return out;
}

// The picture squashed upright to a fraction of its height, standing on its foot (wings beating).
Canvas squashed(const Canvas& picture, float fraction)
{
    Canvas out(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const float from = float(picture.height) - (float(picture.height - y) - 0.5f) / fraction;
            const int sy = int(std::floor(from));
            if (sy >= 0 && sy < picture.height)
                out.at(x, y) = picture.at(x, sy);
        }
    return out;
}

// A bar of the life meter: rounded ends, shaded from its top.
Canvas draw_bar(int width, int height, float r, float g, float b, float a)
{
    Canvas bar(width, height);
    const float radius = float(height) / 2.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float cx = std::clamp(float(x) + 0.5f, radius, float(width) - radius);
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - radius) / radius;
            const float cover = std::clamp((1.0f - d) * radius, 0.0f, 1.0f);
            const float shade = 1.2f - 0.5f * (float(y) + 0.5f) / float(height);
            bar.at(x, y) = paint(std::min(1.0f, r * shade), std::min(1.0f, g * shade), std::min(1.0f, b * shade), a * cover);
        }
    return bar;
}

// White in its middle falling to black at its rim: the torch's and the light points' light.
Canvas draw_light_source(int size)
{
    Canvas light(size, size);
    const float c = float(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
            const float v = std::clamp(1.0f - d, 0.0f, 1.0f);
            const float level = std::sqrt(v);
            light.at(x, y) = {level, level, level, 1.0f};
        }
    return light;
}

// The plain display's darkening of a dark level, 1024 x 768: black with alpha, a little lighter
// round the middle and darkest in the corners. (Each dark level draws its own opaque darkening for
// the accelerated display.)
Canvas draw_software_darkening()
{
    Canvas dark(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const float dx = (float(x) + 0.5f - 512.0f) / 512.0f;
            const float dy = (float(y) + 0.5f - 384.0f) / 384.0f;
            const float edge = std::clamp(std::hypot(dx, dy) / 1.4142f, 0.0f, 1.0f);
            dark.at(x, y) = paint(0.02f, 0.02f, 0.06f, 0.72f + 0.2f * edge);
        }
    return dark;
}

} // namespace

void generate_level_effect_images(const std::filesystem::path& demo)
{
    const EmojiFace face;
    const fs::path images = demo / "data" / "gui" / "images";
    const fs::path stars = images / "stars";
    make_folder(stars);

    // The purse shrinking as it empties (three frames), the coin turning (six frames).
    const Canvas purse = fit(face.glyph(U'\U0001F45B'), 48);
    std::vector<Canvas> purse_frames;
    for (const float size : {1.0f, 0.85f, 0.7f}) {
        Canvas frame(52, 52);
        place(frame, fit(purse, int(48.0f * size)), 26, 26);
        purse_frames.push_back(frame);
    }
    write_png(strip_of(purse_frames), images / "purse.png");
    Canvas coin(28, 28);
    place(coin, fit(face.glyph(U'\U0001FA99'), 26), 14, 14);
    std::vector<Canvas> coin_frames;
    for (const float turn : {1.0f, 0.7f, 0.3f, 0.1f, 0.3f, 0.7f})
        coin_frames.push_back(squeezed(coin, turn));
    write_png(strip_of(coin_frames), images / "coin.png");

    // The fairy beating its wings (four frames) and its light.
    Canvas fairy(56, 56);
    place(fairy, fit(face.glyph(U'\U0001F9DA'), 52), 28, 28);
    std::vector<Canvas> fairy_frames;
    for (const float beat : {1.0f, 0.92f, 0.86f, 0.92f})
        fairy_frames.push_back(squashed(fairy, beat));
    write_png(strip_of(fairy_frames), images / "fairy_hint.png");
    Canvas light(120, 120);
    place(light, draw_glow(120), 60, 60, 0.8f);
    write_png(light, images / "fairy_hint_light.png");

    // The small ghosts of the panel, the big ghost of a foul and its life bar.
    Canvas ghost(40, 40);
    place(ghost, fit(face.glyph(U'\U0001F47B'), 36), 20, 20, 0.9f);
    write_png(ghost, images / "ghost.png");
    Canvas ghost_big(160, 160);
    place(ghost_big, fit(face.glyph(U'\U0001F47B'), 150), 80, 80, 0.9f);
    write_png(ghost_big, images / "ghost_big.png");
    write_png(draw_bar(240, 18, 0.85f, 0.2f, 0.25f, 1.0f), images / "ghost_life.png");
    write_png(draw_bar(240, 18, 0.1f, 0.08f, 0.12f, 0.8f), images / "ghost_life_background.png");

    // The stars of a taken object, a tip, an unlocked object (rising and inside), a coin's trail and
    // its arrival.
    write_png(draw_star(20, 1.0f, 0.9f, 0.5f), stars / "take.png");
    write_png(draw_star(16, 0.6f, 0.9f, 1.0f), stars / "tip.png");
    write_png(draw_star(18, 1.0f, 0.8f, 0.3f), stars / "moving.png");
    write_png(draw_star(12, 1.0f, 1.0f, 1.0f), stars / "inside.png");
    write_png(draw_star(10, 1.0f, 0.85f, 0.2f), stars / "trail.png");
    write_png(draw_star(24, 1.0f, 0.75f, 0.2f), stars / "burst.png");

    // The plain display's darkening, the generic light and the candle's glow as the lighting reads it
    // (in data/gui/).
    write_png(draw_software_darkening(), images / "darkening_software.png");
    write_png(draw_light_source(200), images / "LightSource.png");
    write_png(draw_glow(160), demo / "data" / "gui" / "candle_glow.png");
}

void generate_object_pictures(const std::filesystem::path& demo)
{
    const EmojiFace face;
    const fs::path objects = demo / "data" / "gui" / "objects";
    const fs::path shadows = objects / "shadows";
    make_folder(shadows);
    // The static objects: each picture with its shadow.
    const ObjectEmoji emoji[] = {
        {"cup.png", U'\U00002615', false},        {"teapot.png", U'\U0001FAD6', false},
        {"spoon.png", U'\U0001F944', false},      {"apple.png", U'\U0001F34E', false},
        {"key.png", U'\U0001F511', false},        {"umbrella.png", U'\U0001F302', false},
        {"hat.png", U'\U0001F3A9', false},        {"book.png", U'\U0001F4D5', false},
        {"letter.png", U'\U00002709', false},     {"newspaper.png", U'\U0001F4F0', false},
        {"glasses.png", U'\U0001F453', false},    {"scissors.png", U'\U00002702', false},
        {"bell.png", U'\U0001F514', false},       {"candle.png", U'\U0001F56F', false},
        {"matches.png", U'\U0001F525', false},    {"coin.png", U'\U0001FA99', false},
        {"shears.png", U'\U00002702', true},      {"vase.png", U'\U0001F3FA', false},
        // The amphora's twin: drawn tall and narrow, in blue.
        {"vase_tall.png", U'\U0001F3FA', false, {190.0f, 1.0f, 0.72f, 1.0f}},
        {"glove_left.png", U'\U0001F9E4', false},
        {"glove_right.png", U'\U0001F9E4', true}, {"postcard.png", U'\U0001F48C', false},
    };
    const auto with_shadow = [&](const Canvas& picture, const char* file) {
        write_png(picture, objects / file);
        write_png(shadow_of(picture, 0.5f), shadows / file);
    };
    for (const ObjectEmoji& object : emoji)
        with_shadow(object_picture(face, object.code, object.mirror, object.twin), object.file);

    // The candlestick, empty and with its candle, the candle's flame and glow.
    with_shadow(draw_candlestick(), "candlestick.png");
    with_shadow(draw_candlestick_candle(), "candlestick_candle.png");
    write_png(draw_flame(), objects / "flame.png");
    write_png(draw_glow(128), objects / "candle_glow.png");

    // The wall clock, shut and open, and its door swinging either way (four frames stacked).
    const Canvas clock = object_picture(face, U'\U0001F570');
    with_shadow(draw_clock(clock, 1.0f), "clock.png");
    with_shadow(draw_clock(clock, 0.0f), "clock_open.png");
    std::vector<Canvas> opening;
    for (const float door : {1.0f, 0.66f, 0.33f, 0.0f})
        opening.push_back(draw_clock(clock, door));
    write_png(strip_of(opening), objects / "clock_door_opens.png");
    std::reverse(opening.begin(), opening.end());
    write_png(strip_of(opening), objects / "clock_door_shuts.png");

    // The parlour's chest (a dynamic object of the level: no shadow of its own).
    Canvas chest(96, 96);
    place(chest, fit(face.glyph(U'\U0001F9F0'), 88), 48, 48);
    write_png(chest, objects / "chest_closed.png");
    write_png(draw_chest_open(chest), objects / "chest_open.png");

    // The parlour's radio and easel, locked by their mini-games (dynamic objects: no shadow).
    write_png(object_picture(face, U'\U0001F4FB'), objects / "radio.png");
    write_png(object_picture(face, U'\U0001F5BC'), objects / "easel.png");

    write_png(draw_round_shadow(), shadows / "round.png");
}

// The painter mini-game's picture, the size of the screen: a framed canvas in its middle holding a
// still life of emoji (a vase of sunflowers, fruit) on a table under a warm wall, brushed; the screen
// around the frame is left transparent.
Canvas draw_still_life(const EmojiFace& face)
{
    Canvas picture(1024, 768);
    constexpr float left = 342, top = 114, right = 682, bottom = 574;
    // The wooden frame, then the canvas inside it.
    fill_box(picture, left - 18, top - 18, right + 18, bottom + 18, 0.45f, 0.28f, 0.14f);
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = int(left); x < int(right); ++x) {
            const float v = (float(y) - top) / (bottom - top);
            const float stroke = 0.04f * std::sin(float(x) * 0.35f + std::sin(float(y) * 0.07f) * 3.0f);
            const bool table = v > 0.68f;
            const float r = table ? 0.46f : 0.86f - 0.18f * v;
            const float g = table ? 0.30f : 0.70f - 0.12f * v;
            const float b = table ? 0.20f : 0.46f - 0.05f * v;
            picture.at(x, y) = paint(r + stroke, g + stroke, b + stroke * 0.5f, 1.0f);
        }
    struct Item {
        char32_t code;
        int size, cx, cy;
    };
    const Item items[] = {
        {U'\U0001F33B', 120, 512, 258},  // sunflowers
        {U'\U0001F3FA', 130, 512, 360},  // the vase under them
        {U'\U0001F347', 80, 420, 430},   // grapes
        {U'\U0001F34E', 70, 610, 440},   // apple
        {U'\U0001F350', 64, 450, 478},   // pear
        {U'\U0001F34B', 58, 580, 492},   // lemon
    };
    for (const Item& item : items) {
        const Canvas emoji = fit(face.glyph(item.code), item.size);
        place(picture, shadow_of(emoji, 0.35f), item.cx + 6, item.cy + 6);
        place(picture, emoji, item.cx, item.cy);
    }
    return picture;
}

void generate_painter_canvas(const std::filesystem::path& demo)
{
    const EmojiFace face;
    const fs::path folder = demo / "data" / "gui" / "minigames" / "painter";
    make_folder(folder);
    write_png(draw_still_life(face), folder / "background.png");
}

// ---- The main menu's painter ----

namespace {

// The board on the menu's backdrop: a wooden frame round a cream canvas; the skins' Painter nodes
// place the painter at the same numbers.
constexpr int kBoardLeft = 690, kBoardTop = 304, kBoardWidth = 300, kBoardHeight = 200, kBoardFrame = 14;
// The paint tubes' buttons.
constexpr int kTubeWidth = 48, kTubeHeight = 72;

// Integer hash noise 0..1, smooth between lattice points.
float grain(float x, float y, std::uint32_t seed)
{
    const auto lattice = [seed](int ix, int iy) {
        std::uint32_t h = std::uint32_t(ix) * 374761393u + std::uint32_t(iy) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - float(ix), fy = y - float(iy);
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * sx;
    const float bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Whether the board's pixel (x, y), relative to its corner, is canvas (the paintable part): inside the
// frame, with rounded inner corners.
bool on_board_canvas(int x, int y)
{
    const float radius = 6.0f;
    const float left = float(kBoardFrame), top = float(kBoardFrame);
    const float right = float(kBoardWidth - kBoardFrame), bottom = float(kBoardHeight - kBoardFrame);
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    if (px < left || py < top || px > right || py > bottom)
        return false;
    const float cx = std::clamp(px, left + radius, right - radius);
    const float cy = std::clamp(py, top + radius, bottom - radius);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
}

std::uint32_t opaque(float r, float g, float b)
{
    return 0xFF000000u | std::uint32_t(to_byte(r)) << 16 | std::uint32_t(to_byte(g)) << 8 | to_byte(b);
}

// The board's mask: light canvas, dark frame.
void write_board_mask(const fs::path& target)
{
    Zest::ImageLib::Image image;
    if (!image.Create(kBoardWidth, kBoardHeight))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    for (int y = 0; y < kBoardHeight; ++y)
        for (int x = 0; x < kBoardWidth; ++x)
            image.GetBits()[y * kBoardWidth + x] = on_board_canvas(x, y) ? 0xFFE6E6E6u : 0xFF1E1E1Eu;
    write_picture(target, image);
}

// The light over the painting, multiplied in: white over the frame, a faint linen weave and a soft
// falloff towards the canvas's edges.
void write_board_lighting(const fs::path& target)
{
    Zest::ImageLib::Image image;
    if (!image.Create(kBoardWidth, kBoardHeight))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    for (int y = 0; y < kBoardHeight; ++y)
        for (int x = 0; x < kBoardWidth; ++x) {
            float v = 1.0f;
            if (on_board_canvas(x, y)) {
                const float edge = float(std::min({x - kBoardFrame, y - kBoardFrame, kBoardWidth - kBoardFrame - x,
                                                   kBoardHeight - kBoardFrame - y}));
                const float weave = 0.5f + 0.5f * std::sin(float(x) * 2.1f) * std::sin(float(y) * 2.1f);
                v = 1.0f - 0.05f * weave - 0.10f * std::max(0.0f, 1.0f - edge / 18.0f);
            }
            image.GetBits()[y * kBoardWidth + x] = opaque(v, v, v * 0.98f);
        }
    write_picture(target, image);
}

// A paint tube standing on its cap: the cap, the shoulder, the body in the colour with a label band,
// the crimped end. Coverage of the tube's outline gives its alpha.
Canvas draw_tube(float r, float g, float b, float light)
{
    Canvas canvas(kTubeWidth, kTubeHeight);
    const float mid = kTubeWidth / 2.0f;
    for (int y = 0; y < kTubeHeight; ++y)
        for (int x = 0; x < kTubeWidth; ++x) {
            Rgba sum;
            for (int s = 0; s < 16; ++s) {
                const float px = float(x) + (float(s % 4) + 0.5f) / 4.0f;
                const float py = float(y) + (float(s / 4) + 0.5f) / 4.0f;
                float half = 0.0f;
                Rgba colour;
                const float shade = 0.75f + 0.35f * std::cos((px - mid) / 19.0f * 1.4f);
                if (py >= 4.0f && py < 16.0f) {  // the cap, ribbed
                    half = 8.0f;
                    const float rib = 0.85f + 0.15f * std::sin(py * 2.2f);
                    colour = {0.72f * rib * shade, 0.72f * rib * shade, 0.76f * rib * shade, 1.0f};
                } else if (py >= 16.0f && py < 24.0f) {  // the shoulder
                    half = 8.0f + (py - 16.0f) * 1.4f;
                    colour = {0.80f * shade, 0.80f * shade, 0.84f * shade, 1.0f};
                } else if (py >= 24.0f && py < 62.0f) {  // the body
                    half = 19.0f - (py - 24.0f) * 0.06f;
                    const bool label = py >= 36.0f && py < 50.0f;
                    const float k = shade * (label ? 1.0f : 0.92f);
                    colour = label ? Rgba{std::min(1.0f, 0.96f * k), std::min(1.0f, 0.94f * k), std::min(1.0f, 0.88f * k), 1.0f}
                                   : Rgba{r * k, g * k, b * k, 1.0f};
                    // The colour's swatch on the label.
                    if (label && std::abs(px - mid) < 9.0f && py >= 39.0f && py < 47.0f)
                        colour = {r, g, b, 1.0f};
                } else if (py >= 62.0f && py < 70.0f) {  // the crimped end
                    half = 17.0f;
                    const float crimp = (int(py) % 2 == 0) ? 0.9f : 0.7f;
                    colour = {r * crimp * shade, g * crimp * shade, b * crimp * shade, 1.0f};
                }
                if (half > 0.0f && std::abs(px - mid) <= half) {
                    sum.r += std::min(1.0f, colour.r * light);
                    sum.g += std::min(1.0f, colour.g * light);
                    sum.b += std::min(1.0f, colour.b * light);
                    sum.a += 1.0f;
                }
            }
            canvas.at(x, y) = {sum.r / 16.0f, sum.g / 16.0f, sum.b / 16.0f, sum.a / 16.0f};
        }
    return canvas;
}

// A golden rim round whatever the picture covers: the hovered and the pressed tube.
Canvas with_rim(const Canvas& picture, float strength)
{
    Canvas out(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            float near = 0.0f;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < picture.width && sy < picture.height)
                        near = std::max(near, picture.at(sx, sy).a);
                }
            const float a = near * strength;
            out.at(x, y) = {1.0f * a, 0.84f * a, 0.35f * a, a};
        }
    place(out, picture, picture.width / 2, picture.height / 2);
    return out;
}

// Every pixel covered by the picture white and opaque: a tube's mask.
Canvas mask_of(const Canvas& picture)
{
    Canvas out(picture.width, picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        if (picture.pixels[i].a > 0.5f)
            out.pixels[i] = {1.0f, 1.0f, 1.0f, 1.0f};
    return out;
}

} // namespace

void draw_menu_painter_board(std::vector<std::uint32_t>& pixels, int width)
{
    const int height = int(pixels.size()) / width;
    const auto darken = [&](int x, int y, float k) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::uint32_t& p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        const auto channel = [&](int shift) { return std::uint32_t(float((p >> shift) & 0xFF) * k) << shift; };
        p = (p & 0xFF000000u) | channel(16) | channel(8) | channel(0);
    };
    // A soft shadow below and to the right.
    for (int y = -8; y < kBoardHeight + 12; ++y)
        for (int x = -8; x < kBoardWidth + 12; ++x) {
            const float dx = std::max({0.0f, float(6 - x), float(x - (kBoardWidth - 1 + 6))});
            const float dy = std::max({0.0f, float(6 - y), float(y - (kBoardHeight - 1 + 6))});
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 8.0f)
                darken(kBoardLeft + x, kBoardTop + y, 0.45f + 0.55f * d / 8.0f);
        }
    for (int y = 0; y < kBoardHeight; ++y)
        for (int x = 0; x < kBoardWidth; ++x) {
            std::uint32_t colour;
            if (on_board_canvas(x, y)) {
                const float n = grain(float(x) / 3.0f, float(y) / 3.0f, 11u) - 0.5f;
                colour = opaque(0.955f + 0.03f * n, 0.925f + 0.03f * n, 0.845f + 0.03f * n);
            } else {
                // Wood along the frame, lit from the top left, darker at its inner edge.
                const bool across = std::min(x, kBoardWidth - 1 - x) < std::min(y, kBoardHeight - 1 - y);
                const float along = across ? float(y) : float(x);
                const float w = grain(along / 22.0f, float(across ? x : y) * 1.3f, 5u);
                const float rings = 0.5f + 0.5f * std::sin(along / 6.0f + w * 6.0f);
                const int depth = std::min({x, y, kBoardWidth - 1 - x, kBoardHeight - 1 - y});
                float light = 1.0f;
                if (depth < 3)
                    light = (x < kBoardWidth / 2 && y < kBoardHeight / 2) || depth == x || depth == y ? 1.25f : 0.7f;
                if (depth >= kBoardFrame - 3)
                    light = 0.6f;
                const float base = 0.85f + 0.25f * rings;
                colour = opaque(std::min(1.0f, 0.50f * base * light), std::min(1.0f, 0.31f * base * light),
                                std::min(1.0f, 0.16f * base * light));
            }
            pixels[std::size_t(kBoardTop + y) * std::size_t(width) + std::size_t(kBoardLeft + x)] = colour;
        }
}

void generate_menu_painter_images(const std::filesystem::path& demo)
{
    const EmojiFace face;
    const fs::path folder = demo / "data" / "gui" / "menu" / "painter";
    make_folder(folder);
    write_board_mask(folder / "board_mask.png");
    write_board_lighting(folder / "surface_lighting.png");

    // Red, blue and yellow paint, and the sponge that wipes it.
    struct Tube {
        const char* name;
        float r, g, b;
    };
    const Tube tubes[] = {{"tube_red", 0.80f, 0.14f, 0.14f}, {"tube_blue", 0.14f, 0.34f, 0.80f},
                          {"tube_yellow", 0.95f, 0.76f, 0.12f}};
    const auto write_states = [&folder](const std::string& name, const Canvas& normal, const Canvas& lit) {
        write_png(normal, folder / (name + "_normal.png"));
        write_png(with_rim(lit, 0.9f), folder / (name + "_active.png"));
        write_png(with_rim(normal, 0.6f), folder / (name + "_selected.png"));
        Canvas grey = normal;
        dim(grey);
        write_png(grey, folder / (name + "_disabled.png"));
        write_png(mask_of(normal), folder / (name + "_mask.png"));
    };
    for (const Tube& tube : tubes)
        write_states(tube.name, draw_tube(tube.r, tube.g, tube.b, 1.0f), draw_tube(tube.r, tube.g, tube.b, 1.15f));
    Canvas sponge(kTubeWidth, kTubeHeight);
    place(sponge, fit(face.glyph(U'\U0001F9FD'), 44), kTubeWidth / 2, kTubeHeight / 2 + 4);
    write_states("sponge", sponge, sponge);

    // The cursors over the board: a paintbrush (its tip at the bottom left) and the sponge.
    Canvas brush(40, 40);
    place(brush, fit(face.glyph(U'\U0001F58C'), 38), 20, 20);
    write_png(brush, folder / "cursor_brush.png");
    Canvas wiper(40, 40);
    place(wiper, fit(face.glyph(U'\U0001F9FD'), 34), 20, 20);
    write_png(wiper, folder / "cursor_sponge.png");
}

namespace {

// ---- The mini-games ----

// A cell of the sliding rows: 64 x 64, the fruit fitted into 52 of it.
constexpr int kCell = 64;
constexpr int kCellEmoji = 52;

struct Fruit {
    const char* id;
    char32_t code;
};

// The fruit at a scale of its cell picture, centred, its alpha scaled by opacity.
Canvas fruit_frame(const Canvas& glyph, float scale, float opacity)
{
    Canvas frame(kCell, kCell);
    const int size = std::max(1, int(std::lround(float(kCellEmoji) * scale)));
    place(frame, fit(glyph, size), kCell / 2, kCell / 2, opacity);
    return frame;
}

// The idle flourish, drawn additively over the resting fruit: a sparkle at the fruit's shoulder that
// flares up and dies away.
Canvas sparkle_strip(int frames)
{
    std::vector<Canvas> strip;
    for (int f = 0; f < frames; ++f) {
        const float t = float(f) / float(frames - 1);
        const float flare = std::sin(t * 3.14159265f);
        Canvas frame(kCell, kCell);
        const int size = std::max(3, int(std::lround(6.0f + 22.0f * flare)));
        Canvas star = draw_star(size, 1.0f, 0.95f, 0.7f);
        place(frame, star, 44, 18, 0.25f + 0.75f * flare);
        strip.push_back(frame);
    }
    return strip_of(strip);
}

// A previewed fruit: a warm halo pulsing behind it, the fruit a little larger.
Canvas glow_strip(const Canvas& glyph, int frames)
{
    std::vector<Canvas> strip;
    for (int f = 0; f < frames; ++f) {
        const float pulse = 0.5f + 0.5f * std::sin(float(f) / float(frames) * 2.0f * 3.14159265f);
        Canvas frame(kCell, kCell);
        const float c = float(kCell) / 2.0f;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
                const float a = std::clamp(1.0f - d, 0.0f, 1.0f) * (0.55f + 0.35f * pulse);
                frame.at(x, y) = paint(1.0f, 0.9f, 0.45f, a);
            }
        place(frame, fit(glyph, kCellEmoji + 4), kCell / 2, kCell / 2);
        strip.push_back(frame);
    }
    return strip_of(strip);
}

// A consumed fruit shrinking and fading away.
Canvas vanish_strip(const Canvas& glyph, int frames)
{
    std::vector<Canvas> strip;
    for (int f = 0; f < frames; ++f) {
        const float t = float(f + 1) / float(frames);
        strip.push_back(fruit_frame(glyph, 1.0f - 0.85f * t, 1.0f - t));
    }
    return strip_of(strip);
}

// The hint, drawn additively over the resting fruit: a ring widening and fading, over and over.
Canvas ring_strip(int frames)
{
    std::vector<Canvas> strip;
    for (int f = 0; f < frames; ++f) {
        const float t = float(f) / float(frames);
        const float radius = 18.0f + 12.0f * t;
        const float strength = 1.0f - 0.7f * t;
        Canvas frame(kCell, kCell);
        const float c = float(kCell) / 2.0f;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c);
                const float a = std::clamp(1.0f - std::fabs(d - radius) / 3.0f, 0.0f, 1.0f) * strength;
                frame.at(x, y) = paint(1.0f, 0.85f, 0.4f, a);
            }
        strip.push_back(frame);
    }
    return strip_of(strip);
}

// The sliding rows' screen: a deep green felt with a darker tray under the 6 x 6 board at (320, 150).
Canvas draw_rows_screen(int width, int height)
{
    Canvas screen(width, height);
    const float left = 308.0f, top = 138.0f, right = 716.0f, bottom = 546.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float vignette = 1.0f - 0.45f * std::pow(std::hypot(px / width - 0.5f, py / height - 0.5f) * 1.4f, 2.0f);
            const float weave = 0.02f * std::sin(px * 0.9f) * std::sin(py * 0.9f);
            float r = (0.06f + weave) * vignette, g = (0.24f + weave) * vignette, b = (0.18f + weave) * vignette;
            if (px > left && px < right && py > top && py < bottom) {
                const bool rim = px < left + 6 || px > right - 6 || py < top + 6 || py > bottom - 6;
                const float shade = rim ? 0.55f : 0.4f;
                const bool cell = px >= 320.0f && px < 704.0f && py >= 150.0f && py < 534.0f;
                const int cx = int((px - 320.0f) / 64.0f), cy = int((py - 150.0f) / 64.0f);
                const float check = cell && ((cx + cy) & 1) != 0 ? 0.04f : 0.0f;
                r = rim ? 0.45f : 0.05f + check;
                g = rim ? 0.32f : 0.12f + check;
                b = rim ? 0.16f : 0.10f + check;
                r *= shade / 0.4f;
                g *= shade / 0.4f;
                b *= shade / 0.4f;
            }
            screen.at(x, y) = {std::min(r, 1.0f), std::min(g, 1.0f), std::min(b, 1.0f), 1.0f};
        }
    return screen;
}

// The progress bar's fill, a golden gradient with a light along its top.
Canvas draw_progress(int width, int height)
{
    Canvas bar(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (float(x) + 0.5f) / float(width), v = (float(y) + 0.5f) / float(height);
            const float shine = 0.35f * std::exp(-std::pow((v - 0.25f) / 0.18f, 2.0f));
            const float r = 0.55f + 0.35f * u + shine, g = 0.42f + 0.30f * u + shine, b = 0.10f + 0.08f * u + shine;
            bar.at(x, y) = {std::min(r, 1.0f), std::min(g, 1.0f), std::min(b, 1.0f), 1.0f};
        }
    return bar;
}

// The bar's slot on the rows' screen: a dark groove of the bar's size at (x0, y0) in a wooden frame
// four pixels wide, there from the start so that the bar fills a slot the player already sees.
void draw_progress_slot(Canvas& screen, int x0, int y0, int bar_width, int bar_height)
{
    for (int y = y0 - 4; y < y0 + bar_height + 4; ++y)
        for (int x = x0 - 4; x < x0 + bar_width + 4; ++x) {
            const bool groove = x >= x0 && x < x0 + bar_width && y >= y0 && y < y0 + bar_height;
            const float grain = 0.5f + 0.5f * std::sin(float(x) * 0.07f + std::sin(float(y) * 0.5f));
            screen.at(x, y) = groove ? paint(0.04f, 0.08f, 0.06f, 1.0f)
                                     : paint(0.39f + 0.04f * grain, 0.26f + 0.03f * grain, 0.12f, 1.0f);
        }
}

// Over the whole screen, drawn over the bar: the rows' screen itself where the bar's part still left
// of its slot lies (bar_width pixels left of x0 on its rows), so that part never shows, and the
// slot's frame over the bar's edges. Transparent elsewhere, so the bar shows in its slot.
Canvas draw_progress_patch(const Canvas& screen, int x0, int y0, int bar_width, int bar_height)
{
    Canvas patch(screen.width, screen.height);
    for (int y = y0 - 4; y < y0 + bar_height + 4; ++y)
        for (int x = std::max(0, x0 - bar_width); x < x0 + bar_width + 4; ++x) {
            const bool slot = x >= x0 && x < x0 + bar_width && y >= y0 && y < y0 + bar_height;
            if (!slot)
                patch.at(x, y) = screen.at(x, y);
        }
    return patch;
}

// The puzzle's picture: a garden at dusk, composed of emoji over a painted sky and lawn.
Canvas draw_puzzle_picture(const EmojiFace& face, int width, int height)
{
    Canvas scene(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = float(x) / float(width), v = float(y) / float(height);
            const float hill = 0.58f + 0.07f * std::sin(u * 7.0f + 0.6f);
            const Rgba colour = v > hill ? Rgba{0.22f + 0.10f * v, 0.48f + 0.12f * std::sin(u * 40.0f) * 0.1f, 0.18f, 1.0f}
                                         : Rgba{0.98f - 0.45f * v, 0.62f - 0.25f * v, 0.45f + 0.35f * v, 1.0f};
            scene.at(x, y) = colour;
        }
    struct Thing {
        char32_t code;
        int size, x, y;
    };
    const Thing things[] = {
        {U'\U0001F31E', 80, 400, 70},  {U'\U0001F3E1', 170, 150, 200}, {U'\U0001F333', 150, 330, 205},
        {U'\U0001F408', 70, 250, 300}, {U'\U0001F337', 50, 410, 310},  {U'\U0001F33B', 60, 60, 300},
        {U'\U0001F426', 40, 260, 80},  {U'\U0001F98B', 36, 440, 230},  {U'\U0001F344', 36, 30, 330},
        {U'\U0001F407', 54, 330, 320},
    };
    for (const Thing& thing : things)
        place(scene, fit(face.glyph(thing.code), thing.size), thing.x, thing.y);
    return scene;
}

// The puzzle's mask: a grid of 5 x 4 pieces with wavy edges, each of its own colour, the middle one
// of the bottom row opaque black (in place from the start). Written pixel for pixel: the colours must
// stay exact.
void write_puzzle_mask(int width, int height, const fs::path& target)
{
    constexpr int kColumns = 5, kRows = 4;
    Zest::ImageLib::Image mask;
    if (!mask.Create(width, height))
        throw std::runtime_error("the puzzle's mask cannot be made");
    const float column_width = float(width) / kColumns, row_height = float(height) / kRows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Smooth waves along the cuts, so every piece stays one area with tabs and notches.
            const float wx = float(x) + 10.0f * std::sin(float(y) / 13.0f + 0.9f);
            const float wy = float(y) + 10.0f * std::sin(float(x) / 15.0f + 1.3f);
            const int column = std::clamp(int(wx / column_width), 0, kColumns - 1);
            const int row = std::clamp(int(wy / row_height), 0, kRows - 1);
            const int piece = row * kColumns + column;
            std::uint32_t colour = 0xFF000000u;
            if (!(row == kRows - 1 && column == kColumns / 2)) {
                // Neighbours far apart on a wheel of hues.
                const float hue = float((piece * 7) % 20) / 20.0f * 6.0f;
                const float r = std::clamp(std::fabs(hue - 3.0f) - 1.0f, 0.0f, 1.0f);
                const float g = std::clamp(2.0f - std::fabs(hue - 2.0f), 0.0f, 1.0f);
                const float b = std::clamp(2.0f - std::fabs(hue - 4.0f), 0.0f, 1.0f);
                colour = 0xFF000000u | std::uint32_t(40 + r * 200) << 16 | std::uint32_t(40 + g * 200) << 8 |
                         std::uint32_t(40 + b * 200);
            }
            mask.GetBits()[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour;
        }
    // Where two waves cross, a pixel can be cut off from its piece: it joins the piece beside it.
    std::uint32_t* bits = mask.GetBits();
    const auto at = [&](int x, int y) -> std::uint32_t& { return bits[std::size_t(y) * std::size_t(width) + std::size_t(x)]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t own = at(x, y);
            const bool joined = (x > 0 && at(x - 1, y) == own) || (x + 1 < width && at(x + 1, y) == own) ||
                                (y > 0 && at(x, y - 1) == own) || (y + 1 < height && at(x, y + 1) == own);
            if (!joined)
                at(x, y) = x > 0 ? at(x - 1, y) : at(x + 1, y);
        }
    write_picture(target, mask);
}

// The back the pieces are laid on: the picture faded to a pale grey guide.
Canvas draw_puzzle_back(const Canvas& picture)
{
    Canvas back = picture;
    for (Rgba& p : back.pixels) {
        const float grey = 0.30f * p.r + 0.59f * p.g + 0.11f * p.b;
        const float pale = 0.55f + 0.25f * grey;
        p = {pale * 0.95f, pale * 0.92f, pale * 0.85f, 1.0f};
    }
    return back;
}

// The puzzle's screen: a wooden table.
Canvas draw_table(int width, int height)
{
    Canvas table(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int plank = y / 128;
            const float grain = 0.5f + 0.5f * std::sin(float(x) * 0.03f + float(plank) * 2.3f + std::sin(float(y) * 0.15f));
            const float seam = (y % 128) < 2 ? 0.6f : 1.0f;
            table.at(x, y) = {(0.40f + 0.08f * grain) * seam, (0.26f + 0.05f * grain) * seam,
                              (0.14f + 0.03f * grain) * seam, 1.0f};
        }
    return table;
}

} // namespace

void generate_minigame_images(const std::filesystem::path& demo)
{
    const EmojiFace face;
    const fs::path games = demo / "data" / "gui" / "minigames";

    // The sliding rows' fruit, each in its five states (frames in rows; mini_games.xml gives the
    // counts).
    const fs::path rows = games / "wobblix";
    make_folder(rows);
    const Fruit fruit[] = {{"apple", U'\U0001F34E'},
                           {"lemon", U'\U0001F34B'},
                           {"grapes", U'\U0001F347'},
                           {"orange", U'\U0001F34A'},
                           {"cherries", U'\U0001F352'}};
    const Canvas sparkle = sparkle_strip(8);
    const Canvas ring = ring_strip(8);
    for (const Fruit& kind : fruit) {
        const Canvas glyph = face.glyph(kind.code);
        const std::string id = kind.id;
        write_png(fruit_frame(glyph, 1.0f, 1.0f), rows / (id + "_normal0.png"));
        write_png(sparkle, rows / (id + "_normal1.png"));
        write_png(glow_strip(glyph, 6), rows / (id + "_active.png"));
        write_png(vanish_strip(glyph, 8), rows / (id + "_disappear.png"));
        write_png(ring, rows / (id + "_hint.png"));
    }
    // The host's progress bar: it slides into its slot at (320, 600) from the left as the rows are
    // consumed; the patch hides it left of the slot with the screen's own felt.
    Canvas rows_screen = draw_rows_screen(1024, 768);
    draw_progress_slot(rows_screen, 320, 600, 384, 20);
    write_png(rows_screen, games / "wobblix_screen.png");
    write_png(draw_progress(384, 20), games / "progress.png");
    write_png(draw_progress_patch(rows_screen, 320, 600, 384, 20), games / "progress_patch.png");

    // The jigsaw: its picture, the mask of its pieces, the back it is laid on, and the table.
    const fs::path puzzle = games / "puzzle";
    make_folder(puzzle);
    const Canvas picture = draw_puzzle_picture(face, 480, 360);
    write_png(picture, puzzle / "picture.png");
    write_puzzle_mask(480, 360, puzzle / "mask.png");
    write_png(draw_puzzle_back(picture), puzzle / "back.png");
    write_png(draw_table(1024, 768), games / "puzzle_screen.png");
}

void generate_emoji_images(const std::filesystem::path&, const std::filesystem::path& demo)
{
    const EmojiFace face;

    const fs::path cursors = demo / "data" / "gui" / "cursors";
    make_folder(cursors);
    write_png(draw_arrow(), cursors / "pointer.png");

    constexpr int kCursor = 40, kEmoji = 36;
    const EmojiCursor emoji_cursors[] = {
        {"candle", U'\U0001F56F', false, 1.0f},        {"match", U'\U0001F525', false, 1.0f},
        {"lock_open", U'\U0001F513', false, 1.0f},     {"lock", U'\U0001F512', false, 1.0f},
        {"magnify", U'\U0001F50D', false, 1.0f},       {"attach", U'\U0001F4CE', false, 1.0f},
        {"turn_on", U'\U0001F4A1', false, 1.0f},       {"turn_off", U'\U0001F4A1', true, 1.0f},
        {"ghost_inside", U'\U0001F47B', false, 1.0f},  {"ghost_outside", U'\U0001F47B', false, 0.5f},
        {"hand", U'\U0000270B', false, 1.0f},          {"dragging", U'\U0000270A', false, 1.0f},
    };
    for (const EmojiCursor& cursor : emoji_cursors) {
        Canvas picture = fit(face.glyph(cursor.code), kEmoji);
        if (cursor.dimmed)
            dim(picture);
        Canvas canvas(kCursor, kCursor);
        place(canvas, picture, kCursor / 2, kCursor / 2, cursor.opacity);
        write_png(canvas, cursors / (std::string(cursor.name) + ".png"));
    }

    // The loading picture: data/gui/screens/loading/animation1.png (eight frames in rows) and
    // animation2.png.
    const fs::path loading = demo / "data" / "gui" / "screens" / "loading";
    make_folder(loading);
    write_png(draw_magnifier_strip(face, 8, 128, 64), loading / "animation1.png");
    write_png(draw_scene_band(800, 120), loading / "animation2.png");

    const fs::path logos = demo / "data" / "logo";
    make_folder(logos);
    // The publisher: a fox on amber; the developer: an old key on deep blue. The main menu shows the
    // cards themselves (publisher_card.png, developer_card.png); the logo screen blits a logo at the
    // screen's top-left corner, so there each card sits in the middle of a clear picture of the
    // screen's size (1024 x 768).
    const Canvas publisher = draw_logo(face, U'\U0001F98A', {{0.98f, 0.80f, 0.42f, 1.0f}, {0.62f, 0.25f, 0.08f, 1.0f}});
    const Canvas developer = draw_logo(face, U'\U0001F5DD', {{0.36f, 0.55f, 0.86f, 1.0f}, {0.06f, 0.10f, 0.30f, 1.0f}});
    const auto on_screen = [](const Canvas& card) {
        Canvas screen(1024, 768);
        place(screen, card, screen.width / 2, screen.height / 2);
        return screen;
    };
    write_png(publisher, logos / "publisher_card.png");
    write_png(developer, logos / "developer_card.png");
    write_png(on_screen(publisher), logos / "publisher.png");
    write_png(on_screen(developer), logos / "developer.png");

    // The main menu: its title band and the brackets beside a hovered button.
    const fs::path backgrounds = demo / "data" / "gui" / "backgrounds";
    make_folder(backgrounds);
    write_png(draw_menu_title(face, 1024, 150), backgrounds / "menu-title.png");
    const fs::path buttons = demo / "data" / "gui" / "buttons";
    make_folder(buttons);
    write_png(draw_bracket(20, 52, false), buttons / "main-menu-bracket-left.png");
    write_png(draw_bracket(20, 52, true), buttons / "main-menu-bracket-right.png");
    // The campaign map's back button has the same brackets.
    write_png(draw_bracket(20, 52, false), buttons / "campaign-bracket-left.png");
    write_png(draw_bracket(20, 52, true), buttons / "campaign-bracket-right.png");

    // The talkers of the quest dialogs, each face on a round card.
    const fs::path talkers = demo / "data" / "gui" / "talkers";
    make_folder(talkers);
    write_png(draw_talker(face, U'\U0001F935', {{0.55f, 0.45f, 0.62f, 1.0f}, {0.20f, 0.14f, 0.26f, 1.0f}}),
              talkers / "butler.png");
    write_png(draw_talker(face, U'\U0001F9D1', {{0.52f, 0.66f, 0.50f, 1.0f}, {0.14f, 0.26f, 0.16f, 1.0f}}),
              talkers / "player.png");
    write_png(draw_talker(face, U'\U0001F4DC', {{0.80f, 0.66f, 0.42f, 1.0f}, {0.36f, 0.22f, 0.10f, 1.0f}}),
              talkers / "narrator.png");

    // The scenario action that opens the gallery: the letter over the whole screen.
    const fs::path scenes = demo / "data" / "gui" / "scenes";
    make_folder(scenes);
    write_png(draw_letter_scene(face, 1024, 768), scenes / "letter.png");
    // The scenario action that ends the campaign: the house with its garden over the whole screen, so
    // that nothing of the last room's closing picture shows under the farewell.
    write_png(draw_letter_scene(face, 1024, 768, U'\U0001F3E1'), scenes / "farewell.png");
}

void write_walk_figures(const std::filesystem::path& folder)
{
    const EmojiFace face;
    // The hero, a hedgehog, and a guard: their pictures' size is how near they come to a hedge.
    Canvas hero(28, 28);
    place(hero, fit(face.glyph(U'\U0001F994'), 27), 14, 14);
    write_png(hero, folder / "hero.png");
    Canvas guard(28, 28);
    place(guard, fit(face.glyph(U'\U0001F482'), 27), 14, 14);
    write_png(guard, folder / "enemy.png");

    // The vision fan: its apex at the bottom middle, its radius the picture's height, its top corners
    // on the rim; pale light fading outwards.
    constexpr int width = 240, height = 200;
    const float apex_x = width / 2.0f, apex_y = float(height);
    const float cos_half = std::sqrt(float(height * height) - apex_x * apex_x) / float(height);
    Canvas fan(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int hits = 0;
            float reach = 0.0f;
            for (int s = 0; s < 16; ++s) {
                const float dx = float(x) + (float(s % 4) + 0.5f) / 4.0f - apex_x;
                const float dy = apex_y - (float(y) + (float(s / 4) + 0.5f) / 4.0f);
                const float distance = std::sqrt(dx * dx + dy * dy);
                if (distance <= float(height) && distance > 0.0f && dy / distance >= cos_half) {
                    ++hits;
                    reach += distance / float(height);
                }
            }
            if (hits == 0)
                continue;
            const float a = (0.42f - 0.3f * reach / float(hits)) * float(hits) / 16.0f;
            fan.at(x, y) = {1.0f * a, 0.95f * a, 0.6f * a, a};
        }
    write_png(fan, folder / "vision_sector.png");

    // The walk editor's check button for a path's closing: an open box, and the box with a ring.
    for (const bool closed : {false, true}) {
        Canvas box(20, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool frame = x < 2 || y < 2 || x > 17 || y > 17;
                const float dx = float(x) - 9.5f, dy = float(y) - 9.5f;
                const float r = std::sqrt(dx * dx + dy * dy);
                if (frame)
                    box.at(x, y) = {1, 1, 1, 1};
                else if (closed && r > 3.5f && r < 6.0f)
                    box.at(x, y) = {1, 0.85f, 0.3f, 1};
                else
                    box.at(x, y) = {0.1f, 0.1f, 0.15f, 0.8f};
            }
        write_png(box, folder / (closed ? "path_closed.png" : "path_open.png"));
    }
}

void render_emoji(char32_t code, int size, Zest::ImageLib::Image& out)
{
    static const EmojiFace face;
    const Canvas picture = fit(face.glyph(code), size);
    if (!out.Create(picture.width, picture.height))
        throw std::runtime_error("an emoji picture cannot be made");
    std::uint32_t* bits = out.GetBits();
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const Rgba& p = picture.pixels[i];
        const float a = std::clamp(p.a, 0.0f, 1.0f);
        const float inverse = a > 0.0f ? 1.0f / a : 0.0f;
        bits[i] = std::uint32_t(to_byte(a)) << 24 | std::uint32_t(to_byte(p.r * inverse)) << 16 |
                  std::uint32_t(to_byte(p.g * inverse)) << 8 | to_byte(p.b * inverse);
    }
}

void write_object_emoji(const std::filesystem::path& demo, const std::string& file, char32_t code, bool mirror,
                        const Twin& twin)
{
    static const EmojiFace face;
    const fs::path objects = demo / "data" / "gui" / "objects";
    make_folder(objects);
    write_png(object_picture(face, code, mirror, twin), objects / file);
}

namespace {

// A comic panel: a sky-to-ground gradient of the scene's two colours, a soft light where the emoji
// stand, a thin inked frame; the emoji placed at their spots (x, y as fractions, size in pixels).
struct PanelEmoji {
    char32_t code;
    float x, y;
    int size;
};

Canvas draw_comic_panel(const EmojiFace& face, int width, int height, const Gradient& colours,
                        const std::vector<PanelEmoji>& emoji)
{
    Canvas panel(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float t = float(y) / float(height - 1);
            const float light = std::max(0.0f, 1.0f - std::hypot(x - width * 0.5f, y - height * 0.55f) / (width * 0.6f));
            const float grain = 0.02f * std::sin(float(x) * 0.31f + std::sin(float(y) * 0.17f) * 3.0f);
            const float r = colours.centre.r + (colours.rim.r - colours.centre.r) * t + 0.18f * light + grain;
            const float g = colours.centre.g + (colours.rim.g - colours.centre.g) * t + 0.15f * light + grain;
            const float b = colours.centre.b + (colours.rim.b - colours.centre.b) * t + 0.10f * light + grain;
            const bool ink = x < 5 || y < 5 || x >= width - 5 || y >= height - 5;
            const bool paper = !ink && (x < 9 || y < 9 || x >= width - 9 || y >= height - 9);
            if (ink)
                panel.at(x, y) = {0.08f, 0.06f, 0.05f, 1.0f};
            else if (paper)
                panel.at(x, y) = {0.96f, 0.92f, 0.82f, 1.0f};
            else
                panel.at(x, y) = {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), 1.0f};
        }
    for (const PanelEmoji& e : emoji) {
        Canvas glyph = fit(face.glyph(e.code), e.size);
        Canvas shadow = glyph;
        for (Rgba& p : shadow.pixels)
            p = {0.0f, 0.0f, 0.0f, p.a * 0.35f};
        const int cx = int(e.x * float(width)), cy = int(e.y * float(height));
        place(panel, shadow, cx + e.size / 16, cy + e.size / 12);
        place(panel, glyph, cx, cy);
    }
    return panel;
}

// What the won level shrinks into: a dark panelled wall with a gilded frame round the box
// (left, top, width, height), lit from above.
Canvas draw_frame_wall(int width, int height, int left, int top, int box_width, int box_height)
{
    Canvas wall(width, height);
    constexpr int frame = 22;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float light = std::max(0.0f, 1.0f - std::hypot(x - width * 0.5f, y - height * 0.3f) / (width * 0.75f));
            const float panel = (x % 128 < 3 || y % 192 < 3) ? 0.8f : 1.0f;
            Rgba colour{(0.16f + 0.20f * light) * panel, (0.10f + 0.12f * light) * panel,
                        (0.12f + 0.10f * light) * panel, 1.0f};
            const int dx = std::max({left - frame - x, x - (left + box_width + frame - 1), 0});
            const int dy = std::max({top - frame - y, y - (top + box_height + frame - 1), 0});
            const bool in_frame = dx == 0 && dy == 0;
            if (in_frame) {
                const int edge = std::min({x - (left - frame), (left + box_width + frame - 1) - x, y - (top - frame),
                                           (top + box_height + frame - 1) - y});
                const float bevel = 0.65f + 0.35f * std::sin(float(edge) / float(frame) * 3.14159f);
                colour = {0.86f * bevel, 0.66f * bevel, 0.24f * bevel, 1.0f};
            }
            wall.at(x, y) = colour;
        }
    return wall;
}

// The gallery's album page: warm paper with a soft vignette, the binding's shadow along the left
// edge, a ribbon bookmark on the right, and a dark mount round the picture's box.
Canvas draw_album_page(int width, int height, int left, int top, int box_width, int box_height)
{
    Canvas page(width, height);
    constexpr int mount = 16;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float vignette = 1.0f - 0.25f * std::hypot((x - width * 0.5f) / width, (y - height * 0.5f) / height);
            const float fibre = 0.015f * std::sin(float(x) * 0.9f + std::sin(float(y) * 0.23f) * 4.0f);
            const float binding = std::clamp(float(x) / 60.0f, 0.55f, 1.0f);
            const float shade = vignette * binding;
            Rgba colour{(0.93f + fibre) * shade, (0.86f + fibre) * shade, (0.70f + fibre) * shade, 1.0f};
            if (x >= width - 120 && x < width - 84 && y < 220 + (x - (width - 120)) % 18)
                colour = {0.62f, 0.12f, 0.14f, 1.0f};
            const bool in_mount = x >= left - mount && x < left + box_width + mount && y >= top - mount &&
                                  y < top + box_height + mount;
            if (in_mount)
                colour = {0.22f, 0.15f, 0.10f, 1.0f};
            page.at(x, y) = colour;
        }
    return page;
}

} // namespace

void generate_comics_images(const std::filesystem::path& demo)
{
    const EmojiFace face;
    constexpr int kWidth = 480, kHeight = 340;
    const Gradient night{{0.10f, 0.12f, 0.30f, 1.0f}, {0.22f, 0.16f, 0.20f, 1.0f}};
    const Gradient dusk{{0.55f, 0.36f, 0.42f, 1.0f}, {0.20f, 0.18f, 0.22f, 1.0f}};
    const Gradient hall{{0.40f, 0.28f, 0.18f, 1.0f}, {0.16f, 0.10f, 0.08f, 1.0f}};
    const Gradient cellar{{0.16f, 0.26f, 0.30f, 1.0f}, {0.08f, 0.10f, 0.12f, 1.0f}};
    const Gradient dawn{{0.80f, 0.62f, 0.40f, 1.0f}, {0.30f, 0.36f, 0.22f, 1.0f}};

    // The start: the old house at night, the letter with its key, the search begins.
    const fs::path start = demo / "data" / "gui" / "comics" / "start";
    make_folder(start);
    write_png(draw_comic_panel(face, kWidth, kHeight, night,
                               {{U'\U0001F315', 0.80f, 0.22f, 70}, {U'\U0001F3DA', 0.42f, 0.60f, 190},
                                {U'\U0001F987', 0.18f, 0.26f, 56}}),
              start / "image0.png");
    write_png(draw_comic_panel(face, kWidth, kHeight, dusk,
                               {{U'\U0001F48C', 0.36f, 0.55f, 170}, {U'\U0001F5DD', 0.74f, 0.60f, 110}}),
              start / "image1.png");
    write_png(draw_comic_panel(face, kWidth, kHeight, hall,
                               {{U'\U0001F56F', 0.20f, 0.55f, 100}, {U'\U0001F50D', 0.55f, 0.52f, 170},
                                {U'\U0001F6AA', 0.86f, 0.55f, 110}}),
              start / "image2.png");

    // After the pipes: the water runs again, and a hidden door opens.
    const fs::path c1 = demo / "data" / "gui" / "comics" / "c1";
    make_folder(c1);
    write_png(draw_comic_panel(face, kWidth, kHeight, cellar,
                               {{U'\U0001F527', 0.28f, 0.50f, 130}, {U'\U0001F4A7', 0.64f, 0.40f, 90},
                                {U'\U0001F4A7', 0.78f, 0.62f, 70}}),
              c1 / "image0.png");
    write_png(draw_comic_panel(face, kWidth, kHeight, dawn,
                               {{U'\U0001F6AA', 0.45f, 0.55f, 190}, {U'\U00002728', 0.75f, 0.30f, 80}}),
              c1 / "image1.png");

    // The won level's picture shrinks into the frame's box (menu/ScalingGameScreen/game_image_box_dst).
    const fs::path backgrounds = demo / "data" / "gui" / "backgrounds";
    make_folder(backgrounds);
    write_png(draw_frame_wall(1024, 768, 256, 120, 512, 384), backgrounds / "scaling.png");
    // The gallery's page, its picture box as menu/GalleryScreen/picture_box_dst gives it.
    write_png(draw_album_page(1024, 768, 192, 88, 640, 480), backgrounds / "gallery.png");
}

} // namespace seekscape::demo
