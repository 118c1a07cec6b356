/*
 * Two ways a done tasks-list element leaves the list. DisappearanceByAlpha lowers its alpha
 * linearly until is_finished sees alpha_dst. DisappearanceByBrush may first fade an appear picture
 * in, then bakes it into the picture and erases that picture along a brush stroke, with the brush
 * picture drawn on top. Each Params::read checks every required skin value before assigning, so a
 * failed read leaves the params as they were. The owner calls update each frame, draw or draw_f
 * for the element, draw_at for what lies above all elements, and is_finished to learn when it may
 * go.
 */
#include "gamescreen/ElementDisappearance.h"

#include "base/Error.h"
#include "fenwix/PropertyHolders.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/IntConversion.h"
#include "shell/GuiDrawing.h"

namespace velko::game::gui {

namespace {

constexpr const char* image_appear_sound = "data/sound/game/TasksList/DisappearanceByBrush/image_appear";
constexpr const char* brush_sound = "data/sound/game/TasksList/DisappearanceByBrush/brush";

// Truncates toward zero without clamping; for example, 127.9 gives 127.
int alpha_byte(float alpha)
{
    return Zest::TruncToInt(alpha);
}

} // namespace

ElementDisappearance::~ElementDisappearance() = default;

void ElementDisappearance::draw_at(Zest::Graphics& /*g*/, math::Vector2 /*at*/, bool /*integer*/) {}

// ---- DisappearanceByAlpha ----------------------------------------------------------------------

bool DisappearanceByAlpha::Params::read(const std::string& path)
{
    fenwix::Skin* common = fenwix::common_skin();
    if (common == nullptr || !common->value_exist_at(path, "alpha_dst") || !common->value_exist_at(path, "alpha_speed"))
        return false;
    alpha_dst = common->float_value(path, "alpha_dst");
    alpha_speed = common->float_value(path, "alpha_speed");
    return true;
}

DisappearanceByAlpha::DisappearanceByAlpha(std::shared_ptr<Zest::MemoryImage> picture, float alpha,
                                           const Params& params)
    : m_picture(std::move(picture)), m_alpha(alpha), m_alpha_dst(params.alpha_dst), m_alpha_speed(params.alpha_speed)
{
}

DisappearanceByAlpha::~DisappearanceByAlpha() = default;

// Linear fade: from alpha 255 at alpha_speed 510, half a second reaches 0. Nothing stops at
// alpha_dst, so the last step may overshoot it by up to dt * alpha_speed.
void DisappearanceByAlpha::update(float dt)
{
    m_alpha -= dt * m_alpha_speed;
}

void DisappearanceByAlpha::draw(Zest::Graphics& g, math::Point2<int> at)
{
    draw_image_modulated(g, m_picture.get(), at.x, at.y, alpha_byte(m_alpha));
}

void DisappearanceByAlpha::draw_f(Zest::Graphics& g, math::Vector2 at)
{
    draw_image_modulated(g, m_picture.get(), at.x, at.y, alpha_byte(m_alpha));
}

bool DisappearanceByAlpha::is_finished()
{
    // With alpha_speed 0 this holds only if the starting alpha is already at or below alpha_dst.
    return m_alpha <= m_alpha_dst;
}

// ---- DisappearanceByBrush ----------------------------------------------------------------------

bool DisappearanceByBrush::Params::read(const std::string& path)
{
    fenwix::Skin* common = fenwix::common_skin();
    if (common == nullptr || !common->value_exist_at(path, "brush_path_fname") ||
        !common->value_exist_at(path, "playing_time") || !common->value_exist_at(path, "image1_appear_time"))
        return false;
    brush_path_fname = common->string(path, "brush_path_fname");
    playing_time = common->float_value(path, "playing_time");
    image1_appear_time = common->float_value(path, "image1_appear_time");
    // brush_shift is not among the checked values and is read without an existence check here.
    brush_shift = fenwix::common_skin_vector2i(path, "brush_shift");
    return true;
}

DisappearanceByBrush::DisappearanceByBrush(std::shared_ptr<Zest::MemoryImage> picture,
                                           std::shared_ptr<Zest::MemoryImage> image_appear, const Params& params)
    : m_picture(std::move(picture)), m_image_appear(std::move(image_appear)), m_params(params)
{
    // Without the application skin m_brush stays empty, and draw_at then draws no brush.
    if (fenwix::Skin* skin = fenwix::skin())
        m_brush = skin->animation(brush_picture, false);
    // With an appear picture the element starts in the fade-in phase at alpha 0. Without one the
    // wipe starts at once, inside the constructor.
    if (m_image_appear) {
        m_phase = image_appear_phase;
        m_appear_alpha = 0.0f;
        fenwix::play_sound(image_appear_sound);
    } else {
        start_brush();
    }
}

DisappearanceByBrush::~DisappearanceByBrush() = default;

void DisappearanceByBrush::start_brush()
{
    // The plain object now lies over its outline, where it lies inside the picture.
    if (m_image_appear && m_picture) {
        // Baking the appear picture into m_picture before the effect takes it means the wipe
        // erases the plain object along with its outline.
        Zest::Graphics g(m_picture.get());
        g.DrawImage(m_image_appear.get(), 0, 0);
    }
    m_stroke_file = m_params.brush_path_fname + (m_image_appear ? image_stroke : text_stroke);
    m_phase = brush_phase;
    m_effect.set_image(m_picture);
    // A failed load is remembered, so is_finished ends at once and draw_at hides the brush.
    // start_play is still called.
    m_stroke_missing = !m_effect.load(m_stroke_file);
    m_effect.start_play(BrushEffect::erase, m_params.playing_time);
    fenwix::play_sound(brush_sound);
}

void DisappearanceByBrush::update(float dt)
{
    if (m_phase == image_appear_phase) {
        // A zero or negative appear time skips the fade, and the wipe starts in this same update.
        // With 0.5 s, each 0.1 s step adds about 51, so about the fifth step starts the brush.
        if (m_params.image1_appear_time > 0.0f) {
            m_appear_alpha += dt / m_params.image1_appear_time * 255.0f;
            if (m_appear_alpha < 255.0f)
                return;
        }
        start_brush();
        return;
    }
    m_effect.update_play(dt);
}

void DisappearanceByBrush::draw(Zest::Graphics& g, math::Point2<int> at)
{
    // While fading in, the untouched picture is drawn first and the appear picture over it at the
    // growing alpha.
    if (m_phase == image_appear_phase) {
        EXPECT(m_image_appear);
        if (m_picture)
            g.DrawImage(m_picture.get(), at.x, at.y);
        draw_image_modulated(g, m_image_appear.get(), at.x, at.y, alpha_byte(m_appear_alpha));
        return;
    }
    // In the brush phase only the effect's image, the picture being erased, is drawn. Nothing is
    // drawn if the effect holds no image.
    if (Zest::MemoryImage* wiped = m_effect.image().get())
        g.DrawImage(wiped, at.x, at.y);
}

void DisappearanceByBrush::draw_f(Zest::Graphics& g, math::Vector2 at)
{
    if (m_phase == image_appear_phase) {
        EXPECT(m_image_appear);
        if (m_picture)
            g.DrawImageF(m_picture.get(), at.x, at.y);
        draw_image_modulated(g, m_image_appear.get(), at.x, at.y, alpha_byte(m_appear_alpha));
        return;
    }
    if (Zest::MemoryImage* wiped = m_effect.image().get())
        g.DrawImageF(wiped, at.x, at.y);
}

void DisappearanceByBrush::draw_at(Zest::Graphics& g, math::Vector2 at, bool integer)
{
    Zest::Image* brush = m_brush.GetImage();
    // The brush shows only during a wipe whose stroke loaded. Its place is the box position plus
    // the stroke's current head plus brush_shift.
    if (m_phase != brush_phase || m_stroke_missing || brush == nullptr)
        return;
    const math::Vector2 head = m_effect.current_position();
    const float x = at.x + head.x + static_cast<float>(m_params.brush_shift.x);
    const float y = at.y + head.y + static_cast<float>(m_params.brush_shift.y);
    // Integer mode truncates toward zero, so -0.5 becomes 0.
    if (integer)
        g.DrawImage(brush, Zest::TruncToInt(x), Zest::TruncToInt(y));
    else
        g.DrawImageF(brush, x, y);
}

bool DisappearanceByBrush::is_finished()
{
    // Never true during the fade-in phase, however long it lasts.
    return m_phase == brush_phase && (m_stroke_missing || m_effect.is_finished());
}

} // namespace velko::game::gui
