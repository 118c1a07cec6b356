#pragma once
// The logic object of one hidden-object level. It is built empty, takes what it needs from a game
// creator in init, and never calls a screen: everything it has to tell goes out as a game action
// through the creator's action callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "base/StringUtils.h"
#include "logic/game/ClickError.h"
#include "logic/tasks/DifferencesFinder.h"
#include "logic/game/GameAction.h"
#include "logic/game/GameCreator.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/level/LevelMarking.h"
#include "logic/objects/Obj.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/hit/ObjsHashRanger.h"
#include "logic/tasks/PairsSelection.h"
#include "logic/level/Planes.h"
#include "logic/level/PlayParams.h"
#include "logic/tasks/TasksList.h"
#include "logic/level/Windows.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class CampaignProgressData;
class DynamicObj;
class Mission;

// The price of the tip after n used: the skin's "cost0", "cost1", ... of "menu/game/tips/buy" (the
// last for every n past them), read once per process; 0 without any.
std::int32_t tip_cost(std::int32_t n);

class Game {
public:
    // An empty game. Last, seeds the process-wide random generator from the clock, so that every
    // level plays a different sequence (tests seed it again afterwards).
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    // An object still held elsewhere forgets the game (as does one dropped when the level's objects
    // are built or restored anew).
    ~Game();

    // Takes the creator's callbacks and objects data, loads the level (its description and marking)
    // and its campaign data; a new level (saved null) gets one of the level's play parameters and a
    // new mission, its objects and its bonuses; a saved level is restored from the stream. Then
    // connects to the packet sender (action_get_packet_sender), listens to action_reapply_dyn_obj_states and starts. Throws what
    // loading or restoring the level throws; the game is not started then.
    void init(GameCreator& creator, io::IStream* saved = nullptr);

    // One logic step of dt seconds: nothing while paused or not started.
    void update(float dt);

    // The running-level record; saving first removes the pending objects.
    void save(io::OStream& out);
    // Reads the record, then gives the mission this game, connects the tasks list, restores and
    // attaches every object and announces the level (action_level_objs_created). Throws an error naming the object
    // when the record is damaged (a state or owner position out of range, an object name not in
    // the objects data, no mission).
    void load(io::IStream& in);

    // The counters back to their start values, the mission released and the object-added,
    // object-removed and action callbacks dropped; not started. The game screen calls it before it
    // prepares a level and when it lets go of one.
    void reset_state();

    // Hands a copy of the action, in a new shared pointer, to the creator's action callback; returns
    // after every receiver ran. Without a callback, std::bad_function_call.
    void send_action(const GameAction& action);

    // ---- state ----
    bool started() const { return m_started; }
    float level_time() const { return m_level_time; }
    float time_bound() const { return m_time_bound; }
    bool lose_life_pending() const { return m_lose_life_pending; }
    std::int32_t lives() const { return m_lives; }
    void set_lives(std::int32_t lives) { m_lives = lives; }
    std::int32_t second_mark_value() const { return m_second_mark_value; }
    void set_second_mark_value(std::int32_t value) { m_second_mark_value = value; }

    // Pauses nest: the game stays paused until every pause is resumed.
    void pause() { ++m_pause_count; }
    void resume() { --m_pause_count; }
    bool is_paused() const { return m_pause_count > 0; }

    // 0 plays the level; any other value is the level editor (no generated objects).
    std::int32_t editor_mode() const { return m_editor_mode; }
    // Stores the mode; a change rebuilds the level's objects.
    void set_editor_mode(std::int32_t mode);
    // The level's windows, planes and objects built anew from the level marking for the editor
    // mode; in play mode with the generated task objects. Sends action_level_objs_created.
    void create_level_objs();

    const std::shared_ptr<Mission>& mission() const { return m_mission; }
    // Null when the creator gave none, which is logged as "m_campaign_data".
    CampaignProgressData* campaign_data() const;
    // The player's fouls left; 0, logged, without campaign data (so the mission fails).
    std::int32_t tries_left() const;
    KeysHolder& keys_holder() { return m_keys_holder; }
    const KeysHolder& keys_holder() const { return m_keys_holder; }

    const ObjsDataManager& objs_data_manager() const { return m_objs_data_manager; }
    const PlayParams& play_params() const { return m_play_params; }
    PlayParams& play_params() { return m_play_params; }
    const LevelMarking& level_marking() const { return m_level_marking; }
    LevelMarking& level_marking() { return m_level_marking; }
    const Windows& windows() const { return m_windows; }
    const Planes& planes() const { return m_planes; }
    const ObjList& objs() const { return m_objs; }
    // Null until the level was created in play mode.
    const std::shared_ptr<TasksList>& tasks_list() const { return m_tasks_list; }
    // Replaces the level's tasks list (the level's creation in play mode hands over the generated one).
    void set_tasks_list(std::shared_ptr<TasksList> list) { m_tasks_list = std::move(list); }

    // Appends the object to the object list, then add_obj. When either step throws, the object
    // leaves the list again before the error goes on.
    void append_obj(const ObjPtr& obj);
    // Announces the object (object-added callback, with a weak handle), then attaches it to this game.
    void add_obj(const ObjPtr& obj);
    // The object leaves the list at the next update (once, however often it is erased).
    void erase_obj(Obj* obj);
    // Erased and waiting for the next update: no longer to be hit or taken.
    bool removal_pending(const Obj* obj) const { return m_pending_removals.count(const_cast<Obj*>(obj)) != 0; }
    // Detaches and removes the pending objects, in list order, telling the object-removed callback.
    void remove_pending_objs();
    // The list's shared pointer to the object; empty when it is not in the list.
    ObjPtr obj_shared_ptr(const Obj* obj) const;

    ObjsHashRanger& hash_ranger() { return m_hash_ranger; }
    const ObjsHashRanger& hash_ranger() const { return m_hash_ranger; }
    PairsSelection& pairs_selection() { return m_pairs_selection; }
    const PairsSelection& pairs_selection() const { return m_pairs_selection; }
    DifferencesFinder& differences_finder() { return m_differences_finder; }

    // Scrolls the planes.
    void scroll(float amount);

    // ---- clicks ----
    // Resolves a click at the cursor: takes a task object or an item, closes a separate window,
    // lets an object use the click, or counts a bad click (action_bad_click, a foul as action_foul). In the
    // pairs and differences modes the mode's own click decides whether the click was used.
    void on_click();
    // Action 8, then the take unless a listener vetoed it.
    bool try_take_obj(MaterialObj& obj);
    // An item is taken at once, its key given to the player first (kept also when a listener vetoes
    // the take); false, and nothing done, for an object that is no item.
    bool take_item(MaterialObj& obj);
    // Action 9; the object leaves the list at the next update.
    void take_obj(MaterialObj& obj);
    // Action 6.
    void send_foul();
    // While a separate window is open, only its object and what belongs to it.
    bool is_obj_accessible(const MaterialObj& obj) const;
    // Called by dynamic objects when a state with a separate window begins and ends.
    void open_separate_window(std::weak_ptr<DynamicObj> obj);
    void close_separate_window(const DynamicObj* obj);
    const std::weak_ptr<DynamicObj>& dyn_obj_in_separate_window() const { return m_dyn_obj_in_separate_window; }

    // 1.0 means a tip is ready.
    float tip_progress() const { return m_tip_progress; }
    // Adds the amount, clamped at 1.0 from above only.
    void add_tip_progress(float amount);
    std::int32_t tips_used() const { return m_tips_used; }
    // tip_cost of the tips used.
    std::int32_t tip_cost() const;
    // With a tip ready and something to show: counts the tip, empties the progress (unless
    // "debug/@tips_infinity"), sends action_tip_used and answers the objects to show; otherwise nothing.
    // Given reachable, the tip points at objects it accepts (those a click can reach) while the task
    // has any, and only then at the others.
    TasksList::TipObjs use_tip(const std::function<bool(const Obj&)>& reachable = {});
    float click_error() const { return m_click_error.value(); }
    ClickError& click_error_level() { return m_click_error; }

    std::int32_t cursor_kind() const { return m_cursor_kind; }
    void set_cursor_kind(std::int32_t kind) { m_cursor_kind = kind; }

    // The object list holds a material object of that name (byte for byte) standing in the window,
    // on the position's plane and exactly at its point (float equality).
    bool has_obj_at(std::int32_t window, const Position& position, const std::string& name) const;

    // The first dynamic object of the object list with the id (byte for byte); empty when none.
    std::weak_ptr<DynamicObj> find_dyn_obj(const std::string& id) const;
    // The n-th dynamic object of the object list, counting dynamic objects only from 0.
    std::weak_ptr<DynamicObj> nth_dyn_obj(std::size_t n) const;

    // ---- the creator's callbacks; an empty one raises std::bad_function_call ----
    // The cursor in scene coordinates.
    math::Vector2 cursor_pos() const;
    std::shared_ptr<Shape> obj_shape(MaterialObj* obj) const;
    // Logs "m_image_params_func" first when the callback is empty.
    ImageParams image_params(const std::string& image_name) const;
    // Reads the presentation at the node of the XML file into the objects data for the object data
    // named; its name, empty when the file cannot be loaded.
    std::string read_presentation(const std::string& obj_data_name, const std::string& xml_file,
                                  const std::string& node) const;
    // Reads the dynamic object data at the node of the XML file into the objects data; its name,
    // empty when it cannot be read.
    std::string read_dyn_obj_data(const std::string& xml_file, const std::string& node) const;

private:
    // Asks for the packet sender (action_get_packet_sender) and connects to it.
    void connect_packet_sender_();
    // Action 44: the marking's states handed again to its dynamic objects.
    void on_reapply_dyn_obj_states_(const GameAction& action);
    // The damaged-record checks of load.
    void check_restored_();
    // add_obj's two steps; announced turns true once the object-added callback returned.
    void announce_and_attach_(const ObjPtr& obj, bool& announced);
    // Undoes a failed append_obj: the object leaves the list and, if announced, is detached from
    // this game and reported removed.
    void withdraw_(ObjPtr obj, bool announced);

    GamePacketClient m_packet_client;  // unconnected until init connects it
    std::int32_t m_pause_count = 0;
    bool m_started = false;
    float m_level_time = 0.0f;
    float m_time_bound;  // +infinity; only kept and saved
    bool m_lose_life_pending = false;
    std::int32_t m_lives;
    std::int32_t m_second_mark_value = 0;
    std::shared_ptr<Mission> m_mission;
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
    Windows m_windows;
    Planes m_planes;
    ObjList m_objs;
    ObjsHashRanger m_hash_ranger;
    LevelMarking m_level_marking;
    PlayParams m_play_params;
    std::int32_t m_editor_mode = 0;
    CampaignProgressData* m_campaign_data = nullptr;  // not owned
    KeysHolder m_keys_holder;
    float m_tip_progress = 1.0f;
    std::int32_t m_tips_used = 0;
    std::set<Obj*> m_pending_removals;
    std::shared_ptr<TasksList> m_tasks_list;
    ObjsDataManager m_objs_data_manager;
    PairsSelection m_pairs_selection;
    DifferencesFinder m_differences_finder;
    ClickError m_click_error;
    std::int32_t m_cursor_kind = 0;
    std::weak_ptr<DynamicObj> m_dyn_obj_in_separate_window;
};

} // namespace velko::game::logic
