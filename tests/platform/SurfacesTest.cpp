/*
 * Exercises the surface code: a DirectDraw maker that builds Surface objects from requests, the
 * pitch and zeroed memory they start with, the Lock and Unlock states, and Blt copying, stretching
 * and colour-keyed copying between surfaces. The helpers read and write single pixels straight
 * through Pixels() and GetPitch(), so each expectation checks memory rather than the surface's own
 * accessors. Numbered fills give every pixel a value of its own, and BackgroundFor gives a value
 * none of them takes, so a pixel written where it should not be, or left unwritten, shows up.
 * Refused calls are checked both for their result code and for leaving the destination untouched.
 */
#include "platform/Surfaces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;

// The request names no format, so the surface takes the maker's display format, which is the
// format passed in; throwing ends the test on a refused request instead of handing back null.
SurfacePtr MakeSurface(std::int32_t width, std::int32_t height, const PixelFormat& format)
{
    DirectDraw maker(format);
    SurfaceRequest request;
    request.mWidth = width;
    request.mHeight = height;
    SurfacePtr surface;
    if (maker.CreateSurface(request, surface) != kResultOk || surface == nullptr)
        throw std::runtime_error("test surface not made");
    return surface;
}

// Whole bytes per pixel: 2 for the 16-bit formats, 3 for 24 bits and 4 for 32.
int BytesOf(const Surface& surface)
{
    return surface.GetFormat().mBitCount / 8;
}

// The byte offset is y times pitch plus x times bytes per pixel, worked in ptrdiff_t; a 3-wide 565
// surface has pitch 8, so pixel (1, 2) starts at byte 18. Only the pixel's bytes are copied into a
// zeroed value, so a 2- or 3-byte pixel reads back with its upper bytes 0.
std::uint32_t Pixel(const Surface& surface, int x, int y)
{
    std::uint32_t value = 0;
    std::memcpy(&value,
                surface.Pixels() + std::ptrdiff_t(y) * surface.GetPitch() +
                    std::ptrdiff_t(x) * BytesOf(surface),
                std::size_t(BytesOf(surface)));
    return value;
}

// Writes as many bytes as Pixel reads, at the same offset, so a value that fits the pixel size
// reads back unchanged.
void SetPixel(Surface& surface, int x, int y, std::uint32_t value)
{
    std::memcpy(surface.Pixels() + std::ptrdiff_t(y) * surface.GetPitch() +
                    std::ptrdiff_t(x) * BytesOf(surface),
                &value, std::size_t(BytesOf(surface)));
}

// Every pixel gets a value of its own that fits the pixel size: 1 + x + 16 * y, spread to the
// upper bytes so a copy that drops or shifts bytes shows.
std::uint32_t Numbered(const Surface& surface, int x, int y)
{
    // For pixel (2, 1), n is 19, 0x13, and a 2-byte pixel gets 0x1313; the surfaces numbered here
    // keep n at 53 or less, so the copies of n never run into each other.
    const std::uint32_t n = 1u + std::uint32_t(x) + 16u * std::uint32_t(y);
    switch (BytesOf(surface)) {
    case 2: return n | (n << 8);
    case 3: return n | (n << 8) | (n << 16);
    default: return n | (n << 8) | (n << 16) | (n << 24);
    }
}

void FillNumbered(Surface& surface)
{
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            SetPixel(surface, x, y, Numbered(surface, x, y));
}

void FillValue(Surface& surface, std::uint32_t value)
{
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            SetPixel(surface, x, y, value);
}

// Row by row, left to right, so two surfaces of the same size compare pixel for pixel.
std::vector<std::uint32_t> AllPixels(const Surface& surface)
{
    std::vector<std::uint32_t> out;
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            out.push_back(Pixel(surface, x, y));
    return out;
}

// Its byte 0xA5 is 165, above every n that Numbered gives on these surfaces, so the background
// never equals a copied pixel.
constexpr std::uint32_t kBackground16 = 0xA5A5;

// One format for each pixel size: 2, 3 and 4 bytes.
const PixelFormat kFormats[] = {PixelFormat::Rgb565(), PixelFormat::Rgb888(),
                                PixelFormat::Xrgb8888()};

std::uint32_t BackgroundFor(const Surface& surface)
{
    // The 0xA5 byte repeated across the whole pixel, as wide as the surface's format.
    return BytesOf(surface) == 2 ? kBackground16 : BytesOf(surface) == 3 ? 0xA5A5A5u : 0xA5A5A5A5u;
}

// ---- Creation ----

TEST(SurfaceCreation, PitchIsRowBytesRoundedToFour)
{
    // Pitch is width times bytes per pixel, rounded up to a multiple of four: 5 pixels of Rgb555
    // are 10 bytes and get 12, and 3 pixels of Rgb888 are 9 bytes and get 12.
    struct Case {
        std::int32_t width;
        PixelFormat format;
        std::int32_t pitch;
    };
    const Case cases[] = {
        {1, PixelFormat::Rgb565(), 4},   {2, PixelFormat::Rgb565(), 4},
        {3, PixelFormat::Rgb565(), 8},   {5, PixelFormat::Rgb555(), 12},
        {1, PixelFormat::Rgb888(), 4},   {2, PixelFormat::Rgb888(), 8},
        {3, PixelFormat::Rgb888(), 12},  {5, PixelFormat::Rgb888(), 16},
        {7, PixelFormat::Xrgb8888(), 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", bits " +
                     std::to_string(c.format.mBitCount));
        SurfacePtr surface = MakeSurface(c.width, 3, c.format);
        EXPECT_EQ(surface->GetPitch(), c.pitch);
        const SurfaceDesc desc = surface->GetSurfaceDesc();
        EXPECT_EQ(desc.mPitch, c.pitch);
        EXPECT_EQ(desc.mWidth, c.width);
        EXPECT_EQ(desc.mHeight, 3);
        EXPECT_EQ(desc.mFormat, c.format);
        // Outside a lock, the description carries no pixel pointer; only Lock hands one out.
        EXPECT_EQ(desc.mPixels, nullptr);
        // Every byte of every row, the padding included, starts zeroed.
        const std::vector<std::uint8_t> bytes(surface->Pixels(),
                                              surface->Pixels() + std::size_t(c.pitch) * 3);
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(std::size_t(c.pitch) * 3, 0));
    }
}

TEST(SurfaceCreation, RequestWithoutFormatTakesTheDisplayFormat)
{
    // A request without mHasFormat gets the display format given to the maker; the caps it asks
    // for are carried into the description unchanged.
    DirectDraw maker(PixelFormat::Bgr565());
    SurfaceRequest request;
    request.mWidth = 4;
    request.mHeight = 2;
    request.mCaps = kCapsSystemMemory;
    SurfacePtr surface;
    ASSERT_EQ(maker.CreateSurface(request, surface), kResultOk);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetFormat(), PixelFormat::Bgr565());
    EXPECT_EQ(surface->GetSurfaceDesc().mCaps, kCapsSystemMemory);

    request.mHasFormat = true;
    request.mFormat = PixelFormat::Xrgb8888();
    // Making into the same SurfacePtr replaces the earlier surface; 4 pixels of 4 bytes give a
    // pitch of 16, already a multiple of four.
    ASSERT_EQ(maker.CreateSurface(request, surface), kResultOk);
    EXPECT_EQ(surface->GetFormat(), PixelFormat::Xrgb8888());
    EXPECT_EQ(surface->GetPitch(), 16);
}

TEST(SurfaceCreation, RefusedRequestsGiveTheirResultAndNoSurface)
{
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        PixelFormat format;
        Result expected;
    };
    // Sizes must be positive, 8 and 0 bits are refused, and each mask must fit in the bit count;
    // 65536 × 65536 × 4 bytes is 16 GiB and gives kErrOutOfMemory, as do the largest int sizes.
    const Case cases[] = {
        {"zero width", 0, 4, PixelFormat::Rgb565(), kErrInvalidParams},
        {"negative height", 4, -1, PixelFormat::Rgb565(), kErrInvalidParams},
        {"8 bits", 4, 4, {8, 0xE0, 0x1C, 0x03}, kErrInvalidPixelFormat},
        {"no bits", 4, 4, {}, kErrInvalidPixelFormat},
        {"mask beyond 16 bits", 4, 4, {16, 0xFF0000, 0xFF00, 0xFF}, kErrInvalidPixelFormat},
        {"mask beyond 24 bits", 4, 4, {24, 0xFF000000, 0xFF00, 0xFF}, kErrInvalidPixelFormat},
        {"too large", 65536, 65536, PixelFormat::Xrgb8888(), kErrOutOfMemory},
        {"largest int sizes", 0x7FFFFFFF, 0x7FFFFFFF, PixelFormat::Xrgb8888(), kErrOutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectDraw maker(PixelFormat::Rgb565());
        // Starts non-null, so the check below shows that a refused request clears the pointer.
        SurfacePtr surface = MakeSurface(1, 1, PixelFormat::Rgb565()); // replaced by null
        SurfaceRequest request;
        request.mWidth = c.width;
        request.mHeight = c.height;
        request.mHasFormat = true;
        request.mFormat = c.format;
        EXPECT_EQ(maker.CreateSurface(request, surface), c.expected);
        EXPECT_EQ(surface, nullptr);
        // CheckRequest gives the same answer as CreateSurface without making anything.
        EXPECT_EQ(DirectDraw::CheckRequest(c.width, c.height, c.format), c.expected);
    }
    // A maker for a display format no surface can have refuses requests without a format.
    DirectDraw badDisplay(PixelFormat{8, 0xE0, 0x1C, 0x03});
    SurfaceRequest request;
    request.mWidth = 2;
    request.mHeight = 2;
    SurfacePtr surface;
    // The display format is checked when the request carries none, even though the 2 × 2 size is
    // fine.
    EXPECT_EQ(badDisplay.CreateSurface(request, surface), kErrInvalidPixelFormat);
    EXPECT_EQ(surface, nullptr);
}

TEST(SurfaceCreation, ConstructorRefusesWhatTheMakerRefuses)
{
    // The constructor throws invalid_argument where the maker reports bad parameters or format,
    // and bad_alloc where it reports out of memory.
    EXPECT_THROW(Surface(0, 4, PixelFormat::Rgb565(), 0), std::invalid_argument);
    EXPECT_THROW(Surface(4, 4, PixelFormat{8, 0xE0, 0x1C, 0x03}, 0), std::invalid_argument);
    EXPECT_THROW(Surface(65536, 65536, PixelFormat::Xrgb8888(), 0), std::bad_alloc);
}

// ---- Lock and Unlock ----

// Borrowed pixels: drawing and locking reach the owner's memory at its pitch, until the surface
// takes a copy of its own, which drawing then changes instead.
TEST(SurfaceCreation, BorrowedPixelsAreDrawnUntilTheSurfaceOwnsACopy)
{
    const PixelFormat format = PixelFormat::Rgb565();
    // Borrowing needs memory, a pitch that holds the 3 × 2 = 6 bytes of a row, and a positive
    // width.
    EXPECT_THROW(Surface(3, 2, format, 0, nullptr, 8), std::invalid_argument);
    std::vector<std::uint8_t> memory(16 * 2, 0xEE);
    EXPECT_THROW(Surface(3, 2, format, 0, memory.data(), 4), std::invalid_argument); // row is 6 bytes
    EXPECT_THROW(Surface(0, 2, format, 0, memory.data(), 16), std::invalid_argument);

    // A 16-byte pitch leaves 10 bytes of padding after each 6-byte row; the 0xEE fill shows any
    // write there.
    Surface borrowed(3, 2, format, 0, memory.data(), 16);
    EXPECT_FALSE(borrowed.OwnsPixels());
    SurfaceDesc desc;
    ASSERT_EQ(borrowed.Lock(desc), kResultOk);
    EXPECT_EQ(desc.mPixels, memory.data());
    EXPECT_EQ(desc.mPitch, 16);
    ASSERT_EQ(borrowed.Unlock(), kResultOk);

    Surface source(3, 2, format, 0);
    std::memset(source.Pixels(), 0x11, std::size_t(source.GetPitch()) * 2);
    // Blt writes straight into the borrowed memory, row by row at its pitch.
    ASSERT_EQ(borrowed.Blt(nullptr, &source, nullptr, 0), kResultOk);
    for (std::size_t i = 0; i < memory.size(); ++i)
        EXPECT_EQ(memory[i], (i % 16) < 6 ? 0x11 : 0xEE) << i; // the rows, not the padding

    // OwnPixels copies all 32 bytes, padding included, and keeps pitch 16: afterwards the borrowed
    // memory keeps 0x11 while the copy's second row, at byte 16, takes 0x22.
    borrowed.OwnPixels();
    EXPECT_TRUE(borrowed.OwnsPixels());
    EXPECT_NE(borrowed.Pixels(), memory.data());
    EXPECT_EQ(std::memcmp(borrowed.Pixels(), memory.data(), memory.size()), 0);
    std::memset(source.Pixels(), 0x22, std::size_t(source.GetPitch()) * 2);
    ASSERT_EQ(borrowed.Blt(nullptr, &source, nullptr, 0), kResultOk);
    EXPECT_EQ(memory[0], 0x11);
    EXPECT_EQ(borrowed.Pixels()[16], 0x22);
}

TEST(SurfaceLock, StatesFollowTheCallSequence)
{
    enum Op { kLock, kUnlock };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<Result> results;
        bool lockedAfter;
    };
    // A refused nested Lock adds no level: one Unlock ends the lock, and a second Unlock is
    // refused as not locked.
    const Case cases[] = {
        {"lock", {kLock}, {kResultOk}, true},
        {"lock, unlock", {kLock, kUnlock}, {kResultOk, kResultOk}, false},
        {"nested lock refused", {kLock, kLock}, {kResultOk, kErrSurfaceBusy}, true},
        {"unlock without lock", {kUnlock}, {kErrNotLocked}, false},
        {"second unlock", {kLock, kUnlock, kUnlock}, {kResultOk, kResultOk, kErrNotLocked}, false},
        {"lock again", {kLock, kUnlock, kLock}, {kResultOk, kResultOk, kResultOk}, true},
        {"refused lock keeps the first",
         {kLock, kLock, kUnlock, kUnlock},
         {kResultOk, kErrSurfaceBusy, kResultOk, kErrNotLocked},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr surface = MakeSurface(3, 2, PixelFormat::Rgb565());
        for (std::size_t i = 0; i < c.ops.size(); ++i) {
            // A fresh description on each call, so a refused Lock is seen to leave mPixels null.
            SurfaceDesc desc;
            const Result result = c.ops[i] == kLock ? surface->Lock(desc) : surface->Unlock();
            EXPECT_EQ(result, c.results[i]) << "call " << i;
            if (c.ops[i] == kLock && result != kResultOk) {
                EXPECT_EQ(desc.mPixels, nullptr) << "a refused lock hands out no pixels";
            }
        }
        EXPECT_EQ(surface->IsLocked(), c.lockedAfter);
    }
}

TEST(SurfaceLock, LockHandsOutTheDescriptionAndThePixels)
{
    for (const PixelFormat& format : kFormats) {
        SCOPED_TRACE(format.mBitCount);
        SurfacePtr surface = MakeSurface(5, 3, format);
        SurfaceDesc desc;
        ASSERT_EQ(surface->Lock(desc), kResultOk);
        EXPECT_EQ(desc.mPixels, surface->Pixels());
        EXPECT_EQ(desc.mWidth, 5);
        EXPECT_EQ(desc.mHeight, 3);
        EXPECT_EQ(desc.mPitch, surface->GetPitch());
        EXPECT_EQ(desc.mFormat, format);
        // Writing through the description lands in the surface.
        static_cast<std::uint8_t*>(desc.mPixels)[desc.mPitch * 2] = 0x5A;
        EXPECT_EQ(Pixel(*surface, 0, 2) & 0xFF, 0x5Au);
        EXPECT_EQ(surface->Unlock(), kResultOk);
    }
}

// ---- Blt ----

TEST(SurfaceBlt, CopiesTheRectangleAndNothingElse)
{
    for (const PixelFormat& format : kFormats) {
        SCOPED_TRACE(format.mBitCount);
        SurfacePtr source = MakeSurface(5, 4, format);
        SurfacePtr dest = MakeSurface(6, 5, format);
        FillNumbered(*source);
        FillValue(*dest, BackgroundFor(*dest));
        // Rectangles are left, top, right, bottom with right and bottom exclusive, so from is 3 ×
        // 2; to has the same size and puts source (1, 1) at destination (2, 3).
        const SurfaceRect from{1, 1, 4, 3}; // 3 x 2
        const SurfaceRect to{2, 3, 5, 5};
        ASSERT_EQ(dest->Blt(&to, source.get(), &from, kBltWait), kResultOk);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
                // Inside the target, destination (x, y) holds source (x − 1, y − 2); every other
                // pixel keeps the background.
                const std::uint32_t expected =
                    inside ? Numbered(*source, x - 1, y - 2) : BackgroundFor(*dest);
                EXPECT_EQ(Pixel(*dest, x, y), expected) << "at " << x << "," << y;
            }
    }
}

TEST(SurfaceBlt, NullRectanglesMeanTheWholeSurface)
{
    SurfacePtr source = MakeSurface(3, 2, PixelFormat::Rgb555());
    SurfacePtr dest = MakeSurface(3, 2, PixelFormat::Rgb555());
    FillNumbered(*source);
    // With both rectangles null and equal sizes, every pixel is copied.
    ASSERT_EQ(dest->Blt(nullptr, source.get(), nullptr, 0), kResultOk);
    EXPECT_EQ(AllPixels(*dest), AllPixels(*source));
}

TEST(SurfaceBlt, OverlappingCopyWithinOneSurfaceReadsThePictureAsItWas)
{
    SurfacePtr surface = MakeSurface(5, 1, PixelFormat::Rgb565());
    FillNumbered(*surface);
    const SurfaceRect from{0, 0, 3, 1};
    const SurfaceRect to{1, 0, 4, 1};
    // Copying columns 0–2 onto 1–3 of the same row must read the original values: 0, 0, 1, 2, then
    // the untouched 4. Reading while writing left to right would instead repeat column 0 along the
    // row.
    ASSERT_EQ(surface->Blt(&to, surface.get(), &from, 0), kResultOk);
    const std::vector<std::uint32_t> expected = {
        Numbered(*surface, 0, 0), Numbered(*surface, 0, 0), Numbered(*surface, 1, 0),
        Numbered(*surface, 2, 0), Numbered(*surface, 4, 0)};
    EXPECT_EQ(AllPixels(*surface), expected);

    // Stretched onto itself: each pixel doubled from the original left half.
    SurfacePtr strip = MakeSurface(4, 1, PixelFormat::Rgb565());
    FillNumbered(*strip);
    const SurfaceRect half{0, 0, 2, 1};
    // A null destination means the whole 4-pixel strip, so the 2-pixel half doubles across it.
    ASSERT_EQ(strip->Blt(nullptr, strip.get(), &half, 0), kResultOk);
    const std::vector<std::uint32_t> doubled = {
        Numbered(*strip, 0, 0), Numbered(*strip, 0, 0), Numbered(*strip, 1, 0),
        Numbered(*strip, 1, 0)};
    EXPECT_EQ(AllPixels(*strip), doubled);
}

TEST(SurfaceBlt, StretchTakesTheSourcePixelUnderEachCentre)
{
    struct Case {
        const char* name;
        SurfaceRect from;
        SurfaceRect to;
        std::vector<int> columns; // source column of each destination column
        std::vector<int> rows;
    };
    // Each list matches source offset floor((d + 0.5) × source size / destination size) for
    // destination offset d. Halving 4 to 2 gives 1 and 3, and 2 to 3 gives 0.33, 1 and 1.67, so 0,
    // 1, 1. In the offset case the 2 source columns start at 1, so the five targets take 1, 1, 2,
    // 2, 2.
    const Case cases[] = {
        {"double", {0, 0, 2, 2}, {0, 0, 4, 4}, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {"halve", {0, 0, 4, 4}, {0, 0, 2, 2}, {1, 3}, {1, 3}},
        {"three to two", {0, 0, 3, 3}, {0, 0, 2, 2}, {0, 2}, {0, 2}},
        {"two to three", {0, 0, 2, 2}, {0, 0, 3, 3}, {0, 1, 1}, {0, 1, 1}},
        {"offset, wide only", {1, 2, 3, 3}, {1, 0, 6, 1}, {1, 1, 2, 2, 2}, {2}},
        {"one pixel to many", {2, 1, 3, 2}, {0, 0, 3, 2}, {2, 2, 2}, {1, 1}},
    };
    for (const PixelFormat& format : kFormats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", bits " + std::to_string(format.mBitCount));
            SurfacePtr source = MakeSurface(4, 4, format);
            SurfacePtr dest = MakeSurface(6, 4, format);
            FillNumbered(*source);
            FillValue(*dest, BackgroundFor(*dest));
            ASSERT_EQ(dest->Blt(&c.to, source.get(), &c.from, kBltWait), kResultOk);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) {
                    // Pixels outside the target rectangle must keep the background.
                    const bool inside = x >= c.to.mLeft && x < c.to.mRight && y >= c.to.mTop &&
                                        y < c.to.mBottom;
                    const std::uint32_t expected =
                        inside ? Numbered(*source, c.columns[std::size_t(x - c.to.mLeft)],
                                          c.rows[std::size_t(y - c.to.mTop)])
                               : BackgroundFor(*dest);
                    EXPECT_EQ(Pixel(*dest, x, y), expected) << "at " << x << "," << y;
                }
        }
    }
}

TEST(SurfaceBlt, KeyedCopyLeavesTheKeyPixelsOfTheDestination)
{
    struct Case {
        const char* name;
        PixelFormat format;
        std::uint32_t keyLow;
        std::uint32_t keyHigh;
        SurfaceRect to; // the source is 3 x 2
    };
    // The key range is inclusive at both ends; 0x0101 lies outside every range here, so it is
    // always copied.
    const Case cases[] = {
        {"565 single key", PixelFormat::Rgb565(), 0xF800, 0xF800, {0, 0, 3, 2}},
        {"565 key range", PixelFormat::Rgb565(), 0x0010, 0x0012, {0, 0, 3, 2}},
        {"24 bits", PixelFormat::Rgb888(), 0x123456, 0x123456, {0, 0, 3, 2}},
        {"32 bits whole value", PixelFormat::Xrgb8888(), 0x00ABCDEF, 0x00ABCDEF, {0, 0, 3, 2}},
        {"565 stretched", PixelFormat::Rgb565(), 0xF800, 0xF800, {0, 0, 6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr source = MakeSurface(3, 2, c.format);
        SurfacePtr dest = MakeSurface(6, 4, c.format);
        const std::uint32_t background = BackgroundFor(*dest);
        FillValue(*dest, background);
        // Row 0: key low, visible, key high; row 1: one below the range, key low, one above.
        const std::uint32_t values[2][3] = {{c.keyLow, 0x0101, c.keyHigh},
                                            {c.keyLow - 1, c.keyLow, c.keyHigh + 1}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                SetPixel(*source, x, y, values[y][x]);
        source->SetColorKey(c.keyLow, c.keyHigh);
        ASSERT_EQ(dest->Blt(&c.to, source.get(), nullptr, kBltKeySrc | kBltWait), kResultOk);
        // Whole-number scale on each axis: 1 for the plain cases, and 2 when 3 × 2 is stretched
        // onto 6 × 4, so each source pixel covers a 2 × 2 block.
        const int scaleX = (c.to.mRight - c.to.mLeft) / 3;
        const int scaleY = (c.to.mBottom - c.to.mTop) / 2;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                std::uint32_t expected = background;
                if (x < c.to.mRight && y < c.to.mBottom) {
                    const std::uint32_t value = values[y / scaleY][x / scaleX];
                    // A source value within keyLow to keyHigh leaves the destination's background;
                    // one below or above the range is copied.
                    if (value < c.keyLow || value > c.keyHigh)
                        expected = value;
                }
                EXPECT_EQ(Pixel(*dest, x, y), expected) << "at " << x << "," << y;
            }
        // Without the key flag the key pixels are copied as well.
        ASSERT_EQ(dest->Blt(&c.to, source.get(), nullptr, kBltWait), kResultOk);
        // Source pixel (0, 0) is keyLow, so it now lands in the destination.
        EXPECT_EQ(Pixel(*dest, 0, 0), c.keyLow);
    }
}

TEST(SurfaceBlt, ColourKeyIsSetAndCleared)
{
    SurfacePtr surface = MakeSurface(2, 2, PixelFormat::Rgb565());
    EXPECT_FALSE(surface->HasColorKey());
    surface->SetColorKey(0x10, 0x20);
    EXPECT_TRUE(surface->HasColorKey());
    EXPECT_EQ(surface->GetColorKeyLow(), 0x10u);
    EXPECT_EQ(surface->GetColorKeyHigh(), 0x20u);
    surface->ClearColorKey();
    EXPECT_FALSE(surface->HasColorKey());
    // Clearing the key also zeroes both ends of the range.
    EXPECT_EQ(surface->GetColorKeyLow(), 0u);
    EXPECT_EQ(surface->GetColorKeyHigh(), 0u);
}

TEST(SurfaceBlt, FailuresDrawNothing)
{
    enum Setup { kNone, kLockDest, kLockSource, kOtherFormat, kNoSource, kSourceKeyCleared };
    struct Case {
        const char* name;
        Setup setup;
        SurfaceRect to;
        SurfaceRect from;
        std::uint32_t flags;
        Result expected;
    };
    // The destination is 4 x 4, the source 3 x 3.
    const Case cases[] = {
        {"empty destination", kNone, {1, 1, 1, 3}, {0, 0, 2, 2}, 0, kErrInvalidRect},
        {"inverted destination", kNone, {3, 1, 1, 3}, {0, 0, 2, 2}, 0, kErrInvalidRect},
        {"empty source", kNone, {0, 0, 2, 2}, {1, 2, 3, 2}, 0, kErrInvalidRect},
        {"destination past the right", kNone, {3, 0, 5, 2}, {0, 0, 2, 2}, 0, kErrInvalidRect},
        {"destination left of zero", kNone, {-1, 0, 1, 2}, {0, 0, 2, 2}, 0, kErrInvalidRect},
        {"destination above zero", kNone, {0, -1, 2, 1}, {0, 0, 2, 2}, 0, kErrInvalidRect},
        {"destination past the bottom", kNone, {0, 3, 2, 5}, {0, 0, 2, 2}, 0, kErrInvalidRect},
        {"source past the bottom", kNone, {0, 0, 2, 2}, {0, 2, 2, 4}, 0, kErrInvalidRect},
        {"source past the right", kNone, {0, 0, 2, 2}, {2, 0, 4, 2}, 0, kErrInvalidRect},
        {"source left of zero", kNone, {0, 0, 2, 2}, {-1, 0, 1, 2}, 0, kErrInvalidRect},
        {"destination locked", kLockDest, {0, 0, 2, 2}, {0, 0, 2, 2}, 0, kErrSurfaceBusy},
        {"source locked", kLockSource, {0, 0, 2, 2}, {0, 0, 2, 2}, 0, kErrSurfaceBusy},
        {"formats differ", kOtherFormat, {0, 0, 2, 2}, {0, 0, 2, 2}, 0, kErrInvalidPixelFormat},
        {"no source", kNoSource, {0, 0, 2, 2}, {0, 0, 2, 2}, 0, kErrInvalidParams},
        {"keyed without a key", kSourceKeyCleared, {0, 0, 2, 2}, {0, 0, 2, 2}, kBltKeySrc,
         kErrNoColorKey},
    };
    // Each case sets up one fault. Rectangles must lie within their surface, so a right edge of 5
    // on the 4-wide destination or a bottom edge of 4 on the 3-high source is refused, as are
    // empty or inverted ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfacePtr dest = MakeSurface(4, 4, PixelFormat::Rgb565());
        // Rgb555 has the same 16 bits as Rgb565 but other masks, and Blt still refuses it as a
        // different format.
        SurfacePtr source = MakeSurface(3, 3, c.setup == kOtherFormat ? PixelFormat::Rgb555()
                                                                      : PixelFormat::Rgb565());
        FillValue(*dest, kBackground16);
        FillNumbered(*source);
        SurfaceDesc desc;
        if (c.setup == kLockDest) {
            // The lock is never undone; the surface is dropped at the end of the iteration.
            ASSERT_EQ(dest->Lock(desc), kResultOk);
        }
        if (c.setup == kLockSource) {
            ASSERT_EQ(source->Lock(desc), kResultOk);
        }
        if (c.setup == kSourceKeyCleared) {
            // Setting and then clearing leaves no key, so a keyed Blt reports kErrNoColorKey.
            source->SetColorKey(1, 1);
            source->ClearColorKey();
        }
        Surface* from = c.setup == kNoSource ? nullptr : source.get();
        EXPECT_EQ(dest->Blt(&c.to, from, &c.from, c.flags), c.expected);
        // Whatever the fault, no pixel of the 4 × 4 destination is written.
        EXPECT_EQ(AllPixels(*dest), std::vector<std::uint32_t>(16, kBackground16));
    }
}

} } // namespace
