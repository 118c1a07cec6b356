/*
 * Tests the generator that splits marked and randomly chosen objects into differences, shown in
 * one window only, and objects shown in both windows. It also covers how the generator judges a
 * marking and how it fills free places at random, and it checks the saved stream and XML forms.
 * Small helpers build places and turn the resulting placements into plain strings, so each
 * expectation compares text. The helpers place_difference and fill_random_free_place are tested on
 * their own before generate_objs, whose difference count is read back from the
 * TasksListDifferences it returns. Tests that do not call crt_srand start from seed 1, as their
 * comments trace.
 */
#include "logic/tasks/NecessaryObjectsDifferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Stream.h"
#include "base/XmlNodeReader.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/PlacementFixture.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListDifferences.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using namespace logic_bytes;
using Names = std::vector<std::string>;
using placement_fixture::open_places;
using placement_fixture::place;

// The shared catalogue: apple, apple_red, book, dagger and globe are takeable fillers; candle,
// feather and lamp cannot be taken; key is an item; statue is takeable but no filler.
const Names takeable = {"apple", "apple_red", "book", "dagger", "globe"};

// Returns a fresh generator by value, so no case carries state into the next one.
NecessaryObjectsDifferences generator(std::int32_t num, std::int32_t output_group = 0)
{
    NecessaryObjectsDifferences made;
    made.set_num(num);
    made.set_output_group(output_group);
    return made;
}

// A place per object, labelled by the object's name, the object fixed at it.
Places marked(const Names& objs)
{
    Places made;
    // The label comes first and the fixed object last, so each place's title equals the name of
    // the object it holds.
    for (const std::string& obj : objs)
        made.push_back(place(obj, {}, obj));
    return made;
}

// "object@label:window" per placement, in order.
Names with_windows(const std::vector<ObjPlacement>& placements)
{
    Names found;
    // A difference yields one entry, while an object shown in both windows yields two, window 0
    // and then window 1, as the expected list in DrawsFollowTheirOrderFromSeedOne shows.
    for (const ObjPlacement& placement : placements)
        found.push_back(placement.obj_name + "@" + placement.title + ":" + std::to_string(placement.position.window()));
    return found;
}

// The windows each label's object stands in ("1" a difference, "01" in both).
std::map<std::string, std::string> windows_by_label(const std::vector<ObjPlacement>& placements)
{
    std::map<std::string, std::string> found;
    for (const ObjPlacement& placement : placements)
        found[placement.title] += std::to_string(placement.position.window());
    return found;
}

std::int64_t differences_of(const GeneratedObjs& generated)
{
    // The cast yields null for a missing list or a list of another type.
    const auto list = std::dynamic_pointer_cast<TasksListDifferences>(generated.tasks_list);
    // -1 stands for "not a differences list", so any comparison with a count of 0 or more fails.
    return list ? static_cast<std::int64_t>(list->differences_left()) : -1;
}

// The place followed by count free places.
Places with_open(const Place& first, int count)
{
    Places made = {first};
    // The free places come after the first place, so the marked place stays at index 0.
    const Places free = open_places(count);
    made.insert(made.end(), free.begin(), free.end());
    return made;
}

// Gives each test the shared game, the catalogue through data(), and the expectations() log that
// collects the generator's failed checks.
class NecessaryObjectsDifferencesTest : public placement_fixture::PlacementWorldTest {};

// ---- Marking check ---------------------------------------------------------------------------

TEST_F(NecessaryObjectsDifferencesTest, CheckMarkingCountsMarkedObjectsThenMatchesFillersToFreePlaces)
{
    struct Case {
        const char* what;
        std::int32_t num;
        Places places;
        bool expected;
    };
    // When at least num places hold an object, the count alone decides. Below num, the free places
    // and the fillers not yet marked decide: the same eight free places pass beside statue and
    // fail beside apple.
    const Case cases[] = {
        // The free place holds no filler, so the matching would fail: the count alone answers.
        {"num marked objects, even unknown ones", 2,
         {place("A", {}, "statue"), place("B", {}, "nothing"), place("C", {"none"})}, true},
        {"more marked than num", 1, marked({"apple", "book"}), true},
        {"num 0 without places", 0, {}, true},
        {"one free place makes up the third", 3, {place("A", {}, "apple"), place("B", {}, "book"), place("C")}, true},
        {"too few free places", 3, {place("A", {}, "apple"), place("B")}, false},
        // Below num the matching decides, and it wants every filler to find a free place.
        {"no filler fits the free place", 2, {place("A", {}, "apple"), place("B", {"none"})}, false},
        {"some fillers fit no free place", 1, {place("A", {"fruit"})}, false},
        // Eight fillers for eight free places; a marked filler leaves seven.
        {"a marked object that is no filler", 9, with_open(place("M", {}, "statue"), 8), true},
        {"a marked filler leaves the fillers", 9, with_open(place("M", {}, "apple"), 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new generator is built for each case with only num set; the output group plays no part
        // in the marking.
        EXPECT_EQ(generator(c.num).check_marking(game(), c.places), c.expected);
    }
}

TEST_F(NecessaryObjectsDifferencesTest, CheckObjsExistAlwaysHolds)
{
    // The check passes even against an empty catalogue, so this generator requires no object to
    // exist.
    const ObjsDataManager empty;
    EXPECT_TRUE(generator(5).check_objs_exist(empty));
    EXPECT_TRUE(generator(5).check_objs_exist(data()));
}

// ---- Helpers ---------------------------------------------------------------------------------

TEST_F(NecessaryObjectsDifferencesTest, PlaceDifferenceStandsInOneDrawnWindowOrInBoth)
{
    Place target = place("P", {}, "apple");
    // Copying the first position gives the place two positions, so each placement must carry both
    // of them, moved to its window.
    target.positions().push_back(target.positions().front());
    std::vector<ObjPlacement> placements;
    // Passing false puts the object in both windows: two placements, window 0 then window 1, which
    // give the first two expected entries.
    place_difference(placements, target, false);
    // Seed 1 draws 41, 18467, 6334: windows 1, 1, 0.
    place_difference(placements, target, true);
    place_difference(placements, target, true);
    place_difference(placements, target, true);
    EXPECT_EQ(with_windows(placements), (Names{"apple@P:0", "apple@P:1", "apple@P:1", "apple@P:1", "apple@P:0"}));
    // Every position of a placement must take the drawn window, not only the main position.
    for (const ObjPlacement& placement : placements) {
        ASSERT_EQ(placement.positions.size(), 2u);
        for (const Position& position : placement.positions)
            EXPECT_EQ(position.window(), placement.position.window());
    }
}

TEST_F(NecessaryObjectsDifferencesTest, FillRandomFreePlaceUsesUpEveryDrawnPlace)
{
    // F takes only fruit fillers, O takes any filler, and N's key "none" fits no filler.
    Places places = {place("F", {"fruit"}), place("O"), place("N", {"none"})};
    // The pool starts with eight candidates; after two are used, six remain.
    ObjDataMap pool = filler_candidates(data());
    // Indices into places; each drawn index is removed whether or not it gets an object.
    std::vector<std::size_t> free = {0, 1, 2};
    // Draws from seed 1: N (41 % 3) fits nothing and is gone; O (18467 % 2) gets globe (6334 % 8).
    EXPECT_TRUE(fill_random_free_place(data(), pool, places, free));
    EXPECT_EQ(places[1].obj_name(), "globe");
    // Both drawn places are gone: N, which took nothing, and O, which took globe.
    EXPECT_EQ(free, (std::vector<std::size_t>{0}));
    // F (26500 % 1) gets apple_red (19169 % 2); N is never drawn again.
    EXPECT_TRUE(fill_random_free_place(data(), pool, places, free));
    EXPECT_EQ(places[0].obj_name(), "apple_red");
    EXPECT_TRUE(free.empty());
    EXPECT_EQ(places[2].obj_name(), "");
    // A placed object leaves the pool, so no filler is used twice.
    EXPECT_EQ(pool.count("globe") + pool.count("apple_red"), 0u);
    EXPECT_EQ(pool.size(), 6u);
    // The free places ran out before the pool.
    EXPECT_FALSE(fill_random_free_place(data(), pool, places, free));

    // An empty pool ends the filling before any place is drawn.
    ObjDataMap none;
    free = {0};
    // With an empty pool, the call returns false and leaves the free list untouched.
    EXPECT_FALSE(fill_random_free_place(data(), none, places, free));
    EXPECT_EQ(free, (std::vector<std::size_t>{0}));
}

// ---- Generation ------------------------------------------------------------------------------

TEST_F(NecessaryObjectsDifferencesTest, DrawsFollowTheirOrderFromSeedOne)
{
    // All three candidates are shown, drawn C (41 % 3), B (18467 % 2), A (6334 % 1); C, drawn first,
    // is the one difference, in window 0 (26500 % 2).
    const GeneratedObjs generated =
        generator(1, 4).generate_objs(game(), {place("A", {}, "apple"), place("B", {}, "book"), place("C", {}, "globe")},
                                      0.0f, 100.0f);
    // The difference is placed first; each object shown in both windows follows as a window 0
    // placement and then a window 1 placement.
    EXPECT_EQ(with_windows(generated.placements),
              (Names{"globe@C:0", "book@B:0", "book@B:1", "apple@A:0", "apple@A:1"}));
    EXPECT_EQ(differences_of(generated), 1);
    // The output group given to the generator becomes the tasks list's output group size.
    EXPECT_EQ(generated.tasks_list->output_group_size(), 4u);
    // An empty log means no check failed during generation.
    EXPECT_EQ(expectations(), "");
}

TEST_F(NecessaryObjectsDifferencesTest, ShownCandidatesFollowThePercentageWithNumAsTheFloor)
{
    struct Case {
        std::int32_t num;
        float percentage;
        std::size_t differences;
        std::size_t in_both;
    };
    // Five takeable candidates: at least num are shown, else the percentage's share.
    const Case cases[] = {
        {2, 0.0f, 2, 0}, {2, 100.0f, 2, 3}, {0, 100.0f, 0, 5}, {0, 0.0f, 0, 0}, {2, 79.0f, 2, 1},
        {2, 80.0f, 2, 2}, {5, 0.0f, 5, 0}, {7, 50.0f, 5, 0}, {-1, 0.0f, 0, 0},
    };
    // With five candidates, 79 % gives 3.95 objects and 80 % gives 4, so the share is cut to whole
    // objects: 2 differences plus 1 or 2 shown in both. num 7 is cut down to the five candidates,
    // and num -1 counts as 0.
    for (const Case& c : cases) {
        // Four seeds check that the counts do not depend on the order of the draws.
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "num " << c.num << ", " << c.percentage << " %, seed " << seed);
            platform::crt_srand(seed);
            const GeneratedObjs generated = generator(c.num).generate_objs(game(), marked(takeable), 0.0f, c.percentage);
            const std::map<std::string, std::string> windows = windows_by_label(generated.placements);
            std::size_t differences = 0;
            std::size_t in_both = 0;
            // A label standing in one window is a difference, and "01" means both windows; any
            // other string, such as a repeated window, is an error.
            for (const auto& [label, standing] : windows) {
                if (standing == "01")
                    ++in_both;
                else if (standing == "0" || standing == "1")
                    ++differences;
                else
                    ADD_FAILURE() << label << " stands in " << standing;
            }
            EXPECT_EQ(differences, c.differences);
            EXPECT_EQ(in_both, c.in_both);
            EXPECT_EQ(differences_of(generated), static_cast<std::int64_t>(c.differences));
            // The differences come first: they are the first num drawn.
            for (std::size_t i = 0; i < generated.placements.size(); ++i) {
                // Single-window labels must occupy exactly the first c.differences placements.
                const bool single = windows.at(generated.placements[i].title).size() == 1;
                EXPECT_EQ(single, i < c.differences) << i;
            }
        }
    }
}

TEST_F(NecessaryObjectsDifferencesTest, ItemsAndUntakeableObjectsStandInBothWindows)
{
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        // statue, though no filler, is takeable: the one candidate.
        const GeneratedObjs generated = generator(5).generate_objs(
            game(), marked({"key", "candle", "statue", "feather", "lamp"}), 0.0f, 0.0f);
        const std::map<std::string, std::string> windows = windows_by_label(generated.placements);
        const std::map<std::string, std::string> both = {
            {"key", "01"}, {"candle", "01"}, {"feather", "01"}, {"lamp", "01"}};
        for (const auto& [label, standing] : both)
            EXPECT_EQ(windows.at(label), standing) << label;
        ASSERT_EQ(windows.count("statue"), 1u);
        EXPECT_EQ(windows.at("statue").size(), 1u);
        // The one difference comes before every object shown in both windows.
        EXPECT_EQ(generated.placements.front().obj_name, "statue");
        EXPECT_EQ(differences_of(generated), 1);
    }
}

TEST_F(NecessaryObjectsDifferencesTest, UnknownObjectsAreLeftOutAndMissingPresentationsStandInBoth)
{
    // Removing globe's presentation keeps globe from being a difference candidate.
    data().contents().presentations.erase("globe.png");
    const GeneratedObjs generated = generator(3).generate_objs(
        game(), {place("G", {}, "globe"), place("U", {}, "unknown"), place("A", {}, "apple")}, 0.0f, 0.0f);
    const std::map<std::string, std::string> windows = windows_by_label(generated.placements);
    EXPECT_EQ(windows.count("U"), 0u);
    EXPECT_EQ(windows.at("G"), "01");
    EXPECT_EQ(windows.at("A").size(), 1u);
    // Three placements: globe in both windows and apple once; the unknown object adds none.
    EXPECT_EQ(generated.placements.size(), 3u);
    EXPECT_EQ(differences_of(generated), 1);
    // The missing presentation is logged once as a failed expectation.
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.presentation_exists(presentation_name)\n");
}

TEST_F(NecessaryObjectsDifferencesTest, RandomFillingCountsMarkedPlacesAndStopsWhenNothingFits)
{
    struct Case {
        const char* what;
        Places places;
        float filling;
        std::size_t objects;  // places holding an object afterwards
    };
    const auto two_marked_of_four = [] {
        Places places = open_places(4);
        // Two of the four open places are marked, at both ends, so the free ones lie between them.
        places[0].set_obj_name("apple");
        places[3].set_obj_name("book");
        return places;
    };
    // The filling share counts the marked places. Of four places, 50 % is 2, which the marked pair
    // already reaches. 60 % is 2.4, which they fall short of, so one more place is filled and
    // three objects stand.
    const Case cases[] = {
        {"no filling keeps the marked places only", two_marked_of_four(), 0.0f, 2},
        {"the marked half already reaches 50 %", two_marked_of_four(), 50.0f, 2},
        {"60 % fills one place", two_marked_of_four(), 60.0f, 3},
        {"100 % fills all", two_marked_of_four(), 100.0f, 4},
        {"a quarter of free places", open_places(4), 25.0f, 1},
        {"an unfit place is skipped and the others are filled",
         {place("P0"), place("N", {"none"}), place("P2"), place("P3")}, 100.0f, 3},
        {"more places than fillers", open_places(10), 100.0f, 8},
        {"no places", {}, 100.0f, 0},
    };
    for (const Case& c : cases) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
            platform::crt_srand(seed);
            // At num 0 and 100 % every object stands in both windows.
            const GeneratedObjs generated = generator(0).generate_objs(game(), c.places, c.filling, 100.0f);
            const std::map<std::string, std::string> windows = windows_by_label(generated.placements);
            EXPECT_EQ(windows.size(), c.objects);
            // The place keyed "none" never receives an object.
            EXPECT_EQ(windows.count("N"), 0u);
            std::set<std::string> objs;
            for (const ObjPlacement& placement : generated.placements)
                objs.insert(placement.obj_name);
            // Distinct object names must match the number of labels; with ten places, only the
            // eight fillers can be placed.
            EXPECT_EQ(objs.size(), c.objects) << "an object was placed at two places";
            for (const auto& [label, standing] : windows)
                EXPECT_EQ(standing, "01") << label;
            EXPECT_EQ(differences_of(generated), 0);
        }
    }
}

// ---- Saved forms -----------------------------------------------------------------------------

TEST(NecessaryObjectsDifferencesStream, WritesTheBaseThenItsVersion)
{
    // The base part is u8(0), num and output group; the final u8(0) is this class's version byte.
    const std::string golden = u8(0) + i32(6) + i32(-3) + u8(0);
    Output output;
    generator(6, -3).write(output.out);
    EXPECT_EQ(output.bytes(), golden);

    // The version byte is not tested.
    Input input(u8(0) + i32(6) + i32(-3) + u8(9));
    NecessaryObjectsDifferences read;
    read.read(input.in);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(read.num(), 6);
    EXPECT_EQ(read.output_group(), -3);
}

TEST(NecessaryObjectsDifferencesStream, TravelsAsAnObjectRecordUnderItsFactoryName)
{
    // Writes the generator as an object record under this factory name, reads it back, and hands
    // the copy to the lambda to check.
    placement_fixture::expect_object_record_and_copy(
        generator(4, 2), "class velko::game::logic::NecessaryObjectsDifferences",
        [](const NecessaryObjectsDifferences& read) {
            EXPECT_EQ(read.num(), 4);
            EXPECT_EQ(read.output_group(), 2);
        });
}

TEST_F(NecessaryObjectsDifferencesTest, XmlReadsTheBaseAttributesAndWritesNothing)
{
    velko::fenwix::xml::XmlNodeReader document(placement_fixture::write_level(
        work_path("level.xml"), "<necessary_objects num=\"5\" output_group=\"2\"><obj title_key=\"x\"/></necessary_objects>"));
    NecessaryObjectsDifferences read;
    read.load_xml(document, "root/level/necessary_objects");
    EXPECT_EQ(read.num(), 5);
    EXPECT_EQ(read.output_group(), 2);

    const std::list<Place> places = {place("A", {}, "apple")};
    // Runs the call and passes only if it throws velko::Exception with the text "NOT IMPLEMENTED".
    const auto expect_not_implemented = [](const auto& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const velko::Exception& error) {
            EXPECT_STREQ(error.what(), "NOT IMPLEMENTED");
        }
    };
    velko::fenwix::xml::XmlNodeReader saved;
    expect_not_implemented([&] { read.save_xml(saved, "root/level/necessary_objects"); });
    expect_not_implemented(
        [&] { read.save_score_groups(data(), saved, "root/level/necessary_objects", places); });
    // The failed saves leave no node in the document.
    EXPECT_EQ(saved.node("root/level/necessary_objects"), nullptr);
}

} } // namespace
