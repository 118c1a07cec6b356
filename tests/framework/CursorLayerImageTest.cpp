// The cursor layer's memory of where it was drawn: every drawing call marks what it wrote, the mark
// is tight enough that taking the drawing off looks at little more than the drawing, and taking it
// forgets it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/display/CursorLayerImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::CursorLayerImage;
using Zest::MemoryImage;
using Zest::Rect;

// kWidth and kHeight size both the layer and the scan in written, which reads the bits as kWidth
// pixels per row; a layer created at another size would be scanned wrongly.
constexpr int kWidth = 200;
constexpr int kHeight = 150;

// The box of the pixels that are not transparent black; empty when none.
Rect written(MemoryImage& image)
{
    const std::uint32_t* bits = image.GetBits();
    // The bounds start inverted, with left and top past the far edge and right and bottom at -1,
    // so a layer with nothing written keeps right at -1 and yields the empty Rect.
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (bits[y * kWidth + x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                // Rows are visited in increasing y, so the last nonzero row seen is the bottom and
                // needs no max.
                bottom = y;
            }
    // Right and bottom are inclusive, hence the +1: written pixels at x 20 to 26 give a width of
    // 7.
    return right < 0 ? Rect() : Rect(left, top, right - left + 1, bottom - top + 1);
}

bool inside(const Rect& inner, const Rect& outer)
{
    // The edges are compared as half-open spans, so a rect equal to the outer one counts as
    // inside.
    return inner.mX >= outer.mX && inner.mY >= outer.mY && inner.mX + inner.mWidth <= outer.mX + outer.mWidth &&
           inner.mY + inner.mHeight <= outer.mY + outer.mHeight;
}

TEST(CursorLayerImage, MarksWhatEachDrawingWroteAndLittleMore)
{
    MemoryImage picture(nullptr);
    // An opaque 16 by 12 picture, so every blit of it writes nonzero pixels that the scan can
    // find.
    std::vector<std::uint32_t> opaque(16 * 12, 0xFF336699u);
    picture.SetBits(opaque.data(), 16, 12);
    const Rect whole(0, 0, kWidth, kHeight);
    const Zest::Span spans[] = {{40, 30, 10}, {41, 38, 6}};
    const std::vector<std::uint8_t> coverage(kWidth * kHeight, 200);

    struct Case {
        const char* what;
        std::function<void(CursorLayerImage&)> draw;
        int slack; // how far the mark may reach past what was written
    };
    const Case cases[] = {
        {"a fill", [](CursorLayerImage& l) { l.FillRect(Rect(20, 30, 7, 5), Color(255, 0, 0), 0); }, 0},
        {"a fill past the edge", [](CursorLayerImage& l) { l.FillRect(Rect(190, 140, 30, 30), Color(255, 0, 0), 0); }, 0},
        {"a cross of two lines",
         [](CursorLayerImage& l) {
             l.DrawLine(95, 60, 105, 60, Color(0, 0, 0), 0);
             l.DrawLine(100, 55, 100, 65, Color(0, 0, 0), 0);
         },
         1},
        {"a slanted line", [](CursorLayerImage& l) { l.DrawLine(10, 100, 40, 120, Color(0, 255, 0), 0); }, 1},
        {"an anti-aliased line",
         [](CursorLayerImage& l) { l.DrawAntiAliasedLine(60.5, 20.25, 90.75, 44.5, Color(0, 255, 0), 0); }, 2},
        {"coverage spans",
         [&](CursorLayerImage& l) { l.FillSpansCoverage(spans, 2, Color(9, 9, 9), 0, coverage.data(), 0, 0, kWidth, 0); },
         0},
        {"a picture", [&](CursorLayerImage& l) { l.BlitImage(&picture, 50, 40, Rect(0, 0, 16, 12), Color::White, 0); }, 0},
        {"a picture at a fraction",
         [&](CursorLayerImage& l) { l.BlitImageF(&picture, 50.5f, 40.25f, Rect(0, 0, 16, 12), whole, Color::White, 0); },
         2},
        {"a turned picture",
         [&](CursorLayerImage& l) {
             l.BlitImageRotated(&picture, 120, 80, Rect(0, 0, 16, 12), whole, Color::White, 0, 0.7, 8, 6);
         },
         3},
        {"a stretched picture",
         [&](CursorLayerImage& l) {
             l.BlitImageStretched(&picture, Rect(10, 10, 40, 30), Rect(0, 0, 16, 12), whole, Color::White, 0, true);
         },
         0},
        {"a picture cut by a clip",
         [&](CursorLayerImage& l) {
             l.BlitImageStretched(&picture, Rect(10, 10, 40, 30), Rect(0, 0, 16, 12), Rect(0, 0, 20, 20),
                                  Color::White, 0, false);
         },
         0},
    };
    for (const Case& c : cases) {
        CursorLayerImage layer;
        layer.Create(kWidth, kHeight);
        layer.Clear();
        // A freshly created and cleared layer must report nothing drawn, so Clear itself leaves no
        // mark.
        EXPECT_EQ(layer.TakeDrawnArea(), Rect()) << c.what;
        c.draw(layer);
        const Rect drawn = written(layer);
        // A case that wrote nothing would make the containment checks below meaningless, so it
        // stops here.
        ASSERT_GT(drawn.mWidth, 0) << c.what;
        const Rect marked = layer.TakeDrawnArea();
        EXPECT_TRUE(inside(drawn, marked)) << c.what;
        // The allowed bound is the written box grown by slack on each side, clipped to the layer:
        // slack 1 around a box at 10,100 of 31x21 gives 9,99 of 33x23.
        const Rect loose = Rect(drawn.mX - c.slack, drawn.mY - c.slack, drawn.mWidth + 2 * c.slack,
                                drawn.mHeight + 2 * c.slack)
                               .Intersection(whole);
        EXPECT_TRUE(inside(marked, loose)) << c.what << ": marked " << marked.mX << "," << marked.mY << " "
                                           << marked.mWidth << "x" << marked.mHeight;
        // Taking the area resets it, so a second take returns the empty Rect.
        EXPECT_EQ(layer.TakeDrawnArea(), Rect()) << c.what << ": taken once";
    }
}

TEST(CursorLayerImage, MarksTheUnionOfSeveralDrawingsAndAllOfNewPixels)
{
    CursorLayerImage layer;
    layer.Create(kWidth, kHeight);
    layer.FillRect(Rect(10, 20, 5, 5), Color(1, 2, 3), 0);
    layer.FillRect(Rect(100, 5, 5, 50), Color(1, 2, 3), 0);
    // ClearRect wipes the pixels but keeps the marks: the union of (10,20,5,5) and (100,5,5,50)
    // spans x 10 to 104 and y 5 to 54, which is Rect(10,5,95,50).
    layer.ClearRect(Rect(0, 0, kWidth, kHeight)); // clearing writes nothing to find
    EXPECT_EQ(layer.TakeDrawnArea(), Rect(10, 5, 95, 50));

    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
    // SetBits replaces every pixel, so the whole layer counts as drawn even though each new pixel
    // is zero.
    layer.SetBits(pixels.data(), kWidth, kHeight);
    EXPECT_EQ(layer.TakeDrawnArea(), Rect(0, 0, kWidth, kHeight));
}

} } // namespace
