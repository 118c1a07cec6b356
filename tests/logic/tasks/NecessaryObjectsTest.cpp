/*
 * Tests the necessary-objects generation helpers and the NecessaryObjectsTitles generator that
 * uses them: random sampling, place and filler picking, fixed and random filling, thinning,
 * by-title generation, marking and existence checks, XML titles and score groups, and the binary
 * saved form. Every test that draws reseeds the platform generator with crt_srand(1) or relies on
 * the fixture starting from seed 1, so each expected name, index and count is a fixed trace of the
 * same draw sequence. Logged expectation failures build up in expectations(), and
 * reset_logging_for_tests clears them between phases of one test. titles_of and generator build
 * the inputs and read back the task list.
 */
#include "logic/tasks/NecessaryObjects.h"
#include "logic/tasks/NecessaryObjectsTitles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Encoding.h"
#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "base/XmlNodeReader.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjData.h"
#include "logic/PlacementFixture.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListTitles.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using namespace logic_bytes;
using Names = std::vector<std::string>;
using test_world::GameTestWorld;

using namespace test_world::titles;

using placement_fixture::names_of;
using placement_fixture::open_places;
using placement_fixture::place;
using placement_fixture::where;

// Gives the task list's titles, or a single marker name when the list is empty or of another type,
// so a wrong list fails the comparison instead of being dereferenced.
Names titles_of(const GeneratedObjs& generated)
{
    // dynamic_pointer_cast returns null both for an empty tasks_list and for a list that is not a
    // TasksListTitles.
    const auto list = std::dynamic_pointer_cast<TasksListTitles>(generated.tasks_list);
    return list ? list->titles() : Names{"<not a titles list>"};
}

// Builds a configured generator by value; output_group defaults to 3 so tests that do not check it
// still get a fixed value.
NecessaryObjectsTitles generator(Names titles, std::int32_t num, std::int32_t output_group = 3)
{
    NecessaryObjectsTitles made;
    made.set_titles(std::move(titles));
    made.set_num(num);
    made.set_output_group(output_group);
    return made;
}

// The fixture catalogue read through the objects data reader into a game; the draws start from seed 1.
class NecessaryObjectsTest : public placement_fixture::PlacementWorldTest {};

// ---- Random helpers ----------------------------------------------------------------------------

TEST_F(NecessaryObjectsTest, RandomSampleDrawsInTheRuntimesOrder)
{
    // what labels the SCOPED_TRACE, n is the requested count and expected is the sample in draw
    // order.
    struct Case {
        const char* what;
        std::int64_t n;
        Names expected;
    };
    // Seed 1 draws 41, 18467, 6334, 26500, 19169: indexes 1 of 5, 3 of 4, 1 of 3, 0 of 2, 0 of 1,
    // each drawn element replaced by the last.
    const Case cases[] = {
        {"three of five", 3, {"b", "d", "e"}},
        {"more than the pool", 7, {"b", "d", "e", "a", "c"}},
        {"exactly the pool", 5, {"b", "d", "e", "a", "c"}},
        {"none", 0, {}},
        {"a negative count", -2, {}},
    };
    // Each row reseeds to 1 so it starts from the first draw; without this a row would continue
    // the previous row's sequence.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::crt_srand(1);
        // For three of five the pool goes a b c d e, then a e c d after b is taken, then a e c
        // after d, giving b d e. A count above the pool size stops when the pool is empty, and
        // zero or a negative count draws nothing.
        EXPECT_EQ(random_sample(Names{"a", "b", "c", "d", "e"}, c.n), c.expected);
    }
    platform::crt_srand(1);
    EXPECT_TRUE(random_sample(Names{}, 3).empty());
    // An empty pool draws nothing: the next draw is still the first of the sequence.
    EXPECT_EQ(platform::crt_rand(), 41);
}

// Checks which objects the catalogue offers as candidates and how free places are counted.
TEST_F(NecessaryObjectsTest, CandidateListsHoldRandomableNonItemsInNameOrder)
{
    // key and statue, used elsewhere in these tests, are absent from the fillers; the rest come
    // sorted by name.
    EXPECT_EQ(names_of(map_values(filler_candidates(data()))),
              (Names{"apple", "apple_red", "book", "candle", "dagger", "feather", "globe", "lamp"}));
    KeysSet light;
    light.insert("light");
    // Only objects whose keys include "light" are kept from the same candidate set.
    EXPECT_EQ(names_of(map_values(candidates_with_keys(data(), light))), (Names{"candle", "lamp"}));
    // A place counts as free only when it holds no object name, so the place holding book is left
    // out.
    EXPECT_EQ(count_free_places({place("a"), place("b", {}, "book"), place("c")}), 2);
}

TEST_F(NecessaryObjectsTest, PickRandomPlaceDrawsAPlaceThenAnObjectThatFitsIt)
{
    // Both places fit an apple; seed 1 draws the second pair (41 % 2), then its second object (18467 % 2).
    const Places places = {place("fruit", {"fruit"}), place("open"), place("taken", {}, "globe")};
    // The taken place is skipped, so only fruit and open form place and object pairs; both apple
    // and apple_red fit the fruit place.
    const PlaceChoice choice = pick_random_place_by_title(data(), places, apple);
    EXPECT_TRUE(choice.found);
    EXPECT_EQ(choice.place_index, 1);
    EXPECT_EQ(choice.obj_name, "apple_red");
    // The choice only reports the place and the object; the place itself still holds no object.
    EXPECT_EQ(places[1].obj_name(), "");

    // No free place that an object of the title fits; items never count.
    const PlaceChoice none = pick_random_place_by_title(data(), {place("fruit", {"fruit"}), place("x", {}, "book")}, book);
    // book does not fit the fruit place, and place x is taken, so nothing is found and the name
    // stays empty.
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.obj_name, "");
    // The key title has no non-item object, so even two open places give no choice.
    EXPECT_FALSE(pick_random_place_by_title(data(), open_places(2), "menu/objs/key").found);
    // statue is not among the filler candidates, yet a lookup by its presentation still finds an
    // open place.
    EXPECT_TRUE(pick_random_place_by_presentation(data(), open_places(1), "statue.png").found);
}

TEST_F(NecessaryObjectsTest, PickRandomFillerDropsCandidatesThatFitNowhere)
{
    // The eight filler candidates in name order, apple first and lamp last.
    std::vector<ObjDataPtr> candidates = map_values(filler_candidates(data()));
    Places places = {place("metal", {"metal"}), place("light", {"light"})};
    // Seed 1: 41 % 8 = 1 apple_red fits nothing and gives way to lamp; 18467 % 7 = 1 is lamp, which
    // fits both places; 6334 % 2 = 0 takes the first.
    const FillerChoice choice = pick_random_filler(data(), candidates, places);
    EXPECT_EQ(choice.place_index, 0);
    // candidate_index is the slot of the chosen object after apple_red was swapped out, not its
    // slot before the draw.
    EXPECT_EQ(choice.candidate_index, 1);
    EXPECT_EQ(places[0].obj_name(), "lamp");
    // apple_red is gone, replaced by the last element lamp. The chosen lamp stays in the list, and
    // the chosen place now holds it.
    EXPECT_EQ(names_of(candidates), (Names{"apple", "lamp", "book", "candle", "dagger", "feather", "globe"}));

    std::vector<ObjDataPtr> none_fit = {data().data("book"), data().data("globe")};
    Places fruit = {place("fruit", {"fruit"})};
    // Every candidate fails in turn and is dropped, so the call returns -1 for both indexes,
    // empties the list and leaves the place free.
    const FillerChoice nothing = pick_random_filler(data(), none_fit, fruit);
    EXPECT_EQ(nothing.place_index, -1);
    EXPECT_EQ(nothing.candidate_index, -1);
    EXPECT_TRUE(none_fit.empty());
    EXPECT_EQ(fruit[0].obj_name(), "");
}

TEST_F(NecessaryObjectsTest, PlaceRandomFillerTakesThePlaceAndTheCandidateOut)
{
    std::vector<ObjDataPtr> candidates = {data().data("book"), data().data("candle"), data().data("globe")};
    Places places = {place("P0", {"paper"}), place("P1", {"light"}), place("P2")};
    // Gives P0 a nonzero index so the test can see that a placement copies its place's index.
    places[0].set_index(7);
    std::vector<ObjPlacement> placements;
    // 41 % 3 = 2 globe fits only P2 (18467 % 1); P2 and globe are replaced by nothing (they are last).
    auto placed = place_random_filler(data(), placements, candidates, places, 1);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->obj_data->name, "globe");
    EXPECT_EQ(placed->place.title(), "P2");
    EXPECT_EQ(where(placements), (Names{"globe@P2"}));
    // 6334 % 2 = 0 book fits only P0; P0 is overwritten by P1, book by candle.
    placed = place_random_filler(data(), placements, candidates, places, 1);
    ASSERT_TRUE(placed);
    EXPECT_EQ(where(placements), (Names{"globe@P2", "book@P0"}));
    // The placement of book carries index 7 from P0.
    EXPECT_EQ(placements[1].index, 7);
    // Each successful call removes both the chosen candidate and the chosen place, so one of each
    // is left.
    EXPECT_EQ(names_of(candidates), (Names{"candle"}));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].title(), "P1");

    std::vector<ObjDataPtr> misfits = {data().data("book")};
    Places light = {place("L", {"light"})};
    // When nothing fits, the call returns false and adds no placement, and the place list keeps
    // its one place.
    EXPECT_FALSE(place_random_filler(data(), placements, misfits, light, 1));
    EXPECT_EQ(placements.size(), 2u);
    EXPECT_EQ(light.size(), 1u);
}

TEST_F(NecessaryObjectsTest, FinalPresentationLookupsAndRemovals)
{
    // apple_red's final presentation has the apple title, so both apple objects answer to one
    // title.
    EXPECT_EQ(final_presentation_title(data(), "apple_red"), apple);
    EXPECT_EQ(final_presentation_file_name(data(), "apple_red"), "apple_red.png");
    // An unknown object name yields nullptr and logs the failed existence check shown below.
    EXPECT_EQ(data_of_final_presentation(data(), "nothing"), nullptr);
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.exist(obj_name)\n");

    std::vector<ObjDataPtr> objs = map_values(filler_candidates(data()));
    // Removal walks from the back and puts the last element into each removed slot: apple_red at 1
    // takes lamp, then apple at 0 takes globe, leaving globe lamp book candle dagger feather.
    remove_objs_with_title(data(), objs, apple);
    EXPECT_EQ(names_of(objs), (Names{"globe", "lamp", "book", "candle", "dagger", "feather"}));
    // book at slot 2 is replaced by the last element feather.
    remove_objs_with_presentation(objs, "book.png");
    EXPECT_EQ(names_of(objs), (Names{"globe", "lamp", "feather", "candle", "dagger"}));
}

// ---- Generation steps the generators share -----------------------------------------------------

TEST_F(NecessaryObjectsTest, FixedObjectsArePlacedAndLeaveThePoolAndThePlaces)
{
    Places places = {place("P0", {}, "book"), place("P1"), place("P2", {}, "globe"), place("P3", {}, "dagger")};
    ObjDataMap pool = filler_candidates(data());
    std::vector<ObjPlacement> placements;
    // Walk trace: P0 places book and P3 moves into slot 0; P3 places dagger and P2 moves in; P2
    // places globe; P1 is free and stays. Placed objects also leave the pool.
    place_fixed_objs(placements, pool, places);
    // P3 moves into the slot of P0 and is looked at before the walk goes on.
    EXPECT_EQ(where(placements), (Names{"book@P0", "dagger@P3", "globe@P2"}));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].title(), "P1");
    EXPECT_EQ(names_of(map_values(pool)), (Names{"apple", "apple_red", "candle", "feather", "lamp"}));
    // All the fixed objects exist in the catalogue, so nothing is logged.
    EXPECT_EQ(expectations(), "");
}

TEST_F(NecessaryObjectsTest, RandomFillingStopsAtItsShareOfTheInitialPlaces)
{
    // free_places is the number of open places, initial_places is the count the share is measured
    // against, and placed is how many fillers are expected.
    struct Case {
        const char* name;
        int free_places;
        std::size_t initial_places;
        float percentage;
        std::size_t placed;
    };
    // Used places are initial_places minus free_places. Filling goes on while used stays below the
    // share: at 75 % of 10 the share is 7.5, so used goes 6, 7, 8 and stops after two. At 50 %
    // with six used nothing is placed.
    const Case cases[] = {
        {"nothing at 0 %", 10, 10, 0.0f, 0},
        {"half of ten", 10, 10, 50.0f, 5},
        {"the used places count", 4, 10, 50.0f, 0},
        {"up to the share with places used", 4, 10, 75.0f, 2},
        {"at 100 % until the places run out", 4, 10, 100.0f, 4},
        {"at 100 % until the candidates run out", 12, 12, 100.0f, 8},
        {"no initial places", 3, 0, 100.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::crt_srand(1);
        Places places = open_places(c.free_places);
        std::vector<ObjDataPtr> candidates = map_values(filler_candidates(data()));
        std::vector<ObjPlacement> placements;
        fill_places_randomly(data(), placements, candidates, places, c.initial_places, c.percentage);
        EXPECT_EQ(placements.size(), c.placed);
        // Each filler takes one free place.
        EXPECT_EQ(places.size(), static_cast<std::size_t>(c.free_places) - c.placed);
        // Each filler also uses up one of the eight candidates.
        EXPECT_EQ(candidates.size(), 8u - c.placed);
    }
}

TEST_F(NecessaryObjectsTest, EverpresentFlagsFollowTakeabilityAndMissingDataCountsAsPresent)
{
    // Removes globe's presentation so its placement has no presentation data.
    data().contents().presentations.erase("globe.png");
    const Places places = {place("P0", {}, "apple"), place("P1", {}, "candle"), place("P2", {}, "globe")};
    std::vector<ObjPlacement> placements;
    for (const Place& each : places)
        placements.emplace_back(each.obj_name(), each, 0);
    // apple is takeable, so it may go; candle counts as always present; globe, with no
    // presentation data, also counts as present and logs the two lines below.
    EXPECT_EQ(everpresent_flags(data(), placements), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.presentation_exists(presentation_name)\n"
                              "EXPECT: pres_data\n");
}

TEST_F(NecessaryObjectsTest, FindPlaceShowingPassesOverUnknownObjectsAndLogsFreePlacesOnlyWhenAsked)
{
    const std::list<Place> places = {place("P0"), place("P1", {}, "ghost"), place("P2", {}, "apple_red"),
                                     place("P3", {}, "apple")};
    const auto shows_apple = [](const ObjData&, const PresentationData& presentation) {
        return presentation.title_key == apple;
    };
    // With logging on, the free P0 logs an existence check with an empty name and the unknown
    // ghost logs its name. The first match is P2, because apple_red's presentation has the apple
    // title.
    const Place* found = find_place_showing(data(), places, true, shows_apple);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->title(), "P2");
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.exist()\n"
                              "EXPECT: objs_data_manager.exist(ghost)\n");

    velko::detail::reset_logging_for_tests();
    const auto shows_apple_picture = [](const ObjData& obj, const PresentationData&) {
        return obj.presentation_name() == "apple.png";
    };
    // With the flag false, the free place is passed over without a log line, while ghost is still
    // logged. Only apple uses apple.png, so P3 matches.
    found = find_place_showing(data(), places, false, shows_apple_picture);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->title(), "P3");
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.exist(ghost)\n");

    const auto shows_nothing = [](const ObjData&, const PresentationData&) { return false; };
    // No match gives nullptr.
    EXPECT_EQ(find_place_showing(data(), places, false, shows_nothing), nullptr);
}

TEST_F(NecessaryObjectsTest, ForEachPlaceShowingVisitsEveryMatchInOrderAndCountsThem)
{
    std::list<Place> places = {place("P0"), place("P1", {}, "apple_red"), place("P2", {}, "ghost"),
                               place("P3", {}, "book"), place("P4", {}, "apple")};
    const auto shows_apple = [](const ObjData&, const PresentationData& presentation) {
        return presentation.title_key == apple;
    };
    Names visited;
    // The visitor gets each matching place by reference and may change it; the call returns how
    // many it visited.
    const std::int32_t count = for_each_place_showing(data(), places, false, shows_apple, [&visited](Place& each) {
        visited.push_back(each.title());
        each.set_index(7);
    });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(visited, (Names{"P1", "P4"}));
    std::vector<std::int32_t> groups;
    for (const Place& each : places)
        groups.push_back(each.index());
    // Only the visited P1 and P4 received index 7, and the list order is kept.
    EXPECT_EQ(groups, (std::vector<std::int32_t>{0, 7, 0, 0, 7}));
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.exist(ghost)\n");

    const auto shows_nothing = [](const ObjData&, const PresentationData&) { return false; };
    // With no match the visitor is never called, since FAIL would fire, and the count is 0.
    EXPECT_EQ(for_each_place_showing(data(), places, false, shows_nothing, [](Place&) { FAIL(); }), 0);
}

TEST_F(NecessaryObjectsTest, ScoreGroupElementsNeedBothAttributesAndKeepDocumentOrder)
{
    // The node's own score_group and the obj0 attribute are not read. Of the children, only obj
    // elements with both title_key and score_group count, so c, the other element, and the obj
    // without a title are passed over.
    const std::string path = placement_fixture::write_level(
        work_path("level.xml"), "<necessary_objects obj0=\"x\" score_group=\"9\">"
                                "<obj title_key=\"b\" score_group=\"2\"/><obj title_key=\"c\"/>"
                                "<other title_key=\"d\" score_group=\"3\"/><obj score_group=\"4\"/>"
                                "<obj title_key=\"a\" score_group=\"-1\"/></necessary_objects>");
    velko::fenwix::xml::XmlNodeReader document(path);
    std::vector<std::pair<std::string, std::int32_t>> seen;
    const auto collect = [&seen](const std::string& name, std::int32_t group) { seen.emplace_back(name, group); };
    for_each_score_group(document, "root/level/necessary_objects", "title_key", collect);
    // A negative group such as -1 is passed on as it is.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int32_t>>{{"b", 2}, {"a", -1}}));

    seen.clear();
    // A path with no node makes no calls.
    for_each_score_group(document, "root/level/missing", "title_key", collect);
    EXPECT_TRUE(seen.empty());
}

TEST_F(NecessaryObjectsTest, ErasingByTitleOrPresentationTakesEveryObjectOfIt)
{
    ObjDataMap pool = filler_candidates(data());
    // Erasing by presentation takes only apple_red; apple has another presentation and stays.
    erase_objs_of_presentation(data(), pool, "apple_red.png");
    EXPECT_EQ(pool.count("apple_red"), 0u);
    EXPECT_EQ(pool.count("apple"), 1u);
    erase_objs_of_title(data(), pool, "menu/objs/book");
    // The apple title now only reaches apple, since apple_red is already gone.
    erase_objs_of_title(data(), pool, apple);
    EXPECT_EQ(names_of(map_values(pool)), (Names{"candle", "dagger", "feather", "globe", "lamp"}));
    // Objects the map does not hold are passed over.
    erase_objs_of_presentation(data(), pool, "key.png");
    EXPECT_EQ(pool.size(), 5u);
}

// ---- Thinning ----------------------------------------------------------------------------------

TEST_F(NecessaryObjectsTest, DropNotEverpresentKeepsTheShareOfTakeableDecoration)
{
    // everpresent is parallel to the placements, percentage is the share of removable decoration
    // to keep, and expected is what remains in order.
    struct Case {
        const char* what;
        float percentage;
        std::vector<bool> everpresent;
        Names expected;
    };
    // apple is the task's; candle is always present; book, dagger and globe may go.
    const std::vector<bool> flags = {false, false, false, false, true};
    const Case cases[] = {
        {"100 % keeps all", 100.0f, flags, {"apple", "book", "dagger", "globe", "candle"}},
        // 50 x 4 x 0.01 = 2: seed 1 picks indexes 3 then 2, removed from the highest.
        {"50 % of four", 50.0f, flags, {"apple", "book", "candle"}},
        // 50 x 3 x 0.01 is 1.5: one goes, globe (41 % 2 of dagger and globe).
        {"50 % of three", 50.0f, {false, true, false, false, true}, {"apple", "book", "dagger", "candle"}},
        // 100 x 3 x 0.01 stays a whole 3, so no removable one is left.
        {"0 % of three", 0.0f, {true, false, false, false, true}, {"apple", "candle"}},
        // 100 x 4 x 0.01 is a whole 4 in single precision, capped by the three removable ones.
        {"0 % removes every removable one", 0.0f, flags, {"apple", "candle"}},
        {"everything always present", 0.0f, {true, true, true, true, true},
         {"apple", "book", "dagger", "globe", "candle"}},
        {"flags that do not match the placements", 0.0f, {false, false},
         {"apple", "book", "dagger", "globe", "candle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::crt_srand(1);
        GeneratedObjs generated;
        auto list = std::make_shared<TasksListTitles>();
        list->add_title(apple);
        generated.tasks_list = list;
        // Every placement uses a place with an empty title; the thinning here looks only at object
        // names, flags and the task list.
        for (const std::string& name : Names{"apple", "book", "dagger", "globe", "candle"})
            generated.placements.emplace_back(name, place(""), 0);
        // apple's title is in the task list, so apple is never removed even though its flag is
        // false.
        drop_not_everpresent_objs(generated, c.everpresent, c.percentage, data());
        Names kept;
        for (const ObjPlacement& placement : generated.placements)
            kept.push_back(placement.obj_name);
        EXPECT_EQ(kept, c.expected);
    }
    // Only the row whose flags do not match the placements logs, and that row leaves all five
    // placements.
    EXPECT_EQ(expectations(), "EXPECT: objs_num == everpresents.size()\n");
}

// ---- By-title generation -----------------------------------------------------------------------

TEST_F(NecessaryObjectsTest, AFixedPlaceServesItsTitleAndARepeatedTitleIsDrawnTwice)
{
    // Titles apple, apple, book with num 3 and output group 2.
    const NecessaryObjectsTitles titles = generator({apple, apple, book}, 3, 2);
    const Places places = {place("P0", {}, "book"), place("P1"), place("P2", {"fruit"})};
    // Drawn: book, apple, apple. book stands at its fixed place; the first apple draws P2 (first of
    // the free places in list order after P0 was replaced by P2) and apple_red, the second the only
    // place left and apple.
    const GeneratedObjs generated = titles.generate_objs(game(), places, 100.0f, 100.0f);
    // The task keeps the repeated title once for each draw.
    EXPECT_EQ(titles_of(generated), (Names{book, apple, apple}));
    EXPECT_EQ(where(generated.placements), (Names{"book@P0", "apple_red@P2", "apple@P1"}));
    ASSERT_TRUE(generated.tasks_list);
    // The task list's output group size comes from the generator's output_group.
    EXPECT_EQ(generated.tasks_list->output_group_size(), 2u);
    EXPECT_EQ(expectations(), "");
}

TEST_F(NecessaryObjectsTest, AnUnplaceableTitleGivesWayToAFillerTitle)
{
    const NecessaryObjectsTitles titles = generator({book, dagger}, 2);
    const Places places = {place("P0", {"fruit"}), place("P1")};
    // Drawn: dagger, book. dagger takes the open place; no book fits the fruit place, so fillers
    // are drawn (candle, feather, lamp, book fit nowhere) until apple_red does; its title joins the
    // task and the other apple leaves the fillers.
    const GeneratedObjs generated = titles.generate_objs(game(), places, 100.0f, 100.0f);
    // apple replaces the unplaceable book, so the task still holds num titles.
    EXPECT_EQ(titles_of(generated), (Names{dagger, apple}));
    EXPECT_EQ(where(generated.placements), (Names{"dagger@P1", "apple_red@P0"}));
}

TEST_F(NecessaryObjectsTest, WithEveryPlaceFixedOnlyTheirTitlesFormTheTask)
{
    const NecessaryObjectsTitles titles = generator({book, dagger}, 2);
    const Places places = {place("P0", {}, "book"), place("P1", {}, "globe"), place("P2", {}, "candle")};
    // No place is free, so dagger cannot be placed and no filler is drawn. Of the fixed objects
    // only book's title is among the generator's titles.
    const GeneratedObjs generated = titles.generate_objs(game(), places, 100.0f, 100.0f);
    EXPECT_EQ(titles_of(generated), (Names{book}));
    // The fixed objects follow in the order the walk meets them (P0's slot went to P2).
    EXPECT_EQ(where(generated.placements), (Names{"book@P0", "candle@P2", "globe@P1"}));
}

TEST_F(NecessaryObjectsTest, MoreItemsThanTitlesAreMadeUpByFillers)
{
    const NecessaryObjectsTitles titles = generator({apple, book, dagger, globe, lamp}, 7);
    // Twelve open places, 0 % random filling and 100 % kept.
    const GeneratedObjs generated = titles.generate_objs(game(), open_places(12), 0.0f, 100.0f);
    const Names task = titles_of(generated);
    ASSERT_EQ(task.size(), 7u);
    // The five titles in draw order (the sample takes the first five draws), then the two fillers
    // left once their titles were taken out.
    EXPECT_EQ(Names(task.begin(), task.begin() + 5), (Names{book, globe, lamp, apple, dagger}));
    // The fillers come from candidates without the five titles' objects: apple and apple_red go
    // with the apple title, so only candle and feather are left.
    Names fillers(task.begin() + 5, task.end());
    std::sort(fillers.begin(), fillers.end());
    EXPECT_EQ(fillers, (Names{candle, feather}));
    // With 0 % random filling only the task's seven objects are placed.
    EXPECT_EQ(generated.placements.size(), 7u);
}

TEST_F(NecessaryObjectsTest, RandomFillingStopsAtItsShareOfThePlaces)
{
    struct Case {
        float percentage;
        std::size_t placements;
    };
    // One title, then decoration while the share of used places stays below the percentage.
    const Case cases[] = {{0.0f, 1}, {25.0f, 2}, {50.0f, 4}, {100.0f, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percentage);
        platform::crt_srand(1);
        const GeneratedObjs generated = generator({dagger}, 1).generate_objs(game(), open_places(8), c.percentage, 100.0f);
        EXPECT_EQ(generated.placements.size(), c.placements);
        EXPECT_EQ(titles_of(generated), (Names{dagger}));
    }
}

TEST_F(NecessaryObjectsTest, ThinningSparesTaskObjectsAndUntakeableOnes)
{
    struct Case {
        float percentage;
        std::size_t kept;
    };
    // Eight places filled: dagger for the task, then apple, apple_red, book, candle, feather, globe
    // and lamp in some order. candle, feather and lamp are not takeable: the four others may go.
    const Case cases[] = {{100.0f, 8}, {50.0f, 6}, {0.0f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percentage);
        platform::crt_srand(1);
        const GeneratedObjs generated = generator({dagger}, 1).generate_objs(game(), open_places(8), 100.0f, c.percentage);
        EXPECT_EQ(generated.placements.size(), c.kept);
        Names kept;
        for (const ObjPlacement& placement : generated.placements)
            kept.push_back(placement.obj_name);
        // The task object and the untakeable ones must remain whatever the percentage.
        for (const char* stays : {"dagger", "candle", "feather", "lamp"})
            EXPECT_NE(std::find(kept.begin(), kept.end(), stays), kept.end()) << stays;
    }
}

TEST_F(NecessaryObjectsTest, AFixedObjectWithoutPresentationIsAlwaysPresent)
{
    // The catalogue lost the presentation of globe: it keeps its place, has no title and stays.
    data().contents().presentations.erase("globe.png");
    const NecessaryObjectsTitles titles = generator({book}, 1);
    const Places places = {place("P0", {}, "globe"), place("P1", {"paper"})};
    // Both percentages are 0, so no random filling and full thinning; globe still stays because it
    // has no presentation data.
    const GeneratedObjs generated = titles.generate_objs(game(), places, 0.0f, 0.0f);
    EXPECT_EQ(titles_of(generated), (Names{book}));
    Names placed = where(generated.placements);
    // Sorting makes the check independent of placement order; globe@P0 sorts after book's
    // placement.
    std::sort(placed.begin(), placed.end());
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1], "globe@P0");
    // The missing presentation logs pres_data among the other lines.
    EXPECT_NE(expectations().find("EXPECT: pres_data\n"), std::string::npos);
}

TEST_F(NecessaryObjectsTest, CheckMarkingAsksWhetherThePlacesCanHoldTheTask)
{
    struct Case {
        const char* what;
        Names titles;
        std::int32_t num;
        Places places;
        bool expected;
    };
    // num must cover the titles and every filler needs a free place. statue has no randomable
    // object, so only a fixed place showing it makes the marking pass; the fruit key on the only
    // place keeps book out.
    const Case cases[] = {
        {"one place per title", {apple, book, dagger}, 3, open_places(3), true},
        {"more titles than num", {apple, book, dagger}, 2, open_places(9), false},
        {"fillers need places too", {apple, book, dagger}, 4, open_places(3), false},
        {"a place for the filler", {apple, book, dagger}, 4, open_places(4), true},
        {"no randomable object of the title", {statue}, 1, open_places(2), false},
        {"a fixed place shows the title", {statue}, 1, {place("P0", {}, "statue")}, true},
        {"keys keep the title out", {book}, 1, {place("P0", {"fruit"})}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(generator(c.titles, c.num).check_marking(game(), c.places), c.expected);
    }
}

TEST_F(NecessaryObjectsTest, CheckObjsExistWantsANonItemObjectPerTitle)
{
    // apple and statue each have a non-item object, so nothing is logged.
    EXPECT_TRUE(generator({apple, statue}, 2).check_objs_exist(data()));
    EXPECT_EQ(expectations(), "");
    // key has no non-item object. The check stops at key and logs one line naming it, so the later
    // unknown title is never reached.
    EXPECT_FALSE(generator({apple, "menu/objs/key", "menu/objs/none"}, 3).check_objs_exist(data()));
    // The first title without one is named, and the check stops there.
    EXPECT_EQ(expectations(), "EXPECT: Не найден объект c item = false и title_key = menu/objs/key\n");
}

// ---- XML ---------------------------------------------------------------------------------------

using placement_fixture::write_level;

TEST_F(NecessaryObjectsTest, LoadXmlReadsTheBaseAndTheTitles)
{
    struct Case {
        const char* what;
        std::string node;
        std::int32_t num;
        std::int32_t output_group;
        Names titles;
        std::string logged;
    };
    // Indexed attributes stop at obj2's gap, so obj3 is lost. Child obj elements add c and e, and
    // the other element and the obj without a title are passed over. Numbers are read from leading
    // digits after blanks, and a value with no digits gives 0. A missing output_group leaves num
    // and output_group as they were but still replaces the titles. A missing node clears the
    // titles.
    const Case cases[] = {
        {"indexed attributes stop at the first gap, children follow",
         "<necessary_objects num=\"3\" output_group=\"2\" obj0=\"a\" obj1=\"b\" obj3=\"d\">"
         "<obj title_key=\"c\"/><other title_key=\"x\"/><obj/><obj title_key=\"e\" score_group=\"2\"/>"
         "</necessary_objects>",
         3, 2, {"a", "b", "c", "e"}, ""},
        {"leading blanks and trailing letters", "<necessary_objects num=\" 12ab\" output_group=\"x\"/>", 12, 0, {}, ""},
        {"no output_group keeps both", "<necessary_objects num=\"4\" obj0=\"a\"/>", -5, 9, {"a"},
         "EXPECT: num && output_group\n"},
        {"no node", "<other/>", -5, 9, {}, "EXPECT: node\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velko::detail::reset_logging_for_tests();
        const std::string path = write_level(work_path("level.xml"), c.node);
        velko::fenwix::xml::XmlNodeReader document(path);
        // Starts from num -5, output group 9 and the title "old" so the test can see which fields
        // each load leaves as they were.
        NecessaryObjectsTitles titles = generator({"old"}, -5, 9);
        titles.load_xml(document, "root/level/necessary_objects");
        EXPECT_EQ(titles.num(), c.num);
        EXPECT_EQ(titles.output_group(), c.output_group);
        EXPECT_EQ(titles.titles(), c.titles);
        EXPECT_EQ(expectations(), c.logged);
    }
}

TEST_F(NecessaryObjectsTest, SaveXmlReplacesTheBaseAndAppendsTheTitles)
{
    velko::fenwix::xml::XmlNodeReader document;
    const std::string path = "root/level/necessary_objects";
    // Gives num and output_group values beforehand to show that saving overwrites them.
    document.set_attribute(path, "num", u"1");
    document.set_attribute(path, "output_group", u"1");
    generator({apple, book}, 5, 3).save_xml(document, path);
    const auto node = document.node(path);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->attribute("num")->value(), u"5");
    EXPECT_EQ(node->attribute("output_group")->value(), u"3");
    // Titles go out as one obj child per title, holding title_key.
    ASSERT_EQ(node->children().size(), 2u);
    EXPECT_EQ(node->children()[1]->name(), "obj");
    EXPECT_EQ(node->children()[1]->attribute("title_key")->value(), u"menu/objs/book");

    NecessaryObjectsTitles read;
    // Loading the saved node gives back the same num, output group and titles.
    read.load_xml(document, path);
    EXPECT_EQ(read.num(), 5);
    EXPECT_EQ(read.output_group(), 3);
    EXPECT_EQ(read.titles(), (Names{apple, book}));
}

TEST_F(NecessaryObjectsTest, ScoreGroupsGoToTheFirstPlaceShowingTheTitle)
{
    const std::string path = write_level(
        work_path("level.xml"),
        "<necessary_objects num=\"2\" output_group=\"2\">"
        "<obj title_key=\"menu/objs/apple\" score_group=\"3\"/><obj title_key=\"menu/objs/book\"/>"
        "<obj title_key=\"menu/objs/globe\" score_group=\"4\"/></necessary_objects>");
    velko::fenwix::xml::XmlNodeReader document(path);
    // apple_red shows the apple title and comes before apple, so P2 is the first place showing
    // apple.
    std::list<Place> places = {place("P0", {}, "book"), place("P1"), place("P2", {}, "apple_red"),
                               place("P3", {}, "apple")};
    const NecessaryObjectsTitles titles;
    titles.load_score_groups(data(), document, "root/level/necessary_objects", places);
    std::vector<std::int32_t> groups;
    for (const Place& each : places)
        groups.push_back(each.index());
    // apple's group 3 goes to P2; book has no score_group, so P0 keeps 0.
    EXPECT_EQ(groups, (std::vector<std::int32_t>{0, 0, 3, 0}));
    // The free place is logged on the way to apple_red; globe is shown nowhere.
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.exist()\n"
                              "EXPECT: objs_data_manager.exist()\n"
                              "EXPECT: Could not find place with title = menu/objs/globe\n");

    velko::detail::reset_logging_for_tests();
    // New indexes on P2 and P0 show that saving reads the places' current indexes.
    std::next(places.begin(), 2)->set_index(6);
    places.front().set_index(-1);
    // Each obj child gets the index of the first place showing its title. globe is shown nowhere,
    // so its existing score_group 4 stays and its search is logged again.
    titles.save_score_groups(data(), document, "root/level/necessary_objects", places);
    const auto node = document.node("root/level/necessary_objects");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->children()[0]->attribute("score_group")->value(), u"6");
    EXPECT_EQ(node->children()[1]->attribute("score_group")->value(), u"-1");
    EXPECT_EQ(node->children()[2]->attribute("score_group")->value(), u"4");
    EXPECT_NE(expectations().find("EXPECT: Could not find place with title = menu/objs/globe\n"), std::string::npos);
}

// ---- Saved form --------------------------------------------------------------------------------

TEST(NecessaryObjectsTitlesStream, WritesTheBaseThenItsVersionAndTitles)
{
    Output output;
    // Layout: a zero byte, num and output_group for the base part, then another zero byte, the
    // title count and each title as a string.
    generator({"menu/objs/a", "bc"}, 3, -2).write(output.out);
    const std::string golden = u8(0) + i32(3) + i32(-2) + u8(0) + u32(2) + str("menu/objs/a") + str("bc");
    EXPECT_EQ(output.bytes(), golden);

    Input input(golden);
    NecessaryObjectsTitles read;
    read.read(input.in);
    // Reading the same bytes back leaves the stream good and gives the same values.
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(read.num(), 3);
    EXPECT_EQ(read.output_group(), -2);
    EXPECT_EQ(read.titles(), (Names{"menu/objs/a", "bc"}));
}

TEST(NecessaryObjectsTitlesStream, ReadsTheCountEscapeAndKeepsWhatPrecedesAFailure)
{
    // A count field of 0xFFFFFFFE is followed by the real count, here 2, before the titles.
    Input escaped(u8(0) + i32(1) + i32(2) + u8(0) + u32(0xFFFFFFFEu) + u32(2) + str("a") + str("b"));
    NecessaryObjectsTitles read;
    read.read(escaped.in);
    EXPECT_EQ(read.titles(), (Names{"a", "b"}));

    // A count far beyond the bytes: the titles there are kept, the stream fails.
    Input cut(u8(0) + i32(1) + i32(2) + u8(0) + u32(0x7FFFFFFFu) + str("a") + u32(9) + "bc");
    // Turning off stream exceptions makes the failure show as fail() instead of a throw.
    cut.in.exceptions(0);
    NecessaryObjectsTitles partial = generator({"old"}, 0);
    partial.read(cut.in);
    EXPECT_TRUE(cut.in.fail());
    EXPECT_EQ(partial.num(), 1);
    // Titles read before the failure are kept and replace the old list.
    EXPECT_EQ(partial.titles(), (Names{"a"}));

    // With the streams' usual exceptions a cut base raises and changes nothing.
    Input short_base(u8(0) + i32(1));
    NecessaryObjectsTitles untouched = generator({"old"}, 5, 6);
    EXPECT_THROW(untouched.read(short_base.in), velko::io::Failure);
    EXPECT_EQ(untouched.num(), 5);
    EXPECT_EQ(untouched.titles(), (Names{"old"}));
}

TEST(NecessaryObjectsValueAndNames, RoundTripAndACutValueChangesNothing)
{
    Output output;
    write_value_and_obj_names(output.out, -3, {"a", "bc"});
    // The value as an i32, then the name count and each name as a string.
    const std::string golden = i32(-3) + u32(2) + str("a") + str("bc");
    EXPECT_EQ(output.bytes(), golden);

    Input input(golden);
    std::int32_t value = 8;
    Names names = {"old"};
    EXPECT_TRUE(read_value_and_obj_names(input.in, value, names));
    EXPECT_EQ(value, -3);
    EXPECT_EQ(names, (Names{"a", "bc"}));

    // Two bytes are shorter than the i32 value, so the read returns false and leaves both value
    // and names as they were.
    Input cut(u8(1) + u8(2));
    cut.in.exceptions(0);
    value = 8;
    names = {"old"};
    EXPECT_FALSE(read_value_and_obj_names(cut.in, value, names));
    EXPECT_EQ(value, 8);
    EXPECT_EQ(names, (Names{"old"}));
}

TEST(NecessaryObjectsTitlesStream, TravelsAsAnObjectRecordUnderItsFactoryName)
{
    const std::string name = "class velko::game::logic::NecessaryObjectsTitles";
    const NecessaryObjectsTitles original = generator({"x", "y"}, 2, 1);
    // Checks the object record under the factory name and runs the callback on the copy, which
    // must keep num, output group and titles.
    placement_fixture::expect_object_record_and_copy(original, name, [](const NecessaryObjectsTitles& titles) {
        EXPECT_EQ(titles.num(), 2);
        EXPECT_EQ(titles.output_group(), 1);
        EXPECT_EQ(titles.titles(), (Names{"x", "y"}));
    });
}

} } // namespace
