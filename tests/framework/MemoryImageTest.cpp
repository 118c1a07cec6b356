/*
 * Unit tests for MemoryImage, a 32-bit ARGB picture that can hold its picture in several stores:
 * plain pixels with a guard word after the last one, a palette with byte indices, a premultiplied
 * copy in the display's pixel format, and per-row run-length maps of alpha and of additive colour.
 * The tests set pixels, build stores in different orders, then drop or purge some of them and
 * check that GetBits rebuilds the same pixels from whatever store remains. They also check the
 * transparency flags from analysis, the version counter, refused sizes, copies, and registration
 * with the application. Displays are plain NativeDisplay objects, or an application's own
 * interface when a test needs the one the images find by themselves.
 */
#include "framework/display/MemoryImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace Zest;
using Pixels = std::vector<std::uint32_t>;

// The guard word must sit right after the last pixel.
void ExpectGuard(const MemoryImage& image)
{
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(image.mBits[image.PixelCount()], kMemoryImageGuardWord);
}

// Copies exactly PixelCount words, so the guard word is left out and is checked on its own by
// ExpectGuard.
Pixels BitsOf(const MemoryImage& image)
{
    return Pixels(image.mBits.get(), image.mBits.get() + image.PixelCount());
}

// The run-length maps hold one byte per pixel, so their length is the image's pixel count.
std::vector<std::uint8_t> MapOf(const std::uint8_t* map, const MemoryImage& image)
{
    return std::vector<std::uint8_t>(map, map + image.PixelCount());
}

// A display's depth and channel masks, passed on as they are to SetPixelFormat.
struct DisplayFormat {
    const char* name;
    std::int32_t bitCount;
    std::uint32_t red, green, blue;
};

const DisplayFormat k565{"565", 16, 0xF800, 0x07E0, 0x001F};
const DisplayFormat k555{"555", 16, 0x7C00, 0x03E0, 0x001F};
const DisplayFormat kXrgb{"XRGB8888", 32, 0x00FF0000, 0x0000FF00, 0x000000FF};
// The same layout as kXrgb with red and blue swapped, so red sits in the low byte.
const DisplayFormat kBgr{"XBGR8888", 32, 0x000000FF, 0x0000FF00, 0x00FF0000};

// A display that exists only to report a pixel format, for the methods that take a display as an
// argument.
NativeDisplay MakeDisplay(const DisplayFormat& format)
{
    NativeDisplay display;
    display.SetPixelFormat(format.bitCount, format.red, format.green, format.blue);
    return display;
}

// An application with a display of the given format, as the images see it after start-up.
struct AppWithDisplay {
    explicit AppWithDisplay(const DisplayFormat& format)
    {
        app.CreateMainWindow();
        // The window is created first because the interface is reached through mDDInterface only
        // after CreateMainWindow; the format is then set on that same interface.
        app.mDDInterface->SetPixelFormat(format.bitCount, format.red, format.green, format.blue);
    }
    ZestAppBase app;
};

// ---- Palette ----------------------------------------------------------------------------------

// Pixel arrays of every way of making them start on a page (a line below a page), so that rows of
// pictures as wide as a page lie at one place in their pages.
TEST(MemoryImageBits, ArraysStartOnAPageOrALine)
{
    // How far a pointer lies past the last multiple of unit; zero means it is aligned.
    const auto offset = [](const std::uint32_t* bits, std::uintptr_t unit) {
        return reinterpret_cast<std::uintptr_t>(bits) % unit;
    };
    struct Case {
        int width;
        int height;
        std::uintptr_t unit;
    };
    // Each size is paired with the alignment it is checked against: 1024 and 1023 pixels wide use
    // 4096, and the small pictures only 64.
    for (const Case c : {Case{1024, 768, 4096}, Case{1023, 1, 4096}, Case{31, 1, 64}, Case{5, 3, 64}, Case{1, 1, 64}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        // A small block first, so the allocator's own placement would differ.
        const std::unique_ptr<char[]> before(new char[24]);
        // The three ways a pixel array comes into being are tested in turn: Create, SetBits, and
        // the copy constructor.
        MemoryImage created(nullptr);
        created.Create(c.width, c.height);
        EXPECT_EQ(offset(created.GetBits(), c.unit), 0u);
        const Pixels pixels(std::size_t(c.width) * c.height, 0x80112233u);
        MemoryImage set(nullptr);
        set.SetBits(pixels.data(), c.width, c.height);
        EXPECT_EQ(offset(set.GetBits(), c.unit), 0u);
        // The copy must be aligned as well, hold the same pixels, and end with the guard word at
        // index pixels.size().
        const MemoryImage copy(set);
        EXPECT_EQ(offset(copy.mBits.get(), c.unit), 0u);
        EXPECT_EQ(Pixels(copy.mBits.get(), copy.mBits.get() + pixels.size()), pixels);
        EXPECT_EQ(copy.mBits[pixels.size()], kMemoryImageGuardWord);
    }
}

// The first half lists the distinct values in order and the second half lists them again in
// reverse, so the image has 2 * distinct pixels and every colour appears twice.
TEST(MemoryImagePalette, PalettisesAtMost256DistinctValues)
{
    // Scattered values, so the sorted lookup inserts everywhere, and every colour repeated.
    for (const std::uint32_t distinct : {1u, 2u, 255u, 256u, 257u}) {
        SCOPED_TRACE(distinct);
        Pixels pixels;
        // Multiplying each i by the same large constant gives values that do not come in sorted
        // order.
        for (std::uint32_t i = 0; i < distinct; ++i)
            pixels.push_back(i * 2654435761u);
        for (std::uint32_t i = distinct; i-- > 0;)
            pixels.push_back(i * 2654435761u);

        MemoryImage image(nullptr);
        image.SetBits(pixels.data(), std::int32_t(pixels.size()), 1);
        // Set to the opposite of the expected result, so the check below passes only if Palettize
        // writes the flag itself.
        image.mWantPalette = !(distinct <= 256); // a result must set or clear it
        const std::uint32_t* before = image.mBits.get();

        const bool fits = distinct <= 256;
        // With 256 values or fewer the pixel array is freed, so mBits is null; with 257 the array
        // and its address stay as they were.
        EXPECT_EQ(image.Palettize(), fits);
        EXPECT_EQ(image.mWantPalette, fits);
        if (fits) {
            EXPECT_EQ(image.mBits, nullptr);
            ASSERT_NE(image.mPalette, nullptr);
            ASSERT_NE(image.mPaletteIndices, nullptr);
            for (std::uint32_t i = 0; i < distinct; ++i) {
                // For distinct = 3 the pixels are a, b, c, c, b, a; the palette starts a, b, c and
                // the indices are 0, 1, 2, 2, 1, 0, so index i appears at positions i and 5 - i.
                EXPECT_EQ(image.mPalette[i], pixels[i]); // first-occurrence order
                EXPECT_EQ(image.mPaletteIndices[i], i);
                EXPECT_EQ(image.mPaletteIndices[2 * distinct - 1 - i], i);
            }
        } else {
            EXPECT_EQ(image.mBits.get(), before);
            EXPECT_EQ(BitsOf(image), pixels);
            EXPECT_EQ(image.mPalette, nullptr);
            EXPECT_EQ(image.mPaletteIndices, nullptr);
        }
        // In both outcomes GetBits gives back the original pixels followed by the guard word.
        ASSERT_NE(image.GetBits(), nullptr);
        EXPECT_EQ(BitsOf(image), pixels);
        ExpectGuard(image);
    }
}

TEST(MemoryImagePalette, ColoursDifferingInAlphaAreDistinctEntries)
{
    // Equal colours with different alpha are different entries, in first-occurrence order; the
    // values arrive out of order, so repeats are found only if each was inserted in its place.
    const Pixels pixels = {0x00112233, 0xFF112233, 0x80112233, 0x7FFFFFFF, 0x80000000,
                           0xFF112233, 0x80000000, 0x00112233, 0x7FFFFFFF, 0x80112233};
    const std::uint8_t indices[] = {0, 1, 2, 3, 4, 1, 4, 0, 3, 2};
    std::uint8_t builtIndices[10] = {};
    std::uint32_t palette[256] = {};
    // Five pixels by two rows gives ten indices; the result is true because five entries fit in
    // the table.
    ASSERT_TRUE(BuildPalette(pixels.data(), 5, 2, builtIndices, palette));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(builtIndices[i], indices[i]) << i;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(palette[i], pixels[std::size_t(i)]) << i;
}

// GetBits rebuilds the pixels from the palette and then frees the palette, the indices and the
// native copy, so no stale store is left behind.
TEST(MemoryImagePalette, GetBitsRestoresAndDropsPaletteStores)
{
    const Pixels pixels = {0xFF0000FF, 0x80FF0000, 0x00000000, 0xFF0000FF, 0x80FF0000, 0x01020304};
    NativeDisplay display = MakeDisplay(kXrgb);
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), 3, 2);
    ASSERT_TRUE(image.Palettize());
    // Built from the palette, so this native copy has one word per palette entry, not one per
    // pixel.
    ASSERT_NE(image.GetNativeBits(&display), nullptr); // a native copy of the 256 entries

    ASSERT_NE(image.GetBits(), nullptr);
    EXPECT_EQ(BitsOf(image), pixels);
    ExpectGuard(image);
    EXPECT_EQ(image.mPalette, nullptr);
    EXPECT_EQ(image.mPaletteIndices, nullptr);
    EXPECT_EQ(image.mNativeAlpha, nullptr);
}

// The palette has 256 entries but only two are used; if analysis read the zeroed unused entries it
// would report transparency.
TEST(MemoryImagePalette, AnalysisOfPaletteSeesOnlyThePicturesColours)
{
    // Two opaque colours: the unused entries must not read as transparent.
    const Pixels pixels = {0xFF102030, 0xFF405060};
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), 2, 1, false);
    // SetBits was called with false, so no analysis has run yet; BitsChanged below marks the flags
    // as out of date and AnalyseBits then reads the palette.
    ASSERT_TRUE(image.Palettize());
    image.BitsChanged(); // forces a new analysis, now over the palette
    image.AnalyseBits();
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
}

// ---- Run-length maps --------------------------------------------------------------------------

std::vector<std::uint8_t> DescendingRun(int length)
{
    // Counts down from length and caps each value at 255, as the alpha map does: for 300 this
    // gives 255 forty-six times, then 254 down to 1.
    std::vector<std::uint8_t> run;
    for (int remaining = length; remaining > 0; --remaining)
        run.push_back(std::uint8_t(remaining > 255 ? 255 : remaining));
    return run;
}

// Each byte holds how many pixels, this one included, remain in its run within its row, where a
// run is pixels of one alpha class: 0, 255, or anything between. In "classes", alphas 0, 0, 255,
// 255, 128 give 2, 1, 2, 1, 1.
TEST(MemoryImageRunLength, AlphaMapCountsRemainingPixelsPerRow)
{
    std::vector<std::uint8_t> long300 = DescendingRun(300);
    const struct {
        const char* name;
        std::int32_t width, height;
        std::vector<std::uint32_t> alphas;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"classes", 5, 1, {0, 0, 255, 255, 128}, {2, 1, 2, 1, 1}},
        {"partial alphas are one class", 4, 1, {1, 128, 254, 0}, {3, 2, 1, 1}},
        {"one pixel wide", 1, 4, {255, 255, 255, 255}, {1, 1, 1, 1}},
        {"rows end runs", 3, 2, {255, 255, 255, 255, 255, 255}, {3, 2, 1, 3, 2, 1}},
        {"run of 300", 300, 1, std::vector<std::uint32_t>(300, 255), long300},
    };
    // Each case keeps the colour bits fixed and changes only the alpha byte, so runs can split
    // only on alpha.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels pixels;
        for (std::uint32_t alpha : c.alphas)
            pixels.push_back(alpha << 24 | 0x00336699);
        MemoryImage image(nullptr);
        image.SetBits(pixels.data(), c.width, c.height);
        // Built from the pixels the first time it is asked for.
        const std::uint8_t* map = image.GetRunLengthAlpha();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(MapOf(map, image), c.expected);
        EXPECT_EQ(image.GetRunLengthAlpha(), map); // kept until the pixels change
    }
    // Checks the expected values themselves, so a wrong DescendingRun cannot make the map test
    // pass.
    ASSERT_EQ(long300.size(), 300u);
    EXPECT_EQ(long300[0], 255);
    EXPECT_EQ(long300[1], 255);
    EXPECT_EQ(long300[297], 3);
    EXPECT_EQ(long300[298], 2);
    EXPECT_EQ(long300[299], 1);
}

// The expected map is 2, 1, 1, 1, 2, 1: two transparent pixels, then one opaque, one partial, and
// two opaque.
TEST(MemoryImageRunLength, AlphaMapIsTheSameFromEveryStore)
{
    const Pixels pixels = {0x00FFFFFF, 0x00000000, 0xFF000000, 0x80FFFFFF, 0xFF123456, 0xFF654321};
    const std::vector<std::uint8_t> expected = {2, 1, 1, 1, 2, 1};
    NativeDisplay display = MakeDisplay(k565);
    // kNativeOnly keeps only the 565 copy, so the alpha map must be read from the alpha byte that
    // the native copy keeps.
    enum Store { kBits, kPalette, kNativeOnly };
    for (Store store : {kBits, kPalette, kNativeOnly}) {
        SCOPED_TRACE(int(store));
        MemoryImage image(nullptr);
        image.SetBits(pixels.data(), 6, 1);
        if (store == kPalette) {
            ASSERT_TRUE(image.Palettize());
        }
        if (store == kNativeOnly) {
            ASSERT_NE(image.GetNativeBits(&display), nullptr);
            // Removes the pixels directly, so the native copy is the only store left.
            image.mBits.reset();
        }
        // Neither the palette nor the native copy brings mBits back, which the check below this
        // call confirms.
        const std::uint8_t* map = image.GetRunLengthAlpha();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(MapOf(map, image), expected);
        // Built from what was there, without rebuilding the pixels.
        EXPECT_EQ(image.mBits == nullptr, store != kBits);
    }
}

// Runs split between pixels that are black on the display and pixels that are not. In 565 the
// first three pixels are black, since 0x01 loses its low bits, so the map is 3, 2, 1 and then 2, 1
// for white and grey. In XRGB8888 only the first two are black, giving 2, 1 and then 3, 2, 1.
TEST(MemoryImageRunLength, AdditiveMapFollowsTheDisplayColour)
{
    // 0xFF010101 is black once reduced to 565 but not in 8 bits per channel; alpha 0 premultiplies
    // any colour to black.
    const Pixels pixels = {0xFF000000, 0x00FFFFFF, 0xFF010101, 0xFFFFFFFF, 0xFF808080};
    const struct {
        DisplayFormat format;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {k565, {3, 2, 1, 2, 1}},
        {kXrgb, {2, 1, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.name);
        NativeDisplay display = MakeDisplay(c.format);
        for (bool palettised : {false, true}) {
            MemoryImage image(nullptr);
            image.SetBits(pixels.data(), 5, 1);
            if (palettised) {
                ASSERT_TRUE(image.Palettize());
            }
            // Needs a display to know what black looks like once reduced, and gives the same map
            // whether it works from pixels or from the palette.
            const std::uint8_t* map = image.GetRunLengthAdditive(&display);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(MapOf(map, image), c.expected) << "palettised " << palettised;
        }
    }
}

TEST(MemoryImageRunLength, AdditiveMapRunsEndAtEachRow)
{
    constexpr std::uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
    const Pixels pixels = {W, W, W, W, K, K, W, W, W, K, K, K};
    // Rows of four: WWWW gives 4, 3, 2, 1; KKWW gives 2, 1, 2, 1; WKKK gives 1, 3, 2, 1, so no run
    // continues into the next row.
    const std::vector<std::uint8_t> expected = {4, 3, 2, 1, 2, 1, 2, 1, 1, 3, 2, 1};
    NativeDisplay display = MakeDisplay(kXrgb);
    for (bool palettised : {false, true}) {
        MemoryImage image(nullptr);
        image.SetBits(pixels.data(), 4, 3);
        if (palettised) {
            ASSERT_TRUE(image.Palettize());
        }
        const std::uint8_t* map = image.GetRunLengthAdditive(&display);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(MapOf(map, image), expected) << "palettised " << palettised;
    }
}

// ---- Native copy ------------------------------------------------------------------------------

TEST(MemoryImageNative, ConvertsToEachDisplayFormatAndBack)
{
    // Pixels: opaque white, alpha 0 with a colour, alpha 128, an opaque colour.
    const Pixels pixels = {0xFFFFFFFF, 0x00ABCDEF, 0x80FF8040, 0xFF123456};
    // Traced from the table for the pixel with alpha 0x80 and channels FF, 80, 40: XRGB8888 stores
    // 80, 40, 20; 565 keeps the top bits of these, so red 0x80 becomes 0x10 and the word is
    // 0x8204. Going back, 0x80 * 256 / 129 gives 0xFE.
    const struct {
        DisplayFormat format;
        Pixels native; // premultiplied, reduced to the format's top bits, alpha byte kept
        Pixels back;   // divided by alpha + 1, each channel's missing low bits 0
    } cases[] = {
        {k565, {0xFF00FFFF, 0x00000000, 0x80008204, 0xFF0011AA},
         {0xFFF8FCF8, 0x00000000, 0x80F87C38, 0xFF103450}},
        {k555, {0xFF007FFF, 0x00000000, 0x80004104, 0xFF0008CA},
         {0xFFF8F8F8, 0x00000000, 0x80F87838, 0xFF103050}},
        {kXrgb, {0xFFFFFFFF, 0x00000000, 0x80804020, 0xFF123456},
         {0xFFFFFFFF, 0x00000000, 0x80FE7F3F, 0xFF123456}},
        {kBgr, {0xFFFFFFFF, 0x00000000, 0x80204080, 0xFF563412},
         {0xFFFFFFFF, 0x00000000, 0x80FE7F3F, 0xFF123456}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.name);
        NativeDisplay display = MakeDisplay(c.format);
        MemoryImage image(nullptr);
        image.SetBits(pixels.data(), 2, 2);
        // Built on the first call; the second call must return the same pointer.
        const std::uint32_t* native = image.GetNativeBits(&display);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(Pixels(native, native + 4), c.native);
        EXPECT_EQ(image.GetNativeBits(&display), native); // built once

        // With the pixels gone, GetBits must work back from the native words, which is why the
        // expected values lose low bits in 565 and 555.
        image.mBits.reset(); // the native copy alone holds the picture
        ASSERT_NE(image.GetBits(), nullptr);
        EXPECT_EQ(BitsOf(image), c.back);
        ExpectGuard(image);
        // Rebuilding the pixels does not free the native copy.
        EXPECT_EQ(image.mNativeAlpha.get(), native); // the native copy stays
    }
}

// A row of two colours, one of them twice, kept as a palette.
void SetPalettisedRow(MemoryImage& image)
{
    // Three pixels with two colours, so Palettize succeeds and frees the pixel array.
    const Pixels pixels = {0xFFFFFFFF, 0x80FF8040, 0xFFFFFFFF};
    image.SetBits(pixels.data(), 3, 1);
    ASSERT_TRUE(image.Palettize());
}

// Values as in the 565 table above: index 0 is white and index 1 is the alpha-0x80 colour.
TEST(MemoryImageNative, PaletteGivesA256EntryCopy)
{
    NativeDisplay display = MakeDisplay(k565);
    MemoryImage image(nullptr);
    SetPalettisedRow(image);
    const std::uint32_t* native = image.GetNativeBits(&display);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native[0], 0xFF00FFFFu);
    EXPECT_EQ(native[1], 0x80008204u);
    EXPECT_EQ(native[255], 0xFF00FFFFu); // unused entries repeat the first colour
    EXPECT_EQ(image.mBits, nullptr);     // made from the palette, not the pixels
}

// mNativeSerial is 0 while no native copy exists; each copy that is built gets its own non-zero
// number.
TEST(MemoryImageNative, EveryCopyMadeHasANumberOfItsOwn)
{
    NativeDisplay display = MakeDisplay(kXrgb);
    MemoryImage image(nullptr);
    SetPalettisedRow(image);
    ASSERT_NE(image.mPalette, nullptr);
    // No native copy exists yet, so the serial is still 0.
    EXPECT_EQ(image.mNativeSerial, 0u);
    ASSERT_NE(image.GetNativeBits(&display), nullptr);
    const std::uint64_t first = image.mNativeSerial;
    EXPECT_NE(first, 0u);
    ASSERT_NE(image.GetNativeBits(&display), nullptr);
    EXPECT_EQ(image.mNativeSerial, first); // the same copy

    // Made again, most likely in the same place: a new number, so no cache takes the old words.
    image.DropNativeData();
    // After DropNativeData the copy is built again, and the new copy must have a new serial.
    ASSERT_NE(image.GetNativeBits(&display), nullptr);
    const std::uint64_t second = image.mNativeSerial;
    EXPECT_NE(second, first);
    EXPECT_NE(second, 0u);

    // The copy constructor duplicates the native copy and gives it a serial that differs from the
    // source's.
    const MemoryImage copy(image);
    ASSERT_NE(copy.mNativeAlpha, nullptr);
    EXPECT_NE(copy.mNativeSerial, second);
    EXPECT_NE(copy.mNativeSerial, 0u);
}

// Without a display no native copy or additive map can be built; both return null and the pixels
// stay.
TEST(MemoryImageNative, NoDisplayGivesNoCopy)
{
    const Pixels pixels = {0xFF102030};
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), 1, 1);
    // A null display gives null, not an exception.
    EXPECT_EQ(image.GetNativeBits(nullptr), nullptr);
    EXPECT_EQ(image.GetRunLengthAdditive(nullptr), nullptr);
    EXPECT_EQ(BitsOf(image), pixels);
}

// A copy of an image that holds only the native copy must not rebuild pixels in the source.
TEST(MemoryImageNative, CopyOfNativeOnlyImageLeavesTheSourceSo)
{
    AppWithDisplay world(k565);
    const Pixels pixels = {0xFFFFFFFF, 0x80FF8040, 0x00000000, 0xFF123456};
    MemoryImage source;
    source.SetBits(pixels.data(), 2, 2);
    // With a 565 display known through the application, PurgeBits frees the pixels and keeps the
    // picture in the native copy.
    source.PurgeBits();
    ASSERT_EQ(source.mBits, nullptr);
    ASSERT_NE(source.mNativeAlpha, nullptr);
    const std::uint32_t* native = source.mNativeAlpha.get();
    const Pixels nativeValues(native, native + 4);

    // The source keeps the same pointer and the same words: the rebuild happens only in the copy.
    MemoryImage copy(source);
    EXPECT_EQ(source.mBits, nullptr);
    EXPECT_EQ(source.mNativeAlpha.get(), native);
    EXPECT_EQ(Pixels(native, native + 4), nativeValues);

    ASSERT_NE(copy.mBits, nullptr);
    // Values from the 565 round trip, the same as the native conversion table gives for these
    // pixels.
    EXPECT_EQ(BitsOf(copy), (Pixels{0xFFF8FCF8, 0x80F87C38, 0x00000000, 0xFF103450}));
    ExpectGuard(copy);
    ASSERT_NE(copy.mNativeAlpha, nullptr);
    EXPECT_NE(copy.mNativeAlpha.get(), native);
    EXPECT_EQ(Pixels(copy.mNativeAlpha.get(), copy.mNativeAlpha.get() + 4), nativeValues);
    // The copy inherits the wish to purge from the source.
    EXPECT_TRUE(copy.mWantPurge);
}

// The source holds a palette, a native copy and both run-length maps, and none of them are pixels.
TEST(MemoryImageNative, CopyDuplicatesEveryStore)
{
    const Pixels pixels = {0xFF000000, 0x80FFFFFF, 0x00FFFFFF, 0xFF000000};
    NativeDisplay display = MakeDisplay(kXrgb);
    MemoryImage source(nullptr);
    source.mFilePath = "images/a.png";
    source.SetBits(pixels.data(), 4, 1);
    ASSERT_TRUE(source.Palettize());
    source.GetNativeBits(&display);
    source.GetRunLengthAlpha();
    source.GetRunLengthAdditive(&display);

    // The file path, the palette flag, both maps and the native words are all carried over, in the
    // copy's own arrays.
    MemoryImage copy(source);
    EXPECT_EQ(copy.mFilePath, "images/a.png");
    // The source had no pixel array, so neither does the copy.
    EXPECT_EQ(copy.mBits, nullptr);
    ASSERT_NE(copy.mPalette, nullptr);
    EXPECT_NE(copy.mPalette.get(), source.mPalette.get());
    EXPECT_TRUE(copy.mWantPalette);
    EXPECT_EQ(MapOf(copy.mRLAlpha.get(), copy), MapOf(source.mRLAlpha.get(), source));
    EXPECT_EQ(MapOf(copy.mRLAdditive.get(), copy), MapOf(source.mRLAdditive.get(), source));
    EXPECT_EQ(copy.mNativeAlpha[1], source.mNativeAlpha[1]);
    // GetBits on the copy rebuilds the pixels and drops the copy's palette, while the source's
    // palette is left in place.
    ASSERT_NE(copy.GetBits(), nullptr);
    EXPECT_EQ(BitsOf(copy), pixels);
    ExpectGuard(copy);
    EXPECT_NE(source.mPalette, nullptr); // the source is untouched by the copy's change
}

// ---- Flags ------------------------------------------------------------------------------------

TEST(MemoryImageFlags, AnalysisClassesEveryAlpha)
{
    // Transparency means an alpha of 0; partial alpha means anything from 1 to 254. The last case
    // has both.
    const struct {
        Pixels pixels;
        bool hasTrans, hasAlpha;
    } cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0xFF000000, 0x00FFFFFF}, true, false},
        {{0xFF000000, 0x01FFFFFF}, false, true},
        {{0xFEFFFFFF, 0x00000000}, true, true},
    };
    for (const auto& c : cases) {
        MemoryImage image(nullptr);
        // With false, SetBits only marks the flags as out of date; AnalyseBits sets them and
        // clears mNeedsAnalysis.
        image.SetBits(c.pixels.data(), 2, 1, false);
        EXPECT_TRUE(image.mNeedsAnalysis);
        image.AnalyseBits();
        EXPECT_FALSE(image.mNeedsAnalysis);
        EXPECT_EQ(image.mHasTrans, c.hasTrans) << std::hex << c.pixels[1];
        EXPECT_EQ(image.mHasAlpha, c.hasAlpha) << std::hex << c.pixels[1];
    }
}

// The analysis goes through the pixels in blocks: a pixel of either kind is found wherever it
// stands, in the first or a later block, across a block's end or in the short last block.
TEST(MemoryImageFlags, AnalysisFindsASinglePixelAnywhere)
{
    // 700 = 256 + 256 + 188, and the positions below are the first and last pixel of each block.
    constexpr int kWidth = 700; // two whole blocks of 256 and a short one
    for (const int at : {0, 255, 256, 511, 512, 699}) {
        // 0x00 alpha counts only as transparent, and 0x7F and 0xFE count only as partial alpha.
        for (const std::uint32_t odd : {0x00123456u, 0x7F123456u, 0xFE123456u}) {
            Pixels pixels(kWidth, 0xFF808080u);
            pixels[std::size_t(at)] = odd;
            MemoryImage image(nullptr);
            image.SetBits(pixels.data(), kWidth, 1, true);
            // Passing true to SetBits analyses the pixels at once, so the flags are ready without
            // calling AnalyseBits.
            EXPECT_EQ(image.mHasTrans, odd < 0x01000000u) << at << " " << std::hex << odd;
            EXPECT_EQ(image.mHasAlpha, odd >= 0x01000000u) << at << " " << std::hex << odd;
        }
    }
    // Both kinds, far apart.
    Pixels pixels(kWidth, 0xFF808080u);
    pixels[3] = 0x00000000u;
    pixels[698] = 0x80FFFFFFu;
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), kWidth, 1, true);
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
}

// The pixels hold one transparent and one partial pixel, so analysis alone would set both flags;
// SetImageMode must win.
TEST(MemoryImageFlags, ForcedModeSurvivesAnalysis)
{
    const Pixels pixels = {0x00000000, 0x80FFFFFF};
    for (const bool trans : {false, true}) {
        for (const bool alpha : {false, true}) {
            MemoryImage image(nullptr);
            // Sets mForced, which makes the later analysis leave the flags alone.
            image.SetImageMode(trans, alpha);
            EXPECT_TRUE(image.mForced);
            image.SetBits(pixels.data(), 2, 1, true);
            image.BitsChanged();
            image.AnalyseBits();
            EXPECT_EQ(image.mHasTrans, trans);
            EXPECT_EQ(image.mHasAlpha, alpha);
            // The format code is 0x888 only when neither flag is set; either flag gives 0x8888.
            EXPECT_EQ(image.GetPixelFormatCode(), (!trans && !alpha) ? 0x888 : 0x8888);
        }
    }
}

// Create sets both flags to true and bumps the version. An unforced image then analysed gives
// transparent with no partial alpha; a forced one keeps both flags true as Create left them.
TEST(MemoryImageFlags, CreateSetsBothFlags)
{
    const struct {
        bool forced;
        bool transAfterAnalysis, alphaAfterAnalysis;
    } cases[] = {
        {false, true, false}, // no pixels and no palette: transparent, no partial alpha
        {true, true, true},   // forced: as Create left them
    };
    for (const auto& c : cases) {
        MemoryImage image(nullptr);
        if (c.forced)
            image.SetImageMode(false, false);
        const std::int32_t version = image.mBitsVersion;
        // Create is called after SetImageMode, so the forced flags are overwritten by Create
        // itself.
        image.Create(3, 2);
        EXPECT_TRUE(image.mHasTrans);
        EXPECT_TRUE(image.mHasAlpha);
        EXPECT_EQ(image.mBitsVersion, version + 1);
        // mBits is still null after Create, so analysis runs with no pixels.
        image.AnalyseBits();
        EXPECT_EQ(image.mHasTrans, c.transAfterAnalysis) << c.forced;
        EXPECT_EQ(image.mHasAlpha, c.alphaAfterAnalysis) << c.forced;
    }
}

// ---- Creating, setting, clearing --------------------------------------------------------------

TEST(MemoryImagePixels, CreateGivesZeroedPixelsOfTheNewSize)
{
    // Create must discard the palette too, or GetBits would rebuild 15 pixels from only four
    // indices.
    const Pixels pixels = {0xFF112233, 0xFF445566, 0xFF112233, 0xFF112233};
    for (const bool palettised : {false, true}) {
        SCOPED_TRACE(palettised);
        MemoryImage image(nullptr);
        image.SetBits(pixels.data(), 2, 2);
        if (palettised) {
            ASSERT_TRUE(image.Palettize());
        }
        // Create allocates nothing yet; GetBits then gives 15 zero words followed by the guard
        // word.
        image.Create(5, 3);
        EXPECT_EQ(image.mBits, nullptr);
        EXPECT_EQ(image.mPalette, nullptr); // old-size indices must not be read
        EXPECT_EQ(image.mPaletteIndices, nullptr);
        ASSERT_NE(image.GetBits(), nullptr);
        EXPECT_EQ(image.PixelCount(), 15u);
        EXPECT_EQ(BitsOf(image), Pixels(15, 0));
        ExpectGuard(image);
    }
}

// SetBits copies the caller's pixels, frees every store derived from the old ones, and bumps
// mBitsVersion once per real change.
TEST(MemoryImagePixels, SetBitsCopiesAndDropsDerivedStores)
{
    const Pixels first = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    const Pixels second = {0x80000005, 0x00000006, 0xFF000007, 0xFF000008, 0xFF000009, 0xFF00000A};
    NativeDisplay display = MakeDisplay(k565);
    MemoryImage image(nullptr);
    image.SetBits(first.data(), 2, 2);
    EXPECT_EQ(BitsOf(image), first);
    ExpectGuard(image);
    ASSERT_TRUE(image.Palettize());
    image.GetNativeBits(&display);
    image.GetRunLengthAlpha();

    const std::int32_t version = image.mBitsVersion;
    // The second pixel set holds alpha 0x00 and alpha 0x80, which is why both flags are set after
    // the analysis this call requests.
    image.SetBits(second.data(), 3, 2, true);
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(image.mHeight, 2);
    EXPECT_EQ(BitsOf(image), second);
    ExpectGuard(image);
    EXPECT_EQ(image.mPalette, nullptr);
    EXPECT_EQ(image.mPaletteIndices, nullptr);
    EXPECT_EQ(image.mNativeAlpha, nullptr);
    EXPECT_EQ(image.mRLAlpha, nullptr);
    EXPECT_EQ(image.mBitsVersion, version + 1);
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);

    // Its own pixels: nothing happens, not even a change.
    image.SetBits(image.mBits.get(), 3, 2);
    // Passing the image's own array at the same size does nothing, so the version does not change.
    EXPECT_EQ(image.mBitsVersion, version + 1);
    // Pixels from inside its own array, at another size.
    image.SetBits(image.mBits.get() + 2, 2, 2);
    // Starting two words into the old 3 by 2 array, the four values read are 7, 8, 9 and A, so the
    // copy must read from the old array before freeing it.
    EXPECT_EQ(BitsOf(image), (Pixels{0xFF000007, 0xFF000008, 0xFF000009, 0xFF00000A}));
    ExpectGuard(image);
}

// Negative widths or heights throw std::invalid_argument, and the message names mFilePath so the
// broken file can be found.
TEST(MemoryImagePixels, BadSizesAreRefusedNamingTheImage)
{
    MemoryImage image(nullptr);
    image.mFilePath = "images/broken.png";
    const std::uint32_t pixel = 0;
    for (const auto& [width, height] : {std::pair{-1, 1}, std::pair{1, -1}}) {
        // A try block instead of EXPECT_THROW, because the message text must be checked as well.
        try {
            image.Create(width, height);
            ADD_FAILURE() << "Create accepted a negative size";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("images/broken.png"), std::string::npos);
        }
        EXPECT_THROW(image.SetBits(&pixel, width, height), std::invalid_argument);
    }
    const Pixels pixels = {1, 2};
    image.SetBits(pixels.data(), 2, 1);
    // A null source is refused, and the pixels set before it stay as they were.
    EXPECT_THROW(image.SetBits(nullptr, 2, 1), std::invalid_argument);
    EXPECT_EQ(BitsOf(image), pixels);
}

// Clear works on a palettised image: the palette goes and the pixels become all zero.
TEST(MemoryImagePixels, ClearMakesEveryPixelTransparentBlack)
{
    const Pixels pixels = {0xFF112233, 0x80445566, 0x01000000};
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), 3, 1);
    ASSERT_TRUE(image.Palettize());
    const std::int32_t version = image.mBitsVersion;
    // Counts as a change: the version is bumped and the flags need a new analysis.
    image.Clear();
    EXPECT_EQ(BitsOf(image), Pixels(3, 0));
    ExpectGuard(image);
    EXPECT_EQ(image.mPalette, nullptr);
    EXPECT_EQ(image.mBitsVersion, version + 1);
    EXPECT_TRUE(image.mNeedsAnalysis);

    // On an image with no pixels, Clear still leaves a guard word at index 0.
    MemoryImage empty(nullptr);
    empty.Clear();
    EXPECT_EQ(empty.PixelCount(), 0u);
    ExpectGuard(empty);
}

// ---- Purging, dropping, registration ----------------------------------------------------------

TEST(MemoryImageStores, PurgeKeepsThePictureInTheNativeCopy)
{
    // Purging needs an application whose display format is known; here it is XRGB8888.
    AppWithDisplay world(kXrgb);
    const Pixels pixels = {0xFF123456, 0xFF654321, 0x00000000};
    for (const bool palettised : {false, true}) {
        SCOPED_TRACE(palettised);
        MemoryImage image;
        image.SetBits(pixels.data(), 3, 1);
        if (palettised) {
            ASSERT_TRUE(image.Palettize());
        }
        // Frees the pixels once the native copy holds the picture; a palette, if present, is kept.
        image.PurgeBits();
        EXPECT_TRUE(image.mWantPurge);
        EXPECT_EQ(image.mBits, nullptr);
        ASSERT_NE(image.mNativeAlpha, nullptr);
        EXPECT_EQ(image.mPalette != nullptr, palettised);

        // A mode change: the display-format copies go, the pixels come back, and Reinit purges
        // (and palettises) again.
        image.DropNativeData();
        // After DropNativeData the native copy is gone, so the picture must be back in the pixels
        // or the palette.
        EXPECT_EQ(image.mNativeAlpha, nullptr);
        EXPECT_TRUE(image.mBits != nullptr || image.mPalette != nullptr);
        // Reinit purges again as mWantPurge asks, and in the palettised case palettises again as
        // well.
        image.Reinit();
        EXPECT_EQ(image.mBits, nullptr);
        EXPECT_NE(image.mNativeAlpha, nullptr);
        EXPECT_EQ(image.mPalette != nullptr, palettised);
        ASSERT_NE(image.GetBits(), nullptr);
        EXPECT_EQ(BitsOf(image), pixels);
        ExpectGuard(image);
    }
}

// With no way to build a native copy, PurgeBits only records the wish and keeps the pixels.
TEST(MemoryImageStores, PurgeWithoutAKnownDisplayFormatKeepsThePixels)
{
    const Pixels pixels = {0xFF123456};
    {
        MemoryImage image(nullptr); // no application at all
        image.SetBits(pixels.data(), 1, 1);
        image.PurgeBits();
        EXPECT_TRUE(image.mWantPurge);
        EXPECT_EQ(BitsOf(image), pixels);
    }
    ZestAppBase app;
    // First an application with no window, then one whose window has a display of no known pixel
    // format.
    for (const bool withDisplay : {false, true}) { // no display, then one of unknown format
        if (withDisplay)
            app.CreateMainWindow();
        MemoryImage image;
        image.SetBits(pixels.data(), 1, 1);
        image.PurgeBits();
        // In both cases the pixels must still be there.
        ASSERT_NE(image.mBits, nullptr) << withDisplay;
        EXPECT_EQ(BitsOf(image), pixels);
    }
}

// Pixels chosen to round-trip exactly through 565, so the rebuilt pixels can be compared for
// equality.
TEST(MemoryImageStores, DropSoftwareCopiesRebuildsPixelsFirst)
{
    AppWithDisplay world(k565);
    const Pixels pixels = {0xFFF8FCF8, 0x00000000};
    MemoryImage image;
    image.SetBits(pixels.data(), 2, 1);
    image.GetRunLengthAlpha();
    image.PurgeBits();
    ASSERT_EQ(image.mBits, nullptr);
    // Frees the native copy and both maps, but rebuilds the pixels from the native copy first so
    // the picture is not lost.
    image.DropAllCopies();
    EXPECT_EQ(image.mNativeAlpha, nullptr);
    EXPECT_EQ(image.mRLAlpha, nullptr);
    EXPECT_EQ(image.mRLAdditive, nullptr);
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(BitsOf(image), pixels); // exact: these values survive 565
    ExpectGuard(image);

    // Builds each store again from the pixels, using the display of the application's window.
    image.GetRunLengthAlpha();
    image.GetNativeBits(world.app.mDDInterface);
    image.GetRunLengthAdditive(world.app.mDDInterface);
    // Drops only the stores that depend on the display: the native copy and the additive map.
    image.DropNativeData();
    EXPECT_EQ(image.mNativeAlpha, nullptr);
    EXPECT_EQ(image.mRLAdditive, nullptr);
    EXPECT_NE(image.mRLAlpha, nullptr); // does not depend on the display
}

// Images made with the default constructor, and copies of them, join the application's set, and
// leave it when destroyed.
TEST(MemoryImageStores, ImagesRegisterWithTheApplication)
{
    auto app = std::make_unique<ZestAppBase>();
    auto first = std::make_unique<MemoryImage>();
    EXPECT_EQ(first->mApp, app.get());
    auto copy = std::make_unique<MemoryImage>(*first);
    EXPECT_EQ(copy->mApp, app.get());
    // The copy registers itself alongside the original.
    EXPECT_EQ(app->mMemoryImageSet, (std::set<MemoryImage*>{first.get(), copy.get()}));
    copy.reset();
    EXPECT_EQ(app->mMemoryImageSet, (std::set<MemoryImage*>{first.get()}));

    // An image constructed with nullptr stays out of the set.
    MemoryImage unregistered(nullptr);
    EXPECT_EQ(app->mMemoryImageSet.size(), 1u);

    // An image that outlives the application no longer reaches it.
    app.reset();
    // Destroying the application clears gImageApp.
    EXPECT_EQ(gImageApp, nullptr);
    // Must not touch the destroyed application; the image is then freed normally.
    first->DropDeviceData();
    first.reset();
}

} } // namespace
