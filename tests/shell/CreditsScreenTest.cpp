// The credits' slide show on a headless game: the slides found, the fade-in, the switch and its
// wrap, the cross-fade's two alphas, a slide time shorter than the fade, and the screen's ways out.
#include "shell/CreditsScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "shell/SessionController.h"
#include "HeadlessGame.h"
#include "RecordingImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;
namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

// The ok button's rectangle; the click in OkAndEscPopTheScreen lands 5 pixels inside its top-left
// corner.
const char* const skin_xml = R"(<menu><credits><ok position="300;250" dimensions="80;30"/></credits></menu>
)";

// Three slide texts, while the tests write at most two slide pictures, so a slide count of 2 shows
// that the pictures, not the texts, set it.
const char* const texts_xml = R"(<menu><credits><slides><slide0>First</slide0><slide1>Second</slide1><slide2>Third</slide2></slides></credits></menu>
)";

// Provides the font whose id the common skin's slide text names.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init"><Font id="test/credits" path="!sys:DejaVu Sans" size="12"/></Resources>
</ResourceManifest>
)";

// The times are spliced in as raw attributes of the slides element, so a test can leave slide_time
// out altogether.
std::string common_skin(const std::string& times)
{
    return R"(<menu><credits><slides images_dir="data/credits" )" + times +
           R"(><image position="50;20"/><text position="40;200" dimensions="300;60" id="test/credits" color="255;255;0"/></slides></credits></menu>
)";
}

class CreditsTest : public test_support::HeadlessGameTest {
protected:
    // The common skin's slide times, and how many slide pictures exist.
    void Start(const std::string& times, int pictures)
    {
        // Kept in a member so the c_str() pointer handed to StartGame points into a string that
        // outlives this call.
        m_common = common_skin(times);
        StartGame({skin_xml, texts_xml, manifest_xml, m_common.c_str()}, [this, pictures] {
            // The background is 400 wide, so a recorded blit of width 400 is the background and
            // not a slide.
            WritePicture("data/gui/backgrounds/credits-background.png", 400, 300);
            // Slide n is 100 + n wide, so a recorded width tells which slide was drawn: 100 for
            // slide 0, 101 for slide 1.
            for (int n = 0; n < pictures; ++n)
                WritePicture("data/credits/slide" + std::to_string(n) + ".png", 100 + n, 80);
        });
        Step();
        Step();
    }

    void TearDown() override
    {
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        StopGame();
        CampaignTestBase::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height)
    {
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = 0xff806040u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // The blits of one drawing: each picture's width and alpha.
    std::vector<std::pair<int, int>> Drawn(gui::CreditsSlides& slides)
    {
        // A blit without a source image is recorded with width -1.
        RecordingImage target(400, 300);
        Zest::Graphics g(&target);
        slides.draw(&g);
        std::vector<std::pair<int, int>> out;
        for (const auto& call : target.Calls())
            out.emplace_back(call.source != nullptr ? call.source->GetWidth() : -1, call.color.mAlpha);
        return out;
    }

    std::string m_common;
};

TEST_F(CreditsTest, SlidesEndAtTheFirstMissingPicture)
{
    // Only slide0.png and slide1.png exist, so the count stops at 2 even though three texts are
    // defined.
    Start(R"(slide_time="4" alpha_inc_time="1")", 2);
    gui::CreditsSlides slides;
    EXPECT_EQ(slides.slide_count(), 2u);
    EXPECT_EQ(slides.current(), 0u);
    EXPECT_EQ(slides.previous(), gui::CreditsSlides::none);
}

TEST_F(CreditsTest, AlphaRisesToFullAndTheSwitchCrossFadesAndWraps)
{
    Start(R"(slide_time="2" alpha_inc_time="1")", 2);
    gui::CreditsSlides slides;
    // With alpha_inc_time 1, alpha rises 255 per second, so 0.25 s gives 63.75; the recorded blits
    // show it truncated to 63.
    slides.update(0.25f);
    EXPECT_FLOAT_EQ(slides.slide_alpha(), 63.75f);
    // Only slide 0, fading in: its picture, then its text.
    std::vector<std::pair<int, int>> drawn = Drawn(slides);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], (std::pair<int, int>{100, 63}));
    EXPECT_EQ(drawn[1].second, 63);
    // Seven more updates of 0.25 s make 2 s in all: alpha is full, but the slide time is reached
    // and not yet exceeded.
    for (int i = 0; i < 7; ++i)
        slides.update(0.25f);
    EXPECT_FLOAT_EQ(slides.slide_alpha(), 255.0f);
    EXPECT_EQ(slides.current(), 0u);  // 2 s: not beyond the slide time yet

    const std::size_t mark = log_mark();
    // At 2.25 s the slide time is passed, so the show switches: slide 1 becomes current and its
    // alpha restarts at 0.
    slides.update(0.25f);
    EXPECT_EQ(slides.current(), 1u);
    EXPECT_EQ(slides.previous(), 0u);
    EXPECT_EQ(slides.slide_alpha(), 0.0f);
    // After 0.5 s the new slide's alpha is 127.5 and the old one's is 255 - 127.5; both are
    // recorded as 127.
    slides.update(0.5f);
    drawn = Drawn(slides);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0], (std::pair<int, int>{100, 127}));  // the old slide fading out: 255 - 127.5
    EXPECT_EQ(drawn[2], (std::pair<int, int>{101, 127}));  // the new one fading in: 127.5
    // Eight more updates bring the time since the switch to 2.5 s, past the slide time, and with
    // two slides the show wraps to slide 0.
    for (int i = 0; i < 8; ++i)
        slides.update(0.25f);
    EXPECT_EQ(slides.current(), 0u);  // wrapped
    EXPECT_EQ(slides.previous(), 1u);
    // Alpha reached 255 before each switch, so nothing was logged about it from the mark on.
    EXPECT_EQ(expectations(mark).find("m_slide_alpha == 255"), std::string::npos);
}

TEST_F(CreditsTest, ASlideTimeBelowTheFadeTimeLogsEverySwitch)
{
    // A 0.5 s slide time is shorter than the 1 s fade. With updates of 0.2 s a switch comes every
    // third update (0.6 s), when alpha is only 153, below 255.
    Start(R"(slide_time="0.5" alpha_inc_time="1")", 1);
    gui::CreditsSlides slides;
    ASSERT_EQ(slides.slide_count(), 1u);
    const std::size_t mark = log_mark();
    int switches = 0;
    for (int i = 0; i < 12; ++i) {
        const float before = slides.slide_alpha();
        slides.update(0.2f);
        // Alpha restarts at 0 at a switch, so a drop counts one; 12 updates give 4.
        if (slides.slide_alpha() < before)
            ++switches;
    }
    EXPECT_EQ(switches, 4);
    // One slide cross-fades with itself.
    EXPECT_EQ(slides.current(), 0u);
    EXPECT_EQ(slides.previous(), 0u);
    const std::string logged = expectations(mark);
    int found = 0;
    // Searching from at + 1 counts each logged line once.
    for (std::size_t at = logged.find("EXPECT: m_slide_alpha == 255"); at != std::string::npos;
         at = logged.find("EXPECT: m_slide_alpha == 255", at + 1))
        ++found;
    EXPECT_EQ(found, 4) << logged;
}

TEST_F(CreditsTest, WithoutASlideTimeOnlyTheBackgroundAndOk)
{
    // Without slide_time no slides are loaded, even though two pictures exist, so a draw records
    // only the background blit.
    Start(R"(alpha_inc_time="1")", 2);
    std::unique_ptr<gui::CreditsScreen> screen = gui::create_credits_screen(m_system.get());
    EXPECT_EQ(screen->slides().slide_count(), 0u);
    RecordingImage target(400, 300);
    Zest::Graphics g(&target);
    screen->slides().update(1.0f);
    screen->on_screen_control_draw(&g);
    ASSERT_EQ(target.Calls().size(), 1u);
    EXPECT_EQ(target.Calls()[0].source->GetWidth(), 400);
    EXPECT_TRUE(screen->ok().is_visible());
}

TEST_F(CreditsTest, OkAndEscPopTheScreen)
{
    Start(R"(slide_time="4" alpha_inc_time="1")", 2);
    for (const bool by_key : {true, false}) {
        SCOPED_TRACE(by_key);
        // A new screen on each pass. The system is handed a raw pointer, and the unique_ptr keeps
        // ownership after the pop.
        std::unique_ptr<gui::CreditsScreen> screen = gui::create_credits_screen(m_system.get());
        m_system->push_screen(screen.get());
        Step();
        ASSERT_EQ(m_system->top(), screen.get());
        if (by_key) {
            // Key code 27 is Escape.
            fenwix::KeyPressEvent press(&m_system->input(), 27, false);
            m_system->dispatch_event(&press);
        } else {
            const auto at = screen->ok().absolute_position();
            m_system->input().set_position(at.x + 5, at.y + 5);
            fenwix::SelectPressEvent press(&m_system->input());
            m_system->dispatch_event(&press);
            fenwix::SelectReleaseEvent release(&m_system->input());
            m_system->dispatch_event(&release);
        }
        // The step lets the pop take effect before the check.
        Step();
        EXPECT_FALSE(m_system->contains(screen.get()));
    }
}

} } // namespace
