// The demo's board recovery on its screen, in the game built from the demo's data: every trace of the
// generator's layout followed from its first pad to its last with the button held, each restored on
// arrival, and the completion dialog after the last. Nothing is reported missing on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "base/StringUtils.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/Events.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/board_recovery/BoardRecovery.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
using velko::board_recovery::BoardRecovery;
using velko::board_recovery::BoardRecoveryLine;
using velko::math::Vector2;
using test_support::DemoApp;

// The traces' points, from the generator's layout ("line x;y x;y ...").
std::vector<std::vector<Vector2>> layout_traces()
{
    // The path comes from the SEEKSCAPE_BOARD_RECOVERY_LAYOUT macro. If the file does not open,
    // the first getline fails, the result is empty, and the size check in the test reports it.
    std::ifstream in(SEEKSCAPE_BOARD_RECOVERY_LAYOUT);
    std::vector<std::vector<Vector2>> traces;
    for (std::string text; std::getline(in, text);) {
        std::istringstream fields(text);
        std::string kind;
        // Blank rows and rows whose first word is not "line" are skipped.
        if (!(fields >> kind) || kind != "line")
            continue;
        // The trace is added before its points are read, so a "line" row with no points still
        // counts as a trace.
        traces.emplace_back();
        for (std::string point; fields >> point;)
            traces.back().push_back(velko::vector2f_from_str(point));
    }
    return traces;
}

class BoardRecoveryDemo : public test_support::DemoGameTest {
protected:
    static void Set(gui::ScreenSystem& system, Vector2 at)
    {
        // The casts cut the fractions toward zero, so an interpolated point at (12.9, 40.2) puts
        // the cursor at (12, 40).
        system.input().set_position(static_cast<int>(at.x), static_cast<int>(at.y));
    }
};

TEST_F(BoardRecoveryDemo, EveryTraceFollowedFromPadToPadWinsTheGame)
{
    const std::vector<std::vector<Vector2>> traces = layout_traces();
    ASSERT_EQ(traces.size(), 3u);

    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    LogInAPlayer(session);
    // Only log text written after this mark is searched at the end, so earlier loading messages
    // cannot fail the test.
    const std::size_t mark = log_text().size();

    std::shared_ptr<gui::MiniGameScreen> screen =
        gui::create_minigame_screen(&system, "board_recovery", "mini_games/board_recovery_demo");
    controller.push_modal_screen(screen);
    system.calculate();
    ASSERT_EQ(system.top(), screen.get());
    auto& game = dynamic_cast<BoardRecovery&>(screen->mini_game());
    ASSERT_EQ(game.lines().size(), traces.size());
    // Each finished line is drawn into this 1024 x 768 picture, so the drawing path runs for every
    // line state.
    Zest::MemoryImage target;
    target.Create(1024, 768);

    for (std::size_t n = 0; n < traces.size(); ++n) {
        SCOPED_TRACE(n);
        const BoardRecoveryLine& line = *game.lines()[n];
        const std::vector<Vector2>& points = traces[n];
        Set(system, points.front());
        fenwix::SelectPressEvent press(&system.input());
        system.dispatch_event(&press);
        // The press at the trace's first point must start its line; if it does not, the steps
        // below would test nothing.
        ASSERT_EQ(line.state(), BoardRecoveryLine::state_process);
        // Along each run in steps of at most 6 pixels, a screen step each.
        for (std::size_t i = 1; i < points.size() && line.state() == BoardRecoveryLine::state_process; ++i) {
            const Vector2 a = points[i - 1], b = points[i];
            // A run from (0, 0) to (30, 40) is 50 long: 50 / 6 is about 8.3, which rounds up to 9
            // steps of about 5.6 pixels. Since t ends at 9 / 9, the last step lands on b exactly.
            // A run of length 0 gives 0 steps.
            const int steps = static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 6.0f));
            // Both loops stop once the line leaves state_process, so reaching the far pad early
            // ends the trace.
            for (int s = 1; s <= steps && line.state() == BoardRecoveryLine::state_process; ++s) {
                const float t = static_cast<float>(s) / static_cast<float>(steps);
                Set(system, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
                system.calculate();
                // state_normal means the line was dropped mid-trace.
                ASSERT_NE(line.state(), BoardRecoveryLine::state_normal) << "slipped off at " << i << ", " << s;
            }
        }
        EXPECT_EQ(line.state(), BoardRecoveryLine::state_complete);
        fenwix::SelectReleaseEvent release(&system.input());
        system.dispatch_event(&release);
        Zest::Graphics g(&target);
        screen->on_screen_control_draw(&g);
    }
    EXPECT_TRUE(game.is_complete());
    // Two screen steps pass before the completion dialog is expected on top.
    system.calculate();
    system.calculate();
    EXPECT_NE(dynamic_cast<gui::MiniGameCompleteScreen*>(system.top()), nullptr);

    // With std::min the start never passes the log's end, so substr cannot throw.
    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
    EXPECT_EQ(added.find("not found"), std::string::npos) << added;
    EXPECT_EQ(added.find("Could not"), std::string::npos) << added;
    EXPECT_EQ(added.find("cannot be loaded"), std::string::npos) << added;
    // The two pops remove the dialog and then the game screen.
    system.pop_screen();
    system.pop_screen();
    system.calculate();
}

} } // namespace
