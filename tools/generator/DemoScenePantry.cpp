// The pantry, a level of the second chapter played by pairs: a cool larder, 1400 x 768. Dark
// stone walls, three shelving units with rows of preserving jars, a high barred window, strings of
// onions hung from hooks, sacks on a terracotta floor. Its objects are food from colour emoji.
// data/gui/objects/pantry_backdrop.png (the first screen, the room's picture in the gallery) and
// pantry_backdrop_right.png (the 376 columns past it), and the pictures its catalogue
// (data/logic/levels/pantry_objs.xml) names; tools/generator/input/levels/pantry.places.txt puts them
// on the shelves and the floor.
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

const Colour shelf_wood{0.58f, 0.42f, 0.26f};

// Old stone courses darkened by the cellar's damp, dark enough for the tasks list's light text over
// the whole width (the list stays where it is on the screen as the room scrolls under it), a tiled
// floor of terracotta squares.
void draw_walls(Art& art, float floor_top)
{
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            const float fx = float(x), fy = float(y);
            Colour c;
            if (fy < floor_top) {
                const float course = std::floor(fy / 54.0f);
                const float shift = std::fmod(course, 2.0f) * 45.0f;
                const float bx = std::fmod(fx + shift, 90.0f), by = std::fmod(fy, 54.0f);
                const bool joint = bx < 3.0f || by < 3.0f;
                const float stone = fractal(fx / 25.0f, fy / 25.0f, 501u);
                c = scaled(Colour{0.29f, 0.27f, 0.25f}, (joint ? 0.62f : 1.0f) * (0.9f + 0.15f * stone));
                // Damp, darker low on the wall.
                c = scaled(c, 1.0f - 0.18f * std::clamp((fy - floor_top + 160.0f) / 160.0f, 0.0f, 1.0f));
            } else {
                const float u = std::fmod(fx + (fy - floor_top) * 0.5f, 64.0f);
                const float v = std::fmod(fy - floor_top, 32.0f);
                const bool grout = u < 2.0f || v < 1.5f;
                const float tone = 0.85f + 0.2f * scene::noise(std::floor((fx + (fy - floor_top) * 0.5f) / 64.0f),
                                                                 std::floor((fy - floor_top) / 32.0f), 502u);
                c = grout ? Colour{0.45f, 0.38f, 0.32f} : scaled(Colour{0.72f, 0.38f, 0.24f}, tone);
            }
            c.a = 1.0f;
            art.at(x, y) = c;
        }
    art.rect(0.0f, floor_top - 8.0f, float(art.width), floor_top, Colour{0.50f, 0.44f, 0.38f});
}

// A shelving unit from left to right with its shelves; jars stand at the given spots of each shelf.
void draw_unit(Art& art, float left, float right, float top, const std::vector<float>& shelves, std::uint32_t seed,
               const std::vector<float>& jar_spots)
{
    for (const float post : {left, right - 12.0f})
        art.rect(post, top, post + 12.0f, shelves.back() + 90.0f, scaled(shelf_wood, 0.8f));
    art.rect(left, top, right, top + 12.0f, shelf_wood);
    for (std::size_t s = 0; s < shelves.size(); ++s) {
        const float shelf = shelves[s];
        art.rect(left - 6.0f, shelf, right + 6.0f, shelf + 10.0f, scaled(shelf_wood, 1.15f));
        art.rect(left - 6.0f, shelf + 10.0f, right + 6.0f, shelf + 14.0f, scaled(shelf_wood, 0.55f));
        for (std::size_t j = 0; j < jar_spots.size(); ++j) {
            const float cx = left + jar_spots[j];
            const float h = 40.0f + 16.0f * scene::noise(float(j) * 2.7f, float(s) * 1.3f, seed);
            const Colour fill{0.45f + 0.5f * scene::noise(float(j), float(s) + 0.5f, seed + 1u),
                              0.15f + 0.5f * scene::noise(float(j), float(s) + 0.5f, seed + 2u),
                              0.10f + 0.3f * scene::noise(float(j), float(s) + 0.5f, seed + 3u)};
            // Glass, its contents, a cloth cover tied with string.
            art.rect(cx - 15.0f, shelf - h, cx + 15.0f, shelf, Colour{0.85f, 0.92f, 0.95f, 0.5f});
            art.rect(cx - 12.0f, shelf - h + 10.0f, cx + 12.0f, shelf - 2.0f, fill);
            art.rect(cx - 9.0f, shelf - h + 14.0f, cx - 5.0f, shelf - 6.0f, Colour{1.0f, 1.0f, 1.0f, 0.35f});
            art.polygon({cx - 19.0f, shelf - h + 6.0f, cx - 14.0f, shelf - h - 4.0f, cx + 14.0f, shelf - h - 4.0f,
                         cx + 19.0f, shelf - h + 6.0f},
                        Colour{0.92f, 0.85f, 0.70f});
            art.rect(cx - 16.0f, shelf - h + 2.0f, cx + 16.0f, shelf - h + 4.0f, Colour{0.55f, 0.35f, 0.20f});
        }
    }
}

// The high window: a deep recess with bars and the sky.
void draw_window(Art& art, float left, float top, float right, float bottom)
{
    art.rect(left - 14.0f, top - 14.0f, right + 14.0f, bottom + 14.0f, Colour{0.70f, 0.68f, 0.62f});
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = int(left); x < int(right); ++x)
            art.at(x, y) = mix(Colour{0.55f, 0.75f, 0.95f}, Colour{0.85f, 0.92f, 0.98f}, (float(y) - top) / (bottom - top));
    for (float bar = left + 18.0f; bar < right; bar += 22.0f)
        art.rect(bar, top, bar + 4.0f, bottom, Colour{0.20f, 0.20f, 0.22f});
}

// A string of onions hanging from a hook.
void draw_onion_string(Art& art, float cx, float top, float length)
{
    art.line(cx, top, cx, top + length, 3.0f, Colour{0.75f, 0.62f, 0.38f});
    art.ellipse(cx, top - 4.0f, 5.0f, 5.0f, Colour{0.30f, 0.30f, 0.32f});
    for (float y = top + 24.0f; y < top + length; y += 17.0f) {
        const float side = std::fmod(y, 34.0f) < 17.0f ? -9.0f : 9.0f;
        art.ellipse(cx + side, y, 11.0f, 10.0f, Colour{0.72f, 0.45f, 0.20f});
        art.ellipse(cx + side - 3.0f, y - 3.0f, 4.0f, 3.0f, Colour{0.90f, 0.70f, 0.40f});
    }
}

// A sack slumped on the floor, its mouth tied.
void draw_sack(Art& art, float cx, float floor_y)
{
    art.ellipse(cx, floor_y - 50.0f, 48.0f, 56.0f, Colour{0.70f, 0.60f, 0.42f});
    art.rect(cx - 50.0f, floor_y - 40.0f, cx + 50.0f, floor_y, Colour{0.70f, 0.60f, 0.42f});
    art.ellipse(cx, floor_y - 108.0f, 14.0f, 10.0f, Colour{0.62f, 0.52f, 0.36f});
    art.rect(cx - 12.0f, floor_y - 100.0f, cx + 12.0f, floor_y - 94.0f, Colour{0.45f, 0.30f, 0.18f});
    for (int k = 0; k < 6; ++k)
        art.line(cx - 40.0f + float(k) * 16.0f, floor_y - 80.0f, cx - 44.0f + float(k) * 17.0f, floor_y - 4.0f, 1.0f,
                 Colour{0.55f, 0.46f, 0.30f, 0.6f});
}

Art draw_pantry()
{
    constexpr float floor_top = 580.0f;
    Art art(1400, 768);
    draw_walls(art, floor_top);
    draw_window(art, 610.0f, 60.0f, 790.0f, 140.0f);
    const std::vector<float> shelves{200.0f, 340.0f, 480.0f};
    draw_unit(art, 40.0f, 430.0f, 80.0f, shelves, 511u, {200.0f, 290.0f, 370.0f});
    draw_unit(art, 500.0f, 900.0f, 170.0f, {340.0f, 480.0f}, 521u, {40.0f, 200.0f, 360.0f});
    draw_unit(art, 970.0f, 1360.0f, 80.0f, shelves, 531u, {30.0f, 150.0f, 270.0f});
    draw_onion_string(art, 470.0f, 60.0f, 180.0f);
    draw_onion_string(art, 935.0f, 70.0f, 150.0f);
    draw_sack(art, 470.0f, 640.0f);
    draw_sack(art, 930.0f, 650.0f);
    // A cool light from the window.
    scene::light_falloff(art, 700.0f, 200.0f, 800.0f, 700.0f, 1.05f, 0.35f);
    return art;
}

} // namespace

void generate_pantry_scene(const std::filesystem::path& demo)
{
    scene::write_object_pictures(demo, {
                                           {"pantry_bread.png", U'\U0001F35E'},
                                           {"pantry_baguette.png", U'\U0001F956'},
                                           {"pantry_cheese.png", U'\U0001F9C0'},
                                           {"pantry_honey.png", U'\U0001F36F'},
                                           {"milk.png", U'\U0001F95B'},
                                           {"pantry_egg.png", U'\U0001F95A'},
                                           {"carrot.png", U'\U0001F955'},
                                           {"onion.png", U'\U0001F9C5'},
                                           {"garlic.png", U'\U0001F9C4'},
                                           {"potato.png", U'\U0001F954'},
                                           {"salt.png", U'\U0001F9C2'},
                                           {"tin.png", U'\U0001F96B'},
                                           {"pear.png", U'\U0001F350'},
                                           {"lemon.png", U'\U0001F34B'},
                                           {"corn.png", U'\U0001F33D'},
                                           {"pie.png", U'\U0001F967'},
                                       });
    scene::write_room_backdrop(draw_pantry(), demo / "data" / "gui" / "objects", "pantry_backdrop");
}

} // namespace seekscape::demo
