/*
 * Tests for CompoundObj, an object whose catalogue data lists parts in order, each an item key and
 * the presentation shown once that item goes in. The fixture files presentations and compound data
 * straight into the world's catalogue, then creates objects through create_material_obj. Tests
 * drive the objects with the campaign's key entries, clicks and hover queries, and read back the
 * recorded actions. They also check the stream form, both as raw bytes and as a polymorphic
 * shared_ptr round trip. LightObjsTable::forget runs before the world starts and again after it is
 * dropped.
 */
#include "logic/objects/CompoundObj.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/GameTestWorld.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/objects/ObjCreation.h"
#include "logic/level/ObjPlacement.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/StreamBytes.h"
#include "logic/WorldFixture.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;
using logic::CompoundObj;
using logic::CompoundObjData;
using logic::Position;
using velko::math::Vector2;

// The hover kinds that hover_kind is expected to return in these tests.
constexpr std::int32_t cursor_none = 0;
constexpr std::int32_t cursor_candle = 1;
constexpr std::int32_t cursor_attach = 6;

// Builds the positions that objects are placed at and compared against.
constexpr auto spot = world_fixture::high_spot;

// The shared catalogue and the matches, an item carrying the key "fire" (never placed at random).
std::vector<test_world::CatalogueEntry> catalogue()
{
    auto entries = test_world::default_catalogue();
    entries.push_back({"matches", "", false, true, true, {"fire"}, ""});
    return entries;
}

class CompoundObjTest : public world_fixture::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Cleared before start_world and again in TearDown, so each test starts without a light
        // table from an earlier world.
        logic::LightObjsTable::forget();
        start_world(catalogue());

        // The candlestick takes the candle and is then a light that the matches light.
        file_presentation("candlestick.png");
        // The lit presentation is a light switched on by the key "fire", which only the matches
        // carry. The candlestick can therefore be lit only after the candle part has switched it
        // to this presentation.
        file_presentation("candlestick_lit.png")->light_source = light("fire");
        file_compound("candlestick", "candlestick.png", {{"candle", "candlestick_lit.png"}});
        // The vase takes a rose, then a lily.
        file_presentation("vase.png");
        file_presentation("vase_rose.png");
        file_presentation("vase_full.png");
        // Two parts, so the vase shows vase.png, then vase_rose.png, then vase_full.png as the
        // rose and the lily go in.
        file_compound("vase", "vase.png", {{"rose", "vase_rose.png"}, {"lily", "vase_full.png"}});
    }

    void TearDown() override
    {
        // The world is dropped before the table is forgotten and before the base teardown runs.
        m_world.reset();
        logic::LightObjsTable::forget();
        WorldTest::TearDown();
    }

    // Makes a light source switched on by the given key; the empty key stands for a light lit by a
    // plain click.
    static std::shared_ptr<logic::PresentationData::LightSource> light(const std::string& turn_on_key)
    {
        auto result = std::make_shared<logic::PresentationData::LightSource>();
        result->turn_on_obj_key = turn_on_key;
        return result;
    }

    // Registers the presentation under its file name, replacing any entry of that name. It returns
    // the entry so the caller can still set its light source.
    std::shared_ptr<logic::PresentationData> file_presentation(const std::string& name)
    {
        auto presentation = std::make_shared<logic::PresentationData>();
        presentation->file_name = name;
        m_world->data.contents().presentations[name] = presentation;
        return presentation;
    }

    // Registers compound data whose parts are taken in the order given; an entry of the same name
    // is replaced.
    void file_compound(const std::string& name, const std::string& presentation,
                       std::vector<CompoundObjData::State> states)
    {
        auto data = std::make_shared<CompoundObjData>();
        data->name = name;
        data->presentation = presentation;
        data->states = std::move(states);
        m_world->data.contents().objs[name] = data;
    }

    // Returns null, after recording a failed expectation, when the created object is not a
    // CompoundObj.
    std::shared_ptr<CompoundObj> make(const std::string& name, const Position& position = spot(100, 100))
    {
        logic::ObjPlacement placement;
        placement.obj_name = name;
        placement.position = position;
        auto obj = std::dynamic_pointer_cast<CompoundObj>(logic::create_material_obj(game(), placement));
        EXPECT_TRUE(obj);
        return obj;
    }

};

using Parts = std::vector<CompoundObjData::State>;

// Copies the parts into a vector so they compare with Parts literals whatever container parts()
// returns.
Parts parts_of(const CompoundObj& obj)
{
    return Parts(obj.parts().begin(), obj.parts().end());
}

TEST_F(CompoundObjTest, CreationTakesThePartsAndTheMainPresentation)
{
    // Counted before creation to show that creating the object adds exactly one object to the
    // game.
    const std::size_t before = game().objs().size();
    auto vase = make("vase");
    ASSERT_TRUE(vase);
    EXPECT_EQ(game().objs().size(), before + 1);
    EXPECT_EQ(vase->game(), &game());
    EXPECT_EQ(vase->name(), "vase");
    EXPECT_EQ(parts_of(*vase), (Parts{{"rose", "vase_rose.png"}, {"lily", "vase_full.png"}}));
    EXPECT_EQ(vase->presentation_name(), "vase.png");
    EXPECT_EQ(vase->positions(), std::vector<Position>{spot(100, 100)});
}

TEST_F(CompoundObjTest, PartsGoInOneAfterAnotherWithTheirItems)
{
    auto vase = make("vase");
    // Five units right of and below the object's position lies on it; test 227 uses minus five to
    // fall beside it.
    const Vector2 over = vase->position().pos() + Vector2{5, 5};

    // The second item without the first: nothing happens, and nothing is promised.
    campaign().key_entries = {{"lily", 1}};
    // Parts go in only in their listed order, so the lily alone gives no attach cursor.
    EXPECT_EQ(hover_kind(*vase, over), cursor_none);
    creator().clear_actions();
    EXPECT_FALSE(vase->on_click());
    EXPECT_TRUE(creator().actions().empty());
    EXPECT_EQ(campaign().key_entries, (logic::KeyEntries{{"lily", 1}}));
    EXPECT_EQ(vase->presentation_name(), "vase.png");
    EXPECT_EQ(vase->parts().size(), 2u);

    // The parts left after each click: after the rose only the lily remains, after the lily none.
    const Parts expected_parts[] = {{{"lily", "vase_full.png"}}, {}};
    const char* expected_presentations[] = {"vase_rose.png", "vase_full.png"};
    // Two roses are held so that, after the loop, one is left to show that each part takes exactly
    // one item.
    campaign().key_entries = {{"lily", 1}, {"rose", 2}};
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(hover_kind(*vase, over), cursor_attach);
        creator().clear_actions();
        EXPECT_TRUE(vase->on_click());
        EXPECT_EQ(vase->presentation_name(), expected_presentations[step]);
        EXPECT_EQ(parts_of(*vase), expected_parts[step]);
        // Each part that goes in sends exactly one compound-changed action naming this vase.
        ASSERT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_compound_obj_changed});
        const auto data = creator().actions()[0]->data<logic::GameActionCompoundObjChanged>();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->obj, vase.get());
    }
    // One rose and the lily went in.
    EXPECT_EQ(campaign().key_entries, (logic::KeyEntries{{"rose", 1}}));

    // Complete: the object behaves like a static one.
    EXPECT_EQ(hover_kind(*vase, over), cursor_none);
    creator().clear_actions();
    // With no parts left the click is not used and sends nothing, and the last part's presentation
    // stays.
    EXPECT_FALSE(vase->on_click());
    EXPECT_TRUE(creator().actions().empty());
    EXPECT_EQ(vase->presentation_name(), "vase_full.png");
}

TEST_F(CompoundObjTest, WithoutPartsAClickIsTheLightSourceOnly)
{
    struct Case {
        const char* what;
        // plain_light gives the presentation a light with an empty turn-on key.
        bool plain_light;     // the main presentation is a light lit by a plain click
        std::string item;     // the one part's item; empty for no part
        // Whether on_click reports the click as used.
        bool used;
        // The action types expected in the order they are sent.
        std::vector<std::int32_t> actions;
    };
    const Case cases[] = {
        {"no parts, no light", false, "", false, {}},
        {"no parts, a light", true, "", true, {logic::action_light_source_change}},
        // The light of the presentation shown before the click switches first.
        {"a light and a part", true, "rose", true,
         {logic::action_light_source_change, logic::action_compound_obj_changed}},
    };
    float x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("bowl ") + c.what;
        // Each case gets its own names so its catalogue entries don't overwrite another case's.
        file_presentation(name + ".png")->light_source = c.plain_light ? light("") : nullptr;
        file_compound(name, name + ".png", c.item.empty() ? Parts{} : Parts{{c.item, "bowl_full.png"}});
        // Each bowl is 200 units further right so no earlier bowl lies under this one.
        auto bowl = make(name, spot(x, 100));
        x += 200;
        // A rose is held in every case, but only the case with a rose part takes it.
        campaign().key_entries = {{"rose", 1}};
        creator().clear_actions();
        EXPECT_EQ(bowl->on_click(), c.used);
        EXPECT_EQ(bowl->light_on(), c.plain_light);
        EXPECT_EQ(creator().action_types(), c.actions);
        // In the third case the one part went in on the same click, after the light had switched.
        EXPECT_TRUE(bowl->parts().empty());
    }
}

TEST_F(CompoundObjTest, TheLastPartBringsALightThatTheNextClickLights)
{
    auto candlestick = make("candlestick");
    campaign().key_entries = {{"candle", 1}, {"matches", 1}};

    creator().clear_actions();
    // The first click takes the candle only, even though the matches are also held.
    EXPECT_TRUE(candlestick->on_click());
    EXPECT_EQ(candlestick->presentation_name(), "candlestick_lit.png");
    // The new presentation carries a light, but putting the part in doesn't switch it on.
    EXPECT_FALSE(candlestick->light_on());
    EXPECT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_compound_obj_changed});
    // The matches are still held, because only the candle went in.
    EXPECT_EQ(campaign().key_entries, (logic::KeyEntries{{"matches", 1}}));

    // The matches carry "fire": they are used up, the light goes on, and no part is left.
    creator().clear_actions();
    EXPECT_TRUE(candlestick->on_click());
    EXPECT_TRUE(candlestick->light_on());
    // The light change is the only action sent; no part remains, so no compound-changed action
    // follows.
    ASSERT_EQ(creator().action_types(), std::vector<std::int32_t>{logic::action_light_source_change});
    const auto data = creator().actions()[0]->data<logic::GameActionLightSourceChange>();
    ASSERT_TRUE(data);
    // The action holds the object weakly, hence the lock.
    EXPECT_EQ(data->obj.lock(), candlestick);
    EXPECT_TRUE(campaign().key_entries.empty());
}

TEST_F(CompoundObjTest, HoveringAsksForTheCandleOnlyWithTheLightTablesItem)
{
    struct Case {
        const char* what;
        const char* obj_name;
        logic::KeyEntries held;
        bool over;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"the candle for the candlestick", "candlestick", {{"candle", 1}}, true, cursor_candle},
        {"a rose for the vase", "vase", {{"rose", 1}, {"candle", 1}}, true, cursor_attach},
        {"the candlestick without the candle", "candlestick", {{"rose", 1}}, true, cursor_none},
        {"the cursor beside the candlestick", "candlestick", {{"candle", 1}}, false, cursor_none},
    };
    // The light table built from the catalogue names "candle" as its item; cursor_candle in the
    // first case depends on that.
    ASSERT_EQ(logic::LightObjsTable::build(game().objs_data_manager()).item, "candle");
    float x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto obj = make(c.obj_name, spot(x, 100));
        x += 200;
        campaign().key_entries = c.held;
        // A cursor offset of minus five falls just outside the object; plus five falls on it.
        const Vector2 cursor = obj->position().pos() + (c.over ? Vector2{5, 5} : Vector2{-5, -5});
        EXPECT_EQ(hover_kind(*obj, cursor), c.kind);
        // Hovering uses nothing up.
        EXPECT_EQ(campaign().key_entries, c.held);
    }
}

TEST_F(CompoundObjTest, StreamFormKeepsTheRemainingPartsInOrder)
{
    // Three parts, so after one click two remain and the presentation becomes shelf_1.png.
    file_compound("shelf", "shelf.png", {{"book", "shelf_1.png"}, {"globe", "shelf_2.png"}, {"lamp", "shelf_3.png"}});
    auto shelf = make("shelf");
    campaign().key_entries = {{"book", 1}};
    ASSERT_TRUE(shelf->on_click());

    // The base MaterialObj stream form is written alone, so that it can be checked as the prefix
    // of the full form.
    logic_bytes::Output material;
    shelf->MaterialObj::write(material.out);
    logic_bytes::Output written;
    shelf->write(written.out);
    using namespace logic_bytes;
    // After the material part: a version byte of 0 and the count of remaining parts. Each part's
    // key and presentation follow, then the current presentation name. The part already used up is
    // not written.
    EXPECT_EQ(written.bytes(), material.bytes() + u8(0) + u32(2) + str("globe") + str("shelf_2.png") + str("lamp") +
                                   str("shelf_3.png") + str("shelf_1.png"));

    velko::MemBuf buffer;
    {
        velko::io::OStream out(&buffer);
        // Written as a shared_ptr to Obj, so reading back must restore the concrete CompoundObj
        // type.
        velko::io::write_shared_ptr(out, std::shared_ptr<logic::Obj>(shelf));
        ASSERT_TRUE(out.good());
    }
    std::shared_ptr<logic::Obj> read;
    velko::io::IStream in(&buffer);
    velko::io::read_shared_ptr(in, read);
    ASSERT_TRUE(in.good());
    const auto restored = std::dynamic_pointer_cast<CompoundObj>(read);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->name(), "shelf");
    EXPECT_EQ(restored->position(), shelf->position());
    EXPECT_EQ(parts_of(*restored), (Parts{{"globe", "shelf_2.png"}, {"lamp", "shelf_3.png"}}));
    // The current presentation is restored from the stream rather than from the catalogue's main
    // one.
    EXPECT_EQ(restored->presentation_name(), "shelf_1.png");
}

TEST_F(CompoundObjTest, ReadingKeepsThePartsBeforeAFailure)
{
    auto vase = make("vase");
    logic_bytes::Output material;
    vase->MaterialObj::write(material.out);
    using namespace logic_bytes;
    // Three parts announced, the second cut inside its presentation.
    Input input(material.bytes() + u8(0) + u32(3) + str("rose") + str("vase_rose.png") + str("lily") + u32(40) +
                "vase");
    // With exceptions switched off, the failure shows only in the stream state instead of being
    // thrown.
    input.in.exceptions(0);
    CompoundObj target;
    target.read(input.in);
    EXPECT_FALSE(input.in.usable());
    // The part read in full before the failure is kept; the cut one is dropped.
    EXPECT_EQ(parts_of(target), (Parts{{"rose", "vase_rose.png"}}));
}

} } // namespace
