/*
 * Tests how clicks resolve in the search-pairs play mode: a first click selects an object, and a
 * second one either takes both objects as a pair, selects the new object instead, or falls back to
 * the object's own answer. The fixture builds a click world from an extended catalogue plus a
 * "chest" dynamic record, and installs a list double whose contains() decides which objects count.
 * Each test places objects at fixed spots, calls refile(), and then clicks. It then compares the
 * names taken, the bad-click count, the selected object, the per-object click counters, the key
 * entries and the logged expectations. A separate table checks TasksListPairs::is_pair directly
 * for each task mode.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Factory.h"
#include "base/FreshLogTest.h"
#include "logic/ClickWorld.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/PairsSelection.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/tasks/TasksListPairs.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListTitles.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::Game;
using logic::GameAction;
using logic::PlayMode;
using logic::Position;
using logic::SearchPairsTaskMode;
using velko::math::Vector2;

// A pairs list that wants every object but those the test refuses; everything beyond the pair test
// and contains is inert.
class PairsListDouble : public logic::TasksListPairs {
public:
    // is_pair is not overridden, so pairing still follows the real TasksListPairs rule for the
    // given mode.
    explicit PairsListDouble(SearchPairsTaskMode mode) : TasksListPairs(mode) {}

    bool contains(const logic::Obj& obj) override
    {
        // Only material objects can belong to the list; any other Obj is refused.
        const auto* body = dynamic_cast<const logic::MaterialObj*>(&obj);
        return body != nullptr && refused.count(body->name()) == 0;
    }
    TipObjs tip_objs(const logic::ObjList&) override { return {}; }
    bool is_task_obj(const logic::ObjPlacement&, const std::vector<logic::ObjPlacement>&,
                     const logic::ObjsDataManager&) const override
    {
        return false;
    }
    std::uint32_t size() const override { return 0; }
    std::int32_t take(const logic::Obj&) override { return -1; }
    ItemList candidate_items(const logic::Obj&) const override { return {}; }

    // Holds object names as returned by MaterialObj::name(); a refused dynamic chest is stored as
    // "chest".
    std::set<std::string> refused;
};

using click_world::ClickDynObj;
using click_world::ClickObj;

// Stored by the selection's own stream form.
velko::Factory<ClickObj> s_click_obj_factory("class velko::test::PairsClickObj");

// Three spots of the level's only window, far apart; a click at spot i hits only what stands there.
constexpr Vector2 spots[3] = {{80.0f, 80.0f}, {280.0f, 80.0f}, {480.0f, 80.0f}};
// Each click point is its spot plus (20, 20); for example, spot 1 at (280, 80) is clicked at (300,
// 100).
constexpr Vector2 clicks_at[3] = {{100.0f, 100.0f}, {300.0f, 100.0f}, {500.0f, 100.0f}};

// The shared catalogue and two more: a takeable candle of the candle's title, and an apple of
// the apple's title with one key more.
std::vector<test_world::CatalogueEntry> pairs_catalogue()
{
    std::vector<test_world::CatalogueEntry> entries = test_world::default_catalogue();
    test_world::CatalogueEntry candle_white;
    candle_white.name = "candle_white";
    candle_white.title = test_world::titles::candle;
    candle_white.keys = {"light"};
    entries.push_back(candle_white);
    test_world::CatalogueEntry apple_green;
    apple_green.name = "apple_green";
    apple_green.title = test_world::titles::apple;
    // Sharing the apple's title but not its keys, it pairs with the apple in titles mode but not
    // in num mode (see TitlesPairDespiteOtherKeys and CountNeedsEqualKeys).
    apple_green.keys = {"fruit", "green"};
    entries.push_back(apple_green);
    return entries;
}

class PairsClickTest : public click_world::ClickWorldTest {
protected:
    void SetUp() override
    {
        ClickWorldTest::SetUp();
        start_world(pairs_catalogue());

        // A dynamic record showing the apple's picture: only its kind keeps it from pairing.
        auto chest_data = std::make_shared<logic::DynamicObjData>();
        chest_data->name = "chest";
        // Keyed by the same name that place_chest gives its dynamic object.
        m_world->data.contents().objs["chest"] = chest_data;

        game().play_params().set_play_mode(PlayMode::search_pairs);
        // Titles mode is the default; the parameterized click tests replace this list with one of
        // their own mode.
        use_list(SearchPairsTaskMode::titles);
        refile();
        mark_log();
    }

    void TearDown() override
    {
        // Unsubscribes first, because callbacks such as the one in AVetoedTakeStillUsesTheClick
        // capture test-body locals by reference and must not run during teardown.
        m_listener.unsubscribe_all();
        m_list.reset();
        ClickWorldTest::TearDown();
    }

    void use_list(SearchPairsTaskMode mode)
    {
        // The game gets a shared owner too; m_list is kept so a test can still fill refused after
        // installing it.
        m_list = std::make_shared<PairsListDouble>(mode);
        game().set_tasks_list(m_list);
    }

    const logic::PairsSelection& selection() const { return m_world->game.pairs_selection(); }

    // A catalogue object in the game's list, at the spot; filed by the next refile.
    std::shared_ptr<ClickObj> place(const std::string& name, Vector2 at, std::int32_t level = 1)
    {
        // A higher level is hit before a lower one at the same point, which is how the dagger at
        // level 2 gets listed first.
        return ClickWorldTest::place(name, Position(0, 0, at, level, true));
    }

    std::shared_ptr<ClickDynObj> place_chest(Vector2 at)
    {
        logic::DynObjState state;
        state.file_name = "apple.png";
        state.position = Position(0, 0, at, 1, true);
        auto chest = std::make_shared<ClickDynObj>("chest", "chest", "apple.png");
        // Both states are the same, so the chest shows apple.png at the spot whichever state is
        // current.
        chest->set_states({state, state});
        // Appended straight to the game rather than through ClickWorldTest::place, so it still
        // needs a refile before it can be clicked.
        game().append_obj(chest);
        return chest;
    }

    // The names of the objects taken (action_take_obj), in order.
    std::vector<std::string> taken() const { return m_world->creator.taken_names(); }

    // Names of the campaign's key entries, in order; an item taken alone shows up here, as "key"
    // does in the tables.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> names;
        for (const auto& entry : m_world->campaign.key_entries)
            names.push_back(entry.name);
        return names;
    }

    std::shared_ptr<PairsListDouble> m_list;
};

// ---------------------------------------------------------------------------------------------
// The pair test

struct PairTestCase {
    const char* name;
    // Cast to SearchPairsTaskMode: 0 is titles, 1 is num, and 2 is outside both.
    std::int32_t mode;
    const char* title0;
    const char* title1;
    logic::KeysSet keys0;
    logic::KeysSet keys1;
    bool pair;
    // One log line expected per is_pair call; an empty string means nothing must be logged.
    const char* logged;
};

// Lets gtest name the failing case by its name instead of dumping its bytes.
void PrintTo(const PairTestCase& c, std::ostream* os)
{
    *os << c.name;
}

class PairTest : public test_support::FreshLogTest, public ::testing::WithParamInterface<PairTestCase> {};

TEST_P(PairTest, FollowsTheTaskMode)
{
    const PairTestCase& c = GetParam();
    logic::PresentationData first;
    first.title_key = c.title0;
    first.keys = c.keys0;
    logic::PresentationData second;
    second.title_key = c.title1;
    second.keys = c.keys1;
    // Uses the real list, not the double, so is_pair runs exactly as shipped.
    const logic::TasksListPairs list(static_cast<SearchPairsTaskMode>(c.mode));
    // Taking the log size first means only lines written by the two calls below are compared.
    const std::size_t mark = log_text().size();

    EXPECT_EQ(list.is_pair(first, second), c.pair);
    // Both argument orders must give the same answer, so the relation has to be symmetric.
    EXPECT_EQ(list.is_pair(second, first), c.pair);
    const std::string text = log_text();
    // Doubled because is_pair is called twice; for example, UnknownMode expects "EXPECT: false\n"
    // twice.
    const std::string logged = c.logged[0] == '\0' ? "" : std::string(c.logged) + std::string(c.logged);
    EXPECT_EQ(test_world::expectation_lines(text.size() > mark ? text.substr(mark) : std::string()), logged);
}

// TitlesDiffer shows that titles are compared case-sensitively, and NumEqual shows that key order
// does not matter, since keys form a set.
INSTANTIATE_TEST_SUITE_P(
    Table, PairTest,
    ::testing::Values(PairTestCase{"TitlesEqual", 0, "menu/objs/a", "menu/objs/a", {"x"}, {"y"}, true, ""},
                      PairTestCase{"TitlesDiffer", 0, "menu/objs/a", "menu/objs/A", {"x"}, {"x"}, false, ""},
                      PairTestCase{"TitlesBothEmpty", 0, "", "", {}, {}, true, ""},
                      PairTestCase{"NumEqual", 1, "menu/objs/a", "menu/objs/a", {"x", "y"}, {"y", "x"}, true, ""},
                      PairTestCase{"NumKeysDiffer", 1, "menu/objs/a", "menu/objs/a", {"x"}, {"x", "y"}, false, ""},
                      PairTestCase{"NumTitlesDiffer", 1, "menu/objs/a", "menu/objs/b", {"x"}, {"x"}, false, ""},
                      PairTestCase{"UnknownMode", 2, "menu/objs/a", "menu/objs/a", {}, {}, false, "EXPECT: false\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Clicks

struct Placed {
    const char* name;
    int spot;
    // Passed to place(); a higher level is hit first.
    std::int32_t level = 1;
    // Copied to the object's answer, which is used only when a click falls back to asking the
    // object.
    bool answer = false;
    bool dynamic = false;   // the chest record, showing the apple's picture
    bool refused = false;   // the list does not contain it
    Vector2 shift{};        // from the spot
};

struct PairsCase {
    const char* name;
    SearchPairsTaskMode mode;
    std::vector<Placed> objs;
    // Indices into clicks_at, not points.
    std::vector<int> clicks;  // spots, in order
    std::vector<std::string> taken;
    int bad_clicks;
    std::string selected;  // the name the selection refers to; empty for none
    // Expected click counters, in the same order as objs; a counter rises only when the object
    // itself is asked.
    std::vector<int> obj_clicks;
    std::vector<std::string> keys;
};

void PrintTo(const PairsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PairsClicks : public PairsClickTest, public ::testing::WithParamInterface<PairsCase> {};

TEST_P(PairsClicks, ResolveAsThePairRulesSay)
{
    const PairsCase& c = GetParam();
    // A fresh double per case, so refused always starts empty.
    use_list(c.mode);
    std::vector<std::shared_ptr<logic::MaterialObj>> objs;
    // Points at each object's clicks field, so the counters are read after all clicks; objs keeps
    // the objects alive until then.
    std::vector<const int*> counters;
    for (const Placed& p : c.objs) {
        const Vector2 at{spots[p.spot].x + p.shift.x, spots[p.spot].y + p.shift.y};
        if (p.dynamic) {
            auto chest = place_chest(at);
            chest->answer = p.answer;
            counters.push_back(&chest->clicks);
            objs.push_back(chest);
        } else {
            auto obj = place(p.name, at, p.level);
            obj->answer = p.answer;
            counters.push_back(&obj->clicks);
            objs.push_back(obj);
        }
        // Refusing only removes the object from the list's contains(); it is still placed and
        // clickable.
        if (p.refused)
            m_list->refused.insert(p.dynamic ? "chest" : p.name);
    }
    // One refile after all placements, so every object is filed before the first click.
    refile();

    for (const int spot : c.clicks)
        click(clicks_at[spot]);

    EXPECT_EQ(taken(), c.taken);
    EXPECT_EQ(count(logic::action_bad_click), c.bad_clicks);
    // The selection holds a weak reference; an expired one compares as the empty name.
    const auto selected = selection().selected().lock();
    EXPECT_EQ(selected ? selected->name() : std::string(), c.selected);
    std::vector<int> obj_clicks;
    for (const int* counter : counters)
        obj_clicks.push_back(*counter);
    EXPECT_EQ(obj_clicks, c.obj_clicks);
    EXPECT_EQ(keys(), c.keys);
    EXPECT_EQ(expectations(), "");
}

// A short alias that keeps the table rows readable.
const SearchPairsTaskMode titles_mode = SearchPairsTaskMode::titles;

// Placed fields are {name, spot, level, answer, dynamic, refused, shift}; for example,
// {"apple_red", 1, 1, false, false, true} is a refused apple_red at spot 1.
INSTANTIATE_TEST_SUITE_P(
    Table, PairsClicks,
    ::testing::Values(
        // Same title and keys: a pair in both modes, taken first the selected one.
        PairsCase{"PairTakesBoth", titles_mode, {{"apple", 0}, {"apple_red", 1}}, {0, 1},
                  {"apple", "apple_red"}, 0, "apple", {0, 0}, {}},
        PairsCase{"PairTakesBothByCount", SearchPairsTaskMode::num, {{"apple_red", 0}, {"apple", 1}}, {0, 1},
                  {"apple_red", "apple"}, 0, "apple_red", {0, 0}, {}},
        // A first click selects without asking the object; the second one asks it.
        PairsCase{"SameObjectAgainUsesItsAnswer", titles_mode, {{"apple", 0, 1, true}}, {0, 0}, {}, 0, "apple", {1},
                  {}},
        PairsCase{"SameObjectAgainUnused", titles_mode, {{"apple", 0}}, {0, 0}, {}, 1, "apple", {1}, {}},
        PairsCase{"NoPairSelectsTheOther", titles_mode, {{"apple", 0}, {"book", 1}}, {0, 1}, {}, 0, "book", {0, 0},
                  {}},
        PairsCase{"PairOutsideTheListIsSelected", titles_mode, {{"apple", 0}, {"apple_red", 1, 1, false, false, true}},
                  {0, 1}, {}, 0, "apple_red", {0, 0}, {}},
        PairsCase{"ItemOfANewPairIsTakenAlone", titles_mode, {{"key", 0}}, {0}, {"key"}, 0, "", {0}, {"key"}},
        PairsCase{"ItemKeepsTheSelection", titles_mode, {{"apple", 0}, {"key", 1}}, {0, 1}, {"key"}, 0, "apple",
                  {0, 0}, {"key"}},
        PairsCase{"NotTakeableIsNeverSelected", titles_mode, {{"candle", 0}}, {0}, {}, 1, "", {1}, {}},
        PairsCase{"NotTakeableDoesNotPair", titles_mode, {{"candle_white", 0}, {"candle", 1}}, {0, 1}, {}, 1,
                  "candle_white", {0, 1}, {}},
        PairsCase{"TitlesPairDespiteOtherKeys", titles_mode, {{"apple", 0}, {"apple_green", 1}}, {0, 1},
                  {"apple", "apple_green"}, 0, "apple", {0, 0}, {}},
        PairsCase{"CountNeedsEqualKeys", SearchPairsTaskMode::num, {{"apple", 0}, {"apple_green", 1}}, {0, 1}, {}, 0,
                  "apple_green", {0, 0}, {}},
        PairsCase{"DynamicIsNeverSelected", titles_mode, {{"chest", 0, 1, false, true}}, {0}, {}, 1, "", {1}, {}},
        PairsCase{"DynamicDoesNotPair", titles_mode, {{"apple", 0}, {"chest", 1, 1, true, true}}, {0, 1}, {}, 0,
                  "apple", {0, 1}, {}},
        // The dagger, one level higher, only comes near the cursor and is listed first.
        PairsCase{"PairBelowTheFirstHit", titles_mode,
                  {{"apple", 0}, {"apple_red", 1}, {"dagger", 1, 2, true, false, false, {22.0f, 0.0f}}}, {0, 1},
                  {"apple", "apple_red"}, 0, "apple", {0, 0, 0}, {}},
        // Not a pair: the first hit is selected, even though the one that paired was below it.
        PairsCase{"FirstHitSelectedWhenNothingPairs", titles_mode,
                  {{"book", 0}, {"apple_red", 1}, {"dagger", 1, 2, false, false, false, {22.0f, 0.0f}}}, {0, 1}, {},
                  0, "dagger", {0, 0, 0}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection keeps only a weak reference to a taken object, so it expires once every owner is
// gone.
TEST_F(PairsClickTest, TheSelectionOfATakenPairGoesWithTheObject)
{
    auto apple = place("apple", spots[0]);
    auto apple_red = place("apple_red", spots[1]);
    refile();
    click(clicks_at[0]);
    click(clicks_at[1]);
    ASSERT_EQ(taken(), (std::vector<std::string>{"apple", "apple_red"}));
    EXPECT_EQ(selection().selected().lock(), apple);  // not cleared by the take

    // Nobody else holds it then: neither the test nor the recorded actions.
    const logic::MaterialObj* apple_address = apple.get();
    apple.reset();
    apple_red.reset();
    // Recorded actions hold the taken objects too, so they are cleared before checking that the
    // object is gone.
    m_world->creator.clear_actions();
    // The update drops taken objects from the game's list, releasing its last owner.
    game().update(0.0f);
    EXPECT_FALSE(in_list(apple_address));
    EXPECT_TRUE(selection().selected().expired());
}

TEST_F(PairsClickTest, ThePairsListCompletesAnItemOnlyWithThePairsSecondObject)
{
    auto list = std::make_shared<logic::TasksListPairs>(SearchPairsTaskMode::titles);
    list->add_pair(test_world::titles::apple);
    list->add_pair(test_world::titles::book);
    // With two pairs added, completing one should leave pairs_left at 1.
    list->set_output_group_size(2);
    game().set_tasks_list(list);
    // Connected after being set as the game's list, so the list's take handling runs on the clicks
    // below.
    list->connect(game());
    place("apple", spots[0]);
    place("book", spots[1]);
    place("apple_red", spots[2]);
    refile();
    m_world->creator.clear_actions();

    click(clicks_at[0]);
    click(clicks_at[1]);  // no pair: the book is selected instead
    // The apple against the selected book is again no pair, so the apple becomes the selection
    // once more without anything being taken.
    click(clicks_at[0]);
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(list->take_count(), 0u);

    click(clicks_at[2]);
    EXPECT_EQ(taken(), (std::vector<std::string>{"apple", "apple_red"}));
    EXPECT_EQ(list->take_count(), 2u);
    // Item 0 is the apple pair, because it was added first; the book pair stays open.
    EXPECT_EQ(list->done_items(), logic::TasksList::Items{0});
    EXPECT_EQ(list->pairs_left(), 1u);
    // Only the completed item is expected to be erased.
    EXPECT_EQ(m_world->creator.erasures(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
    EXPECT_EQ(count(logic::action_bad_click), 0);
    EXPECT_EQ(expectations(), "");
}

TEST_F(PairsClickTest, ATakenSelectionHeldElsewherePairsWithNothing)
{
    // The screen may still hold a taken object (its flight to the list): it is out of the game.
    auto apple = place("apple", spots[0]);
    refile();
    click(clicks_at[0]);
    // Taken directly rather than by a click, so the selection still refers to the apple while the
    // test keeps it alive.
    ASSERT_TRUE(game().try_take_obj(*apple));
    game().update(0.0f);
    ASSERT_FALSE(in_list(apple.get()));
    auto apple_red = place("apple_red", spots[2]);
    refile();

    click(clicks_at[2]);

    EXPECT_TRUE(taken().empty());
    // The apple that has left the game cannot pair, so apple_red is simply selected, with no bad
    // click.
    EXPECT_EQ(selection().selected().lock(), apple_red);
    EXPECT_EQ(count(logic::action_bad_click), 0);
}

TEST_F(PairsClickTest, ASelectionThatLeftTheGameIsSavedAsNone)
{
    auto apple = place("apple", spots[0]);
    refile();
    click(clicks_at[0]);
    logic_bytes::Output live;
    selection().write(live.out);
    // Built with the same byte helper as the stream, this is the nine-byte form expected for an
    // empty selection.
    const std::string none = logic_bytes::u8(0) + std::string(8, '\0');
    ASSERT_GT(live.bytes().size(), none.size());  // the apple's own record

    // Taken and removed, while the screen still holds it: no object of the level.
    ASSERT_TRUE(game().try_take_obj(*apple));
    game().update(0.0f);
    ASSERT_FALSE(in_list(apple.get()));
    // The weak reference is still live here, yet the written form below must be the empty one,
    // because the object is no longer in the level.
    ASSERT_EQ(selection().selected().lock(), apple);
    logic_bytes::Output gone;
    selection().write(gone.out);
    EXPECT_EQ(gone.bytes(), none);
}

TEST_F(PairsClickTest, OnlyTheOpenWindowsObjectsCount)
{
    auto chest = place_chest(spots[2]);
    auto apple = place("apple", spots[1]);
    // Owned by the chest, the apple belongs to the chest's separate window.
    apple->set_owner(chest, {apple->position(), apple->position()});
    auto apple_red = place("apple_red", spots[0]);
    // At level 2 the key is hit before apple_red at spot 0 once the window is closed.
    auto key = place("key", spots[0], 2);
    refile();
    game().open_separate_window(chest);

    click(clicks_at[1]);  // the window's apple is selected
    click(clicks_at[0]);  // the item and the pair beside the window are out of reach

    EXPECT_TRUE(taken().empty());
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(count(logic::action_bad_click), 1);
    EXPECT_EQ(selection().selected().lock(), apple);
    // A sum of zero shows that no object was asked on either click.
    EXPECT_EQ(key->clicks + apple_red->clicks + apple->clicks, 0);

    // Closed: the item is taken, then the pair.
    game().close_separate_window(chest.get());
    click(clicks_at[0]);
    // Refiled between the two clicks at spot 0, so the second click reaches apple_red after the
    // key was taken.
    refile();
    click(clicks_at[0]);
    EXPECT_EQ(taken(), (std::vector<std::string>{"apple", "apple_red"}));
    EXPECT_EQ(keys(), std::vector<std::string>{"key"});
    EXPECT_EQ(count(logic::action_bad_click), 0);
    EXPECT_EQ(expectations(), "");
}

TEST_F(PairsClickTest, AVetoedTakeStillUsesTheClick)
{
    auto apple = place("apple", spots[0]);
    auto apple_red = place("apple_red", spots[1]);
    refile();
    click(clicks_at[0]);
    std::vector<const logic::Obj*> asked;
    m_listener.set_sender(&m_world->sender);
    // Subscribed after the first click, so only the takes caused by the second click are observed.
    m_listener.subscribe(logic::action_before_take_obj, [&](const GameAction& action) {
        const auto data = action.data<logic::GameActionBeforeTakeObj>();
        asked.push_back(data->obj.get());
        if (data->obj == apple)
            data->allowed = false;
    });

    click(clicks_at[1]);

    // The selected object is asked first, then the newly clicked one.
    EXPECT_EQ(asked, (std::vector<const logic::Obj*>{apple.get(), apple_red.get()}));
    // Vetoing one object of the pair does not stop the other from being taken, and the click still
    // does not count as bad.
    EXPECT_EQ(taken(), std::vector<std::string>{"apple_red"});
    EXPECT_EQ(count(logic::action_bad_click), 0);
    game().update(0.0f);
    // The vetoed apple is still in the game after the update.
    EXPECT_TRUE(in_list(apple.get()));
}

struct ForeignListCase {
    const char* name;
    bool titles_list;  // false: no list at all
};

void PrintTo(const ForeignListCase& c, std::ostream* os)
{
    *os << c.name;
}

class ForeignLists : public PairsClickTest, public ::testing::WithParamInterface<ForeignListCase> {};

// With a titles list or no list at all, every click is bad and one "EXPECT: tasks_list" line is
// logged per click.
TEST_P(ForeignLists, AreLoggedAndEveryClickIsBad)
{
    if (GetParam().titles_list) {
        auto titles = std::make_shared<logic::TasksListTitles>();
        titles->add_title(test_world::titles::apple);
        game().set_tasks_list(titles);
    } else {
        game().set_tasks_list(nullptr);
    }
    auto apple = place("apple", spots[0]);
    apple->answer = true;
    auto key = place("key", spots[1]);
    refile();

    click(clicks_at[0]);
    click(clicks_at[1]);

    EXPECT_EQ(count(logic::action_bad_click), 2);
    // Two bad clicks leave a click error of 4.0.
    EXPECT_FLOAT_EQ(game().click_error(), 4.0f);
    EXPECT_TRUE(taken().empty());
    EXPECT_TRUE(keys().empty());
    // The apple's answer is true, yet the apple is never asked, so its clicks stay at 0.
    EXPECT_EQ(apple->clicks, 0);
    EXPECT_TRUE(selection().selected().expired());
    EXPECT_EQ(expectations(), "EXPECT: tasks_list\nEXPECT: tasks_list\n");
}

INSTANTIATE_TEST_SUITE_P(Table, ForeignLists,
                         ::testing::Values(ForeignListCase{"TitlesList", true}, ForeignListCase{"NoList", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PairsClickTest, AClickOnNothingIsBadAndKeepsTheSelection)
{
    auto apple = place("apple", spots[0]);
    refile();
    click(clicks_at[0]);
    // Spot 2 is empty in this test, so the click hits nothing.
    click(clicks_at[2]);
    EXPECT_EQ(count(logic::action_bad_click), 1);
    EXPECT_EQ(selection().selected().lock(), apple);
    EXPECT_EQ(expectations(), "");
}

} } // namespace
