// The fonts and pictures the demo generator drew at build time load through the game's own readers:
// 8-bit texts with the code page's letters draw through the demo's fonts, and every picture form
// decodes as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/text/FontData.h"
#include "framework/text/ImageFont.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::ImageFont;
using Zest::MemoryImage;
using Zest::Rect;
using Pixels = std::vector<std::uint32_t>;

std::string DemoFile(const std::string& relative)
{
    return (std::filesystem::path(SEEKSCAPE_DEMO_DIR) / "data" / relative).string();
}

// The 8-bit form of Russian text: letters at their Windows-1251 bytes, ASCII as it is.
std::string Cp1251(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        if (c < 0x80)
            bytes += char(c);
        else if (c == u'\u0401')
            bytes += '\xA8';
        else if (c == u'\u0451')
            bytes += '\xB8';
        else if (c >= u'\u0410' && c <= u'\u044F')
            bytes += char(0xC0 + (c - 0x0410));
        else
            ADD_FAILURE() << "no 8-bit form for U+" << std::hex << unsigned(c);
    }
    return bytes;
}

// Every byte a wide code of its own value, as 8-bit XML texts arrive.
std::u16string Widened(const std::string& bytes)
{
    std::u16string wide;
    for (char c : bytes)
        wide += char16_t(static_cast<unsigned char>(c));
    return wide;
}

// The code page's letters: Ё, ё and А to я.
std::vector<unsigned char> CodePageLetters()
{
    std::vector<unsigned char> letters{0xA8, 0xB8};
    for (int b = 0xC0; b <= 0xFF; ++b)
        letters.push_back(static_cast<unsigned char>(b));
    return letters;
}

class DemoApp : public Zest::ZestAppBase {
public:
    using ZestAppBase::ShowFatalError;
    void ShowFatalError(const std::string& text) override { mErrors.push_back(text); }
    std::vector<std::string> mErrors;
};

constexpr std::uint32_t kGrey = 0xFF808080u;

// An opaque grey canvas, drawn on and read back.
class Canvas {
public:
    Canvas(Zest::ZestAppBase* app, int width, int height) : mImage(app), mWidth(width), mHeight(height)
    {
        const Pixels grey(std::size_t(width) * std::size_t(height), kGrey);
        mImage.SetBits(grey.data(), width, height);
    }

    Pixels Draw(const std::function<void(Zest::Graphics&)>& draw)
    {
        Zest::Graphics g(&mImage);
        draw(g);
        const std::uint32_t* bits = mImage.GetBits();
        return Pixels(bits, bits + mImage.PixelCount());
    }

    // The smallest rectangle holding every pixel that is not the canvas grey (empty when none).
    Rect Touched(const Pixels& pixels) const
    {
        int left = mWidth, top = mHeight, right = -1, bottom = -1;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                if (pixels[std::size_t(y) * std::size_t(mWidth) + std::size_t(x)] != kGrey) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? Rect() : Rect(left, top, right - left + 1, bottom - top + 1);
    }

private:
    MemoryImage mImage;
    int mWidth;
    int mHeight;
};

class DemoFontTest : public test_support::TempFolderTest {
protected:
    std::unique_ptr<ImageFont> LoadDescription(const std::string& name)
    {
        auto font = std::make_unique<ImageFont>(&mApp, DemoFile("fonts/" + name));
        EXPECT_TRUE(font->mFontData->mInitialized) << (mApp.mErrors.empty() ? "" : mApp.mErrors.front());
        return font;
    }

    DemoApp mApp;
};

const std::u16string kPangram = u"\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 "
                                u"\u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445 "
                                u"\u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 "
                                u"\u0431\u0443\u043b\u043e\u043a, \u0434\u0430 \u0432\u044b\u043f\u0435\u0439 "
                                u"\u0447\u0430\u044e. \u0401\u0416!";

TEST_F(DemoFontTest, DescriptionFontsHaveAFaceAndAShadowAndEveryLetterAtItsByte)
{
    for (const char* name : {"main_16.txt", "title_26.txt"}) {
        SCOPED_TRACE(name);
        auto font = LoadDescription(name);
        EXPECT_TRUE(mApp.mErrors.empty());
        ASSERT_EQ(font->mActiveLayers.size(), 2u);
        EXPECT_GT(font->GetAscent(), 0);
        EXPECT_GT(font->GetHeight(), font->GetAscent());

        // Each letter has an advance and a glyph of its own in the face layer.
        const Zest::ActiveFontLayer& face = font->mActiveLayers.front();
        std::set<std::vector<int>> rects;
        for (unsigned char letter : CodePageLetters()) {
            SCOPED_TRACE(int(letter));
            EXPECT_GT(font->GetCharWidthNarrow(char(letter)), 0);
            const Rect* rect = face.FindRect(char16_t(letter));
            ASSERT_NE(rect, nullptr);
            EXPECT_GT(rect->mWidth, 0);
            EXPECT_GT(rect->mHeight, 0);
            rects.insert({rect->mX, rect->mY, rect->mWidth, rect->mHeight});
        }
        EXPECT_EQ(rects.size(), CodePageLetters().size());

        // The tag "flat" leaves the shadow out.
        EXPECT_TRUE(font->AddTag("flat"));
        font->EnsureActiveLayers();
        EXPECT_EQ(font->mActiveLayers.size(), 1u);
    }
}

TEST_F(DemoFontTest, CyrillicEightBitTextDrawsFaceOverShadowInItsMeasuredBox)
{
    auto font = LoadDescription("main_16.txt");
    const std::string text = Cp1251(kPangram);
    const int width = font->GetStringWidthNarrow(text);
    ASSERT_GT(width, 0);
    EXPECT_EQ(width, font->GetStringWidth(Widened(text)));

    constexpr int kX = 6, kBaseline = 24;
    Canvas canvas(&mApp, width + 20, 40);
    const Color gold(255, 220, 0);
    const Pixels narrow = canvas.Draw([&](Zest::Graphics& g) { font->DrawStringNarrow(&g, kX, kBaseline, text, gold, Rect()); });
    // The 8-bit text and its widened form are the same glyphs.
    Canvas wideCanvas(&mApp, width + 20, 40);
    const Pixels wide = wideCanvas.Draw(
        [&](Zest::Graphics& g) { font->DrawString(&g, kX, kBaseline, Widened(text), gold, Rect()); });
    EXPECT_EQ(narrow, wide);

    // Fully covered face pixels take the text colour; the shadow darkens the grey.
    const auto count = [&](const std::function<bool(std::uint32_t)>& test) {
        return std::count_if(narrow.begin(), narrow.end(), test);
    };
    EXPECT_GT(count([](std::uint32_t p) {
                  return (p >> 16 & 0xFF) >= 0xFC && (p >> 8 & 0xFF) >= 0xD8 && (p >> 8 & 0xFF) <= 0xDE && (p & 0xFF) <= 3;
              }),
              200);
    EXPECT_GT(count([](std::uint32_t p) { return (p & 0xFF) < 0x50 && (p >> 16 & 0xFF) < 0x50; }), 100);

    // Ink stays within the advance of the text (a pixel of overhang and the shadow's offset) and
    // the line's height.
    const Rect touched = canvas.Touched(narrow);
    EXPECT_GE(touched.mX, kX - 1);
    EXPECT_LE(touched.mX + touched.mWidth, kX + width + 3);
    EXPECT_GE(touched.mY, kBaseline - font->GetAscent());
    EXPECT_LE(touched.mY + touched.mHeight, kBaseline - font->GetAscent() + font->GetHeight() + 1);
    EXPECT_GT(touched.mWidth, width * 9 / 10);
}

TEST_F(DemoFontTest, EveryCodePageLetterDrawsAGlyphOfItsOwn)
{
    auto font = LoadDescription("main_16.txt");
    ASSERT_TRUE(font->AddTag("flat"));
    std::set<Pixels> shapes;
    for (unsigned char letter : CodePageLetters()) {
        SCOPED_TRACE(int(letter));
        Canvas canvas(&mApp, 24, 24);
        const Pixels pixels = canvas.Draw(
            [&](Zest::Graphics& g) { font->DrawStringNarrow(&g, 2, 18, std::string(1, char(letter)), Color::White, Rect()); });
        EXPECT_GT(canvas.Touched(pixels).mWidth, 0);
        shapes.insert(pixels);
    }
    EXPECT_EQ(shapes.size(), CodePageLetters().size());
}

TEST_F(DemoFontTest, GlyphStripFontTakesItsPictureAndWidths)
{
    std::unique_ptr<Zest::ImageLib::Image> picture(Zest::ImageLib::LoadImageFile(DemoFile("fonts/small_12.png"), false));
    ASSERT_NE(picture, nullptr);
    MemoryImage strip(&mApp);
    strip.SetBits(picture->GetBits(), picture->GetWidth(), picture->GetHeight());
    ImageFont font(&strip, DemoFile("fonts/small_12.txt"));
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.GetHeight(), picture->GetHeight());
    EXPECT_GT(font.GetAscent(), 0);
    EXPECT_LT(font.GetAscent(), font.GetHeight());

    // The glyphs lie side by side and fill the strip: their widths add up to its width.
    int total = 0;
    for (int c = 0x21; c < 0x100; ++c)
        total += font.GetCharWidthNarrow(char(c));
    EXPECT_EQ(total, picture->GetWidth());
    for (unsigned char letter : CodePageLetters())
        EXPECT_GT(font.GetCharWidthNarrow(char(letter)), 0) << int(letter);
    EXPECT_GT(font.GetCharWidthNarrow(' '), 0);

    const std::string text = Cp1251(kPangram);
    const int width = font.GetStringWidthNarrow(text);
    Canvas canvas(&mApp, width + 10, 30);
    const Pixels pixels =
        canvas.Draw([&](Zest::Graphics& g) { font.DrawStringNarrow(&g, 3, 20, text, Color::Black, Rect()); });
    const Rect touched = canvas.Touched(pixels);
    EXPECT_GE(touched.mX, 3);
    EXPECT_LE(touched.mX + touched.mWidth, 3 + width);
    EXPECT_GT(touched.mWidth, width * 9 / 10);
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0xFF000000u), 100);
}

// ---- Pictures ---------------------------------------------------------------------------------

struct PictureCase {
    const char* name;     // as a resource names it: no extension
    int width;
    int height;
    std::function<void(const Zest::ImageLib::Image&)> check;
};

// Test names show the picture, not the object's bytes.
void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << c.name;
}

std::uint32_t At(const Zest::ImageLib::Image& image, int x, int y)
{
    return image.GetBits()[std::size_t(y) * std::size_t(image.GetWidth()) + std::size_t(x)];
}

std::uint32_t Alpha(std::uint32_t p)
{
    return p >> 24;
}

class DemoPictureTest : public test_support::TempFolderTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(DemoPictureTest, LoadsAsDrawn)
{
    const PictureCase& c = GetParam();
    std::unique_ptr<Zest::ImageLib::Image> image(Zest::ImageLib::LoadImageFile(DemoFile(std::string("images/") + c.name)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    if (image->GetWidth() == c.width && image->GetHeight() == c.height)
        c.check(*image);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoPictureTest,
    ::testing::Values(
        // A JPEG whose alpha comes from "_parchment.png": transparent corners, an opaque middle and
        // soft edges between them; the colour is a warm beige.
        PictureCase{"parchment", 320, 200,
                    [](const Zest::ImageLib::Image& image) {
                        EXPECT_EQ(Alpha(At(image, 0, 0)), 0u);
                        EXPECT_EQ(Alpha(At(image, 319, 199)), 0u);
                        const std::uint32_t middle = At(image, 160, 100);
                        EXPECT_EQ(Alpha(middle), 255u);
                        EXPECT_GT(middle >> 16 & 0xFF, middle >> 8 & 0xFF);
                        EXPECT_GT(middle >> 8 & 0xFF, middle & 0xFF);
                        int partial = 0;
                        for (int x = 0; x < 40; ++x)
                            partial += Alpha(At(image, x, 100)) > 0 && Alpha(At(image, x, 100)) < 255;
                        EXPECT_GT(partial, 0);
                    }},
        // A GIF large enough for its codes to start over once: its transparent index gives 0,
        // every other pixel is opaque, in few colours, also in the rows after the new start.
        PictureCase{"gem", 160, 160,
                    [](const Zest::ImageLib::Image& image) {
                        EXPECT_EQ(At(image, 0, 0), 0u);
                        EXPECT_EQ(At(image, 80, 159), 0u);
                        EXPECT_EQ(Alpha(At(image, 80, 80)), 255u);
                        EXPECT_EQ(Alpha(At(image, 80, 150)), 255u);
                        std::set<std::uint32_t> colours;
                        int wrong = 0;
                        for (int y = 0; y < 160; ++y)
                            for (int x = 0; x < 160; ++x) {
                                const std::uint32_t p = At(image, x, y);
                                wrong += p != 0 && Alpha(p) != 255;
                                colours.insert(p);
                            }
                        EXPECT_EQ(wrong, 0);
                        EXPECT_GE(colours.size(), 8u);
                        EXPECT_LE(colours.size(), 16u);
                        // Lit from the top left: a facet there is lighter in green than one at the
                        // bottom right.
                        EXPECT_GT(At(image, 40, 60) >> 8 & 0xFF, At(image, 120, 100) >> 8 & 0xFF);
                    }},
        // A 32-bit TGA: a glow opaque at the centre and clear at the corners, amber towards the
        // bottom (so a picture upside down shows).
        PictureCase{"glow", 64, 64,
                    [](const Zest::ImageLib::Image& image) {
                        EXPECT_EQ(Alpha(At(image, 32, 32)), 255u);
                        EXPECT_EQ(Alpha(At(image, 0, 0)), 0u);
                        EXPECT_EQ(Alpha(At(image, 63, 63)), 0u);
                        EXPECT_GT(At(image, 32, 2) >> 8 & 0xFF, (At(image, 32, 61) >> 8 & 0xFF) + 60);
                        EXPECT_EQ(Alpha(At(image, 32, 2)), Alpha(At(image, 32, 61)));
                    }}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

} } // namespace
