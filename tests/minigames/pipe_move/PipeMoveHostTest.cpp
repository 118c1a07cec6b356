// The moving-pipes game through the host's row: built from its node with its three pictures, the
// test button switching the water, game action 45 while leaks remain, completion once none do.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fenwix/gui/Buttons.h"
#include "framework/imagelib/ImageLib.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/pipe_move/PipeCutter.h"
#include "minigames/pipe_move/PipeMove.h"
#include "support/ErrorText.h"

#include "../MiniGameWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace minigame_world;
using velko::pipe_move::PipeMove;
using velko::pipe_move::PipeMoveElement;

// A start and one piece joined by a two-pixel marking; the finish apart.
const std::vector<std::string> cutting = {
    "WWWWaaaa",
    "WWWWaaaa",
    "WWWWaaaa",
    "KK......",
};
// Blank: transparent.
const std::vector<std::string> marking = {
    "        ",
    "   mm   ",
    "   mm   ",
    "        ",
};

// Builds one mini-game node. Only the marking picture's relative path changes from node to node,
// so SetUp can write three games from it: a valid one ("mark"), one whose marking picture is 2 x 2
// against the 8 x 4 of the others ("narrow"), and one whose marking file is never written
// ("none"). Each relative path is joined to graphics_dir, as the "Could not load image:
// data/pm/none" error shows. The one 50 x 50 creation zone at 200;100 gives the loose piece a
// place in the tray.
std::string pipes_node(const std::string& id, const std::string& marking_path)
{
    return "<" + id + R"( screen_skin_name="board" graphics_dir="data/pm" pipe_relative_path="pipe"
  cutting_mask_relative_path="cut" marking_mask_relative_path=")" + marking_path + R"(" visible_pixel_alpha="128"
  attach_radius="20" attaching_time="0.3" leak_spots_per_sec="2" leak_spot_play_time="1"
  leak_spot_speed_interval="40;90"><elements_creation_zone_0 position="200;100" dimensions="50;50"/></)" + id + ">";
}

class PipeMoveHost : public MiniGameWorld {
protected:
    void SetUp() override
    {
        MiniGameWorld::SetUp();
        // All three nodes share one level file, so each test chooses its game by node path alone.
        write("levels/mini_games.xml", "<data><mini_games>" + pipes_node("pipes", "mark") +
                                           pipes_node("narrow", "narrow") + pipes_node("blind", "none") +
                                           "</mini_games></data>");
        // Any character missing from this map, such as the blank, is written as 0, a fully
        // transparent pixel (see WritePixels).
        const std::map<char, std::uint32_t> colours = {{'W', 0xFFFFFFFFu}, {'K', 0xFF000000u}, {'a', 0xFFFF0000u},
                                                       {'.', 0xFF808080u}, {'m', 0xFF00FFFFu}};
        WritePixels("data/pm/cut.png", cutting, colours);
        WritePixels("data/pm/mark.png", marking, colours);
        // The pipe picture is the cutting picture with each '.' cleared and every other cell
        // painted 'a'. The pipe is therefore opaque exactly over the start, piece and finish
        // regions, and it keeps the 8 x 4 size the size check compares.
        std::vector<std::string> picture = cutting;
        for (std::string& row : picture)
            for (char& c : row)
                c = c == '.' ? ' ' : 'a';
        WritePixels("data/pm/pipe.png", picture, colours);
        WritePixels("data/pm/narrow.png", {"mm", "mm"}, colours);
        // The background is 16 x 8, yet the size error in the second test lists only three sizes,
        // so the background is not compared with the pipe pictures.
        WritePicture("data/pm/background.png", 16, 8);
        m_types = gui::mini_game_types();
    }

    void WritePixels(const std::string& relative, const std::vector<std::string>& rows,
                     const std::map<char, std::uint32_t>& colours)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        // The width comes from the first row, so every row is expected to be as long as the first.
        const int width = static_cast<int>(rows[0].size());
        const int height = static_cast<int>(rows.size());
        Zest::ImageLib::Image picture;
        // A failed ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(picture.Create(width, height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto found = colours.find(rows[y][x]);
                // Pixels are row-major at y * width + x, as 32-bit values whose top byte is the
                // alpha, as the colour map gives them.
                picture.GetBits()[y * width + x] = found == colours.end() ? 0u : found->second;
            }
        }
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // Valid only after Show has put a game on m_screen; the cast on a reference throws
    // std::bad_cast if that game is not a PipeMove.
    PipeMove& Pipes() { return dynamic_cast<PipeMove&>(m_screen->mini_game()); }
};

TEST_F(PipeMoveHost, TheWaterTestSendsItsActionUntilTheNetworkIsClosed)
{
    Configure("debug/@disable_auto_mission_complete", "true");
    gui::MiniGameScreen& screen = Show("pipe_move", "mini_games/pipes");
    PipeMove& game = Pipes();
    // The start, the finish and the background at the bottom, and the loose piece.
    ASSERT_EQ(game.elements().size(), 4u);
    PipeMoveElement& loose = *game.elements()[3];
    ASSERT_EQ(loose.state(), PipeMoveElement::state_free);

    Click(screen.test_check_button());
    EXPECT_EQ(game.leaks().size(), 1u);
    EXPECT_EQ(Actions(logic::action_moving_pipes_event), 1);
    Click(screen.test_check_button());
    EXPECT_TRUE(game.leaks().empty());
    // The host sends the action after every click that leaves the game unfinished.
    EXPECT_EQ(Actions(logic::action_moving_pipes_event), 2);

    // The piece is grabbed one pixel in from its corner, which is opaque because the whole 'a'
    // block is painted. It is let go at 5, 1, which puts the corner at 4, 0, where the 'a' region
    // of the cutting picture begins, beside the start.
    m_system->input().set_position(loose.x() + 1, loose.y() + 1);
    game.on_select_press();
    m_system->input().set_position(5, 1);
    Step();
    EXPECT_EQ(screen.last_cursor_kind(), 3);
    game.on_select_release();
    // No update has run since the release, so the joint is still attaching; even so, the next
    // water test already completes the game, and no further action is sent.
    EXPECT_EQ(loose.state(), PipeMoveElement::state_attaching);
    Click(screen.test_check_button());
    EXPECT_TRUE(game.is_complete());
    EXPECT_EQ(Actions(logic::action_moving_pipes_event), 2);
}

TEST_F(PipeMoveHost, PicturesThatDoNotLoadOrDifferInSizeRaise)
{
    // In the size message the third entry, 2 x 2, is narrow.png, the marking picture; the blind
    // node names a file that SetUp never writes.
    const struct {
        const char* node;
        std::string error;
    } cases[] = {
        {"mini_games/narrow", "the pictures differ in size: 8 x 4, 8 x 4, 2 x 2"},
        {"mini_games/blind", "Could not load image: data/pm/none"},
    };
    for (const auto& c : cases) {
        const std::string text = test_support::error_text<std::exception>([&] { Show("pipe_move", c.node); });
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
    }
}

} } // namespace
