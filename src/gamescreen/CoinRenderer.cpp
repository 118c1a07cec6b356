/*
 * Runs one flying coin. The constructor randomises its speeds, builds a three-key path from the
 * cursor through a bend to the coins area, starts the looping coin animation and schedules the
 * trail star times. Each update accelerates the coin, advances the path by its speed over the base
 * speed, centres the animation on the path point and makes the stars whose times have come. The
 * score is committed when the level close is announced or else in the destructor, which celebrates
 * only when the path has finished.
 */
#include "gamescreen/CoinRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <ostream>
#include <string>

#include "base/Error.h"
#include "base/Log.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/EffectSpawners.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "gamescreen/PurseRenderer.h"
#include "gamescreen/SmoothMovement.h"
#include "gamescreen/TextRenderer.h"
#include "platform/CrtRandom.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

Logger s_log_error("coin", Logger::error_flag);

constexpr const char* kCoin = "menu/game/CoinRenderer";
constexpr const char* kStars = "menu/game/CoinRenderer/stars";

float next_rand()
{
    return static_cast<float>(platform::crt_rand());
}

float length(math::Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

CoinRenderer::CoinRenderer(GameDesktop* control, std::uint32_t score)
    : BasicGameRenderer(control, 6100), m_pending_score(score)
{
    order = -20000;
    // A draw of 16383 gives a factor of about 1.0; speed and acceleration are drawn separately.
    m_base_speed = common_skin_float(kCoin, "speed", 0.0f) * (0.75f + next_rand() / 65534.0f);
    m_speed = m_base_speed;
    m_acceleration = common_skin_float(kCoin, "acceleration", 0.0f) * (0.75f + next_rand() / 65534.0f);

    const math::Vector2 start = control->mouse_point();
    const math::Vector2 target = random_point_in_area(control->interface().coins_area(), {0.0f, 0.0f});
    const math::Vector2 d = target - start;
    // q, from -0.25 to 0.25, pushes the bend across the line, and v, from 0.4 to 0.6, places it
    // along the line: start (0, 0), target (100, 0), v 0.5 and q 0.1 give the bend (50, -10).
    const float q = next_rand() / 65534.0f - 0.25f;
    const float v = 0.4f + next_rand() * 0.2f / 32767.0f;
    const math::Vector2 bend{start.x + v * d.x + q * d.y, start.y + v * d.y - q * d.x};
    // Key times are distances over the base speed, so the path runs at base speed on its own
    // clock: with speed 100 the example reaches the bend at about 0.51 s and the target at about
    // 1.02 s.
    const float t1 = length(bend - start) / m_base_speed;
    const float t2 = t1 + length(target - bend) / m_base_speed;
    logic::Movement movement;
    movement.positions = {{0.0f, start}, {t1, bend}, {t2, target}};
    m_path.set_movement(movement);

    m_image = control->images_cache().image("data/gui/images/coin", true);
    if (Zest::Image* image = m_image.GetImage())
        image->mNumRows = common_skin_rows(kCoin, "coin_num_rows");
    else
        expect_failed("image");
    m_coin.set_animation(m_image.GetImage());
    m_coin.set_looped(true);
    m_coin.set_duration(common_skin_float(kCoin, "animation_time", 1.0f));
    m_coin.play();

    const std::pair<float, float> range = movement.time_range();
    const float span = range.second > range.first ? range.second - range.first : 0.0f;
    // A 1.02 s flight at 30 stars a second asks for 30 stars (30.6 truncated).
    const float wanted = std::trunc(span * common_skin_count(kStars, "stars_per_sec", max_stars_per_sec));
    // No trail without a finite flight (a speed of 0 gives none); a coin flying for ages makes no
    // more than max_trail_stars.
    std::int64_t count = 0;
    if (std::isfinite(span) && wanted >= 1.0f)
        count = static_cast<std::int64_t>(std::min(wanted, static_cast<float>(max_trail_stars)));
    // Star times are spread at random over the flight on the stars' own clock, and the multiset
    // keeps them in order for update.
    for (std::int64_t i = 0; i < count; ++i)
        m_star_times.insert(next_rand() * span / 32767.0f + m_stars.elapsed());

    m_packet_client.set_sender(&control->session().packet_sender());
    // While the coin lives it answers the effects-finished query as busy.
    m_packet_client.subscribe(logic::action_effects_finished_query, answer_busy);
    m_packet_client.subscribe(logic::action_level_closed, [this](const logic::GameAction&) {
        // A successful commit clears the pending score, so the destructor neither commits again
        // nor celebrates.
        if (commit_coin_score(*this->control, m_pending_score))
            m_pending_score = 0;
    });
    fenwix::play_sound("data/sound/game/Purse/coin_start", false);
}

CoinRenderer::~CoinRenderer()
{
    if (m_pending_score == 0)
        return;
    const std::uint32_t score = m_pending_score;
    // The score is committed even when the coin is removed mid-flight; only the celebration needs
    // a finished path.
    commit_coin_score(*control, score);
    m_pending_score = 0;
    if (!m_path.has_positions() || !m_path.is_finished())
        return;
    // A destructor must not throw: a skin value the celebration needs may be missing.
    try {
        const math::Vector2 at = m_path.position();
        auto text = spawn_pop_up_score(control, static_cast<std::int32_t>(score),
                                       {static_cast<std::int32_t>(std::trunc(at.x)),
                                        static_cast<std::int32_t>(std::trunc(at.y))});
        text->set_detached(false);
        control->add_renderer(std::move(text));
        control->add_renderer(spawn_explosion(control, at, std::string(kCoin) + "/explosion"));
        fenwix::play_sound("data/sound/game/Purse/coin_finish", false);
    } catch (const std::exception& error) {
        s_log_error << error.what() << std::endl;
    }
}

bool CoinRenderer::is_finished()
{
    return m_path.is_finished() || m_image.GetImage() == nullptr;
}

void CoinRenderer::draw(Zest::Graphics& g)
{
    m_coin.draw_visible(&g);
}

void CoinRenderer::draw_under(Zest::Graphics& g)
{
    m_stars.draw(g);
}

void CoinRenderer::update(float dt)
{
    m_speed += m_acceleration * dt;
    m_coin.update(dt);
    // The path clock is scaled by the speed gained: at speed 150 over a base of 100, a 0.1 s step
    // moves the path 0.15 s.
    m_path.update(dt * m_speed / m_base_speed);
    if (m_path.has_positions()) {
        const math::Vector2 at = m_path.position();
        const Zest::Image* image = m_image.GetImage();
        const float half_width = image != nullptr ? static_cast<float>(image->GetCelWidth()) / 2.0f : 0.0f;
        const float half_height = image != nullptr ? static_cast<float>(image->GetCelHeight()) / 2.0f : 0.0f;
        // The animation's top-left is placed half a cel back so that the coin's centre lies on the
        // path.
        m_coin.set_position_f(at.x - half_width, at.y - half_height);
    }
    m_stars.update(dt);
    // Every scheduled time already reached is spent in one step, so a long step makes several
    // stars at the same point.
    while (!m_star_times.empty() && m_stars.elapsed() >= *m_star_times.begin()) {
        m_star_times.erase(m_star_times.begin());
        make_trail_star();
    }
}

void CoinRenderer::make_trail_star()
{
    const float angle = random_angle();
    const std::string file = fenwix::common_skin() != nullptr ? fenwix::common_skin()->string(kStars, "fname") : "";
    Zest::SharedImageHandle image = control->images_cache().image(file, true);
    if (Zest::Image* picture = image.GetImage())
        picture->mNumRows = common_skin_rows(kStars, "num_rows");
    const float rotation = random_angle();
    const float speed = common_skin_float(kStars, "speed_abs", 0.0f);
    const float accel = common_skin_float(kStars, "accel", 0.0f);
    const float life = common_skin_float(kStars, "play_time", 1.0f);
    const math::Vector2 direction{std::cos(angle), std::sin(angle)};
    // Each star starts at the coin's current place, moving and accelerating along the same random
    // direction, with a separately drawn rotation.
    m_stars.add(m_stars.elapsed(), make_star(image, m_path.position(), rotation,
                                             {speed * direction.x, speed * direction.y},
                                             {accel * direction.x, accel * direction.y}, life));
}

} // namespace velko::game::gui
