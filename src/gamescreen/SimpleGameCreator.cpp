/*
 * Forwards the level model's requests to the game desktop and starts or restores its game. Each
 * callback is a lambda that forwards its call and arguments unchanged to the matching desktop
 * method. Data queries go through the desktop's session and level info. The campaign player is
 * looked up from the session's current profile on every call and may be missing. Both start paths
 * initialise the desktop's game with this creator; only a fresh start then sets up the player's
 * mark and statistics.
 */
#include "gamescreen/SimpleGameCreator.h"

#include "base/Error.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelInfo.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "gamescreen/GameDesktop.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"

namespace velko::game::gui {

SimpleGameCreator::SimpleGameCreator(GameDesktop& control) : m_control(control) {}

SimpleGameCreator::~SimpleGameCreator() = default;

std::shared_ptr<logic::Mission> SimpleGameCreator::mission()
{
    return std::make_shared<logic::Mission>();
}

logic::GameCreator::ObjAddedFunc SimpleGameCreator::obj_added_func()
{
    // The lambda captures the desktop, not this creator, so it stays usable however long the
    // creator itself lives.
    GameDesktop& control = m_control;
    return [&control](std::weak_ptr<logic::Obj> obj) { control.on_obj_added(std::move(obj)); };
}

logic::GameCreator::ObjChangedFunc SimpleGameCreator::obj_changed_func()
{
    GameDesktop& control = m_control;
    return [&control](logic::Obj* obj) { control.on_obj_changed(obj); };
}

logic::GameCreator::ObjRemovedFunc SimpleGameCreator::obj_removed_func()
{
    return [](std::weak_ptr<logic::Obj>) {};
}

logic::GameCreator::ActionFunc SimpleGameCreator::action_func()
{
    GameDesktop& control = m_control;
    return [&control](std::shared_ptr<logic::GameAction> action) { control.on_game_action(std::move(action)); };
}

logic::GameCreator::CursorPosFunc SimpleGameCreator::cursor_pos_func()
{
    GameDesktop& control = m_control;
    return [&control] { return control.mouse_point(); };
}

logic::GameCreator::ObjShapeFunc SimpleGameCreator::obj_shape_func()
{
    GameDesktop& control = m_control;
    return [&control](logic::MaterialObj* obj) { return control.obj_shape_function(obj); };
}

logic::GameCreator::ImageParamsFunc SimpleGameCreator::image_params_func()
{
    GameDesktop& control = m_control;
    return [&control](const std::string& name) { return control.image_params(name); };
}

logic::GameCreator::ReadPresentationFunc SimpleGameCreator::read_presentation_func()
{
    GameDesktop& control = m_control;
    return [&control](const std::string& obj_data_name, const std::string& xml_file, const std::string& node) {
        return control.read_presentation(obj_data_name, xml_file, node);
    };
}

logic::GameCreator::ReadObjDataFunc SimpleGameCreator::read_dyn_obj_data_func()
{
    GameDesktop& control = m_control;
    return [&control](const std::string& xml_file, const std::string& node) {
        return control.read_dynamic_obj(xml_file, node);
    };
}

logic::GameCreator::ReadObjDataFunc SimpleGameCreator::read_static_obj_data_func()
{
    GameDesktop& control = m_control;
    return [&control](const std::string& xml_file, const std::string& node) {
        return control.read_static_obj(xml_file, node);
    };
}

logic::ObjsDataManager SimpleGameCreator::objs_data_manager()
{
    return m_control.session().objs_data_manager().data();
}

logic::CampaignProgressData* SimpleGameCreator::campaign_data()
{
    core::CampaignPlayer* player = campaign_player();
    return player != nullptr ? player->progress().get() : nullptr;
}

std::string SimpleGameCreator::level_name()
{
    return m_control.level_info().path();
}

void SimpleGameCreator::start_game()
{
    logic::Game& game = m_control.game();
    // A null stream starts afresh; restore_game passes the saved stream to the same call instead.
    game.init(*this, nullptr);

    core::CampaignPlayer* player = campaign_player();
    // The game is already initialised here, so without a player it still runs, just without the
    // carried-over mark and fresh statistics.
    if (player == nullptr) {
        expect_failed("player");
        return;
    }
    // Applied after init so the mark lands on the new game's state rather than being reset by it.
    if (player->last_level_won())
        player->level_mark().apply(game);
    core::GameStatistics& statistics = player->mode_statistics(player->game_mode());
    // Cleared first so no counter or time from an earlier game of this mode survives; the counter
    // then starts from the game's second mark value.
    statistics.clear();
    statistics.set_counter(static_cast<std::uint32_t>(game.second_mark_value()));
    statistics.set_time_base(game.level_time());
}

void SimpleGameCreator::restore_game(io::IStream& saved)
{
    m_control.game().init(*this, &saved);
}

core::CampaignPlayer* SimpleGameCreator::campaign_player() const
{
    // The profile is held for the duration of the lookup; no current profile gives null.
    const std::shared_ptr<core::Profile> profile = m_control.session().current_profile();
    return profile ? profile->property<core::CampaignPlayer>().get() : nullptr;
}

} // namespace velko::game::gui
