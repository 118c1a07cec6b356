#pragma once
// The dialog of a won hidden-object level, at "menu/LevelCompleteScreen": it holds the level's score
// before the bonuses, the bonus rows, the total level score and its place among the level's results,
// and "/continue", which runs the continue callback (the owner pops the dialog and carries on). The
// game desktop's mission check makes it, fills it through the setters and pushes it modally. Esc and
// Enter do nothing. Until set_total_score the total is 0 and the place 11, past the ten best.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "shell/Dialogs.h"

namespace velko::game::gui {

class GameDesktop;

class LevelCompleteScreen : public TextDialog {
public:
    struct BonusRow {
        std::u16string name;
        std::int32_t value = 0;

        bool operator==(const BonusRow&) const = default;
    };
    using BonusRows = std::vector<BonusRow>;

    LevelCompleteScreen(ScreenSystem* system, PooledString level_id, std::function<void()> on_continue);
    ~LevelCompleteScreen() override;

    // The level's score before the bonuses.
    void set_level_score(std::int32_t score);
    // The total level score after the bonuses and its place (from 1) among the level's results.
    void set_total_score(std::int32_t total, std::int32_t place);
    void set_bonus_rows(const BonusRows& rows);
    // The desktop whose level a restart would replay.
    void set_desktop(GameDesktop* desktop);

    const PooledString& level_id() const { return m_level_id; }
    std::int32_t level_score() const { return m_level_score; }
    bool has_result() const { return m_has_result; }
    std::int32_t total_score() const { return m_total_score; }
    std::int32_t place() const { return m_place; }
    const BonusRows& bonus_rows() const { return m_bonus_rows; }
    GameDesktop* desktop() const { return m_desktop; }

private:
    PooledString m_level_id;
    std::function<void()> m_on_continue;
    BonusRows m_bonus_rows;
    bool m_has_result = false;
    std::int32_t m_total_score = 0;
    std::int32_t m_place = 11;
    std::int32_t m_level_score = 0;
    GameDesktop* m_desktop = nullptr;
};

} // namespace velko::game::gui
