/*
 * Moves and draws the figures of the walking game. A shared base walks each figure toward a target
 * position through the walls, and turns it toward a target angle at a set speed. The hero gets its
 * targets from the held mouse button and, when cheating, from the arrow keys; it stays at the
 * start while the game is edited. An enemy runs actions built from its path: a move to the next
 * point, then each turn stored there, going round or back and forth. Seeing uses the vision
 * picture's size for range and cone, plus two sight lines tested against the walls.
 */
#include "minigames/walk/WalkPerson.h"

#include <cmath>
#include <limits>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "campaign/DebugConfig.h"
#include "fenwix/gui/Events.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "minigames/AcceleratedMotion.h"
#include "minigames/walk/Collisions.h"
#include "minigames/walk/Walk.h"

namespace velko::walk {

namespace {

// A read-only debug setting. When true, the hero ignores the held mouse button.
fenwix::ConfigValueReadOnly<bool> s_disable_moving_by_mouse("debug/@walk_hero_disable_moving_by_mouse", false);

constexpr float two_pi = 6.2831855f;
constexpr float pi = 3.1415927f;
// The developer's turning keys: 0.66 pi radians per second.
constexpr float key_turn_speed = 2.0734513f;

// Win32 virtual-key codes of the arrow keys.
constexpr int key_left = 37;
constexpr int key_up = 38;
constexpr int key_right = 39;
constexpr int key_down = 40;

float wrap(float angle)
{
    // Angles are kept in [0, 2 pi), so equal angles compare equal in the turning code.
    return wrap_to_range(angle, 0.0f, two_pi);
}

Point heading(float angle)
{
    // The unit vector of the angle; angle 0 points along +x.
    return {std::cos(angle), std::sin(angle)};
}

} // namespace

// ---- WalkPerson ----------------------------------------------------------------------------------

void WalkPerson::set_game(Walk* game)
{
    m_game = game;
    // The hook runs at once, so each figure reads its settings as soon as it has a game.
    on_game_set();
}

Walk* WalkPerson::game() const
{
    // A missing game is logged but still returned as null, and callers test for it.
    if (m_game == nullptr)
        expect_failed("m_game");
    return m_game;
}

void WalkPerson::place(const Point& p, float a)
{
    m_position = p;
    // The target equals the position, so the figure stands still until a new target is set.
    m_target = p;
    m_angle = wrap(a);
    m_target_angle = m_angle;
    // With equal angles and no speed, no turn is pending.
    m_rotation_speed = 0.0f;
}

void WalkPerson::turn_to(float angle, float speed)
{
    m_target_angle = wrap(angle);
    // The speed is in radians per second; on_update does the turning.
    m_rotation_speed = speed;
}

void WalkPerson::set_angle(float angle)
{
    m_angle = wrap(angle);
}

void WalkPerson::on_update(float dt)
{
    if (m_position != m_target) {
        if (Walk* walk = game()) {
            const Point d = m_target - m_position;
            // Example: dt 0.02 s at speed_max_abs 100 px/s gives a 2 px step. A target 1.5 px away
            // is then reached exactly instead of overshot.
            const float step = dt * m_speed.speed_max_abs;
            const float distance = length(d);
            const Point next = step >= distance ? m_target : m_position + d * step / distance;
            const Zest::SharedImageHandle picture = image();
            // The collisions decide how far the move really gets, using the figure's picture, so a
            // wall can stop it short of next.
            m_position = walk->collisions().move(picture.GetImage(), m_position, next);
        }
    }

    if (m_angle != m_target_angle) {
        const float t = wrap(m_target_angle);
        const float c = wrap(m_angle);
        const float step = dt * m_rotation_speed;
        const float e = std::fabs(m_angle - m_target_angle);
        // The shorter way round is at most pi. Example: from 0.1 to 6.2, e is 6.1, so shortest is
        // 2 pi - 6.1, about 0.18.
        const float shortest = e > pi ? two_pi - e : e;
        // When this frame's step would reach the target angle, the angle snaps onto it, so the two
        // become exactly equal and the turn ends.
        if (step >= shortest) {
            m_angle = t;
        } else {
            // The shorter way round.
            const float sign = ((t - c >= 0.0f) != (std::fabs(t - c) > pi)) ? 1.0f : -1.0f;
            // Example: with c 0.1 and t 6.2, t - c is positive but over pi, so sign is -1 and the
            // figure turns down through 0.
            m_angle = wrap(m_angle + sign * step);
        }
    }
}

void WalkPerson::draw(Zest::Graphics* g)
{
    const Zest::SharedImageHandle picture = image();
    Zest::Image* shown = picture.GetImage();
    if (shown == nullptr || g == nullptr)
        return;
    // The picture is centred on the position.
    g->DrawImageF(shown, m_position.x - static_cast<float>(shown->GetWidth()) / 2.0f,
                  m_position.y - static_cast<float>(shown->GetHeight()) / 2.0f);
}

Zest::SharedImageHandle WalkPerson::vision_image_()
{
    Walk* walk = game();
    if (walk == nullptr)
        return {};
    return walk->image(walk->settings().vision_image());
}

float WalkPerson::vision_range()
{
    const Zest::SharedImageHandle picture = vision_image_();
    if (picture.GetImage() == nullptr) {
        expect_failed("image");
        return 0.0f;
    }
    // The range is the vision picture's height in pixels.
    return static_cast<float>(picture.GetImage()->GetHeight());
}

float WalkPerson::vision_cos_half()
{
    const Zest::SharedImageHandle picture = vision_image_();
    const Zest::Image* shown = picture.GetImage();
    if (shown == nullptr) {
        expect_failed("image");
        return std::numeric_limits<float>::infinity();
    }
    const float r = static_cast<float>(shown->GetHeight());
    const float w_half = static_cast<float>(shown->GetWidth()) / 2.0f;
    if (r < w_half) {
        expect_failed("r >= w_half");
        return std::numeric_limits<float>::infinity();
    }
    // The cone's sides run from the figure to the picture's top corners at radius r, so the
    // half-cone cosine is sqrt(r² - (w/2)²)/r. Example: 100 high by 120 wide gives sqrt(10000 -
    // 3600)/100 = 0.8. Infinity on failure lets no direction pass.
    return std::sqrt(r * r - w_half * w_half) / r;
}

bool WalkPerson::sees(const Point& p)
{
    Walk* walk = game();
    if (walk == nullptr)
        return false;
    // A figure without a proper vision picture is blind, its own place included.
    const Zest::SharedImageHandle picture = vision_image_();
    const Zest::Image* shown = picture.GetImage();
    if (shown == nullptr) {
        expect_failed("image");
        return false;
    }
    const float range = static_cast<float>(shown->GetHeight());
    const float w_half = static_cast<float>(shown->GetWidth()) / 2.0f;
    if (range < w_half) {
        expect_failed("r >= w_half");
        return false;
    }

    const Point offset = p - m_position;
    const float distance_squared = length_squared(offset);
    // A point beyond the range is not seen.
    if (range * range < distance_squared)
        return false;
    // A figure sees its own place, which also avoids dividing by zero below.
    if (distance_squared == 0.0f)
        return true;
    const Point u = offset / std::sqrt(distance_squared);
    // The point is outside the cone when the cosine between its direction and the heading is below
    // the half-cone cosine.
    if (dot(u, heading(m_angle)) < std::sqrt(range * range - w_half * w_half) / range)
        return false;

    // Two sight lines a thousandth to either side, so that a line grazing a wall's end is not
    // slipped past it.
    const Point o = Point{u.y, -u.x} * 0.001f;
    const Collisions& walls = walk->collisions();
    // The point counts as seen only when both offset lines miss every wall.
    return !walls.intersects(WallSegment{m_position - o, p - o}) &&
           !walls.intersects(WallSegment{m_position + o, p + o});
}

// ---- WalkHero ------------------------------------------------------------------------------------

void WalkHero::on_game_set()
{
    Walk* walk = game();
    if (walk == nullptr)
        return;
    const WalkSettings& settings = walk->settings();
    // Placing also resets the targets, so the hero starts at rest.
    place(settings.hero_start_position(), settings.hero_start_angle());
    set_speed(settings.hero_speed());
}

void WalkHero::on_select_press()
{
    m_held = true;
}

void WalkHero::on_select_release()
{
    m_held = false;
    // Releasing stops the hero where it stands: the target and the target angle become the current
    // ones.
    set_target(position());
    turn_to(angle(), 0.0f);
}

void WalkHero::on_context_press()
{
    Walk* walk = game();
    // Moving the hero to the cursor needs cheating to be on and the game to be in play mode.
    if (walk == nullptr || !game::core::cheating() || walk->mode() != Walk::play)
        return;
    const math::Point2<std::int32_t> cursor = walk->mouse_position();
    place(Point{static_cast<float>(cursor.x), static_cast<float>(cursor.y)}, angle());
}

void WalkHero::on_update(float dt)
{
    // The base moves first, so targets set below are walked in the next update.
    WalkPerson::on_update(dt);
    Walk* walk = game();
    if (walk == nullptr)
        return;
    const WalkSettings& settings = walk->settings();
    if (walk->mode() != Walk::play) {
        // While the developer edits, the hero waits at the start.
        if (walk->mode() != Walk::edit)
            expect_failed("game().mode() == Walk::edit");
        // Placing every frame keeps the hero at the start for as long as the game is edited.
        place(settings.hero_start_position(), settings.hero_start_angle());
        return;
    }

    if (!s_disable_moving_by_mouse.value() && m_held) {
        const math::Point2<std::int32_t> cursor = walk->mouse_position();
        const Point target{static_cast<float>(cursor.x), static_cast<float>(cursor.y)};
        set_target(target);
        // No turn is set when the cursor is on the hero, where atan2 of zero would face it along
        // +x.
        if (target != position())
            turn_to(std::atan2(target.y - position().y, target.x - position().x), speed().rotation_speed_abs);
    }

    if (!game::core::cheating())
        return;
    const fenwix::Input* input = walk->input();
    if (input == nullptr)
        return;
    // The targets the keys set are walked at the next update.
    if (input->is_key_down(key_up))
        set_target(position() + heading(angle()) * speed().speed_max_abs * dt);
    // Up and down set a target one frame's walk ahead of or behind the heading. Down keeps the
    // facing, so the hero backs away.
    if (input->is_key_down(key_down)) {
        set_target(position() - heading(angle()) * speed().speed_max_abs * dt);
        set_angle(angle());
    }
    // Left and right change the angle at once by key_turn_speed times dt, with no pending turn.
    if (input->is_key_down(key_left))
        set_angle(angle() - dt * key_turn_speed);
    if (input->is_key_down(key_right))
        set_angle(angle() + dt * key_turn_speed);
}

Zest::SharedImageHandle WalkHero::image()
{
    Walk* walk = game();
    if (walk == nullptr)
        return {};
    return walk->image(walk->settings().hero_image());
}

// ---- Enemy actions -------------------------------------------------------------------------------

void PersonActionMove::start()
{
    const Point from = m_enemy.position();
    m_enemy.set_target(m_point);
    // The enemy walks and turns at the same time toward the point.
    m_enemy.turn_to(std::atan2(m_point.y - from.y, m_point.x - from.x), m_enemy.speed().rotation_speed_abs);
}

bool PersonActionMove::finished() const
{
    return m_enemy.position() == m_point;
}

void PersonActionRotation::start()
{
    if (!(m_rotation.dtime > 0.0f))
        expect_failed("m_rotation.dtime > 0");
    // Example: a turn of -1.5 rad in 0.5 s gives 3 rad/s. A time of zero or less makes the turn
    // instant.
    const float speed = m_rotation.dtime > 0.0f ? std::fabs(m_rotation.dangle) / m_rotation.dtime
                                                : std::numeric_limits<float>::infinity();
    m_enemy.turn_to(m_enemy.angle() + m_rotation.dangle, speed);
}

bool PersonActionRotation::finished() const
{
    // Done once the base has snapped the angle onto its target.
    return m_enemy.angle() == m_enemy.target_angle();
}

// ---- WalkEnemy -----------------------------------------------------------------------------------

WalkEnemy::WalkEnemy(const WalkEnemyPath& path) : m_path(path)
{
    if (m_path.points.empty()) {
        expect_failed("!m_path.points.empty()");
        return;
    }
    const Point first = m_path.points[0].position;
    float facing = 0.0f;
    // A path of a single point leaves the enemy facing angle 0.
    if (m_path.points.size() >= 2) {
        const Point second = m_path.points[1].position;
        facing = std::atan2(second.y - first.y, second.x - first.x);
    }
    place(first, facing);
    m_point_index = 1;
}

void WalkEnemy::on_game_set()
{
    if (Walk* walk = game())
        set_speed(walk->settings().enemy_speed());
}

void WalkEnemy::on_update(float dt)
{
    WalkPerson::on_update(dt);
    // An unfinished action keeps running. The next action starts in the same update in which the
    // last one finished.
    if (m_action && !m_action->finished())
        return;
    m_action = next_action();
    if (m_action)
        m_action->start();
}

std::shared_ptr<PersonAction> WalkEnemy::next_action()
{
    const int n = static_cast<int>(m_path.points.size());
    // The turns at the current point come first, one action each.
    if (m_point_index >= 0 && m_point_index < n &&
        m_rotation_index + 1 < static_cast<int>(m_path.points[m_point_index].rotations.size())) {
        ++m_rotation_index;
        return std::make_shared<PersonActionRotation>(*this, m_path.points[m_point_index].rotations[m_rotation_index]);
    }
    // Next comes a move to the following point, whose turns run once it is reached. A path of
    // fewer than two points has nothing after its turns.
    if (n >= 2) {
        m_point_index = next_point(m_point_index);
        m_rotation_index = -1;
        return std::make_shared<PersonActionMove>(*this, m_path.points[m_point_index].position);
    }
    return nullptr;
}

int WalkEnemy::next_point(int i)
{
    const int n = static_cast<int>(m_path.points.size());
    if (n < 2)
        return i;
    // Example, on an open path of 4 points: from 3 with +1 the index is 4, which flips the
    // direction to -1 and gives point 2. From 0 with -1 it is -1, which flips back to +1 and gives
    // point 1.
    i += m_direction;
    if (m_path.circular) {
        // A circular path wraps from the last point to the first.
        if (i == n)
            i = 0;
        return i;
    }
    if (i == n) {
        m_direction = -1;
        i = n - 2;
    }
    if (i == -1) {
        m_direction = 1;
        i = 1;
    }
    return i;
}

Zest::SharedImageHandle WalkEnemy::image()
{
    Walk* walk = game();
    if (walk == nullptr)
        return {};
    return walk->image(walk->settings().enemy_image());
}

} // namespace velko::walk
