// System fonts: sizes at the screen's resolution, widths, and drawing onto display and memory
// images. The metric and drawing tests load one face by its file, so they hold whatever fonts are
// installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "GoldenPng.h"
#include "framework/display/DDImage.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/SysFont.h"
#include "platform/ScreenDpi.h"
#include "support/TempFolders.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using testing::DisplayTestWorld;

// Absolute paths of the faces the metric and drawing tests load. As the file test shows, a missing
// file makes the constructor throw.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Wrapping the path in FontFile selects the constructor that loads a face from a file instead of
// by name.
SysFont::FontFile DejaVu()
{
    return SysFont::FontFile{kDejaVuSans};
}

// kRgb serves two roles: it masks the colour bits out of a surface word, and it is the white
// background most drawings start from.
constexpr std::uint32_t kRgb = 0x00FFFFFF;

// The screen's resolution is process-wide: every test leaves it as it found it.
class SysFontTest : public ::testing::Test {
protected:
    // Setting 0 after each test is what brings back the default read by
    // ScreenResolutionDefaultsTo96AndKeepsWhatIsSet.
    void TearDown() override { platform::set_screen_dpi(0); }
};

// An opaque XRGB8888 display image of one colour, with its surface, and a context on it.
class Canvas {
public:
    // The members are initialised in declaration order (world, image, graphics), so the context is
    // made on an existing image and destroyed before it, and the world is destroyed last.
    Canvas(int width, int height, std::uint32_t rgb)
        : mWorld(platform::PixelFormat::Xrgb8888()),
          mImage(mWorld.MakeFilledImage(0xFF000000u | rgb, width, height)), mGraphics(mImage.get())
    {
        // This is EXPECT rather than ASSERT because a gtest ASSERT needs a function returning
        // void, which a constructor is not.
        EXPECT_TRUE(mImage->EnsureSurface());
    }

    // The surface's colours, row by row.
    std::vector<std::uint32_t> Pixels()
    {
        std::vector<std::uint32_t> words = testing::SurfaceWords(*mImage);
        // The top byte is masked off so that comparisons see only colour.
        for (std::uint32_t& word : words)
            word &= kRgb;
        return words;
    }

    int Width() const { return mImage->mWidth; }
    int Height() const { return mImage->mHeight; }

    DisplayTestWorld mWorld;
    std::unique_ptr<DDImage> mImage;
    Graphics mGraphics;
};

// The bounds of the pixels that differ from the background.
struct Ink {
    // The bounds start empty (left and top at the largest int, right and bottom at -1). A picture
    // without ink keeps these sentinels and a count of 0, which callers check first.
    int mLeft = INT32_MAX, mTop = INT32_MAX, mRight = -1, mBottom = -1; // inclusive
    int mCount = 0;
};

Ink FindInk(const std::vector<std::uint32_t>& pixels, int width, std::uint32_t background)
{
    Ink ink;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] == background)
            continue;
        const int x = int(i % std::size_t(width)), y = int(i / std::size_t(width));
        ink.mLeft = std::min(ink.mLeft, x);
        ink.mRight = std::max(ink.mRight, x);
        ink.mTop = std::min(ink.mTop, y);
        ink.mBottom = std::max(ink.mBottom, y);
        ++ink.mCount;
    }
    return ink;
}

// The pixels after draw ran on a fresh canvas. One canvas (and one application) at a time.
std::vector<std::uint32_t> Drawn(int width, int height, std::uint32_t background,
                                 const std::function<void(Graphics&)>& draw)
{
    // The canvas is built and destroyed within the call, so only one exists at a time.
    Canvas canvas(width, height, background);
    draw(canvas.mGraphics);
    return canvas.Pixels();
}

// The 8-bit text in black on white, clipped to the whole image.
std::vector<std::uint32_t> DrawNarrow(SysFont& font, const std::string& text, int x, int y, int width = 96,
                                      int height = 40)
{
    // The clip covers the whole image, so only the image edges limit the text.
    return Drawn(width, height, kRgb, [&](Graphics& g) {
        font.DrawStringNarrow(&g, x, y, text, Color(0, 0, 0), Rect(0, 0, width, height));
    });
}

// ---- Sizes and metrics ----

struct SizeCase {
    const char* mName;
    int mPoints;
    int mScreenDpi;
    bool mWithApplication;
    // mPixels is the expected pixel size.
    int mPixels;
};

// The expected sizes are consistent with points * dpi / 72 rounded to the nearest pixel: 8 at 96
// gives 10.67 and 11, 8 at 120 gives 13.33 and 13, and 9 at 120 gives exactly 15. Negative sizes
// count by magnitude, 0 becomes 1, and very large sizes stop at 1024.
const SizeCase kSizeCases[] = {
    {"Points8At96", 8, 96, true, 11},
    {"Points8At120", 8, 120, true, 13},
    // The form without an application ignores the screen.
    {"Points8WithoutApplicationOn120", 8, 120, false, 11},
    {"Points12At96", 12, 96, true, 16},
    {"Points9At120RoundsUp", 9, 120, true, 15},
    {"NegativeSizeByMagnitude", -8, 96, false, 11},
    {"ZeroIsOnePixel", 0, 96, false, 1},
    {"HugeSizeIsBounded", 1000000, 96, false, 1024},
};

// Test output names the case (the object's bytes would hold pointers).
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.mName;
}

class SysFontSizeTest : public ::testing::TestWithParam<SizeCase> {
protected:
    void TearDown() override { platform::set_screen_dpi(0); }
};

TEST_P(SysFontSizeTest, PixelSizeIsPointsAtTheChosenResolution)
{
    const SizeCase& c = GetParam();
    // The resolution is set before the font is constructed because the size is fixed when the font
    // is made.
    platform::set_screen_dpi(c.mScreenDpi);
    ZestAppBase app;
    std::unique_ptr<SysFont> font = c.mWithApplication
        ? std::make_unique<SysFont>(&app, DejaVu(), c.mPoints, false, false, false)
        : std::make_unique<SysFont>(DejaVu(), c.mPoints);
    EXPECT_EQ(font->GetPixelSize(), c.mPixels);
    EXPECT_EQ(font->mApp, &app); // the form without one takes the global application
    // The height is expected to split exactly into ascent and descent, and to lie between the
    // pixel size and twice the pixel size.
    EXPECT_EQ(font->GetAscent() + font->GetDescent(), font->GetHeight());
    EXPECT_GE(font->GetHeight(), c.mPixels);
    EXPECT_LE(font->GetHeight(), 2 * c.mPixels);
    EXPECT_EQ(font->GetAscentPadding(), 0);
    EXPECT_EQ(font->GetLineSpacingOffset(), 0);
}

// Each case's mName becomes its test name, so these names must be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Sizes, SysFontSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.mName; });

TEST_F(SysFontTest, ScreenResolutionDefaultsTo96AndKeepsWhatIsSet)
{
    EXPECT_EQ(platform::screen_dpi(), 96);
    platform::set_screen_dpi(144);
    EXPECT_EQ(platform::screen_dpi(), 144);
    // A negative resolution reads back as the default of 96, not as the value set.
    platform::set_screen_dpi(-3);
    EXPECT_EQ(platform::screen_dpi(), 96);
}

TEST_F(SysFontTest, LargerSizesAreTallerAndWider)
{
    SysFont small(DejaVu(), 8);
    SysFont large(DejaVu(), 16);
    EXPECT_GT(large.GetHeight(), small.GetHeight());
    EXPECT_GT(large.GetAscent(), small.GetAscent());
    // The same word must measure wider at 16 points than at 8.
    EXPECT_GT(large.GetStringWidthNarrow("Width"), small.GetStringWidthNarrow("Width"));
}

// The fixture provides work_path and write_file in a per-test work folder.
class SysFontFileTest : public test_support::TempFolderTest {};

TEST_F(SysFontFileTest, AFileThatIsNoFontFailsNamingIt)
{
    const std::string notAFont = work_path("notes.ttf");
    write_file(notAFont, "not a font");
    // Both a file holding text and a path that does not exist must throw. If construction
    // succeeds, a failure is recorded. The message must contain the path. An exception of another
    // type would leave the loop and fail the test.
    for (const std::string& path : {notAFont, work_path("missing.ttf")}) {
        try {
            SysFont font(SysFont::FontFile{path}, 8);
            ADD_FAILURE() << path << " was taken for a font";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

// ---- Widths ----

TEST_F(SysFontTest, EmptyStringsMeasureZero)
{
    SysFont font(DejaVu(), 8);
    EXPECT_EQ(font.GetStringWidthNarrow(""), 0);
    // The empty narrow and wide strings both measure zero.
    EXPECT_EQ(font.GetStringWidth(u""), 0);
}

TEST_F(SysFontTest, WidthIsTheSumOfTheCharacterWidths)
{
    SysFont font(DejaVu(), 11);
    const std::string text = "Wide text, ok?";
    int sum = 0;
    for (char c : text) {
        const int width = font.GetStringWidthNarrow(std::string(1, c));
        // The byte is widened through unsigned char so that bytes above 0x7F do not become
        // negative code units.
        EXPECT_EQ(font.GetCharWidth(char16_t(static_cast<unsigned char>(c))), width) << c;
        sum += width;
    }
    EXPECT_GT(font.GetStringWidthNarrow("W"), font.GetStringWidthNarrow("i"));
    // The sum matching the whole width shows that this string gets no adjustment between
    // neighbouring letters.
    EXPECT_EQ(font.GetStringWidthNarrow(text), sum);
}

TEST_F(SysFontTest, SyntheticBoldOnlyForAFaceThatIsNotBold)
{
    SysFont regular(DejaVu(), 12);
    // The third argument asks for bold. A regular face gets a synthetic bold, so its text comes
    // out wider.
    SysFont emboldened(DejaVu(), 12, true);
    SysFont boldFace(SysFont::FontFile{kDejaVuSansBold}, 12);
    SysFont boldFaceAskedBold(SysFont::FontFile{kDejaVuSansBold}, 12, true);
    const std::string text = "HHHH";
    EXPECT_GT(emboldened.GetStringWidthNarrow(text), regular.GetStringWidthNarrow(text));
    // Asking a face that is already bold for bold must change neither its widths nor its pixels.
    EXPECT_EQ(boldFaceAskedBold.GetStringWidthNarrow(text), boldFace.GetStringWidthNarrow(text));
    EXPECT_EQ(DrawNarrow(boldFaceAskedBold, text, 2, 20), DrawNarrow(boldFace, text, 2, 20));
}

// ---- 8-bit and wide text ----

struct TextPair {
    const char* mName;
    std::string mNarrow;
    std::u16string mWide;
};

// Each pair holds the same text as 8-bit bytes and as UTF-16, one code unit per byte, so widths
// and pixels must match.
const TextPair kTextPairs[] = {
    {"Ascii", "Hello, world", u"Hello, world"},
    {"Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8", u"\u041F\u0440\u0438\u0432\u0435\u0442 \u0401\u0451"},
    // Codes U+0080..U+00FF that Windows-1251 lacks keep their byte.
    {"LatinCodesKeepTheirByte", "\xC0\xFF", u"\u00C0\u00FF"},
};

// gtest prints parameters through this overload, so failures show the case name.
void PrintTo(const TextPair& pair, std::ostream* out)
{
    *out << pair.mName;
}

class SysFontTextTest : public ::testing::TestWithParam<TextPair> {};

TEST_P(SysFontTextTest, WideTextMeasuresAndDrawsAsItsNarrowForm)
{
    const TextPair& pair = GetParam();
    SysFont font(DejaVu(), 10);
    EXPECT_GT(font.GetStringWidthNarrow(pair.mNarrow), 0);
    EXPECT_EQ(font.GetStringWidth(pair.mWide), font.GetStringWidthNarrow(pair.mNarrow));

    const std::vector<std::uint32_t> wide = Drawn(96, 24, kRgb, [&](Graphics& g) {
        font.DrawString(&g, 1, 16, pair.mWide, Color(0, 0, 0), Rect(0, 0, 96, 24));
    });
    const std::vector<std::uint32_t> narrow = DrawNarrow(font, pair.mNarrow, 1, 16, 96, 24);
    // The ink check keeps two blank drawings from passing the comparison below.
    EXPECT_GT(FindInk(narrow, 96, kRgb).mCount, 0);
    EXPECT_EQ(wide, narrow);
}

INSTANTIATE_TEST_SUITE_P(Texts, SysFontTextTest, ::testing::ValuesIn(kTextPairs),
                         [](const ::testing::TestParamInfo<TextPair>& info) { return info.param.mName; });

TEST_F(SysFontTest, CyrillicBytesDrawCyrillicLetters)
{
    // These Cyrillic letters share their shapes with Latin ones, while the same bytes read as
    // Latin-1 would be accented letters (A grave, a ring, eth, n tilde, i circumflex).
    SysFont font(DejaVu(), 14);
    const std::string cyrillic = "\xC0\xE5\xF0\xF1\xEE";
    const std::string latin = "Aepco";
    // Equal widths and equal pixels with the Latin letters show that each byte maps to the letter
    // of the same shape.
    EXPECT_EQ(font.GetStringWidthNarrow(cyrillic), font.GetStringWidthNarrow(latin));
    const std::vector<std::uint32_t> drawn = DrawNarrow(font, cyrillic, 2, 24);
    EXPECT_GT(FindInk(drawn, 96, kRgb).mCount, 0);
    EXPECT_EQ(drawn, DrawNarrow(font, latin, 2, 24));
}

// ---- Drawing ----

TEST_F(SysFontTest, BaselineRowIsYAndTheTranslationIsTruncated)
{
    SysFont font(DejaVu(), 12);
    const int x = 10, y = 20;
    const Ink ink = FindInk(DrawNarrow(font, "H", x, y, 64, 40), 64, kRgb);
    ASSERT_GT(ink.mCount, 0);
    // H stands on the baseline and stays within the ascent, starting near the pen.
    EXPECT_EQ(ink.mBottom, y);
    EXPECT_GE(ink.mTop, y - font.GetAscent() + 1);
    EXPECT_GE(ink.mLeft, x);
    EXPECT_LE(ink.mLeft, x + 2);
    EXPECT_LE(ink.mRight, x + font.GetStringWidthNarrow("H"));

    const std::vector<std::uint32_t> moved = Drawn(64, 40, kRgb, [&](Graphics& g) {
        // Translations of 2.7 and 3.9 must move the ink by exactly 2 and 3 pixels with the same
        // pixel count, so they are truncated and the glyphs are not resampled.
        g.mTransX = 2.7f;
        g.mTransY = 3.9f;
        font.DrawStringNarrow(&g, x, y, "H", Color(0, 0, 0), Rect(0, 0, 64, 40));
    });
    const Ink shifted = FindInk(moved, 64, kRgb);
    EXPECT_EQ(shifted.mLeft, ink.mLeft + 2);
    EXPECT_EQ(shifted.mRight, ink.mRight + 2);
    EXPECT_EQ(shifted.mTop, ink.mTop + 3);
    EXPECT_EQ(shifted.mBottom, ink.mBottom + 3);
    EXPECT_EQ(shifted.mCount, ink.mCount);
}

TEST_F(SysFontTest, DrawingStaysInTheClipAndIsUnchangedInside)
{
    SysFont font(DejaVu(), 14);
    const std::string text = "WMWMWMWM";
    const std::vector<std::uint32_t> unclipped = DrawNarrow(font, text, 2, 24, 80, 40);
    // The clip covers x 15-44 and y 12-19 and cuts through the glyphs.
    const Rect clip(15, 12, 30, 8);
    const std::vector<std::uint32_t> pixels = Drawn(80, 40, kRgb, [&](Graphics& g) {
        font.DrawStringNarrow(&g, 2, 24, text, Color(0, 0, 0), clip);
    });
    // Inside the clip, pixels must match the unclipped drawing. Outside it, they must stay
    // background. Counting inked pixels inside shows that the clip really crossed the text.
    int inside = 0;
    for (int py = 0; py < 40; ++py)
        for (int px = 0; px < 80; ++px) {
            const std::uint32_t p = pixels[std::size_t(py * 80 + px)];
            if (clip.Contains(px, py)) {
                EXPECT_EQ(p, unclipped[std::size_t(py * 80 + px)]) << px << "," << py;
                inside += p != kRgb;
            } else {
                EXPECT_EQ(p, kRgb) << px << "," << py;
            }
        }
    EXPECT_GT(inside, 0);
}

TEST_F(SysFontTest, ClipReachingPastTheImageIsHeldToIt)
{
    SysFont font(DejaVu(), 14);
    const std::vector<std::uint32_t> wide = Drawn(40, 30, kRgb, [&](Graphics& g) {
        // The string starts 5 pixels left of the image and is long enough to pass its right edge,
        // and the clip far exceeds the image. Ink must still reach exactly columns 0 and 39, held
        // to the image.
        font.DrawStringNarrow(&g, -5, 20, "WWWWWWWWWW", Color(0, 0, 0), Rect(-100, -100, 2000, 2000));
    });
    const Ink ink = FindInk(wide, 40, kRgb);
    EXPECT_EQ(ink.mLeft, 0);
    EXPECT_EQ(ink.mRight, 39);

    const std::vector<std::uint32_t> outside = Drawn(40, 30, kRgb, [&](Graphics& g) {
        // A clip wholly right of the 40-pixel image must draw nothing, whatever its width.
        font.DrawStringNarrow(&g, 2, 20, "WWW", Color(0, 0, 0), Rect(40, 0, 10, 30));
    });
    EXPECT_EQ(FindInk(outside, 40, kRgb).mCount, 0);
}

TEST_F(SysFontTest, ColourIsDrawnOpaqueFromItsLowBytes)
{
    SysFont font(DejaVu(), 20);
    const std::vector<std::uint32_t> pixels = Drawn(64, 40, kRgb, [&](Graphics& g) {
        font.DrawStringNarrow(&g, 4, 28, "HI", Color(255, 0, 0), Rect(0, 0, 64, 40));
    });
    // The surface's own value of opaque red, as a solid fill leaves it.
    const std::uint32_t solid = Drawn(1, 1, kRgb, [](Graphics& g) {
        // The solid fill gives the surface's own value of opaque red to compare the text against.
        g.SetColor(Color(255, 0, 0));
        g.FillRect(0, 0, 1, 1);
    })[0];
    // Red over white: red stays (nearly) full, green and blue fall together with the coverage,
    // and the stems are fully covered.
    bool full = false;
    for (std::uint32_t p : pixels) {
        // Each pixel's red must be at least the solid red, and green must equal blue. White pixels
        // pass both checks.
        EXPECT_GE(p >> 16, solid >> 16) << std::hex << p;
        EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF) << std::hex << p;
        full = full || p == solid;
    }
    EXPECT_TRUE(full) << std::hex << solid;

    // Alpha is ignored and only the low 8 bits of each channel count (not the clamped value).
    const std::vector<std::uint32_t> faint = Drawn(64, 40, kRgb, [&](Graphics& g) {
        // Only the low byte of each channel counts: 0x2FF gives 0xFF, 0x100 gives 0, and -256
        // gives 0. Alpha 10 is ignored, so the pixels must match the opaque red drawing exactly.
        font.DrawStringNarrow(&g, 4, 28, "HI", Color(0x2FF, 0x100, -256, 10), Rect(0, 0, 64, 40));
    });
    EXPECT_EQ(faint, pixels);
}

// ---- Memory images ----

// Red, green and blue each within tolerance of the other's.
bool ChannelsNear(std::uint32_t a, std::uint32_t b, int tolerance)
{
    // Shifts 0, 8 and 16 cover blue, green and red. The top byte is not compared.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The pixels of an opaque memory image of one colour after draw ran on it.
std::vector<std::uint32_t> DrawnInMemory(int width, int height, std::uint32_t rgb,
                                         const std::function<void(Graphics&)>& draw)
{
    // This works like Drawn, but on a memory image instead of a display surface.
    auto image = testing::MakeFilledMemoryImage(0xFF000000u | rgb, width, height);
    Graphics g(image.get());
    draw(g);
    return testing::MemoryPixels(*image);
}

TEST_F(SysFontTest, MemoryImageGetsTheSurfacesGlyphsColourAndClip)
{
    SysFont font(DejaVu(), 14);
    // The text mixes ASCII letters with two bytes above 0x7F, so the memory path also takes the
    // 8-bit mapping.
    const std::string text = "Wave\xC0\xE1";
    const Color colour(200, 40, 90);
    const Rect clips[] = {Rect(0, 0, 80, 32), Rect(9, 8, 30, 9)};
    for (const Rect& clip : clips) {
        SCOPED_TRACE(::testing::Message() << "clip " << clip.mX << "," << clip.mY << " " << clip.mWidth
                                          << "x" << clip.mHeight);
        // The same draw runs on a display surface and on a memory image, with each clip in turn.
        const auto draw = [&](Graphics& g) { font.DrawStringNarrow(&g, 3, 20, text, colour, clip); };
        const std::vector<std::uint32_t> surface = Drawn(80, 32, kRgb, draw);
        const std::vector<std::uint32_t> memory = DrawnInMemory(80, 32, kRgb, draw);
        int inked = 0, full = 0;
        for (std::size_t i = 0; i < memory.size(); ++i) {
            const int px = int(i % 80), py = int(i / 80);
            EXPECT_EQ(memory[i] >> 24, 0xFFu) << px << "," << py;
            // The same pixels inked, to the rounding of the two blends.
            EXPECT_EQ((memory[i] & kRgb) == kRgb, surface[i] == kRgb) << px << "," << py;
            EXPECT_TRUE(ChannelsNear(memory[i], surface[i], 1)) << std::hex << memory[i] << " " << surface[i]
                                                                << std::dec << " at " << px << "," << py;
            if (!clip.Contains(px, py)) {
                EXPECT_EQ(memory[i] & kRgb, kRgb) << px << "," << py;
            }
            inked += (memory[i] & kRgb) != kRgb;
            // 0xFFC8285A is opaque (200, 40, 90), the colour itself, so this counts fully covered
            // pixels.
            full += memory[i] == 0xFFC8285Au;
        }
        EXPECT_GT(inked, 20);
        EXPECT_GT(full, 0) << "the stems show the colour itself";
    }
}

TEST_F(SysFontTest, TransparentMemoryImageTakesTheInkAsAlpha)
{
    // As a cached text line is made: the text alone, later drawn over whatever lies below.
    SysFont font(DejaVu(), 16);
    // The image starts fully transparent, with every word 0.
    auto image = testing::MakeFilledMemoryImage(0x00000000u, 64, 28);
    Graphics g(image.get());
    // The colour's own alpha of 40 is small. More than 10 fully opaque pixels below shows that it
    // is not applied.
    font.DrawString(&g, 2, 20, u"Hi", Color(20, 160, 250, 40), Rect(0, 0, 64, 28));
    int opaque = 0, partial = 0;
    for (std::uint32_t p : testing::MemoryPixels(*image)) {
        const std::uint32_t alpha = p >> 24;
        if (alpha == 0) {
            // An untouched pixel must stay exactly 0, colour included.
            EXPECT_EQ(p, 0u);
            continue;
        }
        // Coverage becomes the alpha; the colour stays the colour's (its own alpha is not used).
        EXPECT_TRUE(ChannelsNear(p, 0x14A0FAu, 1)) << std::hex << p;
        opaque += alpha == 0xFF;
        partial += alpha < 0xFF;
    }
    EXPECT_GT(opaque, 10);
    EXPECT_GT(partial, 0);
}

TEST_F(SysFontTest, StringIntoAMemoryImageMatchesGolden)
{
    constexpr int kWidth = 96;
    constexpr int kHeight = 30;
    SysFont font(DejaVu(), 14);
    std::vector<std::uint32_t> background(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            background[std::size_t(y) * kWidth + x] = y < kHeight / 2 ? 0xFF5080C0u : 0x00000000u;
    auto image = testing::MakeMemoryImage(background, kWidth, kHeight);
    Graphics g(image.get());
    // The translation of 1 is applied before drawing, and the clip is in the context's terms, 88
    // columns wide.
    g.Translate(1, 0);
    // Cyrillic bytes and descenders; the clip cuts through the last Cyrillic letter and leaves out
    // the rest.
    font.DrawStringNarrow(&g, 2, 19, "Sky \xCA\xE0\xE4\xF0 gj", Color(255, 200, 40), Rect(0, 0, 88, kHeight));
    const std::vector<std::uint32_t> words = testing::MemoryPixels(*image);
    // Columns 88-95 lie outside the clip and must keep the background word for word.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 88; x < kWidth; ++x)
            EXPECT_EQ(words[std::size_t(y) * kWidth + x], background[std::size_t(y) * kWidth + x]) << x << "," << y;
    // The memory words serve both as the checksum data and as the picture.
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "sys_font_memory.txt",
                                             words, words, kWidth, kHeight, "sys_font_memory.png"));
}

TEST_F(SysFontTest, LockedSurfaceStaysLockedAndIsDrawn)
{
    SysFont font(DejaVu(), 12);
    Canvas canvas(48, 24, kRgb);
    // The surface is locked before drawing. The text must be drawn without the lock being
    // released, so the count stays 1 until the matching unlock.
    ASSERT_TRUE(canvas.mImage->LockSurface());
    font.DrawStringNarrow(&canvas.mGraphics, 2, 16, "Text", Color(0, 0, 0), Rect(0, 0, 48, 24));
    EXPECT_EQ(canvas.mImage->mLockCount, 1);
    ASSERT_TRUE(canvas.mImage->UnlockSurface());
    EXPECT_EQ(canvas.mImage->mLockCount, 0);
    EXPECT_GT(FindInk(canvas.Pixels(), 48, kRgb).mCount, 0);
}

TEST_F(SysFontTest, DrawnSurfaceIsTheOnlyCopy)
{
    SysFont font(DejaVu(), 12);
    Canvas canvas(48, 24, kRgb);
    // GetBits here makes a memory copy that exists before the text is drawn.
    canvas.mImage->GetBits(); // a memory copy beside the surface
    font.DrawStringNarrow(&canvas.mGraphics, 2, 16, "Text", Color(0, 0, 0), Rect(0, 0, 48, 24));
    // Reading the pixels back shows the text: no stale copy was kept.
    const std::uint32_t* bits = canvas.mImage->GetBits();
    ASSERT_NE(bits, nullptr);
    int ink = 0;
    for (int i = 0; i < 48 * 24; ++i)
        ink += (bits[i] & kRgb) != kRgb;
    EXPECT_GT(ink, 0);
}

TEST_F(SysFontTest, UnderlineRunsUnderTheWholeString)
{
    SysFont plain(DejaVu(), 12);
    // The last argument asks for an underline, and it must not change the measured width.
    SysFont underlined(DejaVu(), 12, false, false, true);
    const int x = 3, y = 16;
    const std::string text = "HH HH";
    EXPECT_EQ(underlined.GetStringWidthNarrow(text), plain.GetStringWidthNarrow(text));
    const std::vector<std::uint32_t> without = DrawNarrow(plain, text, x, y, 64, 24);
    const std::vector<std::uint32_t> with = DrawNarrow(underlined, text, x, y, 64, 24);
    // Because H has nothing below the baseline, any ink below row y belongs to the underline.
    EXPECT_EQ(FindInk(without, 64, kRgb).mBottom, y); // H has nothing under the baseline

    const int width = underlined.GetStringWidthNarrow(text);
    int underlineRows = 0;
    for (int row = y + 1; row < 24; ++row) {
        int covered = 0;
        // Each underline row must be inked across exactly the string's width, and the two end
        // checks pin that width to start at the pen x.
        for (int col = 0; col < 64; ++col)
            covered += with[std::size_t(row * 64 + col)] != kRgb;
        if (covered == 0)
            continue;
        ++underlineRows;
        EXPECT_EQ(covered, width) << "row " << row;
        EXPECT_NE(with[std::size_t(row * 64 + x)], kRgb);
        EXPECT_NE(with[std::size_t(row * 64 + x + width - 1)], kRgb);
    }
    EXPECT_GE(underlineRows, 1);
    // The underline must be at least one row thick and fit within the descent.
    EXPECT_LE(underlineRows, underlined.GetDescent());
}

TEST_F(SysFontTest, CloneMeasuresAndDrawsAsTheOriginalAndOutlivesIt)
{
    // The original is made at 13 points with its second flag set. At the default resolution that
    // gives 17 pixels (13 * 96 / 72 = 17.33).
    auto original = std::make_unique<SysFont>(DejaVu(), 13, false, true, false);
    const std::vector<std::uint32_t> drawn = DrawNarrow(*original, "Clone", 2, 20);
    const int width = original->GetStringWidthNarrow("Clone");
    std::unique_ptr<Font> clone(original->Clone());
    // The original is destroyed before the clone is used, so the clone must not depend on it.
    original.reset();
    // Clone returns a Font, so the cast checks that the copy is still a SysFont.
    auto* copy = dynamic_cast<SysFont*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPixelSize(), 17);
    EXPECT_EQ(copy->GetStringWidthNarrow("Clone"), width);
    EXPECT_EQ(DrawNarrow(*copy, "Clone", 2, 20), drawn);
}

// ---- Faces by name (these depend on the installed fonts, so they only compare) ----

TEST_F(SysFontTest, DefaultNamesFallToTheDefaultSansFace)
{
    ZestAppBase app;
    SysFont sans(&app, "sans-serif", 8, 0, false, false, false);
    // The face path is empty when no face could be found, and then the test is skipped instead of
    // failing.
    if (sans.GetFacePath().empty())
        GTEST_SKIP() << "no fonts installed";
    EXPECT_EQ(sans.GetHeight(), sans.GetAscent() + sans.GetDescent());
    EXPECT_GT(sans.GetStringWidthNarrow("text"), 0);
    // Each alias, including a lower-case spelling and the empty name, must resolve to the same
    // face as sans-serif, and 8 points must give 11 pixels.
    for (const char* name : {"Arial Unicode MS", "Tahoma", "SansSerif", "tahoma", ""}) {
        SysFont font(name, 8);
        EXPECT_EQ(font.GetFacePath(), sans.GetFacePath()) << name;
        EXPECT_EQ(font.GetPixelSize(), 11) << name;
    }
    // An unknown name still gets a face, as the system substitutes one.
    SysFont unknown("No Such Face Anywhere", 8);
    // An unknown name must still yield a face with a usable height.
    EXPECT_FALSE(unknown.GetFacePath().empty());
    EXPECT_GT(unknown.GetHeight(), 0);
}

} } // namespace
} // namespace Zest
