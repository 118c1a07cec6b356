// The demo's attic, kitchen and garden, loaded from the built demo as the game loads them: each
// level's own objects (<level>_objs.xml), its description and the marking the build writes beside it.
// Each marking holds its fixed objects at their places and passes the level's check; each level is
// played to its end by clicks, finding every object its task asks for, with a save and restore on
// the way. The attic asks for pictures shown as contours, the kitchen for pairs of equal titles, the
// garden for groups of objects told apart by their keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "campaign/ObjsDataReader.h"
#include "logic/GameTestWorld.h"
#include "logic/LevelFixture.h"
#include "logic/StreamBytes.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/DemoLevelPlay.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"
#include "logic/level/LevelMarking.h"
#include "logic/level/PlayParams.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/NecessaryObjectsImages.h"
#include "logic/tasks/NecessaryObjectsKeys.h"
#include "logic/tasks/NecessaryObjectsPairs.h"
#include "logic/tasks/TasksListGroups.h"
#include "logic/tasks/TasksListImages.h"
#include "logic/tasks/TasksListPairs.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using Points = std::map<std::string, std::pair<float, float>>;

// A scene of the demo: its level, how it is played, and the objects its marking fixes by the anchor
// point of their place.
struct Scene {
    std::string name;
    logic::PlayMode mode;
    Points fixed;
};

const Scene attic{"attic",
                  logic::PlayMode::by_image,
                  {{"attic_backdrop", {0.0f, 0.0f}},
                   {"teddy", {470.0f, 530.0f}},
                   {"kite", {975.0f, 500.0f}},
                   {"compass", {300.0f, 300.0f}},
                   {"hourglass", {710.0f, 330.0f}},
                   {"trumpet", {210.0f, 474.0f}},
                   {"yoyo", {700.0f, 606.0f}},
                   {"rocking_horse", {345.0f, 570.0f}}}};

const Scene kitchen{"kitchen",
                    logic::PlayMode::search_pairs,
                    {{"kitchen_backdrop", {0.0f, 0.0f}},
                     {"bread", {60.0f, 400.0f}},
                     {"bread_rye", {730.0f, 400.0f}},
                     {"cheese", {200.0f, 170.0f}},
                     {"cheese_wedge", {640.0f, 400.0f}},
                     {"egg", {350.0f, 222.0f}},
                     {"egg_white", {960.0f, 362.0f}},
                     {"jar", {90.0f, 170.0f}},
                     {"jar_green", {540.0f, 400.0f}},
                     {"teapot", {880.0f, 362.0f}}}};

const Scene garden{"garden",
                   logic::PlayMode::by_keys,
                   {{"garden_backdrop", {0.0f, 0.0f}},
                    {"bucket", {770.0f, 570.0f}},
                    {"basket", {200.0f, 560.0f}},
                    {"snail", {350.0f, 606.0f}},
                    {"tulip", {30.0f, 440.0f}}}};

const std::vector<Scene> scenes{attic, kitchen, garden};

class DemoScenesTest : public demo_play::DemoLevelPlay {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        enter_demo_folder();
    }

    // The scene's level with the catalogue and the level's own objects, as the game screen reads them.
    void open(const Scene& scene)
    {
        const std::string level = "data/logic/levels/" + scene.name;
        m_game.reset();
        ASSERT_NO_FATAL_FAILURE(prepare_level(level));
        restart(1);
    }

    void restart(unsigned seed) { new_game(seed); }

    const logic::ObjsDataManager& data() const { return m_game->objs_data_manager(); }

    void click_on(const logic::MaterialObj& obj)
    {
        click_on_way(obj, {.step = 3.0f, .scroll = false, .clear_actions = true});
    }

    void update() { play_frame(); }

    std::shared_ptr<logic::MaterialObj> obj_named(const std::string& name) const
    {
        for (auto& obj : materials())
            if (obj->name() == name)
                return obj;
        return nullptr;
    }

    // Takes the task's items by clicks, the first shown each time, until none is left; saved and
    // restored after restore_after takes. The objects taken, by name.
    std::vector<std::string> take_task_items(std::size_t restore_after)
    {
        std::vector<std::string> taken;
        while (m_game->tasks_list()->num_left() > 0 && taken.size() < 20) {
            if (taken.size() == restore_after)
                save_and_restore();
            const std::shared_ptr<logic::TasksList> list = m_game->tasks_list();
            const std::optional<std::uint32_t> item = first_shown(*list);
            if (!item)
                break;
            const std::shared_ptr<logic::MaterialObj> obj = obj_for_item(*list, *item);
            if (!obj) {
                ADD_FAILURE() << "no object completes item " << *item;
                break;
            }
            const std::int32_t left = list->num_left();
            click_on(*obj);
            update();
            if (m_game->obj_shared_ptr(obj.get())) {
                ADD_FAILURE() << obj->name() << " was not taken";
                break;
            }
            // A list of groups counts a group once its last object is found.
            if (dynamic_cast<const logic::TasksListGroups*>(list.get()) == nullptr)
                EXPECT_EQ(list->num_left(), left - 1) << obj->name();
            else
                EXPECT_LE(list->num_left(), left) << obj->name();
            taken.push_back(obj->name());
        }
        return taken;
    }

    // Two distinct objects the pairs list takes as a pair, of a title the list shows; nulls when
    // there are none.
    std::pair<std::shared_ptr<logic::MaterialObj>, std::shared_ptr<logic::MaterialObj>> find_pair() const
    {
        auto* list = dynamic_cast<logic::TasksListPairs*>(m_game->tasks_list().get());
        std::set<std::string> shown;
        if (list)
            for (const std::uint32_t item : list->visible_items())
                shown.insert(list->titles()[item]);
        std::vector<std::shared_ptr<logic::MaterialObj>> candidates;
        for (auto& obj : materials()) {
            const logic::PresentationDataPtr presentation = data().presentation(obj->presentation_name());
            if (list && presentation && shown.contains(presentation->title_key) && !list->candidate_items(*obj).empty())
                candidates.push_back(obj);
        }
        if (!list)
            return {};
        return pair_among(candidates, *list, data());
    }

    std::shared_ptr<logic::MaterialObj> obj_at(const std::string& name, const logic::Position& at) const
    {
        return DemoLevelPlay::obj_at(name, at, false);
    }

    // Finds the pairs by clicks until none is left, the game saved and restored between the two
    // clicks of the second pair. The titles of the pairs found.
    std::vector<std::string> take_pairs()
    {
        std::vector<std::string> found;
        while (m_game->tasks_list()->num_left() > 0 && found.size() < 10) {
            auto [first, second] = find_pair();
            if (!first) {
                ADD_FAILURE() << "pairs are left, none of a shown title stands in the level";
                break;
            }
            const std::string title = data().presentation(first->presentation_name())->title_key;
            click_on(*first);
            update();
            EXPECT_NE(m_game->obj_shared_ptr(first.get()), nullptr) << first->name() << " is only chosen";
            if (found.size() == 1) {
                const logic::Position first_at = first->position(), second_at = second->position();
                save_and_restore();
                first = obj_at(first->name(), first_at);
                second = obj_at(second->name(), second_at);
                if (!first || !second) {
                    ADD_FAILURE() << "the restored game lost the pair";
                    break;
                }
                EXPECT_EQ(m_game->pairs_selection().selected().lock(), first);
            }
            const auto* list = dynamic_cast<const logic::TasksListPairs*>(m_game->tasks_list().get());
            const std::uint32_t left = list->pairs_left();
            click_on(*second);
            update();
            EXPECT_EQ(m_game->obj_shared_ptr(first.get()), nullptr) << first->name();
            EXPECT_EQ(m_game->obj_shared_ptr(second.get()), nullptr) << second->name();
            EXPECT_EQ(list->pairs_left(), left - 1);
            found.push_back(title);
        }
        return found;
    }

    // The level completes in the update after its last find.
    void expect_completed()
    {
        EXPECT_EQ(m_game->tasks_list()->num_left(), 0);
        update();
        EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_completed);
    }
};

TEST_F(DemoScenesTest, EachMarkingHoldsItsFixedObjectsAndPassesTheLevelsCheck)
{
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        open(scene);
        // Repairs of ids, levels or unknown objects would be logged as expectations.
        EXPECT_EQ(level_files::expectation_lines(log_text()), "");
        EXPECT_TRUE(marking().check_marking(*m_game));
        ASSERT_EQ(marking().windows().size(), 1u);
        EXPECT_EQ(marking().windows()[0].width(), 1024);
        EXPECT_EQ(marking().windows()[0].height(), 768);
        EXPECT_EQ(marking().planes(), (std::vector<logic::IntSize>{{1024, 768}}));
        ASSERT_EQ(marking().play_params().size(), 1u);
        EXPECT_EQ(marking().play_params()[0].play_mode(), scene.mode);
        EXPECT_GT(marking().prize(), 0);
        EXPECT_EQ(marking().music(), "data/music/" + scene.name + ".txt");
        EXPECT_TRUE(std::filesystem::exists(marking().music()));

        std::set<std::int32_t> ids, levels;
        std::set<std::pair<float, float>> points;
        Points fixed;
        std::size_t free_places = 0;
        for (const logic::Place& place : marking().places()) {
            SCOPED_TRACE("place " + std::to_string(place.id()));
            EXPECT_TRUE(ids.insert(place.id()).second);
            ASSERT_EQ(place.positions().size(), 1u);
            const logic::Position& position = place.positions()[0];
            EXPECT_TRUE(levels.insert(position.level()).second);
            const std::pair<float, float> point{position.pos().x, position.pos().y};
            EXPECT_TRUE(points.insert(point).second);
            // Above the panel, which covers the screen below 648.
            EXPECT_TRUE(point.first >= 0.0f && point.first <= 1024.0f && point.second >= 0.0f && point.second < 620.0f);
            if (place.obj_name().empty())
                ++free_places;
            else
                fixed.emplace(place.obj_name(), point);
        }
        EXPECT_EQ(fixed, scene.fixed);
        EXPECT_GE(free_places, 8u);
        // Every fixed object is the level's own or the catalogue's, with its picture.
        for (const auto& [name, point] : scene.fixed) {
            const logic::ObjDataPtr obj = data().data(name);
            ASSERT_NE(obj, nullptr) << name;
            EXPECT_TRUE(std::filesystem::exists("data/gui/objects/" + obj->presentation_name())) << name;
            // No other level's decoration: the scenes' own objects are never drawn at random.
            EXPECT_FALSE(obj->randomable) << name;
        }
    }
}

TEST_F(DemoScenesTest, TheAtticIsPlayedByContoursOfItsOwnObjectsToItsEnd)
{
    open(attic);
    const logic::PlayParams& params = marking().play_params()[0];
    const auto* images = dynamic_cast<const logic::NecessaryObjectsImages*>(params.necessary_objects().get());
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->image_type(), static_cast<std::int32_t>(logic::ImageType::contour));
    const std::vector<std::string> named{"teddy.png", "kite.png",    "compass.png",
                                         "hourglass.png", "trumpet.png", "yoyo.png"};
    EXPECT_EQ(images->presentation_names(), named);
    EXPECT_EQ(images->num(), 7);
    // Each named picture is shown by the attic's own takeable object, whose icon and part the build
    // drew for the other image types.
    for (const std::string& picture : named) {
        const logic::PresentationDataPtr shown = data().presentation(picture);
        ASSERT_NE(shown, nullptr) << picture;
        EXPECT_TRUE(shown->takeable) << picture;
        const std::string file = std::filesystem::path(picture).replace_extension(".png").string();
        EXPECT_TRUE(std::filesystem::exists("data/gui/objects/Representations/Icons/" + file)) << picture;
        EXPECT_TRUE(std::filesystem::exists("data/gui/objects/Representations/Parts/" + file)) << picture;
    }

    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart(seed);
        auto* list = dynamic_cast<logic::TasksListImages*>(m_game->tasks_list().get());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->items().size(), 7u);
        std::set<std::string> pictures;
        for (const logic::ImageTaskItem& item : list->items())
            pictures.insert(item.presentation_name);
        EXPECT_EQ(pictures.size(), 7u);
        for (const std::string& picture : named)
            EXPECT_TRUE(pictures.contains(picture)) << picture;
        EXPECT_EQ(list->visible_items().size(), 3u);
        // The rocking horse always stands there and cannot be taken.
        const auto horse = obj_named("rocking_horse");
        ASSERT_NE(horse, nullptr);
        update();

        const std::vector<std::string> taken = take_task_items(3);
        EXPECT_EQ(taken.size(), 7u);
        expect_completed();
        EXPECT_NE(obj_named("rocking_horse"), nullptr);
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoScenesTest, TheKitchenIsPlayedByPairsOfItsOwnObjectsToItsEnd)
{
    open(kitchen);
    const logic::PlayParams& params = marking().play_params()[0];
    const auto* pairs = dynamic_cast<const logic::NecessaryObjectsPairs*>(params.necessary_objects().get());
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs->task_mode(), logic::SearchPairsTaskMode::titles);
    const std::vector<std::string> titles{"obj/bread", "obj/cheese", "obj/egg", "obj/jar"};
    EXPECT_EQ(pairs->title_keys(), titles);
    // Each title is shown by two takeable objects of the kitchen's own.
    for (const std::string& title : titles) {
        const std::vector<logic::ObjDataPtr> objs = data().objs_by_title(title, false, true);
        ASSERT_EQ(objs.size(), 2u) << title;
        for (const logic::ObjDataPtr& obj : objs) {
            EXPECT_TRUE(data().presentation(obj->presentation_name())->takeable) << obj->name;
            EXPECT_FALSE(obj->randomable) << obj->name;
        }
    }

    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart(seed);
        const auto* list = dynamic_cast<const logic::TasksListPairs*>(m_game->tasks_list().get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->task_mode(), logic::SearchPairsTaskMode::titles);
        // Every title, once each.
        EXPECT_EQ(std::set<std::string>(list->titles().begin(), list->titles().end()),
                  std::set<std::string>(titles.begin(), titles.end()));
        EXPECT_EQ(list->pairs_left(), 4u);
        EXPECT_NE(obj_named("teapot"), nullptr);
        update();

        const std::vector<std::string> found = take_pairs();
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), std::set<std::string>(titles.begin(), titles.end()));
        expect_completed();
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

TEST_F(DemoScenesTest, TheGardenIsPlayedByKeysToItsEnd)
{
    open(garden);
    const logic::PlayParams& params = marking().play_params()[0];
    const auto* keys = dynamic_cast<const logic::NecessaryObjectsKeys*>(params.necessary_objects().get());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->output_group(), 3);
    // The groups: title key (shown as "menu/groups/" + it), key, count.
    const std::vector<std::tuple<std::string, std::string, std::int32_t>> groups{
        {"metal", "metal", 3}, {"ceramic", "ceramic", 3}, {"leather", "leather", 2}};
    ASSERT_EQ(keys->groups().size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& [title, key, num] = groups[i];
        SCOPED_TRACE(title);
        const logic::NecessaryGroup& group = keys->groups()[i];
        EXPECT_EQ(group.title_key, title);
        EXPECT_EQ(group.keys, logic::KeysSet{key});
        EXPECT_EQ(group.num, num);
        // Exactly as many takeable randomable objects carry the key, and none carries another
        // group's: each completes one group only.
        const std::vector<logic::ObjDataPtr> objs = data().objs_with_keys(group.keys, true, true);
        EXPECT_EQ(objs.size(), static_cast<std::size_t>(num));
        for (const logic::ObjDataPtr& obj : objs) {
            EXPECT_TRUE(data().presentation(obj->presentation_name())->takeable) << obj->name;
            for (const auto& [other_title, other_key, other_num] : groups)
                EXPECT_EQ(obj->contain_keys(data(), logic::KeysSet{other_key}), other_key == key) << obj->name;
        }
    }
    // The garden's own things cannot be taken and carry no group's key, so none stands in for a
    // group's object.
    for (const char* name : {"bucket", "basket", "snail", "tulip"}) {
        const logic::ObjDataPtr obj = data().data(name);
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_FALSE(data().presentation(obj->presentation_name())->takeable) << name;
        for (const auto& [title, key, num] : groups)
            EXPECT_FALSE(obj->contain_keys(data(), logic::KeysSet{key})) << name << " " << key;
    }

    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart(seed);
        const auto* list = dynamic_cast<const logic::TasksListGroups*>(m_game->tasks_list().get());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->groups().size(), groups.size());
        for (const auto& [title, key, num] : groups) {
            const auto found = list->groups().find(title);
            ASSERT_NE(found, list->groups().end()) << title;
            EXPECT_EQ(found->second.count, num) << title;
        }
        EXPECT_EQ(m_game->tasks_list()->visible_items().size(), groups.size());
        for (const char* name : {"bucket", "basket", "snail", "tulip"})
            EXPECT_NE(obj_named(name), nullptr) << name;
        update();

        const std::vector<std::string> taken = take_task_items(4);
        ASSERT_EQ(taken.size(), 8u);
        std::map<std::string, int> by_group;
        for (const std::string& name : taken)
            for (const auto& [title, key, num] : groups)
                if (data().data(name)->contain_keys(data(), logic::KeysSet{key}))
                    ++by_group[title];
        EXPECT_EQ(by_group, (std::map<std::string, int>{{"ceramic", 3}, {"leather", 2}, {"metal", 3}}));
        expect_completed();
    }
    EXPECT_EQ(level_files::expectation_lines(log_text()), "");
}

} } // namespace
