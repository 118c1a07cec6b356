/*
 * Tests whether a level's free places can take the objects it needs: required title entries plus
 * fillers, or key groups, and the bipartite matchers behind both checks. The fixture builds a
 * small catalogue whose presentations carry keys, and its helpers turn lists of names into
 * catalogue records, so each case reads as names and place keys. The tests cover, in turn,
 * titles_feasibility and its place tables, the per-entry required test, GroupSplit,
 * keys_feasibility, and EntryMatcher's augmenting paths, exchanges and restriction.
 */
#include "logic/tasks/KeysFeasibility.h"
#include "logic/tasks/TitlesFeasibility.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/level/Place.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/StaticObjData.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using Names = std::vector<std::string>;
using Indexes = std::vector<std::int32_t>;

// Objects named after the keys their presentation carries: x {X}, x2 {X}, y {Y}, y2 {Y}, xy {X, Y},
// z {Z}. A place fits an object when the object carries every key of the place.
class FeasibilityTest : public ::testing::Test {
protected:
    // Every test starts from the same six objects; x and x2 carry the same key, so they compete
    // for the same places.
    void SetUp() override
    {
        add("x", {"X"});
        add("x2", {"X"});
        add("y", {"Y"});
        add("y2", {"Y"});
        add("xy", {"X", "Y"});
        add("z", {"Z"});
    }

    // The presentation is filed under its file name, and the object refers to it by that name, so
    // both maps must use the same string.
    void add(const std::string& name, std::initializer_list<std::string> keys)
    {
        auto presentation = std::make_shared<PresentationData>();
        presentation->file_name = name + ".png";
        presentation->title_key = "menu/objs/" + name;
        for (const std::string& key : keys)
            presentation->keys.insert(key);
        m_data.contents().presentations[presentation->file_name] = presentation;
        auto obj = std::make_shared<StaticObjData>();
        obj->name = name;
        obj->presentation = presentation->file_name;
        obj->randomable = true;
        m_data.contents().objs[name] = obj;
    }

    // Keeps the order of the names and repeats a record for a repeated name, which the GroupNeed
    // cases rely on (z, z).
    std::vector<ObjDataPtr> objs(const Names& names) const
    {
        std::vector<ObjDataPtr> found;
        for (const std::string& name : names)
            found.push_back(m_data.data(name));
        return found;
    }

    std::vector<std::vector<ObjDataPtr>> entries(const std::vector<Names>& lists) const
    {
        std::vector<std::vector<ObjDataPtr>> found;
        for (const Names& names : lists)
            found.push_back(objs(names));
        return found;
    }

    // A null record prints as "<null>", so a wrong GroupSplit result shows up as a readable
    // mismatch instead of a null dereference.
    Names names(const std::vector<ObjDataPtr>& records) const
    {
        Names found;
        for (const ObjDataPtr& record : records)
            found.push_back(record ? record->name : "<null>");
        return found;
    }

    ObjsDataManager m_data;
};

// A place with the key (empty: no key) and, when given, the object fixed at it.
Place place(const std::string& key, const std::string& fixed = "")
{
    // With an empty key the place has no key at all, which the cases below treat as an open place
    // that fits every object; an empty fixed name leaves the place free.
    Place made(0, Position());
    if (!key.empty())
        made.keys().insert(key);
    made.set_obj_name(fixed);
    return made;
}

TEST_F(FeasibilityTest, TitlesCheckAnswersTheEdgeCases)
{
    struct Case {
        const char* what;
        std::vector<Names> required;
        Names fillers;
        std::int32_t extra;
        std::vector<Place> places;
        bool expected;
    };
    // For example, with entries x, y, xy and places X and Y: x takes X, y takes Y, and xy, which
    // fits both, is left with none; adding an open place makes it pass.
    const Case cases[] = {
        {"nothing required, nothing extra", {}, {}, 0, {place("X")}, true},
        {"nothing required and no places at all", {}, {}, 0, {}, true},
        {"a required entry without places fails", {{"y"}}, {}, 0, {place("X")}, false},
        {"the first entry passes with one place", {{"x"}}, {}, 0, {place("X")}, true},
        {"any candidate of an entry may fit", {{"z", "y"}}, {}, 0, {place("X"), place("Y")}, true},
        {"two entries on a single place fail", {{"x"}, {"x"}}, {}, 0, {place("X")}, false},
        {"two entries on two places pass", {{"x"}, {"x"}}, {}, 0, {place("X"), place("X")}, true},
        {"a fixed place is no free place", {{"x"}, {"x"}}, {}, 0, {place("X", "x2"), place("X")}, false},
        {"earlier entries packed into the last one's places", {{"x"}, {"y"}, {"xy"}}, {}, 0,
         {place("X"), place("Y")}, false},
        {"an open place fits every object", {{"x"}, {"y"}, {"xy"}}, {}, 0,
         {place("X"), place("Y"), place("")}, true},
        {"more extra than fillers", {}, {"x"}, 2, {place("X"), place("X"), place("X")}, false},
        {"negative extra", {}, {"x"}, -1, {place("X"), place("X")}, false},
        {"a filler beside the required entry", {{"x"}}, {"y"}, 1, {place("X"), place("Y")}, true},
        {"the filler's only place goes to the required entry", {{"xy"}}, {"y"}, 1, {place("Y")}, false},
        {"fillers that do not compete pass", {{"x"}}, {"x2", "y"}, 2, {place("X"), place("X"), place("Y")}, true},
        {"a filler crowded out by another filler", {{"x"}}, {"xy", "y"}, 2, {place("X"), place("X"), place("Y")},
         false},
        {"a filler that fits nowhere fails when fillers must supply items", {}, {"x", "z"}, 1,
         {place("X"), place("X")}, false},
        {"a filler that fits nowhere is no matter when none must", {}, {"x", "z"}, 0, {place("X")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each required entry is a list of alternative candidates, any one of which may take a
        // place; the fillers and the extra count come after.
        EXPECT_EQ(titles_feasibility(m_data, entries(c.required), objs(c.fillers), c.extra, c.places), c.expected);
    }
}

TEST_F(FeasibilityTest, TitlesTablesNumberOnlyTheFreePlaces)
{
    // Place 1 is fixed, so the free places are renumbered Y=0, open=1, X=2. Entry x fits {1, 2}.
    // Entry {y, z} fits {0, 1}, because y fits Y or the open place and z fits only the open place.
    // The filler xy fits all three places, and z fits only 1.
    const std::vector<Place> places = {place("Y"), place("X", "x"), place(""), place("X")};
    const TitlesFeasibility feasibility(m_data, entries({{"x"}, {"y", "z"}}), objs({"xy", "z"}), places);
    EXPECT_EQ(feasibility.places_count(), 3u);
    EXPECT_EQ(feasibility.required_places(), (std::vector<Indexes>{{1, 2}, {0, 1}}));
    EXPECT_EQ(feasibility.filler_places(), (std::vector<Indexes>{{0, 1, 2}, {1}}));
}

TEST_F(FeasibilityTest, RequiredTestCountsOnlyEntriesThatFitItsOwnPlaces)
{
    // Entry 2 has two places; entries 0 and 1 fit only one of them, so one stays left.
    const std::vector<Place> places = {place("X"), place("Y")};
    // Entry 2 (xy) fits places 0 and 1, while x and x2 fit only place 0.
    const TitlesFeasibility feasibility(m_data, entries({{"x"}, {"x2"}, {"xy"}}), {}, places);
    TitlesMatcher matcher(feasibility);
    // Entry 1's only place is 0, and entry 0 must be packed there first, so entry 1's test fails.
    // Entry 2 keeps place 1 after x takes place 0, so its test passes.
    EXPECT_TRUE(feasibility.required_test(matcher, 0));
    EXPECT_FALSE(feasibility.required_test(matcher, 1));
    EXPECT_TRUE(feasibility.required_test(matcher, 2));
    // Restricted to entry 2's places, entry 0 took place 0 and entry 1 found none.
    EXPECT_EQ(matcher.owner(0), 0);
    EXPECT_EQ(matcher.owner(1), TitlesMatcher::free_place);
    // The full check fails as well, in line with entry 1's failed test.
    EXPECT_FALSE(feasibility.check(0));
}

TEST_F(FeasibilityTest, GroupSplitBringsTheLeastUsedUpFirst)
{
    struct Case {
        const char* what;
        Names candidates;
        std::vector<std::int32_t> used;
        std::int32_t remaining;
        Names must;
        Names alternatives;
        std::int32_t choose;
    };
    // For example, in "the less used catch up first", y and z are each placed twice to reach x's
    // count of 2, which uses 4 of the 5. The last one is a choice of 1 among y, z and x. When a
    // level fills exactly, choose is 0 but the alternatives are still listed.
    const Case cases[] = {
        {"two unused, five to place", {"x", "y"}, {0, 0}, 5, {"x", "y", "x", "y"}, {"x", "y"}, 1},
        {"three equally used, one to place", {"x", "y", "z"}, {2, 2, 2}, 1, {}, {"x", "y", "z"}, 1},
        {"equal counts, whole steps then a choice", {"x", "y"}, {3, 3}, 3, {"x", "y"}, {"x", "y"}, 1},
        {"equal counts, whole steps only", {"x", "y"}, {1, 1}, 4, {"x", "y", "x", "y"}, {"x", "y"}, 0},
        {"the less used catch up first", {"x", "y", "z"}, {2, 0, 0}, 5, {"y", "z", "y", "z"}, {"y", "z", "x"}, 1},
        {"one step up, then a choice of both", {"x", "y"}, {1, 0}, 2, {"y"}, {"y", "x"}, 1},
        {"a level fits exactly before the next run", {"x", "y"}, {1, 0}, 1, {"y"}, {"y", "x"}, 0},
        {"no candidates", {}, {}, 3, {}, {}, 0},
        {"nothing remaining", {"x", "y"}, {0, 0}, 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GroupSplit split(GroupNeed{objs(c.candidates), c.used, c.remaining});
        EXPECT_EQ(names(split.must), c.must);
        EXPECT_EQ(names(split.alternatives), c.alternatives);
        EXPECT_EQ(split.choose, c.choose);
    }
}

TEST_F(FeasibilityTest, KeysCheckPacksEarlierGroupsIntoEachEntry)
{
    struct Case {
        const char* what;
        std::vector<GroupNeed> needs;
        std::vector<Place> places;
        bool expected;
    };
    // Each GroupNeed gives the candidates, how often each is already used, and how many remain to
    // place. Groups are checked in order, and earlier groups are packed into the places a later
    // one needs.
    const Case cases[] = {
        {"no groups", {}, {}, true},
        {"two of one object on two places", {{objs({"x"}), {0}, 2}}, {place("X"), place("X")}, true},
        {"three of one object on two places", {{objs({"x"}), {0}, 3}}, {place("X"), place("X")}, false},
        {"fixed places are not free", {{objs({"x"}), {0}, 2}}, {place("X", "x"), place("X")}, false},
        {"a later group beside an earlier one", {{objs({"x"}), {0}, 1}, {objs({"xy"}), {0}, 1}},
         {place("X"), place("Y")}, true},
        {"a later group crowded out", {{objs({"x"}), {0}, 1}, {objs({"xy"}), {0}, 1}}, {place("X")}, false},
        {"an alternative of an earlier group takes the last place", {{objs({"x", "x2"}), {0, 0}, 1}, {objs({"x2"}), {0}, 1}},
         {place("X")}, false},
        {"a choice among alternatives that fit", {{objs({"x", "y"}), {0, 0}, 1}, {objs({"xy"}), {0}, 1}},
         {place("X"), place("Y")}, true},
        {"a choice with no place", {{objs({"z", "z"}), {0, 0}, 1}}, {place("X")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keys_feasibility(m_data, c.needs, c.places), c.expected);
    }
}

TEST_F(FeasibilityTest, KeysCheckAnswersAtOnceForMoreObjectsThanPlaces)
{
    // Split whole, the largest count would be one entry per object: gigabytes before any answer.
    constexpr std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        std::vector<GroupNeed> needs;
        std::vector<Place> places;
        bool expected;
    };
    // In the second case, x needs two places but fits only the one X place; the two Y places do
    // not count.
    const Case cases[] = {
        {"a count past every place", {{objs({"x", "x2"}), {0, 0}, huge}}, {place("X"), place("X")}, false},
        {"a count past the places the group fits", {{objs({"x"}), {0}, 2}}, {place("X"), place("Y"), place("Y")},
         false},
        {"two groups past the free places together", {{objs({"x"}), {0}, 1}, {objs({"y"}), {0}, huge}},
         {place("X"), place("Y")}, false},
        {"a count that fits", {{objs({"x", "xy"}), {0, 0}, 2}}, {place("X"), place("Y")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keys_feasibility(m_data, c.needs, c.places), c.expected);
    }
}

// One group of three alternatives, of which two must get a place: p and q fit place 0 only, s fits
// place 1 only.
EntryMatcher alternatives_matcher(const Indexes& s_places)
{
    // Entries 0, 1 and 2 stand for p, q and s. The group spans all three alternatives and needs
    // two of them placed, over two places.
    EntryMatcher::Group group;
    group.first_alternative = 0;
    group.alternatives_count = 3;
    group.choose = 2;
    return EntryMatcher({{0}, {0}, s_places}, {0, 0, 0}, {group}, 2);
}

TEST_F(FeasibilityTest, AnExchangeMovesAnIdleAlternativeOntoAFreePlace)
{
    EntryMatcher matcher = alternatives_matcher({1});
    // p takes place 0 first. q finds no augmenting path, so the exchange moves s onto the free
    // place 1 and hands place 0 from p to q, which leaves p idle and two alternatives placed.
    matcher.place_alternatives(0, 2);
    // p took place 0; q found no path, so s took the free place 1, p gave place 0 up to q.
    EXPECT_EQ(matcher.owner(0), 1);
    EXPECT_EQ(matcher.owner(1), 2);
    EXPECT_EQ(matcher.held(0), EntryMatcher::free_place);
    EXPECT_EQ(matcher.held(1), 0);
    EXPECT_EQ(matcher.held(2), 1);
    EXPECT_FALSE(matcher.place_left());
}

TEST_F(FeasibilityTest, AnExchangeNeverTakesAPlaceThatIsNotFree)
{
    // s fits only place 0, held by p: no exchange, q stays without a place.
    EntryMatcher matcher = alternatives_matcher({0});
    matcher.place_alternatives(0, 2);
    EXPECT_EQ(matcher.owner(0), 0);
    EXPECT_EQ(matcher.owner(1), EntryMatcher::free_place);
    EXPECT_EQ(matcher.held(0), 0);
    EXPECT_EQ(matcher.held(1), EntryMatcher::free_place);
    EXPECT_EQ(matcher.held(2), EntryMatcher::free_place);
    EXPECT_TRUE(matcher.place_left());
}

TEST_F(FeasibilityTest, AugmentingPathsMoveHoldersAndRestrictKeepsHeldRecords)
{
    EntryMatcher::Group group;
    // Two must entries, with the alternatives starting at index 2, so this group has none.
    group.must_count = 2;
    group.first_alternative = 2;
    EntryMatcher matcher({{0, 1}, {0}}, {0, 0}, {group}, 2);
    // Entry 0 takes place 0, the first place it fits.
    EXPECT_TRUE(matcher.fresh_augment(0));
    EXPECT_EQ(matcher.owner(0), 0);
    // Entry 1 can only stand at place 0: entry 0 moves on to place 1.
    EXPECT_TRUE(matcher.fresh_augment(1));
    EXPECT_EQ(matcher.owner(0), 1);
    EXPECT_EQ(matcher.owner(1), 0);
    EXPECT_EQ(matcher.held(0), 1);
    EXPECT_EQ(matcher.held(1), 0);
    EXPECT_FALSE(matcher.place_left());

    // After restricting to place 1, place 0 reads as free and place 1 as not available, yet
    // held(0) still records place 1.
    matcher.restrict_to(1);
    EXPECT_EQ(matcher.owner(0), EntryMatcher::free_place);
    EXPECT_EQ(matcher.owner(1), EntryMatcher::not_available);
    EXPECT_EQ(matcher.held(0), 1);
    // With place 1 not available, entry 0 has nowhere to go but the free place 0.
    EXPECT_TRUE(matcher.fresh_augment(0));
    EXPECT_FALSE(matcher.fresh_augment(1));
    EXPECT_FALSE(matcher.place_left());
}

// The last entry's path runs through all 100000 holders, so the search must not need one stack
// frame per step.
TEST_F(FeasibilityTest, LongAugmentingPathsDoNotExhaustTheStack)
{
    // Entry i fits places i and i + 1 and takes place i; the last entry fits only place 0, so its
    // path pushes every holder one place on.
    constexpr std::int32_t count = 100000;
    std::vector<Indexes> entries;
    for (std::int32_t i = 0; i < count; ++i)
        entries.push_back({i, i + 1});
    entries.push_back({0});
    EntryMatcher::Group group;
    // Every entry is a must entry, so the group has no alternatives; there are count + 1 places
    // because entry count - 1 also fits place count.
    group.must_count = count + 1;
    group.first_alternative = count + 1;
    EntryMatcher matcher(entries, std::vector<std::size_t>(count + 1, 0), {group}, count + 1);
    for (std::int32_t i = 0; i < count; ++i)
        ASSERT_TRUE(matcher.fresh_augment(static_cast<std::size_t>(i)));
    // Before the last entry is added, each entry holds its own index.
    EXPECT_EQ(matcher.held(count - 1), count - 1);
    EXPECT_TRUE(matcher.fresh_augment(count));
    EXPECT_EQ(matcher.owner(0), count);
    // After the last entry's path, every holder has moved one place on: entry 0 holds place 1, and
    // entry count - 1 holds place count.
    EXPECT_EQ(matcher.held(0), 1);
    EXPECT_EQ(matcher.held(count - 1), count);
    EXPECT_FALSE(matcher.place_left());
}

} } // namespace
