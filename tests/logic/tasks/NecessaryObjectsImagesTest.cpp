/*
 * Tests the generator of picture-finding tasks. Each task item names a presentation, is tied to
 * one placed object showing that picture, and takes the angle and flips of that object's place.
 * Listed pictures are used first, then num is made up from random candidates' pictures, and
 * finally free places are filled at random by the filling percentage, never reusing an item's
 * picture. The catalogue is changed so that two pairs of objects share a picture, which tests the
 * rule against using a picture twice. Marking and catalogue checks, XML loading of pictures and
 * score groups, and the stream form shared with the pairs generator are tested as well.
 */
#include "logic/tasks/NecessaryObjectsImages.h"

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
#include "logic/GameTestWorld.h"
#include "logic/tasks/NecessaryObjectsPairs.h"
#include "logic/catalogue/ObjData.h"
#include "logic/PlacementFixture.h"
#include "logic/level/Position.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/StreamBytes.h"
#include "logic/tasks/TasksListImages.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using namespace logic_bytes;
using Names = std::vector<std::string>;
using test_world::CatalogueEntry;
using test_support::error_text;

using placement_fixture::open_places;
using placement_fixture::place;
using placement_fixture::where;
using placement_fixture::write_level;

// The shared catalogue, where apple_red shows the picture of apple and globe_big that of globe.
std::vector<CatalogueEntry> images_catalogue()
{
    std::vector<CatalogueEntry> entries = test_world::default_catalogue();
    entries[1].presentation = "apple.png";
    // globe_big copies globe's title and picture, so globe.png is shown by two catalogue objects.
    CatalogueEntry globe_big;
    globe_big.name = "globe_big";
    globe_big.title = "menu/objs/globe";
    globe_big.presentation = "globe.png";
    entries.push_back(globe_big);
    return entries;
}

// By default the image type is 0 and the output group is 3.
NecessaryObjectsImages generator(Names names, std::int32_t num, std::int32_t image_type = 0,
                                 std::int32_t output_group = 3)
{
    // The image type is given only through the constructor; load_xml keeps it, as the XML test
    // shows.
    NecessaryObjectsImages made(image_type);
    made.set_presentation_names(std::move(names));
    made.set_num(num);
    made.set_output_group(output_group);
    return made;
}

std::vector<ImageTaskItem> items_of(const GeneratedObjs& generated)
{
    const auto list = std::dynamic_pointer_cast<TasksListImages>(generated.tasks_list);
    // When the tasks list is not an images list, a single item with a marker name is returned, so
    // the comparison fails visibly.
    return list ? list->items() : std::vector<ImageTaskItem>{{"<not an images list>"}};
}

Names item_names(const GeneratedObjs& generated)
{
    Names names;
    for (const ImageTaskItem& item : items_of(generated))
        names.push_back(item.presentation_name);
    return names;
}

// A place whose picture record stands turned and mirrored as given.
Place turned_place(const std::string& label, float angle, bool flip_x, bool flip_y, const std::string& fixed = "")
{
    Place made = place(label, {}, fixed);
    // draw_params(0) of the first position is the record whose angle and flips the task item
    // copies.
    ObjDrawingParams& picture = made.positions().front().draw_params(0);
    picture.angle = angle;
    picture.render_flag_a = flip_x;
    picture.render_flag_b = flip_y;
    // The other records and later positions must not matter.
    made.positions().front().draw_params(1).angle = 99.0f;
    made.positions().front().draw_params(1).render_flag_a = !flip_x;
    Position later;
    later.draw_params(0).angle = -99.0f;
    made.positions().push_back(later);
    return made;
}

// A game over the images catalogue; the draws start from seed 1.
class NecessaryObjectsImagesTest : public placement_fixture::PlacementWorldTest {
protected:
    // Every test in this fixture runs over the changed catalogue, where apple.png and globe.png
    // each have two objects.
    NecessaryObjectsImagesTest() : PlacementWorldTest(images_catalogue()) {}

    // The picture each placement shows.
    Names presentations_of(const GeneratedObjs& generated) const
    {
        Names shown;
        for (const ObjPlacement& placement : generated.placements)
            shown.push_back(data().data(placement.obj_name)->presentation_name());
        return shown;
    }
};

// ---- Generation --------------------------------------------------------------------------------

TEST_F(NecessaryObjectsImagesTest, AnEmptyListTakesEveryItemFromTheCompletion)
{
    // num 4, output group 2 and no filling over nine open places, so only completion items are
    // placed.
    const GeneratedObjs generated = generator({}, 4, 0, 2).generate_objs(game(), open_places(9), 0.0f, 100.0f);
    ASSERT_TRUE(generated.tasks_list);
    EXPECT_EQ(generated.tasks_list->output_group_size(), 2u);
    // Without filling every placement is a completion item, in placement order, each of its own picture.
    EXPECT_EQ(item_names(generated), presentations_of(generated));
    const Names items = item_names(generated);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()).size(), 4u);
    EXPECT_EQ(expectations(), "");

    // The completion stops when the candidates run out: nine of them, seven pictures.
    platform::crt_srand(1);
    // With nine candidates, num 20 yields only seven items, one per picture. The second object of
    // a shared picture is not placed, because filling is 0.
    const GeneratedObjs all = generator({}, 20).generate_objs(game(), open_places(30), 0.0f, 100.0f);
    EXPECT_EQ(item_names(all).size(), 7u);
    EXPECT_EQ(all.placements.size(), 7u);
}

TEST_F(NecessaryObjectsImagesTest, AMarkedPlaceIsUsedFirstAndKeepsOtherObjectsAsPlainPlacements)
{
    // Drawn: book.png, apple.png. No marked place shows book, so it takes a free place (P0 of P0
    // and P3); apple_red shows apple.png at P1; globe stays where it is marked, not as an item.
    const Places places = {place("P0"), place("P1", {}, "apple_red"), place("P2", {}, "globe"), place("P3")};
    // No filling, so P3 stays empty.
    const GeneratedObjs generated =
        generator({"apple.png", "book.png"}, 2).generate_objs(game(), places, 0.0f, 100.0f);
    EXPECT_EQ(item_names(generated), (Names{"book.png", "apple.png"}));
    EXPECT_EQ(where(generated.placements), (Names{"book@P0", "apple_red@P1", "globe@P2"}));

    // A second marked object of an item's picture stands as a plain placement.
    const Places twins = {place("P0", {}, "apple"), place("P1", {}, "apple_red"), place("P2")};
    // The item apple.png goes to apple at P0, while apple_red stays at P1 as a plain placement.
    // Only the first two placements are checked, since P2 is filled at random.
    const GeneratedObjs doubled = generator({"apple.png"}, 1).generate_objs(game(), twins, 100.0f, 100.0f);
    EXPECT_EQ(item_names(doubled), (Names{"apple.png"}));
    EXPECT_EQ(where(doubled.placements)[0], "apple@P0");
    EXPECT_EQ(where(doubled.placements)[1], "apple_red@P1");
}

TEST_F(NecessaryObjectsImagesTest, NoPictureIsUsedTwice)
{
    struct Case {
        const char* what;
        Names names;
        std::int32_t num;
    };
    const Case cases[] = {
        {"listed pictures", {"apple.png", "globe.png", "book.png"}, 3},
        {"completion only", {}, 5},
        {"both", {"globe.png"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(seed);
            platform::crt_srand(seed);
            // Filling goes on until the candidates run out.
            const GeneratedObjs generated =
                generator(c.names, c.num).generate_objs(game(), open_places(14), 100.0f, 100.0f);
            const Names items = item_names(generated);
            // The item count always equals num here, whatever the mix of listed and completion
            // pictures.
            EXPECT_EQ(items.size(), static_cast<std::size_t>(c.num));
            const Names shown = presentations_of(generated);
            for (const std::string& item : items)
                EXPECT_EQ(std::count(shown.begin(), shown.end(), item), 1) << item;
            // Every listed picture must be among the items.
            for (const std::string& listed : c.names)
                EXPECT_NE(std::find(items.begin(), items.end(), listed), items.end()) << listed;
        }
    }
}

TEST_F(NecessaryObjectsImagesTest, RandomFillingRunsFromNoneToEveryCandidate)
{
    struct Case {
        float percentage;
        int places;
        std::size_t placements;
    };
    // One item (dagger); eight other candidates, two pairs of them sharing a picture.
    const Case cases[] = {
        {0.0f, 8, 1},
        {50.0f, 8, 4},
        {100.0f, 8, 8},    // the places run out
        {100.0f, 12, 9},   // the candidates run out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percentage);
        SCOPED_TRACE(c.places);
        platform::crt_srand(1);
        const GeneratedObjs generated =
            generator({"dagger.png"}, 1).generate_objs(game(), open_places(c.places), c.percentage, 100.0f);
        // Filling counts the item's own placement: 50 % of eight places gives four placements in
        // all, one of them dagger.
        EXPECT_EQ(generated.placements.size(), c.placements);
        EXPECT_EQ(item_names(generated), (Names{"dagger.png"}));
    }
}

TEST_F(NecessaryObjectsImagesTest, WithoutAFreePlaceOnlyMarkedPlacesAreUsed)
{
    // Drawn: dagger.png, which has no place, then book.png at its marked place; the walk places
    // the others (P0's slot went to P2).
    const Places places = {place("P0", {}, "book"), place("P1", {}, "globe"), place("P2", {}, "candle")};
    const GeneratedObjs generated =
        generator({"book.png", "dagger.png"}, 2).generate_objs(game(), places, 100.0f, 100.0f);
    EXPECT_EQ(item_names(generated), (Names{"book.png"}));
    // The three marked objects are all placed, book as the item and the other two as plain
    // placements.
    EXPECT_EQ(where(generated.placements), (Names{"book@P0", "candle@P2", "globe@P1"}));
}

TEST_F(NecessaryObjectsImagesTest, AnItemTakesTheAngleAndFlipsOfItsPlace)
{
    // P0 holds book, turned 30° and flipped in x; P1 and P2 are free, turned and flipped
    // differently.
    const Places places = {turned_place("P0", 30.0f, true, false, "book"), turned_place("P1", -12.5f, false, true),
                           turned_place("P2", 45.0f, true, true)};
    // book at its marked place, dagger at a free one, and a completion item at the last place.
    const GeneratedObjs generated =
        generator({"book.png", "dagger.png"}, 3).generate_objs(game(), places, 0.0f, 100.0f);
    const std::vector<ImageTaskItem> items = items_of(generated);
    ASSERT_EQ(items.size(), 3u);
    std::map<std::string, ImageTaskItem> by_place;
    // Each item is paired with the place whose object shows its picture, since an item does not
    // record its place.
    for (const ObjPlacement& placement : generated.placements) {
        const std::string shown = data().data(placement.obj_name)->presentation_name();
        for (const ImageTaskItem& item : items) {
            if (item.presentation_name == shown)
                by_place[placement.title] = item;
        }
    }
    ASSERT_EQ(by_place.size(), 3u);
    // The item takes its place's angle and both flips from the picture record, not from the record
    // set to 99 or from the later position.
    EXPECT_EQ(by_place["P0"], (ImageTaskItem{"book.png", 30.0f, true, false}));
    const ImageTaskItem& second = by_place["P1"];
    const ImageTaskItem& third = by_place["P2"];
    EXPECT_EQ(second.angle, -12.5f);
    EXPECT_FALSE(second.flip_x);
    EXPECT_TRUE(second.flip_y);
    EXPECT_EQ(third.angle, 45.0f);
    EXPECT_TRUE(third.flip_x);
    EXPECT_TRUE(third.flip_y);
}

TEST_F(NecessaryObjectsImagesTest, AnObjectWithoutPresentationMatchesNothingAndIsAlwaysPresent)
{
    data().contents().presentations.erase("globe.png");
    // P1's key "paper" must fit book, because book is placed there.
    const Places places = {place("P0", {}, "globe"), place("P1", {"paper"})};
    // No filling and no completion: only the listed book.png is wanted.
    const GeneratedObjs generated = generator({"book.png"}, 1).generate_objs(game(), places, 0.0f, 0.0f);
    EXPECT_EQ(item_names(generated), (Names{"book.png"}));
    Names placed = where(generated.placements);
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (Names{"book@P1", "globe@P0"}));
    // Another failed expectation may be logged as well, so the test looks only for this line.
    EXPECT_NE(expectations().find("EXPECT: pres_data\n"), std::string::npos);
}

TEST_F(NecessaryObjectsImagesTest, ACompletionObjectWithoutPictureStaysDecorationAndMakesNoItem)
{
    // The globes' presentation names no picture file.
    data().contents().presentations.at("globe.png")->file_name.clear();
    // num 20 over thirty open places, with no filling.
    const GeneratedObjs generated = generator({}, 20).generate_objs(game(), open_places(30), 0.0f, 100.0f);
    // Six pictures remain; both globes are placed, but no item can name a picture they lack.
    const Names items = item_names(generated);
    EXPECT_EQ(items.size(), 6u);
    EXPECT_EQ(std::count(items.begin(), items.end(), std::string()), 0);
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()).size(), 6u);
    for (const std::string& item : items)
        EXPECT_TRUE(data().presentation_exists(item)) << item;
    Names placed;
    for (const ObjPlacement& placement : generated.placements)
        placed.push_back(placement.obj_name);
    // Eight placements: six item objects plus both globes. Of apple and apple_red, only one is
    // placed, since they share a picture.
    EXPECT_EQ(generated.placements.size(), 8u);
    EXPECT_EQ(std::count(placed.begin(), placed.end(), "globe"), 1);
    EXPECT_EQ(std::count(placed.begin(), placed.end(), "globe_big"), 1);
    // The empty file name is logged while completion skips the globes' picture.
    EXPECT_NE(expectations().find("EXPECT: !presentation_name.empty()\n"), std::string::npos);
}

// ---- Checks ------------------------------------------------------------------------------------

TEST_F(NecessaryObjectsImagesTest, CheckMarkingAsksWhetherThePlacesCanHoldTheTask)
{
    struct Case {
        const char* what;
        Names names;
        std::int32_t num;
        Places places;
        bool expected;
    };
    // A listed picture needs a randomable object of that picture, or a marked place showing it. A
    // free place counts only if its keys let such an object in. Listing more pictures than num
    // fails, and a negative num fails.
    const Case cases[] = {
        {"one place per picture", {"apple.png", "book.png", "dagger.png"}, 3, open_places(3), true},
        {"more pictures than num", {"apple.png", "book.png", "dagger.png"}, 2, open_places(9), false},
        {"fillers need places too", {"apple.png", "book.png"}, 3, open_places(2), false},
        {"a place for the filler", {"apple.png", "book.png"}, 3, open_places(3), true},
        {"an empty list filled up", {}, 3, open_places(3), true},
        {"an empty task", {}, 0, {}, true},
        {"a negative num", {}, -1, open_places(3), false},
        {"no randomable object of the picture", {"statue.png"}, 1, open_places(2), false},
        {"a marked place shows the picture", {"statue.png"}, 1, {place("P0", {}, "statue")}, true},
        {"a marked object of the same picture", {"apple.png"}, 1, {place("P0", {}, "apple_red")}, true},
        {"keys keep the picture out", {"book.png"}, 1, {place("P0", {"fruit"})}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only num and the pictures vary; image type 0 and output group 3 come from the helper.
        EXPECT_EQ(generator(c.names, c.num).check_marking(game(), c.places), c.expected);
    }
}

TEST_F(NecessaryObjectsImagesTest, CheckObjsExistWantsANonItemObjectPerPicture)
{
    EXPECT_TRUE(generator({}, 0).check_objs_exist(data()));
    // apple.png and statue.png each have an object that is not an item.
    EXPECT_TRUE(generator({"apple.png", "statue.png"}, 2).check_objs_exist(data()));
    EXPECT_EQ(expectations(), "");
    EXPECT_FALSE(generator({"apple.png", "key.png", "none.png"}, 3).check_objs_exist(data()));
    // The first picture without one is named, and the check stops there.
    EXPECT_EQ(expectations(), "EXPECT: Не найден объект c item = false и presentation_name = key.png\n");
}

// ---- XML ---------------------------------------------------------------------------------------

TEST_F(NecessaryObjectsImagesTest, LoadXmlReadsTheBaseAndThePictures)
{
    struct Case {
        const char* what;
        std::string node;
        std::int32_t num;
        Names names;
    };
    // obj3 is skipped because there is no obj2. Of the children, only obj elements carrying
    // presentation_name add a picture, in document order; score_group does not stop one from being
    // read.
    const Case cases[] = {
        {"indexed attributes stop at the first gap, children follow",
         "<necessary_objects num=\"3\" output_group=\"2\" obj0=\"a.png\" obj1=\"b.png\" obj3=\"d.png\">"
         "<obj presentation_name=\"c.png\"/><obj title_key=\"x\"/><other presentation_name=\"y\"/>"
         "<obj presentation_name=\"e.png\" score_group=\"2\"/></necessary_objects>",
         3, {"a.png", "b.png", "c.png", "e.png"}},
        {"no pictures replaces the old ones", "<necessary_objects num=\"1\" output_group=\"1\"/>", 1, {}},
        {"no node", "<other/>", -5, {}},
    };
    // Each case starts from pictures {"old.png"}, num -5 and image type 2. Without the node, num
    // keeps -5, but the old pictures are still cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write_level(work_path("level.xml"), c.node);
        velko::fenwix::xml::XmlNodeReader document(path);
        NecessaryObjectsImages images = generator({"old.png"}, -5, 2);
        images.load_xml(document, "root/level/necessary_objects");
        EXPECT_EQ(images.num(), c.num);
        EXPECT_EQ(images.presentation_names(), c.names);
        // load_xml never changes the image type.
        EXPECT_EQ(images.image_type(), 2);
    }
}

TEST_F(NecessaryObjectsImagesTest, TheLaterScoreGroupWins)
{
    // apple.png is listed twice, with groups 3 and then 5. " 7th" has a leading space and trailing
    // letters. book.png has no group, and dagger.png is shown by no place.
    const std::string path = write_level(
        work_path("level.xml"),
        "<necessary_objects num=\"2\" output_group=\"2\">"
        "<obj presentation_name=\"apple.png\" score_group=\"3\"/><obj presentation_name=\"book.png\"/>"
        "<obj presentation_name=\"apple.png\" score_group=\"5\"/>"
        "<obj presentation_name=\"globe.png\" score_group=\" 7th\"/>"
        "<obj presentation_name=\"dagger.png\" score_group=\"2\"/></necessary_objects>");
    velko::fenwix::xml::XmlNodeReader document(path);
    std::list<Place> places = {place("P0"), place("P1", {}, "apple_red"), place("P2", {}, "apple"),
                               place("P3", {}, "globe_big"), place("P4", {}, "book"), place("P5", {}, "ghost")};
    // load_score_groups is called on a const, default-built generator, so only the places are
    // changed.
    const NecessaryObjectsImages images;
    images.load_score_groups(data(), document, "root/level/necessary_objects", places);
    std::vector<std::int32_t> groups;
    for (const Place& each : places)
        groups.push_back(each.index());
    // Only apple_red at P1 takes apple.png's group, the later 5, while apple at P2 keeps 0. " 7th"
    // reads as 7 for globe_big at P3. book at P4 stays 0, the free P0 stays 0, and ghost at P5
    // stays 0.
    EXPECT_EQ(groups, (std::vector<std::int32_t>{0, 5, 0, 7, 0, 0}));
    // Only the search for dagger walks past the unknown object; free places are not logged.
    EXPECT_EQ(expectations(), "EXPECT: objs_data_manager.exist(ghost)\n"
                              "EXPECT: Could not find place with presentation_name = dagger.png\n");

    // A path with no node leaves every place's group as it was.
    images.load_score_groups(data(), document, "root/level/missing", places);
    EXPECT_EQ(places.front().index(), 0);
}

TEST_F(NecessaryObjectsImagesTest, SavingTheXmlIsNotAvailable)
{
    velko::fenwix::xml::XmlNodeReader document;
    const NecessaryObjectsImages images = generator({"a.png"}, 1);
    const std::list<Place> places;
    const std::string path = "root/necessary_objects";
    // error_text runs the call and returns the text of the velko::Exception it throws.
    EXPECT_EQ(error_text<velko::Exception>([&] { images.save_xml(document, path); }), "NOT IMPLEMENTED");
    EXPECT_EQ(error_text<velko::Exception>([&] { images.save_score_groups(data(), document, path, places); }),
              "NOT IMPLEMENTED");
    EXPECT_FALSE(document.node(path));
}

// ---- Saved form --------------------------------------------------------------------------------

TEST(NecessaryObjectsImagesStream, WritesTheBaseThenItsVersionImageTypeAndPictures)
{
    // After the base and version byte come the image type as i32, a u32 count of pictures, and
    // each name.
    const std::string golden =
        u8(0) + i32(3) + i32(-2) + u8(0) + i32(1) + u32(2) + str("apple.png") + str("b");
    Output output;
    generator({"apple.png", "b"}, 3, 1, -2).write(output.out);
    EXPECT_EQ(output.bytes(), golden);

    Input input(golden);
    NecessaryObjectsImages read;
    // A generator that has not been read holds unread_image_type.
    EXPECT_EQ(read.image_type(), NecessaryObjectsImages::unread_image_type);
    read.read(input.in);
    EXPECT_EQ(read.num(), 3);
    EXPECT_EQ(read.output_group(), -2);
    EXPECT_EQ(read.image_type(), 1);
    EXPECT_EQ(read.presentation_names(), (Names{"apple.png", "b"}));

    // The pairs generator stores its task mode where this one stores the image type.
    NecessaryObjectsPairs pairs(SearchPairsTaskMode::num);
    pairs.set_num(3);
    pairs.set_output_group(-2);
    pairs.set_title_keys({"apple.png", "b"});
    Output paired;
    pairs.write(paired.out);
    EXPECT_EQ(paired.bytes(), golden);
}

TEST(NecessaryObjectsImagesStream, ReadsTheCountEscapeAndKeepsItsFieldsOnACutStream)
{
    // A count of 0xFFFFFFFE is followed by a second u32 that gives the real count, two here.
    Input escaped(u8(0) + i32(1) + i32(2) + u8(0) + i32(2) + u32(0xFFFFFFFEu) + u32(2) + str("a") + str("b"));
    NecessaryObjectsImages read;
    read.read(escaped.in);
    EXPECT_EQ(read.image_type(), 2);
    EXPECT_EQ(read.presentation_names(), (Names{"a", "b"}));

    // Cut inside the image type: the type and the names stay.
    Input cut(u8(0) + i32(4) + i32(5) + u8(0) + std::string(2, '\1'));
    // exceptions(0) makes the short read set the fail bit instead of throwing.
    cut.in.exceptions(0);
    // The old image type 1 and pictures {"old.png"} must survive the failed read.
    NecessaryObjectsImages partial = generator({"old.png"}, 0, 1);
    partial.read(cut.in);
    EXPECT_TRUE(cut.in.fail());
    // num is read before the cut, so it takes the new value 4.
    EXPECT_EQ(partial.num(), 4);
    EXPECT_EQ(partial.image_type(), 1);
    EXPECT_EQ(partial.presentation_names(), (Names{"old.png"}));
}

TEST(NecessaryObjectsImagesStream, TheFactorysObjectTakesTheReadImageType)
{
    const std::string name = "class velko::game::logic::NecessaryObjectsImages";
    // The image type 2 differs from the default, so the copy shows that the factory's object takes
    // the type from the stream.
    const NecessaryObjectsImages original = generator({"x.png", "y.png"}, 2, 2, 1);
    placement_fixture::expect_object_record_and_copy(original, name, [](const NecessaryObjectsImages& images) {
        EXPECT_EQ(images.num(), 2);
        EXPECT_EQ(images.output_group(), 1);
        EXPECT_EQ(images.image_type(), 2);
        EXPECT_EQ(images.presentation_names(), (Names{"x.png", "y.png"}));
    });
}

} } // namespace
