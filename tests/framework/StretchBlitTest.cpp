// Stretched blits: the visible rectangles, the nearest and filtered stretches into ARGB pixels,
// and the routing of display images between the surfaces' own stretch, the surface stretch (in
// 565, 555, XRGB8888 and BGR565), the memory stretch and the filtered stretch blitted in. The
// models below are written from the formulas, pixel by pixel, with whole-picture buffers and
// 64-bit accumulators; the edge cases are checked against literal values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::DDImage;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::RectD;
using Zest::testing::DisplayTestWorld;
using Zest::testing::MakeMemoryImage;
using Zest::testing::MemoryPixels;
using Zest::testing::SetSurfacePixel;
using Zest::testing::SurfaceLayout;
using Zest::testing::SurfacePixel;
using Zest::testing::SurfaceWords;
using u32 = std::uint32_t;
using i64 = std::int64_t;

// Callers keep each part below 256, or the fields would spill into one another.
u32 Argb(u32 a, u32 r, u32 g, u32 b) { return a << 24 | r << 16 | g << 8 | b; }
// The shift picks the byte: 24 for alpha, 16 red, 8 green, 0 blue.
u32 Channel(u32 p, int shift) { return (p >> shift) & 0xFF; }

// A fixed sequence of pixels with alpha 0, partial and 255 among them.
std::vector<u32> Pixels(int count, u32 seed)
{
    std::vector<u32> pixels(std::size_t(count), 0);
    // Each seed gives its own fixed sequence, so images built from different seeds differ and
    // every run gives the same pixels.
    u32 state = seed * 2654435761u + 12345u;
    for (u32& p : pixels) {
        state = state * 1664525u + 1013904223u;
        // The top bits of the state pick the alpha class: 0 gives alpha 0, 1 gives a byte of the
        // state that may be any value, and 2 or 3 give 255, so about half the pixels are opaque.
        const u32 pick = (state >> 28) % 4;
        const u32 alpha = pick == 0 ? 0 : pick == 1 ? ((state >> 8) & 0xFF) : 255;
        // The 24 colour bits also come from the state, so transparent pixels still carry colour.
        p = (alpha << 24) | ((state >> 4) & 0xFFFFFF);
    }
    return pixels;
}

std::string FirstDifferences(const std::vector<u32>& actual, const std::vector<u32>& expected,
                             int width)
{
    std::ostringstream report;
    // Reports at most five differing positions, as (x, y) worked out from the index and the row
    // width; a difference in size lists no positions, though the == in EXPECT_PIXELS still fails.
    int shown = 0;
    for (std::size_t k = 0; k < actual.size() && k < expected.size(); ++k)
        if (actual[k] != expected[k] && shown++ < 5)
            report << " (" << k % std::size_t(width) << ", " << k / std::size_t(width)
                   << "): got 0x" << std::hex << actual[k] << " want 0x" << expected[k]
                   << std::dec;
    return report.str();
}

#define EXPECT_PIXELS(actual, expected, width)                                                 \
    EXPECT_TRUE((actual) == (expected)) << FirstDifferences((actual), (expected), (width))

// ---- The rectangles, written out ----

struct Visible {
    // mDc is the destination cut by the clip, mSd the source rectangle in fractional pixels that
    // maps onto it, and mAny whether both have area.
    Rect mDc;
    RectD mSd;
    bool mAny;
};

Visible ModelRects(const Rect& src, const Rect& clip, const Rect& dest, bool mirrored)
{
    Visible v{};
    // The sums use 64 bits, so rectangles near the int limits neither wrap nor make up an overlap.
    const i64 left = std::max(dest.mX, clip.mX);
    const i64 top = std::max(dest.mY, clip.mY);
    const i64 right = std::min(i64(dest.mX) + dest.mWidth, i64(clip.mX) + clip.mWidth);
    const i64 bottom = std::min(i64(dest.mY) + dest.mHeight, i64(clip.mY) + clip.mHeight);
    // An empty or merely touching overlap returns all zero with mAny false; for example, a
    // destination ending at 20 and a clip starting at 20 give right - left = 0.
    if (right - left <= 0 || bottom - top <= 0)
        return v;
    v.mDc = Rect(int(left), int(top), int(right - left), int(bottom - top));
    // kx is source pixels per destination pixel: 100 wide onto 200 gives 0.5.
    const double kx = double(src.mWidth) / dest.mWidth;
    const double ky = double(src.mHeight) / dest.mHeight;
    // Mirrored, the hidden part is counted from the destination's right edge. With destination
    // 0..200 and 0..100 shown, 100 are hidden on the right, so sd starts at 100 x 0.5 = 50 and is
    // 100 + (100 - 200) x 0.5 = 50 wide.
    const double shown = mirrored ? double(dest.mX + dest.mWidth - v.mDc.mWidth - v.mDc.mX)
                                  : double(v.mDc.mX - dest.mX);
    v.mSd = RectD(shown * kx + src.mX, (v.mDc.mY - dest.mY) * ky + src.mY,
                  src.mWidth + (v.mDc.mWidth - dest.mWidth) * kx,
                  src.mHeight + (v.mDc.mHeight - dest.mHeight) * ky);
    // An empty source still yields a dc, but mAny is false because sd has no width.
    v.mAny = v.mSd.mWidth > 0 && v.mSd.mHeight > 0;
    return v;
}

// ---- The nearest stretch, written out ----

u32 NearestOverModel(u32 s, u32 d)
{
    // The result alpha is the usual over, da + (255 - da) * sa / 255; e is the source's share of
    // it, at most 255 because ra >= sa, used as a weight out of 256.
    const u32 sa = s >> 24, da = d >> 24;
    const u32 ra = da + ((255 - da) * sa) / 255;
    // Callers skip sa == 0, so ra >= sa > 0 and the division is defined.
    const u32 e = (sa * 255) / ra;
    const u32 red = (Channel(d, 16) * (256 - e) + Channel(s, 16) * e) >> 8;
    const u32 green = (Channel(d, 8) * (256 - e) + Channel(s, 8) * e) >> 8;
    // Blue shifts each term before adding while red and green shift the sum, so blue can come out
    // one lower: with both values 1 and e = 128, red is 1 but blue is 0.
    const u32 blue = ((Channel(d, 0) * (256 - e)) >> 8) + ((Channel(s, 0) * e) >> 8);
    return ra << 24 | red << 16 | green << 8 | blue;
}

void NearestModel(const std::vector<u32>& src, int srcWidth, std::vector<u32>& dst, int dstWidth,
                  const Rect& dc, const RectD& sd)
{
    // Positions are accumulated by adding the step, not computed as sd.mX + j * step; the exact
    // pixel match depends on this same rounding.
    const double stepX = sd.mWidth / dc.mWidth;
    const double stepY = sd.mHeight / dc.mHeight;
    double y = sd.mY;
    for (int i = 0; i < dc.mHeight; ++i, y += stepY) {
        double x = sd.mX;
        for (int j = 0; j < dc.mWidth; ++j, x += stepX) {
            const u32 s = src[std::size_t(int(y) * srcWidth + int(x))];
            u32& d = dst[std::size_t((dc.mY + i) * dstWidth + dc.mX + j)];
            // Fully transparent source pixels leave the destination as it was.
            if ((s >> 24) != 0)
                d = NearestOverModel(s, d);
        }
    }
}

// ---- The filtered stretch, written out with whole buffers ----

void FilteredModel(const std::vector<u32>& src, int srcWidth, int srcHeight, std::vector<u32>& dst,
                   int dstWidth, const Rect& dc, const RectD& sd)
{
    // Takes the source columns and rows that sd touches, from the floor of its start to the
    // ceiling of its end, then cuts them to the image; sd.mX = 1.5 with width 3 gives x0 = 1 and
    // cols = ceil(0.5 + 3) = 4.
    int x0 = int(std::floor(sd.mX)), y0 = int(std::floor(sd.mY));
    int cols = int(std::ceil(sd.mX - x0 + sd.mWidth));
    int rows = int(std::ceil(sd.mY - y0 + sd.mHeight));
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    cols = std::min(cols, srcWidth - x0);
    rows = std::min(rows, srcHeight - y0);
    // No part of the source lies inside, so the destination stays as it is.
    if (cols < 1 || rows < 1)
        return;
    const int W = dc.mWidth, H = dc.mHeight;
    // A holds the horizontal pass, one row per source row, and B the vertical pass, one row per
    // destination row. Both keep four channels per entry, ch 0 blue up to 3 alpha, and store
    // results from index 1, leaving spare columns and rows for splits that fall just outside.
    std::vector<i64> A(std::size_t(rows) * (W + 4) * 4, 0);
    std::vector<i64> B(std::size_t(H + 4) * (W + 4) * 4, 0);
    const auto a = [&](int r, int c, int ch) -> i64& {
        return A[(std::size_t(r) * (W + 4) + c) * 4 + ch];
    };
    const auto b = [&](int r, int c, int ch) -> i64& {
        return B[(std::size_t(r) * (W + 4) + c) * 4 + ch];
    };
    const auto pixel = [&](int x, int y) { return src[std::size_t(y * srcWidth + x)]; };

    for (int r = 0; r < rows; ++r) {
        // When shrinking, a box filter: each source column covers k = W / sd.mWidth destination
        // columns from lo. It adds its value times 257 per whole column, split between two columns
        // where it crosses a boundary. Halving gives k = 0.5, so each column adds int(0.5 * 257) =
        // 128.
        if (W <= sd.mWidth) {
            const double k = W / sd.mWidth;
            // The + 1 puts the first destination column at index 1, so a source column starting
            // left of sd lands at index 0 or 1.
            const double base = (x0 - sd.mX) * k + 1;
            for (int c = 0; c < cols; ++c) {
                const double lo = base + c * k, hi = lo + k;
                const u32 p = pixel(x0 + c, y0 + r);
                for (int ch = 0; ch < 4; ++ch) {
                    const i64 v = Channel(p, 8 * ch);
                    if (int(lo) == int(hi)) {
                        a(r, int(lo), ch) += v * i64(k * 257);
                    } else {
                        a(r, int(lo), ch) += v * i64((int(hi) - lo) * 257);
                        a(r, int(lo) + 1, ch) += v * i64((hi - int(hi)) * 257);
                    }
                }
            }
        } else {
            // When enlarging, linear interpolation: the first and last destination columns sit on
            // the first and last sample positions of sd, step (width - 1) / (W - 1), with
            // sd.mWidth / W for a single column. Weights are in 257ths, w0 = int((1 - fraction) *
            // 257) and w1 = 257 - w0.
            const double step = W == 1 ? sd.mWidth / W : (sd.mWidth - 1) / (W - 1);
            for (int j = 0; j < W; ++j) {
                const double u = sd.mX + j * step;
                const int iu = int(u);
                const i64 w0 = i64((1 - (u - iu)) * 257), w1 = 257 - w0;
                const u32 left = pixel(iu, y0 + r);
                // At the last column the right neighbour is the pixel itself.
                const u32 right = iu + 1 < srcWidth ? pixel(iu + 1, y0 + r) : left;
                for (int ch = 0; ch < 4; ++ch)
                    a(r, j + 1, ch) = Channel(left, 8 * ch) * w0 + Channel(right, 8 * ch) * w1;
            }
        }
    }
    // The vertical pass uses the same two schemes in 256ths, so a full weight in both passes is
    // 257 * 256, and the final >> 16 brings 255 back to 255: 255 * 257 * 256 = 16776960, and >> 16
    // gives 255.
    if (H <= sd.mHeight) {
        const double k = H / sd.mHeight;
        const double base = (y0 - sd.mY) * k + 1;
        for (int r = 0; r < rows; ++r) {
            const double lo = base + r * k, hi = lo + k;
            for (int c = 0; c < W + 4; ++c)
                for (int ch = 0; ch < 4; ++ch) {
                    // A source row lying inside one destination row adds k * 256 to it; one
                    // crossing a boundary is split at floor(hi).
                    if (std::floor(lo) == std::floor(hi)) {
                        b(int(std::floor(lo)), c, ch) += a(r, c, ch) * i64(k * 256);
                    } else {
                        const double split = std::floor(hi);
                        b(int(std::floor(lo)), c, ch) += a(r, c, ch) * i64((split - lo) * 256);
                        b(int(split), c, ch) += a(r, c, ch) * i64((hi - split) * 256);
                    }
                }
        }
    } else {
        const double step = H == 1 ? sd.mHeight / H : (sd.mHeight - 1) / (H - 1);
        for (int i = 0; i < H; ++i) {
            // The rows of A start at y0, so v counts from there: the fraction of sd.mY plus i
            // steps.
            const double v = (sd.mY - std::trunc(sd.mY)) + i * step;
            const int t = int(v);
            const i64 w0 = i64((1 - (v - t)) * 256), w1 = 256 - w0;
            // The last row has no row below it and is paired with itself.
            const int t1 = t == rows - 1 ? t : t + 1;
            for (int c = 0; c < W + 4; ++c)
                for (int ch = 0; ch < 4; ++ch)
                    b(i + 1, c, ch) = a(t, c, ch) * w0 + a(t1, c, ch) * w1;
        }
    }
    // Composites like NearestOverModel for alpha, but colour is (s * sa >> 8) + (d * (256 - sa) >>
    // 8), with each term truncated on its own.
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            const i64 sa = b(i + 1, j + 1, 3) >> 16;
            // A resampled alpha of 0 leaves the destination pixel as it was.
            if (sa == 0)
                continue;
            u32& d = dst[std::size_t((dc.mY + i) * dstWidth + dc.mX + j)];
            const u32 da = d >> 24;
            u32 out = (da + ((255 - da) * u32(sa)) / 255) << 24;
            for (int ch = 0; ch < 3; ++ch) {
                const u32 s = u32(b(i + 1, j + 1, ch) >> 16);
                const u32 mixed =
                    ((s * u32(sa)) >> 8) + ((Channel(d, 8 * ch) * (256 - u32(sa))) >> 8);
                out |= mixed << (8 * ch);
            }
            d = out;
        }
}

// ---- The visible rectangles ----

TEST(StretchRects, MapTheVisiblePartOfTheDestinationOntoTheSource)
{
    struct Case {
        const char* mName;
        Rect mSrc, mClip, mDest;
        bool mMirrored;
        bool mAny;
        Rect mDc;
        RectD mSd;
    };
    // A 100 x 50 source shown at 200 x 100 has scale 0.5. The clip 50..150 sits in the middle, so
    // it shows source 25..75 either way; the left half 0..100 is source 0..50 plainly but 50..100
    // mirrored.
    const Case cases[] = {
        {"right half shown", {0, 0, 100, 50}, {50, 0, 100, 100}, {0, 0, 200, 100}, false, true,
         {50, 0, 100, 100}, {25, 0, 50, 50}},
        {"right half shown, mirrored", {0, 0, 100, 50}, {50, 0, 100, 100}, {0, 0, 200, 100}, true,
         true, {50, 0, 100, 100}, {25, 0, 50, 50}},
        {"left half shown, mirrored", {0, 0, 100, 50}, {0, 0, 100, 100}, {0, 0, 200, 100}, true,
         true, {0, 0, 100, 100}, {50, 0, 50, 50}},
        {"left half shown", {0, 0, 100, 50}, {0, 0, 100, 100}, {0, 0, 200, 100}, false, true,
         {0, 0, 100, 100}, {0, 0, 50, 50}},
        {"offset source, clipped top", {10, 20, 30, 40}, {0, 25, 100, 100}, {5, 5, 60, 80}, false,
         true, {5, 25, 60, 60}, {10, 30, 30, 30}},
        {"clip beside the destination", {0, 0, 10, 10}, {300, 0, 10, 10}, {0, 0, 20, 20}, false,
         false, {}, {}},
        {"touching clip", {0, 0, 10, 10}, {20, 0, 10, 10}, {0, 0, 20, 20}, true, false, {}, {}},
        {"empty destination", {0, 0, 10, 10}, {0, 0, 100, 100}, {0, 0, 0, 20}, false, false, {},
         {}},
        {"empty source", {0, 0, 0, 10}, {0, 0, 100, 100}, {0, 0, 20, 20}, false, false, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        RectD sd;
        Rect dc;
        // Mirrored cases go to GetStretchRectsMirrored; when nothing is visible, the rectangles
        // are not compared.
        const bool any = test.mMirrored
            ? MemoryImage::GetStretchRectsMirrored(test.mSrc, test.mClip, test.mDest, sd, dc)
            : MemoryImage::GetStretchRects(test.mSrc, test.mClip, test.mDest, sd, dc);
        ASSERT_EQ(any, test.mAny);
        if (!any)
            continue;
        EXPECT_EQ(dc, test.mDc);
        EXPECT_EQ(sd, test.mSd);
    }
}

// ---- Nearest into memory ----

TEST(StretchNearest, TwoPixelsOntoFourSampleColumnsZeroZeroOneOne)
{
    const u32 first = Argb(255, 200, 100, 50), second = Argb(255, 10, 20, 30);
    // The four destination columns sit at source x 0, 0.5, 1 and 1.5, which truncate to columns 0,
    // 0, 1 and 1.
    auto source = MakeMemoryImage({first, second}, 2, 1);
    auto dest = MakeMemoryImage(std::vector<u32>(4, 0), 4, 1);
    // The arguments are the destination rectangle, source rectangle, clip, colour and draw mode,
    // then true to choose the nearest stretch.
    dest->BlitImageStretched(source.get(), {0, 0, 4, 1}, {0, 0, 2, 1}, {0, 0, 4, 1}, Color::White,
                             0, true);
    // Opaque over transparent black: 255 in the weight, so (255 s) >> 8 in every channel.
    const u32 a = Argb(255, 199, 99, 49), b = Argb(255, 9, 19, 29);
    EXPECT_EQ(MemoryPixels(*dest), (std::vector<u32>{a, a, b, b}));
    EXPECT_TRUE(source->mUsedAsSource);
}

TEST(StretchNearest, MatchesTheModelOverEveryAlpha)
{
    struct Case {
        const char* mName;
        int mSrcW, mSrcH;
        Rect mSrc, mDest, mClip;
        bool mOpaque;
    };
    const Case cases[] = {
        {"enlarge 2.5x", 8, 6, {0, 0, 8, 6}, {0, 0, 20, 15}, {0, 0, 24, 18}, false},
        {"shrink by 3", 24, 18, {0, 0, 24, 18}, {2, 1, 8, 6}, {0, 0, 24, 18}, false},
        {"part of the source, clipped", 12, 10, {3, 2, 7, 6}, {-5, -3, 30, 22}, {1, 2, 17, 12},
         false},
        {"uneven", 9, 7, {1, 1, 7, 5}, {3, 2, 11, 13}, {0, 0, 24, 18}, false},
        {"opaque, enlarge 2.5x", 8, 6, {0, 0, 8, 6}, {1, 0, 21, 15}, {0, 0, 24, 18}, true},
        {"opaque, shrink by 3", 24, 18, {0, 0, 24, 18}, {2, 1, 8, 6}, {0, 0, 24, 18}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        std::vector<u32> srcPixels = Pixels(test.mSrcW * test.mSrcH, 1);
        if (test.mOpaque)
            for (u32& p : srcPixels)
                p |= 0xFF000000u;
        const std::vector<u32> dstPixels = Pixels(24 * 18, 2);
        auto source = MakeMemoryImage(srcPixels, test.mSrcW, test.mSrcH);
        auto dest = MakeMemoryImage(dstPixels, 24, 18);
        // The model has no draw mode, so the memory nearest stretch must give the same pixels in
        // mode 1.
        dest->BlitImageStretched(source.get(), test.mDest, test.mSrc, test.mClip, Color::White, 1,
                                 true);
        std::vector<u32> expected = dstPixels;
        const Visible v = ModelRects(test.mSrc, test.mClip, test.mDest, false);
        ASSERT_TRUE(v.mAny);
        NearestModel(srcPixels, test.mSrcW, expected, 24, v.mDc, v.mSd);
        EXPECT_PIXELS(MemoryPixels(*dest), expected, 24);
        // The guard word after the last pixel must be unchanged, so no write ran past the end.
        EXPECT_EQ(dest->mBits[dest->PixelCount()], Zest::kMemoryImageGuardWord);
    }
}

TEST(StretchNearest, AColourOtherThanWhiteDrawsNothingButMarksTheBitsChanged)
{
    auto source = MakeMemoryImage(std::vector<u32>(4, Argb(255, 1, 2, 3)), 2, 2);
    const std::vector<u32> before = Pixels(16, 3);
    auto dest = MakeMemoryImage(before, 4, 4);
    const std::int32_t version = dest->mBitsVersion;
    // Called directly in red: the pixels stay as they were, yet mBitsVersion rises by one and the
    // source is marked as used.
    dest->StretchBlitNearest(source.get(), {0, 0, 4, 4}, RectD(0, 0, 2, 2), Color(255, 0, 0), 0);
    EXPECT_EQ(MemoryPixels(*dest), before);
    EXPECT_EQ(dest->mBitsVersion, version + 1);
    EXPECT_TRUE(source->mUsedAsSource);
}

TEST(StretchNearest, AnImageStretchedOntoItselfReadsWhatItWroteBefore)
{
    const std::vector<u32> pixels = Pixels(8 * 8, 4);
    auto image = MakeMemoryImage(pixels, 8, 8);
    // Source 4 x 4 from (2, 2) onto the whole 8 x 8 image, stepping 0.5 through the same buffer it
    // writes.
    image->BlitImageStretched(image.get(), {0, 0, 8, 8}, {2, 2, 4, 4}, {0, 0, 8, 8},
                              Color::White, 0, true);
    // Pixel by pixel, row by row, reading the picture as it stands.
    std::vector<u32> expected = pixels;
    // Destination row 5 reads source row 4 (2 + 5 x 0.5 = 4.5), which row 4 of the destination has
    // already rewritten, so the expected pixels are built in place in the same order.
    double y = 2;
    for (int i = 0; i < 8; ++i, y += 0.5) {
        double x = 2;
        for (int j = 0; j < 8; ++j, x += 0.5) {
            const u32 s = expected[std::size_t(int(y) * 8 + int(x))];
            u32& d = expected[std::size_t(i * 8 + j)];
            if ((s >> 24) != 0)
                d = NearestOverModel(s, d);
        }
    }
    EXPECT_PIXELS(MemoryPixels(*image), expected, 8);
}

// ---- Filtered into memory ----

TEST(StretchFiltered, TwoPixelsOntoThreeMixTheMiddleAndKeepTheEnds)
{
    auto source = MakeMemoryImage({Argb(255, 0, 0, 0), Argb(255, 255, 255, 255)}, 2, 1);
    struct Case {
        const char* mName;
        u32 mDest;
        u32 mExpected[3];
    };
    // The middle resamples to 128 (weights 128 on black, 129 on white); over transparent black
    // that gives (128 * 255) >> 8 = 127, over opaque white the white end gives 254.
    const Case cases[] = {
        {"over transparent black", 0,
         {Argb(255, 0, 0, 0), Argb(255, 127, 127, 127), Argb(255, 254, 254, 254)}},
        {"over opaque white", 0xFFFFFFFFu,
         {Argb(255, 0, 0, 0), Argb(255, 127, 127, 127), Argb(255, 254, 254, 254)}},
        {"over opaque mid grey", Argb(255, 100, 100, 100),
         {Argb(255, 0, 0, 0), Argb(255, 127, 127, 127), Argb(255, 254, 254, 254)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        // Every case expects the same pixels because the source is opaque: alpha 255 leaves the
        // destination a weight of 256 - 255 = 1, and (d * 1) >> 8 is 0 for any byte d.
        auto dest = MakeMemoryImage(std::vector<u32>(3, test.mDest), 3, 1);
        dest->BlitImageStretched(source.get(), {0, 0, 3, 1}, {0, 0, 2, 1}, {0, 0, 3, 1},
                                 Color::White, 0, false);
        EXPECT_EQ(MemoryPixels(*dest), std::vector<u32>(test.mExpected, test.mExpected + 3));
    }
}

TEST(StretchFiltered, HalvingWhiteStaysFullWhite)
{
    auto source = MakeMemoryImage(std::vector<u32>(8 * 4, 0xFFFFFFFFu), 8, 4);
    auto dest = MakeMemoryImage(std::vector<u32>(4 * 2, 0), 4, 2);
    // Each destination pixel gathers 2 x 2 source pixels with weights of 128 + 128 in each pass,
    // so the resampled value is 255 * 256 * 256 >> 16 = 255.
    dest->BlitImageStretched(source.get(), {0, 0, 4, 2}, {0, 0, 8, 4}, {0, 0, 4, 2},
                             Color::White, 0, false);
    // Resampled 255 and alpha 255 over transparent black: (255 * 255) >> 8 = 254, alpha 255.
    EXPECT_EQ(MemoryPixels(*dest), std::vector<u32>(8, Argb(255, 254, 254, 254)));
}

TEST(StretchFiltered, MatchesTheWholeBufferModel)
{
    struct Case {
        const char* mName;
        int mSrcW, mSrcH;
        Rect mSrc, mDest, mClip;
    };
    // The cases shrink and enlarge in each direction, take fractions from offset sources and from
    // clips that cut destination pixels, and include single rows and columns.
    const Case cases[] = {
        {"enlarge both ways", 5, 4, {0, 0, 5, 4}, {1, 2, 13, 11}, {0, 0, 20, 16}},
        {"shrink both ways", 31, 23, {0, 0, 31, 23}, {2, 1, 9, 7}, {0, 0, 20, 16}},
        {"shrink by four", 40, 12, {0, 0, 40, 12}, {2, 3, 10, 3}, {0, 0, 20, 16}},
        {"shrink by five and a bit", 59, 9, {3, 0, 56, 9}, {1, 1, 11, 4}, {0, 0, 20, 16}},
        {"wider, shorter", 6, 19, {0, 0, 6, 19}, {0, 3, 17, 5}, {0, 0, 20, 16}},
        {"narrower, taller", 29, 3, {0, 0, 29, 3}, {4, 0, 6, 16}, {0, 0, 20, 16}},
        {"same size, offset source", 12, 12, {2, 3, 8, 7}, {5, 5, 8, 7}, {0, 0, 20, 16}},
        {"fractional clip, enlarging", 12, 10, {1, 1, 9, 7}, {-3, -2, 23, 19}, {2, 3, 15, 11}},
        {"fractional clip, shrinking", 40, 30, {3, 2, 33, 27}, {-4, -1, 22, 17}, {1, 1, 15, 12}},
        {"one pixel from a small part", 3, 3, {0, 0, 3, 3}, {0, 0, 10, 10}, {1, 1, 1, 1}},
        {"one column and one row", 7, 5, {0, 0, 7, 5}, {3, 3, 1, 1}, {0, 0, 20, 16}},
        {"halve", 40, 30, {0, 0, 40, 30}, {0, 1, 20, 15}, {0, 0, 20, 16}},
        {"double", 9, 8, {1, 0, 8, 8}, {2, 0, 16, 16}, {0, 0, 20, 16}},
        {"shrink by eight thirds", 64, 48, {0, 0, 64, 48}, {0, 0, 20, 16}, {0, 0, 20, 16}},
        {"shrink 24 x 24 to 20 x 11", 24, 24, {0, 0, 24, 24}, {0, 2, 20, 11}, {0, 0, 20, 16}},
    };
    // Mixed alphas; opaque (whole runs of opaque results); opaque on the left and transparent on
    // the right (runs of each and their border).
    enum Kind { kMixed, kOpaque, kHalfTransparent };
    for (const Case& test : cases)
        for (Kind kind : {kMixed, kOpaque, kHalfTransparent}) {
            SCOPED_TRACE(::testing::Message() << test.mName << ", source kind " << kind);
            std::vector<u32> srcPixels = Pixels(test.mSrcW * test.mSrcH, 5);
            // Kinds other than kMixed set alpha 255 on every pixel, except that kHalfTransparent
            // sets 0 on the right half (x >= srcW / 2); the colour bits are kept in both.
            for (std::size_t k = 0; k < srcPixels.size() && kind != kMixed; ++k) {
                const bool right = int(k % std::size_t(test.mSrcW)) >= test.mSrcW / 2;
                srcPixels[k] = kind == kHalfTransparent && right ? srcPixels[k] & 0x00FFFFFFu
                                                                 : srcPixels[k] | 0xFF000000u;
            }
            const std::vector<u32> dstPixels = Pixels(20 * 16, 6);
            auto source = MakeMemoryImage(srcPixels, test.mSrcW, test.mSrcH);
            auto dest = MakeMemoryImage(dstPixels, 20, 16);
            // Colour(1, 2, 3) and mode 1 are not in the model, so the filtered stretch into memory
            // must ignore both.
            dest->BlitImageStretched(source.get(), test.mDest, test.mSrc, test.mClip,
                                     Color(1, 2, 3), 1, false);
            std::vector<u32> expected = dstPixels;
            const Visible v = ModelRects(test.mSrc, test.mClip, test.mDest, false);
            ASSERT_TRUE(v.mAny);
            FilteredModel(srcPixels, test.mSrcW, test.mSrcH, expected, 20, v.mDc, v.mSd);
            EXPECT_NE(expected, dstPixels) << "the case draws nothing";
            EXPECT_PIXELS(MemoryPixels(*dest), expected, 20);
            EXPECT_EQ(dest->mBits[dest->PixelCount()], Zest::kMemoryImageGuardWord);
        }
}

TEST(StretchFiltered, AnImageStretchedOntoItselfReadsThePictureAsItWas)
{
    const std::vector<u32> pixels = Pixels(24 * 20, 21);
    const Rect sources[] = {{2, 3, 17, 13}, {0, 0, 24, 20}, {5, 4, 6, 5}};
    for (const Rect& src : sources) {
        SCOPED_TRACE(::testing::Message() << src.mWidth << " x " << src.mHeight);
        // The three source rectangles (inside, the whole picture and a small part) are each read
        // from the same picture that is being written.
        auto image = MakeMemoryImage(pixels, 24, 20);
        image->BlitImageStretched(image.get(), {1, 1, 22, 18}, src, {0, 0, 24, 20}, Color::White, 0,
                                  false);
        std::vector<u32> expected = pixels;
        const Visible v = ModelRects(src, {0, 0, 24, 20}, {1, 1, 22, 18}, false);
        // The model reads from pixels, the untouched copy, so the filtered stretch must take its
        // source as it was before any writing.
        FilteredModel(pixels, 24, 20, expected, 24, v.mDc, v.mSd);
        EXPECT_PIXELS(MemoryPixels(*image), expected, 24);
    }
}

TEST(StretchFiltered, AVisiblePartNarrowerThanAPixelStaysBetweenItsSourcePixels)
{
    // A clip that shows less than one source pixel makes the enlarging step negative, which
    // would take positions left of the first column and weights past 257; each resampled
    // channel must stay between those of the pixels it mixes.
    const u32 black = Argb(255, 0, 0, 0), white = 0xFFFFFFFFu;
    auto source = MakeMemoryImage({black, white, black, white, black, white, black, white, black},
                                  3, 3);
    // A 3 x 3 source enlarged to 30 x 30 has kx = 0.1, so two visible columns map to 3 + (2 - 30)
    // x 0.1 = 0.2 source columns.
    for (const Rect& clip : {Rect(0, 0, 2, 2), Rect(0, 0, 2, 30), Rect(0, 0, 30, 2)}) {
        SCOPED_TRACE(::testing::Message() << clip.mWidth << " x " << clip.mHeight);
        auto dest = MakeMemoryImage(std::vector<u32>(30 * 30, 0xFF808080u), 30, 30);
        dest->BlitImageStretched(source.get(), {0, 0, 30, 30}, {0, 0, 3, 3}, clip, Color::White,
                                 0, false);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const u32 p = MemoryPixels(*dest)[std::size_t(y * 30 + x)];
                // Pixels outside the clip must keep the grey they started with.
                if (x >= clip.mWidth || y >= clip.mHeight) {
                    ASSERT_EQ(p, 0xFF808080u) << x << ", " << y;
                    continue;
                }
                // Opaque sources: alpha stays 255 and the channels (s * 255) >> 8 with s <= 255.
                ASSERT_EQ(p >> 24, 255u) << x << ", " << y;
                // Source, destination and weights are alike in every colour channel, so the three
                // channels must stay equal.
                ASSERT_EQ(Channel(p, 0), Channel(p, 8)) << x << ", " << y;
                ASSERT_EQ(Channel(p, 8), Channel(p, 16)) << x << ", " << y;
            }
    }
}

// ---- Both memory stretches ----

TEST(StretchMemory, APalettisedSourceDrawsAsItsArgbExpansionAndStaysPalettised)
{
    // Few colours, so that the picture palettises.
    std::vector<u32> pixels(10 * 6);
    // Five colours spread by (i * 7 + i / 10) % 5, which shifts each row; transparent 0 and a
    // partial alpha are among them.
    const u32 colours[] = {0, Argb(128, 200, 10, 60), 0xFFFFFFFFu, Argb(255, 30, 90, 160),
                           Argb(40, 1, 2, 3)};
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = colours[(i * 7 + i / 10) % 5];
    const Rect destinations[] = {{1, 1, 15, 13}, {3, 4, 4, 2}, {2, 2, 5, 3}};
    for (bool nearest : {true, false})
        for (const Rect& destRect : destinations) {
            SCOPED_TRACE(::testing::Message() << (nearest ? "nearest onto " : "filtered onto ")
                                              << destRect.mWidth << " x " << destRect.mHeight);
            auto argb = MakeMemoryImage(pixels, 10, 6);
            auto palettised = MakeMemoryImage(pixels, 10, 6);
            // Palettize succeeds and drops the ARGB bits, as the null mBits shows.
            ASSERT_TRUE(palettised->Palettize());
            ASSERT_EQ(palettised->mBits, nullptr);
            const std::vector<u32> before = Pixels(16 * 16, 7);
            auto fromArgb = MakeMemoryImage(before, 16, 16);
            auto fromPalette = MakeMemoryImage(before, 16, 16);
            fromArgb->BlitImageStretched(argb.get(), destRect, {1, 0, 8, 6}, {0, 0, 16, 16},
                                         Color::White, 0, nearest);
            fromPalette->BlitImageStretched(palettised.get(), destRect, {1, 0, 8, 6},
                                            {0, 0, 16, 16}, Color::White, 0, nearest);
            EXPECT_NE(MemoryPixels(*fromArgb), before);
            // Drawing from the palette must match drawing from the ARGB copy, without rebuilding
            // mBits on the source.
            EXPECT_EQ(MemoryPixels(*fromPalette), MemoryPixels(*fromArgb));
            EXPECT_EQ(palettised->mBits, nullptr);
        }
}

TEST(StretchMemory, ASourceRectangleOutsideTheSourceOrANonMemorySourceDrawsNothing)
{
    auto source = MakeMemoryImage(Pixels(6 * 5, 8), 6, 5);
    // Each rectangle reaches past the 6 x 5 source on one side or has a negative width; {0, 0, 7,
    // 5}, for example, is one column too wide.
    const Rect outside[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {3, 0, 4, 4}, {0, 2, 4, 4},
                            {0, 0, 7, 5}, {0, 0, 6, 6}, {0, 0, -2, 3}};
    Zest::Image notMemory;
    notMemory.mWidth = 6;
    notMemory.mHeight = 5;
    for (bool nearest : {true, false}) {
        const std::vector<u32> before = Pixels(8 * 8, 9);
        auto dest = MakeMemoryImage(before, 8, 8);
        const std::int32_t version = dest->mBitsVersion;
        for (const Rect& rect : outside) {
            SCOPED_TRACE(::testing::Message() << (nearest ? "nearest " : "filtered ") << rect.mX
                                              << "," << rect.mY << "," << rect.mWidth << ","
                                              << rect.mHeight);
            dest->BlitImageStretched(source.get(), {0, 0, 8, 8}, rect, {0, 0, 8, 8},
                                     Color::White, 0, nearest);
        }
        // A plain Image is not a memory image, so the filtered stretch has nothing to read from
        // it.
        dest->StretchBlitFiltered(&notMemory, {0, 0, 8, 8}, RectD(0, 0, 6, 5), Color::White, 0);
        EXPECT_EQ(MemoryPixels(*dest), before);
        // Refused draws leave mBitsVersion alone, unlike the red nearest draw above, which marks
        // the bits as changed.
        EXPECT_EQ(dest->mBitsVersion, version);
    }
}

TEST(StretchMemory, AClipReachingPastTheDestinationDrawsOnlyInsideIt)
{
    const std::vector<u32> srcPixels = Pixels(4 * 4, 10);
    for (bool nearest : {true, false}) {
        SCOPED_TRACE(nearest ? "nearest" : "filtered");
        auto source = MakeMemoryImage(srcPixels, 4, 4);
        const std::vector<u32> before = Pixels(6 * 6, 11);
        auto dest = MakeMemoryImage(before, 6, 6);
        // Destination {-4, -4, 16, 16} reaches past the 6 x 6 image on every side and the clip
        // reaches far beyond it; the model uses the clip cut to the image, which gives dc 0..6
        // both ways.
        dest->BlitImageStretched(source.get(), {-4, -4, 16, 16}, {0, 0, 4, 4},
                                 {-100, -100, 1000, 1000}, Color::White, 0, nearest);
        // The same as with the clip held to the image.
        std::vector<u32> expected = before;
        const Visible v = ModelRects({0, 0, 4, 4}, {0, 0, 6, 6}, {-4, -4, 16, 16}, false);
        if (nearest)
            NearestModel(srcPixels, 4, expected, 6, v.mDc, v.mSd);
        else
            FilteredModel(srcPixels, 4, 4, expected, 6, v.mDc, v.mSd);
        EXPECT_PIXELS(MemoryPixels(*dest), expected, 6);
        EXPECT_EQ(dest->mBits[dest->PixelCount()], Zest::kMemoryImageGuardWord);
    }
}

TEST(StretchMemory, HugeOrDegenerateRectanglesStayInsideBothImages)
{
    auto source = MakeMemoryImage(Pixels(5 * 5, 12), 5, 5);
    const std::vector<u32> before = Pixels(8 * 8, 13);
    struct Degenerate {
        Rect mDc;
        RectD mSd;
    };
    // Extreme sd values (a huge negative start, a near-zero size, sizes of 1e12 and a NaN start)
    // and dc rectangles starting left of or reaching past the 8 x 8 destination; for these only
    // the guard word is checked.
    const Degenerate cases[] = {
        {{0, 0, 8, 8}, RectD(-1e300, 0, 1e300, 5)},
        {{0, 0, 8, 8}, RectD(0, 0, 1e-300, 1e-300)},
        {{0, 0, 8, 8}, RectD(3, 3, 1e12, 1e12)},
        {{0, 0, 8, 8}, RectD(std::nan(""), 0, 5, 5)},
        {{-3, 0, 8, 8}, RectD(0, 0, 5, 5)},
        {{0, 0, 9, 8}, RectD(0, 0, 5, 5)},
    };
    for (const Degenerate& test : cases) {
        auto dest = MakeMemoryImage(before, 8, 8);
        dest->StretchBlitNearest(source.get(), test.mDc, test.mSd, Color::White, 0);
        dest->StretchBlitFiltered(source.get(), test.mDc, test.mSd, Color::White, 0);
        EXPECT_EQ(dest->mBits[dest->PixelCount()], Zest::kMemoryImageGuardWord);
    }
    // Destination rectangles outside the image are refused whole.
    auto dest = MakeMemoryImage(before, 8, 8);
    dest->StretchBlitNearest(source.get(), {-3, 0, 8, 8}, RectD(0, 0, 5, 5), Color::White, 0);
    dest->StretchBlitFiltered(source.get(), {0, 0, 9, 8}, RectD(0, 0, 5, 5), Color::White, 0);
    EXPECT_EQ(MemoryPixels(*dest), before);
}

// ---- Display images: the surface stretch ----

u32 SaturatedChannel(const Zest::testing::ChannelLayout& layout, int c, u32 field)
{
    // Holds a channel's field to that channel's largest value before shifting it into place, so an
    // additive sum cannot carry into the next channel.
    return std::min(field, layout.Max(c)) << layout.mShift[c];
}

// The surface stretch of one native word n over the stored pixel d; returns d when skipped.
u32 SurfaceModel(const Zest::testing::ChannelLayout& layout, u32 n, u32 d, int mode,
                 const Color& colour)
{
    // f[c] is each colour channel weighted by the colour's alpha: Color(200, 90, 30, 180) gives
    // red 200 * 180 / 255 = 141.
    const bool white = colour == Color::White;
    const u32 ca = u32(colour.mAlpha);
    const u32 f[3] = {u32(colour.mRed) * ca / 255, u32(colour.mGreen) * ca / 255,
                      u32(colour.mBlue) * ca / 255};
    u32 result = 0;
    // Normal mode in white takes the native word as it stands and adds each destination channel
    // scaled by (256 - a) >> 8 and masked; alpha 0 skips the pixel.
    if (mode == 0 && white) {
        const u32 a = n >> 24;
        if (a == 0)
            return d;
        result = n;
        for (int c = 0; c < 3; ++c)
            result += (((d & layout.mMask[c]) * (256 - a)) >> 8) & layout.mMask[c];
    } else if (mode == 0) {
        // Normal mode in a colour first weights the source alpha by the colour alpha (255 with
        // colour alpha 180 gives 180) and each source channel by f[c].
        const u32 a = ((n >> 24) * ca) / 255;
        if (a == 0)
            return d;
        for (int c = 0; c < 3; ++c) {
            const u32 m = layout.mMask[c];
            result += ((((d & m) * (256 - a)) + ((n & m) * f[c])) >> 8) & m;
        }
    } else {
        // The other modes add and saturate each channel, skipping a native word of zero; in white
        // the fields add as they are, and in a colour the source field is first scaled by f[c] /
        // 256.
        if (n == 0)
            return d;
        for (int c = 0; c < 3; ++c) {
            const u32 m = layout.mMask[c];
            const int s = layout.mShift[c];
            const u32 field = white ? ((d & m) + (n & m)) >> s
                                    : ((d & m) >> s) + (((n & m) >> s) * f[c]) / 256;
            result |= SaturatedChannel(layout, c, field);
        }
    }
    // Stored turns the composed word into the value the surface holds.
    return layout.Stored(result);
}

constexpr int kDestW = 24, kDestH = 18;

// An opaque display image with a surface of mixed raw values (alpha byte included on 32 bits).
std::unique_ptr<DDImage> MakeSurfaceDest(DisplayTestWorld& world)
{
    // An opaque filled image whose surface is then rewritten with scrambled values, so every bit
    // of each word varies; on 16-bit surfaces only the low half is written.
    auto dest = world.MakeFilledImage(0xFF000000u, kDestW, kDestH);
    // Without a surface the failure is recorded and the image is returned without those values.
    if (dest->GetSurface() == nullptr) {
        ADD_FAILURE() << "the destination has no surface";
        return dest;
    }
    const int bits = dest->mSurface->GetFormat().mBitCount;
    const std::vector<u32> values = Pixels(kDestW * kDestH, 14);
    for (int y = 0; y < kDestH; ++y)
        for (int x = 0; x < kDestW; ++x) {
            const u32 v = values[std::size_t(y * kDestW + x)] * 2654435761u;
            SetSurfacePixel(*dest, x, y, bits == 16 ? v & 0xFFFF : v);
        }
    return dest;
}

// The expected surface after a nearest surface stretch (16.16 steps) of src onto dc.
std::vector<u32> SurfaceStretchModel(const Zest::testing::ChannelLayout& layout,
                                     std::vector<u32> words, const std::vector<u32>& src,
                                     int srcWidth, const Rect& dc, const RectD& sd, int mode,
                                     const Color& colour, bool mirrored)
{
    // Positions are 16.16 fixed point, with start and step truncated: 2 source columns onto 4 give
    // a step of 32768, so col16 >> 16 reads columns 0, 0, 1 and 1.
    i64 row16 = i64(sd.mY * 65536);
    const i64 stepY = i64(sd.mHeight * 65536 / dc.mHeight);
    const i64 stepX = i64(sd.mWidth * 65536 / dc.mWidth);
    for (int i = 0; i < dc.mHeight; ++i, row16 += stepY) {
        i64 col16 = i64(sd.mX * 65536);
        for (int j = 0; j < dc.mWidth; ++j, col16 += stepX) {
            const u32 s = src[std::size_t((row16 >> 16) * srcWidth + (col16 >> 16))];
            // Mirrored, destination columns are written from the right edge of dc inward while the
            // source is still read from left to right.
            const int x = mirrored ? dc.mX + dc.mWidth - 1 - j : dc.mX + j;
            u32& d = words[std::size_t((dc.mY + i) * kDestW + x)];
            // Each source pixel becomes the surface's native word through layout.Native before the
            // formulas are applied.
            d = SurfaceModel(layout, layout.Native(s), d, mode, colour);
        }
    }
    return words;
}

// Each test below runs once for every layout in kAllLayouts.
class StretchSurface : public ::testing::TestWithParam<SurfaceLayout> {};

TEST_P(StretchSurface, NearestMatchesTheFormulasInEveryModeColourAndSourceKind)
{
    struct Case {
        const char* mName;
        int mMode;
        Color mColour;
    };
    const Case cases[] = {
        {"normal, white", 0, Color::White},
        {"normal, colour", 0, Color(200, 90, 30, 180)},
        {"additive, white", 1, Color::White},
        {"additive, colour", 1, Color(60, 250, 140, 200)},
        {"multiply draws additively", 2, Color::White},
    };
    const std::vector<u32> srcPixels = Pixels(9 * 7, 15);
    for (const Case& test : cases)
        for (bool palettised : {false, true})
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << test.mName << (palettised ? ", palettised" : "")
                             << (mirrored ? ", mirrored" : ""));
                DisplayTestWorld world(GetParam().mFormat);
                const Zest::testing::ChannelLayout layout(world.Display());
                // Few colours when palettised.
                std::vector<u32> pixels = srcPixels;
                // Keeping the top two bits of each byte leaves at most 256 colours, so Palettize
                // can succeed.
                if (palettised)
                    for (u32& p : pixels)
                        p &= 0xC0C0C0C0u;
                auto source = MakeMemoryImage(pixels, 9, 7);
                if (palettised) {
                    ASSERT_TRUE(source->Palettize());
                }
                auto dest = MakeSurfaceDest(world);
                const std::vector<u32> before = SurfaceWords(*dest);
                // A 7 x 5 source onto 29 x 13 starting at x = -3, cut by the clip to x 0..20 and y
                // 2..15.
                const Rect src(1, 1, 7, 5), destRect(-3, 2, 29, 13), clip(0, 0, 20, 17);
                // The mirrored call passes false for nearest and the plain one true, yet both are
                // expected to match the nearest model.
                if (mirrored)
                    dest->BlitImageStretchedMirrored(source.get(), destRect, src, clip,
                                                     test.mColour, test.mMode, false);
                else
                    dest->BlitImageStretched(source.get(), destRect, src, clip, test.mColour,
                                             test.mMode, true);
                const Visible v = ModelRects(src, clip, destRect, mirrored);
                const std::vector<u32> expected = SurfaceStretchModel(
                    layout, before, pixels, 9, v.mDc, v.mSd, test.mMode, test.mColour, mirrored);
                EXPECT_NE(expected, before) << "the case draws nothing";
                EXPECT_PIXELS(SurfaceWords(*dest), expected, kDestW);
                // Every lock taken for the draw has been released.
                EXPECT_EQ(dest->mLockCount, 0);
                EXPECT_EQ(dest->mBits, nullptr) << "the memory copy is older than the surface";
                EXPECT_TRUE(source->mUsedAsSource);
            }
}

TEST_P(StretchSurface, ASourcePixelWhoseNativeWordIsZeroLeavesTheSurfaceInEveryMode)
{
    const Color colours[] = {Color::White, Color(10, 200, 30, 90)};
    for (int mode : {0, 1, 2})
        for (const Color& colour : colours) {
            DisplayTestWorld world(GetParam().mFormat);
            auto source = MakeMemoryImage(std::vector<u32>(3 * 3, 0), 3, 3);
            auto dest = MakeSurfaceDest(world);
            const std::vector<u32> before = SurfaceWords(*dest);
            dest->BlitImageStretched(source.get(), {0, 0, 20, 15}, {0, 0, 3, 3}, {0, 0, 24, 18},
                                     colour, mode, true);
            dest->BlitImageStretchedMirrored(source.get(), {0, 0, 20, 15}, {0, 0, 3, 3},
                                             {0, 0, 24, 18}, colour, mode, true);
            EXPECT_EQ(SurfaceWords(*dest), before) << "mode " << mode;
        }
}

TEST_P(StretchSurface, MirroredOneToOneWritesTheRowBackwards)
{
    DisplayTestWorld world(GetParam().mFormat);
    const Zest::testing::ChannelLayout layout(world.Display());
    const u32 a = Argb(255, 250, 10, 10), b = Argb(255, 10, 250, 10), c = Argb(255, 10, 10, 250);
    auto source = MakeMemoryImage({a, b, c}, 3, 1);
    auto dest = MakeSurfaceDest(world);
    // A 3 x 1 source onto 3 x 1 mirrored, so destination x 10 takes source column 2.
    dest->BlitImageStretchedMirrored(source.get(), {10, 0, 3, 1}, {0, 0, 3, 1}, {0, 0, 24, 18},
                                     Color::White, 0, false);
    // Opaque: the native word itself.
    EXPECT_EQ(SurfacePixel(*dest, 10, 0), layout.Stored(layout.Native(c)));
    EXPECT_EQ(SurfacePixel(*dest, 11, 0), layout.Stored(layout.Native(b)));
    EXPECT_EQ(SurfacePixel(*dest, 12, 0), layout.Stored(layout.Native(a)));
}

// At its own size a picture is drawn by the plain blit where that gives the same pixels: every such
// draw must still give what the stretch's formulas give, cut by the clip and the destination's edges,
// over every alpha class, palettised, volatile or told to be opaque, mirrored, and in a colour.
TEST_P(StretchSurface, OneToOneDrawsWhatTheStretchFormulasDraw)
{
    struct Place {
        const char* mName;
        Rect mSrc, mDest, mClip;
    };
    // Six placements, including ones cut by the destination's own edges, which the clip alone
    // would not cut.
    const Place places[] = {
        {"inside", {0, 0, 9, 7}, {3, 4, 9, 7}, {0, 0, kDestW, kDestH}},
        {"part of the source", {2, 1, 5, 4}, {6, 6, 5, 4}, {0, 0, kDestW, kDestH}},
        {"cut by the clip on the left and top", {0, 0, 9, 7}, {1, 2, 9, 7}, {4, 5, 20, 13}},
        {"cut by the clip on the right and bottom", {1, 0, 8, 7}, {10, 8, 8, 7}, {0, 0, 14, 11}},
        {"reaching past the destination's edges", {0, 0, 9, 7}, {19, 14, 9, 7}, {0, 0, 40, 40}},
        {"starting left of and above the destination", {0, 0, 9, 7}, {-4, -3, 9, 7}, {-10, -10, 40, 40}},
    };
    enum Kind { kMixed, kOpaque, kHoles, kPalettised, kVolatile, kForcedOpaque };
    struct Draw {
        const char* mName;
        Color mColour;
        bool mMirrored;
    };
    const Draw draws[] = {
        {"white", Color::White, false},
        {"white, mirrored", Color::White, true},
        {"in a colour", Color(200, 90, 30, 180), false},
    };
    for (const Place& place : places)
        for (Kind kind : {kMixed, kOpaque, kHoles, kPalettised, kVolatile, kForcedOpaque})
            for (const Draw& draw : draws) {
                SCOPED_TRACE(::testing::Message() << place.mName << ", source kind " << kind << ", " << draw.mName);
                DisplayTestWorld world(GetParam().mFormat);
                const Zest::testing::ChannelLayout layout(world.Display());
                std::vector<u32> pixels = Pixels(9 * 7, 31);
                // kHoles keeps alpha-0 pixels and makes every other pixel opaque; kPalettised
                // keeps two bits per byte, as above.
                for (u32& p : pixels) {
                    if (kind == kOpaque)
                        p |= 0xFF000000u;
                    else if (kind == kHoles)
                        p = (p >> 24) == 0 ? p : p | 0xFF000000u;
                    else if (kind == kPalettised)
                        p &= 0xC0C0C0C0u;
                }
                auto source = MakeMemoryImage(pixels, 9, 7);
                if (kind == kPalettised) {
                    ASSERT_TRUE(source->Palettize());
                }
                // kVolatile and kForcedOpaque change only the image's flags, not its pixels.
                source->mVolatile = kind == kVolatile;
                if (kind == kForcedOpaque)
                    source->SetImageMode(false, false); // told to have no alpha, which its pixels have
                auto dest = MakeSurfaceDest(world);
                const std::vector<u32> before = SurfaceWords(*dest);
                if (draw.mMirrored)
                    dest->BlitImageStretchedMirrored(source.get(), place.mDest, place.mSrc, place.mClip, draw.mColour,
                                                     0, true);
                else
                    dest->BlitImageStretched(source.get(), place.mDest, place.mSrc, place.mClip, draw.mColour, 0,
                                             true);
                // The model does not hold the clip to the image, so the clip is first cut to the
                // destination's 24 x 18 here.
                const Rect clip = place.mClip.Intersection(Rect(0, 0, kDestW, kDestH));
                const Visible v = ModelRects(place.mSrc, clip, place.mDest, draw.mMirrored);
                ASSERT_TRUE(v.mAny);
                // The expected surface still comes from the per-pixel stretch formulas in mode 0,
                // using the pixels' own alphas even for kForcedOpaque.
                const std::vector<u32> expected = SurfaceStretchModel(layout, before, pixels, 9, v.mDc, v.mSd, 0,
                                                                      draw.mColour, draw.mMirrored);
                EXPECT_NE(expected, before) << "the case draws nothing";
                EXPECT_PIXELS(SurfaceWords(*dest), expected, kDestW);
                EXPECT_EQ(dest->mLockCount, 0);
            }
}

// Each instantiation is named by its layout's mName.
INSTANTIATE_TEST_SUITE_P(Layouts, StretchSurface,
                         ::testing::ValuesIn(Zest::testing::kAllLayouts),
                         [](const ::testing::TestParamInfo<SurfaceLayout>& info) {
                             std::string name = info.param.mName;
                             return name;
                         });

// ---- Display images: routing ----

TEST(StretchRouting, APlainDisplaySourceIsStretchedByTheSurfaces)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    auto source = world.MakeImage(Pixels(6 * 4, 16), 6, 4);
    source->SetImageMode(false, false); // no alpha, no transparency: it gets a surface
    ASSERT_NE(source->GetSurface(), nullptr);
    auto dest = world.MakeFilledImage(0xFF102030u, kDestW, kDestH);
    // The destination starts without a surface.
    ASSERT_EQ(dest->mSurface, nullptr);

    dest->BlitImageStretched(source.get(), {2, 3, 12, 8}, {0, 0, 6, 4}, {0, 0, kDestW, kDestH},
                             Color::White, 0, true);

    // The surface was made for the stretch, then drawn by the surfaces' own rule (the source
    // pixel under each destination pixel's centre); the memory copy is gone.
    ASSERT_NE(dest->mSurface, nullptr);
    EXPECT_EQ(dest->mBits, nullptr);
    // The source pixel under the centre of destination pixel x is at (x + 0.5) x 6/12 = (2x + 1) *
    // 6/24, so x = 3 gives 42/24, column 1; rows use 4/8 in the same way, as (2y + 1) * 4/16.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(SurfacePixel(*dest, 2 + x, 3 + y),
                      SurfacePixel(*source, (2 * x + 1) * 6 / 24, (2 * y + 1) * 4 / 16))
                << x << ", " << y;
}

TEST(StretchRouting, ADestinationThatCannotHaveASurfaceDrawsNearestAndMirroredInMemory)
{
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    auto surfaceSource = world.MakeFilledImage(0xFF405060u, 4, 4);
    ASSERT_NE(surfaceSource->GetSurface(), nullptr);
    auto memorySource = MakeMemoryImage(Pixels(16, 17), 4, 4);
    std::vector<u32> before = Pixels(kDestW * kDestH, 18);
    before[0] = Argb(128, 1, 2, 3); // partial alpha: no surface
    // A source backed by a surface and a plain memory source must both take the same memory path.
    for (Zest::Image* source : {static_cast<Zest::Image*>(surfaceSource.get()),
                                static_cast<Zest::Image*>(memorySource.get())}) {
        // The nearest stretch draws into the pixels, as onto a memory image.
        auto dest = world.MakeImage(before, kDestW, kDestH);
        auto reference = MakeMemoryImage(before, kDestW, kDestH);
        dest->BlitImageStretched(source, {0, 0, 10, 10}, {0, 0, 4, 4}, {0, 0, kDestW, kDestH},
                                 Color::White, 0, true);
        reference->BlitImageStretched(source, {0, 0, 10, 10}, {0, 0, 4, 4}, {0, 0, kDestW, kDestH},
                                      Color::White, 0, true);
        // No surface is made and the ARGB pixels remain.
        EXPECT_EQ(dest->mSurface, nullptr);
        ASSERT_NE(dest->mBits, nullptr);
        EXPECT_NE(MemoryPixels(*reference), before);
        EXPECT_EQ(MemoryPixels(*dest), MemoryPixels(*reference));

        // The mirrored one stretches the mirrored source in memory.
        auto mirrored = world.MakeImage(before, kDestW, kDestH);
        mirrored->BlitImageStretchedMirrored(source, {0, 0, 10, 10}, {0, 0, 4, 4},
                                             {0, 0, kDestW, kDestH}, Color::White, 0, true);
        // The display source is read through its MemoryImage base for its ARGB bits, so both
        // sources can be flipped the same way.
        const u32* bits = dynamic_cast<Zest::MemoryImage*>(source)->GetBits();
        std::vector<u32> flippedPixels(16);
        // Column x of the flipped image is column 3 - x of the source.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                flippedPixels[std::size_t(y * 4 + x)] = bits[y * 4 + 3 - x];
        auto flipped = MakeMemoryImage(flippedPixels, 4, 4);
        auto mirroredReference = MakeMemoryImage(before, kDestW, kDestH);
        mirroredReference->BlitImageStretched(flipped.get(), {0, 0, 10, 10}, {0, 0, 4, 4},
                                              {0, 0, kDestW, kDestH}, Color::White, 0, true);
        EXPECT_EQ(mirrored->mSurface, nullptr);
        ASSERT_NE(mirrored->mBits, nullptr);
        EXPECT_EQ(MemoryPixels(*mirrored), MemoryPixels(*mirroredReference));
    }
}

TEST(StretchRouting, FilteredOntoADisplayImageWithTransparencyDrawsIntoItsPixels)
{
    DisplayTestWorld world(Zest::testing::kLayout555.mFormat);
    const std::vector<u32> srcPixels = Pixels(7 * 5, 19);
    auto source = MakeMemoryImage(srcPixels, 7, 5);
    std::vector<u32> before(kDestW * kDestH, 0xFF336699u);
    before[5] = 0; // transparent: drawn in software
    auto dest = world.MakeImage(before, kDestW, kDestH);
    dest->BlitImageStretched(source.get(), {1, 1, 17, 11}, {0, 0, 7, 5}, {0, 0, kDestW, kDestH},
                             Color::White, 0, false);
    std::vector<u32> expected = before;
    const Visible v = ModelRects({0, 0, 7, 5}, {0, 0, kDestW, kDestH}, {1, 1, 17, 11}, false);
    // The expected pixels are the filtered model drawn over the ARGB copy, with no surface made.
    FilteredModel(srcPixels, 7, 5, expected, kDestW, v.mDc, v.mSd);
    EXPECT_EQ(dest->mSurface, nullptr);
    EXPECT_PIXELS(MemoryPixels(*dest), expected, kDestW);
}

TEST(StretchRouting, FilteredOntoAPlainDisplayImageBlitsTheResampledPicture)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    const std::vector<u32> srcPixels = Pixels(7 * 5, 20);
    auto source = MakeMemoryImage(srcPixels, 7, 5);
    auto dest = MakeSurfaceDest(world);
    // MakeSurfaceDest gives the same surface on each call, so the twin starts out equal.
    auto twin = MakeSurfaceDest(world);
    ASSERT_EQ(SurfaceWords(*dest), SurfaceWords(*twin));
    const Color colour(200, 150, 100, 220);

    dest->BlitImageStretched(source.get(), {-2, 1, 17, 11}, {0, 0, 7, 5}, {0, 0, kDestW, kDestH},
                             colour, 0, false);

    // The same as resampling into a picture of the visible size and blitting that.
    const Visible v = ModelRects({0, 0, 7, 5}, {0, 0, kDestW, kDestH}, {-2, 1, 17, 11}, false);
    // The twin is drawn by resampling with the model into a picture of the visible size, then
    // blitting that plainly at dc's corner in the same colour.
    MemoryImage resampled(nullptr);
    resampled.Create(v.mDc.mWidth, v.mDc.mHeight);
    std::vector<u32> expected(std::size_t(v.mDc.mWidth * v.mDc.mHeight), 0);
    FilteredModel(srcPixels, 7, 5, expected, v.mDc.mWidth, Rect(0, 0, v.mDc.mWidth, v.mDc.mHeight),
                  v.mSd);
    resampled.SetBits(expected.data(), v.mDc.mWidth, v.mDc.mHeight);
    twin->BlitImage(&resampled, v.mDc.mX, v.mDc.mY, Rect(0, 0, v.mDc.mWidth, v.mDc.mHeight),
                    colour, 0);
    EXPECT_PIXELS(SurfaceWords(*dest), SurfaceWords(*twin), kDestW);
    // A fresh MakeSurfaceDest shows that the draw changed something.
    EXPECT_NE(SurfaceWords(*dest), SurfaceWords(*MakeSurfaceDest(world)));
}

TEST(StretchRouting, TheSurfaceStretchDrawsNothingIntoA24BitSurface)
{
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    // A separate DirectDraw set up for 24-bit RGB makes the surface that dest is given, beside a
    // world whose display is XRGB8888.
    platform::DirectDraw maker(platform::PixelFormat::Rgb888());
    platform::SurfacePtr surface;
    ASSERT_EQ(maker.CreateSurface(Zest::testing::SizedRequest(8, 8), surface), platform::kResultOk);
    DDImage dest(&world.Display());
    dest.SetSurface(surface);
    auto source = MakeMemoryImage(std::vector<u32>(4, 0xFFFFFFFFu), 2, 2);
    dest.BlitImageStretched(source.get(), {0, 0, 8, 8}, {0, 0, 2, 2}, {0, 0, 8, 8}, Color::White,
                            0, true);
    // The mirrored call in mode 1 draws nothing either.
    dest.BlitImageStretchedMirrored(source.get(), {0, 0, 8, 8}, {0, 0, 2, 2}, {0, 0, 8, 8},
                                    Color::White, 1, true);
    // No lock is left behind, neither on the image nor on the surface.
    EXPECT_EQ(dest.mLockCount, 0);
    EXPECT_FALSE(surface->IsLocked());
    const std::uint8_t* bytes = surface->Pixels();
    // Every byte of all 8 rows is still zero after both draws.
    for (int i = 0; i < surface->GetPitch() * 8; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

} } // namespace
