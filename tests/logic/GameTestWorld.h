#pragma once
// A headless world for the tests of the tasks lists and the task generators: a game created from a
// test creator that acts like the game screen (it answers action 32 with a sender the test owns,
// forwards every action to that sender and records it), a small objects catalogue read from an
// "_objs.xml" file through the objects data reader, and small material objects that show a
// presentation of that catalogue.
//
//     GameTestWorld world(work_path("levels"));
//     platform::crt_srand(1);                        // after the game seeded it
//     auto apple = world.add_obj("apple");           // attached to world.game
//     list->connect(world.game);
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/DynamicObj.h"
#include "logic/Game.h"
#include "logic/GameAction.h"
#include "logic/GameCreator.h"
#include "logic/MaterialObj.h"
#include "logic/ObjsDataManager.h"

namespace test_world {

namespace logic = velko::game::logic;

// A material object showing one presentation.
class TestObj : public logic::MaterialObj {
public:
    TestObj() = default;
    TestObj(const std::string& name, const std::string& presentation);

    std::string presentation_name() const override { return m_presentation; }
    void set_presentation(const std::string& presentation) { m_presentation = presentation; }

private:
    std::string m_presentation;
};

// A dynamic object with an id, showing one presentation.
class TestDynamicObj : public logic::DynamicObj {
public:
    TestDynamicObj() = default;
    TestDynamicObj(const std::string& id, const std::string& name, const std::string& presentation);

    std::string presentation_name() const override { return m_presentation; }

private:
    std::string m_presentation;
};

// An object without a body (as the bonuses are).
class TestRuleObj : public logic::Obj {};

// Plays the game screen towards the game: action 32 gets the test's sender, every action goes to
// that sender's subscribers and is recorded.
class TestGameCreator : public logic::GameCreator {
public:
    TestGameCreator(logic::GamePacketSender& sender, logic::ObjsDataManager data,
                    std::string level_name = "levels/test");

    std::shared_ptr<logic::Mission> mission() override { return {}; }
    ObjAddedFunc obj_added_func() override;
    ObjChangedFunc obj_changed_func() override;
    ObjRemovedFunc obj_removed_func() override;
    ActionFunc action_func() override;
    CursorPosFunc cursor_pos_func() override;
    ObjShapeFunc obj_shape_func() override;
    ImageParamsFunc image_params_func() override;
    ReadPresentationFunc read_presentation_func() override;
    ReadObjDataFunc read_dyn_obj_data_func() override;
    ReadObjDataFunc read_static_obj_data_func() override;
    logic::ObjsDataManager objs_data_manager() override { return m_data; }
    logic::CampaignProgressData* campaign_data() override { return nullptr; }
    std::string level_name() override { return m_level_name; }

    // False: action 32 comes back without a sender, as when no screen listens.
    void set_answer_sender(bool answer) { m_answer_sender = answer; }

    // The actions received, in order.
    const std::vector<std::shared_ptr<logic::GameAction>>& actions() const { return m_actions; }
    std::vector<std::int32_t> action_types() const;
    // The data of every action 33 received: group and item index, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> erasures() const;
    void clear_actions() { m_actions.clear(); }

    // Objects announced through the object-added callback.
    const std::vector<std::weak_ptr<logic::Obj>>& added() const { return m_added; }

private:
    void receive_(std::shared_ptr<logic::GameAction> action);

    logic::GamePacketSender& m_sender;
    logic::ObjsDataManager m_data;
    std::string m_level_name;
    bool m_answer_sender = true;
    std::vector<std::shared_ptr<logic::GameAction>> m_actions;
    std::vector<std::weak_ptr<logic::Obj>> m_added;
};

// One "objN" entry of an objects file: a static object with its presentation. title may be empty
// (no title attribute); keys become key0, key1, ...
struct CatalogueEntry {
    std::string name;
    std::string title;
    bool randomable = true;
    bool item = false;
    bool takeable = true;
    std::vector<std::string> keys;
    std::string presentation;  // empty: name + ".png"
};

// The shared fixture, in entry order:
//   apple, apple_red ("menu/objs/apple", key "fruit"), book ("menu/objs/book", key "paper"),
//   candle ("menu/objs/candle", not takeable, key "light"), dagger ("menu/objs/dagger"),
//   feather ("menu/objs/feather", not takeable, key "paper"), globe ("menu/objs/globe"),
//   key ("menu/objs/key", an item), statue ("menu/objs/statue", not randomable),
//   lamp ("menu/objs/lamp", not takeable, keys "light" and "metal").
// All randomable but statue; only key is an item.
std::vector<CatalogueEntry> default_catalogue();

// The title keys of the shared fixture.
namespace titles {
inline const std::string apple = "menu/objs/apple";
inline const std::string book = "menu/objs/book";
inline const std::string candle = "menu/objs/candle";
inline const std::string dagger = "menu/objs/dagger";
inline const std::string feather = "menu/objs/feather";
inline const std::string globe = "menu/objs/globe";
inline const std::string key = "menu/objs/key";
inline const std::string statue = "menu/objs/statue";
inline const std::string lamp = "menu/objs/lamp";
} // namespace titles

// The text of an objects file holding the entries as obj0, obj1, ...
std::string catalogue_xml(const std::vector<CatalogueEntry>& entries);

// Writes level_path + "_objs.xml" (creating its folder) and reads it into a fresh catalogue through
// the objects data reader; throws when the file cannot be written.
logic::ObjsDataManager read_catalogue(const std::string& level_path,
                                      const std::vector<CatalogueEntry>& entries = default_catalogue());

// Sender, catalogue, creator and an initialised game, destroyed in the reverse order.
class GameTestWorld {
public:
    // The catalogue file goes into the folder given (a test's own temporary folder).
    explicit GameTestWorld(const std::string& folder,
                           const std::vector<CatalogueEntry>& entries = default_catalogue());

    // A TestObj of the catalogue object (showing its presentation), attached to the game; not in any
    // object list.
    std::shared_ptr<TestObj> add_obj(const std::string& name);

    logic::GamePacketSender sender;
    logic::ObjsDataManager data;
    TestGameCreator creator;
    logic::Game game;
};

} // namespace test_world
