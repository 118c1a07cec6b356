#pragma once
// Drawing and scene helpers shared by the game screen, the renderers and some menu screens: placing
// a point of the scene on the screen, drawing into a clipped copy of a drawing context, mirroring
// an image in place, naming an object's current presentation, cutting a frame picture into a
// rectangle, rendering a text to a new image, placing a shadow, and picking a point just outside the
// screen. None of them keeps state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "base/StringUtils.h"
#include "fenwix/gui/ImageMirror.h"

namespace Zest {
class Color;
class Font;
class Graphics;
class Image;
class MemoryImage;
class Rect;
} // namespace Zest

namespace velko::fenwix {
class TextSpot;
} // namespace velko::fenwix

namespace velko::game::logic {
class Game;
class ObjData;
class ObjsDataManager;
class Planes;
class Windows;
} // namespace velko::game::logic

namespace velko::game::gui {

// A point of the scene: a window, a plane of the level and a point in that plane's coordinates.
struct ScenePoint {
    std::int32_t window = 0;
    std::int32_t plane = 0;
    math::Vector2 point{};
};

// A rectangle by its edges; width = right - left, height = bottom - top.
struct EdgeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A box at the origin: four zero fields, then width and height.
struct ZeroOriginBox {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ZeroOriginBox&) const = default;
};

// The plane maps the local point to its window, the window to the scene. A window or plane index
// the level does not have raises an error naming it.
math::Vector2 scene_position(const logic::Windows& windows, const logic::Planes& planes, const ScenePoint& where);
math::Vector2 scene_position(const logic::Game& level, const ScenePoint& where);

// Draw through a copy of the context whose clip is cut to the rectangle; the caller's context keeps
// its clip, font and colour. A null image draws nothing.
void draw_image_clipped(const Zest::Graphics& g, const Zest::Rect& clip, Zest::Image* image, float x, float y);
void draw_string_clipped(const Zest::Graphics& g, const std::u16string& text, int x, int y, Zest::Font* font,
                         const Zest::Color& color, const Zest::Rect& clip);

// The whole image blitted with white of the alpha (held to 0-255) as its colour modulation, in the
// normal draw mode, at an integer or a float position; the context's colour, colour flag and mode
// are kept. A null image draws nothing.
void draw_image_modulated(Zest::Graphics& g, Zest::Image* image, int x, int y, int alpha);
void draw_image_modulated(Zest::Graphics& g, Zest::Image* image, float x, float y, int alpha);

// Mirrors the image's pixels in place, left to right and/or top to bottom (both: a half turn). The
// walk is the one the tooltips mirror their frames with.
using fenwix::mirror_image;

// The name of the presentation the record shows now: a static record's own, an animated record's
// current state's. Other kinds raise "NOT IMPLEMENTED".
const std::string& current_presentation_name(const logic::ObjData& record);

// Fills the rectangle with the four corners of the frame image, each unscaled; the left and top
// pieces take the smaller half of an odd size. An image narrower or lower than the rectangle (or
// none) draws nothing.
void draw_frame_to_rect(Zest::Graphics& g, Zest::Image* frame, const EdgeRect& rect);

// The text laid out on one line in the font and colour, drawn into a new image of the line's size
// (transparent elsewhere).
std::shared_ptr<Zest::MemoryImage> render_text_image(Zest::Font* font, const std::u16string& text,
                                                     const Zest::Color& color);

// Text wrapped for a width, as the tasks list and the bonus task show it: a text spot at (0, 0) of
// the width, with the colour and font, lines centred, fitted to the wrapped text. break_long_words
// is the spot's text option (a word wider than the width is cut).
std::unique_ptr<fenwix::TextSpot> make_text_spot(const std::u16string& text, Zest::Font* font,
                                                 const Zest::Color& color, int width, bool break_long_words);
// The fitted spot's size, two pixels wider (words are not cut).
math::Dimensions2<int> text_size(const std::u16string& text, Zest::Font* font, const Zest::Color& color, int width);
// The wrapped text drawn into a new image of the fitted spot's size, two pixels wider (words are
// not cut); transparent elsewhere. Not the one-line render_text_image above: this one wraps.
std::shared_ptr<Zest::MemoryImage> render_text_image(const std::u16string& text, Zest::Font* font,
                                                     const Zest::Color& color, int width);
// One picture per wrapped line, in line order, each made by the wrapping render_text_image.
std::vector<std::shared_ptr<Zest::MemoryImage>> render_text_lines(const std::u16string& text, Zest::Font* font,
                                                                  const Zest::Color& color, int width,
                                                                  bool break_long_words);

// Where the named shadow's picture goes for an object at the scene point: the scene position less
// the shadow's junction point, plus the offset. An unknown shadow raises an error naming it.
math::Vector2 shadow_position(const logic::Windows& windows, const logic::Planes& planes,
                              const logic::ObjsDataManager& objs_data, const ScenePoint& where,
                              const std::string& shadow_name, math::Vector2 offset);
math::Vector2 shadow_position(const logic::Game& level, const ScenePoint& where, const std::string& shadow_name,
                              math::Vector2 offset);

ZeroOriginBox zero_origin_box(std::int32_t width, std::int32_t height);

// The screen these points are placed around, whatever the configured size.
inline constexpr float offscreen_width = 1024.0f;
inline constexpr float offscreen_height = 768.0f;

// A random point on the top, right or bottom edge of the 1024 x 768 screen grown by half the
// object's size on every side (never the left edge): the object placed there with its centre is just
// out of sight. Draws twice from the process's C runtime generator.
math::Vector2 random_offscreen_point(float width, float height);

} // namespace velko::game::gui
