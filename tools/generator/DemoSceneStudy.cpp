// The study, a level of the second chapter played by icons: a scholar's room at night, 1400 x 768.
// Bookcases at both ends, an arched window with the moon, a wall map over the writing desk and its
// green lamp, a long-case clock, a rug on the parquet. Its objects are instruments and writing things
// from colour emoji. data/gui/objects/study_backdrop.png (the first screen, the room's picture in the
// gallery) and study_backdrop_right.png (the 376 columns past it), and the pictures its catalogue
// (data/logic/levels/study_objs.xml) names; tools/generator/input/levels/study.places.txt puts them on
// the shelves, the sill, the desk and the floor.
#include "DemoGenerator.h"
#include "DemoSceneArt.h"

#include <algorithm>
#include <cmath>

namespace seekscape::demo {

namespace {

using scene::Art;
using scene::Colour;
using scene::fractal;
using scene::mix;
using scene::scaled;

const Colour wood{0.36f, 0.21f, 0.11f};
const Colour dark_wood{0.20f, 0.11f, 0.06f};
const Colour brass{0.80f, 0.63f, 0.30f};

// The wall's damask over a deep teal, oak panelling below the rail, parquet from the floor line.
void draw_walls(Art& art, float rail, float floor_top)
{
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            const float fx = float(x), fy = float(y);
            const float grain = fractal(fx / 50.0f, fy / 50.0f, 301u) - 0.5f;
            Colour c;
            if (fy < rail) {
                // Lozenges of a slightly lighter teal.
                const float u = std::fabs(std::fmod(fx + 2000.0f, 56.0f) - 28.0f) / 28.0f;
                const float v = std::fabs(std::fmod(fy + 2000.0f, 72.0f) - 36.0f) / 36.0f;
                const float lozenge = u + v < 0.55f ? 1.0f : 0.0f;
                c = scaled(Colour{0.12f, 0.27f, 0.28f}, 0.92f + 0.12f * lozenge + 0.1f * grain);
                c = mix(c, Colour{0.55f, 0.46f, 0.25f}, 0.12f * lozenge);
            } else if (fy < floor_top) {
                const float panel = std::fmod(fx, 120.0f);
                const bool frame = panel < 10.0f || panel > 110.0f || fy < rail + 14.0f || fy > floor_top - 20.0f;
                c = scaled(wood, (frame ? 0.78f : 1.0f) * (0.9f + 0.2f * grain));
            } else {
                // Herringbone parquet: boards 60 long, 15 wide, alternating direction.
                const float u = fx + (fy - floor_top) * 0.6f, v = fx - (fy - floor_top) * 0.6f;
                const int row = int(std::floor((fy - floor_top) / 15.0f));
                const float along = row % 2 == 0 ? u : v;
                const float board = std::floor(along / 60.0f);
                const bool seam = std::fmod(along + 6000.0f, 60.0f) < 1.5f || std::fmod(fy - floor_top, 15.0f) < 1.0f;
                const float tone = 0.8f + 0.25f * scene::noise(board * 1.7f, float(row) * 2.3f, 302u);
                c = scaled(Colour{0.47f, 0.29f, 0.15f}, (seam ? 0.6f : 1.0f) * tone * (0.95f + 0.1f * grain));
                // The far floor a little darker.
                c = scaled(c, 0.8f + 0.2f * std::min(1.0f, (fy - floor_top) / 160.0f));
            }
            c.a = 1.0f;
            art.at(x, y) = c;
        }
    art.rect(0.0f, rail - 4.0f, float(art.width), rail + 4.0f, scaled(wood, 1.3f));
    art.rect(0.0f, floor_top - 14.0f, float(art.width), floor_top, dark_wood);
}

// A bookcase with shelves at the given heights and rows of books, leaving gaps where objects stand.
void draw_bookcase(Art& art, float left, float right, float top, const std::vector<float>& shelves,
                   std::uint32_t seed)
{
    art.rect(left - 10.0f, top - 20.0f, right + 10.0f, top, scaled(wood, 1.2f));
    art.rect(left, top, right, shelves.back() + 10.0f, dark_wood);
    art.rect(left - 8.0f, top, left, shelves.back() + 10.0f, wood);
    art.rect(right, top, right + 8.0f, shelves.back() + 10.0f, wood);
    for (std::size_t s = 0; s < shelves.size(); ++s) {
        const float shelf = shelves[s];
        art.rect(left, shelf, right, shelf + 10.0f, scaled(wood, 1.15f));
        const float ceiling = s == 0 ? top : shelves[s - 1] + 10.0f;
        float x = left + 6.0f;
        int book = 0;
        while (x < right - 10.0f) {
            const float h = scene::noise(float(book) * 3.1f, float(s) * 5.7f, seed);
            const float width = 9.0f + 8.0f * scene::noise(float(book) * 1.9f, float(s) * 2.3f, seed + 1u);
            // A gap a third of the way along every shelf, where an object can stand.
            const float gap_at = left + (right - left) * (s % 2 == 0 ? 0.3f : 0.62f);
            if (x + width > gap_at - 40.0f && x < gap_at + 40.0f) {
                x = gap_at + 40.0f;
                continue;
            }
            const float height = std::min(shelf - ceiling - 6.0f, 60.0f + 36.0f * h);
            const Colour spine{0.25f + 0.45f * scene::noise(float(book), float(s), seed + 2u),
                               0.12f + 0.3f * scene::noise(float(book), float(s), seed + 3u),
                               0.10f + 0.28f * scene::noise(float(book), float(s), seed + 4u)};
            art.rect(x, shelf - height, x + width - 1.0f, shelf, spine);
            art.rect(x + 1.0f, shelf - height + 8.0f, x + width - 2.0f, shelf - height + 11.0f, scaled(brass, 0.9f));
            art.rect(x + 1.0f, shelf - 14.0f, x + width - 2.0f, shelf - 11.0f, scaled(brass, 0.9f));
            x += width;
            ++book;
        }
    }
}

// The arched window: night sky, the moon and stars, mullions, and the sill the objects stand on.
void draw_window(Art& art, float left, float right, float top, float bottom)
{
    const float cx = (left + right) / 2.0f, radius = (right - left) / 2.0f;
    const float arch = top + radius;
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = int(left); x < int(right); ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (fy < arch && std::hypot(fx - cx, fy - arch) > radius)
                continue;
            const float t = (fy - top) / (bottom - top);
            Colour sky = mix(Colour{0.05f, 0.07f, 0.20f}, Colour{0.17f, 0.22f, 0.42f}, t);
            const float star = scene::noise(fx / 1.5f, fy / 1.5f, 311u);
            if (star > 0.93f)
                sky = mix(sky, Colour{1.0f, 1.0f, 0.9f}, (star - 0.93f) * 14.0f);
            art.at(x, y) = sky;
        }
    art.ellipse(cx + 40.0f, top + 80.0f, 26.0f, 26.0f, Colour{0.98f, 0.95f, 0.80f});
    art.ellipse(cx + 52.0f, top + 72.0f, 22.0f, 22.0f, Colour{0.05f, 0.08f, 0.22f, 1.0f});
    const Colour frame{0.30f, 0.18f, 0.10f};
    art.rect(cx - 4.0f, top, cx + 4.0f, bottom, frame);
    art.rect(left, arch + 40.0f, right, arch + 48.0f, frame);
    for (float r = radius; r < radius + 12.0f; r += 0.5f)
        for (int a = 0; a <= 360; ++a) {
            const float angle = 3.14159265f * float(a) / 360.0f;
            art.paint(int(cx - std::cos(angle) * r), int(arch - std::sin(angle) * r), frame);
        }
    art.rect(left - 12.0f, arch, left, bottom, frame);
    art.rect(right, arch, right + 12.0f, bottom, frame);
    // The sill.
    art.rect(left - 24.0f, bottom, right + 24.0f, bottom + 14.0f, scaled(wood, 1.3f));
    art.rect(left - 16.0f, bottom + 14.0f, right + 16.0f, bottom + 22.0f, dark_wood);
    // Heavy curtains, tied back.
    for (const float side : {left - 60.0f, right + 14.0f})
        for (int fold = 0; fold < 5; ++fold)
            art.rect(side + float(fold) * 9.0f, top - 20.0f, side + float(fold) * 9.0f + 8.0f, bottom + 60.0f,
                     scaled(Colour{0.45f, 0.09f, 0.12f}, 0.8f + 0.15f * float(fold % 2)));
    art.rect(left - 80.0f, top - 30.0f, right + 80.0f, top - 18.0f, brass);
}

// The map on the wall in its frame: sea, two continents, a compass rose.
void draw_map(Art& art, float left, float top, float right, float bottom)
{
    art.rect(left - 12.0f, top - 12.0f, right + 12.0f, bottom + 12.0f, scaled(brass, 0.8f));
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = int(left); x < int(right); ++x) {
            const float fx = float(x), fy = float(y);
            const float land = fractal(fx / 70.0f, fy / 70.0f, 321u);
            const float paper = 0.9f + 0.1f * scene::noise(fx / 8.0f, fy / 8.0f, 322u);
            Colour c = land > 0.55f ? Colour{0.78f, 0.68f, 0.45f} : Colour{0.62f, 0.72f, 0.70f};
            if (std::fabs(land - 0.55f) < 0.012f)
                c = Colour{0.35f, 0.25f, 0.15f};
            // The grid of a chart.
            if (std::fmod(fx - left, 40.0f) < 1.0f || std::fmod(fy - top, 40.0f) < 1.0f)
                c = scaled(c, 0.85f);
            art.at(x, y) = scaled(c, paper);
        }
    const float rx = right - 40.0f, ry = bottom - 40.0f;
    art.polygon({rx, ry - 26.0f, rx + 6.0f, ry, rx, ry + 26.0f, rx - 6.0f, ry}, Colour{0.45f, 0.15f, 0.12f});
    art.polygon({rx - 26.0f, ry, rx, ry - 6.0f, rx + 26.0f, ry, rx, ry + 6.0f}, Colour{0.25f, 0.2f, 0.15f});
}

// The writing desk with its drawers and the green-shaded lamp at its left end.
void draw_desk(Art& art, float left, float right, float top, float floor_top)
{
    art.rect(left - 14.0f, top, right + 14.0f, top + 16.0f, scaled(wood, 1.35f));
    art.rect(left, top + 16.0f, left + 110.0f, floor_top, wood);
    art.rect(right - 110.0f, top + 16.0f, right, floor_top, wood);
    art.rect(left + 110.0f, top + 16.0f, right - 110.0f, top + 50.0f, scaled(wood, 0.9f));
    for (const float x0 : {left + 10.0f, right - 100.0f})
        for (int d = 0; d < 3; ++d) {
            const float y0 = top + 26.0f + float(d) * 36.0f;
            art.rect(x0, y0, x0 + 90.0f, y0 + 30.0f, scaled(wood, 0.82f));
            art.ellipse(x0 + 45.0f, y0 + 15.0f, 5.0f, 4.0f, brass);
        }
    art.rect(left + 120.0f, top + 50.0f, right - 120.0f, floor_top, Colour{0.08f, 0.05f, 0.03f, 0.55f});
    // The lamp: a brass stem and a green glass shade, its light on the desk and the wall.
    const float lx = left + 40.0f;
    for (int y = int(top - 140.0f); y < int(top); ++y)
        for (int x = int(lx - 130.0f); x < int(lx + 130.0f); ++x) {
            const float d = std::hypot((float(x) - lx) / 130.0f, (float(y) - top) / 140.0f);
            if (d < 1.0f)
                art.paint(x, y, Colour{1.0f, 0.9f, 0.6f}, 0.25f * (1.0f - d) * (1.0f - d));
        }
    art.rect(lx - 3.0f, top - 70.0f, lx + 3.0f, top, brass);
    art.ellipse(lx, top - 3.0f, 18.0f, 5.0f, brass);
    art.polygon({lx - 34.0f, top - 66.0f, lx - 22.0f, top - 90.0f, lx + 22.0f, top - 90.0f, lx + 34.0f, top - 66.0f},
                Colour{0.08f, 0.42f, 0.22f});
    art.rect(lx - 34.0f, top - 68.0f, lx + 34.0f, top - 64.0f, brass);
    // A blotter on the desk.
    art.polygon({left + 160.0f, top + 2.0f, right - 150.0f, top + 2.0f, right - 140.0f, top + 12.0f,
                 left + 150.0f, top + 12.0f},
                Colour{0.20f, 0.30f, 0.22f});
}

// The long-case clock: a case, a round face with its hands, and a pendulum behind glass.
void draw_clock(Art& art, float cx, float top, float floor_top)
{
    art.rect(cx - 40.0f, top, cx + 40.0f, top + 110.0f, scaled(wood, 1.1f));
    art.rect(cx - 30.0f, top + 110.0f, cx + 30.0f, floor_top - 40.0f, wood);
    art.rect(cx - 44.0f, floor_top - 40.0f, cx + 44.0f, floor_top, scaled(wood, 1.1f));
    art.polygon({cx - 46.0f, top, cx, top - 30.0f, cx + 46.0f, top}, scaled(wood, 1.25f));
    art.ellipse(cx, top + 55.0f, 30.0f, 30.0f, brass);
    art.ellipse(cx, top + 55.0f, 25.0f, 25.0f, Colour{0.95f, 0.92f, 0.82f});
    for (int h = 0; h < 12; ++h) {
        const float a = 6.2831853f * float(h) / 12.0f;
        art.ellipse(cx + std::sin(a) * 20.0f, top + 55.0f - std::cos(a) * 20.0f, 1.6f, 1.6f, dark_wood);
    }
    art.line(cx, top + 55.0f, cx + 10.0f, top + 44.0f, 2.5f, dark_wood);
    art.line(cx, top + 55.0f, cx - 4.0f, top + 37.0f, 2.0f, dark_wood);
    art.rect(cx - 18.0f, top + 130.0f, cx + 18.0f, floor_top - 60.0f, Colour{0.10f, 0.06f, 0.04f});
    art.line(cx, top + 130.0f, cx + 6.0f, floor_top - 110.0f, 2.0f, brass);
    art.ellipse(cx + 6.0f, floor_top - 104.0f, 11.0f, 11.0f, brass);
}

Art draw_study()
{
    constexpr float rail = 380.0f, floor_top = 560.0f;
    Art art(1400, 768);
    draw_walls(art, rail, floor_top);
    draw_bookcase(art, 40.0f, 270.0f, 70.0f, {170.0f, 290.0f, 410.0f, 540.0f}, 331u);
    draw_window(art, 350.0f, 510.0f, 70.0f, 300.0f);
    draw_map(art, 610.0f, 110.0f, 870.0f, 280.0f);
    draw_desk(art, 560.0f, 920.0f, 430.0f, floor_top);
    draw_clock(art, 1010.0f, 150.0f, floor_top);
    draw_bookcase(art, 1100.0f, 1340.0f, 70.0f, {170.0f, 290.0f, 410.0f, 540.0f}, 341u);
    // The rug.
    art.ellipse(700.0f, 660.0f, 460.0f, 70.0f, Colour{0.30f, 0.08f, 0.10f});
    art.ellipse(700.0f, 660.0f, 430.0f, 58.0f, Colour{0.62f, 0.45f, 0.20f});
    art.ellipse(700.0f, 660.0f, 414.0f, 52.0f, Colour{0.36f, 0.10f, 0.12f});
    // The room darkens towards its corners: a lamp-lit night.
    scene::light_falloff(art, 700.0f, 420.0f, 760.0f, 560.0f, 1.0f, 0.45f);
    return art;
}

} // namespace

void generate_study_scene(const std::filesystem::path& demo)
{
    scene::write_object_pictures(demo, {
                                           {"globe.png", U'\U0001F30D'},
                                           {"quill.png", U'\U0001FAB6'},
                                           {"magnifier.png", U'\U0001F50D'},
                                           {"study_hourglass.png", U'\U000023F3'},
                                           {"telescope.png", U'\U0001F52D'},
                                           {"microscope.png", U'\U0001F52C'},
                                           {"scroll.png", U'\U0001F4DC'},
                                           {"study_compass.png", U'\U0001F9ED'},
                                           {"pencil.png", U'\U0000270F'},
                                           {"pushpin.png", U'\U0001F4CC'},
                                           {"ruler.png", U'\U0001F4CF'},
                                           {"abacus.png", U'\U0001F9EE'},
                                           {"chess_pawn.png", U'\U0000265F'},
                                           {"violin.png", U'\U0001F3BB'},
                                       });
    scene::write_room_backdrop(draw_study(), demo / "data" / "gui" / "objects", "study_backdrop");
}

} // namespace seekscape::demo
