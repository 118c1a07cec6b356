/*
 * Tests the NecessaryObjectsKeys generator, which places objects for groups chosen by keys,
 * against a small catalogue built by keys_catalogue and served by a PlacementWorldTest fixture.
 * Each generation test reseeds the shared CRT random generator with crt_srand before
 * generate_objs, so the draw order is fixed. It then reads the placements through where() and the
 * per-group counts through counts_of. The XML and stream tests first give a generator stale
 * values, so a load or read that leaves them in place shows up. The fixture's expectations()
 * gathers failed EXPECT lines and log_text() the logged output, and the tests compare both with
 * exact strings.
 */
#include "logic/tasks/NecessaryObjectsKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "base/XmlNodeReader.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjData.h"
#include "logic/PlacementFixture.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListGroups.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using namespace logic_bytes;
using Names = std::vector<std::string>;
using Counts = std::map<std::string, std::int32_t>;
using test_world::CatalogueEntry;
using test_world::GameTestWorld;

// The catalogue of these tests: three cups (cup_c also "tall"), two metal pieces, a glass vase, a
// gold ring that is an item, a stone statue that is not randomable, and five objects without keys.
std::vector<CatalogueEntry> keys_catalogue()
{
    // The title is built from name before name is moved into made.name. With these two lines
    // swapped, the title would be built from a moved-from string.
    const auto entry = [](std::string name, std::vector<std::string> keys = {}) {
        CatalogueEntry made;
        made.title = "menu/objs/" + name;
        made.name = std::move(name);
        made.keys = std::move(keys);
        return made;
    };
    std::vector<CatalogueEntry> entries{
        entry("book"),         entry("candle"),        entry("cup_a", {"cup"}),   entry("cup_b", {"cup"}),
        entry("cup_c", {"cup", "tall"}), entry("dagger"), entry("feather"),        entry("fork", {"metal"}),
        entry("globe"),        entry("knife", {"metal"}), entry("ring", {"gold"}), entry("statue", {"stone"}),
        entry("vase", {"glass"}),
    };
    // The flags are set after the list is built: only ring is an item and only statue is not
    // randomable. Both flags decide which objects the helpers treat as candidates and which as
    // fillers.
    for (CatalogueEntry& each : entries) {
        each.item = each.name == "ring";
        each.randomable = each.name != "statue";
    }
    return entries;
}

// These title keys name the groups and are also the keys of the maps that counts_of returns.
const std::string cups = "menu/groups/cups";
const std::string tall = "menu/groups/tall";
const std::string metal = "menu/groups/metal";
const std::string more = "menu/groups/more";

// Keys are inserted into the group's key set one by one, so duplicates collapse and the set
// decides their order. A num of 0 or below is passed through unchanged, which lets the tests show
// how the generator treats it.
NecessaryGroup group(const std::string& title, std::initializer_list<std::string> keys, std::int32_t num)
{
    NecessaryGroup made;
    made.title_key = title;
    for (const std::string& key : keys)
        made.keys.insert(key);
    made.num = num;
    return made;
}

// The base num is set to 1 for every generator built here. The XML and stream tests overwrite it
// to see whether loading replaces it.
NecessaryObjectsKeys generator(std::vector<NecessaryGroup> groups, std::int32_t output_group = 3)
{
    NecessaryObjectsKeys made;
    made.set_num(1);
    made.set_output_group(output_group);
    made.set_groups(std::move(groups));
    return made;
}

using placement_fixture::names_of;
using placement_fixture::open_places;
using placement_fixture::place;
using placement_fixture::where;

// Takes a copy and sorts it, so results can be compared without depending on the order of the
// draws.
Names sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The groups of the generated tasks list with their counts.
Counts counts_of(const GeneratedObjs& generated)
{
    // If the tasks list is null or is not a TasksListGroups, a single sentinel entry with count -1
    // is returned. The EXPECT_EQ against the expected counts then fails visibly instead of
    // dereferencing null.
    const auto list = std::dynamic_pointer_cast<TasksListGroups>(generated.tasks_list);
    if (!list)
        return {{"<not a groups list>", -1}};
    Counts found;
    // One map entry per group of the list. Groups that share a title key show here as one entry
    // with the summed count, as the last generation case expects.
    for (const auto& [name, task_group] : list->groups())
        found[name] = task_group.count;
    return found;
}

Names keys_of(const KeysSet& keys)
{
    return Names(keys.begin(), keys.end());
}

// A game over the catalogue of these tests; the draws start from seed 1.
class NecessaryObjectsKeysTest : public placement_fixture::PlacementWorldTest {
protected:
    // Every test in this fixture sees the same catalogue: cups, metal pieces, the vase, the ring,
    // the statue and the keyless objects.
    NecessaryObjectsKeysTest() : PlacementWorldTest(keys_catalogue()) {}
};

// ---- Generation --------------------------------------------------------------------------------

TEST_F(NecessaryObjectsKeysTest, GroupsTakeFixedPlacesFirstThenFreePlacesTheirCandidatesFit)
{
    // placed holds "object@place" strings as where() builds them, sorted so the order of the draws
    // does not matter.
    struct Case {
        const char* what;
        std::vector<NecessaryGroup> groups;
        Places places;
        float filling;
        Names placed;  // sorted
        Counts counts;
    };
    // Each case leaves the draws no choice that shows in the result.
    const Case cases[] = {
        {"a group of num 0 places nothing and stays out of the list",
         {group(cups, {"cup"}, 0), group(tall, {"tall"}, 1)}, open_places(1), 0.0f, {"cup_c@P0"}, {{tall, 1}}},
        {"a negative num places nothing either", {group(cups, {"cup"}, -3)}, open_places(2), 0.0f, {}, {}},
        {"fixed places serve the first group up to its num, the second takes the rest",
         {group(cups, {"cup"}, 1), group(more, {"cup"}, 2)},
         {place("P0", {}, "cup_a"), place("P1", {}, "cup_b"), place("P2", {"tall"})}, 0.0f,
         {"cup_a@P0", "cup_b@P1", "cup_c@P2"}, {{cups, 1}, {more, 2}}},
        {"a fixed object serves before any free place", {group(cups, {"cup"}, 1)},
         {place("P0"), place("P1", {}, "cup_a"), place("P2")}, 0.0f, {"cup_a@P1"}, {{cups, 1}}},
        {"a fixed object beyond the num stays without counting",
         {group(cups, {"cup"}, 1)}, {place("P0", {}, "cup_a"), place("P1", {}, "cup_b")}, 0.0f,
         {"cup_a@P0", "cup_b@P1"}, {{cups, 1}}},
        {"candidates that fit no free place are dropped and the group gets fewer",
         {group(cups, {"cup"}, 3), group(metal, {"metal"}, 1)}, {place("P0", {"tall"}), place("P1", {"tall"}),
                                                                 place("P2", {"glass"})},
         0.0f, {"cup_c@P0", "cup_c@P1"}, {{cups, 2}}},
        {"a group without keys takes any candidate", {group(cups, {}, 2)},
         {place("P0", {"glass"}), place("P1", {"tall"})}, 100.0f, {"cup_c@P1", "vase@P0"}, {{cups, 2}}},
        {"another fixed object keeps its place and is no filler", {}, {place("P0", {}, "vase"), place("P1", {"glass"})},
         100.0f, {"vase@P0"}, {}},
        {"groups of one title key share their entry", {group(cups, {"tall"}, 1), group(cups, {"glass"}, 1)},
         {place("P0", {"tall"}), place("P1", {"glass"})}, 0.0f, {"cup_c@P0", "vase@P1"}, {{cups, 2}}},
    };
    // Each case reseeds with 1, so the cases do not depend on one another. Output group 2 is
    // passed and checked, so the value given to the generator must reach the tasks list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::crt_srand(1);
        // Worked case: cups need 3 but the places are tall, tall and glass. Only cup_c carries
        // "tall", so it takes both tall places. No cup fits glass, so the count is 2 and metal
        // gets no entry.
        const GeneratedObjs generated = generator(c.groups, 2).generate_objs(game(), c.places, c.filling, 100.0f);
        EXPECT_EQ(sorted(where(generated.placements)), c.placed);
        EXPECT_EQ(counts_of(generated), c.counts);
        ASSERT_TRUE(generated.tasks_list);
        EXPECT_EQ(generated.tasks_list->output_group_size(), 2u);
    }
    // One check after all cases: no case may have made the generator log a failed expectation.
    EXPECT_EQ(expectations(), "");
}

TEST_F(NecessaryObjectsKeysTest, EveryCandidateIsPlacedOnceBeforeAnyIsPlacedTwice)
{
    // With only three cups and num 5, a first round must show all three before any cup repeats. So
    // the first three placements are a permutation of the cups, and no cup appears more than
    // twice.
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        const GeneratedObjs generated =
            generator({group(cups, {"cup"}, 5)}).generate_objs(game(), open_places(8), 0.0f, 100.0f);
        ASSERT_EQ(generated.placements.size(), 5u);
        EXPECT_EQ(counts_of(generated), (Counts{{cups, 5}}));
        Names first;
        std::set<std::string> labels;
        std::map<std::string, int> times;
        for (std::size_t i = 0; i < generated.placements.size(); ++i) {
            const ObjPlacement& placement = generated.placements[i];
            if (i < 3)
                first.push_back(placement.obj_name);
            ++times[placement.obj_name];
            // Place titles are collected to prove that five placements used five distinct places,
            // even when a cup repeats.
            labels.insert(placement.title);
        }
        EXPECT_EQ(sorted(first), (Names{"cup_a", "cup_b", "cup_c"}));
        for (const auto& [name, n] : times)
            EXPECT_LE(n, 2) << name;
        // Every object has a place of its own.
        EXPECT_EQ(labels.size(), 5u);
    }
}

// cup_a is fixed at P3 and listed first. Only two draws follow, and both must be the other cups,
// because a fixed candidate re-enters the draw only after the others are used.
TEST_F(NecessaryObjectsKeysTest, AFixedCandidateIsDrawnOnlyOnceTheOthersWereUsed)
{
    // cup_a stands fixed: the two other cups come before it may be drawn again.
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        Places places = open_places(6);
        // Setting an object name on a place makes that place fixed for the generator.
        places[3].set_obj_name("cup_a");
        const GeneratedObjs generated =
            generator({group(cups, {"cup"}, 3)}).generate_objs(game(), places, 0.0f, 100.0f);
        ASSERT_EQ(generated.placements.size(), 3u);
        EXPECT_EQ(generated.placements[0].obj_name + "@" + generated.placements[0].title, "cup_a@P3");
        EXPECT_EQ(sorted({generated.placements[1].obj_name, generated.placements[2].obj_name}),
                  (Names{"cup_b", "cup_c"}));
    }
}

TEST_F(NecessaryObjectsKeysTest, DrawsFollowTheirOrderFromSeedOne)
{
    struct Case {
        const char* what;
        std::vector<NecessaryGroup> groups;
        Places places;
        float filling;
        float thinning;
        Names placements;  // in order
        Counts counts;
    };
    // The draws from seed 1 are 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962.
    const Case cases[] = {
        // cups a, b, c: c (41 % 3) at P3 (18467 % 8); a (6334 % 2) at the 6th of its 7 places left, P6;
        // b at P5; the pool is refilled: a (11478 % 3) at P4, c (26962 % 2) at P0 (24464 % 4).
        {"the group draws a candidate, then one of its places", {group(cups, {"cup"}, 5)}, open_places(8), 0.0f,
         100.0f, {"cup_c@P3", "cup_a@P6", "cup_b@P5", "cup_a@P4", "cup_c@P0"}, {{cups, 5}}},
        // cup_a is fixed at N3; cup_c goes to E0 (18467 % 4); the fillers book, candle, dagger, feather,
        // fork, globe, knife, vase give knife at N1, feather at N0, book at N2. Of the three decorations
        // at places not everpresent 60 x 4 x 0.01 - 1 = 1.4, so one stays: feather (26962 % 3).
        {"fixed first, then the group, the filling and the thinning",
         {group(cups, {"cup"}, 1), group(tall, {"tall"}, 1)},
         {place("N0", {}, "", false), place("N1", {}, "", false), place("N2", {}, "", false), place("E0"),
          place("N3", {}, "cup_a", false)},
         100.0f, 60.0f, {"cup_a@N3", "cup_c@E0", "feather@N0"}, {{cups, 1}, {tall, 1}}},
    };
    // Every case starts from seed 1, so the draw sequence listed above applies to it. The output
    // group stays at the default of 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::crt_srand(1);
        const GeneratedObjs generated = generator(c.groups).generate_objs(game(), c.places, c.filling, c.thinning);
        EXPECT_EQ(where(generated.placements), c.placements);
        EXPECT_EQ(counts_of(generated), c.counts);
    }
    EXPECT_EQ(expectations(), "");
}

TEST_F(NecessaryObjectsKeysTest, RandomFillingStopsAtItsShareOfThePlaces)
{
    struct Case {
        float percentage;
        std::size_t placements;
    };
    // One task object, then decoration while the share of used places stays below the percentage.
    const Case cases[] = {{0.0f, 1}, {25.0f, 2}, {30.0f, 3}, {50.0f, 4}, {100.0f, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percentage);
        platform::crt_srand(1);
        const GeneratedObjs generated =
            generator({group(tall, {"tall"}, 1)}).generate_objs(game(), open_places(8), c.percentage, 100.0f);
        EXPECT_EQ(generated.placements.size(), c.placements);
        ASSERT_FALSE(generated.placements.empty());
        // cup_c is the only tall object, and the task object is placed before any filler, so it is
        // always first.
        EXPECT_EQ(generated.placements[0].obj_name, "cup_c");
        // No object comes twice: the group's candidates left the fillers.
        std::set<std::string> objs;
        for (const ObjPlacement& placement : generated.placements)
            objs.insert(placement.obj_name);
        EXPECT_EQ(objs.size(), generated.placements.size());
        EXPECT_EQ(counts_of(generated), (Counts{{tall, 1}}));
    }
}

TEST_F(NecessaryObjectsKeysTest, ThinningKeepsTaskObjectsAndTheShareOfPlacesNotEverpresent)
{
    struct Case {
        float percentage;
        std::size_t kept_optional;  // decoration kept at places that are not everpresent
    };
    // Six places are not everpresent: two hold the fixed cups of the task, four get decoration; two
    // everpresent places get decoration too. Kept beyond the task: percentage x 6 x 0.01 - 2.
    const Case cases[] = {{0.0f, 0}, {20.0f, 0}, {50.0f, 1}, {75.0f, 2}, {100.0f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percentage);
        platform::crt_srand(1);
        // Six places named N0..N5 that are not everpresent. The first two are fixed with the cups
        // the group needs.
        Places places = open_places(6, false, "N");
        places[0].set_obj_name("cup_a");
        places[1].set_obj_name("cup_b");
        const Places everpresent = open_places(2, true, "E");
        places.insert(places.end(), everpresent.begin(), everpresent.end());
        const GeneratedObjs generated =
            generator({group(cups, {"cup"}, 2)}).generate_objs(game(), places, 100.0f, c.percentage);
        std::size_t at_everpresent = 0;
        std::size_t optional = 0;
        Names task;
        for (const ObjPlacement& placement : generated.placements) {
            // Placements are sorted by the first letter of the place title. Everpresent places
            // start with 'E', task cups are recognised by the cup_ prefix, and everything else is
            // decoration at an N place.
            if (placement.title[0] == 'E')
                ++at_everpresent;
            else if (placement.obj_name.rfind("cup_", 0) == 0)
                task.push_back(placement.obj_name + "@" + placement.title);
            else
                ++optional;
        }
        EXPECT_EQ(sorted(task), (Names{"cup_a@N0", "cup_b@N1"}));
        EXPECT_EQ(at_everpresent, 2u);
        EXPECT_EQ(optional, c.kept_optional);
        // 4 = the two fixed cups plus the two decorations at everpresent places, which thinning
        // never drops.
        EXPECT_EQ(generated.placements.size(), 4u + c.kept_optional);
    }
    EXPECT_EQ(expectations(), "");
}

TEST_F(NecessaryObjectsKeysTest, HelpersSelectByKeysAndByOptions)
{
    // With an empty key set every candidate matches. The list that survives erasing the cups lacks
    // ring and statue, so candidates_with_keys had already left out the item and the object that
    // is not randomable.
    ObjDataMap objs = candidates_with_keys(data(), KeysSet());
    // values_with_places returns only catalogue candidates named in the map. vase is kept although
    // its place list is empty, and "unknown" is ignored because it is not in objs.
    EXPECT_EQ(names_of(values_with_places(objs, {{"cup_b", {0}}, {"vase", {}}, {"unknown", {1}}})),
              (Names{"cup_b", "vase"}));
    erase_objs_with_keys(data(), objs, KeysSet{"cup"});
    EXPECT_EQ(names_of(map_values(objs)),
              (Names{"book", "candle", "dagger", "feather", "fork", "globe", "knife", "vase"}));
    // Erasing with an empty key set removes every object, since every object carries all keys of
    // an empty set.
    erase_objs_with_keys(data(), objs, KeysSet());
    EXPECT_TRUE(objs.empty());

    TasksListGroups list;
    list.add_obj(metal, KeysSet{"metal"});
    list.add_obj(tall, KeysSet{"tall"});
    // knife matches the metal group and cup_c the tall group. cup_a carries only "cup", which no
    // group of this list uses.
    EXPECT_TRUE(is_in_task_groups(place("a", {}, "knife"), list, data()));
    EXPECT_TRUE(is_in_task_groups(place("b", {}, "cup_c"), list, data()));
    EXPECT_FALSE(is_in_task_groups(place("c", {}, "cup_a"), list, data()));
    // Expectations are checked here so that the line below is the only one an unknown object name
    // logs.
    EXPECT_EQ(expectations(), "");
    EXPECT_FALSE(is_in_task_groups(place("d", {}, "nothing"), list, data()));
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.exist(place.obj_name())\n");
}

TEST_F(NecessaryObjectsKeysTest, PlaceGroupObjsTakesItsPlacesOutOfTheList)
{
    Places places = {place("P0", {"glass"}), place("P1", {"tall"}), place("P2", {}, "book"), place("P3", {"tall"})};
    Places chosen;
    TasksListGroups list;
    const NecessaryGroup tall_group = group(tall, {"tall"}, 5);
    const ObjDataMap candidates = candidates_with_keys(data(), tall_group.keys);
    // Both pool and candidates are the same tall map, and num 5 is more than the tall places can
    // hold.
    place_group_objs(data(), chosen, list, tall_group, candidates, candidates, places, tall_group.num);
    // Only cup_c is tall: it takes both tall places, then no place is left for it.
    EXPECT_EQ(chosen.size(), 2u);
    for (const Place& each : chosen)
        EXPECT_EQ(each.obj_name(), "cup_c");
    Names left;
    for (const Place& each : places)
        left.push_back(each.title() + ":" + each.obj_name());
    // The two tall places left the list. P0 (glass) and the fixed P2 with book stay untouched.
    EXPECT_EQ(sorted(left), (Names{"P0:", "P2:book"}));
    ASSERT_EQ(list.size(), 1u);
    // One list entry counts the two placements, not the num of 5.
    EXPECT_EQ(list.group_at(0).count, 2);
}

// ---- Checks ------------------------------------------------------------------------------------

TEST_F(NecessaryObjectsKeysTest, CheckMarkingAsksWhetherTheFreePlacesCanHoldTheGroups)
{
    struct Case {
        const char* what;
        std::vector<NecessaryGroup> groups;
        Places places;
        bool expected;
    };
    const Case cases[] = {
        {"one free place per object", {group(cups, {"cup"}, 2)}, open_places(2), true},
        {"too few free places", {group(cups, {"cup"}, 2)}, open_places(1), false},
        {"a fixed cup counts", {group(cups, {"cup"}, 2)}, {place("P0", {}, "cup_a"), place("P1")}, true},
        {"a fixed place counts for the first group only",
         {group(cups, {"cup"}, 1), group(more, {"cup"}, 1)}, {place("P0", {}, "cup_a")}, false},
        {"the second group gets a free place", {group(cups, {"cup"}, 1), group(more, {"cup"}, 1)},
         {place("P0", {}, "cup_a"), place("P1")}, true},
        {"place keys keep the candidates out", {group(cups, {"cup"}, 1)}, {place("P0", {"glass"})}, false},
        {"two groups compete for the one tall place", {group(tall, {"tall"}, 1), group(cups, {"cup"}, 1)},
         {place("P0", {"tall"}), place("P1", {"glass"})}, false},
        {"a group of num 0 needs nothing", {group(cups, {"cup"}, 0)}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // check_marking asks only whether the places can hold every group's num. The fourth case
        // fails because the fixed cup_a serves cups, leaving no place for more.
        EXPECT_EQ(generator(c.groups).check_marking(game(), c.places), c.expected);
    }
}

TEST_F(NecessaryObjectsKeysTest, CheckObjsExistLogsTheFirstGroupWithoutAnObject)
{
    // statue is not randomable, which does not matter here.
    EXPECT_TRUE(generator({group(cups, {"cup"}, 1), group(metal, {"stone"}, 1), group(tall, {}, 1)})
                    .check_objs_exist(data()));
    // The log so far is saved, so only the lines written by the failing check are compared.
    const std::string before = log_text();
    // ring is an item; the check stops at the first group without an object.
    EXPECT_FALSE(generator({group(cups, {"cup"}, 1), group(metal, {"gold", "metal"}, 1), group(tall, {"none"}, 1)})
                     .check_objs_exist(data()));
    const std::string text = log_text();
    ASSERT_GE(text.size(), before.size());
    // The unnamed info logger's lines carry an empty channel name.
    EXPECT_EQ(text.substr(before.size()), "[] Не найден объект c item = false и keys = \n"
                                          "[Logic.KeysHolder] Dumping keys...\n"
                                          "[Logic.KeysHolder] gold\n"
                                          "[Logic.KeysHolder] metal\n");
}

// ---- XML ---------------------------------------------------------------------------------------

using placement_fixture::write_level;

TEST_F(NecessaryObjectsKeysTest, LoadXmlReadsTheBaseAndTheValidGroups)
{
    struct Expected {
        std::string title;
        Names keys;
        std::int32_t num;
    };
    struct Case {
        const char* what;
        std::string node;
        std::int32_t num;
        std::vector<Expected> groups;
        std::string logged;
    };
    const Case cases[] = {
        {"groups without title_key or num are skipped, keys stop at the first gap",
         "<necessary_objects num=\"7\" output_group=\"2\">"
         "<group title_key=\"a\" num=\"2\" key0=\"x\" key1=\"y\" key3=\"z\"/><group title_key=\"no_num\" key0=\"x\"/>"
         "<other title_key=\"o\" num=\"1\"/><group num=\"1\"/><group title_key=\"b\" num=\" 3z\" key1=\"w\"/>"
         "</necessary_objects>",
         7, {{"a", {"x", "y"}, 2}, {"b", {}, 3}}, ""},
        {"a negative num is read as 0", "<necessary_objects num=\"1\" output_group=\"1\">"
                                        "<group title_key=\"n\" num=\"-2\" key0=\"x\"/></necessary_objects>",
         1, {{"n", {"x"}, 0}}, "EXPECT: num >= 0\n"},
        {"no node clears the groups", "<other/>", -5, {}, "EXPECT: node\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Logging is reset per case, so expectations() returns only what this load logged.
        velko::detail::reset_logging_for_tests();
        velko::fenwix::xml::XmlNodeReader document(write_level(work_path("level.xml"), c.node));
        // A stale group "old" and num -5 are set first. A case that does not replace them shows
        // them in the checks.
        NecessaryObjectsKeys read = generator({group("old", {"k"}, 4)});
        read.set_num(-5);
        // Worked from the first case: key3 is dropped because key2 is missing, no_num and the
        // group without title_key are skipped, and the other element is ignored. num " 3z" is read
        // as 3, and key1 without key0 yields no keys.
        read.load_xml(document, "root/level/necessary_objects");
        EXPECT_EQ(read.num(), c.num);
        ASSERT_EQ(read.groups().size(), c.groups.size());
        for (std::size_t i = 0; i < c.groups.size(); ++i) {
            EXPECT_EQ(read.groups()[i].title_key, c.groups[i].title);
            EXPECT_EQ(keys_of(read.groups()[i].keys), c.groups[i].keys);
            EXPECT_EQ(read.groups()[i].num, c.groups[i].num);
        }
        EXPECT_EQ(expectations(), c.logged);
    }
}

TEST_F(NecessaryObjectsKeysTest, SaveXmlIsNotAvailable)
{
    // An empty document, so the check afterwards proves save_xml added nothing before throwing.
    velko::fenwix::xml::XmlNodeReader document;
    try {
        generator({group(cups, {"cup"}, 1)}).save_xml(document, "root/level/necessary_objects");
        // Reached only if save_xml returns normally.
        ADD_FAILURE() << "no exception";
    } catch (const velko::Exception& error) {
        EXPECT_STREQ(error.what(), "NOT IMPLEMENTED");
    }
    EXPECT_EQ(document.node("root/level/necessary_objects"), nullptr);
}

// ---- Saved form --------------------------------------------------------------------------------

std::string keys_bytes(const Names& keys)
{
    // Layout as write emits it: a zero byte, the key count as i32, then each key through str in
    // set order.
    std::string bytes = u8(0) + i32(static_cast<std::int32_t>(keys.size()));
    for (const std::string& key : keys)
        bytes += str(key);
    return bytes;
}

std::string group_bytes(const std::string& title, std::int32_t num, const Names& keys)
{
    // A group is a zero byte, its title, its num, then its key set.
    return u8(0) + str(title) + i32(num) + keys_bytes(keys);
}

void expect_groups(const NecessaryObjectsKeys& read, const std::vector<NecessaryGroup>& expected)
{
    ASSERT_EQ(read.groups().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.groups()[i].title_key, expected[i].title_key);
        // Key sets are compared as whole sets, so order within the keys does not matter here.
        EXPECT_EQ(read.groups()[i].keys, expected[i].keys);
        EXPECT_EQ(read.groups()[i].num, expected[i].num);
    }
}

TEST(NecessaryObjectsKeysStream, WritesTheBaseThenItsVersionAndGroups)
{
    // The keys {"tall", "cup"} go into a set, which is why the golden bytes list them as {"cup",
    // "tall"}. num -1 is written as it stands.
    const std::vector<NecessaryGroup> groups = {group(cups, {"tall", "cup"}, 2), group("g", {}, -1)};
    NecessaryObjectsKeys original = generator(groups, -2);
    original.set_num(3);
    Output output;
    original.write(output.out);
    // Base first (zero byte, num 3, output group -2), then a zero byte and the group count as u32
    // before the groups.
    const std::string golden = u8(0) + i32(3) + i32(-2) + u8(0) + u32(2) + group_bytes(cups, 2, {"cup", "tall"}) +
                               group_bytes("g", -1, {});
    EXPECT_EQ(output.bytes(), golden);

    Input input(golden);
    NecessaryObjectsKeys read;
    // A default object reads the golden bytes back, and good() shows no read ran past the end.
    read.read(input.in);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(read.num(), 3);
    EXPECT_EQ(read.output_group(), -2);
    expect_groups(read, groups);
}

TEST(NecessaryObjectsKeysStream, ReadsTheCountEscapeAndDropsTheGroupAStreamFailsIn)
{
    // The count word 0xFFFFFFFE is followed by the real count as u32. The two groups read that way
    // replace the stale "old" group.
    Input escaped(u8(0) + i32(1) + i32(2) + u8(0) + u32(0xFFFFFFFEu) + u32(2) + group_bytes("a", 1, {"x"}) +
                  group_bytes("b", 4, {"y", "z"}));
    NecessaryObjectsKeys read = generator({group("old", {"k"}, 9)});
    read.read(escaped.in);
    EXPECT_TRUE(escaped.in.good());
    expect_groups(read, {group("a", {"x"}, 1), group("b", {"y", "z"}, 4)});

    // The second group's key set is cut: the first is kept, the stream fails.
    Input cut(u8(0) + i32(1) + i32(2) + u8(0) + u32(3) + group_bytes("a", 1, {"x"}) + u8(0) + str("b") + i32(4) +
              u8(0) + i32(2) + str("y"));
    // exceptions(0) keeps the cut stream from throwing, so fail() and the partial result can be
    // checked.
    cut.in.exceptions(0);
    NecessaryObjectsKeys partial = generator({group("old", {"k"}, 9)});
    partial.read(cut.in);
    EXPECT_TRUE(cut.in.fail());
    expect_groups(partial, {group("a", {"x"}, 1)});

    // With the streams' usual exceptions a cut base raises and changes nothing.
    Input short_base(u8(0) + i32(1));
    NecessaryObjectsKeys untouched = generator({group("old", {"k"}, 9)}, 6);
    EXPECT_THROW(untouched.read(short_base.in), velko::io::Failure);
    // The failed read leaves the output group and the groups as they were.
    EXPECT_EQ(untouched.output_group(), 6);
    expect_groups(untouched, {group("old", {"k"}, 9)});
}

TEST(NecessaryObjectsKeysStream, TravelsAsAnObjectRecordUnderItsFactoryName)
{
    const std::string name = "class velko::game::logic::NecessaryObjectsKeys";
    const NecessaryObjectsKeys original = generator({group(cups, {"cup"}, 2), group(tall, {"tall"}, 1)}, 4);
    // The callback gets the copy made through the object record. Its output group and groups must
    // equal the original's.
    placement_fixture::expect_object_record_and_copy(original, name, [&](const NecessaryObjectsKeys& keys) {
        EXPECT_EQ(keys.output_group(), 4);
        expect_groups(keys, original.groups());
    });
}

} } // namespace
