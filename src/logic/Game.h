#pragma once
// The logic object of one hidden-object level. It is built empty, takes what it needs from a game
// creator in init, and never calls a screen: everything it has to tell goes out as a game action
// through the creator's action callback.
#include "logic/GameAction.h"
#include "logic/GameCreator.h"
#include "logic/ObjsDataManager.h"

namespace velko::io {
class IStream;
}

namespace velko::game::logic {

class Game {
public:
    // An empty game. Last, seeds the process-wide random generator from the clock, so that every
    // level plays a different sequence (tests seed it again afterwards).
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game();

    // Takes the creator's callbacks and objects data; saved is the running-level save to restore,
    // null for a new level.
    void init(GameCreator& creator, io::IStream* saved = nullptr);

    // Hands a copy of the action, in a new shared pointer, to the creator's action callback; returns
    // after every receiver ran. Without a callback, std::bad_function_call.
    void send_action(const GameAction& action);

    const ObjsDataManager& objs_data_manager() const { return m_objs_data_manager; }

private:
    GamePacketClient m_packet_client;  // unconnected until init connects it
    GameCreator::ObjAddedFunc m_obj_added_func;
    GameCreator::ObjChangedFunc m_obj_changed_func;
    GameCreator::ObjRemovedFunc m_obj_removed_func;
    GameCreator::ActionFunc m_action_func;
    GameCreator::CursorPosFunc m_cursor_pos_func;
    GameCreator::ObjShapeFunc m_obj_shape_func;
    GameCreator::ImageParamsFunc m_image_params_func;
    GameCreator::ReadPresentationFunc m_read_presentation_func;
    GameCreator::ReadObjDataFunc m_read_dyn_obj_data_func;
    GameCreator::ReadObjDataFunc m_read_static_obj_data_func;
    ObjsDataManager m_objs_data_manager;
};

} // namespace velko::game::logic
