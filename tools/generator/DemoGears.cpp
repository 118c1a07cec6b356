// The pictures of the gears mini-game, drawn from the demo's settings of the game (the node
// "mini_games/gears_demo" of data/logic/levels/mini_games.xml), so that they always fit them: each
// kind's gear with the node's tooth geometry (n teeth whose feet of width l0 stand on the pitch circle
// with gaps d between them, rising by h to tips of width l1; opaque inside, so the game's hit test
// holds everywhere on it), the axis pins free and busy, the border over the board and the board's
// background (which the host draws, named by the skin). The game makes the shadows itself.
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

const char* const kNode = "mini_games/gears_demo";

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scaled(Rgb c, float k)
{
    return {c.r * k, c.g * k, c.b * k};
}

std::uint32_t channel(float v)
{
    return std::uint32_t(std::clamp(std::lround(v), 0L, 255L));
}

std::uint32_t argb(Rgb c, float alpha)
{
    return channel(alpha) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// A value in [0, 1) from the position: grain.
float grain(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffu) / 65536.0f;
}

struct Point {
    float x, y;
};

Point operator+(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}

Point operator-(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y};
}

Point operator*(Point a, float k)
{
    return {a.x * k, a.y * k};
}

Point unit(Point v)
{
    const float length = std::hypot(v.x, v.y);
    return length > 0.0f ? Point{v.x / length, v.y / length} : Point{0.0f, 0.0f};
}

float cross(Point a, Point b, Point p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Inside the convex quadrilateral, whichever way round its corners go.
bool inside_quad(const std::array<Point, 4>& q, Point p)
{
    bool negative = false;
    bool positive = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const float side = cross(q[i], q[(i + 1) % 4], p);
        negative = negative || side < 0.0f;
        positive = positive || side > 0.0f;
    }
    return !(negative && positive);
}

struct Tooth {
    float h, l0, l1, d;
};

// The gear's shape as the game measures it: the disc of the pitch circle and, for each tooth i, the
// quadrilateral from its foot (angles i p to i p + l0 / r on the circle) to its tip, h further out
// along the foot's middle, l1 wide.
class GearShape {
public:
    GearShape(std::uint32_t teeth, const Tooth& tooth, Point centre) : m_centre(centre)
    {
        m_r = float(teeth) * (tooth.d + tooth.l0) * 0.15915494f;
        m_outer = m_r + tooth.h;
        const float pitch = (tooth.l0 + tooth.d) / m_r;
        for (std::uint32_t i = 0; i < teeth; ++i) {
            const float a0 = float(i) * pitch;
            const float a1 = a0 + tooth.l0 / m_r;
            const Point p0 = centre + Point{std::cos(a0), std::sin(a0)} * m_r;
            const Point p1 = centre + Point{std::cos(a1), std::sin(a1)} * m_r;
            const Point middle = (p0 + p1) * 0.5f;
            const Point outward = unit(middle - centre);
            const Point along = unit(p1 - p0);
            const Point tip = middle + outward * tooth.h;
            const Point half_tip = along * (tooth.l1 * 0.5f);
            // A little inside the circle, so the foot joins the disc without a seam.
            const Point sink = outward * -1.5f;
            m_teeth.push_back({p0 + sink, tip - half_tip, tip + half_tip, p1 + sink});
        }
    }

    float pitch_radius() const { return m_r; }
    float outer_radius() const { return m_outer; }

    bool contains(Point p) const
    {
        const float distance = std::hypot(p.x - m_centre.x, p.y - m_centre.y);
        if (distance <= m_r)
            return true;
        if (distance > m_outer + 1.0f)
            return false;
        return std::any_of(m_teeth.begin(), m_teeth.end(), [p](const auto& quad) { return inside_quad(quad, p); });
    }

private:
    Point m_centre;
    float m_r = 0.0f;
    float m_outer = 0.0f;
    std::vector<std::array<Point, 4>> m_teeth;
};

// Coverage 0..1 of the pixel by 4 x 4 samples.
template <class Inside>
float coverage(int x, int y, const Inside& inside)
{
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            hits += inside(Point{float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f});
    return float(hits) / 16.0f;
}

class Picture {
public:
    Picture(int width, int height) : m_width(width), m_height(height)
    {
        if (!m_image.Create(width, height))
            throw std::runtime_error("a gears picture cannot be made");
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint32_t& at(int x, int y) { return m_image.GetBits()[y * m_width + x]; }

    // Source over the pixel.
    void blend(int x, int y, Rgb c, float alpha)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height || alpha <= 0.0f)
            return;
        std::uint32_t& d = at(x, y);
        const float sa = std::min(alpha, 255.0f) / 255.0f;
        const float da = float(d >> 24) / 255.0f;
        const float oa = sa + da * (1.0f - sa);
        const auto part = [&](float s, int shift) {
            const float dc = float((d >> shift) & 0xffu);
            return oa > 0.0f ? (s * sa + dc * da * (1.0f - sa)) / oa : 0.0f;
        };
        d = argb({part(c.r, 16), part(c.g, 8), part(c.b, 0)}, oa * 255.0f);
    }

    void write(const fs::path& target) const { write_picture(target, m_image); }

private:
    int m_width;
    int m_height;
    Zest::ImageLib::Image m_image;
};

// The metal of each kind, smallest first.
const Rgb kMetals[] = {{176, 184, 196}, {204, 160, 72}, {186, 112, 70}};

void draw_gear(const fs::path& target, std::uint32_t teeth, const Tooth& tooth, std::size_t kind)
{
    const float outer = float(teeth) * (tooth.d + tooth.l0) * 0.15915494f + tooth.h;
    // The game's own size for a kind's pictures: its shadow and outline have this side too.
    const int side = 2 * int(outer) + 2;
    Picture picture(side, side);
    const Point centre{float(side) / 2.0f, float(side) / 2.0f};
    const GearShape shape(teeth, tooth, centre);
    const float r = shape.pitch_radius();
    const Rgb metal = kMetals[kind % std::size(kMetals)];
    const float hub = r * 0.3f;
    const float rim = r * 0.78f;
    const int spokes = teeth >= 18 ? 6 : 4;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float cover = coverage(x, y, [&shape](Point p) { return shape.contains(p); });
            if (cover <= 0.0f)
                continue;
            const float dx = float(x) + 0.5f - centre.x;
            const float dy = float(y) + 0.5f - centre.y;
            const float distance = std::hypot(dx, dy);
            // Lit from the top left, darker towards the teeth.
            float light = 1.0f - 0.18f * (dx + dy) / (2.0f * outer) - 0.15f * std::min(distance / outer, 1.0f);
            Rgb colour = scaled(metal, light);
            if (distance > rim && distance < rim + 2.5f)
                colour = scaled(metal, 0.7f);
            // Between the spokes the web is recessed: darker, but still opaque.
            const float angle = std::atan2(dy, dx);
            const float spoke = std::fabs(std::sin(angle * float(spokes) / 2.0f));
            if (distance > hub + 2.0f && distance < rim && spoke > 0.35f)
                colour = scaled(colour, 0.62f);
            if (distance <= hub)
                colour = scaled(mix(metal, {90, 90, 96}, 0.5f), 1.1f - 0.4f * distance / hub);
            if (distance <= hub * 0.35f)
                colour = {48, 46, 44};
            colour = scaled(colour, 0.96f + 0.08f * grain(x, y, 11u + std::uint32_t(kind)));
            picture.at(x, y) = argb(colour, cover * 255.0f);
        }
    }
    picture.write(target);
}

// A pin of the board: a steel stud; busy ones ringed in amber.
void draw_axis(const fs::path& target, bool busy)
{
    constexpr int side = 22;
    Picture picture(side, side);
    const Point centre{side / 2.0f, side / 2.0f};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const auto within = [&centre](float radius) {
                return [&centre, radius](Point p) { return std::hypot(p.x - centre.x, p.y - centre.y) <= radius; };
            };
            const float ring = coverage(x, y, within(10.5f));
            const float stud = coverage(x, y, within(6.5f));
            if (busy)
                picture.blend(x, y, {236, 168, 48}, ring * 255.0f);
            else
                picture.blend(x, y, {40, 44, 52}, ring * 120.0f);
            const float dx = float(x) + 0.5f - centre.x;
            const float dy = float(y) + 0.5f - centre.y;
            const float light = std::clamp(1.0f - 0.06f * (dx + dy), 0.5f, 1.3f);
            picture.blend(x, y, scaled({150, 156, 166}, light), stud * 255.0f);
        }
    }
    picture.write(target);
}

// The frame over the board, around the points, leaving the column of loose gears on the right open.
void draw_border(const fs::path& target, int right)
{
    constexpr int width = 1024;
    constexpr int height = 768;
    constexpr int edge = 14;
    Picture picture(width, height);
    const Rgb wood{112, 74, 44};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int inside_x = x < right ? std::min(x, right - 1 - x) : -1;
            const int inside_y = std::min(y, height - 1 - y);
            const int depth = inside_x < 0 ? -1 : std::min(inside_x, inside_y);
            if (depth < 0 || depth >= edge)
                continue;
            // A bevel: light on its outer half, shaded on its inner one, with the grain of wood.
            const float bevel = depth < edge / 2 ? 1.15f : 0.8f;
            const float streak = 0.9f + 0.2f * grain(x / 7, y / 2, 5u);
            picture.at(x, y) = argb(scaled(wood, bevel * streak), 255.0f);
        }
    }
    picture.write(target);
}

// The board: a slate workshop wall with a faint grid of drawing lines, and the darker shelf of the
// loose gears on the right.
void draw_background(const fs::path& target, int shelf)
{
    constexpr int width = 1024;
    constexpr int height = 768;
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float t = float(x + y) / float(width + height);
            Rgb colour = mix({58, 72, 84}, {36, 46, 58}, t);
            if ((x % 32 == 0 || y % 32 == 0) && x < shelf)
                colour = mix(colour, {96, 120, 140}, 0.35f);
            if (x >= shelf)
                colour = mix({64, 52, 40}, {44, 36, 28}, float(y) / height);
            colour = scaled(colour, 0.94f + 0.12f * grain(x, y, 3u));
            picture.at(x, y) = argb(colour, 255.0f);
        }
    }
    picture.write(target);
}

} // namespace

void generate_gears_images(const fs::path& demo)
{
    const fs::path settings = demo / "data" / "logic" / "levels" / "mini_games.xml";
    velko::XmlTree tree;
    if (!tree.load(settings.string().c_str()))
        throw std::runtime_error(settings.string() + ": cannot be read");
    const std::string node = kNode;
    const auto text = [&tree, &node](const std::string& key) { return tree.value_string((node + "/" + key).c_str()); };
    const auto number = [&tree, &node](const std::string& key) {
        return tree.value_float((node + "/" + key).c_str(), 0.0f);
    };
    const std::string images = text("@gears_images_dir");
    const std::string border = text("@game_field_border");
    if (images.empty() || border.empty())
        throw std::runtime_error(settings.string() + ": " + node + " names no pictures");
    const Tooth tooth{number("gears/tooth/@h"), number("gears/tooth/@l0"), number("gears/tooth/@l1"),
                      number("gears/tooth/@d")};
    if (!(tooth.l0 + tooth.d > 0.0f))
        throw std::runtime_error(settings.string() + ": the gears' teeth have no width");

    const fs::path folder = demo / images;
    make_folder(folder);
    for (std::size_t i = 0;; ++i) {
        const std::string gear = "gears/gear" + std::to_string(i);
        if (!tree.exists(node + "/" + gear + "/@image") || !tree.exists(node + "/" + gear + "/@n"))
            break;
        const std::string name = text(gear + "/@image");
        const auto teeth = tree.get_uint((node + "/" + gear + "/@n").c_str(), 0u);
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || teeth == 0 || teeth > 200)
            throw std::runtime_error(settings.string() + ": " + gear + " cannot be drawn");
        draw_gear(folder / (name + ".png"), teeth, tooth, i);
    }
    draw_axis(folder / "axis.png", false);
    draw_axis(folder / "axis_busy.png", true);

    // The shelf of loose gears begins a little left of the field of loose gears.
    const int field_left = int(velko::vector2f_from_str(text("game_field/@min")).x);
    const int shelf = std::clamp(field_left - 24, 0, 1024);
    make_folder((demo / border).parent_path());
    draw_border(demo / (border + ".png"), shelf);
    draw_background(folder / "background.png", shelf);
}

} // namespace seekscape::demo
