// Reading a level description file: play parameters, windows, planes, dynamic objects with their
// states, music and ambience paths, prize and default results; and the first window's size alone.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Encoding.h"
#include "logic/LevelFixture.h"
#include "logic/level/LevelMarking.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using namespace level_files;
using Call = test_world::TestGameCreator::ReaderCall;

// Fixture for reading level descriptions. Each test goes through LevelFileTest's level writing,
// game and log capture; read only adds a helper that loads one description into an otherwise empty
// marking.
class LevelDescriptionTest : public LevelFileTest {
protected:
    // Reads the description into a fresh marking.
    LevelMarking read(const std::string& name, const std::string& text)
    {
        LevelMarking marking;
        // write_level returns the path without an extension, and load_level_xml is given the file
        // name itself, so ".xml" is appended here as in every direct call below.
        marking.load_level_xml(game(), write_level(name, text) + ".xml");
        return marking;
    }
};

// Each case gives its play-parameter elements distinct random filling percentages. This list, in
// the marking's order, therefore shows which elements were read and in which order.
std::vector<float> percentages(const LevelMarking& marking)
{
    std::vector<float> found;
    // The list is walked in the marking's own order, so appending and reading order both show in
    // the result.
    for (const PlayParams& params : marking.play_params())
        found.push_back(params.random_filling_percentage());
    return found;
}

// Description ids in list order. Since a copy is made per window, the sequence shows both how many
// copies exist and how they are grouped.
std::vector<std::string> ids(const DynObjDescs& descs)
{
    std::vector<std::string> found;
    for (const DynObjDesc& desc : descs)
        found.push_back(desc.id);
    return found;
}

// ---- Play parameters ---------------------------------------------------------------------------

TEST_F(LevelDescriptionTest, PlayParametersAreReadUpToTheFirstGapOfTheNumberedFamily)
{
    // One reading case. The elements text is put before a single window, and expected is compared
    // whole, so a missing or extra set fails the case.
    struct Case {
        const char* what;
        std::string elements;
        std::vector<float> expected;  // the elements' percentages, in reading order
    };
    // Traces: "unnumbered and 1 without 0" gives {10}, because play_params is read and then
    // play_params0 is absent, which ends the numbered family before play_params1. "0 and 2 without
    // 1" stops after play_params0 and gives {0}.
    const Case cases[] = {
        {"unnumbered only", play_params_xml("play_params", 10), {10}},
        {"numbered 0 to 3",
         play_params_xml("play_params0", 0) + play_params_xml("play_params1", 1) + play_params_xml("play_params2", 2) +
             play_params_xml("play_params3", 3),
         {0, 1, 2, 3}},
        {"unnumbered before 0 and 1", play_params_xml("play_params", 10) + play_params_xml("play_params0", 0) +
                                          play_params_xml("play_params1", 1),
         {10, 0, 1}},
        {"unnumbered and 1 without 0", play_params_xml("play_params", 10) + play_params_xml("play_params1", 1), {10}},
        {"0 and 2 without 1", play_params_xml("play_params0", 0) + play_params_xml("play_params2", 2), {0}},
        // An element without a play mode holds no play parameters.
        {"no play mode", "<play_params random_filling_percentage=\"5\"/>" + play_params_xml("play_params0", 0), {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a window0, so the only thing that differs between cases is the
        // play-parameter elements.
        const LevelMarking marking = read("level", level_xml(c.elements + window_xml(0, "0;0", "10;10")));
        EXPECT_EQ(percentages(marking), c.expected);
    }
    // Every case has at least one readable set, so none logs the empty-list expectation.
    EXPECT_EQ(expectations(), "");
}

TEST_F(LevelDescriptionTest, NoPlayParametersIsLoggedAndLeavesAnEmptyList)
{
    // The level holds a window and no play-parameter element at all.
    const LevelMarking marking = read("level", level_xml(window_xml(0, "0;0", "10;10")));
    EXPECT_TRUE(marking.play_params().empty());
    // An empty list is reported through the expectation log rather than an exception. The window
    // count that follows shows that reading went on past it.
    EXPECT_EQ(expectations(), "EXPECT: !m_play_params.empty()\n");
    EXPECT_EQ(marking.windows().size(), 1u);
}

TEST_F(LevelDescriptionTest, PlayParametersAreAppendedToThoseReadBefore)
{
    // One marking is reused for both loads, so the second load sees what the first left behind.
    LevelMarking marking;
    marking.load_level_xml(game(), write_level("one", level_xml(play_params_xml("play_params", 1))) + ".xml");
    marking.load_level_xml(game(), write_level("two", level_xml(play_params_xml("play_params", 2))) + ".xml");
    // The second load adds its set after the first instead of replacing the list, giving {1, 2}.
    EXPECT_EQ(percentages(marking), (std::vector<float>{1, 2}));
}

TEST_F(LevelDescriptionTest, AWrongPlayModeEndsTheReadingAndStaysAppended)
{
    // The only play-parameter element has an unknown mode and is followed by a valid window.
    const std::string path =
        write_level("level", level_xml("<play_params play_mode=\"by_guess\"/>" + window_xml(0, "0;0", "10;10"))) +
        ".xml";
    LevelMarking marking;
    // error_text runs the load and returns the message of the caught std::exception, here naming
    // the bad mode.
    EXPECT_EQ(test_support::error_text<std::exception>([&] { marking.load_level_xml(game(), path); }),
              "Wrong play_mode: by_guess");
    // The set whose mode failed is already in the list when the exception leaves, so it stays
    // there.
    EXPECT_EQ(marking.play_params().size(), 1u);
    // No window is read, because the exception ends the load before the windows.
    EXPECT_TRUE(marking.windows().empty());
}

// ---- Windows and planes ------------------------------------------------------------------------

TEST_F(LevelDescriptionTest, WindowsAndPlanesInFileOrderUpToTheFirstIncompleteOne)
{
    // window2 has no dimensions and plane2 has only a position, so each family stops there:
    // window3 and plane3 are complete but never read. Window 1 shows that a leading space, a "+"
    // sign and a space after ";" are all accepted.
    const LevelMarking marking = read(
        "level", level_xml(simple_body() + window_xml(1, " 10;-20", "+300; 200") + "<window2 position=\"5;5\"/>" +
                           window_xml(3, "1;1", "1;1") + plane_xml(1, "1400") + "<plane2 position=\"1;1\"/>" +
                           plane_xml(3, "1;1")));
    using Rect = LevelMarking::WindowRect;
    // simple_body supplies window0 at (0, 0) sized 1024 by 768. Window 1 reads as (10, -20) with
    // size 300 by 200.
    EXPECT_EQ(marking.windows(), (std::vector<Rect>{Rect(0, 0, 1024, 768), Rect(10, -20, 300, 200)}));
    // A pair without ";" has 0 for its second number.
    EXPECT_EQ(marking.planes(), (std::vector<IntSize>{{1024, 768}, {1400, 0}}));
}

// load_level_window reads only window0's size from a file. On any failure it returns {0, 0} and
// logs "Could not load window size" instead of throwing.
TEST_F(LevelDescriptionTest, FirstWindowSizeAlone)
{
    // logged tells whether the case must leave the window-size line in the log.
    struct Case {
        const char* what;
        std::string body;
        IntSize expected;
        bool logged;
    };
    // "no position" gives {0, 0} even though its dimensions are present, so both attributes are
    // required. "window 1 only" fails because only window0 is looked at.
    const Case cases[] = {
        {"position and dimensions", window_xml(0, "100;50", "1024;768"), {1024, 768}, false},
        {"later windows not read", window_xml(0, "0;0", "800;600") + window_xml(1, "0;0", "1;1"), {800, 600}, false},
        {"dimensions without ';'", window_xml(0, "0;0", "640"), {640, 0}, false},
        {"no position", "<window0 dimensions=\"1024;768\"/>", {0, 0}, true},
        {"no dimensions", "<window0 position=\"0;0\"/>", {0, 0}, true},
        {"window 1 only", window_xml(1, "0;0", "1024;768"), {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is reset per case, so expectations() holds only that case's lines.
        velko::detail::reset_logging_for_tests();
        const std::string path = write_level("window", level_xml(c.body)) + ".xml";
        EXPECT_EQ(load_level_window(path), c.expected);
        EXPECT_EQ(expectations(), c.logged ? "EXPECT: Could not load window size\n" : "");
    }
    velko::detail::reset_logging_for_tests();
    // A missing file takes the same path as a bad window: a zero size and the same log line, with
    // no exception.
    EXPECT_EQ(load_level_window(work_path("levels/missing.xml")), (IntSize{0, 0}));
    EXPECT_EQ(expectations(), "EXPECT: Could not load window size\n");
}

// ---- Dynamic objects ---------------------------------------------------------------------------

TEST_F(LevelDescriptionTest, EveryWindowGetsItsOwnCopyOfEveryDynamicObject)
{
    // Two windows, elements dyn_obj0 to dyn_obj2 and then dyn_obj4. dyn_obj3 is absent, so
    // after_gap is never read.
    const std::string body =
        simple_body() + window_xml(1, "1024;0", "1024;768") +
        dyn_obj_xml(0, "door", state_xml(0, "door.png", 0, "1;2", 0)) +
        dyn_obj_xml(1, "chest", state_xml(0, "chest.png", 0, "3;4", 1) + state_xml(1, "chest_open.png", 0, "3;4", 2)) +
        dyn_obj_xml(2, "lamp", state_xml(0, "lamp.png", 0, "5;6", 3)) +
        dyn_obj_xml(4, "after_gap", state_xml(0, "x.png", 0, "0;0", 4));
    // The stub answers each data request with "data@" plus the node asked for. Each description's
    // name therefore records which element it came from.
    creator().set_dyn_obj_data_answer([](const std::string&, const std::string& node) { return "data@" + node; });
    const std::string path = write_level("level", level_xml(body));
    LevelMarking marking;
    marking.load_level_xml(game(), path + ".xml");

    const DynObjDescs& descs = marking.dyn_objs_xml();
    // All objects for window 0 come first, then all for window 1, each group in element order.
    ASSERT_EQ(ids(descs), (std::vector<std::string>{"door", "chest", "lamp", "door", "chest", "lamp"}));
    for (std::size_t i = 0; i < descs.size(); ++i) {
        SCOPED_TRACE(i);
        // i % 3 maps a copy back to its element: copies 0 and 3 both come from dyn_obj0.
        EXPECT_EQ(descs[i].name, "data@level/dyn_obj" + std::to_string(i % 3));
        for (const DynObjState& state : descs[i].states)
            EXPECT_EQ(state.position.window(), i < 3 ? 0 : 1);
    }
    EXPECT_EQ(descs[1].states.size(), 2u);
    // Every state has a level of its own; equal levels keep the description order.
    std::vector<std::int32_t> levels;
    for (const DynObjDesc& desc : descs)
        for (const DynObjState& state : desc.states)
            levels.push_back(state.position.level());
    // The states' given levels are door 0, chest 1 and 2, lamp 3, in both windows. Sorted over all
    // eight, ties in list order: level 0 gives window-0 door 0 and window-1 door 1; level 1 gives
    // the chests' first states 2 and 3; level 2 their second states 4 and 5; the lamps get 6 and
    // 7. Read back in list order this is {0, 2, 4, 6, 1, 3, 5, 7}.
    EXPECT_EQ(levels, (std::vector<std::int32_t>{0, 2, 4, 6, 1, 3, 5, 7}));
    // Otherwise the second window's copies differ only in the window.
    for (std::size_t i = 0; i < 3; ++i) {
        // A window-0 copy is moved to window 1 and given that copy's renumbered levels. Equality
        // then proves that no other field differs.
        DynObjDesc moved = descs[i];
        for (std::size_t j = 0; j < moved.states.size(); ++j) {
            moved.states[j].position.set_window(1);
            moved.states[j].position.set_level(descs[i + 3].states.at(j).position.level());
        }
        EXPECT_EQ(descs[i + 3], moved) << i;
    }

    // The objects data reader is asked for each element once per window, the presentation reader
    // once per state, for the data the element named.
    const std::string file = path + ".xml";
    // The data reader is called with an empty first argument, the file and the element path. The
    // presentation reader gets the data name the stub returned, the file and the state's
    // presentation path.
    std::vector<Call> expected_data_calls;
    std::vector<Call> expected_presentation_calls;
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < 3; ++i) {
            const std::string element = "level/dyn_obj" + std::to_string(i);
            expected_data_calls.push_back({"", file, element});
            // Only the chest (i == 1) has two states, so it alone adds two presentation calls per
            // window.
            for (int j = 0; j < (i == 1 ? 2 : 1); ++j)
                expected_presentation_calls.push_back(
                    {"data@" + element, file, element + "/state" + std::to_string(j) + "/presentation"});
        }
    }
    EXPECT_EQ(creator().dyn_obj_data_calls(), expected_data_calls);
    EXPECT_EQ(creator().presentation_calls(), expected_presentation_calls);
    // Image parameters are asked once per state file in state order, and the whole sequence
    // repeats for the second window.
    const std::vector<std::string> one_pass = {"door.png", "chest.png", "chest_open.png", "lamp.png"};
    std::vector<std::string> both_passes = one_pass;
    both_passes.insert(both_passes.end(), one_pass.begin(), one_pass.end());
    EXPECT_EQ(creator().image_params_calls(), both_passes);
}

TEST_F(LevelDescriptionTest, ALevelWithoutWindowsHasNoDynamicObjects)
{
    // The level has play parameters and one object but no window element.
    const LevelMarking marking =
        read("level", level_xml(play_params_xml("play_params", 1) + dyn_obj_xml(0, "door", state_xml(0, "d.png", 0,
                                                                                                      "0;0", 0))));
    // Copies are made per window, so with no window there are no descriptions at all.
    EXPECT_TRUE(marking.dyn_objs_xml().empty());
    // With no window the data reader is not even asked for the element.
    EXPECT_TRUE(creator().dyn_obj_data_calls().empty());
}

TEST_F(LevelDescriptionTest, StateFieldsAndTheImageParamsInTheFirstDrawingRecord)
{
    // The stub's answer for door_open.png supplies the size 64 by 32 and the pivot (0.25, 0.75)
    // checked in drawing record 0 below.
    creator().set_image_params("door_open.png", ImageParams{64, 32, 0.25f, 0.75f});
    // Two position points at times 0 and 2 and one alpha point at time 1. The expected Movement
    // below mirrors them one for one.
    const std::string movement = "<movement><positions><point0 time=\"0\" value=\"0;0\"/>"
                                 "<point1 time=\"2\" value=\"100;0\"/></positions>"
                                 "<alphas><point0 time=\"1\" value=\"0.5\"/></alphas></movement>";
    // plane_xml adds plane 1, so the open state's plane index 1 refers to an existing plane.
    const LevelMarking marking = read(
        "level", level_xml(simple_body() + plane_xml(1, "1400;768") +
                           dyn_obj_xml(0, "door", state_xml(0, "door.png", 0, "1;2", 0) +
                                                      state_xml(1, "door_open.png", 1, "-15;7.9", 1,
                                                                " separate_window=\"true\"", movement))));
    ASSERT_EQ(marking.dyn_objs_xml().size(), 1u);
    const DynObjDesc& desc = marking.dyn_objs_xml()[0];
    ASSERT_EQ(desc.states.size(), 2u);

    const DynObjState& closed = desc.states[0];
    EXPECT_EQ(closed.file_name, "door.png");
    // The closed state has no separate_window attribute and no movement, so it reads as false with
    // an empty movement.
    EXPECT_FALSE(closed.separate_window);
    EXPECT_TRUE(closed.movement.is_empty());

    const DynObjState& open = desc.states[1];
    EXPECT_EQ(open.file_name, "door_open.png");
    EXPECT_TRUE(open.separate_window);
    // The state's position takes window 0 because the level has only the window from simple_body.
    EXPECT_EQ(open.position.window(), 0);
    EXPECT_EQ(open.position.plane(), 1);
    // Integers of the pair: the fraction is not read.
    EXPECT_EQ(open.position.pos(), (velko::math::Vector2{-15, 7}));
    // The given levels 0 and 1 are already distinct and ordered, so renumbering leaves 1.
    EXPECT_EQ(open.position.level(), 1);
    EXPECT_TRUE(open.position.visible());
    EXPECT_EQ(open.position.draw_params(0).size, (velko::math::Vector2{64, 32}));
    EXPECT_EQ(open.position.draw_params(0).pivot, (velko::math::Vector2{0.25f, 0.75f}));
    // Only drawing record 0 takes the image parameters; record 1 stays default-constructed.
    EXPECT_EQ(open.position.draw_params(1), ObjDrawingParams());

    Movement expected;
    expected.positions = {{0.0f, {0, 0}}, {2.0f, {100, 0}}};
    expected.alphas = {{1.0f, 0.5f}};
    EXPECT_EQ(open.movement, expected);
}

TEST_F(LevelDescriptionTest, AStateLackingARequiredAttributeEndsTheStates)
{
    struct Case {
        const char* what;
        std::string state0;
    };
    // Each case leaves one attribute out of state0 and is followed by a complete state1.
    const Case cases[] = {
        {"no file name", "<state0 plane_index=\"0\" position=\"1;1\" level=\"0\"><presentation/></state0>"},
        {"no plane", "<state0 position=\"1;1\" level=\"0\"><presentation file_name=\"a.png\"/></state0>"},
        {"no position", "<state0 plane_index=\"0\" level=\"0\"><presentation file_name=\"a.png\"/></state0>"},
        {"no level", "<state0 plane_index=\"0\" position=\"1;1\"><presentation file_name=\"a.png\"/></state0>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // state1 is complete in every case but still does not appear, because a bad state0 ends
        // the reading of states.
        const LevelMarking marking = read(
            "level", level_xml(simple_body() + dyn_obj_xml(0, "door", c.state0 + state_xml(1, "b.png", 0, "0;0", 0))));
        ASSERT_EQ(marking.dyn_objs_xml().size(), 1u);
        // The object itself is kept with its id even though it ends with no states.
        EXPECT_EQ(marking.dyn_objs_xml()[0].id, "door");
        EXPECT_TRUE(marking.dyn_objs_xml()[0].states.empty());
    }
}

TEST_F(LevelDescriptionTest, LockKeyAndMiniGame)
{
    struct Case {
        const char* what;
        std::string attributes;
        std::string inner;
        bool locked;
        std::string key_name;
        std::string mini_game_type;
        std::string mini_game_id;
    };
    // locked="0" reads as false, so numeric booleans are accepted. The mini-game fields are filled
    // only when both type and id are given; either one alone leaves both empty.
    const Case cases[] = {
        {"nothing", "", "", false, "", "", ""},
        {"locked with a key", " locked=\"true\" key_name=\"gold_key\"", "", true, "gold_key", "", ""},
        {"not locked", " locked=\"0\"", "", false, "", "", ""},
        {"mini-game", "", "<mini_game type=\"puzzle\" id=\"p1\"/>", false, "", "puzzle", "p1"},
        {"mini-game type alone", "", "<mini_game type=\"puzzle\"/>", false, "", "", ""},
        {"mini-game id alone", "", "<mini_game id=\"p1\"/>", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // attributes go on the dyn_obj element itself and inner inside it, beside the single
        // state.
        const LevelMarking marking = read(
            "level", level_xml(simple_body() +
                               dyn_obj_xml(0, "door", state_xml(0, "d.png", 0, "0;0", 0), c.attributes, c.inner)));
        ASSERT_EQ(marking.dyn_objs_xml().size(), 1u);
        const DynObjDesc& desc = marking.dyn_objs_xml()[0];
        EXPECT_EQ(desc.locked, c.locked);
        EXPECT_EQ(desc.key_name, c.key_name);
        EXPECT_EQ(desc.mini_game_type, c.mini_game_type);
        EXPECT_EQ(desc.mini_game_id, c.mini_game_id);
    }
}

TEST_F(LevelDescriptionTest, StateLevelsAreRenumberedInLevelOrderKeepingTies)
{
    // Two objects are given, so renumbering ranks the states of both together rather than each
    // object's own.
    const LevelMarking marking = read(
        "level", level_xml(simple_body() +
                           dyn_obj_xml(0, "door", state_xml(0, "a.png", 0, "0;0", 5) + state_xml(1, "b.png", 0, "0;0", 5) +
                                                      state_xml(2, "c.png", 0, "0;0", 2)) +
                           dyn_obj_xml(1, "chest", state_xml(0, "d.png", 0, "0;0", 2) +
                                                       state_xml(1, "e.png", 0, "0;0", -1))));
    std::vector<std::int32_t> levels;
    for (const DynObjDesc& desc : marking.dyn_objs_xml())
        for (const DynObjState& state : desc.states)
            levels.push_back(state.position.level());
    // Levels 5, 5, 2 | 2, -1: -1 first, then the 2s in description order, then the 5s.
    EXPECT_EQ(levels, (std::vector<std::int32_t>{3, 4, 1, 2, 0}));
}

TEST_F(LevelDescriptionTest, AValueThatIsNoNumberIsTheTreesErrorNamingKeyAndFile)
{
    const std::string state_end = "<presentation file_name=\"a.png\"/>";
    struct Case {
        const char* what;
        std::string body;
        std::string key;
        std::string conversion;
    };
    // Each case puts one non-numeric value where a number or bool is read. The expected message
    // names the attribute's path, the file, and the conversion's own text.
    const Case cases[] = {
        {"plane index",
         dyn_obj_xml(0, "door", "<state0 plane_index=\"front\" position=\"0;0\" level=\"0\">" + state_end +
                                    "</state0>"),
         "level/dyn_obj0/state0/@plane_index", "Cannot convert value to Int"},
        {"level",
         dyn_obj_xml(0, "door", "<state0 plane_index=\"0\" position=\"0;0\" level=\"top\">" + state_end +
                                    "</state0>"),
         "level/dyn_obj0/state0/@level", "Cannot convert value to Int"},
        {"locked", dyn_obj_xml(0, "door", state_xml(0, "a.png", 0, "0;0", 0), " locked=\"perhaps\""),
         "level/dyn_obj0/@locked", "Cannot convert value to bool"},
        {"separate window",
         dyn_obj_xml(0, "door", state_xml(0, "a.png", 0, "0;0", 0, " separate_window=\"perhaps\"")),
         "level/dyn_obj0/state0/@separate_window", "Cannot convert value to bool"},
        // The movement's reader does not know the file: its error is named here.
        {"movement time",
         dyn_obj_xml(0, "door", state_xml(0, "a.png", 0, "0;0", 0, "",
                                          "<movement><positions><point0 time=\"soon\" value=\"1;1\"/>"
                                          "</positions></movement>")),
         "level/dyn_obj0/state0/movement", "Cannot convert value to float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // simple_body makes the rest of each level valid, so the bad value is the only error.
        const std::string path = write_level("level", level_xml(simple_body() + c.body)) + ".xml";
        LevelMarking marking;
        const std::string text =
            test_support::error_text<std::runtime_error>([&] { marking.load_level_xml(game(), path); });
        // The format is "Wrong value of <key> in <path>: <conversion text>"; the path includes
        // ".xml".
        EXPECT_EQ(text, "Wrong value of " + c.key + " in " + path + ": " + c.conversion);
    }
    // The prize is an attribute of the root level element, so the same error names level/@prize.
    const std::string path = write_level("level", level_xml(simple_body(), " prize=\"much\"")) + ".xml";
    LevelMarking marking;
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { marking.load_level_xml(game(), path); }),
              "Wrong value of level/@prize in " + path + ": Cannot convert value to Int");
}

// ---- Paths, prize, results ---------------------------------------------------------------------

TEST_F(LevelDescriptionTest, MusicAndAmbienceFollowTheBaseNameWhateverTheSeparators)
{
    // The file is written under levels/data/levels, and load is given that path without its
    // extension.
    write_text(work_path("levels/data/levels/forest.xml"), level_xml(simple_body()));
    LevelMarking marking;
    // The file layer takes either separator; the base name follows the last of both.
    marking.load(game(), work_path("levels/data") + "\\levels/forest", false);
    // Music and ambience are built from fixed folders and the base name "forest" taken after the
    // last separator.
    EXPECT_EQ(marking.music(), "data/music/forest.txt");
    EXPECT_EQ(marking.ambience(), "data/sound/game/amb/forest.xml");

    write_text(work_path("levels/data/levels/cave.xml"), level_xml(simple_body()));
    // Here the backslash is the last separator, and "cave" is still found.
    marking.load(game(), work_path("levels/data/levels") + "\\cave", false);
    EXPECT_EQ(marking.music(), "data/music/cave.txt");
}

TEST_F(LevelDescriptionTest, PrizeAndDefaultResults)
{
    // level_xml's second argument adds attributes to the root element and its third replaces the
    // results element.
    const LevelMarking marking =
        read("level", level_xml(simple_body(), " prize=\"250\"",
                                "<results-default result_default=\"-3\" result_default_delta=\"4\"/>"));
    EXPECT_EQ(marking.prize(), 250);
    EXPECT_EQ(marking.result_default(), -3);
    EXPECT_EQ(marking.result_default_delta(), 4);
    EXPECT_EQ(expectations(), "");
}

TEST_F(LevelDescriptionTest, MissingPrizeAndResultsAreLoggedAndReadAsZero)
{
    LevelMarking marking;
    // The first load keeps level_xml's default root attributes and results element, which give a
    // prize of 100.
    marking.load_level_xml(game(), write_level("full", level_xml(simple_body())) + ".xml");
    ASSERT_EQ(marking.prize(), 100);
    // Passing empty strings drops both the prize attribute and the results element.
    marking.load_level_xml(game(), write_level("bare", level_xml(simple_body(), "", "")) + ".xml");
    // Reloading into the same marking overwrites the prize with 0 instead of keeping 100.
    EXPECT_EQ(marking.prize(), 0);
    EXPECT_EQ(marking.result_default(), 0);
    EXPECT_EQ(marking.result_default_delta(), 0);
    // Each missing value is logged once, in the order prize, result_default, result_default_delta.
    EXPECT_EQ(expectations(), "EXPECT: level_reader.exists(\"level/@prize\")\n"
                              "EXPECT: level_reader.exists(\"level/results-default/@result_default\")\n"
                              "EXPECT: level_reader.exists(\"level/results-default/@result_default_delta\")\n");
}

TEST_F(LevelDescriptionTest, AFileThatCannotBeOpenedNamesItsPath)
{
    const std::string path = work_path("levels/nowhere.xml");
    LevelMarking marking;
    // An unopenable file throws std::runtime_error with "Could not open: " and the path exactly as
    // given.
    EXPECT_EQ(test_support::error_text<std::runtime_error>([&] { marking.load_level_xml(game(), path); }),
              "Could not open: " + path);
}

} } // namespace
