// The gears settings: every key read, the lists of kinds and points, the values the game cannot use
// (each an error naming its key and file) and a file that cannot be loaded.
#include "minigames/gears/GearsSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GearsWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace gears_world;

using GearsSettingsTest = GearsWorld;

// Nodes left at their defaults give the values checked below that are not set here: two kinds,
// three points and the attach, shadow and tooth values.
TEST_F(GearsSettingsTest, ReadsEveryKeyOfTheNode)
{
    Node node;
    node.extra = R"(game_field_border="data/gears/border")";
    // The minimum corner lies to the right of the maximum: no order between the two corners is
    // required.
    node.field = R"(min="400.9;20.2" max="-500.7;380")";
    // A negative start speed is read as it stands, although initial_speed must be above 0.
    node.start = R"(point="2" gear="1" speed="-1.25")";
    node.finish = R"(point="0" gear="0")";
    const auto settings = Settings(node);

    EXPECT_EQ(settings->gears_images_dir(), "data/gears");
    EXPECT_EQ(settings->game_field_border(), "data/gears/border");
    EXPECT_FLOAT_EQ(settings->attach_distance(), 40.0f);
    EXPECT_FLOAT_EQ(settings->initial_speed(), 1.5f);
    EXPECT_FLOAT_EQ(settings->speed_max(), 4.0f);
    EXPECT_FLOAT_EQ(settings->acceleration(), 6.0f);
    EXPECT_FLOAT_EQ(settings->back_acceleration(), 8.0f);
    EXPECT_EQ(settings->shadow_shift_free(), (Vector2{6.0f, 8.0f}));
    EXPECT_EQ(settings->shadow_shift_attached(), (Vector2{2.0f, 3.0f}));
    EXPECT_FLOAT_EQ(settings->alpha_min(), 120.0f);
    // Each number truncated.
    EXPECT_EQ(settings->game_field_min(), (velko::math::Point2<std::int32_t>{400, 20}));
    // Truncation goes toward zero: -500.7 becomes -500, not -501, and 400.9 becomes 400.
    EXPECT_EQ(settings->game_field_max(), (velko::math::Point2<std::int32_t>{-500, 380}));
    EXPECT_FLOAT_EQ(settings->tooth_h(), 6.0f);
    EXPECT_FLOAT_EQ(settings->tooth_l0(), 6.0f);
    EXPECT_FLOAT_EQ(settings->tooth_l1(), 3.0f);
    // With l0 = 6 and d = 6.566371, one tooth and its gap span 12.566371, close to 4 pi, so every
    // pitch radius comes out at about twice the tooth count.
    EXPECT_FLOAT_EQ(settings->tooth_d(), 6.566371f);
    // The defaults give two kinds, "small" and "big". Kind 0 has 10 teeth and kind 1 has 20.
    ASSERT_EQ(settings->kinds().size(), 2u);
    EXPECT_EQ(settings->kinds()[1].image, "big");
    EXPECT_EQ(settings->kinds()[1].n, 20u);
    // The loose-gear counts are a list of their own, one per kind: two small gears and one big
    // one.
    EXPECT_EQ(settings->nums(), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(settings->points(), (std::vector<Vector2>{{100, 100}, {148, 100}, {196, 100}}));
    // The ends may sit on any two points in either order. Here the start is on the last point and
    // the finish on the first.
    EXPECT_EQ(settings->start_point(), 2u);
    EXPECT_EQ(settings->start_gear(), 1u);
    EXPECT_FLOAT_EQ(settings->start_speed(), -1.25f);
    EXPECT_EQ(settings->finish_point(), 0u);
    EXPECT_EQ(settings->finish_gear(), 0u);
    // r = n (d + l0) / 2 pi, R = r + h.
    EXPECT_NEAR(settings->pitch_radius(0), 20.0f, 1e-4f);
    EXPECT_NEAR(settings->outer_radius(0), 26.0f, 1e-4f);
    EXPECT_NEAR(settings->pitch_radius(1), 40.0f, 1e-4f);
    // An exact equality: the pitch radius must be computed as n × (l0 + d) × 0.15915494 in float,
    // in this order, so reordering that product can change the last bit and fail here.
    EXPECT_EQ(settings->pitch_radius(1), 20.0f * 12.566371f * 0.15915494f);
}

// How the lists of kinds and points end.
struct ListCase {
    std::string name;
    // Edits a fresh default node before it is read.
    std::function<void(Node&)> change;
    std::vector<std::string> kinds;      // images, in order
    // The loose-gear count expected for each kind that is read.
    std::vector<std::uint32_t> nums;
    // How many points are expected to be read.
    std::size_t points;
};

TEST_F(GearsSettingsTest, ListsEndAtTheFirstIncompleteEntry)
{
    const std::vector<ListCase> cases = {
        {"gear1 without num ends the kinds after gear0",
         [](Node& node) { node.kinds = {R"(image="a" n="10" num="1")", R"(image="b" n="12")", R"(image="c" n="8" num="1")"}; },
         {"a"}, {1}, 3},
        {"points 0, 1 and 3 give two points",
         [](Node& node) {
             // Point2 is missing, so the reading stops after point1 and point3 is never read.
             node.points = R"(point0="1;2" point1="3;4" point3="5;6")";
             // The finish is moved to point 1 so that it still lies below the two points that are
             // read.
             node.finish = R"(point="1" gear="0")";
         },
         {"small", "big"}, {2, 1}, 2},
        // The ends may use kinds that give no loose gear.
        {"kinds with num 0 are still kinds",
         [](Node& node) {
             // A count of 0 does not end the list. Both kinds are read, and neither gives a loose
             // gear.
             node.kinds = {R"(image="a" n="10" num="0")", R"(image="b" n="12" num="0")"};
             // The start gear uses kind 1, which has no loose gear.
             node.start = R"(point="0" gear="1" speed="1")";
         },
         {"a", "b"}, {0, 0}, 3},
    };
    // Each case begins from a new Node, so no change carries over to the next case.
    for (const ListCase& test : cases) {
        SCOPED_TRACE(test.name);
        Node node;
        test.change(node);
        const auto settings = Settings(node);
        std::vector<std::string> images;
        for (const auto& kind : settings->kinds())
            images.push_back(kind.image);
        EXPECT_EQ(images, test.kinds);
        EXPECT_EQ(settings->nums(), test.nums);
        EXPECT_EQ(settings->points().size(), test.points);
    }
}

// Values the game cannot work with stop the reading, naming the key and the file.
struct ErrorCase {
    std::string name;
    // Breaks one value of a default node.
    std::function<void(Node&)> change;
    std::string key;   // below the node
    std::string what;  // the end of the message
};

TEST_F(GearsSettingsTest, ValuesTheGameCannotUseAreErrorsNamingTheirKey)
{
    // Worked case for the radius bound: 600 teeth × 12.566371 / 2 pi = 1200, plus h 6 gives 1206,
    // past 1024. In the start-point case past every int, the expected text leaves out the index,
    // so that case holds however the large value is printed. With no points at all, the start's
    // point is the first error met.
    const std::vector<ErrorCase> cases = {
        {"start point outside the points", [](Node& node) { node.start = R"(point="3" gear="0" speed="1")"; },
         "ends/start/@point", "index 3 is not below 3"},
        {"finish point outside the points", [](Node& node) { node.finish = R"(point="7" gear="0")"; },
         "ends/finish/@point", "index 7 is not below 3"},
        {"start point past every int", [](Node& node) { node.start = R"(point="4294967295" gear="0")"; },
         "ends/start/@point", "is not below 3"},
        {"start gear outside the kinds", [](Node& node) { node.start = R"(point="0" gear="2")"; }, "ends/start/@gear",
         "index 2 is not below 2"},
        {"finish gear outside the kinds", [](Node& node) { node.finish = R"(point="2" gear="5")"; },
         "ends/finish/@gear", "index 5 is not below 2"},
        {"no points for the ends", [](Node& node) { node.points = ""; }, "ends/start/@point", "index 0 is not below 0"},
        {"a kind without teeth", [](Node& node) { node.kinds[1] = R"(image="big" n="0" num="1")"; }, "gears/gear1/@n",
         "at least one tooth"},
        {"teeth of no width", [](Node& node) { node.tooth = R"(h="6" l0="3" d="-3")"; }, "gears/tooth/@l0",
         "are not above 0"},
        {"no tooth values", [](Node& node) { node.tooth = ""; }, "gears/tooth/@l0", "are not above 0"},
        {"no initial speed", [](Node& node) { node.attach = R"(distance="40" speed_max="4" acceleration="6" back_acceleration="8")"; },
         "gear_attach/@initial_speed", "0 is not above 0"},
        {"no acceleration", [](Node& node) { node.attach = R"(distance="40" initial_speed="1" speed_max="4" acceleration="0" back_acceleration="8")"; },
         "gear_attach/@acceleration", "0 is not above 0"},
        {"no braking", [](Node& node) { node.attach = R"(distance="40" initial_speed="1" speed_max="4" acceleration="6")"; },
         "gear_attach/@back_acceleration", "0 is not above 0"},
        {"negative braking", [](Node& node) { node.attach = R"(distance="40" initial_speed="1" speed_max="4" acceleration="6" back_acceleration="-2")"; },
         "gear_attach/@back_acceleration", "-2 is not above 0"},
        {"no speed limit", [](Node& node) { node.attach = R"(distance="40" initial_speed="1" speed_max="0" acceleration="6" back_acceleration="8")"; },
         "gear_attach/@speed_max", "0 is not above 0"},
        {"no free shadow shift", [](Node& node) { node.shadow = R"(attached="2;3")"; }, "gear_shadow_shift/@free",
         "a required pair is missing"},
        {"no attached shadow shift", [](Node& node) { node.shadow = R"(free="2;3")"; }, "gear_shadow_shift/@attached",
         "a required pair is missing"},
        {"a shadow shift without ;", [](Node& node) { node.shadow = R"(free="6 8" attached="2;3")"; },
         "gear_shadow_shift/@free", R"("6 8" is not a pair of numbers separated by ";")"},
        {"no field corner", [](Node& node) { node.field = R"(max="500;380")"; }, "game_field/@min",
         "a required pair is missing"},
        {"no far field corner", [](Node& node) { node.field = R"(min="400;20")"; }, "game_field/@max",
         "a required pair is missing"},
        {"a field corner past every int", [](Node& node) { node.field = R"(min="1e10;20" max="500;380")"; },
         "game_field/@min", "1e+10 is out of the range of whole numbers"},
        {"a far field corner below every int", [](Node& node) { node.field = R"(min="400;20" max="500;-3e9")"; },
         "game_field/@max", "-3e+09 is out of the range of whole numbers"},
        {"a field corner of no number", [](Node& node) { node.field = R"(min="400;20" max="nan;380")"; },
         "game_field/@max", "nan is out of the range of whole numbers"},
        {"a point without ;", [](Node& node) { node.points = R"(point0="100;100" point1="148")"; }, "points/@point1",
         R"("148" is not a pair of numbers separated by ";")"},
        // Counts and sizes the game would make as many gears, points or pixels of.
        {"loose gears past every file's", [](Node& node) { node.kinds[1] = R"(image="big" n="20" num="4294967295")"; },
         "gears/gear1/@num", "4294967295 loose gears make 4294967297: a game has at most 100"},
        {"loose gears past the bound in all", [](Node& node) {
             // Kind 0's 60 and kind 1's 41 make 101, one past 100, so the error names gear1, the
             // kind whose count carries the sum over. In the case above, kind 0's default 2 plus
             // 4294967295 gives 4294967297, a sum past 32 bits that the message shows in full.
             node.kinds[0] = R"(image="small" n="10" num="60")";
             node.kinds[1] = R"(image="big" n="20" num="41")";
         },
         "gears/gear1/@num", "41 loose gears make 101: a game has at most 100"},
        {"teeth past the bound", [](Node& node) { node.kinds[1] = R"(image="big" n="4000000000" num="1")"; },
         "gears/gear1/@n", "4000000000 teeth: a gear has at most 1000"},
        {"teeth that make a gear past the bound", [](Node& node) { node.kinds[0] = R"(image="small" n="600" num="1")"; },
         "gears/gear0/@n", "600 teeth make a gear of radius 1206: at most 1024"},
        {"a tooth past the bound", [](Node& node) { node.tooth = R"(h="1e30" l0="6" l1="3" d="6.566371")"; },
         "gears/tooth/@h", "1e+30 is not a length from 0 to 1024"},
        {"a tooth past the bound across", [](Node& node) { node.tooth = R"(h="6" l0="6" l1="3e38" d="6.566371")"; },
         "gears/tooth/@l1", "3e+38 is not a length from 0 to 1024"},
        {"a tooth below 0", [](Node& node) { node.tooth = R"(h="6" l0="7" l1="3" d="-1")"; }, "gears/tooth/@d",
         "-1 is not a length from 0 to 1024"},
        {"points past the bound", [](Node& node) {
             node.points.clear();
             // The bound is inclusive: i runs from 0 to 256 and makes 257 points. The error names
             // point256, the first point past 256.
             for (int i = 0; i <= 256; ++i)
                 node.points += "point" + std::to_string(i) + "=\"" + std::to_string(i) + ";0\" ";
         },
         "points/@point256", "a game has at most 256 points"},
    };
    for (const ErrorCase& test : cases) {
        SCOPED_TRACE(test.name);
        Node node;
        test.change(node);
        // The node is written to a file first, because the message must name that file's path.
        const std::string path = WriteSettings(node);
        try {
            // Only the reading is tested here. The two callbacks, which the demo test fills with a
            // cursor source and an event counter, are left empty.
            gears::GearsSettings settings(path, node_path, {}, {});
            ADD_FAILURE() << "read without an error";
        } catch (const std::runtime_error& failure) {
            const std::string message = failure.what();
            // The prefix holds the full key under the node and the file. The end of the message is
            // checked apart from it at the next check, so text between the two may vary.
            EXPECT_NE(message.find("Bad mini-game setting: mini_games/gears/" + test.key + " in " + path + ": "),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find(test.what), std::string::npos) << message;
        }
    }
}

TEST_F(GearsSettingsTest, ANumberThatIsNoNumberNamesItsKeyAndFile)
{
    Node node;
    // Only h fails: l0 and d are valid, and a missing l1 is accepted in other cases too.
    node.tooth = R"(h="six" l0="6" d="6")";
    const std::string path = WriteSettings(node);
    try {
        gears::GearsSettings settings(path, node_path, {}, {});
        ADD_FAILURE() << "read without an error";
    } catch (const std::exception& failure) {
        EXPECT_NE(std::string(failure.what()).find("mini_games/gears/gears/tooth/@h in " + path), std::string::npos)
            << failure.what();
    }
}

TEST_F(GearsSettingsTest, AFileThatCannotBeLoadedRaisesColdnotLoadWithThePath)
{
    // The file does not exist.
    const std::string path = work_path("levels/none.xml");
    try {
        gears::GearsSettings settings(path, node_path, {}, {});
        ADD_FAILURE() << "read without an error";
    } catch (const std::runtime_error& failure) {
        // The path follows the prefix exactly as written here.
        EXPECT_NE(std::string(failure.what()).find("Coldnot load: " + path), std::string::npos) << failure.what();
    }
}

} } // namespace
