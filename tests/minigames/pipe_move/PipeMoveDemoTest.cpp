// The demo's moving pipes on their screen, in the game built from the demo's data: the host builds the
// game from the demo's node with the generated pictures, the water switch shows the start's open
// line, and every loose piece dragged to its place in the picture closes the network, so that the
// next switch completes the game. Nothing is reported missing on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DemoGameTest.h"
#include "base/FreshLogTest.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/AnimationData.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/pipe_move/PipeCutter.h"
#include "minigames/pipe_move/PipeMove.h"
#include "minigames/pipe_move/PipeMoveEffects.h"
#include "minigames/pipe_move/PipeMoveSettings.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
using velko::pipe_move::PipeCutter;
using velko::pipe_move::PipeMove;
using velko::pipe_move::PipeMoveElement;
using velko::pipe_move::PixelRows;

using test_support::DemoApp;

PixelRows PixelsOf(const Zest::SharedImageHandle& image)
{
    auto* memory = dynamic_cast<Zest::MemoryImage*>(image.GetImage());
    return memory == nullptr ? PixelRows{} : PixelRows{memory->GetBits(), memory->GetWidth(), memory->GetHeight()};
}

// A pixel of the element's picture that the player can take it by (the pipe, not the blank corners).
bool GripOf(const PipeMoveElement& element, std::int32_t& gx, std::int32_t& gy)
{
    const std::uint32_t* bits = element.image()->GetBits();
    const std::int32_t width = element.image()->GetWidth(), height = element.image()->GetHeight();
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            if (bits[y * width + x] >> 24 == 0xFF) {
                gx = x;
                gy = y;
                return true;
            }
        }
    }
    return false;
}

class PipeMoveDemo : public test_support::DemoGameTest {
protected:
    // The demo's game on its screen over a player who has learnt every lesson (the tutor's lesson on
    // the water test would pause the game); mark: the log's length once the player is in.
    void OpenTheGame(DemoApp& app, std::shared_ptr<gui::MiniGameScreen>& screen, std::size_t& mark)
    {
        app.Init();
        ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
        gui::ScreenSystem& system = *app.screen_system();
        gui::SessionControllerBase& controller = *system.session_controller();
        ASSERT_NE(LogInAPlayer(controller.session(), true), nullptr);
        mark = log_text().size();
        screen = gui::create_minigame_screen(&system, "pipe_move", "mini_games/pipe_move_demo");
        controller.push_modal_screen(screen);
        system.calculate();
        ASSERT_EQ(system.top(), screen.get());
    }

    static void ClickOn(gui::ScreenSystem& system, const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        system.input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        fenwix::SelectPressEvent press(&system.input());
        system.dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&system.input());
        system.dispatch_event(&release);
    }
};

TEST_F(PipeMoveDemo, EveryPieceAtItsPlaceClosesTheNetwork)
{
    DemoApp app;
    std::shared_ptr<gui::MiniGameScreen> screen;
    std::size_t mark = 0;
    ASSERT_NO_FATAL_FAILURE(OpenTheGame(app, screen, mark));
    gui::ScreenSystem& system = *app.screen_system();
    auto& game = dynamic_cast<PipeMove&>(screen->mini_game());
    const velko::pipe_move::PipeMoveSettings& settings = *game.settings();

    // The pictures: the three of one layout, the board, the spark and the drop in frames, the switch.
    const PixelRows pipe = PixelsOf(game.image(settings.pipe_path()));
    const PixelRows cutting = PixelsOf(game.image(settings.cutting_mask_path()));
    ASSERT_NE(pipe.pixels, nullptr);
    ASSERT_NE(cutting.pixels, nullptr);
    EXPECT_NE(game.image(settings.background_path()).GetImage(), nullptr);
    const fenwix::Skin& skin = *fenwix::skin();
    for (const std::string& strip : {settings.attaching_animation_image_path, settings.leak_image_path}) {
        Zest::Image* image = game.image(strip).GetImage();
        ASSERT_NE(image, nullptr) << strip;
        EXPECT_GT(skin.animation_data(*image, false)->frame_count(), 1) << strip;
    }
    for (const char* state : {"normal", "active", "selected", "checked-normal", "checked-active", "checked-selected"})
        EXPECT_NE(skin.find_image("menu/minigame_pipe_move/test_check_button/" + std::string(state)), nullptr) << state;

    // The start, the finish, six pieces to place and the blank area around them.
    ASSERT_EQ(game.elements().size(), 9u);
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.finish());
    EXPECT_EQ(game.start()->side(3).connections.size(), 1u);
    EXPECT_EQ(game.finish()->side(0).connections.size(), 1u);

    // With every piece loose, the water runs out of the start's one line.
    ClickOn(system, screen->test_check_button());
    EXPECT_EQ(game.leaks().size(), 1u);
    for (int step = 0; step < 10; ++step)
        system.calculate();
    ClickOn(system, screen->test_check_button());
    EXPECT_TRUE(game.leaks().empty());
    EXPECT_FALSE(game.is_complete());

    // Each loose piece dragged to where the picture has it; pieces come in the cutter's order. The
    // topmost first, since the pieces lie over one another in the tray.
    const PipeCutter cutter(pipe, cutting);
    ASSERT_EQ(cutter.pieces().size(), game.elements().size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < game.elements().size(); ++i)
        order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return game.elements()[a]->depth() > game.elements()[b]->depth(); });
    int placed = 0;
    for (const std::size_t i : order) {
        PipeMoveElement& element = *game.elements()[i];
        std::int32_t gx = 0, gy = 0;
        if (element.state() != PipeMoveElement::state_free || !GripOf(element, gx, gy))
            continue;
        SCOPED_TRACE(i);
        system.input().set_position(element.x() + gx, element.y() + gy);
        game.on_select_press();
        ASSERT_EQ(element.state(), PipeMoveElement::state_catched);
        system.input().set_position(cutter.pieces()[i].x + gx, cutter.pieces()[i].y + gy);
        game.on_update(0.01f);
        game.on_select_release();
        EXPECT_EQ(element.x(), cutter.pieces()[i].x);
        EXPECT_EQ(element.y(), cutter.pieces()[i].y);
        for (int step = 0; step < 20; ++step)
            game.on_update(0.033f);
        ++placed;
    }
    EXPECT_EQ(placed, 6);
    for (const auto& element : game.elements()) {
        std::int32_t gx = 0, gy = 0;
        if (GripOf(*element, gx, gy)) {
            EXPECT_NE(element->state(), PipeMoveElement::state_free);
        }
    }
    EXPECT_TRUE(game.open_connections_from_start().empty());
    ClickOn(system, screen->test_check_button());
    EXPECT_TRUE(game.leaks().empty());
    EXPECT_TRUE(game.is_complete());

    // The screen drawn whole: the pieces show the pipe picture where it has them, over the board.
    Zest::MemoryImage target;
    target.Create(1024, 768);
    target.Clear();
    Zest::Graphics g(&target);
    screen->control()->draw_into(&g, 0, 0);
    const std::uint32_t* drawn = target.GetBits();
    for (const auto& [x, y] : {std::pair{128, 248}, std::pair{320, 248}, std::pair{416, 344}}) {
        const std::uint32_t want = pipe.pixels[y * pipe.width + x], got = drawn[y * 1024 + x];
        ASSERT_EQ(want >> 24, 0xFFu) << x << ", " << y;
        for (const int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(want >> shift & 0xFF), 1) << x << ", " << y;
    }
    EXPECT_NE(drawn[100 * 1024 + 500], 0u);

    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
    EXPECT_EQ(added.find("not found"), std::string::npos) << added;
    EXPECT_EQ(added.find("Could not"), std::string::npos) << added;
    EXPECT_EQ(added.find("cannot be loaded"), std::string::npos) << added;
}

// Where a piece is let go decides its cell, whichever point it was taken by (its middle, or the
// flange of its left end): the tee let go over the cell beside the tap, even some way off its middle,
// snaps flush into that cell and joins the tap (the water runs through the joint and out of the
// tee's two other ends only); let go farther off, it lies loose where it was let go.
TEST_F(PipeMoveDemo, APieceLetGoOverItsCellSnapsFlushAndJoins)
{
    DemoApp app;
    std::shared_ptr<gui::MiniGameScreen> screen;
    std::size_t mark = 0;
    ASSERT_NO_FATAL_FAILURE(OpenTheGame(app, screen, mark));
    gui::ScreenSystem& system = *app.screen_system();
    auto& game = dynamic_cast<PipeMove&>(screen->mini_game());
    const velko::pipe_move::PipeMoveSettings& settings = *game.settings();
    const PipeCutter cutter(PixelsOf(game.image(settings.pipe_path())), PixelsOf(game.image(settings.cutting_mask_path())));
    ASSERT_EQ(cutter.pieces().size(), game.elements().size());
    // The tee in the second cell of the top row, 96 pixels square, beside the tap.
    constexpr std::int32_t cell = 96, place_x = 80 + cell, place_y = 200;
    std::size_t tee = game.elements().size();
    for (std::size_t i = 0; i < cutter.pieces().size(); ++i) {
        if (cutter.pieces()[i].x == place_x && cutter.pieces()[i].y == place_y)
            tee = i;
    }
    ASSERT_LT(tee, game.elements().size());
    PipeMoveElement& element = *game.elements()[tee];
    const auto& tap_line = game.start()->side(3).connections.at(0);

    struct Drop {
        std::int32_t dx, dy;  // how far right and down of the cell the piece is let go
        bool joins;
    };
    const Drop drops[] = {{0, 0, true},    {30, 0, true},    {-30, 0, true},   {0, 30, true},   {0, -30, true},
                          {25, 25, true},  {-25, 25, true},  {25, -25, true},  {-15, -15, true}, {40, 10, true},
                          {-10, -40, true}, {46, 0, true},   {60, 0, false},   {-40, -40, false}};
    for (const auto& [grab_x, grab_y] : {std::pair{cell / 2, cell / 2}, std::pair{3, cell / 2}}) {
        for (const Drop& drop : drops) {
            SCOPED_TRACE("taken at " + std::to_string(grab_x) + ", let go at " + std::to_string(drop.dx) + ", " +
                         std::to_string(drop.dy));
            ASSERT_EQ(element.state(), PipeMoveElement::state_free);
            ASSERT_FALSE(tap_line.link.present());
            ASSERT_GE(element.alpha_at(grab_x, grab_y), 255u);
            // Above any piece the tray scattered over it, so that the press takes the tee.
            std::int32_t top = 0;
            for (const auto& other : game.elements())
                top = std::max(top, other->depth());
            element.set_depth(top + 1);
            system.input().set_position(element.x() + grab_x, element.y() + grab_y);
            game.on_select_press();
            ASSERT_EQ(element.state(), PipeMoveElement::state_catched);
            system.input().set_position(place_x + drop.dx + grab_x, place_y + drop.dy + grab_y);
            game.on_update(0.01f);
            game.on_select_release();
            for (int step = 0; step < 20; ++step)
                game.on_update(0.033f);
            EXPECT_EQ(element.state(), drop.joins ? PipeMoveElement::state_attached : PipeMoveElement::state_free);
            EXPECT_EQ(element.x(), place_x + (drop.joins ? 0 : drop.dx));
            EXPECT_EQ(element.y(), place_y + (drop.joins ? 0 : drop.dy));
            EXPECT_EQ(tap_line.link.element.lock().get(), drop.joins ? &element : nullptr);
            game.set_test_mode(true);
            EXPECT_EQ(game.leaks().size(), drop.joins ? 2u : 1u);
            game.set_test_mode(false);

            // Laid back in the tray, loose.
            system.input().set_position(element.x() + grab_x, element.y() + grab_y);
            game.on_select_press();
            system.input().set_position(700 + grab_x, 400 + grab_y);
            game.on_update(0.01f);
            game.on_select_release();
        }
    }
    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
}

} } // namespace
