// The image base: cel grid, animation ownership, the two operations built on FillRect, the default
// operations, and the display's pixel format.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RecordingImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using test::ImageCall;
using test::ImageOp;
using test::RecordingImage;

// Adds the four fields to the failure message so a mismatch shows both rectangles' numbers.
void ExpectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_EQ(actual, expected) << "got (" << actual.mX << "," << actual.mY << "," << actual.mWidth
                                << "," << actual.mHeight << ")";
}

// The rectangles of the FillRect calls, in order.
std::vector<Rect> FillRects(const RecordingImage& image)
{
    std::vector<Rect> rects;
    for (const ImageCall& call : image.CallsOf(ImageOp::FillRect))
        rects.push_back(call.rect);
    return rects;
}

// ---- Cel grid -------------------------------------------------------------------------------

struct CelCase {
    // Image size, grid shape and the cel number asked for.
    std::int32_t width, height, cols, rows, cel;
    // Also supplies the expected cel width and height.
    Rect expected;
};

// Cel width is width / cols and cel height is height / rows. Cel n lies at column n % cols and row
// n / cols. For 96 x 40 in a 3 x 2 grid, cel 4 is column 1, row 1: (32, 20, 32, 20).
TEST(ImageCelGrid, CelRectByNumberAndByColumnRow)
{
    const CelCase cases[] = {
        {96, 40, 3, 2, 0, {0, 0, 32, 20}},
        {96, 40, 3, 2, 2, {64, 0, 32, 20}},
        {96, 40, 3, 2, 4, {32, 20, 32, 20}},
        {96, 40, 3, 2, 5, {64, 20, 32, 20}},
        // Not a multiple of the columns: the cel width truncates, the last pixel belongs to no cel.
        {100, 10, 3, 1, 2, {66, 0, 33, 10}},
        {100, 10, 1, 1, 0, {0, 0, 100, 10}},
        // A bad grid of zero columns or rows gives empty cels instead of a division by zero.
        {96, 40, 0, 2, 3, {0, 0, 0, 20}},
        {96, 40, 3, 0, 4, {32, 0, 32, 0}},
    };
    for (const CelCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " grid " << c.cols << "x"
                                        << c.rows << " cel " << c.cel);
        RecordingImage image(c.width, c.height);
        image.mNumCols = c.cols;
        image.mNumRows = c.rows;
        EXPECT_EQ(image.GetCelWidth(), c.expected.mWidth);
        EXPECT_EQ(image.GetCelHeight(), c.expected.mHeight);
        ExpectRect(image.GetCelRect(c.cel), c.expected);
        // Skipped for zero columns, where the test's own % and / would divide by zero.
        if (c.cols > 0) {
            ExpectRect(image.GetCelRect(c.cel % c.cols, c.cel / c.cols), c.expected);
        }
    }
}

// ---- Construction, copies and the animation record --------------------------------------------

AnimInfo* MakeAnimation()
{
    // A heap record with four cels; 26 is the sum of the per-frame delays 5 + 6 + 7 + 8. Each test
    // hands it to an image through mAnimation.
    auto* animation = new AnimInfo;
    animation->mAnimType = 2;
    animation->mFrameDelay = 5;
    animation->mNumCels = 4;
    animation->mPerFrameDelay = {5, 6, 7, 8};
    animation->mFrameMap = {0, 1, 2, 1};
    animation->mTotalAnimTime = 26;
    return animation;
}

TEST(ImageLifecycle, DefaultImageIsEmptyWithOneCel)
{
    // A default image is 0 x 0 with a 1 x 1 grid and no animation.
    const Image image;
    EXPECT_FALSE(image.mUsedAsSource);
    EXPECT_TRUE(image.mFilePath.empty());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.mNumRows, 1);
    EXPECT_EQ(image.mNumCols, 1);
    EXPECT_EQ(image.mAnimation, nullptr);
}

TEST(ImageLifecycle, CopyTakesLayoutAndAnIndependentAnimation)
{
    RecordingImage original(96, 40);
    original.mFilePath = "images/clock.png";
    original.mNumCols = 3;
    original.mNumRows = 2;
    original.mUsedAsSource = true;
    original.mAnimation = MakeAnimation();

    // Copies only the Image part of the RecordingImage.
    const Image copy(original);
    // mUsedAsSource is not carried over, although the file path, size and grid are.
    EXPECT_FALSE(copy.mUsedAsSource);
    EXPECT_EQ(copy.mFilePath, "images/clock.png");
    EXPECT_EQ(copy.GetWidth(), 96);
    EXPECT_EQ(copy.GetHeight(), 40);
    EXPECT_EQ(copy.mNumCols, 3);
    EXPECT_EQ(copy.mNumRows, 2);
    ASSERT_NE(copy.mAnimation, nullptr);
    // The copy gets its own animation record, not the original's pointer.
    ASSERT_NE(copy.mAnimation, original.mAnimation);
    EXPECT_EQ(copy.mAnimation->mAnimType, 2);
    EXPECT_EQ(copy.mAnimation->mFrameMap, (std::vector<std::int32_t>{0, 1, 2, 1}));
    EXPECT_EQ(copy.mAnimation->mTotalAnimTime, 26);

    // Changing the original's delays afterwards leaves the copy's at 5, 6, 7, 8, so nothing is
    // shared.
    original.mAnimation->mPerFrameDelay[0] = 99;
    EXPECT_EQ(copy.mAnimation->mPerFrameDelay, (std::vector<std::int32_t>{5, 6, 7, 8}));

    const RecordingImage plain(4, 4);
    // With no animation on the source, the copy has none either.
    EXPECT_EQ(Image(plain).mAnimation, nullptr);
}

TEST(ImageLifecycle, CopyCelLayoutReplacesGridAndAnimationOnly)
{
    RecordingImage source(96, 40);
    source.mNumCols = 3;
    source.mNumRows = 2;
    source.mAnimation = MakeAnimation();

    RecordingImage target(10, 20);
    target.mFilePath = "copy";
    target.mAnimation = new AnimInfo; // replaced, freed by CopyCelLayout
    // Only the grid and the animation change. The target keeps its own 10 x 20 size and its file
    // path.
    target.CopyCelLayout(source);
    EXPECT_EQ(target.mNumCols, 3);
    EXPECT_EQ(target.mNumRows, 2);
    EXPECT_EQ(target.GetWidth(), 10);
    EXPECT_EQ(target.GetHeight(), 20);
    EXPECT_EQ(target.mFilePath, "copy");
    ASSERT_NE(target.mAnimation, nullptr);
    // The animation is copied, not shared with the source.
    EXPECT_NE(target.mAnimation, source.mAnimation);
    EXPECT_EQ(target.mAnimation->mPerFrameDelay, source.mAnimation->mPerFrameDelay);

    // From an image without animation: none afterwards.
    const RecordingImage still(8, 8);
    // A source without animation clears the target's record and resets its grid to 1 x 1.
    target.CopyCelLayout(still);
    EXPECT_EQ(target.mAnimation, nullptr);
    EXPECT_EQ(target.mNumCols, 1);

    // Onto itself: the record survives.
    source.CopyCelLayout(source);
    ASSERT_NE(source.mAnimation, nullptr);
    EXPECT_EQ(source.mAnimation->mTotalAnimTime, 26);
}

// ---- Operations built on FillRect -------------------------------------------------------------

struct OutlineCase {
    // Label for SCOPED_TRACE.
    const char* name;
    // The rectangle passed to DrawRect.
    Rect rect;
    // The expected FillRect rectangles, in call order.
    std::vector<Rect> fills; // top, bottom, left, right
};

TEST(ImageBaseOperations, DrawRectFillsTopBottomLeftRight)
{
    // For (x, y, w, h) the outline fills top (x, y, w + 1, 1), bottom (x, y + h, w + 1, 1), left
    // (x, y + 1, 1, h - 1) and right (x + w, y + 1, 1, h - 1). So "plain" covers 31 x 41 pixels.
    const OutlineCase cases[] = {
        {"plain", {10, 20, 30, 40}, {{10, 20, 31, 1}, {10, 60, 31, 1}, {10, 21, 1, 39}, {40, 21, 1, 39}}},
        // Height 0: top and bottom on the same row, sides of height -1 for FillRect to refuse.
        {"height 0", {5, 7, 4, 0}, {{5, 7, 5, 1}, {5, 7, 5, 1}, {5, 8, 1, -1}, {9, 8, 1, -1}}},
        // Width 0: left and right edges are the same column.
        {"width 0", {5, 7, 0, 3}, {{5, 7, 1, 1}, {5, 10, 1, 1}, {5, 8, 1, 2}, {5, 8, 1, 2}}},
        {"height 1", {0, 0, 2, 1}, {{0, 0, 3, 1}, {0, 1, 3, 1}, {0, 1, 1, 0}, {2, 1, 1, 0}}},
    };
    // Every fill must receive this colour and draw mode unchanged.
    const Color color(10, 20, 30, 128);
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingImage image(100, 100);
        image.DrawRect(c.rect, color, 1);
        EXPECT_EQ(FillRects(image), c.fills) << image.Log();
        for (const ImageCall& call : image.CallsOf(ImageOp::FillRect)) {
            EXPECT_EQ(call.color, color);
            EXPECT_EQ(call.drawMode, 1);
        }
    }
}

TEST(ImageBaseOperations, FillSpansReadsYThenXThenWidth)
{
    // Each span is read as y, x, width. So {5, 2, 3} becomes the one-row fill (2, 5, 3, 1), and
    // the zero-width span is still passed on as (9, 0, 0, 1).
    const Span spans[] = {{5, 2, 3}, {7, 1, 4}, {0, 9, 0}};
    const Color color(1, 2, 3, 4);
    RecordingImage image(20, 20);
    image.FillSpans(spans, 3, color, 2);
    EXPECT_EQ(FillRects(image), (std::vector<Rect>{{2, 5, 3, 1}, {1, 7, 4, 1}, {9, 0, 0, 1}}))
        << image.Log();
    for (const ImageCall& call : image.CallsOf(ImageOp::FillRect)) {
        EXPECT_EQ(call.color, color);
        EXPECT_EQ(call.drawMode, 2);
    }

    image.ClearCalls();
    // A count of 0 makes no FillRect calls.
    image.FillSpans(spans, 0, color, 0);
    EXPECT_TRUE(FillRects(image).empty());
}

TEST(ImageBaseOperations, BaseImageRefusesPolygonsAndDrawsNothing)
{
    // The base operations must not reach a subclass's FillRect except through the outline and the
    // spans: a recording image shows the only calls made.
    RecordingImage image(10, 10);
    const PolygonPoint triangle[] = {{0, 0}, {5, 0}, {0, 5}};
    EXPECT_FALSE(image.FillPolygon(triangle, 3, nullptr, Color::White, 0, 0, 0, 0));
    // One entry after the refused polygon, and still one after the gEmptyImage calls below. So
    // none of those reach this image, not even the blit that names it as source.
    ASSERT_EQ(image.Calls().size(), 1u) << image.Log();

    // The empty image of the drawing context takes every operation and stays 0 x 0.
    const Rect rect(0, 0, 4, 4);
    // The global empty image must accept each call without failing and keep its 0 x 0 size.
    gEmptyImage.FillRect(rect, Color::White, 0);
    gEmptyImage.DrawRect(rect, Color::White, 0);
    gEmptyImage.DrawLine(0, 0, 3, 3, Color::White, 0);
    gEmptyImage.BlitImage(&image, 0, 0, rect, Color::White, 0);
    EXPECT_FALSE(gEmptyImage.FillPolygon(triangle, 3, &rect, Color::White, 0, 0, 0, 0));
    EXPECT_EQ(gEmptyImage.GetWidth(), 0);
    EXPECT_EQ(gEmptyImage.GetHeight(), 0);
    EXPECT_EQ(image.Calls().size(), 1u);
}

// The outline's degenerate sides reach a real fill: sides of height -1 (and any fill of size 0 or
// less) draw nothing, so a flat outline is exactly one row.
TEST(ImageBaseOperations, DegenerateFillsOfAMemoryImageDrawNothing)
{
    // An 8 x 8 image; ink is checked on row 3 only.
    constexpr std::int32_t kSize = 8;
    constexpr std::uint32_t kBackground = 0xFF102030;
    constexpr std::uint32_t kInk = 0xFFFFFFFF;

    struct Case {
        const char* name;
        bool outline;
        Rect rect;
        std::vector<std::int32_t> inkedRow3; // columns of row 3 that take the ink
    };
    // A height-0 outline at (2, 3, 4, 0) puts top and bottom on row 3, covering columns 2 to 6 (w
    // + 1 = 5 pixels). Its sides of height -1 add nothing.
    const Case cases[] = {
        {"outline of height 0", true, {2, 3, 4, 0}, {2, 3, 4, 5, 6}},
        {"fill width 0", false, {2, 3, 0, 2}, {}},
        {"fill height 0", false, {2, 3, 2, 0}, {}},
        {"fill width -1", false, {2, 3, -1, 2}, {}},
        {"fill height -1", false, {2, 3, 2, -1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(nullptr);
        const std::vector<std::uint32_t> pixels(kSize * kSize, kBackground);
        // Loads the 8 x 8 background as the image's pixels before each drawing.
        image.SetBits(pixels.data(), kSize, kSize, false);
        if (c.outline)
            image.DrawRect(c.rect, Color(kInk), 0);
        else
            image.FillRect(c.rect, Color(kInk), 0);

        const std::uint32_t* bits = image.GetBits();
        ASSERT_NE(bits, nullptr);
        for (std::int32_t y = 0; y < kSize; ++y) {
            for (std::int32_t x = 0; x < kSize; ++x) {
                const bool inked = y == 3 && std::find(c.inkedRow3.begin(), c.inkedRow3.end(), x) !=
                                                 c.inkedRow3.end();
                EXPECT_EQ(bits[y * kSize + x], inked ? kInk : kBackground) << x << "," << y;
            }
        }
        // The word just past the 64 pixels must still hold kMemoryImageGuardWord, so no fill wrote
        // beyond the buffer.
        EXPECT_EQ(bits[kSize * kSize], kMemoryImageGuardWord);
    }
}

// ---- Display pixel format ---------------------------------------------------------------------

struct FormatCase {
    const char* name;
    // Bits per pixel passed to SetPixelFormat.
    std::int32_t bits;
    std::uint32_t r, g, b;
    // Expected results: each shift is the mask's lowest set bit, and each width counts from there
    // up to its highest set bit.
    std::int32_t rShift, gShift, bShift, rWidth, gWidth, bWidth;
};

TEST(NativeDisplayFormat, ShiftsAndWidthsFollowTheMasks)
{
    // "gapped" red 0xF0F0 has lowest bit 4 and highest bit 15, so shift 4 and width 12 even with
    // the zero bits inside. All-zero masks give zero shifts and widths.
    const FormatCase cases[] = {
        {"RGB565", 16, 0xF800, 0x07E0, 0x001F, 11, 5, 0, 5, 6, 5},
        {"RGB555", 16, 0x7C00, 0x03E0, 0x001F, 10, 5, 0, 5, 5, 5},
        {"XRGB8888", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 16, 8, 0, 8, 8, 8},
        {"XBGR8888", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, 8, 16, 8, 8, 8},
        {"top byte", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 24, 16, 8, 8, 8, 8},
        // A gap in a mask counts up to its highest bit.
        {"gapped", 16, 0xF0F0, 0x0F00, 0x0001, 4, 8, 0, 12, 4, 1},
        {"no masks", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        NativeDisplay display;
        display.SetPixelFormat(c.bits, c.r, c.g, c.b);
        EXPECT_EQ(display.mBitCount, c.bits);
        EXPECT_EQ(display.mRMask, c.r);
        EXPECT_EQ(display.mGMask, c.g);
        EXPECT_EQ(display.mBMask, c.b);
        EXPECT_EQ(display.mRShift, c.rShift);
        EXPECT_EQ(display.mGShift, c.gShift);
        EXPECT_EQ(display.mBShift, c.bShift);
        EXPECT_EQ(display.mRWidth, c.rWidth);
        EXPECT_EQ(display.mGWidth, c.gWidth);
        EXPECT_EQ(display.mBWidth, c.bWidth);
    }
}

TEST(NativeDisplayFormat, NewDisplayHasNoFormatAndRuns2D)
{
    // A fresh display has bit count, masks, shifts and widths all 0, and has 3D switched off.
    const DDInterface display(nullptr);
    EXPECT_EQ(display.mBitCount, 0);
    EXPECT_EQ(display.mRMask | display.mGMask | display.mBMask, 0u);
    for (std::int32_t field : {display.mRShift, display.mGShift, display.mBShift, display.mRWidth,
                               display.mGWidth, display.mBWidth})
        EXPECT_EQ(field, 0);
    EXPECT_FALSE(display.mUse3D);
}

} } // namespace
} // namespace Zest
