// Images drawn through a matrix and textured triangle lists, into memory images and into the
// surfaces of display images: the vertices, format codes and flags handed to the rasterizer (seen
// through a recording fill), and what the real fills leave behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "RecordingTriangleFill.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/raster/Raster.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using testing::DisplayTestWorld;
using testing::FillSurface;
using testing::kLayout555;
using testing::kLayout565;
using testing::kLayoutBgr565;
using testing::kLayoutXrgb8888;
using testing::MakeFilledMemoryImage;
using testing::RecordedFill;
using testing::RecordingTriangleFills;
using testing::SurfaceLayout;
using testing::SurfacePixel;

// Converts a float position to 16.16 fixed point, truncating toward zero, for comparison with the
// recorded vertex coordinates: 14.5 becomes 14.5 × 65536 = 950272.
std::int32_t Fixed(float value)
{
    return std::int32_t(std::trunc(double(value) * 65536.0));
}

// An expected vertex: the position as a float, which ExpectTriangle converts with Fixed, and the
// texture coordinates already in 16.16 texels as the records hold them.
struct Corner {
    float x, y;
    std::int32_t u, v; // 16.16 texels
};

// Checks the three recorded vertices in order against a, b and c, so both the winding and which
// corner comes first matter; colour channels are left to the callers.
void ExpectTriangle(const RecordedFill& call, const Corner& a, const Corner& b, const Corner& c)
{
    const Corner* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_EQ(call.mVertices[i].x, Fixed(corners[i]->x));
        EXPECT_EQ(call.mVertices[i].y, Fixed(corners[i]->y));
        EXPECT_EQ(call.mVertices[i].u, corners[i]->u);
        EXPECT_EQ(call.mVertices[i].v, corners[i]->v);
    }
}

// The clip given to the quad test, the same size as its 64 x 48 destination.
const Rect kClip(0, 0, 64, 48);

// ---- The quad -------------------------------------------------------------------------------

TEST(TransformedDraw, MatrixQuadIsCentredOnThePositionLessHalfAPixel)
{
    auto source = MakeFilledMemoryImage(0xFF808080u, 16, 8);
    auto dest = MakeFilledMemoryImage(0xFF000000u, 64, 48);
    struct Case {
        const char* name;
        Matrix3 matrix;
        float left, right, top, bottom; // destination positions of the quad's corners
    };
    // Scale 2 in x and 3 in y, then a move of (5, -4), applied about the quad's centre before it
    // is placed at the position. In x the 10-texel width spans -5 to 5, becomes -10 to 10, is
    // moved by 5 and by the position 20 to 15 to 35, and less half a pixel is 14.5 to 34.5. In y,
    // -3 to 3 becomes -9 to 9, then 17 to 35, then 16.5 to 34.5.
    Matrix3 scaled;
    scaled.m[0][0] = 2.0f;
    scaled.m[0][2] = 5.0f;
    scaled.m[1][1] = 3.0f;
    scaled.m[1][2] = -4.0f;
    // The third row would only matter for a perspective division, which is not made.
    scaled.m[2][0] = 0.5f;
    scaled.m[2][1] = 7.0f;
    scaled.m[2][2] = 9.0f;
    // Identity: the 10 x 6 source rectangle centred on (20, 30) spans 15 to 25 and 27 to 33, each
    // less half a pixel.
    const Case cases[] = {
        {"identity", Matrix3(), 14.5f, 24.5f, 26.5f, 32.5f},
        {"scaled and moved", scaled, 14.5f, 34.5f, 16.5f, 34.5f},
    };
    // Source rectangle (4, 2, 10, 6) of 16 x 8: u from 4 to 14 texels, v from 2 to 8.
    const std::int32_t u0 = 4 << 16, u1 = 14 << 16, v0 = 2 << 16, v1 = 8 << 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, so its call list holds this case's triangles alone.
        RecordingTriangleFills fills;
        dest->BlitImageMatrix(source.get(), 20.0f, 30.0f, c.matrix, kClip, Color::White, 0,
                              Rect(4, 2, 10, 6), false);
        // The quad is split along its top-right to bottom-left diagonal. The first triangle holds
        // the top-left corner and the second the bottom-right, each listed in the order checked
        // below.
        ASSERT_EQ(fills.Calls().size(), 2u);
        const Corner topLeft{c.left, c.top, u0, v0}, topRight{c.right, c.top, u1, v0};
        const Corner bottomLeft{c.left, c.bottom, u0, v1}, bottomRight{c.right, c.bottom, u1, v1};
        ExpectTriangle(fills.Calls()[0], topLeft, topRight, bottomLeft);
        ExpectTriangle(fills.Calls()[1], topRight, bottomRight, bottomLeft);
        for (const RecordedFill& call : fills.Calls()) {
            EXPECT_EQ(call.mSlot, 16); // ARGB, textured, opaque, nearest
            // The fill writes straight into the destination's pixels, with rows 64 pixels of 4
            // bytes apart.
            EXPECT_EQ(call.mBits, dest->GetBits());
            EXPECT_EQ(call.mPitch, 64 * 4);
            // Vertex colours are off: the records carry none.
            EXPECT_EQ(call.mVertices[0].a, 0);
        }
    }
    // The draw marks its source as used.
    EXPECT_TRUE(source->mUsedAsSource);
}

TEST(TransformedDraw, FilterFlagAndColourReachTheSlot)
{
    auto source = MakeFilledMemoryImage(0xFF808080u, 16, 8);
    auto dest = MakeFilledMemoryImage(0xFF000000u, 64, 48);
    RecordingTriangleFills fills;
    // Alpha 254, the int argument 1 and the filter flag set.
    dest->BlitImageMatrix(source.get(), 20.0f, 30.0f, Matrix3(), kClip, Color(255, 255, 255, 254),
                          1, Rect(0, 0, 16, 8), true);
    ASSERT_EQ(fills.Calls().size(), 2u);
    // Read with the fill table's slots: 16 textured, 8 blending, 2 modulated by the colour, which
    // alpha 254 already turns on, and 1 bilinear from the filter flag.
    EXPECT_EQ(fills.Calls()[0].mSlot, 16 + 8 + 2 + 1);
    // The colour reaches the fill unchanged, alpha included.
    EXPECT_EQ(fills.Calls()[0].mColor.alpha, 254);
}

TEST(TransformedDraw, MemoryDestinationFormatFollowsItsForcedFlags)
{
    struct Case {
        const char* name;
        bool force;
        bool hasTrans;
        bool hasAlpha;
        int slot;
    };
    // Only forcing opaque moves the fills to the XRGB group, slot 32 + 16 = 48. Analysing the
    // all-opaque destination, or forcing it with transparency or alpha, keeps the ARGB slot 16.
    const Case cases[] = {
        {"analysed opaque", false, false, false, 16},
        {"forced opaque", true, false, false, 48},
        {"forced with transparency", true, true, false, 16},
        {"forced with alpha", true, false, true, 16},
    };
    // One source for every case, since only the destination's flags vary.
    auto source = MakeFilledMemoryImage(0xFF808080u, 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new destination per case, so no forced mode carries over.
        auto dest = MakeFilledMemoryImage(0xFF000000u, 32, 32);
        if (c.force)
            dest->SetImageMode(c.hasTrans, c.hasAlpha);
        RecordingTriangleFills fills;
        dest->BlitImageMatrix(source.get(), 10.0f, 10.0f, Matrix3(), Rect(0, 0, 32, 32),
                              Color::White, 0, Rect(0, 0, 4, 4), false);
        // Normalised u and v from 0 to 1; all vertex colours are 0, so no vertex-colour bit is
        // set.
        dest->BlitTrianglesTextured(source.get(),
                                    std::vector<TriVertex>{{1, 1, 0, 0, 0}, {9, 1, 1, 0, 0},
                                                           {1, 9, 0, 1, 0}}
                                        .data(),
                                    1, Rect(0, 0, 32, 32), Color::White, 0, 0.0f, 0.0f, false);
        // Two triangles for the quad and one from the list.
        ASSERT_EQ(fills.Calls().size(), 3u);
        for (const RecordedFill& call : fills.Calls())
            EXPECT_EQ(call.mSlot, c.slot);
    }
}

TEST(TransformedDraw, SourceThatIsNotAMemoryImage)
{
    // A plain Image, not a MemoryImage, as the source.
    Image plain;
    auto dest = MakeFilledMemoryImage(0xFF000000u, 32, 32);
    RecordingTriangleFills fills;
    dest->BlitImageMatrix(&plain, 10.0f, 10.0f, Matrix3(), Rect(0, 0, 32, 32), Color::White, 0,
                          Rect(0, 0, 4, 4), false);
    // The matrix draw makes no fill at all, yet still marks its source as used.
    EXPECT_TRUE(fills.Calls().empty());
    EXPECT_TRUE(plain.mUsedAsSource);

    // Triangles are drawn untextured instead.
    const std::vector<TriVertex> triangle = {{1, 1, 0, 0, 0xFF00FF00u}, {9, 1, 1, 0, 0},
                                             {1, 9, 0, 1, 0}};
    dest->BlitTrianglesTextured(&plain, triangle.data(), 1, Rect(0, 0, 32, 32), Color::White, 0,
                                0.0f, 0.0f, false);
    ASSERT_EQ(fills.Calls().size(), 1u);
    // Slot 4 of the ARGB group: Gouraud from vertex colours, without the texture bit. The first
    // vertex's colour is non-zero.
    EXPECT_EQ(fills.Calls()[0].mSlot, 4);
    EXPECT_EQ(fills.Calls()[0].mTexture.bits, nullptr);
}

// ---- The triangle list ----------------------------------------------------------------------

TEST(TransformedDraw, TrianglesAreMovedAndTakeVertexColoursOneByOne)
{
    auto source = MakeFilledMemoryImage(0xFF808080u, 8, 8);
    auto dest = MakeFilledMemoryImage(0xFF000000u, 32, 32);
    // Vertex u and v are fractions of the texture: with 8 texels, 1 becomes 8 << 16 and 0.5
    // becomes 4 << 16.
    const std::vector<TriVertex> triangles = {
        // All colours 0: no vertex colours.
        {1.0f, 1.0f, 0.0f, 0.0f, 0}, {9.0f, 1.0f, 1.0f, 0.0f, 0}, {1.0f, 9.0f, 0.0f, 1.0f, 0},
        // One colour set: vertex colours for this triangle alone, black with alpha 0 elsewhere.
        {2.0f, 2.0f, 0.5f, 0.5f, 0}, {12.0f, 2.0f, 1.0f, 0.5f, 0x80FF0000u},
        {2.0f, 12.0f, 0.5f, 1.0f, 0},
    };
    RecordingTriangleFills fills;
    // Offsets (3.5, -0.75): x 1 becomes 4.5 and y 1 becomes 0.25.
    dest->BlitTrianglesTextured(source.get(), triangles.data(), 2, Rect(0, 0, 32, 32),
                                Color::White, 0, 3.5f, -0.75f, false);
    ASSERT_EQ(fills.Calls().size(), 2u);
    EXPECT_EQ(fills.Calls()[0].mSlot, 16);
    // Only the second triangle has a non-zero colour, so only it takes the vertex-colour bit 4.
    EXPECT_EQ(fills.Calls()[1].mSlot, 16 + 4);
    // Moved by the offsets, with no half-pixel shift; u and v as given.
    ExpectTriangle(fills.Calls()[0], {4.5f, 0.25f, 0, 0}, {12.5f, 0.25f, 8 << 16, 0},
                   {4.5f, 8.25f, 0, 8 << 16});
    ExpectTriangle(fills.Calls()[1], {5.5f, 1.25f, 4 << 16, 4 << 16},
                   {15.5f, 1.25f, 8 << 16, 4 << 16}, {5.5f, 11.25f, 4 << 16, 8 << 16});
    const RasterVertex& coloured = fills.Calls()[1].mVertices[1];
    // Colours go to 8.16: channel 0x80 becomes 0x80 << 16.
    EXPECT_EQ(coloured.a, 0x80 << 16);
    EXPECT_EQ(coloured.r, 0xFF << 16);
    EXPECT_EQ(fills.Calls()[1].mVertices[0].a, 0);
    EXPECT_EQ(fills.Calls()[1].mVertices[0].r, 0);
}

TEST(TransformedDraw, MemoryDestinationAlwaysMarksItsBitsChanged)
{
    auto source = MakeFilledMemoryImage(0xFF808080u, 8, 8);
    auto dest = MakeFilledMemoryImage(0xFF000000u, 32, 32);
    const std::vector<TriVertex> triangle = {{1, 1, 0, 0, 0}, {9, 1, 1, 0, 0}, {1, 9, 0, 1, 0}};
    RecordingTriangleFills fills;
    // Zero and negative counts draw nothing, yet still bump the version and ask for analysis. Only
    // the count of 1 reaches a fill, hence one recorded call after the loop.
    for (int count : {0, -2, 1}) {
        SCOPED_TRACE("count " + std::to_string(count));
        const std::int32_t before = dest->mBitsVersion;
        dest->BlitTrianglesTextured(source.get(), triangle.data(), count, Rect(0, 0, 32, 32),
                                    Color::White, 0, 0.0f, 0.0f, false);
        EXPECT_EQ(dest->mBitsVersion, before + 1);
        EXPECT_TRUE(dest->mNeedsAnalysis);
    }
    EXPECT_EQ(fills.Calls().size(), 1u);
    const std::int32_t before = dest->mBitsVersion;
    // The matrix draw bumps the version too.
    dest->BlitImageMatrix(source.get(), 5.0f, 5.0f, Matrix3(), Rect(0, 0, 32, 32), Color::White,
                          0, Rect(0, 0, 8, 8), false);
    EXPECT_EQ(dest->mBitsVersion, before + 1);
}

TEST(TransformedDraw, TexelsPastTheRightEdgeReadTheNextRowAndPastTheLastRowZero)
{
    // The real fills, so the pixels written can be read back.
    InitTriangleRasterizers();
    const std::uint32_t texels[4] = {0xFF111111u, 0xFF222222u, 0xFF333333u, 0xFF444444u};
    auto source = std::make_unique<MemoryImage>(nullptr);
    // A 2 x 2 texture over the caller's array.
    source->SetBits(texels, 2, 2, true);
    auto dest = MakeFilledMemoryImage(0x12345678u, 5, 5);
    dest->SetImageMode(false, false); // forced opaque: drawn as XRGB
    // Texel column x and row y at destination pixel (x, y): a 2 x 2 texture over 4 x 4 pixels.
    auto at = [](float x, float y) { return TriVertex{x, y, (x + 0.5f) / 2.0f, (y + 0.5f) / 2.0f, 0}; };
    // Two triangles over the 4 x 4 square. Pixel x reads texel column x, so columns 2 and 3 run
    // past the 2-texel rows.
    const std::vector<TriVertex> quad = {at(0, 0), at(4, 0), at(0, 4),
                                         at(4, 0), at(4, 4), at(0, 4)};
    dest->BlitTrianglesTextured(source.get(), quad.data(), 2, Rect(0, 0, 5, 5), Color::White, 0,
                                0.0f, 0.0f, false);
    const std::uint32_t* bits = dest->GetBits();
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            std::uint32_t expected = 0x12345678u; // last column and row are not drawn
            if (x < 4 && y < 4) {
                // The nearest lookup is bounded only by the whole texture. Pixel (2, 0) gives
                // index 2, the first texel of row 1 (0xFF333333). Pixel (0, 2) gives index 4, past
                // all four texels, which reads as 0 and is stored with top byte 0xFF as XRGB.
                const int index = y * 2 + x;
                expected = index < 4 ? texels[index] : 0xFF000000u;
            }
            EXPECT_EQ(bits[y * 5 + x], expected) << x << ", " << y;
        }
    }
}

// ---- Display image destinations -------------------------------------------------------------

struct LayoutCase {
    SurfaceLayout layout;
    int slot; // of an opaque textured quad; -1 when the layout has no fills
    // The raw surface value of a white pixel in this layout.
    std::uint32_t white;
};

// Lets gtest name a case by its layout.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.layout.mName;
}

class TransformedSurfaceDraw : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TransformedSurfaceDraw, DrawsIntoTheLockedSurfaceInItsFormat)
{
    const LayoutCase& c = GetParam();
    // A display world whose surfaces have the layout's pixel format.
    DisplayTestWorld world(c.layout.mFormat);
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    auto dest = world.MakeFilledImage(0xFF000000u, 16, 16);
    // The image is drawn through its surface, not in software.
    ASSERT_FALSE(dest->DrawsInSoftware());
    {
        RecordingTriangleFills fills;
        dest->BlitImageMatrix(source.get(), 8.0f, 8.0f, Matrix3(), Rect(0, 0, 16, 16),
                              Color::White, 0, Rect(0, 0, 4, 4), false);
        // A layout with no fills (BGR565) gets no fill call.
        if (c.slot < 0) {
            EXPECT_TRUE(fills.Calls().empty());
        } else {
            ASSERT_EQ(fills.Calls().size(), 2u);
            ASSERT_NE(dest->mSurface, nullptr);
            EXPECT_EQ(fills.Calls()[0].mSlot, c.slot);
            // The fill targets the surface's own pixels and pitch.
            EXPECT_EQ(fills.Calls()[0].mBits, dest->mSurface->Pixels());
            EXPECT_EQ(fills.Calls()[0].mPitch, dest->mSurface->GetPitch());
        }
    }
    EXPECT_TRUE(source->mUsedAsSource);

    // With the real fills: the quad's pixels turn white in the surface's own format.
    InitTriangleRasterizers();
    // A fresh image, so the real run starts from the same state the recorded one did.
    auto fresh = world.MakeFilledImage(0xFF000000u, 16, 16);
    fresh->BlitImageMatrix(source.get(), 8.0f, 8.0f, Matrix3(), Rect(0, 0, 16, 16), Color::White,
                           0, Rect(0, 0, 4, 4), false);
    fresh->BlitTrianglesTextured(source.get(),
                                 std::vector<TriVertex>{{0, 0, 0, 0, 0}, {3, 0, 1, 0, 0},
                                                        {0, 3, 0, 1, 0}}
                                     .data(),
                                 1, Rect(0, 0, 16, 16), Color::White, 0, 0.0f, 0.0f, false);
    if (c.slot < 0) {
        // Nothing drawn, and the picture stays in memory.
        ASSERT_NE(fresh->mBits, nullptr);
        EXPECT_EQ(fresh->mBits[8 * 16 + 8], 0xFF000000u);
        EXPECT_EQ(SurfacePixel(*fresh, 8, 8), 0u);
        EXPECT_EQ(SurfacePixel(*fresh, 0, 0), 0u);
    } else {
        EXPECT_EQ(fresh->mBits, nullptr); // the surface holds the newer picture
        // The quad, 4 x 4 about (8, 8), covers pixel (8, 8), and the triangle from (0, 0) covers
        // (0, 0); (12, 12) is outside both.
        EXPECT_EQ(SurfacePixel(*fresh, 8, 8), c.white);
        EXPECT_EQ(SurfacePixel(*fresh, 0, 0), c.white);
        EXPECT_EQ(SurfacePixel(*fresh, 12, 12), 0u);
        // Read back from the surface: white in the layout's precision.
        EXPECT_EQ(fresh->GetBits()[8 * 16 + 8] & 0x80808080u, 0x80808080u);
    }
}

// Slots are group × 32 + 16: RGB565 is group 2, RGB555 group 3 and XRGB group 1.
INSTANTIATE_TEST_SUITE_P(Layouts, TransformedSurfaceDraw,
                         ::testing::Values(LayoutCase{kLayout565, 64 + 16, 0xFFFFu},
                                           LayoutCase{kLayout555, 96 + 16, 0x7FFFu},
                                           LayoutCase{kLayoutXrgb8888, 32 + 16, 0xFFFFFFFFu},
                                           LayoutCase{kLayoutBgr565, -1, 0u}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.layout.mName);
                         });

// The fills do not clip: a clip rectangle reaching past the destination is cut to it first, so
// no vertex handed to them lies outside the destination's pixels.
TEST(TransformedDraw, ClipReachingPastTheDestinationIsCutToIt)
{
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    // The clip runs far past the 8 x 6 destination on every side.
    const Rect wide(-20, -30, 200, 300);
    const std::vector<TriVertex> huge = {{-50, -50, 0, 0, 0}, {90, -50, 1, 0, 0}, {-50, 90, 0, 1, 0}};
    // Scale 40 makes the 4-texel quad 160 pixels across, far outside the destination.
    Matrix3 enlarge;
    enlarge.m[0][0] = 40.0f;
    enlarge.m[1][1] = 40.0f;
    auto drawBoth = [&](Image& dest) {
        dest.BlitImageMatrix(source.get(), 4.0f, 3.0f, enlarge, wide, Color::White, 0,
                             Rect(0, 0, 4, 4), false);
        dest.BlitTrianglesTextured(source.get(), huge.data(), 1, wide, Color::White, 0, 0.0f, 0.0f,
                                   false);
    };
    // Each vertex must lie between 0 and the last pixel's column and row in 16.16: at most (8 - 1)
    // << 16 across and (6 - 1) << 16 down.
    auto expectWithin = [](const std::vector<RecordedFill>& calls, int width, int height) {
        ASSERT_FALSE(calls.empty());
        for (const RecordedFill& call : calls) {
            for (const RasterVertex& v : call.mVertices) {
                EXPECT_GE(v.x, 0);
                EXPECT_LE(v.x, (width - 1) << 16);
                EXPECT_GE(v.y, 0);
                EXPECT_LE(v.y, (height - 1) << 16);
            }
        }
    };
    {
        SCOPED_TRACE("memory image");
        auto dest = MakeFilledMemoryImage(0xFF000000u, 8, 6);
        RecordingTriangleFills fills;
        drawBoth(*dest);
        expectWithin(fills.Calls(), 8, 6);
    }
    {
        SCOPED_TRACE("display image");
        // Display images of the RGB565 layout, which has fills.
        DisplayTestWorld world(kLayout565.mFormat);
        auto dest = world.MakeFilledImage(0xFF000000u, 8, 6);
        RecordingTriangleFills fills;
        drawBoth(*dest);
        expectWithin(fills.Calls(), 8, 6);
    }
}

TEST(TransformedDraw, ThreeDimensionalScreenImageIsLeftToTheDevice)
{
    DisplayTestWorld world(kLayout565.mFormat);
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    auto dest = world.MakeFilledImage(0xFF000000u, 16, 16);
    // The image needs a surface before it can be the display's drawing surface.
    ASSERT_TRUE(dest->EnsureSurface());
    // Using 3D, with this image's surface as the draw surface, makes it a 3D screen image.
    world.Display().mUse3D = true;
    world.Display().mDrawSurface = dest->mSurface;
    ASSERT_TRUE(dest->Is3DScreenImage());
    RecordingTriangleFills fills;
    dest->BlitImageMatrix(source.get(), 8.0f, 8.0f, Matrix3(), Rect(0, 0, 16, 16), Color::White,
                          0, Rect(0, 0, 4, 4), false);
    dest->BlitTrianglesTextured(source.get(),
                                std::vector<TriVertex>{{0, 0, 0, 0, 0}, {9, 0, 1, 0, 0},
                                                       {0, 9, 0, 1, 0}}
                                    .data(),
                                1, Rect(0, 0, 16, 16), Color::White, 0, 0.0f, 0.0f, false);
    // Neither draw runs a software fill.
    EXPECT_TRUE(fills.Calls().empty());
    EXPECT_TRUE(source->mUsedAsSource);
    // No lock is left held.
    EXPECT_EQ(dest->mLockCount, 0);
}

// Partial alpha never gets a surface: the quad is rasterized into the image's ARGB pixels.
TEST(TransformedDraw, DisplayImageWithPartialAlphaIsDrawnInItsPixels)
{
    DisplayTestWorld world(kLayout565.mFormat);
    auto source = MakeFilledMemoryImage(0xFFFFFFFFu, 4, 4);
    // Background alpha 0x80 makes the image partially transparent.
    auto dest = world.MakeFilledImage(0x80000000u, 16, 16);
    RecordingTriangleFills fills;
    dest->BlitImageMatrix(source.get(), 8.0f, 8.0f, Matrix3(), Rect(0, 0, 16, 16), Color::White,
                          0, Rect(0, 0, 4, 4), false);
    // Still no surface after the draw.
    EXPECT_EQ(dest->mSurface, nullptr);
    ASSERT_NE(dest->mBits, nullptr);
    ASSERT_EQ(fills.Calls().size(), 2u);
    for (const RecordedFill& call : fills.Calls()) {
        // The fills write the image's own ARGB pixels, 16 of 4 bytes a row.
        EXPECT_EQ(call.mBits, dest->mBits.get());
        EXPECT_EQ(call.mPitch, 16 * 4);
    }
}

} } // namespace
} // namespace Zest
