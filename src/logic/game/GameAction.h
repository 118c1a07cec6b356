#pragma once
// Game actions: the messages through which the level and everything around it announce what
// happens, the data records they carry, and the packet sender that dispatches them by type.
//
//     GamePacketClient client;
//     client.set_sender(sender);
//     client.subscribe(action_take_obj, [](const GameAction& action) {
//         auto data = action.data<GameActionTakeObj>();
//         EXPECT(data);
//     });
//
// Listeners may write into the record during a dispatch; the sender reads it when send returns
// (queries and vetoes).
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "logic/level/Position.h"

namespace velko::game::logic {

class MaterialObj;
class DynamicObj;
class CompoundObj;
class GamePacketSender;

enum GameActionType : std::int32_t {
    action_store_play_time = 0,
    action_lose_life_pending = 1,
    action_reserved = 2,
    action_animation = 3,
    action_light_source_change = 4,
    action_level_objs_created = 5,
    action_foul = 6,
    action_run_mini_game = 7,
    action_before_take_obj = 8,
    action_take_obj = 9,
    action_take_obj_score_prize = 10,
    action_dyn_obj_unlock = 11,
    action_dyn_obj_next_state = 12,
    action_ghost_appeared = 13,
    action_dyn_obj_enabled = 14,
    action_compound_obj_changed = 15,
    action_tip_used = 16,
    action_mission_complete = 17,
    action_mini_game_complete = 18,
    action_gears_event = 19,
    action_puzzle_event = 20,
    action_pipes_event = 21,
    action_sliding_rows_event = 22,
    action_bad_click = 23,
    action_on_click = 24,
    action_fairy = 25,
    action_level_result_stored = 26,
    action_effects_finished_query = 27,
    action_bonus_task_complete = 28,
    action_bonus_task_failed = 29,
    action_confirm_take_request = 30,
    action_confirm_take_answer = 31,
    action_get_packet_sender = 32,
    action_erase_from_task = 33,
    action_bonus_good_clicks_query = 34,
    action_bonus_without_tips_query = 35,
    action_stop_loading = 36,
    action_level_closed = 37,
    action_trophy_appearing = 38,
    action_trophy_placed = 39,
    action_player_activated = 40,
    action_player_deactivating = 41,
    action_app_exiting = 42,
    action_sender_destroyed = 43,
    action_reapply_dyn_obj_states = 44,
    action_moving_pipes_event = 45,
};

inline constexpr std::int32_t game_action_types = 46;

constexpr bool is_game_action_type(std::int32_t type)
{
    return type >= 0 && type < game_action_types;
}

// The base of every data record; type 5 sends it bare.
class GameActionData {
public:
    GameActionData() = default;
    GameActionData(const GameActionData&) = default;
    GameActionData& operator=(const GameActionData&) = default;
    virtual ~GameActionData() = default;
};

// 3: a click started an animated object's animation.
class GameActionAnimation : public GameActionData {
public:
    GameActionAnimation() = default;
    GameActionAnimation(std::string animation_, const Position& position_, float animation_time_)
        : animation(std::move(animation_)), position(position_), animation_time(animation_time_) {}

    std::string animation;
    Position position;
    float animation_time = 0.0f;  // seconds
};

// 4: a light source was switched.
class GameActionLightSourceChange : public GameActionData {
public:
    GameActionLightSourceChange() = default;
    explicit GameActionLightSourceChange(std::weak_ptr<MaterialObj> obj_) : obj(std::move(obj_)) {}

    std::weak_ptr<MaterialObj> obj;
};

// 7: a locked dynamic object must be opened by a mini-game; on_complete receives whether it was won.
class GameActionRunMiniGame : public GameActionData {
public:
    GameActionRunMiniGame() = default;
    GameActionRunMiniGame(std::string mini_game_type_, std::string mini_game_id_,
                          std::function<void(bool)> on_complete_)
        : mini_game_type(std::move(mini_game_type_)), mini_game_id(std::move(mini_game_id_)),
          on_complete(std::move(on_complete_)) {}

    std::string mini_game_type;
    std::string mini_game_id;
    std::function<void(bool)> on_complete;
};

// 8: an object is about to be taken; a listener clears allowed to veto.
class GameActionBeforeTakeObj : public GameActionData {
public:
    GameActionBeforeTakeObj() = default;
    GameActionBeforeTakeObj(std::shared_ptr<MaterialObj> obj_, std::int32_t task_item_)
        : obj(std::move(obj_)), task_item(task_item_) {}

    std::shared_ptr<MaterialObj> obj;
    std::int32_t task_item = -1;  // the task item the object would fill; -1 for none
    bool allowed = true;
};

// 9: an object was taken.
class GameActionTakeObj : public GameActionData {
public:
    GameActionTakeObj() = default;
    GameActionTakeObj(MaterialObj* obj_, bool to_inventory_) : obj(obj_), to_inventory(to_inventory_) {}

    MaterialObj* obj = nullptr;
    bool to_inventory = false;  // an item for the player's keys rather than a task object
};

// 10: a coin with a score prize flies to the purse.
class GameActionData_TakeObjScorePrize : public GameActionData {
public:
    GameActionData_TakeObjScorePrize() = default;
    explicit GameActionData_TakeObjScorePrize(std::int32_t prize_) : prize(prize_) {}

    bool flag = true;
    std::int32_t prize = 0;
};

// 11: a dynamic object is being unlocked. A listener that takes on_done over sets acknowledged;
// otherwise the object keeps the unlock pending.
class GameActionDynObjUnlock : public GameActionData {
public:
    GameActionDynObjUnlock() = default;
    GameActionDynObjUnlock(DynamicObj* obj_, std::function<void()> on_done_)
        : obj(obj_), on_done(std::move(on_done_)) {}

    DynamicObj* obj = nullptr;
    std::function<void()> on_done;
    bool acknowledged = false;
};

// 12, 14: a dynamic object moved to its next state, or became enabled.
class GameActionData_DynObj : public GameActionData {
public:
    GameActionData_DynObj() = default;
    explicit GameActionData_DynObj(std::weak_ptr<DynamicObj> obj_) : obj(std::move(obj_)) {}

    std::weak_ptr<DynamicObj> obj;
};

// 15: a compound object changed its part.
class GameActionCompoundObjChanged : public GameActionData {
public:
    GameActionCompoundObjChanged() = default;
    explicit GameActionCompoundObjChanged(CompoundObj* obj_) : obj(obj_) {}

    CompoundObj* obj = nullptr;
};

// 23: a click found nothing. Listeners clear count to spare the error level; reset says whether
// a foul resets it.
class GameActionData_BadClick : public GameActionData {
public:
    bool count = true;
    bool reset = true;
};

// 24: a click on the scene before the level handles it; clearing pass_on keeps it from the level.
class GameActionData_OnClick : public GameActionData {
public:
    bool pass_on = true;
};

// 27 (sent true; busy renderers set false), 31 (the player's answer).
class GameActionData_Bool : public GameActionData {
public:
    GameActionData_Bool() = default;
    explicit GameActionData_Bool(bool value_) : value(value_) {}

    bool value = false;
};

// 32: sent empty; the game screen fills in its sender.
class GameActionData_GamePacketSender : public GameActionData {
public:
    GamePacketSender* game_packet_sender = nullptr;
};

// 33: a taken object was erased from the tasks list.
class GameActionData_EraseFromTask : public GameActionData {
public:
    GameActionData_EraseFromTask() = default;
    GameActionData_EraseFromTask(std::int32_t group_, std::int32_t item_index_)
        : group(group_), item_index(item_index_) {}

    std::int32_t group = 0;  // the tasks list's group index, 0 or 1
    std::int32_t item_index = 0;
};

// 28: a bonus task is complete; carries the score it awards.
class GameActionData_BonusTaskComplete : public GameActionData {
public:
    GameActionData_BonusTaskComplete() = default;
    explicit GameActionData_BonusTaskComplete(std::int32_t score_) : score(score_) {}

    std::int32_t score = 0;
};

// 34: query at level end; the good-clicks bonus writes its prize.
class GameActionData_BonusGoodClicks : public GameActionData {
public:
    std::int32_t prize = 0;
};

// 35: query at level end; the no-tips bonus writes its prize.
class GameActionData_BonusWithoutTips : public GameActionData {
public:
    std::int32_t prize = 0;
};

// The message: a type and a shared record (may be empty). Copies share the record.
class GameAction {
public:
    explicit GameAction(std::int32_t type, std::shared_ptr<GameActionData> data = {})
        : m_data(std::move(data)), m_type(type) {}

    std::int32_t type() const { return m_type; }
    std::shared_ptr<GameActionData> data() const { return m_data; }
    // The record as T; empty when there is none or it is of another kind.
    template <class T>
    std::shared_ptr<T> data() const
    {
        return std::dynamic_pointer_cast<T>(m_data);
    }

private:
    std::shared_ptr<GameActionData> m_data;
    std::int32_t m_type;
};

using GameActionHandler = std::function<void(const GameAction&)>;

// Identifies one subscription. Ids are never reused, so a stale handle can never remove a newer
// subscription.
struct GamePacketHandle {
    std::uint64_t id = 0;  // 0: none

    explicit operator bool() const { return id != 0; }
    bool operator==(const GamePacketHandle&) const = default;
};

// One handler list per action type. A dispatch keeps a cursor on the sender's stack, advanced
// before each call, so handlers may subscribe, unsubscribe and send (re-entrantly) while it runs.
class GamePacketSender {
public:
    GamePacketSender();
    GamePacketSender(const GamePacketSender&) = delete;
    GamePacketSender& operator=(const GamePacketSender&) = delete;
    // Announces its end with action 43, then frees the handlers left.
    ~GamePacketSender();

    // Appends the handler to the list of type; a type outside 0-45 is refused (empty handle).
    GamePacketHandle add(std::int32_t type, GameActionHandler handler);
    // A handle that is in no list is ignored.
    void remove(GamePacketHandle handle);
    // Calls every handler of the action's type in subscription order, handlers added meanwhile too.
    void send(const GameAction& action);

    // Handlers subscribed to the type (0 outside 0-45).
    std::size_t handler_count(std::int32_t type) const;

    // Expires when the sender is destroyed: clients that never heard action 43 check it.
    std::weak_ptr<void> life_token() const { return m_life; }

private:
    struct Element {
        std::uint64_t id;
        std::shared_ptr<const GameActionHandler> handler;
    };
    using List = std::list<Element>;
    struct Cursor {
        std::int32_t type;
        List::iterator next;
    };
    struct Location {
        std::int32_t type;
        List::iterator element;
    };

    std::vector<List> m_lists;
    std::vector<Cursor> m_cursors;  // innermost dispatch last
    std::unordered_map<std::uint64_t, Location> m_by_id;
    std::uint64_t m_next_id = 1;
    std::shared_ptr<int> m_life;
};

// Embedded in every subscriber: keeps its subscriptions and drops them all when it goes.
class GamePacketClient {
public:
    GamePacketClient() = default;
    // Stores the sender only (no subscription to action 43): such a client goes before the sender.
    explicit GamePacketClient(GamePacketSender* sender);
    GamePacketClient(const GamePacketClient&) = delete;
    GamePacketClient& operator=(const GamePacketClient&) = delete;
    ~GamePacketClient();

    // Drops the subscriptions held on an earlier sender, then connects and listens for action 43.
    void set_sender(GamePacketSender* sender);
    // Without a sender: the assertion "m_sender" and nothing else.
    void subscribe(std::int32_t type, GameActionHandler handler);
    void send(const GameAction& action);
    // Removes every held subscription in the order taken and forgets the sender.
    void unsubscribe_all();

    GamePacketSender* sender() const;
    bool connected() const { return sender() != nullptr; }

private:
    GamePacketSender* m_sender = nullptr;
    std::weak_ptr<void> m_sender_life;
    std::vector<GamePacketHandle> m_handles;
};

// How logic code reaches the sender: sends action 32 through the level's action callback and
// connects the client to the sender the game screen writes into the record. Without an answer the
// assertion "data->game_packet_sender" is logged and the client stays unconnected (false).
bool request_packet_sender(GamePacketClient& client,
                           const std::function<void(std::shared_ptr<GameAction>)>& send_action);

// The game screen's side of it: writes the sender into the record of action 32. Any other action,
// or action 32 without its record, is left alone (false).
bool answer_packet_sender(const GameAction& action, GamePacketSender& sender);

} // namespace velko::game::logic
