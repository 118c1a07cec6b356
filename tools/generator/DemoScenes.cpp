// The levels' scenery, drawn procedurally: a backdrop for every plane (placed by the levels as a large
// static object under everything), the parlour's sky of drifting clouds (a cyclic strip whose picture
// tiles from left to right), and its rain: the sill the drops land on, a drop and a splash.
//
// data/gui/objects/parlour_backdrop.png (the first screen of the 1400 x 768 room, 1024 x 768, which the
// gallery shows as the scene's picture), parlour_backdrop_right.png (the 376 columns past it) and
// parlour_window_front.png (the wall, curtains and frame around the window's panes, 282 x 224),
// gallery_backdrop.png (512 x 768, one per window copy), clouds.png (216 x 84), rain_sill.png (240 x 10), drop.png (3 x 14), splash.png (14 x 6).
// The parlour's wall cabinet, shut (cabinet_closed.png) and open (cabinet_open.png), 136 x 136.
// The walking game's garden seen from above, its hedges along the game's walls.
#include "DemoArt.h"
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

using namespace art;

namespace {

namespace fs = std::filesystem;

// ---- The parlour ----

// The window the clouds drift past: a frame of four panes; the clouds and the rain are objects of
// their own over its glass (312, 48) to (528, 224).
void draw_window(Art& art)
{
    for (int y = 48; y < 224; ++y)
        for (int x = 312; x < 528; ++x)
            art.at(x, y) = mix(Colour{0.38f, 0.55f, 0.82f}, Colour{0.74f, 0.83f, 0.92f}, float(y - 48) / 176.0f);
    const Colour frame{0.90f, 0.88f, 0.82f};
    art.rect(300.0f, 36.0f, 540.0f, 48.0f, frame);
    art.rect(300.0f, 224.0f, 540.0f, 236.0f, frame);
    art.rect(300.0f, 36.0f, 312.0f, 236.0f, frame);
    art.rect(528.0f, 36.0f, 540.0f, 236.0f, frame);
    art.rect(416.0f, 48.0f, 424.0f, 224.0f, frame);
    art.rect(312.0f, 132.0f, 528.0f, 138.0f, frame);
    // Curtains at both sides.
    for (const float side : {282.0f, 542.0f})
        for (int i = 0; i < 4; ++i)
            art.rect(side + float(i) * 4.5f, 28.0f, side + float(i) * 4.5f + 4.0f, 260.0f,
                     scaled(Colour{0.55f, 0.12f, 0.14f}, 0.85f + 0.1f * float(i % 2)));
}

void draw_furniture(Art& art)
{
    const Colour wood{0.40f, 0.24f, 0.12f}, dark{0.26f, 0.15f, 0.08f}, brass{0.78f, 0.60f, 0.26f};
    // The dresser on the left: top at 250, a shelf at 454.
    art.rect(40.0f, 250.0f, 250.0f, 262.0f, scaled(wood, 1.15f));
    art.rect(48.0f, 262.0f, 242.0f, 560.0f, wood);
    art.rect(56.0f, 270.0f, 234.0f, 440.0f, dark);
    art.rect(48.0f, 454.0f, 242.0f, 462.0f, scaled(wood, 1.2f));
    for (int d = 0; d < 2; ++d) {
        art.rect(60.0f, 470.0f + float(d) * 44.0f, 230.0f, 508.0f + float(d) * 44.0f, scaled(wood, 0.9f));
        art.ellipse(145.0f, 489.0f + float(d) * 44.0f, 5.0f, 4.0f, brass);
    }
    // The small table by the window (the teapot's) and the tea table: tops at 486 and 534.
    art.rect(400.0f, 486.0f, 480.0f, 494.0f, scaled(wood, 1.2f));
    art.rect(436.0f, 494.0f, 444.0f, 640.0f, wood);
    art.ellipse(390.0f, 540.0f, 100.0f, 14.0f, scaled(wood, 1.1f));
    for (const float leg : {310.0f, 464.0f})
        art.rect(leg, 546.0f, leg + 8.0f, 640.0f, dark);
    // The armchair: its seat at 468.
    art.rect(520.0f, 360.0f, 680.0f, 468.0f, Colour{0.30f, 0.40f, 0.28f});
    art.rect(520.0f, 468.0f, 680.0f, 520.0f, Colour{0.25f, 0.34f, 0.23f});
    art.rect(508.0f, 420.0f, 532.0f, 560.0f, Colour{0.22f, 0.30f, 0.20f});
    art.rect(668.0f, 420.0f, 692.0f, 560.0f, Colour{0.22f, 0.30f, 0.20f});
    // The wall shelf of the candlestick (at 198) and the fireplace with its mantelpiece (at 222).
    art.rect(620.0f, 198.0f, 700.0f, 206.0f, scaled(wood, 1.2f));
    art.rect(700.0f, 222.0f, 880.0f, 234.0f, scaled(wood, 1.25f));
    art.rect(712.0f, 234.0f, 868.0f, 560.0f, Colour{0.58f, 0.54f, 0.50f});
    art.rect(744.0f, 340.0f, 836.0f, 560.0f, Colour{0.08f, 0.06f, 0.05f});
    for (int e = 0; e < 9; ++e)
        art.ellipse(760.0f + float(e) * 8.5f, 548.0f - float(e % 3) * 3.0f, 7.0f, 4.0f,
                    Colour{0.95f, 0.35f + 0.05f * float(e % 3), 0.08f, 0.9f});
    // The bookcase: shelves at 156, 288 and 420, books between them.
    art.rect(930.0f, 80.0f, 1080.0f, 560.0f, dark);
    for (const float shelf : {156.0f, 288.0f, 420.0f, 552.0f}) {
        art.rect(930.0f, shelf, 1080.0f, shelf + 8.0f, scaled(wood, 1.2f));
        for (int b = 0; b < 11; ++b) {
            const float left = 938.0f + float(b) * 12.5f;
            const float top = shelf - 60.0f + float((b * 7) % 5) * 4.0f;
            if (b == 3 || b == 7)
                continue;  // gaps where the objects stand
            const Colour spine{0.3f + 0.4f * lattice(b, int(shelf), 3u), 0.15f + 0.3f * lattice(b, int(shelf), 4u),
                               0.12f + 0.3f * lattice(b, int(shelf), 5u)};
            art.rect(left, top, left + 11.0f, shelf, spine);
        }
    }
    // The door and the coat stand.
    art.rect(1120.0f, 120.0f, 1262.0f, 560.0f, scaled(wood, 1.05f));
    art.rect(1134.0f, 140.0f, 1248.0f, 320.0f, scaled(wood, 0.85f));
    art.rect(1134.0f, 350.0f, 1248.0f, 540.0f, scaled(wood, 0.85f));
    art.ellipse(1238.0f, 340.0f, 6.0f, 6.0f, brass);
    art.rect(1286.0f, 150.0f, 1294.0f, 700.0f, dark);
    art.ellipse(1290.0f, 700.0f, 30.0f, 8.0f, dark);
    art.rect(1300.0f, 330.0f, 1340.0f, 336.0f, brass);  // the key hook
    // The rug.
    art.ellipse(520.0f, 690.0f, 420.0f, 60.0f, Colour{0.45f, 0.12f, 0.12f});
    art.ellipse(520.0f, 690.0f, 380.0f, 46.0f, Colour{0.62f, 0.42f, 0.18f});
    art.ellipse(520.0f, 690.0f, 360.0f, 40.0f, Colour{0.45f, 0.12f, 0.12f});
}

Art draw_parlour()
{
    Art art(1400, 768);
    draw_room(art, Colour{0.30f, 0.42f, 0.36f}, 560.0f);
    draw_window(art);
    draw_furniture(art);
    return art;
}

// The parlour's wall cabinet in the furniture's wood: shut, its two doors meet at a brass dial (the
// combination lock that keeps it shut); open, the doors stand out at both sides of a dark inside with
// two shelves, the upper one at y 70, where the key lies. Its foot's middle is at (68, 132).
Art draw_cabinet(bool open)
{
    const Colour wood{0.40f, 0.24f, 0.12f}, dark{0.26f, 0.15f, 0.08f}, brass{0.78f, 0.60f, 0.26f};
    Art art(136, 136);
    // The cornice, the body and the foot.
    art.rect(14.0f, 2.0f, 122.0f, 10.0f, scaled(wood, 1.25f));
    art.rect(20.0f, 10.0f, 116.0f, 126.0f, wood);
    art.rect(16.0f, 124.0f, 120.0f, 132.0f, scaled(wood, 1.15f));
    if (!open) {
        for (const float left : {24.0f, 69.0f}) {
            art.rect(left, 14.0f, left + 43.0f, 122.0f, scaled(wood, 1.08f));
            art.rect(left + 6.0f, 22.0f, left + 37.0f, 114.0f, scaled(wood, 0.86f));
            art.rect(left + 9.0f, 25.0f, left + 34.0f, 111.0f, scaled(wood, 0.97f));
        }
        art.rect(67.0f, 14.0f, 69.0f, 122.0f, dark);
        // The dial: a brass ring, its face and a mark at every letter.
        art.ellipse(68.0f, 68.0f, 12.0f, 12.0f, scaled(brass, 0.8f));
        art.ellipse(68.0f, 68.0f, 10.0f, 10.0f, brass);
        art.ellipse(68.0f, 68.0f, 4.0f, 4.0f, scaled(brass, 0.6f));
        for (int mark = 0; mark < 8; ++mark) {
            const float a = float(mark) * 0.7853982f;
            art.line(68.0f + 6.0f * std::cos(a), 68.0f + 6.0f * std::sin(a), 68.0f + 9.0f * std::cos(a),
                     68.0f + 9.0f * std::sin(a), 1.0f, scaled(brass, 0.45f));
        }
        return art;
    }
    // The inside, darker towards the back, and its shelves.
    for (int y = 14; y < 122; ++y)
        art.rect(24.0f, float(y), 112.0f, float(y + 1), scaled(dark, 0.55f + 0.25f * float(y - 14) / 108.0f));
    art.rect(24.0f, 14.0f, 112.0f, 20.0f, scaled(dark, 0.35f));
    for (const float shelf : {70.0f, 104.0f}) {
        art.rect(24.0f, shelf, 112.0f, shelf + 5.0f, scaled(wood, 1.2f));
        art.rect(24.0f, shelf + 5.0f, 112.0f, shelf + 7.0f, scaled(dark, 0.5f));
    }
    // The doors swung out, seen edgewise: narrow, and taller towards their free edge.
    art.polygon({20.0f, 14.0f, 2.0f, 6.0f, 2.0f, 130.0f, 20.0f, 122.0f}, scaled(wood, 1.08f));
    art.polygon({6.0f, 20.0f, 16.0f, 24.0f, 16.0f, 112.0f, 6.0f, 116.0f}, scaled(wood, 0.86f));
    art.polygon({116.0f, 14.0f, 134.0f, 6.0f, 134.0f, 130.0f, 116.0f, 122.0f}, scaled(wood, 1.08f));
    art.polygon({120.0f, 24.0f, 130.0f, 20.0f, 130.0f, 116.0f, 120.0f, 112.0f}, scaled(wood, 0.86f));
    // The dial's half on the right door's free edge.
    art.ellipse(132.0f, 68.0f, 3.0f, 9.0f, brass);
    return art;
}

// ---- The gallery ----

// One copy of the gallery's wall: a framed painting and a dark felt notice board in a walnut frame
// over a wainscot, a bench on the floor. The board lies under the tasks list in the right copy
// (its columns 316 to 496, rows from 96; the screen's frame past 498), so that the list's light text
// reads on it.
Art draw_gallery()
{
    Art art(512, 768);
    draw_room(art, Colour{0.62f, 0.52f, 0.40f}, 600.0f);
    const Colour gold{0.80f, 0.64f, 0.28f};
    const float left = 60.0f, top = 90.0f, right = 230.0f, bottom = 300.0f;
    art.rect(left - 10.0f, top - 10.0f, right + 10.0f, bottom + 10.0f, gold);
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = int(left); x < int(right); ++x) {
            const float n = fractal(float(x) / 40.0f, float(y) / 40.0f, 21u);
            const float v = float(y - int(top)) / (bottom - top);
            art.at(x, y) = mix(Colour{0.35f, 0.5f, 0.7f}, Colour{0.3f, 0.45f + 0.3f * n, 0.25f}, v > 0.55f + 0.2f * n ? 1.0f : v * 0.3f);
        }
    // The notice board: walnut frame, dark green felt with a faint nap.
    const Colour walnut{0.30f, 0.18f, 0.09f};
    art.rect(306.0f, 78.0f, 498.0f, 242.0f, walnut);
    art.rect(306.0f, 78.0f, 498.0f, 82.0f, scaled(walnut, 1.3f));
    for (int y = 86; y < 234; ++y)
        for (int x = 314; x < 490; ++x) {
            const float nap = fractal(float(x) / 30.0f, float(y) / 12.0f, 22u);
            art.at(x, y) = mix(Colour{0.08f, 0.13f, 0.10f}, Colour{0.16f, 0.22f, 0.18f}, std::max(0.0f, nap - 0.5f));
        }
    art.rect(140.0f, 640.0f, 380.0f, 660.0f, Colour{0.36f, 0.22f, 0.12f});
    for (const float leg : {150.0f, 362.0f})
        art.rect(leg, 660.0f, leg + 8.0f, 720.0f, Colour{0.26f, 0.15f, 0.08f});
    return art;
}

// ---- Clouds and rain ----

// A sky band that tiles from right to left: soft white clouds over clear blue.
Art draw_clouds(int width, int height)
{
    Art art(width, height);
    const int period = 6;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float n = fractal(float(x) / float(width) * float(period), float(y) / 22.0f, 31u, period);
            const float shape = std::clamp((n - 0.48f) * 4.0f, 0.0f, 1.0f);
            const float fade = std::clamp(std::min(float(y), float(height - 1 - y)) / 10.0f, 0.0f, 1.0f);
            art.at(x, y) = {0.97f, 0.97f, 0.99f, shape * fade * 0.9f};
        }
    return art;
}

// The window's sill, where the rain lands: opaque along its top.
Art draw_sill(int width, int height)
{
    Art art(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            art.at(x, y) = {0.85f, 0.83f, 0.78f, y < height / 2 ? 1.0f : 0.4f};
    return art;
}

Art draw_drop()
{
    Art art(3, 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 3; ++x)
            art.at(x, y) = {0.80f, 0.88f, 1.0f, (x == 1 ? 0.85f : 0.35f) * float(y + 2) / 16.0f};
    return art;
}

Art draw_splash()
{
    Art art(14, 6);
    art.ellipse(7.0f, 3.0f, 6.5f, 2.6f, {0.85f, 0.92f, 1.0f, 0.7f});
    art.ellipse(7.0f, 3.0f, 4.5f, 1.4f, {0.85f, 0.92f, 1.0f, 0.0f});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 14; ++x) {
            const float dx = (float(x) + 0.5f - 7.0f) / 4.5f, dy = (float(y) + 0.5f - 3.0f) / 1.4f;
            if (dx * dx + dy * dy < 1.0f)
                art.at(x, y).a *= 0.3f;
        }
    return art;
}

} // namespace

namespace {

// The wall above the parlour's window, its curtains and its frame down to the sill, cut from the room
// with the panes left clear: placed over the clouds and the rain, it lets the drops (which start above
// the room's top) be seen only through the glass. The panes are draw_window's.
Art window_front(const Art& room)
{
    constexpr int left = 280, right = 562, bottom = 224;
    Art part(right - left, bottom);
    for (int y = 0; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const bool glass = x >= 312 && x < 528 && y >= 48 && !(x >= 416 && x < 424) && !(y >= 132 && y < 138);
            part.at(x - left, y) = glass ? Colour{0, 0, 0, 0} : room.at(x, y);
        }
    return part;
}

} // namespace

void generate_scenery(const std::filesystem::path& demo)
{
    const fs::path objects = demo / "data" / "gui" / "objects";
    make_folder(objects);
    const Art parlour = draw_parlour();
    write_room_backdrop(parlour, objects, "parlour_backdrop");
    write_art(window_front(parlour), objects / "parlour_window_front.png");
    write_art(draw_cabinet(false), objects / "cabinet_closed.png");
    write_art(draw_cabinet(true), objects / "cabinet_open.png");
    write_art(draw_gallery(), objects / "gallery_backdrop.png");
    write_art(draw_clouds(216, 84), objects / "clouds.png");
    write_art(draw_sill(240, 10), objects / "rain_sill.png");
    write_art(draw_drop(), objects / "drop.png");
    write_art(draw_splash(), objects / "splash.png");
}

namespace {

// The distance from (px, py) to the segment.
float distance_to(const GardenHedge& hedge, float px, float py)
{
    const float dx = hedge.x1 - hedge.x0, dy = hedge.y1 - hedge.y0;
    const float along = std::clamp(((px - hedge.x0) * dx + (py - hedge.y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float ex = px - (hedge.x0 + dx * along), ey = py - (hedge.y0 + dy * along);
    return std::sqrt(ex * ex + ey * ey);
}

float nearest_hedge(const std::vector<GardenHedge>& hedges, float px, float py)
{
    float nearest = 1e9f;
    for (const GardenHedge& hedge : hedges)
        nearest = std::min(nearest, distance_to(hedge, px, py));
    return nearest;
}

} // namespace

void write_walk_garden(const std::filesystem::path& target, const std::vector<GardenHedge>& hedges, const GardenSpot& finish)
{
    constexpr int width = 1024, height = 768;
    constexpr float half = 13.0f;  // the hedges' half thickness
    const Colour lawn_dark{0.29f, 0.47f, 0.19f}, lawn_light{0.45f, 0.64f, 0.28f};
    const Colour hedge_dark{0.05f, 0.22f, 0.07f}, hedge_light{0.20f, 0.47f, 0.17f};
    const Colour stone_dark{0.55f, 0.52f, 0.46f}, stone_light{0.83f, 0.80f, 0.72f};
    Art art(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // A mown lawn: broad stripes over a mottled green.
            const float stripe = (x / 64) % 2 == 0 ? 0.08f : 0.0f;
            Colour c = mix(lawn_dark, lawn_light, std::clamp(fractal(px / 40.0f, py / 40.0f, 71) + stripe, 0.0f, 1.0f));

            // The finish: a paved circle with a darker rim.
            const float fx = px - finish.x, fy = py - finish.y;
            const float from_centre = std::sqrt(fx * fx + fy * fy);
            if (from_centre < finish.radius + 1.0f) {
                const float cover = std::clamp(finish.radius + 0.5f - from_centre, 0.0f, 1.0f);
                const Colour stone = from_centre > finish.radius - 5.0f
                                         ? stone_dark
                                         : mix(stone_dark, stone_light, fractal(px / 6.0f, py / 6.0f, 29));
                c = mix(c, stone, cover);
            }

            // The hedges, with their shadow falling down and to the right.
            if (nearest_hedge(hedges, px - 5.0f, py - 7.0f) < half)
                c = scaled(c, 0.72f);
            const float d = nearest_hedge(hedges, px, py);
            if (d < half + 1.0f) {
                const float leaves = fractal(px / 5.0f, py / 5.0f, 113);
                const Colour hedge = scaled(mix(hedge_dark, hedge_light, leaves), 1.0f - 0.35f * (d / half));
                c = mix(c, hedge, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
            }
            c.a = 1.0f;
            art.at(x, y) = c;
        }
    }
    write_art(art, target);
}

} // namespace seekscape::demo
