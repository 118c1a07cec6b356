/*
 * Tests the Graphics drawing context by pointing it at a RecordingImage, which logs each image
 * operation it receives, and checking the logged calls. The checks cover the rectangles, source
 * rectangles, colours, clips and flags that reach the image after translation, scale and clipping.
 * FillCoverage and BlitMapping turn the log into per-pixel maps, so clipped and tiled drawing can
 * be compared pixel by pixel with a model; BoxSource is the model for nine-box drawing. TestFont
 * stands in for a font, to check the metrics Font derives from its fields and that DrawString
 * hands text to the font untranslated.
 */
#include "framework/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RecordingImage.h"
#include "framework/display/Image.h"
#include "framework/text/Font.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace Zest;
using Zest::test::ImageCall;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

using Pixel = std::pair<int, int>;

// How many times each pixel is covered by the recorded FillRect calls.
std::map<Pixel, int> FillCoverage(const RecordingImage& image)
{
    // Counts rather than marks, so a pixel filled twice shows as 2, and comparing with a map of
    // ones catches any overlap between the fills.
    std::map<Pixel, int> covered;
    for (const ImageCall& call : image.CallsOf(ImageOp::FillRect))
        for (int y = call.rect.mY; y < call.rect.mY + call.rect.mHeight; ++y)
            for (int x = call.rect.mX; x < call.rect.mX + call.rect.mWidth; ++x) ++covered[{x, y}];
    return covered;
}

// ---- Construction and state ---------------------------------------------------------------

TEST(GraphicsState, NewContextDefaults)
{
    RecordingImage target(64, 48);
    const Graphics g(&target);
    EXPECT_EQ(g.mDestImage, &target);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 64, 48));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mTransX, 0.0f);
    EXPECT_EQ(g.mTransY, 0.0f);
    EXPECT_EQ(g.mScaleX, 1.0f);
    EXPECT_EQ(g.mScaleY, 1.0f);
    EXPECT_EQ(g.mFont, nullptr);
    EXPECT_EQ(g.mDrawMode, 0);
    EXPECT_FALSE(g.mColorizeImages);
    EXPECT_FALSE(g.mNearestStretch);
    EXPECT_TRUE(g.mColorTags);
    EXPECT_FALSE(g.mSmoothTransforms);
    EXPECT_FALSE(g.mIs3D);
}

TEST(GraphicsState, ContextOnNoImageDrawsNothing)
{
    RecordingImage source(10, 10);
    // With no image the context falls back to the shared empty image and a 0 x 0 clip. The draws
    // below must then leave both that image and the source untouched.
    Graphics g(nullptr);
    EXPECT_EQ(g.GetDestImage(), &gEmptyImage);
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 0, 0));
    g.SetColor(Color::White);
    g.FillRect(0, 0, 5, 5);
    g.DrawRect(0, 0, 5, 5);
    g.DrawLine(0, 0, 5, 5);
    g.DrawImage(&source, 0, 0);
    g.DrawImage(&source, 0, 0, Rect(0, 0, 5, 5));
    g.DrawImageMirror(&source, 0, 0, Rect(0, 0, 5, 5));
    g.DrawImageBox(Rect(0, 0, 30, 30), &source);
    EXPECT_EQ(gEmptyImage.GetWidth(), 0);
    EXPECT_EQ(gEmptyImage.GetHeight(), 0);
    // Nothing drew from the source either.
    EXPECT_TRUE(source.Calls().empty());
    EXPECT_FALSE(source.mUsedAsSource);
}

TEST(GraphicsState, PushPopAndCopies)
{
    RecordingImage target(100, 100);
    Graphics g(&target);
    g.SetColor(Color(1, 2, 3, 4));
    g.Translate(5, 6);
    g.PushState();
    g.SetColor(Color::White);
    g.Translate(10, 10);
    g.ClipRect(0, 0, 20, 20);
    g.SetDrawMode(1);
    g.SetColorizeImages(true);

    // A copy takes the state, not the stack: popping it changes nothing.
    Graphics copy(g);
    // Clone is checked alongside the copy constructor; both must carry the state in force after
    // the push.
    std::unique_ptr<Graphics> clone(g.Clone());
    for (Graphics* other : {&copy, clone.get()}) {
        EXPECT_EQ(other->mColor, Color::White);
        EXPECT_EQ(other->mTransX, 15.0f);
        // The two translations add, 5 + 10 and 6 + 10, and ClipRect(0, 0, 20, 20) is moved by them
        // to (15, 16, 20, 20).
        EXPECT_EQ(other->mClipRect, Rect(15, 16, 20, 20));
        EXPECT_EQ(other->mDrawMode, 1);
        EXPECT_TRUE(other->mColorizeImages);
        other->PopState();
        EXPECT_EQ(other->mColor, Color::White);
        EXPECT_EQ(other->mTransX, 15.0f);
    }

    // Unlike the copies, the original still holds the save on its stack, so this pop restores the
    // state from before the push.
    g.PopState();
    EXPECT_EQ(g.mColor, Color(1, 2, 3, 4));
    EXPECT_EQ(g.mTransX, 5.0f);
    EXPECT_EQ(g.mTransY, 6.0f);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));
    EXPECT_EQ(g.mDrawMode, 0);
    EXPECT_FALSE(g.mColorizeImages);

    // Nested saves come back last first.
    g.SetColor(Color(1, 1, 1));
    g.PushState();
    g.SetColor(Color(2, 2, 2));
    g.PushState();
    g.SetColor(Color(3, 3, 3));
    g.PopState();
    EXPECT_EQ(g.mColor, Color(2, 2, 2));
    g.PopState();
    EXPECT_EQ(g.mColor, Color(1, 1, 1));

    // The stack is empty now: a further pop leaves the state alone.
    g.SetColor(Color(9, 9, 9));
    // Scale is set directly, and the pop on an empty stack must not reset it to 1 either.
    g.mScaleX = 3.0f;
    g.PopState();
    EXPECT_EQ(g.mColor, Color(9, 9, 9));
    EXPECT_EQ(g.mScaleX, 3.0f);
    EXPECT_EQ(g.mTransX, 5.0f);
}

TEST(GraphicsState, ClipRectIsTranslatedAndOnlyNarrows)
{
    RecordingImage target(100, 100);
    Graphics g(&target);
    g.Translate(10, 20);
    g.ClipRect(0, 0, 50, 50);
    EXPECT_EQ(g.mClipRect, Rect(10, 20, 50, 50));
    g.ClipRect(Rect(-100, -100, 1000, 1000));
    EXPECT_EQ(g.mClipRect, Rect(10, 20, 50, 50));
    // The new clip is moved by the translation to (55, 20, 100, 100) and cut by the old (10, 20,
    // 50, 50). That leaves x 55..60 and y 20..70, so (55, 20, 5, 50).
    g.ClipRect(45, 0, 100, 100);
    EXPECT_EQ(g.mClipRect, Rect(55, 20, 5, 50));
    // Moved to (210, 20, 10, 10), the new clip misses the current one, and the result is the
    // all-zero rectangle, not merely one of zero size.
    g.ClipRect(200, 0, 10, 10);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 0, 0));
}

// ---- Rectangles ---------------------------------------------------------------------------

TEST(GraphicsFill, TranslationTruncatesTowardZero)
{
    // The fill lands at trans + x truncated toward zero, not floored or rounded: -0.5 + 0 and 0.5
    // - 1 both give 0, -1.5 gives -1, and 2.7 + 1 = 3.7 gives 3.
    const struct {
        float trans;
        int x;
        int expected;
    } cases[] = {
        {-0.5f, 0, 0}, {0.5f, -1, 0}, {-1.5f, 0, -1}, {2.7f, 1, 3}, {-2.7f, 0, -2}, {0.0f, -3, -3},
    };
    for (const auto& c : cases) {
        RecordingImage target(100, 100);
        Graphics g(&target);
        // A clip reaching below zero keeps the negative results from being cut off.
        g.mClipRect = Rect(-50, -50, 200, 200);
        g.mTransX = c.trans;
        g.mTransY = c.trans;
        g.SetColor(Color(10, 20, 30, 40));
        g.SetDrawMode(1);
        g.FillRect(c.x, c.x, 4, 3);
        const auto fills = target.CallsOf(ImageOp::FillRect);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].rect, Rect(c.expected, c.expected, 4, 3)) << c.trans << " + " << c.x;
        EXPECT_EQ(fills[0].color, Color(10, 20, 30, 40));
        EXPECT_EQ(fills[0].drawMode, 1);
    }
}

TEST(GraphicsFill, ClipsAndSkipsTransparent)
{
    RecordingImage target(100, 100);
    Graphics g(&target);
    g.ClipRect(10, 10, 50, 50);
    // With an alpha of 0, neither FillRect nor DrawRect records anything; an alpha of 1 below is
    // enough to draw.
    g.SetColor(Color(255, 0, 0, 0));
    g.FillRect(0, 0, 100, 100);
    g.DrawRect(20, 20, 5, 5);
    EXPECT_TRUE(target.Calls().empty()) << target.Log();

    g.SetColor(Color(255, 0, 0, 1));
    g.FillRect(Rect(0, 0, 30, 100));
    const auto fills = target.CallsOf(ImageOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // (0, 0, 30, 100) cut by the clip (10, 10, 50, 50) leaves x 10..30 and y 10..60.
    EXPECT_EQ(fills[0].rect, Rect(10, 10, 20, 50));
}

TEST(GraphicsFill, DrawRectInsideOrCutByTheClip)
{
    // The outline of (10, 10, 5, 5) covers 10..15 both ways.
    std::set<Pixel> outline;
    for (int i = 10; i <= 15; ++i)
        for (Pixel p : {Pixel{i, 10}, Pixel{i, 15}, Pixel{10, i}, Pixel{15, i}}) outline.insert(p);

    // The outline spans width + 1 pixels, 10..15. It passes to the image as one DrawRect only when
    // the clip holds all six columns and rows: (10, 10, 6, 6) does, (0, 0, 15, 100) misses column
    // 15. In every case the fills must cover exactly the outline pixels inside the clip, once
    // each.
    const struct {
        const char* what;
        Rect clip;
        bool whole;
    } cases[] = {
        {"inside", Rect(0, 0, 100, 100), true},
        {"exactly fitting", Rect(10, 10, 6, 6), true},
        {"cut at the right", Rect(0, 0, 15, 100), false},
        {"cut at the bottom", Rect(0, 0, 100, 13), false},
        {"cut at the top left", Rect(11, 11, 100, 100), false},
        {"only the left side", Rect(0, 0, 11, 100), false},
    };
    for (const auto& c : cases) {
        RecordingImage target(100, 100);
        Graphics g(&target);
        g.mClipRect = c.clip;
        g.SetColor(Color(0, 0, 255, 128));
        g.DrawRect(10, 10, 5, 5);

        const auto outlines = target.CallsOf(ImageOp::DrawRect);
        if (c.whole) {
            ASSERT_EQ(outlines.size(), 1u) << c.what;
            EXPECT_EQ(outlines[0].rect, Rect(10, 10, 5, 5)) << c.what;
        } else {
            EXPECT_TRUE(outlines.empty()) << c.what;
        }
        // Either way, each outline pixel inside the clip is filled exactly once, and nothing else.
        std::map<Pixel, int> expected;
        for (const Pixel& p : outline)
            if (c.clip.Contains(p.first, p.second)) expected[p] = 1;
        EXPECT_EQ(FillCoverage(target), expected) << c.what << "\n" << target.Log();
    }
}

TEST(GraphicsFill, DrawRectTranslatedAndDegenerate)
{
    RecordingImage target(100, 100);
    Graphics g(&target);
    g.SetColor(Color::White);
    g.Translate(3, 4);
    // A zero height still gives one DrawRect, moved by the translation (3, 4) to (4, 5, 10, 0).
    g.DrawRect(Rect(1, 1, 10, 0));
    const auto outlines = target.CallsOf(ImageOp::DrawRect);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].rect, Rect(4, 5, 10, 0));

    // A negative size never takes the unclipped outline path.
    target.ClearCalls();
    g.mTransX = g.mTransY = 0;
    // For width -5 the test does not fix which pixels are filled. It asks only that any fills stay
    // inside the clip and cover each pixel once.
    g.DrawRect(0, 50, -5, 3);
    EXPECT_TRUE(target.CallsOf(ImageOp::DrawRect).empty());
    for (const auto& [pixel, count] : FillCoverage(target)) {
        EXPECT_TRUE(g.mClipRect.Contains(pixel.first, pixel.second));
        EXPECT_EQ(count, 1);
    }
}

// ---- Lines --------------------------------------------------------------------------------

TEST(GraphicsLine, DrawLineClipTable)
{
    RecordingImage target(200, 200);
    Graphics g(&target);
    g.mClipRect = Rect(0, 0, 100, 50);
    // DrawLineClip rewrites the endpoints in place and returns whether any of the line is left.
    // The clip's right and bottom limits are column 99 and row 49: (90, 0)-(110, 20), of slope 1,
    // stops at (99, 9), and a line starting at x 100 is dropped. The ends come back reordered: by
    // x in the plain cases, and top end first after a cut at the top. For example, (30, 10)-(40,
    // -10) meets y 0 at x 35 and returns as (35, 0)-(30, 10).
    const struct {
        const char* what;
        double in[4];
        bool kept;
        double out[4];
    } cases[] = {
        {"inside", {10, 10, 20, 20}, true, {10, 10, 20, 20}},
        {"ends swapped by x", {20, 20, 10, 10}, true, {10, 10, 20, 20}},
        {"crosses the left", {-10, 0, 10, 20}, true, {0, 10, 10, 20}},
        {"crosses the right", {90, 0, 110, 20}, true, {90, 0, 99, 9}},
        {"crosses the top", {10, -10, 30, 10}, true, {20, 0, 30, 10}},
        {"crosses the bottom", {0, 40, 20, 60}, true, {0, 40, 9, 49}},
        {"rising line swapped by y", {30, 10, 40, -10}, true, {35, 0, 30, 10}},
        {"vertical through", {5, -10, 5, 100}, true, {5, 0, 5, 49}},
        {"on the last column", {99, 5, 99, 6}, true, {99, 5, 99, 6}},
        {"left of the clip", {-20, 5, -1, 5}, false, {}},
        {"right of the clip", {100, 5, 120, 5}, false, {}},
        {"above the clip", {5, -10, 20, -1}, false, {}},
        {"below the clip", {5, 50, 5, 60}, false, {}},
    };
    for (const auto& c : cases) {
        double x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
        ASSERT_EQ(g.DrawLineClip(x1, y1, x2, y2), c.kept) << c.what;
        if (!c.kept) continue;
        EXPECT_DOUBLE_EQ(x1, c.out[0]) << c.what;
        EXPECT_DOUBLE_EQ(y1, c.out[1]) << c.what;
        EXPECT_DOUBLE_EQ(x2, c.out[2]) << c.what;
        EXPECT_DOUBLE_EQ(y2, c.out[3]) << c.what;
    }
}

TEST(GraphicsLine, DrawLineTranslatesThenClips)
{
    RecordingImage target(100, 100);
    Graphics g(&target);
    g.SetColor(Color(1, 2, 3, 0));  // no alpha test for lines
    g.SetDrawMode(1);
    g.Translate(10, 5);
    // After the (10, 5) translation this line runs from (-10, 5) to (20, 5) and is cut at x 0. The
    // next one becomes (-10, -15)-(-5, -5), wholly outside.
    g.DrawLine(-20, 0, 10, 0);
    g.DrawLine(-20, -20, -15, -10);  // wholly outside after translation
    const auto lines = target.CallsOf(ImageOp::DrawLine);
    ASSERT_EQ(lines.size(), 1u) << target.Log();
    EXPECT_EQ(lines[0].x1, 0.0);
    EXPECT_EQ(lines[0].y1, 5.0);
    EXPECT_EQ(lines[0].x2, 20.0);
    EXPECT_EQ(lines[0].y2, 5.0);
    EXPECT_EQ(lines[0].color, Color(1, 2, 3, 0));
    EXPECT_EQ(lines[0].drawMode, 1);
}

// ---- Images -------------------------------------------------------------------------------

TEST(GraphicsImage, WholeImageClippedMovesTheSource)
{
    // Clipping the destination moves the source rectangle by the same amount. Drawn at (-10, -5),
    // the first 10 columns and 5 rows are dropped, so the source starts at (10, 5) with 30 x 25
    // left. At x -39 one column of the 40 remains; at -40 none does and no blit is made.
    const struct {
        const char* what;
        int x, y;
        bool drawn;
        Rect dest, source;
    } cases[] = {
        {"inside", 5, 6, true, Rect(5, 6, 40, 30), Rect(0, 0, 40, 30)},
        {"cut at the top left", -10, -5, true, Rect(0, 0, 30, 25), Rect(10, 5, 30, 25)},
        {"cut at the bottom right", 80, 90, true, Rect(80, 90, 20, 10), Rect(0, 0, 20, 10)},
        {"one column left", -39, 0, true, Rect(0, 0, 1, 30), Rect(39, 0, 1, 30)},
        {"wholly outside", -40, 0, false, Rect(), Rect()},
    };
    for (const auto& c : cases) {
        RecordingImage target(100, 100);
        RecordingImage source(40, 30);
        Graphics g(&target);
        g.DrawImage(&source, c.x, c.y);
        const auto blits = target.CallsOf(ImageOp::BlitImage);
        ASSERT_EQ(blits.size(), c.drawn ? 1u : 0u) << c.what;
        if (!c.drawn) continue;
        EXPECT_EQ(blits[0].source, &source);
        // The blit records only the destination corner, so the destination rectangle is rebuilt
        // from that corner and the source size.
        EXPECT_EQ(Rect(int(blits[0].x1), int(blits[0].y1), blits[0].sourceRect.mWidth,
                       blits[0].sourceRect.mHeight),
                  c.dest)
            << c.what;
        EXPECT_EQ(blits[0].sourceRect, c.source) << c.what;
    }
}

TEST(GraphicsImage, SourceRectangleFormRefusesAndClips)
{
    // The source rectangle must lie inside the 40 x 30 source, with non-negative position and
    // size, or nothing is drawn: 20 + 20 = 40 and 10 + 20 = 30 still fit, 35 + 6 = 41 does not. A
    // negative destination drops as many columns or rows from the source's start, so x -4 turns
    // (5, 5, 10, 10) into (9, 5, 6, 10).
    const struct {
        const char* what;
        int x, y;
        Rect source;
        bool drawn;
        int destX, destY;
        Rect moved;
    } cases[] = {
        {"inside", 10, 10, Rect(5, 5, 10, 10), true, 10, 10, Rect(5, 5, 10, 10)},
        {"reaching the edges exactly", 0, 0, Rect(20, 10, 20, 20), true, 0, 0, Rect(20, 10, 20, 20)},
        {"clipped at the left", -4, 0, Rect(5, 5, 10, 10), true, 0, 0, Rect(9, 5, 6, 10)},
        {"clipped at the top", 0, -7, Rect(5, 5, 10, 10), true, 0, 0, Rect(5, 12, 10, 3)},
        {"past the right edge", 0, 0, Rect(35, 0, 6, 5), false, 0, 0, Rect()},
        {"past the bottom edge", 0, 0, Rect(0, 25, 5, 6), false, 0, 0, Rect()},
        {"negative x", 0, 0, Rect(-1, 0, 5, 5), false, 0, 0, Rect()},
        {"negative y", 0, 0, Rect(0, -3, 5, 5), false, 0, 0, Rect()},
        {"negative width", 0, 0, Rect(10, 0, -5, 5), false, 0, 0, Rect()},
        {"wholly clipped", 200, 0, Rect(0, 0, 5, 5), false, 0, 0, Rect()},
    };
    for (const auto& c : cases) {
        RecordingImage target(100, 100);
        RecordingImage source(40, 30);
        Graphics g(&target);
        g.DrawImage(&source, c.x, c.y, c.source);
        // Unmirrored, DrawImageMirror must give the same blit as DrawImage, hence two identical
        // calls for each drawn case.
        g.DrawImageMirror(&source, c.x, c.y, c.source, false);
        const auto blits = target.CallsOf(ImageOp::BlitImage);
        ASSERT_EQ(blits.size(), c.drawn ? 2u : 0u) << c.what << "\n" << target.Log();
        for (const ImageCall& blit : blits) {
            EXPECT_EQ(blit.x1, c.destX) << c.what;
            EXPECT_EQ(blit.y1, c.destY) << c.what;
            EXPECT_EQ(blit.sourceRect, c.moved) << c.what;
        }
        // The mirrored form refuses the same source rectangles.
        target.ClearCalls();
        g.DrawImageMirror(&source, c.x, c.y, c.source, true);
        EXPECT_EQ(target.CallsOf(ImageOp::BlitImageMirrored).size(), c.drawn ? 1u : 0u) << c.what;
    }
}

TEST(GraphicsImage, ScaleStretchesAboutTheOrigin)
{
    RecordingImage target(400, 400);
    RecordingImage source(10, 10);
    Graphics g(&target);
    g.mScaleX = g.mScaleY = 2.0f;
    g.mScaleOrigX = g.mScaleOrigY = 100.0f;
    g.SetNearestStretch(true);
    // Positions scale about (100, 100): x 110 becomes 100 + 2 * 10 = 120, and the 10 x 10 source
    // covers 20 x 20. The draw at (90, 95) lands at (80, 90), its 5 x 5 source rectangle spread
    // over 10 x 10. With the scale set, both forms stretch instead of blitting.
    g.DrawImage(&source, 110, 100);
    g.DrawImage(&source, 90, 95, Rect(2, 3, 5, 5));
    const auto stretches = target.CallsOf(ImageOp::BlitImageStretched);
    ASSERT_EQ(stretches.size(), 2u) << target.Log();
    EXPECT_EQ(stretches[0].rect, Rect(120, 100, 20, 20));
    EXPECT_EQ(stretches[0].sourceRect, Rect(0, 0, 10, 10));
    EXPECT_EQ(stretches[0].clip, Rect(0, 0, 400, 400));
    EXPECT_TRUE(stretches[0].flag);
    EXPECT_EQ(stretches[1].rect, Rect(80, 90, 10, 10));
    EXPECT_EQ(stretches[1].sourceRect, Rect(2, 3, 5, 5));
    EXPECT_TRUE(target.CallsOf(ImageOp::BlitImage).empty());
}

TEST(GraphicsImage, ModulationColourFollowsColourise)
{
    RecordingImage target(100, 100);
    RecordingImage source(10, 10);
    Graphics g(&target);
    g.SetColor(Color(10, 20, 30, 40));
    g.DrawImage(&source, 0, 0);
    g.SetColorizeImages(true);
    g.DrawImage(&source, 0, 0);
    const auto blits = target.CallsOf(ImageOp::BlitImage);
    ASSERT_EQ(blits.size(), 2u);
    // Without colourising, the blit gets white whatever the context's colour; with it, the
    // context's colour.
    EXPECT_EQ(blits[0].color, Color::White);
    EXPECT_EQ(blits[1].color, Color(10, 20, 30, 40));
}

TEST(GraphicsImage, MirrorMovesTheSourceFromTheRight)
{
    // A mirrored blit reads the source right to left, so the destination's right columns come from
    // the source's left ones. A clip ending at x 25 drops 5 columns at the right and moves the
    // source start from 4 to 9. Cutting 5 columns at the left keeps the start at 4 and only
    // narrows the source to 15.
    const struct {
        const char* what;
        int x;
        Rect clip;
        int destX;
        Rect source;
    } cases[] = {
        {"unclipped", 10, Rect(0, 0, 100, 100), 10, Rect(4, 2, 20, 10)},
        // Cutting 5 columns at the destination's right drops the source's 5 left columns.
        {"cut at the right", 10, Rect(0, 0, 25, 100), 10, Rect(9, 2, 15, 10)},
        {"cut at the left", -5, Rect(0, 0, 100, 100), 0, Rect(4, 2, 15, 10)},
    };
    for (const auto& c : cases) {
        RecordingImage target(100, 100);
        RecordingImage source(40, 30);
        Graphics g(&target);
        g.mClipRect = c.clip;
        g.DrawImageMirror(&source, c.x, 0, Rect(4, 2, 20, 10));
        const auto blits = target.CallsOf(ImageOp::BlitImageMirrored);
        ASSERT_EQ(blits.size(), 1u) << c.what;
        EXPECT_EQ(blits[0].x1, c.destX) << c.what;
        EXPECT_EQ(blits[0].sourceRect, c.source) << c.what;
    }
}

TEST(GraphicsImage, PassThroughOperationsAddTranslation)
{
    RecordingImage target(100, 100);
    RecordingImage source(10, 8);
    Graphics g(&target);
    g.Translate(3, 4);
    g.ClipRect(0, 0, 50, 50);
    g.SetDrawMode(1);
    g.SetSmoothTransforms(true);
    g.SetNearestStretch(true);
    // ClipRect was moved by the translation, so each pass-through call must receive (3, 4, 50, 50)
    // as its clip.
    const Rect clip(3, 4, 50, 50);

    g.DrawImageF(&source, 1.25f, 2.5f);
    g.DrawImageScaled(&source, 1, 2, 30, 40);
    g.DrawImageMirrorScaled(&source, Rect(1, 2, 5, 6), Rect(1, 1, 2, 2));
    g.DrawImageRotatedAboutCenter(&source, 1, 2, 0.5);
    Matrix3 m;
    m.Scale(2, 2);
    g.DrawImageMatrix(&source, m, Rect(0, 0, 4, 4), 1.5f, 2.5f);
    TriVertex tri[3];
    tri[1].mX = 7;
    g.DrawTrianglesTex(&source, tri, 1);

    const auto& calls = target.Calls();
    ASSERT_EQ(calls.size(), 6u) << target.Log();
    for (const ImageCall& call : calls) {
        EXPECT_EQ(call.source, &source) << Describe(call);
        EXPECT_EQ(call.clip, clip) << Describe(call);
        EXPECT_EQ(call.drawMode, 1) << Describe(call);
        EXPECT_EQ(call.color, Color::White) << Describe(call);
    }
    // Each position gains the translation (3, 4): 1.25 and 2.5 become 4.25 and 6.5, and
    // destination rectangles start at (4, 6). The rotation centre is half the 10 x 8 source, (5,
    // 4).
    EXPECT_EQ(calls[0].op, ImageOp::BlitImageF);
    EXPECT_EQ(calls[0].x1, 4.25);
    EXPECT_EQ(calls[0].y1, 6.5);
    EXPECT_EQ(calls[0].sourceRect, Rect(0, 0, 10, 8));
    EXPECT_EQ(calls[1].op, ImageOp::BlitImageStretched);
    EXPECT_EQ(calls[1].rect, Rect(4, 6, 30, 40));
    EXPECT_EQ(calls[1].sourceRect, Rect(0, 0, 10, 8));
    EXPECT_TRUE(calls[1].flag);
    EXPECT_EQ(calls[2].op, ImageOp::BlitImageStretchedMirrored);
    EXPECT_EQ(calls[2].rect, Rect(4, 6, 5, 6));
    EXPECT_EQ(calls[2].sourceRect, Rect(1, 1, 2, 2));
    EXPECT_EQ(calls[3].op, ImageOp::BlitImageRotated);
    EXPECT_EQ(calls[3].x1, 4.0);
    EXPECT_EQ(calls[3].y1, 6.0);
    EXPECT_EQ(calls[3].angle, 0.5);
    EXPECT_EQ(calls[3].centerX, 5.0f);
    EXPECT_EQ(calls[3].centerY, 4.0f);
    EXPECT_EQ(calls[4].op, ImageOp::BlitImageMatrix);
    EXPECT_EQ(calls[4].x1, 4.5);
    EXPECT_EQ(calls[4].y1, 6.5);
    EXPECT_EQ(calls[4].matrix, m);
    EXPECT_TRUE(calls[4].flag);
    // Triangle vertices pass through untranslated, so vertex 1 keeps x 7; the translation goes
    // along separately as (3, 4).
    EXPECT_EQ(calls[5].op, ImageOp::BlitTrianglesTextured);
    EXPECT_EQ(calls[5].count, 1);
    ASSERT_EQ(calls[5].vertices.size(), 3u);
    EXPECT_EQ(calls[5].vertices[1].mX, 7.0f);
    EXPECT_EQ(calls[5].x1, 3.0);
    EXPECT_EQ(calls[5].y1, 4.0);
    EXPECT_TRUE(calls[5].flag);

    // Null images draw nothing.
    target.ClearCalls();
    // None of these forms may record a call for a null image.
    g.DrawImage(nullptr, 0, 0);
    g.DrawImageF(nullptr, 0, 0);
    g.DrawImageScaled(nullptr, 0, 0, 5, 5);
    g.DrawImageRotated(nullptr, 0, 0, 1.0, 0, 0);
    g.DrawImageBox(Rect(0, 0, 30, 30), nullptr);
    g.DrawImageTransformed(nullptr, Transform2D(), Rect(0, 0, 4, 4), 0, 0);
    EXPECT_TRUE(target.Calls().empty()) << target.Log();
}

TEST(GraphicsImage, TransformedPicksTheSimplestPath)
{
    RecordingImage source(20, 10);
    const Rect whole(0, 0, 20, 10);
    // A clip far wider than the picture keeps every result uncut.
    auto draw = [&](const Transform2D& t, RecordingImage& target) {
        Graphics g(&target);
        g.mClipRect = Rect(-500, -500, 1000, 1000);
        g.DrawImageTransformed(&source, t, whole, 100, 50);
    };

    {  // A fresh transform centres the source on (x, y).
        RecordingImage target;
        draw(Transform2D(), target);
        ASSERT_EQ(target.Calls().size(), 1u) << target.Log();
        EXPECT_EQ(target.Calls()[0].op, ImageOp::BlitImage);
        // The 20 x 10 source centred on (100, 50) has its corner at (100 - 10, 50 - 5).
        EXPECT_EQ(target.Calls()[0].x1, 90.0);
        EXPECT_EQ(target.Calls()[0].y1, 45.0);
    }
    {  // Both translations move it.
        RecordingImage target;
        Transform2D t;
        t.Translate(3, 4);
        draw(t, target);
        ASSERT_EQ(target.Calls().size(), 1u);
        EXPECT_EQ(target.Calls()[0].x1, 93.0);
        EXPECT_EQ(target.Calls()[0].y1, 49.0);
    }
    {  // Rotation about the centre.
        RecordingImage target;
        Transform2D t;
        t.Rotate(0.5f);
        draw(t, target);
        ASSERT_EQ(target.Calls().size(), 1u);
        const ImageCall& call = target.Calls()[0];
        EXPECT_EQ(call.op, ImageOp::BlitImageRotated);
        EXPECT_EQ(call.x1, 90.0);
        EXPECT_EQ(call.y1, 45.0);
        EXPECT_EQ(call.centerX, 10.0f);
        EXPECT_EQ(call.centerY, 5.0f);
        EXPECT_FLOAT_EQ(float(call.angle), 0.5f);
    }
    {  // A mirror.
        RecordingImage target;
        Transform2D t;
        t.Scale(-1, 1);
        draw(t, target);
        ASSERT_EQ(target.Calls().size(), 1u);
        EXPECT_EQ(target.Calls()[0].op, ImageOp::BlitImageMirrored);
        EXPECT_EQ(target.Calls()[0].x1, 90.0);
        EXPECT_EQ(target.Calls()[0].sourceRect, whole);
    }
    {  // A plain scale keeps the centre.
        RecordingImage target;
        Transform2D t;
        t.Scale(2, 3);
        draw(t, target);
        ASSERT_EQ(target.Calls().size(), 1u);
        EXPECT_EQ(target.Calls()[0].op, ImageOp::BlitImageStretched);
        // Scaled by 2 and 3, the source covers 40 x 30 centred on (100, 50), so the corner is (80,
        // 35).
        EXPECT_EQ(target.Calls()[0].rect, Rect(80, 35, 40, 30));
    }
    {  // A mirror with a vertical scale stretches mirrored.
        RecordingImage target;
        Transform2D t;
        t.Scale(-1, 2);
        draw(t, target);
        ASSERT_EQ(target.Calls().size(), 1u);
        EXPECT_EQ(target.Calls()[0].op, ImageOp::BlitImageStretchedMirrored);
        // Scale (-1, 2) gives 20 x 20 centred on (100, 50), so the corner is (90, 40).
        EXPECT_EQ(target.Calls()[0].rect, Rect(90, 40, 20, 20));
    }
    {  // Anything complex goes through the matrix.
        RecordingImage target;
        Transform2D t;
        t.Scale(1, -1);
        draw(t, target);
        ASSERT_EQ(target.Calls().size(), 1u);
        // A vertical flip reaches the matrix form, whose recorded position is the centre x 100
        // rather than a corner.
        EXPECT_EQ(target.Calls()[0].op, ImageOp::BlitImageMatrix);
        EXPECT_EQ(target.Calls()[0].matrix, t.GetMatrix());
        EXPECT_EQ(target.Calls()[0].x1, 100.0);
    }
}

// Source pixel shown at each destination pixel, from the recorded unscaled blits; a pixel written
// twice is reported as (-1, -1).
std::map<Pixel, Pixel> BlitMapping(const RecordingImage& image)
{
    std::map<Pixel, Pixel> shown;
    for (const ImageCall& call : image.CallsOf(ImageOp::BlitImage))
        for (int j = 0; j < call.sourceRect.mHeight; ++j)
            for (int i = 0; i < call.sourceRect.mWidth; ++i) {
                const Pixel dest{int(call.x1) + i, int(call.y1) + j};
                const Pixel src{call.sourceRect.mX + i, call.sourceRect.mY + j};
                // A second write to the same destination pixel replaces its entry with (-1, -1).
                // No expected mapping holds that value, so any overlap between blits fails the
                // comparison.
                const bool fresh = shown.emplace(dest, src).second;
                if (!fresh) shown[dest] = {-1, -1};
            }
    return shown;
}

// The nine-box source coordinate of destination offset p along a side of length size.
int BoxSource(int p, int size, int corner, int middle)
{
    // Offsets inside the first corner map straight across, and the last corner-sized stretch maps
    // onto the source's far corner. Between them the middle repeats with period middle. With size
    // 100, corner 10 and middle 10, p 37 gives 10 + 27 % 10 = 17, and p 95 gives 10 + 10 + 5 = 25.
    if (p < corner) return p;
    if (p >= size - corner) return corner + middle + (p - (size - corner));
    return corner + (p - corner) % middle;
}

TEST(GraphicsImage, DrawImageBoxTilesEdgesAndCentre)
{
    // Corners are a third of each source side, 30 / 3 = 10, leaving a 10-pixel middle. A 100 x 50
    // destination leaves 80 and 30 between the corners, so 8 and 3 tiles; at 95 x 45, 75 and 25
    // still need 8 and 3. A count of 0 skips the count check and leaves only the pixel map.
    const struct {
        int sourceWidth, sourceHeight, destWidth, destHeight;
        size_t blits;
    } cases[] = {
        // 4 corners, 8 tiles on each horizontal edge, 3 on each vertical edge, 8 x 3 centre tiles.
        {30, 30, 100, 50, 4 + 16 + 6 + 24},
        // The last tile of each run is clipped.
        {30, 30, 95, 45, 4 + 16 + 6 + 24},
        {30, 30, 30, 30, 4 + 2 + 2 + 1},
        // Corners of 3, middles of 4.
        {10, 11, 40, 23, 0},
    };
    for (const auto& c : cases) {
        RecordingImage target(200, 200);
        // The box's rectangle starts at (7, 5) inside a larger source, so the expected map checks
        // that offset. The destination (10, 20), moved by the (2, 1) translation, lands at (12,
        // 21).
        RecordingImage source(c.sourceWidth + 7, c.sourceHeight + 5);
        Graphics g(&target);
        g.Translate(2, 1);
        g.DrawImageBox(Rect(7, 5, c.sourceWidth, c.sourceHeight), Rect(10, 20, c.destWidth, c.destHeight),
                       &source);
        const std::string what = std::to_string(c.destWidth) + " x " + std::to_string(c.destHeight);
        if (c.blits != 0) {
            EXPECT_EQ(target.CallsOf(ImageOp::BlitImage).size(), c.blits) << what;
        }

        const int cw = c.sourceWidth / 3, ch = c.sourceHeight / 3;
        std::map<Pixel, Pixel> expected;
        for (int y = 0; y < c.destHeight; ++y)
            for (int x = 0; x < c.destWidth; ++x)
                expected[{12 + x, 21 + y}] = {7 + BoxSource(x, c.destWidth, cw, c.sourceWidth - 2 * cw),
                                              5 + BoxSource(y, c.destHeight, ch, c.sourceHeight - 2 * ch)};
        EXPECT_TRUE(BlitMapping(target) == expected) << what << "\n" << target.Log();
        // The copies' clips are theirs alone.
        EXPECT_EQ(g.mClipRect, Rect(0, 0, 200, 200));
    }

    RecordingImage target(100, 100);
    RecordingImage source(30, 30);
    Graphics g(&target);
    // A source rectangle of zero width draws nothing.
    g.DrawImageBox(Rect(0, 0, 0, 30), Rect(0, 0, 50, 50), &source);
    EXPECT_TRUE(target.Calls().empty());
    // The two-argument form uses the whole 30 x 30 source, so corners of 10. A 50-wide destination
    // leaves 30, three tiles each way, for 4 + 6 + 6 + 9 = 25 blits.
    g.DrawImageBox(Rect(0, 0, 50, 50), &source);
    EXPECT_EQ(target.CallsOf(ImageOp::BlitImage).size(), 4u + 2 * 3u + 2 * 3u + 3 * 3u);
}

// ---- Text and fonts -----------------------------------------------------------------------

class TestFont : public Font {
public:
    // One DrawString call, together with the context that made it.
    struct Drawn {
        Graphics* g;
        int x, y;
        std::u16string text;
        Color color;
        Rect clip;
    };

    // Every string measures 7 per UTF-16 unit and is logged, so tests can see which strings a Font
    // method measured.
    int GetStringWidth(const std::u16string& text) override
    {
        mMeasured.push_back(text);
        return int(text.size()) * 7;
    }
    void DrawString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                    const Rect& clip) override
    {
        mDrawn.push_back({g, x, y, text, color, clip});
    }
    Font* Clone() override { return new TestFont(*this); }

    std::vector<std::u16string> mMeasured;
    std::vector<Drawn> mDrawn;
};

TEST(FontInterface, MetricsFromTheFields)
{
    TestFont font;
    font.mHeight = 20;
    font.mAscent = 16;
    font.mAscentPadding = 3;
    font.mLineSpacingOffset = -2;
    EXPECT_EQ(font.GetAscent(), 16);
    EXPECT_EQ(font.GetAscentPadding(), 3);
    // Descent is height minus ascent, 20 - 16 = 4; line spacing is height plus the offset, 20 - 2
    // = 18.
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetHeight(), 20);
    EXPECT_EQ(font.GetLineSpacingOffset(), -2);
    EXPECT_EQ(font.GetLineSpacing(), 18);

    // Character widths measure a one-character string; the previous character does not matter.
    EXPECT_EQ(font.GetCharWidth(u'\u0416'), 7);
    ASSERT_EQ(font.mMeasured.size(), 1u);
    EXPECT_EQ(font.mMeasured[0], std::u16string(u"\u0416"));
    for (char16_t previous : {u'\0', u'A', u'\uFFFF'}) EXPECT_EQ(font.GetCharWidthAfter(u'W', previous), 7);

    // The clone keeps the metric fields, so its line spacing is still 18.
    std::unique_ptr<Font> copy(font.Clone());
    EXPECT_EQ(copy->GetLineSpacing(), 18);
}

TEST(FontInterface, DrawStringGoesThroughTheFont)
{
    RecordingImage target(100, 100);
    Graphics g(&target);
    g.SetColor(Color(5, 6, 7, 8));
    g.Translate(10, 10);
    // Without a font this draw records nothing anywhere.
    g.DrawString(u"nothing without a font", 1, 2);

    TestFont font;
    g.SetFont(&font);
    g.DrawString(u"Hi", 1, 2);
    ASSERT_EQ(font.mDrawn.size(), 1u);
    EXPECT_EQ(font.mDrawn[0].g, &g);
    // Untranslated: the font adds the translation itself.
    EXPECT_EQ(font.mDrawn[0].x, 1);
    EXPECT_EQ(font.mDrawn[0].y, 2);
    EXPECT_EQ(font.mDrawn[0].text, std::u16string(u"Hi"));
    EXPECT_EQ(font.mDrawn[0].color, Color(5, 6, 7, 8));
    // The font receives the context's own clip, the whole 100 x 100 target, since nothing narrowed
    // it.
    EXPECT_EQ(font.mDrawn[0].clip, Rect(0, 0, 100, 100));
    // The double writes nothing to the image, so any call recorded here would have come from
    // Graphics itself.
    EXPECT_TRUE(target.Calls().empty());
}

} } // namespace
