/*
 * Exercises Game's lifecycle against a TestGameCreator that records every callback the game makes
 * and answers from values each test sets. Each test writes a catalogue and a level XML into a
 * fresh work folder and builds a creator around a shared packet sender and campaign data. It then
 * drives the game through init, reset_state and direct calls. The checks cover counters and flags,
 * which play-params set is chosen, packet-sender connections, error paths, callback forwarding and
 * dynamic-object lookup. Problems the game reports through the log are read back as the "EXPECT:
 * ..." lines it writes.
 */
#include "logic/Game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "logic/GameTestWorld.h"
#include "logic/Mission.h"
#include "logic/StreamBytes.h"
#include "logic/TasksListTitles.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace {

namespace logic = velko::game::logic;
using logic::Game;
using logic::Mission;
using test_world::configure_settings;
using test_world::TestGameCreator;

// Two by_title sets told apart by their filling percentage and necessary action, one window, one
// plane; dyn_objs is spliced in as it stands.
std::string level_text(const std::string& dyn_objs = "")
{
    // The dyn_objs text lands after the plane element and before results-default, so callers pass
    // complete dyn_obj elements ending in a newline.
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

// The game and creator sit in unique_ptrs so a test can destroy the game early and TearDown can
// drop both before settings are cleared.
class GameTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // Settings are cleared before the game is built because Game reads its lives from the
        // configuration when constructed; the later LivesComeFromTheConfiguration test shows this.
        configure_settings({});
        m_level = work_path("levels/forest");
        // read_catalogue writes m_level + "_objs.xml" from the default catalogue, and write_level
        // then writes m_level + ".xml" next to it.
        m_data = test_world::read_catalogue(m_level);
        test_world::write_level(m_level, level_text());
        // The creator keeps m_sender by reference and a copy of m_data; set_campaign_data must
        // come before any init, since init stores that pointer in the game.
        m_creator = std::make_unique<TestGameCreator>(m_sender, m_data, m_level);
        m_creator->set_campaign_data(&m_campaign);
        m_game = std::make_unique<Game>();
    }

    void TearDown() override
    {
        // The game goes first because the callbacks it holds capture the creator; settings are
        // then cleared so no test's num_lifes leaks into the next.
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
    // Declared before m_creator and m_game, so it is destroyed after both and still exists while
    // the game removes its listener.
    logic::GamePacketSender m_sender;
    logic::ObjsDataManager m_data;
    test_world::TestCampaignData m_campaign;
    std::unique_ptr<TestGameCreator> m_creator;
    std::unique_ptr<Game> m_game;
};

// A game that was never initialised has no mission, no creator callbacks and no level content.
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

    // Each of these two calls logs one "EXPECT: m_campaign_data" line because no campaign data is
    // set, which is why two identical lines follow.
    EXPECT_EQ(game().campaign_data(), nullptr);
    EXPECT_EQ(game().tries_left(), 0);
    EXPECT_EQ(expectations(), "EXPECT: m_campaign_data\nEXPECT: m_campaign_data\n");
    // With no creator attached the action callback is an empty std::function, so calling it
    // throws.
    EXPECT_THROW(game().send_action(logic::GameAction(logic::action_tip_used)), std::bad_function_call);
}

TEST_F(GameTest, LivesComeFromTheConfiguration)
{
    // Lives are read at construction, and reset_state reads them again, discarding the
    // set_lives(1) below.
    configure_settings({{"game/@num_lifes", "5"}});
    Game configured;
    EXPECT_EQ(configured.lives(), 5);
    configured.set_lives(1);
    configured.reset_state();
    EXPECT_EQ(configured.lives(), 5);
}

TEST_F(GameTest, InitOfANewLevelLoadsItChoosesPlayParamsAndStarts)
{
    std::set<std::size_t> chosen;
    // The expected index comes from seeding crt_rand the same way and taking the first value mod
    // 2. Reseeding before init makes the game draw that same value. Six seeds must hit both
    // indices (the check at the end), so a game that always picked one set would fail.
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        const auto expected = static_cast<std::size_t>(platform::crt_rand() % 2);
        chosen.insert(expected);

        Game fresh;
        platform::crt_srand(seed);
        // Actions are cleared per seed so the list holds only what this init sent: a single
        // action_get_packet_sender request.
        creator().clear_actions();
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
        EXPECT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_get_packet_sender});
    }
    EXPECT_EQ(chosen, (std::set<std::size_t>{0, 1}));
    // One mission is made per init, six seeds in all.
    EXPECT_EQ(creator().missions_made(), 6);
    EXPECT_EQ(expectations(), "");
}

TEST_F(GameTest, TheNextLevelPlaysOnlyItsOwnPlayParams)
{
    game().init(creator());
    ASSERT_EQ(game().level_marking().play_params().size(), 2u);

    const std::string cave = work_path("levels/cave");
    test_world::write_level(cave, test_world::simple_level_xml());
    creator().set_level_name(cave);
    game().reset_state();
    // The cave level has one play_params set, so every seed must land on it; 50 and 100 are
    // simple_level_xml's filling and prize.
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
    // Fouls are unsigned and tries are signed: values up to 0x7FFFFFFF pass unchanged, and
    // 0xFFFFFFFF is clamped to the int32 maximum instead of wrapping to -1.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {0, 0}, {2, 2}, {0x7FFFFFFFu, 0x7FFFFFFF}, {0xFFFFFFFFu, std::numeric_limits<std::int32_t>::max()}};
    for (const auto& [fouls, tries] : cases) {
        m_campaign.fouls = fouls;
        EXPECT_EQ(game().tries_left(), tries) << fouls;
    }
    // Each tries_left call made exactly one campaign call, always with 0 as its first argument.
    EXPECT_EQ(m_campaign.first_args, std::vector<std::int32_t>(std::size(cases), 0));
}

TEST_F(GameTest, InitWithoutAPacketSenderLogsAndStillStarts)
{
    // With answering off, the creator never replies to the packet-sender request, so the game logs
    // the missing sender, registers no listener and still starts.
    creator().set_answer_sender(false);
    game().init(creator());
    EXPECT_TRUE(game().started());
    EXPECT_EQ(expectations(), "EXPECT: data->game_packet_sender\n");
    EXPECT_EQ(m_sender.handler_count(logic::action_sender_destroyed), 0u);
}

// A connected client listens for the sender's end; that listener shows the game's connection.
TEST_F(GameTest, InitConnectsToThePacketSenderOnce)
{
    const auto listening = [&] { return m_sender.handler_count(logic::action_sender_destroyed); };
    game().init(creator());
    EXPECT_EQ(listening(), 1u);

    // The next level replaces the connection.
    game().reset_state();
    game().init(creator());
    EXPECT_EQ(listening(), 1u);

    // Without an answer the earlier connection is not kept either.
    game().reset_state();
    creator().set_answer_sender(false);
    game().init(creator());
    EXPECT_EQ(listening(), 0u);

    // Destroying a connected game must remove its listener from the sender, which outlives it.
    creator().set_answer_sender(true);
    game().init(creator());
    m_game.reset();
    EXPECT_EQ(listening(), 0u);
}

TEST_F(GameTest, InitOfAMissingLevelThrowsBeforeAnythingStarts)
{
    const std::string missing = work_path("levels/nowhere");
    creator().set_level_name(missing);
    // The missing file is reported with the .xml suffix the game appends. No mission and no action
    // follow, so the level is read before either of them.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { game().init(creator()); }),
              "Could not open: " + missing + ".xml");
    EXPECT_FALSE(game().started());
    EXPECT_FALSE(game().mission());
    EXPECT_EQ(creator().missions_made(), 0);
    EXPECT_TRUE(creator().action_types().empty());
}

TEST_F(GameTest, InitRefusesASavedLevelForNow)
{
    // A saved stream, here a single zero byte, makes init throw before the game starts or makes a
    // mission.
    logic_bytes::Input saved(logic_bytes::u8(0));
    EXPECT_THROW(game().init(creator(), &saved.in), std::runtime_error);
    EXPECT_FALSE(game().started());
    EXPECT_FALSE(game().mission());
}

TEST_F(GameTest, InitPassesTheLevelReadersThroughTheCreator)
{
    test_world::write_level(m_level, level_text("<dyn_obj0 id=\"door\"><name value=\"door\"/>"
                                                "<state0 plane_index=\"0\" position=\"10;20\" level=\"0\">"
                                                "<presentation file_name=\"door_closed.png\"/></state0>"
                                                "</dyn_obj0>\n"));
    // Every dyn_obj_data request is answered with "door", whatever file and node it names.
    creator().set_dyn_obj_data_answer([](const std::string&, const std::string&) { return std::string("door"); });
    creator().set_image_params("door_closed.png", {64, 32, 0.5f, 1});
    game().init(creator());

    const std::string file = m_level + ".xml";
    using Call = TestGameCreator::ReaderCall;
    // The first field of a dyn_obj_data call is always empty because the creator records it that
    // way. The node paths show that the game reads the dyn object, then its state's presentation,
    // then the image parameters of the presentation file.
    EXPECT_EQ(creator().dyn_obj_data_calls(), (std::vector<Call>{{"", file, "level/dyn_obj0"}}));
    EXPECT_EQ(creator().presentation_calls(), (std::vector<Call>{{"door", file, "level/dyn_obj0/state0/presentation"}}));
    EXPECT_EQ(creator().image_params_calls(), std::vector<std::string>{"door_closed.png"});
    ASSERT_EQ(game().level_marking().dyn_objs_xml().size(), 1u);
    EXPECT_EQ(game().level_marking().dyn_objs_xml()[0].name, "door");
}

TEST_F(GameTest, ResetStateRestoresTheCountersAndDropsTheMissionAndThreeCallbacks)
{
    configure_settings({{"game/@num_lifes", "4"}});
    Game& g = game();
    g.init(creator());
    // A weak_ptr is used because the creator keeps no reference to missions it makes, so expiry
    // shows that reset_state released the game's last one.
    const std::weak_ptr<Mission> mission = g.mission();
    ASSERT_FALSE(mission.expired());
    const float filling = g.play_params().random_filling_percentage();

    g.set_lives(9);
    g.set_second_mark_value(6);
    // Tip progress becomes 1 - 0.75 = 0.25 here, and reset_state must bring it back to 1.
    g.add_tip_progress(-0.75f);
    g.set_cursor_kind(7);
    g.set_editor_mode(1);
    g.pause();

    g.reset_state();
    EXPECT_FALSE(g.started());
    // Lives come back to the configured 4, not the 9 set above.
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
    // The cursor is read from the creator at call time, so a position set after init and
    // reset_state is still seen.
    creator().set_cursor_pos({4, 5});
    EXPECT_EQ(g.cursor_pos().x, 4.0f);
    g.image_params("any.png");
    g.read_dyn_obj_data("a.xml", "node");
    // The level has no dyn objects, so init made no reader calls and only the direct calls above
    // are recorded.
    EXPECT_EQ(creator().image_params_calls(), std::vector<std::string>{"any.png"});
    EXPECT_EQ(creator().dyn_obj_data_calls().size(), 1u);

    // The next level starts from there.
    g.init(creator());
    EXPECT_TRUE(g.started());
    EXPECT_TRUE(g.mission());
}

TEST_F(GameTest, PausesNest)
{
    // Pauses are counted: the game stays paused until there is one resume for each pause.
    game().pause();
    game().pause();
    game().resume();
    EXPECT_TRUE(game().is_paused());
    game().resume();
    EXPECT_FALSE(game().is_paused());
}

TEST_F(GameTest, TipProgressIsClampedFromAboveOnly)
{
    Game& g = game();
    // From 1, adding -1.5 gives -0.5 with no lower bound; adding 5 to -0.25 gives 4.75, which is
    // cut to 1.
    g.add_tip_progress(-1.5f);
    EXPECT_EQ(g.tip_progress(), -0.5f);
    g.add_tip_progress(0.25f);
    EXPECT_EQ(g.tip_progress(), -0.25f);
    g.add_tip_progress(5.0f);
    EXPECT_EQ(g.tip_progress(), 1.0f);
}

TEST_F(GameTest, TheCallbackAccessorsForwardToTheCreator)
{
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
    // An unknown image name is still forwarded and answers with a value-initialised ImageParams,
    // so its width is 0.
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
    // The creator now hands out an empty function; the game logs its absence, and calling it
    // throws bad_function_call.
    creator().drop_image_params_func();
    game().init(creator());
    EXPECT_THROW(game().image_params("lamp.png"), std::bad_function_call);
    EXPECT_EQ(expectations(), "EXPECT: m_image_params_func\n");
}

TEST_F(GameTest, DynamicObjectsAreFoundByIdAndByIndex)
{
    game().init(creator());
    const auto door = std::make_shared<test_world::TestDynamicObj>("door", "door", "door.png");
    const auto apple = std::make_shared<test_world::TestObj>("apple", "apple.png");
    const auto chest = std::make_shared<test_world::TestDynamicObj>("chest", "chest", "chest.png");
    const auto second_door = std::make_shared<test_world::TestDynamicObj>("door", "door2", "door.png");
    // Each appended object is reported through the creator's added callback, in order, and
    // attached to this game.
    for (const logic::ObjPtr& obj : std::vector<logic::ObjPtr>{door, apple, chest, second_door})
        game().append_obj(obj);

    ASSERT_EQ(game().objs().size(), 4u);
    EXPECT_EQ(creator().added().size(), 4u);
    EXPECT_EQ(creator().added()[1].lock(), apple);
    EXPECT_EQ(chest->game(), &game());

    EXPECT_EQ(game().find_dyn_obj("door").lock(), door);
    EXPECT_EQ(game().find_dyn_obj("chest").lock(), chest);
    // Lookup by id is case-sensitive, and a plain TestObj is never found as a dynamic object even
    // when its name matches.
    EXPECT_TRUE(game().find_dyn_obj("Door").expired());
    EXPECT_TRUE(game().find_dyn_obj("apple").expired());

    // Indices count dynamic objects only, so apple is skipped; with two "door" ids, find_dyn_obj
    // returned the first one.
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
    // Any value is stored as given, including going back to 0.
    game().set_editor_mode(2);
    EXPECT_EQ(game().editor_mode(), 2);
    game().set_editor_mode(0);
    EXPECT_EQ(game().editor_mode(), 0);
}

} // namespace
