// The moving-pipes game's settings read through the checked reader, and its creation zones.
#include "minigames/pipe_move/PipeMoveSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/FreshLogTest.h"
#include "base/RecordBytes.h"
#include "base/SharedRefs.h"
#include "base/XmlTree.h"
#include "minigames/ScriptedDraws.h"
#include "support/ErrorText.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko;
using pipe_move::PipeMoveSettings;
using pipe_move::Zone;
using pipe_move::ZoneBox;
using pipe_move::ZoneCompound;

// Zones 0 and 1 follow each other, zone 2 is absent, and zone 3 exists only to show that reading
// stops at the gap. There is no background attribute: its path is built as graphics_dir plus
// "/background", as the first test expects.
const std::string full_node = R"(<pipes graphics_dir="data/gui/pm" visible_pixel_alpha="128" attach_radius="20"
  attaching_time="0.3" attaching_animation_play_time="0.25" attaching_animation_image_path="data/gui/pm/spark"
  pipe_relative_path="pipe" cutting_mask_relative_path="cut" marking_mask_relative_path="mark"
  element_shadow_alpha="90" leak_spots_per_sec="2.5" leak_spot_play_time="0.8" leak_spot_speed_interval="40;90"
  leak_image_path="data/gui/pm/drop">
  <elements_creation_zone_0 position="10;20" dimensions="100;50"/>
  <elements_creation_zone_1 position="700;0" dimensions="30;10"/>
  <elements_creation_zone_3 position="0;0" dimensions="5;5"/></pipes>)";

class PipeMoveSettingsTest : public test_support::TempFolderTest {
protected:
    // The node goes into a temporary file, but the reader is given "levels/mini_games.xml" and
    // "mini_games/pipes". Those two strings, not the temporary path, are what the error messages
    // quote. The lambda fixes the mouse position at 3, 4, which mouse_position() returns. A failed
    // load is only recorded by EXPECT, and reading goes on.
    PipeMoveSettings Read(const std::string& node)
    {
        const std::string path = work_path("mini_games.xml");
        write_file(path, "<data><mini_games>" + node + "</mini_games></data>");
        XmlTree tree;
        EXPECT_TRUE(tree.load(path.c_str()));
        const MiniGameSettingsReader reader(tree, "levels/mini_games.xml", "mini_games/pipes");
        return PipeMoveSettings(reader, [] { return math::Point2<std::int32_t>{3, 4}; });
    }

    // Replaces the first occurrence of from in full_node. If from is absent, find returns npos and
    // std::string::replace throws std::out_of_range.
    static std::string Changed(const std::string& from, const std::string& to)
    {
        std::string node = full_node;
        node.replace(node.find(from), from.size(), to);
        return node;
    }
};

// Zone 2 is missing, so zone 3 is never read.
TEST_F(PipeMoveSettingsTest, ReadsTheNodeAndTheZonesUpToTheFirstGap)
{
    // Zone 1 spans 700 to 700 + 30 = 730 across and 0 to 10 down, so the compound area is 100 * 50
    // + 30 * 10 = 5300, the sum of its two boxes.
    const PipeMoveSettings settings = Read(full_node);
    EXPECT_EQ(settings.pipe_path(), "data/gui/pm/pipe");
    EXPECT_EQ(settings.cutting_mask_path(), "data/gui/pm/cut");
    EXPECT_EQ(settings.marking_mask_path(), "data/gui/pm/mark");
    EXPECT_EQ(settings.background_path(), "data/gui/pm/background");
    EXPECT_EQ(settings.visible_pixel_alpha, 128u);
    EXPECT_EQ(settings.attach_radius, 20u);
    EXPECT_EQ(settings.attaching_time, 0.3f);
    EXPECT_EQ(settings.attaching_animation_play_time, 0.25f);
    EXPECT_EQ(settings.attaching_animation_image_path, "data/gui/pm/spark");
    EXPECT_EQ(settings.element_shadow_alpha, 90);
    EXPECT_EQ(settings.leak_spots_per_sec, 2.5f);
    EXPECT_EQ(settings.leak_spot_play_time, 0.8f);
    EXPECT_EQ(settings.leak_spot_speed_lowest, 40.0f);
    EXPECT_EQ(settings.leak_spot_speed_highest, 90.0f);
    EXPECT_EQ(settings.leak_image_path, "data/gui/pm/drop");
    EXPECT_EQ(settings.mouse_position(), (math::Point2<std::int32_t>{3, 4}));
    const auto& zones = settings.elements_creation_zones.zones();
    ASSERT_EQ(zones.size(), 2u);
    const auto second = std::dynamic_pointer_cast<ZoneBox>(zones[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->left(), 700.0f);
    EXPECT_EQ(second->right(), 730.0f);
    EXPECT_EQ(second->bottom(), 10.0f);
    EXPECT_EQ(settings.elements_creation_zones.area(), 5000.0f + 300.0f);
}

// Every message follows one form: "Bad mini-game setting: " followed by the node path, "/", the
// key, " in ", the file and ": " with the reason. Dropping zone 0, or only its dimensions, leaves
// no zone at all, which is an error, whereas a gap later on only ends the list.
TEST_F(PipeMoveSettingsTest, ZonesAndPairsAreRequired)
{
    const struct {
        const char* name;
        std::string node;
        std::string key;
        std::string what;
    } cases[] = {
        {"no zone", Changed(R"(<elements_creation_zone_0 position="10;20" dimensions="100;50"/>)", ""),
         "elements_creation_zone_0", "no creation zone: the pieces have nowhere to be placed"},
        {"a first zone without its dimensions", Changed(R"(dimensions="100;50")", ""), "elements_creation_zone_0",
         "no creation zone: the pieces have nowhere to be placed"},
        {"a position without \";\"", Changed(R"(position="700;0")", R"(position="700")"),
         "elements_creation_zone_1/@position", "\"700\" is not a pair of numbers separated by \";\""},
        {"dimensions without \";\"", Changed(R"(dimensions="100;50")", R"(dimensions="100")"),
         "elements_creation_zone_0/@dimensions", "\"100\" is not a pair of numbers separated by \";\""},
        // Pieces are placed at whole pixels through floats.
        {"a zone past the int range", Changed(R"(dimensions="100;50")", R"(dimensions="100;5555555556")"),
         "elements_creation_zone_0/@dimensions",
         "\"100;5555555556\" is beyond the 16777216 pixels a screen reaches either way"},
        {"a zone at no number", Changed(R"(position="700;0")", R"(position="nan;0")"),
         "elements_creation_zone_1/@position", "\"nan;0\" is beyond the 16777216 pixels a screen reaches either way"},
        {"a speed interval without \";\"", Changed(R"("40;90")", R"("40")"), "@leak_spot_speed_interval",
         "\"40\" is not a pair of numbers separated by \";\""},
    };
    // error_text runs the read and returns the text of the std::runtime_error it throws; the whole
    // text must match exactly.
    for (const auto& c : cases) {
        const std::string text = test_support::error_text<std::runtime_error>([&] { Read(c.node); });
        EXPECT_EQ(text, "Bad mini-game setting: mini_games/pipes/" + c.key + " in levels/mini_games.xml: " + c.what)
            << c.name;
    }
}

// A zone node with one attribute ends the list; a missing speed interval reads as 0 and 0.
TEST_F(PipeMoveSettingsTest, AZoneLackingAnAttributeEndsTheListAndTheSpeedsAreOptional)
{
    // Two edits are chained. The speed interval's offset is taken from full_node after the zone's
    // position has already been cut out, which holds only because that attribute comes before the
    // zone nodes in the text.
    const PipeMoveSettings settings =
        Read(Changed(R"(position="700;0")", "").replace(full_node.find(R"( leak_spot_speed_interval="40;90")"),
                                                        std::string(R"( leak_spot_speed_interval="40;90")").size(), ""));
    EXPECT_EQ(settings.elements_creation_zones.zones().size(), 1u);
    EXPECT_EQ(settings.leak_spot_speed_lowest, 0.0f);
    EXPECT_EQ(settings.leak_spot_speed_highest, 0.0f);
}

// Shared pointers, so the tests can compare which child random_child returns by identity.
std::shared_ptr<ZoneBox> box(float left, float top, float right, float bottom)
{
    return std::make_shared<ZoneBox>(left, top, right, bottom);
}

// Areas 100 and 300 over a sweep of every 64th draw: the first takes a quarter of them. The draw is
// r * area / 32767, so the border lies where r * 400 / 32767 passes 100.
TEST(PipeMoveZones, ChoosesChildrenByAreaInOrderOfTheDraw)
{
    // Areas 100 and 300, total 400. Draws 0, 64, ..., 32704 make 512 in all. Those below 8192 (0
    // to 8128, that is 128 of them) go to the small box and 384 to the large one. At the border,
    // 8191 * 400 / 32767 ≈ 99.99 stays within 100, and 8192 gives ≈ 100.003.
    ZoneCompound zone;
    const auto small = box(0, 0, 10, 10);
    const auto large = box(0, 10, 10, 40);
    zone.add(small);
    zone.add(large);
    int small_count = 0;
    int large_count = 0;
    for (int draw = 0; draw < 32768; draw += 64) {
        test_draws::script_draws({draw});
        const auto chosen = zone.random_child();
        small_count += chosen == small;
        large_count += chosen == large;
    }
    EXPECT_EQ(small_count + large_count, 512);
    EXPECT_EQ(small_count * 3, large_count);
    for (const auto& [draw, chosen] : {std::pair{8191, small}, std::pair{8192, large}, std::pair{32767, large}}) {
        test_draws::script_draws({draw});
        EXPECT_EQ(zone.random_child(), chosen) << draw;
    }
}

// The flat box has width 0 and so area 0. Draw 0 gives a value of 0, which does not exceed that
// area. Draw 1 gives 1 * 100 / 32767 ≈ 0.003, which passes it.
TEST(PipeMoveZones, AnAreaZeroFirstZoneOnlyAtDrawZero)
{
    ZoneCompound zone;
    const auto flat = box(5, 5, 5, 9);
    const auto wide = box(0, 0, 10, 10);
    zone.add(flat);
    zone.add(wide);
    for (const auto& [draw, chosen] : {std::pair{0, flat}, std::pair{1, wide}, std::pair{32767, wide}}) {
        test_draws::script_draws({draw});
        EXPECT_EQ(zone.random_child(), chosen) << draw;
    }
}

// Float rounding leaves the top draw above the areas subtracted one by one (these three were
// found by a search): the last child takes it, and only an empty union gives none.
TEST(PipeMoveZones, ADrawPastEveryChildTakesTheLast)
{
    ZoneCompound zone;
    zone.add(box(0, 0, 3.3f, 0.1f));
    zone.add(box(0, 0, 0.03f, 0.03f));
    const auto last = box(0, 0, 0.11f, 0.1f);
    zone.add(last);
    test_draws::script_draws({32767});
    EXPECT_EQ(zone.random_child(), last);
    // An empty compound has no child to give, so it returns nullptr.
    EXPECT_EQ(ZoneCompound().random_child(), nullptr);
}

TEST(PipeMoveZones, ContainsTakesTheLeftAndTopEdgesOnly)
{
    // Arguments are left, top, right, bottom, so the box holds x from 10 up to but not including
    // 30, and y from 20 up to but not including 50.
    const ZoneBox zone(10, 20, 30, 50);
    for (const auto& [x, y, inside] : {std::tuple{10.0f, 20.0f, true}, std::tuple{30.0f, 20.0f, false},
                                       std::tuple{10.0f, 50.0f, false}, std::tuple{29.9f, 49.9f, true}})
        EXPECT_EQ(zone.contains(x, y), inside) << x << ", " << y;
}

class PipeMoveZoneStreams : public test_support::FreshLogTest {};

// Each child is written under its own class, so a compound reads back; a shared child stays one.
TEST_F(PipeMoveZoneStreams, ACompoundWithASharedChildRoundTrips)
{
    // The same box is added twice. After reading, both entries must be one object again, and the
    // area is still counted per entry: 6 * 8 twice is 96.
    const auto shared_box = box(0, 0, 6, 8);
    auto written = std::make_shared<ZoneCompound>();
    written->add(shared_box);
    written->add(shared_box);
    MemBuf buffer;
    {
        io::OStream out(&buffer);
        out << std::shared_ptr<Zone>(written);
        EXPECT_TRUE(out.good());
    }
    const std::string bytes = test_records::contents(buffer);
    // The class names appear as text in the written bytes, one per type.
    EXPECT_NE(bytes.find("class velko::pipe_move::ZoneCompound"), std::string::npos);
    EXPECT_NE(bytes.find("class velko::pipe_move::ZoneBox"), std::string::npos);

    std::shared_ptr<Zone> read;
    io::IStream in(&buffer);
    in >> read;
    EXPECT_TRUE(in.good());
    const auto compound = std::dynamic_pointer_cast<ZoneCompound>(read);
    ASSERT_NE(compound, nullptr);
    ASSERT_EQ(compound->zones().size(), 2u);
    EXPECT_EQ(compound->zones()[0], compound->zones()[1]);
    const auto read_box = std::dynamic_pointer_cast<ZoneBox>(compound->zones()[0]);
    ASSERT_NE(read_box, nullptr);
    EXPECT_EQ(read_box->bottom(), 8.0f);
    EXPECT_EQ(compound->area(), 96.0f);
}

} } // namespace
