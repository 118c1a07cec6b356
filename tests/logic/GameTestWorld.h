#pragma once
// A headless world for the tests of the level model: a game created from a test creator that acts
// like the game screen (it answers action_get_packet_sender with a sender the test owns, forwards every action to
// that sender and records it, and records what the level reader asks of it), a small objects
// catalogue read from an "_objs.xml" file through the objects data reader, a small level
// description beside it, and small material objects that show a presentation of that catalogue.
//
//     GameTestWorld world(work_path("levels"));
//     platform::crt_srand(1);                        // after the game seeded it
//     auto apple = world.add_obj("apple");           // attached to world.game
//     list->connect(world.game);
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "logic/game/CampaignProgressData.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/game/GameCreator.h"
#include "logic/objects/MaterialObj.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/level/Place.h"

namespace test_world {

namespace logic = velko::game::logic;

// A material object showing one presentation.
class TestObj : public logic::MaterialObj {
public:
    TestObj() = default;
    TestObj(const std::string& name, const std::string& presentation);

    std::string presentation_name() const override { return m_presentation; }
    std::vector<logic::Position> positions() const override { return {m_position}; }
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

// Plays the game screen towards the game: action_get_packet_sender gets the test's sender, every action goes to
// that sender's subscribers and is recorded. The readers of object descriptions and the image
// parameters answer what the test set and record every call.
class TestGameCreator : public logic::GameCreator {
public:
    // One call of a reader callback; obj_data_name stays empty for the dynamic-object reader.
    struct ReaderCall {
        std::string obj_data_name;
        std::string xml_file;
        std::string node;
        bool operator==(const ReaderCall&) const = default;
    };
    using DynObjDataAnswer = std::function<std::string(const std::string& xml_file, const std::string& node)>;

    TestGameCreator(logic::GamePacketSender& sender, logic::ObjsDataManager data,
                    std::string level_name = "levels/test");

    // A new mission in state 1, counted.
    std::shared_ptr<logic::Mission> mission() override;
    ObjAddedFunc obj_added_func() override;
    ObjChangedFunc obj_changed_func() override;
    ObjRemovedFunc obj_removed_func() override;
    ActionFunc action_func() override;
    CursorPosFunc cursor_pos_func() override;
    ObjShapeFunc obj_shape_func() override;
    // Empty after drop_image_params_func.
    ImageParamsFunc image_params_func() override;
    ReadPresentationFunc read_presentation_func() override;
    ReadObjDataFunc read_dyn_obj_data_func() override;
    ReadObjDataFunc read_static_obj_data_func() override;
    logic::ObjsDataManager objs_data_manager() override { return m_data; }
    logic::CampaignProgressData* campaign_data() override { return m_campaign_data; }
    std::string level_name() override { return m_level_name; }

    // False: action_get_packet_sender comes back without a sender, as when no screen listens.
    void set_answer_sender(bool answer) { m_answer_sender = answer; }
    void set_campaign_data(logic::CampaignProgressData* data) { m_campaign_data = data; }
    void set_level_name(std::string name) { m_level_name = std::move(name); }
    void set_cursor_pos(velko::math::Vector2 pos) { m_cursor_pos = pos; }
    // The size of the RectShape every material object gets (64 x 64 at first); a zero size gives
    // objects no shape.
    void set_shape_size(float width, float height)
    {
        m_shape_width = width;
        m_shape_height = height;
    }

    // The image parameters answered for an image name; unknown names get all zeros.
    void set_image_params(const std::string& image_name, const logic::ImageParams& params)
    {
        m_image_params[image_name] = params;
    }
    // The creator hands out an empty image-parameters callback from now on.
    void drop_image_params_func() { m_image_params_dropped = true; }
    // The image names asked for, in order.
    const std::vector<std::string>& image_params_calls() const { return m_image_params_calls; }

    // What the presentation reader answers (every call); empty by default.
    void set_presentation_answer(std::string answer) { m_presentation_answer = std::move(answer); }
    // What the dynamic-object reader answers; by default the empty name.
    void set_dyn_obj_data_answer(DynObjDataAnswer answer) { m_dyn_obj_data_answer = std::move(answer); }
    const std::vector<ReaderCall>& presentation_calls() const { return m_presentation_calls; }
    const std::vector<ReaderCall>& dyn_obj_data_calls() const { return m_dyn_obj_data_calls; }

    // How many missions were handed out.
    int missions_made() const { return m_missions_made; }

    // The actions received, in order.
    const std::vector<std::shared_ptr<logic::GameAction>>& actions() const { return m_actions; }
    std::vector<std::int32_t> action_types() const;
    // The data of every action_erase_from_task received: group and item index, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> erasures() const;
    // How many actions of the type were received.
    int action_count(std::int32_t type) const;
    // The objects of every action_take_obj received (null where the action carries none), in order.
    std::vector<const logic::MaterialObj*> taken_objs() const;
    // Their names; "?" where the action carries no object.
    std::vector<std::string> taken_names() const;
    void clear_actions() { m_actions.clear(); }

    // Objects announced through the object-added callback.
    const std::vector<std::weak_ptr<logic::Obj>>& added() const { return m_added; }

private:
    void receive_(std::shared_ptr<logic::GameAction> action);

    logic::GamePacketSender& m_sender;
    logic::ObjsDataManager m_data;
    std::string m_level_name;
    bool m_answer_sender = true;
    logic::CampaignProgressData* m_campaign_data = nullptr;
    velko::math::Vector2 m_cursor_pos;
    float m_shape_width = 64.0f;
    float m_shape_height = 64.0f;
    std::map<std::string, logic::ImageParams> m_image_params;
    bool m_image_params_dropped = false;
    std::string m_presentation_answer;
    DynObjDataAnswer m_dyn_obj_data_answer;
    std::vector<std::string> m_image_params_calls;
    std::vector<ReaderCall> m_presentation_calls;
    std::vector<ReaderCall> m_dyn_obj_data_calls;
    int m_missions_made = 0;
    std::vector<std::shared_ptr<logic::GameAction>> m_actions;
    std::vector<std::weak_ptr<logic::Obj>> m_added;
};

// Plays a screen that refuses the material objects of one name (as one that cannot load their image
// does) and records the objects it is told to forget.
class RefusingGameCreator : public TestGameCreator {
public:
    using TestGameCreator::TestGameCreator;

    ObjAddedFunc obj_added_func() override
    {
        ObjAddedFunc accept = TestGameCreator::obj_added_func();
        return [this, accept](std::weak_ptr<logic::Obj> obj) {
            const auto body = std::dynamic_pointer_cast<logic::MaterialObj>(obj.lock());
            if (body && body->name() == m_refused)
                throw std::runtime_error("cannot load " + m_refused + ".png");
            accept(std::move(obj));
        };
    }
    ObjRemovedFunc obj_removed_func() override
    {
        return [this](std::weak_ptr<logic::Obj> obj) { m_removed.push_back(obj.lock().get()); };
    }

    // An empty name refuses nothing.
    void refuse(std::string name) { m_refused = std::move(name); }
    const std::vector<const logic::Obj*>& removed() const { return m_removed; }

private:
    std::string m_refused;
    std::vector<const logic::Obj*> m_removed;
};

// The player's campaign progress as a plain record: keys kept in the order first added, fouls left
// (3 at the start), the extra counter and the three scores. Key entries may be set directly, so a
// test can hold two entries of one name. The first argument of every key and fouls operation is
// recorded in first_args.
class TestCampaignData : public logic::CampaignProgressData {
public:
    const logic::KeyEntries& keys(std::int32_t first) const override;
    void add_key(std::int32_t first, const std::string& name) override;
    bool remove_key(std::int32_t first, const std::string& name) override;

    std::uint32_t extra_count(std::int32_t) const override { return extra; }
    void add_extra_count(std::int32_t, std::uint32_t n) override { extra += n; }
    void subtract_extra_count(std::int32_t, std::uint32_t n) override { extra -= n; }

    std::uint32_t fouls_left(std::int32_t first) const override;
    void add_fouls_left(std::int32_t, std::uint32_t n) override { fouls += n; }
    void subtract_fouls_left(std::int32_t, std::uint32_t n) override { fouls -= n; }

    std::int32_t score(std::int32_t kind) const override;
    void inc_score(std::int32_t amount, logic::ScoreEvent) override;
    void dec_score(std::int32_t amount, logic::ScoreEvent) override;

    logic::KeyEntries key_entries;
    std::uint32_t extra = 0;
    std::uint32_t fouls = 3;
    std::int32_t scores[3] = {0, 0, 0};
    mutable std::vector<std::int32_t> first_args;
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

// A window of a level description: its position and dimensions as written ("x;y").
struct WindowText {
    std::string position;
    std::string dimensions;
};

// A level description: the windows given, as many planes of 1024 x 768 as given, one by_title play
// parameters set of three titles, all shown at once, with a prize and default results; no dynamic
// objects, no task titles (any catalogue serves). The percentage is the set's random filling.
std::string windows_level_xml(const std::vector<WindowText>& windows, int planes = 1,
                              int random_filling_percentage = 50);

// The level description above with one 1024 x 768 window and one plane.
std::string simple_level_xml(int random_filling_percentage = 50);

// Writes the text as the file (creating its folder); throws when it cannot.
void write_text(const std::string& path, const std::string& text);

// Writes the text as level_path + ".xml" (creating its folder); throws when it cannot.
void write_level(const std::string& level_path, const std::string& text);

// The "EXPECT: ..." lines of a log text, each from its marker to the end of its line, one a line.
std::string expectation_lines(const std::string& log_text);

// The "EXPECT: ..." lines logged after the first mark characters of the log text (none when the
// text is no longer than the mark).
std::string expectation_lines_since(const std::string& log_text, std::size_t mark);

// Clears the settings, sets the (key, value) pairs and reads every setting again; with none given,
// the settings are back at their defaults.
void configure_settings(const std::vector<std::pair<std::string, std::string>>& values);

// The first material object of the game's list with the name; empty when none.
std::shared_ptr<logic::MaterialObj> obj_named(const logic::Game& game, const std::string& name);

// What a take does to the task: action_take_obj, and the object leaves the list at the next update.
void send_take(logic::Game& game, logic::MaterialObj& obj);

// A fixed place of window 0 and plane 0: the object stands visible at (x, y) at the level given.
logic::Place fixed_place(std::int32_t id, const std::string& obj_name, float x, float y, std::int32_t level);

// Sender, catalogue, campaign data, creator and an initialised game, destroyed in the reverse order.
// The level "test" of the folder gets the catalogue and the description given. The actions the
// game's start sent are cleared.
class GameTestWorld {
public:
    // The catalogue and level files go into the folder given (a test's own temporary folder).
    explicit GameTestWorld(const std::string& folder,
                           const std::vector<CatalogueEntry>& entries = default_catalogue(),
                           const std::string& level_text = simple_level_xml());

    // A TestObj of the catalogue object (showing its presentation), attached to the game; not in any
    // object list.
    std::shared_ptr<TestObj> add_obj(const std::string& name);

    logic::GamePacketSender sender;
    logic::ObjsDataManager data;
    TestCampaignData campaign;  // the creator hands it out
    TestGameCreator creator;
    logic::Game game;
};

} // namespace test_world
