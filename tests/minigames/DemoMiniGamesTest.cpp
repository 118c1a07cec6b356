// The demo's two mini-games on the built demo: the sliding rows and the jigsaw of mini_games.xml open
// in the host with their pictures, skin and sounds, the second chapter's second level names them,
// and nothing is reported missing on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DemoGameTest.h"
#include "base/FreshLogTest.h"
#include "campaign/Campaign.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Spots.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/puzzle/Piece.h"
#include "minigames/puzzle/Puzzle.h"
#include "minigames/puzzle/PuzzleSettings.h"
#include "minigames/puzzle/Zone.h"
#include "fenwix/gui/Buttons.h"
#include "platform/CrtRandom.h"
#include "minigames/wobblix/Wobblix.h"
#include "minigames/wobblix/WobblixElement.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
using velko::math::Point2;

using test_support::DemoApp;

// Each test builds its own demo app and logs a player in; the fixture adds only the two helpers
// below, which both work on a screen system the test owns.
class DemoMiniGames : public test_support::DemoGameTest {
protected:
    // The host opened over the node, pushed modally and on top.
    std::shared_ptr<gui::MiniGameScreen> Open(gui::ScreenSystem& system, const std::string& type,
                                              const std::string& node)
    {
        std::shared_ptr<gui::MiniGameScreen> screen = gui::create_minigame_screen(&system, type, node);
        system.session_controller()->push_modal_screen(screen);
        system.calculate();
        // An EXPECT and not an ASSERT, since gtest's fatal assertions can only be used in
        // functions returning void; the screen is returned even when another one is on top.
        EXPECT_EQ(system.top(), screen.get());
        return screen;
    }

    // The frame is drawn into a throwaway 1024 x 768 image and no pixel is checked; what the draw
    // can show is a missing picture or skin entry, which the log check at the end of the first
    // test catches.
    static void Draw(gui::MiniGameScreen& screen)
    {
        Zest::MemoryImage target;
        target.Create(1024, 768);
        Zest::Graphics g(&target);
        screen.on_screen_control_draw(&g);
    }
};

TEST_F(DemoMiniGames, TheSlidingRowsAndTheJigsawOpenFromTheDemoData)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    core::Session& session = system.session_controller()->session();
    LogInAPlayer(session);
    // Only log text written after this length is searched later, so messages from the loading and
    // the login do not count against the games.
    const std::size_t mark = log_text().size();

    // The second chapter's second level plays both after the gallery.
    const core::CampaignBase* campaign = session.campaign();
    ASSERT_NE(campaign, nullptr);
    // The level's actions are looked up by position: index 1 must hold the jigsaw and index 2 the
    // sliding rows, or the dynamic_casts below throw std::bad_cast.
    const auto& actions = campaign->level(velko::PooledString("1;1")).actions();
    ASSERT_EQ(actions.size(), 3u);
    const auto& jigsaw_action = dynamic_cast<const core::LevelActionData_MiniGame&>(*actions[1].data());
    const auto& rows_action = dynamic_cast<const core::LevelActionData_MiniGame&>(*actions[2].data());
    EXPECT_EQ(jigsaw_action.mini_game_type, "puzzle");
    EXPECT_EQ(rows_action.mini_game_type, "wobblix");
    EXPECT_EQ(campaign->level(velko::PooledString("1;1")).level_button_id(), "level4");
    EXPECT_NE(fenwix::skin()->animation("data/gui/buttons/levels/chapter1-2-normal", true).GetImage(), nullptr);

    {
        const std::shared_ptr<gui::MiniGameScreen> screen = Open(system, rows_action.mini_game_type, rows_action.id);
        auto& rows = dynamic_cast<velko::wobblix::Wobblix&>(screen->mini_game());
        EXPECT_EQ(rows.rows(), 6);
        EXPECT_EQ(rows.cols(), 6);
        EXPECT_EQ(rows.cell_width(), 64);
        EXPECT_EQ(rows.cell_height(), 64);
        EXPECT_FALSE(rows.needs_shuffle());
        const velko::wobblix::WobblixElement& fruit = *rows.element_at({0, 0});
        // The fruit's expected frame counts per state, in order: state 0 has one frame, states 1,
        // 3 and 4 have eight, state 2 has six.
        const std::uint32_t frames[] = {1, 8, 6, 8, 8};
        for (std::uint32_t state = 0; state < 5; ++state)
            EXPECT_EQ(fruit.spot(state).frame_count(), static_cast<int>(frames[state])) << state;
        // 384 is six columns of 64 pixels, the width of the board checked above.
        EXPECT_EQ(screen->progress_spot().image_dimensions().width, 384);
        // Ten updates run the game before its first draw.
        for (int step = 0; step < 10; ++step)
            system.calculate();
        Draw(*screen);
        // The screen is popped and the system recalculated so the next Open starts from the screen
        // below, and the top check in Open holds.
        system.pop_screen();
        system.calculate();
    }
    {
        const std::shared_ptr<gui::MiniGameScreen> screen = Open(system, jigsaw_action.mini_game_type, jigsaw_action.id);
        auto& jigsaw = dynamic_cast<velko::puzzle::Puzzle&>(screen->mini_game());
        ASSERT_EQ(jigsaw.pieces().size(), 20u);
        int in_place = 0;
        for (const auto& piece : jigsaw.pieces()) {
            if (piece->is_placed()) {
                ++in_place;
                continue;
            }
            // Every loose piece lies on the screen around the picture (272, 204, 480 x 360).
            const Point2<std::int32_t> at = piece->position();
            const int right = at.x + piece->image()->GetWidth();
            const int bottom = at.y + piece->image()->GetHeight();
            EXPECT_GE(at.x, 0);
            EXPECT_GE(at.y, 0);
            EXPECT_LE(right, 1024);
            EXPECT_LE(bottom, 768);
            // The picture spans x 272 to 752 (272 + 480) and y 204 to 564 (204 + 360); a piece
            // passes when it ends at or left of 272, starts at or right of 752, ends at or above
            // 204, or starts at or below 564.
            EXPECT_TRUE(right <= 272 || at.x >= 752 || bottom <= 204 || at.y >= 564) << at.x << ", " << at.y;
        }
        // Exactly one of the twenty pieces starts in its place; the other nineteen go through the
        // checks above.
        EXPECT_EQ(in_place, 1);
        EXPECT_EQ(screen->completion_key(), "menu/ObjectComplete");
        Draw(*screen);
        system.pop_screen();
        system.calculate();
    }

    // The paths are relative, so they resolve against the working directory the demo app runs
    // from.
    for (const char* sound : {"wobblix/user_catch_line", "wobblix/user_release_line", "wobblix/line_attaching",
                              "wobblix/line_falled", "wobblix/elements_disappearing", "wobblix/normal1",
                              "wobblix/active", "puzzle/element_catch", "puzzle/element_release_correct",
                              "puzzle/element_release_wrong"})
        EXPECT_TRUE(std::filesystem::exists(std::string("data/sound/game/") + sound + ".ogg")) << sound;

    // std::min keeps substr from throwing std::out_of_range should the log have become shorter
    // than the mark.
    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("No "), std::string::npos) << added;
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
    EXPECT_EQ(added.find("not found"), std::string::npos) << added;
    EXPECT_EQ(added.find("Could not"), std::string::npos) << added;
}

// Wherever the draw sends them, the jigsaw's loose pieces lie wholly on the screen, inside its frame's
// bottom edge, and clear of the host's close button at the top right, so the button stays in reach.
TEST_F(DemoMiniGames, TheJigsawScattersEveryPieceOnTheScreenAndClearOfTheCloseButton)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    LogInAPlayer(system.session_controller()->session());

    const std::shared_ptr<gui::MiniGameScreen> screen = Open(system, "puzzle", "mini_games/puzzle_demo");
    auto& jigsaw = dynamic_cast<velko::puzzle::Puzzle&>(screen->mini_game());
    const velko::puzzle::PuzzleSettings& settings = jigsaw.settings();
    const Point2<std::int32_t> button_at = screen->close_button().absolute_position();
    const auto button_size = screen->close_button().dimensions();
    ASSERT_GT(button_size.width, 0);
    // A right-hand position is needed for the overlap check to be meaningful as a test of the
    // top-right corner.
    ASSERT_GT(button_at.x, 900);
    // The frame picture's border along the bottom edge.
    constexpr int screen_width = 1024;
    // 760: the screen's 768 rows less the frame's 8-pixel border.
    constexpr int bottom_edge = 768 - 8;

    // The strips are laid around the picture at the settings' position, with the same 480 x 360
    // size as in the first test and the settings' screen size as the outer bound.
    const velko::puzzle::ZoneCompound zones =
        velko::puzzle::strips_around(static_cast<float>(settings.image_pos.x), static_cast<float>(settings.image_pos.y),
                                     480.0f, 360.0f, static_cast<float>(settings.screen_size.x),
                                     static_cast<float>(settings.screen_size.y));
    // A fixed seed before the draws, so a failing run can be repeated.
    platform::crt_srand(1);
    int overlaps = 0;
    int outside = 0;
    // Fifty rounds over the twenty pieces give a thousand draws, each sized by its own piece's
    // image.
    for (int round = 0; round < 50; ++round) {
        for (const auto& piece : jigsaw.pieces()) {
            const int width = piece->image()->GetWidth();
            const int height = piece->image()->GetHeight();
            const Point2<std::int32_t> at = velko::puzzle::scatter_position(
                zones, static_cast<float>(width), static_cast<float>(height));
            // A draw counts as outside if any edge passes the screen's left or top, the 1024-pixel
            // width, or the frame's bottom edge.
            if (at.x < 0 || at.y < 0 || at.x + width > screen_width || at.y + height > bottom_edge)
                ++outside;
            // Two boxes overlap when each starts before the other ends on both axes; with the
            // button at, say, x 980 and 30 wide (980 to 1010), a 40-wide piece at x 960 ends at
            // 1000 and overlaps on x, while one at x 930 ends at 970 and does not.
            if (at.x < button_at.x + button_size.width && button_at.x < at.x + width &&
                at.y < button_at.y + button_size.height && button_at.y < at.y + height)
                ++overlaps;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(overlaps, 0);
    // The screen is popped before the app is destroyed, as in the first test.
    system.pop_screen();
    system.calculate();
}

} } // namespace
