// The demo game's first level, "parlour", loaded from the demo folder as the game loads it: the
// description, the marking the build writes beside it, the catalogue of the demo's objects, and the
// tasks the level's generator draws from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Core/ObjsDataReader.h"
#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "logic/Game.h"
#include "logic/GameTestWorld.h"
#include "logic/LevelFixture.h"
#include "logic/LevelMarking.h"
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

        velko::game::core::ObjsDataReader reader;
        reader.read_all();
        m_data = std::make_unique<logic::ObjsDataManager>(reader.data());
        m_creator = std::make_unique<test_world::TestGameCreator>(m_sender, *m_data, level_name);
        m_creator->set_campaign_data(&m_campaign);
        m_game = std::make_unique<logic::Game>();
        m_game->init(*m_creator);
    }

    void TearDown() override
    {
        m_game.reset();
        m_creator.reset();
        m_data.reset();
        velko::app_config().clear();
        FreshLogTest::TearDown();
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
    std::unique_ptr<logic::ObjsDataManager> m_data;
    std::unique_ptr<test_world::TestGameCreator> m_creator;
    std::unique_ptr<logic::Game> m_game;
};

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
    EXPECT_TRUE(marking().dyn_objs().empty());
    EXPECT_EQ(marking().dyn_objs(), marking().dyn_objs_xml());

    const std::list<logic::Place>& places = marking().places();
    EXPECT_GE(places.size(), 15u);
    std::set<std::int32_t> ids;
    std::set<std::int32_t> levels;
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

} // namespace
