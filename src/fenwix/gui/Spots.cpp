/*
 * Implements the screen spots: a base spot that keeps a rectangle and a visible flag, an image
 * spot that draws one picture clipped or stretched to that rectangle, and an animation spot that
 * steps through the frame rectangles of one image over a duration in milliseconds. Moves and
 * resizes go through set_position and set_dimensions, which call the on_moved and on_resized
 * hooks; the animation uses on_moved to drop its sub-pixel fraction. The animation's frame table
 * comes from the resources skin when there is one, else it is built from the image's cels. play,
 * stop, set_time and on_update move a clock, update_frame copies the current frame's source
 * rectangle, and draw uses that copy.
 */
#include "fenwix/gui/Spots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Error.h"
#include "fenwix/AnimationData.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/Transform.h"

namespace velko::fenwix {

void BasicSpot::draw(Zest::Graphics* /*g*/) {}

bool BasicSpot::on_update(float /*seconds*/)
{
    return false;
}

void BasicSpot::on_moved() {}

void BasicSpot::on_resized() {}

// Visibility is checked here, not in the base draw, so a caller that calls draw directly bypasses
// the flag.
void BasicSpot::draw_visible(Zest::Graphics* g)
{
    if (m_visible)
        draw(g);
}

namespace {

// An edge a size away from another, kept in the int range: a spot placed or sized at the end of the
// range (a layout's sums saturate there) loses what lies past it.
int edge_after(int start, std::int64_t size)
{
    // Worked example: start 2147483000 plus size 1000 is 2147484000 in 64 bits, which is clamped
    // to 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t(start) + size, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

} // namespace

void BasicSpot::set_position(int x, int y)
{
    // Right and bottom are computed from the old edges before left and top are overwritten, so the
    // width and height carry over to the new corner.
    if (x != m_rect.left || y != m_rect.top) {
        m_rect.right = edge_after(x, std::int64_t(m_rect.right) - m_rect.left);
        m_rect.bottom = edge_after(y, std::int64_t(m_rect.bottom) - m_rect.top);
        m_rect.left = x;
        m_rect.top = y;
    }
    // Owners rely on this also for an unchanged point (an animation drops its sub-pixel part).
    on_moved();
}

void BasicSpot::set_dimensions(int width, int height)
{
    // The sizes are compared in 64 bits because right minus left can exceed the int range; an
    // unchanged size skips on_resized.
    if (width == std::int64_t(m_rect.right) - m_rect.left && height == std::int64_t(m_rect.bottom) - m_rect.top)
        return;
    m_rect.right = edge_after(m_rect.left, width);
    m_rect.bottom = edge_after(m_rect.top, height);
    on_resized();
}

math::Dimensions2<int> BasicSpot::dimensions() const
{
    return m_rect.size();
}

math::Dimensions2<int> ImageSpot::image_dimensions() const
{
    if (!m_image)
        return {0, 0};
    return {m_image->GetWidth(), m_image->GetHeight()};
}

void ImageSpot::draw(Zest::Graphics* g)
{
    if (!m_image)
        return;
    const math::Dimensions2<int> size = dimensions();
    const math::Point2<int> at = position();
    if (m_scale != 1.0f) {
        // The whole image stretched to the scaled spot.
        g->DrawImageScaled(m_image, at.x, at.y, static_cast<int>(m_scale * size.width + 0.5f),
                           static_cast<int>(m_scale * size.height + 0.5f));
        return;
    }
    // Clipped to the spot.
    const Zest::Rect source(0, 0, std::min(size.width, m_image->GetWidth()),
                            std::min(size.height, m_image->GetHeight()));
    g->DrawImage(m_image, at.x, at.y, source);
}

// ---- AnimationSpot ----

namespace {

constexpr std::int64_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int_max = std::numeric_limits<std::int32_t>::max();

// A float-to-int conversion out of range is undefined: values are clamped first, NaN gives 0.
std::int32_t clamped_trunc(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(int_min))
        return static_cast<std::int32_t>(int_min);
    if (value >= static_cast<double>(int_max))
        return static_cast<std::int32_t>(int_max);
    // In range the cast truncates toward zero: -2.7 gives -2.
    return static_cast<std::int32_t>(value);
}

std::int32_t clamped(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp(value, int_min, int_max));
}

std::int32_t seconds_to_ms(float seconds)
{
    // Seconds become milliseconds rounded half up: 0.0125 s gives 12.5 + 0.5, which truncates to
    // 13 ms.
    return clamped_trunc(static_cast<double>(seconds) * 1000.0 + 0.5);
}

// Transformed drawing needs the 3D path.
bool accelerated()
{
    return Zest::gZestAppBase != nullptr && Zest::gZestAppBase->Is3DAccelerated();
}

} // namespace

AnimationSpot::AnimationSpot() = default;

AnimationSpot::~AnimationSpot() = default;

void AnimationSpot::set_animation(Zest::Image* image)
{
    m_image = image;
    m_data.reset();
    if (image) {
        if (const Skin* resources = skin())
            m_data = resources->animation_data(*image, false);
        else
            m_data = std::make_shared<AnimationRegularData>(*image);
    }
    // Frame index -1 matches no frame, so the next update_frame always copies a source rectangle
    // for the new table; the clock is left as it was.
    m_frame_index = -1;
    m_source_x = m_source_y = m_source_width = m_source_height = 0;
    const math::Dimensions2<std::int32_t> size =
        m_data ? m_data->frame_size() : math::Dimensions2<std::int32_t>{0, 0};
    // The spot takes the frame size, and a null image leaves it 0x0; call set_duration_ms
    // afterwards, because the frame time divides by this table's frame count.
    set_dimensions(size.width, size.height);
}

void AnimationSpot::set_duration(float seconds)
{
    set_duration_ms(seconds_to_ms(seconds));
}

void AnimationSpot::set_duration_ms(std::int32_t duration)
{
    m_duration = duration;
    const int count = frame_count();
    // No frames: no division, one frame every 100 ms.
    m_frame_time = count > 0 ? clamped_trunc(static_cast<double>(duration) / count + 0.5) : 0;
    if (m_frame_time == 0)
        m_frame_time = 100;
}

float AnimationSpot::duration() const
{
    return static_cast<float>(m_duration * 0.001);
}

int AnimationSpot::frame_count() const
{
    return m_data ? std::max(0, m_data->frame_count()) : 0;
}

int AnimationSpot::current_frame() const
{
    if (m_frame_time == 0)
        return 0;
    // 64 bits: a frame time of -1 must not overflow the division.
    const std::int64_t frame = static_cast<std::int64_t>(m_time) / m_frame_time;
    const int last = frame_count() - 1;
    return static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(last, frame)));
}

bool AnimationSpot::update_frame()
{
    if (!m_data)
        return false;
    const int frame = current_frame();
    // Returns true only when a different frame was taken, and on_update passes that on as its
    // result.
    if (frame == m_frame_index)
        return false;
    const AnimationFrame& record = m_data->frame(static_cast<std::uint32_t>(frame));
    m_source_x = record.left;
    m_source_y = record.top;
    m_source_width = record.right - record.left;
    m_source_height = record.bottom - record.top;
    m_frame_index = frame;
    return true;
}

void AnimationSpot::play()
{
    if (!m_image)
        return;
    // Play always restarts from time 0, including for a backward animation.
    m_time = 0;
    update_frame();
    on_update(0.0f);
    m_playing = true;
    m_stopped = false;
    m_paused = false;
}

void AnimationSpot::stop()
{
    m_playing = false;
    // m_stopped keeps the spot drawn after a stop, on the frame for time 0, unless
    // m_hide_when_stopped is set.
    m_stopped = true;
    m_time = 0;
    update_frame();
    on_update(0.0f);
}

void AnimationSpot::pause()
{
    // Pausing only freezes on_update; draw keeps showing the current frame until play clears the
    // flag.
    m_paused = true;
}

void AnimationSpot::set_time(float seconds)
{
    set_time_ms(seconds_to_ms(seconds));
}

void AnimationSpot::set_time_ms(std::int32_t time)
{
    m_time = time;
    update_frame();
    // Stops an animation set beyond its end.
    on_update(0.0f);
}

bool AnimationSpot::advance(std::int32_t step)
{
    // Direction 0 runs forward and 1 runs backward; any other value raises.
    switch (m_direction) {
    case 0:
        // The sum is clamped so that a long step cannot overflow the clock.
        m_time = clamped(static_cast<std::int64_t>(m_time) + step);
        if (m_time <= m_duration)
            return true;
        if (m_looped) {
            // Looping jumps to the start and does not carry the overshoot: duration 1000, time 990
            // and a step of 30 give 1020, so the clock goes to 0.
            m_time = 0;
            return true;
        }
        // set_time_ms runs on_update(0), whose step of 0 lands exactly on the duration, so it only
        // updates the frame; stop then resets the clock to 0, so a finished, unlooped animation
        // rests on its first frame.
        set_time_ms(m_duration);
        stop();
        return false;
    case 1:
        m_time = clamped(static_cast<std::int64_t>(m_time) - step);
        if (m_time >= 0)
            return true;
        if (m_looped) {
            m_time = m_duration;
            return true;
        }
        set_time_ms(0);
        stop();
        return false;
    default:
        raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
    }
}

bool AnimationSpot::on_update(float seconds)
{
    if (!m_image || !m_data || !m_playing || m_paused)
        return false;
    // A false result from advance means stop ran; true is returned because the spot's state
    // changed.
    if (!advance(seconds_to_ms(seconds)))
        return true;
    return update_frame();
}

void AnimationSpot::on_moved()
{
    m_fraction_x = 0.0f;
    m_fraction_y = 0.0f;
}

void AnimationSpot::set_position_f(float x, float y)
{
    const std::int32_t whole_x = clamped_trunc(x);
    const std::int32_t whole_y = clamped_trunc(y);
    // The fractions are set after set_position, because its on_moved call clears them.
    set_position(whole_x, whole_y);
    // Worked example: x = 10.75 gives a whole part of 10 and a fraction of 0.75; x = -2.25 gives
    // -2 and -0.25, because the cast truncates toward zero.
    m_fraction_x = x - static_cast<float>(whole_x);
    m_fraction_y = y - static_cast<float>(whole_y);
}

math::Point2<float> AnimationSpot::position_f() const
{
    const math::Point2<int> at = position();
    return {static_cast<float>(at.x) + m_fraction_x, static_cast<float>(at.y) + m_fraction_y};
}

void AnimationSpot::draw(Zest::Graphics* g)
{
    if (!is_visible() || !m_image || !(m_playing || (m_stopped && !m_hide_when_stopped)))
        return;
    // Without frames, or before a frame was taken (a new image while playing), there is nothing
    // to show.
    if (!m_data || frame_count() == 0 || m_frame_index < 0)
        return;
    const AnimationFrame& frame = m_data->frame(static_cast<std::uint32_t>(m_frame_index));
    const Zest::Rect source(m_source_x, m_source_y, m_source_width, m_source_height);
    const int previous_mode = g->GetDrawMode();
    if (m_additive)
        g->SetDrawMode(1);
    const bool transformed =
        m_rotation != 0.0f || m_scale != 1.0f || m_fraction_x != 0.0f || m_fraction_y != 0.0f;
    // Without acceleration the software branch drops both the rotation and the fraction.
    if (transformed && accelerated()) {
        // The transform places the frame at the whole pixel; the fraction is handed to the draw,
        // which adds it once.
        const math::Point2<int> at = position();
        const float x = static_cast<float>(at.x) + static_cast<float>(frame.offset_x);
        const float y = static_cast<float>(at.y) + static_cast<float>(frame.offset_y);
        Zest::Transform2D transform;
        transform.Scale(m_scale, m_scale);
        transform.Rotate(m_rotation);
        // The translation uses the centre of the frame's source rectangle, placed at the spot plus
        // the frame's offset.
        transform.Translate(x + static_cast<float>(m_source_width) / 2.0f,
                            y + static_cast<float>(m_source_height) / 2.0f);
        g->DrawImageTransformed(m_image, transform, source, m_fraction_x, m_fraction_y);
    } else {
        // The software path: unrotated, at whole pixels, scaled about the frame's centre.
        const math::Point2<int> at = position();
        const std::int32_t x = clamped(static_cast<std::int64_t>(at.x) + frame.offset_x);
        const std::int32_t y = clamped(static_cast<std::int64_t>(at.y) + frame.offset_y);
        if (m_scale == 1.0f) {
            g->DrawImage(m_image, x, y, source);
        } else {
            const double w = m_source_width;
            const double h = m_source_height;
            const double scale = m_scale;
            // Worked example: a width of 100 at scale 0.5 gives an offset of (50 + 1) / 2 = 25.5,
            // which truncates to 25, and a width of 50.5, which truncates to 50, so the frame
            // stays centred in its unscaled box.
            const Zest::Rect destination(
                clamped(static_cast<std::int64_t>(x) + clamped_trunc(((1.0 - scale) * w + 1.0) / 2.0)),
                clamped(static_cast<std::int64_t>(y) + clamped_trunc(((1.0 - scale) * h + 1.0) / 2.0)),
                clamped_trunc(scale * w + 0.5), clamped_trunc(scale * h + 0.5));
            g->DrawImageScaled(m_image, destination, source);
        }
    }
    if (m_additive)
        g->SetDrawMode(previous_mode);
}

std::unique_ptr<AnimationSpot> AnimationSpot::clone() const
{
    // The clone copies the image and the settings, but not the position, the clock or the play
    // state; its frame time is recomputed for its own frame table.
    auto copy = std::make_unique<AnimationSpot>();
    if (m_image) {
        copy->set_animation(m_image);
        copy->set_duration_ms(m_duration);
    }
    copy->m_looped = m_looped;
    copy->m_additive = m_additive;
    copy->m_rotation = m_rotation;
    copy->m_scale = m_scale;
    copy->m_hide_when_stopped = m_hide_when_stopped;
    copy->m_direction = m_direction;
    return copy;
}

} // namespace velko::fenwix
