// The jigsaw's settings read from a node of a settings file through the checked reader.
#include "minigames/puzzle/PuzzleSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/XmlTree.h"
#include "support/ErrorText.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::MiniGameSettingsReader;
using velko::math::Point2;
using velko::puzzle::PuzzleSettings;

// Every setting the reader asks for, each with its own value, so that a field read from the wrong
// attribute shows; the other tests change one text of it with Changed.
const std::string full_node = R"(<garden image_fname="data/p/picture" mask_fname="data/p/mask" back_fname="data/p/back"
  screen_size="1024;768" image_pos="272;204"><piece><shadow shift="6;8" alpha="110"/>
  <attach distance="24" initial_speed="1.5" acceleration="6"/></piece></garden>)";

class PuzzleSettingsTest : public test_support::TempFolderTest {
protected:
    PuzzleSettings Read(const std::string& node)
    {
        // Wrapped in <data><mini_games> so that the reader's node path mini_games/garden reaches
        // the node.
        const std::string path = work_path("mini_games.xml");
        write_file(path, "<data><mini_games>" + node + "</mini_games></data>");
        velko::XmlTree tree;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void and this one returns the settings.
        EXPECT_TRUE(tree.load(path.c_str()));
        // The tree is loaded from the work folder, but levels/mini_games.xml is the file path the
        // reader names in its error texts, as the last test shows.
        const MiniGameSettingsReader reader(tree, "levels/mini_games.xml", "mini_games/garden");
        // A mouse function answering (3, 4) and no event, both checked at the end of the first
        // test.
        return PuzzleSettings(reader, [] { return Point2<std::int32_t>{3, 4}; }, nullptr);
    }

    // The node with one text replaced.
    static std::string Changed(const std::string& from, const std::string& to)
    {
        std::string node = full_node;
        // from must occur in the node: otherwise find gives npos and replace then throws
        // std::out_of_range. An empty to removes the attribute.
        node.replace(node.find(from), from.size(), to);
        return node;
    }
};

TEST_F(PuzzleSettingsTest, ReadsTheNode)
{
    const PuzzleSettings settings = Read(full_node);
    EXPECT_EQ(settings.image_fname, "data/p/picture");
    EXPECT_EQ(settings.mask_fname, "data/p/mask");
    EXPECT_EQ(settings.back_fname, "data/p/back");
    EXPECT_EQ(settings.screen_size, (Point2<std::int32_t>{1024, 768}));
    EXPECT_EQ(settings.image_pos, (Point2<std::int32_t>{272, 204}));
    EXPECT_EQ(settings.shadow_shift, (Point2<std::int32_t>{6, 8}));
    EXPECT_EQ(settings.shadow_alpha, 110u);
    EXPECT_EQ(settings.attach_distance, 24u);
    // 1.5 and 6 are exact in float, so exact equality holds.
    EXPECT_EQ(settings.attach_initial_speed, 1.5f);
    EXPECT_EQ(settings.attach_acceleration, 6.0f);
    EXPECT_EQ(settings.mouse_position(), (Point2<std::int32_t>{3, 4}));
    EXPECT_FALSE(settings.event);
}

TEST_F(PuzzleSettingsTest, TheScreenReachesTwoToThe24PixelsEitherWay)
{
    // Both limits themselves are accepted: 2^24 is 16777216, and the bound is inclusive in either
    // direction.
    const PuzzleSettings settings = Read(Changed(R"(image_pos="272;204")", R"(image_pos="-16777216;16777216")"));
    EXPECT_EQ(settings.image_pos, (Point2<std::int32_t>{-16777216, 16777216}));
}

TEST_F(PuzzleSettingsTest, PairsAreRequiredOnTheScreenAndTheShadowAlphaAByte)
{
    const struct {
        const char* name;
        std::string node;
        std::string key;
        std::string what;
    } cases[] = {
        {"no screen size", Changed(R"(screen_size="1024;768")", ""), "@screen_size", "a required pair is missing"},
        {"an image position without \";\"", Changed(R"(image_pos="272;204")", R"(image_pos="272")"), "@image_pos",
         "\"272\" is not a pair of numbers separated by \";\""},
        // Pieces are scattered in floats: a place this far out would not come back to an int.
        {"a screen past 2^24 pixels", Changed(R"(screen_size="1024;768")", R"(screen_size="16777217;768")"),
         "@screen_size", "16777217 is beyond the 16777216 pixels a screen reaches either way"},
        {"a picture at the int range's end", Changed(R"(image_pos="272;204")", R"(image_pos="0;2147483647")"),
         "@image_pos", "2147483647 is beyond the 16777216 pixels a screen reaches either way"},
        {"a picture far to the left", Changed(R"(image_pos="272;204")", R"(image_pos="-16777217;0")"),
         "@image_pos", "-16777217 is beyond the 16777216 pixels a screen reaches either way"},
        {"no shadow shift", Changed(R"(shift="6;8")", ""), "piece/shadow/@shift", "a required pair is missing"},
        {"a shadow alpha above a byte", Changed(R"(alpha="110")", R"(alpha="300")"), "piece/shadow/@alpha",
         "300 is above 255"},
    };
    for (const auto& c : cases) {
        // error_text runs the read and gives the text of the std::runtime_error it raises; each
        // expected text is the fixed prefix, the node path, the key below the node, the file path
        // and the reason.
        const std::string text = test_support::error_text<std::runtime_error>([&] { Read(c.node); });
        EXPECT_EQ(text, "Bad mini-game setting: mini_games/garden/" + c.key + " in levels/mini_games.xml: " + c.what)
            << c.name;
    }
}

} } // namespace
