// The demo's mini-games as a new player first sees them on the built demo: the last level's board
// recovery, moving pipes and the first level's walking game say on their own screen how they are
// played (no lesson of the tutor explains them); the sliding rows' lesson tells what the game asks,
// and its progress bar fills a slot that is there from the start, coming in from the slot's left end.
// Each screen matches its reviewed picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "GoldenPng.h"
#include "base/StringUtils.h"
#include "campaign/Session.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/TutorTooltip.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/wobblix/Wobblix.h"
#include "minigames/wobblix/WobblixElement.h"
#include "platform/CrtRandom.h"
#include "shell/EmptyScreen.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
using velko::math::Point2;

using test_support::DemoApp;

class DemoGamesShown : public test_support::DemoGameTest {
protected:
    void StartTheGame(bool every_lesson_learnt)
    {
        m_app = std::make_unique<DemoApp>();
        m_app->Init();
        ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(*m_app));
        LogInAPlayer(System().session_controller()->session(), every_lesson_learnt);
    }

    void TearDown() override
    {
        m_screen.reset();
        m_app.reset();
        DemoGameTest::TearDown();
    }

    gui::ScreenSystem& System() { return *m_app->screen_system(); }

    // The host over the node, pushed as the campaign pushes it; the random draws of the game's
    // set-up are the same on every run.
    gui::MiniGameScreen& Open(const std::string& type, const std::string& node)
    {
        platform::crt_srand(7);
        m_screen = gui::create_minigame_screen(&System(), type, node);
        System().session_controller()->push_modal_screen(m_screen);
        System().calculate();
        return *m_screen;
    }

    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i) {
            System().calculate();
            m_now += 33;
        }
    }

    // The host's screen, and over it the lesson's screen when one is up.
    ::testing::AssertionResult MatchesReviewed(const std::string& golden, const gui::EmptyScreen* lesson = nullptr)
    {
        Zest::MemoryImage frame(nullptr);
        frame.Create(1024, 768);
        Zest::Graphics g(&frame);
        m_screen->on_screen_control_draw(&g);
        if (lesson != nullptr)
            lesson->control()->draw_into(&g, 0, 0);
        const std::vector<std::uint32_t> pixels(frame.GetBits(), frame.GetBits() + frame.PixelCount());
        return Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / (golden + ".txt"), pixels,
                                            pixels, frame.GetWidth(), frame.GetHeight(), golden + ".png");
    }

    std::unique_ptr<DemoApp> m_app;
    std::shared_ptr<gui::MiniGameScreen> m_screen;
};

struct ShownGame {
    const char* type;
    const char* node;
    const char* golden;
};

const ShownGame games_without_lesson[] = {
    {"board_recovery", "mini_games/board_recovery_demo", "demo_board_recovery"},
    {"pipe_move", "mini_games/pipe_move_demo", "demo_pipe_move"},
    {"walk", "mini_games/walk_demo", "demo_walk"},
};

class DemoGameWithoutLesson : public DemoGamesShown, public ::testing::WithParamInterface<ShownGame> {};

TEST_P(DemoGameWithoutLesson, ItsScreenSaysHowToPlay)
{
    const ShownGame& game = GetParam();
    // A new player: no lesson of the tutor comes up for these games.
    ASSERT_NO_FATAL_FAILURE(StartTheGame(false));
    Open(game.type, game.node);
    Step(30);
    ASSERT_EQ(System().top(), m_screen.get());
    EXPECT_TRUE(MatchesReviewed(game.golden));
}

INSTANTIATE_TEST_SUITE_P(Games, DemoGameWithoutLesson, ::testing::ValuesIn(games_without_lesson),
                         [](const ::testing::TestParamInfo<ShownGame>& info) { return std::string(info.param.type); });

// The demo's board: 64-pixel cells from (320, 150).
Point2<std::int32_t> Cell(int x, int y)
{
    return {320 + x * 64 + 32, 150 + y * 64 + 32};
}

TEST_F(DemoGamesShown, TheSlidingRowsLessonTellsTheGameAndItsBarFillsTheSlotFromItsLeftEnd)
{
    ASSERT_NO_FATAL_FAILURE(StartTheGame(false));
    gui::MiniGameScreen& screen = Open("wobblix", "mini_games/wobblix_demo");
    for (int i = 0; i < 60 && dynamic_cast<gui::EmptyScreen*>(System().top()) == nullptr; ++i)
        Step();
    auto* lesson = dynamic_cast<gui::EmptyScreen*>(System().top());
    ASSERT_NE(lesson, nullptr);
    ASSERT_EQ(lesson->controls().size(), 1u);
    auto* tooltip = dynamic_cast<gui::TutorTooltip*>(lesson->controls().front().get());
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(velko::narrow_string(tooltip->text()),
              "Drag a row or a column to line up three fruits alike: they vanish. Clear thirty fruits to fill the bar.");
    // The fruit under the lesson, and the empty slot of the bar below the board.
    EXPECT_TRUE(MatchesReviewed("demo_rows_lesson", lesson));
    tooltip->close();
    Step(2);
    ASSERT_EQ(System().top(), m_screen.get());

    // A board whose right column holds three apples in its last rows and no other run; a nudge of
    // the bottom row and its release consume them: three of thirty.
    auto& rows = dynamic_cast<velko::wobblix::Wobblix&>(screen.mini_game());
    const std::vector<std::string> board = {"012341", "134012", "401234", "213420", "420310", "342140"};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            rows.grid_cell({x, y}) = std::make_shared<velko::wobblix::WobblixElement>(
                &rows, Point2<std::int32_t>{x, y}, board[std::size_t(y)][std::size_t(x)] - '0');
    System().input().set_position(Cell(3, 5).x, Cell(3, 5).y);
    fenwix::SelectPressEvent press(&System().input());
    System().dispatch_event(&press);
    System().input().set_position(Cell(3, 5).x - 1, Cell(3, 5).y);
    Step();
    fenwix::SelectReleaseEvent release(&System().input());
    System().dispatch_event(&release);
    for (int i = 0; i < 300 && std::abs(screen.shown_progress() - 0.1f) > 1e-6f; ++i)
        Step();
    ASSERT_EQ(rows.consumed_count(), 3u);
    ASSERT_LT(std::abs(screen.shown_progress() - 0.1f), 1e-6f);
    // A tenth of the bar in the slot's left end; nothing of it left of the slot.
    EXPECT_TRUE(MatchesReviewed("demo_rows_progress"));
}

} } // namespace
