/*
 * Tests of Game's life cycle and play. A TestGameCreator hands init the level file, the campaign
 * data, the packet sender, the readers and the callbacks, and it records every action and every
 * announced object for the checks. The tests cover the counters of a new game, the choice of play
 * parameters, reset_state, nested pauses and the tip counters. They also cover the object list,
 * whose erasures wait for the next update, and lookup of dynamic objects by id and by position.
 * LevelPlayTest adds a level whose taken task objects drive the tasks list and then enable the
 * final door. Tip prices run in child processes because their table is built once.
 */
#include "logic/game/Game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Encoding.h"
#include "base/FreshLogTest.h"
#include "logic/objects/DynamicObj.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/LevelFixture.h"
#include "logic/level/LevelMarking.h"
#include "logic/objects/MaterialObj.h"
#include "logic/game/Mission.h"
#include "logic/level/Place.h"
#include "logic/level/Planes.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListTitles.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::Game;
using logic::Mission;
using test_world::configure_settings;
using test_world::RefusingGameCreator;
using test_world::TestGameCreator;

// Two by_title sets told apart by their filling percentage and necessary action, one window, one
// plane; dyn_objs is spliced in as it stands.
std::string level_text(const std::string& dyn_objs = "")
{
    // Two play-parameter sets, distinguishable by their filling percentage (10 or 20) and their
    // necessary action (door or chest), so the init test can tell which set was chosen. The single
    // plane is 1400 wide against a 1024 window.
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
           "<root><level prize=\"30\">\n"
           "<play_params0 play_mode=\"by_title\" random_filling_percentage=\"10\""
           " not_everpresent_objects_percentage=\"100\">"
           "<necessary_objects num=\"2\" output_group=\"2\" obj0=\"menu/objs/apple\"/>"
           "<necessary_action title_key=\"menu/open\" dyn_obj_id=\"door\"/></play_params0>\n"
           "<play_params1 play_mode=\"by_title\" random_filling_percentage=\"20\""
           " not_everpresent_objects_percentage=\"100\">"
           "<necessary_objects num=\"2\" output_group=\"2\" obj0=\"menu/objs/book\"/>"
           "<necessary_action title_key=\"menu/open\" dyn_obj_id=\"chest\"/></play_params1>\n"
           "<window0 position=\"0;0\" dimensions=\"1024;768\"/>\n"
           "<plane0 dimensions=\"1400;768\"/>\n" +
           dyn_objs +
           "<results-default result_default=\"5\" result_default_delta=\"1\"/>\n"
           "</level></root>\n";
}

class GameTest : public test_support::FreshLogTest {
protected:
    // Writes the forest level and builds a game that is not initialised. Tests that need a started
    // level call init themselves.
    void SetUp() override
    {
        FreshLogTest::SetUp();
        configure_settings({});
        m_level = work_path("levels/forest");
        m_data = test_world::read_catalogue(m_level);
        test_world::write_level(m_level, level_text());
        m_creator = std::make_unique<TestGameCreator>(m_sender, m_data, m_level);
        m_creator->set_campaign_data(&m_campaign);
        m_game = std::make_unique<Game>();
    }

    // The game goes before the creator it was initialised with. The settings are cleared so that
    // values configured by one test do not reach the next.
    void TearDown() override
    {
        m_game.reset();
        m_creator.reset();
        configure_settings({});
        FreshLogTest::TearDown();
    }

    // The "EXPECT: ..." lines logged since the test began.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }

    Game& game() { return *m_game; }
    TestGameCreator& creator() { return *m_creator; }

    std::string m_level;
    logic::GamePacketSender m_sender;
    logic::ObjsDataManager m_data;
    test_world::TestCampaignData m_campaign;
    std::unique_ptr<TestGameCreator> m_creator;
    std::unique_ptr<Game> m_game;
};

// A game that has never been initialised reports its defaults without logging anything.
TEST_F(GameTest, ANewGameIsEmptyAndNotStarted)
{
    EXPECT_FALSE(game().started());
    EXPECT_FALSE(game().is_paused());
    EXPECT_EQ(game().level_time(), 0.0f);
    EXPECT_TRUE(std::isinf(game().time_bound()) && game().time_bound() > 0);
    EXPECT_FALSE(game().lose_life_pending());
    EXPECT_EQ(game().lives(), 3);
    EXPECT_EQ(game().second_mark_value(), 0);
    EXPECT_FALSE(game().mission());
    EXPECT_FALSE(game().tasks_list());
    EXPECT_EQ(game().editor_mode(), 0);
    EXPECT_EQ(game().tip_progress(), 1.0f);
    EXPECT_EQ(game().tips_used(), 0);
    EXPECT_EQ(game().click_error(), 0.0f);
    EXPECT_EQ(game().cursor_kind(), 0);
    EXPECT_TRUE(game().objs().empty());
    EXPECT_TRUE(game().windows().empty());
    EXPECT_TRUE(game().planes().empty());
    EXPECT_EQ(expectations(), "");

    // Without campaign data, each of the two calls logs one "EXPECT: m_campaign_data" line, and
    // tries_left falls back to 0.
    EXPECT_EQ(game().campaign_data(), nullptr);
    EXPECT_EQ(game().tries_left(), 0);
    EXPECT_EQ(expectations(), "EXPECT: m_campaign_data\nEXPECT: m_campaign_data\n");
    // No action callback exists before init, so sending throws from the empty std::function.
    EXPECT_THROW(game().send_action(logic::GameAction(logic::action_tip_used)), std::bad_function_call);
}

// The life count is read from the configuration when the game is built.
TEST_F(GameTest, LivesComeFromTheConfiguration)
{
    configure_settings({{"game/@num_lifes", "5"}});
    Game configured;
    EXPECT_EQ(configured.lives(), 5);
    configured.set_lives(1);
    // reset_state returns lives to the configured 5, not to 1 and not to the default 3.
    configured.reset_state();
    EXPECT_EQ(configured.lives(), 5);
}

TEST_F(GameTest, InitOfANewLevelLoadsItChoosesPlayParamsAndStarts)
{
    std::set<std::size_t> chosen;
    // Each seed is tried twice. The first time the test draws crt_rand() % 2 to learn which set
    // should be chosen. It then reseeds so that init's draw starts from the same point.
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        const auto expected = static_cast<std::size_t>(platform::crt_rand() % 2);
        chosen.insert(expected);

        Game fresh;
        platform::crt_srand(seed);
        creator().clear_actions();
        // A separate Game per seed. The creator's actions are cleared so that action_types shows
        // only this init.
        fresh.init(creator());

        EXPECT_TRUE(fresh.started());
        EXPECT_EQ(fresh.level_marking().fname(), m_level);
        ASSERT_EQ(fresh.level_marking().play_params().size(), 2u);
        EXPECT_EQ(fresh.level_marking().windows().size(), 1u);
        EXPECT_EQ(fresh.level_marking().prize(), 30);

        const logic::PlayParams& source = fresh.level_marking().play_params()[expected];
        EXPECT_EQ(fresh.play_params().random_filling_percentage(), source.random_filling_percentage());
        EXPECT_EQ(fresh.play_params().necessary_action(), source.necessary_action());
        // A copy: it shares the generator with the level's set.
        EXPECT_EQ(fresh.play_params().necessary_objects(), source.necessary_objects());

        ASSERT_TRUE(fresh.mission());
        EXPECT_EQ(fresh.mission()->game(), &fresh);
        EXPECT_EQ(fresh.mission()->state(), Mission::state_playing);
        EXPECT_EQ(fresh.campaign_data(), &m_campaign);
        EXPECT_EQ(fresh.objs_data_manager().shared_contents(), m_data.shared_contents());
        EXPECT_EQ(fresh.tip_progress(), 1.0f);
        // The tasks list's sender, the level's objects, then the game's own sender.
        EXPECT_EQ(creator().action_types(),
                  (std::vector<std::int32_t>{logic::action_get_packet_sender, logic::action_level_objs_created,
                                             logic::action_get_packet_sender}));
    }
    // Seeds 1 to 6 must hit both sets, otherwise the loop would only ever check one index. There
    // is one mission per init, six in all.
    EXPECT_EQ(chosen, (std::set<std::size_t>{0, 1}));
    EXPECT_EQ(creator().missions_made(), 6);
    EXPECT_EQ(expectations(), "");
}

// Proves that reset_state plus a new level name drops the forest's two sets. The cave's single
// set, with filling 50 and prize 100, is used whatever the seed.
TEST_F(GameTest, TheNextLevelPlaysOnlyItsOwnPlayParams)
{
    game().init(creator());
    ASSERT_EQ(game().level_marking().play_params().size(), 2u);

    const std::string cave = work_path("levels/cave");
    test_world::write_level(cave, test_world::simple_level_xml());
    creator().set_level_name(cave);
    game().reset_state();
    for (const std::uint32_t seed : {1u, 2u}) {
        platform::crt_srand(seed);
        game().init(creator());
        EXPECT_EQ(game().level_marking().fname(), cave);
        EXPECT_EQ(game().level_marking().play_params().size(), 1u);
        EXPECT_EQ(game().play_params().random_filling_percentage(), 50.0f);
        EXPECT_EQ(game().level_marking().prize(), 100);
    }
}

TEST_F(GameTest, TheTriesLeftAreTheFoulsLeft)
{
    game().init(creator());
    // Fouls above INT32_MAX clamp to the largest int32 instead of wrapping. For example 0xFFFFFFFF
    // gives 2147483647, while 0x7FFFFFFF passes through unchanged.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {0, 0}, {2, 2}, {0x7FFFFFFFu, 0x7FFFFFFF}, {0xFFFFFFFFu, std::numeric_limits<std::int32_t>::max()}};
    for (const auto& [fouls, tries] : cases) {
        m_campaign.fouls = fouls;
        EXPECT_EQ(game().tries_left(), tries) << fouls;
    }
    // One query per case, each passing 0 as the first argument to the campaign data.
    EXPECT_EQ(m_campaign.first_args, std::vector<std::int32_t>(std::size(cases), 0));
}

TEST_F(GameTest, InitWithoutAPacketSenderLogsAndStillStarts)
{
    // The creator answers no sender, so nothing can subscribe.
    creator().set_answer_sender(false);
    game().init(creator());
    EXPECT_TRUE(game().started());
    // The tasks list asks first, and cannot subscribe either.
    EXPECT_EQ(expectations(),
              "EXPECT: data->game_packet_sender\nEXPECT: m_sender\nEXPECT: data->game_packet_sender\n");
    EXPECT_EQ(m_sender.handler_count(logic::action_sender_destroyed), 0u);
    EXPECT_EQ(m_sender.handler_count(logic::action_reapply_dyn_obj_states), 0u);
}

// A connected client listens for the sender's end: the game's and its tasks list's. Only the game
// listens to action_reapply_dyn_obj_states.
TEST_F(GameTest, InitConnectsToThePacketSenderOnce)
{
    // Counts the handlers of action_sender_destroyed: one for the game and one for its tasks list.
    const auto listening = [&] { return m_sender.handler_count(logic::action_sender_destroyed); };
    game().init(creator());
    EXPECT_EQ(listening(), 2u);
    EXPECT_EQ(m_sender.handler_count(logic::action_reapply_dyn_obj_states), 1u);

    // The next level replaces the connections.
    game().reset_state();
    // A second init after reset_state replaces the handlers instead of adding to them. It stays at
    // 2 and 1, not 4 and 2.
    game().init(creator());
    EXPECT_EQ(listening(), 2u);
    EXPECT_EQ(m_sender.handler_count(logic::action_reapply_dyn_obj_states), 1u);

    // Without an answer the earlier connection is not kept either.
    game().reset_state();
    creator().set_answer_sender(false);
    game().init(creator());
    // A failed sender request also removes the handlers of the previous level.
    EXPECT_EQ(listening(), 0u);

    creator().set_answer_sender(true);
    game().init(creator());
    // Destroying the game takes its handlers off the sender. No handler may outlive the object it
    // calls.
    m_game.reset();
    EXPECT_EQ(listening(), 0u);
}

TEST_F(GameTest, InitOfAMissingLevelThrowsBeforeAnythingStarts)
{
    const std::string missing = work_path("levels/nowhere");
    creator().set_level_name(missing);
    // The message names the .xml file built from the level name.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { game().init(creator()); }),
              "Could not open: " + missing + ".xml");
    EXPECT_FALSE(game().started());
    EXPECT_FALSE(game().mission());
    // Nothing was made: no mission asked for and no action sent.
    EXPECT_EQ(creator().missions_made(), 0);
    EXPECT_TRUE(creator().action_types().empty());

    // Nor does the level before it run on when the next one cannot load.
    creator().set_level_name(m_level);
    game().init(creator());
    ASSERT_TRUE(game().started());
    creator().set_level_name(missing);
    // A started level hit by a failing init is no longer started, and update no longer advances
    // its time.
    EXPECT_THROW(game().init(creator()), std::runtime_error);
    EXPECT_FALSE(game().started());
    const float before = game().level_time();
    game().update(1.0f);
    EXPECT_EQ(game().level_time(), before);
}

TEST_F(GameTest, InitPassesTheLevelReadersThroughTheCreator)
{
    // One dynamic object with a single state whose presentation is door_closed.png.
    test_world::write_level(m_level, level_text("<dyn_obj0 id=\"door\"><name value=\"door\"/>"
                                                "<state0 plane_index=\"0\" position=\"10;20\" level=\"0\">"
                                                "<presentation file_name=\"door_closed.png\"/></state0>"
                                                "</dyn_obj0>\n"));
    // Every dyn_obj data request answers "door". That answer then becomes the first argument of
    // the presentation request.
    creator().set_dyn_obj_data_answer([](const std::string&, const std::string&) { return std::string("door"); });
    creator().set_image_params("door_closed.png", {64, 32, 0.5f, 1});
    game().init(creator());

    const std::string file = m_level + ".xml";
    using Call = TestGameCreator::ReaderCall;
    // Each reader receives the level file and the node path of what it reads. The data reader gets
    // an empty first argument, and the presentation reader gets the data name.
    EXPECT_EQ(creator().dyn_obj_data_calls(), (std::vector<Call>{{"", file, "level/dyn_obj0"}}));
    EXPECT_EQ(creator().presentation_calls(), (std::vector<Call>{{"door", file, "level/dyn_obj0/state0/presentation"}}));
    EXPECT_EQ(creator().image_params_calls(), std::vector<std::string>{"door_closed.png"});
    ASSERT_EQ(game().level_marking().dyn_objs_xml().size(), 1u);
    EXPECT_EQ(game().level_marking().dyn_objs_xml()[0].name, "door");
}

// The settings give 4 lives, so the restored count can be told apart from the default 3.
TEST_F(GameTest, ResetStateRestoresTheCountersAndDropsTheMissionAndThreeCallbacks)
{
    configure_settings({{"game/@num_lifes", "4"}});
    Game& g = game();
    g.init(creator());
    const std::weak_ptr<Mission> mission = g.mission();
    ASSERT_FALSE(mission.expired());
    const float filling = g.play_params().random_filling_percentage();

    g.set_lives(9);
    g.set_second_mark_value(6);
    // Progress goes from 1.0 to 0.25 here, and reset_state must bring it back to 1.0.
    g.add_tip_progress(-0.75f);
    g.set_cursor_kind(7);
    g.set_editor_mode(1);
    // The pause is set before the reset, to show below that reset_state leaves it alone.
    g.pause();

    g.reset_state();
    EXPECT_FALSE(g.started());
    EXPECT_EQ(g.lives(), 4);
    EXPECT_EQ(g.second_mark_value(), 0);
    EXPECT_TRUE(mission.expired());
    EXPECT_EQ(g.tip_progress(), 1.0f);
    EXPECT_EQ(g.tips_used(), 0);
    EXPECT_EQ(g.cursor_kind(), 0);
    EXPECT_EQ(g.level_time(), 0.0f);
    EXPECT_TRUE(std::isinf(g.time_bound()));
    EXPECT_FALSE(g.lose_life_pending());
    EXPECT_EQ(g.click_error(), 0.0f);

    // Nothing else changes.
    EXPECT_EQ(g.editor_mode(), 1);
    EXPECT_TRUE(g.is_paused());
    EXPECT_EQ(g.campaign_data(), &m_campaign);
    EXPECT_EQ(g.play_params().random_filling_percentage(), filling);
    EXPECT_EQ(g.level_marking().fname(), m_level);

    // The action and object-added callbacks are gone; the cursor, the readers and the image
    // parameters stay.
    EXPECT_THROW(g.send_action(logic::GameAction(logic::action_tip_used)), std::bad_function_call);
    EXPECT_THROW(g.add_obj(std::make_shared<test_world::TestObj>("apple", "apple.png")), std::bad_function_call);
    // The cursor position is still read through the creator after the reset.
    creator().set_cursor_pos({4, 5});
    EXPECT_EQ(g.cursor_pos().x, 4.0f);
    g.image_params("any.png");
    g.read_dyn_obj_data("a.xml", "node");
    // Each forwarded call reached the creator exactly once.
    EXPECT_EQ(creator().image_params_calls(), std::vector<std::string>{"any.png"});
    EXPECT_EQ(creator().dyn_obj_data_calls().size(), 1u);

    // The next level starts from there.
    g.init(creator());
    EXPECT_TRUE(g.started());
    EXPECT_TRUE(g.mission());
}

// Pauses are counted: two pauses need two resumes.
TEST_F(GameTest, PausesNest)
{
    game().pause();
    game().pause();
    game().resume();
    EXPECT_TRUE(game().is_paused());
    game().resume();
    EXPECT_FALSE(game().is_paused());
}

// 1.0 - 1.5 = -0.5 is kept, and -0.5 + 0.25 = -0.25. Adding 5.0 would give 4.75, which is capped
// at 1.0.
TEST_F(GameTest, TipProgressIsClampedFromAboveOnly)
{
    Game& g = game();
    g.add_tip_progress(-1.5f);
    EXPECT_EQ(g.tip_progress(), -0.5f);
    g.add_tip_progress(0.25f);
    EXPECT_EQ(g.tip_progress(), -0.25f);
    g.add_tip_progress(5.0f);
    EXPECT_EQ(g.tip_progress(), 1.0f);
}

TEST_F(GameTest, TheCallbackAccessorsForwardToTheCreator)
{
    // Distinct pivot values, so a swapped width and height or a swapped pivot would show.
    creator().set_image_params("lamp.png", {100, 50, 0.25f, 0.75f});
    creator().set_presentation_answer("lamp_on.png");
    creator().set_dyn_obj_data_answer(
        [](const std::string& file, const std::string& node) { return file + "|" + node; });
    creator().set_cursor_pos({12.5f, -3});
    game().init(creator());

    const logic::ImageParams image = game().image_params("lamp.png");
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 50);
    EXPECT_EQ(image.pivot_x, 0.25f);
    EXPECT_EQ(image.pivot_y, 0.75f);
    // A file without set parameters gets the creator's default, width 0. The call is still
    // recorded.
    EXPECT_EQ(game().image_params("other.png").width, 0);
    EXPECT_EQ(creator().image_params_calls(), (std::vector<std::string>{"lamp.png", "other.png"}));

    EXPECT_EQ(game().read_presentation("lamp", "x.xml", "a/b"), "lamp_on.png");
    EXPECT_EQ(creator().presentation_calls(), (std::vector<TestGameCreator::ReaderCall>{{"lamp", "x.xml", "a/b"}}));
    EXPECT_EQ(game().read_dyn_obj_data("y.xml", "c"), "y.xml|c");

    const velko::math::Vector2 cursor = game().cursor_pos();
    EXPECT_EQ(cursor.x, 12.5f);
    EXPECT_EQ(cursor.y, -3.0f);
}

TEST_F(GameTest, ImageParamsWithoutTheCallbackLogsThenThrows)
{
    // With the function removed, the game logs "EXPECT: m_image_params_func" and then throws from
    // the empty std::function.
    creator().drop_image_params_func();
    game().init(creator());
    EXPECT_THROW(game().image_params("lamp.png"), std::bad_function_call);
    EXPECT_EQ(expectations(), "EXPECT: m_image_params_func\n");
}

TEST_F(GameTest, DynamicObjectsAreFoundByIdAndByIndex)
{
    game().init(creator());
    // The bonuses of a level without bonus parameters leave at the first step.
    game().update(0.0f);
    ASSERT_TRUE(game().objs().empty());
    // The creator's count before appending; each append must add exactly one.
    const std::size_t announced = creator().added().size();
    const auto door = std::make_shared<test_world::TestDynamicObj>("door", "door", "door.png");
    const auto apple = std::make_shared<test_world::TestObj>("apple", "apple.png");
    const auto chest = std::make_shared<test_world::TestDynamicObj>("chest", "chest", "chest.png");
    const auto second_door = std::make_shared<test_world::TestDynamicObj>("door", "door2", "door.png");
    // Three dynamic objects and one plain object, in this order. The second door has the id door2.
    for (const logic::ObjPtr& obj : std::vector<logic::ObjPtr>{door, apple, chest, second_door})
        game().append_obj(obj);

    ASSERT_EQ(game().objs().size(), 4u);
    EXPECT_EQ(creator().added().size(), announced + 4);
    // Announcements follow the append order, so the apple is the second one.
    EXPECT_EQ(creator().added()[announced + 1].lock(), apple);
    EXPECT_EQ(chest->game(), &game());

    // Lookup is by exact id and only among dynamic objects. "Door" and the plain apple find
    // nothing.
    EXPECT_EQ(game().find_dyn_obj("door").lock(), door);
    EXPECT_EQ(game().find_dyn_obj("chest").lock(), chest);
    EXPECT_TRUE(game().find_dyn_obj("Door").expired());
    EXPECT_TRUE(game().find_dyn_obj("apple").expired());

    // Positions count dynamic objects only: the apple is skipped, so index 2 is the second door
    // and index 3 is past the end.
    EXPECT_EQ(game().nth_dyn_obj(0).lock(), door);
    EXPECT_EQ(game().nth_dyn_obj(1).lock(), chest);
    EXPECT_EQ(game().nth_dyn_obj(2).lock(), second_door);
    EXPECT_TRUE(game().nth_dyn_obj(3).expired());

    // A null object joins nothing.
    game().append_obj(nullptr);
    EXPECT_EQ(game().objs().size(), 4u);
    EXPECT_EQ(expectations(), "EXPECT: obj\n");
}

TEST_F(GameTest, EditorModeIsStored)
{
    game().init(creator());
    game().set_editor_mode(2);
    EXPECT_EQ(game().editor_mode(), 2);
    game().set_editor_mode(0);
    EXPECT_EQ(game().editor_mode(), 0);
}

// The editor mode set before init is kept, and init builds the level in it: no task is drawn.
TEST_F(GameTest, EditorModeSetBeforeInitBuildsTheLevelWithoutATask)
{
    // No action is sent by setting the mode.
    game().set_editor_mode(1);
    EXPECT_TRUE(creator().actions().empty());
    game().init(creator());
    EXPECT_TRUE(game().started());
    EXPECT_EQ(game().editor_mode(), 1);
    EXPECT_FALSE(game().tasks_list());
    const std::vector<std::int32_t> actions = creator().action_types();
    ASSERT_FALSE(actions.empty());
    // In editor mode no tasks list asks for the sender, so the first action is the creation of the
    // level's objects.
    EXPECT_EQ(actions.front(), logic::action_level_objs_created);
    EXPECT_EQ(expectations(), "");
}

TEST_F(GameTest, UpdateDoesNothingBeforeInitOrWhilePaused)
{
    // Before init, update neither advances the time nor resets the cursor kind.
    game().set_cursor_kind(4);
    game().update(1.0f);
    EXPECT_EQ(game().level_time(), 0.0f);
    EXPECT_EQ(game().cursor_kind(), 4);

    game().init(creator());
    game().set_cursor_kind(4);
    // Two pauses and one resume leave the game paused, so this update does nothing.
    game().pause();
    game().pause();
    game().resume();
    game().update(1.0f);
    EXPECT_EQ(game().level_time(), 0.0f);
    EXPECT_EQ(game().cursor_kind(), 4);

    game().resume();
    game().update(0.5f);
    game().update(0.25f);
    // Only the updates after the last resume count: 0.5 + 0.25 = 0.75. Update also resets the
    // cursor kind to 0.
    EXPECT_EQ(game().level_time(), 0.75f);
    EXPECT_EQ(game().cursor_kind(), 0);
}

// Records its detachments, so that a test sees how often and in which order objects left.
class DetachLog {
public:
    std::vector<std::string> entries;
};

// A rule object that adds its tag on detach.
class CountingRuleObj : public test_world::TestRuleObj {
public:
    CountingRuleObj(std::string tag, DetachLog& log) : m_tag(std::move(tag)), m_log(log) {}
    void on_detached() override { m_log.entries.push_back(m_tag); }

private:
    std::string m_tag;
    DetachLog& m_log;
};

// A plain object that adds its name on detach.
class CountingObj : public test_world::TestObj {
public:
    CountingObj(const std::string& name, DetachLog& log) : TestObj(name, name + ".png"), m_log(log) {}
    void on_detached() override { m_log.entries.push_back(name()); }

private:
    DetachLog& m_log;
};

TEST_F(GameTest, PendingObjectsLeaveOnceAndInListOrder)
{
    game().init(creator());
    game().update(0.0f);
    DetachLog log;
    // One block holds the three, so their addresses ascend from first to third; they are listed
    // the other way round, so that address order and list order differ.
    auto block = std::make_shared<std::vector<CountingRuleObj>>();
    // Room for all three is reserved before emplacing, so no emplacement reallocates.
    block->reserve(3);
    for (const char* tag : {"first", "second", "third"})
        block->emplace_back(tag, log);
    // Aliasing constructors: each pointer shares ownership of the whole block while pointing at
    // one element.
    const std::shared_ptr<CountingRuleObj> first(block, &(*block)[0]);
    const std::shared_ptr<CountingRuleObj> second(block, &(*block)[1]);
    const std::shared_ptr<CountingRuleObj> third(block, &(*block)[2]);
    for (const logic::ObjPtr& obj : std::vector<logic::ObjPtr>{third, second, first})
        game().append_obj(obj);
    const std::size_t before = game().objs().size();

    // Erased against the list order, one of them twice.
    game().erase_obj(first.get());
    game().erase_obj(third.get());
    game().erase_obj(first.get());
    game().erase_obj(nullptr);
    EXPECT_EQ(game().objs().size(), before);
    // A marked object can still be reached until the update removes it.
    EXPECT_EQ(game().obj_shared_ptr(first.get()), first);

    game().update(0.1f);
    // Removal follows the list order (third, second, first), not the erase order or the address
    // order. Second was never erased.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"third", "first"}));
    EXPECT_EQ(game().objs().size(), before - 2);
    EXPECT_FALSE(game().obj_shared_ptr(first.get()));
    EXPECT_FALSE(game().obj_shared_ptr(third.get()));
    EXPECT_EQ(game().obj_shared_ptr(second.get()), second);
    // A detached object no longer refers to the game; the kept one still does.
    EXPECT_EQ(first->game(), nullptr);
    EXPECT_EQ(second->game(), &game());
    EXPECT_FALSE(game().obj_shared_ptr(nullptr));

    // Nothing pending: the next step removes nothing.
    game().update(0.1f);
    EXPECT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(game().objs().size(), before - 2);
}

TEST_F(GameTest, AnObjectErasedThenTakenInOneStepLeavesOnce)
{
    game().init(creator());
    game().update(0.0f);
    DetachLog log;
    // Any object that is erased and also taken must be detached only once.
    const auto dagger = std::make_shared<CountingObj>("dagger", log);
    game().append_obj(dagger);
    const std::size_t before = game().objs().size();

    // Erase and take in one step both mark the dagger for removal.
    game().erase_obj(dagger.get());
    game().take_obj(*dagger);
    game().update(0.1f);
    EXPECT_EQ(log.entries, std::vector<std::string>{"dagger"});
    EXPECT_EQ(game().objs().size(), before - 1);
    EXPECT_FALSE(game().obj_shared_ptr(dagger.get()));
}

// Announced fine, but its attach fails once the game is set.
class FailingAttachObj : public test_world::TestObj {
public:
    using TestObj::TestObj;
    void on_attached() override
    {
        TestObj::on_attached();
        throw std::runtime_error("no shape for " + name());
    }
};

// Raw pointers, so the list can be compared by identity and order before and after a failed
// append.
std::vector<const logic::Obj*> listed(const Game& game)
{
    std::vector<const logic::Obj*> entries;
    for (const logic::ObjPtr& obj : game.objs())
        entries.push_back(obj.get());
    return entries;
}

TEST_F(GameTest, AnObjectThatFailsToJoinLeavesTheListAsItWas)
{
    struct Case {
        const char* what;
        // When false, the creator refuses the vase's image instead of the attach failing.
        bool attach_fails;  // otherwise the screen refuses it
        const char* error;
    };
    const Case cases[] = {
        {"the screen refuses it", false, "cannot load vase.png"},
        {"its attach fails", true, "no shape for vase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game and a RefusingGameCreator for each case. The creator is moved into m_creator
        // so that TearDown destroys it, and the reference keeps access.
        m_game = std::make_unique<Game>();
        auto refusing = std::make_unique<RefusingGameCreator>(m_sender, m_data, m_level);
        refusing->set_campaign_data(&m_campaign);
        RefusingGameCreator& screen = *refusing;
        m_creator = std::move(refusing);
        game().init(screen);
        game().append_obj(std::make_shared<test_world::TestObj>("apple", "apple.png"));
        const std::vector<const logic::Obj*> before = listed(game());
        // Taken after the apple, so only the vase's announcement is counted below.
        const std::size_t announced = screen.added().size();

        // Only the refusal case names the vase; the attach-failure case refuses nothing.
        screen.refuse(c.attach_fails ? "" : "vase");
        const logic::ObjPtr vase = c.attach_fails ? std::make_shared<FailingAttachObj>("vase", "vase.png")
                                                  : std::make_shared<test_world::TestObj>("vase", "vase.png");
        try {
            game().append_obj(vase);
            ADD_FAILURE() << "the error did not come through";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        // The failed append leaves the list exactly as it was, entry for entry.
        EXPECT_EQ(listed(game()), before);
        EXPECT_EQ(vase->game(), nullptr);
        // The game kept no reference to the vase; the test's own is the only one.
        EXPECT_EQ(vase.use_count(), 1);
        // What the screen took in, it is told to forget again.
        EXPECT_EQ(screen.added().size(), announced + (c.attach_fails ? 1 : 0));
        EXPECT_EQ(screen.removed(), c.attach_fails ? std::vector<const logic::Obj*>{vase.get()}
                                                   : std::vector<const logic::Obj*>{});

        // The game goes on taking objects.
        screen.refuse("");
        const auto cup = std::make_shared<test_world::TestObj>("cup", "cup.png");
        game().append_obj(cup);
        // A failure does not block later appends: the cup goes to the end and is attached.
        EXPECT_EQ(game().objs().back(), cup);
        EXPECT_EQ(game().objs().size(), before.size() + 1);
        EXPECT_EQ(cup->game(), &game());
        game().update(0.1f);
        // The update finds no leftover reference to the vase either.
        EXPECT_EQ(vase.use_count(), 1);
    }
}

// The price table is built once per process, so each case runs in a fresh process of its own
// (re-executed, not forked, so that nothing built in this one is inherited).
void expect_tip_costs_in_own_process(const std::vector<std::pair<std::string, float>>& skin_values,
                                     const std::vector<std::pair<std::int32_t, std::int32_t>>& expected)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [&] {
        auto skin = std::make_shared<test_support::SkinDouble>();
        for (const auto& [name, value] : skin_values)
            skin->set_value("menu/game/tips/buy", name, value);
        // Installed before this process's first tip_cost call, so the table is built from these
        // prices.
        logic::install_common_skin(skin);
        int failures = 0;
        for (const auto& [n, cost] : expected) {
            const std::int32_t got = logic::tip_cost(n);
            if (got != cost) {
                std::fprintf(stderr, "tip_cost(%d) = %d, expected %d\n", n, got, cost);
                ++failures;
            }
        }
        // A fresh game has used no tip: the first price.
        Game fresh;
        // With no tip used, Game::tip_cost must equal the first expected price.
        if (fresh.tip_cost() != expected.front().second) {
            std::fprintf(stderr, "Game::tip_cost() = %d\n", fresh.tip_cost());
            ++failures;
        }
        // Never rebuilt: other skin values change nothing.
        auto other = std::make_shared<test_support::SkinDouble>();
        other->set_value("menu/game/tips/buy", "cost0", 99);
        logic::install_common_skin(other);
        for (const auto& [n, cost] : expected) {
            if (logic::tip_cost(n) != cost) {
                std::fprintf(stderr, "rebuilt: tip_cost(%d) = %d\n", n, logic::tip_cost(n));
                ++failures;
            }
        }
        // The skin is uninstalled before exiting, so the child ends with no skin installed.
        logic::uninstall_skins();
        // The exit code carries the verdict to EXPECT_EXIT. The stderr lines only explain a
        // failure, because the empty pattern matches any output.
        std::exit(failures == 0 ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(GameTest, TipCostFollowsTheSkinsPricesAndKeepsTheLast)
{
    // With cost0 = 10, cost1 = 20.9 and no cost2, the expected table is 10 and 20: prices are
    // truncated and reading stops at the gap, so cost3 is ignored. Any count past the end costs
    // the last price, 20, and -1 gets the first, 10.
    expect_tip_costs_in_own_process({{"cost0", 10.0f}, {"cost1", 20.9f}, {"cost3", 40.0f}},
                                    {{0, 10}, {1, 20}, {2, 20}, {5, 20}, {-1, 10}});
}

TEST_F(GameTest, TipCostWithoutPricesIsZero)
{
    // Without cost0 the table stays empty, and every count costs 0, even where cost1 is given.
    expect_tip_costs_in_own_process({{"cost1", 20.0f}}, {{0, 0}, {1, 0}, {7, 0}});
}

// ---- A level with task objects and a final dynamic object -------------------------------------

using test_world::fixed_place;

// The binary marking written next to the level as <level>.dat. Init reads it together with the
// .xml.
void write_places(const std::string& level, const std::list<logic::Place>& places)
{
    logic::LevelMarking marking;
    marking.set_places(places);
    logic_bytes::Output output;
    marking.write_marking(output.out);
    level_files::write_marking_file(level + ".dat", output.bytes());
}

// By title, the two task titles apple and book, one 1024 x 768 window; the rest of the level's
// body (planes, dynamic objects) as given.
std::string play_level_text(const std::string& necessary_action, const std::string& body)
{
    // The necessary action is spliced into the play parameters, so a test can leave it out with an
    // empty string.
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
           "<root><level prize=\"10\">"
           "<play_params play_mode=\"by_title\" random_filling_percentage=\"0\""
           " not_everpresent_objects_percentage=\"100\">"
           "<necessary_objects num=\"2\" output_group=\"2\" obj0=\"menu/objs/apple\" obj1=\"menu/objs/book\"/>" +
           necessary_action + "</play_params><window0 position=\"0;0\" dimensions=\"1024;768\"/>" + body +
           "<results-default result_default=\"5\" result_default_delta=\"1\"/></level></root>\n";
}

// The task's final action: open the dynamic object with the id door.
const std::string k_open_door = "<necessary_action title_key=\"menu/open\" dyn_obj_id=\"door\"/>";

std::string door_xml()
{
    // Two states on plane 0 at 500;300, at levels 10 (closed) and 11 (open).
    return level_files::dyn_obj_xml(0, "door",
                                    level_files::state_xml(0, "door.png", 0, "500;300", 10) +
                                        level_files::state_xml(1, "door_open.png", 0, "500;300", 11));
}

// The level: apple and book (the task), dagger and globe at fixed places, the door that the task
// opens at the end.
class LevelPlayTest : public GameTest {
protected:
    // The catalogue holds door_data, and every dynamic-object read answers with it. The door is
    // therefore built from these two presentations, not cyclic.
    void SetUp() override
    {
        GameTest::SetUp();
        test_world::write_level(m_level,
                                play_level_text(k_open_door, level_files::plane_xml(0, "1024;768") + door_xml()));
        // The door's states take the lowest levels of the plane.
        write_places(m_level, {fixed_place(0, "apple", 100, 100, 21), fixed_place(1, "book", 200, 100, 22),
                               fixed_place(2, "dagger", 300, 100, 23), fixed_place(3, "globe", 400, 100, 24)});
        auto door_data = std::make_shared<logic::DynamicObjData>();
        door_data->name = "door_data";
        door_data->presentations = {"door.png", "door_open.png"};
        door_data->states_cyclic = false;
        m_data.contents().objs["door_data"] = door_data;
        creator().set_dyn_obj_data_answer(
            [](const std::string&, const std::string&) { return std::string("door_data"); });
    }

    void TearDown() override
    {
        // Some tests install a skin, so it is removed before the base teardown.
        logic::uninstall_skins();
        GameTest::TearDown();
    }

    void start()
    {
        // Seed 1 keeps the level's random choices the same across runs.
        platform::crt_srand(1);
        game().init(creator());
    }

    std::shared_ptr<logic::MaterialObj> obj_named(const std::string& name) const
    {
        return test_world::obj_named(*m_game, name);
    }

    std::shared_ptr<logic::DynamicObj> door() const { return m_game->find_dyn_obj("door").lock(); }

    // What a take does to the task: action_take_obj, and the object leaves at the next update.
    void take(const std::string& name)
    {
        const auto obj = obj_named(name);
        ASSERT_TRUE(obj) << name;
        test_world::send_take(game(), *obj);
    }

    // Counts one action type among everything the creator recorded.
    std::size_t count_actions(std::int32_t type) const
    {
        const std::vector<std::int32_t> types = m_creator->action_types();
        return static_cast<std::size_t>(std::count(types.begin(), types.end(), type));
    }
};

TEST_F(LevelPlayTest, ANewLevelGetsItsWindowsDynamicObjectsPlacedObjectsAndTasks)
{
    start();
    ASSERT_EQ(game().windows().size(), 1u);
    // The window from window0: position 0;0, size 1024;768.
    EXPECT_EQ(game().windows().at(0), logic::Window(0, 0, 1024, 768));
    ASSERT_EQ(game().planes().size(), 1u);

    // The dynamic objects come first, then the placed ones.
    ASSERT_GE(game().objs().size(), 5u);
    EXPECT_EQ(game().objs().front(), door());
    std::set<std::string> placed;
    // The second to fifth entries must be the four placed objects, in any order.
    for (auto it = std::next(game().objs().begin()); it != std::next(game().objs().begin(), 5); ++it) {
        const auto material = std::dynamic_pointer_cast<logic::MaterialObj>(*it);
        ASSERT_TRUE(material);
        EXPECT_EQ(material->game(), &game());
        placed.insert(material->name());
    }
    EXPECT_EQ(placed, (std::set<std::string>{"apple", "book", "dagger", "globe"}));
    // Every listed object was announced to the creator.
    EXPECT_EQ(creator().added().size(), game().objs().size());

    ASSERT_TRUE(game().tasks_list());
    EXPECT_TRUE(game().tasks_list()->connected());
    // Two items due, apple and book.
    EXPECT_EQ(game().tasks_list()->num_left(), 2);
    // The tasks list's sender, the objects, then the game's own sender.
    EXPECT_EQ(creator().action_types(), (std::vector<std::int32_t>{logic::action_get_packet_sender,
                                                                   logic::action_level_objs_created,
                                                                   logic::action_get_packet_sender}));
    EXPECT_EQ(expectations(), "");
}

TEST_F(LevelPlayTest, TheNecessaryActionsObjectWaitsForTheLastItem)
{
    start();
    ASSERT_TRUE(door());
    // The door stays off while the task is unfinished.
    EXPECT_FALSE(door()->status().enable);

    take("apple");
    game().update(0.1f);
    EXPECT_EQ(game().tasks_list()->num_left(), 1);
    EXPECT_FALSE(door()->status().enable);

    take("book");
    creator().clear_actions();
    EXPECT_FALSE(door()->status().enable);
    // Taking the book completes the task, but the door is turned on only by the update that
    // follows.
    game().update(0.1f);
    EXPECT_TRUE(door()->status().enable);
    EXPECT_EQ(count_actions(logic::action_dyn_obj_enabled), 1u);

    // Kept on every step; announced once.
    game().update(0.1f);
    EXPECT_TRUE(door()->status().enable);
    EXPECT_EQ(count_actions(logic::action_dyn_obj_enabled), 1u);
}

// Once the task is done the update turns the final object on only while it rests: while it moves
// or its unlock plays it stays off, so that no click restarts it and it is not announced again.
enum class FinalObjBusy { moving, unlocking };

// Runs the same test once with the door moving and once with its unlock playing.
class FinalObjStaysOff : public LevelPlayTest, public ::testing::WithParamInterface<FinalObjBusy> {};

TEST_P(FinalObjStaysOff, UntilItRestsAgain)
{
    start();
    const auto obj = door();
    ASSERT_TRUE(obj);
    if (GetParam() == FinalObjBusy::moving) {
        // A turn of one second out of the closed state.
        std::vector<logic::DynObjState> states = obj->states();
        // A rotation from 0 to 1 over one second. The three steps of 0.25 below total 0.75 s, so
        // the movement is still running.
        states[0].movement.angles = {{0.0f, 0.0f}, {1.0f, 1.0f}};
        obj->set_states(states);
    } else {
        // The door is locked by a key that the campaign holds once, so a click starts an unlock
        // instead of a state change.
        obj->set_key_lock("iron_key");
        m_campaign.key_entries = {{"iron_key", 1}};
    }
    take("apple");
    take("book");
    game().update(0.1f);
    // The task is done and the door rests, so the update enabled it.
    ASSERT_TRUE(obj->status().enable);
    creator().clear_actions();

    ASSERT_TRUE(obj->on_click());
    std::function<void()> unlocked;
    if (GetParam() == FinalObjBusy::unlocking) {
        // The effect's end is held back until the loop below has run.
        std::shared_ptr<logic::GameActionDynObjUnlock> unlock;
        // Keeps the unlock action's on_done. The unlock then stays unfinished until the test calls
        // it.
        for (const auto& action : creator().actions()) {
            if (action->type() == logic::action_dyn_obj_unlock)
                unlock = action->data<logic::GameActionDynObjUnlock>();
        }
        ASSERT_TRUE(unlock && unlock->on_done);
        unlocked = unlock->on_done;
        EXPECT_TRUE(obj->unlock_pending());
    } else {
        EXPECT_EQ(obj->status().mode, logic::DynObjStatus::mode_moving);
    }
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        game().update(0.25f);
        EXPECT_FALSE(obj->status().enable);
        // While busy the door ignores clicks, stays off and stays in state 0.
        EXPECT_FALSE(obj->on_click());
        EXPECT_EQ(obj->status().index, 0);
    }
    EXPECT_EQ(count_actions(logic::action_dyn_obj_enabled), 0u);

    // Ends the unlock, only in the unlocking case.
    if (unlocked)
        unlocked();
    // At most ten steps of 0.25 to let the door reach state 1.
    for (int step = 0; step < 10 && obj->status().index == 0; ++step)
        game().update(0.25f);
    EXPECT_EQ(obj->status().index, 1);
    // Once the door has moved on, the task no longer carries a necessary action, so the door is
    // not turned on again.
    EXPECT_FALSE(game().tasks_list()->necessary_action().present());
    game().update(0.1f);
    EXPECT_FALSE(obj->status().enable);
    EXPECT_EQ(count_actions(logic::action_dyn_obj_enabled), 0u);
    // Exactly one state change, the one the click started.
    EXPECT_EQ(count_actions(logic::action_dyn_obj_next_state), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, FinalObjStaysOff, ::testing::Values(FinalObjBusy::moving, FinalObjBusy::unlocking),
                         [](const auto& info) {
                             return std::string(info.param == FinalObjBusy::moving ? "Moving" : "Unlocking");
                         });

// The game's end leaves no object that someone still holds pointing at it: a mini-game that ends
// after the level reaches nothing.
TEST_F(LevelPlayTest, ObjectsHeldPastTheGameNoLongerReachIt)
{
    start();
    const auto obj = door();
    ASSERT_TRUE(obj);
    // Clicking now runs a mini-game instead of changing state. Its completion callback is kept
    // past the game's end.
    obj->set_mini_game_lock("puzzle", "cellar");
    take("apple");
    take("book");
    game().update(0.1f);
    creator().clear_actions();
    ASSERT_TRUE(obj->on_click());
    ASSERT_EQ(creator().actions().size(), 1u);
    const auto run = creator().actions().front()->data<logic::GameActionRunMiniGame>();
    ASSERT_TRUE(run && run->on_complete);
    const auto dagger = obj_named("dagger");
    ASSERT_TRUE(dagger);

    // Destroying the game detaches every object, including ones the test still holds.
    m_game.reset();
    ASSERT_EQ(obj->game(), nullptr);
    EXPECT_EQ(dagger->game(), nullptr);
    creator().clear_actions();
    // A late completion changes nothing: the door stays locked and no action is sent.
    run->on_complete(true);
    EXPECT_TRUE(obj->status().locked);
    EXPECT_TRUE(creator().actions().empty());
}

TEST_F(LevelPlayTest, TheEditorKeepsTheDynamicObjectsAndTheLastTasksList)
{
    start();
    const std::shared_ptr<logic::TasksList> list = game().tasks_list();
    const auto old_door = door();
    creator().clear_actions();

    // Editor mode rebuilds the level with only its dynamic objects: new ones, with the old door
    // detached. The existing tasks list is kept, and the door stays off.
    game().set_editor_mode(1);
    ASSERT_EQ(game().objs().size(), 1u);
    EXPECT_EQ(game().objs().front(), door());
    // The objects of the level before belong to no game any more.
    EXPECT_NE(door(), old_door);
    EXPECT_EQ(old_door->game(), nullptr);
    EXPECT_EQ(game().tasks_list(), list);
    EXPECT_FALSE(door()->status().enable);
    EXPECT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_level_objs_created});

    // Back in play: the task objects again, with a new tasks list.
    game().set_editor_mode(0);
    EXPECT_TRUE(obj_named("apple"));
    EXPECT_NE(game().tasks_list(), list);
}

TEST_F(LevelPlayTest, TwoObjectsAtOnePositionAreAHardError)
{
    start();
    std::list<logic::Place>& places = game().level_marking().places();
    const auto place_of = [&](const std::string& name) {
        return std::find_if(places.begin(), places.end(), [&](const logic::Place& p) { return p.obj_name() == name; });
    };
    ASSERT_NE(place_of("dagger"), places.end());
    ASSERT_NE(place_of("globe"), places.end());
    // The globe's place moved onto the dagger's.
    place_of("globe")->positions().front() = place_of("dagger")->positions().front();

    // The expected text is converted to cp1251, the encoding the level files declare.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { game().create_level_objs(); }),
              velko::utf8_to_cp1251("В одной позиции несколько объектов"));
}

TEST_F(LevelPlayTest, UseTipNeedsAFullProgressAndSomethingToShow)
{
    start();
    creator().clear_actions();

    // Just below full: no tip, no count, no action.
    game().add_tip_progress(-0.001f);
    EXPECT_LT(game().tip_progress(), 1.0f);
    EXPECT_TRUE(game().use_tip().empty());
    EXPECT_EQ(game().tips_used(), 0);
    EXPECT_EQ(count_actions(logic::action_tip_used), 0u);

    // Full again, so one of the two open items is shown. The progress drops to 0 and one
    // action_tip_used is sent.
    game().add_tip_progress(1.0f);
    const logic::TasksList::TipObjs shown = game().use_tip();
    ASSERT_EQ(shown.size(), 1u);
    const auto material = std::dynamic_pointer_cast<logic::MaterialObj>(shown.front());
    ASSERT_TRUE(material);
    EXPECT_TRUE(material->name() == "apple" || material->name() == "book") << material->name();
    EXPECT_EQ(game().tips_used(), 1);
    EXPECT_EQ(game().tip_progress(), 0.0f);
    EXPECT_EQ(count_actions(logic::action_tip_used), 1u);

    // With the task done there is nothing to show.
    take("apple");
    take("book");
    game().update(0.1f);
    // With the task done the progress stays 1 and nothing is counted.
    game().add_tip_progress(1.0f);
    EXPECT_TRUE(game().use_tip().empty());
    EXPECT_EQ(game().tips_used(), 1);
    EXPECT_EQ(game().tip_progress(), 1.0f);
    EXPECT_EQ(count_actions(logic::action_tip_used), 1u);
}

TEST_F(LevelPlayTest, UseTipRemovesThePendingObjectsFirst)
{
    start();
    // The book leaves at the next removal, its item still open: only the apple can be shown.
    game().erase_obj(obj_named("book").get());
    for (int i = 0; i < 5; ++i) {
        const logic::TasksList::TipObjs shown = game().use_tip();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(std::dynamic_pointer_cast<logic::MaterialObj>(shown.front())->name(), "apple");
        // Refills the progress, so each of the five tips is allowed.
        game().add_tip_progress(1.0f);
    }
    EXPECT_FALSE(obj_named("book"));
}

// The tip points at what the given reach accepts while the task has any of it, else at the rest.
TEST_F(LevelPlayTest, UseTipPrefersTheObjectsWithinReach)
{
    start();
    struct Case {
        const char* reach;
        std::function<bool(const logic::Obj&)> reachable;
        std::set<std::string> shown;
    };
    const auto named = [](const char* name) {
        return [name](const logic::Obj& obj) {
            const auto* material = dynamic_cast<const logic::MaterialObj*>(&obj);
            return material != nullptr && material->name() == name;
        };
    };
    const Case cases[] = {
        {"the apple only", named("apple"), {"apple"}},
        {"the book only", named("book"), {"book"}},
        {"nothing", [](const logic::Obj&) { return false; }, {"apple", "book"}},
        {"everything", [](const logic::Obj&) { return true; }, {"apple", "book"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reach);
        std::set<std::string> shown;
        // Forty draws per reach, so that every candidate of a random choice appears in the set.
        // When nothing or everything is in reach, both items are candidates.
        for (int i = 0; i < 40; ++i) {
            game().add_tip_progress(1.0f);
            const logic::TasksList::TipObjs tip = game().use_tip(c.reachable);
            ASSERT_EQ(tip.size(), 1u);
            shown.insert(std::dynamic_pointer_cast<logic::MaterialObj>(tip.front())->name());
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(LevelPlayTest, WithTipsInfinityAUsedTipKeepsTheProgress)
{
    // The debug setting keeps the progress at 1.0, so two tips in a row succeed and both are
    // counted.
    configure_settings({{"debug/@tips_infinity", "true"}});
    start();
    EXPECT_EQ(game().use_tip().size(), 1u);
    EXPECT_EQ(game().use_tip().size(), 1u);
    EXPECT_EQ(game().tip_progress(), 1.0f);
    EXPECT_EQ(game().tips_used(), 2);
}

TEST_F(LevelPlayTest, TheTipProgressRisesOnlyWithTheSkinsRestoreTime)
{
    start();
    game().add_tip_progress(-1.0f);
    // Without a skin the progress does not rise.
    game().update(1.0f);
    EXPECT_EQ(game().tip_progress(), 0.0f);

    auto skin = std::make_shared<test_support::SkinDouble>();
    logic::install_common_skin(skin);
    // The skin has no restore time yet, so still nothing rises.
    game().update(1.0f);
    EXPECT_EQ(game().tip_progress(), 0.0f);

    // A restore time that is not positive restores nothing either.
    skin->set_value("menu/game", "tip_restore_time", 0.0f);
    game().update(1.0f);
    EXPECT_EQ(game().tip_progress(), 0.0f);

    skin->set_value("menu/game", "tip_restore_time", 4.0f);
    game().update(1.0f);
    // The progress rises by the step over the restore time: 1 / 4 = 0.25. The next 10 / 4 = 2.5 is
    // capped at 1.0.
    EXPECT_EQ(game().tip_progress(), 0.25f);
    game().update(10.0f);
    EXPECT_EQ(game().tip_progress(), 1.0f);

    // Paused, nothing rises.
    game().add_tip_progress(-1.0f);
    game().pause();
    // A paused update adds no progress either.
    game().update(1.0f);
    EXPECT_EQ(game().tip_progress(), 0.0f);
}

TEST_F(LevelPlayTest, ActionFortyFourHandsTheMarkingsStatesAgain)
{
    start();
    const std::vector<logic::DynObjState> states = game().level_marking().find_dyn_obj("door")->states;
    ASSERT_EQ(states.size(), 2u);
    // The door keeps only its second state, so restoring the full list is visible.
    door()->set_states({states[1]});
    ASSERT_EQ(door()->states().size(), 1u);

    logic::DynObjDesc ghost;
    ghost.id = "ghost";
    ghost.states = {states[0]};
    // A marking entry with an id no object has; reapplying logs "EXPECT: dyn_obj_" for it and
    // carries on.
    game().level_marking().dyn_objs().push_back(ghost);
    game().send_action(logic::GameAction(logic::action_reapply_dyn_obj_states));
    EXPECT_EQ(door()->states(), states);
    EXPECT_EQ(expectations(), "EXPECT: dyn_obj_\n");
}

TEST_F(GameTest, ThePlanesAreCentredOnTheScreen)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        std::vector<velko::math::Vector2> positions;
    };
    // Each plane is centred as (screen - plane) / 2. The default screen is 1024 x 768, which gives
    // 0 and (1024 - 1400) / 2 = -188. On 800 x 600 the results are (800 - 1024) / 2 = -112, (800 -
    // 1400) / 2 = -300 and (600 - 768) / 2 = -84.
    const Case cases[] = {
        {{}, {{0, 0}, {-188, 0}}},
        {{{"screen/@lx", "1024"}, {"screen/@ly", "768"}}, {{0, 0}, {-188, 0}}},
        {{{"screen/@lx", "800"}, {"screen/@ly", "600"}}, {{-112, -84}, {-300, -84}}},
    };
    test_world::write_level(m_level, play_level_text("", level_files::plane_xml(0, "1024;768") +
                                                             level_files::plane_xml(1, "1400;768")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.empty() ? std::string("defaults") : c.settings.front().second);
        configure_settings(c.settings);
        // A fresh game per case, so each one is centred with its own settings.
        Game fresh;
        fresh.init(creator());
        ASSERT_EQ(fresh.planes().size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(fresh.planes().at(i)->position(), c.positions[i]) << i;
        }
        EXPECT_EQ(fresh.planes().at(0)->dimensions(), (velko::math::Vector2{1024, 768}));
        EXPECT_EQ(fresh.planes().at(1)->dimensions(), (velko::math::Vector2{1400, 768}));
    }
}

TEST_F(GameTest, ScrollMovesThePlanes)
{
    game().init(creator());
    ASSERT_EQ(game().planes().size(), 1u);
    // The forest plane is 1400 wide on the default 1024 screen, so it starts at -188.
    EXPECT_EQ(game().planes().at(0)->x(), -188.0f);
    game().scroll(100.0f);
    // Scrolling by 100 moves it to -288.
    EXPECT_EQ(game().planes().at(0)->x(), -288.0f);
    game().scroll(-1000.0f);
    // Scrolling back by 1000 would give 712; x stops at 0.
    EXPECT_EQ(game().planes().at(0)->x(), 0.0f);
}

} } // namespace
