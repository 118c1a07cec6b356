// The way out of a won level, over a loaded level of a headless game: the creator the desktop asks,
// the phases advanced by clicks, Esc running the completion again, the leaving sound on every
// activation, the pop once a screen on top has gone again, and the zoom into the box (finite for a box
// of ratio 1 or of no size).
#include "shell/ScalingGameScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fenwix/gui/Events.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameWorld.h"
#include "shell/ScalingGameScreenCreator.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace fenwix = game_world::fenwix;

class ScalingGameScreenTest : public game_world::GameWorld {
protected:
    void SetUp() override
    {
        m_common_skin = std::string(game_world::common_skin_xml);
        m_common_skin.insert(m_common_skin.rfind("</menu>"), R"(
  <ScalingGameScreen background_fname="data/scaling_bg">
    <game_image_box_dst position="100;75" dimensions="200;150"/>
    <interface><movement accel_abs="4000" speed_max_abs="2000" back_accel_abs="4000"/></interface>
  </ScalingGameScreen>
)");
        GameWorld::SetUp();
        Show();
    }

    std::shared_ptr<fenwix::BasicScreen> Push()
    {
        auto screen = gui::create_scaling_game_screen(&Screens(), Desktop(), [this] { ++m_completions; });
        Controller().push_screen(screen);
        Step();
        return screen;
    }

    void Select()
    {
        Screens().input().set_position(200, 150);
        fenwix::SelectPressEvent press(&Screens().input());
        Screens().dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&Screens().input());
        Screens().dispatch_event(&release);
    }

    void Key(int code)
    {
        fenwix::KeyPressEvent press(&Screens().input(), code, false);
        Screens().dispatch_event(&press);
    }

    int m_completions = 0;
};

TEST_F(ScalingGameScreenTest, TheDesktopsCreatorMakesTheScreen)
{
    ASSERT_TRUE(gui::has_scaling_game_screen_creator());
    const auto screen = Push();
    auto* scaling = dynamic_cast<gui::ScalingGameScreen*>(screen.get());
    ASSERT_NE(scaling, nullptr);
    EXPECT_EQ(Screens().top(), scaling);
    EXPECT_EQ(scaling->box(), (fenwix::IntRect{100, 75, 300, 225}));
    EXPECT_EQ(scaling->phase(), gui::ScalingGameScreen::interface_leaving);
    EXPECT_EQ(m_sounds->count("interface_disappear"), 1);
    // The interface slides out to the left by itself, then the picture shrinks.
    float before = 0.0f;
    for (int i = 0; i < 300 && scaling->phase() == gui::ScalingGameScreen::interface_leaving; ++i) {
        Step();
        EXPECT_LE(scaling->interface_x(), before);
        before = scaling->interface_x();
    }
    EXPECT_EQ(scaling->phase(), gui::ScalingGameScreen::scaling);
    EXPECT_LT(before, 0.0f);
    for (int i = 0; i < 300 && scaling->phase() == gui::ScalingGameScreen::scaling; ++i)
        Step();
    EXPECT_EQ(scaling->phase(), gui::ScalingGameScreen::completed);
    EXPECT_EQ(m_completions, 1);
}

// Clicks go to the scaling, then to the end (running the completion), then pop; Esc in the last
// phase runs the completion again.
TEST_F(ScalingGameScreenTest, ClicksAdvanceThePhasesAndEscCompletesAgain)
{
    const auto screen = Push();
    auto& scaling = dynamic_cast<gui::ScalingGameScreen&>(*screen);
    Select();
    EXPECT_EQ(scaling.phase(), gui::ScalingGameScreen::scaling);
    EXPECT_EQ(m_sounds->count("scaling"), 1);
    Select();
    EXPECT_EQ(scaling.phase(), gui::ScalingGameScreen::completed);
    EXPECT_EQ(m_completions, 1);
    EXPECT_EQ(m_sounds->count("complete"), 1);
    Key(27);
    EXPECT_EQ(m_completions, 2);
    EXPECT_EQ(m_sounds->count("complete"), 2);
    Step();
    EXPECT_EQ(Screens().top(), &scaling);
    Select();
    Step();
    EXPECT_FALSE(Screens().contains(&scaling));
    EXPECT_EQ(m_completions, 2);
}

// Covered by the campaign's next dialog (modal, so the screen below still steps), the screen stays;
// when that dialog has gone again it plays its sound again and pops itself.
TEST_F(ScalingGameScreenTest, CoveredThenUncoveredItPopsItself)
{
    const auto screen = Push();
    auto& scaling = dynamic_cast<gui::ScalingGameScreen&>(*screen);
    Key(13);
    ASSERT_EQ(scaling.phase(), gui::ScalingGameScreen::completed);
    auto next = std::make_shared<gui::BasicModalScreen>(&Screens(), "menu/start");
    Controller().push_modal_screen(next);
    Step();
    Step();
    EXPECT_TRUE(scaling.covered());
    EXPECT_FALSE(scaling.uncovered());
    EXPECT_TRUE(Screens().contains(&scaling));
    Screens().pop_screen();
    Step();
    EXPECT_EQ(m_sounds->count("interface_disappear"), 2);
    Step();
    EXPECT_TRUE(scaling.uncovered());
    Step();
    EXPECT_FALSE(Screens().contains(&scaling));
}

// The campaign's next scene of the same level is pushed as a plain screen, which disables this one so
// that its step stops; once that scene has gone again, the screen pops itself all the same and does
// not wait for a click.
TEST_F(ScalingGameScreenTest, CoveredByAPlainScreenThenUncoveredItPopsItself)
{
    const auto screen = Push();
    auto& scaling = dynamic_cast<gui::ScalingGameScreen&>(*screen);
    Key(13);
    ASSERT_EQ(scaling.phase(), gui::ScalingGameScreen::completed);
    auto next = std::make_shared<gui::BasicScreen>(&Screens(), "menu/start");
    Controller().push_screen(next);
    Step();
    Step();
    ASSERT_EQ(Screens().top(), next.get());
    EXPECT_FALSE(scaling.is_enabled());
    EXPECT_TRUE(scaling.covered());
    EXPECT_TRUE(Screens().contains(&scaling));
    Screens().pop_screen();
    for (int i = 0; i < 4 && Screens().contains(&scaling); ++i)
        Step();
    EXPECT_TRUE(scaling.uncovered());
    EXPECT_FALSE(Screens().contains(&scaling));
}

// At 0 the picture is unscaled at (0, 0); at 1 it covers the box (the spot scales about its
// centre). A box of mean ratio 1 or of no size keeps the picture unscaled, moving to the box's corner.
TEST_F(ScalingGameScreenTest, TheZoomEndsOnTheBoxAndStaysFiniteForBoxesItCannotZoomInto)
{
    using Zoom = gui::ScalingGameScreen::Zoom;
    const fenwix::IntRect box{100, 75, 300, 225};
    const Zoom start = gui::ScalingGameScreen::zoom(0.0f, 400, 300, box);
    EXPECT_FLOAT_EQ(start.scale, 1.0f);
    EXPECT_FLOAT_EQ(start.x, 0.0f);
    EXPECT_FLOAT_EQ(start.y, 0.0f);
    const Zoom end = gui::ScalingGameScreen::zoom(1.0f, 400, 300, box);
    EXPECT_FLOAT_EQ(end.scale, 0.5f);
    EXPECT_FLOAT_EQ(end.x + (1.0f - end.scale) * 200.0f, 100.0f);
    EXPECT_FLOAT_EQ(end.y + (1.0f - end.scale) * 150.0f, 75.0f);

    struct Case {
        const char* what;
        fenwix::IntRect box;
    };
    // 400 / 200 and 300 / 600 average to 1.
    const Case cases[] = {{"ratio 1", {10, 20, 210, 620}}, {"same size", {10, 20, 410, 320}},
                          {"no size", {10, 20, 10, 20}}, {"no width", {10, 20, 10, 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const float v : {0.0f, 0.5f, 1.0f}) {
            const Zoom at = gui::ScalingGameScreen::zoom(v, 400, 300, c.box);
            EXPECT_TRUE(std::isfinite(at.scale) && std::isfinite(at.x) && std::isfinite(at.y)) << v;
        }
        const Zoom at = gui::ScalingGameScreen::zoom(1.0f, 400, 300, c.box);
        EXPECT_FLOAT_EQ(at.x + (1.0f - at.scale) * 200.0f, 10.0f);
        EXPECT_FLOAT_EQ(at.y + (1.0f - at.scale) * 150.0f, 20.0f);
    }
}

}} // namespace
