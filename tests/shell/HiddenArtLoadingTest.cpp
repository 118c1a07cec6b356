// The loading picture on a scripted performance counter (one tick a millisecond), drawn into a
// memory image: the percentage follows the slower of time and progress, the elements appear as
// their times say, and a left-to-right wipe moves the split between the two text fonts.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FixedWidthFont.h"
#include "base/PropertyManager.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/ScreenWorld.h"
#include "framework/app/PerfTimer.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "shell/HiddenArtLoading.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::game::gui::HiddenArtLoading;
using Zest::test::FixedWidthFont;

constexpr std::uint32_t black = 0xFF000000u;

// A recording font that also paints each run as a block of its colour (within the clip), so that
// a text rendered into a picture leaves pixels behind.
class PaintingFont : public FixedWidthFont {
public:
    void DrawString(Zest::Graphics* g, int x, int y, const std::u16string& text, const Zest::Color& color,
                    const Zest::Rect& clip) override
    {
        FixedWidthFont::DrawString(g, x, y, text, color, clip);
        Zest::Graphics copy(*g);
        copy.ClipRect(clip);
        copy.SetColor(color);
        copy.FillRect(x, y - mAscent, GetStringWidth(text), mHeight);
    }
    Zest::Font* Clone() override { return new PaintingFont(*this); }
};

class HiddenArtLoadingTest : public test_support::ScreenWorld {
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        m_previous_counter = Zest::SetPerformanceCounter({[this] { return m_ticks; }, 1000});
    }
    void TearDown() override
    {
        m_resources.reset();
        fenwix::set_property_manager(&m_common_properties);
        fenwix::set_user_property_manager(&m_user_properties);
        m_case_properties.reset();
        m_case_user_properties.reset();
        Zest::SetPerformanceCounter(m_previous_counter);
        fenwix::set_skin_texts_file(nullptr);
        ScreenWorld::TearDown();
    }

    // The skin "menu/HiddenArtLoading" with the minimum time, the text place (100, 50) and x_max 180,
    // and the element nodes given; the two text fonts are recording doubles. Each call starts from
    // fresh property managers: values once read stay registered there and would hide a new skin's.
    void MakeSkin(float min_time, const std::string& elements, const std::string& element_texts = "")
    {
        m_case_properties = std::make_unique<fenwix::FenwixPropertyManager>();
        m_case_user_properties = std::make_unique<fenwix::FenwixPropertyManager>();
        fenwix::set_property_manager(m_case_properties.get());
        fenwix::set_user_property_manager(m_case_user_properties.get());
        write_file(work_path("skin.xml"),
                   "<menu><HiddenArtLoading loading_time_min=\"" + std::to_string(min_time) + "\">" +
                       "<loading_progress_text position=\"100;50\" x_max=\"180\"/>" + elements +
                       "</HiddenArtLoading></menu>");
        write_file(work_path("texts.xml"),
                   std::string("<menu><loading>Loading</loading><loading_value>%value%%</loading_value>") +
                       "<HiddenArtLoading>" + element_texts + "</HiddenArtLoading></menu>");
        fenwix::set_skin_file("skin.xml");
        fenwix::set_skin_texts_file("texts.xml");
        fenwix::set_resources_file("");
        m_resources = std::make_unique<fenwix::ResourceManager>(m_app.get());
        AddFont("menu/loading/font", m_first_font);
        AddFont("menu/loading_progress/font", m_second_font);
        m_element_font = new PaintingFont();
        AddFont("menu/element_font", m_element_font);
        fenwix::create_skin(m_resources.get());
    }

    void AddFont(const std::string& id, FixedWidthFont*& font)
    {
        font = new FixedWidthFont();
        AddFont(id, static_cast<Zest::Font*>(font));
    }
    void AddFont(const std::string& id, Zest::Font* font)
    {
        auto* record = new Zest::ResourceManager::FontRes();
        record->mId = id;
        record->mFont = font;
        m_resources->mFontMap[id] = record;
    }

    // One draw at the time, in milliseconds after the picture's creation.
    std::unique_ptr<Zest::MemoryImage> DrawAt(HiddenArtLoading& picture, std::int64_t ms)
    {
        m_ticks = m_created + ms;
        m_first_font->mDrawn.clear();
        m_second_font->mDrawn.clear();
        auto target = Blank(screen_width, screen_height);
        Zest::Graphics g(target.get());
        picture.draw(&g);
        return target;
    }

    // The width of the clip the font's texts were drawn with (both lines share it); 0 when the font
    // drew nothing.
    static int ClipWidth(const FixedWidthFont& font)
    {
        if (font.mDrawn.empty())
            return 0;
        EXPECT_EQ(font.mDrawn.size(), 2u);
        EXPECT_EQ(font.mDrawn.front().clip.mWidth, font.mDrawn.back().clip.mWidth);
        return font.mDrawn.front().clip.mWidth < 0 ? 0 : font.mDrawn.front().clip.mWidth;
    }

    std::int64_t m_ticks = 1'000'000;
    std::int64_t m_created = 1'000'000;
    Zest::PerformanceCounter m_previous_counter;
    std::unique_ptr<fenwix::FenwixPropertyManager> m_case_properties;
    std::unique_ptr<fenwix::FenwixPropertyManager> m_case_user_properties;
    std::unique_ptr<fenwix::ResourceManager> m_resources;
    FixedWidthFont* m_first_font = nullptr;
    FixedWidthFont* m_second_font = nullptr;
    PaintingFont* m_element_font = nullptr;
};

// ---- Minimum time and percentage --------------------------------------------------------------

TEST_F(HiddenArtLoadingTest, ThePercentageIsTheSlowerOfTimeAndProgress)
{
    struct Case {
        float min_time;
        std::int64_t ms;
        float progress;
        const char16_t* shown;
        bool passed;
    };
    const Case cases[] = {
        {10.0f, 5000, 1.0f, u"50%", false},   // half the minimum time, all loaded
        {10.0f, 12000, 0.3f, u"30%", true},   // after the minimum time
        {10.0f, 10000, 1.0f, u"100%", true},  // exactly at the minimum time
        {0.0f, 0, 0.4f, u"40%", true},        // no minimum: passed at once, no 0 / 0
        {-1.0f, 0, 1.0f, u"100%", true},
        {10.0f, 5000, -2.0f, u"0%", false},   // a progress out of range is held to 0..100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "min " << c.min_time << " at " << c.ms << " ms, progress " << c.progress);
        MakeSkin(c.min_time, "");
        m_ticks = m_created;
        HiddenArtLoading picture("menu/HiddenArtLoading");
        m_ticks = m_created + c.ms;
        picture.set_progress(c.progress);
        EXPECT_EQ(picture.min_time_passed(), c.passed);
        EXPECT_EQ(picture.percentage_text(), c.shown);
        DrawAt(picture, c.ms);
        // The percentage's right edge is x_max in the first font.
        ASSERT_EQ(m_first_font->mDrawn.size(), 2u);
        EXPECT_EQ(m_first_font->mDrawn[0].text, u"Loading");
        EXPECT_EQ(m_first_font->mDrawn[1].text, c.shown);
        EXPECT_EQ(m_first_font->mDrawn[1].x + m_first_font->GetStringWidth(c.shown), 180);
        EXPECT_EQ(m_first_font->mDrawn[1].y, 50);
    }
}

TEST_F(HiddenArtLoadingTest, TheMinimumTimeOnceReachedStaysPassedAndTheSecondFontTakesOver)
{
    MakeSkin(2.0f, "");
    HiddenArtLoading picture("menu/HiddenArtLoading");
    m_ticks = m_created + 1999;
    picture.set_progress(1.0f);
    EXPECT_FALSE(picture.min_time_passed());
    auto before = DrawAt(picture, 1999);
    EXPECT_EQ(ClipWidth(*m_first_font), screen_width) << "the first font before the minimum time";
    EXPECT_EQ(ClipWidth(*m_second_font), 0);
    // A black screen with the two lines only: no element in the skin.
    EXPECT_TRUE(test_support::Shows(Pixel(*before, 10, 10), black));

    m_ticks = m_created + 2000;
    picture.set_progress(1.0f);
    EXPECT_TRUE(picture.min_time_passed());
    DrawAt(picture, 2000);
    EXPECT_EQ(ClipWidth(*m_first_font), 0);
    EXPECT_EQ(ClipWidth(*m_second_font), screen_width) << "the second font after it";

    // A longer minimum set afterwards does not take the flag back.
    picture.set_min_time(100.0f);
    m_ticks = m_created + 2500;
    picture.set_progress(1.0f);
    EXPECT_TRUE(picture.min_time_passed());
}

// ---- Elements ---------------------------------------------------------------------------------

TEST_F(HiddenArtLoadingTest, AnElementFadesInByAlphaThenPlays)
{
    // Element 0 plays from the start; element 1 is the one that fades in.
    WritePicture("data/Gui/Screens/Loading/animation0.png", 4, 4, test_support::blue);
    WritePicture("data/Gui/Screens/Loading/animation1.png", 10, 10, test_support::red);
    MakeSkin(10.0f, "<animation0 position=\"150;80\" level=\"0\" start_time=\"0\" play_time=\"100\"/>"
                    "<animation1 position=\"20;20\" level=\"1\" start_time=\"2\" appear_time=\"1\" play_time=\"1\""
                    " appear_type=\"by_alpha\" hide_at_end=\"false\"/>");
    HiddenArtLoading picture("menu/HiddenArtLoading");
    ASSERT_EQ(picture.elements().size(), 2u);
    EXPECT_EQ(picture.elements()[1].appear_type, HiddenArtLoading::AppearType::by_alpha);

    struct Case {
        std::int64_t ms;
        std::uint32_t shown;
    };
    const Case cases[] = {
        {0, black},
        {1999, black},        // before its start
        {2500, 0xFF7F0000u},  // half way: alpha 127 over black
        {3100, test_support::red},  // playing
        {4500, test_support::red},  // after the end, kept
    };
    for (const Case& c : cases) {
        auto image = DrawAt(picture, c.ms);
        EXPECT_TRUE(test_support::Shows(Pixel(*image, 25, 25), c.shown)) << c.ms << " ms";
        EXPECT_TRUE(test_support::Shows(Pixel(*image, 151, 81), test_support::blue)) << c.ms << " ms";
    }
    EXPECT_TRUE(picture.elements()[1].active);
}

TEST_F(HiddenArtLoadingTest, ATextElementShowsItsTextInItsFontAndColour)
{
    // "AB" in the element font (10 a character) at (20, 30): rendered with the line's margin of 10.
    // Green within the blending's rounding.
    const auto green = [](std::uint32_t pixel) {
        return (pixel >> 24) == 0xFF && ((pixel >> 8) & 0xFF) > 0xF0 && ((pixel >> 16) & 0xFF) < 0x10 &&
               (pixel & 0xFF) < 0x10;
    };
    MakeSkin(10.0f,
             "<animation0 position=\"20;30\" level=\"0\" start_time=\"0\" play_time=\"1\" hide_at_end=\"false\""
             " color=\"0;255;0\"><font id=\"menu/element_font\"/></animation0>",
             "<animation0>AB</animation0>");
    HiddenArtLoading picture("menu/HiddenArtLoading");
    ASSERT_EQ(picture.elements().size(), 1u);
    EXPECT_EQ(m_element_font->DrawnTexts(), std::vector<std::u16string>{u"AB"});
    for (const std::int64_t ms : {500, 1500}) {  // playing, then kept after its end
        auto image = DrawAt(picture, ms);
        EXPECT_TRUE(green(Pixel(*image, 20 + 10 + 2, 30 + 8))) << std::hex << Pixel(*image, 32, 38) << " at " << std::dec << ms << " ms";
        EXPECT_TRUE(test_support::Shows(Pixel(*image, 18, 30 + 8), black)) << ms << " ms";
    }
}

TEST_F(HiddenArtLoadingTest, ALeftToRightWipeMovesTheSplitBetweenTheFonts)
{
    // Text place x 100, x_max 180; the picture 80 wide at x 60: the wipe runs from 60 to 180.
    struct Case {
        float start;
        std::int64_t ms;
        int split;      // the second font's clip width
        int last_red;   // the rightmost column of the picture shown
    };
    const Case cases[] = {
        {0.0f, 5000, 120, 119},    // half of the minimum time: 60 + 0.5 x 120
        {0.0f, 100, 61, 60},
        {10.0f, 11000, 180, 139},  // starting at the minimum time: whole at once
        {12.0f, 13000, 180, 139},  // starting after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " at " << c.ms << " ms");
        WritePicture("data/Gui/Screens/Loading/animation0.png", 80, 10, test_support::red);
        MakeSkin(10.0f, "<animation0 position=\"60;20\" level=\"0\" start_time=\"" + std::to_string(c.start) +
                            "\" appear_time=\"20\" play_time=\"1\" appear_type=\"left_to_right\"/>");
        m_ticks = m_created;
        HiddenArtLoading picture("menu/HiddenArtLoading");
        auto image = DrawAt(picture, c.ms);
        EXPECT_EQ(ClipWidth(*m_second_font), c.split);
        EXPECT_TRUE(test_support::Shows(Pixel(*image, c.last_red, 25), test_support::red));
        EXPECT_TRUE(test_support::Shows(Pixel(*image, c.last_red + 1, 25), black));
    }
}

} } // namespace
