/*
 * Unit tests for DDInterface on its own, without a window to present to: its defaults, how it
 * reads a pixel format from the primary surface into masks, shifts, widths, saturation tables and
 * the global gRGBPixelOrder, how it makes and clears surfaces, how it names error codes and
 * records failures, how images register with it, and what Cleanup and destruction free. Most tests
 * build a DisplayTestWorld for one pixel format and reach the display through it. ReplacePrimary
 * installs primaries of formats the display would refuse. TrackedImage and Populate hand the
 * display owned images whose destruction the tests can observe.
 */
#include "framework/display/DDInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/Image.h"
#include "platform/Surfaces.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace Zest;
using Zest::testing::DisplayTestWorld;
using Zest::testing::SizedRequest;
using Zest::testing::SurfaceLayout;
using platform::PixelFormat;

// Swaps the display's primary for one of another format, as a new initialisation would.
void ReplacePrimary(DDInterface& display, const PixelFormat& format)
{
    // The size is of no interest here; only the format and the primary caps of this surface matter
    // to the tests that call this.
    platform::SurfaceRequest request = SizedRequest(8, 8);
    request.mHasFormat = true;
    request.mFormat = format;
    request.mCaps = platform::kCapsPrimarySurface;
    // The surface is made by a fresh DirectDraw of the wanted format, not by
    // display.CreateSurface, which rejects a 24-bit primary as soon as it is made; this is how the
    // tests install formats the display refuses.
    ASSERT_EQ(platform::DirectDraw(format).CreateSurface(request, display.mPrimary),
              platform::kResultOk);
}

// A display image that says when it is destroyed.
class TrackedImage : public DDImage {
public:
    // The flag is reset here, so one bool can be reused for several images; the bool must outlive
    // the image because only a reference is kept.
    TrackedImage(DDInterface* display, bool& destroyed) : DDImage(display), mDestroyed(destroyed)
    {
        mDestroyed = false;
    }
    // Flips the caller's flag, which is how the cleanup tests see which images the display
    // deleted.
    ~TrackedImage() override { mDestroyed = true; }

private:
    bool& mDestroyed;
};

// ---- Construction ----

TEST(DDInterfaceLife, ConstructionDefaults)
{
    ZestAppBase app;
    DDInterface display(&app);
    EXPECT_EQ(display.mOwnerApp, &app);
    EXPECT_EQ(display.mBitCount, 0);
    EXPECT_EQ(display.mRMask | display.mGMask | display.mBMask, 0u);
    // The buffer, desktop and display aspects all start at 1:1.
    for (const Ratio& ratio : {display.mBufferAspect, display.mDesktopAspect, display.mDisplayAspect})
        EXPECT_EQ(ratio, Ratio(1, 1));
    EXPECT_EQ(display.mCursorAreaWidth, 64);
    EXPECT_EQ(display.mCursorAreaHeight, 64);
    EXPECT_EQ(display.mRefreshHz, 60u);
    // 16 ms is 1000 / 60 with the fraction dropped.
    EXPECT_EQ(display.mFrameMillis, 16u);
    EXPECT_EQ(display.mBeamSyncFailures, 0);
    EXPECT_FALSE(display.mReady || display.mUse3D || display.mAspectAdjusted ||
                 display.mScreenInVideoMemory || display.mCursorShown || display.mPresenting);
    EXPECT_EQ(display.mDirectDraw, nullptr);
    EXPECT_EQ(display.mPrimary, nullptr);
    EXPECT_EQ(display.GetScreenImage(), nullptr);
    EXPECT_EQ(display.mCursorImage, nullptr);
    EXPECT_TRUE(display.mImageSet.empty());
    EXPECT_TRUE(display.mLastError.empty());
    // The saturation tables stay empty until a pixel format has been read.
    for (const auto& table : display.ChannelSaturationTables)
        EXPECT_TRUE(table.empty());
}

// ---- Pixel format ----

struct FormatCase {
    SurfaceLayout layout;
    std::int32_t shifts[3];
    std::int32_t widths[3];
    // Each size is 2^(width + 1) - 1: a 5-bit channel gives 63, a 6-bit channel 127 and an 8-bit
    // channel 511.
    std::size_t tableSizes[3];
    // True when red lies in the high bits; only the BGR 565 layout has blue there and expects
    // false.
    bool rgbOrder;
};

// Entry 0, the 565 layout, is also used as the format read earlier in the tests that check that a
// failed read keeps the old format.
const FormatCase kFormatCases[] = {
    {Zest::testing::kLayout565, {11, 5, 0}, {5, 6, 5}, {63, 127, 63}, true},
    {Zest::testing::kLayout555, {10, 5, 0}, {5, 5, 5}, {63, 63, 63}, true},
    {Zest::testing::kLayoutXrgb8888, {16, 8, 0}, {8, 8, 8}, {511, 511, 511}, true},
    {Zest::testing::kLayoutBgr565, {0, 5, 11}, {5, 6, 5}, {63, 127, 63}, false},
};

void ExpectFormat(const DDInterface& display, const FormatCase& c)
{
    EXPECT_EQ(display.mBitCount, c.layout.mFormat.mBitCount);
    EXPECT_EQ(display.mRMask, c.layout.mFormat.mRMask);
    EXPECT_EQ(display.mGMask, c.layout.mFormat.mGMask);
    EXPECT_EQ(display.mBMask, c.layout.mFormat.mBMask);
    const std::int32_t shifts[3] = {display.mRShift, display.mGShift, display.mBShift};
    const std::int32_t widths[3] = {display.mRWidth, display.mGWidth, display.mBWidth};
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        EXPECT_EQ(shifts[channel], c.shifts[channel]);
        EXPECT_EQ(widths[channel], c.widths[channel]);
        const std::vector<std::int32_t>& table = display.ChannelSaturationTables[channel];
        ASSERT_EQ(table.size(), c.tableSizes[channel]);
        // Half the size, rounded down, is the channel's maximum: 63 / 2 = 31 for a 5-bit channel,
        // 511 / 2 = 255 for an 8-bit one.
        const std::int32_t full = std::int32_t(c.tableSizes[channel] / 2);
        // The table maps a sum of two channel values to the value clamped at the maximum: for 5
        // bits, entries 0..30 are themselves and entries 31..62 are all 31.
        for (std::int32_t i = 0; i < std::int32_t(table.size()); ++i)
            ASSERT_EQ(table[std::size_t(i)], i < full ? i : full) << "entry " << i;
    }
    // gRGBPixelOrder is a global, so it holds whatever the last read or surface creation left in
    // it.
    EXPECT_EQ(gRGBPixelOrder, c.rgbOrder);
}

TEST(DDInterfacePixelFormat, ReadFromThePrimaryPerLayout)
{
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.layout.mName);
        // The global is set to the wrong value first, so passing proves the read wrote it rather
        // than left it.
        gRGBPixelOrder = !c.rgbOrder;
        DisplayTestWorld world(c.layout.mFormat);
        // A return of 0 means the format was read.
        EXPECT_EQ(world.Display().ReadPixelFormat(), 0);
        ExpectFormat(world.Display(), c);
    }
}

TEST(DDInterfacePixelFormat, SecondReadRebuildsForTheNewFormat)
{
    DisplayTestWorld world(PixelFormat::Rgb565());
    DDInterface& display = world.Display();
    ExpectFormat(display, kFormatCases[0]);
    // The order goes from 565 to 8888, then BGR 565, then 555, so every step changes a width, a
    // shift or the order, and a table or flag left over from the step before would be caught.
    for (const FormatCase& c : {kFormatCases[2], kFormatCases[3], kFormatCases[1]}) {
        SCOPED_TRACE(c.layout.mName);
        ReplacePrimary(display, c.layout.mFormat);
        ASSERT_EQ(display.ReadPixelFormat(), 0);
        ExpectFormat(display, c);
    }
}

TEST(DDInterfacePixelFormat, UnservedPrimaryGivesSixAndKeepsTheFormat)
{
    struct Case {
        const char* name;
        bool primary;
        PixelFormat format;
    };
    // A 24-bit primary, a 32-bit primary with 10-bit channels and a missing primary are all
    // formats the display cannot serve.
    const Case cases[] = {
        {"24 bits", true, PixelFormat::Rgb888()},
        {"10-bit channels", true, {32, 0x3FF00000, 0x000FFC00, 0x000003FF}},
        {"no primary", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayTestWorld world(PixelFormat::Rgb565());
        DDInterface& display = world.Display();
        if (c.primary)
            ReplacePrimary(display, c.format);
        else
            display.mPrimary.reset();
        // Each of them gives 6 instead of 0.
        EXPECT_EQ(display.ReadPixelFormat(), 6);
        ExpectFormat(display, kFormatCases[0]); // the 565 read before stays
    }
}

// ---- Surfaces ----

TEST(DDInterfaceSurfaces, CreateSurfaceTakesTheDisplayFormatAndRefreshesThePixelOrder)
{
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.layout.mName);
        DisplayTestWorld world(c.layout.mFormat);
        // Set after the world is built, because building it already reads the format;
        // CreateSurface must then write the flag again.
        gRGBPixelOrder = !c.rgbOrder;
        platform::SurfacePtr surface;
        ASSERT_EQ(world.Display().CreateSurface(SizedRequest(5, 3), surface), platform::kResultOk);
        ASSERT_NE(surface, nullptr);
        // The request carries no format, yet the surface takes the display's.
        EXPECT_EQ(surface->GetFormat(), c.layout.mFormat);
        EXPECT_EQ(surface->GetWidth(), 5);
        EXPECT_EQ(gRGBPixelOrder, c.rgbOrder);
    }
}

TEST(DDInterfaceSurfaces, FailedCreationsLeaveNoSurface)
{
    enum Setup { kNone, k24BitPrimary, kNoPrimary, kNoMaker, kBadSize };
    struct Case {
        const char* name;
        Setup setup;
        platform::Result expected;
    };
    const Case cases[] = {
        {"under a 24-bit primary", k24BitPrimary, platform::kErrInvalidPixelFormat},
        {"without a primary", kNoPrimary, platform::kErrInvalidObject},
        {"without a surface maker", kNoMaker, platform::kErrInvalidObject},
        {"zero size", kBadSize, platform::kErrInvalidParams},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 24-bit case builds its world on an RGB888 primary; every other case uses 565.
        DisplayTestWorld world(c.setup == k24BitPrimary ? PixelFormat::Rgb888()
                                                        : PixelFormat::Rgb565());
        DDInterface& display = world.Display();
        if (c.setup == k24BitPrimary) {
            // The read fails with 6, and the CreateSurface call below fails on the same format.
            EXPECT_EQ(display.ReadPixelFormat(), 6);
        }
        if (c.setup == kNoPrimary)
            display.mPrimary.reset();
        if (c.setup == kNoMaker)
            display.mDirectDraw.reset();
        // A surface is put in first so that the test sees CreateSurface clear the pointer on
        // failure, not just leave it untouched.
        platform::SurfacePtr surface = std::make_shared<platform::Surface>(
            1, 1, PixelFormat::Rgb565(), 0); // must be replaced by null
        const platform::SurfaceRequest request =
            c.setup == kBadSize ? SizedRequest(0, 4) : SizedRequest(4, 4);
        EXPECT_EQ(display.CreateSurface(request, surface), c.expected);
        EXPECT_EQ(surface, nullptr);
        if (c.setup == k24BitPrimary) {
            // ReportError returns true for a failing result and records "operation: name" in
            // mLastError.
            EXPECT_TRUE(display.ReportError(c.expected, "CreateSurface"));
            EXPECT_EQ(display.mLastError, "CreateSurface: DDERR_INVALIDPIXELFORMAT");
        }
    }
}

TEST(DDInterfaceSurfaces, PrimaryIsTestedRightAfterItsOwnCreation)
{
    for (const PixelFormat& format : {PixelFormat::Rgb565(), PixelFormat::Rgb888()}) {
        SCOPED_TRACE(format.mBitCount);
        ZestAppBase app;
        app.CreateMainWindow();
        DDInterface& display = *app.mDDInterface;
        // The maker is installed by hand and the primary made through the display's own
        // CreateSurface, so the format test runs as part of that creation and no ReadPixelFormat
        // call comes first.
        display.mDirectDraw = std::make_unique<platform::DirectDraw>(format);
        platform::SurfaceRequest request = SizedRequest(16, 16);
        request.mCaps = platform::kCapsPrimarySurface;
        const platform::Result result = display.CreateSurface(request, display.mPrimary);
        if (format.mBitCount == 16) {
            EXPECT_EQ(result, platform::kResultOk);
            ASSERT_NE(display.mPrimary, nullptr);
            EXPECT_EQ(display.mPrimary->GetSurfaceDesc().mCaps, platform::kCapsPrimarySurface);
        } else {
            // The 24-bit primary is refused and the display keeps no primary.
            EXPECT_EQ(result, platform::kErrInvalidPixelFormat);
            EXPECT_EQ(display.mPrimary, nullptr);
        }
    }
}

TEST(DDInterfaceSurfaces, ClearSurfaceZeroesThePixelsOfEachRow)
{
    for (const PixelFormat& format : {PixelFormat::Rgb565(), PixelFormat::Xrgb8888()}) {
        SCOPED_TRACE(format.mBitCount);
        DisplayTestWorld world(format);
        platform::SurfacePtr surface;
        ASSERT_EQ(world.Display().CreateSurface(SizedRequest(3, 4), surface), platform::kResultOk);
        const std::int32_t pitch = surface->GetPitch();
        // Only the pixels of each row are cleared: 3 pixels are 6 bytes at 16 bits and 12 bytes at
        // 32 bits; any padding up to the pitch keeps 0xEE.
        const std::size_t rowBytes = std::size_t(format.mBitCount / 8) * 3;
        // The whole block, padding included, is filled so that any cleared byte shows.
        std::memset(surface->Pixels(), 0xEE, std::size_t(pitch) * 4);

        world.Display().ClearSurface(surface.get());
        // ClearSurface takes and releases its own lock.
        EXPECT_FALSE(surface->IsLocked());
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t i = 0; i < pitch; ++i)
                EXPECT_EQ(surface->Pixels()[y * pitch + i], std::size_t(i) < rowBytes ? 0 : 0xEE)
                    << "row " << y << ", byte " << i;

        // A surface that cannot be locked is left as it is.
        std::memset(surface->Pixels(), 0xEE, std::size_t(pitch) * 4);
        platform::SurfaceDesc desc;
        // The test holds the lock itself, so the lock inside ClearSurface fails.
        ASSERT_EQ(surface->Lock(desc), platform::kResultOk);
        world.Display().ClearSurface(surface.get());
        // The first byte is still 0xEE, so a failed lock means nothing is written.
        EXPECT_EQ(surface->Pixels()[0], 0xEE);
        // ClearSurface does not release a lock it did not take.
        EXPECT_TRUE(surface->IsLocked());
        // A null surface is accepted.
        world.Display().ClearSurface(nullptr);
    }
}

// ---- Error names and reports ----

TEST(DDInterfaceErrors, NamesOfKnownCodes)
{
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
        {0x887602BCu, "D3DERR_BADMAJORVERSION"},
        {0x887602BDu, "D3DERR_BADMINORVERSION"},
        {0x88760307u, "D3DERR_NOCURRENTVIEWPORT"},    // 775, last of the first block
        {0x88760800u, "D3DERR_INVALIDVERTEXFORMAT"},  // 2048
        {0x88760836u, "D3DERR_NOTINBEGINSTATEBLOCK"}, // 2102
        {0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY"},
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x88760219u, "DDERR_VERTICALBLANKINPROGRESS"},
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80004002u, "DSERR_NOINTERFACE"},
        {0x80004005u, "DSERR_GENERIC"},
        {0x80040110u, "DSERR_NOAGGREGATION"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x8878000Au, "DSERR_ALLOCATED"},
        {0x88780032u, "DSERR_INVALIDCALL"},
        {0x887800AAu, "DSERR_UNINITIALIZED"},
        // What the surface layer returns.
        {std::uint32_t(platform::kErrInvalidObject), "DDERR_INVALIDOBJECT"},
        {std::uint32_t(platform::kErrInvalidRect), "DDERR_INVALIDRECT"},
        {std::uint32_t(platform::kErrNoColorKey), "DDERR_NOCOLORKEY"},
        {std::uint32_t(platform::kErrSurfaceBusy), "DDERR_SURFACEBUSY"},
        {std::uint32_t(platform::kErrNotLocked), "DDERR_NOTLOCKED"},
        {std::uint32_t(platform::kErrUnsupported), "DDERR_UNSUPPORTED"},
        {std::uint32_t(platform::kErrOutOfMemory), "E_OUTOFMEMORY"},
        {std::uint32_t(platform::kErrInvalidParams), "DDERR_INVALIDPARAMS"},
        // Codes without a name: lower-case hexadecimal, no prefix, no leading zeros.
        {0x88760001u, "88760001"},
        {0x8876ABCDu, "8876abcd"},
        {0x00012345u, "12345"},
        {0x00000000u, "0"},
        {0xFFFFFFFFu, "ffffffff"},
        {0x7FFFFFFFu, "7fffffff"},
    };
    // The codes go in as signed 32-bit values; 0xFFFFFFFF is -1 as an int32 yet comes back as
    // "ffffffff", so the hexadecimal text shows the bits, not a signed number.
    for (const Case& c : cases)
        EXPECT_EQ(GetDirectXErrorName(static_cast<std::int32_t>(c.code)), c.name)
            << std::hex << c.code;
}

TEST(DDInterfaceErrors, ReportErrorKeepsOperationAndName)
{
    struct Case {
        platform::Result result;
        const char* operation;
        bool failed;
        std::string lastError; // after the call; "old" when unchanged
    };
    // 0 and 1 do not count as failures and leave "old" in place; a null operation leaves an empty
    // name before the colon.
    const Case cases[] = {
        {platform::kErrInvalidPixelFormat, "CreateSurface Windowed Primary", true,
         "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"},
        {static_cast<platform::Result>(0x887602BCu), "op", true, "op: D3DERR_BADMAJORVERSION"},
        {static_cast<platform::Result>(0x8876FFFFu), "Redraw Windowed", true,
         "Redraw Windowed: 8876ffff"},
        {platform::kResultOk, "op", false, "old"},
        {1, "op", false, "old"},
        {platform::kErrSurfaceBusy, nullptr, true, ": DDERR_SURFACEBUSY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastError);
        ZestAppBase app;
        DDInterface display(&app);
        display.mLastError = "old";
        EXPECT_EQ(display.ReportError(c.result, c.operation), c.failed);
        EXPECT_EQ(display.mLastError, c.lastError);
    }
}

// ---- Images and cursor ----

TEST(DDInterfaceImages, ImagesRegisterForTheirLifetime)
{
    DisplayTestWorld world(PixelFormat::Rgb565());
    DDInterface& display = world.Display();
    // Counts whatever images the world had already registered, so the checks below look only at
    // the change.
    const std::size_t before = display.mImageSet.size();
    // A DDImage registers itself with the display on construction.
    auto first = std::make_unique<DDImage>(&display);
    auto second = std::make_unique<DDImage>(&display);
    EXPECT_EQ(display.mImageSet.size(), before + 2);
    EXPECT_EQ(display.mImageSet.count(first.get()), 1u);
    EXPECT_EQ(display.mImageSet.count(second.get()), 1u);
    DDImage* firstAddress = first.get();
    // Destroying an image removes it from the set and leaves the other one registered.
    first.reset();
    EXPECT_EQ(display.mImageSet.count(firstAddress), 0u);
    EXPECT_EQ(display.mImageSet.count(second.get()), 1u);

    // Direct calls: adding twice keeps one entry, removing an absent image changes nothing.
    display.AddImage(second.get());
    // Adding an image already in the set leaves one entry for it.
    EXPECT_EQ(display.mImageSet.size(), before + 1);
    display.RemoveImage(firstAddress);
    EXPECT_EQ(display.mImageSet.size(), before + 1);
    display.RemoveImage(second.get());
    EXPECT_EQ(display.mImageSet.size(), before);
    // Re-added so the set again matches the live images when second is destroyed at the end of the
    // test.
    display.AddImage(second.get()); // back in before it is destroyed
}

TEST(DDInterfaceImages, ChangeCursorImageSaysWhetherItChanged)
{
    ZestAppBase app;
    DDInterface display(&app);
    Image arrow;
    Image hand;
    struct Step {
        Image* image;
        bool changed;
    };
    // Passing the current image again, null after null included, returns false; any other change
    // returns true and is stored.
    const Step steps[] = {{nullptr, false}, {&arrow, true}, {&arrow, false},
                          {&hand, true},    {nullptr, true}, {nullptr, false}};
    for (const Step& step : steps) {
        EXPECT_EQ(display.ChangeCursorImage(step.image), step.changed);
        EXPECT_EQ(display.mCursorImage, step.image);
    }
}

// ---- Cleanup and destruction ----

struct OwnedImages {
    // One flag for each TrackedImage that Populate makes, set true when the display deletes it.
    bool screen = false;
    bool oldArea = false;
    bool newArea = false;
};

// Gives the display everything initialisation makes.
void Populate(DDInterface& display, OwnedImages& destroyed)
{
    // The lambda returns void so that ASSERT_EQ can be used inside it.
    auto make = [&display](platform::SurfacePtr& surface) {
        ASSERT_EQ(display.CreateSurface(SizedRequest(64, 64), surface), platform::kResultOk);
    };
    make(display.mBackBuffer);
    make(display.mDrawSurface);
    make(display.mOldCursorArea);
    make(display.mNewCursorArea);
    // These images are made with new and handed to the display; the cleanup tests expect the
    // display to delete them.
    display.mScreenImage = new TrackedImage(&display, destroyed.screen);
    display.mScreenImage->SetSurface(display.mDrawSurface);
    display.mOldCursorAreaImage = new TrackedImage(&display, destroyed.oldArea);
    display.mOldCursorAreaImage->SetSurface(display.mOldCursorArea);
    display.mNewCursorAreaImage = new TrackedImage(&display, destroyed.newArea);
    display.mNewCursorAreaImage->SetSurface(display.mNewCursorArea);
    // Marked ready, as a finished initialisation would leave it.
    display.mReady = true;
}

TEST(DDInterfaceLife, CleanupReleasesEverythingInitialisationMade)
{
    DisplayTestWorld world(PixelFormat::Xrgb8888());
    DDInterface& display = world.Display();
    OwnedImages destroyed;
    Populate(display, destroyed);
    bool otherDestroyed = false;
    auto other = std::make_unique<TrackedImage>(&display, otherDestroyed);

    // Weak pointers taken before Cleanup tell whether the surfaces were really freed; any holder
    // left after Cleanup, such as an undeleted image still bound to its surface, would keep one
    // alive.
    std::weak_ptr<platform::Surface> surfaces[] = {display.mPrimary, display.mBackBuffer,
                                                   display.mDrawSurface, display.mOldCursorArea,
                                                   display.mNewCursorArea};
    display.Cleanup();

    EXPECT_FALSE(display.mReady);
    EXPECT_TRUE(destroyed.screen);
    EXPECT_TRUE(destroyed.oldArea);
    EXPECT_TRUE(destroyed.newArea);
    // The image made outside Populate belongs to the test, so Cleanup must not delete it.
    EXPECT_FALSE(otherDestroyed);
    EXPECT_EQ(display.mScreenImage, nullptr);
    EXPECT_EQ(display.mOldCursorAreaImage, nullptr);
    EXPECT_EQ(display.mNewCursorAreaImage, nullptr);
    EXPECT_EQ(display.mOldCursorArea, nullptr);
    EXPECT_EQ(display.mNewCursorArea, nullptr);
    EXPECT_EQ(display.mDrawSurface, nullptr);
    EXPECT_EQ(display.mBackBuffer, nullptr);
    EXPECT_EQ(display.mPrimary, nullptr);
    EXPECT_EQ(display.mDirectDraw, nullptr);
    for (const auto& surface : surfaces)
        EXPECT_TRUE(surface.expired()) << "a surface outlived the cleanup";
    // The deleted images left the set; the image the display does not own is still there.
    EXPECT_EQ(display.mImageSet.size(), 1u);
    EXPECT_EQ(display.mImageSet.count(other.get()), 1u);
    // The pixel format stays for the next initialisation.
    EXPECT_EQ(display.mBitCount, 32);

    display.Cleanup(); // twice is harmless
    EXPECT_EQ(display.mPrimary, nullptr);
}

TEST(DDInterfaceLife, DestructionDeletesTheOwnedImagesOnly)
{
    OwnedImages destroyed;
    bool otherDestroyed = false;
    std::unique_ptr<TrackedImage> other;
    {
        // A null owner app is accepted here.
        auto display = std::make_unique<DDInterface>(nullptr);
        display->mDirectDraw = std::make_unique<platform::DirectDraw>(PixelFormat::Rgb565());
        ASSERT_EQ(display->CreateSurface(SizedRequest(64, 64), display->mPrimary), platform::kResultOk);
        // The 565 format is read from the primary before Populate makes surfaces in it.
        ASSERT_EQ(display->ReadPixelFormat(), 0);
        Populate(*display, destroyed);
        other = std::make_unique<TrackedImage>(display.get(), otherDestroyed);
        other->mDisplay = nullptr; // it must not call back into the display once that is gone
        // Destroying the display inside the scope must delete the three images Populate gave it.
        display.reset();
    }
    EXPECT_TRUE(destroyed.screen);
    EXPECT_TRUE(destroyed.oldArea);
    EXPECT_TRUE(destroyed.newArea);
    // The test's own image survives the display and is destroyed at the end of the test.
    EXPECT_FALSE(otherDestroyed);
}

} } // namespace
