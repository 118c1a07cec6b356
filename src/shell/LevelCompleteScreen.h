#pragma once
// The dialog of a won hidden-object level, at "menu/LevelCompleteScreen": it shows the level's score
// before the bonuses, the bonus rows, the total level score and, among the ten best of the level,
// its place. "/continue" runs the continue callback (the owner pops the dialog and carries on);
// "/restart", shown once a desktop is set, asks for confirmation and then pops the dialog and
// restarts the level; "/records" opens the level's records. The game desktop's mission check makes
// it, fills it through the setters and pushes it modally. Esc and Enter do nothing. Until
// set_total_score the total is 0 and the place 11, past the ten best.
//
// Skin, below the node (positions; fonts by "id"; texts of the keys): "/level_score" (its text) and
// "/level_score/value"; "/table_bonuses/title" (its font, text and place); the rows in the font of
// "/table_bonuses", names at "/table_bonuses/column0" and values at ".../column1", row i moved by
// (i * w, i * h) of the dimensions of ".../strings_interval"; "/result" (the text
// "/result/total_level_score" in its font) and "/result/value"; the place line "/result/top_rank"
// (position, dimensions, colour, font "id"), the text "menu/LevelCompleteScreen/result/top_rank/place"
// followed by the place. Texts draw in the drawing context's current colour.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "shell/Dialogs.h"

namespace velko::fenwix {
class TextSpot;
}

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
    // The desktop whose level a restart would replay; shows "/restart".
    void set_desktop(GameDesktop* desktop);
    // Nothing on it moves of itself: drawn again only when a setter changes what it shows or a
    // control on it changes.
    bool redraws_every_update() const override { return false; }

    const PooledString& level_id() const { return m_level_id; }
    std::int32_t level_score() const { return m_level_score; }
    bool has_result() const { return m_has_result; }
    std::int32_t total_score() const { return m_total_score; }
    std::int32_t place() const { return m_place; }
    const BonusRows& bonus_rows() const { return m_bonus_rows; }
    GameDesktop* desktop() const { return m_desktop; }
    const fenwix::TextSpot& top_rank_line() const { return *m_top_rank; }

    // The confirmation, only on top with no screen request waiting.
    void on_restart();
    // The level's records, pushed modally.
    void on_records();

    // The base's title and text, then the scores, the rows, the result and the place.
    void on_screen_control_draw(Zest::Graphics* g) override;

private:
    PooledString m_level_id;
    std::function<void()> m_on_continue;
    BonusRows m_bonus_rows;
    bool m_has_result = false;
    std::int32_t m_total_score = 0;
    std::int32_t m_place = 11;
    std::int32_t m_level_score = 0;
    GameDesktop* m_desktop = nullptr;
    std::unique_ptr<fenwix::TextSpot> m_top_rank;
};

} // namespace velko::game::gui
