/*
 * Drives one line through normal, process and complete. A press on a hovered end in normal
 * remembers that end and starts the brush at the cursor. Each update strokes the brush to the
 * cursor, drops back to normal when the brush's update returns true, and completes when the other
 * end is hovered. The ends take their positions and pictures from the owning game, so the owner
 * must keep its settings while lines exist. draw lays the brush's painting first, then each end's
 * state picture.
 */
#include "minigames/board_recovery/BoardRecoveryLine.h"

#include "base/Error.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/board_recovery/BoardRecovery.h"
#include "minigames/board_recovery/BoardRecoverySettings.h"

namespace velko::board_recovery {

namespace {

math::Vector2 as_floats(math::Point2<std::int32_t> point)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
}

} // namespace

bool BoardRecoveryLine::End::is_hovered() const
{
    // The "-normal" picture sizes the hit box in every state.
    const Zest::Image* normal = m_line->owner().picture(m_line->owner().settings()->end_path("normal"));
    if (normal == nullptr)
        return false;
    const math::Point2<std::int32_t> at = position();
    const math::Point2<std::int32_t> cursor = m_line->owner().cursor();
    // In 64 bits: a position near the int limits plus the width must not wrap.
    const std::int64_t x = cursor.x;
    const std::int64_t y = cursor.y;
    // Left and top inside, right and bottom outside: an end at (100, 50) with a 20 by 10 picture
    // takes x 100 to 119 and y 50 to 59.
    return at.x <= x && x < std::int64_t{at.x} + normal->GetWidth() && at.y <= y &&
           y < std::int64_t{at.y} + normal->GetHeight();
}

math::Point2<std::int32_t> BoardRecoveryLine::End::position() const
{
    const LineDescriptor& line = m_line->owner().settings()->lines[static_cast<std::size_t>(m_line->index())];
    // Number 0 is end0; any other number is end1.
    return m_number == 0 ? math::Point2<std::int32_t>{line.end0_x, line.end0_y}
                         : math::Point2<std::int32_t>{line.end1_x, line.end1_y};
}

BoardRecoveryLine::BoardRecoveryLine(BoardRecovery* owner, std::int32_t index,
                                     std::shared_ptr<Zest::MemoryImage> picture)
    : m_owner(owner), m_index(index), m_end0(std::make_shared<End>(this, 0)), m_end1(std::make_shared<End>(this, 1))
{
    // The settings' diameter; full opacity and no smoothing.
    m_brush_params.size = owner->settings()->brush_size;
    m_brush_params.alpha_max = 255.0f;
    m_brush_params.smooth_len = 0.0f;
    m_brush_effect.init(std::move(picture));
}

void BoardRecoveryLine::on_lbutton_press()
{
    switch (m_state) {
    case state_normal:
        // end0 is tested first, so it wins when both ends are hovered.
        if (m_end0->is_hovered())
            m_pressed_end = 0;
        else if (m_end1->is_hovered())
            m_pressed_end = 1;
        else
            return;
        m_state = state_process;
        m_brush_effect.start(as_floats(m_owner->cursor()), m_brush_params);
        break;
    case state_process:
        // A second press while tracing leaves the state and the brush untouched.
        expect_failed("BoardRecoveryLine::on_lbutton_press(), state_process");
        break;
    // A restored line ignores presses.
    default:
        break;
    }
}

void BoardRecoveryLine::on_lbutton_release()
{
    if (m_state == state_process)
        cancel();
}

void BoardRecoveryLine::cancel()
{
    m_state = state_normal;
    m_brush_effect.stop();
}

void BoardRecoveryLine::update(float dt)
{
    if (m_state != state_process)
        return;
    if (m_brush_effect.update(dt, as_floats(m_owner->cursor())))
        cancel();
    // Reaching the far end counts even in the step the brush slipped off the line.
    if ((m_pressed_end == 0 ? m_end1 : m_end0)->is_hovered()) {
        m_state = state_complete;
        // draw keeps showing the brush's image in state_complete.
        m_brush_effect.stop();
    }
}

const char* BoardRecoveryLine::end_state(const End& end) const
{
    switch (m_state) {
    case state_process:
        // While tracing, the pressed end shows "active" and the other "normal", even when hovered.
        return end.number() == m_pressed_end ? "active" : "normal";
    case state_complete:
        return "complete";
    default:
        return end.is_hovered() ? "selected" : "normal";
    }
}

void BoardRecoveryLine::draw(Zest::Graphics& g)
{
    if (m_state == state_process || m_state == state_complete) {
        // Drawn at the origin because the line's picture covers the whole board.
        if (m_brush_effect.image())
            g.DrawImage(m_brush_effect.image().get(), 0, 0);
        else
            expect_failed("m_brush_effect.image()");
    }
    // Ends are drawn after the brush so they sit over the painted line; an end without a picture
    // is skipped.
    for (const End* end : {m_end0.get(), m_end1.get()}) {
        Zest::Image* image_ = m_owner->picture(m_owner->settings()->end_path(end_state(*end)));
        if (image_ == nullptr) {
            expect_failed("image_");
            continue;
        }
        const math::Point2<std::int32_t> at = end->position();
        g.DrawImage(image_, at.x, at.y);
    }
}

} // namespace velko::board_recovery
