// The game's own rows of the host's table: the sliding rows and the jigsaw made from their nodes and
// played through the host. Their events become game actions 22 and 20, a board without a move asks
// for the shuffle, and nothing to consume completes at once.
#include "minigames/MiniGameTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fenwix/gui/Events.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/puzzle/Piece.h"
#include "minigames/puzzle/Puzzle.h"
#include "minigames/wobblix/Wobblix.h"
#include "minigames/wobblix/WobblixElement.h"
#include "shell/Dialogs.h"

#include "MiniGameWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace minigame_world;
using velko::math::Point2;
using velko::puzzle::Piece;
using velko::puzzle::Puzzle;
using velko::wobblix::Wobblix;
using velko::wobblix::WobblixElement;

// Three sliding-rows nodes (5 kinds in 10 x 10 cells on a 6 x 6 board at (10, 20); one needs nothing
// to win) and a jigsaw of 6 x 4 pixels at (100, 100): its left half one loose piece, its right half
// in place.
std::string rows_node(const std::string& id, const std::string& to_win)
{
    std::string node = "<" + id + " screen_skin_name=\"board\" cells_images_dir=\"data/rows\" " + to_win + ">" +
                       R"(<board pos="10;20" rows_cols="6;6"/><consume num="3" dist_start="2" dist_finish="4"/>
<line initial_speed="100" acceleration="2000" speed_max="400" back_accel_path="20"/>
<elements><states><normal1 time_interval="5;9"/></states></elements>)";
    const char* states[] = {"normal0", "normal1", "active", "disappear", "hint"};
    for (int kind = 0; kind < 5; ++kind) {
        node += "<element" + std::to_string(kind) + " id=\"k" + std::to_string(kind) + "\"><states>";
        for (int state = 0; state < 5; ++state)
            node += std::string("<") + states[state] + " rows_in_animation=\"" + (state == 0 ? "1" : "2") +
                    "\" animation_time=\"0.1\"/>";
        node += "</states></element" + std::to_string(kind) + ">";
    }
    return node + "</" + id + ">";
}

const std::string garden_node = R"(<garden screen_skin_name="board" image_fname="data/garden/picture"
  mask_fname="data/garden/mask" back_fname="data/garden/back" screen_size="400;300" image_pos="100;100">
  <piece><shadow shift="2;2" alpha="100"/><attach distance="4" initial_speed="2" acceleration="4"/></piece>
</garden>)";

// Column 5 holds a run of kind 0 in rows 3 to 5; nothing else makes a run.
const std::vector<std::string> trigger_board = {"012341", "134012", "401234", "213420", "420310", "342140"};
// No drag makes a run: equal kinds stand five apart.
const std::vector<std::string> no_move_board = {"012340", "340123", "123401", "401234", "234012", "012340"};

class MiniGameRows : public MiniGameWorld {
protected:
    void SetUp() override
    {
        MiniGameWorld::SetUp();
        write("levels/mini_games.xml", "<data><mini_games>" + rows_node("rows", "num_consume_for_complete=\"30\"") +
                                           rows_node("rows_free", "") + garden_node + "</mini_games></data>");
        const char* states[] = {"normal0", "normal1", "active", "disappear", "hint"};
        for (int kind = 0; kind < 5; ++kind) {
            for (int state = 0; state < 5; ++state)
                WritePicture("data/rows/k" + std::to_string(kind) + "_" + states[state] + ".png", 10,
                             state == 0 ? 10 : 20);
        }
        WriteGarden();
        m_types = gui::mini_game_types();
        m_client.subscribe(logic::action_puzzle_event,
                           [this](const logic::GameAction&) { ++m_actions[logic::action_puzzle_event]; });
    }

    void WriteGarden()
    {
        std::vector<std::uint32_t> mask;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x)
                mask.push_back(x < 3 ? 0xFF00C000u : 0xFF000000u);
        }
        WritePixels("data/garden/mask.png", 6, 4, mask);
        WritePixels("data/garden/picture.png", 6, 4, std::vector<std::uint32_t>(24, 0xFFC08040u));
        WritePicture("data/garden/back.png", 6, 4);
    }

    void WritePixels(const std::string& relative, int width, int height, const std::vector<std::uint32_t>& pixels)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        std::copy(pixels.begin(), pixels.end(), picture.GetBits());
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    Wobblix& Rows() { return dynamic_cast<Wobblix&>(m_screen->mini_game()); }
    Puzzle& Jigsaw() { return dynamic_cast<Puzzle&>(m_screen->mini_game()); }

    void SetBoard(const std::vector<std::string>& rows)
    {
        Wobblix& game = Rows();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x)
                game.grid_cell({x, y}) = std::make_shared<WobblixElement>(&game, Point2<std::int32_t>{x, y}, rows[y][x] - '0');
        }
    }

    static Point2<std::int32_t> Cell(int x, int y) { return {10 + x * 10 + 5, 20 + y * 10 + 5}; }

    void Press(Point2<std::int32_t> at)
    {
        m_system->input().set_position(at.x, at.y);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
    }

    void Release(Point2<std::int32_t> at)
    {
        m_system->input().set_position(at.x, at.y);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    bool StepUntil(const std::function<bool()>& condition, int steps = 300)
    {
        for (int i = 0; i < steps && !condition(); ++i)
            Step();
        return condition();
    }
};

TEST_F(MiniGameRows, TheSlidingRowsConsumeThroughTheHostWhichSendsTheirEvent)
{
    gui::MiniGameScreen& screen = Show("wobblix", "mini_games/rows");
    EXPECT_EQ(Rows().rows(), 6);
    EXPECT_EQ(Rows().cell_width(), 10);
    SetBoard(trigger_board);
    Press(Cell(3, 5));
    m_system->input().set_position(Cell(3, 5).x - 1, Cell(3, 5).y);
    Step();
    ASSERT_NE(Rows().current_line(), nullptr);
    EXPECT_EQ(screen.last_cursor_kind(), 2);
    Release({Cell(3, 5).x - 1, Cell(3, 5).y});
    ASSERT_TRUE(StepUntil([&] { return Actions(logic::action_sliding_rows_event) > 0; }));
    EXPECT_EQ(Actions(logic::action_sliding_rows_event), 1);
    EXPECT_EQ(Rows().consumed_count(), 3u);
    ASSERT_TRUE(StepUntil([&] { return std::abs(screen.shown_progress() - 0.1f) < 1e-6f; }));
    EXPECT_EQ(Actions(logic::action_mini_game_complete), 0);
}

// The notice pauses the game; its OK deals a board with a move and resumes.
TEST_F(MiniGameRows, ABoardWithoutAMoveAsksForTheShuffleWhichDealsAnew)
{
    Show("wobblix", "mini_games/rows");
    SetBoard(no_move_board);
    ASSERT_TRUE(Rows().needs_shuffle());
    Step();
    EXPECT_TRUE(Rows().is_paused());
    Step();
    auto* asking = dynamic_cast<gui::WobblixNeedShuffleScreen*>(m_system->top());
    ASSERT_NE(asking, nullptr);
    Click(*asking->button("/ok"));
    EXPECT_FALSE(Rows().needs_shuffle());
    EXPECT_FALSE(Rows().is_paused());
    EXPECT_EQ(Rows().consumed_count(), 0u);
    Step();
    EXPECT_EQ(m_system->top(), m_screen.get());
    // Paused once and resumed once: one pause pauses it again.
    Rows().pause();
    EXPECT_TRUE(Rows().is_paused());
    Rows().resume();
}

// Nothing to consume: the game is won at once, the bar fills and the completion dialog opens.
TEST_F(MiniGameRows, NothingToConsumeCompletesOnceTheBarIsFull)
{
    gui::MiniGameScreen& screen = Show("wobblix", "mini_games/rows_free");
    EXPECT_TRUE(Rows().is_complete());
    ASSERT_TRUE(StepUntil([&] { return Actions(logic::action_mini_game_complete) > 0; }));
    EXPECT_EQ(screen.shown_progress(), 1.0f);
    Step();
    EXPECT_NE(dynamic_cast<gui::MiniGameCompleteScreen*>(m_system->top()), nullptr);
    EXPECT_EQ(screen.completion_key(), "menu/LockOpen");
}

// A piece dropped on its place sends the puzzle's event; once it has settled the game is won.
TEST_F(MiniGameRows, TheJigsawPlacesAPieceThroughTheHostAndCompletes)
{
    gui::MiniGameScreen& screen = Show("puzzle", "mini_games/garden");
    ASSERT_EQ(Jigsaw().pieces().size(), 2u);
    Piece& loose = *Jigsaw().pieces()[0];
    ASSERT_FALSE(loose.is_placed());
    EXPECT_TRUE(Jigsaw().pieces()[1]->is_settled());
    // Clear of the screen's buttons.
    loose.set_position({200, 40});
    const Point2<std::int32_t> grip = loose.position() + Point2<std::int32_t>{1, 1};
    Press(grip);
    EXPECT_TRUE(loose.is_dragging());
    m_system->input().set_position(loose.target().x + 1, loose.target().y + 1);
    Step();
    EXPECT_EQ(screen.last_cursor_kind(), 3);
    Release(loose.target() + Point2<std::int32_t>{1, 1});
    EXPECT_TRUE(loose.is_placed());
    EXPECT_EQ(Actions(logic::action_puzzle_event), 1);
    ASSERT_TRUE(StepUntil([&] { return Actions(logic::action_mini_game_complete) > 0; }));
    EXPECT_TRUE(loose.is_settled());
    EXPECT_EQ(screen.completion_key(), "menu/ObjectComplete");
}

} } // namespace
