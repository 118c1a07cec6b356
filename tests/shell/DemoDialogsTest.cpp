// The demo's dialogs and menu boxes on the built demo: after the start-up loading every dialog node
// builds with its style's box, fonts and texts, every button finds its style's pictures and font,
// every dialog's transition is the demo's brush stroke and the player screens' the wave, and the
// player screens' edit and list boxes find their fonts and frames; nothing is reported missing on
// the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "base/FreshLogTest.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/app/PerfTimer.h"
#include "framework/text/Font.h"
#include "gamescreen/BrushEffect.h"
#include "logic/objects/Movement.h"
#include "shell/ModalScreenWithText.h"
#include "shell/PushScreenEffects.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;

using test_support::DemoApp;

class DemoDialogs : public test_support::DemoGameTest {
protected:
};

TEST_F(DemoDialogs, EveryDialogNodeBuildsFromTheDemoData)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    const std::size_t mark = log_text().size();

    const struct {
        const char* node;
        std::vector<const char*> buttons;
        const char* box = "menu/dialogs/plain";
    } dialogs[] = {
        {"menu/confirm-close-game", {"/ok", "/cancel"}},
        {"menu/confirm-remove-player", {"/ok", "/cancel"}},
        {"menu/confirm-remove-results", {"/ok", "/cancel"}},
        {"menu/continue-saved-game", {"/load-saved-game", "/start-new-game", "/cancel"}},
        // In the tall box: its buttons stand below those of the saved-game question it leads to.
        {"menu/select-gamemode", {"/campaign", "/single", "/back"}, "menu/dialogs/tall"},
        {"menu/game-pause", {}},
        {"menu/game-break", {"/continue", "/options", "/exit"}},
        {"menu/mission-failed", {"/restart"}},
        {"menu/lose-life", {"/continue"}},
        {"menu/ConfirmTakeObjScreen", {"/ok", "/cancel"}},
        {"menu/wobblix_need_shuffle", {"/ok"}},
    };
    fenwix::Skin& skin = *fenwix::skin();
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.node);
        gui::ModalScreenWithText dialog(app.screen_system(), d.node);
        EXPECT_EQ(dialog.skin_base(), d.box);
        EXPECT_GT(dialog.title().size().width, 0);  // a text in a font
        EXPECT_FALSE(dialog.text().text().empty());
        EXPECT_NE(dialog.control()->background(), nullptr);
        // Texts are found, not shown by their keys.
        EXPECT_TRUE(skin.has_text(std::string(d.node) + "/@title"));
        EXPECT_TRUE(skin.has_text(std::string(d.node) + "/@text"));
        const std::unique_ptr<fenwix::PushScreenEffect> effect = gui::create_push_screen_effect(&dialog, d.node);
        auto* brush = dynamic_cast<gui::BrushPushScreenEffect*>(effect.get());
        ASSERT_NE(brush, nullptr);
        // The stroke, written at build time, paints the dialog in within the 200 steps the first
        // window gives a transition.
        brush->start();
        EXPECT_GT(brush->brush_effect().path().positions.size(), 2u);
        int steps = 1;
        while (brush->update() && steps < 200)
            ++steps;
        EXPECT_LT(steps, 200);
        EXPECT_EQ(brush->progress(), 1.0f);
        for (const char* button : d.buttons) {
            SCOPED_TRACE(button);
            fenwix::ImageTextPushButton made(dialog.control(), std::string(d.node) + button);
            EXPECT_FALSE(made.text().empty());
            for (int state = 0; state < 4; ++state)
                EXPECT_NE(made.state_image(state), nullptr) << state;
            EXPECT_EQ(made.dimensions(), (velko::math::Dimensions2<int>{140, 40}));
            // Inside the dialog's box.
            EXPECT_LE(made.position().x + 140, dialog.control()->dimensions().width);
            EXPECT_LE(made.position().y + 40, dialog.control()->dimensions().height);
        }
    }
    // The remove confirmation's name line and the results table's columns: fonts by resource id.
    for (const char* font : {"menu/confirm-remove-player/name/font", "menu/best-results/name/font",
                             "menu/best-results/score/font", "menu/dialogs/plain/text/font"})
        EXPECT_NE(skin.find_font(font), nullptr) << font;
    EXPECT_NE(skin.font_by_id("menu/new-player/text"), nullptr);
    EXPECT_TRUE(skin.has_text("menu/new-player/text"));

    // The player screens' boxes, the results screen's backdrop and buttons.
    for (const char* node : {"menu/new-player", "menu/select-player", "menu/best-results"}) {
        SCOPED_TRACE(node);
        gui::BasicModalScreen screen(app.screen_system(), node);
        EXPECT_NE(screen.control()->background(), nullptr);
        const std::unique_ptr<fenwix::PushScreenEffect> effect = gui::create_push_screen_effect(&screen, node);
        EXPECT_NE(dynamic_cast<gui::WavePushScreenEffect*>(effect.get()), nullptr);
    }
    gui::BasicModalScreen holder(app.screen_system(), "menu/new-player");
    fenwix::EditBox edit(holder.control(), "menu/new-player/edit");
    EXPECT_NE(skin.find_font("menu/new-player/edit/font"), nullptr);
    EXPECT_NE(skin.find_image("menu/new-player/edit"), nullptr);
    fenwix::ListBox list(holder.control(), "menu/select-player/list-box");
    EXPECT_NE(skin.find_image("menu/select-player/list-box/background"), nullptr);
    for (const char* button : {"menu/new-player/ok", "menu/new-player/cancel", "menu/select-player/ok",
                               "menu/select-player/new-player", "menu/select-player/remove-player",
                               "menu/best-results/cancel", "menu/best-results/clear"}) {
        fenwix::ImageTextPushButton made(holder.control(), button);
        EXPECT_FALSE(made.text().empty()) << button;
        EXPECT_NE(made.state_image(0), nullptr) << button;
    }

    const std::string added = log_text().substr(std::min(mark, log_text().size()));
    EXPECT_EQ(added.find("No "), std::string::npos) << added;
    EXPECT_EQ(added.find("EXPECT"), std::string::npos) << added;
    EXPECT_EQ(added.find("not found"), std::string::npos) << added;
}

// Only a running bonus task asks the player to confirm a take (a click on anything but its next
// object); the question says what taking it costs, in the lines its box holds.
TEST_F(DemoDialogs, TheTakeConfirmationSaysTheBonusTaskIsLost)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ModalScreenWithText dialog(app.screen_system(), "menu/ConfirmTakeObjScreen");
    fenwix::TextSpot& text = dialog.text();
    EXPECT_NE(text.text().find(u"bonus task"), std::u16string::npos);
    EXPECT_EQ(text.text().find(u"inventory"), std::u16string::npos);
    Zest::Font* font = fenwix::skin()->find_font("menu/dialogs/plain/text/font");
    ASSERT_NE(font, nullptr);
    ASSERT_GT(font->GetHeight(), 0);
    EXPECT_GE(text.lines().size(), 1u);
    EXPECT_LE(static_cast<int>(text.lines().size()) * font->GetHeight(), text.dimensions().height);
}

} } // namespace
