// The host's rows of the combination lock, the radio, the painter and the pipe connection game, over
// the game's own table: each builds its game from its node of the settings file, the pipe's event
// reaches the packet sender as game action 21, the lock opens the completion dialog once its code
// shows, and the radio and the painter never complete.
#include "minigames/MiniGameScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fenwix/gui/Skin.h"
#include "minigames/combination_lock/CombinationLock.h"
#include "minigames/mini_game_painter/MiniGamePainter.h"
#include "minigames/pipe/PipeConnection.h"
#include "minigames/radio/Radio.h"
#include "platform/CrtRandom.h"

#include "MiniGameWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace minigame_world;

// The board skin of the host's world for every game; the pipe board is one row of a fixed end, a
// turnable straight and a fixed end facing it, 40-pixel cells from (100, 100).
const char* const rows_xml = R"(<data><mini_games>
  <lock screen_skin_name="board" lang_xml_path="locks/row">
    <rollers image_fname="data/drum" image_num_rows="2" font_id="menu/dialogs/plain/text/font" rotation_time="0.2"
             radius="48"><roller0 position="50;50"/></rollers>
  </lock>
  <radio screen_skin_name="board" graphics_dir="data/radio">
    <wave_dst_params length="40" amplitude="10" color="250;200;80" speed="30">
      <out_box position="10;10" dimensions="100;40"/>
    </wave_dst_params>
    <wave_user_params length="20" amplitude="10" color="120;230;140">
      <out_box position="10;60" dimensions="100;40"/>
    </wave_user_params>
  </radio>
  <easel screen_skin_name="board" graphics_dir="data/easel"/>
  <pipes screen_skin_name="board">
    <board pos="100;100" rows_cols="1;3" cells_images_dir="data/pipes">
      <need_connect0 cell0="0;0" cell1="0;2"/>
      <cell_0_0 element_id="end" situation="1"/>
      <cell_0_1 element_id="straight"/>
      <cell_0_2 element_id="end" situation="3"/>
    </board>
  </pipes>
</mini_games>
<pipe><elements size="40;40" time_up="0.1" time_down="0.1" time_activation="0.5">
  <element0 id="straight" rows_in_animations="2" animation_time="0.1" connection0="LR"/>
  <element1 id="end" connection0="U"/>
</elements></pipe></data>
)";

class MiniGameRowsTest : public MiniGameWorld {
protected:
    void SetUp() override
    {
        MiniGameWorld::SetUp();
        write("levels/mini_games.xml", rows_xml);
        WritePicture("data/drum.png", 40, 96);
        WritePicture("data/easel/background.png", 20, 20);
        for (int i = 0; i < 4; ++i)
            WritePicture("data/pipes/straight_" + std::to_string(i) + ".png", 40, 80);
        for (const char* kind : {"straight", "end"}) {
            WritePicture(std::string("data/pipes/") + kind + "_down.png", 40, 40);
            WritePicture(std::string("data/pipes/") + kind + "_activation.png", 40, 40);
        }
        WritePicture("data/pipes/straight_up.png", 44, 44);
        // The lock's code "B" over a roller "AB".
        auto& texts = const_cast<velko::fenwix::Skin::Texts&>(velko::fenwix::skin()->texts());
        texts["locks/row"] = u"B";
        texts["locks/row/rollers/roller0"] = u"AB";
        m_types = gui::mini_game_types();
        m_client.subscribe(logic::action_pipes_event, [this](const logic::GameAction&) { ++m_pipe_events; });
    }

    int m_pipe_events = 0;
};

TEST_F(MiniGameRowsTest, EachTypeKeyBuildsItsGame)
{
    EXPECT_NE(dynamic_cast<velko::combination_lock::CombinationLock*>(&Show("combination_lock", "mini_games/lock").mini_game()),
              nullptr);
    EXPECT_NE(dynamic_cast<velko::radio::Radio*>(&Show("radio", "mini_games/radio").mini_game()), nullptr);
    EXPECT_NE(dynamic_cast<velko::mini_game_painter::MiniGamePainter*>(&Show("painter", "mini_games/easel").mini_game()),
              nullptr);
    EXPECT_NE(dynamic_cast<velko::pipe::PipeConnection*>(&Show("pipe", "mini_games/pipes").mini_game()), nullptr);
}

TEST_F(MiniGameRowsTest, ATurnOfAPipePieceSendsTheGamesEventOnce)
{
    platform::crt_srand(3);
    gui::MiniGameScreen& screen = Show("pipe", "mini_games/pipes");
    auto& game = dynamic_cast<velko::pipe::PipeConnection&>(screen.mini_game());
    ASSERT_FALSE(game.is_complete());
    // The straight in the middle, clicked once while down and again while it turns.
    ClickAt(160, 120);
    EXPECT_EQ(m_pipe_events, 1);
    Step();
    ClickAt(160, 120);
    EXPECT_EQ(m_pipe_events, 1);
    EXPECT_EQ(m_sounds->count("pipe\\\\rotation"), 1);
}

TEST_F(MiniGameRowsTest, TheLockCompletesOnItsCodeTheRadioAndThePainterNever)
{
    gui::MiniGameScreen& lock = Show("combination_lock", "mini_games/lock");
    ClickAt(60, 60);
    for (int step = 0; step < 100 && Actions(logic::action_mini_game_complete) == 0; ++step)
        Step();
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
    // The completion dialog's push takes effect at the next step.
    Step();
    EXPECT_NE(m_system->top(), &lock);

    for (const auto& [type, node] : {std::pair<std::string, std::string>{"radio", "mini_games/radio"},
                                     {"painter", "mini_games/easel"}}) {
        gui::MiniGameScreen& screen = Show(type, node);
        ClickAt(60, 30);
        for (int step = 0; step < 100; ++step)
            Step();
        EXPECT_EQ(m_system->top(), &screen) << type;
    }
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
}

} } // namespace
