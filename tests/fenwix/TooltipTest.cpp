// Tooltips made from the resources skin: margins from the border and the padding, the nine pieces
// drawn back at the frame image's own size (so each piece shows where it was cut from), flips and
// their mirrors, borders wider than the image, text tooltips' text, font and wrapping, clicks
// passing through them, and the log line of a placed text tooltip. The frame image is a picture
// file declared in a resource manifest; every pixel of it has its own colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GuiWorld.h"
#include "ScreenWorld.h"
#include "base/SkinLanguage.h"
#include "base/StringUtils.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Tooltip.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/text/SysFont.h"
#include "framework/widgets/WidgetManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::math::Dimensions2;
using velko::math::Point2;

constexpr int frame_width = 24;
constexpr int frame_height = 20;

// The frame image's pixel: opaque, red from x, green from y.
std::uint32_t frame_pixel(int x, int y)
{
    return 0xFF000040u | (static_cast<std::uint32_t>(x * 8) << 16) | (static_cast<std::uint32_t>(y * 8) << 8);
}

class SkinnedTooltipTest : public test_support::ScreenWorld {
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(frame_width, frame_height));
        for (int y = 0; y < frame_height; ++y)
            for (int x = 0; x < frame_width; ++x)
                picture.GetBits()[y * frame_width + x] = frame_pixel(x, y);
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("frame.png"), &picture));
    }

    void TearDown() override
    {
        fenwix::destroy_skin();
        velko::fenwix::set_skin_texts_file(nullptr);
        m_resources.reset();
        ScreenWorld::TearDown();
    }

    // The skin file's values, the texts and the resource group "G", loaded: the frame image as
    // "tip" and as "skin/tip0" to "skin/tip4" (the skin's values become properties that outlive the skin, so
    // cases that differ in them take a path each), and what the manifest adds. A previous skin and
    // its resources go.
    void UseFrameSkin(const std::string& values, const std::string& texts = "<texts/>",
                      const std::string& manifest = "")
    {
        fenwix::destroy_skin();
        m_resources = std::make_unique<fenwix::ResourceManager>(m_app.get());
        std::string images = "<Image id=\"tip\" path=\"frame.png\"/>";
        for (int i = 0; i < 5; ++i)
            images += "<Image id=\"skin/tip" + std::to_string(i) + "\" path=\"frame.png\"/>";
        write_file(work_path("res.xml"),
                   "<ResourceManifest><Resources id=\"G\">" + images + manifest + "</Resources></ResourceManifest>");
        write_file(work_path("skin.xml"), values);
        write_file(work_path("texts.xml"), texts);
        fenwix::set_skin_file("skin.xml");
        fenwix::set_skin_texts_file("texts.xml");
        fenwix::set_resources_file("res.xml");
        fenwix::create_skin(m_resources.get());
        fenwix::skin()->load_resources("G");
    }

    static std::string Border(int left, int top, int right, int bottom)
    {
        return "<border left=\"" + std::to_string(left) + "\" top=\"" + std::to_string(top) + "\" right=\"" +
               std::to_string(right) + "\" bottom=\"" + std::to_string(bottom) + "\"/>";
    }

    // The control drawn alone into a cleared image of its size.
    static std::unique_ptr<Zest::MemoryImage> Draw(fenwix::Control& control)
    {
        const Dimensions2<int> size = control.dimensions();
        auto image = Blank(size.width, size.height);
        Zest::Graphics g(image.get());
        control.draw_into(&g, 0, 0);
        return image;
    }

    std::unique_ptr<fenwix::ResourceManager> m_resources;
};

// A control of a fixed size, drawing nothing.
class Box : public fenwix::Control {
public:
    Box(int width, int height) { set_dimensions({width, height}); }
};

TEST_F(SkinnedTooltipTest, MarginsAreTheBordersWhereThePaddingDoesNotSetThem)
{
    const struct {
        const char* padding;
        Point2<int> content_at;
        Dimensions2<int> size;  // around a 10 x 6 content
        int right;
        int bottom;
    } cases[] = {
        {"", {8, 8}, {26, 22}, 8, 8},
        {"<padding left=\"4\"/>", {4, 8}, {22, 22}, 8, 8},
        {"<padding left=\"1\" top=\"2\" right=\"3\" bottom=\"0\"/>", {1, 2}, {14, 8}, 3, 0},
    };
    std::string values;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        values += "<tip" + std::to_string(i) + ">" + Border(8, 8, 8, 8) + cases[i].padding + "</tip" +
                  std::to_string(i) + ">";
    UseFrameSkin("<skin>" + values + "</skin>");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.padding);
        fenwix::Tooltip tooltip("skin/tip" + std::to_string(i));
        auto content = std::make_shared<Box>(10, 6);
        tooltip.set_content(content);
        EXPECT_EQ(content->parent(), &tooltip);
        EXPECT_EQ(content->position(), c.content_at);
        EXPECT_EQ(tooltip.dimensions(), c.size);
        EXPECT_EQ(tooltip.margin_right(), c.right);
        EXPECT_EQ(tooltip.margin_bottom(), c.bottom);
    }
}

TEST_F(SkinnedTooltipTest, FlipsMirrorTheFrameAndSwapMarginsAndBordersAndTwoFlipsRestoreIt)
{
    // Every border and margin differs, so a side swapped wrongly shows.
    UseFrameSkin("<tip>" + Border(6, 3, 2, 5) + "<padding left=\"1\" top=\"2\"/></tip>");
    enum Flip { horizontal, vertical };
    const struct {
        std::vector<Flip> flips;
        bool mirrored_x;
        bool mirrored_y;
        Point2<int> content_at;
        int right;
        int bottom;
    } cases[] = {
        {{}, false, false, {1, 2}, 2, 5},
        {{horizontal}, true, false, {2, 2}, 1, 5},
        {{vertical}, false, true, {1, 5}, 2, 2},
        {{horizontal, horizontal}, false, false, {1, 2}, 2, 5},
        {{horizontal, vertical}, true, true, {2, 5}, 1, 2},
        {{vertical, horizontal}, true, true, {2, 5}, 1, 2},
        {{horizontal, vertical, vertical, horizontal}, false, false, {1, 2}, 2, 5},
    };
    std::unique_ptr<Zest::MemoryImage> unflipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flips.size() << " flips, mirrored " << c.mirrored_x << c.mirrored_y);
        fenwix::Tooltip tooltip("tip");
        auto content = std::make_shared<Box>(4, 4);
        tooltip.set_content(content);
        for (const Flip flip : c.flips) {
            if (flip == horizontal)
                tooltip.flip_horizontal();
            else
                tooltip.flip_vertical();
        }
        EXPECT_EQ(tooltip.points_left(), c.mirrored_x);
        EXPECT_EQ(tooltip.points_up(), c.mirrored_y);
        EXPECT_EQ(tooltip.margin_right(), c.right);
        EXPECT_EQ(tooltip.margin_bottom(), c.bottom);
        EXPECT_EQ(content->position(), c.content_at);

        // At the image's own size every piece is drawn back where it was cut from.
        content->hide();
        tooltip.set_dimensions({frame_width, frame_height});
        auto drawn = Draw(tooltip);
        int wrong = 0;
        for (int y = 0; y < frame_height; ++y) {
            for (int x = 0; x < frame_width; ++x) {
                const int from_x = c.mirrored_x ? frame_width - 1 - x : x;
                const int from_y = c.mirrored_y ? frame_height - 1 - y : y;
                if (!test_support::Shows(Pixel(*drawn, x, y), frame_pixel(from_x, from_y)) && wrong++ < 5)
                    ADD_FAILURE() << "at (" << x << ", " << y << "): "
                                  << test_support::Shows(Pixel(*drawn, x, y), frame_pixel(from_x, from_y)).message();
            }
        }
        EXPECT_EQ(wrong, 0);
        // Flipped back, the pieces are the first ones exactly.
        if (c.flips.empty()) {
            unflipped = std::move(drawn);
        } else if (!c.mirrored_x && !c.mirrored_y) {
            ASSERT_NE(unflipped, nullptr);
            EXPECT_TRUE(std::equal(drawn->GetBits(), drawn->GetBits() + drawn->PixelCount(), unflipped->GetBits()));
        }
    }
}

TEST_F(SkinnedTooltipTest, BordersWiderThanTheImageGiveEmptyPiecesInsteadOfFailing)
{
    const struct {
        int left, top, right, bottom;
    } cases[] = {
        {30, 8, 8, 8},   // the left side alone is wider than the image
        {8, 8, 20, 8},   // left and right overlap: no top or bottom edge, no centre
        {40, 40, 40, 40},
        {-5, 2, 2, 2},   // a negative border reads nothing before the image
    };
    std::string values;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        values += "<tip" + std::to_string(i) + ">" + Border(cases[i].left, cases[i].top, cases[i].right, cases[i].bottom) +
                  "</tip" + std::to_string(i) + ">";
    UseFrameSkin("<skin>" + values + "</skin>");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(::testing::Message() << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom);
        std::unique_ptr<fenwix::Tooltip> tooltip;
        ASSERT_NO_THROW(tooltip = std::make_unique<fenwix::Tooltip>("skin/tip" + std::to_string(i)));
        ASSERT_NO_THROW(tooltip->flip_horizontal());
        ASSERT_NO_THROW(tooltip->flip_vertical());
        tooltip->set_dimensions({50, 40});
        auto drawn = Draw(*tooltip);
        EXPECT_EQ(drawn->mBits[drawn->PixelCount()], Zest::kMemoryImageGuardWord);
    }

    // Left and right overlap: where no piece reaches, nothing is drawn.
    fenwix::Tooltip tooltip("skin/tip1");
    tooltip.set_dimensions({40, 30});
    auto drawn = Draw(tooltip);
    EXPECT_TRUE(test_support::Shows(Pixel(*drawn, 0, 0), frame_pixel(0, 0)));
    EXPECT_TRUE(test_support::Shows(Pixel(*drawn, 39, 0), frame_pixel(frame_width - 1, 0)));
    EXPECT_EQ(Pixel(*drawn, 15, 15), 0u);
}

TEST_F(SkinnedTooltipTest, AMissingFrameImageRaisesNamingIt)
{
    UseFrameSkin("<none>" + Border(2, 2, 2, 2) + "</none>");
    try {
        fenwix::Tooltip tooltip("none");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Image resource not found: none");
    }
}

TEST_F(SkinnedTooltipTest, ATextTooltipShowsTheSkinTextATranslationOrTheTextItself)
{
    UseFrameSkin("<tip>" + Border(2, 2, 2, 2) + "</tip>",
                 "<tip><text>From the skin</text><hello>Translated</hello></tip>");
    const struct {
        std::u16string given;
        std::u16string shown;
    } cases[] = {
        {u"", u"From the skin"},
        {u"tip/hello", u"Translated"},
        {u"Just this", u"Just this"},
    };
    for (const auto& c : cases) {
        fenwix::TextTooltip tooltip("tip", c.given);
        EXPECT_EQ(tooltip.text(), c.shown) << velko::narrow_string(c.given);
    }
}

TEST_F(SkinnedTooltipTest, TheTextWrapsAtAThirdOfTheApplicationsWidth)
{
    UseFrameSkin("<tip>" + Border(3, 3, 3, 3) + "</tip>");
    m_app->mWidth = 800;
    std::u16string words;
    for (int i = 0; i < 40; ++i)
        words += u"word ";
    fenwix::TextTooltip tooltip("tip", words);
    Zest::SysFont font("SansSerif", 14);
    ASSERT_GT(font.GetStringWidth(u"word"), 0) << "no sans face installed";

    const Dimensions2<int> size = tooltip.dimensions();
    const int text_width = size.width - 6;
    EXPECT_LE(text_width, 266);
    // Lines are filled: no line would have room for one more word.
    EXPECT_GT(text_width, 266 - font.GetStringWidth(u"word "));
    EXPECT_GT(size.height - 6, 2 * font.GetHeight());
}

TEST_F(SkinnedTooltipTest, ATextTooltipUsesTheSkinFontAndFallsBackToTheSansFace)
{
    Zest::SysFont fallback("SansSerif", 14);
    Zest::SysFont large("SansSerif", 30);
    ASSERT_GT(fallback.GetStringWidth(u"Hello"), 0) << "no sans face installed";
    ASSERT_NE(large.GetStringWidth(u"Hello"), fallback.GetStringWidth(u"Hello"));

    const struct {
        const char* manifest;
        Zest::Font* measure;
    } cases[] = {
        {"", &fallback},
        {"<Font id=\"tip/font\" path=\"!sys:SansSerif\" size=\"30\"/>", &large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        UseFrameSkin("<tip>" + Border(2, 2, 2, 2) + "</tip>", "<texts/>", c.manifest);
        fenwix::TextTooltip tooltip("tip", u"Hello");
        EXPECT_EQ(tooltip.dimensions().width, 4 + c.measure->GetStringWidth(u"Hello"));
    }
}

TEST_F(SkinnedTooltipTest, AClickOnATextTooltipReachesTheControlsBehindIt)
{
    UseFrameSkin("<tip>" + Border(2, 2, 2, 2) + "</tip>");
    test_support::ProbeControl behind(0, 0, screen_width, screen_height);
    behind.accept = [](velko::events::Event*) { return true; };
    behind.handle = [](velko::events::Event*) { return true; };
    m_app->mWidgetManager->AddWidget(behind.widget());
    auto tooltip = std::make_shared<fenwix::TextTooltip>("tip", u"Hello");
    m_system->show_tooltip(tooltip, 50, 50);
    ASSERT_EQ(m_app->mWidgetManager->mPopupWidget, tooltip->widget());

    fenwix::SelectPressEvent select(&m_system->input());
    fenwix::KeyPressEvent key(&m_system->input(), 'A', false);
    EXPECT_TRUE(tooltip->accept_event(&select).is_set());
    EXPECT_FALSE(tooltip->handle_event(&select).is_set());
    EXPECT_FALSE(tooltip->accept_event(&key).is_set());
    m_system->dispatch_event(&select);
    EXPECT_EQ(select.handled_by(), &behind);

    m_app->mWidgetManager->RemovePopupWidget();
    m_app->mWidgetManager->RemoveWidget(behind.widget());
}

TEST_F(SkinnedTooltipTest, PlacingATextTooltipLogsItsTextAndTheHotSpot)
{
    UseFrameSkin("<tip>" + Border(2, 2, 2, 2) + "</tip>");
    auto text = std::make_shared<fenwix::TextTooltip>("tip", u"Open the map");
    m_system->show_tooltip(text, 30, 60);
    EXPECT_NE(log_text().find("Place Open the map , x = 30, y = 60"), std::string::npos) << log_text();

    // A tooltip without text places silently.
    auto plain = std::make_shared<fenwix::Tooltip>("tip");
    m_system->show_tooltip(plain, 40, 70);
    EXPECT_EQ(log_text().find("x = 40"), std::string::npos);
    m_app->mWidgetManager->RemovePopupWidget();
}

} } // namespace
