// The demo game's first level, "parlour", loaded from the demo folder as the game loads it: the
// description, the marking the build writes beside it, the catalogue of the demo's objects, the
// tasks the level's generator draws from them, and the chest that ends the level.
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

#include "Core/ObjsDataReader.h"
#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "logic/DynamicObj.h"
#include "logic/DynamicObjData.h"
#include "logic/Game.h"
#include "logic/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/LevelFixture.h"
#include "logic/LevelMarking.h"
#include "logic/MaterialObj.h"
#include "logic/Mission.h"
#include "logic/NecessaryObjectsTitles.h"
#include "logic/ObjData.h"
#include "logic/PlayParams.h"
#include "logic/PresentationData.h"
#include "logic/TasksListTitles.h"
#include "platform/CrtRandom.h"

namespace {

namespace logic = velko::game::logic;
using Titles = std::vector<std::string>;

// As the game opens it: relative to the game's folder, any letter case.
const std::string level_name = "data/logic/levels/parlour";

// The titles the level asks for, in its order.
const Titles level_titles{"obj/cup",      "obj/spoon", "obj/apple", "obj/key",
                          "obj/umbrella", "obj/hat",   "obj/book",  "obj/glasses"};

// The level's final dynamic object and the task that names it.
const std::string chest_id = "chest";
const std::string chest_task = "task/open_chest";

constexpr float frame = 0.02f;

// The test creator, with the readers of the level's object descriptions going to the objects data
// reader, as the game screen's do: the chest's data and pictures are filed in the catalogue.
class DemoCreator : public test_world::TestGameCreator {
public:
    DemoCreator(logic::GamePacketSender& sender, velko::game::core::ObjsDataReader& reader, std::string level)
        : TestGameCreator(sender, reader.data(), std::move(level)), m_reader(reader)
    {
    }

    ReadPresentationFunc read_presentation_func() override { return m_reader.presentation_reader_func(); }
    ReadObjDataFunc read_dyn_obj_data_func() override { return m_reader.dyn_obj_data_reader_func(); }

private:
    velko::game::core::ObjsDataReader& m_reader;
};

class DemoLevelTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(SEEKSCAPE_DEMO_DIR "/" + level_name + ".dat"))
            << "the build writes the demo's markings (target demo_assets)";
        std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
        velko::app_config().clear();
        velko::app_config().load_values();  // the objects' default folders

        m_reader = std::make_unique<velko::game::core::ObjsDataReader>();
        m_reader->read_all();
        m_data = std::make_unique<logic::ObjsDataManager>(m_reader->data());
        m_creator = std::make_unique<DemoCreator>(m_sender, *m_reader, level_name);
        m_creator->set_campaign_data(&m_campaign);
        restart(1);
    }

    void TearDown() override
    {
        m_game.reset();
        m_creator.reset();
        m_data.reset();
        m_reader.reset();
        velko::app_config().clear();
        FreshLogTest::TearDown();
    }

    // A new game of the level, its draws made under the seed.
    void restart(unsigned seed)
    {
        m_game.reset();
        m_game = std::make_unique<logic::Game>();
        platform::crt_srand(seed);
        m_game->init(*m_creator);
    }

    // A screen point where the object is the first the game finds; none when others cover all of it.
    std::optional<velko::math::Vector2> point_on(const logic::MaterialObj& obj) const
    {
        if (!obj.shape())
            return std::nullopt;
        const logic::BoxF box = obj.shape()->bounds();
        for (float y = box.top + 1.0f; y < box.bottom; y += 4.0f) {
            for (float x = box.left + 1.0f; x < box.right; x += 4.0f) {
                for (const auto& hit : m_game->hash_ranger().objs_at(*m_game, {x, y})) {
                    const auto live = hit.lock();
                    if (!live)
                        continue;
                    if (live.get() == &obj)
                        return velko::math::Vector2{x, y};
                    break;
                }
            }
        }
        return std::nullopt;
    }

    // The objects of the list that complete a shown task item, in list order.
    std::vector<std::shared_ptr<logic::MaterialObj>> task_objs() const
    {
        std::vector<std::shared_ptr<logic::MaterialObj>> found;
        for (const logic::ObjPtr& obj : m_game->objs()) {
            auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (material && m_game->tasks_list()->contains(*material))
                found.push_back(std::move(material));
        }
        return found;
    }

    // Clicks at the point; the action types the click sent.
    std::vector<std::int32_t> click_at(velko::math::Vector2 point)
    {
        m_creator->clear_actions();
        m_creator->set_cursor_pos(point);
        m_game->on_click();
        return m_creator->action_types();
    }

    std::vector<std::int32_t> update()
    {
        m_creator->clear_actions();
        m_game->update(frame);
        return m_creator->action_types();
    }

    const logic::LevelMarking& marking() const { return m_game->level_marking(); }

    // The title key of what the object shows; empty when the catalogue lacks it.
    std::string title_of(const std::string& obj_name) const
    {
        const logic::ObjDataPtr obj = m_data->data(obj_name);
        const logic::PresentationDataPtr shown = obj ? m_data->presentation(obj->presentation_name()) : nullptr;
        return shown ? shown->title_key : std::string();
    }

    logic::GamePacketSender m_sender;
    test_world::TestCampaignData m_campaign;
    std::unique_ptr<velko::game::core::ObjsDataReader> m_reader;
    std::unique_ptr<logic::ObjsDataManager> m_data;
    std::unique_ptr<DemoCreator> m_creator;
    std::unique_ptr<logic::Game> m_game;
};

using Types = std::vector<std::int32_t>;

TEST_F(DemoLevelTest, PlaysItsOnlyPlayParametersByTitle)
{
    ASSERT_EQ(marking().play_params().size(), 1u);
    const logic::PlayParams& params = m_game->play_params();
    EXPECT_EQ(params.play_mode(), logic::PlayMode::by_title);
    EXPECT_EQ(params.random_filling_percentage(), 50.0f);
    EXPECT_EQ(params.not_everpresent_objects_percentage(), 50.0f);
    EXPECT_EQ(params.necessary_objects(), marking().play_params()[0].necessary_objects());

    const auto* generator = dynamic_cast<const logic::NecessaryObjectsTitles*>(params.necessary_objects().get());
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->num(), 5);
    EXPECT_EQ(generator->output_group(), 5);
    EXPECT_EQ(generator->titles(), level_titles);
    // Every title can be found: the catalogue has a takeable object showing it.
    for (const std::string& title : generator->titles()) {
        const std::vector<logic::ObjDataPtr> objs = m_data->objs_by_title(title, true, true);
        ASSERT_FALSE(objs.empty()) << title;
        for (const logic::ObjDataPtr& obj : objs)
            EXPECT_TRUE(m_data->presentation(obj->presentation_name())->takeable) << title;
    }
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
    // The chest is the only dynamic object, and the description's as it stands.
    ASSERT_EQ(marking().dyn_objs().size(), 1u);
    EXPECT_EQ(marking().dyn_objs()[0].id, chest_id);
    EXPECT_EQ(marking().dyn_objs(), marking().dyn_objs_xml());

    const std::list<logic::Place>& places = marking().places();
    EXPECT_GE(places.size(), 15u);
    std::set<std::int32_t> ids;
    // Levels are unique on the plane, the chest's states included.
    std::set<std::int32_t> levels;
    for (const logic::DynObjState& state : marking().dyn_objs()[0].states) {
        EXPECT_EQ(state.position.plane(), 0);
        EXPECT_TRUE(levels.insert(state.position.level()).second);
    }
    std::set<std::pair<float, float>> points;
    for (const logic::Place& place : places) {
        SCOPED_TRACE("place " + std::to_string(place.id()));
        EXPECT_TRUE(ids.insert(place.id()).second);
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
        EXPECT_TRUE(place.obj_name().empty());
    }
    // Some places stand where the screen shows them only after scrolling.
    EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](const auto& point) { return point.first > 1024.0f; }));
    EXPECT_GT(marking().next_place_id(), *ids.rbegin());
}

TEST_F(DemoLevelTest, GeneratesFiveTitlesShownAtOnceAtDistinctPlaces)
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
        EXPECT_EQ(list->size(), 5u);
        EXPECT_EQ(list->output_group_size(), 5u);
        EXPECT_EQ(generated.tasks_list->visible_items().size(), 5u);
        const Titles& titles = list->titles();
        EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), titles.size());
        for (const std::string& title : titles)
            EXPECT_NE(std::find(level_titles.begin(), level_titles.end(), title), level_titles.end()) << title;
        tasks.insert(titles);

        ASSERT_LE(generated.placements.size(), marking().places().size());
        std::set<std::pair<float, float>> used;
        std::set<std::string> shown_titles;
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
        }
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
    EXPECT_FALSE(desc->locked);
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

TEST_F(DemoLevelTest, PlaysToItsEndByClicksOnTheTaskObjectsAndThenOnTheChest)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart(seed);
        EXPECT_EQ(update(), Types{});
        const auto chest = m_game->find_dyn_obj(chest_id).lock();
        ASSERT_NE(chest, nullptr);
        const std::optional<velko::math::Vector2> on_chest = point_on(*chest);
        ASSERT_TRUE(on_chest.has_value()) << "something covers the whole chest";

        // Shut while the task is not done: a click on it is a bad click.
        EXPECT_EQ(click_at(*on_chest), Types{23});
        EXPECT_EQ(chest->status().index, 0);

        int takes = 0;
        for (auto objs = task_objs(); !objs.empty() && takes < 10; objs = task_objs(), ++takes) {
            const std::shared_ptr<logic::MaterialObj> obj = objs.front();
            SCOPED_TRACE("take of " + obj->name());
            const std::optional<velko::math::Vector2> point = point_on(*obj);
            ASSERT_TRUE(point.has_value()) << "something covers the whole object";
            EXPECT_EQ(click_at(*point), (Types{8, 9, 33}));
            const bool last = objs.size() == 1;
            // The update after the last take enables the chest, and the level goes on.
            EXPECT_EQ(update(), last ? Types{14} : Types{});
            EXPECT_EQ(chest->status().enable, last);
            EXPECT_EQ(m_game->mission()->state(), logic::Mission::state_playing);
        }
        EXPECT_EQ(takes, 5);
        EXPECT_EQ(m_game->tasks_list()->num_left(), 0);

        // The click starts the chest's movement; it is open once the movement ended, which
        // completes the level in the same update.
        EXPECT_EQ(click_at(*on_chest), Types{});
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

        // It stays open.
        EXPECT_EQ(update(), Types{});
        // A bad click (the third in a short time, so a foul may follow); the chest does not move.
        const Types last_click = click_at(*on_chest);
        ASSERT_FALSE(last_click.empty());
        EXPECT_EQ(last_click.front(), 23);
        EXPECT_EQ(std::count(last_click.begin(), last_click.end(), 12), 0);
        EXPECT_EQ(chest->status().index, 1);
    }
}

} // namespace
