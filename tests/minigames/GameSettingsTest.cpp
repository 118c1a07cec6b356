// The combination lock's, the radio's and the painter's settings read from a mini-game settings file
// in a temporary folder: the values and their defaults, and every setting that would break a game
// failing with the file and the key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/XmlTree.h"
#include "minigames/MiniGameSettingsReader.h"
#include "minigames/combination_lock/CombinationLockSettings.h"
#include "minigames/mini_game_painter/MiniGamePainterSettings.h"
#include "minigames/radio/RadioSettings.h"
#include "support/ErrorText.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace lock = velko::combination_lock;
namespace radio = velko::radio;
namespace painter = velko::mini_game_painter;
using velko::math::Point2;

// The rollers are numbered roller0, roller1, roller3. With roller2 absent, the reader stops there,
// so roller3's "1;1" is never read and only two positions come back.
const char* const lock_node =
    R"(<lock background="data/lock/plate" lang_xml_path="menu/mini_games/lock">
    <rollers image_fname="data/lock/drum" image_num_rows="8" font_id="lock/font" rotation_time="0.4" radius="120">
      <roller0 position="362;320"/><roller1 position="464;320"/><roller3 position="1;1"/>
    </rollers>
  </lock>)";

// The wave_user_params node has no speed attribute, which the radio test expects to read as 0.
// Each out_box gives a position and a width;height pair.
const char* const radio_node = R"(<radio graphics_dir="data/radio">
    <wave_dst_params length="120" amplitude="80" color="250;200;80" speed="-60">
      <out_box position="262;224" dimensions="500;120"/>
    </wave_dst_params>
    <wave_user_params length="90.5" amplitude="70" color="120;230;140">
      <out_box position="262;384" dimensions="500;120"/>
    </wave_user_params>
  </radio>)";

// Write must run before Reader: Reader reads the tree that Write loaded, and the path that Write
// stored for error texts.
class GameSettingsTest : public test_support::TempFolderTest {
protected:
    // The node below <data><mini_games>, read from a file of its own.
    void Write(const std::string& node)
    {
        // The path is kept so the error cases can check that each message names this exact file.
        m_path = work_path("mini_games.xml");
        write_file(m_path, "<data><mini_games>" + node + "</mini_games></data>");
        ASSERT_TRUE(m_tree.load(m_path.c_str()));
    }

    velko::MiniGameSettingsReader Reader(const std::string& id) const
    {
        // The id is taken under "mini_games/", matching the wrapper that Write puts around the
        // node.
        return velko::MiniGameSettingsReader(m_tree, m_path, "mini_games/" + id);
    }

    std::string m_path;
    velko::XmlTree m_tree;
};

TEST_F(GameSettingsTest, TheLockReadsItsKeysAndItsRollersUpToTheFirstMissingOne)
{
    Write(lock_node);
    // The cursor function is only stored; calling it later must give back {3, 4}.
    const lock::CombinationLockSettings settings(Reader("lock"), [] { return Point2<std::int32_t>{3, 4}; });
    EXPECT_EQ(settings.background, "data/lock/plate");
    EXPECT_EQ(settings.lang_xml_path, "menu/mini_games/lock");
    EXPECT_EQ(settings.image_fname, "data/lock/drum");
    EXPECT_EQ(settings.image_num_rows, 8);
    EXPECT_EQ(settings.font_id, "lock/font");
    EXPECT_EQ(settings.rotation_time, 0.4f);
    EXPECT_EQ(settings.radius, 120.0f);
    // Only two positions come back, because the gap at roller2 ends the list.
    EXPECT_EQ(settings.roller_positions, (std::vector<Point2<std::int32_t>>{{362, 320}, {464, 320}}));
    EXPECT_EQ(settings.mouse_position_function(), (Point2<std::int32_t>{3, 4}));
}

TEST_F(GameSettingsTest, TheRadioReadsBothWavesAndAWaveWithoutSpeedStandsStill)
{
    Write(radio_node);
    const radio::RadioSettings settings(Reader("radio"), {});
    // The background path is the graphics_dir with "/background" added.
    EXPECT_EQ(settings.background_path(), "data/radio/background");
    EXPECT_EQ(settings.wave_dst.length, 120.0f);
    EXPECT_EQ(settings.wave_dst.amplitude, 80.0f);
    EXPECT_EQ(settings.wave_dst.color, Zest::Color(250, 200, 80, 255));
    EXPECT_EQ(settings.wave_dst.speed, -60.0f);
    EXPECT_EQ(settings.wave_dst.x0, 262);
    EXPECT_EQ(settings.wave_dst.y0, 224);
    // The box's far corner is its position plus its dimensions: 262 + 500 = 762 and 224 + 120 =
    // 344.
    EXPECT_EQ(settings.wave_dst.x1, 762);
    EXPECT_EQ(settings.wave_dst.y1, 344);
    EXPECT_EQ(settings.wave_user.length, 90.5f);
    EXPECT_EQ(settings.wave_user.y0, 384);
    EXPECT_EQ(settings.wave_user.speed, 0.0f);
}

TEST_F(GameSettingsTest, ThePainterReadsItsFolder)
{
    Write(R"(<easel graphics_dir="data/gui/minigames/painter"/><bare/>)");
    EXPECT_EQ(painter::MiniGamePainterSettings(Reader("easel"), {}).background_path(),
              "data/gui/minigames/painter/background");
    // A node with no graphics_dir still builds; the folder part is left empty.
    EXPECT_EQ(painter::MiniGamePainterSettings(Reader("bare"), {}).background_path(), "/background");
}

struct BadSetting {
    const char* name;
    // The node, with "lock" or "radio" as its element.
    std::string node;
    // The key after "mini_games/<element>/", and what is wrong with its value.
    const char* key;
    const char* what;
};

// Only the first match is replaced. A pattern that is not found is reported as a test failure, and
// the text comes back unchanged so the row can still be built.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Each row breaks one value of a node that is otherwise valid. "length=\"120\"" occurs only in
// wave_dst_params and "length=\"90.5\"" only in wave_user_params, so each edit hits the wave it
// names. Removing radius leaves the default 0, which fails the "above 0" check.
const BadSetting bad_settings[] = {
    {"LockDrumWithoutFrames", Replaced(lock_node, "image_num_rows=\"8\"", "image_num_rows=\"0\""),
     "rollers/@image_num_rows", "0 is less than 1"},
    {"LockWithoutRadius", Replaced(lock_node, "radius=\"120\"", ""), "rollers/@radius", "0 is not above 0"},
    {"LockTurnWithoutTime", Replaced(lock_node, "rotation_time=\"0.4\"", "rotation_time=\"0\""),
     "rollers/@rotation_time", "0 is not above 0"},
    {"LockRollerWithoutItsY", Replaced(lock_node, "464;320", "464"), "rollers/roller1/@position",
     "\"464\" is not a pair"},
    {"RadioWaveOfNoLength", Replaced(radio_node, "length=\"120\"", "length=\"0\""), "wave_dst_params/@length",
     "0 is not above 0"},
    {"RadioWaveOfNegativeLength", Replaced(radio_node, "length=\"90.5\"", "length=\"-5\""),
     "wave_user_params/@length", "-5 is not above 0"},
    {"RadioBoxWithoutSize", Replaced(radio_node, "dimensions=\"500;120\"", ""),
     "wave_dst_params/out_box/@dimensions", "a required pair is missing"},
    {"RadioBoxWithoutItsY", Replaced(radio_node, "262;384", "262"), "wave_user_params/out_box/@position",
     "\"262\" is not a pair"},
};

class GameSettingErrors : public GameSettingsTest, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(GameSettingErrors, NameTheFileAndTheKey)
{
    const BadSetting& c = GetParam();
    Write(c.node);
    // This is a prefix test: true only when the node text starts with "<lock". Every radio row
    // starts with "<radio".
    const bool is_lock = c.node.rfind("<lock", 0) == 0;
    // This takes the text of the std::runtime_error that building the settings must throw.
    const std::string error = test_support::error_text<std::runtime_error>([&] {
        if (is_lock)
            lock::CombinationLockSettings(Reader("lock"), {});
        else
            radio::RadioSettings(Reader("radio"), {});
    });
    // For example: "Bad mini-game setting: mini_games/lock/rollers/@radius in <m_path>: ".
    const std::string head = std::string("Bad mini-game setting: mini_games/") + (is_lock ? "lock/" : "radio/") +
                             c.key + " in " + m_path + ": ";
    // rfind at position 0 checks that the message starts with the head.
    EXPECT_EQ(error.rfind(head, 0), 0u) << error;
    // The reason is searched for only after the head, so a match inside the path or key does not
    // count.
    EXPECT_NE(error.find(c.what, head.size()), std::string::npos) << error;
}

// Each case is named after its row's name field, such as
// GameSettings/GameSettingErrors.LockWithoutRadius.
INSTANTIATE_TEST_SUITE_P(GameSettings, GameSettingErrors, ::testing::ValuesIn(bad_settings),
                         [](const ::testing::TestParamInfo<BadSetting>& info) { return std::string(info.param.name); });

} } // namespace
