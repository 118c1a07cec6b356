/*
 * Tests PlayParams: converting mode texts, reading a play_params element from a level description,
 * writing and reading its stream form, and picking one set for a new game with choose_play_params.
 * The PlayParamsTest fixture reads an object catalogue once per test. It then writes each
 * description to a windows-1251 file, loads that file into an XmlTree, and hands the catalogue,
 * the file path and the tree to load_xml. Soft failures show up as "EXPECT: ..." lines in the
 * fresh log. Stream tests compare against byte strings built from the u8, u32, i32, f32 and str
 * helpers. Choice tests seed the CRT generator and compare with a reference CrtRandom to see
 * whether a number was drawn, and which.
 */
#include "logic/level/PlayParams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Encoding.h"
#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/tasks/NecessaryObjectsDifferences.h"
#include "logic/tasks/NecessaryObjectsImages.h"
#include "logic/tasks/NecessaryObjectsKeys.h"
#include "logic/tasks/NecessaryObjectsPairs.h"
#include "logic/tasks/NecessaryObjectsTitles.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/StreamBytes.h"
#include "platform/CrtRandom.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using namespace logic_bytes;
using test_support::error_text;
using Prizes = std::map<std::uint32_t, std::int32_t>;

// The default element path; the fixture's load and load_error use it when no path is given.
const std::string element = "level/play_params";

// A by_title set whose task the fixture catalogue can supply; extra attributes and children go in.
std::string by_title(const std::string& attributes = "not_everpresent_objects_percentage=\"40\"",
                     const std::string& children = "")
{
    // The two-title necessary_objects names objects the catalogue supplies, so the task check
    // passes. Passing "" as attributes drops not_everpresent_objects_percentage, which makes the
    // loader log an expectation and read 0. Children are appended after necessary_objects inside
    // the same element.
    return "<play_params play_mode=\"by_title\" " + attributes + ">" +
           "<necessary_objects num=\"2\" output_group=\"2\" obj0=\"menu/objs/apple\" obj1=\"menu/objs/book\"/>" +
           children + "</play_params>";
}

// Built on FreshLogTest, whose log_text() and work_path() give the test its own log and file area.
class PlayParamsTest : public test_support::FreshLogTest {
protected:
    // SetUp runs before every test, so each test gets a freshly read catalogue.
    void SetUp() override
    {
        // The base set-up runs first, before work_path is used below.
        FreshLogTest::SetUp();
        // m_data is passed to every load_xml in the test, so the task checks can see which objects
        // exist.
        m_data = test_world::read_catalogue(work_path("levels/catalogue"));
    }

    // Writes the description holding the elements below "level" and reads it into the tree.
    std::string write_level(const std::string& inner)
    {
        const std::string path = work_path("level.xml");
        // The description is wrapped in root/level, so every element path starts with "level/".
        // Binary mode keeps the bytes exactly as written, matching the declared windows-1251
        // encoding.
        std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root><level>"
                                               << inner << "</level></root>\n";
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void. A failed load is still reported.
        EXPECT_TRUE(m_tree.load(path.c_str()));
        // The path is returned because load_xml takes the file name as well as the loaded tree.
        return path;
    }

    // Reads the set at the element path of a description holding inner.
    bool load(PlayParams& params, const std::string& inner, const std::string& path = element)
    {
        const std::string level = write_level(inner);
        // load_xml opens the named file itself; see the test that passes a missing file below. It
        // reads the fields through m_tree at the given element path.
        return params.load_xml(m_data, level, m_tree, path);
    }

    // Loads inner into a throwaway PlayParams and answers the runtime_error message that
    // error_text captures. The boolean result of load is dropped.
    std::string load_error(const std::string& inner)
    {
        return error_text<std::runtime_error>([&] {
            PlayParams params;
            load(params, inner);
        });
    }

    // The "EXPECT: ..." lines logged since the test began.
    std::string expectations() const { return test_world::expectation_lines(log_text()); }

    // The catalogue that generators check their necessary objects against.
    ObjsDataManager m_data;
    // Reused across loads in one test; each write_level reloads it from the newly written file.
    velko::XmlTree m_tree;
};

// ---- Mode texts --------------------------------------------------------------------------------

TEST(PlayModeText, FiveExactTextsConvertAndOthersRaise)
{
    // The five texts, listed in enumerator order.
    const std::pair<const char*, PlayMode> known[] = {
        {"by_title", PlayMode::by_title},
        {"search_pairs", PlayMode::search_pairs},
        {"search_differences", PlayMode::search_differences},
        {"by_image", PlayMode::by_image},
        {"by_keys", PlayMode::by_keys},
    };
    // The enumerators are checked to run 0 to 4 in this order. The stream form relies on these
    // values: filled_bytes writes i32(4) for by_keys.
    std::int32_t expected_value = 0;
    for (const auto& [text, mode] : known) {
        SCOPED_TRACE(text);
        EXPECT_EQ(play_mode_from_str(text), mode);
        // A post-increment, so the first mode is compared with 0 and the last with 4.
        EXPECT_EQ(static_cast<std::int32_t>(mode), expected_value++);
        // play_mode_to_str is the exact inverse of play_mode_from_str for each known text.
        EXPECT_STREQ(play_mode_to_str(mode), text);
    }
    // Matching is exact. A capital letter, a trailing space, an empty text or a near name each
    // raise "Wrong play_mode: " followed by the text as given.
    for (const std::string wrong : {"By_title", "by_title ", "", "titles"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(error_text<std::runtime_error>([&] { play_mode_from_str(wrong); }), "Wrong play_mode: " + wrong);
    }
}

// ---- Reading from the description --------------------------------------------------------------

TEST_F(PlayParamsTest, ABytitleSetReadsEveryField)
{
    // Every field of a by_title set is given, so each one can be checked against a known value.
    PlayParams params;
    const std::string children =
        "<necessary_action title_key=\"menu/actions/open\" dyn_obj_id=\"chest\"/>"
        "<BonusGroupParams group_size=\"3\" groups_num=\"4\" score_prize=\"-50\"/>"
        "<BonusGoodClicksParams><prize0 bad_clicks_max=\"0\" score_prize=\"300\"/>"
        "<prize1 bad_clicks_max=\"5\" score_prize=\"100\"/></BonusGoodClicksParams>"
        "<BonusWithoutTipsParams score_prize=\"250\"/>";
    // Both percentages and the list title key are given as attributes; the necessary action and
    // the three bonus records come as children.
    ASSERT_TRUE(load(params,
                     by_title("random_filling_percentage=\"12.5\" not_everpresent_objects_percentage=\"40\" "
                              "tasks_list_title_key=\"menu/tasks_lists/forest\"",
                              children)));
    EXPECT_EQ(params.play_mode(), PlayMode::by_title);
    EXPECT_FLOAT_EQ(params.random_filling_percentage(), 12.5f);
    EXPECT_FLOAT_EQ(params.not_everpresent_objects_percentage(), 40.0f);
    EXPECT_EQ(params.tasks_list_title_key(), "menu/tasks_lists/forest");
    EXPECT_EQ(params.necessary_action().title_key, "menu/actions/open");
    EXPECT_EQ(params.necessary_action().dyn_obj_id, "chest");

    // The dynamic type of the generator follows the mode: by_title builds NecessaryObjectsTitles.
    const auto titles = std::dynamic_pointer_cast<NecessaryObjectsTitles>(params.necessary_objects());
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->num(), 2);
    EXPECT_EQ(titles->titles(), (std::vector<std::string>{"menu/objs/apple", "menu/objs/book"}));

    // The aggregate order is {enabled, group_size, groups_num, score_prize}, the same order
    // group_bytes writes. A negative prize is accepted.
    EXPECT_EQ(*params.bonus_group_params(), (BonusGroupParams{true, 3, 4, -50}));
    // Prizes are keyed by bad_clicks_max. Here, 0 bad clicks gives 300 and up to 5 gives 100.
    EXPECT_EQ(*params.bonus_good_clicks_params(), (BonusGoodClicksParams{true, Prizes{{0, 300}, {5, 100}}}));
    EXPECT_EQ(*params.bonus_without_tips_params(), (BonusWithoutTipsParams{true, 250}));
    // No expectation lines were logged, so no field was reported missing.
    EXPECT_EQ(expectations(), "");
}

// A numbered element is read only when the path names it exactly.
TEST_F(PlayParamsTest, NumberedElementIsReadAtItsOwnPath)
{
    PlayParams params;
    // The element is play_params2, not play_params, so the default path would miss it.
    ASSERT_TRUE(load(params, "<play_params2 play_mode=\"by_title\" not_everpresent_objects_percentage=\"7\">"
                             "<necessary_objects num=\"1\" output_group=\"1\" obj0=\"menu/objs/globe\"/>"
                             "</play_params2>",
                     "level/play_params2"));
    EXPECT_FLOAT_EQ(params.not_everpresent_objects_percentage(), 7.0f);
    const auto titles = std::dynamic_pointer_cast<NecessaryObjectsTitles>(params.necessary_objects());
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->titles(), (std::vector<std::string>{"menu/objs/globe"}));
}

// Without a play mode, load_xml answers false and leaves the set untouched.
TEST_F(PlayParamsTest, NoPlayModeReadsNothing)
{
    PlayParams params;
    // Set beforehand, to show that a failed load does not overwrite it.
    params.set_tasks_list_title_key("kept");
    // The element exists but has no play_mode, so even random_filling_percentage="30" is not read
    // (it stays 0 below).
    EXPECT_FALSE(load(params, "<play_params random_filling_percentage=\"30\"/>"));
    // The description holds play_params, so the path play_params0 finds nothing.
    EXPECT_FALSE(load(params, by_title(), "level/play_params0"));
    EXPECT_EQ(params.tasks_list_title_key(), "kept");
    EXPECT_FLOAT_EQ(params.random_filling_percentage(), 0.0f);
    // 100 is the constructed default for not_everpresent_objects_percentage; compare the load that
    // lacks the attribute, which reads 0.
    EXPECT_FLOAT_EQ(params.not_everpresent_objects_percentage(), 100.0f);
    // No generator is built when nothing is read.
    EXPECT_EQ(params.necessary_objects(), nullptr);
    EXPECT_EQ(expectations(), "");
}

// The file named in the call is opened before the element is checked; its failure is only logged.
TEST_F(PlayParamsTest, TheLevelFileIsOpenedBeforeTheElementIsRead)
{
    // The tree holds the description, while the file named for the generator cannot be opened.
    write_level(by_title(""));
    const std::string missing = work_path("missing.xml");
    const std::string not_opened = "Cannot load XML file '" + missing + "'";
    PlayParams params;
    // A missing file together with a missing element answers false, yet the file's line is still
    // logged.
    EXPECT_FALSE(params.load_xml(m_data, missing, m_tree, "level/play_params0"));
    EXPECT_NE(log_text().find(not_opened), std::string::npos) << log_text();

    // With a play mode, the file's line comes before the first field's expectation.
    const std::size_t earlier_lines = log_text().size();
    // With a play mode present, the load succeeds even though the file could not be opened.
    EXPECT_TRUE(params.load_xml(m_data, missing, m_tree, element));
    const std::string lines = log_text().substr(earlier_lines);
    const std::size_t file_line = lines.find(not_opened);
    // by_title("") leaves out not_everpresent_objects_percentage, so this expectation line is sure
    // to appear.
    const std::size_t field_line =
        lines.find("EXPECT: xml_reader.exists(path + \"/@not_everpresent_objects_percentage\")");
    ASSERT_NE(file_line, std::string::npos) << lines;
    ASSERT_NE(field_line, std::string::npos) << lines;
    // The file's line comes first, so the file is opened before any field is read.
    EXPECT_LT(file_line, field_line) << lines;
}

// A missing not_everpresent_objects_percentage is logged and read as 0; the default of 100 is not
// kept.
TEST_F(PlayParamsTest, MissingNotEverpresentPercentageIsLoggedAndReadsZero)
{
    PlayParams params;
    // Checked before the load to show the value really changes from 100 to 0.
    EXPECT_FLOAT_EQ(params.not_everpresent_objects_percentage(), 100.0f);
    ASSERT_TRUE(load(params, by_title("")));
    EXPECT_FLOAT_EQ(params.not_everpresent_objects_percentage(), 0.0f);
    EXPECT_FLOAT_EQ(params.random_filling_percentage(), 0.0f);
    // Exactly one expectation line: the one for the missing attribute, ending with a newline.
    EXPECT_EQ(expectations(), "EXPECT: xml_reader.exists(path + \"/@not_everpresent_objects_percentage\")\n");
    // A by_title set keeps an empty title key when none is given.
    EXPECT_EQ(params.tasks_list_title_key(), "");
}

// An empty task_mode or image_type still raises, with nothing after the colon.
TEST_F(PlayParamsTest, WrongTextsRaiseTheirOwnErrors)
{
    // Each case names the element and the whole message it must raise.
    struct Case {
        const char* what;
        std::string inner;
        std::string error;
    };
    const Case cases[] = {
        {"unknown mode", "<play_params play_mode=\"by_colour\"/>", "Wrong play_mode: by_colour"},
        {"mode in capitals", "<play_params play_mode=\"BY_TITLE\"/>", "Wrong play_mode: BY_TITLE"},
        {"pairs without task mode", "<play_params play_mode=\"search_pairs\"/>", "Wrong task_mode: "},
        {"pairs with a task mode in capitals", "<play_params play_mode=\"search_pairs\" task_mode=\"Titles\"/>",
         "Wrong task_mode: Titles"},
        {"image without type", "<play_params play_mode=\"by_image\"/>", "Wrong image_type: "},
        {"image with an unknown type", "<play_params play_mode=\"by_image\" image_type=\"outline\"/>",
         "Wrong image_type: outline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load_error(c.inner), c.error);
    }
}

// Every mode is checked for the generator class it builds, and for the generator having read its
// own element.
TEST_F(PlayParamsTest, EachModeBuildsTheGeneratorOfItsKind)
{
    struct Case {
        std::string attributes;
        std::string objs;
        PlayMode mode;
        // task_mode titles is 0 and num is 1; image_type contour is 0, icon 1 and part 2.
        std::int32_t setting;  // task mode or image type; -1 for differences
    };
    // Only the titles variant of search_pairs is given objects; the other modes get none.
    const Case cases[] = {
        {"play_mode=\"search_pairs\" task_mode=\"titles\"", "obj0=\"menu/objs/apple\" obj1=\"menu/objs/book\"",
         PlayMode::search_pairs, 0},
        {"play_mode=\"search_pairs\" task_mode=\"num\"", "", PlayMode::search_pairs, 1},
        {"play_mode=\"search_differences\"", "", PlayMode::search_differences, -1},
        {"play_mode=\"by_image\" image_type=\"contour\"", "", PlayMode::by_image, 0},
        {"play_mode=\"by_image\" image_type=\"icon\"", "", PlayMode::by_image, 1},
        {"play_mode=\"by_image\" image_type=\"part\"", "", PlayMode::by_image, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        PlayParams params;
        // num 3 and output_group 2 are the same in every case, so the shared accessors can be
        // checked whatever the generator's kind.
        ASSERT_TRUE(load(params, "<play_params " + c.attributes + " not_everpresent_objects_percentage=\"50\">"
                                 "<necessary_objects num=\"3\" output_group=\"2\" " + c.objs +
                                 "/><BonusWithoutTipsParams score_prize=\"6\"/></play_params>"));
        EXPECT_EQ(params.play_mode(), c.mode);
        ASSERT_NE(params.necessary_objects(), nullptr);
        // The generator read its element.
        EXPECT_EQ(params.necessary_objects()->num(), 3);
        EXPECT_EQ(params.necessary_objects()->output_group(), 2);
        // Reading goes on after the generator.
        EXPECT_EQ(*params.bonus_without_tips_params(), (BonusWithoutTipsParams{true, 6}));
        switch (c.mode) {
        case PlayMode::search_pairs: {
            const auto pairs = std::dynamic_pointer_cast<NecessaryObjectsPairs>(params.necessary_objects());
            ASSERT_NE(pairs, nullptr);
            EXPECT_EQ(static_cast<std::int32_t>(pairs->task_mode()), c.setting);
            // title_keys holds the listed objects, and is empty when none are given.
            EXPECT_EQ(pairs->title_keys().size(), c.objs.empty() ? 0u : 2u);
            break;
        }
        case PlayMode::by_image: {
            const auto images = std::dynamic_pointer_cast<NecessaryObjectsImages>(params.necessary_objects());
            ASSERT_NE(images, nullptr);
            EXPECT_EQ(images->image_type(), c.setting);
            break;
        }
        // The only case left is search_differences.
        default:
            EXPECT_NE(std::dynamic_pointer_cast<NecessaryObjectsDifferences>(params.necessary_objects()), nullptr);
        }
        // No case logs an expectation, since each gives the percentage.
        EXPECT_EQ(expectations(), "");
    }
}

// When the generator's check fails, load raises, and what was read before the check is kept.
TEST_F(PlayParamsTest, TaskWithMissingObjectsRaisesKeepingWhatWasReadBefore)
{
    // The message is compared in cp1251, the encoding the error carries.
    const std::string invalid = velko::utf8_to_cp1251("Объекты задания - не корректны");
    // "menu/objs/key" is shown only by an item; "menu/objs/unknown" and "nothing.png" by nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"play_mode=\"by_title\"", "obj0=\"menu/objs/key\""},
        {"play_mode=\"by_title\"", "obj0=\"menu/objs/unknown\""},
        {"play_mode=\"search_pairs\" task_mode=\"titles\"", "obj0=\"menu/objs/apple\" obj1=\"menu/objs/unknown\""},
        {"play_mode=\"search_pairs\" task_mode=\"titles\"", "obj0=\"menu/objs/key\""},
        {"play_mode=\"by_image\" image_type=\"part\"", "obj0=\"nothing.png\""},
    };
    // Each case lists a necessary action and a bonus after the generator, to show they are not
    // reached.
    for (const auto& [attributes, objs] : cases) {
        SCOPED_TRACE(attributes + " " + objs);
        PlayParams params;
        const std::string inner = "<play_params " + attributes + " not_everpresent_objects_percentage=\"5\" "
                                  "tasks_list_title_key=\"t\"><necessary_objects num=\"1\" output_group=\"1\" " +
                                  objs + "/><necessary_action title_key=\"a\" dyn_obj_id=\"b\"/>"
                                  "<BonusWithoutTipsParams score_prize=\"9\"/></play_params>";
        // The fixture's load is called directly, so params stays in scope to be examined after the
        // throw.
        EXPECT_EQ(error_text<std::runtime_error>([&] { load(params, inner); }), invalid);
        // The fields before the check and the generator checked are kept; the rest is not reached.
        EXPECT_FLOAT_EQ(params.not_everpresent_objects_percentage(), 5.0f);
        EXPECT_EQ(params.tasks_list_title_key(), "t");
        // The generator is stored before its check, so it is held even though it was refused.
        ASSERT_NE(params.necessary_objects(), nullptr);
        EXPECT_EQ(params.necessary_objects()->num(), 1);
        // The necessary action and the bonus are read after the check. They are left at their
        // defaults, even though the description holds them.
        EXPECT_EQ(params.necessary_action(), NecessaryAction{});
        EXPECT_FALSE(params.bonus_without_tips_params()->enabled);
    }
}

// by_keys reads its groups from child elements of necessary_objects and checks that objects carry
// the keys.
TEST_F(PlayParamsTest, AByKeysSetReadsItsGroupsAndChecksThem)
{
    // The second group lists no keys, which is allowed and gives an empty KeysSet.
    const std::string groups = "<group title_key=\"menu/groups/fruit\" num=\"2\" key0=\"fruit\"/>"
                               "<group title_key=\"menu/groups/any\" num=\"1\"/>";
    PlayParams params;
    ASSERT_TRUE(load(params, "<play_params play_mode=\"by_keys\" not_everpresent_objects_percentage=\"30\">"
                             "<necessary_objects num=\"9\" output_group=\"2\">" + groups +
                             "</necessary_objects><BonusWithoutTipsParams score_prize=\"7\"/></play_params>"));
    EXPECT_EQ(params.play_mode(), PlayMode::by_keys);
    // by_keys gets no default list title key; it stays empty.
    EXPECT_EQ(params.tasks_list_title_key(), "");
    const auto keys = std::dynamic_pointer_cast<NecessaryObjectsKeys>(params.necessary_objects());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->output_group(), 2);
    // Groups keep the order they are given in.
    ASSERT_EQ(keys->groups().size(), 2u);
    EXPECT_EQ(keys->groups()[0].title_key, "menu/groups/fruit");
    EXPECT_EQ(keys->groups()[0].keys, (KeysSet{"fruit"}));
    EXPECT_EQ(keys->groups()[0].num, 2);
    EXPECT_TRUE(keys->groups()[1].keys.empty());
    EXPECT_TRUE(params.bonus_without_tips_params()->enabled);
    EXPECT_EQ(expectations(), "");

    // "gold" is carried by no object: the task is refused, the generator kept.
    PlayParams refused;
    // The third group asks for the key "gold", which no object carries, so the same invalid-task
    // error is raised.
    EXPECT_EQ(error_text<std::runtime_error>([&] {
                  load(refused, "<play_params play_mode=\"by_keys\" not_everpresent_objects_percentage=\"30\">"
                                "<necessary_objects num=\"1\" output_group=\"1\">" + groups +
                                "<group title_key=\"menu/groups/gold\" num=\"1\" key0=\"gold\"/>"
                                "</necessary_objects></play_params>");
              }),
              velko::utf8_to_cp1251("Объекты задания - не корректны"));
    const auto kept = std::dynamic_pointer_cast<NecessaryObjectsKeys>(refused.necessary_objects());
    ASSERT_NE(kept, nullptr);
    // All three groups were read before the check failed, so the kept generator holds the refused
    // group too.
    EXPECT_EQ(kept->groups().size(), 3u);
}

// search_pairs and search_differences get a default list title key when none is given. Any other
// mode takes the given key or "".
TEST_F(PlayParamsTest, PairsAndDifferencesGetTheirDefaultTitleKeys)
{
    struct Case {
        std::string attributes;
        std::string title_key;
    };
    const Case cases[] = {
        {"play_mode=\"search_pairs\" task_mode=\"num\"", "menu/tasks_lists/pairs"},
        {"play_mode=\"search_pairs\" task_mode=\"titles\" tasks_list_title_key=\"own/key\"", "own/key"},
        {"play_mode=\"search_differences\"", "menu/tasks_lists/differences"},
        {"play_mode=\"search_differences\" tasks_list_title_key=\"other\"", "other"},
        {"play_mode=\"by_image\" image_type=\"icon\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        PlayParams params;
        // Set beforehand: each load replaces it, even with "" for by_image.
        params.set_tasks_list_title_key("replaced");
        ASSERT_TRUE(load(params, "<play_params " + c.attributes + " not_everpresent_objects_percentage=\"3\">"
                                 "<necessary_objects num=\"1\" output_group=\"1\"/></play_params>"));
        EXPECT_EQ(params.tasks_list_title_key(), c.title_key);
        EXPECT_FLOAT_EQ(params.not_everpresent_objects_percentage(), 3.0f);
    }
}

// Prizes are read as prize0, prize1, ... and stop at the first missing index or missing attribute.
// A repeated bad_clicks_max keeps the later prize.
TEST_F(PlayParamsTest, GoodClicksPrizesStopAtTheFirstGapAndKeepTheLaterOfOneKey)
{
    struct Case {
        const char* what;
        std::string prizes;
        Prizes expected;
    };
    // For example, prize0 gives bad_clicks_max 3 with prize 10, then prize1 gives 3 with 20; the
    // map ends as {3: 20}.
    const Case cases[] = {
        {"repeated key keeps the second prize",
         "<prize0 bad_clicks_max=\"3\" score_prize=\"10\"/><prize1 bad_clicks_max=\"3\" score_prize=\"20\"/>",
         {{3, 20}}},
        {"a gap ends the list",
         "<prize0 bad_clicks_max=\"1\" score_prize=\"10\"/><prize2 bad_clicks_max=\"2\" score_prize=\"20\"/>",
         {{1, 10}}},
        {"a prize without its score ends the list",
         "<prize0 bad_clicks_max=\"1\" score_prize=\"10\"/><prize1 bad_clicks_max=\"2\"/>"
         "<prize2 bad_clicks_max=\"3\" score_prize=\"30\"/>",
         {{1, 10}}},
        {"unnumbered prize is not read", "<prize bad_clicks_max=\"1\" score_prize=\"10\"/>", {}},
        {"entries in key order", "<prize0 bad_clicks_max=\"9\" score_prize=\"1\"/>"
                                 "<prize1 bad_clicks_max=\"0\" score_prize=\"-2\"/>",
         {{0, -2}, {9, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayParams params;
        // The good-clicks children are passed inside a by_title set that is otherwise valid.
        ASSERT_TRUE(load(params, by_title("not_everpresent_objects_percentage=\"1\"",
                                          "<BonusGoodClicksParams>" + c.prizes + "</BonusGoodClicksParams>")));
        EXPECT_EQ(params.bonus_good_clicks_params()->prizes, c.expected);
        // The record is enabled exactly when at least one prize was read.
        EXPECT_EQ(params.bonus_good_clicks_params()->enabled, !c.expected.empty());
    }
}

// A bonus record is enabled only when every attribute it needs is present. Otherwise it stays
// default-constructed, equal to {}.
TEST_F(PlayParamsTest, BonusesAreEnabledOnlyByAllTheirAttributes)
{
    struct Case {
        const char* what;
        std::string children;
        // Expected records; {} means disabled with default values.
        BonusGroupParams group;
        BonusWithoutTipsParams without_tips;
    };
    const Case cases[] = {
        {"none", "", {}, {}},
        {"group complete, without tips given",
         "<BonusGroupParams group_size=\"2\" groups_num=\"5\" score_prize=\"75\"/>"
         "<BonusWithoutTipsParams score_prize=\"-3\"/>",
         {true, 2, 5, 75},
         {true, -3}},
        {"group without its prize", "<BonusGroupParams group_size=\"2\" groups_num=\"5\"/>", {}, {}},
        {"group without its size", "<BonusGroupParams groups_num=\"5\" score_prize=\"75\"/>", {}, {}},
        {"without tips lacking its prize", "<BonusWithoutTipsParams prize=\"4\"/>", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayParams params;
        ASSERT_TRUE(load(params, by_title("not_everpresent_objects_percentage=\"1\"", c.children)));
        EXPECT_EQ(*params.bonus_group_params(), c.group);
        EXPECT_EQ(*params.bonus_without_tips_params(), c.without_tips);
        // No case gives good-clicks prizes, so that record stays disabled.
        EXPECT_FALSE(params.bonus_good_clicks_params()->enabled);
    }
}

// Copies share the generator and the three bonus records through shared pointers, while plain
// fields are copied.
TEST_F(PlayParamsTest, CopiesShareTheGeneratorAndTheBonusRecords)
{
    PlayParams params;
    // Copied before loading, so it shares the bonus objects that the load then fills.
    const PlayParams before = params;
    ASSERT_TRUE(load(params, by_title("not_everpresent_objects_percentage=\"1\"",
                                      "<BonusWithoutTipsParams score_prize=\"8\"/>")));
    // The bonus records read are the ones the earlier copy holds too.
    EXPECT_EQ(before.bonus_without_tips_params(), params.bonus_without_tips_params());
    // load_xml writes into the existing bonus objects instead of replacing them, so the earlier
    // copy sees the prize of 8.
    EXPECT_EQ(before.bonus_without_tips_params()->score_prize, 8);

    PlayParams copy = params;
    EXPECT_EQ(copy.necessary_objects(), params.necessary_objects());
    EXPECT_EQ(copy.bonus_group_params(), params.bonus_group_params());
    EXPECT_EQ(copy.bonus_good_clicks_params(), params.bonus_good_clicks_params());
    // The list title key is a plain value; changing the copy leaves the original at "".
    copy.set_tasks_list_title_key("own");
    EXPECT_EQ(params.tasks_list_title_key(), "");
}

// ---- Stream form -------------------------------------------------------------------------------

std::string group_bytes(const BonusGroupParams& p)
{
    // Version byte 0, enabled as one byte, two u32 counts, then the prize as i32.
    return u8(0) + u8(p.enabled) + u32(p.group_size) + u32(p.groups_num) + i32(p.score_prize);
}

std::string good_clicks_bytes(const BonusGoodClicksParams& p)
{
    // A u32 entry count, then each (bad clicks, prize) pair in the map's key order.
    std::string bytes = u8(0) + u8(p.enabled) + u32(static_cast<std::uint32_t>(p.prizes.size()));
    for (const auto& [bad_clicks, prize] : p.prizes)
        bytes += u32(bad_clicks) + i32(prize);
    return bytes;
}

std::string without_tips_bytes(const BonusWithoutTipsParams& p)
{
    // Version byte 0, enabled as one byte, then the prize as i32.
    return u8(0) + u8(p.enabled) + i32(p.score_prize);
}

// Every field holds a non-default value, so a round trip shows each one is carried. The generator
// stays null.
PlayParams filled_params()
{
    PlayParams params;
    params.set_play_mode(PlayMode::by_keys);
    params.set_random_filling_percentage(33.5f);
    params.set_not_everpresent_objects_percentage(60.0f);
    // necessary_action() answers a reference, so the action is assigned in place.
    params.necessary_action() = NecessaryAction{"menu/actions/open", "chest"};
    params.set_tasks_list_title_key("menu/tasks_lists/keys");
    *params.bonus_group_params() = BonusGroupParams{true, 3, 2, 40};
    *params.bonus_good_clicks_params() = BonusGoodClicksParams{true, Prizes{{7, 5}, {1, 50}}};
    *params.bonus_without_tips_params() = BonusWithoutTipsParams{true, -6};
    return params;
}

// The stored form of filled_params with a null generator (a null shared pointer is 8 zero bytes).
std::string filled_bytes()
{
    // Only the bonus records are taken from the filled set; the front fields are spelled out
    // below.
    const PlayParams p = filled_params();
    // Layout: version 0, the mode as i32 (4 for by_keys), the two float percentages, 8 zero bytes
    // for the null generator, a zero byte, the action's two strings, the list key, then the group,
    // good-clicks and without-tips records.
    return u8(0) + i32(4) + f32(33.5f) + f32(60.0f) + u32(0) + u32(0) + u8(0) + str("menu/actions/open") +
           str("chest") + str("menu/tasks_lists/keys") + group_bytes(*p.bonus_group_params()) +
           good_clicks_bytes(*p.bonus_good_clicks_params()) + without_tips_bytes(*p.bonus_without_tips_params());
}

// Compares every field except the generator, which the tests check separately.
void expect_same_values(const PlayParams& read, const PlayParams& original)
{
    EXPECT_EQ(read.play_mode(), original.play_mode());
    EXPECT_EQ(read.random_filling_percentage(), original.random_filling_percentage());
    EXPECT_EQ(read.not_everpresent_objects_percentage(), original.not_everpresent_objects_percentage());
    EXPECT_EQ(read.necessary_action(), original.necessary_action());
    EXPECT_EQ(read.tasks_list_title_key(), original.tasks_list_title_key());
    EXPECT_EQ(*read.bonus_group_params(), *original.bonus_group_params());
    EXPECT_EQ(*read.bonus_good_clicks_params(), *original.bonus_good_clicks_params());
    EXPECT_EQ(*read.bonus_without_tips_params(), *original.bonus_without_tips_params());
}

// Writing gives exactly the expected bytes, and reading them back restores every field.
TEST(PlayParamsStream, FieldsTravelInTheirOrder)
{
    Output output;
    filled_params().write(output.out);
    EXPECT_EQ(output.bytes(), filled_bytes());

    Input input(filled_bytes());
    PlayParams read;
    read.read(input.in);
    EXPECT_TRUE(input.in.usable());
    expect_same_values(read, filled_params());
    // 8 zero bytes read back as a null generator.
    EXPECT_EQ(read.necessary_objects(), nullptr);
}

// One generator held by two sets is written once and read back as a single shared object.
TEST(PlayParamsStream, TheGeneratorTravelsAsASharedReference)
{
    auto generator = std::make_shared<NecessaryObjectsTitles>();
    generator->set_titles({"menu/objs/apple", "menu/objs/lamp"});
    generator->set_num(2);
    generator->set_output_group(1);
    PlayParams first = filled_params();
    first.set_necessary_objects(generator);
    // The copy shares the generator pointer.
    PlayParams second = first;
    // The mode is changed so the two written records differ.
    second.set_play_mode(PlayMode::by_title);

    Output output;
    // Both sets go into one stream, so the second reference can point back to the generator
    // written first.
    first.write(output.out);
    second.write(output.out);
    ASSERT_TRUE(output.out.usable());

    Input input(output.bytes());
    PlayParams first_read;
    PlayParams second_read;
    // The reads follow the write order, so the second read resolves the reference to the first.
    first_read.read(input.in);
    second_read.read(input.in);
    ASSERT_TRUE(input.in.usable());
    expect_same_values(first_read, first);
    expect_same_values(second_read, second);
    // One generator written twice is one generator read.
    ASSERT_NE(first_read.necessary_objects(), nullptr);
    EXPECT_EQ(first_read.necessary_objects(), second_read.necessary_objects());
    const auto titles = std::dynamic_pointer_cast<NecessaryObjectsTitles>(first_read.necessary_objects());
    ASSERT_NE(titles, nullptr);
    // The generator's own fields travel with it.
    EXPECT_EQ(titles->titles(), generator->titles());
    EXPECT_EQ(titles->num(), 2);
    EXPECT_EQ(titles->output_group(), 1);
}

// read fills the bonus objects already held rather than making new ones.
TEST(PlayParamsStream, BonusRecordsAreReadIntoTheObjectsAlreadyHeld)
{
    PlayParams params;
    // The copy shares the bonus objects taken before the read.
    const PlayParams copy = params;
    Input input(filled_bytes());
    params.read(input.in);
    ASSERT_TRUE(input.in.usable());
    // The pointers are still the same after reading.
    EXPECT_EQ(copy.bonus_group_params(), params.bonus_group_params());
    // The copy sees the read prizes through the shared object.
    EXPECT_EQ(*copy.bonus_good_clicks_params(), *filled_params().bonus_good_clicks_params());
    EXPECT_EQ(*copy.bonus_without_tips_params(), *filled_params().bonus_without_tips_params());
}

// The map is emptied before reading; entries read before a failure stay.
TEST(PlayParamsStream, PrizeMapIsEmptiedAndKeepsEntriesReadBeforeAFailure)
{
    // Three entries: key 4 with 40, key 2 with 20, key 4 again with 44.
    const std::string entries = u32(4) + i32(40) + u32(2) + i32(20) + u32(4) + i32(44);
    struct Case {
        const char* what;
        std::string bytes;
        bool usable;
        Prizes expected;
    };
    // Cut after 20 bytes: two whole 8-byte entries plus the third entry's key, so the third prize
    // is missing and 4 keeps 40. A count of 0xFFFFFFFF reads all three entries, then fails at the
    // end of the data.
    const Case cases[] = {
        {"a repeated key keeps the later prize", u8(0) + u8(1) + u32(3) + entries, true, {{2, 20}, {4, 44}}},
        {"cut in the third entry", u8(0) + u8(1) + u32(3) + entries.substr(0, 20), false, {{2, 20}, {4, 40}}},
        {"a huge count fails at the end", u8(0) + u8(1) + u32(0xFFFFFFFFu) + entries, false, {{2, 20}, {4, 44}}},
        {"no entries", u8(0) + u8(0) + u32(0), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with {9: 9} to show the map is cleared first.
        BonusGoodClicksParams params{true, Prizes{{9, 9}}};
        Input input(c.bytes);
        // With exceptions off, a failure shows as usable() turning false instead of a throw.
        input.in.exceptions(0);
        params.read(input.in);
        EXPECT_EQ(input.in.usable(), c.usable);
        EXPECT_EQ(params.prizes, c.expected);
    }
}

// Every cut short of the full length fails. With exceptions on, the read throws
// velko::io::Failure.
TEST(PlayParamsStream, TruncatedInputFailsAndKeepsTheFrontFields)
{
    const std::string bytes = filled_bytes();
    // Up to the generator reference, a cut leaves every field as it was.
    const std::size_t front = 1 + 4 + 4 + 4 + 8;
    // Every length below the full record, from 0 up.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        PlayParams params;
        Input input(bytes.substr(0, length));
        input.in.exceptions(0);
        params.read(input.in);
        EXPECT_FALSE(input.in.usable());
        // A cut anywhere in those 21 bytes leaves the mode, the percentage and the action at their
        // defaults.
        if (length < front) {
            EXPECT_EQ(params.play_mode(), PlayMode::by_title);
            EXPECT_FLOAT_EQ(params.not_everpresent_objects_percentage(), 100.0f);
            EXPECT_EQ(params.necessary_action(), NecessaryAction{});
        }

        // The same cut, read with the stream's default exceptions.
        Input throwing(bytes.substr(0, length));
        PlayParams other;
        EXPECT_THROW(other.read(throwing.in), velko::io::Failure);
    }
}

// ---- Choosing the set of a new game ------------------------------------------------------------

std::vector<PlayParams> sets(std::initializer_list<std::pair<PlayMode, const char*>> modes)
{
    std::vector<PlayParams> made;
    for (const auto& [mode, title] : modes) {
        PlayParams params;
        params.set_play_mode(mode);
        params.set_tasks_list_title_key(title);
        made.push_back(params);
    }
    return made;
}

// With a preferred mode, the first set of that mode is taken and no random number is consumed.
TEST(ChoosePlayParams, PreferredModeTakesTheFirstOfItsSetsWithoutDrawing)
{
    const auto choices = sets({{PlayMode::by_title, "a"}, {PlayMode::by_keys, "b"}, {PlayMode::by_keys, "c"}});
    platform::crt_srand(5);
    // Two sets have by_keys; the first, at index 1, wins.
    const PlayParams& chosen = choose_play_params(choices, "by_keys");
    EXPECT_EQ(&chosen, &choices[1]);
    // No number was drawn: the next draw is the seed's first.
    platform::CrtRandom reference(5);
    // The next CRT draw equals the first draw after seeding with 5, so choose_play_params drew
    // nothing.
    EXPECT_EQ(platform::crt_rand(), reference.next());
}

// With an empty preferred text, or one no set has, the index is the first draw modulo the number
// of sets.
TEST(ChoosePlayParams, DrawsAmongAllWhenNoSetHasThePreferredMode)
{
    const auto choices = sets({{PlayMode::by_title, "a"}, {PlayMode::by_title, "b"}, {PlayMode::by_title, "c"}});
    for (const std::string preferred : {"", "by_keys"}) {
        for (std::uint32_t seed : {1u, 2u, 7u, 12345u}) {
            SCOPED_TRACE(preferred + " seed " + std::to_string(seed));
            platform::crt_srand(seed);
            const PlayParams& chosen = choose_play_params(choices, preferred);
            platform::CrtRandom reference(seed);
            // The reference gives the same sequence as crt_rand after the same seed.
            EXPECT_EQ(&chosen, &choices[static_cast<std::size_t>(reference.next()) % 3]);
        }
    }
    // Seed 1 draws 41 first: index 2.
    platform::crt_srand(1);
    // 41 % 3 is 2, the third set, whose key is "c".
    EXPECT_EQ(choose_play_params(choices, "").tasks_list_title_key(), "c");
}

// An empty list raises its own message, and a wrong preferred text raises first.
TEST(ChoosePlayParams, NoSetsOrAWrongPreferredModeRaise)
{
    const std::vector<PlayParams> none;
    const auto some = sets({{PlayMode::by_title, "a"}});
    const std::string empty_error = "LevelMarking::m_play_params.empty()";
    // With no sets, an empty preferred text gives the empty-list error.
    EXPECT_EQ(error_text<std::runtime_error>([&] { choose_play_params(none, ""); }), empty_error);
    // A valid mode name with no sets also gives the empty-list error.
    EXPECT_EQ(error_text<std::runtime_error>([&] { choose_play_params(none, "by_title"); }), empty_error);
    EXPECT_EQ(error_text<std::runtime_error>([&] { choose_play_params(some, "title"); }), "Wrong play_mode: title");
    // The text is converted before the list is checked: no sets with "title" still gives the
    // play-mode error.
    EXPECT_EQ(error_text<std::runtime_error>([&] { choose_play_params(none, "title"); }), "Wrong play_mode: title");
}

} } // namespace
