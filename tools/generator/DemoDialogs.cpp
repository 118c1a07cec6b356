// The pictures of the demo's dialogs and menus' boxes: the dialog frames, the button states of the
// shared button style, the edit and list frames of the player screens, the best-results backdrop
// and the level records' box (both with their titles drawn in, since those screens show no title
// of their own) and the talks' box with its paging buttons, all in data/gui/dialogs/ and loaded
// with the group "Common". Drawn procedurally: a rounded panel with a lit border, its colours per
// use.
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

struct Rgb {
    float r, g, b;
};

std::uint32_t pixel(float alpha, Rgb c)
{
    const auto channel = [](float v) { return std::uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return channel(alpha) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Panel {
    Rgb fill_top;
    Rgb fill_bottom;
    Rgb border;
    float radius;
    float border_width;
    float fill_alpha;  // 0..255
};

// A rounded rectangle filling the picture: a vertical gradient inside a lit border, soft edges.
std::vector<std::uint32_t> draw_panel(int width, int height, const Panel& panel)
{
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    const float w = float(width), h = float(height), r = panel.radius;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Distance inside the rounded outline (positive inside).
            const float cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
            const float corner = r - std::hypot(px - cx, py - cy);
            const float inside = std::min({corner, px, w - px, py, h - py, r});
            const float coverage = std::clamp(inside + 0.5f, 0.0f, 1.0f);
            const float t = py / h;
            Rgb colour = mix(panel.fill_top, panel.fill_bottom, t);
            float alpha = panel.fill_alpha;
            const float into_border = panel.border_width - inside;
            if (into_border > -1.0f) {
                const float edge = std::clamp(into_border + 1.0f, 0.0f, 1.0f);
                // Lighter along the top, as if lit from above.
                const Rgb border = mix(panel.border, Rgb{255, 245, 215}, 0.35f * (1.0f - t));
                colour = mix(colour, border, edge);
                alpha = alpha + (255.0f - alpha) * edge;
            }
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pixel(alpha * coverage, colour);
        }
    }
    return pixels;
}

// A title in the dialogs' title face and colour, centred on cx with its baseline at y, over a soft
// shadow; blended over the pixels, which keep their own opacity where it is higher.
void draw_title(std::vector<std::uint32_t>& pixels, int width, const std::string& text, int cx, int y, int size)
{
    const fs::path face_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("the font rasterizer did not start");
    if (FT_New_Face(library, face_file.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error(face_file.string() + " is missing (the DejaVu core fonts are needed)");
    }
    const auto release = [&] {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    };
    const int height = int(pixels.size() / std::size_t(width));
    const auto blend = [&](int x, int y, Rgb colour, float alpha) {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0f)
            return;
        std::uint32_t& dest = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        const float a = alpha / 255.0f;
        const Rgb under{float((dest >> 16) & 0xffu), float((dest >> 8) & 0xffu), float(dest & 0xffu)};
        const float under_alpha = float(dest >> 24);
        dest = pixel(std::max(under_alpha, alpha), mix(under, colour, under_alpha > 0.0f ? a : 1.0f));
    };
    int text_width = 0;
    for (const char c : text)
        if (FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_DEFAULT) == 0)
            text_width += int(face->glyph->advance.x >> 6);
    const struct {
        int dx, dy;
        Rgb colour;
        float alpha;
    } layers[] = {{2, 2, {20, 12, 6}, 140.0f}, {0, 0, {250, 225, 160}, 255.0f}};
    for (const auto& layer : layers) {
        int x = cx - text_width / 2 + layer.dx;
        for (const char c : text) {
            if (FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_RENDER) != 0) {
                release();
                throw std::runtime_error(face_file.string() + ": a letter of \"" + text + "\" cannot be drawn");
            }
            const FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned col = 0; col < bitmap.width; ++col)
                    blend(x + glyph->bitmap_left + int(col), y + layer.dy - glyph->bitmap_top + int(row), layer.colour,
                          layer.alpha * float(bitmap.buffer[std::ptrdiff_t(row) * bitmap.pitch + col]) / 255.0f);
            x += int(glyph->advance.x >> 6);
        }
    }
    release();
}

void write_png(const std::vector<std::uint32_t>& pixels, int width, int height, const fs::path& target)
{
    Zest::ImageLib::Image image;
    if (!image.Create(width, height))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    std::copy(pixels.begin(), pixels.end(), image.GetBits());
    write_picture(target, image);
}

void write_panel(int width, int height, const Panel& panel, const fs::path& target)
{
    write_png(draw_panel(width, height, panel), width, height, target);
}

// The best-results screen: a dark, warm backdrop with the table's panel where the skin puts it.
void write_results_backdrop(const fs::path& target)
{
    constexpr int width = 1024, height = 768;
    constexpr int panel_x = 212, panel_y = 104, panel_width = 600, panel_height = 560;
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float dx = (float(x) - width * 0.5f) / (width * 0.5f);
            const float dy = (float(y) - height * 0.5f) / (height * 0.5f);
            const float light = std::max(0.0f, 1.0f - 0.55f * (dx * dx + dy * dy));
            pixels[std::size_t(y) * width + std::size_t(x)] =
                pixel(255.0f, Rgb{22.0f + 40.0f * light, 16.0f + 28.0f * light, 12.0f + 18.0f * light});
        }
    }
    const std::vector<std::uint32_t> panel = draw_panel(
        panel_width, panel_height, Panel{{70, 48, 30}, {40, 27, 17}, {190, 150, 80}, 18.0f, 4.0f, 235.0f});
    for (int y = 0; y < panel_height; ++y) {
        for (int x = 0; x < panel_width; ++x) {
            const std::uint32_t source = panel[std::size_t(y) * panel_width + std::size_t(x)];
            std::uint32_t& dest = pixels[std::size_t(y + panel_y) * width + std::size_t(x + panel_x)];
            const float a = float(source >> 24) / 255.0f;
            const auto blend = [&](int shift) {
                const float s = float((source >> shift) & 0xffu), d = float((dest >> shift) & 0xffu);
                return std::uint32_t(std::lround(d + (s - d) * a)) << shift;
            };
            dest = 0xff000000u | blend(16) | blend(8) | blend(0);
        }
    }
    draw_title(pixels, width, "Best results", width / 2, 76, 40);
    write_png(pixels, width, height, target);
}

// A level's records: the tall dialog box with its title along the top.
void write_records_box(const Panel& panel, const fs::path& target)
{
    constexpr int width = 480, height = 360;
    std::vector<std::uint32_t> pixels = draw_panel(width, height, panel);
    draw_title(pixels, width, "Records of the room", width / 2, 44, 26);
    write_png(pixels, width, height, target);
}

// A won level's dialog: the tall dialog box with a parchment sheet inset where the score, the bonus
// rows and the total are written. Those texts are drawn in the colour the drawing leaves them (black
// with the demo's fonts), so they need a light ground; the title and the line under it stay on the
// dark box above the sheet, the line of the place among the best below it.
void write_level_complete_box(const Panel& panel, const fs::path& target)
{
    constexpr int width = 480, height = 360;
    constexpr int sheet_x = 44, sheet_y = 100, sheet_width = 392, sheet_height = 174;
    std::vector<std::uint32_t> pixels = draw_panel(width, height, panel);
    const std::vector<std::uint32_t> sheet = draw_panel(
        sheet_width, sheet_height, Panel{{242, 228, 196}, {226, 206, 166}, {150, 112, 62}, 8.0f, 2.0f, 255.0f});
    for (int y = 0; y < sheet_height; ++y)
        for (int x = 0; x < sheet_width; ++x) {
            const std::uint32_t source = sheet[std::size_t(y) * sheet_width + std::size_t(x)];
            std::uint32_t& dest = pixels[std::size_t(y + sheet_y) * width + std::size_t(x + sheet_x)];
            const float a = float(source >> 24) / 255.0f;
            const auto blend = [&](int shift) {
                const float s = float((source >> shift) & 0xffu), d = float((dest >> shift) & 0xffu);
                return std::uint32_t(std::lround(d + (s - d) * a)) << shift;
            };
            dest = (dest & 0xff000000u) | blend(16) | blend(8) | blend(0);
        }
    write_png(pixels, width, height, target);
}

// A paging button of the talks: a round panel with an arrow pointing left or right.
void write_arrow(bool right, const Panel& panel, Rgb arrow, const fs::path& target)
{
    constexpr int size = 48;
    std::vector<std::uint32_t> pixels = draw_panel(size, size, panel);
    // The triangle, its point 12 pixels from the middle towards its side, its base 10 on the other.
    const float cx = size / 2.0f, cy = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = (right ? float(x) + 0.5f - cx : cx - float(x) - 0.5f);
            const float py = std::abs(float(y) + 0.5f - cy);
            // Inside when right of the base and within the half-height that narrows to the point.
            const float inside = std::min(px + 10.0f, (12.0f - px) * 0.6f - py);
            const float cover = std::clamp(inside + 0.5f, 0.0f, 1.0f);
            if (cover <= 0.0f)
                continue;
            std::uint32_t& dest = pixels[std::size_t(y) * size + std::size_t(x)];
            const float da = float(dest >> 24);
            const auto blend = [&](int shift, float value) {
                const float d = float((dest >> shift) & 0xffu);
                return std::uint32_t(std::lround(d + (value - d) * cover)) << shift;
            };
            dest = std::uint32_t(std::lround(std::max(da, 255.0f * cover))) << 24 | blend(16, arrow.r) |
                   blend(8, arrow.g) | blend(0, arrow.b);
        }
    }
    write_png(pixels, size, size, target);
}

} // namespace

void generate_dialog_images(const std::filesystem::path& demo)
{
    const fs::path out = demo / "data" / "gui" / "dialogs";
    make_folder(out);

    const Panel dialog{{78, 54, 34}, {44, 30, 19}, {200, 160, 90}, 16.0f, 4.0f, 255.0f};
    write_panel(480, 280, dialog, out / "frame.png");
    write_panel(480, 360, dialog, out / "frame_tall.png");
    write_records_box(dialog, out / "records.png");
    write_level_complete_box(dialog, out / "level_complete.png");
    // The low dialog: the plain panel's look, 170 rows high, from row 430 of a clear picture of 740
    // rows, so that a dialog centred on the screen leaves the screen's upper part in view.
    {
        constexpr int width = 480, height = 740, box_top = 430, box = 170;
        const std::vector<std::uint32_t> panel = draw_panel(width, box, dialog);
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), 0u);
        std::copy(panel.begin(), panel.end(), pixels.begin() + std::ptrdiff_t(width) * box_top);
        write_png(pixels, width, height, out / "frame_low.png");
    }

    // The button style's four states: normal, hovered, pressed, disabled.
    write_panel(140, 40, Panel{{170, 125, 65}, {120, 85, 42}, {225, 190, 120}, 12.0f, 2.0f, 255.0f},
                out / "button_normal.png");
    write_panel(140, 40, Panel{{215, 170, 95}, {160, 118, 60}, {250, 225, 160}, 12.0f, 2.0f, 255.0f},
                out / "button_active.png");
    write_panel(140, 40, Panel{{105, 75, 38}, {145, 105, 55}, {200, 160, 90}, 12.0f, 2.0f, 255.0f},
                out / "button_selected.png");
    write_panel(140, 40, Panel{{95, 88, 80}, {70, 65, 60}, {130, 122, 112}, 12.0f, 2.0f, 220.0f},
                out / "button_disabled.png");

    // The sunken fields the player screens type into and choose from.
    const Panel field{{22, 15, 10}, {34, 24, 16}, {150, 115, 65}, 6.0f, 2.0f, 255.0f};
    write_panel(300, 36, field, out / "edit.png");
    write_panel(300, 240, field, out / "list.png");

    write_results_backdrop(out / "results.png");

    // The talks' box, wide and low, and its paging buttons in their four states.
    write_panel(800, 300, Panel{{62, 43, 27}, {36, 25, 16}, {200, 160, 90}, 18.0f, 4.0f, 240.0f}, out / "talk.png");
    const struct {
        const char* state;
        Panel panel;
        Rgb arrow;
    } arrows[] = {
        {"normal", {{170, 125, 65}, {120, 85, 42}, {225, 190, 120}, 24.0f, 2.0f, 255.0f}, {255, 245, 220}},
        {"active", {{215, 170, 95}, {160, 118, 60}, {250, 225, 160}, 24.0f, 2.0f, 255.0f}, {255, 255, 255}},
        {"selected", {{105, 75, 38}, {145, 105, 55}, {200, 160, 90}, 24.0f, 2.0f, 255.0f}, {235, 215, 170}},
        {"disabled", {{95, 88, 80}, {70, 65, 60}, {130, 122, 112}, 24.0f, 2.0f, 200.0f}, {150, 140, 130}},
    };
    for (const auto& arrow : arrows) {
        write_arrow(false, arrow.panel, arrow.arrow, out / (std::string("prev_") + arrow.state + ".png"));
        write_arrow(true, arrow.panel, arrow.arrow, out / (std::string("next_") + arrow.state + ".png"));
    }
}

} // namespace seekscape::demo
