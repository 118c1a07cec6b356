/*
 * Implements the campaign map's level button. The constructor loads a normal and a hovered picture
 * named by the skin and wraps each in a frame. set_shown and update_fade move an alpha between 0
 * and 255, and draw_button uses that alpha to modulate the chosen frame; the widget tree's own
 * draw does nothing. Hover and press reach the base button only while the button is shown, and
 * hover and press start only once it is fully opaque; every visible change marks the control
 * dirty.
 */
#include "shell/LevelButton.h"

#include <algorithm>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "shell/PictureFrame.h"

namespace velko::game::gui {

namespace {

fenwix::ConfigValueReadOnly<bool> s_draw_control_rect("debug/@draw_control_rect", false);

const char* const kPictures = "data/Gui/Buttons/Levels/";
const char* const kSound = "data/gui/sound/level_button_%state%.ogg";
// Both the full alpha and the fade speed per second: a call with dt 0.1 moves alpha by 25.5, so a
// fade from 0 takes ten such calls.
constexpr float kOpaque = 255.0f;
constexpr int kOutlineSize = 50;

Zest::SharedImageHandle load(const fenwix::Skin& skin, const std::string& base, const char* suffix)
{
    // The handle is returned whatever the lookup found; draw_button tests the frame's image before
    // using it.
    Zest::SharedImageHandle image = skin.animation(base + suffix, true);
    if (image.GetImage() == nullptr)
        expect_failed(("Could not find: " + base + suffix).c_str());
    return image;
}

} // namespace

LevelButton::LevelButton(fenwix::Control* parent, const std::string& skin_path, const std::string& button_id)
    : BasicButton(parent, skin_path), m_button_id(button_id)
{
    const fenwix::Skin& skin = fenwix::existing_skin();
    if (skin.value_exist_at(skin_path, "image")) {
        const std::string base = kPictures + skin.string(skin_path, "image");
        m_normal = load(skin, base, "-normal");
        m_active = load(skin, base, "-normal-active");
        m_normal_frame = PictureFrame(m_normal.GetImage(), true);
        m_active_frame = PictureFrame(m_active.GetImage(), true);
    } else {
        expect_failed("skin().value_exist(skin_path, \"image\")");
    }
    set_sound(kSound);
}

LevelButton::~LevelButton() = default;

void LevelButton::set_shown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    mark_dirty();
}

void LevelButton::update_fade(float dt)
{
    // Kept so a finished fade (255 while shown, 0 while hidden) stops marking the control dirty.
    const float before = m_alpha;
    if (m_shown)
        m_alpha = std::min(m_alpha + dt * kOpaque, kOpaque);
    else
        m_alpha = std::max(m_alpha - dt * kOpaque, 0.0f);
    if (m_alpha != before)
        mark_dirty();
}

void LevelButton::draw_button(Zest::Graphics& g)
{
    const math::Point2<int> at = position();
    if (s_draw_control_rect.value()) {
        const math::Dimensions2<int> size = dimensions();
        g.SetColor(Zest::Color(255, 255, 255));
        g.DrawRect(at.x, at.y, size.width, size.height);
    }
    // A picture of several frames is measured, hit and drawn by its first.
    const PictureFrame& picture = is_active() ? m_active_frame : m_normal_frame;
    // A picture keeps drawing while any alpha is left, so it fades out after set_shown(false). The
    // size follows the frame so hits match the picture, and an alpha of 127.5 modulates as 127.
    if (m_alpha != 0.0f && picture.image() != nullptr) {
        set_dimensions(picture.size());
        picture.draw_modulated(g, at.x, at.y, static_cast<int>(m_alpha));
        return;
    }
    // Reached with alpha 0 or no picture: a shown button then takes the 50 x 50 outline size and
    // draws the outline.
    if (!m_shown)
        return;
    set_dimensions({kOutlineSize, kOutlineSize});
    g.SetColor(is_active() ? Zest::Color(255, 0, 0) : Zest::Color(0, 255, 0));
    g.DrawRect(at.x, at.y, kOutlineSize, kOutlineSize);
}

void LevelButton::draw(Zest::Graphics* /*g*/) {}

void LevelButton::on_selected()
{
    // The exact comparison holds because update_fade clamps alpha to exactly 255.
    if (m_shown && m_alpha == kOpaque)
        BasicButton::on_selected();
}

void LevelButton::on_deselected()
{
    if (m_shown)
        BasicButton::on_deselected();
}

void LevelButton::on_activated()
{
    if (m_shown && m_alpha == kOpaque)
        BasicButton::on_activated();
    // Marked dirty in every case, since is_active chooses which frame draw_button shows.
    mark_dirty();
}

void LevelButton::on_deactivated()
{
    if (m_shown)
        BasicButton::on_deactivated();
    mark_dirty();
}

} // namespace velko::game::gui
