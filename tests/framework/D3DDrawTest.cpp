/*
 * Tests how D3DInterface drawing calls reach a recording device. It checks where rectangles,
 * polygons, lines and blits land in device coordinates, how an image split into texture pieces is
 * drawn and clipped piece by piece, and how triangles are batched. It also checks blend modes per
 * draw mode, refusing out-of-range sources or a minimised application, changing texture filtering
 * lazily, and beginning a frame on the draw target, including recovery when that fails. The
 * fixture points a back-end at the recording device, applies the device's limits to the
 * process-wide state and restores that state afterwards.
 */
#include "framework/display/D3DInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DClip.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Image.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix.h"
#include "framework/graphics/Rect.h"
#include "support/RecordingRenderDevice.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using Device = test_support::RecordingRenderDevice;
using Kind = Device::Kind;

// The index list a strip of count vertices should produce, for comparing with a recorded draw's
// indices.
std::vector<std::int32_t> Strip(std::int32_t count)
{
    std::vector<std::int32_t> indices;
    StripToTriangles(count, indices);
    return indices;
}

// The index list a fan of count vertices should produce; clipped polygons are drawn as fans.
std::vector<std::int32_t> Fan(std::int32_t count)
{
    std::vector<std::int32_t> indices;
    FanToTriangles(count, indices);
    return indices;
}

// The smallest x among a recorded draw's vertices. The call must hold at least one vertex, since
// the first one seeds the minimum.
float MinX(const Device::Call& call)
{
    float x = call.vertices.front().x;
    for (const auto& v : call.vertices)
        x = std::min(x, v.x);
    return x;
}

// The largest x among a recorded draw's vertices, under the same requirement of at least one
// vertex.
float MaxX(const Device::Call& call)
{
    float x = call.vertices.front().x;
    for (const auto& v : call.vertices)
        x = std::max(x, v.x);
    return x;
}

// A back-end drawing on the recording device into a target texture, with the device's limits
// (pieces up to 1024, all three formats). The process-wide device state comes back afterwards.
class D3DDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests change the global device state and the drawing-failed flag, so both are saved
        // here and put back in TearDown.
        mSaved = gD3DDevice;
        mSavedFailed = gD3DDrawingFailed;
        mD3D.mDevice = &mDevice;
        mD3D.mDrawTarget = mDevice.create_texture(640, 480, platform::TextureFormat::ARGB8888, true);
        // Piece sizes and formats in later draws follow these applied limits, which is why the
        // blits below split a 300-wide image at 256.
        gD3DDevice.ApplyCaps(mDevice.caps());
        // The draw target's creation would otherwise appear among the recorded calls that the
        // tests inspect.
        mDevice.forget_calls();
    }
    void TearDown() override
    {
        // The back-end is cleaned up before the globals are restored, while the device that owns
        // its textures still exists.
        mD3D.Cleanup();
        gD3DDevice = mSaved;
        gD3DDrawingFailed = mSavedFailed;
    }

    // The test's image (it outlives the back-end's clean-up), width x height of one opaque colour.
    MemoryImage& Filled(std::int32_t width, std::int32_t height)
    {
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), 0xFF336699u);
        mImage.SetBits(pixels.data(), width, height);
        return mImage;
    }

    // Only triangle draws, in call order; line draws and state changes are fetched separately
    // where needed.
    std::vector<Device::Call> Draws() const { return mDevice.calls_of(Kind::DrawTriangles); }

    D3DDeviceState mSaved;
    bool mSavedFailed = false;
    MemoryImage mImage;
    Device mDevice; // outlives the back-end, which gives its textures back to it
    D3DInterface mD3D;
};

TEST_F(D3DDrawTest, UntexturedDrawsLandHalfAPixelPastTheirPixelPositions)
{
    mD3D.FillRect(Rect(10, 20, 30, 40), Color(0x80102030u), 0);
    const std::int32_t points[] = {0, 0, 8, 0, 0, 6};
    mD3D.FillPoly(points, 3, nullptr, Color::White, 0, 100, 200);
    mD3D.DrawLine(1, 2, 5, 6, Color::White, 0);

    const auto draws = Draws();
    // The line is recorded as a separate kind of call, so two triangle draws remain: the rectangle
    // and the polygon.
    ASSERT_EQ(draws.size(), 2u);
    // A rectangle's pixel area: corners at position - 0.5 for the clipper, + 0.5 on the device.
    const Device::Call& rect = draws[0];
    EXPECT_EQ(rect.texture, nullptr);
    ASSERT_EQ(rect.vertices.size(), 4u);
    // Rect(10, 20, 30, 40) covers x 10..40 and y 20..60. Corners come in strip order: top left,
    // bottom left, top right, bottom right.
    const float expected[4][2] = {{10, 20}, {10, 60}, {40, 20}, {40, 60}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(rect.vertices[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(rect.vertices[i].y, expected[i][1]) << i;
        EXPECT_EQ(rect.vertices[i].argb, 0x80102030u);
    }
    EXPECT_EQ(rect.indices, Strip(4));

    // A polygon's points are used as they are, translated.
    const Device::Call& poly = draws[1];
    ASSERT_EQ(poly.vertices.size(), 3u);
    // The point (8, 0) translated by (100, 200) lands at x 108, shifted half a pixel to 108.5; (0,
    // 6) gives y 206.5.
    EXPECT_FLOAT_EQ(poly.vertices[1].x, 108.5f);
    EXPECT_FLOAT_EQ(poly.vertices[2].y, 206.5f);
    EXPECT_EQ(poly.indices, Fan(3));

    // A line runs half a pixel on past its end.
    const auto lines = mDevice.calls_of(Kind::DrawLines);
    ASSERT_EQ(lines.size(), 1u);
    // (1, 2) to (5, 6) shifted by half a pixel gives (1.5, 2.5) to (5.5, 6.5). The third point,
    // (6, 7), lies half a pixel beyond that end on both axes.
    EXPECT_EQ(lines[0].points, (std::vector<float>{1.5f, 2.5f, 5.5f, 6.5f, 6.0f, 7.0f}));
}

TEST_F(D3DDrawTest, ABlitOverTwoPiecesDrawsTwoStripsMeetingAtThePieceEdge)
{
    // A 300-wide image splits into a 256-wide piece and a 64-wide piece that holds its last 44
    // columns.
    MemoryImage& image = Filled(300, 10); // a 256 piece and a 64 piece holding the last 44 columns
    mD3D.Blt(&image, 5, 7, Rect(0, 0, 300, 10), Color::White, 0, false);

    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].texture, draws[1].texture);
    // The strips meet at 5 + 256 = 261 and end at 5 + 300 = 305; a plain blit adds no half-pixel
    // shift.
    EXPECT_FLOAT_EQ(MinX(draws[0]), 5.0f);
    EXPECT_FLOAT_EQ(MaxX(draws[0]), 5.0f + 256);
    EXPECT_FLOAT_EQ(MinX(draws[1]), 5.0f + 256);
    EXPECT_FLOAT_EQ(MaxX(draws[1]), 5.0f + 300);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].y, 7.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[1].y, 17.0f);
    // The second strip samples only the image's columns of its 64-wide texture.
    EXPECT_FLOAT_EQ(draws[1].vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[3].u, 44.0f / 64.0f);
    EXPECT_EQ(draws[1].indices, Strip(4));
}

TEST_F(D3DDrawTest, ACentredIdentityBlitCoversHalfTheSizeEitherSideWithoutTheHalfPixelRule)
{
    MemoryImage& image = Filled(40, 20);
    // A 40 by 20 image centred on (100, 50) spans x 80..120 and y 40..60, recorded half a pixel on
    // at 80.5..120.5 and 40.5.
    mD3D.BltTransformed(&image, nullptr, Color::White, 0, Rect(0, 0, 40, 20), Matrix3(), false, 100, 50, true);
    mD3D.BltTransformed(&image, nullptr, Color::White, 0, Rect(0, 0, 40, 20), Matrix3(), false, 100, 50, false);

    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FLOAT_EQ(MinX(draws[0]), 80.5f);
    EXPECT_FLOAT_EQ(MaxX(draws[0]), 120.5f);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].y, 40.5f);
    // Not centred: the pixel area from (100, 50), like a plain blit.
    EXPECT_FLOAT_EQ(MinX(draws[1]), 100.0f);
    EXPECT_FLOAT_EQ(MaxX(draws[1]), 140.0f);
}

TEST_F(D3DDrawTest, AClipCornerOnTheRightEdgeOrPastItTurnsThePieceIntoAClippedFan)
{
    MemoryImage& image = Filled(20, 20);
    // Centred at (50, 50): corners at 40 and 60 in pixel positions.
    const auto blit = [&](const Rect& clip) {
        mDevice.forget_calls();
        mD3D.BltTransformed(&image, &clip, Color::White, 0, Rect(0, 0, 20, 20), Matrix3(), false, 50, 50, true);
        const auto draws = Draws();
        EXPECT_EQ(draws.size(), 1u);
        return draws.empty() ? Device::Call{} : draws[0];
    };

    // With the right edge at 61, the corner at 60 is inside, so the piece stays a plain
    // four-vertex strip.
    const Device::Call inside = blit(Rect(0, 0, 61, 100));
    EXPECT_EQ(inside.indices, Strip(4));
    // The bottom edge is at 50 + 10 = 60, recorded as 60.5.
    EXPECT_FLOAT_EQ(inside.vertices[1].y, 60.5f); // strip order: second corner is bottom left

    // With the right edge at 60, the corner at 60 is on the excluded edge, so the quad goes
    // through the polygon clipper and comes back as a fan.
    const Device::Call onEdge = blit(Rect(0, 0, 60, 100));
    ASSERT_FALSE(onEdge.vertices.empty());
    EXPECT_EQ(onEdge.indices, Fan(std::int32_t(onEdge.vertices.size())));
    EXPECT_FLOAT_EQ(MaxX(onEdge), 60.5f);

    // A clip at 50 keeps the left half: 10 of the image's 20 columns. The cut edge therefore
    // samples column 10 of the piece, whose texture may be wider than the image.
    const Device::Call cut = blit(Rect(0, 0, 50, 100));
    ASSERT_FALSE(cut.vertices.empty());
    EXPECT_EQ(cut.indices, Fan(std::int32_t(cut.vertices.size())));
    EXPECT_FLOAT_EQ(MaxX(cut), 50.5f);
    // The cut edge samples the middle of the image.
    float maxU = 0;
    for (const auto& v : cut.vertices)
        maxU = std::max(maxU, v.u);
    const TexturePiece& piece = image.mTextureData->mPieces.front();
    EXPECT_FLOAT_EQ(maxU, 10.0f / float(piece.mWidth));

    // A clip that leaves nothing draws nothing.
    mDevice.forget_calls();
    const Rect away(200, 200, 10, 10);
    mD3D.BltTransformed(&image, &away, Color::White, 0, Rect(0, 0, 20, 20), Matrix3(), false, 50, 50, true);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(D3DDrawTest, TrianglesOnOneTextureGoInBatchesOfAHundred)
{
    MemoryImage& image = Filled(64, 64);
    // 250 triangles make 750 vertices. At 100 triangles, or 300 vertices, per batch that gives
    // 300, 300 and 150, all on the same texture.
    std::vector<TriVertex> triangles(3 * 250);
    for (std::size_t i = 0; i < triangles.size(); ++i)
        triangles[i] = TriVertex{float(i % 7), float(i % 5), 0.5f, 0.25f, i == 0 ? 0xFF00FF00u : 0u};
    mD3D.DrawTrianglesTex(triangles.data(), 250, Color(0x80FFFFFFu), 0, &image, 10, 20, false);

    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].vertices.size(), 300u);
    EXPECT_EQ(draws[1].vertices.size(), 300u);
    EXPECT_EQ(draws[2].vertices.size(), 150u);
    EXPECT_EQ(draws[0].texture, draws[2].texture);
    EXPECT_NE(draws[0].texture, nullptr);
    // Positions translated and shifted by half a pixel; colour 0 takes the call's.
    EXPECT_FLOAT_EQ(draws[0].vertices[1].x, 11.5f);
    EXPECT_FLOAT_EQ(draws[0].vertices[1].y, 21.5f);
    EXPECT_EQ(draws[0].vertices[0].argb, 0xFF00FF00u);
    EXPECT_EQ(draws[0].vertices[1].argb, 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(draws[0].vertices[1].u, 0.5f);
}

TEST_F(D3DDrawTest, ATriangleOverSeveralPiecesIsCutIntoEachPiecesOwnCoordinates)
{
    MemoryImage& image = Filled(300, 10);
    // The triangle spans the whole image, x 0..300 with u 0..1. The 256-wide first piece cuts it
    // at x 256, recorded as 256.5.
    const TriVertex triangle[3] = {{0, 0, 0, 0, 0}, {300, 0, 1, 0, 0}, {300, 10, 1, 1, 0}};
    mD3D.DrawTrianglesTex(triangle, 1, Color::White, 0, &image, 0, 0, false);

    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].texture, draws[1].texture);
    EXPECT_FLOAT_EQ(MaxX(draws[0]), 256.5f);
    EXPECT_FLOAT_EQ(MinX(draws[1]), 256.5f);
    // Each part is a clipped polygon, so it is drawn as a fan. Its u is given in that piece's own
    // texture, so it stays within 0..1.
    for (const auto& draw : draws) {
        EXPECT_EQ(draw.indices, Fan(std::int32_t(draw.vertices.size())));
        for (const auto& v : draw.vertices) {
            EXPECT_GE(v.u, 0.0f);
            EXPECT_LE(v.u, 1.0f);
        }
    }
    // The image's right edge is column 44 of the 64-wide second texture.
    float maxU = 0;
    for (const auto& v : draws[1].vertices)
        maxU = std::max(maxU, v.u);
    EXPECT_FLOAT_EQ(maxU, 44.0f / 64.0f);
}

TEST_F(D3DDrawTest, DrawModesSetTheBlendAndAnyOtherModeKeepsTheLast)
{
    struct Case {
        std::int32_t mode;
        platform::BlendMode blend;
    };
    // The order matters. Mode -1 follows mode 2, and mode 7 follows mode 0, so each of them shows
    // the blend of the mode before it being kept.
    const Case cases[] = {{1, platform::BlendMode::Add},      {3, platform::BlendMode::Add},
                          {2, platform::BlendMode::Modulate}, {-1, platform::BlendMode::Modulate},
                          {0, platform::BlendMode::Blend},    {7, platform::BlendMode::Blend}};
    for (const Case& c : cases) {
        mDevice.forget_calls();
        mD3D.FillRect(Rect(0, 0, 4, 4), Color::White, c.mode);
        mD3D.DrawLine(0, 0, 4, 4, Color::White, c.mode);
        const auto draws = Draws();
        const auto lines = mDevice.calls_of(Kind::DrawLines);
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(draws[0].blend, c.blend) << "mode " << c.mode;
        EXPECT_EQ(lines[0].blend, c.blend) << "mode " << c.mode;
    }
}

TEST_F(D3DDrawTest, FewerThanThreePolygonPointsDrawNothing)
{
    const std::int32_t points[] = {0, 0, 10, 10};
    mD3D.FillPoly(points, 2, nullptr, Color::White, 0, 0, 0);
    const Rect clip(0, 0, 100, 100);
    mD3D.FillPoly(points, 2, &clip, Color::White, 0, 0, 0);
    // Too few points make no device call at all, not even the one that begins a frame, so no scene
    // is started.
    EXPECT_TRUE(mDevice.calls().empty());
    EXPECT_FALSE(mD3D.mInScene);

    // A clip that excludes the polygon draws nothing either.
    const std::int32_t triangle[] = {0, 0, 10, 0, 0, 10};
    const Rect away(50, 50, 10, 10);
    mD3D.FillPoly(triangle, 3, &away, Color::White, 0, 0, 0);
    // Only triangle draws are checked here, so any frame started before the clip rejected the
    // polygon is not examined.
    EXPECT_TRUE(Draws().empty());
}

TEST_F(D3DDrawTest, NothingIsDrawnWhileTheWindowIsMinimised)
{
    ZestAppBase app;
    app.mMinimized = true;
    MemoryImage& image = Filled(16, 16);
    const Rect source(0, 0, 16, 16);
    const std::int32_t points[] = {0, 0, 10, 0, 0, 10};
    const TriVertex triangle[3] = {{0, 0, 0, 0, 0}, {9, 0, 1, 0, 0}, {0, 9, 0, 1, 0}};

    // Each entry below is tried with the application's minimised flag set; none of them may reach
    // the device.
    mD3D.FillRect(source, Color::White, 0);
    mD3D.DrawLine(0, 0, 5, 5, Color::White, 0);
    mD3D.FillPoly(points, 3, nullptr, Color::White, 0, 0, 0);
    mD3D.Blt(&image, 0, 0, source, Color::White, 0, false);
    mD3D.BltF(&image, 0, 0, source, source, Color::White, 0);
    mD3D.DrawTrianglesTex(triangle, 1, Color::White, 0, &image, 0, 0, false);
    mD3D.ClearRect(source);
    EXPECT_TRUE(mDevice.calls().empty());

    app.mMinimized = false;
    mD3D.FillRect(source, Color::White, 0);
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(D3DDrawTest, ASourceRectangleReachingPastTheImageDrawsNothingAtAnyBlitEntry)
{
    MemoryImage& image = Filled(300, 10);
    const Rect clip(0, 0, 640, 480);
    // The first reaches column 310 of 300, the second row 11 of 10, the third starts at x -1, and
    // the fourth is zero wide.
    const Rect sources[] = {Rect(290, 0, 20, 10), Rect(0, 5, 300, 6), Rect(-1, 0, 10, 10), Rect(0, 0, 0, 10)};
    for (const Rect& source : sources) {
        mDevice.forget_calls();
        mD3D.Blt(&image, 0, 0, source, Color::White, 0, false);
        mD3D.BltTransformed(&image, nullptr, Color::White, 0, source, Matrix3(), false, 50, 50, true);
        mD3D.BltF(&image, 1.5f, 2, source, clip, Color::White, 0);
        mD3D.BltMirror(&image, 0, 0, source, Color::White, 0, false);
        mD3D.StretchBlt(&image, Rect(0, 0, 50, 50), source, clip, Color::White, 0, true, false);
        mD3D.StretchBlt(&image, Rect(0, 0, 50, 50), source, clip, Color::White, 0, true, true);
        mD3D.BltRotated(&image, 0, 0, clip, Color::White, 0, 0.5, 5, 5, source);
        EXPECT_TRUE(Draws().empty()) << source.mX << "," << source.mY << " " << source.mWidth << "x"
                                     << source.mHeight;
    }
    // The same entries with the image's own rectangle draw.
    mDevice.forget_calls();
    mD3D.BltMirror(&image, 0, 0, Rect(0, 0, 300, 10), Color::White, 0, false);
    // The full 300-wide image spans two pieces, so the mirrored blit draws twice.
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(D3DDrawTest, ATexturesSamplingChangesOnlyWhenADrawAsksForAnother)
{
    MemoryImage& image = Filled(32, 32);
    const Rect source(0, 0, 32, 32);
    // Filtering is set on a texture only when a draw asks for a mode it does not already have.
    // Here the sequence is point, linear, linear and point again, which gives two changes: true,
    // then false.
    mD3D.Blt(&image, 0, 0, source, Color::White, 0, false); // made point: nothing to set
    mD3D.Blt(&image, 0, 0, source, Color::White, 0, true);
    mD3D.BltF(&image, 4, 4, source, Rect(0, 0, 640, 480), Color::White, 0); // linear again
    mD3D.Blt(&image, 0, 0, source, Color::White, 0, false);

    const auto filters = mDevice.calls_of(Kind::SetTextureLinear);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_TRUE(filters[0].linear);
    EXPECT_FALSE(filters[1].linear);
    EXPECT_EQ(filters[0].texture, Draws()[0].texture);

    // The change comes before the draw that asked for it.
    const auto& calls = mDevice.calls();
    const auto change = std::find_if(calls.begin(), calls.end(),
                                     [](const Device::Call& c) { return c.kind == Kind::SetTextureLinear; });
    ASSERT_NE(change, calls.end());
    // Exactly one draw, the first point blit, comes before the first change of filtering.
    const auto drawsBefore = std::count_if(calls.begin(), change,
                                           [](const Device::Call& c) { return c.kind == Kind::DrawTriangles; });
    EXPECT_EQ(drawsBefore, 1);
}

TEST_F(D3DDrawTest, AFrameBeginsOnTheDrawTargetOnceAndAFailedTargetDrawsNothing)
{
    // The second fill in the same frame does not set the target again.
    mD3D.FillRect(Rect(0, 0, 4, 4), Color::White, 0);
    mD3D.FillRect(Rect(0, 0, 4, 4), Color::White, 0);
    auto targets = mDevice.calls_of(Kind::SetTarget);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].texture, mD3D.mDrawTarget);
    EXPECT_FALSE(gD3DDrawingFailed);

    mD3D.mInScene = false; // the frame was presented
    mDevice.forget_calls();
    // With setting the target failing, the fill draws nothing. Both failure flags are raised, and
    // no scene counts as begun.
    mDevice.fail(Kind::SetTarget, "target lost");
    mD3D.FillRect(Rect(0, 0, 4, 4), Color::White, 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(gD3DDrawingFailed);
    EXPECT_TRUE(gD3DDevice.mDrawingFailed);
    EXPECT_FALSE(mD3D.mInScene);

    // The next fill tries to begin the frame again, draws, and lowers both flags.
    mD3D.FillRect(Rect(0, 0, 4, 4), Color::White, 0);
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_FALSE(gD3DDrawingFailed);
    EXPECT_FALSE(gD3DDevice.mDrawingFailed);
}

TEST_F(D3DDrawTest, ClearRectWritesColourZeroUnblended)
{
    // Mode 1 selects additive blending before the clear.
    mD3D.FillRect(Rect(0, 0, 4, 4), Color::White, 1);
    mD3D.ClearRect(Rect(3, 4, 5, 6));
    mD3D.FillRect(Rect(0, 0, 4, 4), Color::White, 3);

    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    const Device::Call& clear = draws[1];
    EXPECT_EQ(clear.blend, platform::BlendMode::None);
    EXPECT_EQ(clear.texture, nullptr);
    for (const auto& v : clear.vertices)
        EXPECT_EQ(v.argb, 0u);
    // The cleared area is the plain pixel area x 3..8, taken from Rect(3, 4, 5, 6) with no
    // half-pixel shift.
    EXPECT_FLOAT_EQ(MinX(clear), 3.0f);
    EXPECT_FLOAT_EQ(MaxX(clear), 8.0f);
    // Clearing leaves the draw mode's blend alone.
    EXPECT_EQ(draws[2].blend, platform::BlendMode::Add);
}

} } // namespace
} // namespace Zest
