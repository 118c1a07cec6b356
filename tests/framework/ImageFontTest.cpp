/*
 * Exercises ImageFont from description text to drawn pixels. Each test writes a description and
 * glyph PNGs into a temporary folder and builds the font against FontTestApp, which records
 * fatal-error messages and image acquisitions instead of showing them. Drawing goes either to
 * RecordingImage, which keeps every blit a Graphics context hands it, or to a MemoryImage whose
 * pixels are compared directly or with a golden file. Parameterised suites cover failing commands,
 * colour arithmetic and the glyph limit, and other tests cover point size, scale, tags, draw
 * order, wide and Windows-1251 characters, and glyph strips with a widths file.
 */
#include "framework/text/ImageFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GoldenPng.h"
#include "framework/app/CommonUtils.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/text/FontData.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::FontLayer;
using Zest::Image;
using Zest::ImageFont;
using Zest::MemoryImage;
using Zest::Rect;

using Pixels = std::vector<std::uint32_t>;

struct Picture {
    // ARGB words in row order; the vector holds width * height of them.
    Pixels pixels;
    int width = 0;
    int height = 0;
};

// The application as the fonts see it, with its fatal-error box and its image acquisitions recorded.
class FontTestApp : public Zest::ZestAppBase {
public:
    using ZestAppBase::ShowFatalError;
    // Records the text instead of showing a box; the using declaration keeps the base class's
    // other ShowFatalError overloads callable.
    void ShowFatalError(const std::string& text) override { mErrors.push_back(text); }

    Zest::SharedImageHandle AcquireSharedImage(const std::string& path, const std::string& variant,
                                               bool* created) override
    {
        // Records the path and then defers to the base class, so images are still shared as usual
        // and the test can count how often each path was asked for.
        mAcquired.push_back(path);
        return ZestAppBase::AcquireSharedImage(path, variant, created);
    }

    std::vector<std::string> mErrors;
    std::vector<std::string> mAcquired;
};

// A destination that records the blits a context hands it instead of drawing them.
class RecordingImage : public Image {
public:
    // One recorded call: the source image and its rectangle, the destination position, and the
    // colour and draw mode the context passed on.
    struct Blit {
        Image* source;
        int x;
        int y;
        Rect src;
        Color color;
        int drawMode;
    };

    RecordingImage(int width, int height)
    {
        // Only the size is set; no pixels are held, since blits are recorded rather than drawn.
        mWidth = width;
        mHeight = height;
    }

    void BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override
    {
        // Nothing is drawn, so sources are never read and the blit order is exactly the call
        // order.
        mBlits.push_back({source, x, y, sourceRect, color, drawMode});
    }

    std::vector<Blit> mBlits;
};

// Opaque white cells side by side, each cell w x h.
Picture WhiteSheet(int width, int height)
{
    return {Pixels(std::size_t(width) * height, 0xFFFFFFFFu), width, height};
}

// The common start of the test fonts: glyphs A, V and x of widths 6, 7 and 5 cut from an 18 x 12
// sheet, ascent 10. Four lines.
const char* const kBaseFont =
    "Define Chars ('A', 'V', 'x');\n"
    "CreateHorzSpanRectList Boxes (0, 0, 0, 12) (6, 7, 5);\n"
    "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
    "LayerSetImageMap Main Chars Boxes; LayerSetCharWidths Main Chars (6, 7, 5); LayerSetAscent Main 10;\n";

class ImageFontTest : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class makes the work folder first; the 18 x 12 sheet is the glyphs.png that
        // kBaseFont names.
        TempFolderTest::SetUp();
        WritePicture("glyphs.png", WhiteSheet(18, 12));
    }

    // A PNG in the work folder, loaded by the application as every layer image is.
    void WritePicture(const std::string& name, const Picture& picture)
    {
        Zest::ImageLib::Image image;
        // An ASSERT in a helper returns only from the helper, so callers continue after a failed
        // write.
        ASSERT_TRUE(image.Create(picture.width, picture.height));
        // Copies width * height words into the new image in row order.
        std::copy(picture.pixels.begin(), picture.pixels.end(), image.GetBits());
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path(name), &image));
    }

    std::string FontPath() const { return work_path("font.txt"); }

    std::unique_ptr<ImageFont> Load(const std::string& description)
    {
        // Each call overwrites font.txt, so a test loads one description at a time under the same
        // path.
        write_file(FontPath(), description);
        return std::make_unique<ImageFont>(&mApp, FontPath());
    }

    // The base font and more commands.
    std::unique_ptr<ImageFont> LoadBase(const std::string& more)
    {
        auto font = Load(std::string(kBaseFont) + more);
        // EXPECT rather than ASSERT, so the font is returned even when it failed to load, and the
        // last shown message explains why.
        EXPECT_TRUE(font->mFontData->mInitialized) << (mMessages.empty() ? "" : mMessages.back());
        return font;
    }

    static void SetPicture(MemoryImage& image, const Picture& picture)
    {
        // Hands the words to the image together with their size; the Picture has to outlive
        // nothing, since only the image's own bits are read later.
        image.SetBits(picture.pixels.data(), picture.width, picture.height);
    }

    // The pixel at (x, y) of an image in memory; the coordinates are the test's to keep inside.
    static std::uint32_t PixelAt(MemoryImage& image, int x, int y)
    {
        // Row-major: the index is y times the width plus x.
        return image.GetBits()[std::size_t(y) * std::size_t(image.GetWidth()) + std::size_t(x)];
    }

    static FontLayer& Layer(ImageFont& font, const std::u16string& name)
    {
        // at() throws for an unknown name; layers are looked up under upper-case names, since
        // "Main" in a description is found as "MAIN".
        return *font.mFontData->mLayerMap.at(name);
    }

    // "Font Descriptor Error in <file>\r\n<message> on Line <line>:\r\n\r\n<command>"
    std::string ShownError(const std::string& message, int line, const std::string& command) const
    {
        return "Font Descriptor Error in " + FontPath() + "\r\n" + message + " on Line " + std::to_string(line) +
               ":\r\n\r\n" + command;
    }

    // Each test gets a fresh application, so the errors and acquisitions start empty.
    FontTestApp mApp;
    // The errors shown.
    std::vector<std::string>& mMessages = mApp.mErrors;
};

// ---- Description commands -----------------------------------------------------------------

TEST_F(ImageFontTest, HorzSpanRectListLaysRectanglesSideBySideAndMapsCharacters)
{
    // A 32 x 40 sheet leaves room for rectangles at y 20 that are 16 high.
    WritePicture("big.png", WhiteSheet(32, 40));
    // The list starts at x 10 with widths 5, 7 and 3, so the rectangles begin at 10, 15 and 22.
    auto font = Load("CreateHorzSpanRectList Spans (10, 20, 0, 16) (5, 7, 3);\n"
                     "Define Letters ('a', 'b', 'c');\n"
                     "CreateLayer L; LayerSetImage L 'big.png'; LayerSetImageMap L Letters Spans;\n");
    ASSERT_TRUE(font->mFontData->mInitialized) << (mMessages.empty() ? "" : mMessages.back());
    // The define is asked for in lower case though it was made as Spans, and its text is the
    // expanded rectangle list.
    EXPECT_EQ(font->GetDefineText("spans"), u"((10, 20, 5, 16), (15, 20, 7, 16), (22, 20, 3, 16))");

    const FontLayer& layer = Layer(*font, u"L");
    EXPECT_EQ(layer.FindCharData(u'a')->mImageRect, Rect(10, 20, 5, 16));
    EXPECT_EQ(layer.FindCharData(u'b')->mImageRect, Rect(15, 20, 7, 16));
    EXPECT_EQ(layer.FindCharData(u'c')->mImageRect, Rect(22, 20, 3, 16));
    // The layer's default height comes from the tallest mapped rectangle, and the font height
    // follows it.
    EXPECT_EQ(layer.mDefaultHeight, 16);
    EXPECT_EQ(font->GetHeight(), 16);
    EXPECT_TRUE(mMessages.empty());
}

TEST_F(ImageFontTest, CommandsSetTheirFieldsAndTheImageIsLoadedOncePerPath)
{
    // Every field is set on a copy of Main, so the checks further down can also show that Main
    // kept its values.
    auto font = LoadBase("SetDefaultPointSize 14; CreateLayerFrom Copy Main;\n"
                         "LayerSetImage Copy 'glyphs.png';\n"
                         "LayerSetColorMult Copy (1, 0.5, 0, 1); LayerSetColorAdd Copy (-0.2, 0, 0, 0.5);\n"
                         "LayerSetOffset Copy (2, -3); LayerSetSpacing Copy 4; LayerSetBaseOrder Copy -1;\n"
                         "LayerPointRange Copy 8 30; LayerSetPointSize Copy 14; LayerSetDrawMode Copy 1;\n"
                         "LayerSetAscentPadding Copy 2; LayerSetLineSpacingOffset Copy -1;\n"
                         "LayerRequireTags Copy ('bold', 'Big'); LayerExcludeTags Copy ('italic');\n"
                         "LayerSetCharOffsets Copy ('A') ((1, 3)); LayerSetCharOrders Copy ('V') (5);\n"
                         "SetCharMap ('a', 'v') ('A', 'V');\n");
    const FontLayer& main = Layer(*font, u"MAIN");
    const FontLayer& copy = Layer(*font, u"COPY");
    EXPECT_EQ(font->GetDefaultPointSize(), 14);
    EXPECT_EQ(font->GetPointSize(), 14);
    // Channels are fractions times 255 truncated: 0.5 gives 127.
    EXPECT_EQ(copy.mColorMult, Color(255, 127, 0, 255));
    // Added colours may be negative: -0.2 gives -51, and alpha 0.5 gives 127.
    EXPECT_EQ(copy.mColorAdd, Color(-51, 0, 0, 127));
    EXPECT_EQ(copy.mOffsetX, 2);
    EXPECT_EQ(copy.mOffsetY, -3);
    EXPECT_EQ(copy.mSpacing, 4);
    EXPECT_EQ(copy.mBaseOrder, -1);
    EXPECT_EQ(copy.mMinPointSize, 8);
    EXPECT_EQ(copy.mMaxPointSize, 30);
    EXPECT_EQ(copy.mPointSize, 14);
    EXPECT_EQ(copy.mDrawMode, 1);
    EXPECT_EQ(copy.mAscentPadding, 2);
    EXPECT_EQ(copy.mLineSpacingOffset, -1);
    // Tags are kept upper case in the order given.
    EXPECT_EQ(copy.mRequiredTags, (std::vector<std::u16string>{u"BOLD", u"BIG"}));
    EXPECT_EQ(copy.mExcludedTags, (std::vector<std::u16string>{u"ITALIC"}));
    // Of the offset pair (1, 3), the second value is the vertical offset.
    EXPECT_EQ(copy.FindCharData(u'A')->mOffsetY, 3);
    EXPECT_EQ(copy.FindCharData(u'V')->mOrder, 5);
    // The copy took the source's glyphs; changing the copy left the source alone.
    EXPECT_EQ(copy.FindCharData(u'V')->mImageRect, Rect(6, 0, 7, 12));
    EXPECT_EQ(main.FindCharData(u'V')->mOrder, 0);
    // An unset draw mode is -1, and an unset multiplier is full white.
    EXPECT_EQ(main.mDrawMode, -1);
    EXPECT_EQ(main.mColorMult, Color(255, 255, 255, 255));
    EXPECT_EQ(font->mFontData->mCharMap[u'a'], u'A');
    EXPECT_EQ(font->mFontData->mCharMap[u'v'], u'V');
    // A character missing from SetCharMap maps to itself.
    EXPECT_EQ(font->mFontData->mCharMap[u'b'], u'b');
    // Both layers use one image, acquired once.
    EXPECT_EQ(mApp.mAcquired, std::vector<std::string>{work_path("glyphs.png")});
    // Both layers hold the same image object.
    EXPECT_EQ(main.mImage.GetImage(), copy.mImage.GetImage());
}

TEST_F(ImageFontTest, QuotedDefineKeepsItsQuotesUntilUsedAsAString)
{
    // Same copies the text of File with its quotes; the second Define Size replaces the first.
    auto font = Load("Define File 'glyphs.png'; Define Same File; Define Size 3; Define Size 4;\n"
                     "CreateLayer Main; LayerSetImage Main Same;\n");
    ASSERT_TRUE(font->mFontData->mInitialized) << (mMessages.empty() ? "" : mMessages.back());
    EXPECT_EQ(font->GetDefineText("file"), u"'glyphs.png'");
    EXPECT_EQ(font->GetDefineText("SAME"), u"'glyphs.png'");
    EXPECT_EQ(font->GetDefineText("size"), u"4");
    // An undefined name yields empty text.
    EXPECT_EQ(font->GetDefineText("absent"), u"");
    // The quoted text is used as a path once it reaches LayerSetImage.
    EXPECT_NE(Layer(*font, u"MAIN").mImage.GetImage(), nullptr);
}

TEST_F(ImageFontTest, OffsetsSetBeforeTheImageMapCountInTheDefaultHeight)
{
    // The offset is set before any rectangle exists for A, yet it is applied when the map arrives.
    auto font = Load("CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                     "LayerSetCharOffsets Main ('A') ((0, 3));\n"
                     "LayerSetImageMap Main ('A', 'V') ((0, 0, 6, 12), (6, 0, 7, 10));\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    // A's 12-pixel rectangle moved down by 3 reaches 15, beyond V's 10.
    EXPECT_EQ(Layer(*font, u"MAIN").mDefaultHeight, 15);
}

// name becomes the test name suffix.
struct FailingCommand {
    const char* name;
    std::string command;               // one line, placed on line 6
    std::vector<std::string> messages;  // shown in this order
};

class FailingCommandTest : public ImageFontTest, public ::testing::WithParamInterface<FailingCommand> {};

TEST_P(FailingCommandTest, StopsLoadingWithTheLineAndTextOfTheCommand)
{
    const FailingCommand& c = GetParam();
    auto font = Load(std::string(kBaseFont) + "SetDefaultPointSize 9; Define Size 12; CreateLayer Bare;\n" + c.command +
                     ";\nSetDefaultPointSize 20;\n");

    EXPECT_FALSE(font->mFontData->mInitialized);
    // Commands before the failing one took effect, those after it did not.
    EXPECT_EQ(font->mFontData->mDefaultPointSize, 9);
    // Every message is compared whole, including the file, the line and the command text.
    ASSERT_EQ(mMessages.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(mMessages[i], ShownError(c.messages[i], 6, c.command));
    }
    // A font that did not load measures and draws nothing.
    EXPECT_EQ(font->GetStringWidth(u"AV"), 0);
    EXPECT_EQ(font->GetHeight(), 0);
    EXPECT_TRUE(font->mActiveLayers.empty());
}

// Compared character for character with what the font shows, so it is kept exactly as shown.
const char* const kIpt = "Invalid Paramater Type";

// Size is defined as 12 but refused as a point size, so defines are not accepted where a number is
// expected. An unknown layer gives two messages in turn. The bounds cases use the 18 x 12 sheet:
// 12 + 7 = 19 passes the right edge, and 1 + 12 = 13 passes the bottom.
INSTANTIATE_TEST_SUITE_P(
    Commands, FailingCommandTest,
    ::testing::Values(
        FailingCommand{"DefineOfDigitName", "Define 1abc 5", {kIpt}},
        FailingCommand{"DefineOfQuotedName", "Define '+x' 5", {kIpt}},
        FailingCommand{"DefineOfMinusName", "Define -x 5", {kIpt}},
        FailingCommand{"DefineWithUndefinedName", "Define Big (1, Nowhere)", {"Unable to Dereference \"Nowhere\""}},
        FailingCommand{"PointSizeFromDefine", "SetDefaultPointSize Size", {kIpt}},
        FailingCommand{"QuotedPointSize", "SetDefaultPointSize '12'", {kIpt}},
        FailingCommand{"DrawModeTwo", "LayerSetDrawMode Main 2", {kIpt}},
        FailingCommand{"ColorOfThreeValues", "LayerSetColorMult Main (1, 0, 0)", {kIpt}},
        FailingCommand{"OffsetOfThreeValues", "LayerSetOffset Main (1, 2, 3)", {kIpt}},
        FailingCommand{"UnknownLayer", "LayerSetAscent Nowhere 3", {"Undefined Layer", kIpt}},
        FailingCommand{"LayerGivenAsList", "LayerSetAscent (Main) 3", {kIpt}},
        FailingCommand{"CharOfTwoLetters", "LayerSetCharWidths Main ('AV', 'x') (1, 2)", {kIpt}},
        FailingCommand{"ListsOfDifferentLength", "LayerSetCharWidths Main ('A', 'V') (1)", {"List Size Mismatch"}},
        FailingCommand{"KerningListsDiffer", "LayerSetKerningPairs Main ('AV') (1, 2)", {"List Size Mismatch"}},
        FailingCommand{"UnknownCommand", "Frobnicate 1", {"Unknown Command"}},
        FailingCommand{"MissingParameter", "LayerSetAscent Main", {"Invalid Number of Parameters"}},
        FailingCommand{"MissingImage", "LayerSetImage Main 'missing.png'", {"Failed to Load Image"}},
        FailingCommand{"ImageMapWithoutImage", "LayerSetImageMap Bare ('A') ((0, 0, 1, 1))", {"Layer image not set"}},
        FailingCommand{"RectangleOfThreeValues", "LayerSetImageMap Main ('A') ((0, 0, 1))", {kIpt}},
        FailingCommand{"RectanglePastTheRightEdge", "LayerSetImageMap Main ('A') ((12, 0, 7, 12))",
                       {"Image rectangle out of bounds"}},
        FailingCommand{"RectanglePastTheBottom", "LayerSetImageMap Main ('A') ((0, 1, 6, 12))",
                       {"Image rectangle out of bounds"}},
        FailingCommand{"RectangleLeftOfTheImage", "LayerSetImageMap Main ('A') ((-1, 0, 6, 12))",
                       {"Image rectangle out of bounds"}},
        FailingCommand{"RectangleOfNegativeWidth", "LayerSetImageMap Main ('A') ((6, 0, -6, 12))",
                       {"Image rectangle out of bounds"}}),
    [](const ::testing::TestParamInfo<FailingCommand>& info) { return std::string(info.param.name); });

TEST_F(ImageFontTest, RectangleEndingOnTheRightEdgeIsAccepted)
{
    // 11 + 7 = 18 ends exactly on the right edge, and (17, 11, 1, 1) is the bottom-right pixel.
    auto font = LoadBase("LayerSetImageMap Main ('A', 'V') ((11, 0, 7, 12), (17, 11, 1, 1));\n");
    EXPECT_EQ(Layer(*font, u"MAIN").FindCharData(u'A')->mImageRect, Rect(11, 0, 7, 12));
    EXPECT_TRUE(mMessages.empty());
}

TEST_F(ImageFontTest, ErrorOfACommandOverSeveralLinesNamesItsFirstLine)
{
    auto font = Load(std::string(kBaseFont) + "\nLayerSetDrawMode\n  Main\n  2;\n");
    EXPECT_FALSE(font->mFontData->mInitialized);
    ASSERT_EQ(mMessages.size(), 1u);
    const std::string start = ShownError(kIpt, 6, "LayerSetDrawMode");
    EXPECT_EQ(mMessages[0].substr(0, start.size()), start);
}

TEST_F(ImageFontTest, LongCommandIsShownWhole)
{
    // 600 characters in a single command must survive into the message uncut.
    const std::string longName(600, 'q');
    const std::string command = "LayerSetAscent " + longName + " 3";
    auto font = Load(std::string(kBaseFont) + command + ";\n");
    ASSERT_EQ(mMessages.size(), 2u);
    EXPECT_EQ(mMessages[0], ShownError("Undefined Layer", 5, command));
    EXPECT_EQ(mMessages[1], ShownError(kIpt, 5, command));
}

TEST_F(ImageFontTest, TakenLayerNameIsReportedButLoadingGoesOn)
{
    // Layer names ignore case, so main collides with Main.
    auto font = LoadBase("CreateLayer main; LayerSetAscent Main 4;\n");
    EXPECT_EQ(mMessages, std::vector<std::string>{ShownError("Layer Already Exists", 5, "CreateLayer main")});
    // The second layer is still added; later commands go on, and Main still names the first.
    ASSERT_EQ(font->mFontData->mLayers.size(), 2u);
    const FontLayer& second = font->mFontData->mLayers.back();
    EXPECT_EQ(&Layer(*font, u"MAIN"), &font->mFontData->mLayers.front());
    EXPECT_EQ(font->mFontData->mLayers.front().mAscent, 4);
    EXPECT_EQ(second.mAscent, 0);
    // The second layer got no image map, so its first block of character data is empty.
    EXPECT_EQ(second.mCharBlocks[0], nullptr);
}

TEST_F(ImageFontTest, DataWithoutApplicationShowsNothing)
{
    write_file(FontPath(), "Frobnicate;\n");
    Zest::FontData data;
    // Without an application the load still returns true for a file it could read, while the error
    // stays in mErrorText and nothing is shown.
    EXPECT_TRUE(data.LoadDescription(nullptr, FontPath()));
    EXPECT_FALSE(data.mInitialized);
    EXPECT_EQ(data.mErrorText, u"Unknown Command");
    EXPECT_TRUE(mMessages.empty());
}

TEST_F(ImageFontTest, LoadedDataRefusesASecondLoad)
{
    write_file(FontPath(), "SetDefaultPointSize 7;\n");
    Zest::FontData data;
    EXPECT_TRUE(data.LoadDescription(&mApp, FontPath()));
    ASSERT_TRUE(data.mInitialized);
    write_file(work_path("other.txt"), "SetDefaultPointSize 9;\n");
    // A second load is refused and the first one's values and source path stay.
    EXPECT_FALSE(data.LoadDescription(&mApp, work_path("other.txt")));
    EXPECT_EQ(data.mDefaultPointSize, 7);
    EXPECT_EQ(data.mSourceFile, FontPath());
}

TEST_F(ImageFontTest, MissingFileGivesAnUnusableFontWithoutMessage)
{
    ImageFont font(&mApp, work_path("absent.txt"));
    EXPECT_FALSE(font.mFontData->mInitialized);
    EXPECT_TRUE(mMessages.empty());
    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    int width = -1;
    std::vector<Rect> areas{Rect(1, 1, 1, 1)};
    // An unloaded font clears the areas, reports width 0 and draws nothing.
    font.RenderString(&g, 10, 20, u"AV", Color::White, Rect(), &areas, &width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(areas.empty());
    EXPECT_TRUE(target.mBlits.empty());
    EXPECT_EQ(font.GetCharWidth(u'A'), 0);
}

// ---- Kerning and widths -------------------------------------------------------------------

TEST_F(ImageFontTest, KerningKeepsTheLowEightBitsSigned)
{
    // Only the low eight bits are kept, as a signed byte: 130 - 256 = -126 and 200 - 256 = -56.
    auto font = LoadBase("LayerSetKerningPairs Main ('AV', 'VA', 'xA') (130, 200, -2);\n");
    const FontLayer& layer = Layer(*font, u"MAIN");
    EXPECT_EQ(layer.FindCharData(u'A')->mKerning.at(u'V'), -126);
    EXPECT_EQ(layer.FindCharData(u'V')->mKerning.at(u'A'), -56);
    EXPECT_EQ(layer.FindCharData(u'x')->mKerning.at(u'A'), -2);
}

// Written as little-endian 16-bit units, for characters beyond one byte.
std::string Utf16File(const std::u16string& text)
{
    // Starts with the FF FE byte-order mark, then writes each unit low byte first.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

TEST_F(ImageFontTest, KerningPairFromAnEmptyBlockEndsTheCommandWithSuccess)
{
    // None of the three entries lands in A's kerning, yet the command counts as a success and the
    // point-size command after it still runs.
    write_file(FontPath(), Utf16File(u"CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                                     u"LayerSetImageMap Main ('A', 'V') ((0, 0, 6, 12), (6, 0, 7, 12));\n"
                                     u"LayerSetKerningPairs Main ('AVX', '\u0441A', 'AV') (1, 5, 9);\n"
                                     u"SetDefaultPointSize 11;\n"));
    ImageFont font(&mApp, FontPath());
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_TRUE(mMessages.empty());
    EXPECT_TRUE(Layer(font, u"MAIN").FindCharData(u'A')->mKerning.empty());
    EXPECT_EQ(font.GetDefaultPointSize(), 11);
}

TEST_F(ImageFontTest, SpacingAndKerningBelongToTheGapBeforeACharacter)
{
    auto font = LoadBase("LayerSetKerningPairs Main ('AV') (-2); LayerSetSpacing Main 1;\n");
    EXPECT_EQ(font->GetCharWidth(u'A'), 6);
    EXPECT_EQ(font->GetStringWidth(u"A"), 6);
    // The first argument is the character and the second the one before it: V after A is 7 - 2 + 1
    // = 6, and A after V is 6 + 0 + 1 = 7.
    EXPECT_EQ(font->GetCharWidthAfter(u'V', u'A'), 6);
    EXPECT_EQ(font->GetCharWidthAfter(u'A', u'V'), 7);
    // A's 6 plus V's 6 is 12, and x adds 5 + 1, giving 18; the narrow variant agrees.
    EXPECT_EQ(font->GetStringWidth(u"AV"), 12);
    EXPECT_EQ(font->GetStringWidth(u"AVx"), 18);
    EXPECT_EQ(font->GetStringWidthNarrow("AVx"), 18);

    // With one active layer the drawn width is the measured one.
    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    int width = 0;
    font->RenderString(&g, 3, 20, u"AVxA", Color::White, Rect(), nullptr, &width);
    EXPECT_EQ(width, font->GetStringWidth(u"AVxA"));
    ASSERT_EQ(target.mBlits.size(), 4u);
    // V starts at 3 + 6 - 2 + 1 = 8, and x at 3 + 12 + 1 = 16.
    EXPECT_EQ(target.mBlits[1].x, 3 + 6 - 1);
    EXPECT_EQ(target.mBlits[2].x, 3 + 12 + 1);
}

TEST_F(ImageFontTest, WidthAndGapPastTheIntRangeSaturate)
{
    // V's width is the largest int, and the spacing of 1 would carry it past the range.
    auto font = LoadBase("LayerSetCharWidths Main ('V') (2147483647); LayerSetSpacing Main 1;\n");
    EXPECT_EQ(font->GetCharWidth(u'V'), INT32_MAX);
    EXPECT_EQ(font->GetCharWidthAfter(u'V', u'A'), INT32_MAX);
    EXPECT_EQ(font->GetStringWidth(u"AV"), INT32_MAX);
    EXPECT_EQ(font->GetCharWidthAfterNarrow('V', 'A'), INT32_MAX);
}

TEST_F(ImageFontTest, PointSizeScalesWidthsMetricsAndPositions)
{
    auto font = LoadBase("LayerSetPointSize Main 16; SetDefaultPointSize 12; LayerSetOffset Main (4, 0);\n"
                         "LayerSetKerningPairs Main ('AV') (-2); LayerSetSpacing Main 1;\n");
    // Factor 0.75, each length truncated: A 4, V 5, the gap trunc(-0.75) = 0.
    EXPECT_EQ(font->GetCharWidth(u'A'), 4);
    EXPECT_EQ(font->GetCharWidth(u'V'), 5);
    EXPECT_EQ(font->GetStringWidth(u"AV"), 9);
    // Ascent 10 * 0.75 = 7.5 becomes 7, and height 12 * 0.75 becomes 9.
    EXPECT_EQ(font->GetAscent(), 7);
    EXPECT_EQ(font->GetHeight(), 9);

    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    font->DrawString(&g, 10, 30, u"AV", Color::White, Rect());
    ASSERT_EQ(target.mBlits.size(), 2u);
    // The offset 4 * 0.75 = 3 moves A to 13, and its top is 30 - 7 = 23.
    EXPECT_EQ(target.mBlits[0].x, 13);
    EXPECT_EQ(target.mBlits[0].y, 23);
    EXPECT_EQ(target.mBlits[0].src.mWidth, 4);
    EXPECT_EQ(target.mBlits[0].src.mHeight, 9);
    // V follows A's scaled width with a gap of 0.
    EXPECT_EQ(target.mBlits[1].x, 13 + 4);
    EXPECT_EQ(target.mBlits[1].src.mWidth, 5);
    // A scaled copy of the glyphs is drawn from, not the layer image.
    EXPECT_NE(target.mBlits[0].source, Layer(*font, u"MAIN").mImage.GetImage());

    // At the layer's own size nothing is scaled.
    font->SetPointSize(16);
    // At the layer's own point size the widths add up unscaled: 6 + 7 - 2 + 1 = 12.
    EXPECT_EQ(font->GetStringWidth(u"AV"), 12);
    EXPECT_EQ(font->GetAscent(), 10);
    target.mBlits.clear();
    font->DrawString(&g, 10, 30, u"A", Color::White, Rect());
    ASSERT_EQ(target.mBlits.size(), 1u);
    EXPECT_EQ(target.mBlits[0].source, Layer(*font, u"MAIN").mImage.GetImage());
    // Drawing at that size takes A's original rectangle straight from the layer image.
    EXPECT_EQ(target.mBlits[0].src, Rect(0, 0, 6, 12));
}

TEST_F(ImageFontTest, ScaleTwoDoublesGlyphsAndMetrics)
{
    // x is remapped to a 5 x 9 rectangle so that its height doubles to 18.
    auto font = LoadBase("LayerSetImageMap Main ('x') ((12, 2, 5, 9));\n");
    font->SetScale(2.0);
    // Scale 2 doubles V's 7 to 14, the ascent to 20 and the height to 24.
    EXPECT_EQ(font->GetCharWidth(u'V'), 14);
    EXPECT_EQ(font->GetAscent(), 20);
    EXPECT_EQ(font->GetHeight(), 24);
    ASSERT_EQ(font->mActiveLayers.size(), 1u);
    const Zest::ActiveFontLayer& active = font->mActiveLayers.front();
    // The active layer owns its scaled glyph image, which is 24 high, twice the sheet.
    ASSERT_TRUE(active.mOwnsImage);
    EXPECT_EQ(active.mImage->GetHeight(), 24);
    EXPECT_EQ(active.FindRect(u'A')->mWidth, 12);
    EXPECT_EQ(active.FindRect(u'x')->mHeight, 18);
    // The glyph of A was drawn into the scaled image: its pixels are opaque.
    auto* scaled = static_cast<MemoryImage*>(active.mImage);
    const Rect a = *active.FindRect(u'A');
    EXPECT_EQ(PixelAt(*scaled, a.mX + 5, a.mY + 5) >> 24, 0xFFu);
}

TEST_F(ImageFontTest, HugeScaleMakesNoGlyphImageButStillMeasures)
{
    auto font = LoadBase("");
    // The doubled row would need about 2e12 pixels: no image is made and nothing is drawn.
    font->SetScale(100000.0);
    // Metrics still scale: 6 * 100000 and 10 * 100000.
    EXPECT_EQ(font->GetCharWidth(u'A'), 600000);
    EXPECT_EQ(font->GetAscent(), 1000000);
    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    int width = 0;
    font->RenderString(&g, 0, 20, u"AV", Color::White, Rect(), nullptr, &width);
    // The width is measured even though no glyph is drawn: (6 + 7) * 100000.
    EXPECT_EQ(width, 1300000);
    EXPECT_TRUE(target.mBlits.empty());
}

TEST_F(ImageFontTest, WhitenedScaledGlyphsKeepOnlyTheirAlpha)
{
    // Half-transparent red everywhere, so whitening shows up in the colour bits.
    Picture red{Pixels(18 * 12, 0x80FF0000u), 18, 12};
    WritePicture("red.png", red);
    auto font = LoadBase("LayerSetImage Main 'red.png';\n");
    font->mWhitenScaledImages = true;
    font->SetScale(0.5);
    font->EnsureActiveLayers();
    auto* scaled = static_cast<MemoryImage*>(font->mActiveLayers.front().mImage);
    // Scale 0.5 halves the 12-row sheet to 6.
    ASSERT_EQ(scaled->GetHeight(), 6);
    const Rect v = *font->mActiveLayers.front().FindRect(u'V');
    const std::uint32_t pixel = PixelAt(*scaled, v.mX + 1, v.mY + 2);
    // The colour bits are white while some alpha remains.
    EXPECT_EQ(pixel & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_NE(pixel >> 24, 0u);
}

// ---- Layers chosen by point size and tags -------------------------------------------------

TEST_F(ImageFontTest, PointRangeAndTagsChooseTheActiveLayers)
{
    // Each layer is a copy of Main: Ranged covers 10 to 20, Open starts at 10 with no upper bound
    // (-1), Bold needs the tag bold and Upright is dropped by italic.
    auto font = LoadBase("CreateLayerFrom Ranged Main; LayerPointRange Ranged 10 20;\n"
                         "CreateLayerFrom Open Main; LayerPointRange Open 10 -1;\n"
                         "CreateLayerFrom Bold Main; LayerRequireTags Bold ('bold');\n"
                         "CreateLayerFrom Upright Main; LayerExcludeTags Upright ('italic');\n"
                         "LayerSetAscent Bold 30;\n");
    // Rebuilds the active layers and lists their base layers in order, so each check sees the
    // current size and tags.
    const auto active = [&font]() {
        font->EnsureActiveLayers();
        std::vector<const FontLayer*> layers;
        for (const auto& a : font->mActiveLayers)
            layers.push_back(a.mBaseLayer);
        return layers;
    };
    const FontLayer* main = &Layer(*font, u"MAIN");
    const FontLayer* ranged = &Layer(*font, u"RANGED");
    const FontLayer* open = &Layer(*font, u"OPEN");
    const FontLayer* bold = &Layer(*font, u"BOLD");
    const FontLayer* upright = &Layer(*font, u"UPRIGHT");

    // At the default size neither ranged layer applies, and Bold lacks its tag.
    EXPECT_EQ(active(), (std::vector<const FontLayer*>{main, upright}));
    font->SetPointSize(10);
    // Both ends of a range count: 10 and 20 are inside it.
    EXPECT_EQ(active(), (std::vector<const FontLayer*>{main, ranged, open, upright}));
    font->SetPointSize(20);
    EXPECT_EQ(active(), (std::vector<const FontLayer*>{main, ranged, open, upright}));
    font->SetPointSize(21);
    EXPECT_EQ(active(), (std::vector<const FontLayer*>{main, open, upright}));
    font->SetPointSize(9);
    EXPECT_EQ(active(), (std::vector<const FontLayer*>{main, upright}));

    // With only 10-ascent layers active the ascent is 10.
    EXPECT_EQ(font->GetAscent(), 10);
    EXPECT_TRUE(font->AddTag("bold"));
    EXPECT_TRUE(font->HasTag("Bold"));
    // Tags ignore case, so BOLD is already present and is stored once, upper case.
    EXPECT_FALSE(font->AddTag("BOLD"));
    EXPECT_EQ(font->mTags, std::vector<std::u16string>{u"BOLD"});
    EXPECT_TRUE(font->AddTag("Italic"));
    // Adding Italic drops Upright, and Bold joins now that its tag is set.
    EXPECT_EQ(active(), (std::vector<const FontLayer*>{main, bold}));
    // The metrics follow the active layers.
    EXPECT_EQ(font->GetAscent(), 30);
    EXPECT_TRUE(font->RemoveTag("BOLD"));
    // Removing a tag ignores case too; a second removal finds nothing.
    EXPECT_FALSE(font->RemoveTag("bold"));
    EXPECT_EQ(active(), (std::vector<const FontLayer*>{main}));
    EXPECT_EQ(font->GetAscent(), 10);
}

TEST_F(ImageFontTest, CloneSharesTheDataAndKeepsItsOwnScaledImages)
{
    auto font = LoadBase("LayerSetPointSize Main 16; SetDefaultPointSize 12;\n");
    std::unique_ptr<Zest::Font> clone(font->Clone());
    // The clone shares the description data, so the reference count rises to 2.
    EXPECT_EQ(font->mFontData->mRefCount, 2);
    auto& copy = static_cast<ImageFont&>(*clone);
    ASSERT_EQ(copy.mActiveLayers.size(), 1u);
    // The clone makes its own scaled images at 12 points instead of sharing the original's.
    EXPECT_NE(copy.mActiveLayers.front().mImage, font->mActiveLayers.front().mImage);
    font.reset();
    EXPECT_EQ(copy.mFontData->mRefCount, 1);
    // The data survives the original: the clone still measures 9 at a factor of 0.75.
    EXPECT_EQ(copy.GetStringWidth(u"AV"), 9);
    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    copy.DrawString(&g, 0, 20, u"A", Color::White, Rect());
    EXPECT_EQ(target.mBlits.size(), 1u);
}

// ---- Drawing ------------------------------------------------------------------------------

TEST_F(ImageFontTest, OrdersBeyondTheBucketRangeAreClampedToTheEnds)
{
    // Made in the opposite order to the expected drawing order.
    auto font = Load("Define Boxes ((0, 0, 6, 12));\n"
                     "CreateLayer D; LayerSetImage D 'glyphs.png'; LayerSetImageMap D ('A') Boxes;\n"
                     "LayerSetBaseOrder D 200; LayerSetCharOrders D ('A') (100); LayerSetColorMult D (0, 0, 0.2, 1);\n"
                     "CreateLayerFrom C D; LayerSetBaseOrder C 126; LayerSetCharOrders C ('A') (0);\n"
                     "LayerSetColorMult C (0, 0, 0.4, 1);\n"
                     "CreateLayerFrom B C; LayerSetBaseOrder B -127; LayerSetColorMult B (0, 0, 0.6, 1);\n"
                     "CreateLayerFrom A C; LayerSetBaseOrder A -100; LayerSetCharOrders A ('A') (-100);\n"
                     "LayerSetColorMult A (0, 0, 0.8, 1);\n");
    ASSERT_TRUE(font->mFontData->mInitialized) << (mMessages.empty() ? "" : mMessages.back());
    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    font->DrawString(&g, 0, 20, u"A", Color::White, Rect());
    std::vector<int> blues;
    for (const auto& blit : target.mBlits)
        blues.push_back(blit.color.mBlue);
    // The blue multipliers 0.8, 0.6, 0.4 and 0.2 of 255 give 204, 153, 102 and 51, so layers A, B,
    // C and D are drawn in that order.
    EXPECT_EQ(blues, (std::vector<int>{204, 153, 102, 51}));
}

TEST_F(ImageFontTest, ShadowLayerIsDrawnUnderTheWholeString)
{
    // The shadow is a copy of Main moved by (2, 2), with a lower base order, half-alpha black, and
    // draw mode 1.
    auto font = LoadBase("CreateLayerFrom Shadow Main; LayerSetOffset Shadow (2, 2); LayerSetBaseOrder Shadow -1;\n"
                         "LayerSetColorMult Shadow (0, 0, 0, 0.5); LayerSetDrawMode Shadow 1;\n");
    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    // The context's own colour and draw mode are set so the test can see them restored afterwards.
    g.SetColor(Color(1, 2, 3, 4));
    g.SetDrawMode(0);
    std::vector<Rect> areas;
    font->RenderString(&g, 10, 20, u"AV", Color(255, 255, 255, 255), Rect(), &areas, nullptr);
    ASSERT_EQ(target.mBlits.size(), 4u);
    // Shadows of both characters first, then the faces, each in string order.
    EXPECT_EQ(target.mBlits[0].x, 12);
    // The faces' top is 20 - 10 = 10, and the shadow's is 2 lower.
    EXPECT_EQ(target.mBlits[0].y, 12);
    // Alpha 0.5 of 255 truncates to 127.
    EXPECT_EQ(target.mBlits[0].color, Color(0, 0, 0, 127));
    EXPECT_EQ(target.mBlits[0].drawMode, 1);
    EXPECT_EQ(target.mBlits[1].x, 18);
    EXPECT_EQ(target.mBlits[2].x, 10);
    EXPECT_EQ(target.mBlits[2].y, 10);
    EXPECT_EQ(target.mBlits[2].color, Color(255, 255, 255, 255));
    // A layer with draw mode -1 uses the context's mode, 0 here.
    EXPECT_EQ(target.mBlits[2].drawMode, 0);
    // V starts 6 after A, at 16, and its shadow at 18.
    EXPECT_EQ(target.mBlits[3].x, 16);
    // Areas in queueing order: per character, per layer in layer order.
    EXPECT_EQ(areas, (std::vector<Rect>{Rect(10, 10, 6, 12), Rect(12, 12, 6, 12), Rect(16, 10, 7, 12),
                                        Rect(18, 12, 7, 12)}));
    // The context is left as it was.
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_FALSE(g.GetColorizeImages());
}

struct ColourCase {
    // Case name, then the multiplier and the added colour as description text.
    const char* name;
    const char* mult;
    const char* add;
    Color text;
    Color expected;
};

class GlyphColourTest : public ImageFontTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(GlyphColourTest, MultipliesAddsAndStaysInTheChannelRange)
{
    const ColourCase& c = GetParam();
    auto font = LoadBase(std::string("LayerSetColorMult Main ") + c.mult + "; LayerSetColorAdd Main " + c.add + ";\n");
    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    // One character, so the single blit carries the colour worked out from the text colour and the
    // layer.
    font->DrawString(&g, 0, 20, u"A", c.text, Rect());
    ASSERT_EQ(target.mBlits.size(), 1u);
    EXPECT_EQ(target.mBlits[0].color, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, GlyphColourTest,
    ::testing::Values(ColourCase{"Multiplied", "(1, 0, 0, 1)", "(0, 0, 0, 0)", Color(200, 200, 200, 128),
                                 Color(200, 0, 0, 128)},
                      ColourCase{"AddedPastFull", "(1, 0, 0, 1)", "(0.4, 0, 0, 0)", Color(200, 200, 200, 128),
                                 Color(255, 0, 0, 128)},
                      ColourCase{"NegativeAddStopsAtZero", "(1, 1, 1, 1)", "(-1, -0.1, 0, -2)",
                                 Color(200, 100, 30, 255), Color(0, 75, 30, 0)},
                      ColourCase{"TextColourPastFull", "(1, 1, 1, 1)", "(0, 0, 0, 0)", Color(300, 255, 0, 255),
                                 Color(255, 255, 0, 255)}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

class GlyphLimitTest : public ImageFontTest, public ::testing::WithParamInterface<int> {};

TEST_P(GlyphLimitTest, AStringQueuesAtMost4096Glyphs)
{
    const int count = GetParam();
    // x becomes a one-pixel glyph advancing one pixel, so both the count and the width read as the
    // number of glyphs.
    auto font = LoadBase("LayerSetImageMap Main ('x') ((0, 0, 1, 1)); LayerSetCharWidths Main ('x') (1);\n");
    RecordingImage target(5000, 20);
    Zest::Graphics g(&target);
    int width = 0;
    std::vector<Rect> areas;
    font->RenderString(&g, 0, 10, std::u16string(std::size_t(count), u'x'), Color::White, Rect(), &areas, &width);
    // Characters past 4096 are neither drawn nor counted in the reported width.
    const int drawn = std::min(count, 4096);
    ASSERT_EQ(int(target.mBlits.size()), drawn);
    EXPECT_EQ(int(areas.size()), drawn);
    EXPECT_EQ(width, drawn);
    EXPECT_EQ(target.mBlits.back().x, drawn - 1);
}

// Just below, at, just above and well beyond the limit.
INSTANTIATE_TEST_SUITE_P(Counts, GlyphLimitTest, ::testing::Values(4095, 4096, 4097, 5000));

TEST_F(ImageFontTest, WideCodesWithoutTheirBlockOrAWindows1251ByteUseBlockZeroUnmapped)
{
    auto font = LoadBase("SetCharMap ('A') ('V');\n");
    // Codes below 256 go through the map; U+0541 and U+0462 have no Windows-1251 byte and do not.
    EXPECT_EQ(font->GetCharWidth(u'A'), 7);
    // U+0541 falls back to block 0 at its low byte 0x41 without the map, so it takes A's own 6;
    // U+0462 falls to 0x62, b, which has no glyph.
    EXPECT_EQ(font->GetCharWidth(u'\u0541'), 6);
    EXPECT_EQ(font->GetCharWidth(u'\u0462'), 0);
    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    font->DrawString(&g, 0, 20, u"\u0541A", Color::White, Rect());
    ASSERT_EQ(target.mBlits.size(), 2u);
    // U+0541 draws A's own rectangle, while A, mapped, draws V's.
    EXPECT_EQ(target.mBlits[0].src, Rect(0, 0, 6, 12));
    EXPECT_EQ(target.mBlits[1].src, Rect(6, 0, 7, 12));
}

TEST_F(ImageFontTest, WideCodeWithItsOwnBlockUsesIt)
{
    // A UTF-16 file, so U+0441 can be named directly.
    write_file(FontPath(), Utf16File(u"CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                                     u"LayerSetImageMap Main ('A', '\u0441') ((0, 0, 6, 12), (6, 0, 7, 12));\n"
                                     u"LayerSetCharWidths Main ('A', '\u0441') (6, 7);\n"));
    ImageFont font(&mApp, FontPath());
    ASSERT_TRUE(font.mFontData->mInitialized);
    // The font's own Cyrillic glyph wins over the one of its Windows-1251 byte (0xF1).
    EXPECT_EQ(font.GetCharWidth(u'\u0441'), 7);
    // Block 4 exists: its empty entries do not fall back to block 0.
    EXPECT_EQ(font.GetCharWidth(u'\u0442'), 0);
    // U+0541's block does not exist, so it still falls back to A's glyph.
    EXPECT_EQ(font.GetCharWidth(u'\u0541'), 6);
}

TEST_F(ImageFontTest, CodeWithNeitherItsBlockNorBlockZeroHasNoWidthAndNoGlyph)
{
    // Only block 4 holds data.
    write_file(FontPath(), Utf16File(u"CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                                     u"LayerSetImageMap Main ('\u0441') ((6, 0, 7, 12));\n"
                                     u"LayerSetCharWidths Main ('\u0441') (7); LayerSetSpacing Main 1;\n"));
    ImageFont font(&mApp, FontPath());
    ASSERT_TRUE(font.mFontData->mInitialized) << (mMessages.empty() ? "" : mMessages.back());
    EXPECT_EQ(font.GetCharWidth(u'A'), 0);
    EXPECT_EQ(font.GetCharWidthNarrow('A'), 0);
    EXPECT_EQ(font.GetCharWidth(u'\u0441'), 7);
    // Only the spacing between the characters is left of the unknown ones.
    EXPECT_EQ(font.GetStringWidth(u"A\u0441A"), 9);

    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    int width = -1;
    std::vector<Rect> areas;
    font.RenderString(&g, 10, 20, u"A\u0441A", Color::White, Rect(), &areas, &width);
    ASSERT_EQ(target.mBlits.size(), 1u);
    EXPECT_EQ(target.mBlits[0].src, Rect(6, 0, 7, 12));
    // The single glyph sits after the first gap: 10 + 0 + 1 = 11.
    EXPECT_EQ(target.mBlits[0].x, 11);
    // No ascent was set, so the glyph's top is at y 20 itself.
    EXPECT_EQ(areas, std::vector<Rect>{Rect(11, 20, 7, 12)});
    // Drawn as measured.
    EXPECT_EQ(width, 9);
}

// Draws into a fresh opaque black picture.
Pixels DrawnPixels(const std::function<void(Zest::Graphics&)>& draw)
{
    // Made through the global application, which FontTestApp is in these tests; 40 x 20 opaque
    // black.
    MemoryImage target(Zest::gZestAppBase);
    const Pixels black(40 * 20, 0xFF000000u);
    target.SetBits(black.data(), 40, 20);
    Zest::Graphics g(&target);
    draw(g);
    const std::uint32_t* bits = target.GetBits();
    // PixelCount gives width times height, 800 words here.
    return Pixels(bits, bits + target.PixelCount());
}

TEST_F(ImageFontTest, ByteC0AndCodeC0DrawTheSameGlyph)
{
    // An 8-bit file: the byte C0 is the character U+00C0.
    auto font = LoadBase("LayerSetImageMap Main ('\xC0') ((6, 0, 7, 12)); LayerSetCharWidths Main ('\xC0') (8);\n"
                         "LayerSetKerningPairs Main ('A\xC0') (-3);\n");
    EXPECT_EQ(font->GetCharWidthNarrow('\xC0'), 8);
    EXPECT_EQ(font->GetCharWidth(u'\u00C0'), 8);
    // 6 + 8 - 3 = 11, and C0 after A is 8 - 3 = 5.
    EXPECT_EQ(font->GetStringWidthNarrow("A\xC0"), 6 + 8 - 3);
    EXPECT_EQ(font->GetCharWidthAfterNarrow('\xC0', 'A'), 5);

    const Pixels narrow = DrawnPixels(
        [&](Zest::Graphics& g) { font->DrawStringNarrow(&g, 2, 15, "A\xC0", Color(0, 255, 0), Rect()); });
    const Pixels wide = DrawnPixels(
        [&](Zest::Graphics& g) { font->DrawString(&g, 2, 15, u"A\u00C0", Color(0, 255, 0), Rect()); });
    // The narrow and wide calls give pixel-identical results.
    EXPECT_EQ(narrow, wide);
    // Column 2 + 6 - 3 + 6 is only covered by the glyph of C0, column 3 by A's.
    EXPECT_NE(narrow[std::size_t(10) * 40 + 3], 0xFF000000u);
    EXPECT_EQ(narrow[std::size_t(10) * 40 + 11], narrow[std::size_t(10) * 40 + 3]);
    EXPECT_EQ(narrow[std::size_t(10) * 40 + 15], 0xFF000000u);
}

// ---- Glyph strips -------------------------------------------------------------------------

TEST_F(ImageFontTest, GlyphStripTakesWidthsInFileOrderAndMapsMissingCapitals)
{
    // The first line gives the space width 4 and the ascent 8; then characters and widths follow
    // in strip order, the line with leading spaces naming #.
    write_file(work_path("strip.txt"), "4 8\nA 5\nb 6\n  # 3\n");
    MemoryImage strip(&mApp);
    SetPicture(strip, WhiteSheet(20, 10));
    ImageFont font(&strip, work_path("strip.txt"));
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.GetAscent(), 8);
    // The height is the strip's 10 rows.
    EXPECT_EQ(font.GetHeight(), 10);
    EXPECT_EQ(font.GetCharWidth(u' '), 4);
    EXPECT_EQ(font.GetCharWidth(u'b'), 6);
    // B has no width but b has: B draws as b, and a as A.
    EXPECT_EQ(font.GetCharWidth(u'B'), 6);
    EXPECT_EQ(font.GetCharWidth(u'a'), 5);
    EXPECT_EQ(font.GetCharWidth(u'c'), 0);
    const Zest::ActiveFontLayer& active = font.mActiveLayers.front();
    // A takes columns 0 to 4, b starts at 5 and # at 11; the space takes no room in the strip.
    EXPECT_EQ(*active.FindRect(u'b'), Rect(5, 0, 6, 10));
    EXPECT_EQ(*active.FindRect(u'#'), Rect(11, 0, 3, 10));

    RecordingImage target(100, 50);
    Zest::Graphics g(&target);
    font.DrawString(&g, 0, 20, u"B", Color::White, Rect());
    ASSERT_EQ(target.mBlits.size(), 1u);
    // Unscaled strips draw straight from the strip image.
    EXPECT_EQ(target.mBlits[0].source, &strip);
    EXPECT_EQ(target.mBlits[0].src, Rect(5, 0, 6, 10));
    // Top at 20 minus the ascent 8.
    EXPECT_EQ(target.mBlits[0].y, 12);
}

TEST_F(ImageFontTest, GlyphStripWidthsPathIsFoundAsOtherGamePathsAre)
{
    // On disk: a folder named in UTF-8 with a mixed-case file; asked for: the Windows-1251 name, a
    // backslash and other letter case.
    std::filesystem::create_directories(work_path("\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82"));
    write_file(work_path("\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82/Strip.Txt"), "4 8\nA 5\n");
    MemoryImage strip(&mApp);
    SetPicture(strip, WhiteSheet(20, 10));
    // The path is given with the folder name as Windows-1251 bytes, a backslash, and the file name
    // in other letter case.
    ImageFont font(&strip, work_path("\xD8\xF0\xE8\xF4\xF2\\STRIP.txt"));
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(font.GetCharWidth(u'A'), 5);
    EXPECT_EQ(font.GetAscent(), 8);
}

TEST_F(ImageFontTest, ScaledGlyphStripIsMadeWithTheApplication)
{
    // The scaled image is expected to be made through the global application, so that has to be
    // mApp.
    ASSERT_EQ(Zest::gZestAppBase, &mApp);
    write_file(work_path("strip.txt"), "4 8\nA 5\nb 6\n");
    MemoryImage strip(&mApp);
    // Only columns 5 to 10, b's cell, are opaque green; the rest is transparent.
    Pixels pixels(20 * 10, 0u);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 11; ++x)
            pixels[std::size_t(y) * 20 + x] = 0xFF00FF00u;
    strip.SetBits(pixels.data(), 20, 10);
    ImageFont font(&strip, work_path("strip.txt"));
    ASSERT_TRUE(font.mFontData->mInitialized);
    // A font built from a strip holds no application in its data.
    EXPECT_EQ(font.mFontData->mApp, nullptr);
    font.SetScale(2.0);
    font.EnsureActiveLayers();
    ASSERT_EQ(font.mActiveLayers.size(), 1u);
    const Zest::ActiveFontLayer& active = font.mActiveLayers.front();
    ASSERT_TRUE(active.mOwnsImage);
    auto* scaled = static_cast<MemoryImage*>(active.mImage);
    // The application's image set holds the scaled image, so it was made through mApp.
    EXPECT_EQ(mApp.mMemoryImageSet.count(scaled), 1u);
    const Rect b = *active.FindRect(u'b');
    // b's 6 x 10 cell doubles to 12 x 20.
    EXPECT_EQ(b.mWidth, 12);
    EXPECT_EQ(b.mHeight, 20);
    // The glyph of b was drawn into its doubled rectangle (filtered: green within rounding).
    const std::uint32_t pixel = PixelAt(*scaled, b.mX + 6, b.mY + 10);
    // Sampled in the middle of the doubled cell: opaque, with no red or blue, and green within
    // filtering of full.
    EXPECT_EQ(pixel & 0xFFFF00FFu, 0xFF000000u);
    EXPECT_GE((pixel >> 8) & 0xFFu, 0xF0u);
}

TEST_F(ImageFontTest, GlyphStripWithoutWidthsFileDoesNotLoad)
{
    MemoryImage strip(&mApp);
    // A strip whose widths file does not exist leaves the font unloaded and measuring 0.
    ImageFont font(&strip, work_path("absent.txt"));
    EXPECT_FALSE(font.mFontData->mInitialized);
    EXPECT_EQ(font.GetCharWidth(u'A'), 0);
}

// ---- Golden -------------------------------------------------------------------------------

// Three 8 x 12 glyphs with holes, so that the shadow shows through the faces.
Picture PatternSheet()
{
    // # is opaque white and . fully transparent; the row strings are 24 characters wide, matching
    // the picture.
    const char* const rows[12] = {
        "........................",
        "..####....#####...#####.",
        ".##..##...##..##..##....",
        ".##..##...##..##..##....",
        ".######...#####...##....",
        ".##..##...##..##..##....",
        ".##..##...##..##..##....",
        ".##..##...#####...#####.",
        "........................",
        "........................",
        "........................",
        "........................",
    };
    Picture picture{Pixels(24 * 12, 0u), 24, 12};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            if (rows[y][x] == '#')
                picture.pixels[std::size_t(y) * 24 + x] = 0xFFFFFFFFu;
    return picture;
}

TEST_F(ImageFontTest, TwoLayerStringIntoArgbMatchesGolden)
{
    WritePicture("pattern.png", PatternSheet());
    // Three 8-wide cells, with advances 7, 7 and 6 and kerning -5 after A. The shadow copy is
    // moved by (2, 2), drawn first and black at alpha 0.6.
    auto font = Load("CreateHorzSpanRectList Cells (0, 0, 0, 12) (8, 8, 8);\n"
                     "CreateLayer Face; LayerSetImage Face 'pattern.png';\n"
                     "LayerSetImageMap Face ('A', 'B', 'C') Cells; LayerSetCharWidths Face ('A', 'B', 'C') (7, 7, 6);\n"
                     "LayerSetAscent Face 8; LayerSetKerningPairs Face ('AB') (-5);\n"
                     "CreateLayerFrom Shadow Face; LayerSetOffset Shadow (2, 2); LayerSetBaseOrder Shadow -1;\n"
                     "LayerSetColorMult Shadow (0, 0, 0, 0.6);\n");
    ASSERT_TRUE(font->mFontData->mInitialized) << (mMessages.empty() ? "" : mMessages.back());

    constexpr int kWidth = 48;
    constexpr int kHeight = 20;
    MemoryImage target(&mApp);
    Pixels background(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            background[std::size_t(y) * kWidth + x] = y < kHeight / 2 ? 0xFF5080C0u : 0x80E0E0E0u;
    target.SetBits(background.data(), kWidth, kHeight);
    Zest::Graphics g(&target);
    // The translation moves the string start from 2 to 3.
    g.Translate(1, 0);
    font->DrawString(&g, 2, 12, u"ABCA", Color(255, 200, 40), Rect());

    const std::uint32_t* bits = target.GetBits();
    const Pixels words(bits, bits + target.PixelCount());
    // B starts at 3 + 7 - 5 = 5, its shadow's left stem at 5 + 2 + 2 = 9, where A's right stem is:
    // the face, drawn after every shadow, shows as on A's left stem (column 4), which no shadow
    // reaches. The shadow alone darkens the background.
    const std::size_t row = std::size_t(9) * kWidth;
    // Sampled in row 9 of the target, where A's left stem and the overlapping stems both show the
    // face colour.
    EXPECT_EQ(words[row + 9], words[row + 4]);
    EXPECT_NE(words[row + 4], background[row + 4]);
    // Row 11, column 6 is covered by a shadow and by no face.
    const std::size_t shadowOnly = std::size_t(11) * kWidth + 6;
    EXPECT_NE(words[shadowOnly], background[shadowOnly]);
    EXPECT_NE(words[shadowOnly], words[row + 4]);
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "image_font_two_layers.txt",
                                             words, words, kWidth, kHeight, "image_font_two_layers.png"));
}

} } // namespace
