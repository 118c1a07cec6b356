/*
 * Tests the mission's state changes, the keys holder and the light-source table against a test
 * game world. The WorldTest fixture builds a fresh GameTestWorld for each test; its creator
 * records every action the game sends, so tests count mission-complete announcements with sent()
 * and read logged EXPECT lines with expectations(). Mission tests cover completing, failing,
 * update()'s choice from the tasks list and the campaign's fouls, and a stream layout of a version
 * byte followed by a 32-bit state. Keys tests check that held keys live in the campaign data's key
 * entries. Light-table tests reset the shared table around each test, because get() keeps a
 * complete table.
 */
#include "logic/game/Mission.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Factory.h"
#include "base/FileBuf.h"
#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/game/Game.h"
#include "logic/GameTestWorld.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/level/NecessaryAction.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/StaticObjData.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListTitles.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
namespace io = velko::io;
using logic::KeyEntries;
using logic::Mission;
using test_world::configure_settings;

using logic_bytes::i32;
using logic_bytes::u8;

// The default catalogue plus a match (an item carrying "fire") and flint (carrying "fire" too).
std::vector<test_world::CatalogueEntry> catalogue_with_fire()
{
    auto entries = test_world::default_catalogue();
    test_world::CatalogueEntry match;
    match.name = "match";
    match.item = true;
    match.keys = {"fire"};
    entries.push_back(match);
    // The flint also carries "stone", which the keys tests ask for; unlike the match, it is not
    // marked as an item.
    test_world::CatalogueEntry flint;
    flint.name = "flint";
    flint.keys = {"fire", "stone"};
    entries.push_back(flint);
    return entries;
}

// Gives each test its own game world. Settings are reset before the world is built and after it is
// destroyed, so one test's settings, such as the auto-complete switch, do not reach the next.
class WorldTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        configure_settings({});
        // Levels go under this test's own work path; the catalogue is the default one plus the two
        // fire carriers.
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"), catalogue_with_fire());
    }

    void TearDown() override
    {
        // Torn down in the reverse of SetUp's order: world first, then settings, then the log
        // fixture.
        m_world.reset();
        configure_settings({});
        FreshLogTest::TearDown();
    }

    test_world::GameTestWorld& world() { return *m_world; }
    logic::Game& game() { return m_world->game; }
    test_world::TestCampaignData& campaign() { return m_world->campaign; }
    // Dereferences without a check, so a caller relies on the game having a mission;
    // CompletingTwiceAnnouncesOnce asserts that it does.
    Mission& mission() { return *m_world->game.mission(); }

    // The number of actions of the type the game sent since the last clear.
    int sent(std::int32_t type) const
    {
        int count = 0;
        // For example, recorded types {complete, take, complete} give sent(complete) == 2.
        for (const std::int32_t each : m_world->creator.action_types())
            count += each == type ? 1 : 0;
        return count;
    }

    // The "EXPECT: ..." lines logged since the test began.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }

    std::unique_ptr<test_world::GameTestWorld> m_world;
};

// ---- Mission ------------------------------------------------------------------------------------

using MissionTest = WorldTest;

// Completion is announced once. The second complete() and the later cheat_complete() send nothing
// more, and the one announcement carries no data.
TEST_F(MissionTest, CompletingTwiceAnnouncesOnce)
{
    ASSERT_TRUE(game().mission());
    EXPECT_EQ(mission().game(), &game());
    EXPECT_EQ(mission().state(), Mission::state_playing);
    // Cleared so that only actions sent by the calls below are counted.
    world().creator.clear_actions();

    mission().complete();
    mission().complete();
    EXPECT_EQ(mission().state(), Mission::state_completed);
    EXPECT_EQ(world().creator.action_types(), std::vector<std::int32_t>{logic::action_mission_complete});
    EXPECT_FALSE(world().creator.actions().front()->data());

    // The debug key completes the same way: a completed mission stays quiet.
    mission().cheat_complete();
    EXPECT_EQ(sent(logic::action_mission_complete), 1);
}

// A completed mission can still be failed, and failing sends no further completion action.
TEST_F(MissionTest, CheatCompleteAndFail)
{
    world().creator.clear_actions();
    mission().cheat_complete();
    EXPECT_EQ(mission().state(), Mission::state_completed);
    EXPECT_EQ(sent(logic::action_mission_complete), 1);

    mission().fail();
    EXPECT_EQ(mission().state(), Mission::state_failed);
    EXPECT_EQ(sent(logic::action_mission_complete), 1);
}

// Each case builds a new Mission on the shared game, so update() always starts from playing. The
// tasks list is finished by really sending a take action for an apple, not by setting a count.
TEST_F(MissionTest, UpdateCompletesOrFailsByTheTaskAndTheTriesLeft)
{
    struct Case {
        const char* what;
        bool has_list;
        bool all_done;
        logic::NecessaryAction action;
        std::uint32_t fouls;
        bool auto_complete_disabled;
        Mission::State expected;
        int completions;
    };
    const logic::NecessaryAction none;
    const logic::NecessaryAction open_chest{"menu/open_chest", "chest"};
    // Row "done and no fouls left" shows one update() announcing completion and then failing,
    // ending failed with one announcement. With auto-completion disabled neither happens, so the
    // mission stays playing even with no fouls left.
    const Case cases[] = {
        {"task done", true, true, none, 3, false, Mission::state_completed, 1},
        {"items left", true, false, none, 3, false, Mission::state_playing, 0},
        {"necessary action pending", true, true, open_chest, 3, false, Mission::state_playing, 0},
        // An action lacking either name is no action.
        {"necessary action without its object", true, true, {"menu/open_chest", ""}, 3, false,
         Mission::state_completed, 1},
        {"necessary action without its title", true, true, {"", "chest"}, 3, false, Mission::state_completed, 1},
        {"no tasks list yet", false, false, none, 3, false, Mission::state_playing, 0},
        {"no fouls left", true, false, none, 0, false, Mission::state_failed, 0},
        {"done and no fouls left in one update", true, true, none, 0, false, Mission::state_failed, 1},
        {"auto-completion disabled, no fouls left", true, true, none, 0, true, Mission::state_playing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written for every case, so a case that disables auto-completion cannot carry over into
        // the next.
        configure_settings({{"debug/@disable_auto_mission_complete", c.auto_complete_disabled ? "1" : "0"}});
        auto list = std::make_shared<logic::TasksListTitles>();
        list->add_title(test_world::titles::apple);
        list->set_output_group_size(1);
        if (c.all_done) {
            const auto apple = world().add_obj("apple");
            // The list must be connected before the take action is sent, so it sees the apple
            // taken and num_left drops from 1 to 0.
            list->connect(game());
            game().send_action(logic::GameAction(logic::action_take_obj,
                                                 std::make_shared<logic::GameActionTakeObj>(apple.get(), false)));
            ASSERT_EQ(list->num_left(), 0);
        }
        list->set_necessary_action(c.action);
        // A case without a list hands the game null; the finished list is then simply unused.
        game().set_tasks_list(c.has_list ? list : nullptr);
        campaign().fouls = c.fouls;
        // A new object keeps the case apart from the game's own mission, which earlier cases may
        // have moved out of playing.
        Mission fresh;
        fresh.set_game(&game());
        world().creator.clear_actions();

        fresh.update();
        EXPECT_EQ(fresh.state(), c.expected);
        EXPECT_EQ(sent(logic::action_mission_complete), c.completions);
    }
}

// Without campaign data, init() logs nothing about it yet. The missing data is reported only at
// the first update, which also fails the mission.
TEST_F(MissionTest, WithoutCampaignDataTheFirstUpdateFails)
{
    world().creator.set_campaign_data(nullptr);
    game().init(world().creator);
    EXPECT_EQ(expectations().find("m_campaign_data"), std::string::npos);

    mission().update();
    EXPECT_EQ(mission().state(), Mission::state_failed);
    EXPECT_NE(expectations().find("EXPECT: m_campaign_data\n"), std::string::npos);
}

// A failed mission writes version byte 0 and then state 3; the read cases below show 2 for
// completed.
TEST(MissionStream, WritesVersionAndState)
{
    Mission mission;
    mission.fail();
    logic_bytes::Output output;
    mission.write(output.out);
    EXPECT_EQ(output.bytes(), u8(0) + i32(3));
}

// read() always clears the game pointer. State values outside the known ones (0 and 7 here) leave
// the mission playing without failing the stream. A state cut short sets failbit and also leaves
// it playing. The version byte is not checked, so 5 is accepted.
TEST(MissionStream, ReadForgetsTheGameAndKeepsTheStateOnBadInput)
{
    struct Case {
        const char* what;
        std::string bytes;
        Mission::State expected;
        bool fails;
    };
    const Case cases[] = {
        {"completed", u8(0) + i32(2), Mission::state_completed, false},
        {"failed, later version byte ignored", u8(5) + i32(3), Mission::state_failed, false},
        {"state out of range", u8(0) + i32(7), Mission::state_playing, false},
        {"state zero", u8(0) + i32(0), Mission::state_playing, false},
        {"cut short", u8(0) + std::string("\x02\x00", 2), Mission::state_playing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mission mission;
        int owner = 0;
        // The pointer is set only so that read() has one to clear; the test compares it and never
        // uses it.
        mission.set_game(reinterpret_cast<logic::Game*>(&owner));
        logic_bytes::Input input(c.bytes);
        // With no exception mask, a short read shows up as failbit rather than as a throw.
        input.in.exceptions(0);
        mission.read(input.in);
        EXPECT_EQ(input.in.fail(), c.fails);
        EXPECT_EQ(mission.state(), c.expected);
        EXPECT_EQ(mission.game(), nullptr);
    }
}

// The factory is found by the class's full name string. create_obj() gives a playing mission with
// no game, while uninitialized_copy() builds a copy in raw storage that keeps both the state and
// the game pointer.
TEST(MissionStream, TheFactoryMakesPlayingMissionsAndCopiesGameAndState)
{
    velko::AbstractFactory* factory = velko::find_factory("class velko::game::logic::Mission");
    ASSERT_NE(factory, nullptr);
    auto* made = static_cast<Mission*>(factory->create_obj());
    EXPECT_EQ(made->state(), Mission::state_playing);
    EXPECT_EQ(made->game(), nullptr);
    factory->destroy(made);

    Mission original;
    original.complete();  // no game to tell: logged, state set all the same
    int owner = 0;
    original.set_game(reinterpret_cast<logic::Game*>(&owner));
    // allocate() gives raw storage for uninitialized_copy() to build into; destroy() disposes of
    // objects from either path.
    void* storage = factory->allocate();
    auto* copy = static_cast<Mission*>(factory->uninitialized_copy(storage, &original));
    EXPECT_EQ(copy->state(), Mission::state_completed);
    EXPECT_EQ(copy->game(), original.game());
    factory->destroy(copy);
}

// Writing the same shared pointer twice and reading both back gives one object, so shared identity
// survives the stream.
TEST(MissionStream, RoundTripsAsASharedObject)
{
    auto mission = std::make_shared<Mission>();
    mission->fail();
    velko::MemBuf buffer;
    {
        io::OStream out(&buffer);
        io::write_shared_ptr(out, mission);
        io::write_shared_ptr(out, mission);
        // The scope ends the output stream before the buffer is read from.
        ASSERT_TRUE(out.good());
    }
    std::shared_ptr<Mission> first;
    std::shared_ptr<Mission> second;
    io::IStream in(&buffer);
    io::read_shared_ptr(in, first);
    io::read_shared_ptr(in, second);
    ASSERT_TRUE(in.good());
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->state(), Mission::state_failed);
}

// ---- Keys ---------------------------------------------------------------------------------------

using KeysHolderTest = WorldTest;

// Holding a key does not use it up. Each use_key_for() takes one count from the first entry whose
// object carries the key. Traced: {match 1, match 2} becomes {match 2}, because the first entry is
// dropped at zero; the next use leaves {match 1}.
TEST_F(KeysHolderTest, UseKeyForTakesOneCountFromTheFirstCarrierOnly)
{
    campaign().key_entries = {{"match", 1}, {"match", 2}};
    logic::KeysHolder& keys = game().keys_holder();

    EXPECT_TRUE(keys.holds_key_for("fire"));
    EXPECT_EQ(campaign().key_entries, (KeyEntries{{"match", 1}, {"match", 2}}));

    EXPECT_TRUE(keys.use_key_for("fire"));
    EXPECT_EQ(campaign().key_entries, (KeyEntries{{"match", 2}}));
    EXPECT_TRUE(keys.use_key_for("fire"));
    EXPECT_EQ(campaign().key_entries, (KeyEntries{{"match", 1}}));
}

TEST_F(KeysHolderTest, HeldNamesThatAreNoObjectsAreSkipped)
{
    // Every new player holds a torch, which the objects data need not know.
    campaign().key_entries = {{"torch", 1}, {"apple", 1}, {"flint", 1}};
    logic::KeysHolder& keys = game().keys_holder();

    // "stone" is found through the flint, the third entry, after the torch is passed over.
    EXPECT_TRUE(keys.holds_key_for("stone"));
    EXPECT_FALSE(keys.holds_key_for("metal"));
    // A failed use leaves the entries as they were.
    EXPECT_FALSE(keys.use_key_for("metal"));
    EXPECT_EQ(campaign().key_entries, (KeyEntries{{"torch", 1}, {"apple", 1}, {"flint", 1}}));

    // The apple carries "fruit", the first carrier of "fire" is the flint.
    EXPECT_TRUE(keys.use_key_for("fire"));
    EXPECT_EQ(campaign().key_entries, (KeyEntries{{"torch", 1}, {"apple", 1}}));
    EXPECT_FALSE(keys.use_key_for("fire"));
    EXPECT_FALSE(keys.holds_key_for("fire"));
    // Passing over the torch logs no EXPECT line.
    EXPECT_EQ(expectations(), "");
}

// add_key() raises an existing entry's count or appends a new name. has_key() matches only the
// exact name, so case and length both count. remove_key() takes one count, drops the entry at
// zero, and returns false for a name that is not held.
TEST_F(KeysHolderTest, AddRemoveAndHasGoThroughTheCampaignData)
{
    logic::KeysHolder& keys = game().keys_holder();
    keys.add_key("match");
    keys.add_key("match");
    keys.add_key("torch");
    EXPECT_EQ(campaign().key_entries, (KeyEntries{{"match", 2}, {"torch", 1}}));

    EXPECT_TRUE(keys.has_key("torch"));
    EXPECT_FALSE(keys.has_key("Torch"));
    EXPECT_FALSE(keys.has_key("torc"));

    EXPECT_TRUE(keys.remove_key("match"));
    EXPECT_FALSE(keys.remove_key("flint"));
    EXPECT_TRUE(keys.remove_key("torch"));
    EXPECT_EQ(campaign().key_entries, (KeyEntries{{"match", 1}}));
    EXPECT_FALSE(keys.has_key("torch"));

    // The level model's calls pass 0 first; other values belong to the player record.
    EXPECT_TRUE(keys.use_key_for("fire"));
    // Twelve first arguments were recorded over this test, and every one is 0.
    EXPECT_EQ(campaign().first_args, std::vector<std::int32_t>(12, 0));
}

// With no campaign data, every query answers false, add_key() changes nothing, and the missing
// data is logged.
TEST_F(KeysHolderTest, WithoutCampaignDataNothingIsHeldAndNothingBreaks)
{
    world().creator.set_campaign_data(nullptr);
    game().init(world().creator);
    logic::KeysHolder& keys = game().keys_holder();
    keys.add_key("match");
    EXPECT_FALSE(keys.has_key("match"));
    EXPECT_FALSE(keys.remove_key("match"));
    EXPECT_FALSE(keys.holds_key_for("fire"));
    EXPECT_FALSE(keys.use_key_for("fire"));
    EXPECT_TRUE(campaign().key_entries.empty());
    EXPECT_NE(expectations().find("EXPECT: m_campaign_data\n"), std::string::npos);
}

TEST(KeysHolderStream, HoldsOnlyAVersionByte)
{
    // A holder with no game is enough, because only its stream format is tested.
    logic::KeysHolder keys(nullptr);
    logic_bytes::Output output;
    keys.write(output.out);
    EXPECT_EQ(output.bytes(), u8(0));

    logic_bytes::Input input(u8(0) + u8(9));
    keys.read(input.in);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(input.buffer.in_avail(), 1);  // the next record's byte stays unread
}

// ---- Light-source table -------------------------------------------------------------------------

class LightObjsTableTest : public ::testing::Test {
protected:
    // get() keeps a table across calls, so it is forgotten before and after each test to keep the
    // tests apart.
    void SetUp() override { logic::LightObjsTable::forget(); }
    void TearDown() override { logic::LightObjsTable::forget(); }

    // Registers a presentation under its file name and returns it, so callers can attach a light
    // source or keys to it.
    logic::PresentationData& add_presentation(const std::string& name)
    {
        auto presentation = std::make_shared<logic::PresentationData>();
        presentation->file_name = name;
        m_data.contents().presentations[name] = presentation;
        return *presentation;
    }

    // A presentation with a light source turned on by the key.
    void add_light(const std::string& name, const std::string& turn_on_key)
    {
        auto light = std::make_shared<logic::PresentationData::LightSource>();
        light->turn_on_obj_key = turn_on_key;
        add_presentation(name).light_source = light;
    }

    // The compound's own presentation is its name plus ".png" and is registered as well; each
    // state names a presentation that may carry a light source.
    void add_compound(const std::string& name, std::vector<logic::CompoundObjData::State> states)
    {
        auto compound = std::make_shared<logic::CompoundObjData>();
        compound->name = name;
        compound->presentation = name + ".png";
        compound->states = std::move(states);
        add_presentation(compound->presentation);
        m_data.contents().objs[name] = compound;
    }

    // A static object's keys are stored on its presentation, not on the object record.
    void add_static(const std::string& name, const logic::KeysSet& keys, bool item = false)
    {
        auto record = std::make_shared<logic::StaticObjData>();
        record->name = name;
        record->item = item;
        record->presentation = name + ".png";
        add_presentation(record->presentation).keys = keys;
        m_data.contents().objs[name] = record;
    }

    logic::ObjsDataManager m_data;
};

// Only lamp_a and lamp_b qualify; lamp_b is chosen. The table takes lamp_b's state item and lit
// presentation and the compound's own presentation. flint_a is picked as lighter over flint_b
// although it was added after it.
TEST_F(LightObjsTableTest, NamesTheLaterLightCompoundAndTheFirstLighter)
{
    add_light("lamp_a_lit.png", "fire");
    add_light("lamp_b_lit.png", "spark");
    add_light("lamp_c_lit.png", "");
    add_compound("lamp_a", {{"oil", "lamp_a_lit.png"}});
    add_compound("lamp_b", {{"wick", "lamp_b_lit.png"}});
    add_compound("lamp_c", {{"wax", "lamp_c_lit.png"}});                                // no turn-on key
    add_compound("lamp_d", {{"oil", "lamp_a_lit.png"}, {"oil", "lamp_a_lit.png"}});  // two states
    add_compound("lamp_e", {{"oil", "missing.png"}});                                 // no presentation
    add_static("flint_b", {"spark"});
    add_static("flint_a", {"spark", "stone"}, true);  // items count too
    add_static("match", {"fire"});

    const logic::LightObjsTable& table = logic::LightObjsTable::get(m_data);
    EXPECT_EQ(table.item, "wick");
    EXPECT_EQ(table.compound_name, "lamp_b");
    EXPECT_EQ(table.lighter_name, "flint_a");
    EXPECT_EQ(table.main_presentation, "lamp_b.png");
    EXPECT_EQ(table.lit_presentation, "lamp_b_lit.png");
    EXPECT_TRUE(table.complete());
}

// The first get() finds the compound but no lighter, so the table is incomplete and is built again
// next time. The second get() finds the match. Once the table is complete, get() returns the kept
// table even after the flint is added, while build() builds afresh and picks the flint.
TEST_F(LightObjsTableTest, IsBuiltAgainWhileIncompleteAndKeptOnceComplete)
{
    add_light("lamp_lit.png", "fire");
    add_compound("lamp", {{"oil", "lamp_lit.png"}});

    // No object carries the key yet.
    const logic::LightObjsTable first = logic::LightObjsTable::get(m_data);
    EXPECT_EQ(first.compound_name, "lamp");
    EXPECT_EQ(first.lighter_name, "");
    EXPECT_FALSE(first.complete());

    add_static("match", {"fire"});
    const logic::LightObjsTable second = logic::LightObjsTable::get(m_data);
    EXPECT_EQ(second.lighter_name, "match");
    EXPECT_TRUE(second.complete());

    // Complete: later changes of the data do not reach it.
    add_static("flint", {"fire"});
    EXPECT_EQ(logic::LightObjsTable::get(m_data).lighter_name, "match");
    EXPECT_EQ(logic::LightObjsTable::build(m_data).lighter_name, "flint");
}

// The chest's state presentation has no light source, so there is no light compound. Every field
// stays empty, the lighter included, even though the match carries "fire".
TEST_F(LightObjsTableTest, DataWithoutALightCompoundGiveAnEmptyTable)
{
    add_static("match", {"fire"});
    add_compound("chest", {{"key", "chest_open.png"}});
    add_presentation("chest_open.png");
    const logic::LightObjsTable& table = logic::LightObjsTable::get(m_data);
    EXPECT_EQ(table.item, "");
    EXPECT_EQ(table.compound_name, "");
    EXPECT_EQ(table.lighter_name, "");
    EXPECT_EQ(table.main_presentation, "");
    EXPECT_EQ(table.lit_presentation, "");
}

} } // namespace
