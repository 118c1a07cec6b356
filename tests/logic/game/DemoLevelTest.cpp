// The demo game's levels, loaded from the demo folder as the game loads them. The first, "parlour":
// the description, the marking the build writes beside it, the catalogue of the demo's objects, the
// tasks the level's generators draw from them by title, by keys, by image and by pairs, the bonuses
// of the play by title, the candlestick, candle, matches, clock, teapot and bell and the scenery (the
// backdrop, the clouds, the rain) at their fixed places, and the chest that ends the level, locked by the
// key that lies hidden in the wall cabinet until the combination lock is won. The second, "gallery": one
// picture in two windows, played by differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/ObjsDataReader.h"
#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "framework/imagelib/ImageLib.h"
#include "logic/objects/AnimatedObj.h"
#include "logic/bonuses/BonusGoodClicks.h"
#include "logic/bonuses/BonusGroup.h"
#include "logic/bonuses/BonusWithoutTips.h"
#include "logic/objects/CompoundObj.h"
#include "logic/objects/DynamicObj.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/DemoLevelPlay.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/LevelFixture.h"
#include "logic/level/LevelMarking.h"
#include "logic/objects/MaterialObj.h"
#include "logic/game/Mission.h"
#include "logic/tasks/NecessaryObjectsDifferences.h"
#include "logic/tasks/NecessaryObjectsImages.h"
#include "logic/tasks/NecessaryObjectsKeys.h"
#include "logic/tasks/NecessaryObjectsPairs.h"
#include "logic/tasks/NecessaryObjectsTitles.h"
#include "logic/catalogue/ObjData.h"
#include "logic/level/PlayParams.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListDifferences.h"
#include "logic/tasks/TasksListGroups.h"
#include "logic/tasks/TasksListImages.h"
#include "logic/tasks/TasksListPairs.h"
#include "logic/tasks/TasksListTitles.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using Titles = std::vector<std::string>;

// As the game opens them: relative to the game's folder, any letter case.
const std::string level_name = "data/logic/levels/parlour";
const std::string gallery_name = "data/logic/levels/gallery";

// The titles the level asks for, in its order.
const Titles level_titles{"obj/cup", "obj/spoon", "obj/apple", "obj/glasses", "obj/umbrella", "obj/book"};

// The level's final dynamic object and the task that names it.
const std::string chest_id = "chest";
const std::string chest_task = "task/open_chest";
// The cabinet the combination lock keeps shut, and the key inside it, which unlocks the chest.
const std::string cabinet_id = "cabinet";
const std::string key_name = "key";
const std::pair<float, float> key_point{630.0f, 270.0f};

// The objects the marking fixes, by the anchor point of their place.
const std::map<std::string, std::pair<float, float>> fixed_objs{
    {"candlestick", {660.0f, 160.0f}}, {"candle", {260.0f, 330.0f}}, {"matches", {500.0f, 620.0f}},
    {"clock", {880.0f, 350.0f}},       {"teapot", {440.0f, 450.0f}}, {"bell", {1100.0f, 560.0f}},
    {"parlour_backdrop", {0.0f, 0.0f}}, {"clouds", {312.0f, 48.0f}}, {"rain", {300.0f, 226.0f}}};

// The pictures the play by image asks for, besides one drawn from the decoration.
const std::vector<std::string> image_names{"cup.png", "hat.png", "umbrella.png", "book.png"};
// The titles the play by pairs draws from.
const Titles pair_titles{"obj/scissors", "obj/vase", "obj/glove", "obj/letter"};

// The groups of the play by keys: title key (the tasks list shows the text "menu/groups/" + it), key,
// count.
struct KeysGroup {
    std::string title_key;
    std::string key;
    std::int32_t num;
};
const std::vector<KeysGroup> keys_groups{
    {"kitchen", "kitchen", 3}, {"clothes", "clothes", 3}, {"paper", "paper", 3}};

using Types = std::vector<std::int32_t>;

// A skin over the game's folder: a picture is there when the image files can load it, the path
// without extension finding any of their kinds.
class FolderSkin : public test_support::SkinDouble {
public:
    Zest::SharedImageHandle image_file(const std::string& path, bool no_cache) override
    {
        const std::unique_ptr<Zest::ImageLib::Image> picture(Zest::ImageLib::LoadImageFile(path, false));
        if (picture && !entry(path))
            add_image(path);
        return SkinDouble::image_file(path, no_cache);
    }
};

class DemoLevelTest : public demo_play::DemoLevelPlay {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(SEEKSCAPE_DEMO_DIR "/" + level_name + ".dat"))
            << "the build writes the demo's markings (target demo_assets)";
        enter_demo_folder();

        read_catalogue();
        m_data = std::make_unique<logic::ObjsDataManager>(m_reader->data());
        make_creator(level_name);
        restart(1);
    }

    void TearDown() override
    {
        m_game.reset();
        m_creator.reset();
        m_data.reset();
        m_reader.reset();
        logic::uninstall_skins();
        DemoLevelPlay::TearDown();
    }

    // A new game of the level, its draws made under the seed; played by title unless a test asked
    // for another mode.
    void restart(unsigned seed)
    {
        if (!velko::app_config().exists("debug/@play_mode_prefer"))
            velko::app_config().set("debug/@play_mode_prefer", std::string("by_title"));
        m_game.reset();
        new_game(seed);
    }

    // A new game of the level in the mode (as the "debug/@play_mode_prefer" setting picks it), its
    // draws made under the seed.
    void restart_in(const std::string& mode, unsigned seed)
    {
        velko::app_config().set("debug/@play_mode_prefer", mode);
        restart(seed);
    }

    // The live object of the level with the name; null when there is none.
    template <class T = logic::MaterialObj>
    std::shared_ptr<T> obj_named(const std::string& name) const
    {
        for (const logic::ObjPtr& obj : m_game->objs()) {
            auto found = std::dynamic_pointer_cast<T>(obj);
            if (found && found->name() == name)
                return found;
        }
        return nullptr;
    }

    // How many objects of the kind the level holds.
    template <class T>
    std::size_t count_of() const
    {
        const logic::ObjList& objs = m_game->objs();
        return static_cast<std::size_t>(std::count_if(
            objs.begin(), objs.end(), [](const auto& obj) { return std::dynamic_pointer_cast<T>(obj) != nullptr; }));
    }

    // A screen point where the object is the first the game finds; none when others cover all of it.
    std::optional<velko::math::Vector2> point_on(const logic::MaterialObj& obj) const
    {
        return DemoLevelPlay::point_on(obj, 4.0f);
    }

    // Clicks on the object, scrolling the view as the player does when the object stands past the
    // screen's edge (and back afterwards); the action types the click sent.
    Types click_on(const logic::MaterialObj& obj)
    {
        return click_on_way(obj, {.step = 4.0f, .scroll = true, .clear_actions = true});
    }

    // One click of a play and the update after it.
    struct Step {
        Types click;
        Types update;
        std::int32_t group_prize = 0;  // the score of a bonus group the click completed
    };

    // A new game of the level on the set of play parameters at the index, as the game's own random
    // draw of a set picks it (the preferred mode reaches only the first set of a mode): the first
    // seed from seed on whose draw lands there, left in seed. False when none of 200 seeds does.
    bool restart_on_set(std::size_t index, unsigned& seed)
    {
        velko::app_config().set("debug/@play_mode_prefer", std::string());
        for (const unsigned last = seed + 200; seed < last; ++seed) {
            restart(seed);
            const std::vector<logic::PlayParams>& sets = marking().play_params();
            if (index < sets.size() && m_game->play_params().necessary_objects() == sets[index].necessary_objects())
                return true;
        }
        return false;
    }

    // Plays the task by clicks until no item is left: the running bonus group's next item first (any
    // other take would be held back for the player's confirmation), else the first item shown.
    // With restore_after, the game is saved after that many takes and played on restored.
    std::vector<Step> take_task_items(std::size_t restore_after = SIZE_MAX)
    {
        std::vector<Step> steps;
        while (m_game->tasks_list()->num_left() > 0 && steps.size() < 20) {
            if (steps.size() == restore_after)
                save_and_restore();
            const std::shared_ptr<logic::TasksList> list = m_game->tasks_list();
            const logic::TasksList::Items& group = list->output_group_1_cur();
            const logic::TasksList::Items& shown = list->visible_items();
            if (group.empty() && shown.empty()) {
                ADD_FAILURE() << "items are left, none is shown";
                break;
            }
            const std::uint32_t item = group.empty() ? *shown.begin() : *group.begin();
            const std::shared_ptr<logic::MaterialObj> obj = obj_for_item(*list, item);
            if (!obj) {
                ADD_FAILURE() << "no object completes item " << item;
                break;
            }
            Step step;
            step.click = click_on(*obj);
            for (const auto& action : m_creator->actions()) {
                if (const auto prize = action->data<logic::GameActionData_BonusTaskComplete>())
                    step.group_prize += prize->score;
            }
            step.update = update();
            steps.push_back(std::move(step));
            // A taken object leaves the level at the update.
            if (m_game->obj_shared_ptr(obj.get())) {
                ADD_FAILURE() << obj->name() << " was not taken";
                break;
            }
        }
        return steps;
    }

    // The record of the action of the type the last click or update sent; null when none was.
    template <class T>
    std::shared_ptr<T> sent(std::int32_t type) const
    {
        for (const auto& action : m_creator->actions())
            if (action->type() == type)
                if (auto data = action->data<T>())
                    return data;
        return nullptr;
    }

    // Ends the unlock the last click or mini-game announced, as the screen's effect does when it has
    // played, and lets the object open.
    void end_unlock_effect(const std::shared_ptr<logic::GameActionDynObjUnlock>& unlock)
    {
        ASSERT_NE(unlock, nullptr);
        ASSERT_TRUE(unlock->on_done);
        unlock->on_done();
        update();
    }

    // Plays the combination lock of the cabinet, with the result given; the lock's record.
    std::shared_ptr<logic::GameActionRunMiniGame> play_cabinet_lock(bool won)
    {
        const auto cabinet = m_game->find_dyn_obj(cabinet_id).lock();
        if (!cabinet) {
            ADD_FAILURE() << "no cabinet";
            return nullptr;
        }
        const Types click = click_on(*cabinet);
        EXPECT_EQ(click, Types{7});
        auto lock = sent<logic::GameActionRunMiniGame>(7);
        if (!lock || !lock->on_complete) {
            ADD_FAILURE() << "the cabinet ran no mini-game";
            return nullptr;
        }
        m_creator->clear_actions();
        lock->on_complete(won);
        return lock;
    }

    // Wins the cabinet's lock, lets the cabinet open and takes the key inside it into the player's
    // keys.
    void take_key_from_cabinet()
    {
        play_cabinet_lock(true);
        end_unlock_effect(sent<logic::GameActionDynObjUnlock>(11));
        const auto key = obj_named(key_name);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->position().visible());
        click_on(*key);
        update();
        EXPECT_EQ(m_game->obj_shared_ptr(key.get()), nullptr);
        EXPECT_TRUE(m_game->keys_holder().has_key(key_name));
    }

    // Opens the chest, once the task is done, with the key from the cabinet, and lets it move until
    // it is open.
    void open_chest()
    {
        const auto chest = m_game->find_dyn_obj(chest_id).lock();
        ASSERT_NE(chest, nullptr);
        ASSERT_TRUE(chest->status().enable);
        take_key_from_cabinet();
        EXPECT_EQ(click_on(*chest), Types{11});
        end_unlock_effect(sent<logic::GameActionDynObjUnlock>(11));
        for (int step = 0; step < 500 && chest->status().index == 0; ++step)
            update();
        EXPECT_EQ(chest->status().index, 1);
    }

    // Clicks at the point; the action types the click sent.
    Types click_at(velko::math::Vector2 point) { return DemoLevelPlay::click_at(point, true); }

    // One frame of the game and the list's part of it; the action types it sent.
    Types update()
    {
        m_creator->clear_actions();
        play_frame();
        return m_creator->action_types();
    }

    // A restored game's first frame sends nothing.
    void on_restored() override { EXPECT_EQ(update(), Types{}); }

    // The object of the current game with the name at the point of the window; null when none.
    std::shared_ptr<logic::MaterialObj> obj_at(const std::string& name, const logic::Position& at) const
    {
        return DemoLevelPlay::obj_at(name, at, true);
    }

    // Two distinct objects the pairs list would take as a pair; nulls when there are none.
    std::pair<std::shared_ptr<logic::MaterialObj>, std::shared_ptr<logic::MaterialObj>> find_pair() const
    {
        const auto* list = dynamic_cast<const logic::TasksListPairs*>(m_game->tasks_list().get());
        if (!list)
            return {};
        std::vector<std::shared_ptr<logic::MaterialObj>> candidates;
        for (auto& material : materials())
            if (!list->candidate_items(*material).empty())
                candidates.push_back(std::move(material));
        return pair_among(candidates, *list, *m_data);
    }

    // Finds the pairs by clicks, two objects each, until none is left; the game is saved and
    // restored between the two clicks of the second pair. The number of pairs found.
    std::uint32_t take_pairs()
    {
        std::uint32_t found = 0;
        while (m_game->tasks_list()->num_left() > 0 && found < 10) {
            const auto* list = dynamic_cast<const logic::TasksListPairs*>(m_game->tasks_list().get());
            if (!list) {
                ADD_FAILURE() << "no pairs list";
                break;
            }
            const std::uint32_t left = list->pairs_left();
            auto [first, second] = find_pair();
            if (!first) {
                ADD_FAILURE() << "pairs are left, none stands in the level";
                break;
            }
            // The first object of a pair is only chosen.
            click_on(*first);
            update();
            EXPECT_NE(m_game->obj_shared_ptr(first.get()), nullptr) << first->name();
            EXPECT_EQ(m_game->pairs_selection().selected().lock(), first);
            if (found == 1) {
                const logic::Position first_at = first->position();
                const logic::Position second_at = second->position();
                save_and_restore();
                first = obj_at(first->name(), first_at);
                second = obj_at(second->name(), second_at);
                if (!first || !second) {
                    ADD_FAILURE() << "the restored game lost the pair";
                    break;
                }
                list = dynamic_cast<const logic::TasksListPairs*>(m_game->tasks_list().get());
                // The choice survives the save.
                EXPECT_EQ(m_game->pairs_selection().selected().lock(), first);
            }
            EXPECT_EQ(list->pairs_left(), left);
            // Its partner takes both.
            click_on(*second);
            update();
            EXPECT_EQ(m_game->obj_shared_ptr(first.get()), nullptr) << first->name();
            EXPECT_EQ(m_game->obj_shared_ptr(second.get()), nullptr) << second->name();
            EXPECT_EQ(list->pairs_left(), left - 1);
            ++found;
        }
        return found;
    }

    // The title key of what the object shows; empty when the catalogue lacks it.
    std::string title_of(const std::string& obj_name) const
    {
        const logic::ObjDataPtr obj = m_data->data(obj_name);
        const logic::PresentationDataPtr shown = obj ? m_data->presentation(obj->presentation_name()) : nullptr;
        return shown ? shown->title_key : std::string();
    }

    std::unique_ptr<logic::ObjsDataManager> m_data;
};

TEST_F(DemoLevelTest, PlaysByTitleWithItsBonusesOrByKeys)
{
    ASSERT_EQ(marking().play_params().size(), 5u);
    const logic::PlayParams& by_title = marking().play_params()[0];
    const logic::PlayParams& by_keys = marking().play_params()[1];
    EXPECT_EQ(m_game->play_params().play_mode(), logic::PlayMode::by_title);
    EXPECT_EQ(m_game->play_params().necessary_objects(), by_title.necessary_objects());
    // Every way of playing the parlour ends on the chest.
    for (const logic::PlayParams& params : marking().play_params()) {
        SCOPED_TRACE(logic::play_mode_to_str(params.play_mode()));
        EXPECT_EQ(params.random_filling_percentage(), 50.0f);
        EXPECT_EQ(params.not_everpresent_objects_percentage(), 50.0f);
        EXPECT_EQ(params.necessary_action().title_key, chest_task);
        EXPECT_EQ(params.necessary_action().dyn_obj_id, chest_id);
    }

    ASSERT_EQ(by_title.play_mode(), logic::PlayMode::by_title);
    const auto* titles = dynamic_cast<const logic::NecessaryObjectsTitles*>(by_title.necessary_objects().get());
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->num(), 6);
    EXPECT_EQ(titles->output_group(), 3);
    EXPECT_EQ(titles->titles(), level_titles);
    // Every title can be found: the catalogue has a takeable object showing it.
    for (const std::string& title : titles->titles()) {
        const std::vector<logic::ObjDataPtr> objs = m_data->objs_by_title(title, true, true);
        ASSERT_FALSE(objs.empty()) << title;
        for (const logic::ObjDataPtr& obj : objs)
            EXPECT_TRUE(m_data->presentation(obj->presentation_name())->takeable) << title;
    }
    // The two titles not shown at first make the one bonus group, and finishing with few bad
    // clicks and no tips pays.
    EXPECT_EQ(*by_title.bonus_group_params(), (logic::BonusGroupParams{true, 2, 1, 300}));
    EXPECT_EQ(*by_title.bonus_good_clicks_params(),
              (logic::BonusGoodClicksParams{true, {{0u, 500}, {3u, 250}, {10u, 100}}}));
    EXPECT_EQ(*by_title.bonus_without_tips_params(), (logic::BonusWithoutTipsParams{true, 400}));

    ASSERT_EQ(by_keys.play_mode(), logic::PlayMode::by_keys);
    const auto* keys = dynamic_cast<const logic::NecessaryObjectsKeys*>(by_keys.necessary_objects().get());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->output_group(), 3);
    ASSERT_EQ(keys->groups().size(), keys_groups.size());
    for (std::size_t i = 0; i < keys_groups.size(); ++i) {
        const logic::NecessaryGroup& group = keys->groups()[i];
        SCOPED_TRACE(group.title_key);
        EXPECT_EQ(group.title_key, keys_groups[i].title_key);
        EXPECT_EQ(group.num, keys_groups[i].num);
        EXPECT_EQ(group.keys, logic::KeysSet{keys_groups[i].key});
        // As many takeable decoration objects as the group asks for carry its key, and no other
        // group's key: an object completes one group only.
        const std::vector<logic::ObjDataPtr> objs = m_data->objs_with_keys(group.keys, true, true);
        EXPECT_EQ(objs.size(), static_cast<std::size_t>(group.num));
        for (const logic::ObjDataPtr& obj : objs) {
            EXPECT_TRUE(m_data->presentation(obj->presentation_name())->takeable) << obj->name;
            for (const KeysGroup& other : keys_groups) {
                const bool carries = obj->contain_keys(*m_data, logic::KeysSet{other.key});
                EXPECT_EQ(carries, other.key == keys_groups[i].key) << obj->name << " " << other.key;
            }
        }
        // Nothing else carries it: no item, no fixed object counts for the group.
        EXPECT_EQ(m_data->objs_with_keys(group.keys, false, false).size(), objs.size());
    }
    // The bonuses belong to the play by title.
    EXPECT_FALSE(by_keys.bonus_group_params()->enabled);
    EXPECT_FALSE(by_keys.bonus_good_clicks_params()->enabled);
    EXPECT_FALSE(by_keys.bonus_without_tips_params()->enabled);
}

TEST_F(DemoLevelTest, HasOneScreenWideWindowAWiderPlaneAPrizeAndDefaultResults)
{
    ASSERT_EQ(marking().windows().size(), 1u);
    const logic::LevelMarking::WindowRect& window = marking().windows()[0];
    EXPECT_EQ(window.x(), 0);
    EXPECT_EQ(window.y(), 0);
    EXPECT_EQ(window.width(), 1024);
    EXPECT_EQ(window.height(), 768);
    EXPECT_EQ(marking().planes(), (std::vector<logic::IntSize>{{1400, 768}}));
    EXPECT_EQ(logic::load_level_window(level_name + ".xml"), (logic::IntSize{1024, 768}));

    EXPECT_GT(marking().prize(), 0);
    EXPECT_GT(marking().result_default(), 0);
    EXPECT_GT(marking().result_default_delta(), 0);
    EXPECT_LT(marking().result_default_delta(), marking().result_default());
    EXPECT_EQ(marking().music(), "data/music/parlour.txt");
    EXPECT_EQ(marking().ambience(), "data/sound/game/amb/parlour.xml");
}

TEST_F(DemoLevelTest, MarkingLoadsWithoutRepairs)
{
    // Repairs of ids or levels would be logged as expectations.
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
    // The chest locked by the key, and the radio, the easel and the cabinet each locked by its
    // mini-game; the descriptions as they stand.
    ASSERT_EQ(marking().dyn_objs().size(), 4u);
    EXPECT_EQ(marking().dyn_objs()[0].id, chest_id);
    EXPECT_EQ(marking().dyn_objs()[0].mini_game_type, "");
    EXPECT_TRUE(marking().dyn_objs()[0].locked);
    EXPECT_EQ(marking().dyn_objs()[0].key_name, key_name);
    const std::vector<std::vector<std::string>> locked = {{"radio", "radio", "mini_games/radio_demo"},
                                                          {"easel", "painter", "mini_games/painter_demo"},
                                                          {cabinet_id, "combination_lock", "mini_games/lock_demo"}};
    for (std::size_t i = 0; i < locked.size(); ++i) {
        const logic::DynObjDesc& desc = marking().dyn_objs()[i + 1];
        EXPECT_EQ((std::vector<std::string>{desc.id, desc.mini_game_type, desc.mini_game_id}), locked[i]);
        EXPECT_TRUE(desc.locked) << desc.id;
    }
    EXPECT_EQ(marking().dyn_objs(), marking().dyn_objs_xml());

    const std::list<logic::Place>& places = marking().places();
    EXPECT_GE(places.size(), 15u);
    std::set<std::int32_t> ids;
    // Levels are unique on the plane, the dynamic objects' states included.
    std::set<std::int32_t> levels;
    for (const logic::DynObjDesc& desc : marking().dyn_objs()) {
        for (const logic::DynObjState& state : desc.states) {
            EXPECT_EQ(state.position.plane(), 0);
            EXPECT_TRUE(levels.insert(state.position.level()).second);
        }
    }
    std::set<std::pair<float, float>> points;
    std::set<std::string> fixed_names;
    for (const logic::Place& place : places) {
        SCOPED_TRACE("place " + std::to_string(place.id()));
        EXPECT_TRUE(ids.insert(place.id()).second);
        if (place.obj_name() == key_name) {
            // The key's place follows the cabinet: a position for each of its states, each at a level
            // of its own, hidden while the cabinet is shut.
            EXPECT_EQ(place.dyn_obj_name(), cabinet_id);
            ASSERT_EQ(place.positions().size(), 2u);
            EXPECT_FALSE(place.positions()[0].visible());
            EXPECT_TRUE(place.positions()[1].visible());
            for (const logic::Position& position : place.positions()) {
                EXPECT_EQ(std::make_pair(position.pos().x, position.pos().y), key_point);
                EXPECT_TRUE(levels.insert(position.level()).second);
            }
            continue;
        }
        EXPECT_EQ(place.dyn_obj_name(), "");
        ASSERT_EQ(place.positions().size(), 1u);
        const logic::Position& position = place.positions()[0];
        EXPECT_EQ(position.window(), 0);
        EXPECT_EQ(position.plane(), 0);
        EXPECT_TRUE(position.visible());
        EXPECT_TRUE(levels.insert(position.level()).second);
        EXPECT_TRUE(points.insert({position.pos().x, position.pos().y}).second);
        EXPECT_GE(position.pos().x, 0.0f);
        EXPECT_LE(position.pos().x, 1400.0f);
        EXPECT_GE(position.pos().y, 0.0f);
        EXPECT_LE(position.pos().y, 768.0f);
        const auto fixed = std::find_if(fixed_objs.begin(), fixed_objs.end(), [&](const auto& entry) {
            return entry.second == std::make_pair(position.pos().x, position.pos().y);
        });
        EXPECT_EQ(place.obj_name(), fixed == fixed_objs.end() ? std::string() : fixed->first);
        if (!place.obj_name().empty())
            fixed_names.insert(place.obj_name());
    }
    EXPECT_EQ(fixed_names.size(), fixed_objs.size());
    // Some places stand where the screen shows them only after scrolling.
    EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](const auto& point) { return point.first > 1024.0f; }));
    EXPECT_GT(marking().next_place_id(), *ids.rbegin());
}

TEST_F(DemoLevelTest, GeneratesSixTitlesThreeShownAtDistinctPlacesBesideTheFixedObjects)
{
    // The place each anchor point belongs to, for the keys an object must carry there.
    std::map<std::pair<float, float>, const logic::Place*> place_at;
    for (const logic::Place& place : marking().places())
        place_at[{place.positions()[0].pos().x, place.positions()[0].pos().y}] = &place;

    std::set<Titles> tasks;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        platform::crt_srand(seed);
        const logic::GeneratedObjs generated = marking().generate_objs(*m_game);

        const auto* list = dynamic_cast<const logic::TasksListTitles*>(generated.tasks_list.get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), 6u);
        EXPECT_EQ(list->output_group_size(), 3u);
        EXPECT_EQ(generated.tasks_list->visible_items().size(), 3u);
        const Titles& titles = list->titles();
        EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), titles.size());
        for (const std::string& title : titles)
            EXPECT_NE(std::find(level_titles.begin(), level_titles.end(), title), level_titles.end()) << title;
        tasks.insert(titles);

        ASSERT_LE(generated.placements.size(), marking().places().size());
        std::set<std::pair<float, float>> used;
        std::set<std::string> shown_titles;
        std::map<std::string, std::pair<float, float>> fixed_seen;
        for (const logic::ObjPlacement& placement : generated.placements) {
            SCOPED_TRACE(placement.obj_name);
            const std::pair<float, float> point{placement.position.pos().x, placement.position.pos().y};
            EXPECT_TRUE(used.insert(point).second);
            EXPECT_EQ(placement.position.window(), 0);
            const auto place = place_at.find(point);
            ASSERT_NE(place, place_at.end());
            const logic::ObjDataPtr obj = m_data->data(placement.obj_name);
            ASSERT_NE(obj, nullptr);
            EXPECT_TRUE(obj->contain_keys(*m_data, place->second->keys()));
            shown_titles.insert(title_of(placement.obj_name));
            if (fixed_objs.contains(placement.obj_name))
                fixed_seen.emplace(placement.obj_name, point);
        }
        // The fixed objects always stand at their places: none is thinned out.
        EXPECT_EQ(fixed_seen, fixed_objs);
        // Every title of the task can be found on the scene.
        for (const std::string& title : titles)
            EXPECT_TRUE(shown_titles.contains(title)) << title;
    }
    // The task is drawn anew for each game.
    EXPECT_GT(tasks.size(), 1u);
}

TEST_F(DemoLevelTest, TheChestIsTheNecessaryActionAndStaysShutUntilTheTaskIsDone)
{
    const logic::NecessaryAction& action = m_game->play_params().necessary_action();
    EXPECT_EQ(action.title_key, chest_task);
    EXPECT_EQ(action.dyn_obj_id, chest_id);
    ASSERT_NE(m_game->tasks_list(), nullptr);
    EXPECT_EQ(m_game->tasks_list()->necessary_action(), action);

    const logic::DynObjDesc* desc = marking().find_dyn_obj(chest_id);
    ASSERT_NE(desc, nullptr);
    ASSERT_EQ(desc->states.size(), 2u);
    EXPECT_EQ(desc->states[0].file_name, "chest_closed.png");
    EXPECT_EQ(desc->states[1].file_name, "chest_open.png");
    // Locked by the key, which the player finds in the cabinet.
    EXPECT_TRUE(desc->locked);
    EXPECT_EQ(desc->key_name, key_name);
    EXPECT_TRUE(desc->mini_game_type.empty());
    // It opens with a movement, and stays open: the states do not cycle.
    EXPECT_FALSE(desc->states[0].movement.is_empty());
    EXPECT_TRUE(desc->states[1].movement.is_empty());
    const auto data = std::dynamic_pointer_cast<const logic::DynamicObjData>(m_data->data(desc->name));
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->states_cyclic);
    EXPECT_EQ(data->presentations, (std::vector<std::string>{"chest_closed.png", "chest_open.png"}));
    for (const std::string& picture : data->presentations) {
        const logic::PresentationDataPtr shown = m_data->presentation(picture);
        ASSERT_NE(shown, nullptr) << picture;
        EXPECT_FALSE(shown->takeable) << picture;
    }

    const auto chest = m_game->find_dyn_obj(chest_id).lock();
    ASSERT_NE(chest, nullptr);
    EXPECT_FALSE(chest->status().enable);
    EXPECT_EQ(chest->status().index, 0);
    EXPECT_EQ(chest->presentation_name(), "chest_closed.png");
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoLevelTest, TheKeyLiesHiddenInTheCabinetUntilTheLockIsWonAndThenOpensTheChest)
{
    EXPECT_EQ(update(), Types{});
    const auto cabinet = m_game->find_dyn_obj(cabinet_id).lock();
    const auto chest = m_game->find_dyn_obj(chest_id).lock();
    ASSERT_NE(cabinet, nullptr);
    ASSERT_NE(chest, nullptr);
    EXPECT_TRUE(cabinet->status().locked);
    EXPECT_EQ(cabinet->mini_game_type(), "combination_lock");
    EXPECT_EQ(cabinet->presentation_name(), "cabinet_closed.png");
    // Within the first screen, beside the window.
    EXPECT_LT(cabinet->position().pos().x, screen_width);
    // The key is an item that no task draws: it stands only in the cabinet.
    const logic::ObjDataPtr key_data = m_data->data(key_name);
    ASSERT_NE(key_data, nullptr);
    EXPECT_TRUE(key_data->item);
    EXPECT_FALSE(key_data->randomable);
    std::shared_ptr<logic::MaterialObj> key = obj_named(key_name);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->owner().lock(), cabinet);

    // Shut, the cabinet hides the key: neither drawn nor hit where it lies, whatever is clicked there.
    EXPECT_EQ(std::make_pair(key->position().pos().x, key->position().pos().y), key_point);
    ASSERT_NE(key->shape(), nullptr);
    const auto key_hit = [&] { return point_on(*key).has_value(); };
    EXPECT_FALSE(key->position().visible());
    EXPECT_FALSE(key_hit());
    const logic::BoxF key_box = key->shape()->bounds();
    click_at({(key_box.left + key_box.right) / 2.0f, (key_box.top + key_box.bottom) / 2.0f});
    update();
    EXPECT_NE(m_game->obj_shared_ptr(key.get()), nullptr);
    EXPECT_FALSE(m_game->keys_holder().has_key(key_name));

    // The task done, the chest is enabled but stays shut without the key: a bad click.
    take_task_items();
    ASSERT_TRUE(chest->status().enable);
    EXPECT_EQ(click_on(*chest), Types{23});
    update();
    EXPECT_TRUE(chest->status().locked);
    EXPECT_EQ(chest->status().index, 0);

    // The lock lost, the cabinet stays shut and locked, the key hidden.
    play_cabinet_lock(false);
    EXPECT_EQ(m_creator->action_types(), Types{});
    update();
    EXPECT_TRUE(cabinet->status().locked);
    EXPECT_TRUE(cabinet->status().enable);
    EXPECT_EQ(cabinet->status().index, 0);
    EXPECT_FALSE(key->position().visible());

    // Won, the cabinet is unlocked; the unlock's effect over, it opens and shows the key.
    play_cabinet_lock(true);
    EXPECT_FALSE(cabinet->status().locked);
    end_unlock_effect(sent<logic::GameActionDynObjUnlock>(11));
    EXPECT_EQ(cabinet->status().index, 1);
    EXPECT_EQ(cabinet->presentation_name(), "cabinet_open.png");
    EXPECT_TRUE(key->position().visible());
    EXPECT_EQ(key->position().level(), key->owner_positions()[1].level());
    // Open, it stays open.
    EXPECT_FALSE(cabinet->status().enable);

    EXPECT_TRUE(key_hit());
    // A save keeps the key in the open cabinet.
    save_and_restore();
    key = obj_named(key_name);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->owner().lock(), m_game->find_dyn_obj(cabinet_id).lock());
    EXPECT_TRUE(key->position().visible());
    EXPECT_TRUE(key_hit());

    // Taken, the key goes to the player's keys; the chest takes it and opens, which ends the level.
    click_on(*key);
    update();
    EXPECT_EQ(m_game->obj_shared_ptr(key.get()), nullptr);
    EXPECT_TRUE(m_game->keys_holder().has_key(key_name));
    const auto restored_chest = m_game->find_dyn_obj(chest_id).lock();
    ASSERT_NE(restored_chest, nullptr);
    EXPECT_EQ(click_on(*restored_chest), Types{11});
    EXPECT_FALSE(m_game->keys_holder().has_key(key_name));
    end_unlock_effect(sent<logic::GameActionDynObjUnlock>(11));
    for (int step = 0; step < 500 && restored_chest->status().index == 0; ++step)
        update();
    EXPECT_EQ(restored_chest->status().index, 1);
    EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_completed);
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoLevelTest, PlaysByTitleToItsEndWithTheBonusGroupAndThenOnTheChest)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart(seed);
        EXPECT_EQ(update(), Types{});
        // The three bonuses stay: the play by title enables them all.
        EXPECT_EQ(count_of<logic::BonusGroup>(), 1u);
        EXPECT_EQ(count_of<logic::BonusGoodClicks>(), 1u);
        EXPECT_EQ(count_of<logic::BonusWithoutTips>(), 1u);
        const auto chest = m_game->find_dyn_obj(chest_id).lock();
        ASSERT_NE(chest, nullptr);
        const std::optional<velko::math::Vector2> on_chest = point_on(*chest);
        ASSERT_TRUE(on_chest.has_value()) << "something covers the whole chest";

        // Shut while the task is not done: a click on it is a bad click.
        EXPECT_EQ(click_at(*on_chest), Types{23});
        EXPECT_EQ(chest->status().index, 0);

        // The bonus group waits for the first find, then holds the two titles not shown; found in
        // order, they pay the group's prize.
        const std::shared_ptr<logic::TasksList> list = m_game->tasks_list();
        EXPECT_TRUE(list->output_group_1_all().empty());
        const std::vector<Step> steps = take_task_items();
        ASSERT_EQ(steps.size(), 6u);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("take " + std::to_string(i));
            EXPECT_EQ(steps[i].click, i == 2 ? (Types{8, 9, 33, 28}) : (Types{8, 9, 33}));
            EXPECT_EQ(steps[i].group_prize, i == 2 ? 300 : 0);
            // The update after the last take enables the chest.
            EXPECT_EQ(steps[i].update, i + 1 == steps.size() ? Types{14} : Types{});
        }
        EXPECT_EQ(list->output_group_1_all().size(), 2u);
        EXPECT_TRUE(list->output_group_1_cur().empty());
        EXPECT_EQ(list->num_left(), 0);
        EXPECT_TRUE(chest->status().enable);
        EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_playing);

        // With the key from the cabinet the click unlocks the chest; the unlock's effect over, it
        // starts its movement; it is open once the movement ended, which completes the level in the
        // same update.
        take_key_from_cabinet();
        EXPECT_EQ(click_at(*on_chest), Types{11});
        EXPECT_FALSE(m_game->keys_holder().has_key(key_name));
        EXPECT_FALSE(chest->status().locked);
        const auto unlock = sent<logic::GameActionDynObjUnlock>(11);
        ASSERT_NE(unlock, nullptr);
        unlock->on_done();
        EXPECT_EQ(update(), Types{});
        EXPECT_EQ(chest->status().mode, logic::DynObjStatus::mode_moving);
        Types after_click;
        for (int step = 0; step < 500 && chest->status().index == 0; ++step) {
            const Types sent = update();
            after_click.insert(after_click.end(), sent.begin(), sent.end());
            if (step == 0 && chest->status().mode == logic::DynObjStatus::mode_moving) {
                // The moving chest stays disabled: a click on it is a bad click.
                EXPECT_FALSE(chest->status().enable);
                EXPECT_EQ(click_at(*on_chest), Types{23});
            }
        }
        ASSERT_EQ(chest->status().index, 1);
        // While it moves it stays disabled: no second announcement, no click restarting it.
        EXPECT_EQ(after_click, (Types{12, 17}));
        EXPECT_EQ(std::count(after_click.begin(), after_click.end(), 12), 1);
        EXPECT_EQ(std::count(after_click.begin(), after_click.end(), 17), 1);
        EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_completed);
        EXPECT_FALSE(m_game->tasks_list()->necessary_action().present());
        EXPECT_EQ(chest->presentation_name(), "chest_open.png");
        EXPECT_EQ(chest->position(), chest->states()[1].position);
        EXPECT_FALSE(chest->status().enable);

        // Asked at the end, as the level-complete screen does: two bad clicks (on the shut chest and
        // on the moving one) and no tip.
        const auto good_clicks = std::make_shared<logic::GameActionData_BonusGoodClicks>();
        m_game->send_action(logic::GameAction(logic::action_bonus_good_clicks_query, good_clicks));
        EXPECT_EQ(good_clicks->prize, 250);
        const auto without_tips = std::make_shared<logic::GameActionData_BonusWithoutTips>();
        m_game->send_action(logic::GameAction(logic::action_bonus_without_tips_query, without_tips));
        EXPECT_EQ(without_tips->prize, 400);

        // It stays open.
        EXPECT_EQ(update(), Types{});
        // A bad click (the third in a short time, so a foul may follow); the chest does not move.
        const Types last_click = click_at(*on_chest);
        ASSERT_FALSE(last_click.empty());
        EXPECT_EQ(last_click.front(), 23);
        EXPECT_EQ(std::count(last_click.begin(), last_click.end(), 12), 0);
        EXPECT_EQ(chest->status().index, 1);
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoLevelTest, TheCandleGoesIntoTheCandlestickAndTheMatchesLightIt)
{
    // The catalogue completes the light-objects table: the candlestick takes the candle, the matches
    // light it.
    const logic::LightObjsTable table = logic::LightObjsTable::build(*m_data);
    EXPECT_TRUE(table.complete());
    EXPECT_EQ(table.item, "candle");
    EXPECT_EQ(table.compound_name, "candlestick");
    EXPECT_EQ(table.lighter_name, "matches");
    EXPECT_EQ(table.main_presentation, "candlestick.png");
    EXPECT_EQ(table.lit_presentation, "candlestick_candle.png");

    EXPECT_EQ(update(), Types{});
    const auto candlestick = obj_named<logic::CompoundObj>("candlestick");
    const auto candle = obj_named("candle");
    const auto matches = obj_named("matches");
    ASSERT_NE(candlestick, nullptr);
    ASSERT_NE(candle, nullptr);
    ASSERT_NE(matches, nullptr);
    EXPECT_EQ(candlestick->presentation_name(), table.main_presentation);
    ASSERT_EQ(candlestick->parts().size(), 1u);

    // Empty-handed, the candlestick does nothing with a click.
    EXPECT_EQ(click_on(*candlestick), Types{23});
    // The candle is an item: taken, it goes to the player's keys, and into the candlestick.
    EXPECT_EQ(click_on(*candle), (Types{8, 9}));
    EXPECT_EQ(update(), Types{});
    EXPECT_EQ(m_game->obj_shared_ptr(candle.get()), nullptr);
    EXPECT_TRUE(m_game->keys_holder().has_key("candle"));
    EXPECT_EQ(click_on(*candlestick), Types{15});
    EXPECT_FALSE(m_game->keys_holder().has_key("candle"));
    EXPECT_TRUE(candlestick->parts().empty());
    EXPECT_EQ(candlestick->presentation_name(), table.lit_presentation);
    EXPECT_FALSE(candlestick->light_on());

    // Lit only with something carrying fire: the matches, used up.
    EXPECT_EQ(click_on(*candlestick), Types{23});
    EXPECT_FALSE(candlestick->light_on());
    EXPECT_EQ(click_on(*matches), (Types{8, 9}));
    EXPECT_TRUE(m_game->keys_holder().has_key("matches"));
    EXPECT_EQ(click_on(*candlestick), Types{4});
    EXPECT_TRUE(candlestick->light_on());
    EXPECT_FALSE(m_game->keys_holder().has_key("matches"));
    EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_playing);
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoLevelTest, TheClockDropsItsCoinOnceAndStaysOpenUntilTheCoinIsTaken)
{
    EXPECT_EQ(update(), Types{});
    const auto clock = obj_named<logic::AnimatedObj>("clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->presentation_name(), "clock.png");
    ASSERT_EQ(clock->animation().states.size(), 2u);
    const float door_time = clock->animation().states[0].animation_time;

    // Plays its animation until the door is open.
    const auto play = [&](float seconds) {
        Types sent;
        for (float played = 0.0f; played < seconds + frame; played += frame) {
            const Types step = update();
            sent.insert(sent.end(), step.begin(), step.end());
        }
        return sent;
    };
    EXPECT_EQ(click_on(*clock), Types{3});
    EXPECT_TRUE(clock->animating());
    EXPECT_EQ(play(door_time), Types{});
    EXPECT_FALSE(clock->animating());
    EXPECT_EQ(clock->presentation_name(), "clock_open.png");

    // The coin lies just below the clock, above it in the stack.
    auto coin = obj_named("coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->position().pos().x, clock->position().pos().x + 8.0f);
    EXPECT_EQ(coin->position().pos().y, clock->position().pos().y + 72.0f);
    EXPECT_EQ(coin->position().level(), clock->position().level() + 1);

    // The door stays open while the coin lies there.
    EXPECT_FALSE(clock->can_animate());
    EXPECT_EQ(click_on(*clock), Types{23});
    EXPECT_EQ(click_on(*coin), (Types{8, 9}));
    EXPECT_EQ(update(), Types{});
    EXPECT_TRUE(m_game->keys_holder().has_key("coin"));
    coin.reset();  // the clock watches the coin while anything holds it

    // Then it shuts, and opens again without a second coin.
    EXPECT_EQ(click_on(*clock), Types{3});
    play(clock->animation().states[1].animation_time);
    EXPECT_EQ(clock->presentation_name(), "clock.png");
    EXPECT_EQ(click_on(*clock), Types{3});
    play(door_time);
    EXPECT_EQ(clock->presentation_name(), "clock_open.png");
    EXPECT_EQ(obj_named("coin"), nullptr);
    EXPECT_EQ(clock->created()[0].count, 1);
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoLevelTest, PlaysByKeysToItsEnd)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart_in("by_keys", seed);
        EXPECT_EQ(m_game->play_params().play_mode(), logic::PlayMode::by_keys);
        EXPECT_EQ(update(), Types{});
        // No bonus in this play: each has taken itself out.
        EXPECT_EQ(count_of<logic::BonusGroup>() + count_of<logic::BonusGoodClicks>() +
                      count_of<logic::BonusWithoutTips>(),
                  0u);
        // The fixed objects stand beside the groups' objects.
        for (const auto& [name, point] : fixed_objs)
            EXPECT_NE(obj_named(name), nullptr) << name;

        // Three objects of each group, all shown at once.
        const auto* list = dynamic_cast<const logic::TasksListGroups*>(m_game->tasks_list().get());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->groups().size(), keys_groups.size());
        for (const KeysGroup& group : keys_groups) {
            const auto found = list->groups().find(group.title_key);
            ASSERT_NE(found, list->groups().end()) << group.title_key;
            EXPECT_EQ(found->second.keys, logic::KeysSet{group.key});
            EXPECT_EQ(found->second.count, group.num);
        }
        EXPECT_EQ(m_game->tasks_list()->visible_items().size(), keys_groups.size());

        // Every take counts for its group; the last of a group takes the group off the list.
        const std::vector<Step> steps = take_task_items();
        ASSERT_EQ(steps.size(), 9u);
        std::size_t groups_done = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("take " + std::to_string(i));
            const bool group_done = steps[i].click == Types{8, 9, 33};
            EXPECT_TRUE(group_done || steps[i].click == (Types{8, 9})) << ::testing::PrintToString(steps[i].click);
            groups_done += group_done ? 1 : 0;
            EXPECT_EQ(steps[i].update, i + 1 == steps.size() ? Types{14} : Types{});
        }
        EXPECT_EQ(groups_done, keys_groups.size());
        EXPECT_EQ(m_game->tasks_list()->num_left(), 0);

        open_chest();
        EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_completed);
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoLevelTest, PlaysByImageToItsEnd)
{
    const logic::PlayParams& params = marking().play_params()[2];
    ASSERT_EQ(params.play_mode(), logic::PlayMode::by_image);
    const auto* generator = dynamic_cast<const logic::NecessaryObjectsImages*>(params.necessary_objects().get());
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->image_type(), static_cast<std::int32_t>(logic::ImageType::contour));
    EXPECT_EQ(generator->presentation_names(), image_names);
    EXPECT_EQ(generator->num(), 5);
    // Every picture a task can ask for has its icon and its part where the game looks for them, so
    // that the other image types can be played as well.
    logic::install_skin(std::make_shared<FolderSkin>());
    for (const auto& [name, obj] : logic::filler_candidates(*m_data)) {
        for (const auto kind : {logic::PresentationData::representation_icons,
                                logic::PresentationData::representation_parts})
            EXPECT_TRUE(m_reader->has_representation(obj->presentation_name(), kind))
                << obj->presentation_name() << " " << kind;
    }
    // Only those: the teapot, which no task asks for, has none.
    EXPECT_FALSE(m_reader->has_representation("teapot.png", logic::PresentationData::representation_icons));
    logic::uninstall_skins();

    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart_in("by_image", seed);
        const auto* list = dynamic_cast<const logic::TasksListImages*>(m_game->tasks_list().get());
        ASSERT_NE(list, nullptr);
        // The four pictures asked for and one drawn from the decoration, each of a different object.
        ASSERT_EQ(list->items().size(), 5u);
        std::set<std::string> pictures;
        for (const logic::ImageTaskItem& item : list->items())
            pictures.insert(item.presentation_name);
        EXPECT_EQ(pictures.size(), 5u);
        for (const std::string& name : image_names)
            EXPECT_TRUE(pictures.contains(name)) << name;
        EXPECT_EQ(update(), Types{});

        // Saved and restored after two takes: the rest is found in the restored game.
        const std::vector<Step> steps = take_task_items(2);
        ASSERT_EQ(steps.size(), 5u);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("take " + std::to_string(i));
            EXPECT_EQ(steps[i].click, (Types{8, 9, 33}));
            EXPECT_EQ(steps[i].update, i + 1 == steps.size() ? Types{14} : Types{});
        }
        EXPECT_EQ(m_game->tasks_list()->num_left(), 0);
        open_chest();
        EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_completed);
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoLevelTest, PlaysByPairsOfTitlesAndByPairsOfEqualObjectsToItsEnd)
{
    // The titles the play by pairs draws from are shown by two objects each: the scissors and the
    // vases also with equal keys, the gloves and the letters with different ones.
    for (const std::string& title : pair_titles) {
        SCOPED_TRACE(title);
        const std::vector<logic::ObjDataPtr> objs = m_data->objs_by_title(title, true, true);
        ASSERT_EQ(objs.size(), 2u);
        const logic::PresentationDataPtr first = m_data->presentation(objs[0]->presentation_name());
        const logic::PresentationDataPtr second = m_data->presentation(objs[1]->presentation_name());
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(first->takeable && second->takeable);
        EXPECT_EQ(first->keys == second->keys, title == "obj/scissors" || title == "obj/vase");
    }
    const logic::PlayParams& titles_params = marking().play_params()[3];
    const logic::PlayParams& num_params = marking().play_params()[4];
    const auto* by_titles = dynamic_cast<const logic::NecessaryObjectsPairs*>(titles_params.necessary_objects().get());
    const auto* by_num = dynamic_cast<const logic::NecessaryObjectsPairs*>(num_params.necessary_objects().get());
    ASSERT_NE(by_titles, nullptr);
    ASSERT_NE(by_num, nullptr);
    EXPECT_EQ(by_titles->task_mode(), logic::SearchPairsTaskMode::titles);
    EXPECT_EQ(by_titles->title_keys(), pair_titles);
    EXPECT_EQ(by_num->task_mode(), logic::SearchPairsTaskMode::num);
    EXPECT_EQ(titles_params.tasks_list_title_key(), "menu/tasks_lists/pairs");

    // Each set played twice, both reached by the game's own draw of a set.
    const std::pair<std::size_t, logic::SearchPairsTaskMode> sets[] = {{3, logic::SearchPairsTaskMode::titles},
                                                                       {4, logic::SearchPairsTaskMode::num}};
    for (const auto& [index, mode] : sets) {
        unsigned seed = 0;
        for (int game = 0; game < 2; ++game) {
            ASSERT_TRUE(restart_on_set(index, ++seed)) << "no draw lands on set " << index;
            SCOPED_TRACE("set " + std::to_string(index) + ", seed " + std::to_string(seed));
            const auto* list = dynamic_cast<const logic::TasksListPairs*>(m_game->tasks_list().get());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->task_mode(), mode);
            ASSERT_EQ(list->titles().size(), 3u);
            EXPECT_EQ(list->pairs_left(), 3u);
            if (mode == logic::SearchPairsTaskMode::titles) {
                // A title serves one pair.
                EXPECT_EQ(std::set<std::string>(list->titles().begin(), list->titles().end()).size(), 3u);
                for (const std::string& title : list->titles())
                    EXPECT_NE(std::find(pair_titles.begin(), pair_titles.end(), title), pair_titles.end()) << title;
            }
            EXPECT_EQ(update(), Types{});
            // The game is restored on the way: the list is looked up anew afterwards.
            EXPECT_EQ(take_pairs(), 3u);
            EXPECT_EQ(m_game->tasks_list()->num_left(), 0);
            // The update after the last pair enables the chest.
            update();
            open_chest();
            EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_completed);
        }
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoLevelTest, PlaysTheGalleryByDifferencesToItsEnd)
{
    m_game.reset();
    make_creator(gallery_name);
    restart(1);
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");

    // Two windows of one size over one plane: one picture shown twice.
    ASSERT_EQ(marking().windows().size(), 2u);
    EXPECT_EQ(marking().windows()[0].width(), marking().windows()[1].width());
    EXPECT_EQ(marking().windows()[0].height(), marking().windows()[1].height());
    EXPECT_EQ(marking().planes().size(), 1u);
    ASSERT_FALSE(marking().places().empty());
    for (const logic::Place& place : marking().places()) {
        SCOPED_TRACE("place " + std::to_string(place.id()));
        ASSERT_EQ(place.positions().size(), 2u);
        for (std::int32_t window = 0; window < 2; ++window) {
            const logic::Position& position = place.positions()[static_cast<std::size_t>(window)];
            EXPECT_EQ(position.window(), window);
            EXPECT_EQ(position.plane(), place.positions()[0].plane());
            EXPECT_EQ(position.pos().x, place.positions()[0].pos().x);
            EXPECT_EQ(position.pos().y, place.positions()[0].pos().y);
        }
    }
    ASSERT_EQ(marking().play_params().size(), 1u);
    const logic::PlayParams& params = marking().play_params()[0];
    EXPECT_EQ(params.play_mode(), logic::PlayMode::search_differences);
    EXPECT_EQ(params.tasks_list_title_key(), "menu/tasks_lists/differences");
    const auto* generator = dynamic_cast<const logic::NecessaryObjectsDifferences*>(params.necessary_objects().get());
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->num(), 4);

    // The objects standing in one window only; the others stand in both.
    const auto differences = [this] {
        std::vector<std::shared_ptr<logic::MaterialObj>> found;
        for (const logic::ObjPtr& obj : m_game->objs()) {
            auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (material && !std::dynamic_pointer_cast<logic::DynamicObj>(obj) &&
                !m_game->has_obj_at(1 - material->position().window(), material->position(), material->name()))
                found.push_back(std::move(material));
        }
        return found;
    };
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Seed 1's game is the one read above, untouched so far.
        if (seed > 1)
            restart(seed);
        const auto* list = dynamic_cast<const logic::TasksListDifferences*>(m_game->tasks_list().get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->differences_left(), 4u);
        EXPECT_EQ(differences().size(), 4u);
        // What cannot be taken stands in both windows.
        for (const auto& [name, window] : {std::make_pair("teapot", 0), std::make_pair("teapot", 1),
                                           std::make_pair("bell", 0), std::make_pair("bell", 1)}) {
            const auto obj = obj_named(name);
            ASSERT_NE(obj, nullptr) << name;
            EXPECT_TRUE(m_game->has_obj_at(window, obj->position(), name)) << name << " " << window;
        }
        EXPECT_EQ(update(), Types{});

        for (std::uint32_t taken = 0; taken < 4; ++taken) {
            SCOPED_TRACE("difference " + std::to_string(taken));
            if (taken == 2)
                save_and_restore();
            const auto* current = dynamic_cast<const logic::TasksListDifferences*>(m_game->tasks_list().get());
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->differences_left(), 4u - taken);
            const std::vector<std::shared_ptr<logic::MaterialObj>> left = differences();
            ASSERT_EQ(left.size(), 4u - taken);
            click_on(*left.front());
            update();
            EXPECT_EQ(m_game->obj_shared_ptr(left.front().get()), nullptr) << left.front()->name();
            EXPECT_EQ(current->differences_left(), 3u - taken);
        }
        EXPECT_EQ(m_game->tasks_list()->num_left(), 0);
        EXPECT_TRUE(differences().empty());
        update();
        EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_completed);
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

} } // namespace

