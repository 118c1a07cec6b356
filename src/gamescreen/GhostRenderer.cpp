/*
 * Runs one big ghost of a ghost foul. The constructor fits the ghost's picture to the view, gives
 * it the skin's speed and path points, and hides the game cursor. update speeds the ghost up while
 * hits still owe it fast time and, while it has life, adds extra play time. draw draws the ghost
 * and slides the life bar. on_click turns a click into a miss, a hit or a kill. The average speed
 * and the bar offset are namespace-scope values, so every renderer reads and writes the same two
 * values.
 */
#include "gamescreen/GhostRenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Ghost.h"

namespace velko::game::gui {

namespace {

// At the default damage, ten hits bring life from 1 to about -0.001, so the tenth hit kills.
fenwix::ConfigValueReadOnly<float> s_click_damage("game/@ghost_click_damage", 0.1001f);
fenwix::ConfigValueReadOnly<unsigned int> s_alpha_threshold("game/@ghost_alpha_threshold", 100u);
fenwix::ConfigValueReadOnly<float> s_time_k("game/@ghost_time_k", 3.0f);
fenwix::ConfigValueReadOnly<float> s_speed_k_max("game/@ghost_damage__speed_k_max", 2.0f);
fenwix::ConfigValueReadOnly<float> s_time_speed_k_max("game/@ghost_damage__time_speed_k_max", 1.0f);
fenwix::ConfigValueReadOnly<float> s_time_accel("game/@ghost_damage__time_accel", 0.5f);

constexpr const char* kSkinPath = "menu/game/interface/fouls/ghost_big";
constexpr std::int32_t kBarHidden = 150;

// Shared by every ghost of the program.
float s_average_speed = 0.0f;
// Starts fully hidden below the view; nothing here puts it back to 150 when a new ghost appears.
std::int32_t s_bar_offset = kBarHidden;

void play(const char* name)
{
    fenwix::play_sound(name, false);
}

// A missing skin or missing value is logged with its full path and gives the fallback; otherwise
// the skin's float is returned.
float skin_float(const char* name, float fallback)
{
    const fenwix::Skin* skin = fenwix::skin();
    if (skin == nullptr || !skin->value_exist_at(kSkinPath, name)) {
        expect_failed((std::string(kSkinPath) + "/@" + name).c_str());
        return fallback;
    }
    return skin->float_value(kSkinPath, name);
}

// A count read so: whole, negative counting as 0; above the maximum it raises (Skin::whole_count).
// Without the skin the fallback, logged by skin_float.
std::int32_t skin_count(const char* name, float fallback, std::int32_t maximum)
{
    const float value = skin_float(name, fallback);
    const fenwix::Skin* skin = fenwix::skin();
    return skin != nullptr ? skin->whole_count(kSkinPath, name, value, maximum) : static_cast<std::int32_t>(fallback);
}

} // namespace

// With life, the offset loses a seventh each frame (150, 129, 111 and on) until offset / 7 is 0,
// so it stops at 6. Without life, it grows by a seventh plus one (6, 7, 9, 11) until it reaches
// 150 or more; 149 jumps to 171.
std::int32_t slide_life_bar(std::int32_t offset, float life)
{
    if (life > 0.0f && offset > 1)
        return offset - offset / 7;
    if (offset < kBarHidden)
        return offset + offset / 7 + 1;
    return offset;
}

float GhostRenderer::average_speed()
{
    return s_average_speed;
}

std::int32_t GhostRenderer::life_bar_offset()
{
    return s_bar_offset;
}

GhostRenderer::GhostRenderer(GameDesktop* control, std::shared_ptr<Ghost> ghost)
    : BasicGameRenderer(control, 0), m_ghost(std::move(ghost))
{
    order = -20000;
    m_image = m_images.image("data/gui/images/ghost_big", true);
    const fenwix::IntRect view = control->view_rect();
    if (m_ghost) {
        m_ghost->set_image_in_rect(m_image, 0.0f,
                                   logic::BoxF{static_cast<float>(view.left), static_cast<float>(view.top),
                                               static_cast<float>(view.right), static_cast<float>(view.bottom)});
        m_ghost->set_wave(true);
    }
    // Each new renderer overwrites the shared average speed, which update then multiplies for
    // every ghost.
    s_average_speed = skin_float("speed_average", 0.0f);
    // Clamped by whole_count to max_path_points; without a skin the count is 1.
    const std::int32_t points = skin_count("num_points", 1.0f, max_path_points);
    if (m_ghost)
        m_ghost->set_motion(s_average_speed, 0.0f, 0.0f, points);
    // Hidden for the whole hunt; the destructor shows it again once no ghost is left.
    control->set_game_cursor(false);
}

GhostRenderer::~GhostRenderer()
{
    // The weak entry of this ghost has expired already: only other ghosts count.
    if (!control->has_live_ghost())
        control->set_game_cursor(true);
}

bool GhostRenderer::is_finished()
{
    // A renderer built without a ghost is finished at once.
    return !m_ghost || m_ghost->is_gone();
}

bool GhostRenderer::is_alive() const
{
    // Scale 1 means fully grown, so clicks while the ghost is still growing do nothing.
    return m_ghost && m_ghost->scale() == 1.0f && m_life > 0.0f;
}

bool GhostRenderer::hit_test(math::Point2<std::int32_t> point) const
{
    // Only a memory image exposes its pixels; any other image, or none, is never hit.
    auto* image = dynamic_cast<Zest::MemoryImage*>(m_image.GetImage());
    if (image == nullptr || !m_ghost)
        return false;
    const std::int64_t width = image->GetCelWidth();
    const std::int64_t height = image->GetCelHeight();
    const math::Vector2 at = m_ghost->position();
    // Maps the click into the cel centred on the ghost. With a 200-pixel cel and the ghost at x
    // 400.7, a click at 310 gives column 310 + 100 - 400 = 10.
    const std::int64_t i = point.x + width / 2 - static_cast<std::int64_t>(std::trunc(at.x));
    const std::int64_t j = point.y + height / 2 - static_cast<std::int64_t>(std::trunc(at.y));
    if (i < 0 || i >= width || j < 0 || j >= height)
        return false;
    const std::uint32_t* bits = image->GetBits();
    if (bits == nullptr)
        return false;
    // The row stride is the whole image's width while the bounds are one cel's, so only the
    // top-left cel (the first frame) is tested; the top byte is alpha.
    const std::uint32_t pixel = bits[j * image->GetWidth() + i];
    return (pixel >> 24) >= s_alpha_threshold.value();
}

void GhostRenderer::on_click(math::Point2<std::int32_t> point)
{
    if (!is_alive())
        return;
    if (!hit_test(point)) {
        play("data//sound//game//ghost_miss");
        return;
    }
    m_life -= s_click_damage.value();
    if (m_life <= 0.0f) {
        m_life = 0.0f;
        m_ghost->kill();
    } else {
        // Each hit that leaves life adds one second of full-speed time by default, for update to
        // spend.
        m_damage_time += s_time_speed_k_max.value();
    }
    play(m_life > 0.0f ? "data//sound//game//ghost_damage" : "data//sound//game//ghost_kill");
    // Registered for a hit or a kill, never for a miss.
    control->register_ghost_kick();
}

void GhostRenderer::update(float dt)
{
    const float k = s_speed_k_max.value();
    // The defaults give (2 - 1) / 0.5 = 2 per second: from 1 to 2 in half a second, and back down
    // just as fast.
    const float rate = (k - 1.0f) / s_time_accel.value();
    if (m_damage_time > 0.0f) {
        // The owed time is spent only at full speed.
        if (m_speed_factor < k)
            m_speed_factor = std::min(m_speed_factor + dt * rate, k);
        else
            m_damage_time = std::max(m_damage_time - dt, 0.0f);
    } else if (m_speed_factor > 1.0f) {
        m_speed_factor = std::max(m_speed_factor - dt * rate, 1.0f);
    }
    if (m_ghost) {
        // Set every frame, as the shared average speed times this ghost's own factor.
        m_ghost->set_speed(s_average_speed * m_speed_factor);
        m_ghost->update(dt);
    }
    // The default time_k of 3 adds 2 * dt of play time each frame while the ghost lives.
    if (m_life > 0.0f) {
        if (core::CampaignPlayer* player = control->player()) {
            if (core::CampaignProgressBase* progress = player->progress().get())
                progress->add_play_time(dt * (s_time_k.value() - 1.0f));
            else
                expect_failed("progress");
        }
    }
}

void GhostRenderer::draw(Zest::Graphics& g)
{
    if (m_ghost)
        m_ghost->draw(g);
    Zest::Image* bar = m_images.image("data\\Gui\\Images\\ghost_life", true).GetImage();
    Zest::Image* back = m_images.image("data\\Gui\\Images\\ghost_life_background", true).GetImage();
    // Every ghost that draws slides the shared offset once, so two ghosts slide it twice per
    // frame.
    s_bar_offset = slide_life_bar(s_bar_offset, m_life);
    const fenwix::IntRect view = control->view_rect();
    const std::int32_t width = bar != nullptr ? bar->GetCelWidth() : 0;
    const std::int32_t height = bar != nullptr ? bar->GetCelHeight() : 0;
    const std::int32_t x = (view.left + view.right) / 2 - width / 2;
    // With a bar 20 high and the view's bottom at 600, offset 150 puts the bar at 710, below the
    // view, and offset 6 puts it at 566.
    const std::int32_t y = view.bottom - 2 * height + s_bar_offset;
    if (back != nullptr)
        g.DrawImage(back, x, y);
    // A 300-wide bar at life 0.4 shows its left 120 pixels; at life 0 only the background is
    // drawn.
    const auto filled = static_cast<std::int32_t>(std::trunc(static_cast<float>(width) * m_life));
    if (bar != nullptr && filled > 0)
        g.DrawImage(bar, x, y, Zest::Rect(0, 0, filled, height));
}

} // namespace velko::game::gui
