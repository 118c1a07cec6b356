#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "logic/ClickWorld.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/MaterialObj.h"
#include "logic/catalogue/ObjData.h"
#include "logic/tasks/TasksListDifferences.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::Game;
using logic::GameAction;
using logic::PlayMode;
using logic::Position;
using velko::math::Vector2;

using click_world::ClickObj;

using test_world::WindowText;

// Two pictures side by side, each 512 x 768.
const std::vector<WindowText> two_pictures{{"0;0", "512;768"}, {"512;0", "512;768"}};

class DifferencesClickTest : public click_world::ClickWorldTest {
protected:
    // Builds the game on a by_title level (the only modes a description may name yet) with the windows
    // given, switched to the differences mode; the objects a test places are the only bodies on the scene.
    void make_world(const std::vector<WindowText>& windows = two_pictures)
    {
        start_world(test_world::default_catalogue(), test_world::windows_level_xml(windows, 1, 0));
        game().play_params().set_play_mode(PlayMode::search_differences);
        ASSERT_EQ(game().windows().size(), windows.size());
        for (const logic::ObjPtr& obj : game().objs())
            ASSERT_EQ(dynamic_cast<const logic::MaterialObj*>(obj.get()), nullptr);
        mark_log();
    }

    // A catalogue object at the window-local point of the window (64 x 64, its corner there).
    std::shared_ptr<ClickObj> place(const std::string& name, std::int32_t window, Vector2 at, std::int32_t level = 1)
    {
        return ClickWorldTest::place(name, Position(window, 0, at, level, true));
    }

    // The objects taken (action_take_obj), in order.
    std::vector<const logic::MaterialObj*> taken() const { return m_world->creator.taken_objs(); }
};

const Vector2 corner{100.0f, 100.0f};  // window-local corner of the objects placed

// ---------------------------------------------------------------------------------------------
// The counterpart test

struct CounterpartCase {
    const char* name;
    std::int32_t window;
    std::int32_t plane;
    Vector2 at;
    const char* obj_name;
    bool found;
};

void PrintTo(const CounterpartCase& c, std::ostream* os)
{
    *os << c.name;
}

class Counterparts : public DifferencesClickTest, public ::testing::WithParamInterface<CounterpartCase> {};

TEST_P(Counterparts, MatchNameWindowPlaneAndPointExactly)
{
    make_world();
    place("apple", 1, corner);
    // Objects without a body are passed over.
    game().append_obj(std::make_shared<test_world::TestRuleObj>());
    const CounterpartCase& c = GetParam();
    EXPECT_EQ(game().has_obj_at(c.window, Position(7, c.plane, c.at, 3, false), c.obj_name), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Counterparts,
    ::testing::Values(CounterpartCase{"Same", 1, 0, corner, "apple", true},
                      CounterpartCase{"OtherName", 1, 0, corner, "apple_red", false},
                      CounterpartCase{"NameIsCaseSensitive", 1, 0, corner, "Apple", false},
                      CounterpartCase{"OtherWindow", 0, 0, corner, "apple", false},
                      CounterpartCase{"OtherPlane", 1, 1, corner, "apple", false},
                      CounterpartCase{"XJustOff", 1, 0, {std::nextafter(100.0f, 101.0f), 100.0f}, "apple", false},
                      CounterpartCase{"YJustOff", 1, 0, {100.0f, std::nextafter(100.0f, 99.0f)}, "apple", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Clicks

struct Placed {
    const char* name;
    std::int32_t window;
    Vector2 at = corner;
    std::int32_t level = 1;
    bool answer = false;
};

struct DifferencesCase {
    const char* name;
    std::vector<Placed> objs;
    Vector2 click;  // screen point
    std::vector<int> taken;  // indexes into objs, in order
    bool bad;
    std::vector<int> obj_clicks;
    std::vector<std::string> keys;
    std::string logged;
    std::string search_size;  // empty: the default
};

void PrintTo(const DifferencesCase& c, std::ostream* os)
{
    *os << c.name;
}

class DifferencesClicks : public DifferencesClickTest, public ::testing::WithParamInterface<DifferencesCase> {};

TEST_P(DifferencesClicks, TakeWhatOnePictureLacks)
{
    const DifferencesCase& c = GetParam();
    if (!c.search_size.empty())
        test_world::configure_settings({{"game/@objs_box_search_size", c.search_size}});
    make_world();
    std::vector<std::shared_ptr<ClickObj>> objs;
    for (const Placed& p : c.objs) {
        objs.push_back(place(p.name, p.window, p.at, p.level));
        objs.back()->answer = p.answer;
    }
    refile();

    click(c.click);

    std::vector<const logic::MaterialObj*> expected_taken;
    for (const int index : c.taken)
        expected_taken.push_back(objs[static_cast<std::size_t>(index)].get());
    EXPECT_EQ(taken(), expected_taken);
    EXPECT_EQ(count(logic::action_bad_click), c.bad ? 1 : 0);
    std::vector<int> obj_clicks;
    for (const auto& obj : objs)
        obj_clicks.push_back(obj->clicks);
    EXPECT_EQ(obj_clicks, c.obj_clicks);
    std::vector<std::string> keys;
    for (const auto& entry : m_world->campaign.key_entries)
        keys.push_back(entry.name);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(expectations(), c.logged);
}

// The screen points of the objects' corner in the two pictures, and a point inside each object.
const Vector2 left_inside{120.0f, 120.0f};
const Vector2 right_inside{632.0f, 120.0f};

std::string nine_times(const std::string& line)
{
    std::string text;
    for (int i = 0; i < 9; ++i)
        text += line;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DifferencesClicks,
    ::testing::Values(
        DifferencesCase{"MissingOnTheRight", {{"apple", 0}}, left_inside, {0}, false, {0}, {}, "", ""},
        DifferencesCase{"MissingOnTheLeftSeenFromTheLeft", {{"book", 1}}, left_inside, {0}, false, {0}, {}, "", ""},
        DifferencesCase{"MissingOnTheLeftSeenFromTheRight", {{"book", 1}}, right_inside, {0}, false, {0}, {}, "", ""},
        // Identical in both pictures: every probe asks both objects, none reacts.
        DifferencesCase{"Identical", {{"apple", 0}, {"apple", 1}}, left_inside, {}, true, {9, 9}, {}, "", ""},
        DifferencesCase{"IdenticalButOneReacts", {{"apple", 0}, {"apple", 1, corner, 1, true}}, left_inside, {},
                        false, {1, 1}, {}, "", ""},
        // Different objects at the same point: the one of the clicked picture first.
        DifferencesCase{"ChangedObject", {{"apple", 0}, {"book", 1}}, right_inside, {1}, false, {1, 0}, {}, "", ""},
        // The clicked picture's top object has its counterpart lower down; the other one has none.
        DifferencesCase{"OnlyTheMirroredObjectLacksACounterpart",
                        {{"apple", 0, corner, 1}, {"book", 1, corner, 2}, {"apple", 1, corner, 1}}, left_inside, {1},
                        false, {1, 0, 0}, {}, "", ""},
        DifferencesCase{"ChangedLevelsAreNoDifference", {{"apple", 0, corner, 1}, {"apple", 1, corner, 2}},
                        left_inside, {}, true, {9, 9}, {}, "", ""},
        // Each top object has its counterpart lower in the other picture.
        DifferencesCase{"BothHaveCounterparts",
                        {{"apple", 0, corner, 2}, {"book", 0, corner, 1}, {"book", 1, corner, 2}, {"apple", 1, corner, 1}},
                        left_inside, {}, true, {9, 0, 9, 0}, {}, nine_times("EXPECT: difference_found\n"), ""},
        // Probes in the order of x, then y: the near difference is found by the seventh probe.
        DifferencesCase{"NearADifference", {{"apple", 0}}, {98.0f, 120.0f}, {0}, false, {0}, {}, "", ""},
        DifferencesCase{"TooFarFromADifference", {{"apple", 0}}, {97.0f, 120.0f}, {}, true, {0}, {}, "", ""},
        DifferencesCase{"FarWithAWiderSpread", {{"apple", 0}}, {97.0f, 120.0f}, {0}, false, {0}, {}, "", "10"},
        // A dagger ending just left of the click is met by the first probe, before the apple.
        DifferencesCase{"AnEarlierProbeWins", {{"apple", 0}, {"dagger", 0, {34.0f, 80.0f}}}, {98.0f, 120.0f}, {1},
                        false, {0, 0}, {}, "", ""},
        // Left of the click and level with it (the second probe) before above it (the fourth).
        DifferencesCase{"ProbesWalkDownBeforeRight", {{"book", 0, {199.0f, 134.0f}}, {"apple", 0, {134.0f, 199.0f}}},
                        {200.0f, 200.0f}, {1}, false, {0, 0}, {}, "", ""},
        DifferencesCase{"ItemOnOneSide", {{"key", 0}}, left_inside, {0}, false, {0}, {"key"}, "", ""},
        DifferencesCase{"ItemsOnBothSides", {{"key", 0}, {"key", 1}}, left_inside, {0, 1}, false, {0, 0}, {"key"},
                        "", ""},
        DifferencesCase{"ItemBesideAnIdenticalPair", {{"key", 0, corner, 2}, {"apple", 0}, {"apple", 1}},
                        left_inside, {0}, false, {0, 0, 0}, {"key"}, "", ""},
        DifferencesCase{"OutsideBothPictures", {{"apple", 0}}, {2000.0f, 100.0f}, {}, false, {0}, {}, "", ""},
        DifferencesCase{"EmptyPictures", {}, left_inside, {}, true, {}, {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DifferencesClickTest, AVetoedTakeStillUsesTheClick)
{
    make_world();
    auto apple = place("apple", 0, corner);
    refile();
    m_listener.set_sender(&m_world->sender);
    int asked = 0;
    m_listener.subscribe(logic::action_before_take_obj, [&](const GameAction& action) {
        ++asked;
        action.data<logic::GameActionBeforeTakeObj>()->allowed = false;
    });

    click(left_inside);

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(count(logic::action_bad_click), 0);
    EXPECT_EQ(apple->clicks, 0);
}

TEST_F(DifferencesClickTest, ATakenDifferenceIsGoneFromThePicture)
{
    make_world();
    auto apple = place("apple", 0, corner);
    refile();
    click(right_inside);
    ASSERT_EQ(taken(), std::vector<const logic::MaterialObj*>{apple.get()});
    game().update(0.0f);
    m_world->creator.clear_actions();

    // Gone from the picture: the same click now finds nothing there.
    click(right_inside);
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(count(logic::action_bad_click), 1);
}

TEST_F(DifferencesClickTest, TheListCountsTheDifferencesTakenButNotTheItems)
{
    make_world();
    auto list = std::make_shared<logic::TasksListDifferences>(2);
    game().set_tasks_list(list);
    list->connect(game());
    place("key", 0, corner);
    place("key", 1, corner);
    place("apple", 1, {300.0f, 300.0f});
    refile();

    click(left_inside);  // both keys go to the player's keys
    EXPECT_EQ(taken().size(), 2u);
    EXPECT_EQ(list->differences_left(), 2u);
    click({320.0f, 320.0f});  // the apple the left picture lacks
    EXPECT_EQ(taken().size(), 3u);
    EXPECT_EQ(list->differences_left(), 1u);
    EXPECT_EQ(expectations(), "");
}

// ---------------------------------------------------------------------------------------------
// Levels without exactly two pictures

TEST_F(DifferencesClickTest, OnePictureMissesEveryProbeAndLogsOnce)
{
    make_world({{"0;0", "1024;768"}});
    auto apple = place("apple", 0, corner);
    refile();

    click(left_inside);
    click(left_inside);

    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(count(logic::action_bad_click), 2);
    EXPECT_EQ(apple->clicks, 0);
    EXPECT_EQ(expectations(), "EXPECT: windows().size() == 2\n");
    // Outside the only window the click is still no bad click.
    m_world->creator.clear_actions();
    click({2000.0f, 100.0f});
    EXPECT_TRUE(m_world->creator.actions().empty());
}

TEST_F(DifferencesClickTest, AThirdPictureHasNoMirrorWhileTheFirstTwoStillPair)
{
    make_world({{"0;0", "340;768"}, {"340;0", "340;768"}, {"680;0", "344;768"}});
    auto lone = place("apple", 2, corner);
    auto left = place("book", 0, corner);
    refile();

    click({680.0f + 120.0f, 120.0f});
    click({680.0f + 120.0f, 120.0f});
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(count(logic::action_bad_click), 2);
    EXPECT_EQ(lone->clicks, 0);
    EXPECT_EQ(expectations(), "EXPECT: windows().size() == 2\n");

    m_world->creator.clear_actions();
    click({340.0f + 120.0f, 120.0f});
    EXPECT_EQ(taken(), std::vector<const logic::MaterialObj*>{left.get()});
    EXPECT_EQ(count(logic::action_bad_click), 0);
}

} } // namespace
