// The board recovery of the demo: a circuit board whose traces are broken, drawn from
// input/minigames/board_recovery_demo.layout.txt into data/gui/minigames/board_recovery/:
// background.png (the bench, the board, its parts and the broken traces), line<i>.png (trace i
// repaired: a bright copper core in a soft glow that the brush may cover, over the whole screen, so
// that the game draws it at (0, 0)) and pad-normal, -selected, -active and -complete.png (the 48 x 48
// pads at the traces' ends). The pads' places in mini_games.xml must be the layout's ends less 24.
#include "DemoGenerator.h"
#include "DemoInputText.h"
#include "DemoFiles.h"
#include "DemoCaption.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

// The board and every line picture are drawn at the game screen's size, 1024 x 768.
constexpr int screen_width = 1024;
constexpr int screen_height = 768;
// Pad pictures are 48 x 48; check_settings expects the pads' places in the settings to be the
// trace ends less half of this, 24.
constexpr int pad_size = 48;
// The copper's half width, and how far its glow reaches from the trace and from a pad's middle: the
// brush (24 across) keeps 12 pixels of room either side of the trace, and covers a whole pad.
constexpr float core_half_width = 5.0f;
// check_settings requires half the brush to fit within glow_reach - core_half_width = 19, so a
// brush up to 38 across passes.
constexpr float glow_reach = 24.0f;
// Around each end the glow fades from full at the end point to none 48 pixels away.
constexpr float pad_glow_reach = 48.0f;
// The board on the bench.
constexpr float board_left = 110.0f, board_top = 110.0f, board_right = 914.0f, board_bottom = 690.0f;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

using Trace = std::vector<Point>;

// Straight colour, 0..1.
struct Colour {
    // Defaults to opaque black; Picture's own constructor fills with a transparent colour instead.
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// Pixels in a flat vector, row y starting at y * width; at writes directly, blend composites,
// write packs and saves.
class Picture {
public:
    // Transparent.
    Picture(int width, int height)
        : m_width(width), m_height(height), m_pixels(std::size_t(width) * height, Colour{0.0f, 0.0f, 0.0f, 0.0f})
    {
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    // No bounds check; blend does the checking for the drawing functions.
    Colour& at(int x, int y) { return m_pixels[std::size_t(y) * m_width + x]; }

    // Source over, straight colours.
    void blend(int x, int y, const Colour& over)
    {
        // Points off the picture and fully transparent sources are skipped; the source alpha is
        // not clamped here.
        if (x < 0 || y < 0 || x >= m_width || y >= m_height || over.a <= 0.0f)
            return;
        Colour& under = at(x, y);
        // Source-over alpha: 0.5 over 0.5 gives 0.75.
        const float a = over.a + under.a * (1.0f - over.a);
        if (a <= 0.0f)
            return;
        // Premultiplied sum of the two colours divided by the new alpha gives straight colour
        // again.
        const auto mix = [&](float o, float u) { return (o * over.a + u * under.a * (1.0f - over.a)) / a; };
        under = {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), a};
    }

    void write(const fs::path& target) const
    {
        Zest::ImageLib::Image image;
        if (!image.Create(m_width, m_height))
            throw std::runtime_error(target.string() + ": the picture cannot be made");
        // Rounds to the nearest byte and clamps to 0..255.
        const auto byte = [](float v) { return std::uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
        std::uint32_t* bits = image.GetBits();
        for (std::size_t i = 0; i < m_pixels.size(); ++i) {
            const Colour& p = m_pixels[i];
            // Alpha in the top byte, then red, green and blue, in the pixel vector's order.
            bits[i] = byte(p.a) << 24 | byte(p.r) << 16 | byte(p.g) << 8 | byte(p.b);
        }
        write_picture(target, image);
    }

private:
    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
};

// A small fixed noise in -1..1, the same on every run.
float grain(int x, int y)
{
    // Integer hash of the pixel's coordinates, so the noise is the same on every run and needs no
    // state.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 16 bits over 32767.5, less 1, span -1..1: 0 gives -1 and 65535 gives 1.
    return float(h & 0xFFFF) / 32767.5f - 1.0f;
}

float segment_distance(Point p, Point a, Point b)
{
    // v is the segment and w the point from its start; t is the point's projection as a fraction
    // of v.
    const float vx = b.x - a.x, vy = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
    const float vv = vx * vx + vy * vy;
    // A zero-length segment gives t = 0, so the distance is to its start; t is clamped so points
    // past an end measure to that end.
    const float t = vv > 0.0f ? std::clamp((vx * wx + vy * wy) / vv, 0.0f, 1.0f) : 0.0f;
    const float dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

float trace_distance(Point p, const Trace& trace)
{
    // With fewer than two points no segment exists and 1e9 is returned, a distance past every
    // reach this file tests.
    float nearest = 1e9f;
    for (std::size_t i = 1; i < trace.size(); ++i)
        nearest = std::min(nearest, segment_distance(p, trace[i - 1], trace[i]));
    return nearest;
}

// How far along the trace the point nearest to p lies, in pixels.
float trace_position(Point p, const Trace& trace)
{
    // along sums the lengths of segments already passed; best is along plus the part of the
    // nearest segment up to the foot point.
    float nearest = 1e9f, along = 0.0f, best = 0.0f;
    for (std::size_t i = 1; i < trace.size(); ++i) {
        const Point a = trace[i - 1], b = trace[i];
        const float vx = b.x - a.x, vy = b.y - a.y;
        const float length = std::sqrt(vx * vx + vy * vy);
        // For trace (0,0), (10,0), (10,10) and p = (12,5), the second segment is nearest at
        // distance 2 with t = 0.5, giving 10 + 5 = 15.
        const float t = length > 0.0f ? std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / (length * length), 0.0f, 1.0f)
                                      : 0.0f;
        const float d = segment_distance(p, a, b);
        // Strict less than: on a tie the earlier segment's position is kept.
        if (d < nearest) {
            nearest = d;
            best = along + t * length;
        }
        along += length;
    }
    return best;
}

float distance(Point a, Point b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Coverage of a shape given by its signed distance (negative inside), over about a pixel.
float coverage(float signed_distance)
{
    // A signed distance of -0.5 gives full coverage, 0 gives 0.5 and 0.5 gives none, a one-pixel
    // soft edge.
    return std::clamp(0.5f - signed_distance, 0.0f, 1.0f);
}

std::vector<Trace> read_layout(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    std::vector<Trace> traces;
    std::string text;
    // Lines are counted from 1 so that error messages name the file's own line numbers.
    for (int number = 1; std::getline(in, text); ++number) {
        std::istringstream fields(text);
        std::vector<std::string> tokens;
        for (std::string token; fields >> token;)
            tokens.push_back(token);
        // Whitespace splitting never yields an empty token, so tokens[0][0] exists; blank lines
        // and lines whose first token starts with # are skipped.
        if (tokens.empty() || tokens[0][0] == '#')
            continue;
        if (tokens[0] != "line")
            fail_at(file, number, "\"" + tokens[0] + "\" is not a line");
        // A trace needs its keyword and two points at least, so every trace has a distinct front
        // and back for its pads.
        if (tokens.size() < 3)
            fail_at(file, number, "a line is \"line <x>;<y> <x>;<y> ...\", two points at least");
        Trace trace;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            // Splits at the first semicolon; the text before it is x and the text after it is y.
            const std::size_t semicolon = tokens[i].find(';');
            if (semicolon == std::string::npos)
                fail_at(file, number, "\"" + tokens[i] + "\" is not a point \"x;y\"");
            trace.push_back({parse_number(file, number, tokens[i].substr(0, semicolon)),
                             parse_number(file, number, tokens[i].substr(semicolon + 1))});
        }
        traces.push_back(std::move(trace));
    }
    // A layout without any line is refused, since the game would have no trace to repair.
    if (traces.empty())
        throw std::runtime_error(file.string() + ": no lines");
    return traces;
}

// The game's node must place the pads where the layout's traces end, and give the brush the glow's
// room.
void check_settings(const fs::path& settings_file, const std::vector<Trace>& traces)
{
    velko::XmlTree tree;
    if (!tree.load(settings_file.string().c_str()))
        throw std::runtime_error(settings_file.string() + ": cannot be read");
    const std::string node = "mini_games/board_recovery_demo";
    // A missing brush_size reads as 0 and fails the test; the negated comparison also refuses NaN.
    const float brush = tree.value_float((node + "/@brush_size").c_str(), 0.0f);
    // Example: brush 38 gives 19, which equals 24 - 5 and passes; brush 40 gives 20 and fails.
    if (!(brush > 0.0f) || brush * 0.5f > glow_reach - core_half_width)
        throw std::runtime_error(settings_file.string() + ": " + node + "/@brush_size must be above 0 and fit the glow");
    // Runs one past the last trace: lines line0..line(n-1) must exist, and line n must not, so the
    // settings and the layout hold the same count.
    for (std::size_t i = 0; i <= traces.size(); ++i) {
        const std::string line = node + "/lines/line" + std::to_string(i);
        // A line counts as present only when both its end positions exist.
        const bool present = tree.exists(line + "/@end0_position") && tree.exists(line + "/@end1_position");
        if (i == traces.size()) {
            if (present)
                throw std::runtime_error(settings_file.string() + ": " + line + " is not in the layout");
            break;
        }
        if (!present)
            throw std::runtime_error(settings_file.string() + ": " + line + " is missing");
        const Point ends[] = {traces[i].front(), traces[i].back()};
        for (int end = 0; end < 2; ++end) {
            const std::string key = line + "/@end" + std::to_string(end) + "_position";
            const std::pair<int, int> at = velko::parse_int_pair(tree.value_string(key.c_str()));
            // int() truncates, so an end at (300.7, 200) needs the pad at (276, 176); anything
            // else throws.
            if (at.first != int(ends[end].x) - pad_size / 2 || at.second != int(ends[end].y) - pad_size / 2)
                throw std::runtime_error(settings_file.string() + ": " + key + " is not the layout's end less " +
                                         std::to_string(pad_size / 2));
        }
    }
}

// ---- The background ----

void draw_bench(Picture& picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Brightness falls from 0.75 at the screen's middle to 0.25 at its corners, where dx
            // and dy are both 1, plus grain in 3 x 3 blocks.
            const float dx = (float(x) - 512.0f) / 512.0f, dy = (float(y) - 384.0f) / 384.0f;
            const float light = 0.75f - 0.25f * (dx * dx + dy * dy) + 0.04f * grain(x / 3, y / 3);
            // A dark blue cutting mat with a faint grid.
            const bool grid = x % 48 == 0 || y % 48 == 0;
            const float g = grid ? 1.25f : 1.0f;
            picture.at(x, y) = {0.10f * light * g, 0.13f * light * g, 0.18f * light * g, 1.0f};
        }
}

bool in_board(float x, float y, float inset = 0.0f)
{
    // The inset shrinks both the rectangle and the corner radius, so the inner outline stays
    // concentric with the outer one.
    const float radius = 18.0f - inset;
    const float l = board_left + inset, t = board_top + inset, r = board_right - inset, b = board_bottom - inset;
    if (x < l || x >= r || y < t || y >= b)
        return false;
    // Clamping the point to the rectangle shrunk by the radius and measuring back to it tests the
    // rounded corners; inside the straight edges the distance is 0.
    const float cx = std::clamp(x, l + radius, r - radius), cy = std::clamp(y, t + radius, b - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

void draw_board(Picture& picture)
{
    // Its shadow on the mat, then the green board with a lighter rim.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // The shadow is where the pixel lies off the board but the point 8 left and 10 up lies
            // on it, so it falls to the lower right.
            if (!in_board(fx, fy) && in_board(fx - 8.0f, fy - 10.0f))
                picture.blend(x, y, {0.0f, 0.0f, 0.0f, 0.45f});
            if (!in_board(fx, fy))
                continue;
            // Pixels within 4 of the board's edge are lit 0.18 more, forming the rim.
            const float rim = in_board(fx, fy, 4.0f) ? 0.0f : 0.18f;
            const float weave = 0.025f * std::sin(fx * 0.9f) * std::sin(fy * 0.9f) + 0.03f * grain(x, y);
            // The board darkens by up to 0.10 from top to bottom.
            const float light = 0.92f + weave + rim - 0.10f * (fy - board_top) / (board_bottom - board_top);
            picture.at(x, y) = {0.06f * light, 0.34f * light, 0.17f * light, 1.0f};
        }
    // Mounting holes in the corners.
    for (const float hx : {board_left + 26.0f, board_right - 26.0f})
        for (const float hy : {board_top + 26.0f, board_bottom - 26.0f})
            for (int y = int(hy) - 14; y <= int(hy) + 14; ++y)
                for (int x = int(hx) - 14; x <= int(hx) + 14; ++x) {
                    const float d = distance({float(x) + 0.5f, float(y) + 0.5f}, {hx, hy});
                    picture.blend(x, y, {0.80f, 0.80f, 0.76f, coverage(d - 12.0f)});
                    picture.blend(x, y, {0.05f, 0.06f, 0.07f, coverage(d - 6.0f)});
                }
}

void fill_rect(Picture& picture, float left, float top, float right, float bottom, const Colour& colour)
{
    // Only blend clips; each edge pixel gets the fraction of it the rectangle covers, in x times
    // in y.
    for (int y = int(top); y < int(std::ceil(bottom)); ++y)
        for (int x = int(left); x < int(std::ceil(right)); ++x) {
            const float cx = std::min(float(x) + 1.0f, right) - std::max(float(x), left);
            const float cy = std::min(float(y) + 1.0f, bottom) - std::max(float(y), top);
            // Pixels the rectangle does not reach at all are skipped.
            if (cx > 0.0f && cy > 0.0f)
                picture.blend(x, y, {colour.r, colour.g, colour.b, colour.a * cx * cy});
        }
}

// A chip: a black body with a notch and silver legs along its long sides, outlined in the white of
// the board's printing.
void draw_chip(Picture& picture, float left, float top, float right, float bottom)
{
    const Colour silk{0.92f, 0.94f, 0.88f, 0.85f};
    // Four silk bars 2 pixels thick, 12 to 14 pixels outside the body, form the outline.
    fill_rect(picture, left - 14, top - 12, right + 14, top - 10, silk);
    fill_rect(picture, left - 14, bottom + 10, right + 14, bottom + 12, silk);
    fill_rect(picture, left - 14, top - 12, left - 12, bottom + 12, silk);
    fill_rect(picture, right + 12, top - 12, right + 14, bottom + 12, silk);
    // Legs 6 wide every 14 pixels from 8 inside the left edge; for the body 240..380 that gives 9
    // legs, the last at 360.
    for (float x = left + 8; x + 6 <= right - 4; x += 14) {
        fill_rect(picture, x, top - 9, x + 6, top, {0.78f, 0.80f, 0.82f, 1.0f});
        fill_rect(picture, x, bottom, x + 6, bottom + 9, {0.78f, 0.80f, 0.82f, 1.0f});
    }
    // The body is opaque, so it covers the inner ends of the legs drawn just before.
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = int(left); x < int(right); ++x) {
            // The shine is brightest along the body's top and fades to none at its bottom.
            const float shine = 0.04f * (1.0f - (float(y) - top) / (bottom - top)) + 0.01f * grain(x, y);
            picture.blend(x, y, {0.09f + shine, 0.09f + shine, 0.10f + shine, 1.0f});
        }
    // A dark disc of radius 5 centred on the top edge, 16 pixels in from the left, makes the
    // notch.
    for (int y = int(top) - 6; y <= int(top) + 6; ++y)
        for (int x = int(left) + 10; x <= int(left) + 22; ++x)
            picture.blend(x, y, {0.04f, 0.04f, 0.05f, coverage(distance({float(x), float(y)}, {left + 16, top}) - 5.0f)});
}

// A round capacitor seen from above: an aluminium can with its cross.
void draw_capacitor(Picture& picture, float cx, float cy, float radius)
{
    for (int y = int(cy - radius) - 2; y <= int(cy + radius) + 2; ++y)
        for (int x = int(cx - radius) - 2; x <= int(cx + radius) + 2; ++x) {
            const Point p{float(x) + 0.5f, float(y) + 0.5f};
            const float d = distance(p, {cx, cy});
            // Lit from the top left: at (cx - radius, cy) the light is 0.70 + 0.125.
            const float light = 0.70f + 0.25f * (cy - p.y + cx - p.x) / (2.0f * radius);
            picture.blend(x, y, {0.20f, 0.30f, 0.55f, coverage(d - radius)});
            // The blue edge is the 3-pixel band left between radius and radius - 3 after the
            // lighter can is drawn over it.
            picture.blend(x, y, {light, light, light * 1.02f, coverage(d - radius + 3.0f)});
            const bool cross = std::fabs(p.x - cx) < 1.0f || std::fabs(p.y - cy) < 1.0f;
            // A cross two pixels wide, stopping 5 pixels short of the can's edge.
            if (cross && d < radius - 5.0f)
                picture.blend(x, y, {0.35f, 0.35f, 0.38f, 1.0f});
        }
}

// A resistor: a beige body with coloured bands between two solder dots.
void draw_resistor(Picture& picture, float x0, float y0, bool upright)
{
    const float length = 44.0f, width = 14.0f;
    // Maps along and across onto y and x for an upright resistor, onto x and y otherwise, so one
    // set of numbers draws both.
    const auto box = [&](float along0, float along1, float across0, float across1, const Colour& colour) {
        if (upright)
            fill_rect(picture, x0 + across0, y0 + along0, x0 + across1, y0 + along1, colour);
        else
            fill_rect(picture, x0 + along0, y0 + across0, x0 + along1, y0 + across1, colour);
    };
    // A lead 3 pixels wide runs the length of the body and 10 pixels past each end; the body then
    // covers its middle.
    box(-10.0f, length + 10.0f, width / 2 - 1.5f, width / 2 + 1.5f, {0.75f, 0.76f, 0.78f, 1.0f});
    box(0.0f, length, 0.0f, width, {0.84f, 0.72f, 0.52f, 1.0f});
    const Colour bands[] = {{0.55f, 0.30f, 0.10f, 1.0f}, {0.10f, 0.10f, 0.10f, 1.0f}, {0.85f, 0.15f, 0.10f, 1.0f},
                            {0.85f, 0.70f, 0.20f, 1.0f}};
    // Four bands 4 pixels long starting at 8, 16, 24 and 32 along the body.
    for (int band = 0; band < 4; ++band)
        box(8.0f + float(band) * 8.0f, 12.0f + float(band) * 8.0f, 0.0f, width, bands[band]);
}

// What is left of a trace: dull oxidised copper, broken where it burnt through, with scorch marks.
void draw_broken_trace(Picture& picture, const Trace& trace, std::size_t index)
{
    // The trace's bounding box; the 30-pixel margin below takes in the scorch, which reaches 16
    // pixels from the trace.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const Point& p : trace) {
        left = std::min(left, p.x), top = std::min(top, p.y);
        right = std::max(right, p.x), bottom = std::max(bottom, p.y);
    }
    for (int y = int(top) - 30; y <= int(bottom) + 30; ++y)
        for (int x = int(left) - 30; x <= int(right) + 30; ++x) {
            const Point p{float(x) + 0.5f, float(y) + 0.5f};
            const float d = trace_distance(p, trace);
            // Every pixel measures both distance and position along the trace; phase below depends
            // on the latter.
            const float along = trace_position(p, trace);
            // Burnt through every 70 pixels or so, a few pixels off for each trace.
            const float phase = std::fmod(along + float(index) * 23.0f, 70.0f);
            // Gaps take phases 46..60, 14 pixels in every 70.
            const bool gap = phase > 46.0f && phase < 60.0f;
            // Scorch peaks at phase 53, the gap's middle, falls to none 18 away along the trace,
            // and fades to none 16 pixels across.
            const float scorch = std::max(0.0f, 1.0f - std::fabs(phase - 53.0f) / 18.0f);
            if (scorch > 0.0f && d < 16.0f)
                picture.blend(x, y, {0.03f, 0.05f, 0.02f, 0.55f * scorch * (1.0f - d / 16.0f)});
            if (gap)
                continue;
            const float light = 0.85f + 0.10f * grain(x / 2, y / 2);
            // The broken copper is drawn one pixel narrower than the repaired core, so the
            // repaired line covers it.
            picture.blend(x, y, {0.42f * light, 0.30f * light, 0.16f * light, coverage(d - (core_half_width - 1.0f))});
        }
}

// The board's own thin traces, intact, from a part's leg to a via.
void draw_thin_trace(Picture& picture, const Trace& trace)
{
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const Point& p : trace) {
        left = std::min(left, p.x), top = std::min(top, p.y);
        right = std::max(right, p.x), bottom = std::max(bottom, p.y);
    }
    for (int y = int(top) - 8; y <= int(bottom) + 8; ++y)
        for (int x = int(left) - 8; x <= int(right) + 8; ++x) {
            const Point p{float(x) + 0.5f, float(y) + 0.5f};
            // The thin trace is 3 pixels wide, ending in a via ring of radius 5 with a dark hole
            // of radius 2 at the trace's last point.
            picture.blend(x, y, {0.72f, 0.55f, 0.25f, coverage(trace_distance(p, trace) - 1.5f)});
            const float via = distance(p, trace.back());
            picture.blend(x, y, {0.85f, 0.70f, 0.35f, coverage(via - 5.0f)});
            picture.blend(x, y, {0.04f, 0.10f, 0.05f, coverage(via - 2.0f)});
        }
}

// Order matters: the bench sets every pixel, the board overwrites its own area, then parts, thin
// traces and the broken traces are blended over in turn; every coordinate is fixed to the 1024 x
// 768 screen.
void draw_background(const fs::path& target, const std::vector<Trace>& traces)
{
    Picture picture(screen_width, screen_height);
    draw_bench(picture);
    draw_board(picture);
    draw_chip(picture, 240.0f, 258.0f, 380.0f, 342.0f);
    draw_chip(picture, 736.0f, 362.0f, 846.0f, 436.0f);
    draw_chip(picture, 300.0f, 478.0f, 400.0f, 540.0f);
    draw_capacitor(picture, 700.0f, 180.0f, 26.0f);
    draw_capacitor(picture, 480.0f, 320.0f, 20.0f);
    draw_capacitor(picture, 560.0f, 470.0f, 18.0f);
    draw_resistor(picture, 596.0f, 200.0f, false);
    draw_resistor(picture, 200.0f, 480.0f, false);
    draw_resistor(picture, 884.0f, 330.0f, true);
    draw_resistor(picture, 520.0f, 630.0f, false);
    for (const Trace& thin : {Trace{{251, 347}, {251, 372}, {236, 387}}, Trace{{279, 347}, {279, 380}},
                              Trace{{307, 347}, {307, 362}, {327, 382}}, Trace{{817, 357}, {817, 327}, {850, 327}},
                              Trace{{761, 441}, {761, 458}}, Trace{{321, 253}, {321, 228}, {336, 213}},
                              Trace{{363, 253}, {363, 231}}})
        draw_thin_trace(picture, thin);
    for (std::size_t i = 0; i < traces.size(); ++i)
        draw_broken_trace(picture, traces[i], i);
    picture.write(target);
}

// ---- The repaired traces and the pads ----

// The copper's core, and around it a glow the brush may pass over (never fully transparent, or the
// trace would be lost).
void draw_line(const fs::path& target, const Trace& trace)
{
    // A full-screen picture, transparent wherever neither glow reaches.
    Picture picture(screen_width, screen_height);
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            const Point p{float(x) + 0.5f, float(y) + 0.5f};
            const float d = trace_distance(p, trace);
            const float to_end = std::min(distance(p, trace.front()), distance(p, trace.back()));
            float glow = 0.0f;
            if (d <= glow_reach)
                glow = 1.0f - (d - core_half_width) / (glow_reach - core_half_width);
            if (to_end <= pad_glow_reach)
                glow = std::max(glow, 1.0f - to_end / pad_glow_reach);
            if (d > glow_reach && to_end > pad_glow_reach)
                continue;
            glow = std::clamp(glow, 0.0f, 1.0f);
            // Alpha runs from 0.5 at full glow down to 0.06 at the reach's edge; glow 0.5 gives
            // 0.06 + 0.11 = 0.17.
            picture.at(x, y) = {1.0f, 0.82f, 0.42f, 0.06f + 0.44f * glow * glow};
            if (d <= core_half_width + 0.5f) {
                const float edge = coverage(d - core_half_width);
                // The copper dims from full at the axis to 0.65 at the core's edge.
                const float shine = 1.0f - 0.35f * d / core_half_width;
                picture.blend(x, y, {1.0f * shine, 0.74f * shine, 0.36f * shine, edge});
                picture.at(x, y).a = std::max(picture.at(x, y).a, 0.06f);
            }
        }
    picture.write(target);
}

// A round pad: a tinned ring, its hole, and what the state adds: a halo and a lit hole.
void draw_pad(const fs::path& target, const Colour& ring, const Colour& hole, const Colour& halo)
{
    Picture picture(pad_size, pad_size);
    // Pixel middles are measured against (24, 24), the picture's exact middle.
    const Point middle{pad_size / 2.0f, pad_size / 2.0f};
    for (int y = 0; y < pad_size; ++y)
        for (int x = 0; x < pad_size; ++x) {
            const Point p{float(x) + 0.5f, float(y) + 0.5f};
            const float d = distance(p, middle);
            if (halo.a > 0.0f && d < 24.0f) {
                // The halo is full to radius 14 and fades quadratically to none at 24, past the
                // ring's edge at 16.
                const float t = std::clamp((d - 14.0f) / 10.0f, 0.0f, 1.0f);
                picture.blend(x, y, {halo.r, halo.g, halo.b, halo.a * (1.0f - t) * (1.0f - t)});
            }
            // Lit from the top left, brighter by up to about a quarter.
            const float light = 1.0f + 0.25f * (middle.y - p.y + middle.x - p.x) / 32.0f;
            picture.blend(x, y, {std::min(1.0f, ring.r * light), std::min(1.0f, ring.g * light),
                                 std::min(1.0f, ring.b * light), coverage(d - 16.0f)});
            // The difference of two coverages leaves a darker band between radius 14.5 and 16, the
            // ring's edge.
            picture.blend(x, y, {ring.r * 0.6f, ring.g * 0.6f, ring.b * 0.6f, coverage(d - 16.0f) - coverage(d - 14.5f)});
            // The hole, radius 7, dims from full colour at its middle to 0.6 at its edge.
            const float glow = 1.0f - 0.4f * d / 7.0f;
            picture.blend(x, y, {hole.r * glow, hole.g * glow, hole.b * glow, coverage(d - 7.0f)});
        }
    picture.write(target);
}

} // namespace

void generate_board_recovery_demo(const std::filesystem::path& input, const std::filesystem::path& demo)
{
    const std::vector<Trace> traces = read_layout(input / "minigames" / "board_recovery_demo.layout.txt");
    // The settings are checked before the folder is made or any picture drawn, so a mismatch
    // throws before anything is written here.
    check_settings(demo / "data" / "logic" / "levels" / "mini_games.xml", traces);
    const fs::path folder = demo / "data" / "gui" / "minigames" / "board_recovery";
    make_folder(folder);
    draw_background(folder / "background.png", traces);
    // The game itself tells nothing: the line across the top says how to play.
    caption_picture(folder / "background.png",
                    "Hold the button on a pad of a broken trace and follow the trace to its other pad.", 512, 66, 17);
    for (std::size_t i = 0; i < traces.size(); ++i)
        draw_line(folder / ("line" + std::to_string(i) + ".png"), traces[i]);
    const Colour tin{0.80f, 0.66f, 0.36f, 1.0f};
    const Colour bright_tin{1.0f, 0.86f, 0.50f, 1.0f};
    const Colour dark{0.05f, 0.07f, 0.05f, 1.0f};
    const Colour none{0.0f, 0.0f, 0.0f, 0.0f};
    // A halo with alpha 0 makes draw_pad skip the halo, so the normal pad shows only ring and
    // hole.
    draw_pad(folder / "pad-normal.png", tin, dark, none);
    draw_pad(folder / "pad-selected.png", bright_tin, dark, {0.45f, 0.90f, 1.0f, 0.85f});
    draw_pad(folder / "pad-active.png", bright_tin, {0.45f, 1.0f, 0.55f, 1.0f}, {0.40f, 1.0f, 0.50f, 0.85f});
    // Soldered: the hole filled with shining tin.
    draw_pad(folder / "pad-complete.png", bright_tin, {1.0f, 1.0f, 0.96f, 1.0f}, {1.0f, 0.85f, 0.45f, 0.6f});
}

} // namespace seekscape::demo
