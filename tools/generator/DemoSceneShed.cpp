// The shed, a level of the second chapter played by parts: a garden shed by day, 1400 x 768. Plank
// walls, a cobwebbed window, shelves at both ends, a pegboard over the workbench with the painted
// outlines of tools, a barrel, a concrete floor. Its objects are tools and odds and ends from colour
// emoji. data/gui/objects/shed_backdrop.png (the first screen, the room's picture in the gallery) and
// shed_backdrop_right.png (the 376 columns past it), and the pictures its catalogue
// (data/logic/levels/shed_objs.xml) names; tools/generator/input/levels/shed.places.txt puts them on
// the shelves, the pegboard, the bench and the floor.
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

const Colour plank{0.55f, 0.42f, 0.28f};
const Colour timber{0.40f, 0.28f, 0.17f};
const Colour iron{0.32f, 0.33f, 0.35f};

// Upright planks of uneven width and tone with dark joints, and the grey floor.
void draw_walls(Art& art, float floor_top)
{
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            const float fx = float(x), fy = float(y);
            Colour c;
            if (fy < floor_top) {
                const float board = std::floor(fx / 46.0f);
                const float along = std::fmod(fx, 46.0f);
                const float tone = 0.82f + 0.3f * scene::noise(board * 2.1f, 0.5f, 401u);
                const float grain = fractal(fx / 6.0f + board * 13.0f, fy / 90.0f, 402u) - 0.5f;
                c = scaled(plank, tone * (1.0f + 0.22f * grain));
                if (along < 2.0f)
                    c = scaled(c, 0.45f);
                // Small knots, here and there.
                const float knot = scene::noise(fx / 5.0f, fy / 9.0f, 403u);
                if (knot > 0.93f)
                    c = scaled(c, 0.8f);
            } else {
                const float spot = fractal(fx / 30.0f, fy / 30.0f, 404u);
                c = scaled(Colour{0.52f, 0.51f, 0.48f}, 0.8f + 0.3f * spot);
                if (std::fmod(fx + (fy - floor_top) * 0.3f, 280.0f) < 1.5f)
                    c = scaled(c, 0.7f);
            }
            c.a = 1.0f;
            art.at(x, y) = c;
        }
    art.rect(0.0f, floor_top - 10.0f, float(art.width), floor_top, timber);
    // The roof's beam along the top.
    art.rect(0.0f, 0.0f, float(art.width), 40.0f, scaled(timber, 0.9f));
    art.rect(0.0f, 40.0f, float(art.width), 46.0f, scaled(timber, 0.6f));
}

// A small window of four panes with daylight, the garden's green beyond, and a cobweb in a corner.
void draw_window(Art& art, float left, float top, float right, float bottom)
{
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = int(left); x < int(right); ++x) {
            const float t = (float(y) - top) / (bottom - top);
            const float hedge = 0.55f + 0.12f * scene::noise(float(x) / 14.0f, 0.5f, 411u);
            Colour c = t < hedge ? mix(Colour{0.62f, 0.80f, 0.95f}, Colour{0.85f, 0.92f, 0.96f}, t)
                                 : scaled(Colour{0.28f, 0.52f, 0.22f},
                                          0.8f + 0.4f * fractal(float(x) / 8.0f, float(y) / 8.0f, 412u));
            art.at(x, y) = c;
        }
    const Colour frame = scaled(timber, 1.2f);
    art.rect(left - 10.0f, top - 10.0f, right + 10.0f, top, frame);
    art.rect(left - 10.0f, bottom, right + 10.0f, bottom + 12.0f, frame);
    art.rect(left - 10.0f, top, left, bottom, frame);
    art.rect(right, top, right + 10.0f, bottom, frame);
    art.rect((left + right) / 2.0f - 4.0f, top, (left + right) / 2.0f + 4.0f, bottom, frame);
    art.rect(left, (top + bottom) / 2.0f - 4.0f, right, (top + bottom) / 2.0f + 4.0f, frame);
    // The cobweb in the top right corner: threads out from the corner, rings across them.
    const float cx = right, cy = top;
    const Colour silk{0.95f, 0.95f, 0.95f, 0.55f};
    for (int k = 0; k < 6; ++k) {
        const float a = 1.5708f + 1.5708f * float(k) / 5.0f;
        art.line(cx, cy, cx + std::cos(a) * 70.0f, cy + std::sin(a) * 70.0f, 1.0f, silk);
    }
    for (int ring = 1; ring <= 4; ++ring)
        for (int k = 0; k < 5; ++k) {
            const float a0 = 1.5708f + 1.5708f * float(k) / 5.0f, a1 = 1.5708f + 1.5708f * float(k + 1) / 5.0f;
            const float r = float(ring) * 16.0f;
            art.line(cx + std::cos(a0) * r, cy + std::sin(a0) * r, cx + std::cos(a1) * r, cy + std::sin(a1) * r, 1.0f,
                     silk);
        }
}

// Shelves on brackets with paint tins and jars between the places.
void draw_shelves(Art& art, float left, float right, const std::vector<float>& shelves, std::uint32_t seed)
{
    for (const float shelf : shelves) {
        art.rect(left, shelf, right, shelf + 10.0f, scaled(timber, 1.25f));
        art.rect(left, shelf + 10.0f, right, shelf + 14.0f, scaled(timber, 0.6f));
        for (const float bracket : {left + 14.0f, right - 20.0f})
            art.polygon({bracket, shelf + 10.0f, bracket + 6.0f, shelf + 10.0f, bracket + 6.0f, shelf + 40.0f}, iron);
    }
    // Tins at the shelves' far ends.
    for (std::size_t s = 0; s < shelves.size(); ++s) {
        const float x = s % 2 == 0 ? right - 48.0f : left + 12.0f;
        const Colour paint{0.3f + 0.6f * scene::noise(float(s), 1.0f, seed), 0.3f + 0.5f * scene::noise(float(s), 2.0f, seed),
                           0.3f + 0.5f * scene::noise(float(s), 3.0f, seed)};
        art.rect(x, shelves[s] - 40.0f, x + 34.0f, shelves[s], iron);
        art.rect(x + 2.0f, shelves[s] - 34.0f, x + 32.0f, shelves[s] - 10.0f, paint);
        art.ellipse(x + 17.0f, shelves[s] - 40.0f, 17.0f, 4.0f, scaled(iron, 1.4f));
    }
}

// The pegboard: a brown board with rows of holes and a few hooks.
void draw_pegboard(Art& art, float left, float top, float right, float bottom)
{
    art.rect(left - 8.0f, top - 8.0f, right + 8.0f, bottom + 8.0f, timber);
    art.rect(left, top, right, bottom, Colour{0.66f, 0.50f, 0.33f});
    for (float y = top + 12.0f; y < bottom - 6.0f; y += 22.0f)
        for (float x = left + 12.0f; x < right - 6.0f; x += 22.0f)
            art.ellipse(x, y, 2.2f, 2.2f, Colour{0.25f, 0.17f, 0.10f});
    // Hooks in a few holes.
    for (const float hx : {left + 100.0f, left + 210.0f, left + 330.0f})
        art.line(hx, top + 34.0f, hx, top + 50.0f, 3.0f, Colour{0.75f, 0.75f, 0.78f});
}

// The workbench: a thick top, a vice at its end, a shelf below.
void draw_bench(Art& art, float left, float right, float top, float floor_top)
{
    art.rect(left - 10.0f, top, right + 10.0f, top + 22.0f, scaled(timber, 1.35f));
    for (int k = 0; k < 4; ++k)
        art.rect(left - 10.0f, top + 4.0f + float(k) * 5.0f, right + 10.0f, top + 5.0f + float(k) * 5.0f,
                 scaled(timber, 1.15f));
    for (const float leg : {left + 6.0f, right - 26.0f})
        art.rect(leg, top + 22.0f, leg + 20.0f, floor_top + 40.0f, timber);
    art.rect(left, floor_top - 6.0f, right, floor_top + 4.0f, scaled(timber, 1.1f));
    art.rect(left + 26.0f, top + 22.0f, right - 26.0f, floor_top - 6.0f, Colour{0.1f, 0.07f, 0.04f, 0.5f});
    // The vice.
    art.rect(right - 20.0f, top - 30.0f, right + 30.0f, top, iron);
    art.rect(right + 30.0f, top - 20.0f, right + 60.0f, top - 12.0f, scaled(iron, 1.3f));
    art.ellipse(right + 62.0f, top - 16.0f, 6.0f, 6.0f, scaled(iron, 1.3f));
}

// A barrel with iron hoops.
void draw_barrel(Art& art, float cx, float top, float floor_top)
{
    const float height = floor_top + 30.0f - top;
    for (int y = int(top); y < int(floor_top + 30.0f); ++y) {
        const float t = (float(y) - top) / height;
        const float half = 62.0f + 12.0f * std::sin(t * 3.14159265f);
        for (int x = int(cx - half); x < int(cx + half); ++x) {
            const float u = (float(x) - cx) / half;
            const float shade = 0.65f + 0.45f * std::sqrt(std::max(0.0f, 1.0f - u * u));
            Colour c = scaled(Colour{0.50f, 0.32f, 0.16f}, shade);
            if (std::fmod(float(x) - cx + 200.0f, 20.0f) < 1.2f)
                c = scaled(c, 0.7f);
            if (std::fabs(t - 0.15f) < 0.03f || std::fabs(t - 0.85f) < 0.03f)
                c = scaled(iron, shade);
            art.at(x, y) = c;
        }
    }
    art.ellipse(cx, top, 62.0f, 12.0f, Colour{0.36f, 0.22f, 0.11f});
}

Art draw_shed()
{
    constexpr float floor_top = 560.0f;
    Art art(1400, 768);
    draw_walls(art, floor_top);
    draw_window(art, 200.0f, 110.0f, 360.0f, 262.0f);
    draw_shelves(art, 30.0f, 170.0f, {200.0f, 330.0f, 460.0f}, 421u);
    draw_pegboard(art, 440.0f, 80.0f, 860.0f, 320.0f);
    draw_bench(art, 420.0f, 880.0f, 420.0f, floor_top);
    draw_shelves(art, 950.0f, 1170.0f, {200.0f, 330.0f, 460.0f}, 431u);
    draw_barrel(art, 1270.0f, 440.0f, floor_top);
    // Daylight from the window falls across the floor.
    for (int y = int(floor_top); y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            const float u = (float(x) - 280.0f - (float(y) - floor_top) * 0.8f) / 200.0f;
            if (std::fabs(u) < 1.0f)
                art.paint(x, y, Colour{1.0f, 0.95f, 0.8f}, 0.18f * (1.0f - u * u));
        }
    return art;
}

} // namespace

void generate_shed_scene(const std::filesystem::path& demo)
{
    scene::write_object_pictures(demo, {
                                           {"hammer.png", U'\U0001F528'},
                                           {"wrench.png", U'\U0001F527'},
                                           {"screwdriver.png", U'\U0001FA9B'},
                                           {"saw.png", U'\U0001FA9A'},
                                           {"axe.png", U'\U0001FA93'},
                                           {"pick.png", U'\U000026CF'},
                                           {"shed_bucket.png", U'\U0001FAA3'},
                                           {"bolt.png", U'\U0001F529'},
                                           {"magnet.png", U'\U0001F9F2'},
                                           {"broom.png", U'\U0001F9F9'},
                                           {"flashlight.png", U'\U0001F526'},
                                           {"rope.png", U'\U0001FAA2'},
                                           {"boot.png", U'\U0001F97E'},
                                           {"mousetrap.png", U'\U0001FAA4'},
                                           {"shed_basket.png", U'\U0001F9FA'},
                                       });
    scene::write_room_backdrop(draw_shed(), demo / "data" / "gui" / "objects", "shed_backdrop");
}

} // namespace seekscape::demo
