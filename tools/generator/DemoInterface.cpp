// The pictures of a level's heads-up panel: the panel along the bottom of the screen, the state
// pictures of its buttons (menu, map, restart, the round tip button with its buy set, the close
// button of a close-up), the tip's charging strip, the bonus task's sheet and the stroke that crosses
// its rows, and the frames drawn around a close-up and in the differences mode; the regions of the
// panel that the tutor's lessons keep bright, and the tutor's two bubbles. Drawn procedurally:
// gradients, a little grain and soft-edged shapes.
#include "DemoCanvas.h"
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

namespace {

namespace fs = std::filesystem;

// A round-ended stroke from a to b.
void stroke(Canvas& canvas, float ax, float ay, float bx, float by, float width, Rgb colour, float alpha)
{
    const float dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const float half = width * 0.5f;
    for (int py = int(std::min(ay, by) - half - 1); py <= int(std::max(ay, by) + half + 1); ++py) {
        for (int px = int(std::min(ax, bx) - half - 1); px <= int(std::max(ax, bx) + half + 1); ++px) {
            const float qx = float(px) + 0.5f - ax, qy = float(py) + 0.5f - ay;
            const float t = length2 > 0.0f ? std::clamp((qx * dx + qy * dy) / length2, 0.0f, 1.0f) : 0.0f;
            const float d = std::hypot(qx - t * dx, qy - t * dy);
            canvas.blend(px, py, colour, alpha * std::clamp(half - d + 0.5f, 0.0f, 1.0f));
        }
    }
}

const Look kWood{{112, 76, 44}, {70, 46, 26}, {196, 152, 84}, 3.0f, 255.0f, 0.22f};
const Look kRecess{{34, 23, 14}, {52, 36, 22}, {120, 88, 48}, 2.0f, 235.0f, 0.05f};

// The panel: 1024 x 120 along the bottom, rounded at the top, with a recess in the middle for the
// score and the clock, a groove behind the buttons and a well for the tip button.
Canvas draw_panel()
{
    Canvas panel(1024, 120);
    fill_rounded(panel, 0, 0, 1024, 140, 22, kWood);
    fill_rounded(panel, 12, 6, 128, 110, 10, kRecess);
    fill_rounded(panel, 372, 12, 280, 96, 12, kRecess);
    fill_disc(panel, 954, 60, 52, Rgb{40, 27, 16}, Rgb{90, 62, 36}, 255.0f);
    return panel;
}

// The four states of a pill button.
void write_pill_states(const fs::path& folder, int width, int height)
{
    const Look states[] = {
        {{170, 125, 65}, {120, 85, 42}, {225, 190, 120}, 2.0f, 255.0f, 0.08f},
        {{215, 170, 95}, {160, 118, 60}, {250, 225, 160}, 2.0f, 255.0f, 0.08f},
        {{105, 75, 38}, {145, 105, 55}, {200, 160, 90}, 2.0f, 255.0f, 0.08f},
        {{95, 88, 80}, {70, 65, 60}, {130, 122, 112}, 2.0f, 220.0f, 0.0f},
    };
    const char* names[] = {"normal.png", "active.png", "selected.png", "disabled.png"};
    for (int i = 0; i < 4; ++i) {
        Canvas button(width, height);
        fill_rounded(button, 0, 0, float(width), float(height), float(height) * 0.5f, states[i]);
        write_png(button, folder / names[i]);
    }
}

// The close button of a close-up: a round button with a cross.
void write_close_states(const fs::path& folder)
{
    const Rgb rims[] = {{150, 50, 35}, {200, 70, 45}, {110, 35, 25}, {110, 100, 95}};
    const char* names[] = {"normal.png", "active.png", "selected.png", "disabled.png"};
    for (int i = 0; i < 4; ++i) {
        Canvas button(32, 32);
        fill_disc(button, 16, 16, 15, mix(rims[i], Rgb{255, 230, 200}, 0.3f), rims[i], 255.0f);
        stroke(button, 10, 10, 22, 22, 3.5f, Rgb{255, 245, 225}, 255.0f);
        stroke(button, 22, 10, 10, 22, 3.5f, Rgb{255, 245, 225}, 255.0f);
        write_png(button, folder / names[i]);
    }
}

// The tip button: a lamp on a round button; the buy set adds a coin with a plus.
void draw_lamp(Canvas& button, Rgb glow, float light)
{
    fill_disc(button, 48, 48, 46, mix(Rgb{90, 62, 36}, glow, 0.25f), Rgb{60, 40, 24}, 255.0f);
    fill_disc(button, 48, 40, 22 + 6 * light, glow, mix(glow, Rgb{60, 40, 24}, 0.8f), 120.0f * light);
    fill_disc(button, 48, 40, 16, mix(glow, Rgb{255, 255, 240}, 0.5f), glow, 255.0f);
    fill_rounded(button, 40, 55, 16, 14, 3, Look{{180, 180, 175}, {120, 120, 115}, {90, 90, 85}, 1.0f, 255.0f, 0.0f});
    stroke(button, 42, 60, 54, 60, 1.5f, Rgb{80, 80, 75}, 255.0f);
    stroke(button, 42, 64, 54, 64, 1.5f, Rgb{80, 80, 75}, 255.0f);
}

void draw_coin(Canvas& button)
{
    fill_disc(button, 70, 70, 15, Rgb{255, 226, 120}, Rgb{190, 140, 40}, 255.0f);
    stroke(button, 63, 70, 77, 70, 3.0f, Rgb{120, 80, 20}, 255.0f);
    stroke(button, 70, 63, 70, 77, 3.0f, Rgb{120, 80, 20}, 255.0f);
}

void write_tip_states(const fs::path& folder)
{
    struct State {
        const char* name;
        Rgb glow;
        float light;
        bool buy;
    };
    const State states[] = {
        {"normal.png", {250, 215, 110}, 0.7f, false},  {"active.png", {255, 235, 150}, 1.0f, false},
        {"selected.png", {210, 170, 80}, 0.4f, false}, {"disabled.png", {150, 145, 135}, 0.0f, false},
        {"buy-normal.png", {250, 215, 110}, 0.4f, true}, {"buy-active.png", {255, 235, 150}, 0.7f, true},
        {"buy-selected.png", {210, 170, 80}, 0.2f, true},
    };
    for (const State& state : states) {
        Canvas button(96, 96);
        draw_lamp(button, state.glow, state.light);
        if (state.buy)
            draw_coin(button);
        write_png(button, folder / state.name);
    }
}

// The tip's charge over the button: frame k of the column leaves the lower k / frames of the
// button clear and darkens the rest.
void write_tip_progress(const fs::path& target, int frames)
{
    Canvas strip(96, 96 * frames);
    for (int k = 0; k < frames; ++k) {
        const float clear_from = 96.0f * (1.0f - float(k) / float(frames));
        for (int y = 0; y < 96; ++y) {
            if (float(y) + 0.5f >= clear_from)
                continue;
            for (int x = 0; x < 96; ++x) {
                const float d = std::hypot(float(x) + 0.5f - 48.0f, float(y) + 0.5f - 48.0f);
                strip.blend(x, k * 96 + y, Rgb{10, 8, 20}, 150.0f * std::clamp(46.0f - d + 0.5f, 0.0f, 1.0f));
            }
        }
    }
    write_png(strip, target);
}

// A sheet of old paper with a dark border; the bonus task lists its rows on it.
void write_bonus_task(const fs::path& target)
{
    Canvas sheet(240, 280);
    fill_rounded(sheet, 0, 0, 240, 280, 14, Look{{236, 214, 170}, {212, 184, 134}, {120, 84, 44}, 4.0f, 250.0f, 0.05f});
    stroke(sheet, 30, 44, 210, 44, 1.5f, Rgb{140, 100, 60}, 200.0f);
    write_png(sheet, target);
}

// A quick red stroke, slightly wavy, as wide as a row can be.
void write_cross(const fs::path& target)
{
    Canvas cross(200, 14);
    float previous_x = 3, previous_y = 8;
    for (int i = 1; i <= 20; ++i) {
        const float x = 3.0f + 194.0f * float(i) / 20.0f;
        const float y = 7.0f + 1.5f * std::sin(float(i) * 0.9f) - 1.0f * float(i) / 20.0f;
        stroke(cross, previous_x, previous_y, x, y, 3.0f, Rgb{190, 30, 25}, 255.0f);
        previous_x = x;
        previous_y = y;
    }
    write_png(cross, target);
}

// A screen-sized frame, clear inside: its corners frame any rectangle it is drawn into.
void write_frame(const fs::path& target, float border, Rgb colour)
{
    Canvas frame(1024, 768);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const float d = std::min({float(x) + 0.5f, float(frame.width - x) - 0.5f, float(y) + 0.5f,
                                      float(frame.height - y) - 0.5f});
            if (d > border + 1.0f)
                continue;
            const float coverage = std::clamp(border - d + 0.5f, 0.0f, 1.0f);
            const float light = d / border;
            frame.blend(x, y, mix(colour, Rgb{255, 240, 200}, 0.4f * (1.0f - std::fabs(2.0f * light - 1.0f))),
                        255.0f * coverage);
        }
    }
    write_png(frame, target);
}

// The part of the picture inside the rounded rectangle (picture pixels), its alpha the picture's
// times the shape's soft coverage: the place a lesson keeps bright.
Canvas cut_rounded(const Canvas& picture, int x, int y, int w, int h, float r)
{
    Canvas cut(w, h);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            if (x + px < 0 || y + py < 0 || x + px >= picture.width || y + py >= picture.height)
                continue;
            const float inside = inside_rounded(float(px) + 0.5f, float(py) + 0.5f, 0, 0, float(w), float(h), r);
            const float coverage = std::clamp(inside + 0.5f, 0.0f, 1.0f);
            const std::uint32_t source =
                picture.pixels[std::size_t(y + py) * std::size_t(picture.width) + std::size_t(x + px)];
            const float alpha = float(source >> 24) * coverage;
            cut.pixels[std::size_t(py) * std::size_t(w) + std::size_t(px)] =
                channel(alpha) << 24 | (source & 0x00ffffffu);
        }
    }
    return cut;
}

// A soft-edged white shape of the size: the region of a panel drawn elsewhere.
Canvas rounded_mask(int w, int h, float r)
{
    Canvas mask(w, h);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const float inside = inside_rounded(float(px) + 0.5f, float(py) + 0.5f, 0, 0, float(w), float(h), r);
            mask.blend(px, py, Rgb{255, 255, 255}, 255.0f * std::clamp(inside / 6.0f, 0.0f, 1.0f));
        }
    return mask;
}

const Look kParchment{{250, 238, 208}, {232, 212, 170}, {150, 108, 58}, 3.0f, 250.0f, 0.04f};

// The tutor's bubbles: a parchment box; the pointer one stands on a tail at its bottom-right corner
// whose tip lies 20 pixels in from the right edge, on the bottom edge (where the point is).
void write_tutor_bubbles(const fs::path& folder)
{
    Canvas plain(48, 48);
    fill_rounded(plain, 0, 0, 48, 48, 12, kParchment);
    write_png(plain, folder / "tooltip.png");

    // The box's rounded bottom and the tail lie in the bottom corner pieces (below row 34, right of
    // column 40), which are drawn as they are.
    Canvas pointer(64, 64);
    fill_rounded(pointer, 0, 0, 64, 46, 12, kParchment);
    const Rgb edge = kParchment.border;
    const Rgb fill = kParchment.bottom;
    // The tail: a wedge from the box's lower edge down to the tip at (44, 63).
    for (int py = 42; py < 64; ++py) {
        const float t = float(py - 42) / 21.0f;
        const float left = 42.0f + 2.0f * t;
        const float right = 58.0f - 13.0f * t;
        for (int px = int(left) - 2; px <= int(right) + 2; ++px) {
            const float d = std::min(float(px) + 0.5f - left, right - float(px) - 0.5f);
            if (d < -1.0f)
                continue;
            const float coverage = std::clamp(d + 1.0f, 0.0f, 1.0f);
            pointer.blend(px, py, d < 2.0f && py > 45 ? edge : fill, kParchment.alpha * coverage);
        }
    }
    write_png(pointer, folder / "tooltip_with_pointer.png");
}

} // namespace

void generate_interface_images(const std::filesystem::path& demo)
{
    const fs::path gui = demo / "data" / "gui";
    const fs::path interface = gui / "interface";
    const fs::path backgrounds = gui / "backgrounds";
    const fs::path buttons = gui / "buttons";
    const fs::path images = gui / "images";
    for (const char* button : {"menu", "campaign", "restart", "tip", "close_dyn_obj"})
        make_folder(interface / button);
    make_folder(backgrounds);
    make_folder(buttons);
    make_folder(images);

    const Canvas panel = draw_panel();
    write_png(panel, backgrounds / "panel.png");
    // What the tutor's lessons keep bright: the score and the clock halves of the panel's recess, the
    // panel's ghosts region (the skin's fouls box), the tasks list's column and the bonus task's sheet.
    write_png(cut_rounded(panel, 372, 12, 280, 48, 12), images / "score_region_without_dark.png");
    write_png(cut_rounded(panel, 150, 8, 200, 84, 12), images / "ghosts_region_without_dark.png");
    write_png(cut_rounded(panel, 372, 60, 280, 48, 12), images / "game_time_region_without_dark.png");
    write_png(rounded_mask(180, 560, 16), images / "tasks_list_region_without_dark.png");
    write_png(rounded_mask(240, 280, 14), images / "bonus_task_region_without_dark.png");
    make_folder(gui / "tutor");
    write_tutor_bubbles(gui / "tutor");
    for (const char* button : {"menu", "campaign", "restart"})
        write_pill_states(interface / button, 112, 30);
    write_close_states(interface / "close_dyn_obj");
    write_tip_states(interface / "tip");
    write_tip_progress(buttons / "tip-progress.png", 12);
    write_bonus_task(images / "bonus_task.png");
    write_cross(images / "bonus_task_item_cross.png");
    write_frame(backgrounds / "dyn_obj_frame.png", 8.0f, Rgb{170, 120, 50});
    write_frame(backgrounds / "frame.png", 14.0f, Rgb{120, 84, 44});
}

} // namespace seekscape::demo
