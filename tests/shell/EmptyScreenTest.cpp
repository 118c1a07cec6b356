// The screen a lesson is shown on, on the game's screen system of a headless game, over a mini-game
// whose pause counter tells what was resumed: it goes at the first step at which none of its
// controls is enabled (at once without controls), queues its pop once and resumes the game once,
// ending the lesson at the game's time; with its tutor gone it goes and resumes nothing. Its dark
// layer keeps the bubbles' highlighted places bright where they lie on the screen and is drawn at the
// origin.
#include "shell/EmptyScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessGame.h"
#include "fenwix/MiniGame.h"
#include "fenwix/gui/Control.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/Tutor.h"
#include "gamescreen/TutorTooltip.h"
#include "shell/BasicScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;

class StillGame : public fenwix::MiniGameBase {
public:
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase>) override {}
    void release() override {}
    void draw(Zest::Graphics*) override {}
    void on_select_press() override {}
    void on_select_release() override {}
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override { return false; }
    void on_update(float) override {}
};

class Owner : public gui::MiniGameTutorOwner {
public:
    explicit Owner(gui::ScreenSystem& system) : screen(std::make_shared<gui::BasicScreen>(&system, "menu/owner")) {}

    gui::BasicScreen& tutor_screen() override { return *screen; }
    fenwix::MiniGameBase& mini_game() override { return game; }
    const std::string& mini_game_kind() const override { return kind; }

    std::shared_ptr<gui::BasicScreen> screen;
    StillGame game;
    std::string kind = "gears";
};

class EmptyScreenTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGame({R"(<menu><owner position="0;0" dimensions="400;300"/>
                        <tutor><tooltip><border left="6" top="6" right="6" bottom="6"/>
                          <ok position="0;0" dimensions="60;20"/></tooltip></tutor></menu>)",
                    "<menu/>",
                    R"(<ResourceManifest><Resources id="Init">
                        <Image id="menu/tutor/tooltip" path="tutor_frame.png"/>
                        <Font id="menu/tutor/tooltip/font" path="!sys:DejaVu Sans" size="12"/>
                        </Resources></ResourceManifest>)",
                    "<menu/>"},
                   [this] {
                       Zest::ImageLib::Image frame;
                       ASSERT_TRUE(frame.Create(24, 24));
                       std::fill_n(frame.GetBits(), 24 * 24, 0xFFE0D0A0u);
                       ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("tutor_frame.png"), &frame));
                   });
        Step();
        Step();
        m_owner = std::make_unique<Owner>(*m_system);
        Controller().push_screen(m_owner->screen);
        Step();
        ASSERT_EQ(m_system->top(), m_owner->screen.get());
        m_tutor = std::make_unique<gui::Tutor>(Controller(), *m_owner, gui::Tutor::Lessons{});
        m_owner->game.update(2.5f);
    }

    // 2.5 seconds into the game, something else holds it paused, and so does the lesson.
    void HoldAndTeach()
    {
        m_owner->game.pause();
        m_tutor->pause_owner();
    }

    void TearDown() override
    {
        m_tutor.reset();
        Controller().clear_kept_screens();
        m_owner.reset();
        StopGame();
        CampaignTestBase::TearDown();
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }

    std::shared_ptr<gui::EmptyScreen> Lesson(const std::vector<std::shared_ptr<fenwix::Control>>& controls)
    {
        auto screen = std::make_shared<gui::EmptyScreen>(m_system.get(), *m_tutor);
        for (const auto& control : controls)
            screen->add_control(control);
        Controller().push_modal_screen(screen);
        return screen;
    }

    // The game's pause counter, read by resuming it until it runs and pausing it again as often.
    int Pauses()
    {
        int pauses = 0;
        for (; m_owner->game.is_paused() && pauses < 10; ++pauses)
            m_owner->game.resume();
        for (int i = 0; i < pauses; ++i)
            m_owner->game.pause();
        return pauses;
    }

    std::unique_ptr<Owner> m_owner;
    std::unique_ptr<gui::Tutor> m_tutor;
};

TEST_F(EmptyScreenTest, ItGoesOnceNoControlIsEnabledAndResumesTheGameOnce)
{
    for (const int count : {0, 2}) {
        SCOPED_TRACE(count);
        HoldAndTeach();
        std::vector<std::shared_ptr<fenwix::Control>> controls;
        for (int i = 0; i < count; ++i)
            controls.push_back(std::make_shared<fenwix::Control>());
        const std::shared_ptr<gui::EmptyScreen> screen = Lesson(controls);
        // Shown, it covers the whole screen with the controls on its root.
        Step();
        EXPECT_EQ(screen->control()->dimensions(), (velko::math::Dimensions2<int>{400, 300}));
        for (const auto& control : controls) {
            EXPECT_EQ(control->parent(), screen->control());
            EXPECT_EQ(m_system->top(), screen.get());
            EXPECT_FALSE(screen->finished());
            control->disable();
            Step();
        }
        // Without controls it went at its first step.
        EXPECT_TRUE(screen->finished());
        EXPECT_EQ(Pauses(), 1);
        EXPECT_FALSE(m_tutor->shown());
        EXPECT_EQ(m_tutor->last_lesson_time(), 2.5f);
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_EQ(m_system->top(), m_owner->screen.get());
        // The one pause left is the other holder's.
        EXPECT_EQ(Pauses(), 1);
        m_owner->game.resume();
    }
}

TEST_F(EmptyScreenTest, WithItsTutorGoneItGoesAndResumesNothing)
{
    HoldAndTeach();
    const auto bubble = std::make_shared<fenwix::Control>();
    const std::shared_ptr<gui::EmptyScreen> screen = Lesson({bubble});
    Step();
    ASSERT_EQ(m_system->top(), screen.get());
    m_tutor.reset();
    bubble->disable();
    Step();
    EXPECT_TRUE(screen->finished());
    Step();
    EXPECT_EQ(m_system->top(), m_owner->screen.get());
    // Both pauses still hold.
    EXPECT_EQ(Pauses(), 2);
    EXPECT_NE(log_text().find("the lesson's tutor is gone"), std::string::npos);
}

TEST_F(EmptyScreenTest, TheDarkLayerKeepsTheHighlightedPlacesBrightAndIsDrawnAtTheOrigin)
{
    HoldAndTeach();
    // 20 x 10: the left half at alpha 128, the right half opaque.
    auto picture = std::make_shared<Zest::MemoryImage>();
    picture->Create(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            picture->GetBits()[y * 20 + x] = x < 10 ? 0x80FFFFFFu : 0xFF102030u;
    picture->BitsChanged();
    auto inside = std::make_shared<gui::TutorTooltip>(gui::TutorTooltip::kPlainPath);
    inside->set_highlight({100, 50, picture});
    // Only its left half's top 5 rows lie on the 400 x 300 screen.
    auto edge = std::make_shared<gui::TutorTooltip>(gui::TutorTooltip::kPlainPath);
    edge->set_highlight({390, 295, picture});
    auto plain = std::make_shared<fenwix::Control>();
    const std::shared_ptr<gui::EmptyScreen> screen = Lesson({inside, edge, plain});

    auto& layer = const_cast<Zest::MemoryImage&>(screen->dark_layer());
    ASSERT_EQ(layer.GetWidth(), 400);
    ASSERT_EQ(layer.GetHeight(), 300);
    const auto at = [&layer](int x, int y) { return layer.GetBits()[y * 400 + x]; };
    const struct {
        int x;
        int y;
        std::uint32_t pixel;
    } cases[] = {
        {0, 0, 0x80000000u},     {99, 50, 0x80000000u},  {100, 50, 0x40000000u}, {109, 59, 0x40000000u},
        {110, 50, 0x00000000u},  {119, 59, 0x00000000u}, {120, 55, 0x80000000u}, {105, 60, 0x80000000u},
        {389, 299, 0x80000000u}, {390, 295, 0x40000000u}, {399, 299, 0x40000000u}, {399, 294, 0x80000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.pixel) << c.x << ", " << c.y;

    // Drawn at the origin over a white screen: half dark around, white where the place is clear.
    Zest::MemoryImage target;
    target.Create(400, 300);
    std::fill_n(target.GetBits(), target.PixelCount(), 0xFFFFFFFFu);
    target.BitsChanged();
    Zest::Graphics g(&target);
    screen->on_screen_control_draw(&g);
    const auto channel = [&target](int x, int y) { return static_cast<int>(target.GetBits()[y * 400 + x] & 0xFF); };
    EXPECT_NEAR(channel(0, 0), 127, 1);
    EXPECT_NEAR(channel(399, 299), 191, 1);
    EXPECT_EQ(channel(115, 55), 255);
    EXPECT_NEAR(channel(105, 55), 191, 1);

    inside->close();
    edge->close();
    plain->disable();
    Step();
    EXPECT_TRUE(screen->finished());
}

} } // namespace
