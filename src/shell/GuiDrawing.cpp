/*
 * Drawing helpers for the game's GUI. Scene points (a plane, a window and a point) are turned into
 * screen positions by going through the plane and then the window. Clipped and faded drawing
 * changes either a local copy of the graphics or state it puts back afterwards. A frame is drawn
 * from an image's corners, and text is laid out with text spots and drawn into memory images.
 * Shadows are placed by their junction point, and random points are picked just outside the
 * offscreen area.
 */
#include "shell/GuiDrawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Error.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/game/Game.h"
#include "logic/level/Planes.h"
#include "logic/level/Windows.h"
#include "platform/CrtRandom.h"

namespace velko::game::gui {

// A negative plane or one the level lacks raises, and so does a window index outside the windows.
// The point is mapped by its plane first, then by its window.
math::Vector2 scene_position(const logic::Windows& windows, const logic::Planes& planes, const ScenePoint& where)
{
    const logic::Planes::PlanePtr plane =
        where.plane >= 0 ? planes.at(static_cast<std::size_t>(where.plane)) : nullptr;
    if (!plane)
        raise(VELKO_HERE, Exception(("Scene point of a plane the level does not have: " +
                                     std::to_string(where.plane)).c_str()));
    if (where.window < 0 || static_cast<std::size_t>(where.window) >= windows.size())
        raise(VELKO_HERE, Exception(("Scene point of a window the level does not have: " +
                                     std::to_string(where.window)).c_str()));
    const math::Vector2 in_window = plane->to_screen(where.point);
    return windows.at(static_cast<std::size_t>(where.window)).to_screen(in_window);
}

math::Vector2 scene_position(const logic::Game& level, const ScenePoint& where)
{
    return scene_position(level.windows(), level.planes(), where);
}

void draw_image_clipped(const Zest::Graphics& g, const Zest::Rect& clip, Zest::Image* image, float x, float y)
{
    if (image == nullptr)
        return;
    // The clip is set on a local Graphics made from g, so g itself gets no clip.
    Zest::Graphics clipped(g);
    clipped.ClipRect(clip);
    clipped.DrawImageF(image, x, y);
}

void draw_string_clipped(const Zest::Graphics& g, const std::u16string& text, int x, int y, Zest::Font* font,
                         const Zest::Color& color, const Zest::Rect& clip)
{
    Zest::Graphics clipped(g);
    clipped.ClipRect(clip);
    clipped.SetFont(font);
    clipped.SetColor(color);
    clipped.DrawString(text, x, y);
}

namespace {

// Saves the colour, colourize flag and draw mode, draws white at the given alpha with colourize on
// and draw mode 0, then puts back the three saved values in reverse order.
template <class Draw>
void draw_modulated(Zest::Graphics& g, int alpha, Draw draw)
{
    const Zest::Color kept_color = g.GetColor();
    const bool kept_colorize = g.GetColorizeImages();
    const int kept_mode = g.GetDrawMode();
    // A fade that ran past its end must not wrap into an opaque alpha.
    g.SetColor(Zest::Color(255, 255, 255, std::clamp(alpha, 0, 255)));
    g.SetColorizeImages(true);
    g.SetDrawMode(0);
    draw();
    g.SetDrawMode(kept_mode);
    g.SetColorizeImages(kept_colorize);
    g.SetColor(kept_color);
}

} // namespace

void draw_image_modulated(Zest::Graphics& g, Zest::Image* image, int x, int y, int alpha)
{
    if (image != nullptr)
        draw_modulated(g, alpha, [&] { g.DrawImage(image, x, y); });
}

void draw_image_modulated(Zest::Graphics& g, Zest::Image* image, float x, float y, int alpha)
{
    if (image != nullptr)
        draw_modulated(g, alpha, [&] { g.DrawImageF(image, x, y); });
}

// Static and animated records give their own presentation name.
const std::string& current_presentation_name(const logic::ObjData& record)
{
    switch (record.kind()) {
    case logic::ObjData::kind_static:
    case logic::ObjData::kind_animated:
        return record.presentation_name();
    default:
        raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
    }
}

// Fills the rectangle with the image's four corners and skips its middle, so the image must be at
// least the rectangle's size; otherwise nothing is drawn.
void draw_frame_to_rect(Zest::Graphics& g, Zest::Image* frame, const EdgeRect& rect)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (frame == nullptr || w <= 0 || h <= 0)
        return;
    const int image_width = frame->GetWidth();
    const int image_height = frame->GetHeight();
    if (image_width < w || image_height < h)
        return;
    // The left and top pieces take the smaller half of an odd size.
    const int left_width = w / 2;
    const int right_width = (w + 1) / 2;
    const int top_height = h / 2;
    const int bottom_height = (h + 1) / 2;
    const int middle_x = rect.left + left_width;
    const int middle_y = rect.top + top_height;
    g.DrawImage(frame, rect.left, rect.top, Zest::Rect(0, 0, left_width, top_height));
    g.DrawImage(frame, rect.left, middle_y, Zest::Rect(0, image_height - bottom_height, left_width, bottom_height));
    g.DrawImage(frame, middle_x, rect.top, Zest::Rect(image_width - right_width, 0, right_width, top_height));
    g.DrawImage(frame, middle_x, middle_y,
                Zest::Rect(image_width - right_width, image_height - bottom_height, right_width, bottom_height));
}

// A single unwrapped line. The image takes the spot's measured size, and drawing into it is
// skipped when that size is empty.
std::shared_ptr<Zest::MemoryImage> render_text_image(Zest::Font* font, const std::u16string& text,
                                                     const Zest::Color& color)
{
    fenwix::StringSpot spot;
    spot.set_position(0, 0);
    spot.set_font(font);
    spot.set_text(text);
    spot.set_color(color);
    const math::Dimensions2<int> size = spot.size();
    // The spot draws no wider than its own size: sized to its text, it draws the whole line.
    spot.set_dimensions(size.width, size.height);
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(size.width, size.height);
    image->Clear();
    if (size.width > 0 && size.height > 0) {
        Zest::Graphics g(image.get());
        spot.draw(&g);
    }
    return image;
}

// A centred spot of fixed width whose height starts at 0. fit() runs last, after the text is set,
// and the callers then read its dimensions.
std::unique_ptr<fenwix::TextSpot> make_text_spot(const std::u16string& text, Zest::Font* font,
                                                 const Zest::Color& color, int width, bool break_long_words)
{
    auto spot = std::make_unique<fenwix::TextSpot>();
    spot->set_text_option(break_long_words);
    spot->set_position(0, 0);
    spot->set_dimensions(width, 0);
    spot->set_color(color);
    spot->set_font(font);
    spot->set_centered(true);
    spot->set_text(text);
    spot->fit();
    return spot;
}

math::Dimensions2<int> text_size(const std::u16string& text, Zest::Font* font, const Zest::Color& color, int width)
{
    const math::Dimensions2<int> size = make_text_spot(text, font, color, width, false)->dimensions();
    // The extra 2 is the same margin that render_text_image adds to its image, so this size
    // matches that image.
    return {size.width + 2, size.height};
}

std::shared_ptr<Zest::MemoryImage> render_text_image(const std::u16string& text, Zest::Font* font,
                                                     const Zest::Color& color, int width)
{
    const std::unique_ptr<fenwix::TextSpot> spot = make_text_spot(text, font, color, width, false);
    const math::Dimensions2<int> size = spot->dimensions();
    auto image = std::make_shared<Zest::MemoryImage>();
    // For example, a spot fitted to 120×40 gets a 122×40 image, cleared and drawn at its origin.
    image->Create(size.width + 2, size.height);
    image->Clear();
    if (size.width > 0 && size.height > 0) {
        Zest::Graphics g(image.get());
        spot->draw(&g);
    }
    return image;
}

std::vector<std::shared_ptr<Zest::MemoryImage>> render_text_lines(const std::u16string& text, Zest::Font* font,
                                                                  const Zest::Color& color, int width,
                                                                  bool break_long_words)
{
    const std::unique_ptr<fenwix::TextSpot> spot = make_text_spot(text, font, color, width, break_long_words);
    std::vector<std::shared_ptr<Zest::MemoryImage>> pictures;
    // Each wrapped line gets its own image from a fresh spot of the same width, so the result
    // holds one image per line in order.
    for (const std::u16string& line : spot->lines())
        pictures.push_back(render_text_image(line, font, color, width));
    return pictures;
}

math::Vector2 shadow_position(const logic::Windows& windows, const logic::Planes& planes,
                              const logic::ObjsDataManager& objs_data, const ScenePoint& where,
                              const std::string& shadow_name, math::Vector2 offset)
{
    const logic::ShadowDataPtr shadow = objs_data.shadow(shadow_name);
    if (!shadow)
        raise(VELKO_HERE, Exception(("Unknown shadow: " + shadow_name).c_str()));
    const math::Vector2 q = scene_position(windows, planes, where);
    // For example, a scene position of (100,200), a junction of (10,5) and an offset of (0,2) give
    // (90,197).
    return {q.x - shadow->junction_point.x + offset.x, q.y - shadow->junction_point.y + offset.y};
}

math::Vector2 shadow_position(const logic::Game& level, const ScenePoint& where, const std::string& shadow_name,
                              math::Vector2 offset)
{
    return shadow_position(level.windows(), level.planes(), level.objs_data_manager(), where, shadow_name, offset);
}

ZeroOriginBox zero_origin_box(std::int32_t width, std::int32_t height)
{
    // The origin fields are zero and only the size comes from the arguments.
    return ZeroOriginBox{0, 0, 0, 0, width, height};
}

// The corners lie half the object's size outside the offscreen area, so a point on an edge keeps
// the whole object out of view.
math::Vector2 random_offscreen_point(float width, float height)
{
    const float half_w = width / 2.0f;
    const float half_h = height / 2.0f;
    const math::Vector2 corners[4] = {
        {-half_w, -half_h},
        {offscreen_width + half_w, -half_h},
        {offscreen_width + half_w, offscreen_height + half_h},
        {-half_w, offscreen_height + half_h},
    };
    // Top, right or bottom edge: from corner i to corner i + 1.
    const int edge = ::platform::crt_rand() % 3;
    const math::Vector2 from = corners[edge];
    const math::Vector2 to = corners[edge + 1];
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A draw of 32767 reaches the far corner of the edge, and a draw of 0 stays at its start.
    const float t = static_cast<float>(::platform::crt_rand()) * length / 32767.0f;
    if (length <= 0.0f)
        return from;
    return {from.x + t * (dx / length), from.y + t * (dy / length)};
}

} // namespace velko::game::gui
