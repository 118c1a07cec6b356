// The sliding rows' settings read from a node of a settings file through the checked reader.
#include "minigames/wobblix/WobblixSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/XmlTree.h"
#include "support/ErrorText.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::MiniGameSettingsReader;
using velko::wobblix::WobblixSettings;

// The parts of a node a case changes.
struct Node {
    // The default node is a playable one, and each bad case changes one field of it; its rows_cols
    // "6;7" is read rows first, then columns.
    std::string board = R"(<board pos="300;140" rows_cols="6;7"/>)";
    // Read as the pair normal1_min 2 and normal1_max 5, the first number before ";" becoming the
    // minimum.
    std::string interval = R"(time_interval="2;5")";
    // Four kinds give element0 to element3; the "two kinds" case drops this to 2, under the three
    // the reader demands.
    int kinds = 4;
    // Only kind 1's normal1 state reads this text; the default "2" matches what the loop would
    // write there anyway, so the default node stays uniform.
    std::string rows_of_kind1_normal1 = "2";
};

// Builds the rows node with its attributes, then board, consume, line and the normal1 interval,
// then one element<k> block per kind, each listing the five states in a fixed order.
std::string settings_xml(const Node& node)
{
    std::string xml = R"(<data><mini_games><rows cells_images_dir="data/rows" num_consume_for_complete="25">)" +
                      node.board +
                      R"(<consume num="3" dist_start="6" dist_finish="20"/>
<line initial_speed="150" acceleration="2500" speed_max="900" back_accel_path="80"/>
<elements><states><normal1 )" + node.interval + "/></states></elements>";
    // Kind k becomes the tag element<k> with id "k<k>", so element 3 carries id "k3".
    for (int kind = 0; kind < node.kinds; ++kind) {
        xml += "<element" + std::to_string(kind) + " id=\"k" + std::to_string(kind) + "\"><states>";
        const char* states[] = {"normal0", "normal1", "active", "disappear", "hint"};
        for (int state = 0; state < 5; ++state) {
            // State s gets rows_in_animation s + 1 and animation_time "0.<s+1>". For example, kind
            // 2's disappear state (s = 3) gets 4 rows and time 0.4, and kind 0's hint (s = 4) gets
            // 5 rows.
            const std::string rows = kind == 1 && state == 1 ? node.rows_of_kind1_normal1 : std::to_string(state + 1);
            xml += std::string("<") + states[state] + " rows_in_animation=\"" + rows + "\" animation_time=\"0." +
                   std::to_string(state + 1) + "\"/>";
        }
        xml += "</states></element" + std::to_string(kind) + ">";
    }
    return xml + "</rows></mini_games></data>";
}

class WobblixSettingsTest : public test_support::TempFolderTest {
protected:
    // Writes the XML into the temporary folder, loads it and reads it through a reader that
    // carries the file and node paths, which every error message quotes.
    WobblixSettings Read(const Node& node)
    {
        const std::string path = work_path("mini_games.xml");
        write_file(path, settings_xml(node));
        velko::XmlTree tree;
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function that yields
        // settings; a failed load still reaches the reader.
        EXPECT_TRUE(tree.load(path.c_str()));
        const MiniGameSettingsReader reader(tree, "levels/mini_games.xml", "mini_games/rows");
        // The mouse callback always answers the origin, and the event callback counts into
        // m_events through this, so the returned settings must not outlive the fixture.
        return WobblixSettings(reader, [] { return velko::math::Point2<std::int32_t>{}; }, [this] { ++m_events; });
    }

    int m_events = 0;
};

TEST_F(WobblixSettingsTest, ReadsTheNodeAndItsKinds)
{
    const WobblixSettings settings = Read(Node{});
    EXPECT_EQ(settings.board_pos, (velko::math::Point2<std::int32_t>{300, 140}));
    // The first number of rows_cols is rows, the second columns.
    EXPECT_EQ(settings.rows, 6);
    EXPECT_EQ(settings.cols, 7);
    EXPECT_EQ(settings.cells_images_dir, "data/rows");
    EXPECT_EQ(settings.num_consume_for_complete, 25u);
    EXPECT_EQ(settings.consume_num, 3u);
    EXPECT_EQ(settings.dist_start, 6u);
    EXPECT_EQ(settings.dist_finish, 20u);
    EXPECT_EQ(settings.initial_speed, 150.0f);
    EXPECT_EQ(settings.acceleration, 2500.0f);
    EXPECT_EQ(settings.speed_max, 900.0f);
    EXPECT_EQ(settings.back_accel_path, 80.0f);
    EXPECT_EQ(settings.normal1_min, 2.0f);
    EXPECT_EQ(settings.normal1_max, 5.0f);
    ASSERT_EQ(settings.elements.size(), 4u);
    EXPECT_EQ(settings.elements[3].id, "k3");
    EXPECT_EQ(settings.elements[0].rows_in_animation[4], 5u);
    EXPECT_EQ(settings.elements[1].rows_in_animation[1], 2u);
    EXPECT_FLOAT_EQ(settings.elements[2].animation_time[3], 0.4f);
    EXPECT_EQ(settings.file_path, "levels/mini_games.xml");
    EXPECT_EQ(settings.node_path, "mini_games/rows");
    // Calling the stored event runs the fixture's counter once, proving the callback passed to the
    // constructor is the one kept.
    settings.event();
    EXPECT_EQ(m_events, 1);
}

struct BadCase {
    const char* name;
    Node node;
    std::string key;
    std::string what;
};

TEST_F(WobblixSettingsTest, SettingsThatCannotBePlayedNameTheirKey)
{
    // Starts from a default Node and applies one change, so each case fails on exactly the key it
    // names.
    const auto with = [](auto change) {
        Node node;
        change(node);
        return node;
    };
    const BadCase cases[] = {
        {"no board position", with([](Node& n) { n.board = R"(<board rows_cols="6;6"/>)"; }), "board/@pos",
         "a required pair is missing"},
        {"a board size without \";\"", with([](Node& n) { n.board = R"(<board pos="1;2" rows_cols="6"/>)"; }),
         "board/@rows_cols", "\"6\" is not a pair of numbers separated by \";\""},
        {"no interval", with([](Node& n) { n.interval = ""; }), "elements/states/normal1/@time_interval",
         "a required pair is missing"},
        {"an interval without \";\"", with([](Node& n) { n.interval = R"(time_interval="3")"; }),
         "elements/states/normal1/@time_interval", "\"3\" is not a pair of numbers separated by \";\""},
        {"two kinds", with([](Node& n) { n.kinds = 2; }), "element2/@id",
         "at least three element kinds are needed, 2 given"},
        {"an animation of no rows", with([](Node& n) { n.rows_of_kind1_normal1 = "0"; }),
         "element1/states/normal1/@rows_in_animation", "an animation has at least one row"},
        {"a board of no rows", with([](Node& n) { n.board = R"(<board pos="1;2" rows_cols="0;6"/>)"; }),
         "board/@rows_cols", "0 is less than 1"},
        // The game makes the board's cells at once, their count an int.
        {"a board of too many columns", with([](Node& n) { n.board = R"(<board pos="1;2" rows_cols="6;257"/>)"; }),
         "board/@rows_cols", "6 rows and 257 columns: a board has at most 256 of each"},
        {"a board past the int range", with([](Node& n) { n.board = R"(<board pos="1;2" rows_cols="100000;100000"/>)"; }),
         "board/@rows_cols", "100000 rows and 100000 columns: a board has at most 256 of each"},
    };
    // Every case must throw std::runtime_error whose text joins the node path, the key, the file
    // path and the reason, e.g. "mini_games/rows/board/@pos in levels/mini_games.xml: a required
    // pair is missing".
    for (const BadCase& c : cases) {
        const std::string text = test_support::error_text<std::runtime_error>([&] { Read(c.node); });
        EXPECT_EQ(text, "Bad mini-game setting: mini_games/rows/" + c.key + " in levels/mini_games.xml: " + c.what)
            << c.name;
    }
}

} } // namespace
