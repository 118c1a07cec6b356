/*
 * Animates and draws one roller. The constructor takes the drum animation from the lock, renders
 * each of the roller's characters into its own picture and sets the first one in front. press
 * plays the drum and enters state 1. While turning, update advances the drum and grows the angle;
 * when the drum stops, the next character is put in front. draw paints the drum, then the front
 * character and, while turning, the incoming one. draw_character bends each character onto the
 * cylinder in slices and keeps only the parts within the roller rectangle's visible arc.
 */
#include "minigames/combination_lock/CombinationLockRoller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Error.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "minigames/AcceleratedMotion.h"
#include "minigames/combination_lock/CombinationLock.h"
#include "minigames/combination_lock/CombinationLockSettings.h"

namespace velko::combination_lock {

namespace {

constexpr float pi = 3.14159265f;
constexpr float two_pi = 6.2831855f;
// A character is drawn in this many horizontal slices, each bent onto its own arc.
constexpr int slice_count = 20;
// One twentieth: slice_count times slice_share is 1, so the slices cover the character picture's v
// range from 0 to 1 exactly.
constexpr float slice_share = 0.05f;

// The character alone in a picture of its measured size (its width + 20 by the font's height),
// drawn by a text spot in the spot's own colour.
std::shared_ptr<Zest::Image> render_character(Zest::Font* font, char16_t character)
{
    const std::u16string text(1, character);
    const int width = font->GetStringWidth(text) + 20;
    const int height = font->GetHeight();
    fenwix::TextSpot spot;
    spot.set_font(font);
    spot.set_text(text);
    spot.set_position(0, 0);
    spot.set_dimensions(width, height);
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(width, height);
    image->Clear();
    Zest::Graphics g(image.get());
    spot.draw(&g);
    return image;
}

} // namespace

CombinationLockRoller::CombinationLockRoller(CombinationLock& lock, const CombinationLockSettings& settings,
                                             std::int32_t index)
    : m_lock(&lock)
{
    m_drum = lock.image(settings.image_fname);
    Zest::Image* drum = m_drum.GetImage();
    if (drum != nullptr)
        drum->mNumRows = settings.image_num_rows;
    EXPECT(drum);
    m_roller_drawer.set_animation(drum);
    m_roller_drawer.set_duration(settings.rotation_time);
    m_roller_drawer.set_looped(false);
    m_roller_drawer.set_hide_when_stopped(false);
    // at throws std::out_of_range past the end; create passes only indices below the number of
    // positions.
    const math::Point2<std::int32_t> at = settings.roller_positions.at(static_cast<std::size_t>(index));
    m_roller_drawer.set_position(at.x, at.y);
    // Shows the first frame, still.
    m_roller_drawer.play();
    m_roller_drawer.pause();

    const fenwix::Skin& skin = fenwix::existing_skin();
    Zest::Font* font = skin.font(settings.font_id);
    const std::u16string str = skin.text(settings.lang_xml_path + "/rollers/roller" + std::to_string(index));
    EXPECT(!str.empty());
    // One picture per UTF-16 unit of the text, in order, so char_index is an index into that text
    // as well.
    for (const char16_t character : str)
        m_char_images.push_back(render_character(font, character));

    m_roller_radius = settings.radius;
    m_rotation_time = settings.rotation_time;
    m_char_index = m_char_images.empty() ? -1 : 0;
    // front_angle reads a character picture, so it is only called when at least one exists.
    if (!m_char_images.empty())
        m_angle = front_angle(0);
    m_state = 0;
}

CombinationLockRoller::~CombinationLockRoller() = default;

fenwix::IntRect CombinationLockRoller::roller_rect() const
{
    if (m_roller_drawer.animation_data() == nullptr)
        expect_failed("m_roller_drawer.animation_data()");
    const math::Point2<int> at = m_roller_drawer.position();
    const math::Dimensions2<int> size = m_roller_drawer.dimensions();
    return {at.x, at.y, at.x + size.width, at.y + size.height};
}

float CombinationLockRoller::roller_visible_dangle() const
{
    const float height = static_cast<float>(roller_rect().size().height);
    if (!(height <= 2.0f * m_roller_radius))
        expect_failed("roller_rect().ly() <= 2*m_roller_radius");
    // The rectangle's height is treated as a chord of the cylinder. For example, height 60 and
    // radius 60 give 2 * asin(0.5) = pi/3. A height above the diameter makes asin not a number.
    return 2.0f * std::asin(height / (2.0f * m_roller_radius));
}

float CombinationLockRoller::front_angle(std::int32_t index) const
{
    const float height = static_cast<float>(m_char_images[static_cast<std::size_t>(index)]->GetHeight());
    // Centres the character's arc on pi/2, which faces the player. For example, a height of 30 and
    // a radius of 60 start it at pi/2 - 0.25, so it ends at pi/2 + 0.25.
    return pi / 2.0f - (height / m_roller_radius) / 2.0f;
}

std::int32_t CombinationLockRoller::next_index() const
{
    // Wraps the last character back to the first; with 10 characters, 9 goes to 0. This is only
    // reached while turning, which press permits only when characters exist, so the divisor is
    // never 0.
    return (m_char_index + 1) % static_cast<std::int32_t>(m_char_images.size());
}

void CombinationLockRoller::press()
{
    // A roller without characters has nothing to turn to.
    if (m_state == 1 || m_roller_drawer.is_playing() || m_char_images.empty())
        return;
    m_roller_drawer.play();
    m_state = 1;
}

void CombinationLockRoller::update(float dt)
{
    if (m_state != 1)
        return;
    m_roller_drawer.update(dt);
    // Over one rotation_time the angle grows by exactly one visible arc, so a full turn scrolls
    // the characters by one window height.
    m_angle = wrap_to_range(m_angle + roller_visible_dangle() * dt / m_rotation_time, 0.0f, two_pi);
    if (m_roller_drawer.is_playing())
        return;
    m_state = 0;
    m_char_index = next_index();
    // Snaps to the exact front angle, dropping whatever the per-frame steps added up to.
    m_angle = front_angle(m_char_index);
}

void CombinationLockRoller::draw(Zest::Graphics* g)
{
    m_roller_drawer.draw(g);
    if (m_char_index < 0)
        return;
    draw_character(g, m_char_images[static_cast<std::size_t>(m_char_index)].get(), m_angle);
    if (m_state == 1) {
        // The next character comes down from above into the window as the angle grows.
        draw_character(g, m_char_images[static_cast<std::size_t>(next_index())].get(),
                       m_angle - roller_visible_dangle());
    }
}

void CombinationLockRoller::draw_character(Zest::Graphics* g, Zest::Image* image, float angle) const
{
    const fenwix::IntRect rect = roller_rect();
    const float radius = m_roller_radius;
    const float roller_visible_dangle = this->roller_visible_dangle();
    if (!(roller_visible_dangle <= pi))
        expect_failed("roller_visible_dangle <= math::pi");
    // The visible arc is centred on pi/2. With an arc of pi/3 it runs from pi/3 to 2pi/3.
    const float roller_visible_angle_0 = (pi - roller_visible_dangle) / 2.0f;
    const float roller_visible_angle_1 = pi - roller_visible_angle_0;
    if (!(0.0f <= roller_visible_angle_0 && roller_visible_angle_0 <= roller_visible_angle_1 &&
          roller_visible_angle_1 <= pi))
        expect_failed("0 <= roller_visible_angle_0 && roller_visible_angle_0 <= roller_visible_angle_1 && "
                      "roller_visible_angle_1 <= pi");
    // A cylinder thinner than the roller has no visible arc: nothing but the drum shows, and no
    // vertex that is not a number reaches the rasterizer.
    if (!std::isfinite(roller_visible_angle_0) || !std::isfinite(roller_visible_angle_1) || !std::isfinite(angle))
        return;

    const float width = static_cast<float>(image->GetWidth());
    const float height = static_cast<float>(image->GetHeight());
    // The arc that 5% of the character's height takes up on the cylinder, using arc = length /
    // radius.
    const float slice_angle = height * slice_share / radius;
    // The centre uses integer division before the conversion, so odd spans round toward zero.
    const float centre_x = static_cast<float>((rect.left + rect.right) / 2);
    const float centre_y = static_cast<float>((rect.top + rect.bottom) / 2);
    const float left = centre_x - width / 2.0f;
    const float right = centre_x + width / 2.0f;

    Zest::TriVertex vertices[slice_count * 6];
    for (int i = 0; i < slice_count; ++i) {
        const float row_angle_0 = angle + static_cast<float>(i) * slice_angle;
        const float row_angle_1 = angle + static_cast<float>(i + 1) * slice_angle;
        if (!(0.0f <= row_angle_0 && row_angle_0 <= row_angle_1 && row_angle_1 <= two_pi + roller_visible_angle_0))
            expect_failed("0 <= row_angle_0 && row_angle_0 <= row_angle_1 && row_angle_1 <= pi*2 + "
                          "roller_visible_angle_0");
        const float v0 = static_cast<float>(i) * slice_share;
        const float v1 = static_cast<float>(i + 1) * slice_share;
        // Each slice is clamped to the visible arc, so slices outside it are dropped below.
        const float start = std::max(row_angle_0, roller_visible_angle_0);
        const float end = std::min(row_angle_1, roller_visible_angle_1);
        Zest::TriVertex* quad = vertices + i * 6;
        if (!(start < end)) {
            // Out of sight: an empty pair of triangles.
            for (int k = 0; k < 6; ++k)
                quad[k] = Zest::TriVertex{left, centre_y, 0.0f, v0, 0};
            continue;
        }
        // An angle below pi/2 has a positive cosine, so that part lies above the centre; the
        // projection squeezes slices near the edges of the arc.
        const float top = centre_y - radius * std::cos(start);
        const float bottom = centre_y - radius * std::cos(end);
        const Zest::TriVertex top_left{left, top, 0.0f, v0, 0};
        const Zest::TriVertex top_right{right, top, 1.0f, v0, 0};
        const Zest::TriVertex bottom_left{left, bottom, 0.0f, v1, 0};
        const Zest::TriVertex bottom_right{right, bottom, 1.0f, v1, 0};
        quad[0] = top_left;
        quad[1] = top_right;
        quad[2] = bottom_left;
        quad[3] = top_right;
        quad[4] = bottom_left;
        quad[5] = bottom_right;
    }
    // Clipping a copy keeps the caller's Graphics unclipped.
    Zest::Graphics clipped(*g);
    const math::Dimensions2<std::int32_t> size = rect.size();
    clipped.ClipRect(rect.left, rect.top, size.width, size.height);
    // Six vertices per slice make two triangles each, 40 in all.
    clipped.DrawTrianglesTex(image, vertices, slice_count * 2);
}

} // namespace velko::combination_lock
