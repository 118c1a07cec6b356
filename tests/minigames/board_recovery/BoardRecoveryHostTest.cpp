// The board-recovery game through the host's row: built from its node with its pictures, traced
// with the select button as the host forwards it, and won; pictures that do not load and a brush of
// no size raise when the screen is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fenwix/gui/Events.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/board_recovery/BoardRecovery.h"
#include "minigames/board_recovery/BoardRecoverySettings.h"
#include "shell/Dialogs.h"
#include "support/ErrorText.h"

#include "../MiniGameWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace minigame_world;
using velko::board_recovery::BoardRecovery;
using velko::board_recovery::BoardRecoveryLine;

// The keys go into the opening tag after the shared attributes. Every node has the single line
// line0, from (100, 100) to (300, 100).
std::string board_node(const std::string& id, const std::string& keys)
{
    return "<" + id + R"( screen_skin_name="board" graphics_dir="data/br" end_graphics_source="data/br/pad" )" + keys +
           R"(><lines><line0 end0_position="100;100" end1_position="300;100"/></lines></)" + id + ">";
}

// One line across the board, rows 90 to 129; its pads 20 x 20 at (100, 100) and (300, 100).
class BoardRecoveryHost : public MiniGameWorld {
protected:
    void SetUp() override
    {
        MiniGameWorld::SetUp();
        // Only "board" is complete. "no_brush" has no brush_size, and the other two point the line
        // or pad pictures where nothing was written.
        write("levels/mini_games.xml", "<data><mini_games>" + board_node("board", R"(brush_size="12")") +
                                           board_node("no_brush", "") +
                                           board_node("no_lines", R"(brush_size="12" graphics_dir="data/none")") +
                                           board_node("no_pads", R"(brush_size="12" end_graphics_source="data/br/x")") +
                                           "</mini_games></data>");
        WriteBand("data/br/line0.png");
        for (const char* state : {"normal", "selected", "active", "complete"})
            WritePicture(std::string("data/br/pad-") + state + ".png", 20, 20);
        // All types are registered, so the "board_recovery" row is found by Show.
        m_types = gui::mini_game_types();
    }

    void WriteBand(const std::string& relative)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(400, 300));
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                picture.GetBits()[y * 400 + x] = y >= 90 && y < 130 ? 0xFFD09030u : 0u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // A game of another type makes the reference dynamic_cast throw.
    BoardRecovery& Board() { return dynamic_cast<BoardRecovery&>(m_screen->mini_game()); }

    void Press()
    {
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
    }

    void Release()
    {
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }
};

TEST_F(BoardRecoveryHost, ALineTracedWithTheButtonHeldWinsTheGame)
{
    Show("board_recovery", "mini_games/board");
    ASSERT_EQ(Board().lines().size(), 1u);
    const BoardRecoveryLine& line = *Board().lines()[0];
    // The point (110, 110) lies on the pad at (100, 100) and inside the band, so the press starts
    // the line.
    m_system->input().set_position(110, 110);
    Press();
    ASSERT_EQ(line.state(), BoardRecoveryLine::state_process);
    // There are 21 steps of 10 pixels from x = 110 to 310. The last one falls on the far pad at
    // (300, 100).
    for (int x = 110; x <= 310; x += 10) {
        m_system->input().set_position(x, 110);
        Step();
    }
    EXPECT_EQ(line.state(), BoardRecoveryLine::state_complete);
    Release();
    EXPECT_TRUE(Board().is_complete());
    // The first step counts the completion action once; the second puts the completion dialog on
    // top.
    Step();
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 1);
    Step();
    EXPECT_NE(dynamic_cast<gui::MiniGameCompleteScreen*>(m_system->top()), nullptr);
}

TEST_F(BoardRecoveryHost, MissingPicturesAndABrushOfNoSizeRaise)
{
    const struct {
        const char* node;
        std::string error;
    } cases[] = {
        {"mini_games/no_brush", "@brush_size in "},
        {"mini_games/no_lines", "Could not load image: data/none/line0"},
        {"mini_games/no_pads", "Could not load image: data/br/x-normal"},
    };
    for (const auto& c : cases) {
        // error_text catches the exception thrown while the screen is being built and returns its
        // message.
        const std::string text = test_support::error_text<std::exception>([&] { Show("board_recovery", c.node); });
        EXPECT_NE(text.find("Bad mini-game setting"), std::string::npos) << text;
        // Besides the shared prefix, each message must name the case's own setting or picture
        // path.
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
    }
}

} } // namespace
