/*
 * Tests for ObjsDataReader, which fills a catalogue of object records, presentations and shadows
 * from the objects folder's XML files, from levels' own files and from a scalings file, and asks
 * the installed skin for pictures. Each test starts from the fixture's folders, where the three
 * objects files and the shadows file exist and are empty, rewrites the files it needs, then reads
 * them through read_all or a narrower call. The records are reached through data(); a later read
 * updates the records it finds again in place. The log text shows which failures are reported and
 * under which file and entry.
 */
#include "campaign/ObjsDataReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/ObjectsFolderFixture.h"
#include "base/ConfigStore.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "logic/catalogue/AnimatedObjData.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "logic/catalogue/StaticObjData.h"
#include "support/ErrorText.h"
#include "support/StoredBytes.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game;
using core::ObjsDataReader;
using logic::PresentationData;
using Request = test_support::SkinDouble::Request;
using Names = std::vector<std::string>;
using objects_folder::xml;

using test_support::f32;
using test_support::u32;

// Builds one numbered static entry, as "<obj3><name value=\"key\"/><presentation
// file_name=\"key.png\"/></obj3>"; the text in more goes between the name and the presentation, so
// a test can add a group or a bad field.
std::string static_entry(int index, const std::string& name, const std::string& presentation,
                         const std::string& more = "")
{
    // The element name carries the index, since the reader walks obj0, obj1, … in turn and stops
    // at the first one it cannot find.
    const std::string entry = "obj" + std::to_string(index);
    return "<" + entry + "><name value=\"" + name + "\"/>" + more + "<presentation file_name=\"" + presentation +
           "\"/></" + entry + ">\n";
}

// The fixture plus two helpers that list what the catalogue has filed, in the order its maps keep
// them.
class ObjsDataReaderTest : public objects_folder::ObjectsFolderTest {
protected:
    // The names the objects map holds, sorted by the map and not by their order in the files.
    static Names object_names(const logic::ObjsDataManager& data) { return objects_folder::names_of(data.contents().objs); }
    // The presentation file names the catalogue holds, in the same sorted order.
    static Names presentation_names(const logic::ObjsDataManager& data)
    {
        return objects_folder::names_of(data.contents().presentations);
    }
};

TEST_F(ObjsDataReaderTest, StaticEntriesEndAtTheFirstMissingIndex)
{
    // obj2 is missing, so obj3 ("key") is never read, and neither is its picture.
    write_objects("Static.xml", static_entry(0, "cup", "cup.png") + static_entry(1, "Pen", "pen.png") +
                                    static_entry(3, "key", "key.png"));
    ObjsDataReader reader;
    reader.read_all();
    // Capital letters sort before small ones in the map's order, so "Pen" lists before "cup".
    EXPECT_EQ(object_names(reader.data()), (Names{"Pen", "cup"}));
    EXPECT_EQ(presentation_names(reader.data()), (Names{"cup.png", "pen.png"}));
    const auto cup = std::dynamic_pointer_cast<logic::StaticObjData>(reader.data().data("cup"));
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup->presentation, "cup.png");
    // A list that ends at a gap is not an error: nothing is logged.
    EXPECT_EQ(log_text(), "");

    // An entry without a name ends the list too, whatever follows.
    write_objects("Static.xml", static_entry(0, "a", "a.png") +
                                    "<obj1><presentation file_name=\"b.png\"/></obj1>" + static_entry(2, "c", "c.png"));
    ObjsDataReader second;
    second.read_all();
    // obj1 has no name, so the list ends there and "c" at obj2 is never read.
    EXPECT_EQ(object_names(second.data()), Names{"a"});
}

TEST_F(ObjsDataReaderTest, AMissingFileThrowsCannotOpenFollowedByThePath)
{
    // Each case takes away one of the four files read_all needs; all the others stay in place.
    const struct {
        std::string removed;
    } cases[] = {
        {objects_folder() + "/Static.xml"},
        {objects_folder() + "/Animated.xml"},
        {objects_folder() + "/Compound.xml"},
        {images_folder() + "/shadows/shadows.xml"},
    };
    // The file's text is kept and written back at the end of the loop, so each case has only its
    // own file missing.
    for (const auto& c : cases) {
        const std::string kept = read_file(c.removed);
        std::filesystem::remove(c.removed);
        ObjsDataReader reader;
        // The message is "Cannot open" with the path joined straight on, with no space or colon
        // between them.
        EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { reader.read_all(); }), "Cannot open" + c.removed);
        write_file(c.removed, kept);
    }
    ObjsDataReader reader;
    // Once every file has been written back, the same read goes through without an error.
    EXPECT_NO_THROW(reader.read_all());
}

TEST_F(ObjsDataReaderTest, DefaultFoldersAreFoundWhateverTheirLetterCase)
{
    // Clearing the settings leaves the reader with its default folders, which are written with
    // backslashes and capital letters.
    velko::app_config().clear();
    velko::app_config().load_values();
    EXPECT_EQ(ObjsDataReader::objects_folder(), "data\\Logic\\Objects");
    EXPECT_EQ(ObjsDataReader::objects_images_folder(), "data\\Gui\\Objects");

    // The demo's layout: all in lower case, below the working folder.
    std::filesystem::create_directories(work_path("game/data/logic/objects"));
    // The shadows file is looked for in a "shadows" folder below the images folder.
    std::filesystem::create_directories(work_path("game/data/gui/objects/shadows"));
    write_file(work_path("game/data/logic/objects/static.xml"), xml(static_entry(0, "cup", "cup.png")));
    write_file(work_path("game/data/logic/objects/animated.xml"), xml(""));
    write_file(work_path("game/data/logic/objects/compound.xml"), xml(""));
    write_file(work_path("game/data/gui/objects/shadows/shadows.xml"), xml("<obj0 file_name=\"s.png\"/>"));
    // The default folders are relative, so they are looked up from the working folder, moved here
    // to "game".
    std::filesystem::current_path(work_path("game"));
    ObjsDataReader reader;
    reader.read_all();
    EXPECT_EQ(object_names(reader.data()), Names{"cup"});
    // Finding the shadow shows the lower-case images folder was found as well, not just the
    // objects folder.
    EXPECT_EQ(reader.data().shadow_names(), Names{"s.png"});
}

TEST_F(ObjsDataReaderTest, AScalingFactorAppliesOnceOnEveryRead)
{
    // Only pen has a junction point (10;20); cup has none, so it stays at 0 whatever factor it
    // gets.
    write_objects("Static.xml", static_entry(0, "cup", "cup.png") +
                                    "<obj1><name value=\"pen\"/><presentation file_name=\"pen.png\" "
                                    "junction_point=\"10;20\"/></obj1>\n");
    const std::string path = objects_folder() + "/scalings.dat";
    // The raw bytes a scalings file holds: a zero byte, the count 2, then for each entry a 32-bit
    // length (7), the seven letters of the name and a float factor.
    const std::string entries = std::string(1, '\0') + u32(2) + u32(7) + "pen.png" + f32(0.5f) + u32(7) +
                                "cup.png" + f32(4.0f);
    struct Case {
        const char* what;
        bool header;
    };
    // The same factors are read from a file the stream class writes, with its header in front, and
    // from the bare bytes with no header.
    for (const Case c : {Case{"with the stream header", true}, Case{"without it", false}}) {
        if (c.header) {
            velko::io::OFStream out(path);
            // The stream writes the same values as the bytes above; the check below shows its file
            // still differs, so the reader has to accept both forms.
            out << std::uint8_t{0} << std::uint32_t{2} << std::string("pen.png") << 0.5f << std::string("cup.png")
                << 4.0f;
            out.close();
            ASSERT_NE(read_file(path), entries);  // the header came first
        } else {
            write_file(path, entries);
        }
        ObjsDataReader reader;
        reader.read_all();
        // Both names are listed, even cup, whose point has nothing to scale.
        EXPECT_EQ(reader.scalings().size(), 2u) << c.what;
        const auto pen = reader.data().presentation("pen.png");
        ASSERT_NE(pen, nullptr);
        // pen's factor 0.5 halves the file's point: 10;20 becomes 5;10.
        EXPECT_EQ(pen->junction_point.x, 5.0f) << c.what;
        EXPECT_EQ(pen->junction_point.y, 10.0f) << c.what;
        // A second read gives 5 again, not 2.5: the factor is applied to the value the file gives,
        // once on each read, and not to the value already held.
        reader.read_all();
        // The presentation record is the same object as before, updated in place; the pointer kept
        // from the first read still sees the values.
        EXPECT_EQ(reader.data().presentation("pen.png"), pen) << c.what;  // the same record, updated
        EXPECT_EQ(pen->junction_point.x, 5.0f) << c.what;
        EXPECT_EQ(pen->junction_point.y, 10.0f) << c.what;
        EXPECT_EQ(reader.data().presentation("cup.png")->junction_point.x, 0.0f) << c.what;
    }
}

TEST_F(ObjsDataReaderTest, ScalingsFileTruncatedOrGone)
{
    write_objects("Static.xml", "<obj0><name value=\"pen\"/><presentation file_name=\"pen.png\" "
                                "junction_point=\"10;20\"/></obj0>\n");
    const std::string path = objects_folder() + "/scalings.dat";
    // A file with one entry, pen at 0.5, is read as one factor.
    write_file(path, std::string(1, '\0') + u32(1) + u32(7) + "pen.png" + f32(0.5f));
    ObjsDataReader reader;
    reader.read_all();
    ASSERT_EQ(reader.scalings().size(), 1u);

    // A count promising more than the file holds ends in the stream's failure.
    write_file(path, std::string(1, '\0') + u32(0xFFFFFFF0u) + u32(7) + "pen.png" + f32(0.5f));
    EXPECT_THROW(reader.read_all(), velko::io::Failure);

    // No file: no factors, and the point stays as the file gives it.
    std::filesystem::remove(path);
    reader.read_all();
    EXPECT_TRUE(reader.scalings().empty());
    EXPECT_EQ(reader.data().presentation("pen.png")->junction_point.x, 10.0f);
}

TEST_F(ObjsDataReaderTest, ASecondFullReadKeepsRemovedRecordsAndUpdatesInPlace)
{
    // cup is given a group, so an in-place update shows when the group changes.
    write_objects("Static.xml", static_entry(0, "cup", "cup.png", "<group value=\"Kitchen\"/>") +
                                    static_entry(1, "pen", "pen.png"));
    ObjsDataReader reader;
    reader.read_all();
    const logic::ObjDataPtr cup = reader.data().data("cup");
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup->group, "Kitchen");

    // The rewritten file drops pen and moves cup to another group.
    write_objects("Static.xml", static_entry(0, "cup", "cup.png", "<group value=\"Desk\"/>"));
    reader.read_all();
    // pen is no longer in any file but is still in the catalogue: a full read adds and updates
    // records and never removes them.
    EXPECT_EQ(object_names(reader.data()), (Names{"cup", "pen"}));
    EXPECT_EQ(reader.data().data("cup"), cup);
    // The pointer held from the first read sees the new group, because the same record was updated
    // rather than replaced.
    EXPECT_EQ(cup->group, "Desk");
}

TEST_F(ObjsDataReaderTest, AnimatedCompoundAndShadowFilesFileTheirPresentations)
{
    // Each state of the animated object brings its presentation, and state0 also an animation
    // picture; the key on the presentation element is filed with it.
    write_objects("Animated.xml",
                  "<obj0><name value=\"clock\"/><AnimatedObj>"
                  "<state0 animation_time=\"1.5\"><presentation file_name=\"clock_a.png\" key0=\"time\"/>"
                  "<animation file_name=\"clock_ring.png\"/></state0>"
                  "<state1><presentation file_name=\"clock_b.png\"/></state1>"
                  "</AnimatedObj></obj0>\n");
    // The compound object's own presentation and that of each of its states are all filed.
    write_objects("Compound.xml", "<obj0><name value=\"vase\"/><CompoundObj><presentation file_name=\"vase.png\"/>"
                                  "<state0 item_obj_name=\"glue\"><presentation file_name=\"vase_1.png\"/></state0>"
                                  "</CompoundObj></obj0>\n");
    // Each shadow entry is filed under its file name; obj3 comes after the missing obj2, so
    // "late.png" is never read.
    write_file(images_folder() + "/shadows/shadows.xml",
               xml("<obj0 file_name=\"round.png\" junction_point=\"12;-5\" num_rows=\"3\"/>"
                   "<obj1 file_name=\"flat.png\"/><obj3 file_name=\"late.png\"/>"));
    ObjsDataReader reader;
    reader.read_all();
    const logic::ObjsDataManager& data = reader.data();
    EXPECT_EQ(object_names(data), (Names{"clock", "vase"}));
    EXPECT_EQ(data.data("clock")->kind(), logic::ObjData::kind_animated);
    EXPECT_EQ(data.data("vase")->kind(), logic::ObjData::kind_compound);
    // All five pictures from both files are filed, sorted by name.
    EXPECT_EQ(presentation_names(data), (Names{"clock_a.png", "clock_b.png", "clock_ring.png", "vase.png", "vase_1.png"}));
    EXPECT_TRUE(data.presentation("clock_a.png")->keys.contains("time"));

    EXPECT_EQ(data.shadow_names(), (Names{"flat.png", "round.png"}));
    const auto round = data.shadow("round.png");
    EXPECT_EQ(round->file_name, "round.png");
    EXPECT_EQ(round->junction_point.x, 12.0f);
    EXPECT_EQ(round->junction_point.y, -5.0f);
    EXPECT_EQ(round->num_rows, 3u);
    // A shadow without num_rows has one row, and without a junction point its point is 0;0.
    EXPECT_EQ(data.shadow("flat.png")->num_rows, 1u);
    EXPECT_EQ(data.shadow("flat.png")->junction_point.x, 0.0f);
    EXPECT_EQ(log_text(), "");
}

TEST_F(ObjsDataReaderTest, ANameFiledAsAnotherKindIsReplacedAndLogged)
{
    // Static.xml is read before Animated.xml, so the animated "clock" comes second and replaces
    // the static one.
    write_objects("Static.xml", static_entry(0, "clock", "clock.png"));
    write_objects("Animated.xml", "<obj0><name value=\"clock\"/><AnimatedObj><state0>"
                                  "<presentation file_name=\"clock_a.png\"/></state0></AnimatedObj></obj0>\n");
    ObjsDataReader reader;
    reader.read_all();
    const auto clock = std::dynamic_pointer_cast<logic::AnimatedObjData>(reader.data().data("clock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->presentation_name(), "clock_a.png");
    // The replacement is logged with the entry it came from and the name it replaced.
    EXPECT_NE(log_text().find("obj0: object \"clock\" was filed as another kind"), std::string::npos) << log_text();
}

TEST_F(ObjsDataReaderTest, AFailingEntryIsLoggedWithItsFile)
{
    // "maybe" is not a value randomable takes, so obj1 fails after obj0 has been read.
    write_objects("Static.xml", static_entry(0, "cup", "cup.png") +
                                    static_entry(1, "pen", "pen.png", "<randomable value=\"maybe\"/>"));
    ObjsDataReader reader;
    // The failure ends the read with an exception, and not only in the log.
    EXPECT_ANY_THROW(reader.read_all());
    // The log names the file and the entry, so the broken entry can be found.
    EXPECT_NE(log_text().find(objects_folder() + "/Static.xml: entry obj1: "), std::string::npos) << log_text();
}

TEST_F(ObjsDataReaderTest, LevelObjectsAreReadWhenTheFileLoads)
{
    ObjsDataReader reader;
    // The level's file is found by adding "_objs.xml" to the given path; when there is none the
    // call reads nothing and logs nothing.
    reader.read_level_objs(work_path("levels/none"));  // no file: nothing, silently
    EXPECT_TRUE(reader.data().contents().objs.empty());
    EXPECT_EQ(log_text(), "");

    std::filesystem::create_directories(work_path("levels"));
    write_file(work_path("levels/hall_objs.xml"),
               xml(static_entry(0, "lamp", "lamp.png") + static_entry(2, "late", "late.png")));
    reader.read_level_objs(work_path("levels/hall"));
    EXPECT_EQ(object_names(reader.data()), Names{"lamp"});
    EXPECT_TRUE(reader.data().presentation_exists("lamp.png"));
}

TEST_F(ObjsDataReaderTest, ALevelReadAloneForgetsTheObjectsOfOtherLevelsOnly)
{
    // The hall's file files a lamp of its own and refiles the clock the catalogue already had; the
    // study's files a globe. The gallery reads both, then the hall is played: it draws its filling
    // from the catalogue, and a save of it reads back where only the hall's file is read.
    std::filesystem::create_directories(work_path("levels"));
    write_file(work_path("levels/hall_objs.xml"),
               xml(static_entry(0, "lamp", "lamp.png") + static_entry(1, "clock", "clock_hall.png")));
    write_file(work_path("levels/study_objs.xml"), xml(static_entry(0, "globe", "globe.png")));
    write_file(work_path("common.xml"), xml(static_entry(0, "clock", "clock.png")));
    ObjsDataReader reader;
    velko::XmlTree common;
    ASSERT_TRUE(common.load(work_path("common.xml").c_str()));
    // clock is filed from a file outside the levels before any level is read.
    ASSERT_EQ(reader.read_static_obj(common, "obj0"), "clock");
    // The hall files lamp and files clock again; the study files globe.
    reader.read_level_objs(work_path("levels/hall"));
    reader.read_level_objs(work_path("levels/study"));
    EXPECT_EQ(object_names(reader.data()), (Names{"clock", "globe", "lamp"}));

    // Reading the hall alone drops globe, which only the study's file had filed; clock stays
    // because another file had filed it first.
    reader.read_only_level_objs(work_path("levels/hall"));
    EXPECT_EQ(object_names(reader.data()), (Names{"clock", "lamp"}));
    // Reading the same level alone twice changes nothing.
    reader.read_only_level_objs(work_path("levels/hall"));
    EXPECT_EQ(object_names(reader.data()), (Names{"clock", "lamp"}));
    // Now lamp, the hall's own, goes and globe comes back.
    reader.read_only_level_objs(work_path("levels/study"));
    EXPECT_EQ(object_names(reader.data()), (Names{"clock", "globe"}));
    // A name another file files is no level's own any more: the study's globe, filed again from
    // outside the levels' files, stays when the hall is read alone.
    write_file(work_path("common.xml"), xml(static_entry(0, "globe", "globe.png")));
    ASSERT_TRUE(common.load(work_path("common.xml").c_str()));
    // globe, filed again from outside the level files, no longer counts as the study's own.
    ASSERT_EQ(reader.read_static_obj(common, "obj0"), "globe");
    reader.read_only_level_objs(work_path("levels/hall"));
    // level_objs maps each name still held as a level's own to the path of the level that filed
    // it; only lamp is left.
    EXPECT_EQ(object_names(reader.data()), (Names{"clock", "globe", "lamp"}));
    EXPECT_EQ(reader.level_objs(), (std::map<std::string, std::string>{{"lamp", work_path("levels/hall")}}));
}

TEST_F(ObjsDataReaderTest, ReadsByFilePathLoadTheFileAndAnswerEmptyWhenItDoesNotLoad)
{
    const std::string level = work_path("level.xml");
    write_file(level, xml(static_entry(0, "lamp", "lamp.png") +
                          "<door><name value=\"door\"/><state0 file_name=\"door_0.png\"/></door>"));
    ObjsDataReader reader;
    EXPECT_EQ(reader.read_static_obj_file(level, "obj0"), "lamp");
    EXPECT_TRUE(reader.data().presentation_exists("lamp.png"));
    EXPECT_EQ(reader.read_dynamic_obj_file(level, "door"), "door");
    // The presentation is read from the node at the given path and added to the door's list,
    // because door was filed as a dynamic object.
    EXPECT_EQ(reader.read_presentation_of_file("door", level, "door/state0"), "door_0.png");
    const auto door = std::dynamic_pointer_cast<logic::DynamicObjData>(reader.data().data("door"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->presentations, Names{"door_0.png"});
    // obj5 is not in the file, so nothing is read and the answer is empty.
    EXPECT_EQ(reader.read_static_obj_file(level, "obj5"), "");
    EXPECT_EQ(log_text(), "");

    // A missing file reads nothing and files nothing.
    const std::string missing = work_path("none.xml");
    // A file that does not load gives an empty answer from each of the three calls, without a log
    // line.
    EXPECT_EQ(reader.read_static_obj_file(missing, "obj0"), "");
    EXPECT_EQ(reader.read_dynamic_obj_file(missing, "door"), "");
    EXPECT_EQ(reader.read_presentation_of_file("door", missing, "door/state0"), "");
    EXPECT_EQ(door->presentations, Names{"door_0.png"});
    // Only lamp and door are held, and the door's list has not grown.
    EXPECT_EQ(reader.data().contents().objs.size(), 2u);

    // The game creator's callbacks bound to a reader file into that reader.
    ObjsDataReader bound;
    // Each callback loads the file by path into the reader it was taken from, which is otherwise
    // empty here.
    EXPECT_EQ(bound.static_obj_data_reader_func()(level, "obj0"), "lamp");
    EXPECT_EQ(bound.dyn_obj_data_reader_func()(level, "door"), "door");
    EXPECT_EQ(bound.presentation_reader_func()("door", level, "door/state0"), "door_0.png");
    EXPECT_TRUE(bound.data().presentation_exists("door_0.png"));
    EXPECT_EQ(bound.data().contents().objs.size(), 2u);
}

TEST_F(ObjsDataReaderTest, AnAbsurdRainRateIsRefusedNamingTheFileAndTheValue)
{
    // The rate is read as a number, so 3e7 passes parsing and is refused as out of range.
    const std::string rain = R"(<presentation file_name="rain.png" out_type="rain"><rain_data num_per_sec="3e7"/></presentation>)";
    write_objects("Static.xml", "<obj0><name value=\"rain\"/>" + rain + "</obj0>\n");
    ObjsDataReader reader;
    try {
        reader.read_all();
        ADD_FAILURE() << "read without an error";
    } catch (const std::runtime_error& failure) {
        // The message gives the attribute's path and the value as it was parsed, 3e+07, not as
        // written.
        EXPECT_NE(std::string(failure.what()).find("rain_data/@num_per_sec = 3e+07"), std::string::npos)
            << failure.what();
    }
    // The exception comes with a log line naming the file and the entry.
    EXPECT_NE(log_text().find(objects_folder() + "/Static.xml: entry obj0: "), std::string::npos) << log_text();

    // The same in a level's own file, read by path.
    const std::string level = work_path("level.xml");
    write_file(level, xml("<door><name value=\"door\"/>" + rain + "</door>"));
    EXPECT_THROW(reader.read_presentation_of_file("door", level, "door/presentation"), std::runtime_error);
    // When the presentation is read from a level file, the logged entry is the node path it was
    // read from.
    EXPECT_NE(log_text().find(level + ": entry door/presentation: "), std::string::npos) << log_text();
}

TEST_F(ObjsDataReaderTest, ShadowRowsPastAnyPictureAreRefusedNamingTheFileAndTheValue)
{
    const struct {
        const char* rows;
        const char* named;
    } cases[] = {{"32768", "obj0/@num_rows = 32768:"}, {"4294967295", "obj0/@num_rows = 4294967295:"}};
    const std::string path = images_folder() + "/shadows/shadows.xml";
    for (const auto& c : cases) {
        // Tags each failed check with the rows value being tried.
        SCOPED_TRACE(c.rows);
        write_file(path, xml(std::string("<obj0 file_name=\"round.png\" num_rows=\"") + c.rows + "\"/>"));
        ObjsDataReader reader;
        try {
            reader.read_all();
            ADD_FAILURE() << "read without an error";
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.named), std::string::npos) << failure.what();
        }
        // Each refusal is also logged under the shadows file and the entry.
        EXPECT_NE(log_text().find(path + ": entry obj0: "), std::string::npos) << log_text();
    }
    // The bound itself reads.
    write_file(path, xml("<obj0 file_name=\"round.png\" num_rows=\"32767\"/>"));
    ObjsDataReader reader;
    reader.read_all();
    // 32767 is the highest row count accepted.
    EXPECT_EQ(reader.data().shadow("round.png")->num_rows, 32767u);
}

TEST_F(ObjsDataReaderTest, DynamicObjectsCollectThePresentationsReadForThem)
{
    const std::string level = work_path("level.xml");
    write_file(level, xml("<door states_cyclic=\"false\"><name value=\"door\"/><state0 file_name=\"door_0.png\"/>"
                          "<state1 file_name=\"door_1.png\"/></door>"
                          "<nameless><state0 file_name=\"x.png\"/></nameless>"));
    velko::XmlTree tree;
    ASSERT_TRUE(tree.load(level.c_str()));
    ObjsDataReader reader;
    // An element with no name is not filed, and the answer is empty.
    EXPECT_EQ(reader.read_dynamic_obj(tree, "nameless"), "");
    ASSERT_EQ(reader.read_dynamic_obj(tree, "door"), "door");
    // Each presentation read for door is added to its list in the order of the calls.
    EXPECT_EQ(reader.read_presentation_of("door", tree, "door/state0"), "door_0.png");
    EXPECT_EQ(reader.read_presentation_of("door", tree, "door/state1"), "door_1.png");
    const auto door = std::dynamic_pointer_cast<logic::DynamicObjData>(reader.data().data("door"));
    ASSERT_NE(door, nullptr);
    // states_cyclic comes from the attribute on the object's element.
    EXPECT_FALSE(door->states_cyclic);
    EXPECT_EQ(door->presentations, (Names{"door_0.png", "door_1.png"}));
    EXPECT_TRUE(reader.data().presentation_exists("door_1.png"));
    EXPECT_EQ(log_text(), "");

    // A presentation for an object that is not dynamic is filed, but appended nowhere.
    EXPECT_EQ(reader.read_presentation_of("ghost", tree, "nameless/state0"), "x.png");
    EXPECT_TRUE(reader.data().presentation_exists("x.png"));
    EXPECT_EQ(log_text(), "[] error: EXPECT: is_dynamic(ghost)\n");

    // A node without a file name is reported and filed under the empty name.
    EXPECT_EQ(reader.read_presentation(tree, "door/state7"), "");
    EXPECT_TRUE(reader.data().presentation_exists(""));
    EXPECT_NE(log_text().find("EXPECT: loaded\n"), std::string::npos);
}

TEST_F(ObjsDataReaderTest, PicturesAreAskedOfTheSkinByTheirPaths)
{
    const std::string images = images_folder();
    // The skin double holds only these paths; requests for any other picture fail.
    m_skin->add_image(images + "/cup");
    m_skin->add_image(images + "/shadows/s.png");
    m_skin->add_image(images + "/Representations/Icons/cup");
    ObjsDataReader reader;
    struct Case {
        const char* name;
        std::string requested;  // what the skin receives
        bool loads;
    };
    const Case cases[] = {
        {"cup.png", images + "/cup", true},    // a three-letter extension goes
        {"cup", images + "/cup", true},        // so both load the same picture
        {"cup.jpeg", images + "/cup.jpeg", false},  // a four-letter one stays
        {"a.b/cup", images + "/a.b/cup", false},    // a dot in the folder is no extension
        {"sub/mug.tga", images + "/sub/mug", false},
    };
    for (const Case& c : cases) {
        m_skin->clear_requests();
        // Each call makes exactly one request to the skin, passing the flag given here.
        const Zest::SharedImageHandle image = reader.load_image(c.name, true);
        EXPECT_EQ(m_skin->requests(), (std::vector<Request>{{c.requested, true}})) << c.name;
        EXPECT_EQ(image.GetImage() != nullptr, c.loads) << c.name;
        if (c.loads) {
            // Both names that load get the skin's one entry for the path, not two copies.
            EXPECT_EQ(image.mSharedImage, m_skin->entry(images + "/cup")) << c.name;
        }
    }
    // Each picture the skin does not have is logged with the full path it was asked for, in the
    // order asked.
    EXPECT_EQ(log_text(), "[] error: EXPECT: Could not load image: " + images + "/cup.jpeg\n" +
                              "[] error: EXPECT: Could not load image: " + images + "/a.b/cup\n" +
                              "[] error: EXPECT: Could not load image: " + images + "/sub/mug\n");

    m_skin->clear_requests();
    // Shadows are asked for under the shadows folder with their extension kept, whereas
    // representations are asked for under Representations/<kind>/ with it cut.
    EXPECT_NE(reader.shadow_image("s.png", false).GetImage(), nullptr);
    EXPECT_EQ(reader.shadow_image("t.png", true).GetImage(), nullptr);
    EXPECT_NE(reader.image_representation("cup.png", PresentationData::representation_icons, false).GetImage(),
              nullptr);
    EXPECT_EQ(reader.image_representation("cup.png", PresentationData::representation_parts, true).GetImage(),
              nullptr);
    EXPECT_EQ(m_skin->requests(), (std::vector<Request>{{images + "/shadows/s.png", false},
                                                        {images + "/shadows/t.png", true},
                                                        {images + "/Representations/Icons/cup", false},
                                                        {images + "/Representations/Parts/cup", true}}));
}

TEST_F(ObjsDataReaderTest, NamesThatLeaveTheImagesFolderAreRefused)
{
    ObjsDataReader reader;
    // Names that climb out of the folder, start at a root or a drive, or begin with a backslash
    // are each refused before any request.
    for (const char* name : {"../secret.png", "a/../../b", "/etc/passwd", "\\x.png", "C:x.png"}) {
        EXPECT_EQ(reader.load_image(name, false).GetImage(), nullptr) << name;
        EXPECT_EQ(reader.shadow_image(name, false).GetImage(), nullptr) << name;
        EXPECT_EQ(reader.image_representation(name, PresentationData::representation_icons, false).GetImage(),
                  nullptr)
            << name;
        // The log quotes the check that failed, with the name it was given.
        EXPECT_NE(log_text().find(std::string("EXPECT: safe_image_name(") + name + ")"), std::string::npos) << name;
    }
    // None of the refused names reached the skin.
    EXPECT_TRUE(m_skin->requests().empty());
}

TEST_F(ObjsDataReaderTest, RepresentationsAndTheCatalogueCheck)
{
    m_skin->add_image(images_folder() + "/Representations/Parts/cup");
    auto reader = std::make_unique<ObjsDataReader>();
    // data is a copy of the catalogue held in its own variable, so it still exists after the
    // reader is destroyed below.
    const logic::ObjsDataManager data = reader->data();
    // The catalogue holds a check function the reader supplies.
    ASSERT_TRUE(data.contents().representation_exists);

    // The contour is drawn from the object's picture: nothing is asked to know it exists.
    EXPECT_TRUE(data.contents().representation_exists("cup.png", PresentationData::representation_contour));
    EXPECT_TRUE(m_skin->requests().empty());
    // Parts and icons are each asked of the skin with the flag true; only parts is in the double,
    // so icons answers false.
    EXPECT_TRUE(data.contents().representation_exists("cup.png", PresentationData::representation_parts));
    EXPECT_FALSE(data.contents().representation_exists("cup.png", PresentationData::representation_icons));
    EXPECT_EQ(m_skin->requests(), (std::vector<Request>{{images_folder() + "/Representations/Parts/cup", true},
                                                        {images_folder() + "/Representations/Icons/cup", true}}));
    EXPECT_EQ(log_text(), "");  // a missing representation is no failure

    // The contour's picture is the object's own, kept in the cache.
    m_skin->clear_requests();
    // For the contour the object's own picture is asked for with the flag false, and an error
    // naming this call and kind is logged.
    reader->image_representation("cup.png", PresentationData::representation_contour, true);
    EXPECT_EQ(m_skin->requests(), (std::vector<Request>{{images_folder() + "/cup", false}}));
    EXPECT_NE(log_text().find("[] error: ObjsDataReader::image_representation(cup.png, representation_contour\n"),
              std::string::npos)
        << log_text();

    // The catalogue outlives the reader here: its check goes with the reader.
    reader.reset();
    // Once the reader is gone the copy's check is empty, so the catalogue must not outlive the
    // reader when it needs the check.
    EXPECT_FALSE(data.contents().representation_exists);
}

TEST_F(ObjsDataReaderTest, WithoutASkinNothingLoads)
{
    // With no skin installed, a load fails and is logged like a picture the skin does not have.
    logic::uninstall_skins();
    ObjsDataReader reader;
    EXPECT_EQ(reader.load_image("cup.png", false).GetImage(), nullptr);
    EXPECT_EQ(log_text(), "[] error: EXPECT: Could not load image: " + images_folder() + "/cup\n");
}

} } // namespace
