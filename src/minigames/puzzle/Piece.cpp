/*
 * Runs one jigsaw piece through its states and draws it. grab stores the offset from the cursor,
 * and update keeps the piece at that offset from the cursor while it is dragged. release tests the
 * attach distance, marks the piece placed and starts its glide, after which each update grows the
 * speed and the progress until the piece settles. Drawing moves the piece from its drop point
 * toward its target by that progress.
 */
#include "minigames/puzzle/Piece.h"

#include <cstdint>
#include <utility>

#include "fenwix/SoundPlayer.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/puzzle/Puzzle.h"
#include "minigames/puzzle/PuzzleSettings.h"

namespace velko::puzzle {

namespace {

// A pixel this transparent lets the press through to the piece below.
constexpr std::uint32_t grab_alpha_min = 10;

// Cursor kinds passed to the owner's set_cursor by update: 1 over a loose piece, 2 while dragging
// away from the place, 3 while dragging within the attach distance.
constexpr std::int32_t cursor_hand = 1;
constexpr std::int32_t cursor_dragging = 2;
constexpr std::int32_t cursor_attach = 3;

// Whole-pixel positions take the plain blit, so a settled piece is drawn exactly as a loose one.
void draw_at(Zest::Graphics* g, Zest::MemoryImage* image, float x, float y)
{
    // Truncation followed by comparison tests whether the value is whole: x 12.0 gives 12 and the
    // plain blit, while x 12.5 gives 12, which differs, so the float blit is used.
    const auto whole_x = static_cast<std::int32_t>(x);
    const auto whole_y = static_cast<std::int32_t>(y);
    if (static_cast<float>(whole_x) == x && static_cast<float>(whole_y) == y)
        g->DrawImage(image, whole_x, whole_y);
    else
        g->DrawImageF(image, x, y);
}

} // namespace

Piece::Piece(Puzzle* owner, math::Point2<std::int32_t> place, std::shared_ptr<Zest::MemoryImage> image,
             std::shared_ptr<Zest::MemoryImage> shadow, bool pre_placed)
    : m_owner(owner), m_place(place), m_image(std::move(image)), m_shadow(std::move(shadow))
{
    // Progress 1 makes drawn_position return the target whatever the position, and the placed flag
    // makes grab ignore the piece.
    if (pre_placed) {
        m_placed = true;
        m_settled = true;
        m_progress = 1.0f;
    }
}

Piece::~Piece() = default;

math::Point2<std::int32_t> Piece::cursor() const
{
    const PuzzleSettings& settings = m_owner->settings();
    return settings.mouse_position ? settings.mouse_position() : math::Point2<std::int32_t>{};
}

math::Point2<std::int32_t> Piece::target() const
{
    return m_owner->settings().image_pos + m_place;
}

math::Point2<float> Piece::drawn_position() const
{
    // For a placed piece m_position stays at the drop point: from (100, 40) toward a target of
    // (300, 240), progress 0.5 draws the piece at (200, 140).
    if (!m_placed)
        return {static_cast<float>(m_position.x), static_cast<float>(m_position.y)};
    const math::Point2<std::int32_t> goal = target();
    const float t = m_progress;
    return {static_cast<float>(m_position.x) + t * static_cast<float>(goal.x - m_position.x),
            static_cast<float>(m_position.y) + t * static_cast<float>(goal.y - m_position.y)};
}

bool Piece::is_opaque_at(math::Point2<std::int32_t> point) const
{
    if (!m_image)
        return false;
    // Unsigned: a point left of or above the piece wraps to a large number.
    const auto x = static_cast<std::uint32_t>(point.x - m_position.x);
    const auto y = static_cast<std::uint32_t>(point.y - m_position.y);
    const auto width = static_cast<std::uint32_t>(m_image->GetWidth());
    const auto height = static_cast<std::uint32_t>(m_image->GetHeight());
    // One test per axis rejects both sides: a point 3 pixels left of the piece gives 4294967293,
    // which is never below the width.
    if (x >= width || y >= height)
        return false;
    // The bits are indexed row by row, and the alpha byte is compared with grab_alpha_min, so a
    // pixel with alpha 9 is clicked through and one with alpha 10 grabs the piece.
    const std::uint32_t pixel = m_image->GetBits()[y * width + x];
    return (pixel >> 24) >= grab_alpha_min;
}

bool Piece::is_near_place() const
{
    const math::Point2<std::int32_t> goal = target();
    // The distances are 64-bit so their squares cannot overflow. With attach distance 20, dx 12
    // and dy 16 give 400, so the piece counts as near.
    const std::int64_t dx = goal.x - m_position.x;
    const std::int64_t dy = goal.y - m_position.y;
    const std::int64_t reach = m_owner->settings().attach_distance;
    return dx * dx + dy * dy <= reach * reach;
}

void Piece::grab()
{
    if (m_placed)
        return;
    m_dragging = true;
    // The offset keeps the grabbed point under the cursor: a piece at (100, 100) taken with the
    // cursor at (130, 110) stores (-30, -10).
    m_grab_offset = m_position - cursor();
    fenwix::play_sound("data//sound//game//puzzle//element_catch");
}

void Piece::release()
{
    // The owner offers every release to all pieces, and only the dragged one reacts.
    if (m_placed || !m_dragging)
        return;
    m_dragging = false;
    if (is_near_place()) {
        const PuzzleSettings& settings = m_owner->settings();
        m_placed = true;
        // The glide starts at progress 0 from where the piece was dropped, because m_position is
        // not changed.
        m_progress = 0.0f;
        m_speed = settings.attach_initial_speed;
        if (settings.event)
            settings.event();
    }
    fenwix::play_sound(m_placed ? "data//sound//game//puzzle//element_release_correct"
                                : "data//sound//game//puzzle//element_release_wrong");
}

void Piece::update(float dt, const std::function<const Piece*()>& under_cursor)
{
    if (m_dragging)
        m_position = cursor() + m_grab_offset;
    if (m_placed && !m_settled) {
        // Speed grows before progress does. With initial speed 2, no acceleration and dt 0.25,
        // progress goes to 0.5 and then 1, so the piece settles on the second step, clamped to
        // exactly 1.
        m_speed += dt * m_owner->settings().attach_acceleration;
        m_progress += dt * m_speed;
        if (m_progress >= 1.0f) {
            m_settled = true;
            m_progress = 1.0f;
        }
    }
    if (m_dragging)
        m_owner->set_cursor(is_near_place() ? cursor_attach : cursor_dragging);
    else if (!m_placed && under_cursor() == this)
        m_owner->set_cursor(cursor_hand);
}

void Piece::draw_shadow(Zest::Graphics* g) const
{
    if (!m_shadow)
        return;
    const math::Point2<std::int32_t> shift = m_owner->settings().shadow_shift;
    if (m_placed) {
        // The shadow converges on the piece as it glides in.
        const math::Point2<float> at = drawn_position();
        // The shadow's shift shrinks as the glide goes on: a shift of (8, 8) at progress 0.75 is
        // drawn (2, 2) from the piece, and there is no shift once the piece has settled.
        const float rest = 1.0f - m_progress;
        draw_at(g, m_shadow.get(), at.x + rest * static_cast<float>(shift.x),
                at.y + rest * static_cast<float>(shift.y));
    } else {
        g->DrawImage(m_shadow.get(), m_position.x + shift.x, m_position.y + shift.y);
    }
}

void Piece::draw_image(Zest::Graphics* g) const
{
    if (!m_image)
        return;
    if (m_placed) {
        const math::Point2<float> at = drawn_position();
        draw_at(g, m_image.get(), at.x, at.y);
    } else {
        g->DrawImage(m_image.get(), m_position.x, m_position.y);
    }
}

} // namespace velko::puzzle
