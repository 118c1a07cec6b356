/*
 * A hint fairy: an animated picture with an additive light, moved by m_movement inside the view
 * rect inset by half her cel. She starts at a random off-screen point. Once game time passes a
 * leave time drawn between the configured bounds, she is sent to another such point. The click
 * subscription made in the constructor measures the click's distance from her centre. Within 69
 * pixels she is caught, the click is kept from passing on, and she flies at a new speed to the tip
 * button's centre, fading as she nears it. The renderer ends when the movement ends or her picture
 * is missing. The destructor adds tip progress only if she was caught.
 */
#include "gamescreen/FairyRenderer.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "gamescreen/Interface.h"
#include "logic/game/Game.h"
#include "shell/GameScreenSystem.h"
#include "shell/GuiDrawing.h"

namespace velko::game::gui {

namespace {

Logger s_log_warning("fairy", Logger::warning_flag);

// Bounds, in seconds of game time, for the random delay before she leaves.
fenwix::ConfigValueReadOnly<float> s_disappear_min("fairy/@disappear_interval_min", 20.0f);
fenwix::ConfigValueReadOnly<float> s_disappear_max("fairy/@disappear_interval_max", 30.0f);
fenwix::ConfigValueReadOnly<float> s_tip_progress_inc("fairy/@tip_progress_inc", 0.25f);
fenwix::ConfigValueReadOnly<unsigned int> s_alpha_threshold("fairy/@alpha_threshold", 100u);

constexpr const char* kSkinPath = "menu/game/fairy";
constexpr int kDrawModeNormal = 0;
constexpr int kDrawModeAdditive = 1;
// A click this far from the centre, or nearer, catches the fairy.
constexpr std::int64_t kCatchDistance = 69;

// The common skin's value; a missing one is logged and answered with the fallback.
float skin_value(const char* name, float fallback)
{
    const fenwix::Skin* skin = fenwix::common_skin();
    if (skin == nullptr || !skin->value_exist_at(kSkinPath, name)) {
        // The message names the full path, for example "menu/game/fairy/@speed_average".
        expect_failed((std::string(kSkinPath) + "/@" + name).c_str());
        return fallback;
    }
    return skin->float_value(kSkinPath, name);
}

// A count read so: whole, negative counting as 0; above the maximum it raises (Skin::whole_count).
// Without the skin the fallback, logged by skin_value.
std::int32_t skin_count(const char* name, float fallback, std::int32_t maximum)
{
    const float value = skin_value(name, fallback);
    const fenwix::Skin* skin = fenwix::common_skin();
    return skin != nullptr ? skin->whole_count(kSkinPath, name, value, maximum) : static_cast<std::int32_t>(fallback);
}

std::int32_t half(std::int32_t value)
{
    return value / 2;
}

} // namespace

// Capped at 100, times 2.55, truncated. A distance of 50 gives 127. At the cap the result is full
// opacity, 255, and draw then takes its ordinary path.
std::int32_t FairyRenderer::caught_alpha(float distance)
{
    const float capped = std::min(distance, 100.0f);
    return static_cast<std::int32_t>(std::trunc(capped * 2.55f));
}

FairyRenderer::FairyRenderer(GameDesktop* control)
    : BasicGameRenderer(control, 0),
      m_movement(static_cast<float>(control->screen_system().time_ms()) * 0.001f)
{
    // The leave time is fixed once here, as game time plus the random delay.
    m_leave_time = control->game_time() + random_float(s_disappear_min.value(), s_disappear_max.value());
    order = -20000;
    m_image = m_images.image("data/gui/images/fairy_hint", true);
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (Zest::Image* image = m_image.GetImage()) {
        auto rows = static_cast<std::int32_t>(std::trunc(skin_value("animation_num_rows", 1.0f)));
        if (rows < 1) {
            s_log_warning << "menu/game/fairy/@animation_num_rows is " << rows << "; taken as 1" << std::endl;
            rows = 1;
        }
        image->mNumRows = rows;
        width = image->GetCelWidth();
        height = image->GetCelHeight();
    }
    // Without a picture, width and height stay 0 and the area is the whole view. is_finished ends
    // the renderer in that case anyway.
    m_movement.set_position(random_offscreen_point(static_cast<float>(width), static_cast<float>(height)));
    const fenwix::IntRect view = control->view_rect();
    // The area is inset by half a cel on each side so her centre keeps the whole picture in view.
    // A 64-wide cel in a view from 0 to 800 gives x from 32 to 768.
    m_movement.set_area(static_cast<float>(view.left + half(width)), static_cast<float>(view.top + half(height)),
                        static_cast<float>(view.right - half(width)), static_cast<float>(view.bottom - half(height)));
    const float speed = skin_value("speed_average", 0.0f);
    const std::int32_t points = skin_count("num_points", 1.0f, max_path_points);
    m_movement.set_speed_and_points(speed, static_cast<std::uint32_t>(points));
    m_fairy.set_animation(m_image.GetImage());
    m_fairy.set_looped(true);
    m_fairy.set_duration(skin_value("animation_time", 1.0f));
    m_fairy.play();
    m_light = load_hint_light_image();
    m_packet_client.set_sender(&control->session().packet_sender());
    // The handler captures this, so the destructor unsubscribes before doing anything else.
    m_packet_client.subscribe(logic::action_on_click, [this](const logic::GameAction& action) { on_click(action); });
}

FairyRenderer::~FairyRenderer()
{
    m_packet_client.unsubscribe_all();
    // Tip progress is granted only when the renderer is destroyed, not at the click.
    if (m_caught)
        control->game().add_tip_progress(s_tip_progress_inc.value());
}

math::Dimensions2<std::int32_t> FairyRenderer::image_size() const
{
    const Zest::Image* image = m_image.GetImage();
    return image != nullptr ? math::Dimensions2<std::int32_t>{image->GetCelWidth(), image->GetCelHeight()}
                            : math::Dimensions2<std::int32_t>{0, 0};
}

Zest::SharedImageHandle FairyRenderer::load_hint_light_image()
{
    return m_images.image("data/gui/images/fairy_hint_light", true);
}

bool FairyRenderer::is_finished()
{
    return m_movement.is_finished() || m_image.GetImage() == nullptr;
}

math::Point2<std::int32_t> FairyRenderer::tip_target() const
{
    const fenwix::IntRect button = control->interface().tip_button_rect();
    return {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
}

void FairyRenderer::update(float dt)
{
    const math::Dimensions2<std::int32_t> size = image_size();
    // Once the leave time passes she is sent to a fresh off-screen point, unless the movement is
    // in target mode.
    if (control->game_time() >= m_leave_time && !m_movement.target_mode() && m_image.GetImage() != nullptr)
        m_movement.start(random_offscreen_point(static_cast<float>(size.width), static_cast<float>(size.height)));
    m_movement.update(dt);
    m_fairy.update(dt);
    const math::Vector2 at = m_movement.position();
    // The movement tracks her centre, while the animation is placed by its top-left corner, hence
    // the shift by half a cel.
    m_fairy.set_position_f(at.x - static_cast<float>(half(size.width)), at.y - static_cast<float>(half(size.height)));
}

void FairyRenderer::on_click(const logic::GameAction& action)
{
    const math::Point2<std::int32_t> mouse = control->mouse_position();
    const math::Vector2 at = m_movement.position();
    // Positions are truncated and squared in 64 bits. The truncated distance means dx 49, dy 49
    // (sqrt of 4802, about 69.3) still catches, while dx 49, dy 50 (sqrt of 4901, about 70.0)
    // misses.
    const std::int64_t dx = std::int64_t{mouse.x} - static_cast<std::int64_t>(std::trunc(at.x));
    const std::int64_t dy = std::int64_t{mouse.y} - static_cast<std::int64_t>(std::trunc(at.y));
    const auto distance = static_cast<std::int64_t>(std::trunc(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
    if (distance > kCatchDistance) {
        fenwix::play_sound("data//sound//game//fairy_miss", false);
        return;
    }
    m_caught = true;
    m_movement.set_speed(skin_value("speed_after_click", 0.0f));
    const math::Point2<std::int32_t> target = tip_target();
    m_movement.start({static_cast<float>(target.x), static_cast<float>(target.y)});
    // Only a catch consumes the click; a miss leaves it to pass on.
    if (const auto click = action.data<logic::GameActionData_OnClick>())
        click->pass_on = false;
    fenwix::play_sound("data//sound//game//fairy_kill", false);
}

void FairyRenderer::draw(Zest::Graphics& g)
{
    const math::Vector2 centre = m_movement.position();
    Zest::Image* light = m_light.GetImage();
    // Caught and near the button, with alpha below 255, the light and the fairy are blitted
    // straight onto the destination at that alpha. They are clipped only by g's clip rect, and the
    // ordinary path is skipped.
    if (m_caught) {
        const math::Point2<std::int32_t> target = tip_target();
        const float dx = centre.x - static_cast<float>(target.x);
        const float dy = centre.y - static_cast<float>(target.y);
        const std::int32_t alpha = caught_alpha(std::sqrt(dx * dx + dy * dy));
        Zest::Image* destination = g.GetDestImage();
        // With no destination image, she falls through to the ordinary drawing.
        if (alpha != 255 && destination != nullptr) {
            const Zest::Color color(255, 255, 255, alpha);
            if (light != nullptr) {
                destination->BlitImageF(light, centre.x - static_cast<float>(half(light->GetCelWidth())),
                                        centre.y - static_cast<float>(half(light->GetCelHeight())),
                                        light->GetCelRect(0), g.GetClipRect(), color, kDrawModeAdditive);
            }
            if (Zest::Image* image = m_image.GetImage()) {
                const math::Point2<float> at = m_fairy.position_f();
                destination->BlitImageF(image, at.x, at.y, image->GetCelRect(m_fairy.current_frame()),
                                        g.GetClipRect(), color, kDrawModeNormal);
            }
            return;
        }
    }
    // Not caught, she keeps to the scene: where her flight crosses the panel (coming in or going out
    // by the bottom edge, or a curve bending past the scene's edge) she passes under it. Caught, she
    // flies into the tip button over the panel.
    Zest::Graphics scene(g);
    if (!m_caught && control != nullptr) {
        const fenwix::IntRect view = control->view_rect();
        const math::Point2<int> at = control->position();
        // The view rect is turned into this graphics' coordinates by subtracting the desktop's
        // position.
        scene.ClipRect(view.left - at.x, view.top - at.y, view.right - view.left, view.bottom - view.top);
    }
    if (light != nullptr) {
        scene.SetDrawMode(kDrawModeAdditive);
        scene.DrawImageF(light, centre.x - static_cast<float>(half(light->GetCelWidth())),
                         centre.y - static_cast<float>(half(light->GetCelHeight())));
        // Restores g's own draw mode before the fairy herself is drawn.
        scene.SetDrawMode(g.GetDrawMode());
    }
    m_fairy.draw_visible(&scene);
}

} // namespace velko::game::gui
