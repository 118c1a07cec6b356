/*
 * Moves, scales, fades and draws one animated ghost picture, and builds the shrunken copies it
 * needs. The set_image family picks the picture and the parallelogram area it roams, while
 * set_motion, set_speed and set_agitation set the pace. Each update walks a path of random area
 * points, rests or starts a fresh path at its end, eases the scale back to 1 and, once killed,
 * lowers the alpha. m_wait_until is the shared switch: kNoTime means moving, a finite time means
 * resting until m_wait_end. draw centres the current frame on the position, showing wave strips or
 * a fade only with 3D acceleration.
 */
#include "gamescreen/Ghost.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "logic/game/GameAction.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

fenwix::ConfigValueReadOnly<float> s_disappearing_time("game/@ghost_disappearing_time", 1.0f);

constexpr const char* kWavePath = "menu/game/interface/fouls/ghost_big/wave";
// As m_wait_until it means no rest: no game time is ever at or past infinity, so update takes the
// moving branch.
constexpr float kNoTime = std::numeric_limits<float>::infinity();

bool acceleration_3d()
{
    return user_config().get<bool>("screen/@acceleration_3d", false);
}

int truncated(float value)
{
    return static_cast<int>(std::trunc(value));
}

// A new picture of the size with the source rectangle of the image drawn scaled into it; empty when
// the size has no pixels.
Zest::SharedImageHandle scaled_copy(Zest::Image& image, const Zest::Rect& source, int width, int height,
                                    bool keep_cels)
{
    if (width < 1 || height < 1)
        return {};
    auto copy = std::make_shared<Zest::MemoryImage>();
    copy->Create(width, height);
    copy->Clear();
    // Copying the cel layout keeps the scaled whole picture cut into the same frame grid, so an
    // animation still finds its frames.
    if (keep_cels)
        copy->CopyCelLayout(image);
    Zest::Graphics g(copy.get());
    g.DrawImageScaled(&image, Zest::Rect(0, 0, width, height), source);
    Zest::SharedImageHandle handle;
    handle.SetKeptImage(std::move(copy));
    return handle;
}

} // namespace

// Example: a 30 x 60 rectangle and frames of 40 x 30 in a 160 x 30 picture. The rectangle is not
// larger both ways, so s = min(15/40, 30/30) = 0.375. The width is trunc(60) = 60 and the height
// trunc(11.25 + 0.5) = 11: width truncates, height rounds.
Zest::SharedImageHandle fit_image(const Zest::SharedImageHandle& image, const logic::BoxF& rect)
{
    Zest::Image* picture = image.GetImage();
    if (picture == nullptr)
        return {};
    const float a = rect.right - rect.left;
    const float b = rect.bottom - rect.top;
    // A rectangle of no size has nothing to fit into.
    if (!(a > 0.0f && b > 0.0f))
        return {};
    const auto w = static_cast<float>(picture->GetCelWidth());
    const auto h = static_cast<float>(picture->GetCelHeight());
    if (a > w && b > h)
        return image;
    const float s = std::min(a * 0.5f / w, b * 0.5f / h);
    const int width = truncated(static_cast<float>(picture->GetWidth()) * s);
    const int height = truncated(static_cast<float>(picture->GetHeight()) * s + 0.5f);
    return scaled_copy(*picture, Zest::Rect(0, 0, picture->GetWidth(), picture->GetHeight()), width, height, true);
}

Ghost::Ghost(GameDesktop* desktop, float scale_time) : m_desktop(desktop), m_scale_time(scale_time)
{
    // Every path starts and ends at rest.
    m_path.set_start_slope({0.0f, 0.0f});
    m_path.set_end_slope({0.0f, 0.0f});
}

float Ghost::now() const
{
    return m_desktop != nullptr ? m_desktop->game_time() : 0.0f;
}

float Ghost::step_seconds() const
{
    // The screen system's step in milliseconds, given in seconds; build_path times its path with
    // it.
    return m_desktop != nullptr ? static_cast<float>(m_desktop->screen_system().time_ms()) * 0.001f : 0.0f;
}

math::Dimensions2<float> Ghost::frame_size() const
{
    const Zest::Image* picture = m_image.GetImage();
    if (picture == nullptr)
        return {0.0f, 0.0f};
    return {static_cast<float>(picture->GetCelWidth()), static_cast<float>(picture->GetCelHeight())};
}

void Ghost::set_animation(Zest::SharedImageHandle image, float animation_time, math::Vector2 p0, math::Vector2 p1,
                          math::Vector2 p2)
{
    set_image(std::move(image), animation_time, logic::Parallelogram(p0, p1, p2));
}

void Ghost::set_image_in_rect(const Zest::SharedImageHandle& image, float animation_time, const logic::BoxF& rect)
{
    set_animation(fit_image(image, rect), animation_time, {rect.left, rect.top}, {rect.right, rect.top},
                  {rect.right, rect.bottom});
}

void Ghost::set_image(Zest::SharedImageHandle image, float animation_time, const logic::Parallelogram& area)
{
    const math::Dimensions2<float> old_size = frame_size();
    const Zest::Image* picture = image.GetImage();
    m_scale = 1.0f;
    m_scale_rate = 0.0f;
    // The size change only applies when one picture replaces another; the first picture starts at
    // scale 1.
    if (m_image.GetImage() != nullptr && picture != nullptr) {
        const float old_area = old_size.width * old_size.height;
        const float new_area = static_cast<float>(picture->GetCelWidth()) * static_cast<float>(picture->GetCelHeight());
        // A frame of no size has no area to grow from or to.
        if (old_area > 0.0f && new_area > 0.0f) {
            // The start scale keeps the area seen. An old 100 x 100 frame replaced by a 200 x 200
            // one gives x = sqrt(10000 / 40000) = 0.5. A scale time of 2 then gives a rate of 0.25
            // per second, reaching 1 after 2 seconds.
            const float x = std::sqrt(old_area / new_area);
            m_scale = x;
            // A scale time of 0 grows at once, at the first update that takes time.
            if (x != 1.0f)
                m_scale_rate = m_scale_time > 0.0f ? (1.0f - x) / m_scale_time : (1.0f - x) * kNoTime;
        }
    }
    m_image = std::move(image);
    m_animation.set_animation(m_image.GetImage());
    m_animation.set_looped(true);
    m_animation.set_duration(animation_time);
    m_animation.play();
    // A random start time keeps ghosts that share a picture from animating in step.
    m_animation.set_time(random_float(0.0f, animation_time));
    m_area = area;
    if (m_position_unset) {
        m_position_unset = false;
        m_position = random_position();
    }
    // Clearing the keys makes the next moving update build a path from the current position inside
    // the new area.
    m_path.clear_keys();
}

void Ghost::set_motion(float speed, float wait_min, float wait_max, std::int32_t path_points)
{
    m_speed = m_base_speed = speed;
    m_wait_min = m_base_wait_min = wait_min;
    m_wait_max = m_base_wait_max = wait_max;
    m_path_points = path_points;
    m_wait_until = kNoTime;
}

void Ghost::set_speed(float speed)
{
    m_speed = m_base_speed = speed;
    m_wait_until = kNoTime;
}

void Ghost::set_agitation(float level)
{
    m_agitation = level;
    if (level == 0.0f) {
        m_speed = m_base_speed;
        m_wait_min = m_base_wait_min;
        m_wait_max = m_base_wait_max;
    } else {
        m_wait_min = 0.0f;
        m_wait_max = 0.0f;
        // Example: level 1 doubles the base speed. With both rest bounds at 0, update builds the
        // next path at once instead of resting.
        m_speed = (level + 1.0f) * m_base_speed;
    }
    m_wait_until = kNoTime;
}

void Ghost::set_wave(bool on)
{
    m_wave = on;
    if (!on)
        return;
    const fenwix::Skin& skin = fenwix::existing_skin();
    // Rows are drawn in strips of this height: fewer than one row would never reach the bottom.
    m_segment_height = std::max(skin.int_value(kWavePath, "segment_height"), 1);
    m_wave_speed = skin.float_value(kWavePath, "wave_speed");
    m_wave_amplitude_max = skin.float_value(kWavePath, "wave_amplitude_max");
    m_wave_stretching = skin.float_value(kWavePath, "wave_stretching");
    m_wave_phase = 0.0f;
}

void Ghost::kill()
{
    m_dying = true;
}

bool Ghost::is_gone() const
{
    return m_image.GetImage() == nullptr || m_alpha <= 0.0f;
}

math::Vector2 Ghost::random_position()
{
    const math::Dimensions2<float> size = frame_size();
    return random_point_in_area(m_area, {size.width, size.height});
}

void Ghost::build_path()
{
    m_path_time = 0.0f;
    // At least one point. The first is the current position, so a new path starts where the ghost
    // stands, and a single point leaves it in place.
    const std::int32_t count = std::max(m_path_points, 1);
    std::vector<math::Vector2> points(static_cast<std::size_t>(count));
    points[0] = m_position;
    for (std::int32_t i = 1; i < count; ++i)
        points[i] = random_position();
    build_arc_length_path(m_path, points.data(), count, step_seconds());
}

void Ghost::update(float dt)
{
    ProfileScope scope("Ghost::update()");
    const float time = now();
    // Resting branch. A fresh ghost, with both wait times 0, comes here at its first update at
    // game time 0 or later and builds its first path at once.
    if (time >= m_wait_until) {
        if (time >= m_wait_end) {
            m_wait_until = kNoTime;
            build_path();
        }
    } else {
        const float step = dt * m_speed;
        if (!m_path.has_keys())
            build_path();
        // This step would pass the path's end. With a positive wait maximum a rest starts now;
        // otherwise a new path resets m_path_time to 0 and the step below is taken on it.
        if (m_path_time + step >= m_path.keys().back().time) {
            if (m_wait_max > 0.0f) {
                m_wait_until = time;
                m_wait_end = time + random_float(m_wait_min, m_wait_max);
            } else {
                build_path();
            }
        }
        m_path_time += step;
        // After a rest starts, m_path_time lies past the end, so the ghost stays at the last
        // position set.
        if (m_path_time < m_path.keys().back().time)
            m_position = m_path.value(m_path_time);
    }

    // No change of scale in a frame without time (an unbounded rate would make it undefined).
    const float d = dt == 0.0f ? 0.0f : dt * m_scale_rate;
    // Snaps to 1 once within one step. action_ghost_appeared is sent only when the snap comes from
    // another scale, so once per growth. Example: scale 0.98 with d 0.05 snaps, and an unbounded
    // rate snaps at the first update that takes time.
    if (std::fabs(m_scale - 1.0f) <= std::fabs(d)) {
        if (m_scale != 1.0f && m_desktop != nullptr)
            m_desktop->on_game_action(std::make_shared<logic::GameAction>(logic::action_ghost_appeared));
        m_scale = 1.0f;
    } else {
        m_scale += d;
    }

    m_animation.update(dt);
    m_wave_phase += dt * m_wave_speed;
    if (m_dying) {
        // Example: a disappearing time of 1.0 and dt 0.1 take 25.5 per update, so alpha 255
        // reaches 0 after ten updates and is_gone turns true.
        m_alpha -= dt / s_disappearing_time.value() * 255.0f;
        if (m_alpha < 0.0f)
            m_alpha = 0.0f;
    }
}

Zest::SharedImageHandle Ghost::frame_image()
{
    Zest::Image* picture = m_image.GetImage();
    if (picture == nullptr)
        return {};
    // A single-frame picture at full scale is used as it is; anything else becomes a copy of the
    // current cel, scaled with rounding.
    if (m_scale == 1.0f && m_animation.frame_count() == 1)
        return m_image;
    const math::Dimensions2<float> size = frame_size();
    return scaled_copy(*picture, picture->GetCelRect(m_animation.current_frame()),
                       truncated(size.width * m_scale + 0.5f), truncated(size.height * m_scale + 0.5f), false);
}

void Ghost::draw(Zest::Graphics& g)
{
    ProfileScope scope("Ghost::draw()");
    const bool accelerated = acceleration_3d();
    const math::Dimensions2<float> size = frame_size();
    m_animation.set_scale(m_scale);
    const float x = m_position.x - size.width * 0.5f;
    const float y = m_position.y - size.height * 0.5f;
    if (accelerated)
        m_animation.set_position_f(x, y);
    else
        m_animation.set_position(truncated(x), truncated(y));

    const bool wave = m_wave && accelerated;
    // A fade shows only with acceleration. Otherwise the animation is drawn whole, and the ghost
    // vanishes once alpha reaches 0 (is_gone).
    if (wave || (m_alpha != 255.0f && accelerated)) {
        const Zest::SharedImageHandle frame = frame_image();
        Zest::Image* f = frame.GetImage();
        if (f == nullptr)
            return;
        const int wf = f->GetWidth();
        const int hf = f->GetHeight();
        // Centred from the copy's own size, so a scaled frame stays centred on the position.
        const float left = m_position.x - static_cast<float>(wf) * 0.5f;
        const float top = m_position.y - static_cast<float>(hf) * 0.5f;
        g.PushState();
        g.SetColorizeImages(true);
        g.SetColor(Zest::Color(255, 255, 255, truncated(m_alpha)));
        if (wave) {
            // The amplitude grows and the stretching shrinks with the scale, so the wave keeps its
            // shape relative to the picture.
            const float amplitude = m_wave_amplitude_max * m_scale;
            const float k = m_wave_stretching / m_scale;
            // Strips of segment_height rows, the last one cut short: height 10 with segment 4
            // gives rows 0-4, 4-8 and 8-10, each shifted sideways by the sine of its first row.
            for (int r = 0, next = 0; r != hf; r = next) {
                next = std::min(r + m_segment_height, hf);
                const float offset = std::sin(static_cast<float>(r) * k + m_wave_phase) * amplitude;
                g.DrawImageF(f, left + offset, top + static_cast<float>(r), Zest::Rect(0, r, wf, next - r));
            }
        } else {
            g.DrawImageF(f, left, top);
        }
        g.PopState();
        return;
    }
    m_animation.draw_visible(&g);
}

} // namespace velko::game::gui
