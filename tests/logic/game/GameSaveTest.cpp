// The running-level record: a level saved and restored into a fresh game, the shared objects and
// the separate window it refers to, the lose-life flag, and the damaged records restoring refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/objects/DynamicObj.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/LevelFixture.h"
#include "logic/level/LevelMarking.h"
#include "logic/objects/MaterialObj.h"
#include "logic/game/Mission.h"
#include "logic/level/Place.h"
#include "logic/level/Planes.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksList.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::Game;
using test_world::configure_settings;
using test_world::fixed_place;
using test_world::obj_named;
using test_world::TestGameCreator;

// The globe follows the door: one position per door state.
logic::Place globe_on_the_door()
{
    // The first position puts the globe at 600;300 on level 25. The second is moved to 600;200 on
    // level 26, where the globe must stand once the door is in its second state.
    logic::Place place(4, "door", 2, logic::Position(0, 0, {600, 300}, 25, true));
    place.positions()[1].set_pos({600, 200});
    place.positions()[1].set_level(26);
    place.set_obj_name("globe");
    return place;
}

// By title (apple and book) with the door as the final action; dagger fixed beside them.
std::string cellar_text()
{
    // A single play-parameter set, so init has no set to choose. The planes differ in width (1024
    // and 1400), so comparing them after restoring checks both. The door's two states sit on plane
    // 0 at levels 10 and 11.
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
           "<root><level prize=\"10\">"
           "<play_params play_mode=\"by_title\" random_filling_percentage=\"0\""
           " not_everpresent_objects_percentage=\"100\">"
           "<necessary_objects num=\"2\" output_group=\"2\" obj0=\"menu/objs/apple\" obj1=\"menu/objs/book\"/>"
           "<necessary_action title_key=\"menu/open\" dyn_obj_id=\"door\"/></play_params>"
           "<window0 position=\"0;0\" dimensions=\"1024;768\"/>" +
           level_files::plane_xml(0, "1024;768") + level_files::plane_xml(1, "1400;768") +
           level_files::dyn_obj_xml(0, "door",
                                    level_files::state_xml(0, "door.png", 0, "500;300", 10) +
                                        level_files::state_xml(1, "door_open.png", 0, "500;300", 11)) +
           "<results-default result_default=\"5\" result_default_delta=\"1\"/></level></root>\n";
}

// Each test writes the cellar level and its marking, plays it from a fixed seed, saves it, and
// restores the record into a second Game driven by the same creator.
class GameSaveTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // Cleared so that values configured elsewhere, such as the life count, do not reach the
        // record.
        configure_settings({});
        m_level = work_path("levels/cellar");
        m_data = test_world::read_catalogue(m_level);
        // The door's data: two presentations in state order, not cyclic. It is registered as
        // door_data, so the name the creator reports is found in the objects data; restoring
        // checks that (see the unicorn case).
        auto door_data = std::make_shared<logic::DynamicObjData>();
        door_data->name = "door_data";
        door_data->presentations = {"door.png", "door_open.png"};
        door_data->states_cyclic = false;
        m_data.contents().objs["door_data"] = door_data;

        test_world::write_level(m_level, cellar_text());
        logic::LevelMarking marking;
        // Above the door's states, which take the lowest levels of the plane.
        marking.set_places({fixed_place(0, "apple", 100, 100, 21), fixed_place(1, "book", 200, 100, 22),
                            fixed_place(2, "dagger", 300, 100, 23), globe_on_the_door()});
        logic_bytes::Output output;
        marking.write_marking(output.out);
        // The marking goes into the .dat file next to the level's .xml.
        level_files::write_marking_file(m_level + ".dat", output.bytes());

        m_creator = std::make_unique<TestGameCreator>(m_sender, m_data, m_level);
        m_creator->set_campaign_data(&m_campaign);
        // Every dynamic object read from the level gets the data name door_data, whatever file and
        // node are asked for.
        m_creator->set_dyn_obj_data_answer(
            [](const std::string&, const std::string&) { return std::string("door_data"); });
    }

    void TearDown() override
    {
        // The restored game and its input go first, then the played game, all before the creator
        // they were initialised with.
        m_restored.reset();
        m_input.reset();
        m_played.reset();
        m_creator.reset();
        configure_settings({});
        FreshLogTest::TearDown();
    }

    // A new level of the cellar, started.
    Game& played()
    {
        // A new Game each time, so the damage test starts every case from a fresh level. Seeding
        // just before init makes its random choices repeat.
        m_played = std::make_unique<Game>();
        platform::crt_srand(1);
        m_played->init(*m_creator);
        return *m_played;
    }

    static std::string saved(Game& game)
    {
        // The whole state is written through Game::save; the tests compare, patch and cut these
        // bytes.
        logic_bytes::Output output;
        game.save(output.out);
        return output.bytes();
    }

    // A fresh game started from the record; the stream stays open until the test ends.
    Game& restored(const std::string& bytes)
    {
        m_restored = std::make_unique<Game>();
        // Kept in m_input because the restored game reads from this stream.
        m_input = std::make_unique<logic_bytes::Input>(bytes);
        // Cleared before restoring, so action_types afterwards lists only what restoring sent.
        m_creator->clear_actions();
        m_restored->init(*m_creator, &m_input->in);
        return *m_restored;
    }

    static void take(Game& game, const std::string& name)
    {
        // Fails the current test if no material object has the name. The object leaves the list at
        // the game's next update.
        const auto obj = obj_named(game, name);
        ASSERT_TRUE(obj) << name;
        test_world::send_take(game, *obj);
    }

    // The error restoring the record raises; the game holds nothing of it afterwards.
    std::string restore_error(const std::string& bytes)
    {
        // Kept as the result if restoring does not throw. The fragment checks then fail and print
        // it.
        std::string message = "<no exception>";
        try {
            restored(bytes);
        } catch (const std::runtime_error& failure) {
            message = failure.what();
        }
        // m_restored was assigned before init threw, so these checks look at the game init left
        // behind.
        EXPECT_FALSE(m_restored->started());
        EXPECT_TRUE(m_restored->objs().empty());
        EXPECT_FALSE(m_restored->mission());
        EXPECT_FALSE(m_restored->tasks_list());
        return message;
    }

    std::string m_level;
    logic::GamePacketSender m_sender;
    logic::ObjsDataManager m_data;
    test_world::TestCampaignData m_campaign;
    std::unique_ptr<TestGameCreator> m_creator;
    std::unique_ptr<Game> m_played;
    std::unique_ptr<logic_bytes::Input> m_input;
    std::unique_ptr<Game> m_restored;
};

TEST_F(GameSaveTest, ARestoredLevelHoldsEveryMemberOfTheRecord)
{
    Game& a = played();
    const auto door = a.find_dyn_obj("door").lock();
    ASSERT_TRUE(door);
    const auto globe = obj_named(a, "globe");
    ASSERT_TRUE(globe);
    // The globe's place ties it to the door, so its owner is the door.
    ASSERT_EQ(globe->owner().lock(), door);

    // Using a tip drops the progress from 1 to 0, so the 0.25 added below gives 0.25, and
    // tips_used is 1.
    ASSERT_EQ(a.use_tip().size(), 1u);
    take(a, "apple");
    // The door moves to its second state, so the globe moves and the restored door must keep index
    // 1.
    door->next_state();
    // Two steps of 0.25 make a level time of 0.5. The apple taken above leaves the list at the
    // first of them.
    a.update(0.25f);
    a.update(0.25f);
    a.set_lives(2);
    a.set_second_mark_value(7);
    a.add_tip_progress(0.25f);
    a.set_cursor_kind(3);
    a.click_error_level().add(false);
    // The selection and the separate window both point to level objects. After restoring they must
    // point to the restored objects.
    a.pairs_selection().set_selected(obj_named(a, "dagger"));
    a.open_separate_window(door);
    ASSERT_EQ(a.dyn_obj_in_separate_window().lock(), door);
    ASSERT_EQ(door->status().index, 1);
    ASSERT_EQ(globe->position().pos(), (velko::math::Vector2{600, 200}));

    const std::string bytes = saved(a);
    // Counted before restoring, so the checks below measure only what restoring made.
    const int missions = m_creator->missions_made();
    const std::size_t added = m_creator->added().size();
    Game& b = restored(bytes);

    EXPECT_TRUE(b.started());
    EXPECT_EQ(b.level_time(), 0.5f);
    // No time bound was set, so positive infinity survives the round trip.
    EXPECT_TRUE(std::isinf(b.time_bound()) && b.time_bound() > 0);
    EXPECT_FALSE(b.lose_life_pending());
    EXPECT_EQ(b.lives(), 2);
    EXPECT_EQ(b.second_mark_value(), 7);
    ASSERT_TRUE(b.mission());
    EXPECT_EQ(b.mission()->game(), &b);
    EXPECT_EQ(b.mission()->state(), a.mission()->state());
    // The mission comes from the record: restoring asks the creator for no new one.
    EXPECT_EQ(m_creator->missions_made(), missions);
    EXPECT_EQ(b.windows(), a.windows());
    ASSERT_EQ(b.planes().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(*b.planes().at(i), *a.planes().at(i)) << i;
    EXPECT_EQ(b.editor_mode(), 0);
    EXPECT_EQ(b.click_error(), a.click_error());
    EXPECT_EQ(b.cursor_kind(), 3);
    EXPECT_EQ(b.tip_progress(), 0.25f);
    EXPECT_EQ(b.tips_used(), 1);
    EXPECT_EQ(b.play_params().play_mode(), a.play_params().play_mode());
    EXPECT_EQ(b.play_params().random_filling_percentage(), a.play_params().random_filling_percentage());
    EXPECT_EQ(b.play_params().necessary_action(), a.play_params().necessary_action());

    // The objects in their order, each attached and announced once.
    ASSERT_EQ(b.objs().size(), a.objs().size());
    for (auto ia = a.objs().begin(), ib = b.objs().begin(); ia != a.objs().end(); ++ia, ++ib) {
        // Each restored object is a new instance, not one shared with the played game.
        EXPECT_NE(*ib, *ia);
        EXPECT_EQ((*ib)->game(), &b);
        const auto& objB = **ib;
        const auto& objA = **ia;
        EXPECT_EQ(typeid(objB), typeid(objA));
        const auto ma = std::dynamic_pointer_cast<logic::MaterialObj>(*ia);
        const auto mb = std::dynamic_pointer_cast<logic::MaterialObj>(*ib);
        ASSERT_EQ(static_cast<bool>(ma), static_cast<bool>(mb));
        if (ma) {
            EXPECT_EQ(mb->name(), ma->name());
            EXPECT_EQ(mb->position(), ma->position());
        }
    }
    // Each restored object was announced once: the count grows by exactly the list size.
    EXPECT_EQ(m_creator->added().size(), added + b.objs().size());
    // The apple left before the save, so the record never held it.
    EXPECT_FALSE(obj_named(b, "apple"));

    // One door, whichever reference reaches it.
    const auto b_door = b.find_dyn_obj("door").lock();
    ASSERT_TRUE(b_door);
    EXPECT_EQ(b_door->status().index, 1);
    // Still off, because the task is unfinished: the book has not been taken.
    EXPECT_FALSE(b_door->status().enable);
    EXPECT_EQ(obj_named(b, "globe")->owner().lock(), b_door);
    EXPECT_EQ(b.dyn_obj_in_separate_window().lock(), b_door);
    EXPECT_EQ(b.pairs_selection().selected().lock(), obj_named(b, "dagger"));

    ASSERT_TRUE(b.tasks_list());
    EXPECT_TRUE(b.tasks_list()->connected());
    // Only the book is left after the apple.
    EXPECT_EQ(b.tasks_list()->num_left(), 1);
    EXPECT_EQ(b.tasks_list()->done_items(), a.tasks_list()->done_items());
    EXPECT_EQ(b.tasks_list()->necessary_action(), a.tasks_list()->necessary_action());

    // The tasks list's connection, the objects, the game's own connection.
    EXPECT_EQ(m_creator->action_types(), (std::vector<std::int32_t>{logic::action_get_packet_sender,
                                                                    logic::action_level_objs_created,
                                                                    logic::action_get_packet_sender}));

    // Saved again, the record is the same byte for byte.
    EXPECT_EQ(saved(b), bytes);
}

TEST_F(GameSaveTest, TheRestoredLevelPlaysOn)
{
    Game& a = played();
    take(a, "apple");
    a.update(0.1f);
    // The apple was taken and removed before the save, so b starts with only the book due.
    Game& b = restored(saved(a));

    // Taking the last item in the restored game reaches the restored tasks list, and the door opens.
    take(b, "book");
    EXPECT_EQ(b.tasks_list()->num_left(), 0);
    // The door is turned on by the update after the last item.
    b.update(0.1f);
    EXPECT_TRUE(b.find_dyn_obj("door").lock()->status().enable);
    EXPECT_FALSE(obj_named(b, "book"));
    // The played game still has its book, so the two games share no objects.
    EXPECT_TRUE(obj_named(a, "book"));
}

TEST_F(GameSaveTest, TheSeparateWindowIsRestoredOnlyForAnObjectOfTheLevel)
{
    Game& a = played();
    const auto door = a.find_dyn_obj("door").lock();
    ASSERT_TRUE(door);
    auto stranger = std::make_shared<logic::DynamicObj>();
    stranger->set_name("door_data");
    stranger->set_id("stranger");
    // Same states as the level's door, so only its absence from the level's objects sets it apart.
    stranger->set_states(door->states());
    a.open_separate_window(stranger);
    ASSERT_EQ(a.dyn_obj_in_separate_window().lock(), stranger);

    // The stream still holds the stranger read back, but the game does not take it.
    Game& b = restored(saved(a));
    EXPECT_TRUE(b.dyn_obj_in_separate_window().expired());
    EXPECT_TRUE(b.find_dyn_obj("stranger").expired());
}

TEST_F(GameSaveTest, ALoseLifePendingRecordSendsActionOneThenFive)
{
    std::string bytes = saved(played());
    // Version, started, level time and time bound come first.
    constexpr std::size_t lose_life_at = 1 + 1 + 4 + 4;
    // Offsets: 0 version, 1 started, 2 to 5 level time, 6 to 9 time bound, 10 this flag, written
    // as a zero byte for false.
    ASSERT_EQ(bytes[lose_life_at], '\0');
    bytes[lose_life_at] = '\1';

    Game& b = restored(bytes);
    EXPECT_TRUE(b.lose_life_pending());
    // The extra action comes between the tasks list's sender request and the creation of the
    // objects.
    EXPECT_EQ(m_creator->action_types(),
              (std::vector<std::int32_t>{logic::action_get_packet_sender, logic::action_lose_life_pending,
                                         logic::action_level_objs_created, logic::action_get_packet_sender}));
}

// The record as this system writes it up to the object count.
std::string record_head(const Game& game)
{
    // Writes the record's first members in the writer's order: version 0, started, level time,
    // time bound, lose-life flag, lives, second mark value, then the mission. The tests check that
    // a saved record begins with exactly these bytes before cutting it or inserting behind them.
    logic_bytes::Output output;
    output.out.write(static_cast<unsigned char>(0));
    output.out.write(game.started());
    output.out.write(game.level_time());
    output.out.write(game.time_bound());
    output.out.write(game.lose_life_pending());
    output.out.write(game.lives());
    output.out.write(game.second_mark_value());
    velko::io::write_shared_ptr(output.out, game.mission());
    return output.bytes();
}

// The record's last members, field by field: the pairs state, the click error, the cursor kind,
// the separate window, the tip progress, the tips used, then the play parameters (whose plain
// head is compared: what follows refers to objects written before).
TEST_F(GameSaveTest, TheRecordEndsWithTheModeStateClicksWindowTipsAndPlayParams)
{
    using logic_bytes::f32;
    using logic_bytes::i32;
    using logic_bytes::u8;
    Game& a = played();
    ASSERT_EQ(a.use_tip().size(), 1u);
    a.add_tip_progress(0.25f);
    a.click_error_level().add(true);
    a.set_cursor_kind(3);

    // The bytes write_shared_ptr gives for an empty pointer. The tail uses them twice, within the
    // pairs state and as the separate window, since neither is set here.
    logic_bytes::Output null_ref;
    velko::io::write_shared_ptr(null_ref.out, std::shared_ptr<logic::MaterialObj>());
    const logic::PlayParams& params = a.play_params();
    // 3 is the cursor kind set above. 0.25 is the tip progress after use_tip emptied it, and 1 is
    // the tips used. The play parameters follow with their version byte, their mode and the two
    // percentages.
    const std::string tail = u8(0) + null_ref.bytes() + u8(0) + f32(2.0f) + i32(3) + null_ref.bytes() + f32(0.25f) +
                             i32(1) + u8(logic::PlayParams::version) + i32(static_cast<std::int32_t>(params.play_mode())) +
                             f32(params.random_filling_percentage()) + f32(params.not_everpresent_objects_percentage());

    const std::string bytes = saved(a);
    // rfind rather than a suffix check, because the play parameters go on past the compared head.
    EXPECT_NE(bytes.rfind(tail), std::string::npos);
}

TEST_F(GameSaveTest, TheObjectCountMayComeAfterTheMarker)
{
    Game& a = played();
    std::string bytes = saved(a);
    const std::string head = record_head(a);
    ASSERT_EQ(bytes.compare(0, head.size(), head), 0);
    // Four bytes of -2 go right after the mission, where the object count would start. The
    // restored game must still get the same objects.
    bytes.insert(head.size(), logic_bytes::i32(-2));

    Game& b = restored(bytes);
    EXPECT_EQ(b.objs().size(), a.objs().size());
    EXPECT_TRUE(b.started());
}

TEST_F(GameSaveTest, ARecordCutShortRestoresNothing)
{
    Game& a = played();
    const std::string bytes = saved(a);
    const std::string head = record_head(a);
    // Within the objects.
    EXPECT_THROW(restored(bytes.substr(0, head.size() + 40)), std::exception);
    EXPECT_FALSE(m_restored->started());
    EXPECT_TRUE(m_restored->objs().empty());
    EXPECT_FALSE(m_restored->mission());
}

TEST_F(GameSaveTest, DamagedRecordsAreRefusedNamingTheObject)
{
    // Each case damages a played game in a way that save still writes. Restoring must then refuse
    // it with the general message and fragments naming the object.
    struct Case {
        const char* what;
        std::function<void(Game&)> damage;
        std::vector<std::string> fragments;
    };
    const auto door_of = [](Game& game) { return game.find_dyn_obj("door").lock(); };
    const Case cases[] = {
        {"a dynamic object without states",
         [&](Game& game) { door_of(game)->set_states({}); },
         {"\"door_data\" (id \"door\")", "state 0 of 0"}},
        {"a state index past the states",
         [&](Game& game) {
             const auto door = door_of(game);
             const std::vector<logic::DynObjState> states = door->states();
             // The states are copied before advancing. The door goes to index 1 and then keeps
             // only its first state, so the record holds state 1 of 1.
             door->next_state();
             door->set_states({states[0]});
         },
         {"\"door_data\" (id \"door\")", "state 1 of 1"}},
        {"fewer owner positions than owner states",
         [&](Game& game) {
             const auto globe = obj_named(game, "globe");
             // One owner position kept for a door with two states.
             globe->set_owner(door_of(game), {globe->owner_positions().front()});
         },
         {"\"globe\"", "1 owner positions for the 2 states of \"door_data\" (id \"door\")"}},
        {"a name the objects data lacks",
         [&](Game& game) { obj_named(game, "dagger")->set_name("unicorn"); },
         {"\"unicorn\"", "not in the objects data"}},
        {"no mission", [](Game& game) { game.reset_state(); }, {"no mission"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ASSERTs here leave the whole loop, so a failed precondition skips the remaining cases.
        Game& a = played();
        ASSERT_TRUE(door_of(a));
        ASSERT_TRUE(obj_named(a, "globe"));
        c.damage(a);
        // restore_error also checks that the refused game holds nothing.
        const std::string message = restore_error(saved(a));
        EXPECT_NE(message.find("The running-level save is damaged"), std::string::npos) << message;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
}

} } // namespace
