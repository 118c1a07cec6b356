/*
 * Tests the catalogue's object records: PresentationData read from XML with its defaults, bounds
 * and image-name checks; static, animated, dynamic and compound object records; their key lookup
 * through an ObjsDataManager; saving to an XML node document; and the binary stream of animated
 * state lists. RecordsTest writes each XML body into a windows-1251 file under an objs root in its
 * work folder and loads it into an XmlTree. Records are then loaded by paths such as obj0/p, and
 * errors naming those paths are checked against the text of the fresh log each test gets. The
 * stream tests write to and read from one in-memory buffer.
 */
#include "logic/catalogue/ObjData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/FileBuf.h"
#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "base/XmlNodeReader.h"
#include "logic/catalogue/AnimatedObjData.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/StaticObjData.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;
using velko::MemBuf;
using velko::XmlTree;

// Each test reads small XML files from its own folder and sees a log of its own.
class RecordsTest : public test_support::FreshLogTest {
protected:
    // work_path, write_file and log_text used below all come from this base.
    RecordsTest() : FreshLogTest("records") {}

    // The objs root is the document element, so load paths start at the object element, e.g.
    // obj0/p. A failed load is recorded as a test failure, yet the tree is still returned.
    XmlTree tree_of(const std::string& body)
    {
        const std::string path = work_path("data.xml");
        write_file(path, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<objs>\n" + body + "\n</objs>\n");
        XmlTree tree;
        EXPECT_TRUE(tree.load(path.c_str()));
        return tree;
    }

    // How often the text occurs in the log so far.
    int log_count(const std::string& text)
    {
        const std::string log = log_text();
        int count = 0;
        // Searching again from at + 1 also counts overlapping matches: aa in aaa counts 2.
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
};

// A state with a presentation and nothing else.
AnimatedObjData::State state_of(const std::string& presentation)
{
    // Every other field keeps its default, so comparing a loaded state with this one also checks
    // that nothing else was read.
    AnimatedObjData::State state;
    state.presentation = presentation;
    return state;
}

// ---- Presentations ------------------------------------------------------------------------

// The presentation has a light source of these values, field by field.
void expect_light_source(const PresentationData& p, const PresentationData::LightSource& expected)
{
    // The ASSERT returns from this helper before a null light source is dereferenced.
    ASSERT_NE(p.light_source, nullptr);
    EXPECT_EQ(p.light_source->fire_presentation, expected.fire_presentation);
    EXPECT_EQ(p.light_source->fire_point, expected.fire_point);
    EXPECT_EQ(p.light_source->lighting_image, expected.lighting_image);
    EXPECT_EQ(p.light_source->turn_on_obj_key, expected.turn_on_obj_key);
    EXPECT_EQ(p.light_source->turn_off_available, expected.turn_off_available);
}

// One row of the parameterised test. The element is put inside obj0 and loaded from obj0/p, and
// load must return loaded. check runs whatever load returned. When logged is set, it must appear
// in the log exactly once.
struct PresentationCase {
    const char* name;
    const char* element;  // the whole <p> element
    bool loaded;
    std::function<void(const PresentationData&)> check;
    const char* logged;  // a text the log must hold; null for none of the error lines checked
};

const PresentationCase presentation_cases[] = {
    {"OnlyAFileName", R"(<p file_name="cup.png"/>)", true,
     [](const PresentationData& p) {
         // The baseline of defaults: takeable, one row, out_usual, no light source, no keys, zero
         // vectors and times.
         EXPECT_EQ(p.file_name, "cup.png");
         EXPECT_EQ(p.title_key, "");
         EXPECT_TRUE(p.takeable);
         EXPECT_FALSE(p.take_by_box);
         EXPECT_EQ(p.num_rows, 1u);
         EXPECT_EQ(p.out_type, PresentationData::out_usual);
         EXPECT_EQ(p.light_source, nullptr);
         EXPECT_TRUE(p.keys.empty());
         EXPECT_EQ(p.junction_point, (velko::math::Vector2{0, 0}));
         EXPECT_FALSE(p.additive);
         EXPECT_EQ(p.tip_progress, 0.0f);
         EXPECT_EQ(p.play_time, 0.0f);
         EXPECT_EQ(p.edit_rect, PresentationData::EditRect{});
     },
     nullptr},
    {"EveryPlainAttribute",
     R"(<p file_name="lamp.png" title_key="obj/lamp" takeable="false" take_by_box="true" junction_point="12;-5"
         num_rows="4" additive="1" tip_progress="true" play_time="2.5" lighting_center="3;4" key0="b" key1="a"/>)",
     true,
     [](const PresentationData& p) {
         // additive accepts 1 and tip_progress accepts true, read as 1.0, so both spellings work.
         // key0 and key1 give a set ordered a, b. In the next row key3 is skipped because key2 is
         // missing, and a light_source element with a single attribute is enough to create the
         // light source.
         EXPECT_EQ(p.title_key, "obj/lamp");
         EXPECT_FALSE(p.takeable);
         EXPECT_TRUE(p.take_by_box);
         EXPECT_EQ(p.junction_point, (velko::math::Vector2{12, -5}));
         EXPECT_EQ(p.num_rows, 4u);
         EXPECT_TRUE(p.additive);
         EXPECT_EQ(p.tip_progress, 1.0f);
         EXPECT_EQ(p.play_time, 2.5f);
         EXPECT_EQ(p.lighting_center, (velko::math::Vector2{3, 4}));
         EXPECT_TRUE(p.keys == (KeysSet{"a", "b"}));
     },
     nullptr},
    {"KeysStopAtTheFirstGap", R"(<p file_name="k.png" key0="x" key1="y" key3="z"/>)", true,
     [](const PresentationData& p) { EXPECT_TRUE(p.keys == (KeysSet{"x", "y"})); }, nullptr},
    {"LightSourceFromOneAttribute", R"(<p file_name="l.png"><light_source turn_off_available="true"/></p>)", true,
     [](const PresentationData& p) { expect_light_source(p, {"", {0, 0}, "", "", true}); },
     nullptr},
    {"FullLightSource",
     R"(<p file_name="l.png"><light_source fire_presentation="fire.png" fire_point="7;8" lighting_image="glow.png"
         turn_on_obj_key="match"/></p>)",
     true,
     [](const PresentationData& p) { expect_light_source(p, {"fire.png", {7, 8}, "glow.png", "match", false}); },
     nullptr},
    {"CyclicWithoutItsData", R"(<p file_name="c.png" out_type="cyclic"/>)", true,
     [](const PresentationData& p) {
         // Without cyclic_out_data, cycle_time and output_size stay zero.
         EXPECT_EQ(p.out_type, PresentationData::out_cyclic);
         EXPECT_EQ(p.cycle_time, 0.0f);
         EXPECT_EQ(p.output_size, PresentationData::IntPair{});
     },
     nullptr},
    {"CyclicWithItsData", R"(<p file_name="c.png" out_type="cyclic"><cyclic_out_data cycle_time="1.5" output_size="64;32"/></p>)",
     true,
     [](const PresentationData& p) {
         EXPECT_EQ(p.cycle_time, 1.5f);
         EXPECT_EQ(p.output_size, (PresentationData::IntPair{64, 32}));
     },
     nullptr},
    {"Rain",
     R"(<p file_name="r.png" out_type="rain"><rain_data drop_image_path="drop.png" drop_landing_image_path="splash.png"
         speed_interval="1.5;2.25" angle_interval="-0.5;0.5" num_per_sec="30" acceleration="9.5"
         drop_landing_animation_time="0.25" drop_landing_animation_center="3;-4"/></p>)",
     true,
     [](const PresentationData& p) {
         // Every rain field comes from rain_data, intervals and the landing centre as two numbers
         // split by a semicolon.
         EXPECT_EQ(p.out_type, PresentationData::out_rain);
         EXPECT_EQ(p.rain.drop_image_path, "drop.png");
         EXPECT_EQ(p.rain.drop_landing_image_path, "splash.png");
         EXPECT_EQ(p.rain.speed_interval, (PresentationData::FloatRange{1.5f, 2.25f}));
         EXPECT_EQ(p.rain.angle_interval, (PresentationData::FloatRange{-0.5f, 0.5f}));
         EXPECT_EQ(p.rain.num_per_sec, 30.0f);
         EXPECT_EQ(p.rain.acceleration, 9.5f);
         EXPECT_EQ(p.rain.drop_landing_animation_time, 0.25f);
         EXPECT_EQ(p.rain.drop_landing_animation_center, (PresentationData::IntPair{3, -4}));
     },
     nullptr},
    {"OutTypeInAnotherCaseIsUsual", R"(<p file_name="r.png" out_type="Rain"><rain_data num_per_sec="30"/></p>)", true,
     [](const PresentationData& p) {
         // out_type is matched case-sensitively: Rain is logged as unknown and falls back to
         // usual, its rain_data goes unread, and load still succeeds.
         EXPECT_EQ(p.out_type, PresentationData::out_usual);
         EXPECT_EQ(p.rain.num_per_sec, 0.0f);
     },
     "error: PresentationData::load: unknown out_type \"Rain\" at obj0/p"},
    {"NoFileName", R"(<p title_key="x"/>)", false,
     [](const PresentationData& p) {
         // Without file_name, load returns false before any other attribute is read.
         EXPECT_EQ(p.file_name, "");
         EXPECT_EQ(p.title_key, "") << "nothing else is read";
     },
     nullptr},
    {"FileNameLeavingTheDataFolder", R"(<p file_name="../../etc/passwd" title_key="x"/>)", false,
     [](const PresentationData& p) {
         // A file name climbing out with .. is refused and logged once, and load stops as it does
         // without a name.
         EXPECT_EQ(p.file_name, "");
         EXPECT_EQ(p.title_key, "");
     },
     "EXPECT: safe_image_name(../../etc/passwd)"},
    {"UnsafeEffectImagesAreDropped",
     R"(<p file_name="ok.png" out_type="rain"><rain_data drop_image_path="/abs/drop.png" drop_landing_image_path="C:\x.png"/>
         <light_source lighting_image="a\..\..\b.png"/></p>)",
     true,
     [](const PresentationData& p) {
         // Effect images with an absolute path, a drive or a .. climb are each cleared while load
         // succeeds. Only the log line for the drive path is counted.
         EXPECT_EQ(p.rain.drop_image_path, "");
         EXPECT_EQ(p.rain.drop_landing_image_path, "");
         ASSERT_NE(p.light_source, nullptr);
         EXPECT_EQ(p.light_source->lighting_image, "");
     },
     "EXPECT: safe_image_name(C:\\x.png)"},
};

// Combines the file-writing fixture with the case parameter.
class Presentations : public RecordsTest, public ::testing::WithParamInterface<PresentationCase> {};

TEST_P(Presentations, LoadWithTheirDefaults)
{
    const PresentationCase& c = GetParam();
    const XmlTree tree = tree_of(std::string("<obj0>") + c.element + "</obj0>");
    PresentationData record;
    EXPECT_EQ(record.load(tree, "obj0/p"), c.loaded);
    c.check(record);
    if (c.logged) {
        // Without a logged text, the case must not log any error: line.
        EXPECT_EQ(log_count(c.logged), 1) << log_text();
    } else {
        EXPECT_EQ(log_count("error:"), 0) << log_text();
    }
}

// Each instance is named after its case, so a failure shows which row broke.
INSTANTIATE_TEST_SUITE_P(Cases, Presentations, ::testing::ValuesIn(presentation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rates above max_rain_per_sec or below zero throw a runtime_error naming the attribute path and
// the value as the loader prints it, so 1e30 shows as 1e+30.
TEST_F(RecordsTest, ARainRateNoRainHasIsRefusedNamingItsKeyAndValue)
{
    const struct {
        const char* rate;
        const char* named;
    } cases[] = {{"10001", "= 10001:"}, {"1e30", "= 1e+30:"}, {"-1", "= -1:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const XmlTree tree =
            tree_of(std::string(R"(<obj0><p file_name="r.png" out_type="rain"><rain_data num_per_sec=")") + c.rate +
                    R"("/></p></obj0>)");
        PresentationData record;
        try {
            record.load(tree, "obj0/p");
            ADD_FAILURE() << "read without an error";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("obj0/p/rain_data/@num_per_sec " + std::string(c.named)), std::string::npos)
                << message;
        }
    }
    // The bound itself passes.
    const XmlTree tree =
        tree_of(R"(<obj0><p file_name="r.png" out_type="rain"><rain_data num_per_sec="10000"/></p></obj0>)");
    PresentationData record;
    // 10000 equals max_rain_per_sec, as the last check confirms, so the bound itself is accepted.
    EXPECT_TRUE(record.load(tree, "obj0/p"));
    EXPECT_EQ(record.rain.num_per_sec, PresentationData::max_rain_per_sec);
}

// 32767 rows pass and 32768 is the first refused. Values past the 32-bit signed and unsigned
// limits are refused as well, and an accepted count reads back as the same decimal text.
TEST_F(RecordsTest, RowsPastAnyPictureAreRefusedNamingTheirKeyAndValue)
{
    const struct {
        const char* rows;
        bool refused;
    } cases[] = {{"32768", true}, {"2147483648", true}, {"4294967295", true}, {"32767", false}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        const XmlTree tree = tree_of(std::string(R"(<obj0><p file_name="a.png" num_rows=")") + c.rows + R"("/></obj0>)");
        PresentationData record;
        try {
            EXPECT_TRUE(record.load(tree, "obj0/p"));
            EXPECT_FALSE(c.refused) << "read without an error";
            EXPECT_EQ(std::to_string(record.num_rows), c.rows);
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(c.refused) << error.what();
            EXPECT_NE(std::string(error.what()).find("obj0/p/@num_rows = " + std::string(c.rows) + ":"), std::string::npos)
                << error.what();
        }
    }
}

// keys is copied by value, while light_source is a shared_ptr, so both copies point at one
// LightSource.
TEST(PresentationCopies, CopyTheKeysAndShareTheLightSource)
{
    PresentationData a;
    a.keys.insert("k");
    a.light_source = std::make_shared<PresentationData::LightSource>();
    PresentationData b = a;
    b.keys.insert("other");
    EXPECT_EQ(a.keys.size(), 1u);
    EXPECT_EQ(b.light_source, a.light_source);
}

TEST(ImageNames, StayInsideTheDataFolders)
{
    // Separators of either kind and dots inside a name pass; a..b.png and x/.../y show that only a
    // component that is exactly .. is refused.
    for (const char* safe : {"", "cup.png", "dir/cup.png", "Representations\\Icons\\a", "a..b.png", "x/.../y"})
        EXPECT_TRUE(accept_image_name(safe)) << safe;
    // Refused: a .. component, a leading slash or backslash, and a drive letter with a colon.
    for (const char* unsafe : {"..", "../a.png", "a/../../b", "a\\..", "/etc/x", "\\x", "c:x", "Z:\\x"})
        EXPECT_FALSE(accept_image_name(unsafe)) << unsafe;
}

// ---- Object data records ------------------------------------------------------------------

const char* const objects_xml = R"(
<obj0><name value="cup"/></obj0>
<obj1><name value="key"/><item value="true"/><group value="Tools"/><presentation file_name="key.png"/></obj1>
<obj2><name value="clock"/><randomable value="1"/>
  <AnimatedObj>
    <state0 animation_time="1.5" obj_new_name="bird" obj_new_position_delta="12;-5" obj_new_limitation="disable_parent">
      <presentation file_name="clock0.png"/><animation file_name="clock_anim.png"/></state0>
    <state1><presentation file_name="clock1.png"/></state1>
    <state3><presentation file_name="clock3.png"/></state3>
  </AnimatedObj></obj2>
<obj3><name value="box"/><AnimatedObj><state0 obj_new_limitation="none"/><state1><presentation file_name="box1.png"/></state1></AnimatedObj></obj3>
<obj4><name value="bad"/><AnimatedObj><state0 obj_new_limitation="Disable_Parent"><presentation file_name="b.png"/></state0></AnimatedObj></obj4>
<obj5 change_state_sound="creak.ogg"><name value="door"/></obj5>
<obj6 states_cyclic="false"><name value="gate"/></obj6>
<obj7><name value="vase"/><CompoundObj><presentation file_name="vase.png"/>
    <state0 item_obj_name="shard"><presentation file_name="vase0.png"/></state0>
    <state1><presentation file_name="vase1.png"/></state1>
    <state2 item_obj_name="glue"><presentation file_name="vase2.png"/></state2>
  </CompoundObj></obj7>
)";

TEST_F(RecordsTest, CommonAndStaticEntriesTakeTheirDefaults)
{
    // objects_xml holds obj0 to obj7, and each object serves one case below.
    const XmlTree tree = tree_of(objects_xml);
    StaticObjData cup;
    cup.load(tree, "obj0");
    EXPECT_EQ(cup.kind(), ObjData::kind_static);
    EXPECT_EQ(cup.name, "cup");
    // Without a group element the group is Others, and without a presentation the name is empty.
    EXPECT_EQ(cup.group, "Others");
    EXPECT_FALSE(cup.item);
    EXPECT_FALSE(cup.randomable);
    EXPECT_EQ(cup.presentation_name(), "");

    StaticObjData key;
    key.load(tree, "obj1");
    EXPECT_TRUE(key.item);
    EXPECT_FALSE(key.randomable);
    EXPECT_EQ(key.group, "Tools");
    EXPECT_EQ(key.presentation_name(), "key.png");
    EXPECT_EQ(key.presentation_names(), std::vector<std::string>{"key.png"});
}

TEST_F(RecordsTest, AnimatedStatesStopAtTheFirstGap)
{
    const XmlTree tree = tree_of(objects_xml);
    AnimatedObjData clock;
    EXPECT_EQ(clock.kind(), ObjData::kind_animated);
    // Before load the list is empty with current at -1, so there is no presentation name.
    EXPECT_EQ(clock.states.current, -1);
    EXPECT_EQ(clock.presentation_name(), "") << "never loaded";
    clock.load(tree, "obj2");
    EXPECT_TRUE(clock.randomable);
    // state2 is missing, so state3 is never read and only two states load; current becomes 0.
    ASSERT_EQ(clock.states.states.size(), 2u);
    EXPECT_EQ(clock.states.current, 0);
    const AnimatedObjData::State& first = clock.states.states[0];
    EXPECT_EQ(first.presentation, "clock0.png");
    EXPECT_EQ(first.animation, "clock_anim.png");
    EXPECT_EQ(first.animation_time, 1.5f);
    EXPECT_EQ(first.obj_new_name, "bird");
    EXPECT_EQ(first.obj_new_position_delta, (velko::math::Vector2{12, -5}));
    EXPECT_EQ(first.obj_new_limitation, AnimatedObjData::limitation_disable_parent);
    EXPECT_TRUE(clock.states.states[1] == state_of("clock1.png"));
    // presentation_name follows the current state, and presentation_names lists every state in
    // order.
    EXPECT_EQ(clock.presentation_name(), "clock0.png");
    EXPECT_EQ(clock.presentation_names(), (std::vector<std::string>{"clock0.png", "clock1.png"}));

    // A state without a presentation ends the list, though state1 has one.
    AnimatedObjData box;
    box.load(tree, "obj3");
    EXPECT_TRUE(box.states.states.empty());
    EXPECT_EQ(box.presentation_name(), "");

    // Reloading in place starts the list afresh.
    clock.states.current = 1;
    // A reload clears the list and resets current to 0 rather than keeping 1.
    clock.load(tree, "obj2");
    EXPECT_EQ(clock.states.states.size(), 2u);
    EXPECT_EQ(clock.states.current, 0);
}

TEST_F(RecordsTest, UnknownLimitationThrowsWithItsText)
{
    const XmlTree tree = tree_of(objects_xml);
    AnimatedObjData bad;
    try {
        bad.load(tree, "obj4");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // Limitation names are matched case-sensitively; the message quotes the text as written.
        EXPECT_STREQ(error.what(), "Wrong limitation: Disable_Parent");
    }
}

TEST_F(RecordsTest, DynamicAndCompoundEntries)
{
    const XmlTree tree = tree_of(objects_xml);
    DynamicObjData door;
    door.load(tree, "obj5");
    EXPECT_EQ(door.kind(), ObjData::kind_dynamic);
    // change_state_sound is an attribute of the object element itself, and states_cyclic defaults
    // to true.
    EXPECT_EQ(door.change_state_sound, "creak.ogg");
    EXPECT_TRUE(door.states_cyclic);
    EXPECT_EQ(door.presentation_name(), "");
    for (const char* name : {"a", "b", "c"})
        door.add_presentation(name);
    // add_presentation appends, and presentation_name gives the last one added.
    EXPECT_EQ(door.presentation_name(), "c");
    EXPECT_EQ(door.presentation_names(), (std::vector<std::string>{"a", "b", "c"}));

    DynamicObjData gate;
    gate.load(tree, "obj6");
    EXPECT_FALSE(gate.states_cyclic);
    EXPECT_EQ(gate.change_state_sound, "");

    CompoundObjData vase;
    EXPECT_EQ(vase.kind(), ObjData::kind_compound);
    EXPECT_EQ(vase.presentation_name(), "");
    vase.load(tree, "obj7");
    EXPECT_EQ(vase.presentation, "vase.png");
    // state1 has no item_obj_name, so the list ends before it and state2 is never read.
    ASSERT_EQ(vase.states.size(), 1u) << "state1 has no item, so the list ends there";
    EXPECT_TRUE(vase.states[0] == (CompoundObjData::State{"shard", "vase0.png"}));
    EXPECT_EQ(vase.presentation_name(), "vase0.png");
    // The main presentation stands apart from the states: presentation_name takes the first
    // state's, while presentation_names lists the main one first.
    EXPECT_EQ(vase.presentation_names(), (std::vector<std::string>{"vase.png", "vase0.png"}));
}

// ---- Keys ---------------------------------------------------------------------------------

TEST_F(RecordsTest, KeysAreCarriedByAPresentationOfTheObject)
{
    ObjsDataManager data;
    // Files a presentation with these keys under its own name, the lookup key contain_keys uses.
    const auto file = [&](const std::string& name, KeysSet keys) {
        auto p = std::make_shared<PresentationData>();
        p->file_name = name;
        p->keys = std::move(keys);
        data.contents().presentations[name] = p;
    };
    file("plain.png", {});
    file("red.png", {"red"});
    file("red_round.png", {"red", "round"});

    StaticObjData single;
    single.presentation = "red_round.png";
    AnimatedObjData animated;
    animated.states.states = {state_of("plain.png"), state_of("red.png")};
    CompoundObjData main_only;
    main_only.presentation = "red_round.png";
    main_only.states = {{"item", "plain.png"}};
    CompoundObjData by_state;
    by_state.presentation = "plain.png";
    by_state.states = {{"item", "plain.png"}, {"item2", "red.png"}};
    StaticObjData unfiled;
    unfiled.presentation = "missing.png";
    AnimatedObjData no_states;
    CompoundObjData no_presentations;

    struct Case {
        const char* name;
        const ObjData& record;
        bool empty, red, red_round;
    };
    // A record holds the keys if any of its presentations (static; any animated state; compound
    // main or any state) is filed and its keys include all of the asked ones. With nothing filed,
    // even the empty set fails, as the last three rows show.
    const Case cases[] = {
        {"static", single, true, true, true},
        {"animated", animated, true, true, false},
        {"compound main", main_only, true, true, true},
        {"compound state", by_state, true, true, false},
        {"unfiled", unfiled, false, false, false},
        {"animated without states", no_states, false, false, false},
        {"compound without presentations", no_presentations, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record.contain_keys(data, KeysSet{}), c.empty) << c.name;
        EXPECT_EQ(c.record.contain_keys(data, KeysSet{"red"}), c.red) << c.name;
        EXPECT_EQ(c.record.contain_keys(data, KeysSet{"round", "red"}), c.red_round) << c.name;
    }
    // None of these records goes through the dynamic trace.
    EXPECT_EQ(log_count("DynamicObjData::contain_keys"), 0);
}

TEST_F(RecordsTest, DynamicRecordsNeverCarryKeysAndTraceTheQuestion)
{
    ObjsDataManager data;
    auto p = std::make_shared<PresentationData>();
    p->file_name = "door.png";
    data.contents().presentations["door.png"] = p;
    DynamicObjData door;
    door.name = "door";
    door.group = "Doors";
    door.item = true;
    door.add_presentation("door.png");

    // Both calls return false although door.png is filed; each logs the trace and a dump of the
    // asked keys.
    EXPECT_FALSE(door.contain_keys(data, KeysSet{}));
    EXPECT_FALSE(door.contain_keys(data, KeysSet{"zz_key"}));
    const std::string log = log_text();
    EXPECT_EQ(log_count("DynamicObjData::contain_keys\n"), 2) << log;
    EXPECT_EQ(log_count("door\n"), 2);
    EXPECT_EQ(log_count("Doors\n"), 2);
    // item true and randomable false both show on every call, so each line counts twice; zz_key
    // appears only in the second call's dump.
    EXPECT_EQ(log_count("[] 1\n"), 2) << "item";
    EXPECT_EQ(log_count("[] 0\n"), 2) << "randomable";
    EXPECT_EQ(log_count("Dumping keys..."), 2);
    EXPECT_EQ(log_count("zz_key"), 1);

    // Five lines on the unnamed info channel, the flags as the digits 0 and 1, then the dump.
    const std::string before = log_text();
    door.randomable = true;
    door.item = false;
    door.group = "Others";
    EXPECT_FALSE(door.contain_keys(data, KeysSet{"k"}));
    // Order: tag, name, group, item, randomable, then the keys dump.
    EXPECT_EQ(log_text().substr(before.size()), "[] DynamicObjData::contain_keys\n"
                                                "[] door\n"
                                                "[] Others\n"
                                                "[] 0\n"
                                                "[] 1\n"
                                                "[Logic.KeysHolder] Dumping keys...\n"
                                                "[Logic.KeysHolder] k\n");
    // The log stays text: no control character but the line ends.
    const std::string text = log_text();
    // The flags must be written as digits, not raw bytes, so no character below 0x20 appears
    // except the newline.
    const auto control = std::find_if(text.begin(), text.end(),
                                      [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; });
    EXPECT_EQ(control, text.end()) << "a control character at " << (control - text.begin()) << " of\n" << text;
}

// ---- Saving -------------------------------------------------------------------------------

TEST_F(RecordsTest, StaticSaveWritesExactlyFiveNodes)
{
    StaticObjData cup;
    cup.name = "cup";
    cup.group = "Kitchen";
    cup.item = true;
    cup.presentation = "cup.png";
    velko::fenwix::xml::XmlNodeReader document;
    cup.save(document, "objs/obj0");

    // The record is saved under the path it was given, creating the node if needed.
    const auto entry = document.node("objs/obj0");
    ASSERT_NE(entry, nullptr);
    struct Expected {
        const char* node;
        const char* attribute;
        std::u16string value;
    };
    const Expected expected[] = {{"name", "value", u"cup"},
                                 {"group", "value", u"Kitchen"},
                                 {"item", "value", u"true"},
                                 {"randomable", "value", u"false"},
                                 {"presentation", "file_name", u"cup.png"}};
    // Exactly five children in this order, each with a single attribute and no children. Booleans
    // are written as true or false text, and values are compared as UTF-16.
    ASSERT_EQ(entry->children().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& node = entry->children()[i];
        EXPECT_EQ(node->name(), expected[i].node);
        ASSERT_EQ(node->attributes().size(), 1u) << expected[i].node;
        ASSERT_NE(node->attribute(expected[i].attribute), nullptr) << expected[i].node;
        EXPECT_EQ(node->attribute(expected[i].attribute)->value(), expected[i].value) << expected[i].node;
        EXPECT_TRUE(node->children().empty());
    }
}

TEST_F(RecordsTest, OtherKindsWriteTheCommonEntriesThenRefuse)
{
    AnimatedObjData animated;
    animated.name = "clock";
    DynamicObjData dynamic;
    dynamic.name = "door";
    CompoundObjData compound;
    compound.name = "vase";
    // Each kind writes name, group, item and randomable, then throws NOT IMPLEMENTED. The four
    // nodes written before the throw stay in the document.
    for (const ObjData* record : std::initializer_list<const ObjData*>{&animated, &dynamic, &compound}) {
        velko::fenwix::xml::XmlNodeReader document;
        try {
            record->save(document, "obj0");
            FAIL() << record->name << ": no error";
        } catch (const velko::Exception& error) {
            EXPECT_STREQ(error.what(), "NOT IMPLEMENTED");
        }
        const auto entry = document.node("obj0");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->children().size(), 4u) << record->name;
        std::u16string name;
        EXPECT_TRUE(document.read_attribute("obj0/name", "value", name));
        // The attribute is read back as UTF-16 and narrowed to compare with the record's name.
        EXPECT_EQ(velko::narrow_string(name), record->name);
    }
}

// ---- State list stream --------------------------------------------------------------------

AnimatedObjData::States sample_states()
{
    AnimatedObjData::States list;
    // The first state sets every field, the last one to 1; current points at the third and last
    // state.
    list.states = {AnimatedObjData::State{"a.png", "a_anim.png", 0.5f, "born", {3, -4}, 1},
                   state_of("b.png"), state_of("c.png")};
    list.current = 2;
    return list;
}

TEST(AnimatedStates, AdvanceWrapsAndTheListRoundTrips)
{
    AnimatedObjData::States list = sample_states();
    // Advancing past the last state wraps to 0.
    list.advance();
    EXPECT_EQ(list.current, 0);
    list.advance();
    EXPECT_EQ(list.current, 1);

    // Rebuilt because advance changed current.
    list = sample_states();
    MemBuf buffer;
    velko::io::OStream out(&buffer);
    list.write(out);
    // version, count, then the first state: version and its presentation's length.
    const std::string bytes(buffer.data(), buffer.size());
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x00\x03\x00\x00\x00\x00\x05\x00\x00\x00", 10));
    // current is the last field written.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x02\x00\x00\x00", 4));

    velko::io::IStream in(&buffer);
    AnimatedObjData::States read;
    // Reads back from the same buffer the writer filled.
    read.read(in);
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(read == list);
    // State equality compares animation_time as a float, so a NaN makes a state unequal to itself.
    read.states[0].animation_time = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(read.states[0] == read.states[0]);
}

TEST(AnimatedStates, CountsFromTheFile)
{
    // One state: version 0, "s", "", 0.0, "", 0.0, 0.0, 0; then current 0.
    const std::string state = std::string("\x00\x01\x00\x00\x00s", 6) + std::string(4 + 4 + 4 + 4 + 4 + 4, '\0');
    const std::string current(4, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t states;
        bool good;
    };
    const Case cases[] = {
        {"marker", std::string("\x00\xFE\xFF\xFF\xFF\x02\x00\x00\x00", 9) + state + state + current, 2, true},
        {"corrupt count", std::string("\x00\xFF\xFF\xFF\x7F", 5) + state + state + current, 2, false},
        {"cut short", std::string("\x00\x02\x00\x00\x00", 5) + state + state.substr(0, 9), 1, false},
    };
    for (const Case& c : cases) {
        MemBuf buffer;
        buffer.sputn(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        velko::io::IStream in(&buffer);
        // With exceptions off, failures show only in the stream state, so the partial list can be
        // checked.
        in.exceptions(0);
        AnimatedObjData::States read;
        read.read(in);
        EXPECT_EQ(read.states.size(), c.states) << c.name;
        EXPECT_EQ(in.good(), c.good) << c.name;
        // However large the count claims to be, the list never reserves room for more than 64
        // states.
        EXPECT_LE(read.states.capacity(), 64u) << c.name;
        if (!read.states.empty()) {
            EXPECT_EQ(read.states[0].presentation, "s") << c.name;
        }
    }
}

} } // namespace
