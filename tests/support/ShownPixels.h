#pragma once
// What a player sees of an object of a level: the pixels of its picture that the screen shows, with
// whatever is drawn over it (another picture, the panel, the tasks list's words) taken into account.
// The desktop is drawn with its children as the screen shows it, once with the object and once
// without; the pixels of the object's hit shape that differ are the object's own on the screen. A
// room wider than the screen is scrolled first so that the object stands in the middle of the view
// (as far as the room goes), as a player scrolls to what they look for. Header-only, for the tests
// of the game screen and the session host that plays the demo.
//
//     const shown_pixels::Sight sight = shown_pixels::look(desktop, obj, [&] { world.Play(1); });
//     if (sight.shown > 0) click at (sight.x, sight.y) after scroll_to(game, sight.scroll)
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "logic/game/Game.h"
#include "logic/hit/Shape.h"
#include "logic/level/Planes.h"
#include "logic/level/Windows.h"
#include "logic/objects/MaterialObj.h"

namespace shown_pixels {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

struct Sight {
    int own = 0;          // pixels of the object's picture (its hit shape)
    int shown = 0;        // of those, the pixels the screen shows
    int under_panel = 0;  // of those, the pixels the level's panel lies over
    float scroll = 0.0f;  // how far the room was scrolled from its left end
    int x = -1;           // the shown pixel nearest the middle of the shown ones
    int y = -1;
};

constexpr int screen_width = 1024;
constexpr int screen_height = 768;

// How far the room scrolls from its left end; 0 for a room as wide as the screen.
inline float scroll_range(const logic::Game& game)
{
    const auto plane = game.planes().at(0);
    return plane ? std::max(0.0f, plane->width() - static_cast<float>(screen_width)) : 0.0f;
}

// How far the room is scrolled from its left end now.
inline float scrolled(const logic::Game& game)
{
    const auto plane = game.planes().at(0);
    return plane ? -plane->x() : 0.0f;
}

inline void scroll_to(logic::Game& game, float at)
{
    game.scroll(-1.0e6f);
    game.scroll(at);
}

// The scroll that brings the object's point into the middle of the view, as far as the room goes.
inline float scroll_for(const logic::Game& game, const logic::MaterialObj& obj)
{
    const float range = scroll_range(game);
    if (range <= 0.0f)
        return 0.0f;
    const logic::Position& at = obj.position();
    const auto plane = game.planes().at(static_cast<std::size_t>(std::max(at.plane(), 0)));
    if (!plane || at.window() < 0 || static_cast<std::size_t>(at.window()) >= game.windows().size())
        return 0.0f;
    const float x = game.windows().at(static_cast<std::size_t>(at.window())).to_screen(plane->to_screen(at.pos())).x;
    const float wanted = scrolled(game) + x - static_cast<float>(screen_width) * 0.5f;
    return std::clamp(wanted, 0.0f, range);
}

// A box of whole screen pixels: left, top, right and bottom (exclusive), within the screen.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

inline PixelBox pixel_box(const logic::BoxF& box)
{
    return {std::max(0, static_cast<int>(box.left) - 1), std::max(0, static_cast<int>(box.top) - 1),
            std::min(screen_width, static_cast<int>(box.right) + 2),
            std::min(screen_height, static_cast<int>(box.bottom) + 2)};
}

// The desktop with its children, as the screen shows it, drawn within the box: the box's pixels,
// row by row. One frame serves every draw of the thread.
inline std::vector<std::uint32_t> draw(gui::GameDesktop& desktop, const PixelBox& box)
{
    static thread_local std::unique_ptr<Zest::MemoryImage> frame;
    if (!frame) {
        frame = std::make_unique<Zest::MemoryImage>(nullptr);
        frame->Create(screen_width, screen_height);
    }
    std::vector<std::uint32_t> pixels;
    if (box.empty())
        return pixels;
    std::uint32_t* bits = frame->GetBits();
    for (int y = box.top; y < box.bottom; ++y)
        std::fill(bits + y * screen_width + box.left, bits + y * screen_width + box.right, 0u);
    frame->BitsChanged();
    Zest::Graphics g(frame.get());
    g.ClipRect(box.left, box.top, box.width(), box.height());
    desktop.draw_into(&g, 0, 0);
    bits = frame->GetBits();
    pixels.reserve(static_cast<std::size_t>(box.width() * box.height()));
    for (int y = box.top; y < box.bottom; ++y)
        pixels.insert(pixels.end(), bits + y * screen_width + box.left, bits + y * screen_width + box.right);
    return pixels;
}

// What the screen shows of the object where the room now stands.
inline Sight look_here(gui::GameDesktop& desktop, logic::MaterialObj& obj)
{
    Sight sight;
    sight.scroll = scrolled(desktop.game());
    // A draw of the whole screen puts every shape where its object now stands.
    draw(desktop, PixelBox{0, 0, screen_width, screen_height});
    const auto shape = obj.shape();
    if (!shape || !obj.position().visible())
        return sight;
    const logic::BoxF bounds = shape->bounds();
    const PixelBox box = pixel_box(bounds);
    const std::vector<std::uint32_t> with = draw(desktop, box);
    const std::vector<std::uint32_t> again = draw(desktop, box);
    obj.position().set_visible(false);
    const std::vector<std::uint32_t> without = draw(desktop, box);
    obj.position().set_visible(true);
    long sum_x = 0;
    long sum_y = 0;
    std::vector<std::pair<int, int>> shown;
    for (int y = static_cast<int>(bounds.top); y <= static_cast<int>(bounds.bottom); ++y) {
        for (int x = static_cast<int>(bounds.left); x <= static_cast<int>(bounds.right); ++x) {
            if (!shape->contains({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}))
                continue;
            ++sight.own;
            if (desktop.interface().covers(x, y))
                ++sight.under_panel;
            if (x < box.left || y < box.top || x >= box.right || y >= box.bottom)
                continue;
            const std::size_t i = static_cast<std::size_t>((y - box.top) * box.width() + (x - box.left));
            if (with[i] != again[i] || with[i] == without[i])
                continue;
            shown.emplace_back(x, y);
            sum_x += x;
            sum_y += y;
        }
    }
    sight.shown = static_cast<int>(shown.size());
    if (!shown.empty()) {
        const float mx = static_cast<float>(sum_x) / static_cast<float>(shown.size());
        const float my = static_cast<float>(sum_y) / static_cast<float>(shown.size());
        float best = 0.0f;
        for (const auto& [x, y] : shown) {
            const float d = (static_cast<float>(x) - mx) * (static_cast<float>(x) - mx) +
                            (static_cast<float>(y) - my) * (static_cast<float>(y) - my);
            if (sight.x < 0 || d < best) {
                best = d;
                sight.x = x;
                sight.y = y;
            }
        }
    }
    return sight;
}

// What the screen shows of the object with the room scrolled to it: settle runs after the scroll
// (a step of the game, so that the shapes follow it at the next draw).
inline Sight look(gui::GameDesktop& desktop, logic::MaterialObj& obj, const std::function<void()>& settle)
{
    scroll_to(desktop.game(), scroll_for(desktop.game(), obj));
    if (settle)
        settle();
    return look_here(desktop, obj);
}

// The picture's outline: its opaque pixels, within their box, sampled on a grid of n by n.
inline std::vector<bool> outline(Zest::Image* image, int n)
{
    std::vector<bool> cells(static_cast<std::size_t>(n * n), false);
    auto* memory = dynamic_cast<Zest::MemoryImage*>(image);
    if (memory == nullptr)
        return cells;
    const int width = memory->GetWidth(), height = memory->GetHeight();
    const std::uint32_t* bits = memory->GetBits();
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((bits[y * width + x] >> 24) >= 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left)
        return cells;
    for (int cy = 0; cy < n; ++cy)
        for (int cx = 0; cx < n; ++cx) {
            const int x = left + (2 * cx + 1) * (right - left + 1) / (2 * n);
            const int y = top + (2 * cy + 1) * (bottom - top + 1) / (2 * n);
            cells[static_cast<std::size_t>(cy * n + cx)] = (bits[y * width + x] >> 24) >= 128;
        }
    return cells;
}

// Two pictures of the same thing, in another colour or size or mirrored: their outlines, each taken
// within its own box, cover each other (at least 80 % of their union), one of them as it is or
// mirrored left to right.
inline bool outlines_match(const Zest::SharedImageHandle& first, const Zest::SharedImageHandle& second)
{
    constexpr int n = 32;
    const std::vector<bool> a = outline(first.GetImage(), n);
    const std::vector<bool> b = outline(second.GetImage(), n);
    const auto overlap = [&](bool mirrored) {
        int both = 0, either = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const bool p = a[static_cast<std::size_t>(y * n + x)];
                const bool q = b[static_cast<std::size_t>(y * n + (mirrored ? n - 1 - x : x))];
                both += p && q;
                either += p || q;
            }
        return either > 0 ? static_cast<float>(both) / static_cast<float>(either) : 0.0f;
    };
    return std::max(overlap(false), overlap(true)) >= 0.8f;
}

} // namespace shown_pixels
