// The attic, a level played in the dark: under the roof's slopes a gable wall of boards with a round
// window the moon shines through, rafters, an old trunk, stacked boxes, a dust sheet over a chair and
// cobwebs in the corners. Its darkening leaves the moonlit patch under the window a little brighter.
//
// data/gui/objects/attic_backdrop.png (1024 x 768); data/gui/images/attic_darkening.png (1024 x 768);
// the attic's objects (teddy bear, kite, compass, hourglass, trumpet, yo-yo, rocking horse).
#include "DemoArt.h"
#include "DemoFiles.h"
#include "DemoGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace seekscape::demo {

using namespace art;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;
constexpr float kFloor = 590.0f;
constexpr float kWindowX = 512.0f, kWindowY = 170.0f, kWindowR = 66.0f;

// How far below the roof's slope the point lies (negative above it): the roof rises from both sides
// to the ridge in the middle.
float below_roof(float x, float y)
{
    const float ridge = 20.0f, eaves = 430.0f;
    const float roof = ridge + (eaves - ridge) * std::abs(x - 512.0f) / 512.0f;
    return y - roof;
}

void draw_boards(Art& art)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float px = float(x), py = float(y);
            Colour c;
            if (py >= kFloor) {
                // Floorboards running into the room, worn lighter down the middle.
                const float board = std::floor((py - kFloor) / 22.0f);
                const float seam = std::fmod(py - kFloor, 22.0f) < 1.5f ? 0.55f : 1.0f;
                const float wood = fractal(px / 110.0f + board * 2.3f, (py - kFloor) / 7.0f, 41u);
                const float worn = 1.0f + 0.12f * std::exp(-std::pow((px - 512.0f) / 260.0f, 2.0f));
                c = scaled(Colour{0.46f, 0.32f, 0.19f}, seam * worn * (0.72f + 0.35f * wood));
            } else if (below_roof(px, py) < 0.0f) {
                // The roof's underside: boards along the slope, darker.
                const float along = (px < 512.0f ? 1.0f : -1.0f) * px * 0.7f + py;
                const float plank = std::fmod(along, 30.0f) < 2.0f ? 0.6f : 1.0f;
                const float wood = fractal(px / 70.0f, py / 18.0f, 43u);
                c = scaled(Colour{0.30f, 0.21f, 0.13f}, plank * (0.75f + 0.3f * wood));
            } else {
                // The gable wall: upright boards with knots.
                const float board = std::floor(px / 46.0f);
                const float seam = std::fmod(px, 46.0f) < 2.0f ? 0.55f : 1.0f;
                const float wood = fractal(px / 14.0f + board * 5.1f, py / 120.0f, 47u);
                const float knot = std::max(0.0f, 1.0f - std::hypot(std::fmod(px, 46.0f) - 23.0f,
                                                                     std::fmod(py + board * 97.0f, 210.0f) - 105.0f) / 6.0f);
                c = scaled(Colour{0.52f, 0.38f, 0.24f}, seam * (0.78f + 0.3f * wood) * (1.0f - 0.45f * knot));
            }
            c.a = 1.0f;
            art.at(x, y) = c;
        }
    // Skirting where the wall meets the floor.
    art.rect(0.0f, kFloor - 8.0f, float(kWidth), kFloor, Colour{0.25f, 0.16f, 0.09f});
}

// The rafters run towards the onlooker: on the roof's underside they spread out from a point behind
// the window, and the gable's edge under the slopes is a dark beam.
void draw_rafters(Art& art)
{
    const Colour beam{0.38f, 0.25f, 0.14f}, dark{0.18f, 0.11f, 0.06f};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float under = below_roof(px, py);
            if (under < -2.0f) {
                const float angle = std::atan2(py - 300.0f, px - 512.0f);
                const float phase = std::fmod(angle * 9.0f + 100.0f, 1.0f);
                if (phase < 0.22f)
                    art.paint(x, y, phase < 0.05f ? dark : beam, 0.95f);
            } else if (under < 12.0f) {
                art.paint(x, y, under < 8.0f ? beam : dark);
            }
        }
    // The collar beam across the roof and the king post under the ridge.
    art.rect(150.0f, 262.0f, 874.0f, 280.0f, beam);
    art.rect(150.0f, 280.0f, 874.0f, 286.0f, dark);
    art.rect(503.0f, 20.0f, 521.0f, 92.0f, beam);
}

void draw_window(Art& art)
{
    // The moonlit sky, a few stars and the moon in the round window.
    for (int y = int(kWindowY - kWindowR); y <= int(kWindowY + kWindowR); ++y)
        for (int x = int(kWindowX - kWindowR); x <= int(kWindowX + kWindowR); ++x) {
            const float d = std::hypot(float(x) - kWindowX, float(y) - kWindowY);
            if (d > kWindowR)
                continue;
            const float v = (float(y) - (kWindowY - kWindowR)) / (2.0f * kWindowR);
            Colour sky = mix(Colour{0.10f, 0.16f, 0.36f}, Colour{0.22f, 0.30f, 0.52f}, v);
            if (lattice(x, y, 53u) > 0.995f)
                sky = Colour{0.95f, 0.95f, 0.85f};
            art.at(x, y) = sky;
        }
    art.ellipse(kWindowX + 24.0f, kWindowY - 22.0f, 18.0f, 18.0f, Colour{0.96f, 0.94f, 0.80f});
    art.ellipse(kWindowX + 32.0f, kWindowY - 28.0f, 15.0f, 15.0f, Colour{0.15f, 0.21f, 0.42f});
    // The frame and its cross.
    const Colour frame{0.62f, 0.56f, 0.48f};
    for (int y = int(kWindowY - kWindowR - 14.0f); y <= int(kWindowY + kWindowR + 14.0f); ++y)
        for (int x = int(kWindowX - kWindowR - 14.0f); x <= int(kWindowX + kWindowR + 14.0f); ++x) {
            const float d = std::hypot(float(x) + 0.5f - kWindowX, float(y) + 0.5f - kWindowY);
            const float cover = std::clamp(std::min(d - kWindowR + 0.5f, kWindowR + 12.5f - d), 0.0f, 1.0f);
            if (cover > 0.0f)
                art.paint(x, y, scaled(frame, 0.8f + 0.2f * float(y - int(kWindowY)) / 80.0f), cover);
        }
    art.rect(kWindowX - 4.0f, kWindowY - kWindowR, kWindowX + 4.0f, kWindowY + kWindowR, frame);
    art.rect(kWindowX - kWindowR, kWindowY - 4.0f, kWindowX + kWindowR, kWindowY + 4.0f, frame);
    // The moonlight falling on the floor below it.
    for (int y = int(kFloor); y < kHeight; ++y)
        for (int x = 300; x < 740; ++x) {
            const float dx = (float(x) - 520.0f) / (150.0f + 0.5f * (float(y) - kFloor));
            const float glow = std::max(0.0f, 1.0f - dx * dx) * 0.18f;
            art.paint(x, y, Colour{0.75f, 0.82f, 1.0f}, glow);
        }
}

void draw_things(Art& art)
{
    const Colour wood{0.42f, 0.26f, 0.13f}, dark{0.22f, 0.13f, 0.07f}, brass{0.74f, 0.58f, 0.28f};
    // The old trunk on the left: lid, body, straps and a lock.
    art.rect(60.0f, 500.0f, 300.0f, 530.0f, scaled(wood, 1.1f));
    art.rect(60.0f, 530.0f, 300.0f, 650.0f, wood);
    art.rect(56.0f, 526.0f, 304.0f, 534.0f, dark);
    for (const float strap : {110.0f, 240.0f})
        art.rect(strap, 500.0f, strap + 14.0f, 650.0f, Colour{0.30f, 0.20f, 0.12f});
    art.rect(170.0f, 528.0f, 190.0f, 552.0f, brass);
    // Boxes stacked on the right.
    const Colour card{0.66f, 0.52f, 0.34f};
    art.rect(760.0f, 520.0f, 930.0f, 660.0f, card);
    art.rect(790.0f, 420.0f, 920.0f, 520.0f, scaled(card, 0.92f));
    art.rect(812.0f, 350.0f, 900.0f, 420.0f, scaled(card, 1.05f));
    // Each box's taped seam.
    for (const auto& [left, right, seam] : {std::array{760.0f, 930.0f, 590.0f}, std::array{790.0f, 920.0f, 470.0f},
                                            std::array{812.0f, 900.0f, 385.0f}})
        art.rect(left, seam - 2.0f, right, seam + 2.0f, Colour{0.80f, 0.74f, 0.56f, 0.7f});
    // A shelf on the wall left of the window, and one on the right.
    art.rect(250.0f, 330.0f, 420.0f, 340.0f, scaled(wood, 1.2f));
    art.rect(600.0f, 360.0f, 760.0f, 370.0f, scaled(wood, 1.2f));
    for (const float leg : {262.0f, 400.0f, 612.0f, 740.0f})
        art.rect(leg, leg < 500.0f ? 340.0f : 370.0f, leg + 6.0f, leg < 500.0f ? 360.0f : 390.0f, dark);
    // A dust sheet over an armchair in the middle.
    art.ellipse(520.0f, 560.0f, 120.0f, 70.0f, Colour{0.80f, 0.78f, 0.72f});
    art.ellipse(520.0f, 500.0f, 80.0f, 60.0f, Colour{0.84f, 0.82f, 0.76f});
    art.rect(400.0f, 560.0f, 640.0f, 640.0f, Colour{0.78f, 0.76f, 0.70f});
    for (int fold = 0; fold < 6; ++fold)
        art.rect(420.0f + float(fold) * 38.0f, 580.0f, 423.0f + float(fold) * 38.0f, 640.0f,
                 Colour{0.60f, 0.58f, 0.54f, 0.6f});
    // A broom leaning on the wall and a hanging bulb on its cord.
    for (float s = 0.0f; s < 1.0f; s += 0.004f)
        art.ellipse(690.0f + s * 30.0f, 420.0f + s * 200.0f, 3.0f, 3.0f, dark);
    art.ellipse(722.0f, 626.0f, 16.0f, 12.0f, Colour{0.70f, 0.58f, 0.30f});
    art.rect(640.0f, 96.0f, 642.0f, 210.0f, dark);
    art.ellipse(641.0f, 218.0f, 9.0f, 12.0f, Colour{0.85f, 0.82f, 0.70f, 0.9f});
    // Cobwebs in the upper corners under the slopes.
    for (int side = -1; side <= 1; side += 2) {
        const float cx = 512.0f + float(side) * 360.0f, cy = 300.0f;
        for (int spoke = 0; spoke < 6; ++spoke) {
            const float angle = 1.5708f + float(side) * (0.2f + 0.22f * float(spoke));
            for (float r = 0.0f; r < 80.0f; r += 0.5f)
                art.paint(int(cx + std::cos(angle) * r * float(-side)), int(cy - std::sin(angle) * r),
                          Colour{0.85f, 0.85f, 0.85f}, 0.35f);
        }
        for (float r = 20.0f; r < 80.0f; r += 16.0f)
            for (float a = 0.0f; a < 1.4f; a += 0.01f) {
                const float angle = 1.5708f + float(side) * (0.2f + a);
                art.paint(int(cx + std::cos(angle) * r * float(-side)), int(cy - std::sin(angle) * r),
                          Colour{0.85f, 0.85f, 0.85f}, 0.25f);
            }
    }
}

// Multiplied onto the scene by the accelerated display: dark, bluish, a little brighter where the
// moon shines in.
Art draw_darkening()
{
    Art dark(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float dx = (float(x) + 0.5f - 512.0f) / 512.0f, dy = (float(y) + 0.5f - 384.0f) / 384.0f;
            const float edge = std::clamp(std::hypot(dx, dy) / 1.4142f, 0.0f, 1.0f);
            const float moon = std::exp(-std::pow((float(x) - kWindowX) / 110.0f, 2.0f)) *
                               (float(y) < 260.0f ? std::exp(-std::pow((float(y) - kWindowY) / 90.0f, 2.0f)) : 0.0f);
            const float floor_moon = float(y) > kFloor ? std::exp(-std::pow((float(x) - 520.0f) / 200.0f, 2.0f)) : 0.0f;
            const float level = 0.22f - 0.14f * edge + 0.3f * moon + 0.12f * floor_moon;
            dark.at(x, y) = {level * 0.8f, level * 0.88f, level * 1.1f, 1.0f};
        }
    return dark;
}

} // namespace

void generate_attic(const std::filesystem::path& demo)
{
    const fs::path objects = demo / "data" / "gui" / "objects";
    const fs::path images = demo / "data" / "gui" / "images";
    make_folder(objects);
    make_folder(images);
    Art art(kWidth, kHeight);
    draw_boards(art);
    draw_rafters(art);
    draw_window(art);
    draw_things(art);
    write_art(art, objects / "attic_backdrop.png");
    write_art(draw_darkening(), images / "attic_darkening.png");

    write_object_emoji(demo, "teddy.png", U'\U0001F9F8');
    write_object_emoji(demo, "kite.png", U'\U0001FA81');
    write_object_emoji(demo, "compass.png", U'\U0001F9ED');
    write_object_emoji(demo, "hourglass.png", U'\U0000231B');
    write_object_emoji(demo, "trumpet.png", U'\U0001F3BA');
    write_object_emoji(demo, "yoyo.png", U'\U0001FA80');
    write_object_emoji(demo, "rocking_horse.png", U'\U0001F3A0');
}

} // namespace seekscape::demo
