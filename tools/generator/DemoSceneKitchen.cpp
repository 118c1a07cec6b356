// The kitchen: a tiled wall over a long counter with cupboards, a window with checked curtains, a wall
// shelf, a rack of hanging pans, the range on the right under a chalkboard and a chequered floor.
//
// data/gui/objects/kitchen_backdrop.png (1024 x 768); the kitchen's pairs, each the same thing twice:
// a loaf and a smaller dark rye loaf, a cheese and its mirror image, a brown egg and a white one, a jar
// and a smaller green one.
#include "DemoArt.h"
#include "DemoFiles.h"
#include "DemoGenerator.h"

#include <algorithm>
#include <cmath>

namespace seekscape::demo {

using namespace art;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;
constexpr float kCounter = 430.0f, kFloor = 600.0f;

void draw_walls_and_floor(Art& art)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float px = float(x), py = float(y);
            const float grain = fractal(px / 50.0f, py / 50.0f, 61u) - 0.5f;
            Colour c;
            if (py < 250.0f) {
                // Painted plaster above the tiles.
                c = scaled(Colour{0.93f, 0.86f, 0.66f}, 0.95f + 0.08f * grain);
            } else if (py < kFloor) {
                // White tiles with a blue band, grout between them.
                const bool grout = std::fmod(px, 40.0f) < 2.0f || std::fmod(py - 250.0f, 40.0f) < 2.0f;
                const bool band = py >= 330.0f && py < 370.0f;
                c = grout ? Colour{0.70f, 0.70f, 0.66f}
                          : scaled(band ? Colour{0.30f, 0.50f, 0.78f} : Colour{0.94f, 0.95f, 0.93f},
                                   0.96f + 0.06f * grain);
            } else {
                // Black and white squares.
                const int cell = int(std::floor(px / 64.0f)) + int(std::floor((py - kFloor) / 32.0f));
                c = scaled(cell % 2 == 0 ? Colour{0.88f, 0.86f, 0.80f} : Colour{0.20f, 0.20f, 0.22f},
                           0.94f + 0.1f * grain);
            }
            c.a = 1.0f;
            art.at(x, y) = c;
        }
    art.rect(0.0f, 244.0f, float(kWidth), 252.0f, Colour{0.55f, 0.42f, 0.26f});
}

void draw_window(Art& art)
{
    // A garden and sky behind four panes.
    for (int y = 60; y < 240; ++y)
        for (int x = 300; x < 520; ++x) {
            const float v = float(y - 60) / 180.0f;
            Colour c = mix(Colour{0.50f, 0.70f, 0.92f}, Colour{0.80f, 0.88f, 0.96f}, v);
            if (float(y) > 170.0f + 20.0f * fractal(float(x) / 30.0f, 0.0f, 67u))
                c = scaled(Colour{0.30f, 0.55f, 0.25f}, 0.8f + 0.3f * fractal(float(x) / 8.0f, float(y) / 8.0f, 71u));
            art.at(x, y) = c;
        }
    const Colour frame{0.96f, 0.96f, 0.94f};
    art.rect(290.0f, 50.0f, 530.0f, 60.0f, frame);
    art.rect(290.0f, 240.0f, 530.0f, 252.0f, frame);
    art.rect(290.0f, 50.0f, 300.0f, 252.0f, frame);
    art.rect(520.0f, 50.0f, 530.0f, 252.0f, frame);
    art.rect(406.0f, 60.0f, 414.0f, 240.0f, frame);
    art.rect(300.0f, 146.0f, 520.0f, 152.0f, frame);
    // Checked half curtains on a rod.
    art.rect(280.0f, 44.0f, 540.0f, 48.0f, Colour{0.45f, 0.30f, 0.16f});
    for (const float left : {282.0f, 470.0f})
        for (int y = 48; y < 140; ++y)
            for (int x = int(left); x < int(left) + 68; ++x) {
                const bool check = (x / 10 + y / 10) % 2 == 0;
                art.paint(x, y, check ? Colour{0.84f, 0.22f, 0.20f} : Colour{0.97f, 0.95f, 0.92f}, 0.95f);
            }
}

void draw_fittings(Art& art)
{
    const Colour wood{0.58f, 0.40f, 0.22f}, dark{0.34f, 0.22f, 0.12f}, steel{0.62f, 0.64f, 0.66f};
    // The counter: worktop, cupboard doors with knobs.
    art.rect(0.0f, kCounter, 760.0f, kCounter + 14.0f, Colour{0.76f, 0.72f, 0.64f});
    art.rect(0.0f, kCounter + 14.0f, 760.0f, kFloor, wood);
    for (int door = 0; door < 6; ++door) {
        const float left = 12.0f + float(door) * 124.0f;
        art.rect(left, kCounter + 28.0f, left + 112.0f, kFloor - 14.0f, scaled(wood, 1.08f));
        art.rect(left + 8.0f, kCounter + 36.0f, left + 104.0f, kFloor - 22.0f, scaled(wood, 0.94f));
        art.ellipse(left + (door % 2 == 0 ? 96.0f : 16.0f), kCounter + 90.0f, 5.0f, 5.0f, steel);
    }
    // The sink under the window.
    art.rect(330.0f, kCounter - 4.0f, 490.0f, kCounter + 10.0f, steel);
    art.rect(404.0f, kCounter - 70.0f, 412.0f, kCounter - 4.0f, steel);
    art.rect(404.0f, kCounter - 70.0f, 440.0f, kCounter - 62.0f, steel);
    // The wall shelf on the left and the rack of hanging pans.
    art.rect(40.0f, 200.0f, 250.0f, 212.0f, wood);
    for (const float bracket : {60.0f, 220.0f})
        art.rect(bracket, 212.0f, bracket + 8.0f, 240.0f, dark);
    art.rect(580.0f, 120.0f, 740.0f, 128.0f, steel);
    for (int pan = 0; pan < 3; ++pan) {
        const float cx = 610.0f + float(pan) * 52.0f;
        art.rect(cx - 2.0f, 128.0f, cx + 2.0f, 168.0f, dark);
        art.ellipse(cx, 190.0f, 22.0f - float(pan) * 3.0f, 22.0f - float(pan) * 3.0f, Colour{0.72f, 0.42f, 0.24f});
        art.ellipse(cx, 190.0f, 16.0f - float(pan) * 3.0f, 16.0f - float(pan) * 3.0f, Colour{0.56f, 0.30f, 0.16f});
    }
    // The range with its oven, its hob and the hood over it.
    art.rect(780.0f, 400.0f, 1010.0f, kFloor + 10.0f, Colour{0.22f, 0.24f, 0.28f});
    art.rect(780.0f, 390.0f, 1010.0f, 406.0f, Colour{0.36f, 0.38f, 0.42f});
    art.rect(806.0f, 450.0f, 984.0f, 580.0f, Colour{0.10f, 0.10f, 0.12f});
    art.rect(816.0f, 460.0f, 974.0f, 570.0f, Colour{0.30f, 0.20f, 0.12f, 0.8f});
    art.rect(820.0f, 436.0f, 970.0f, 442.0f, steel);
    for (int knob = 0; knob < 4; ++knob)
        art.ellipse(830.0f + float(knob) * 44.0f, 420.0f, 7.0f, 7.0f, steel);
    // A chalkboard over the range, where the tasks list is written: dark slate in a wooden frame,
    // faint smudges of chalk.
    art.rect(806.0f, 56.0f, 1014.0f, 300.0f, wood);
    for (int y = 66; y < 290; ++y)
        for (int x = 816; x < 1004; ++x) {
            const float smudge = fractal(float(x) / 40.0f, float(y) / 16.0f, 73u);
            art.at(x, y) = mix(Colour{0.12f, 0.17f, 0.15f}, Colour{0.30f, 0.34f, 0.32f}, std::max(0.0f, smudge - 0.55f));
        }
    art.rect(806.0f, 296.0f, 1014.0f, 308.0f, dark);
    // A clock over the shelf and a calendar by the hood.
    art.ellipse(150.0f, 110.0f, 38.0f, 38.0f, Colour{0.30f, 0.20f, 0.12f});
    art.ellipse(150.0f, 110.0f, 32.0f, 32.0f, Colour{0.98f, 0.97f, 0.92f});
    art.rect(148.0f, 84.0f, 152.0f, 112.0f, Colour{0.1f, 0.1f, 0.1f});
    art.rect(150.0f, 108.0f, 170.0f, 112.0f, Colour{0.1f, 0.1f, 0.1f});
    art.rect(640.0f, 270.0f, 720.0f, 380.0f, Colour{0.97f, 0.96f, 0.92f});
    art.rect(640.0f, 270.0f, 720.0f, 296.0f, Colour{0.80f, 0.20f, 0.18f});
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col)
            art.rect(648.0f + float(col) * 14.0f, 304.0f + float(row) * 18.0f, 656.0f + float(col) * 14.0f,
                     312.0f + float(row) * 18.0f, Colour{0.55f, 0.55f, 0.55f});
    // A rag rug on the floor.
    art.ellipse(420.0f, 660.0f, 200.0f, 40.0f, Colour{0.30f, 0.46f, 0.62f});
    art.ellipse(420.0f, 660.0f, 170.0f, 30.0f, Colour{0.86f, 0.74f, 0.40f});
    art.ellipse(420.0f, 660.0f, 140.0f, 22.0f, Colour{0.30f, 0.46f, 0.62f});
}

} // namespace

void generate_kitchen(const std::filesystem::path& demo)
{
    const fs::path objects = demo / "data" / "gui" / "objects";
    make_folder(objects);
    Art art(kWidth, kHeight);
    draw_walls_and_floor(art);
    draw_window(art);
    draw_fittings(art);
    write_art(art, objects / "kitchen_backdrop.png");

    // Two pictures of each title the pairs ask for: the same thing in another colour or size.
    write_object_emoji(demo, "bread.png", U'\U0001F35E');
    write_object_emoji(demo, "bread_rye.png", U'\U0001F35E', false, {0.0f, 0.62f, 0.85f, 0.85f});
    write_object_emoji(demo, "cheese.png", U'\U0001F9C0');
    write_object_emoji(demo, "cheese_wedge.png", U'\U0001F9C0', true);
    write_object_emoji(demo, "egg.png", U'\U0001F95A');
    write_object_emoji(demo, "egg_white.png", U'\U0001F95A', false, {0.0f, 1.75f, 0.9f, 0.9f});
    write_object_emoji(demo, "jar.png", U'\U0001FAD9');
    write_object_emoji(demo, "jar_green.png", U'\U0001FAD9', false, {250.0f, 1.0f, 0.8f, 0.8f});
}

} // namespace seekscape::demo
