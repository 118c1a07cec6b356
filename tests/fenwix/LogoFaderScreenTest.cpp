// The logo fader screen on the screen system: the fade-in, hold and fade-out of each queued logo
// counted in drawn steps, time standing still between draws, a key or a click skipping the queue,
// the completion callback, and a logo larger than the screen. Each frame is one step of the screen
// system followed by a draw of the widget manager into a memory image whose pixels are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "ScreenWorld.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/LogoFaderScreen.h"
#include "framework/display/MemoryImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;

constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t opaque_black = 0xFF000000u;

class LogoFaderScreenTest : public test_support::ScreenWorld {
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        screen = std::make_unique<fenwix::LogoFaderScreen>(m_system.get());
        screen->set_on_finished([this] { ++finished; });
    }

    void TearDown() override
    {
        screen.reset();
        ScreenWorld::TearDown();
    }

    static std::shared_ptr<Zest::MemoryImage> Logo(int width, int height, std::uint32_t argb)
    {
        auto image = std::make_shared<Zest::MemoryImage>();
        image->Create(width, height);
        std::fill_n(image->GetBits(), image->PixelCount(), argb);
        image->BitsChanged();
        return image;
    }

    // One step, then a draw; the pixel at (5, 5) of the drawing.
    std::uint32_t Frame()
    {
        m_system->calculate();
        return Pixel(*DrawScreen(), 5, 5);
    }

    static int Red(std::uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFFu); }

    std::unique_ptr<fenwix::LogoFaderScreen> screen;
    int finished = 0;
};

TEST_F(LogoFaderScreenTest, EachLogoTakes189DrawnStepsFadingInHoldingAndFadingOut)
{
    screen->add_image_logo(Logo(20, 20, white));
    screen->add_image_logo(Logo(20, 20, test_support::blue));
    m_system->push_screen(screen.get());

    // 2.0 / 0.032 is 62.5: each phase ends on its 63rd drawn step.
    std::vector<std::uint32_t> frames;
    for (int i = 0; i < 378; ++i) {
        frames.push_back(Frame());
        if (i < 377) {
            ASSERT_EQ(finished, 0) << "frame " << i + 1;
        }
    }
    EXPECT_EQ(finished, 1);

    // First logo, white over black: the red channel is the alpha it was drawn with.
    EXPECT_GT(Red(frames[0]), 0);
    EXPECT_LT(Red(frames[0]), 10);
    for (int i = 1; i < 63; ++i)
        EXPECT_GT(Red(frames[i]), Red(frames[i - 1])) << "fading in, frame " << i + 1;
    for (int i = 62; i < 126; ++i)
        EXPECT_TRUE(test_support::Shows(frames[i], white)) << "full, frame " << i + 1;
    for (int i = 126; i < 188; ++i)
        EXPECT_LT(Red(frames[i]), Red(frames[i - 1])) << "fading out, frame " << i + 1;
    EXPECT_GT(Red(frames[187]), 0);
    // The fade-out's last step draws nothing over the black.
    EXPECT_EQ(frames[188], opaque_black);

    // The second logo starts fading in on the next step.
    EXPECT_NE(frames[189], opaque_black);
    EXPECT_EQ(Red(frames[189]), 0);
    EXPECT_TRUE(test_support::Shows(frames[189 + 62], test_support::blue));
    EXPECT_TRUE(test_support::Shows(frames[189 + 125], test_support::blue));
    EXPECT_EQ(frames[377], opaque_black);

    // With the queue empty the callback runs on every step.
    m_system->calculate();
    m_system->calculate();
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(Frame(), opaque_black);
}

TEST_F(LogoFaderScreenTest, StepsWithoutADrawDoNotAdvance)
{
    screen->add_image_logo(Logo(20, 20, white));
    m_system->push_screen(screen.get());
    const std::uint32_t first = Frame();
    const std::uint32_t second = Frame();
    ASSERT_GT(Red(second), Red(first));

    auto fresh = std::make_unique<fenwix::LogoFaderScreen>(m_system.get());
    fresh->add_image_logo(Logo(20, 20, white));
    m_system->pop_screen();
    m_system->push_screen(fresh.get());
    EXPECT_EQ(Frame(), first);
    for (int i = 0; i < 10; ++i)
        m_system->calculate();
    EXPECT_EQ(Frame(), second);
    m_system->pop_screen();
    m_system->calculate();
}

TEST_F(LogoFaderScreenTest, AKeyOrAClickDuringTheFirstHoldEndsTheSequence)
{
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "key press" : "select press");
        finished = 0;
        screen = std::make_unique<fenwix::LogoFaderScreen>(m_system.get());
        screen->set_on_finished([this] { ++finished; });
        for (int i = 0; i < 3; ++i)
            screen->add_image_logo(Logo(20, 20, white));
        m_system->push_screen(screen.get());
        for (int i = 0; i < 80; ++i)
            Frame();
        ASSERT_TRUE(test_support::Shows(Frame(), white));
        ASSERT_EQ(finished, 0);

        fenwix::KeyPressEvent press(&m_system->input(), 'A', false);
        fenwix::SelectPressEvent select(&m_system->input());
        velko::events::Event* event = key ? static_cast<velko::events::Event*>(&press) : &select;
        m_system->dispatch_event(event);
        EXPECT_EQ(finished, 1);
        // The skip does not count as handling: the screen's root takes the event.
        EXPECT_EQ(event->handled_by(), screen->control());

        // No logo is drawn again; the callback runs on each following step.
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(Frame(), opaque_black) << "frame " << i;
        EXPECT_EQ(finished, 201);

        // A key release passes by.
        fenwix::KeyReleaseEvent release(&m_system->input(), 'A');
        m_system->dispatch_event(&release);
        EXPECT_EQ(finished, 201);
        m_system->pop_screen();
        m_system->calculate();
    }
}

TEST_F(LogoFaderScreenTest, AStepLongerThanTheFadeEndsEachPhaseAfterOneDrawnStep)
{
    screen->add_image_logo(Logo(20, 20, white));
    screen->set_time_step(3.0f);
    m_system->push_screen(screen.get());
    // Fade-in beyond 1 is drawn full; the hold; the fade-out below 0 draws nothing.
    EXPECT_TRUE(test_support::Shows(Frame(), white));
    EXPECT_TRUE(test_support::Shows(Frame(), white));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(Frame(), opaque_black);
    EXPECT_EQ(finished, 1);
}

TEST_F(LogoFaderScreenTest, AnEmptyQueueCallsTheCallbackOnEveryStep)
{
    m_system->push_screen(screen.get());
    m_system->calculate();
    EXPECT_EQ(finished, 1);
    m_system->calculate();
    m_system->calculate();
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(Pixel(*DrawScreen(), 0, 0), opaque_black);
}

TEST_F(LogoFaderScreenTest, ALogoLargerThanTheScreenStaysInsideTheScreenImage)
{
    screen->add_image_logo(Logo(screen_width + 100, screen_height + 100, white));
    screen->set_time_step(3.0f);
    m_system->push_screen(screen.get());
    m_system->calculate();
    auto image = DrawScreen();
    EXPECT_TRUE(test_support::Shows(Pixel(*image, screen_width - 1, screen_height - 1), white));
    EXPECT_EQ(image->mBits[image->PixelCount()], Zest::kMemoryImageGuardWord);
}

} } // namespace
