#pragma once
// One broken line of the board-recovery game: two ends and the brush that paints the line's picture
// back in. A press on either end starts a trace from it; each step the brush strokes to the cursor,
// and a stroke that leaves the line's picture drops the line back to broken. Hovering the other end
// during a step restores the line for good, even in the step its brush left the picture.
#include <cstdint>
#include <memory>

#include "base/Point2.h"
#include "gamescreen/BrushMask.h"
#include "minigames/board_recovery/RecoveryBrush.h"

namespace Zest {
class Graphics;
class Image;
class MemoryImage;
} // namespace Zest

namespace velko::board_recovery {

class BoardRecovery;

class BoardRecoveryLine {
public:
    enum State : std::int32_t { state_normal = 0, state_process = 1, state_complete = 2 };

    class End {
    public:
        End(BoardRecoveryLine* line, std::int32_t number) : m_line(line), m_number(number) {}

        // The cursor within the end's "-normal" picture at the end's position (left and top
        // inside, right and bottom outside).
        bool is_hovered() const;
        math::Point2<std::int32_t> position() const;
        std::int32_t number() const { return m_number; }

    private:
        BoardRecoveryLine* m_line;
        std::int32_t m_number;
    };

    // The picture is the repaired line as drawn over the whole board.
    BoardRecoveryLine(BoardRecovery* owner, std::int32_t index, std::shared_ptr<Zest::MemoryImage> picture);

    void on_lbutton_press();
    // The button let go: a trace running falls back to broken.
    void on_lbutton_release();
    void update(float dt);
    void draw(Zest::Graphics& g);

    std::int32_t index() const { return m_index; }
    std::int32_t state() const { return m_state; }
    std::int32_t pressed_end() const { return m_pressed_end; }
    const End& end(std::int32_t number) const { return number == 0 ? *m_end0 : *m_end1; }
    const RecoveryBrush& brush() const { return m_brush_effect; }
    // The end picture its state shows: "-normal", "-selected", "-active" or "-complete".
    const char* end_state(const End& end) const;
    BoardRecovery& owner() const { return *m_owner; }

private:
    void cancel();

    BoardRecovery* m_owner;
    std::int32_t m_index;
    std::int32_t m_state = state_normal;
    std::shared_ptr<End> m_end0;
    std::shared_ptr<End> m_end1;
    std::int32_t m_pressed_end = 0;
    RecoveryBrush m_brush_effect;
    game::gui::BrushParams m_brush_params;
};

} // namespace velko::board_recovery
