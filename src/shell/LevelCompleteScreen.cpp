#include "shell/LevelCompleteScreen.h"

#include <utility>

namespace velko::game::gui {

LevelCompleteScreen::LevelCompleteScreen(ScreenSystem* system, PooledString level_id,
                                         std::function<void()> on_continue)
    : TextDialog(system, "menu/LevelCompleteScreen", true), m_level_id(std::move(level_id)),
      m_on_continue(std::move(on_continue))
{
    add_button("/continue", [this] {
        // A copy: the callback pops this dialog, which may let it go.
        if (const std::function<void()> callback = m_on_continue)
            callback();
    });
}

LevelCompleteScreen::~LevelCompleteScreen() = default;

void LevelCompleteScreen::set_level_score(std::int32_t score)
{
    m_level_score = score;
}

void LevelCompleteScreen::set_total_score(std::int32_t total, std::int32_t place)
{
    m_has_result = true;
    m_total_score = total;
    m_place = place;
}

void LevelCompleteScreen::set_bonus_rows(const BonusRows& rows)
{
    m_bonus_rows = rows;
}

void LevelCompleteScreen::set_desktop(GameDesktop* desktop)
{
    m_desktop = desktop;
}

} // namespace velko::game::gui
