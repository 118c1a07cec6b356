// The pictures of the options, the credits and the trophy room, drawn procedurally (gradients,
// grain, soft-edged shapes), with headings set in DejaVu Serif through FreeType and emblems and
// trophies from colour emoji.
//
// data/gui/options/: panel.png (600 x 440), track.png, thumb.png, check_<state>.png and
// check_checked_<state>.png. data/gui/backgrounds/credits-background.png and
// data/gui/credits/slide0..4.png (400 x 300). data/gui/backgrounds/trophy-room.png, and under
// data/gui/trophy/: buy_interface.png (the shop panel, 220 x 600), the toggle tabs show_<state>.png
// and hide_<state>.png, each trophy's picture <name>.png (120 x 146, over a plaque with its name) and
// its icon icons/<name>.png (96 x 96, on a medallion).
#include "DemoCanvas.h"
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

const fs::path kHeadingFace = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

// A filled convex polygon, 4 x 4 samples a pixel.
void fill_polygon(Canvas& canvas, const std::vector<std::pair<float, float>>& points, Rgb colour, float alpha)
{
    // The bounding box starts inverted so that the first point sets every edge; only pixels inside
    // this box are sampled.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& [x, y] : points) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    const auto inside = [&](float px, float py) {
        bool in = false;
        // j trails i, so the pairs visited are (last, first), then (first, second) and so on,
        // which closes the outline without a special case.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[j];
            // Even-odd crossing test: a ray from the sample towards +x flips the state at each
            // edge that straddles the sample's height and lies to its right. An edge with both
            // ends on the same side is skipped, which also keeps the division away from horizontal
            // edges.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    // int() truncates the box's corners and both ends are inclusive, so a box from 3.6 to 7.2
    // samples pixels 3 to 7.
    for (int py = int(y0); py <= int(y1); ++py)
        for (int px = int(x0); px <= int(x1); ++px) {
            int hits = 0;
            // Sixteen samples sit on a 4 x 4 grid at quarter-pixel centres (0.125, 0.375, 0.625,
            // 0.875). A pixel whose samples fall half inside gets 8 hits and so half the alpha.
            for (int s = 0; s < 16; ++s)
                hits += inside(float(px) + (float(s % 4) + 0.5f) / 4.0f, float(py) + (float(s / 4) + 0.5f) / 4.0f);
            canvas.blend(px, py, colour, alpha * float(hits) / 16.0f);
        }
}

// The picture's top-left corner at (x, y), its alpha scaled by opacity.
void place(Canvas& canvas, const Zest::ImageLib::Image& picture, int x, int y, float opacity = 1.0f)
{
    // Pixels are read as 32-bit words with alpha in the top byte, then red, green and blue, one
    // row after another with no padding.
    const std::uint32_t* bits = picture.GetBits();
    for (int py = 0; py < picture.GetHeight(); ++py)
        for (int px = 0; px < picture.GetWidth(); ++px) {
            const std::uint32_t p = bits[py * picture.GetWidth() + px];
            // The picture's own alpha (0..255) times the opacity is the blend weight, on the same
            // 0..255 scale as the other blend calls here.
            canvas.blend(x + px, y + py, {float((p >> 16) & 0xff), float((p >> 8) & 0xff), float(p & 0xff)},
                         float(p >> 24) * opacity);
        }
}

// The emoji centred on (cx, cy) over its soft shadow.
void place_emoji(Canvas& canvas, char32_t code, int size, int cx, int cy, float opacity = 1.0f)
{
    Zest::ImageLib::Image picture;
    render_emoji(code, size, picture);
    // Centring uses integer halves: a 110-pixel emoji centred on x = 60 starts at x = 5.
    const int x = cx - picture.GetWidth() / 2, y = cy - picture.GetHeight() / 2;
    const std::uint32_t* bits = picture.GetBits();
    // The shadow is the emoji's alpha alone, shifted 3 right and 4 down at 30 % strength. It is
    // drawn first so that the emoji covers it.
    for (int py = 0; py < picture.GetHeight(); ++py)
        for (int px = 0; px < picture.GetWidth(); ++px)
            canvas.blend(x + px + 3, y + py + 4, {0, 0, 0}, float(bits[py * picture.GetWidth() + px] >> 24) * 0.3f * opacity);
    place(canvas, picture, x, y, opacity);
}

// Text in the heading face, centred on cx with its baseline at y.
class Heading {
public:
    // The pixel size is the height FreeType scales the face to; a width of 0 tells FreeType to use
    // the same value for both axes.
    explicit Heading(int pixels)
    {
        if (FT_Init_FreeType(&m_library) != 0)
            throw std::runtime_error("FreeType cannot be started");
        // If the face cannot be opened or sized, the library is released here, because a
        // constructor that throws never runs its destructor.
        if (FT_New_Face(m_library, kHeadingFace.c_str(), 0, &m_face) != 0 || FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixels)) != 0) {
            FT_Done_FreeType(m_library);
            throw std::runtime_error(kHeadingFace.string() + " is missing (the DejaVu core fonts are needed)");
        }
    }
    // The face is released before the library it was opened from.
    ~Heading()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // Copies are forbidden because two objects would then free the same FreeType handles.
    Heading(const Heading&) = delete;
    Heading& operator=(const Heading&) = delete;

    // The shadow goes first, 2 pixels down and right at alpha 150, then the text at full strength
    // over it. The width is measured once, so both passes start from the same x.
    void draw(Canvas& canvas, const std::string& text, int cx, int y, Rgb colour, Rgb shadow) const
    {
        const int x = cx - width(text) / 2;
        draw_at(canvas, text, x + 2, y + 2, shadow, 150.0f);
        draw_at(canvas, text, x, y, colour, 255.0f);
    }

private:
    // FreeType advances are 26.6 fixed point, so >> 6 gives whole pixels: an advance of 1344 adds
    // 21. Each byte is taken as one character code, cast through unsigned char so that bytes above
    // 127 stay positive. Letters that fail to load add nothing.
    int width(const std::string& text) const
    {
        int w = 0;
        for (const char c : text) {
            if (FT_Load_Char(m_face, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_DEFAULT) == 0)
                w += int(m_face->glyph->advance.x >> 6);
        }
        return w;
    }

    // Unlike width(), this throws an exception naming the text when a letter fails to load.
    void draw_at(Canvas& canvas, const std::string& text, int x, int y, Rgb colour, float alpha) const
    {
        for (const char c : text) {
            if (FT_Load_Char(m_face, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_RENDER) != 0)
                throw std::runtime_error(kHeadingFace.string() + ": a letter of \"" + text + "\" cannot be drawn");
            const FT_GlyphSlot glyph = m_face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    // The glyph bitmap is 8-bit grey, and pitch is FreeType's signed byte stride
                    // between rows, hence the signed index. A coverage of 255 becomes full alpha.
                    const float coverage = bitmap.buffer[std::ptrdiff_t(row) * bitmap.pitch + col] / 255.0f;
                    // bitmap_left shifts right from the pen, and bitmap_top counts upward from the
                    // baseline, so the glyph's top row lands at y - bitmap_top.
                    canvas.blend(x + glyph->bitmap_left + int(col), y - glyph->bitmap_top + int(row), colour,
                                 alpha * coverage);
                }
            // The pen moves by the same whole-pixel advance that width() adds up, which keeps the
            // centring exact.
            x += int(glyph->advance.x >> 6);
        }
    }

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// kWoodFrame frames the options panel, the window and its mullions, the shelf and the shop;
// kParchment fills the options panel's inner page.
const Look kWoodFrame{{112, 70, 40}, {70, 40, 22}, {200, 150, 80}, 3.0f, 255.0f, 0.25f};
const Look kParchment{{244, 228, 192}, {222, 198, 150}, {150, 110, 60}, 2.0f, 255.0f, 0.05f};
// kInk marks headings, dividers and ticks on light grounds; kGold marks headings, frames and
// arrows on dark ones.
const Rgb kInk{92, 52, 24};
const Rgb kGold{255, 214, 120};

// ---- The options ------------------------------------------------------------------------------

void draw_options(const fs::path& demo)
{
    // The folder is made before any write, so every file written below has its folder.
    const fs::path folder = demo / "data" / "gui" / "options";
    make_folder(folder);

    Canvas panel(600, 440);
    // The parchment sits 16 pixels inside the wooden frame on every side (16 + 568 + 16 = 600).
    fill_rounded(panel, 0, 0, 600, 440, 26, kWoodFrame, 0.3f);
    fill_rounded(panel, 16, 16, 568, 408, 16, kParchment, 0.3f);
    const Heading heading(34);
    // The baseline sits at 66 on the panel's centre line, with a gear emoji on either side at x =
    // 176 and 424.
    heading.draw(panel, "Options", 300, 66, kInk, {255, 250, 235});
    place_emoji(panel, U'\u2699', 36, 176, 54);
    place_emoji(panel, U'\u2699', 36, 424, 54);
    // The divider's alpha follows half a sine wave over its 480 pixels: 0 at x = 60, 120 at x =
    // 300, and back near 0 at x = 539.
    for (int x = 60; x < 540; ++x)
        panel.blend(x, 84, kInk, 120.0f * std::sin(float(x - 60) / 480.0f * 3.14159f));
    // The check boxes' and the buttons' bands.
    fill_rounded(panel, 50, 244, 500, 126, 10, {{232, 212, 170}, {226, 204, 160}, {170, 130, 80}, 1.0f, 200.0f, 0.0f}, 0.3f);
    write_png(panel, folder / "panel.png");

    // The groove fills rows 8..19 of the 28-pixel strip, which leaves rows 22..26 for the tick
    // marks.
    Canvas track(460, 28);
    fill_rounded(track, 0, 8, 460, 12, 6, {{60, 36, 20}, {110, 76, 44}, {40, 24, 12}, 1.5f, 255.0f, 0.0f}, 0.3f);
    // The eleven ticks sit at 11 + i * 438 / 10 with integer division: 11, 54, 98 and so on up to
    // 449.
    for (int i = 0; i <= 10; ++i)
        for (int y = 22; y < 27; ++y)
            track.blend(11 + i * 438 / 10, y, kInk, 160.0f);
    write_png(track, folder / "track.png");

    Canvas thumb(22, 28);
    fill_rounded(thumb, 1, 1, 20, 26, 6, {{255, 226, 140}, {176, 122, 40}, {110, 70, 20}, 1.5f, 255.0f, 0.0f}, 0.3f);
    // Three grip lines cross the thumb at rows 9, 14 and 19.
    for (int y = 9; y <= 19; y += 5)
        for (int x = 6; x < 16; ++x)
            thumb.blend(x, y, {110, 70, 20}, 180.0f);
    write_png(thumb, folder / "thumb.png");

    // Four states, each checked and unchecked, give eight pictures. The disabled state's alpha of
    // 150 dims both the box and its tick.
    const struct {
        const char* state;
        Rgb fill;
        float alpha;
    } states[] = {{"normal", {250, 240, 215}, 255.0f},
                  {"active", {255, 250, 230}, 255.0f},
                  {"selected", {230, 210, 170}, 255.0f},
                  {"disabled", {200, 195, 185}, 150.0f}};
    for (const auto& s : states) {
        for (const bool checked : {false, true}) {
            Canvas box(28, 28);
            // Only the active state gets the orange rim; the other states share the brown one.
            const Rgb rim = std::string(s.state) == "active" ? Rgb{200, 130, 40} : Rgb{110, 70, 30};
            fill_rounded(box, 1, 1, 26, 26, 5, {s.fill, mix(s.fill, {0, 0, 0}, 0.1f), rim, 2.5f, s.alpha, 0.0f}, 0.3f);
            if (checked)
                fill_polygon(box, {{6, 14}, {10, 10}, {13, 15}, {21, 5}, {25, 9}, {13, 23}}, {40, 120, 40},
                             s.alpha);
            // The files come out as check_normal.png, check_checked_normal.png and so on.
            write_png(box, folder / (std::string(checked ? "check_checked_" : "check_") + s.state + ".png"));
        }
    }
}

// ---- The credits ------------------------------------------------------------------------------

void draw_credits(const fs::path& demo)
{
    const fs::path backgrounds = demo / "data" / "gui" / "backgrounds";
    make_folder(backgrounds);
    Canvas back(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            // dx and dy run from -1 at the edges to 1, so the vignette factor is 1 at the centre
            // and 1 - 0.45 * 2 = 0.1 in each corner.
            const float dx = (float(x) - 512.0f) / 512.0f, dy = (float(y) - 384.0f) / 384.0f;
            const float vignette = std::clamp(1.0f - 0.45f * (dx * dx + dy * dy), 0.0f, 1.0f);
            Rgb c = mix(Rgb{24, 22, 60}, Rgb{70, 36, 70}, float(y) / 768.0f);
            c = mix(Rgb{0, 0, 0}, c, vignette);
            back.blend(x, y, c, 255.0f);
            // Only pixels whose grain value for seed 11 exceeds 0.9985 get a star, with its
            // strength taken from a second grain with seed 12.
            if (grain(x, y, 11) > 0.9985f)
                back.blend(x, y, {255, 245, 220}, 200.0f * grain(x, y, 12));
        }
    // A golden frame round the whole screen, and the slide's own frame.
    const auto outline = [&](float x, float y, float w, float h, float r, Rgb c) {
        // The loop box is padded by 2 pixels on each side, so the part of the line outside the
        // rectangle is drawn too.
        for (int py = int(y) - 2; py <= int(y + h) + 2; ++py)
            for (int px = int(x) - 2; px <= int(x + w) + 2; ++px) {
                const float inside = inside_rounded(float(px) + 0.5f, float(py) + 0.5f, x, y, w, h, r);
                // Alpha falls off with inside_rounded's value at the pixel centre: a value of 0
                // gives 220, 1 gives 110, and 1.5 or more gives nothing, which leaves a thin line
                // along the edge.
                back.blend(px, py, c, 220.0f * std::clamp(1.5f - std::fabs(inside), 0.0f, 1.0f));
            }
    };
    // Two nested frames run round the screen, the inner one darker.
    outline(24, 24, 976, 720, 20, kGold);
    outline(32, 32, 960, 704, 16, mix(kGold, {0, 0, 0}, 0.4f));
    // This frame rings a 400 x 300 area centred on (512, 270) with 14 pixels clear on every side,
    // the slides' own size.
    outline(298, 106, 428, 328, 12, kGold);
    const Heading heading(44);
    heading.draw(back, "Credits", 512, 80, kGold, {0, 0, 0});
    write_png(back, backgrounds / "credits-background.png");

    const fs::path slides = demo / "data" / "gui" / "credits";
    make_folder(slides);
    const struct {
        char32_t emblem;
        Rgb top, bottom;
    } pictures[] = {{U'\U0001F50D', {250, 214, 140}, {170, 90, 40}},
                    {U'\U0001F3A8', {150, 200, 230}, {40, 70, 130}},
                    {U'\U0001F3C6', {190, 230, 170}, {40, 110, 70}}};
    // A slide's card: its gradient in a golden rim, strewn with faint bubbles.
    const auto card = [](int n, Rgb top, Rgb bottom) {
        // Each card has the slides' 400 x 300 size; n goes into the bubbles' grain, so each slide
        // gets its own bubbles.
        Canvas slide(400, 300);
        fill_rounded(slide, 0, 0, 400, 300, 10, {top, bottom, kGold, 2.0f, 255.0f, 0.0f}, 0.3f);
        for (int i = 0; i < 14; ++i)
            fill_disc(slide, 30.0f + grain(i, n, 5) * 340.0f, 30.0f + grain(n, i, 6) * 240.0f,
                      6.0f + 16.0f * grain(i, i, n), {255, 255, 255}, {255, 255, 255}, 40.0f);
        return slide;
    };
    // Slides 0 to 2 each show one 190-pixel emblem in the card's middle, at (200, 150).
    for (int n = 0; n < 3; ++n) {
        Canvas slide = card(n, pictures[n].top, pictures[n].bottom);
        place_emoji(slide, pictures[n].emblem, 190, 200, 150);
        write_png(slide, slides / ("slide" + std::to_string(n) + ".png"));
    }

    // The fonts the demo is drawn with, credited with their licences (the texts say which): a
    // letter in DejaVu, and emoji of the game's objects.
    Canvas letters = card(3, {236, 228, 250}, {120, 100, 170});
    // These temporary Headings each open and close FreeType for their single call.
    Heading(170).draw(letters, "Aa", 200, 205, {60, 30, 90}, {255, 255, 255});
    Heading(30).draw(letters, "DejaVu", 200, 270, kGold, {40, 20, 60});
    write_png(letters, slides / "slide3.png");
    Canvas emoji = card(4, {255, 236, 170}, {200, 110, 60});
    place_emoji(emoji, U'\U0001F600', 150, 200, 140);
    // The four object emoji sit in the corners at (62, 60), (338, 60), (62, 240) and (338, 240): i
    // % 2 picks the column and i / 2 the row.
    const char32_t objects[] = {U'\U0001F511', U'\U0001F56F', U'\U0001F4DA', U'\U0001FAD6'};
    for (int i = 0; i < 4; ++i)
        place_emoji(emoji, objects[i], 56, 62 + (i % 2) * 276, 60 + (i / 2) * 180);
    write_png(emoji, slides / "slide4.png");
}

// ---- The trophy room --------------------------------------------------------------------------

struct TrophyPicture {
    // The name is the file stem under data/gui/trophy/ and its icons/ folder; the code is the
    // emoji drawn.
    const char* name;
    char32_t code;
    const char* title;  // engraved on its plaque; the same words as the texts' menu/trophies
};

const TrophyPicture kTrophies[] = {
    {"cup", U'\U0001F3C6', "Golden cup"},        {"medal", U'\U0001F3C5', "Medal of honour"},
    {"vase", U'\U0001F3FA', "Amphora"},          {"plant", U'\U0001FAB4', "Potted plant"},
    {"clock", U'\U0001F570', "Mantel clock"},     {"crystal_ball", U'\U0001F52E', "Crystal ball"},
};

void draw_room(const fs::path& demo)
{
    // This is the same folder the credits use; making it here as well keeps this function from
    // depending on draw_credits having run first.
    const fs::path backgrounds = demo / "data" / "gui" / "backgrounds";
    make_folder(backgrounds);
    Canvas room(1024, 768);
    // The wall: a striped paper over a warm gradient; the wainscot; the floor's boards.
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            Rgb c;
            // The wall covers rows 0..469. Its 24-pixel stripes alternate, the even ones slightly
            // darker, with a gold hairline in each stripe's first column.
            if (y < 470) {
                c = mix(Rgb{120, 48, 40}, Rgb{86, 30, 28}, float(y) / 470.0f);
                if ((x / 24) % 2 == 0)
                    c = mix(c, Rgb{0, 0, 0}, 0.08f);
                if (x % 24 == 0)
                    c = mix(c, Rgb{220, 170, 90}, 0.25f);
            } else if (y < 560) {
                // The wainscot covers rows 470..559, with gold lines at rows 470, 472 and 559 and
                // dark grooves every 170 pixels between rows 479 and 551.
                c = mix(Rgb{110, 66, 34}, Rgb{80, 46, 24}, float(y - 470) / 90.0f);
                if (y == 470 || y == 559 || y == 472)
                    c = {200, 150, 80};
                if (x % 170 == 0 && y > 478 && y < 552)
                    c = mix(c, Rgb{30, 16, 8}, 0.5f);
            } else {
                // The boards are 26 rows tall from row 560. Their joints fall every 230 pixels,
                // shifted by 131 per board so that they stagger: board 0 joins at x = 0, 230, 460
                // and board 1 at x = 99, 329, 559.
                const int board = (y - 560) / 26;
                c = mix(Rgb{150, 98, 56}, Rgb{106, 66, 36}, float(y - 560) / 208.0f);
                // Each stretch of board between joints gets its own darkening from grain, plus a
                // finer grain taken every 3 columns.
                c = mix(c, Rgb{0, 0, 0}, 0.12f * grain(board, (x + board * 131) / 230, 9) +
                                             0.08f * grain(x / 3, y, 4));
                if ((y - 560) % 26 == 0 || (x + board * 131) % 230 == 0)
                    c = mix(c, Rgb{40, 22, 10}, 0.6f);
            }
            room.blend(x, y, c, 255.0f);
        }
    // A window with the night and the moon, framed.
    fill_rounded(room, 584, 74, 196, 196, 8, kWoodFrame, 0.3f);
    // The glass is inset 12 pixels inside the 196-pixel frame, leaving 172 pixels square.
    for (int y = 86; y < 258; ++y)
        for (int x = 596; x < 768; ++x)
            room.blend(x, y, mix(Rgb{20, 30, 80}, Rgb{70, 60, 120}, float(y - 86) / 172.0f), 255.0f);
    fill_disc(room, 730, 120, 20, {255, 250, 220}, {240, 220, 160}, 255.0f);
    for (int i = 0; i < 20; ++i)
        room.blend(600 + int(grain(i, 1, 2) * 160), 90 + int(grain(1, i, 3) * 160), {255, 255, 230}, 220.0f);
    // The 8-pixel mullions cross at the middle of the glass, (682, 172).
    fill_rounded(room, 678, 86, 8, 172, 0, kWoodFrame, 0.3f);
    fill_rounded(room, 596, 168, 172, 8, 0, kWoodFrame, 0.3f);
    // The shelf the small trophies stand on, with its brackets and shadow.
    for (int y = 322; y < 346; ++y)
        for (int x = 300; x < 990; ++x)
            room.blend(x, y, {0, 0, 0}, 70.0f * (1.0f - float(y - 322) / 24.0f));
    // The board is drawn after its shadow, so it covers the shadow's first two rows and the shadow
    // shows only beneath it.
    fill_rounded(room, 296, 304, 700, 20, 4, kWoodFrame, 0.3f);
    // Each bracket is a triangle 14 pixels wide at the board's underside, narrowing to a point 48
    // rows lower on its right edge.
    for (const float bx : {330.0f, 630.0f, 950.0f})
        fill_polygon(room, {{bx, 324}, {bx + 14, 324}, {bx + 14, 372}}, {86, 50, 26}, 255.0f);
    // A rug under the floor's trophies, lying in the floor's perspective (narrower at the back) with
    // a border and fringes, so that it reads as a rug and not as an empty banner.
    fill_polygon(room, {{350, 606}, {950, 606}, {994, 700}, {306, 700}}, {150, 112, 60}, 255.0f);
    // Three nested trapezoids, each wider at the bottom, make the rug's border, field and centre.
    fill_polygon(room, {{362, 612}, {938, 612}, {978, 694}, {322, 694}}, {112, 34, 34}, 255.0f);
    fill_polygon(room, {{400, 624}, {900, 624}, {928, 682}, {372, 682}}, {88, 26, 30}, 255.0f);
    // The fringe is one 8-row thread every 6 pixels below the rug's bottom edge.
    for (int x = 312; x < 990; x += 6)
        for (int y = 700; y < 708; ++y)
            room.blend(x, y, {200, 170, 120}, 200.0f);
    const Heading heading(36);
    heading.draw(room, "Trophy room", 512, 52, kGold, {30, 10, 6});
    write_png(room, backgrounds / "trophy-room.png");

    const fs::path folder = demo / "data" / "gui" / "trophy";
    const fs::path icons = folder / "icons";
    make_folder(icons);
    // The shop panel: dark wood, its heading, rounded on the side that slides out.
    Canvas panel(220, 600);
    // Starting at x = -30 pushes the left rounded corners off the canvas, so only the right side
    // is rounded.
    fill_rounded(panel, -30, 0, 250, 600, 24, kWoodFrame, 0.3f);
    // The inner panel begins at row 60, which leaves the band above it for the heading's baseline
    // at 44.
    fill_rounded(panel, -20, 60, 226, 526, 14, {{92, 56, 30}, {66, 38, 20}, {160, 110, 60}, 1.5f, 255.0f, 0.2f}, 0.3f);
    const Heading shop(28);
    shop.draw(panel, "Shop", 105, 44, kGold, {20, 8, 4});
    write_png(panel, folder / "buy_interface.png");

    // The toggle tabs at the panel's edge: an arrow out (show) or in (hide).
    const struct {
        const char* state;
        Rgb top;
        float glow;
    } states[] = {{"normal", {112, 70, 40}, 0.0f}, {"active", {150, 96, 52}, 0.3f}, {"selected", {90, 56, 30}, 0.0f}};
    for (const auto& s : states) {
        for (const bool show : {true, false}) {
            Canvas tab(36, 90);
            // As with the shop panel, the tab starts left of the canvas, so only its right side is
            // rounded.
            fill_rounded(tab, -14, 0, 50, 90, 12, {s.top, {70, 40, 22}, {200, 150, 80}, 2.5f, 255.0f, 0.2f}, 0.3f);
            const Rgb arrow = mix(kGold, {255, 255, 255}, s.glow);
            // The show arrow points right, with its tip at x = 26; the hide arrow mirrors it, with
            // its tip at x = 10.
            if (show)
                fill_polygon(tab, {{10, 30}, {26, 45}, {10, 60}}, arrow, 255.0f);
            else
                fill_polygon(tab, {{26, 30}, {10, 45}, {26, 60}}, arrow, 255.0f);
            write_png(tab, folder / (std::string(show ? "show_" : "hide_") + s.state + ".png"));
        }
    }

    // Each trophy stands over a brass plaque that names it, so that the room says what it shows.
    const Heading engraving(11);
    for (const TrophyPicture& trophy : kTrophies) {
        Canvas picture(120, 146);
        // The emoji sits in the area above the plaque, which covers rows 122..143.
        place_emoji(picture, trophy.code, 110, 60, 58);
        fill_rounded(picture, 2, 122, 116, 22, 5, {{240, 212, 140}, {186, 140, 64}, {110, 70, 20}, 1.5f, 255.0f, 0.0f},
                     0.3f);
        engraving.draw(picture, trophy.title, 60, 137, {52, 30, 8}, {250, 232, 180});
        write_png(picture, folder / (std::string(trophy.name) + ".png"));
        Canvas icon(96, 96);
        // The two discs make a medallion: the outer radius of 46 shows as a 6-pixel light ring
        // around the dark inner disc of radius 40.
        fill_disc(icon, 48, 48, 46, {250, 232, 180}, {180, 130, 60}, 255.0f);
        fill_disc(icon, 48, 48, 40, {120, 74, 40}, {70, 40, 22}, 255.0f);
        place_emoji(icon, trophy.code, 60, 48, 46);
        write_png(icon, icons / (std::string(trophy.name) + ".png"));
    }
}

} // namespace

// Draws the options, then the credits, then the trophy room. An exception from any of them, such
// as a missing heading face, stops the ones after it.
void generate_menu_pictures(const std::filesystem::path& demo)
{
    draw_options(demo);
    draw_credits(demo);
    draw_room(demo);
}

} // namespace seekscape::demo
