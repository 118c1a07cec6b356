// The pictures of the demo's combination lock, radio and pipe connection game, drawn procedurally
// (the painter's canvas, an emoji still life, is drawn with the emoji in DemoEmoji.cpp), and the
// table the mini-games' screens stand on (data/gui/minigames/table.png).
//
// data/gui/minigames/lock/: plate.png (a brass plate in the middle of the screen, transparent
// around it) and drum.png (8 frames of 96 x 128 in rows: an ivory cylinder whose grooves move down
// one eighth of their spacing per frame). data/gui/minigames/radio/background.png (a wooden cabinet
// with the two dark screens the waves are drawn on). data/gui/minigames/pipe/<kind>_0 .. _3.png (the
// piece turning a quarter turn clockwise from orientation 0 .. 3 over 8 frames of 92 x 92 in rows),
// <kind>_down.png (64 x 64), <kind>_up.png (76 x 76, the lifted piece with its shadow) and
// <kind>_activation.png (the water in its pipe) for the kinds straight, elbow and end.
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;

// Straight colour, 0..1 per channel.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

// Premultiplied colour, rows top down.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h)) {}
    Colour& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

    // The straight colour over the pixel, source over.
    void blend(int x, int y, const Colour& over)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || over.a <= 0.0f)
            return;
        Colour& under = at(x, y);
        const float keep = 1.0f - over.a;
        under = {over.r * over.a + under.r * keep, over.g * over.a + under.g * keep,
                 over.b * over.a + under.b * keep, over.a + under.a * keep};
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
        const Colour& p = canvas.pixels[i];
        const float a = std::clamp(p.a, 0.0f, 1.0f);
        const float inverse = a > 0.0f ? 1.0f / a : 0.0f;
        bits[i] = std::uint32_t(to_byte(a)) << 24 | std::uint32_t(to_byte(p.r * inverse)) << 16 |
                  std::uint32_t(to_byte(p.g * inverse)) << 8 | to_byte(p.b * inverse);
    }
    write_picture(target, image);
}

// A small fixed noise in -1..1 for a texture, the same on every run.
float grain(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFF) / 32767.5f - 1.0f;
}

// Whether (px, py) lies inside the rounded rectangle.
bool in_rounded(float px, float py, float left, float top, float right, float bottom, float radius)
{
    if (px < left || px >= right || py < top || py >= bottom)
        return false;
    const float cx = std::clamp(px, left + radius, right - radius);
    const float cy = std::clamp(py, top + radius, bottom - radius);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
}

// Paints every pixel whose 4 x 4 samples the shape covers, with the shape's colour at the pixel's
// centre and the covered share as extra alpha.
void paint(Canvas& canvas, int left, int top, int right, int bottom, const std::function<bool(float, float)>& inside,
           const std::function<Colour(float, float)>& colour)
{
    for (int y = std::max(0, top); y < std::min(canvas.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(canvas.width, right); ++x) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    covered += inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f);
            if (covered == 0)
                continue;
            Colour c = colour(float(x) + 0.5f, float(y) + 0.5f);
            c.a *= float(covered) / 16.0f;
            canvas.blend(x, y, c);
        }
}

// The table every demo mini-game stands on: dark oak planks, lighter in the middle.
Canvas draw_table()
{
    Canvas table(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const int plank = y / 96;
            const bool seam = y % 96 == 0;
            const float grain_line = 0.06f * std::sin(float(x) * 0.02f + float(plank) * 1.7f + 4.0f * std::sin(float(y) * 0.05f));
            const float dx = (float(x) - 512.0f) / 512.0f, dy = (float(y) - 384.0f) / 384.0f;
            const float light = (seam ? 0.55f : 1.0f) * (0.85f - 0.3f * (dx * dx + dy * dy) + grain_line +
                                                         0.03f * grain(x / 5, y));
            table.at(x, y) = {0.36f * light, 0.22f * light, 0.12f * light, 1.0f};
        }
    return table;
}

// ---- The combination lock ----

// A brushed brass plate with a bevel, four screws and a dark slot behind the rollers.
Canvas draw_lock_plate()
{
    Canvas plate(1024, 768);
    const float left = 262, top = 234, right = 762, bottom = 534;
    paint(
        plate, 262, 234, 762, 534, [&](float x, float y) { return in_rounded(x, y, left, top, right, bottom, 18); },
        [&](float x, float y) {
            const float edge = std::min({x - left, right - x, y - top, bottom - y});
            const float bevel = edge < 8 ? 0.25f * (1.0f - edge / 8.0f) * (y < (top + bottom) / 2 ? 1.0f : -1.0f) : 0.0f;
            const float brush = 0.03f * grain(int(x) / 7, int(y)) + 0.05f * std::sin(y * 0.21f);
            const float light = 0.92f + bevel + brush - 0.12f * (y - top) / (bottom - top);
            return Colour{0.80f * light, 0.62f * light, 0.28f * light, 1.0f};
        });
    // The slot the rollers turn in.
    paint(
        plate, 340, 300, 684, 468, [](float x, float y) { return in_rounded(x, y, 344, 304, 680, 464, 10); },
        [](float, float y) {
            const float shade = 0.12f + 0.08f * (y - 304) / 160.0f;
            return Colour{shade, shade * 0.8f, shade * 0.5f, 1.0f};
        });
    for (const float sx : {286.0f, 738.0f})
        for (const float sy : {258.0f, 510.0f})
            paint(
                plate, int(sx) - 9, int(sy) - 9, int(sx) + 10, int(sy) + 10,
                [=](float x, float y) { return (x - sx) * (x - sx) + (y - sy) * (y - sy) <= 64.0f; },
                [=](float x, float y) {
                    const bool slit = std::fabs((x - sx) - (y - sy)) < 1.2f;
                    const float light = slit ? 0.25f : 0.75f - 0.04f * (y - sy);
                    return Colour{0.70f * light, 0.60f * light, 0.40f * light, 1.0f};
                });
    return plate;
}

// The drum's frames: an ivory cylinder lit from the front, grooves every 16 pixels moving down by
// 2 pixels from frame to frame, darker towards the top and bottom where it turns away.
Canvas draw_lock_drum(int width, int frame, int frames)
{
    Canvas drum(width, frame * frames);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < frame; ++y)
            for (int x = 0; x < width; ++x) {
                const float v = (float(y) + 0.5f) / float(frame) * 2.0f - 1.0f;
                const float round = std::sqrt(std::max(0.0f, 1.0f - v * v * 0.85f));
                const int groove_at = (y + frame * 16 - f * 2) % 16;
                const float groove = groove_at == 0 ? 0.82f : groove_at == 1 ? 1.06f : 1.0f;
                const bool rim = x < 4 || x >= width - 4;
                const float light = round * groove * (rim ? 0.72f : 1.0f) + 0.02f * grain(x, y);
                drum.at(x, f * frame + y) = {0.96f * light, 0.91f * light, 0.78f * light, 1.0f};
            }
    return drum;
}

// ---- The radio ----

// A wooden cabinet with a speaker cloth, two knobs and the two screens the waves run on:
// (262, 224)-(762, 344) for the station and (262, 384)-(762, 504) for the player's; beside the
// knobs, inlaid, which mouse button lengthens the player's wave and which shortens it.
Canvas draw_radio_panel()
{
    Canvas panel(1024, 768);
    const float left = 212, top = 164, right = 812, bottom = 604;
    paint(
        panel, 212, 164, 812, 604, [&](float x, float y) { return in_rounded(x, y, left, top, right, bottom, 30); },
        [&](float x, float y) {
            const float ring = std::sin((x * 0.05f + 3.0f * std::sin(y * 0.013f)) * 2.1f);
            const float light = 0.85f + 0.08f * ring + 0.03f * grain(int(x) / 3, int(y)) -
                                0.15f * (y - top) / (bottom - top);
            return Colour{0.52f * light, 0.32f * light, 0.17f * light, 1.0f};
        });
    for (const float screen_top : {224.0f, 384.0f})
        paint(
            panel, 250, int(screen_top) - 12, 774, int(screen_top) + 133,
            [=](float x, float y) { return in_rounded(x, y, 250, screen_top - 12, 774, screen_top + 132, 14); },
            [=](float x, float y) {
                const bool inner = x >= 262 && x < 762 && y >= screen_top && y < screen_top + 120;
                if (!inner)
                    return Colour{0.78f, 0.66f, 0.42f, 1.0f};
                const bool grid = (int(x) - 262) % 50 == 0 || (int(y) - int(screen_top)) % 30 == 0;
                const float glow = 0.10f + 0.05f * std::cos((y - screen_top - 60) / 60.0f);
                return Colour{0.03f, glow + (grid ? 0.06f : 0.0f), 0.06f + (grid ? 0.04f : 0.0f), 1.0f};
            });
    // The speaker cloth under the screens and the two knobs beside it.
    paint(
        panel, 380, 524, 644, 588, [](float x, float y) { return in_rounded(x, y, 380, 524, 644, 588, 8); },
        [](float x, float y) {
            const bool weave = (int(x) + int(y)) % 4 < 2;
            const float light = weave ? 0.55f : 0.45f;
            return Colour{0.62f * light, 0.52f * light, 0.38f * light, 1.0f};
        });
    for (const float kx : {300.0f, 724.0f}) {
        const float ky = 556.0f;
        paint(
            panel, int(kx) - 26, int(ky) - 26, int(kx) + 27, int(ky) + 27,
            [=](float x, float y) { return (x - kx) * (x - kx) + (y - ky) * (y - ky) <= 24.0f * 24.0f; },
            [=](float x, float y) {
                const float angle = std::atan2(y - ky, x - kx);
                const float ridge = 0.06f * std::sin(angle * 18.0f);
                const float light = 0.8f - 0.012f * (y - ky) + ridge;
                return Colour{0.30f * light, 0.22f * light, 0.16f * light, 1.0f};
            });
    }
    // What the buttons do, in ivory inlay: beside the left knob a mouse with its left button lit and
    // a long wave (a click lengthens the player's wave), beside the right knob a mouse with its right
    // button lit and a short wave (a click shortens it).
    const Colour inlay{0.93f, 0.86f, 0.66f, 1.0f};
    const Colour lit{0.98f, 0.80f, 0.30f, 1.0f};
    for (const bool right_button : {false, true}) {
        const float mx = right_button ? 774.0f : 228.0f;  // the mouse's left edge
        const float my = 540.0f;
        paint(
            panel, int(mx) - 2, int(my) - 2, int(mx) + 25, int(my) + 35,
            [=](float x, float y) {
                const bool body = in_rounded(x, y, mx, my, mx + 22, my + 32, 10);
                const bool hollow = in_rounded(x, y, mx + 2, my + 2, mx + 20, my + 30, 8);
                const bool button = y < my + 13 && (right_button ? x >= mx + 12 : x < mx + 10);
                return body && (!hollow || (hollow && button) || (y >= my + 12 && y < my + 14) ||
                                (y < my + 13 && x >= mx + 10 && x < mx + 12));
            },
            [=](float x, float y) {
                const bool hollow = in_rounded(x, y, mx + 2, my + 2, mx + 20, my + 30, 8);
                const bool button = hollow && y < my + 12 && (right_button ? x >= mx + 12 : x < mx + 10);
                return button ? lit : inlay;
            });
        // The wave between the knob and the speaker cloth: one period when long, three when short.
        const float wx = right_button ? 650.0f : 332.0f;
        const float periods = right_button ? 3.0f : 1.0f;
        paint(
            panel, int(wx), 540, int(wx) + 44, 574,
            [=](float x, float y) {
                const float wave = 556.0f - 9.0f * std::sin((x - wx) / 44.0f * periods * 6.2831855f);
                return std::fabs(y - wave) <= 1.6f;
            },
            [=](float, float) { return inlay; });
    }
    return panel;
}

// ---- The pipe connection game ----

enum class PipeKind { straight, elbow, end };

// The colour of the piece at (u, v) in its own frame (a cell spans -0.5..0.5, y down), turned to
// orientation 0; alpha 0 outside it. water: only the water in the pipe.
Colour pipe_piece(PipeKind kind, float u, float v, bool water)
{
    constexpr float half = 0.14f;  // the pipe's half width
    // Across the pipe: 0 on its axis, 1 at its wall; above 1 outside it.
    float across = 2.0f;
    bool flange = false;
    switch (kind) {
    case PipeKind::straight:
        if (std::fabs(u) <= 0.5f)
            across = std::fabs(v) / half;
        flange = std::fabs(u) > 0.40f && std::fabs(v) <= half * 1.3f;
        break;
    case PipeKind::elbow: {
        const float d = std::hypot(u - 0.5f, v + 0.5f);
        if (u <= 0.5f && v >= -0.5f)
            across = std::fabs(d - 0.5f) / half;
        flange = (v < -0.40f || u > 0.40f) && std::fabs(d - 0.5f) <= half * 1.3f;
        break;
    }
    case PipeKind::end:
        if (v <= 0.0f && v >= -0.5f)
            across = std::fabs(u) / half;
        flange = v < -0.40f && std::fabs(u) <= half * 1.3f;
        break;
    }
    if (water) {
        if (across > 0.62f)
            return {};
        const float shine = 1.0f - 0.5f * across;
        return {0.22f * shine, 0.62f * shine, 1.0f * shine, 0.9f};
    }
    const bool valve = kind == PipeKind::end && u * u + v * v <= 0.2f * 0.2f;
    if (valve) {
        const float ring = std::hypot(u, v) / 0.2f;
        const bool spoke = std::fabs(u) < 0.03f || std::fabs(v) < 0.03f || ring > 0.78f;
        const float light = spoke ? 0.95f - 0.3f * ring : 0.35f;
        return {0.75f * light, 0.15f * light, 0.12f * light, 1.0f};
    }
    if (across <= 1.0f || flange) {
        const float round = flange ? 0.75f : 1.0f - 0.55f * across * across;
        return {0.86f * round, 0.50f * round, 0.28f * round, 1.0f};
    }
    // The tile: slate with a darker rim and four rivets.
    if (std::fabs(u) > 0.46f || std::fabs(v) > 0.46f)
        return {};
    const float rim = std::max(std::fabs(u), std::fabs(v)) > 0.42f ? 0.7f : 1.0f;
    const bool rivet = std::fabs(std::fabs(u) - 0.36f) < 0.04f && std::fabs(std::fabs(v) - 0.36f) < 0.04f;
    const float light = (rivet ? 1.3f : 1.0f) * rim * (0.95f - 0.15f * v);
    return {0.34f * light, 0.40f * light, 0.46f * light, 1.0f};
}

// The piece in a square picture of the size, scale pixels to the cell, turned clockwise by the
// angle about the picture's middle; with a shadow, a soft dark copy lies under it, moved down right.
Canvas draw_pipe(PipeKind kind, int size, float scale, float angle, bool water, bool shadow)
{
    Canvas picture(size, size);
    const float centre = float(size) / 2.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    const auto local = [&](float x, float y, float shift) {
        // Back from the turned picture to the piece's own frame.
        const float dx = (x - centre - shift) / scale, dy = (y - centre - shift) / scale;
        return std::pair<float, float>{dx * c + dy * s, -dx * s + dy * c};
    };
    if (shadow)
        paint(
            picture, 0, 0, size, size,
            [&](float x, float y) {
                const auto [u, v] = local(x, y, 4.0f);
                return pipe_piece(kind, u, v, false).a > 0.0f;
            },
            [](float, float) { return Colour{0.0f, 0.0f, 0.0f, 0.35f}; });
    paint(
        picture, 0, 0, size, size,
        [&](float x, float y) {
            const auto [u, v] = local(x, y, 0.0f);
            return pipe_piece(kind, u, v, water).a > 0.0f;
        },
        [&](float x, float y) {
            const auto [u, v] = local(x, y, 0.0f);
            Colour colour = pipe_piece(kind, u, v, water);
            // A pixel on the border takes the colour of the nearest covered sample's shape.
            if (colour.a == 0.0f)
                colour = {0.3f, 0.35f, 0.4f, 1.0f};
            return colour;
        });
    return picture;
}

// Frames stacked in rows.
Canvas strip_of(const std::vector<Canvas>& frames)
{
    Canvas strip(frames.front().width, frames.front().height * int(frames.size()));
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (int y = 0; y < frames[f].height; ++y)
            for (int x = 0; x < frames[f].width; ++x)
                strip.at(x, int(f) * frames[f].height + y) = frames[f].pixels[std::size_t(y) * std::size_t(frames[f].width) + std::size_t(x)];
    return strip;
}

} // namespace

void generate_mini_game_pictures(const std::filesystem::path& demo)
{
    const fs::path games = demo / "data" / "gui" / "minigames";
    make_folder(games);
    write_png(draw_table(), games / "table.png");

    const fs::path lock = games / "lock";
    make_folder(lock);
    write_png(draw_lock_plate(), lock / "plate.png");
    write_png(draw_lock_drum(96, 128, 8), lock / "drum.png");

    const fs::path radio = games / "radio";
    make_folder(radio);
    write_png(draw_radio_panel(), radio / "background.png");

    const fs::path pipe = games / "pipe";
    make_folder(pipe);
    constexpr int kCell = 64, kTurning = 92, kLifted = 76, kFrames = 8;
    const struct {
        const char* name;
        PipeKind kind;
    } kinds[] = {{"straight", PipeKind::straight}, {"elbow", PipeKind::elbow}, {"end", PipeKind::end}};
    for (const auto& [name, kind] : kinds) {
        const std::string base = name;
        for (int orientation = 0; orientation < 4; ++orientation) {
            std::vector<Canvas> frames;
            for (int f = 0; f < kFrames; ++f) {
                const float turned = (float(orientation) + float(f) / float(kFrames - 1)) * kPi / 2.0f;
                frames.push_back(draw_pipe(kind, kTurning, float(kCell), turned, false, false));
            }
            write_png(strip_of(frames), pipe / (base + "_" + std::to_string(orientation) + ".png"));
        }
        write_png(draw_pipe(kind, kCell, float(kCell), 0.0f, false, false), pipe / (base + "_down.png"));
        write_png(draw_pipe(kind, kLifted, float(kLifted - 8), 0.0f, false, true), pipe / (base + "_up.png"));
        write_png(draw_pipe(kind, kCell, float(kCell), 0.0f, true, false), pipe / (base + "_activation.png"));
    }
}

} // namespace seekscape::demo
