// The garden by day: a sky with soft clouds over distant hills, a picket fence, an apple tree on the
// left, the shed's tall wall and door on the right (the tasks list is written over its dark boards), a lawn with a stone path, flower beds and a bench.
//
// data/gui/objects/garden_backdrop.png (1024 x 768); the garden's own things (a bucket, a basket, a
// snail, tulips), which are never asked for.
#include "DemoArt.h"
#include "DemoFiles.h"
#include "DemoGenerator.h"

#include <algorithm>
#include <cmath>

namespace seekscape::demo {

using namespace art;

namespace {

namespace fs = std::filesystem;

// kHorizon is the top of the lawn, and kFence is the foot of the fence and the top of the flower
// beds.
constexpr int kWidth = 1024, kHeight = 768;
constexpr float kHorizon = 330.0f, kFence = 420.0f;

// Every pixel gets one of three fills by height. Sky lies above a hill line, rolling hills lie
// between that line and the horizon, and lawn lies below.
void draw_sky_and_lawn(Art& art)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float px = float(x), py = float(y);
            Colour c;
            // The hill line sits 40 pixels above the horizon and is lifted further by 30 times the
            // noise of its column, so it rolls across the picture.
            const float hills = kHorizon - 40.0f - 30.0f * fractal(px / 260.0f, 0.0f, 81u);
            if (py < hills) {
                c = mix(Colour{0.36f, 0.58f, 0.90f}, Colour{0.76f, 0.86f, 0.96f}, py / kHorizon);
                // Clouds show only where the noise passes 0.55, reaching full cover 0.25 above
                // that. They are faded by height: full down to y 120, gone from y 200. At y 160
                // the fade is (200 - 160) / 80 = 0.5.
                const float cloud = std::clamp((fractal(px / 140.0f, py / 50.0f, 83u) - 0.55f) * 4.0f, 0.0f, 1.0f) *
                                    std::clamp((200.0f - py) / 80.0f, 0.0f, 1.0f);
                c = mix(c, Colour{0.98f, 0.98f, 1.0f}, cloud * 0.9f);
            } else if (py < kHorizon) {
                c = scaled(Colour{0.42f, 0.60f, 0.40f}, 0.85f + 0.2f * fractal(px / 30.0f, py / 30.0f, 85u));
            } else {
                // depth runs from 0 at the horizon to 1 at the bottom, so the grass darkens
                // towards the onlooker. At y 549 it is (549 - 330) / 438 = 0.5.
                const float depth = (py - kHorizon) / (float(kHeight) - kHorizon);
                const float blades = fractal(px / 6.0f, py / 3.0f, 87u);
                c = scaled(mix(Colour{0.40f, 0.62f, 0.26f}, Colour{0.30f, 0.52f, 0.18f}, depth),
                           0.82f + 0.3f * blades);
            }
            // Alpha is forced to 1 so the backdrop is opaque, whatever alpha the mixed colours
            // carry.
            c.a = 1.0f;
            art.at(x, y) = c;
        }
}

void draw_fence(Art& art)
{
    const Colour paint{0.95f, 0.94f, 0.90f}, shade{0.70f, 0.70f, 0.68f};
    // Two shaded rails are drawn first so the pickets cover them. The rails stop at x 760, where
    // the shed wall begins.
    art.rect(0.0f, kFence - 70.0f, 760.0f, kFence - 62.0f, shade);
    art.rect(0.0f, kFence - 26.0f, 760.0f, kFence - 18.0f, shade);
    // Pickets are 16 wide and 28 apart from x 6, which gives 27 of them.
    for (float x = 6.0f; x < 760.0f; x += 28.0f) {
        art.rect(x, kFence - 96.0f, x + 16.0f, kFence, paint);
        for (int y = 0; y < 8; ++y)
            art.rect(x + float(y), kFence - 104.0f + float(y), x + 16.0f - float(y), kFence - 103.0f + float(y), paint);
        art.rect(x + 12.0f, kFence - 96.0f, x + 16.0f, kFence, shade);
    }
}

// The tree is drawn after the fence and the shed, so it stands in front of the fence.
void draw_tree(Art& art)
{
    const Colour bark{0.38f, 0.26f, 0.16f};
    art.rect(110.0f, 250.0f, 150.0f, 520.0f, bark);
    // Each branch is a string of 100 overlapping discs leading up and out from the trunk.
    for (float s = 0.0f; s < 1.0f; s += 0.01f) {
        art.ellipse(150.0f + 60.0f * s, 300.0f - 50.0f * s, 8.0f, 8.0f, bark);
        art.ellipse(112.0f - 50.0f * s, 310.0f - 40.0f * s, 7.0f, 7.0f, bark);
    }
    const struct {
        float x, y, r;
    } crowns[] = {{130, 180, 110}, {60, 230, 70}, {220, 220, 80}, {150, 110, 80}, {40, 150, 60}, {240, 150, 60}};
    for (const auto& crown : crowns)
        for (int y = int(crown.y - crown.r); y < int(crown.y + crown.r); ++y)
            for (int x = int(crown.x - crown.r); x < int(crown.x + crown.r); ++x) {
                const float d = std::hypot(float(x) - crown.x, float(y) - crown.y) / crown.r;
                const float leaves = fractal(float(x) / 9.0f, float(y) / 9.0f, 89u);
                // A pixel joins a crown while its distance, as a share of the radius, stays under
                // 0.85 plus a quarter of the leaf noise, which makes the rim ragged. The term -0.2
                // * d darkens the leaves towards the edge.
                if (d < 0.85f + 0.25f * leaves)
                    art.paint(x, y, scaled(Colour{0.20f, 0.46f, 0.16f}, 0.7f + 0.5f * leaves - 0.2f * d));
            }
    // Apples among the leaves.
    for (int i = 0; i < 9; ++i)
        art.ellipse(60.0f + lattice(i, 1, 91u) * 200.0f, 120.0f + lattice(i, 2, 91u) * 140.0f, 7.0f, 7.0f,
                    Colour{0.85f, 0.16f, 0.12f});
    // Its shadow on the lawn.
    art.ellipse(140.0f, 525.0f, 130.0f, 22.0f, Colour{0.0f, 0.0f, 0.0f, 0.25f});
}

void draw_shed(Art& art)
{
    const Colour boards{0.46f, 0.30f, 0.18f}, dark{0.26f, 0.16f, 0.09f};
    // The shed wall covers x 760 to the right edge, with a dark seam every 24 rows.
    for (int y = 90; y < 560; ++y)
        for (int x = 760; x < kWidth; ++x) {
            const float seam = std::fmod(float(y), 24.0f) < 2.0f ? 0.6f : 1.0f;
            art.at(x, y) = scaled(boards, seam * (0.85f + 0.25f * fractal(float(x) / 60.0f, float(y) / 6.0f, 93u)));
            art.at(x, y).a = 1.0f;
        }
    // Its roof's edge, and a window above the door.
    for (int y = 40; y < 100; ++y)
        art.rect(740.0f + float(y - 40) * 0.2f, float(y), float(kWidth), float(y + 1), Colour{0.50f, 0.20f, 0.16f});
    art.rect(740.0f, 96.0f, float(kWidth), 104.0f, dark);
    // The dark rectangle is the door frame. The lighter door inside it is inset 8 pixels on three
    // sides and runs down to the wall's foot at 560.
    art.rect(820.0f, 300.0f, 960.0f, 560.0f, dark);
    art.rect(828.0f, 308.0f, 952.0f, 560.0f, scaled(boards, 1.1f));
    // Plank lines fall at 850, 880, 910 and 940.
    for (float x = 850.0f; x < 950.0f; x += 30.0f)
        art.rect(x, 308.0f, x + 2.0f, 560.0f, dark);
    art.ellipse(940.0f, 430.0f, 6.0f, 6.0f, Colour{0.20f, 0.20f, 0.22f});
    // A rake leaning by the door.
    for (float s = 0.0f; s < 1.0f; s += 0.004f)
        art.ellipse(790.0f + s * 20.0f, 260.0f + s * 300.0f, 2.5f, 2.5f, Colour{0.55f, 0.40f, 0.22f});
    // The rake's grey head lies across the top of the handle, which starts at 790, 260.
    art.rect(772.0f, 252.0f, 812.0f, 258.0f, Colour{0.40f, 0.40f, 0.42f});
}

void draw_beds_path_and_bench(Art& art)
{
    // The stone path from the front to the shed's door.
    for (int i = 0; i < 7; ++i) {
        const float t = float(i) / 6.0f;
        // The seven stones run from 520, 740 at the front to 880, 570, just under the door. Their
        // radius shrinks from 46 to 28 so they recede. For i 3, t is 0.5, giving x 700, y 655 and
        // r 37.
        const float x = 520.0f + 360.0f * t, y = 740.0f - 170.0f * t;
        const float r = 46.0f - 18.0f * t;
        art.ellipse(x, y, r, r * 0.45f, Colour{0.62f, 0.60f, 0.56f});
        // A lighter, smaller oval, set up and to the left, gives each stone a lit top.
        art.ellipse(x - 4.0f, y - 3.0f, r * 0.8f, r * 0.32f, Colour{0.74f, 0.72f, 0.68f});
    }
    // Flower beds along the fence.
    art.rect(260.0f, kFence, 740.0f, kFence + 50.0f, Colour{0.36f, 0.24f, 0.14f});
    for (int i = 0; i < 40; ++i) {
        // 40 flowers are spaced 11.8 apart, the last at 730.2, inside the bed's 260 to 740. Each
        // head sits 10 to 34 pixels below the fence foot, by lattice noise.
        const float x = 270.0f + float(i) * 11.8f, y = kFence + 10.0f + 24.0f * lattice(i, 3, 95u);
        const Colour petals = i % 3 == 0 ? Colour{0.92f, 0.30f, 0.40f}
                            : i % 3 == 1 ? Colour{0.98f, 0.84f, 0.20f}
                                         : Colour{0.70f, 0.40f, 0.86f};
        art.rect(x - 1.0f, y, x + 1.0f, y + 22.0f, Colour{0.20f, 0.45f, 0.16f});
        art.ellipse(x, y, 6.0f, 6.0f, petals);
        art.ellipse(x, y, 2.0f, 2.0f, Colour{0.95f, 0.90f, 0.60f});
    }
    // The bench in the middle of the lawn.
    const Colour wood{0.55f, 0.36f, 0.20f}, iron{0.16f, 0.16f, 0.18f};
    art.rect(340.0f, 520.0f, 600.0f, 532.0f, wood);
    art.rect(340.0f, 536.0f, 600.0f, 548.0f, wood);
    art.rect(340.0f, 566.0f, 600.0f, 578.0f, scaled(wood, 1.1f));
    // Each leg runs from 510 to 620, crossing all three slats down to the bench's shadow.
    for (const float leg : {352.0f, 580.0f}) {
        art.rect(leg, 510.0f, leg + 8.0f, 620.0f, iron);
    }
    art.ellipse(470.0f, 622.0f, 150.0f, 12.0f, Colour{0.0f, 0.0f, 0.0f, 0.22f});
}

} // namespace

void generate_garden(const std::filesystem::path& demo)
{
    const fs::path objects = demo / "data" / "gui" / "objects";
    make_folder(objects);
    // The drawing order matters: later steps paint over earlier ones, so the path, beds and bench
    // lie on top of everything else.
    Art art(kWidth, kHeight);
    draw_sky_and_lawn(art);
    draw_fence(art);
    draw_shed(art);
    draw_tree(art);
    draw_beds_path_and_bench(art);
    write_art(art, objects / "garden_backdrop.png");

    write_object_emoji(demo, "bucket.png", U'\U0001FAA3');
    write_object_emoji(demo, "basket.png", U'\U0001F9FA');
    write_object_emoji(demo, "snail.png", U'\U0001F40C');
    write_object_emoji(demo, "tulip.png", U'\U0001F337');
}

} // namespace seekscape::demo
