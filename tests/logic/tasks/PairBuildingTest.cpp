/*
 * Tests the pair building of search-pairs tasks against a small catalogue. A pool of objects is
 * made and trimmed by title. add_pair then fills two places for one title or a pool, records the
 * title in a TasksListPairs and removes the used places from the open list. Places are labelled by
 * kind: P free, Q or S with a key nothing carries, F or T with the fruit or tall key, M marked.
 * Placed results are compared as "object@label" strings. Draws are seeded with crt_srand, and
 * plain_add_pair restates the rules so that add_pair can be checked against it draw for draw,
 * round after round.
 */
#include "logic/tasks/PairBuilding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "logic/catalogue/DynamicObjData.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/ObjData.h"
#include "logic/PlacementFixture.h"
#include "logic/tasks/TasksListPairs.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using placement_fixture::Names;
using placement_fixture::place;
using test_world::CatalogueEntry;

// Title keys shared by the catalogue entries; objects sharing one of these are candidates for the
// same pair.
const std::string apple = "menu/objs/apple";
const std::string cup = "menu/objs/cup";
const std::string globe = "menu/objs/globe";
const std::string statue = "menu/objs/statue";
const std::string key = "menu/objs/key";

// Two apples with equal key sets, two cups with different ones, a lone globe, two statues that are
// not randomable, an item and a ghost (whose presentation a test takes away).
std::vector<CatalogueEntry> pairs_catalogue()
{
    // Builds one catalogue entry; keys default to none, which cup_b, ghost, globe, key and the
    // statues rely on.
    const auto entry = [](std::string name, std::string title, std::vector<std::string> keys = {}) {
        CatalogueEntry made;
        made.name = std::move(name);
        made.title = std::move(title);
        made.keys = std::move(keys);
        return made;
    };
    std::vector<CatalogueEntry> entries{
        entry("apple_a", apple, {"fruit"}), entry("apple_b", apple, {"fruit"}), entry("cup_a", cup, {"tall"}),
        entry("cup_b", cup),                entry("ghost", "menu/objs/ghost"),  entry("globe", globe),
        entry("key", key),                  entry("statue_a", statue),          entry("statue_b", statue),
    };
    // Only "key" becomes an item. rfind at position 0 is a prefix test, so every name starting
    // with "statue" is not randomable and can pair only where it already stands.
    for (CatalogueEntry& each : entries) {
        each.item = each.name == "key";
        each.randomable = each.name.rfind("statue", 0) != 0;
    }
    return entries;
}

// Labels of the places in their current order, used to see which places are left and how removal
// reordered them.
Names labels(const Places& places)
{
    Names found;
    for (const Place& each : places)
        found.push_back(each.title());
    return found;
}

// "object@label" per place, in order.
Names in_order(const Places& places)
{
    Names found;
    for (const Place& each : places)
        found.push_back(each.obj_name() + "@" + each.title());
    return found;
}

// The same sorted: the two places of a pair come in draw order.
Names sorted_where(const Places& places)
{
    Names found = in_order(places);
    // Sorting makes the comparison independent of which half of the pair was drawn first.
    std::sort(found.begin(), found.end());
    return found;
}

// Fixture whose world loads the catalogue above; data() is the object manager every test hands to
// the pair builders.
class PairBuildingTest : public placement_fixture::PlacementWorldTest {
protected:
    PairBuildingTest() : PlacementWorldTest(pairs_catalogue()) {}

    // The pool of the named objects only.
    PairsPool pool_of(std::initializer_list<std::string> names) const
    {
        // The full pool is built, and only the named nodes are moved by extract and insert into
        // the kept pool, so each kept entry is the one create_objs_data made, presentation
        // included.
        PairsPool all = create_objs_data(data());
        PairsPool kept;
        for (const std::string& name : names)
            kept.insert(all.extract(name));
        return kept;
    }
};

// Checks that the pool holds all nine catalogue objects by name, that an entry carries a
// presentation with its title key, and that erasing a title drops each object of it.
TEST_F(PairBuildingTest, PoolHoldsEveryObjectAndErasesWholeTitles)
{
    PairsPool pool = create_objs_data(data());
    EXPECT_EQ(placement_fixture::names_of(create_vector_objs_data(pool)),
              (Names{"apple_a", "apple_b", "cup_a", "cup_b", "ghost", "globe", "key", "statue_a", "statue_b"}));
    ASSERT_TRUE(pool.at("cup_a").presentation);
    EXPECT_EQ(pool.at("cup_a").presentation->title_key, cup);

    // Both statues go at once although neither is randomable.
    erase_pair_objs_of_title(data(), pool, statue);
    erase_pair_objs_of_title(data(), pool, key);  // items go too
    EXPECT_EQ(placement_fixture::names_of(create_vector_objs_data(pool)),
              (Names{"apple_a", "apple_b", "cup_a", "cup_b", "ghost", "globe"}));
}

// Each case places one pair for a title; the places are labelled by what they are: P free, Q free
// with a key nothing here carries, M marked with the object named.
struct TitleCase {
    const char* name;
    std::string title;
    // Layout handed to add_pair; the test works on a copy, so this stays the reference for the
    // unchanged-names check.
    std::vector<Place> places;
    // When false, title_key must be empty and the list must stay empty too.
    bool added;
    Names placed;     // sorted "object@label"
    Names remaining;  // labels of the places left, in order
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const TitleCase& c, std::ostream* out)
{
    *out << c.name;
}

class TitlePairTest : public PairBuildingTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitlePairTest, PlacesThePairOrNothing)
{
    const TitleCase& c = GetParam();
    Places places = c.places;
    Places placed;
    TasksListPairs list(SearchPairsTaskMode::titles);

    // The title form of add_pair considers only objects of c.title, appends the two filled places
    // to placed and the title to the list.
    const PairAddResult result = add_pair(data(), c.title, places, placed, list);

    EXPECT_EQ(result.added, c.added);
    EXPECT_EQ(result.title_key, c.added ? c.title : "");
    EXPECT_EQ(sorted_where(placed), c.placed);
    EXPECT_EQ(labels(places), c.remaining);
    EXPECT_EQ(list.titles(), c.added ? Names{c.title} : Names{});
    // Each added pair counts one toward pairs_left.
    EXPECT_EQ(list.pairs_left(), c.added ? 1u : 0u);
    if (!c.added) {
        // Nothing written into the places either.
        for (std::size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(places[i].obj_name(), c.places[i].obj_name()) << labels(places)[i];
    }
}

// In the first case M3 at index 3 is replaced by P5, giving P0 M1 P2 P5 P4; then M1 at index 1 is
// replaced by P4, giving P0 P4 P2 P5. The globe cannot stand at Q1, and an apple fits only P1,
// which cannot hold both halves.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitlePairTest,
    ::testing::Values(
        // Removal takes the larger index first, each replaced by the last place.
        TitleCase{"MarkedPairUsesNoFreePlace",
                  apple,
                  {place("P0"), place("M1", {}, "apple_a"), place("P2"), place("M3", {}, "apple_b"), place("P4"),
                   place("P5")},
                  true,
                  {"apple_a@M1", "apple_b@M3"},
                  {"P0", "P4", "P2", "P5"}},
        TitleCase{"SameObjectMarkedTwice",
                  globe,
                  {place("P0"), place("M1", {}, "globe"), place("M2", {}, "globe"), place("P3")},
                  true,
                  {"globe@M1", "globe@M2"},
                  {"P0", "P3"}},
        TitleCase{"SingleObjectTwiceAtTheFreePlacesItFits",
                  globe,
                  {place("P0"), place("Q1", {"stone"}), place("P2")},
                  true,
                  {"globe@P0", "globe@P2"},
                  {"Q1"}},
        TitleCase{"NotRandomableNeverPlacedFresh",
                  statue,
                  {place("P0"), place("M1", {}, "statue_a"), place("P2")},
                  false,
                  {},
                  {"P0", "M1", "P2"}},
        TitleCase{"NotRandomableMarkedTwiceFormThePair",
                  statue,
                  {place("M0", {}, "statue_b"), place("P1"), place("M2", {}, "statue_a")},
                  true,
                  {"statue_a@M2", "statue_b@M0"},
                  {"P1"}},
        TitleCase{"OneUsablePlaceGivesNoVariant",
                  apple,
                  {place("Q0", {"stone"}), place("P1"), place("Q2", {"stone"})},
                  false,
                  {},
                  {"Q0", "P1", "Q2"}},
        TitleCase{"ItemsMakeNoPair", key, {place("P0"), place("P1")}, false, {}, {"P0", "P1"}}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// Over 40 seeds the pair must include M2 with apple_b, the other half must go to a free P place
// with one of the apples, and three of the five places must remain.
TEST_F(PairBuildingTest, MarkedPlaceIsAlwaysOneOfThePair)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // Reseeding per iteration makes each run reproducible, and SCOPED_TRACE names the failing
        // seed.
        platform::crt_srand(seed);
        Places places{place("P0"), place("P1"), place("M2", {}, "apple_b"), place("P3"), place("P4")};
        Places placed;
        TasksListPairs list(SearchPairsTaskMode::titles);

        ASSERT_TRUE(add_pair(data(), apple, places, placed, list).added);
        ASSERT_EQ(placed.size(), 2u);
        const auto marked = std::find_if(placed.begin(), placed.end(),
                                         [](const Place& each) { return each.title() == "M2"; });
        ASSERT_NE(marked, placed.end());
        EXPECT_EQ(marked->obj_name(), "apple_b");
        // The pair has exactly two places, so the other one is whichever index the marked one is
        // not.
        const Place& other = placed[marked == placed.begin() ? 1 : 0];
        EXPECT_EQ(other.title().front(), 'P');
        EXPECT_EQ(other.obj_name().rfind("apple_", 0), 0u) << other.obj_name();
        EXPECT_EQ(places.size(), 3u);
    }
}

TEST_F(PairBuildingTest, ObjectWithoutPresentationMakesNoCandidate)
{
    // Erasing ghost.png leaves the ghost object without a presentation.
    data().contents().presentations.erase("ghost.png");
    {
        // Even standing at two marked places it makes no pair (which would have no title).
        Places places{place("M0", {}, "ghost"), place("P1"), place("M2", {}, "ghost")};
        Places placed;
        TasksListPairs list(SearchPairsTaskMode::titles);
        // A pool built from the ghost alone goes through the pool form of add_pair.
        const PairAddResult result = add_pair(data(), pool_of({"ghost"}), places, placed, list);
        EXPECT_FALSE(result.added);
        EXPECT_EQ(result.title_key, "");
        EXPECT_TRUE(placed.empty());
        EXPECT_TRUE(list.titles().empty());
        EXPECT_EQ(labels(places), (Names{"M0", "P1", "M2"}));
    }
    // The expectations log must not yet hold the text about both presentations.
    EXPECT_EQ(expectations().find("pres_data0 && pres_data1"), std::string::npos);

    // Beside another object the missing pair test is reported, and only the other one is placed.
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        Places places = placement_fixture::open_places(3);
        Places placed;
        TasksListPairs list(SearchPairsTaskMode::titles);
        // With ghost and globe in the pool, only globe can form a pair, taking two of the three
        // open places.
        const PairAddResult result = add_pair(data(), pool_of({"ghost", "globe"}), places, placed, list);
        EXPECT_TRUE(result.added);
        EXPECT_EQ(result.title_key, globe);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(placed[0].obj_name(), "globe");
        EXPECT_EQ(placed[1].obj_name(), "globe");
    }
    EXPECT_NE(expectations().find("EXPECT: pres_data0 && pres_data1"), std::string::npos);
}

TEST_F(PairBuildingTest, ADynamicObjectIsNoHalfOfAPair)
{
    // A click picks no dynamic object as half of a pair, so a dynamic apple_b of the apple's title is
    // no candidate: it is never asked whether it fits a place (its tracing question never comes),
    // and the pair is apple_a shown twice.
    auto dynamic = std::make_shared<DynamicObjData>();
    // The catalogue's apple_b is replaced by a dynamic object under the same name, randomable and
    // with a presentation, so nothing but its dynamic kind can keep it out.
    dynamic->name = "apple_b";
    dynamic->randomable = true;
    dynamic->add_presentation("apple_b.png");
    data().contents().objs["apple_b"] = dynamic;
    // Counts the contain_keys traces of DynamicObjData in the log; the difference before and after
    // add_pair isolates the questions this pair building asked.
    const auto asked = [] {
        const std::string text = log_text();
        const std::string question = "DynamicObjData::contain_keys";
        std::size_t count = 0;
        for (std::size_t at = text.find(question); at != std::string::npos; at = text.find(question, at + 1))
            ++count;
        return count;
    };
    const std::size_t before = asked();

    Places places = placement_fixture::open_places(3);
    Places placed;
    TasksListPairs list(SearchPairsTaskMode::titles);
    const PairAddResult result = add_pair(data(), pool_of({"apple_a", "apple_b"}), places, placed, list);

    EXPECT_EQ(asked() - before, 0u);
    EXPECT_TRUE(result.added);
    EXPECT_EQ(result.title_key, apple);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].obj_name(), "apple_a");
    EXPECT_EQ(placed[1].obj_name(), "apple_a");
    // apple_a fills two distinct places, leaving one of the three.
    EXPECT_NE(placed[0].title(), placed[1].title());
    EXPECT_EQ(places.size(), 1u);
}

// Two marked places hold objects of one title; in num mode only equal key sets pair, so otherwise the
// pair is one of them shown twice, with a free place.
struct ModeCase {
    const char* name;
    SearchPairsTaskMode mode;
    std::string first;
    std::string second;
    bool marked_pair;  // the two marked objects form the pair
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ModePairTest : public PairBuildingTest, public ::testing::WithParamInterface<ModeCase> {};

// For every seed the two marked objects either form the pair themselves, or one of them is kept at
// its marked place and shown again at a free place.
TEST_P(ModePairTest, PairsOnlyWhatTheModeAccepts)
{
    const ModeCase& c = GetParam();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        platform::crt_srand(seed);
        Places places{place("P0"), place("M1", {}, c.first), place("P2"), place("M3", {}, c.second)};
        Places placed;
        // The list carries the mode, which decides how objects group into candidates, as the last
        // test shows.
        TasksListPairs list(c.mode);

        const PairAddResult result = add_pair(data(), pool_of({c.first, c.second}), places, placed, list);

        ASSERT_TRUE(result.added);
        ASSERT_EQ(placed.size(), 2u);
        if (c.marked_pair) {
            EXPECT_EQ(sorted_where(placed), (Names{c.first + "@M1", c.second + "@M3"}));
        } else {
            EXPECT_EQ(placed[0].obj_name(), placed[1].obj_name());
            EXPECT_EQ(placed[0].title().front(), 'M') << "the marked place comes first";
            EXPECT_EQ(placed[1].title().front(), 'P');
        }
        // Either way the list records exactly the title returned.
        EXPECT_EQ(list.titles(), Names{result.title_key});
    }
}

// cup_a has the key tall and cup_b none, so in num mode they are separate candidates and neither
// finds a second marked place; the apples share fruit and stay together.
INSTANTIATE_TEST_SUITE_P(Cases, ModePairTest,
                         ::testing::Values(ModeCase{"TitlesDifferentKeys", SearchPairsTaskMode::titles, "cup_a",
                                                    "cup_b", true},
                                           ModeCase{"NumDifferentKeys", SearchPairsTaskMode::num, "cup_a", "cup_b",
                                                    false},
                                           ModeCase{"NumEqualKeys", SearchPairsTaskMode::num, "apple_a", "apple_b",
                                                    true}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// ---- Rounds over one candidate list ----------------------------------------------------------------

// The candidates form as plainly as its rules read, every entry tested against every place each
// time: what the real one must place, draw for draw.
PairAddResult plain_add_pair(const ObjsDataManager& data, const PairCandidates& candidates, Places& places,
                             Places& placed, TasksListPairs& list)
{
    // One place a candidate can fill, with the entries that may stand there; a marked place has
    // only its own object's entry.
    struct Option {
        std::size_t place;
        std::vector<const ObjWithPresentation*> entries;
    };
    // All places a candidate could fill; fixed indexes the option of a marked place that must be
    // one half, or is -1 when none is.
    struct Variant {
        std::vector<Option> options;
        int fixed = -1;
    };
    // Finds the candidate's entry for an object name, or nullptr when that object is not in the
    // candidate.
    const auto first_named = [](const PairCandidate& candidate,
                                const std::string& name) -> const ObjWithPresentation* {
        for (const ObjWithPresentation& entry : candidate) {
            if (entry.obj->name == name)
                return &entry;
        }
        return nullptr;
    };

    // First pass: a candidate whose objects already stand at two or more marked places forms its
    // pair from those places only, so no free place is used.
    std::vector<Variant> variants;
    for (const PairCandidate& candidate : candidates) {
        Variant variant;
        for (std::size_t p = 0; p < places.size(); ++p) {
            if (places[p].obj_name().empty())
                continue;
            if (const ObjWithPresentation* entry = first_named(candidate, places[p].obj_name()))
                variant.options.push_back({p, {entry}});
        }
        // Fewer than two options cannot hold a pair.
        if (variant.options.size() >= 2)
            variants.push_back(variant);
    }
    // Second pass, only when no candidate had two marked places: free places take each randomable
    // entry whose keys contain the place's keys, and a marked place of the candidate becomes a
    // fixed half.
    if (variants.empty()) {
        for (const PairCandidate& candidate : candidates) {
            Variant variant;
            for (std::size_t p = 0; p < places.size(); ++p) {
                if (places[p].obj_name().empty()) {
                    Option option{p, {}};
                    for (const ObjWithPresentation& entry : candidate) {
                        if (entry.obj->randomable && entry.obj->contain_keys(data, places[p].keys()))
                            option.entries.push_back(&entry);
                    }
                    if (!option.entries.empty())
                        variant.options.push_back(option);
                } else if (const ObjWithPresentation* entry = first_named(candidate, places[p].obj_name())) {
                    // This is reached only when the first pass found nothing, so a variant holds
                    // at most one fixed option.
                    variant.fixed = static_cast<int>(variant.options.size());
                    variant.options.push_back({p, {entry}});
                }
            }
            if (variant.options.size() >= 2)
                variants.push_back(variant);
        }
    }
    if (variants.empty())
        return {};

    // The draws come in a fixed order (variant, first option unless fixed, second, then one entry
    // per half), which the real builder must match.
    const Variant& variant = variants[random_index(variants.size())];
    const std::size_t first =
        variant.fixed >= 0 ? static_cast<std::size_t>(variant.fixed) : random_index(variant.options.size());
    // Second is drawn among the other options by skipping first: with 3 options and first at 1, a
    // draw of 0 gives 0 and a draw of 1 gives 2.
    std::size_t second = random_index(variant.options.size() - 1);
    if (second >= first)
        ++second;
    std::string title;
    // The first half is filled and pushed first, so placed lists a fixed marked place before the
    // free one, and the title comes from the first half's presentation.
    for (const std::size_t o : {first, second}) {
        const Option& option = variant.options[o];
        const ObjWithPresentation* entry = option.entries[random_index(option.entries.size())];
        places[option.place].set_obj_name(entry->obj->name);
        placed.push_back(places[option.place]);
        if (o == first)
            title = entry->presentation->title_key;
    }
    list.add_pair(title);
    // The larger index goes first because the removed slot is refilled from the end; removing the
    // smaller first could move the other place to a new index.
    remove_by_last(places, std::max(variant.options[first].place, variant.options[second].place));
    remove_by_last(places, std::min(variant.options[first].place, variant.options[second].place));
    return {true, title};
}

// What a run of rounds left behind: per round the title (empty when none was added), then the
// places, the list and the next draw.
struct Rounds {
    // One entry per call of the builder, including the last call that added nothing and left an
    // empty title.
    Names titles;
    Names placed;
    Names places;
    Names list_titles;
    std::uint32_t pairs_left = 0;
    // The first crt_rand value after the rounds; it differs if the two builders consumed different
    // draws.
    int next_draw = 0;
};

// Runs add on a copy of the layout from a fixed seed until fewer than two places are left or a
// round adds no pair, then records what is left.
template <class AddPair>
Rounds run_rounds(unsigned seed, const Places& layout, SearchPairsTaskMode mode, AddPair add)
{
    platform::crt_srand(seed);
    Places places = layout;
    Places placed;
    TasksListPairs list(mode);
    Rounds rounds;
    while (places.size() >= 2) {
        const PairAddResult result = add(places, placed, list);
        rounds.titles.push_back(result.title_key);
        if (!result.added)
            break;
    }
    rounds.placed = in_order(placed);
    rounds.places = in_order(places);
    rounds.list_titles = list.titles();
    rounds.pairs_left = list.pairs_left();
    // Taken after the rounds, so an extra or missing draw inside them changes this value.
    rounds.next_draw = platform::crt_rand();
    return rounds;
}

void expect_same(const Rounds& found, const Rounds& expected)
{
    EXPECT_EQ(found.titles, expected.titles);
    EXPECT_EQ(found.placed, expected.placed);
    EXPECT_EQ(found.places, expected.places);
    EXPECT_EQ(found.list_titles, expected.list_titles);
    EXPECT_EQ(found.pairs_left, expected.pairs_left);
    EXPECT_EQ(found.next_draw, expected.next_draw);
}

// One candidate list built per mode serves every round; add_pair with that list and the pool form
// must both match the plain restatement in titles, placed objects, leftover places, list and next
// draw.
TEST_F(PairBuildingTest, OneCandidateListServesEveryRoundOverAnUnchangedPool)
{
    // Free places share key sets (several "fruit", several without keys) beside ones of their own;
    // the marked ones hold a statue pair, a lone statue, the globe and a cup.
    const std::vector<Places> layouts{
        {place("P0"), place("F1", {"fruit"}), place("P2"), place("T3", {"tall"}), place("P4"), place("S5", {"stone"}),
         place("F6", {"fruit"}), place("FT7", {"fruit", "tall"}), place("P8"), place("F9", {"fruit"}), place("P10")},
        {place("P0"), place("M1", {}, "statue_a"), place("F2", {"fruit"}), place("P3"), place("M4", {}, "globe"),
         place("T5", {"tall"}), place("P6"), place("M7", {}, "statue_b"), place("F8", {"fruit"}),
         place("M9", {}, "cup_b"), place("P10"), place("S11", {"stone"})},
        {place("M0", {}, "statue_a"), place("F1", {"fruit"}), place("S2", {"stone"}), place("F3", {"fruit"}),
         place("T4", {"tall"}), place("P5")},
    };
    // The rounds never change the pool, which is what lets the candidates be reused across rounds.
    const PairsPool pool = create_objs_data(data());
    std::size_t rounds_seen = 0;
    for (const SearchPairsTaskMode mode : {SearchPairsTaskMode::titles, SearchPairsTaskMode::num}) {
        const PairCandidates candidates = create_pool_candidates(pool, TasksListPairs(mode));
        for (std::size_t l = 0; l < layouts.size(); ++l) {
            for (unsigned seed = 1; seed <= 25; ++seed) {
                SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << " layout " << l << " seed "
                                                  << seed);
                const Rounds expected = run_rounds(seed, layouts[l], mode, [&](Places& places, Places& placed,
                                                                               TasksListPairs& list) {
                    return plain_add_pair(data(), candidates, places, placed, list);
                });
                // Counts the pairs added over all runs, for the average checked at the end.
                rounds_seen += expected.list_titles.size();
                expect_same(run_rounds(seed, layouts[l], mode,
                                       [&](Places& places, Places& placed, TasksListPairs& list) {
                                           return add_pair(data(), candidates, places, placed, list);
                                       }),
                            expected);
                // The pool form, which makes the candidates anew for every round, places the same.
                expect_same(run_rounds(seed, layouts[l], mode,
                                       [&](Places& places, Places& placed, TasksListPairs& list) {
                                           return add_pair(data(), pool, places, placed, list);
                                       }),
                            expected);
            }
        }
    }
    // Several pairs per run on average, so later rounds do reuse the list.
    EXPECT_GT(rounds_seen, 2u * 3u * 25u * 2u);
}

// Each object gets a candidate of itself followed by later objects of its title, so apple_b stands
// alone after apple_a+apple_b, and objects without a partner form single candidates.
TEST_F(PairBuildingTest, PoolCandidatesPairEachObjectWithItsLaterPartners)
{
    const PairsPool pool = pool_of({"apple_a", "apple_b", "cup_a", "cup_b", "globe", "statue_a"});
    const auto names = [](const PairCandidates& candidates) {
        Names found;
        for (const PairCandidate& candidate : candidates) {
            std::string joined;
            for (const ObjWithPresentation& entry : candidate)
                joined += (joined.empty() ? "" : "+") + entry.obj->name;
            found.push_back(joined);
        }
        return found;
    };
    // Titles mode groups by title only, so the cups join despite their different keys.
    EXPECT_EQ(names(create_pool_candidates(pool, TasksListPairs(SearchPairsTaskMode::titles))),
              (Names{"apple_a+apple_b", "apple_b", "cup_a+cup_b", "cup_b", "globe", "statue_a"}));
    // In num mode the cups' key sets differ.
    EXPECT_EQ(names(create_pool_candidates(pool, TasksListPairs(SearchPairsTaskMode::num))),
              (Names{"apple_a+apple_b", "apple_b", "cup_a", "cup_b", "globe", "statue_a"}));
}

} } // namespace
