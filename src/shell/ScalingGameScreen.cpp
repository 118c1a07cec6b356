/*
 * Runs the level-complete transition as three phases advanced in on_calculate. First the interface
 * picture slides left by its own width while the level picture stays still. When that motion ends,
 * start_scaling plays the level picture on the zoom spot, whose scale and position follow a second
 * motion from 0 to 1 through zoom(). When that ends, complete() runs the completion callback. The
 * screen then pops once a screen put on top of it has gone again, or when clicked. on_select skips
 * ahead one phase per click, and drawing picks its pictures by the phase.
 */
#include "shell/ScalingGameScreen.h"

#include <cmath>
#include <ostream>
#include <utility>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "campaign/LevelInfo.h"
#include "shell/GameScreenSystem.h"
#include "shell/ScalingGameScreenCreator.h"

namespace velko::game::gui {

namespace {

const std::string kNode = "menu/ScalingGameScreen";
const char* const kSounds = "data/sound/game/ScalingGameScreen/";

// Installs the creator during static initialisation, so the game desktop can make this screen
// through create_scaling_game_screen without naming the class.
ScalingGameScreenRegistration s_registration(
    [](ScreenSystem* system, GameDesktop& desktop, std::function<void()> on_complete) -> std::shared_ptr<fenwix::BasicScreen> {
        return std::make_shared<ScalingGameScreen>(system, desktop, std::move(on_complete));
    });

// The event name is joined to the sound folder, for example "scaling" plays
// "data/sound/game/ScalingGameScreen/scaling".
void play(const char* event)
{
    fenwix::play_sound(std::string(kSounds) + event);
}

// A spot of the text at the skin's place, in its colour and font, its lines centred.
void place_text(fenwix::TextSpot& spot, const fenwix::Skin& skin, const std::string& path, const std::u16string& text)
{
    spot.set_text_option(false);
    const math::Point2<std::int32_t> at = skin.position(path);
    const math::Dimensions2<std::int32_t> size = skin.dimensions(path);
    spot.set_position(at.x, at.y);
    spot.set_dimensions(size.width, size.height);
    spot.set_color(skin.color(path));
    spot.set_font(skin.font_by_id(path));
    spot.set_centered(true);
    spot.set_text(text);
}

} // namespace

ScalingGameScreen::ScalingGameScreen(ScreenSystem* owner, GameDesktop& desktop, std::function<void()> on_complete)
    : BasicScreen(owner, kNode), m_on_complete(std::move(on_complete))
{
    const fenwix::Skin& resources = fenwix::existing_skin();
    const fenwix::Skin* common = fenwix::common_skin();

    if (common != nullptr && common->value_exist_at(kNode, "background_fname"))
        m_background = m_images.image(common->string(kNode, "background_fname"), true);

    // Both pictures are rendered once here; every later phase draws these copies, not the live
    // desktop.
    m_level = desktop.render_to_image();
    m_interface = desktop.interface().render_image();

    const std::string movement = kNode + "/interface/movement";
    // The slide goes from 0 to minus the interface's width, so it ends just past the left edge.
    // With no interface picture, or no common skin, the bounds and motion values fall back to 0.
    const float width = m_interface ? static_cast<float>(m_interface->GetWidth()) : 0.0f;
    m_interface_motion.start(0.0f, -width, common ? common->float_value(movement, "accel_abs", 0.0f) : 0.0f,
                             common ? common->float_value(movement, "speed_max_abs", 0.0f) : 0.0f,
                             common ? common->float_value(movement, "back_accel_abs", 0.0f) : 0.0f);

    const std::string box = kNode + "/game_image_box_dst";
    // A missing position or dimensions entry is reported, but construction goes on; without a
    // common skin m_box keeps its default.
    if (common == nullptr || !common->value_exist_at(box, "position"))
        expect_failed("common_skin().value_exist(base_ + \"/game_image_box_dst\", \"position\")");
    if (common == nullptr || !common->value_exist_at(box, "dimensions"))
        expect_failed("common_skin().value_exist(base_ + \"/game_image_box_dst\", \"dimensions\")");
    if (common != nullptr) {
        const math::Point2<std::int32_t> at = common->position(box);
        const math::Dimensions2<std::int32_t> size = common->dimensions(box);
        m_box = {at.x, at.y, at.x + size.width, at.y + size.height};
    }

    const std::string title_key = kNode + "/" + desktop.level_info().name();
    // The title is placed only when the resources skin has a text for this level's name and a
    // common skin exists; otherwise m_title stays as constructed.
    if (resources.has_text(title_key) && common != nullptr)
        place_text(m_title, *common, kNode + "/text", resources.text(title_key));
    place_text(m_second, resources, kNode + "/text_1", resources.text(kNode + "/text_1"));
}

ScalingGameScreen::~ScalingGameScreen() = default;

void ScalingGameScreen::on_activated()
{
    BasicScreen::on_activated();
    play("interface_disappear");
}

void ScalingGameScreen::on_deactivated()
{
    BasicScreen::on_deactivated();
    // Only the stack leaves a screen: another came on top, or this one goes (then nothing reads it).
    m_covered = true;
}

ScalingGameScreen::Zoom ScalingGameScreen::zoom(float v, int width, int height, const fenwix::IntRect& box)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float box_width = static_cast<float>(box.right - box.left);
    const float box_height = static_cast<float>(box.bottom - box.top);
    const float left = static_cast<float>(box.left);
    const float top = static_cast<float>(box.top);
    if (box_width > 0.0f && box_height > 0.0f) {
        // m is the mean of the two ratios of picture size to box size. For an 800 x 600 picture
        // and a 200 x 150 box at (100, 50), m = (4 + 4) / 2 = 4.
        const float m = (h / box_height + w / box_width) * 0.5f;
        if (m != 1.0f && std::isfinite(m)) {
            // The scale falls from 1 at v = 0 to 1/m at v = 1. With m = 4, v = 1 gives s = 0.25,
            // then k = (-0.75 * 4) / -3 = 1, x = -300 + 100 = -200 and y = -225 + 50 = -175. At v
            // = 0, s = 1 and k = 0, so the result is (1, 0, 0).
            const float s = 1.0f / ((m - 1.0f) * v + 1.0f);
            const float k = (s - 1.0f) * m / (1.0f - m);
            const Zoom result{s, (s - 1.0f) * 0.5f * w + k * left, (s - 1.0f) * 0.5f * h + k * top};
            if (std::isfinite(result.scale) && std::isfinite(result.x) && std::isfinite(result.y))
                return result;
        }
    }
    // No zoom into this box: unscaled, moving to its corner (the limit of the zoom as its ratio nears 1).
    return {1.0f, v * left, v * top};
}

void ScalingGameScreen::on_calculate()
{
    BasicScreen::on_calculate();
    // Everything on it moves: drawn anew every step.
    control()->mark_dirty();
    // The step's time in milliseconds, in seconds for the motions and the zoom spot.
    const float dt = static_cast<float>(screen_system().time_ms()) * 0.001f;
    switch (m_phase) {
    case interface_leaving:
        m_interface_motion.update(dt);
        m_interface_x = m_interface_motion.value;
        // The phase changes within the same step the slide finishes.
        if (m_interface_motion.done)
            start_scaling();
        break;
    case scaling: {
        m_scaling.update(dt);
        const int width = m_level ? m_level->GetWidth() : 0;
        const int height = m_level ? m_level->GetHeight() : 0;
        const Zoom at = zoom(m_scaling.value, width, height, m_box);
        m_zoom.set_scale(at.scale);
        m_zoom.set_position_f(at.x, at.y);
        m_zoom.update(dt);
        if (m_scaling.done)
            complete();
        break;
    }
    case completed:
        // Here the screen only waits; it pops once m_uncovered was set by an earlier step.
        m_complete_time += dt;
        if (m_uncovered)
            screen_system().pop_screen();
        break;
    }
    // This check runs after the switch, so a pop happens one step after the screen is found on top
    // again. On the first steps the screen is on top and not yet covered, so neither flag changes.
    const screens::Screen* top = screen_system().top();
    if (top == nullptr)
        expect_failed("top_screen");
    else if (top != this)
        m_covered = true;
    else if (m_covered)
        m_uncovered = true;
}

void ScalingGameScreen::start_scaling()
{
    m_phase = scaling;
    // A motion from 0 to 1, with its arguments in the same order as the interface slide's.
    m_scaling.start(0.0f, 1.0f, 2.0f, 1.0f, 2.0f);
    m_zoom.set_animation(m_level.get());
    m_zoom.set_duration(1.0f);
    m_zoom.set_looped(true);
    m_zoom.play();
    // An integer start position, replaced by the float position from zoom() at the next step.
    m_zoom.set_position(0, 0);
    play("scaling");
}

void ScalingGameScreen::complete()
{
    // The phase is set before the callback. Any screen the callback pushes then deactivates a
    // screen that is already completed.
    m_phase = completed;
    m_complete_time = 0.0f;
    if (m_on_complete)
        m_on_complete();
    play("complete");
}

void ScalingGameScreen::on_select()
{
    // Clicks while another screen is on top do nothing.
    if (screen_system().top() != this)
        return;
    switch (m_phase) {
    case interface_leaving:
        start_scaling();
        break;
    case scaling:
        complete();
        break;
    case completed:
        screen_system().pop_screen();
        break;
    }
}

void ScalingGameScreen::on_screen_control_draw(Zest::Graphics* g)
{
    Zest::Image* background = m_background.GetImage();
    switch (m_phase) {
    case interface_leaving:
        g->DrawImage(m_level.get(), 0, 0);
        g->DrawImageF(m_interface.get(), m_interface_x, m_interface_y);
        break;
    case scaling:
        g->DrawImage(background, 0, 0);
        m_title.draw_visible(g);
        m_zoom.draw_visible(g);
        break;
    case completed: {
        g->DrawImage(background, 0, 0);
        m_title.draw_visible(g);
        m_second.draw_visible(g);
        // In the last phase the level picture is stretched into the box with smooth stretching.
        // The graphics' previous setting is restored afterwards. An empty box draws the picture
        // unscaled at its corner instead.
        if (m_level) {
            const bool nearest = g->GetNearestStretch();
            g->SetNearestStretch(false);
            const fenwix::IntRect& box = m_box;
            if (box.right > box.left && box.bottom > box.top)
                g->DrawImageScaled(m_level.get(), box.left, box.top, box.right - box.left, box.bottom - box.top);
            else
                g->DrawImage(m_level.get(), box.left, box.top);
            g->SetNearestStretch(nearest);
        }
        break;
    }
    }
}

} // namespace velko::game::gui
