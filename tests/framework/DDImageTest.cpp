// Display images: the colour-keyed upload into a surface, the read-back, lock nesting, the pixel
// stores around the surface, and where each fill and line is drawn (memory or surface).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Matrix.h"
#include "framework/raster/Raster.h"
#include "platform/Surfaces.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using testing::DisplayTestWorld;
using testing::kAllLayouts;
using testing::kLayout565;
using testing::kLayoutXrgb8888;
using testing::SizedRequest;
using testing::SurfaceLayout;
using testing::SurfacePixel;

// The channel layout of a format, worked out here from the masks alone.
struct Field {
    // The channel's bits within a surface word, as the format gives them; FieldsOf assumes each
    // mask is one unbroken run of bits.
    std::uint32_t mMask;
    // The count of zero bits below the mask, which is how far the channel's value is shifted left
    // in a surface word.
    int mShift;
    // The count of set bits in the mask; ToSurface keeps this many top bits of the 8-bit channel
    // and Truncated clears the rest.
    int mWidth;
};

// Returns the three fields in red, green, blue order, which ToSurface and Truncated rely on when
// they index them by c. For a 565 red mask of 0xF800 this gives shift 11 and width 5.
std::vector<Field> FieldsOf(const platform::PixelFormat& format)
{
    std::vector<Field> fields;
    for (std::uint32_t mask : {format.mRMask, format.mGMask, format.mBMask})
        fields.push_back({mask, std::countr_zero(mask), std::popcount(mask)});
    return fields;
}

// The top bits of each 8-bit channel, placed in its field.
std::uint32_t ToSurface(std::uint32_t argb, const platform::PixelFormat& format)
{
    // Field index c pairs with the ARGB byte at bit 16 - 8c, so c = 0 takes red from bits 16 to 23
    // and c = 2 takes blue from bits 0 to 7. Alpha is never read, so transparency has to be
    // checked apart from this.
    const std::vector<Field> fields = FieldsOf(format);
    std::uint32_t value = 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t channel = (argb >> (16 - 8 * c)) & 0xFF;
        // Worked on 565, 0xFF123456 gives red 0x12 >> 3 = 2 at bit 11 (0x1000), green 0x34 >> 2 =
        // 0x0D at bit 5 (0x1A0) and blue 0x56 >> 3 = 0x0A, for 0x11AA in all. On an 8-bit field
        // the shift is 0 and the byte passes unchanged.
        value |= (channel >> (8 - fields[c].mWidth)) << fields[c].mShift;
    }
    return value;
}

// What an opaque pixel reads back as: its channels with the bits below the field's width cleared.
std::uint32_t Truncated(std::uint32_t argb, const platform::PixelFormat& format)
{
    const std::vector<Field> fields = FieldsOf(format);
    // Alpha starts at 255 because only opaque pixels are checked through this helper; transparent
    // ones are expected to read back as 0.
    std::uint32_t value = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        // The mask keeps the top mWidth bits of a byte: width 5 gives (0xFF << 3) & 0xFF = 0xF8,
        // and width 8 gives 0xFF. So 0xFF123456 on 565 reads back as 0xFF103450.
        const std::uint32_t keep = (0xFFu << (8 - fields[c].mWidth)) & 0xFF;
        value |= (((argb >> (16 - 8 * c)) & 0xFF) & keep) << (16 - 8 * c);
    }
    return value;
}

// Makes the parameter's name into the test-name suffix; a name that starts with a digit gets "Rgb"
// put in front, so the suffix never begins with a digit.
std::string LayoutName(const ::testing::TestParamInfo<SurfaceLayout>& info)
{
    std::string name = info.param.mName;
    return std::isdigit(static_cast<unsigned char>(name[0])) ? "Rgb" + name : name;
}

// ---- Upload and read-back -------------------------------------------------------------------

// A display of the layout; each case uploads a 4 x 2 picture.
class DDImageUpload : public ::testing::TestWithParam<SurfaceLayout> {
protected:
    // Every case of this fixture is 4 wide and 2 high, so argb must hold eight pixels in row
    // order: index i is at x = i % 4, y = i / 4.
    std::unique_ptr<DDImage> MakeImage(const std::vector<std::uint32_t>& argb)
    {
        return world.MakeImage(argb, 4, 2);
    }

    // Declared before world on purpose: members are set up in declaration order, so moving it
    // below world would build the display from an unset format.
    const platform::PixelFormat format = GetParam().mFormat;
    DisplayTestWorld world{format};
};

// Checks the upload of a picture with no transparency, then drops the memory copies so that
// GetBits has to read the surface back. The read-back also has to leave the lock count at zero, so
// its own lock is undone.
TEST_P(DDImageUpload, OpaquePixelsUploadAsTopBitsAndReadBackTruncated)
{
    // 0xFF0F1E2D has low bits set that 565 drops: its red 0x0F becomes 1 in the surface and reads
    // back as 0x08. The pure colours and grey check that each channel lands in its own field.
    const std::vector<std::uint32_t> argb = {0xFF123456, 0xFFFFFFFF, 0xFF808080, 0xFF0F1E2D,
                                             0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    auto image = MakeImage(argb);

    ASSERT_TRUE(image->EnsureSurface());
    ASSERT_NE(image->mSurface, nullptr);
    EXPECT_FALSE(image->mSurface->HasColorKey()) << "an opaque picture needs no key";
    EXPECT_TRUE(image->mWantSurface);
    EXPECT_EQ(image->mLockCount, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SurfacePixel(*image, i % 4, i / 4), ToSurface(argb[i], format)) << "pixel " << i;

    // The surface alone holds the picture now; reading it back gives the truncated channels.
    image->DiscardPixelCopies();
    const std::uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bits[i], Truncated(argb[i], format)) << "pixel " << i;
    // The read-back array holds one more word past the last of the eight pixels, set to the guard
    // value.
    EXPECT_EQ(bits[8], kMemoryImageGuardWord);
    EXPECT_NE(image->mSurface, nullptr) << "the read-back keeps the surface";
    EXPECT_EQ(image->mLockCount, 0);
}

// Runs for each layout: the key is picked from the converted colours, so it depends on the field
// widths.
TEST_P(DDImageUpload, KeyAvoidsEveryVisibleColourAndKeyedPixelsReadBackTransparent)
{
    // The first transparent pixel converts to black, as does an opaque black pixel: the key must
    // move to a value that no visible pixel has.
    const std::vector<std::uint32_t> argb = {0xFF000000, 0x00000000, 0xFF000008, 0xFF080000,
                                             0xFF000800, 0x00FFFFFF, 0xFFFFFFFF, 0xFF000018};
    auto image = MakeImage(argb);
    ASSERT_TRUE(image->mHasTrans);

    ASSERT_TRUE(image->EnsureSurface());
    ASSERT_TRUE(image->mSurface->HasColorKey());
    const std::uint32_t key = image->mSurface->GetColorKeyLow();
    // Low and high are equal, so the key is one value and not a range of colours.
    EXPECT_EQ(image->mSurface->GetColorKeyHigh(), key);

    // Only pixels with nonzero alpha count as visible; in this picture every alpha is 0 or 255, so
    // this set is all the opaque colours.
    std::set<std::uint32_t> visible;
    for (std::uint32_t p : argb)
        if ((p >> 24) != 0)
            visible.insert(ToSurface(p, format));
    EXPECT_EQ(visible.count(key), 0u) << "no opaque pixel may become transparent";
    // Counts up from 0 to the first value no visible pixel has, which the test expects the key to
    // be.
    std::uint32_t lowestFree = 0;
    while (visible.count(lowestFree) != 0)
        ++lowestFree;
    EXPECT_EQ(key, lowestFree);

    for (int i = 0; i < 8; ++i) {
        // Every pixel with alpha below 255 must be stored as the key, whatever its own colour bits
        // are.
        const std::uint32_t expected = (argb[i] >> 24) == 255 ? ToSurface(argb[i], format) : key;
        EXPECT_EQ(SurfacePixel(*image, i % 4, i / 4), expected) << "pixel " << i;
    }

    image->DiscardPixelCopies();
    const std::uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 8; ++i) {
        // A keyed pixel reads back as all zeros, alpha included, not as black with alpha 0xFF and
        // not as the key's colour.
        const std::uint32_t expected = (argb[i] >> 24) == 255 ? Truncated(argb[i], format) : 0u;
        EXPECT_EQ(bits[i], expected) << "pixel " << i;
    }
}

// Instantiates both fixture tests once for each layout in kAllLayouts, named through LayoutName.
INSTANTIATE_TEST_SUITE_P(Layouts, DDImageUpload, ::testing::ValuesIn(kAllLayouts), LayoutName);

TEST(DDImageUploadKey, KeyIsTheFirstTransparentPixelsColourWhenFree)
{
    struct Case {
        SurfaceLayout mLayout;
        std::uint32_t mExpectedKey;
    };
    // Red, alpha 0, first transparent pixel; no opaque pixel has its colour.
    for (const Case& c : {Case{kLayout565, 0xF800}, Case{kLayoutXrgb8888, 0xFF0000}}) {
        SCOPED_TRACE(c.mLayout.mName);
        DisplayTestWorld world(c.mLayout.mFormat);
        // In row order, index 1 is (1, 0) and index 2 is (0, 1). The second transparent pixel is
        // black, yet it too must be stored as the red key, since red is the first transparent
        // pixel's colour and both opaque pixels are other colours.
        auto image = world.MakeImage({0xFF00FF00, 0x00FF0000, 0x00000000, 0xFF0000FF}, 2, 2);
        ASSERT_TRUE(image->EnsureSurface());
        EXPECT_EQ(image->mSurface->GetColorKeyLow(), c.mExpectedKey);
        EXPECT_EQ(SurfacePixel(*image, 1, 0), c.mExpectedKey);
        EXPECT_EQ(SurfacePixel(*image, 0, 1), c.mExpectedKey) << "every transparent pixel is the key";
    }
}

TEST(DDImageUploadKey, CollisionsMoveTheKeyToTheLowestFreeValue)
{
    struct Case {
        SurfaceLayout mLayout;
        std::vector<std::uint32_t> mPixels; // 2 x 2
        std::uint32_t mExpectedKey;
    };
    // Each picture is 2 x 2 in row order. The expected key is 2 in every case because the lowest
    // taken values are 0, 1 and then 3, which leaves 2 free.
    const Case cases[] = {
        // 565: black is taken, blue 1 (0x08) and blue 3 (0x18) too: 2 is the lowest free value.
        {kLayout565, {0x00000000, 0xFF000000, 0xFF000008, 0xFF000018}, 2},
        // 32 bits, 24-bit values: 0, 1 and 3 taken.
        {kLayoutXrgb8888, {0x00000000, 0xFF000000, 0xFF000001, 0xFF000003}, 2},
        // A transparent pixel of a visible colour moves the key too.
        {kLayoutXrgb8888, {0xFF000000, 0x00000001, 0xFF000001, 0xFF000000}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLayout.mName);
        DisplayTestWorld world(c.mLayout.mFormat);
        auto image = world.MakeImage(c.mPixels, 2, 2);
        ASSERT_TRUE(image->EnsureSurface());
        EXPECT_EQ(image->mSurface->GetColorKeyLow(), c.mExpectedKey);
        for (int i = 0; i < 4; ++i) {
            // Opaque pixels must avoid the key even where their colour is the one that moved it;
            // everything with alpha below 255 must equal it.
            if ((c.mPixels[i] >> 24) == 255)
                EXPECT_NE(SurfacePixel(*image, i % 2, i / 2), c.mExpectedKey) << "pixel " << i;
            else
                EXPECT_EQ(SurfacePixel(*image, i % 2, i / 2), c.mExpectedKey) << "pixel " << i;
        }
        // And back: the opaque black stays opaque.
        image->DiscardPixelCopies();
        const std::uint32_t* bits = image->GetBits();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bits[i] >> 24, (c.mPixels[i] >> 24) == 255 ? 255u : 0u) << "pixel " << i;
    }
}

TEST(DDImageUploadKey, ForcedFlagsKeepTheRawWordOfTheFirstTransparentPixelOn32Bits)
{
    // Transparency forced without alpha: the first pixel below 255 is partial. Its raw word is the
    // key; converted pixels have alpha byte 0, so none can equal it and none moves it, not even
    // the opaque pixel of the same colour.
    DisplayTestWorld world(kLayoutXrgb8888.mFormat);
    auto image = world.MakeImage({0x80123456, 0xFF123456, 0x00000000, 0xFF000000}, 2, 2);
    // The mode is set before EnsureSurface, so the upload that EnsureSurface does is the one that
    // sees the forced flags.
    image->SetImageMode(true, false);
    ASSERT_TRUE(image->EnsureSurface());
    EXPECT_EQ(image->mSurface->GetColorKeyLow(), 0x80123456u);
    EXPECT_EQ(image->mSurface->GetColorKeyHigh(), 0x80123456u);
    // Pixel 0 keeps its raw word and becomes the key. Pixel 1 keeps its colour with alpha byte 0.
    // Pixel 2 is transparent and so is written as the key. Pixel 3 is black with alpha byte 0.
    const std::uint32_t expected[4] = {0x80123456, 0x00123456, 0x80123456, 0x00000000};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SurfacePixel(*image, i % 2, i / 2), expected[i]) << "pixel " << i;

    image->DiscardPixelCopies();
    const std::uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    // Both pixels stored as the key read back as 0; the other two come back opaque with their
    // colours.
    const std::vector<std::uint32_t> back = {0, 0xFF123456, 0, 0xFF000000};
    EXPECT_EQ(std::vector<std::uint32_t>(bits, bits + 4), back);
}

TEST(DDImageUploadKey, PartialAlphaNeverGetsASurface)
{
    DisplayTestWorld world(kLayout565.mFormat);
    // Pixel 1 has alpha 0x80, neither 0 nor 255, which rules out a keyed surface for this picture.
    auto image = world.MakeImage({0xFF102030, 0x80FFFFFF, 0xFF000000, 0xFF000000}, 2, 2);
    // Copies the memory pixels now, so the end of the test can show that the refused attempts and
    // Reinit left them untouched.
    const std::vector<std::uint32_t> before(image->mBits.get(), image->mBits.get() + 4);

    // Tried twice to show the refusal holds on a second call, and that a failed LockSurface never
    // raises the lock count.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(image->EnsureSurface());
        EXPECT_FALSE(image->LockSurface());
        EXPECT_EQ(image->mLockCount, 0);
    }
    image->Reinit();
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_FALSE(image->mWantSurface);
    const std::uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(bits, bits + 4), before);
}

// Covers two read-back cases: an image flagged to skip software pixels, and a surface whose bit
// count the read-back does not convert.
TEST(DDImageReadBack, SkippingImagesAndOtherBitCounts)
{
    DisplayTestWorld world(kLayout565.mFormat);

    auto skipping = world.MakeFilledImage(0xFF336699, 2, 2);
    ASSERT_TRUE(skipping->EnsureSurface());
    skipping->DiscardPixelCopies();
    // With only the surface left and this flag set, GetBits gives no pixels, and CheckSurface
    // answers true only while the flag is set.
    skipping->mSkipSoftware = true;
    EXPECT_EQ(skipping->GetBits(), nullptr);
    EXPECT_TRUE(skipping->CheckSurface());
    skipping->mSkipSoftware = false;
    EXPECT_FALSE(skipping->CheckSurface());

    // A 24-bit surface adopted from elsewhere reads back as zeros.
    platform::DirectDraw maker(platform::PixelFormat::Rgb888());
    platform::SurfacePtr surface;
    ASSERT_EQ(maker.CreateSurface(SizedRequest(3, 2), surface), platform::kResultOk);
    // Every byte of both rows, row padding included, is set to 0x5A, so the zeros read back below
    // cannot come from a cleared surface.
    std::fill(surface->Pixels(), surface->Pixels() + surface->GetPitch() * 2, std::uint8_t(0x5A));
    DDImage image(&world.Display());
    // Adopting sets the adopted flag and takes the image's width and height, 3 by 2, from the
    // surface.
    image.SetSurface(surface);
    EXPECT_TRUE(image.mSurfaceAdopted);
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(image.mHeight, 2);
    const std::uint32_t* bits = image.GetBits();
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bits[i], 0u);
    // The guard word follows the 3 * 2 = 6 pixels.
    EXPECT_EQ(bits[6], kMemoryImageGuardWord);
}

// Coverage spans (the system font's glyphs) onto an image the fills draw in memory: the same
// pixels as a memory image gets, and no surface is made for it.
TEST(DDImageRouting, CoverageSpansDrawInMemoryWhereTheFillsDo)
{
    struct Case {
        const char* mName;
        std::vector<std::uint32_t> mPixels; // 3 x 2
        bool mThreeD;
    };
    // Each case makes the display image keep drawing in memory: a partly transparent pixel, a
    // keyed picture, or a display with 3D turned on.
    const Case cases[] = {
        {"partial alpha", {0xFF102030, 0x80FFFFFF, 0xFF000000, 0x40204080, 0xFF000000, 0xFFFFFFFF}, false},
        {"transparency", {0xFF102030, 0x00000000, 0xFF000000, 0xFF204080, 0x00000000, 0xFFFFFFFF}, false},
        {"a display running 3D", {0xFF102030, 0xFF808080, 0xFF000000, 0xFF204080, 0xFF000000, 0xFFFFFFFF},
         true},
    };
    // Eight coverage bytes in two rows of four, one row for each span; the same spans, colour and
    // coverage go to both images.
    const std::uint8_t coverage[2 * 4] = {255, 128, 0, 9, 200, 255, 60, 7};
    const Span spans[] = {{0, 0, 3}, {1, 1, 2}};
    const Color color(255, 40, 0, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        DisplayTestWorld world(kLayout565.mFormat);
        // Set before the image is made, so the image sees 3D from its first draw.
        world.Display().mUse3D = c.mThreeD;
        auto image = world.MakeImage(c.mPixels, 3, 2);
        // A memory image with the same pixels is the reference for what the display image must end
        // up holding.
        auto reference = testing::MakeMemoryImage(c.mPixels, 3, 2);
        image->FillSpansCoverage(spans, 2, color, 0, coverage, 0, 0, 4, 0);
        reference->FillSpansCoverage(spans, 2, color, 0, coverage, 0, 0, 4, 0);
        EXPECT_EQ(image->mSurface, nullptr);
        ASSERT_NE(image->mBits, nullptr);
        EXPECT_EQ(std::vector<std::uint32_t>(image->mBits.get(), image->mBits.get() + 6),
                  testing::MemoryPixels(*reference));
        // Guards against a draw that changes nothing, which would make the equality above pass
        // with no drawing at all.
        EXPECT_NE(testing::MemoryPixels(*reference), c.mPixels) << "the spans change the picture";
    }
}

// Draws on a 565 display picture with partial alpha and on a memory image of the same pixels;
// the display picture must get no surface and end as the memory image does, which the draw changes.
void ExpectDrawnAsInMemory(const std::vector<std::uint32_t>& pixels, int width, int height,
                           const std::function<void(Image&)>& onDisplay,
                           const std::function<void(Image&)>& onMemory)
{
    // The memory image uses the display's 565 world too, but only the display image could ever get
    // a surface.
    DisplayTestWorld world(kLayout565.mFormat);
    auto image = world.MakeImage(pixels, width, height);
    auto reference = testing::MakeMemoryImage(pixels, width, height);
    onDisplay(*image);
    onMemory(*reference);
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mBits, nullptr);
    // Checked first: if the draw left the reference as it was, the equality below would prove
    // nothing.
    EXPECT_NE(testing::MemoryPixels(*reference), pixels) << "the draw changes the picture";
    // The pixel count is worked out in size_t, and exactly width times height words are compared,
    // so the guard word is left out.
    EXPECT_EQ(std::vector<std::uint32_t>(image->mBits.get(),
                                         image->mBits.get() + std::size_t(width) * std::size_t(height)),
              testing::MemoryPixels(*reference));
}

// The blits without a memory case of their own draw a picture with partial alpha (which never gets
// a surface) as a memory image does.
TEST(DDImageRouting, PartialAlphaTakesNearestStretchesAndTransformedDrawsInMemory)
{
    // Indexes 1, 3 and 10 have partial alpha, so this 4 x 3 picture never gets a surface.
    const std::vector<std::uint32_t> pixels = {0xFF102030, 0x80FFFFFF, 0xFF000000, 0x40204080,
                                               0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF000000,
                                               0xFF123456, 0xFF654321, 0x20FFFFFF, 0xFF0000FF};
    InitTriangleRasterizers(); // the transformed draws' fills
    auto source = testing::MakeMemoryImage({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00}, 2, 2);
    const Rect clip(0, 0, 4, 3);
    Matrix3 matrix;
    matrix.Rotate(0.3f);
    matrix.Translate(2.0f, 1.5f);
    // One white-tinted triangle with corners (0, 0), (4, 0) and (0, 3), with u rising along x and
    // v along y, over the 4 x 3 picture.
    TriVertex triangle[3];
    for (TriVertex& v : triangle)
        v.mColor = 0xFFFFFFFF;
    triangle[0].mX = 0.0f, triangle[0].mY = 0.0f;
    triangle[1].mX = 4.0f, triangle[1].mY = 0.0f, triangle[1].mU = 1.0f;
    triangle[2].mX = 0.0f, triangle[2].mY = 3.0f, triangle[2].mV = 1.0f;
    struct Case {
        const char* mName;
        std::function<void(Image&)> mDraw;
    };
    const Case cases[] = {
        {"nearest stretch",
         [&](Image& i) { i.BlitImageStretched(source.get(), Rect(0, 0, 4, 3), Rect(0, 0, 2, 2), clip, Color::White, 0, true); }},
        {"matrix",
         [&](Image& i) { i.BlitImageMatrix(source.get(), 0.0f, 0.0f, matrix, clip, Color::White, 0, Rect(0, 0, 2, 2), false); }},
        {"triangles",
         [&](Image& i) { i.BlitTrianglesTextured(source.get(), triangle, 1, clip, Color::White, 0, 0.0f, 0.0f, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // These blits have no memory route of their own to compare against, so the same draw goes
        // to both images.
        ExpectDrawnAsInMemory(pixels, 4, 3, c.mDraw, c.mDraw);
    }
}

TEST(DDImageRouting, PartialAlphaTakesMirroredBlitsInMemory)
{
    const std::vector<std::uint32_t> pixels = {0xFF102030, 0x80FFFFFF, 0xFF000000, 0x40204080,
                                               0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF000000,
                                               0xFF123456, 0xFF654321, 0x20FFFFFF, 0xFF0000FF};
    // Three columns of a 4 x 2 source; the mirrored draws must equal plain draws of these
    // columns flipped left to right.
    auto source = testing::MakeMemoryImage({0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0xFF777777,
                                            0xFFFFFF00, 0xFF00FFFF, 0x40FF00FF, 0xFF777777}, 4, 2);
    // The first three columns of source with each row reversed: row 0 is blue, half-alpha green,
    // red; row 1 is quarter-alpha magenta, cyan, yellow. The fourth, grey column is never drawn.
    auto flipped = testing::MakeMemoryImage({0xFF0000FF, 0x8000FF00, 0xFFFF0000,
                                             0x40FF00FF, 0xFF00FFFF, 0xFFFFFF00}, 3, 2);
    const Rect clip(0, 0, 4, 3);
    struct Case {
        const char* mName;
        std::function<void(Image&)> mMirrored;
        std::function<void(Image&)> mPlain;
    };
    const Case cases[] = {
        {"mirrored",
         [&](Image& i) { i.BlitImageMirrored(source.get(), 1, 1, Rect(0, 0, 3, 2), Color::White, 0); },
         [&](Image& i) { i.BlitImage(flipped.get(), 1, 1, Rect(0, 0, 3, 2), Color::White, 0); }},
        {"mirrored additive",
         [&](Image& i) { i.BlitImageMirrored(source.get(), 0, 0, Rect(0, 0, 3, 2), Color(200, 100, 50), 1); },
         [&](Image& i) { i.BlitImage(flipped.get(), 0, 0, Rect(0, 0, 3, 2), Color(200, 100, 50), 1); }},
        {"mirrored stretch",
         [&](Image& i) { i.BlitImageStretchedMirrored(source.get(), Rect(0, 0, 4, 3), Rect(0, 0, 3, 2), clip, Color::White, 0, true); },
         [&](Image& i) { i.BlitImageStretched(flipped.get(), Rect(0, 0, 4, 3), Rect(0, 0, 3, 2), clip, Color::White, 0, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case compares a mirrored draw on the display image with the plain draw of the
        // flipped picture on the memory image.
        ExpectDrawnAsInMemory(pixels, 4, 3, c.mMirrored, c.mPlain);
    }
}

// ---- Locks ----------------------------------------------------------------------------------

TEST(DDImageLock, NestedLocksLockOnceAndStrayUnlocksAreRefused)
{
    DisplayTestWorld world(kLayout565.mFormat);
    auto image = world.MakeFilledImage(0xFF204080, 4, 4);

    ASSERT_TRUE(image->LockSurface()) << "the first lock makes the surface";
    ASSERT_NE(image->mSurface, nullptr);
    EXPECT_TRUE(image->mSurface->IsLocked());
    // Saved so the nested lock can be shown to hand back the same pixel pointer without a second
    // lock of the surface.
    void* pixels = image->mLockDesc.mPixels;
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(image->mLockDesc.mFormat, kLayout565.mFormat);

    ASSERT_TRUE(image->LockSurface()) << "a nested lock does not lock the surface again";
    EXPECT_EQ(image->mLockCount, 2);
    EXPECT_EQ(image->mLockDesc.mPixels, pixels);

    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_TRUE(image->mSurface->IsLocked()) << "only the outermost unlock unlocks";
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_FALSE(image->mSurface->IsLocked());
    EXPECT_EQ(image->mLockCount, 0);

    // An unlock with no lock held returns false and leaves the count at 0, not below it.
    EXPECT_FALSE(image->UnlockSurface());
    EXPECT_EQ(image->mLockCount, 0);
    ASSERT_TRUE(image->LockSurface()) << "a stray unlock leaves the next lock working";
    EXPECT_TRUE(image->mSurface->IsLocked());
    EXPECT_TRUE(image->UnlockSurface());
}

TEST(DDImageLock, EveryRoutineLeavesTheLockCountAsItFoundIt)
{
    DisplayTestWorld world(kLayout565.mFormat);
    const Color color(200, 100, 50, 128);
    const std::uint8_t coverage[4] = {0, 100, 200, 255};
    const Span span{1, 0, 4};
    // Every entry but GetBits is a surface routine called directly. GetBits first makes the
    // surface and then throws away the memory pixels, so it has to lock and read back.
    const std::vector<std::pair<const char*, std::function<void(DDImage&)>>> routines = {
        {"FillRect", [&](DDImage& i) { i.SurfaceFillRect(Rect(0, 0, 2, 2), color); }},
        {"FillRectAdditive", [&](DDImage& i) { i.SurfaceFillRectAdditive(Rect(0, 0, 2, 2), color); }},
        {"DrawLine", [&](DDImage& i) { i.SurfaceDrawLine(0, 0, 3, 2, color); }},
        {"DrawLineAdditive", [&](DDImage& i) { i.SurfaceDrawLineAdditive(0, 0, 3, 2, color); }},
        {"AntiAliasedLine", [&](DDImage& i) { i.SurfaceDrawAntiAliasedLine(0, 0, 3, 2, color); }},
        {"Coverage", [&](DDImage& i) { i.FillSpansCoverage(&span, 1, color, 0, coverage, 0, 1, 4, 0); }},
        {"GetBits", [&](DDImage& i) { i.EnsureSurface(); i.mBits.reset(); i.GetBits(); }},
    };
    for (const auto& [name, routine] : routines) {
        // Each routine runs once with no lock held and once inside an outer lock. Afterwards the
        // count and the surface's locked state must match the outer lock alone.
        for (const bool outerLock : {false, true}) {
            SCOPED_TRACE(std::string(name) + (outerLock ? " inside a lock" : ""));
            // A new image for each run, so a surface or lock left by one run cannot carry over
            // into the next.
            auto image = world.MakeFilledImage(0xFF808080, 4, 4);
            if (outerLock) {
                ASSERT_TRUE(image->LockSurface());
            }
            routine(*image);
            EXPECT_EQ(image->mLockCount, outerLock ? 1 : 0);
            ASSERT_NE(image->mSurface, nullptr);
            EXPECT_EQ(image->mSurface->IsLocked(), outerLock);
            if (outerLock) {
                EXPECT_TRUE(image->UnlockSurface());
            }
        }
    }
}

// The address sanitizer ends the process where an operator new fails, instead of throwing.
#if defined(__SANITIZE_ADDRESS__)
#define DDIMAGE_TEST_NEW_THROWS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Reached only on compilers that have __has_feature; the test sits in its own #if because a
// compiler without it could not evaluate __has_feature(...) in the same expression.
#define DDIMAGE_TEST_NEW_THROWS 0
#endif
#endif
#ifndef DDIMAGE_TEST_NEW_THROWS
// Neither sanitizer check matched, so operator new is expected to throw std::bad_alloc when it
// fails.
#define DDIMAGE_TEST_NEW_THROWS 1
#endif

TEST(DDImageLock, AFailedReadBackAllocationLeavesTheSurfaceUnlocked)
{
    if (!DDIMAGE_TEST_NEW_THROWS)
        GTEST_SKIP() << "a failed allocation ends the process under the address sanitizer";
    DisplayTestWorld world(kLayout565.mFormat);
    platform::SurfacePtr surface;
    ASSERT_EQ(world.Display().CreateSurface(SizedRequest(4, 4), surface), platform::kResultOk);
    DDImage image(&world.Display());
    image.SetSurface(surface);
    // A size no memory holds: the read-back's array cannot be allocated once the surface is locked.
    image.mWidth = 1 << 20;
    // 2^20 by 2^20 is 2^40 pixels, about 4 TiB at four bytes each. The surface stays 4 x 4, so
    // only the read-back's array is too large.
    image.mHeight = 1 << 20;
    EXPECT_THROW(image.GetBits(), std::bad_alloc);
    // The exception has to leave the lock count, the surface's lock and mBits as they were before
    // the call.
    EXPECT_EQ(image.mLockCount, 0);
    EXPECT_FALSE(surface->IsLocked());
    EXPECT_EQ(image.mBits, nullptr);
}

TEST(DDImageLock, TheThreeDScreenImageIsNeverLocked)
{
    DisplayTestWorld world(kLayout565.mFormat);
    DDInterface& display = world.Display();
    // Created straight into the display's mDrawSurface, so the image adopts the same surface the
    // display holds as its draw surface.
    ASSERT_EQ(display.CreateSurface(SizedRequest(8, 8), display.mDrawSurface), platform::kResultOk);
    DDImage screen(&display);
    screen.SetSurface(display.mDrawSurface);

    EXPECT_FALSE(screen.Is3DScreenImage());
    EXPECT_TRUE(screen.LockSurface());
    EXPECT_TRUE(screen.UnlockSurface());

    // Only this switch changes between the two halves, which shows that Is3DScreenImage depends on
    // the display's mode at the time of the call.
    display.mUse3D = true;
    EXPECT_TRUE(screen.Is3DScreenImage());
    EXPECT_FALSE(screen.LockSurface());
    EXPECT_FALSE(screen.UnlockSurface());
    EXPECT_FALSE(display.mDrawSurface->IsLocked());
    // Its fills belong to the 3D back-end: the surface is not touched.
    screen.FillRect(Rect(0, 0, 8, 8), Color(255, 255, 255), 0);
    // The new surface reads 0 at (3, 3) before the fill; white on 565 would be 0xFFFF.
    EXPECT_EQ(SurfacePixel(screen, 3, 3), 0u);
    EXPECT_FALSE(screen.FillPolygon(nullptr, 0, nullptr, Color::White, 0, 0, 0, 0));
}

// ---- Draw routing ---------------------------------------------------------------------------

// Records the fills the lines turn into, then draws them.
class FillRecordingImage : public DDImage {
public:
    using DDImage::DDImage;
    // Stores each rectangle before passing the call to DDImage, so drawing still happens and the
    // test can check both the fills and the pixels.
    void FillRect(const Rect& rect, const Color& color, int drawMode) override
    {
        mFills.push_back(rect);
        DDImage::FillRect(rect, color, drawMode);
    }
    // The fills in the order they were asked for.
    std::vector<Rect> mFills;
};

TEST(DDImageRouting, DrawOutcomes)
{
    constexpr std::uint32_t kGrey = 0xFF808080;
    constexpr std::uint32_t kRed565 = 0xF800;
    struct Case {
        const char* mName;
        std::vector<std::uint32_t> mPixels; // 2 x 2
        std::function<void(DisplayTestWorld&, DDImage&)> mPrepare;
        std::function<void(DDImage&)> mDraw;
        // Whether the image must hold a surface once the draw is done.
        bool mSurfaceAfter;
        // Whether the memory pixels (mBits) must still be there once the draw is done.
        bool mStoresKept;
        // Pixel (0, 0) afterwards: read from mBits when the stores are kept, else from the surface.
        std::uint32_t mPixel00;
    };
    // Used where the draw runs on an image left just as it was made and uploaded.
    const auto nothing = [](DisplayTestWorld&, DDImage&) {};
    const Color red(255, 0, 0);
    // Each picture is 2 x 2 in row order, on 565. Draw mode 1 is the additive case, and the black
    // pixel it draws over makes red the expected result.
    const Case cases[] = {
        {"transparency draws in memory", {kGrey, 0x00000000, kGrey, kGrey}, nothing,
         [&](DDImage& i) { i.FillRect(Rect(0, 0, 1, 1), red, 0); }, false, true, 0xFFFF0000},
        {"opaque draws into the surface", {kGrey, kGrey, kGrey, kGrey}, nothing,
         [&](DDImage& i) { i.FillRect(Rect(0, 0, 1, 1), red, 0); }, true, false, kRed565},
        {"additive into the surface", {0xFF000000, kGrey, kGrey, kGrey}, nothing,
         [&](DDImage& i) { i.FillRect(Rect(0, 0, 1, 1), red, 1); }, true, false, kRed565},
        {"mode 2 has no fill and keeps the stores", {kGrey, kGrey, kGrey, kGrey}, nothing,
         [&](DDImage& i) { i.FillRect(Rect(0, 0, 1, 1), red, 2); }, true, true, kGrey},
        {"a display running 3D draws in memory", {kGrey, kGrey, kGrey, kGrey},
         [](DisplayTestWorld& w, DDImage&) { w.Display().mUse3D = true; },
         [&](DDImage& i) { i.FillRect(Rect(0, 0, 1, 1), red, 0); }, false, true, 0xFFFF0000},
        {"no surface can be made: the stores stay", {kGrey, kGrey, kGrey, kGrey},
         [](DisplayTestWorld& w, DDImage&) { w.Display().mDirectDraw.reset(); },
         [&](DDImage& i) { i.FillRect(Rect(0, 0, 1, 1), red, 0); }, false, true, kGrey},
        {"a slanted line into the surface", {kGrey, kGrey, kGrey, kGrey}, nothing,
         [&](DDImage& i) { i.DrawLine(0, 0, 1, 1.5, red, 0); }, true, false, 0xF000},
        {"a slanted line in mode 2 keeps the stores", {kGrey, kGrey, kGrey, kGrey}, nothing,
         [&](DDImage& i) { i.DrawLine(0, 0, 1, 1.5, red, 2); }, true, true, kGrey},
        {"a slanted additive anti-aliased line keeps the stores", {kGrey, kGrey, kGrey, kGrey}, nothing,
         [&](DDImage& i) { i.DrawAntiAliasedLine(0, 0, 1, 1.5, red, 1); }, false, true, kGrey},
        {"a slanted line with transparency draws in memory", {kGrey, 0x00000000, kGrey, kGrey}, nothing,
         [&](DDImage& i) { i.DrawLine(0, 0, 1, 1.5, red, 0); }, false, true, 0xFFFE0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        DisplayTestWorld world(kLayout565.mFormat);
        auto image = world.MakeImage(c.mPixels, 2, 2);
        // Cases that keep the stores and end with no surface skip the upload, so no surface exists
        // before the draw; the rest upload first.
        if (!c.mStoresKept || c.mSurfaceAfter) {
            ASSERT_TRUE(image->EnsureSurface()); // the upload before the draw
        }
        // Runs after the upload, so turning on 3D or removing DirectDraw changes only the draw and
        // not the upload.
        c.mPrepare(world, *image);
        c.mDraw(*image);
        EXPECT_EQ(image->mSurface != nullptr, c.mSurfaceAfter);
        EXPECT_EQ(image->mBits != nullptr, c.mStoresKept);
        if (c.mStoresKept)
            EXPECT_EQ(image->mBits[0], c.mPixel00);
        else
            EXPECT_EQ(SurfacePixel(*image, 0, 0), c.mPixel00);
        // Every case, surface or memory, must leave no lock held.
        EXPECT_EQ(image->mLockCount, 0);
    }
}

TEST(DDImageRouting, StraightLinesOntoASurfaceAreFills)
{
    DisplayTestWorld world(kLayout565.mFormat);
    struct Case {
        double mX1, mY1, mX2, mY2;
        bool mAntiAliased;
        Rect mFill;
    };
    // Each endpoint is inclusive and the order does not matter: x from 3 to 9 gives width 7, y
    // from 2 to 9 gives height 8. The anti-aliased cases with fractional, reversed ends must come
    // out as the same rectangles.
    const Case cases[] = {
        {3, 7, 9, 7, false, Rect(3, 7, 7, 1)},
        {9.5, 7, 3.2, 7, true, Rect(3, 7, 7, 1)},
        {5, 9, 5, 2, false, Rect(5, 2, 1, 8)},
        {5, 2, 5, 9, true, Rect(5, 2, 1, 8)},
    };
    for (const Case& c : cases) {
        FillRecordingImage image(&world.Display());
        // Starts with no surface and opaque black memory pixels, so the fill has to make the
        // surface itself.
        image.SetBits(std::vector<std::uint32_t>(16 * 16, 0xFF000000).data(), 16, 16);
        if (c.mAntiAliased)
            image.DrawAntiAliasedLine(c.mX1, c.mY1, c.mX2, c.mY2, Color(255, 255, 255), 0);
        else
            image.DrawLine(c.mX1, c.mY1, c.mX2, c.mY2, Color(255, 255, 255), 0);
        // Exactly one recorded fill shows that a straight line is drawn as a single rectangle, not
        // pixel by pixel.
        ASSERT_EQ(image.mFills.size(), 1u);
        EXPECT_EQ(image.mFills[0], c.mFill);
        // Drawn as an opaque white fill of the surface: 0xFFFF on 565.
        ASSERT_NE(image.mSurface, nullptr);
        EXPECT_EQ(SurfacePixel(image, c.mFill.mX, c.mFill.mY), 0xFFFFu);
        // Drawing into the surface leaves the surface as the only copy of the picture.
        EXPECT_EQ(image.mBits, nullptr);
    }
}

TEST(DDImageRouting, SlantedLinesOntoASurfaceUseTheRoutineOfTheirKindAndMode)
{
    DisplayTestWorld world(kLayout565.mFormat);
    const Color color(255, 64, 0);
    // Reads all 64 raw surface words in row order.
    const auto surfacePixels = [](DDImage& image) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                pixels.push_back(SurfacePixel(image, x, y));
        return pixels;
    };
    struct Case {
        const char* mName;
        bool mAntiAliased;
        int mDrawMode;
        std::function<void(DDImage&)> mRoutine;
    };
    const Case cases[] = {
        {"line", false, 0, [&](DDImage& i) { i.SurfaceDrawLine(0.5, 0, 6, 3.5, color); }},
        {"additive line", false, 1, [&](DDImage& i) { i.SurfaceDrawLineAdditive(0.5, 0, 6, 3.5, color); }},
        {"anti-aliased line", true, 0, [&](DDImage& i) { i.SurfaceDrawAntiAliasedLine(0.5, 0, 6, 3.5, color); }},
    };
    std::vector<std::vector<std::uint32_t>> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto routed = world.MakeFilledImage(0xFF606060, 8, 8);
        // Twin images: routed goes through the general line call with a draw mode, direct calls
        // the surface routine expected for that mode, and their surfaces must match.
        auto direct = world.MakeFilledImage(0xFF606060, 8, 8);
        ASSERT_TRUE(routed->EnsureSurface());
        ASSERT_TRUE(direct->EnsureSurface());
        if (c.mAntiAliased)
            routed->DrawAntiAliasedLine(0.5, 0, 6, 3.5, color, c.mDrawMode);
        else
            routed->DrawLine(0.5, 0, 6, 3.5, color, c.mDrawMode);
        c.mRoutine(*direct);
        EXPECT_EQ(routed->mBits, nullptr) << "drawn into the surface, so the stores go";
        drawn.push_back(surfacePixels(*routed));
        EXPECT_EQ(drawn.back(), surfacePixels(*direct));
    }
    // The three routines draw this line differently, so the comparisons tell them apart.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[0], drawn[2]);
    EXPECT_NE(drawn[1], drawn[2]);
}

TEST(DDImageRouting, ClearRectOnASurfaceOnlyImageReadsBackClearsAndReleases)
{
    DisplayTestWorld world(kLayoutXrgb8888.mFormat);
    auto image = world.MakeFilledImage(0xFF123456, 3, 2);
    ASSERT_TRUE(image->EnsureSurface());
    image->DiscardPixelCopies();

    // Rect(1, 0, 2, 1) covers pixels 1 and 2 of the first row, which must become 0 in memory. The
    // picture is read back before clearing and the surface is given up.
    image->ClearRect(Rect(1, 0, 2, 1));
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mBits, nullptr);
    const std::vector<std::uint32_t> expected = {0xFF123456, 0, 0, 0xFF123456, 0xFF123456, 0xFF123456};
    EXPECT_EQ(std::vector<std::uint32_t>(image->mBits.get(), image->mBits.get() + 6), expected);
}

// ---- Stores ---------------------------------------------------------------------------------

TEST(DDImageStores, CreateKeepsTheTransparencyFlags)
{
    DisplayTestWorld world(kLayout565.mFormat);
    auto image = world.MakeFilledImage(0xFF102030, 2, 2);
    ASSERT_TRUE(image->EnsureSurface());
    ASSERT_FALSE(image->mHasTrans);
    ASSERT_FALSE(image->mHasAlpha);

    // A new size zeroes all 15 pixels and drops the surface, but the image's transparency flags
    // are kept.
    image->Create(5, 3);
    EXPECT_FALSE(image->mHasTrans);
    EXPECT_FALSE(image->mHasAlpha);
    EXPECT_EQ(image->mSurface, nullptr) << "a new size releases the surface";
    EXPECT_EQ(image->mWidth, 5);
    EXPECT_EQ(image->mHeight, 3);
    const std::uint32_t* bits = image->GetBits();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(bits[i], 0u);
    // A negative width is rejected with std::invalid_argument.
    EXPECT_THROW(image->Create(-1, 2), std::invalid_argument);
}

TEST(DDImageStores, PurgeKeepsThePictureInTheSurfaceAndDropsBringItBack)
{
    DisplayTestWorld world(kLayout565.mFormat);
    // Colours that 565 holds exactly.
    const std::vector<std::uint32_t> argb = {0xFFF80000, 0x00000000, 0xFF0000F8, 0xFFF8FCF8};
    auto image = world.MakeImage(argb, 2, 2);
    ASSERT_TRUE(image->EnsureSurface());

    // With a surface already made, purging keeps the surface and drops only the memory pixels.
    image->PurgeBits();
    EXPECT_TRUE(image->mWantPurge);
    EXPECT_EQ(image->mBits, nullptr);
    ASSERT_NE(image->mSurface, nullptr);

    // A display change: the picture is read back (holes included) and the surface goes.
    image->DropNativeData();
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mBits, nullptr);
    // The hole at index 1 comes back as 0x00000000, and the other pixels come back exactly.
    EXPECT_EQ(std::vector<std::uint32_t>(image->mBits.get(), image->mBits.get() + 4), argb);

    // Reinit purges into a new surface again.
    image->Reinit();
    ASSERT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
    // Drops the surface, yet GetBits below still gives back the same four pixels.
    image->DropAllCopies();
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(image->GetBits(), image->GetBits() + 4), argb);
}

TEST(DDImageStores, PurgeUnderThreeDReadsTheSurfaceBackAndLetsItGo)
{
    DisplayTestWorld world(kLayout565.mFormat);
    // Colours that 565 holds exactly, one hole.
    const std::vector<std::uint32_t> argb = {0xFFF80000, 0x00000000, 0xFF0000F8, 0xFFF8FCF8};
    auto image = world.MakeImage(argb, 2, 2);
    ASSERT_TRUE(image->EnsureSurface());
    image->DiscardPixelCopies(); // the surface is the only copy

    // Turned on after the upload, so the purge below is the first call that sees 3D.
    world.Display().mUse3D = true;
    image->PurgeBits();
    EXPECT_TRUE(image->mWantPurge);
    EXPECT_EQ(image->mSurface, nullptr) << "3D mode keeps no surface";
    // The picture went from the surface back into memory (holes included); without textures to
    // hold it, the memory purge keeps the pixels.
    ASSERT_NE(image->mBits, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(image->mBits.get(), image->mBits.get() + 4), argb);
}

TEST(DDImageStores, AdoptedSurfacesAreLeftAlone)
{
    DisplayTestWorld world(kLayout565.mFormat);
    platform::SurfacePtr surface;
    ASSERT_EQ(world.Display().CreateSurface(SizedRequest(4, 4), surface), platform::kResultOk);
    // An adopted surface counts as belonging to the display; none of the three calls may replace
    // it or mark the image for purging.
    DDImage screen(&world.Display());
    screen.SetSurface(surface);
    screen.PurgeBits();
    screen.DropAllCopies();
    screen.DropNativeData();
    EXPECT_EQ(screen.mSurface, surface);
    EXPECT_FALSE(screen.mWantPurge);
}

// Memory writes to an image whose surface the display handed in (the 2D screen image): the surface
// stays the one the display presents, and it holds what was written.
TEST(DDImageStores, MemoryWritesGoIntoAnAdoptedSurfaceAndKeepIt)
{
    struct Case {
        const char* mName;
        const SurfaceLayout* mLayout;
        std::function<void(DDImage&)> mWrite;
        // The six raw surface pixels afterwards (3 x 2; the surface starts as kBefore).
        std::vector<std::uint32_t> mAfter;
    };
    constexpr std::uint32_t kBefore = 0x123456;
    constexpr std::uint32_t kBefore565 = 0x1234;
    // Each channel is either full or zero, except for 0x80 grey, which shows the truncation. On
    // 565 the grey becomes 0x8000 | 0x400 | 0x10 = 0x8410, and the green 0xFC becomes 0x3F at bit
    // 5, giving 0x07E0.
    const std::vector<std::uint32_t> picture = {0xFFF80000, 0xFF00FC00, 0xFF0000F8,
                                                0xFFFFFFFF, 0xFF000000, 0xFF808080};
    // ClearRect(0, 1, 1, 1) on the 16-bit case clears index 3, which is (0, 1). On 32 bits SetBits
    // stores the colour with the alpha byte 0.
    const Case cases[] = {
        {"ClearRect", &kLayoutXrgb8888, [](DDImage& i) { i.ClearRect(Rect(1, 0, 2, 1)); },
         {kBefore, 0, 0, kBefore, kBefore, kBefore}},
        {"ClearRect on 16 bits", &kLayout565, [](DDImage& i) { i.ClearRect(Rect(0, 1, 1, 1)); },
         {kBefore565, kBefore565, kBefore565, 0, kBefore565, kBefore565}},
        {"Clear", &kLayoutXrgb8888, [](DDImage& i) { i.Clear(); }, {0, 0, 0, 0, 0, 0}},
        {"SetBits", &kLayoutXrgb8888, [&](DDImage& i) { i.SetBits(picture.data(), 3, 2); },
         {0xF80000, 0x00FC00, 0x0000F8, 0xFFFFFF, 0, 0x808080}},
        {"SetBits on 16 bits", &kLayout565, [&](DDImage& i) { i.SetBits(picture.data(), 3, 2); },
         {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x8410}},
        {"Create", &kLayoutXrgb8888, [](DDImage& i) { i.Create(3, 2); }, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        DisplayTestWorld world(c.mLayout->mFormat);
        platform::SurfacePtr surface;
        ASSERT_EQ(world.Display().CreateSurface(SizedRequest(3, 2), surface), platform::kResultOk);
        DDImage screen(&world.Display());
        screen.SetSurface(surface);
        // A 565 surface holds 16-bit words, so it starts from a value that fits 16 bits.
        const bool sixteen = c.mLayout->mFormat.mBitCount == 16;
        testing::FillSurface(screen, sixteen ? kBefore565 : kBefore);

        c.mWrite(screen);
        // Every write must keep the adopted surface, not swap in a new one, and must leave it
        // unlocked.
        ASSERT_EQ(screen.mSurface, surface);
        EXPECT_TRUE(screen.mSurfaceAdopted);
        EXPECT_EQ(screen.mLockCount, 0);
        EXPECT_EQ(testing::SurfaceWords(screen), c.mAfter);
    }
}

TEST(DDImageStores, PalettiseAndVideoMemoryReleaseTheSurfaceKeepingThePicture)
{
    DisplayTestWorld world(kLayout565.mFormat);
    // All four colours fit 565 exactly, so the picture must come back unchanged after the surface
    // is released.
    const std::vector<std::uint32_t> argb = {0xFFF80000, 0xFF00FC00, 0xFF0000F8, 0xFFF80000};

    auto palettised = world.MakeImage(argb, 2, 2);
    ASSERT_TRUE(palettised->EnsureSurface());
    ASSERT_TRUE(palettised->Palettize());
    EXPECT_EQ(palettised->mSurface, nullptr);
    EXPECT_NE(palettised->mPalette, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(palettised->GetBits(), palettised->GetBits() + 4), argb);

    auto moved = world.MakeImage(argb, 2, 2);
    ASSERT_TRUE(moved->EnsureSurface());
    // The surface is the only copy, so moving to video memory has to read it back into mBits
    // before it lets the surface go.
    moved->DiscardPixelCopies();
    moved->SetVideoMemory(true);
    EXPECT_EQ(moved->mSurface, nullptr);
    ASSERT_NE(moved->mBits, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(moved->mBits.get(), moved->mBits.get() + 4), argb);
    // The next surface is made with the video-memory flag.
    ASSERT_TRUE(moved->EnsureSurface());
    EXPECT_EQ(moved->mSurface->GetSurfaceDesc().mCaps & platform::kCapsVideoMemory,
              platform::kCapsVideoMemory);
}

TEST(DDImageStores, ANativeCopyIsUploadedNotLost)
{
    DisplayTestWorld world(kLayout565.mFormat);
    auto image = world.MakeFilledImage(0xFF8040F8, 2, 2);
    // With no surface asked for yet, purging moves the picture into mNativeAlpha, and the upload
    // below has to use that copy.
    image->PurgeBits(); // no surface asked for yet: the picture goes into the native copy
    ASSERT_EQ(image->mBits, nullptr);
    ASSERT_NE(image->mNativeAlpha, nullptr);
    ASSERT_TRUE(image->EnsureSurface());
    // 0xFF8040F8 on 565 is 0x8000 | 0x200 | 0x1F = 0x821F.
    EXPECT_EQ(SurfacePixel(*image, 1, 1), ToSurface(0xFF8040F8, kLayout565.mFormat));
}

TEST(DDImageStores, RegistersWithItsDisplayForItsLifetime)
{
    DisplayTestWorld world(kLayout565.mFormat);
    // Kept only to be looked up in the sets after the image is destroyed; it is never
    // dereferenced.
    DDImage* raw = nullptr;
    {
        DDImage image(&world.Display());
        raw = &image;
        EXPECT_EQ(world.Display().mImageSet.count(raw), 1u);
        EXPECT_EQ(world.app.mMemoryImageSet.count(raw), 1u);
    }
    EXPECT_EQ(world.Display().mImageSet.count(raw), 0u);
    EXPECT_EQ(world.app.mMemoryImageSet.count(raw), 0u);
}

TEST(DDImageStores, BlankSharedImagesAreDisplayImages)
{
    ZestAppBase app;
    bool created = false;
    // A name with an empty second argument gives a display image, made on first request.
    SharedImageHandle blank = app.AcquireSharedImage("!work", "", &created);
    EXPECT_TRUE(created);
    ASSERT_NE(app.mDDInterface, nullptr) << "the display is made on first use";
    auto* image = dynamic_cast<DDImage*>(blank.GetImage());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mDisplay, app.mDDInterface);
    EXPECT_EQ(app.mDDInterface->mImageSet.count(image), 1u);

    // The same name in other letter case finds the same image rather than making a new one.
    SharedImageHandle again = app.AcquireSharedImage("!WORK", "", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(again.GetImage(), image);

    // A file path gives a shared image that is not a display image.
    SharedImageHandle file = app.AcquireSharedImage("pictures/work.png", "", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(dynamic_cast<DDImage*>(file.GetImage()), nullptr);
}

} } // namespace
} // namespace Zest
