// The gears game on the host: its row builds it from the settings file's path, a drop onto an axis
// point sends the gears' game action, a closed chain opens the completion dialog, a drag let go behind
// the pause dialog ends with the gear in its place, and the developer's keys E, P, G and S reach the
// game only under "debug/@cheating".
#include "minigames/gears/GearsType.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "minigames/gears/Gears.h"
#include "shell/Dialogs.h"

#include "minigames/MiniGameWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace minigame_world;
namespace gears = velko::gears;

// A small start gear on point 0, a small finish gear on point 2, 48 pixels either side of point 1;
// one small loose gear at (340, 46).
const char* const kSettings = R"(<data><mini_games>
  <lock screen_skin_name="board" speed="2"/>
  <gears screen_skin_name="board" gears_images_dir="data/gears">
    <gear_attach distance="40" initial_speed="1.5" speed_max="4" acceleration="6" back_acceleration="8"/>
    <gear_shadow_shift free="6;8" attached="2;3"/>
    <game_field min="300;20" max="380;280"/>
    <gears alpha_min="120">
      <tooth h="6" l0="6" l1="3" d="6.566371"/>
      <gear0 image="small" n="10" num="1"/>
    </gears>
    <points point0="100;100" point1="148;100" point2="196;100"/>
    <ends><start point="0" gear="0" speed="1"/><finish point="2" gear="0"/></ends>
  </gears>
  <bad_gears screen_skin_name="board" gears_images_dir="data/gears">
    <gear_attach distance="40" initial_speed="0" speed_max="4" acceleration="6" back_acceleration="8"/>
  </bad_gears>
</mini_games></data>
)";

class GearsHostTest : public MiniGameWorld {
protected:
    void SetUp() override
    {
        MiniGameWorld::SetUp();
        write("levels/mini_games.xml", kSettings);
        WritePicture("data/gears/axis.png", 9, 9);
        WritePicture("data/gears/axis_busy.png", 9, 9);
        m_types = {gears::gears_type(), Row("double")};
    }

    gears::Gears& Gears() { return dynamic_cast<gears::Gears&>(m_screen->mini_game()); }

    void Press(int x, int y)
    {
        m_system->input().set_position(x, y);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
    }
    void Release(int x, int y)
    {
        m_system->input().set_position(x, y);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    bool PointsFileWritten() const { return std::filesystem::exists(work_path("gears_points.xml")); }
};

TEST_F(GearsHostTest, ADropSendsTheGearsActionAndTheClosedChainCompletesTheGame)
{
    Show("gears", "mini_games/gears");
    gears::Gears& game = Gears();
    EXPECT_EQ(game.settings().file_path(), gui::mini_games_file_path());
    EXPECT_NE(game.rotation_sound(), -1);
    EXPECT_EQ(m_sounds->count("gears_rotation"), 1);

    // The loose gear, carried onto point 1 by the host's cursor.
    Press(340, 46);
    m_system->input().set_position(150, 104);
    Step();
    EXPECT_EQ(game.gears()[2]->position(), (velko::math::Vector2{150.0f, 104.0f}));
    Release(150, 104);
    EXPECT_EQ(Actions(logic::action_gears_event), 1);
    EXPECT_TRUE(game.is_complete());
    Step();
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
    // The dialog's push takes effect at the next step.
    Step();
    EXPECT_NE(dynamic_cast<gui::MiniGameCompleteScreen*>(m_system->top()), nullptr);
}

TEST_F(GearsHostTest, AGearLetGoBehindThePauseDialogOverTheStartGearGoesBackToItsPlace)
{
    Show("gears", "mini_games/gears");
    gears::Gears& game = Gears();
    gears::Gear& gear = *game.gears()[2];
    const velko::math::Vector2 place = gear.position();
    ASSERT_EQ(place, (velko::math::Vector2{340.0f, 46.0f}));

    // Carried over the start gear at (100, 100), where no point takes it; the pause key, then the
    // button let go while the pause dialog is in front.
    Press(340, 46);
    m_system->input().set_position(100, 130);
    Step();
    ASSERT_EQ(gear.position(), (velko::math::Vector2{100.0f, 130.0f}));
    Key(' ');
    Step();
    ASSERT_NE(dynamic_cast<gui::GamePauseScreen*>(m_system->top()), nullptr);
    ASSERT_TRUE(game.is_paused());
    Release(100, 130);
    EXPECT_FALSE(gear.caught());
    EXPECT_EQ(gear.position(), place);

    // Resumed: the gear stays in its place, over nothing.
    m_system->pop_screen();
    m_system->input().set_position(100, 130);
    Step();
    Step();
    EXPECT_FALSE(game.is_paused());
    EXPECT_EQ(gear.state(), gears::Gear::loose);
    EXPECT_EQ(gear.position(), place);
    EXPECT_FALSE(game.overlaps_board(gear, gear.position()));
}

TEST_F(GearsHostTest, ASettingTheGameCannotUseStopsTheScreenNamingIt)
{
    try {
        gui::create_minigame_screen(m_system.get(), "gears", "mini_games/bad_gears", m_types);
        ADD_FAILURE() << "made";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("Bad mini-game setting: mini_games/bad_gears/gear_attach/@initial_speed"),
                  std::string::npos)
            << failure.what();
    }
}

TEST_F(GearsHostTest, WithoutCheatingTheDeveloperKeysDoNothing)
{
    Show("gears", "mini_games/gears");
    for (const int key : {'E', 'G', 'S'})
        Key(key);
    EXPECT_EQ(Gears().mode(), gears::Gears::play_mode);
    EXPECT_FALSE(Gears().outline_on());
    EXPECT_FALSE(PointsFileWritten());
}

TEST_F(GearsHostTest, UnderCheatingTheDeveloperKeysReachTheGears)
{
    Configure("debug/@cheating", "true");
    Show("gears", "mini_games/gears");
    Key('E');
    EXPECT_EQ(Gears().mode(), gears::Gears::edit_mode);
    Key('P');
    EXPECT_EQ(Gears().mode(), gears::Gears::play_mode);
    Key('G');
    EXPECT_TRUE(Gears().outline_on());
    Key('G');
    EXPECT_FALSE(Gears().outline_on());
    Key('S');
    ASSERT_TRUE(PointsFileWritten());
    EXPECT_EQ(read_file(work_path("gears_points.xml")), Gears().points_text());
}

TEST_F(GearsHostTest, OtherGamesGetNoGearsKeys)
{
    Configure("debug/@cheating", "true");
    Show("double");
    for (const int key : {'E', 'P', 'G', 'S'})
        Key(key);
    EXPECT_FALSE(PointsFileWritten());
}

} } // namespace
