// The demo's mini-games waiting for the player on the built demo: a game whose board rests (the pipes,
// the combination lock, the jigsaw, the moving pipes, the board recovery, the painter) draws nothing
// once it stands, and the picture left is the one a full frame draws; the pointer moved over it draws
// it again, and a press that sets something moving (a pipe turning, a roller rolling, a piece or an
// element held, a line brushed) draws at every update until the board rests again. The games that
// move of themselves (the radio's waves, the driving gear, the walkers, the sliding rows' fruit) draw
// at every update while they play, and nothing once paused under the pause notice.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DemoGameTest.h"
#include "fenwix/MiniGame.h"
#include "gamescreen/DemoLevelWorld.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "framework/display/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "minigames/MiniGameScreen.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "minigames/board_recovery/BoardRecovery.h"
#include "minigames/board_recovery/BoardRecoveryLine.h"
#include "minigames/combination_lock/CombinationLock.h"
#include "minigames/combination_lock/CombinationLockRoller.h"
#include "minigames/pipe/PipeConnection.h"
#include "minigames/pipe/PipeElement.h"
#include "minigames/pipe_move/PipeMove.h"
#include "minigames/pipe_move/PipeMoveElement.h"
#include "minigames/puzzle/Piece.h"
#include "minigames/puzzle/Puzzle.h"
#include "logic/game/Game.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "platform/CrtRandom.h"
#include "platform/WindowMessages.h"
#include "shell/Dialogs.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "support/StillFrames.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
using velko::math::Point2;

using test_support::DemoApp;

// Where a press on the game sets something moving; none for a game with nothing to set moving.
using PressPoint = std::function<std::optional<Point2<std::int32_t>>(fenwix::MiniGameBase&)>;

std::uint32_t Lparam(Point2<std::int32_t> at)
{
    return (static_cast<std::uint32_t>(at.y) << 16) | (static_cast<std::uint32_t>(at.x) & 0xFFFFu);
}

class DemoStillMiniGames : public test_support::DemoGameTest {
protected:
    void SetUp() override
    {
        DemoGameTest::SetUp();
        m_app = std::make_unique<DemoApp>();
        m_app->Init();
        ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(*m_app));
        // Every lesson learnt: no bubble of the tutor comes over the games.
        LogInAPlayer(System().session_controller()->session(), true);
        m_frames = std::make_unique<test_support::StillFrames>(*m_app->mWidgetManager, [this] {
            System().calculate();
            m_now += 16;
        });
        // What stood on the screen before comes to rest.
        ASSERT_TRUE(m_frames->Settle());
    }

    void TearDown() override
    {
        m_frames.reset();
        m_screen.reset();
        m_app.reset();
        DemoGameTest::TearDown();
    }

    gui::ScreenSystem& System() { return *m_app->screen_system(); }
    test_support::StillFrames& Frames() { return *m_frames; }

    // The host over the node, pushed as the campaign pushes it; the game's set-up draws the same
    // random numbers on every run.
    gui::MiniGameScreen& Open(const std::string& type, const std::string& node)
    {
        platform::crt_srand(7);
        m_screen = gui::create_minigame_screen(&System(), type, node);
        System().session_controller()->push_modal_screen(m_screen);
        System().calculate();
        EXPECT_EQ(System().top(), m_screen.get());
        return *m_screen;
    }

    // The player's messages, as the window hands them to the screens.
    void Message(std::uint32_t message, Point2<std::int32_t> at)
    {
        System().handle_message(message, 0, Lparam(at));
    }

    std::unique_ptr<DemoApp> m_app;
    std::unique_ptr<test_support::StillFrames> m_frames;
    std::shared_ptr<gui::MiniGameScreen> m_screen;
};

struct RestingGame {
    const char* type;
    const char* node;
    PressPoint press_at;
};

std::optional<Point2<std::int32_t>> TurnablePipe(fenwix::MiniGameBase& game)
{
    for (const auto& piece : dynamic_cast<velko::pipe::PipeConnection&>(game).elements()) {
        if (piece->turnable()) {
            const Point2<float> centre = piece->cell_center();
            return Point2<std::int32_t>{static_cast<std::int32_t>(centre.x), static_cast<std::int32_t>(centre.y)};
        }
    }
    return std::nullopt;
}

std::optional<Point2<std::int32_t>> FirstRoller(fenwix::MiniGameBase& game)
{
    const auto& rollers = dynamic_cast<velko::combination_lock::CombinationLock&>(game).rollers();
    if (rollers.empty())
        return std::nullopt;
    const auto rect = rollers.front()->roller_rect();
    return Point2<std::int32_t>{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

std::optional<Point2<std::int32_t>> LoosePiece(fenwix::MiniGameBase& game)
{
    for (const auto& piece : dynamic_cast<velko::puzzle::Puzzle&>(game).pieces()) {
        if (piece->is_placed())
            continue;
        const Zest::MemoryImage& image = *piece->image();
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const Point2<std::int32_t> at{piece->position().x + x, piece->position().y + y};
                if (piece->is_opaque_at(at))
                    return at;
            }
    }
    return std::nullopt;
}

std::optional<Point2<std::int32_t>> FreeElement(fenwix::MiniGameBase& game)
{
    const auto& elements = dynamic_cast<velko::pipe_move::PipeMove&>(game).elements();
    // An opaque point of a free element that no other element covers.
    const auto alone = [&](const velko::pipe_move::PipeMoveElement& element, Point2<std::int32_t> at) {
        for (const auto& other : elements) {
            if (other.get() != &element && other->alpha_at(at.x - other->x(), at.y - other->y()) != 0)
                return false;
        }
        return true;
    };
    for (const auto& element : elements) {
        if (element->state() != velko::pipe_move::PipeMoveElement::state_free)
            continue;
        for (int y = 0; y < element->height(); y += 2)
            for (int x = 0; x < element->width(); x += 2) {
                const Point2<std::int32_t> at{element->x() + x, element->y() + y};
                if (element->alpha_at(x, y) == 255 && alone(*element, at))
                    return at;
            }
    }
    return std::nullopt;
}

std::optional<Point2<std::int32_t>> LineEnd(fenwix::MiniGameBase& game)
{
    const auto& lines = dynamic_cast<velko::board_recovery::BoardRecovery&>(game).lines();
    if (lines.empty())
        return std::nullopt;
    const Point2<std::int32_t> end = lines.front()->end(0).position();
    return Point2<std::int32_t>{end.x + 2, end.y + 2};
}

const RestingGame resting_games[] = {
    {"pipe", "mini_games/pipe_demo", TurnablePipe},
    {"combination_lock", "mini_games/lock_demo", FirstRoller},
    {"puzzle", "mini_games/puzzle_demo", LoosePiece},
    {"pipe_move", "mini_games/pipe_move_demo", FreeElement},
    {"board_recovery", "mini_games/board_recovery_demo", LineEnd},
    {"painter", "mini_games/painter_demo", nullptr},
};

class DemoRestingGame : public DemoStillMiniGames, public ::testing::WithParamInterface<RestingGame> {};

TEST_P(DemoRestingGame, DrawsNothingUntilSomethingOnItChanges)
{
    const RestingGame& c = GetParam();
    gui::MiniGameScreen& screen = Open(c.type, c.node);
    fenwix::MiniGameBase& game = screen.mini_game();
    ASSERT_TRUE(Frames().Settle());
    EXPECT_TRUE(game.is_at_rest());
    EXPECT_EQ(Frames().Draws(60), 0);
    EXPECT_EQ(Frames().StaleFromFullDraw(), 0);

    // The pointer comes over the board: drawn at once, then still again.
    Frames().ExpectDrawnOnAPointerMoveThenStill(500, 400);

    if (!c.press_at)
        return;
    // A press sets something moving: drawn at every update while it is held and until the board
    // rests again, then still.
    const std::optional<Point2<std::int32_t>> at = c.press_at(game);
    ASSERT_TRUE(at.has_value());
    Message(platform::WM_MOUSEMOVE, *at);
    Message(platform::WM_LBUTTONDOWN, *at);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Frames().Update()) << "held, update " << i;
    EXPECT_FALSE(game.is_at_rest());
    Message(platform::WM_LBUTTONUP, *at);
    for (int i = 0; i < 600 && !game.is_at_rest(); ++i)
        EXPECT_TRUE(Frames().Update()) << "moving, update " << i;
    ASSERT_TRUE(game.is_at_rest());
    ASSERT_TRUE(Frames().Settle());
    EXPECT_EQ(System().top(), &screen);
    EXPECT_EQ(Frames().Draws(60), 0);
    EXPECT_EQ(Frames().StaleFromFullDraw(), 0);
}

INSTANTIATE_TEST_SUITE_P(Games, DemoRestingGame, ::testing::ValuesIn(resting_games),
                         [](const ::testing::TestParamInfo<RestingGame>& info) { return std::string(info.param.type); });

struct MovingGame {
    const char* type;
    const char* node;
};

const MovingGame moving_games[] = {
    {"radio", "mini_games/radio_demo"},
    {"gears", "mini_games/gears_demo"},
    {"walk", "mini_games/walk_demo"},
};

class DemoMovingGame : public DemoStillMiniGames, public ::testing::WithParamInterface<MovingGame> {};

TEST_P(DemoMovingGame, DrawsAtEveryUpdateWhileItPlaysAndNothingOncePaused)
{
    const MovingGame& c = GetParam();
    gui::MiniGameScreen& screen = Open(c.type, c.node);
    Frames().Draws(30);
    EXPECT_FALSE(screen.mini_game().is_at_rest());
    EXPECT_EQ(Frames().Draws(60), 60);

    // Space: the pause notice comes over the game, which stands under it.
    System().handle_message(platform::WM_KEYDOWN, 0x20, 0);
    System().handle_message(platform::WM_KEYUP, 0x20, 0);
    Frames().Update();
    ASSERT_NE(dynamic_cast<gui::GamePauseScreen*>(System().top()), nullptr);
    EXPECT_TRUE(screen.mini_game().is_paused());
    ASSERT_TRUE(Frames().Settle());
    EXPECT_EQ(Frames().Draws(60), 0);
    EXPECT_EQ(Frames().StaleFromFullDraw(), 0);

    // The game goes on: drawn at every update again.
    static_cast<gui::GamePauseScreen*>(System().top())->request_resume();
    for (int i = 0; i < 10 && System().top() != &screen; ++i)
        Frames().Update();
    ASSERT_EQ(System().top(), &screen);
    Frames().Draws(5);
    EXPECT_FALSE(screen.mini_game().is_paused());
    EXPECT_EQ(Frames().Draws(60), 60);
}

INSTANTIATE_TEST_SUITE_P(Games, DemoMovingGame, ::testing::ValuesIn(moving_games),
                         [](const ::testing::TestParamInfo<MovingGame>& info) { return std::string(info.param.type); });

class DemoStillMiniGameInRoom : public test_support::DemoGameTest {};

// The parlour's cabinet lock, opened by a click on the cabinet over the room it pauses: the lock
// adds the player's play time at every update, which the room's clock under it follows, drawn only
// when its text changes (once a second); in between nothing is drawn, and the picture left is the
// one a full frame draws.
TEST_F(DemoStillMiniGameInRoom, TheLockOverThePausedParlourDrawsOnlyWhenTheClocksTextChanges)
{
    demo_level::DemoLevelWorld world("0;0", "parlour", false, "by_title");
    gui::GameDesktop& desktop = world.desktop();
    gui::ScreenSystem& system = *world.app().screen_system();
    test_support::StillFrames frames(*world.app().mWidgetManager, [&world] { world.Step(); });
    frames.Draws(2);
    const auto cabinet = desktop.game().find_dyn_obj("cabinet").lock();
    ASSERT_NE(cabinet, nullptr);
    ASSERT_NE(cabinet->shape(), nullptr);
    const velko::game::logic::BoxF box = cabinet->shape()->bounds();
    const Point2<std::int32_t> at{static_cast<std::int32_t>((box.left + box.right) / 2.0f),
                                  static_cast<std::int32_t>((box.top + box.bottom) / 2.0f)};
    for (const std::uint32_t message : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP})
        system.handle_message(message, 0, Lparam(at));
    frames.Update();
    auto* lock = dynamic_cast<gui::MiniGameScreen*>(world.top());
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(desktop.game().is_paused());
    // What moves as the lock comes on comes to rest.
    frames.Draws(120);

    // Seconds of play time go by: a frame at each new second of the clock, none between.
    const auto player = system.session_controller()->session().current_profile()->property<velko::game::core::CampaignPlayer>();
    ASSERT_TRUE(player && player->progress());
    const float before = player->progress()->play_time();
    const int draws = frames.Draws(600);
    const int seconds = static_cast<int>(player->progress()->play_time()) - static_cast<int>(before);
    EXPECT_GE(seconds, 2);
    EXPECT_GE(draws, seconds);
    EXPECT_LE(draws, seconds + 1);
    EXPECT_EQ(frames.StaleFromFullDraw(), 0);
    EXPECT_EQ(world.top(), lock);
}

} } // namespace
