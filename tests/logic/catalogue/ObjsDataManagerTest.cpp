/*
 * Checks the object catalogue handle. The fixture files a small mix of static, animated, dynamic
 * and compound records, with their presentations, straight into the shared contents. Table-driven
 * searches by keys, title and presentation are then compared, by name, with expected lists under
 * the randomable and no-items flags. Further tests cover kind filters, lookups of records,
 * presentations and shadows, sharing of the contents between handle copies, presentation name and
 * title resolution with the expectations it logs, and the order in which the contents are torn
 * down. The last tests install, read and uninstall the process-wide skin services, including one
 * read from another thread.
 */
#include "logic/catalogue/ObjsDataManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/FreshLogTest.h"
#include "logic/catalogue/AnimatedObjData.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "logic/catalogue/StaticObjData.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game::logic;

// Turns a search result into names so a mismatch prints readably; an empty pointer shows as
// "<null>" instead of being dereferenced, so it fails the comparison rather than crashing.
std::vector<std::string> names_of(const std::vector<ObjDataPtr>& records)
{
    std::vector<std::string> names;
    for (const ObjDataPtr& record : records)
        names.push_back(record ? record->name : "<null>");
    return names;
}

// A small catalogue of every kind, filled by hand as the reader would. Names in byte order:
// "Banana" < "apple" < "apple2" < "clock" < "door" < "lamp" < "vase".
class ObjsDataManagerTest : public test_support::FreshLogTest {
protected:
    // Records point at presentations by file name, so the presentations are filed first.
    void SetUp() override
    {
        FreshLogTest::SetUp();
        // The clock and the vase each get one presentation per state with distinct keys, so a key
        // found only in a later state can be searched for.
        present("apple.png", "obj/apple", {"fruit", "red"});
        present("banana.png", "obj/banana", {"fruit"});
        present("clock_a.png", "obj/clock", {"time"});
        present("clock_b.png", "obj/clock", {"time", "bell"});
        present("door_0.png", "obj/door", {});
        present("vase.png", "obj/vase", {});
        present("vase_1.png", "obj/vase", {"fixed"});

        // Banana is the only item and apple2 the only static record that is not randomable, so
        // with both flags set only apple is left among the static records.
        add_static("apple", "apple.png", /*item*/ false, /*randomable*/ true);
        add_static("Banana", "banana.png", true, true);
        add_static("apple2", "apple.png", false, false);
        add_static("lamp", "ghost.png", false, true);  // its presentation is not filed

        // The current state is 0, yet "bell" is filed only for state 1, so a key search that finds
        // the clock must look past its current state.
        auto clock = std::make_shared<AnimatedObjData>();
        clock->name = "clock";
        clock->randomable = true;
        clock->states.states.resize(2);
        clock->states.states[0].presentation = "clock_a.png";
        clock->states.states[1].presentation = "clock_b.png";
        clock->states.current = 0;
        m_data.contents().objs["clock"] = clock;

        // The door's presentation is added through add_presentation rather than a field; the
        // search table expects dynamic records never to match a key search.
        auto door = std::make_shared<DynamicObjData>();
        door->name = "door";
        door->randomable = true;
        door->add_presentation("door_0.png");
        m_data.contents().objs["door"] = door;

        // The vase is not marked randomable, and its main presentation differs from its one
        // state's presentation, so the table can tell which of the two a search uses.
        auto vase = std::make_shared<CompoundObjData>();
        vase->name = "vase";
        vase->presentation = "vase.png";
        vase->states.push_back({"glue", "vase_1.png"});
        m_data.contents().objs["vase"] = vase;
    }

    // Assigns into the map by file name, so a second call with the same file name replaces the
    // earlier presentation.
    void present(const std::string& file_name, const std::string& title_key, std::initializer_list<std::string> keys)
    {
        auto record = std::make_shared<PresentationData>();
        record->file_name = file_name;
        record->title_key = title_key;
        for (const std::string& key : keys)
            record->keys.insert(key);
        m_data.contents().presentations[file_name] = record;
    }

    // Overwrites any record of the same name; tests also call it after SetUp, and every handle on
    // these contents sees the new record at once.
    void add_static(const std::string& name, const std::string& presentation, bool item, bool randomable)
    {
        auto record = std::make_shared<StaticObjData>();
        record->name = name;
        record->presentation = presentation;
        record->item = item;
        record->randomable = randomable;
        m_data.contents().objs[name] = record;
    }

    // Default-constructed; every record is written straight into contents(), with no loading step.
    ObjsDataManager m_data;
};

using Names = std::vector<std::string>;

// A search of the catalogue bound to what it looks for; the flags come with each call.
using Search = std::function<std::vector<ObjDataPtr>(const ObjsDataManager&, bool, bool)>;

// Captures the keys by value so the returned search outlives the caller's temporary set; the two
// bools are passed on in order as randomable-only and no-items.
Search with_keys(const KeysSet& keys)
{
    return [keys](const ObjsDataManager& data, bool r, bool i) { return data.objs_with_keys(keys, r, i); };
}

// Matches the whole title key; the "obj/appl" case below shows that a prefix finds nothing.
Search by_title(const std::string& title_key)
{
    return [title_key](const ObjsDataManager& data, bool r, bool i) { return data.objs_by_title(title_key, r, i); };
}

Search by_presentation(const std::string& name)
{
    return [name](const ObjsDataManager& data, bool r, bool i) { return data.objs_by_presentation(name, r, i); };
}

// The expected lists also check ordering: results come sorted by name, not in filing or kind
// order.
TEST_F(ObjsDataManagerTest, SearchesWalkInNameOrderUnderEachFlag)
{
    struct Case {
        const char* what;
        Search search;
        bool only_randomable;
        bool no_items;
        Names expected;
    };
    // An empty key set matches every record that carries keys at all, so without flags it lists
    // every record except the door and lamp.
    const Search no_keys = with_keys({});
    const Search fruit = with_keys({"fruit"});
    // A record must hold every key in the set, so Banana, which has only "fruit", drops out; the
    // order inside the set does not matter.
    const Search fruit_red = with_keys({"red", "fruit"});
    const Search bell = with_keys({"bell"});
    const Search fixed = with_keys({"fixed"});
    const Search apple_title = by_title("obj/apple");
    const Search clock_title = by_title("obj/clock");
    const Search near_title = by_title("obj/appl");
    const Search apple_shown = by_presentation("apple.png");
    const Search door_shown = by_presentation("door_0.png");
    const Search vase_shown = by_presentation("vase.png");
    const Case cases[] = {
        // Dynamic records never carry keys; a static record without its presentation neither.
        {"no keys", no_keys, false, false, {"Banana", "apple", "apple2", "clock", "vase"}},
        {"no keys, randomable", no_keys, true, false, {"Banana", "apple", "clock"}},
        {"no keys, no items", no_keys, false, true, {"apple", "apple2", "clock", "vase"}},
        {"no keys, both flags", no_keys, true, true, {"apple", "clock"}},
        {"fruit", fruit, false, false, {"Banana", "apple", "apple2"}},
        {"fruit, no items", fruit, false, true, {"apple", "apple2"}},
        {"fruit and red", fruit_red, false, false, {"apple", "apple2"}},
        {"a later state's key", bell, false, false, {"clock"}},
        {"a compound state's key", fixed, false, false, {"vase"}},
        {"title", apple_title, false, false, {"apple", "apple2"}},
        {"title, randomable", apple_title, true, false, {"apple"}},
        {"title of the current state", clock_title, false, false, {"clock"}},
        {"a title's prefix", near_title, false, false, {}},
        {"presentation shared by two", apple_shown, false, false, {"apple", "apple2"}},
        {"presentation, randomable", apple_shown, true, false, {"apple"}},
        {"dynamic presentation", door_shown, false, false, {"door"}},
        // A compound record stands for its last state's presentation, not its main one.
        {"compound main presentation", vase_shown, false, false, {}},
    };
    // The case's description is streamed into each failure so the failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(names_of(c.search(m_data, c.only_randomable, c.no_items)), c.expected) << c.what;
}

// Kind filtering returns every record of that kind, including the non-randomable apple2, the item
// Banana and lamp without its presentation; an unknown kind value answers an empty list.
TEST_F(ObjsDataManagerTest, ObjectsOfAKindIgnoreTheFlags)
{
    EXPECT_EQ(names_of(m_data.objs_of_kind(ObjData::kind_static)), (Names{"Banana", "apple", "apple2", "lamp"}));
    EXPECT_EQ(names_of(m_data.objs_of_kind(ObjData::kind_dynamic)), Names{"door"});
    EXPECT_EQ(names_of(m_data.objs_of_kind(ObjData::kind_animated)), Names{"clock"});
    EXPECT_EQ(names_of(m_data.objs_of_kind(ObjData::kind_compound)), Names{"vase"});
    EXPECT_TRUE(m_data.objs_of_kind(7).empty());
}

// Names match exactly. A miss returns an empty pointer, and the repeated exist check shows that
// the miss filed no placeholder.
TEST_F(ObjsDataManagerTest, LookupsAnswerTheFiledRecordOrAnEmptyPointer)
{
    EXPECT_TRUE(m_data.exist("apple"));
    EXPECT_FALSE(m_data.exist("Apple"));  // case-sensitive
    EXPECT_EQ(m_data.data("apple"), m_data.contents().objs.at("apple"));
    EXPECT_EQ(m_data.data("Apple"), nullptr);
    EXPECT_FALSE(m_data.exist("Apple"));  // asking filed nothing

    EXPECT_TRUE(m_data.presentation_exists("apple.png"));
    EXPECT_FALSE(m_data.presentation_exists("apple"));
    EXPECT_EQ(m_data.presentation("apple.png")->title_key, "obj/apple");
    EXPECT_EQ(m_data.presentation("ghost.png"), nullptr);
    EXPECT_FALSE(m_data.presentation_exists("ghost.png"));

    EXPECT_FALSE(m_data.shadow_exists("s.png"));
    EXPECT_EQ(m_data.shadow("s.png"), nullptr);
    EXPECT_TRUE(m_data.shadow_names().empty());
    // Shadows are filed only after the first checks, so the later checks show that the catalogue
    // reads the map as it stands; the names come back in byte order, uppercase first.
    for (const char* name : {"b.png", "a.png", "B.png"}) {
        auto shadow = std::make_shared<ShadowData>();
        shadow->file_name = name;
        m_data.contents().shadows[name] = shadow;
    }
    EXPECT_EQ(m_data.shadow_names(), (Names{"B.png", "a.png", "b.png"}));
    EXPECT_TRUE(m_data.shadow_exists("a.png"));
    EXPECT_EQ(m_data.shadow("a.png")->file_name, "a.png");
    EXPECT_EQ(m_data.contents().shadows.size(), 3u);
    // None of these lookups, hits or misses, writes to the log.
    EXPECT_EQ(log_text(), "");
}

// A copy of the handle and one built from shared_contents both see a record filed later through
// the fixture, while a fresh default handle has its own empty contents.
TEST_F(ObjsDataManagerTest, CopiesOfTheHandleShareOneCatalogue)
{
    const ObjsDataManager copy = m_data;
    ObjsDataManager shared(m_data.shared_contents());
    add_static("zebra", "apple.png", false, false);
    EXPECT_TRUE(copy.exist("zebra"));
    EXPECT_TRUE(shared.exist("zebra"));
    EXPECT_FALSE(ObjsDataManager().exist("zebra"));
}

// A compound record answers its last state's file ("vase_1.png"), a dynamic one its first
// presentation, and an animated one the title of its current state's presentation.
TEST_F(ObjsDataManagerTest, PresentationNameAndTitle)
{
    EXPECT_EQ(m_data.presentation_name("apple"), "apple.png");
    EXPECT_EQ(m_data.presentation_name("door"), "door_0.png");
    EXPECT_EQ(m_data.presentation_name("vase"), "vase_1.png");
    EXPECT_EQ(m_data.presentation_title("clock"), "obj/clock");
    // A presentation without a title key: empty, and nothing to report.
    present("plain.png", "", {});
    add_static("plain", "plain.png", false, false);
    EXPECT_EQ(m_data.presentation_title("plain"), "");
    EXPECT_EQ(log_text(), "");

    // An unknown name yields an empty string and logs one failed expectation that names the
    // condition checked; lamp's record exists but its presentation does not, so that miss reports
    // the presentation check instead.
    EXPECT_EQ(m_data.presentation_name("x"), "");
    EXPECT_EQ(log_text(), "[] error: EXPECT: exist(x)\n");
    EXPECT_EQ(m_data.presentation_title("y"), "");
    EXPECT_EQ(m_data.presentation_title("lamp"), "");
    EXPECT_EQ(log_text(), "[] error: EXPECT: exist(x)\n"
                          "[] error: EXPECT: exist(y)\n"
                          "[] error: EXPECT: presentation_exists(presentation_name)\n");
    // The failed lookups left no record behind.
    EXPECT_FALSE(m_data.exist("x"));
}

TEST_F(ObjsDataManagerTest, DestroyingTheCatalogueEmptiesTheCheckBeforeTheRecords)
{
    // The check refers to a record: when it ran after the maps were freed it would see them gone.
    struct Probe {
        std::weak_ptr<ObjData> record;
        bool freed_after_records = false;
    };
    // The probe lives outside the catalogue's scope so it can be read after the handle is gone,
    // and it holds the record only weakly so it does not keep the record alive.
    auto probe = std::make_shared<Probe>();
    {
        ObjsDataManager data;
        auto record = std::make_shared<StaticObjData>();
        probe->record = record;
        data.contents().objs["a"] = record;
        // A callable whose destruction reports whether the records were still alive.
        struct Check {
            std::shared_ptr<Probe> probe;
            ~Check()
            {
                if (probe && probe->record.expired())
                    probe->freed_after_records = true;
            }
            bool operator()(const char*, PresentationData::Representation) const { return true; }
        };
        // The temporary Check dies at the end of this statement while the record is still alive,
        // so only the copy kept in the contents can set the flag.
        data.contents().representation_exists = Check{probe};
    }
    EXPECT_TRUE(probe->record.expired());
    // False means the last Check was destroyed while the record was still held, so the check was
    // released before the object map.
    EXPECT_FALSE(probe->freed_after_records);
}

// The installed skins are process-wide, so each test uninstalls them to keep them out of the next
// test, even when it fails.
class SkinServicesTest : public ::testing::Test {
protected:
    void TearDown() override { uninstall_skins(); }
};

TEST_F(SkinServicesTest, InstalledSkinsAreAnsweredUntilUninstalled)
{
    EXPECT_EQ(skin(), nullptr);
    EXPECT_EQ(common_skin(), nullptr);
    auto resources = std::make_shared<test_support::SkinDouble>();
    auto common = std::make_shared<test_support::SkinDouble>();
    common->set_value("menu/ok", "size", -2.7f);
    install_skin(resources);
    install_common_skin(common);
    EXPECT_EQ(skin(), resources);
    EXPECT_EQ(common_skin(), common);
    EXPECT_TRUE(common_skin()->value_exist_at("menu/ok", "size"));
    // The stored -2.7 read back as an integer gives -2, so the conversion truncates toward zero
    // rather than rounding.
    EXPECT_EQ(common_skin()->int_value("menu/ok", "size"), -2);

    // A skin handed out stays alive while its user holds it.
    const SkinServicesPtr held = skin();
    uninstall_skins();
    EXPECT_EQ(skin(), nullptr);
    EXPECT_EQ(common_skin(), nullptr);
    resources.reset();
    ASSERT_NE(held, nullptr);
    // The held skin still answers after the uninstall and the local reset; the double gives no
    // image for a name it was never given.
    EXPECT_TRUE(held->image_file("a", true).GetImage() == nullptr);
}

TEST_F(SkinServicesTest, AnotherThreadSeesTheInstalledSkin)
{
    auto resources = std::make_shared<test_support::SkinDouble>();
    resources->add_image("pic");
    install_skin(resources);
    bool loaded = false;
    // The worker reads the skin installed on the main thread; join orders its write to 'loaded'
    // before the check.
    std::thread worker([&] {
        const SkinServicesPtr current = skin();
        loaded = current && current->image_file("pic", false).GetImage() != nullptr;
    });
    worker.join();
    EXPECT_TRUE(loaded);
    // Exactly one request, for "pic" with the flag false, so the lookup ran once, on the worker.
    EXPECT_EQ(resources->requests(), (std::vector<test_support::SkinDouble::Request>{{"pic", false}}));
}

} } // namespace
