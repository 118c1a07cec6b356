// The demo's moving-pipes game (data/gui/minigames/pipe_move/): the pipe picture, its cutting mask and
// its marking mask, all three drawn from the one layout below so that they agree by construction;
// the board's background, the spark that runs along a joint, the spray's drop and the water switch.
//
// The pictures are 544 x 568, the board's top-left part of the screen. Every cell of the layout is
// a 96-pixel square: the cutting mask paints each used cell in a colour of its own (the start pure
// white, the finish pure black) and all else in a grey whose area the pipe picture leaves
// transparent. Where two cells' pipes meet, the marking mask holds a line two pixels thick across the
// border, one pixel in each cell, 20 pixels long across the pipe's 28.
#include "DemoGenerator.h"
#include "DemoFiles.h"
#include "DemoCaption.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fenwix/AnimationData.h"
#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

constexpr int kCell = 96;
constexpr int kBoardLeft = 80, kBoardTop = 200;
constexpr int kWidth = 544, kHeight = 568;
constexpr float kHalfPipe = 14.0f;
constexpr int kMarkHalf = 10;

// Sides a cell's pipe opens to.
enum Side : unsigned { up = 1, left = 2, down = 4, right = 8 };

enum class CellKind { pipe, start, finish };

struct LayoutCell {
    int column, row;
    unsigned sides;
    CellKind kind;
    std::uint32_t colour;  // its area's colour in the cutting mask
};

// A loop through two tees, entered from the start on the left and left at the bottom into the
// finish: two tees, two straights and two bends to place.
const std::array<LayoutCell, 8> kLayout = {{
    {0, 0, right, CellKind::start, 0xFFFFFFFFu},
    {1, 0, left | right | down, CellKind::pipe, 0xFFE04040u},
    {2, 0, left | right, CellKind::pipe, 0xFF40E040u},
    {3, 0, left | down, CellKind::pipe, 0xFF4040E0u},
    {1, 1, up | right, CellKind::pipe, 0xFFE0E040u},
    {2, 1, left | right, CellKind::pipe, 0xFF40E0E0u},
    {3, 1, up | left | down, CellKind::pipe, 0xFFE040E0u},
    {3, 2, up, CellKind::finish, 0xFF000000u},
}};
constexpr std::uint32_t kBackgroundArea = 0xFF808080u;

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

std::uint32_t to_word(const Rgba& c)
{
    const auto byte = [](float v) { return std::uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Straight colour over the word, source over.
std::uint32_t over(std::uint32_t under, const Rgba& top)
{
    const float ua = float(under >> 24) / 255.0f;
    const Rgba u{float(under >> 16 & 0xFF) / 255.0f, float(under >> 8 & 0xFF) / 255.0f, float(under & 0xFF) / 255.0f, ua};
    const float a = top.a + ua * (1.0f - top.a);
    if (a <= 0.0f)
        return 0;
    const auto mix = [&](float t, float b) { return (t * top.a + b * ua * (1.0f - top.a)) / a; };
    return to_word({mix(top.r, u.r), mix(top.g, u.g), mix(top.b, u.b), a});
}

struct Pixels {
    int width, height;
    std::vector<std::uint32_t> words;
    Pixels(int w, int h, std::uint32_t fill = 0) : width(w), height(h), words(std::size_t(w) * std::size_t(h), fill) {}
    std::uint32_t& at(int x, int y) { return words[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    void blend(int x, int y, const Rgba& c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height && c.a > 0.0f)
            at(x, y) = over(at(x, y), c);
    }
};

void write_png(const Pixels& pixels, const fs::path& target)
{
    Zest::ImageLib::Image image;
    if (!image.Create(pixels.width, pixels.height))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    std::copy(pixels.words.begin(), pixels.words.end(), image.GetBits());
    write_picture(target, image);
}

// A small fixed noise in -1..1, the same on every run.
float grain(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFF) / 32767.5f - 1.0f;
}

float segment_distance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The pipe's colour at a point of its cell, (u, v) from the cell's top-left corner in pixels; alpha 0
// off the pipe. A bend is a quarter circle about the corner between its two sides; other pieces run
// straight from the middle to each open side.
Rgba pipe_colour(const LayoutCell& cell, float u, float v)
{
    const float mid = kCell / 2.0f;
    const unsigned s = cell.sides;
    const bool bend = cell.kind == CellKind::pipe && (s == (up | right) || s == (up | left) || s == (down | right) ||
                                                     s == (down | left));
    float across = 1e9f;
    if (bend) {
        const float cx = (s & right) ? float(kCell) : 0.0f, cy = (s & down) ? float(kCell) : 0.0f;
        across = std::fabs(std::hypot(u - cx, v - cy) - mid);
    } else {
        const float ends[4][2] = {{mid, 0}, {0, mid}, {mid, float(kCell)}, {float(kCell), mid}};
        for (unsigned side = 0; side < 4; ++side)
            if (s & (1u << side))
                across = std::min(across, segment_distance(u, v, mid, mid, ends[side][0], ends[side][1]));
    }
    // The flanges: a wider collar within 7 pixels of every open side.
    bool flange = false;
    if ((s & up) && v < 7 && std::fabs(u - mid) <= kHalfPipe + 4)
        flange = true;
    if ((s & down) && v > kCell - 7 && std::fabs(u - mid) <= kHalfPipe + 4)
        flange = true;
    if ((s & left) && u < 7 && std::fabs(v - mid) <= kHalfPipe + 4)
        flange = true;
    if ((s & right) && u > kCell - 7 && std::fabs(v - mid) <= kHalfPipe + 4)
        flange = true;

    Rgba colour;
    const float cover = std::clamp(kHalfPipe + 0.5f - across, 0.0f, 1.0f);
    if (flange) {
        const float light = 0.72f + 0.05f * grain(int(u), int(v));
        colour = {0.78f * light, 0.62f * light, 0.30f * light, 1.0f};
    } else if (cover > 0.0f) {
        const float t = std::min(1.0f, across / kHalfPipe);
        const float round = 1.0f - 0.6f * t * t;
        const float shine = std::max(0.0f, 1.0f - std::fabs(t - 0.35f) * 6.0f) * 0.35f;
        colour = {std::min(1.0f, 0.84f * round + shine), std::min(1.0f, 0.48f * round + shine),
                  std::min(1.0f, 0.26f * round + shine), cover};
    }
    // The start's tap: a red wheel with four spokes; the finish's drain: a dark iron grate.
    const float r = std::hypot(u - mid, v - mid);
    if (cell.kind == CellKind::start && r <= 30.0f) {
        const bool spoke = std::fabs(u - mid) < 3.0f || std::fabs(v - mid) < 3.0f || r > 24.0f || r < 6.0f;
        if (spoke) {
            const float light = 0.95f - 0.012f * (v - mid);
            colour = {0.80f * light, 0.16f * light, 0.12f * light, std::clamp(30.5f - r, 0.0f, 1.0f)};
        }
    }
    if (cell.kind == CellKind::finish && r <= 34.0f) {
        const bool bar = int(u) % 8 < 3 && r < 27.0f;
        const float light = r > 27.0f ? 0.55f : bar ? 0.42f : 0.12f;
        colour = {0.36f * light + 0.05f, 0.38f * light + 0.05f, 0.42f * light + 0.06f, std::clamp(34.5f - r, 0.0f, 1.0f)};
    }
    return colour;
}

void draw_layout(Pixels& picture, Pixels& cutting, Pixels& marking)
{
    for (const LayoutCell& cell : kLayout) {
        const int left_x = kBoardLeft + cell.column * kCell, top_y = kBoardTop + cell.row * kCell;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                cutting.at(left_x + x, top_y + y) = cell.colour;
                // Four samples a pixel, for smooth edges.
                Rgba sum;
                for (int sample = 0; sample < 4; ++sample) {
                    const Rgba c = pipe_colour(cell, float(x) + 0.25f + 0.5f * float(sample % 2),
                                               float(y) + 0.25f + 0.5f * float(sample / 2));
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
                if (sum.a > 0.0f)
                    picture.at(left_x + x, top_y + y) = to_word({sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / 4.0f});
            }
        // Every joint once, from the cell on its left or above.
        const std::uint32_t hue = 0xFF000000u | (0x3F1F7Fu * std::uint32_t(cell.column * 4 + cell.row + 1) & 0xFFFFFFu);
        if (cell.sides & right) {
            const int border = left_x + kCell, middle = top_y + kCell / 2;
            for (int y = middle - kMarkHalf; y < middle + kMarkHalf; ++y)
                marking.at(border - 1, y) = marking.at(border, y) = hue;
        }
        if (cell.sides & down) {
            const int border = top_y + kCell, middle = left_x + kCell / 2;
            for (int x = middle - kMarkHalf; x < middle + kMarkHalf; ++x)
                marking.at(x, border - 1) = marking.at(x, border) = hue | 0x00800000u;
        }
    }
}

// The screen behind the board: the oak table, the slate board with its rivets, and the tray on the
// right where the loose pieces lie.
Pixels draw_background()
{
    Pixels back(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const int plank = y / 96;
            const float grain_line = 0.06f * std::sin(float(x) * 0.02f + float(plank) * 1.7f + 4.0f * std::sin(float(y) * 0.05f));
            const float light = (y % 96 == 0 ? 0.55f : 1.0f) * (0.8f + grain_line + 0.03f * grain(x / 5, y));
            back.at(x, y) = to_word({0.36f * light, 0.22f * light, 0.12f * light, 1.0f});
        }
    const auto panel = [&](int x0, int y0, int x1, int y1, Rgba base, bool rivets) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Lit from the top left: the top and left rims light, the others dark.
                const int lit = std::min(x - x0, y - y0), shaded = std::min(x1 - 1 - x, y1 - 1 - y);
                const int edge = std::min(lit, shaded);
                const float bevel = edge < 6 ? (lit <= shaded ? 0.25f : -0.25f) * (1.0f - float(edge) / 6.0f) : 0.0f;
                const float light = 1.0f + bevel + 0.05f * grain(x / 2, y / 2);
                back.at(x, y) = to_word({base.r * light, base.g * light, base.b * light, 1.0f});
            }
        if (!rivets)
            return;
        for (const int rx : {x0 + 14, x1 - 15})
            for (const int ry : {y0 + 14, y1 - 15})
                for (int y = ry - 5; y <= ry + 5; ++y)
                    for (int x = rx - 5; x <= rx + 5; ++x) {
                        const float r = std::hypot(float(x - rx), float(y - ry));
                        if (r <= 5.0f)
                            back.blend(x, y, {0.75f - 0.06f * float(y - ry), 0.72f - 0.06f * float(y - ry), 0.66f, 1.0f});
                    }
    };
    // The board under the cells, a little wider than them.
    panel(kBoardLeft - 32, kBoardTop - 32, kBoardLeft + 4 * kCell + 32, kBoardTop + 3 * kCell + 32, {0.28f, 0.32f, 0.36f, 1}, true);
    // Faint chalk lines of the cells, so that the grid shows where pieces go.
    for (int c = 0; c <= 4; ++c)
        for (int y = kBoardTop; y <= kBoardTop + 3 * kCell; ++y)
            back.blend(std::min(kBoardLeft + c * kCell, 1023), y, {0.85f, 0.88f, 0.9f, 0.12f});
    for (int r = 0; r <= 3; ++r)
        for (int x = kBoardLeft; x <= kBoardLeft + 4 * kCell; ++x)
            back.blend(x, kBoardTop + r * kCell, {0.85f, 0.88f, 0.9f, 0.12f});
    // The tray of the loose pieces.
    panel(544, 120, 996, 712, {0.42f, 0.30f, 0.18f, 1}, false);
    panel(556, 132, 984, 700, {0.30f, 0.21f, 0.12f, 1}, false);
    return back;
}

// Frames stacked in rows and the frame file that lists them in order. The game loads these strips
// without a frame count, so a spray drop is centred on the whole strip; each frame is therefore
// listed in the middle of a full frame the strip's size, which centres the spark the same way.
void write_strip(const std::vector<Pixels>& frames, const fs::path& folder, const std::string& name)
{
    const int cel_w = frames.front().width, cel_h = frames.front().height;
    const int count = int(frames.size());
    Pixels strip(cel_w, cel_h * count);
    std::vector<velko::fenwix::AnimationFrame> table;
    for (int f = 0; f < count; ++f) {
        for (int y = 0; y < cel_h; ++y)
            for (int x = 0; x < cel_w; ++x)
                strip.at(x, f * cel_h + y) = frames[std::size_t(f)].words[std::size_t(y) * std::size_t(cel_w) + std::size_t(x)];
        table.push_back({0, (count - 1) * cel_h / 2, 0, f * cel_h, cel_w, (f + 1) * cel_h});
    }
    write_png(strip, folder / (name + ".png"));
    write_bytes(folder / (name + "_anim.dat"), velko::fenwix::anim_file_bytes(table, {cel_w, cel_h * count}));
}

// The spark: a white-hot star with yellow rays that turn and pulse over the frames.
std::vector<Pixels> draw_spark(int size, int count)
{
    std::vector<Pixels> frames;
    const float c = float(size) / 2.0f;
    for (int f = 0; f < count; ++f) {
        Pixels frame(size, size);
        const float turn = float(f) * 0.35f, pulse = 0.75f + 0.25f * std::sin(float(f) * 1.6f);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
                const float r = std::hypot(dx, dy) / c, angle = std::atan2(dy, dx) + turn;
                const float rays = std::pow(std::fabs(std::cos(angle * 3.0f)), 12.0f) * (1.0f - r) * 1.6f;
                const float core = std::max(0.0f, 1.0f - r / (0.35f * pulse));
                const float a = std::clamp(core + rays * pulse, 0.0f, 1.0f);
                if (a > 0.0f)
                    frame.at(x, y) = to_word({1.0f, std::min(1.0f, 0.8f + 0.2f * core), std::min(1.0f, 0.3f + 0.7f * core), a});
            }
        frames.push_back(frame);
    }
    return frames;
}

// The spray's drop: a blue drop that grows a little and fades out over the frames.
std::vector<Pixels> draw_drop(int size, int count)
{
    std::vector<Pixels> frames;
    const float c = float(size) / 2.0f;
    for (int f = 0; f < count; ++f) {
        Pixels frame(size, size);
        const float radius = c * (0.45f + 0.45f * float(f) / float(count - 1));
        const float fade = 1.0f - 0.8f * float(f) / float(count - 1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
                const float r = std::hypot(dx, dy);
                const float a = std::clamp(radius + 0.5f - r, 0.0f, 1.0f) * fade * 0.85f;
                if (a <= 0.0f)
                    continue;
                const float shine = std::max(0.0f, 1.0f - std::hypot(dx + radius * 0.35f, dy + radius * 0.35f) / (radius * 0.5f));
                frame.at(x, y) = to_word({0.35f + 0.6f * shine, 0.62f + 0.38f * shine, 1.0f, a});
            }
        frames.push_back(frame);
    }
    return frames;
}

// The water switch, 112 x 112: a brass plate with the tap's red wheel; hovered a little lighter;
// switched on, the wheel turned an eighth and a blue jet below it.
Pixels draw_switch(bool on, bool hovered)
{
    constexpr int kSize = 112;
    Pixels picture(kSize, kSize);
    const float c = kSize / 2.0f, lift = hovered ? 1.15f : 1.0f;
    const float turn = on ? 0.785f : 0.0f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            const float r = std::hypot(dx, dy);
            if (r <= 54.0f) {
                const float light = lift * (0.9f - 0.004f * dy + 0.03f * grain(x, y / 3));
                picture.blend(x, y, {0.80f * light, 0.62f * light, 0.28f * light, std::clamp(54.5f - r, 0.0f, 1.0f)});
            }
            const float a = std::atan2(dy, dx) - turn;
            const float along = r * std::cos(a - std::round(a / 1.5708f) * 1.5708f);
            const float side = r * std::sin(a - std::round(a / 1.5708f) * 1.5708f);
            const bool spoke = std::fabs(side) < 3.5f && along < 34.0f;
            const bool rim = r > 30.0f && r < 38.0f, hub = r < 8.0f;
            if (spoke || rim || hub) {
                const float light = lift * (0.95f - 0.008f * dy);
                picture.blend(x, y, {0.80f * light, 0.14f * light, 0.10f * light, 1.0f});
            }
            if (on && std::fabs(dx) < 5.0f - 0.05f * dy && dy > 40.0f)
                picture.blend(x, y, {0.3f, 0.6f, 1.0f, 0.9f});
        }
    return picture;
}

} // namespace

void generate_pipe_move_images(const std::filesystem::path& demo)
{
    const fs::path folder = demo / "data" / "gui" / "minigames" / "pipe_move";
    make_folder(folder);
    Pixels picture(kWidth, kHeight), cutting(kWidth, kHeight, kBackgroundArea), marking(kWidth, kHeight);
    draw_layout(picture, cutting, marking);
    write_png(picture, folder / "pipes.png");
    write_png(cutting, folder / "cutting_mask.png");
    write_png(marking, folder / "marking_mask.png");
    write_png(draw_background(), folder / "background.png");
    // The game itself tells nothing: the line along the bottom, under the box of loose pipes and
    // clear of the counts the game writes at the top left, says how to play.
    caption_picture(folder / "background.png",
                    "Drag the loose pipes onto the board to join both ends, then turn the water on.", 512, 741, 17);
    write_strip(draw_spark(48, 8), folder, "spark");
    write_strip(draw_drop(16, 6), folder, "drop");
    write_png(draw_switch(false, false), folder / "water_off.png");
    write_png(draw_switch(false, true), folder / "water_off_hovered.png");
    write_png(draw_switch(true, false), folder / "water_on.png");
    write_png(draw_switch(true, true), folder / "water_on_hovered.png");
}

} // namespace seekscape::demo
