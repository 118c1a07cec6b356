/*
 * Runs the fairy schedule on each call to update. It draws the next appearance time lazily from
 * the current game time, with +infinity meaning none is pending. When that time comes it resets to
 * none before it creates and announces the fairy, so the next fairy is only scheduled on a later
 * call, counted from that moment.
 */
#include "gamescreen/FairySpawner.h"

#include <memory>

#include "base/ConfigStore.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "gamescreen/FairyRenderer.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "gamescreen/GuiGameActionData.h"
#include "logic/game/Game.h"

namespace velko::game::gui {

namespace {

fenwix::ConfigValueReadOnly<float> s_appear_min("fairy/@appear_interval_min", 10.0f);
fenwix::ConfigValueReadOnly<float> s_appear_max("fairy/@appear_interval_max", 15.0f);

constexpr float kNever = std::numeric_limits<float>::infinity();

} // namespace

FairySpawner::FairySpawner(GameDesktop& desktop) : m_desktop(desktop)
{
    const fenwix::Skin* skin = fenwix::common_skin();
    if (skin != nullptr && skin->value_exist_at("menu/game/fairies-manager", "enable"))
        m_enabled = skin->boolean("menu/game/fairies-manager", "enable");
}

void FairySpawner::update()
{
    if (!m_enabled)
        return;
    const logic::Game& game = m_desktop.game();
    // Compared exactly against 1.0f, so a tip that stops just short of full still lets fairies
    // come.
    if (game.tip_progress() == 1.0f) {
        m_next_time = kNever;
        return;
    }
    const float now = game.level_time();
    // Example: at game time 40 with the defaults, the fairy is set for somewhere from 50 to 55.
    if (m_next_time == kNever)
        m_next_time = now + random_float(s_appear_min.value(), s_appear_max.value());
    if (now < m_next_time)
        return;
    m_next_time = kNever;
    auto fairy = std::make_shared<FairyRenderer>(&m_desktop);
    m_desktop.add_renderer(fairy);
    fenwix::play_sound("data//sound//game//fairy_appear", false);
    m_desktop.on_game_action(std::make_shared<logic::GameAction>(
        logic::action_fairy, std::make_shared<GameActionData_Fairy>(fairy)));
}

} // namespace velko::game::gui
