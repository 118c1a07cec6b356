/*
 * Tests NecessaryObjectsPairs, the generator of pair-search tasks, in both SearchPairsTaskMode
 * values. In titles mode, objects of one title pair and the title keys are drawn from the list. In
 * num mode, objects pair only with equal title and keys, and the listed titles make no difference.
 * Generation tests reseed the shared CRT generator before generate_objs so the draws repeat, read
 * the result through pairs_list, and compare logged EXPECT lines via expectations(). Later
 * sections cover the thinning share kept_optional_count, has_partner, the ten-run check_marking,
 * check_objs_exist, XML loading of title keys and score groups, and a saved layout shared with
 * NecessaryObjectsImages.
 */
#include "logic/tasks/NecessaryObjectsPairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/Stream.h"
#include "base/XmlNodeReader.h"
#include "logic/GameTestWorld.h"
#include "logic/tasks/NecessaryObjectsImages.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/tasks/PairBuilding.h"
#include "logic/PlacementFixture.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListPairs.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using namespace logic_bytes;
using Names = std::vector<std::string>;
using test_world::CatalogueEntry;

using placement_fixture::open_places;
using placement_fixture::place;
using placement_fixture::where;

// Title keys that several catalogue objects share. A pair is built from objects carrying one of
// these.
const std::string cup = "menu/objs/cup";
const std::string pen = "menu/objs/pen";
const std::string lamp = "menu/objs/lamp";
const std::string ring = "menu/objs/ring";
const std::string statue = "menu/objs/statue";

// Three cups (a and b with equal keys, c with other keys), two pens, a lamp, a ring that is an item
// and a statue that is not randomable. Only cups fit places keyed "blue" or "red" (by their keys).
std::vector<CatalogueEntry> pairs_catalogue()
{
    // The title is passed in rather than derived from the name, so cup_a, cup_b and cup_c can
    // share one title.
    const auto entry = [](std::string name, const std::string& title, std::vector<std::string> keys = {}) {
        CatalogueEntry made;
        made.name = std::move(name);
        made.title = title;
        made.keys = std::move(keys);
        return made;
    };
    std::vector<CatalogueEntry> entries{
        entry("cup_a", cup, {"blue"}), entry("cup_b", cup, {"blue"}), entry("cup_c", cup, {"red"}),
        entry("lamp", lamp),           entry("pen_a", pen),           entry("pen_b", pen),
        entry("ring", ring),           entry("statue", statue),
    };
    // Only the ring is an item and only the statue is not randomable. Tests that need them as
    // plain decoration change these records later.
    for (CatalogueEntry& each : entries) {
        each.item = each.name == "ring";
        each.randomable = each.name != "statue";
    }
    return entries;
}

// The mode is fixed at construction. The title keys are stored in the order given, duplicates
// included.
NecessaryObjectsPairs generator(SearchPairsTaskMode mode, Names title_keys, std::int32_t num,
                                std::int32_t output_group = 3)
{
    NecessaryObjectsPairs made(mode);
    made.set_num(num);
    made.set_output_group(output_group);
    made.set_title_keys(std::move(title_keys));
    return made;
}

Names sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

Names objs_of(const GeneratedObjs& generated)
{
    Names found;
    for (const ObjPlacement& placement : generated.placements)
        found.push_back(placement.obj_name);
    // Sorted object names, one per placement, so an object shown twice appears twice.
    return sorted(found);
}

const TasksListPairs& pairs_list(const GeneratedObjs& generated)
{
    // Throws instead of returning null, so callers can bind a reference. A wrong or missing list
    // then fails the test through the exception.
    const auto* list = dynamic_cast<const TasksListPairs*>(generated.tasks_list.get());
    if (!list)
        throw std::logic_error("not a pairs list");
    return *list;
}

Places with_keys(Places places, const std::string& key)
{
    // Adds the key to every place. Only objects carrying that key fit the place, and in this
    // catalogue only the cups carry "blue" or "red".
    for (Place& each : places)
        each.keys().insert(key);
    return places;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The exact line the generator logs when it ends with fewer pairs than num, as the
// StepFiveNeedsTwoPlaces cases show.
const std::string pairs_missing = "EXPECT: В задание не попало задаваемое число предметов\n";

class NecessaryObjectsPairsTest : public placement_fixture::PlacementWorldTest {
protected:
    NecessaryObjectsPairsTest() : PlacementWorldTest(pairs_catalogue()) {}

    // The catalogue forgets the presentation of the object (the object stays).
    void drop_presentation(const std::string& obj_name) const
    {
        // The record is reached through const data() and its presentation erased by name. Tests
        // use this to make each pass over the lamp log a line that can be counted.
        data().contents().presentations.erase(data().data(obj_name)->presentation_name());
    }
};

// ---- Task --------------------------------------------------------------------------------------

TEST_F(NecessaryObjectsPairsTest, ATitleServesOnePairInTitlesModeUnlessListedTwice)
{
    struct Case {
        const char* what;
        SearchPairsTaskMode mode;
        Names title_keys;
        Names titles;
        std::string logged;
    };
    // Only cups fit the four blue places: cup_a and cup_b, or either shown twice.
    const Case cases[] = {
        {"a title listed once leaves the pool with its pair", SearchPairsTaskMode::titles, {cup}, {cup},
         pairs_missing},
        {"a title listed twice serves two pairs", SearchPairsTaskMode::titles, {cup, cup}, {cup, cup}, ""},
        {"the pool alone gives one pair per title", SearchPairsTaskMode::titles, {}, {cup}, pairs_missing},
        {"in num mode the pool keeps the title", SearchPairsTaskMode::num, {}, {cup, cup}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velko::detail::reset_logging_for_tests();
        platform::crt_srand(1);
        const GeneratedObjs generated = generator(c.mode, c.title_keys, 2, 5)
                                            .generate_objs(game(), with_keys(open_places(4), "blue"), 0.0f, 100.0f);
        const TasksListPairs& list = pairs_list(generated);
        EXPECT_EQ(list.titles(), c.titles);
        // Nothing is solved yet, so the pairs left equal the titles made.
        EXPECT_EQ(list.pairs_left(), c.titles.size());
        EXPECT_EQ(list.task_mode(), c.mode);
        EXPECT_EQ(list.output_group_size(), 5u);
        // Two objects per pair, and filling at 0 adds nothing else.
        EXPECT_EQ(generated.placements.size(), 2 * c.titles.size());
        for (const std::string& obj : objs_of(generated))
            EXPECT_TRUE(obj == "cup_a" || obj == "cup_b") << obj;
        EXPECT_EQ(expectations(), c.logged);
    }
}

TEST_F(NecessaryObjectsPairsTest, NumModeIgnoresTheTitleKeys)
{
    // Lists of one length use the same draws: what they name makes no difference in num mode.
    const Names listed[] = {{lamp, "menu/objs/unknown"}, {pen, cup}};
    std::vector<Names> placements;
    std::vector<Names> titles;
    for (const Names& keys : listed) {
        platform::crt_srand(1);
        const GeneratedObjs generated =
            generator(SearchPairsTaskMode::num, keys, 2).generate_objs(game(), open_places(6), 0.0f, 100.0f);
        placements.push_back(where(generated.placements));
        titles.push_back(pairs_list(generated).titles());
        EXPECT_EQ(pairs_list(generated).pairs_left(), 2u);
    }
    // Equal placements and titles from seed 1 show that num mode never read what the list names.
    EXPECT_EQ(placements[0], placements[1]);
    EXPECT_EQ(titles[0], titles[1]);
    EXPECT_EQ(placements[0].size(), 4u);
    EXPECT_EQ(expectations(), "");

    // Titles mode does use the list: the unknown title is logged, the lamp gets its pair.
    platform::crt_srand(1);
    const GeneratedObjs generated = generator(SearchPairsTaskMode::titles, listed[0], 2)
                                        .generate_objs(game(), open_places(6), 0.0f, 100.0f);
    const Names& made = pairs_list(generated).titles();
    // The lamp pair comes from the list. Two titles are still made, although the unknown one
    // failed.
    EXPECT_NE(std::find(made.begin(), made.end(), lamp), made.end());
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(expectations(), "EXPECT: Could not add pair with title_key = menu/objs/unknown\n");
}

TEST_F(NecessaryObjectsPairsTest, NumModePlacesWhatPairsOverTheWholePoolPlace)
{
    // Rounds over the pool as its form makes them, each with the candidates made anew, then the
    // marked objects: with everpresent places and no filling that is the whole generation.
    const auto slow_way = [&](const Names& title_keys, std::int32_t num, const Places& layout) {
        // The result is dropped: the call is here for the draws it takes, which keeps the sequence
        // in step with generate_objs before the rounds start.
        random_sample(title_keys, num);
        Places places = layout;
        Places placed;
        TasksListPairs list(SearchPairsTaskMode::num);
        // The pool is made once, and each add_pair round works on it until num pairs exist, fewer
        // than two places remain, or a round adds nothing.
        const PairsPool pool = create_objs_data(data());
        while (places.size() >= 2 && static_cast<std::int32_t>(list.titles().size()) < num) {
            if (!add_pair(data(), pool, places, placed, list).added)
                break;
        }
        // p advances only past empty places. After a removal the same index is examined again, so
        // the loop moves every place still holding a marked object into placed.
        for (std::size_t p = 0; p < places.size();) {
            if (places[p].obj_name().empty()) {
                ++p;
                continue;
            }
            placed.push_back(places[p]);
            remove_by_last(places, p);
        }
        Names found;
        for (const Place& each : placed)
            found.push_back(each.obj_name() + "@" + each.title());
        return std::make_pair(found, list.titles());
    };

    // Cups fit the blue and red places, everything else the open ones; the marked pens form the
    // first pair, the marked lamp fixes one round's variant and stays.
    const Places layouts[] = {
        with_keys(open_places(5), "blue"),
        {place("M0", {}, "pen_b"), place("B1", {"blue"}), place("P2"), place("R3", {"red"}), place("M4", {}, "lamp"),
         place("P5"), place("B6", {"blue"}), place("P7"), place("M8", {}, "pen_a"), place("P9"), place("P10"),
         place("R11", {"red"}), place("P12"), place("B13", {"blue"})},
    };
    const Names title_keys = {cup, lamp, pen};
    std::size_t pairs = 0;
    for (std::size_t l = 0; l < std::size(layouts); ++l) {
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(::testing::Message() << "layout " << l << " seed " << seed);
            platform::crt_srand(seed);
            const auto [placements, titles] = slow_way(title_keys, 5, layouts[l]);
            // The draw that follows the slow way. generate_objs must leave the generator at the
            // same point, so both consumed the same number of draws.
            const int next_draw = platform::crt_rand();

            platform::crt_srand(seed);
            const GeneratedObjs generated = generator(SearchPairsTaskMode::num, title_keys, 5)
                                                .generate_objs(game(), layouts[l], 0.0f, 100.0f);
            EXPECT_EQ(where(generated.placements), placements);
            EXPECT_EQ(pairs_list(generated).titles(), titles);
            EXPECT_EQ(platform::crt_rand(), next_draw);
            pairs += titles.size();
        }
    }
    // 60 runs must average more than two pairs, which shows the rounds continued past the first
    // pair.
    EXPECT_GT(pairs, 2u * 30u * 2u) << "the rounds must go on past the first pair";
}

TEST_F(NecessaryObjectsPairsTest, NumModeTestsThePoolsPairsOncePerGeneration)
{
    // Without the lamp's presentation each making of the pool's candidates logs every pair with it.
    drop_presentation("lamp");
    // Counts the lines in expectations(). The call also drains them, which is why each measurement
    // resets logging first.
    const auto logged_lines = [this] {
        const std::string text = expectations();
        return std::count(text.begin(), text.end(), '\n');
    };
    velko::detail::reset_logging_for_tests();
    // One direct making of the pool's candidates sets how many lines a single test of the pool's
    // pairs logs.
    create_pool_candidates(create_objs_data(data()), TasksListPairs(SearchPairsTaskMode::num));
    const auto one_making = logged_lines();
    ASSERT_GT(one_making, 0);

    velko::detail::reset_logging_for_tests();
    platform::crt_srand(1);
    const GeneratedObjs generated =
        generator(SearchPairsTaskMode::num, {}, 3).generate_objs(game(), open_places(8), 0.0f, 100.0f);
    EXPECT_EQ(pairs_list(generated).pairs_left(), 3u);
    // Three pairs are generated, yet the log matches one making, so the pool's pairs were tested
    // once in the whole generation.
    EXPECT_EQ(logged_lines(), one_making);
}

TEST_F(NecessaryObjectsPairsTest, FixedObjectsStayAndLeaveThePoolOfTheFilling)
{
    // The marked cups form the pair; the marked lamp stays where it is and fills nowhere else; the
    // six free places take the decoration the pool still holds once each: the pens. The ring (an
    // item) and the statue (not randomable) are no decoration, as in every other kind of task.
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        Places places = {place("M0", {}, "cup_b"), place("M1", {}, "lamp"), place("M2", {}, "cup_a")};
        const Places free = open_places(6);
        places.insert(places.end(), free.begin(), free.end());
        // Titles mode, an empty list and num 1, with filling and thinning both at 100 %.
        const GeneratedObjs generated =
            generator(SearchPairsTaskMode::titles, {}, 1).generate_objs(game(), places, 100.0f, 100.0f);
        EXPECT_EQ(pairs_list(generated).titles(), (Names{cup}));
        const Names found = where(generated.placements);
        // The fixed objects keep their places. The six free places then hold each pen once, so the
        // total is the three fixed objects plus two pens.
        for (const char* fixed : {"cup_b@M0", "lamp@M1", "cup_a@M2"})
            EXPECT_NE(std::find(found.begin(), found.end(), fixed), found.end()) << fixed;
        EXPECT_EQ(objs_of(generated), (Names{"cup_a", "cup_b", "lamp", "pen_a", "pen_b"}));
    }
    // No failed expectation may be logged across the four seeds.
    EXPECT_EQ(expectations(), "");
}

// What no click takes as half of a pair makes no pair and fills no place: the two halves of a wall
// drawn in pieces (scenery, not takeable) share a title and stand at marked places, as two keys (items)
// do; only the pens pair, in either mode.
std::vector<CatalogueEntry> scenery_catalogue()
{
    std::vector<CatalogueEntry> entries(6);
    const char* names[] = {"wall_left", "wall_right", "key_a", "key_b", "pen_a", "pen_b"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = names[i];
        // Indices 0 and 1 are the wall halves, 2 and 3 the keys, 4 and 5 the pens. Only the pens
        // are takeable and not items, and only they are randomable.
        entries[i].title = i < 2 ? "menu/objs/wall" : i < 4 ? "menu/objs/key" : pen;
        entries[i].takeable = i >= 2;
        entries[i].item = i == 2 || i == 3;
        entries[i].randomable = i >= 4;
    }
    return entries;
}

class PairsOfWhatNoClickTakes : public placement_fixture::PlacementWorldTest {
protected:
    PairsOfWhatNoClickTakes() : PlacementWorldTest(scenery_catalogue()) {}
};

TEST_F(PairsOfWhatNoClickTakes, MakeNoPairAndFillNoPlace)
{
    for (const SearchPairsTaskMode mode : {SearchPairsTaskMode::titles, SearchPairsTaskMode::num}) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " seed " + std::to_string(seed));
            platform::crt_srand(seed);
            Places places = {place("W0", {}, "wall_left"), place("W1", {}, "wall_right"), place("K0", {}, "key_a"),
                             place("K1", {}, "key_b")};
            const Places free = open_places(6);
            places.insert(places.end(), free.begin(), free.end());
            // The list names the wall, key and pen titles, but only the pens can make a pair in
            // either mode.
            const GeneratedObjs generated = generator(mode, {"menu/objs/wall", "menu/objs/key", pen}, 3)
                                                .generate_objs(game(), places, 100.0f, 100.0f);
            const TasksListPairs& list = pairs_list(generated);
            for (const std::string& title : list.titles())
                EXPECT_EQ(title, pen);
            // At least one pen pair must be made.
            EXPECT_GE(list.pairs_left(), 1u);
            Names shown = objs_of(generated);
            // The fixed objects stay where they stand, each once; the free places show pens only.
            for (const char* fixed : {"key_a", "key_b", "wall_left", "wall_right"}) {
                EXPECT_EQ(std::count(shown.begin(), shown.end(), fixed), 1) << fixed;
                // Each fixed object is removed once, leaving only what the free places received.
                shown.erase(std::find(shown.begin(), shown.end(), fixed));
            }
            for (const std::string& obj : shown)
                EXPECT_EQ(obj.rfind("pen_", 0), 0u) << obj;
        }
    }
}

TEST_F(NecessaryObjectsPairsTest, StepFiveNeedsTwoPlaces)
{
    // Without the lamp's presentation every round over the pool logs the pairs it cannot test.
    drop_presentation("lamp");
    struct Case {
        int places;
        bool pool_round;
        std::uint32_t pairs;
    };
    // 0 or 1 places: no pool round runs, no pair is made, and pairs_missing is logged. 2 places:
    // one round logs the missing presentation and makes the one pair.
    const Case cases[] = {{0, false, 0}, {1, false, 0}, {2, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.places);
        velko::detail::reset_logging_for_tests();
        platform::crt_srand(1);
        const GeneratedObjs generated =
            generator(SearchPairsTaskMode::num, {}, 1).generate_objs(game(), open_places(c.places), 0.0f, 100.0f);
        EXPECT_EQ(pairs_list(generated).pairs_left(), c.pairs);
        const std::string logged = expectations();
        // The pres_data line appears only when a pool round ran, because only such a round tests
        // the lamp's pairs.
        EXPECT_EQ(contains(logged, "EXPECT: pres_data0 && pres_data1\n"), c.pool_round);
        EXPECT_EQ(contains(logged, pairs_missing), c.pairs != 1);
    }
}

TEST_F(NecessaryObjectsPairsTest, ThinningDropsLonelyObjectsOnlyAtPlacesThatAreNotEverpresent)
{
    struct Case {
        const char* what;
        bool everpresent;
        float percentage;
        std::size_t lonely_kept;
    };
    // Eight objects on ten places: the pen pair, the three cups (partners in titles mode) and the
    // lamp, ring and statue on their own (the ring and the statue made plain decoration here: a
    // randomable object that is no item). Not everpresent: 8 x percentage x 0.01 - 5 lonely stay.
    const auto as_decoration = [this](const std::string& name) {
        // const_pointer_cast lets the test edit the catalogue record of this fixture's world.
        // ASSERT_NE inside the lambda returns only from the lambda.
        const auto record = std::const_pointer_cast<ObjData>(data().data(name));
        ASSERT_NE(record, nullptr) << name;
        record->item = false;
        record->randomable = true;
    };
    as_decoration("ring");
    as_decoration("statue");
    const Case cases[] = {
        {"at 0 % the lonely objects go", false, 0.0f, 0},
        {"a share below one keeps none", false, 70.0f, 0},
        {"75 % keeps one", false, 75.0f, 1},
        {"90 % keeps two", false, 90.0f, 2},
        {"100 % keeps all", false, 100.0f, 3},
        {"everpresent places keep all at 0 %", true, 0.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::crt_srand(1);
        // Titles mode with the pen listed and num 1. Ten places hold every object once at 100 %
        // filling, and the percentage only drives thinning.
        const GeneratedObjs generated = generator(SearchPairsTaskMode::titles, {pen}, 1)
                                            .generate_objs(game(), open_places(10, c.everpresent), 100.0f,
                                                           c.percentage);
        const Names found = objs_of(generated);
        std::size_t pens = 0;
        std::size_t cups = 0;
        std::size_t lonely = 0;
        for (const std::string& obj : found) {
            if (obj.rfind("pen_", 0) == 0)
                ++pens;
            else if (obj.rfind("cup_", 0) == 0)
                ++cups;
            else
                ++lonely;
        }
        EXPECT_EQ(pens, 2u);
        EXPECT_EQ(cups, 3u);
        // Thinning drops only objects without a partner: the pens and the three cups (partners by
        // title) always stay.
        EXPECT_EQ(lonely, c.lonely_kept);
        EXPECT_EQ(pairs_list(generated).titles(), (Names{pen}));
    }
    EXPECT_EQ(expectations(), "");
}

TEST(NecessaryObjectsPairsThinning, KeptOptionalCountFollowsTheSingleShare)
{
    struct Case {
        std::int64_t not_everpresent;
        std::size_t optional;
        float percentage;
        std::int64_t kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    const Case cases[] = {
        {8, 3, 0.0f, 0},     {8, 3, 70.0f, 0},  {8, 3, 75.0f, 1},  {8, 3, 90.0f, 2},  {8, 3, 100.0f, 3},
        {8, 3, 150.0f, 3},   {10, 10, 55.0f, 5}, {10, 10, 59.9f, 5}, {0, 0, 100.0f, 0}, {4, 4, -50.0f, 0},
        {4, 4, nan, 0},      {4, 4, huge, 4},   {4, 4, -huge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.not_everpresent << " " << c.optional << " " << c.percentage);
        // The cases fit this rule: not_everpresent x percentage x 0.01, less the places that are
        // not optional, rounded down and held between 0 and optional. Example: 8, 3, 75 gives 6 -
        // 5 = 1, and 150 % clamps to 3. NaN, negative and the ± largest float stay within 0 and
        // optional too.
        EXPECT_EQ(kept_optional_count(c.not_everpresent, c.optional, c.percentage), c.kept);
    }
}

TEST_F(NecessaryObjectsPairsTest, HasPartnerPairsByTheTasksListsRule)
{
    const Places placed = {place("A", {}, "cup_a"), place("C", {}, "cup_c"), place("L", {}, "lamp"),
                           place("B", {}, "cup_b"), place("G", {}, "ghost"), place("L2", {}, "lamp")};
    struct Case {
        SearchPairsTaskMode mode;
        std::size_t i;
        bool partner;
    };
    const Case cases[] = {
        {SearchPairsTaskMode::titles, 1, true},  // cup_c pairs with the other cups by title
        {SearchPairsTaskMode::num, 1, false},    // but its keys differ
        {SearchPairsTaskMode::num, 0, true},     // cup_a and cup_b: equal title and keys
        {SearchPairsTaskMode::num, 2, true},     // the lamp shown twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " " << c.i);
        velko::detail::reset_logging_for_tests();
        // Logging is reset per case, because the ghost in the list is visited while searching and
        // logs.
        EXPECT_EQ(has_partner(c.i, placed, TasksListPairs(c.mode), data()), c.partner);
    }

    // An unknown object has no partner; as another object it is skipped.
    velko::detail::reset_logging_for_tests();
    EXPECT_FALSE(has_partner(4, placed, TasksListPairs(SearchPairsTaskMode::titles), data()));
    // The ghost logs as the object asked about, then again through a presentation check as the
    // other object.
    EXPECT_EQ(expectations(), "EXPECT: exist(ghost)\nEXPECT: objs_data_manager.presentation_exists(pres_name_0)\n");
    velko::detail::reset_logging_for_tests();
    const Places lonely_pen = {place("P", {}, "pen_a"), place("G", {}, "ghost"), place("L", {}, "lamp")};
    // pen_a has no other pen. The ghost is visited as another object and skipped, and the lamp has
    // a different title.
    EXPECT_FALSE(has_partner(0, lonely_pen, TasksListPairs(SearchPairsTaskMode::titles), data()));
    EXPECT_EQ(expectations(), "EXPECT: exist(ghost)\nEXPECT: objs_data_manager.presentation_exists(pres_name_1)\n");

    velko::detail::reset_logging_for_tests();
    EXPECT_FALSE(has_partner(3, lonely_pen, TasksListPairs(SearchPairsTaskMode::titles), data()));
    // An index past the end returns false and logs the bound check.
    EXPECT_EQ(expectations(), "EXPECT: i < placed.size()\n");
}

// ---- Marking check -----------------------------------------------------------------------------

TEST_F(NecessaryObjectsPairsTest, CheckMarkingNeedsNumPairsInEveryOneOfTenRuns)
{
    struct Case {
        const char* what;
        SearchPairsTaskMode mode;
        std::int32_t num;
        Places places;
        bool expected;
    };
    const Places blue_and_red = {place("B0", {"blue"}), place("R0", {"red"})};
    const Case cases[] = {
        {"num 0 needs nothing", SearchPairsTaskMode::num, 0, {}, true},
        {"a marked pair always serves", SearchPairsTaskMode::titles, 1,
         {place("M0", {}, "cup_a"), place("M1", {}, "cup_b"), place("F0")}, true},
        {"one place holds no pair", SearchPairsTaskMode::titles, 1, open_places(1), false},
        {"a blue and a red cup pair by title", SearchPairsTaskMode::titles, 1, blue_and_red, true},
        {"but not by keys", SearchPairsTaskMode::num, 1, blue_and_red, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::crt_srand(1);
        // Each case reseeds with 1, since check_marking runs its trials on the shared generator.
        EXPECT_EQ(generator(c.mode, {}, c.num).check_marking(game(), c.places), c.expected);
    }
}

TEST_F(NecessaryObjectsPairsTest, CheckMarkingFailsWhenAnyTrialRunMissesNum)
{
    // Two blue places and two open ones: in titles mode the cups' pair must take both blue places,
    // or the second pair finds no cup left. Whether it does depends on the draws.
    const Places places = {place("F0"), place("B0", {"blue"}), place("F1"), place("B1", {"blue"})};
    const NecessaryObjectsPairs pairs = generator(SearchPairsTaskMode::titles, {}, 2);

    platform::crt_srand(1);
    std::vector<bool> reached;
    for (int run = 0; run < 10; ++run)
        reached.push_back(pairs_list(pairs.generate_objs(game(), places, 0.0f, 1.0f)).pairs_left() == 2u);
    ASSERT_NE(std::count(reached.begin(), reached.end(), true), 0) << "the case needs a run that succeeds";
    ASSERT_NE(std::count(reached.begin(), reached.end(), false), 0) << "the case needs a run that fails";

    platform::crt_srand(1);
    // From the same seed, check_marking meets the run that fails, so the whole check fails.
    EXPECT_FALSE(pairs.check_marking(game(), places));

    // The runs that check a marking draw from the shared generator, exactly as ten generations do.
    const NecessaryObjectsPairs one = generator(SearchPairsTaskMode::num, {}, 2);
    platform::crt_srand(1);
    for (int run = 0; run < 10; ++run)
        ASSERT_EQ(pairs_list(one.generate_objs(game(), places, 0.0f, 1.0f)).pairs_left(), 2u);
    const int after_runs = platform::crt_rand();
    platform::crt_srand(1);
    EXPECT_TRUE(one.check_marking(game(), places));
    // After check_marking, the generator stands where ten generations leave it, so the check draws
    // exactly as they do.
    EXPECT_EQ(platform::crt_rand(), after_runs);
    platform::crt_srand(1);
    // The first draw after seed 1 differs, which proves the runs did draw.
    EXPECT_NE(platform::crt_rand(), after_runs);
}

// ---- Catalogue and XML -------------------------------------------------------------------------

TEST_F(NecessaryObjectsPairsTest, CheckObjsExistWritesAnInfoLineForATitleWithoutAnObject)
{
    // An empty list needs no objects and passes.
    EXPECT_TRUE(generator(SearchPairsTaskMode::titles, {}, 1).check_objs_exist(data()));
    // The statue is not randomable, which does not matter here.
    EXPECT_TRUE(generator(SearchPairsTaskMode::titles, {cup, statue}, 1).check_objs_exist(data()));
    const std::string before = log_text();
    // The ring is an item; the check stops at the first title without an object.
    EXPECT_FALSE(generator(SearchPairsTaskMode::num, {cup, ring, "menu/objs/none"}, 1).check_objs_exist(data()));
    const std::string text = log_text();
    ASSERT_GE(text.size(), before.size());
    // Only the ring's line is written. cup exists, and "menu/objs/none" is never reached because
    // the check stopped.
    EXPECT_EQ(text.substr(before.size()), "[] Не найден объект c item = false и title = menu/objs/ring\n");
    // A missing object is reported as an info line, not as a failed expectation.
    EXPECT_EQ(expectations(), "");
}

using placement_fixture::write_level;

TEST_F(NecessaryObjectsPairsTest, LoadXmlReadsTheBaseThenTheTitleKeys)
{
    struct Case {
        const char* what;
        std::string node;
        std::int32_t num;
        Names title_keys;
    };
    const Case cases[] = {
        {"attributes up to the first gap, then the children's title keys",
         "<necessary_objects num=\"4\" output_group=\"2\" obj0=\"a\" obj1=\"b\" obj3=\"d\">"
         "<obj title_key=\"c\" score_group=\"1\"/><other title_key=\"o\"/><obj score_group=\"2\"/><obj title_key=\"a\"/>"
         "</necessary_objects>",
         4, {"a", "b", "c", "a"}},
        {"no node clears the list", "<other/>", -5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velko::fenwix::xml::XmlNodeReader document(write_level(work_path("level.xml"), c.node));
        // Stale title keys and num -5 show whether a load replaced them. The mode passed here must
        // survive loading.
        NecessaryObjectsPairs read = generator(SearchPairsTaskMode::num, {"old"}, -5);
        // Worked from the first case: obj0 and obj1 are read and obj3 is skipped after the gap.
        // The obj children with a title_key append c and a, so a appears twice, while other
        // elements and the obj without title_key are skipped.
        read.load_xml(document, "root/level/necessary_objects");
        // Without the node, num stays -5 and the list is cleared.
        EXPECT_EQ(read.num(), c.num);
        EXPECT_EQ(read.title_keys(), c.title_keys);
        EXPECT_EQ(read.task_mode(), SearchPairsTaskMode::num);
    }
}

TEST_F(NecessaryObjectsPairsTest, LoadScoreGroupsSetsEveryPlaceOfTheTitle)
{
    // The statue's missing presentation makes each walk over the places log a line for it.
    drop_presentation("statue");
    std::list<Place> places = {place("A", {}, "cup_a"), place("N"),           place("C", {}, "cup_c"),
                               place("L", {}, "lamp"),  place("G", {}, "ghost"), place("S", {}, "statue"),
                               place("B", {}, "cup_b")};
    velko::fenwix::xml::XmlNodeReader document(write_level(
        work_path("level.xml"),
        "<necessary_objects num=\"1\" output_group=\"1\"><obj title_key=\"menu/objs/cup\" score_group=\"4\"/>"
        "<obj title_key=\"menu/objs/lamp\" score_group=\" 7x\"/><obj title_key=\"menu/objs/pen\"/>"
        "<group title_key=\"menu/objs/pen\" score_group=\"9\"/></necessary_objects>"));
    velko::detail::reset_logging_for_tests();
    // The cup child sets 4 on A, C and B, and " 7x" is read as 7 for the lamp. The pen child
    // without score_group and the group element change nothing, so N, the ghost and the statue
    // keep 0.
    generator(SearchPairsTaskMode::titles, {}, 1)
        .load_score_groups(data(), document, "root/level/necessary_objects", places);
    std::map<std::string, std::int32_t> groups;
    for (const Place& each : places)
        groups[each.title()] = each.index();
    EXPECT_EQ(groups, (std::map<std::string, std::int32_t>{
                          {"A", 4}, {"N", 0}, {"C", 4}, {"L", 7}, {"G", 0}, {"S", 0}, {"B", 4}}));
    // Each child walks the places; the lone lamp is set all the same, and warned of.
    const std::string walk = "EXPECT: objs_data_manager.exist(ghost)\n"
                             "EXPECT: objs_data_manager.presentation_exists(presentation_name)\n";
    // Two walks log: one for the cup child and one for the lamp child. The pen child does not log
    // one. The single lamp still receives its score group, and a warning follows for its title.
    EXPECT_EQ(expectations(), walk + walk + "EXPECT: На уровне меньше 2 предметов с title_key = menu/objs/lamp\n");

    // No element: nothing changes, nothing is logged.
    velko::detail::reset_logging_for_tests();
    generator(SearchPairsTaskMode::titles, {}, 1).load_score_groups(data(), document, "root/level/missing", places);
    // Loading from a missing path leaves the cup's score group at 4.
    EXPECT_EQ(places.front().index(), 4);
    EXPECT_EQ(expectations(), "");
}

TEST_F(NecessaryObjectsPairsTest, SavingTheXmlFormsIsNotAvailable)
{
    velko::fenwix::xml::XmlNodeReader document;
    const NecessaryObjectsPairs pairs = generator(SearchPairsTaskMode::titles, {cup}, 1);
    // error_text runs the lambda and returns the text of the velko::Exception it throws, compared
    // here to "NOT IMPLEMENTED".
    EXPECT_EQ(test_support::error_text<velko::Exception>(
                  [&] { pairs.save_xml(document, "root/level/necessary_objects"); }),
              "NOT IMPLEMENTED");
    const std::list<Place> places = {place("A", {}, "cup_a")};
    EXPECT_EQ(test_support::error_text<velko::Exception>(
                  [&] { pairs.save_score_groups(data(), document, "root/level/necessary_objects", places); }),
              "NOT IMPLEMENTED");
    // Neither failed save left a node in the document.
    EXPECT_EQ(document.node("root/level/necessary_objects"), nullptr);
}

// ---- Saved form --------------------------------------------------------------------------------

std::string pairs_bytes(std::int32_t mode, const Names& keys, std::uint32_t count_word)
{
    // Base first (zero byte, num 3, output group 2, zero byte), then the mode as i32 and the count
    // word. For the escape value 0xFFFFFFFE, the real count follows as u32 before the keys.
    std::string bytes = u8(0) + i32(3) + i32(2) + u8(0) + i32(mode) + u32(count_word);
    if (count_word == 0xFFFFFFFEu)
        bytes += u32(static_cast<std::uint32_t>(keys.size()));
    for (const std::string& key : keys)
        bytes += str(key);
    return bytes;
}

TEST(NecessaryObjectsPairsStream, WritesTheByImageLayoutWithTheTaskMode)
{
    // The empty middle key must be written and read back like any other.
    const Names keys = {cup, "", pen};
    NecessaryObjectsPairs original = generator(SearchPairsTaskMode::num, keys, 3, 2);
    Output output;
    original.write(output.out);
    // The golden bytes hold 1 where the mode goes. The read cases show 1 reads as num mode and 0
    // as titles mode.
    const std::string golden = pairs_bytes(1, keys, 3);
    EXPECT_EQ(output.bytes(), golden);

    // The by-image generator writes its image type and names in the same places.
    NecessaryObjectsImages images(ImageType::icon);
    images.set_num(3);
    images.set_output_group(2);
    images.set_presentation_names(keys);
    Output image_output;
    images.write(image_output.out);
    // NecessaryObjectsImages with ImageType::icon and the same names writes the same bytes, so
    // both share one layout.
    EXPECT_EQ(image_output.bytes(), golden);

    struct Case {
        const char* what;
        std::string bytes;
        SearchPairsTaskMode mode;
    };
    const Case cases[] = {
        {"plain count", golden, SearchPairsTaskMode::num},
        {"escaped count", pairs_bytes(0, keys, 0xFFFFFFFEu), SearchPairsTaskMode::titles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input input(c.bytes);
        // The reader starts in the other mode, so a passing check proves the stream set the mode.
        NecessaryObjectsPairs read(c.mode == SearchPairsTaskMode::num ? SearchPairsTaskMode::titles
                                                                      : SearchPairsTaskMode::num);
        read.read(input.in);
        EXPECT_TRUE(input.in.good());
        EXPECT_EQ(read.num(), 3);
        EXPECT_EQ(read.output_group(), 2);
        EXPECT_EQ(read.task_mode(), c.mode);
        EXPECT_EQ(read.title_keys(), keys);
    }
}

TEST(NecessaryObjectsPairsStream, ACutStreamKeepsWhatWasReadWhole)
{
    struct Case {
        const char* what;
        std::string bytes;
        SearchPairsTaskMode mode;
        Names title_keys;
    };
    // The base alone: every case cuts somewhere after it.
    const std::string head = u8(0) + i32(3) + i32(2) + u8(0);
    const Case cases[] = {
        {"cut in the task mode", head + u8(1), SearchPairsTaskMode::titles, {"old"}},
        {"cut before the count", head + i32(1), SearchPairsTaskMode::num, {"old"}},
        {"cut in the second key", head + i32(1) + u32(2) + str("a") + u32(5) + "b", SearchPairsTaskMode::num, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input cut(c.bytes);
        // Turns off stream exceptions, so the read returns and fail() and the partial state can be
        // checked.
        cut.in.exceptions(0);
        NecessaryObjectsPairs read = generator(SearchPairsTaskMode::titles, {"old"}, 1);
        read.read(cut.in);
        EXPECT_TRUE(cut.in.fail());
        EXPECT_EQ(read.task_mode(), c.mode);
        EXPECT_EQ(read.title_keys(), c.title_keys);
    }
}

TEST(NecessaryObjectsPairsStream, TravelsAsAnObjectRecordUnderItsFactoryName)
{
    // The factory's object for reading starts in titles mode: the stream sets num mode.
    const NecessaryObjectsPairs original = generator(SearchPairsTaskMode::num, {cup, lamp}, 2, 4);
    placement_fixture::expect_object_record_and_copy(
        original, "class velko::game::logic::NecessaryObjectsPairs", [&](const NecessaryObjectsPairs& pairs) {
            // The copy must keep num and output group as well as the mode and the title keys in
            // order.
            EXPECT_EQ(pairs.num(), 2);
            EXPECT_EQ(pairs.output_group(), 4);
            EXPECT_EQ(pairs.task_mode(), SearchPairsTaskMode::num);
            EXPECT_EQ(pairs.title_keys(), original.title_keys());
        });
}

} } // namespace
