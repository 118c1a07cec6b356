// The comics on a headless game: the fragments' pages from the pictures folder and the skin, the
// fade-in and the accelerating fly-in, the next button's three meanings, the finished page drawn
// without the veil, and comics that end at their push (no first picture, "debug/@skip_comics").
#include "support/PixelNear.h"
#include "shell/ComicsScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/ConfigStore.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Statics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;
namespace gui = velko::game::gui;
namespace fenwix = velko::fenwix;

const char* const skin_xml = R"(<menu>
  <comics position="0;0" dimensions="400;300">
    <next position="340;260" dimensions="50;30"/>
    <text position="50;240" dimensions="300;40" color="255;255;255"/>
  </comics>
</menu>
)";

const char* const texts_xml = R"(<menu><comics><story text0="Once" text1="Then"/></comics></menu>
)";

const char* const manifest_xml = R"(<ResourceManifest><Resources id="Init"/></ResourceManifest>
)";

// Fragment 0 goes to the top-left quarter, fragment 1 to the top-right one.
const char* const common_xml = R"(<menu>
  <comics position_y="20">
    <text char_appear_speed="0.1"/>
    <story><fragment0 position="0;0" dimensions="200;150"/><fragment1 position="200;0" dimensions="200;150"/></story>
  </comics>
</menu>
)";

constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kGreen = 0xff00ff00u;

class ComicsScreenTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGame({skin_xml, texts_xml, manifest_xml, common_xml}, [this] {
            WritePicture("data/comics/story/image0.png", 100, 80, kRed);
            WritePicture("data/comics/story/image1.png", 60, 40, kGreen);
        });
        Step();
        Step();
        ASSERT_FALSE(m_system->is_empty());
        m_below = m_system->top();
    }

    void TearDown() override
    {
        velko::app_config().set("debug/@skip_comics", "false");
        velko::app_config().load_values();
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        StopGame();
        CampaignTestBase::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height, std::uint32_t colour)
    {
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = colour;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // The comics of the folder, pushed through the keep list and on top after one step.
    std::shared_ptr<gui::ComicsScreen> Show(const std::string& folder)
    {
        auto comics = gui::create_comics_screen(m_system.get(), folder, "menu/comics/story", [this] { ++m_completed; });
        m_system->session_controller()->push_screen(comics);
        Step();
        return comics;
    }

    void Next(gui::ComicsScreen& comics)
    {
        const auto at = comics.next_button().absolute_position();
        m_system->input().set_position(at.x + 5, at.y + 5);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    std::unique_ptr<Zest::MemoryImage> Draw(gui::ComicsScreen& comics)
    {
        auto target = std::make_unique<Zest::MemoryImage>();
        target->Create(screen_width, screen_height);
        target->Clear();
        Zest::Graphics g(target.get());
        comics.on_screen_control_draw(&g);
        return target;
    }

    // Within one step a channel: colourised and stretched drawing may lose the last one.
    static bool Near(std::uint32_t pixel, std::uint32_t colour)
    {
        return test_support::channels_near(pixel, colour, 1);
    }

    static std::uint32_t Pixel(Zest::MemoryImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }

    int m_completed = 0;
    velko::screens::Screen* m_below = nullptr;
};

TEST_F(ComicsScreenTest, PagesComeFromThePicturesAndTheSkin)
{
    const auto comics = Show("data/comics/story");
    ASSERT_EQ(m_system->top(), comics.get());
    ASSERT_EQ(comics->pages().size(), 2u);
    EXPECT_EQ(comics->pages()[0].target, (fenwix::IntRect{0, 0, 200, 150}));
    EXPECT_EQ(comics->pages()[1].target, (fenwix::IntRect{200, 0, 400, 150}));
    EXPECT_EQ(comics->pages()[0].caption, u"Once");
    EXPECT_EQ(comics->pages()[1].caption, u"Then");
    EXPECT_EQ(comics->state(), gui::ComicsScreen::showing);
    EXPECT_EQ(comics->caption().dimensions(), (velko::math::Dimensions2<int>{300, 40}));
}

// The fragment fades in by 2 a step up to 255 while it shows, centred at position_y, over the veil.
TEST_F(ComicsScreenTest, TheFragmentFadesInCentredOverTheVeil)
{
    const auto comics = Show("data/comics/story");
    const int shown_at = comics->fade();
    Step();
    EXPECT_EQ(comics->fade(), shown_at + 2);
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_EQ(comics->fade(), 255);
    EXPECT_TRUE(comics->caption().is_visible());
    const auto image = Draw(*comics);
    // (400 - 100) / 2 = 150, from y 20; around it the veil over black.
    EXPECT_TRUE(Near(Pixel(*image, 150, 20), kRed));
    EXPECT_TRUE(Near(Pixel(*image, 249, 99), kRed));
    EXPECT_EQ(Pixel(*image, 149, 20) & 0x00ffffffu, 0u);
    EXPECT_EQ(Pixel(*image, 250, 99) & 0x00ffffffu, 0u);
}

// From progress 0 the move reaches 1.0 on the 23rd step of 33 ms; the screen moves at its system's
// step and shows the next page at the step that arrives.
TEST_F(ComicsScreenTest, TheFlyInAcceleratesToItsPlace)
{
    const auto steps_to_arrive = [](float dt) {
        float progress = 0.0f;
        int steps = 0;
        while (progress < 1.0f && steps < 1000) {
            progress = gui::ComicsScreen::advance(progress, dt);
            ++steps;
        }
        return steps;
    };
    EXPECT_EQ(steps_to_arrive(0.033f), 23);

    const auto comics = Show("data/comics/story");
    Next(*comics);
    ASSERT_EQ(comics->state(), gui::ComicsScreen::moving);
    EXPECT_EQ(comics->progress(), 0.0f);
    const int arrival = steps_to_arrive(static_cast<float>(m_system->time_ms()) * 0.001f);
    float before = 0.0f;
    for (int step = 1; step < arrival; ++step) {
        Step();
        ASSERT_EQ(comics->state(), gui::ComicsScreen::moving) << step;
        ASSERT_GT(comics->progress(), before);
        before = comics->progress();
    }
    EXPECT_FALSE(comics->caption().is_visible());
    Step();
    EXPECT_EQ(comics->state(), gui::ComicsScreen::showing);
    EXPECT_EQ(comics->current_page(), 1u);
    EXPECT_EQ(comics->fade(), 0);
    // The first page is placed, under the veil while the second shows.
    const auto image = Draw(*comics);
    const std::uint32_t placed = Pixel(*image, 10, 10);
    EXPECT_EQ(placed & 0x0000ffffu, 0u);
    EXPECT_GT((placed >> 16) & 0xffu, 100u);
    EXPECT_LT((placed >> 16) & 0xffu, 160u);
}

// Pressing next twice skips the fly-in of the current fragment and starts the next one; after the
// last one the page stays whole without the veil until next ends the comics.
TEST_F(ComicsScreenTest, NextSkipsTheFlyInAndEndsTheFinishedPage)
{
    const auto comics = Show("data/comics/story");
    Next(*comics);
    Next(*comics);
    EXPECT_EQ(comics->state(), gui::ComicsScreen::showing);
    EXPECT_EQ(comics->current_page(), 1u);
    EXPECT_EQ(comics->fade(), 0);
    Next(*comics);
    for (int i = 0; i < 100; ++i)
        Step();
    ASSERT_EQ(comics->state(), gui::ComicsScreen::finished);
    EXPECT_FALSE(comics->caption().is_visible());
    EXPECT_EQ(m_system->top(), comics.get());
    EXPECT_EQ(m_completed, 0);
    const auto image = Draw(*comics);
    EXPECT_TRUE(Near(Pixel(*image, 10, 10), kRed));
    EXPECT_TRUE(Near(Pixel(*image, 199, 149), kRed));
    EXPECT_TRUE(Near(Pixel(*image, 390, 140), kGreen));
    EXPECT_EQ(Pixel(*image, 10, 200), 0xff000000u);

    Next(*comics);
    EXPECT_EQ(m_completed, 1);
    EXPECT_TRUE(comics->ended());
    // A second press before the pop takes effect ends nothing again.
    Next(*comics);
    Step();
    EXPECT_EQ(m_completed, 1);
    EXPECT_EQ(m_system->top(), m_below);
}

// Comics without a first picture, and any comics under "debug/@skip_comics", end at their push.
TEST_F(ComicsScreenTest, ComicsWithoutPicturesOrSkippedEndAtTheirPush)
{
    struct Case {
        const char* folder;
        bool skip;
    };
    for (const Case& c : {Case{"data/comics/none", false}, Case{"data/comics/story", true}}) {
        SCOPED_TRACE(c.folder);
        velko::app_config().set("debug/@skip_comics", c.skip ? "true" : "false");
        velko::app_config().load_values();
        m_completed = 0;
        const auto comics = Show(c.folder);
        EXPECT_EQ(m_completed, 1);
        EXPECT_TRUE(comics->ended());
        Step();
        EXPECT_EQ(m_system->top(), m_below);
        Step();
    }
}

}} // namespace
