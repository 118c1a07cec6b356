#pragma once
// The game desktop's answers to the level model: the game takes everything it needs from outside
// (a mission, the objects data, the player's campaign data, the level's name, and the callbacks
// through which it announces objects and actions and asks for the mouse, hit shapes, image
// parameters and object descriptions) from this creator when it is initialised. Each callback is
// bound to the desktop, which outlives its game.
//
// It also starts the desktop's game: afresh for the logged-in player, or from a saved state.
// Main thread only.
#include <memory>
#include <string>

#include "logic/game/GameCreator.h"

namespace velko::io {
class IStream;
} // namespace velko::io

namespace velko::game::core {
class CampaignPlayer;
} // namespace velko::game::core

namespace velko::game::gui {

class GameDesktop;

class SimpleGameCreator : public logic::GameCreator {
public:
    explicit SimpleGameCreator(GameDesktop& control);
    ~SimpleGameCreator() override;

    // A new mission, playing.
    std::shared_ptr<logic::Mission> mission() override;
    ObjAddedFunc obj_added_func() override;
    ObjChangedFunc obj_changed_func() override;
    // Nothing: renderers notice a removed object through their own weak handles.
    ObjRemovedFunc obj_removed_func() override;
    ActionFunc action_func() override;
    CursorPosFunc cursor_pos_func() override;
    ObjShapeFunc obj_shape_func() override;
    ImageParamsFunc image_params_func() override;
    ReadPresentationFunc read_presentation_func() override;
    ReadObjDataFunc read_dyn_obj_data_func() override;
    ReadObjDataFunc read_static_obj_data_func() override;
    // A handle on the session's objects data.
    logic::ObjsDataManager objs_data_manager() override;
    // The logged-in player's campaign progress; null without one.
    logic::CampaignProgressData* campaign_data() override;
    // The path of the desktop's level.
    std::string level_name() override;

    // A new game of the desktop's level. The logged-in player's mark of a won level carries over
    // (lives and points), and the statistics of the player's game mode start from the game's points
    // and time. Without a player (logged as "EXPECT: player") the game starts with neither.
    void start_game();
    // The game as saved.
    void restore_game(io::IStream& saved);
    // The logged-in profile's campaign player; null when there is none.
    core::CampaignPlayer* campaign_player() const;

private:
    GameDesktop& m_control;
};

} // namespace velko::game::gui
