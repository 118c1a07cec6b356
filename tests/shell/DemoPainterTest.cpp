// The main menu's painter on the built demo: its board, brushes, four tubes with their buttons and
// cursors come from the demo's skins and pictures without a missing one; strokes of each colour and
// of the sponge land on the board and not on its frame; over the canvas the brush stands for the
// pointer, which comes back when a dialog covers the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/display/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "shell/CursorManager.h"
#include "shell/GameScreenSystem.h"
#include "shell/MainMenuScreen.h"
#include "shell/Painter.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;

using test_support::DemoApp;

class DemoPainter : public test_support::DemoGameTest {
protected:
    // The whole screen as the widget manager draws it.
    static std::vector<std::uint32_t> Screen(DemoApp& app)
    {
        Zest::MemoryImage image;
        image.Create(1024, 768);
        image.Clear();
        Zest::WidgetManager* manager = app.mWidgetManager;
        manager->mImage = &image;
        manager->MarkAllDirty();
        manager->DrawDirtyWidgets();
        manager->mImage = nullptr;
        return {image.GetBits(), image.GetBits() + image.PixelCount()};
    }
};

TEST_F(DemoPainter, TheMenusPainterPaintsOnTheDemoBoard)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    const std::size_t mark = log_text().size();
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    LogInAPlayer(session);
    // The first start's name dialog is no longer needed.
    for (int i = 0; i < 5 && dynamic_cast<gui::MainMenuScreen*>(system.top()) == nullptr; ++i) {
        system.pop_screen();
        system.calculate();
    }
    auto* menu = dynamic_cast<gui::MainMenuScreen*>(system.top());
    ASSERT_NE(menu, nullptr);
    gui::Painter& painter = menu->painter();

    // The board on the backdrop's canvas, three colours and the sponge, each with its button.
    EXPECT_EQ(painter.box().left, 690);
    EXPECT_EQ(painter.box().top, 304);
    EXPECT_EQ(painter.box().lx(), 300);
    EXPECT_EQ(painter.box().ly(), 200);
    ASSERT_EQ(painter.tubes().size(), 4u);
    ASSERT_EQ(painter.tube_buttons().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(painter.tubes()[i].eraser, i == 3);
        EXPECT_NE(painter.tubes()[i].cursor_image.GetImage(), nullptr);
        EXPECT_NE(painter.tubes()[i].tube_mask.GetImage(), nullptr);
        for (int state = 0; state < 4; ++state)
            EXPECT_NE(painter.tube_buttons()[i]->state_image(state), nullptr) << state;
    }
    EXPECT_EQ(velko::narrow_string(painter.clear_button().text()), "Clear");
    EXPECT_GT(painter.brush_params().size, 0.0f);
    EXPECT_GT(painter.eraser_params().size, 0.0f);

    // A stroke of each colour across the canvas, chosen by its button, and the sponge over them.
    const auto click = [&system](const fenwix::Control& control) {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        system.input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        fenwix::SelectPressEvent press(&system.input());
        system.dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&system.input());
        system.dispatch_event(&release);
    };
    const auto stroke = [&](std::vector<velko::math::Point2<int>> points) {
        system.input().set_position(690 + points[0].x, 304 + points[0].y);
        system.calculate();
        fenwix::SelectPressEvent press(&system.input());
        system.dispatch_event(&press);
        for (const auto& point : points) {
            system.input().set_position(690 + point.x, 304 + point.y);
            system.calculate();
        }
        fenwix::SelectReleaseEvent release(&system.input());
        system.dispatch_event(&release);
    };
    const std::vector<std::vector<velko::math::Point2<int>>> strokes = {
        {{40, 150}, {80, 90}, {120, 60}, {160, 70}, {200, 50}, {250, 40}},
        {{30, 60}, {90, 120}, {150, 150}, {210, 130}, {270, 160}},
        {{60, 40}, {100, 100}, {140, 170}, {200, 100}, {260, 100}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        click(*painter.tube_buttons()[i]);
        EXPECT_EQ(painter.current_tube(), i);
        stroke(strokes[i]);
    }
    const std::uint32_t* picture = painter.paint_pred()->GetBits();
    const auto at = [picture](int x, int y) { return picture[y * 300 + x]; };
    // The last colour on top where it passed; the frame untouched.
    EXPECT_EQ(at(260, 100) & 0x00FFFFFFu, 0x00F2C21Fu);
    EXPECT_EQ(at(260, 100) >> 24, 255u);
    EXPECT_EQ(at(5, 150), 0u);
    click(*painter.tube_buttons()[3]);
    stroke({{150, 140}, {150, 160}});
    EXPECT_LT(at(150, 150) >> 24, 255u);

    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    for (const char* missing : {"EXPECT", "No normal.font", "Could not load", "not found"})
        EXPECT_EQ(added.find(missing), std::string::npos) << added;

    // Over the canvas the brush stands for the pointer.
    system.input().set_position(690 + 100, 304 + 100);
    click(*painter.tube_buttons()[0]);
    system.input().set_position(690 + 100, 304 + 100);
    system.calculate();
    const std::vector<std::uint32_t> pixels = Screen(app);
    EXPECT_FALSE(system.cursor_manager().is_visible());
    // On the screen: the yellow stroke on the canvas, under the title's captions and over the backdrop.
    const std::uint32_t yellow = pixels[(304 + 100) * 1024 + 690 + 260];
    EXPECT_NEAR(static_cast<int>(yellow >> 16 & 0xFF), 0xF2, 2);
    EXPECT_NEAR(static_cast<int>(yellow >> 8 & 0xFF), 0xC2, 2);
    EXPECT_NEAR(static_cast<int>(yellow & 0xFF), 0x1F, 2);

    // A dialog over the menu gives the pointer back.
    menu->on_results();
    system.calculate();
    EXPECT_NE(system.top(), menu);
    EXPECT_TRUE(system.cursor_manager().is_visible());
}

} } // namespace
