// The device half of the 3D back-end on a recording device: which devices qualify, images becoming
// textures (refilled or rebuilt), memory per format, failed calls recorded under
// "Test3D\RuntimeError", the purge of "nobits" images surviving a device reset, and textures freed
// from another thread waiting for the main one.
#include "framework/display/D3DInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/SettingsStore.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "support/RecordingRenderDevice.h"
#include "support/TempFolders.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

using Kind = test_support::RecordingRenderDevice::Kind;
using platform::TextureFormat;

constexpr const char* kKey = "Tests\\D3D";
constexpr std::int32_t kBufferWidth = 640;
constexpr std::int32_t kBufferHeight = 480;

// An application in 3D with a display holding a recording device and its drawing target, and a
// back-end made on it (not yet initialised). The images live in the fixture, so the back-end is
// cleaned up while they still exist.
class D3DDevice : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // A display test of another suite may have left its failed call behind.
        gD3DDevice = D3DDeviceState{};
        app.mRegistryKey = kKey;
        app.mDDInterface = new DDInterface(&app);
        display().mUse3D = true;
        display().mBufferWidth = kBufferWidth;
        display().mBufferHeight = kBufferHeight;
        device = std::make_unique<test_support::RecordingRenderDevice>();
        AttachDevice();
        d3d = std::make_unique<D3DInterface>();
    }
    void TearDown() override
    {
        d3d.reset();
        images.clear();
        // The device is the test's, not the display's to free.
        display().mRenderDevice = nullptr;
        display().mDrawTarget = nullptr;
        gD3DDevice = D3DDeviceState{};
        TempFolderTest::TearDown();
    }

    DDInterface& display() { return *app.mDDInterface; }

    // The display's device and drawing target become the current device's.
    void AttachDevice()
    {
        display().mRenderDevice = device.get();
        display().mDrawTarget = device->create_texture(kBufferWidth, kBufferHeight, TextureFormat::ARGB8888, true);
        device->forget_calls();
    }

    MemoryImage& Image(std::int32_t width, std::int32_t height, std::uint32_t pixel, std::uint32_t hints = 0)
    {
        images.push_back(std::make_unique<MemoryImage>(&app));
        MemoryImage& image = *images.back();
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), pixel);
        image.SetBits(pixels.data(), width, height);
        image.mTextureHints = hints;
        return image;
    }

    static std::string RuntimeError()
    {
        SettingsValue value;
        if (!SettingsStore(kKey).Read("Test3D\\RuntimeError", value))
            return "(none)";
        return std::string(value.mData.begin(), value.mData.end());
    }

    // The texture handles of the image's pieces, row by row.
    static std::vector<platform::RenderTexture*> Textures(const MemoryImage& image)
    {
        std::vector<platform::RenderTexture*> textures;
        if (image.mTextureData != nullptr)
            for (const TexturePiece& piece : image.mTextureData->mPieces)
                textures.push_back(piece.mTexture);
        return textures;
    }

    ZestAppBase app;
    std::unique_ptr<test_support::RecordingRenderDevice> device;
    std::vector<std::unique_ptr<MemoryImage>> images;
    std::unique_ptr<D3DInterface> d3d;
};

// ---- Which devices qualify ----

TEST_F(D3DDevice, OnlyAnAcceleratedDeviceWithTargetTexturesQualifies)
{
    struct Case {
        const char* name;
        bool accelerated;
        bool targets;
        bool withTarget;
        const char* error; // empty when Init succeeds
    };
    const Case cases[] = {
        {"accelerated with targets", true, true, true, ""},
        {"software", false, true, true, "CreateDevice IID_IDirect3DHALDevice: DDERR_UNSUPPORTED"},
        {"no target textures", true, false, true, "CreateDevice IID_IDirect3DHALDevice: DDERR_UNSUPPORTED"},
        {"no drawing target", true, true, false, "Query DrawSurface: DDERR_INVALIDOBJECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gD3DDevice = D3DDeviceState{};
        gD3DDevice.mLastError = "an error of the previous run";
        SettingsStore(kKey).Erase("Test3D\\RuntimeError");
        platform::RenderCaps caps;
        caps.name = c.name;
        caps.accelerated = c.accelerated;
        caps.target_textures = c.targets;
        caps.max_texture_width = 2048;
        caps.max_texture_height = 4096;
        device->set_caps(caps);
        platform::RenderTexture* target = display().mDrawTarget;
        if (!c.withTarget)
            display().mDrawTarget = nullptr;
        device->forget_calls();

        D3DInterface back;
        const bool ok = back.Init(&display());
        display().mDrawTarget = target;

        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_EQ(gD3DDevice.mLastError, c.error);
        if (!ok) {
            EXPECT_EQ(RuntimeError(), c.error);
            EXPECT_TRUE(device->calls().empty()) << "a refused device is not drawn on";
            EXPECT_EQ(gD3DDevice.mMaxTextureWidth, 64);
            continue;
        }
        EXPECT_EQ(RuntimeError(), "(none)");
        EXPECT_EQ(back.mDevice, device.get());
        EXPECT_EQ(back.mDrawTarget, target);
        EXPECT_EQ(back.mWidth, kBufferWidth);
        EXPECT_EQ(back.mHeight, kBufferHeight);
        // Pieces of at most 1024, no minimum, the three formats.
        EXPECT_EQ(gD3DDevice.mMaxTextureWidth, 1024);
        EXPECT_EQ(gD3DDevice.mMaxTextureHeight, 1024);
        EXPECT_EQ(gD3DDevice.mMinTextureWidth, 1);
        EXPECT_EQ(gD3DDevice.mSupportedFormats,
                  std::uint32_t(D3DTexFormatA8R8G8B8 | D3DTexFormatA4R4G4B4 | D3DTexFormatR5G6B5));
        // The drawing target starts opaque black, and the window stays the target.
        ASSERT_EQ(device->count(Kind::Clear), 1u);
        const auto clear = device->calls_of(Kind::Clear)[0];
        EXPECT_EQ(clear.texture, target);
        EXPECT_EQ(clear.argb, 0xFF000000u);
        EXPECT_EQ(device->target(), nullptr);
    }
}

TEST_F(D3DDevice, MadeBackEndStartsFromTheSmallestLimits)
{
    gD3DDevice.mMaxTextureWidth = 1024;
    gD3DDevice.mMinTextureWidth = 1;
    gD3DDevice.mMaxAspectRatio = 65536;
    D3DInterface back;
    EXPECT_EQ(gD3DDevice.mMaxTextureWidth, 64);
    EXPECT_EQ(gD3DDevice.mMinTextureWidth, 64);
    EXPECT_EQ(gD3DDevice.mMaxAspectRatio, 1);
    EXPECT_FALSE(back.CreateImageTexture(&Image(8, 8, 0xFF102030))) << "no device yet";
}

// ---- Images as textures ----

TEST_F(D3DDevice, NewBitsRefillTheTexturesAndANewSizeRebuildsThem)
{
    ASSERT_TRUE(d3d->Init(&display()));
    MemoryImage& image = Image(300, 100, 0xFF336699);
    device->forget_calls();

    ASSERT_TRUE(d3d->CreateImageTexture(&image));
    EXPECT_EQ(d3d->mImageSet.count(&image), 1u);
    // 300 wide: a 256 piece and a 64 column (44 padded), 128 high; opaque takes R5G6B5.
    const auto made = device->calls_of(Kind::CreateTexture);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].width, 256);
    EXPECT_EQ(made[1].width, 64);
    EXPECT_EQ(made[0].height, 128);
    EXPECT_EQ(made[0].format, TextureFormat::RGB565);
    EXPECT_EQ(device->count(Kind::UpdateTexture), 2u);
    const auto first = Textures(image);

    // Nothing changed: no device call.
    device->forget_calls();
    ASSERT_TRUE(d3d->CreateImageTexture(&image));
    EXPECT_TRUE(device->calls().empty());

    // New pixels, same size: the same textures, uploaded again with the new texels.
    std::vector<std::uint32_t> white(300 * 100, 0xFFFFFFFF);
    image.SetBits(white.data(), 300, 100);
    ASSERT_TRUE(d3d->CreateImageTexture(&image));
    EXPECT_EQ(device->count(Kind::CreateTexture), 0u);
    EXPECT_EQ(device->count(Kind::DestroyTexture), 0u);
    ASSERT_EQ(device->count(Kind::UpdateTexture), 2u);
    EXPECT_EQ(Textures(image), first);
    const auto* texture = device->texture(first[0]);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->texels[0], 0xFF);
    EXPECT_EQ(texture->texels[1], 0xFF);

    // A new size: the old textures go, new ones come.
    device->forget_calls();
    std::vector<std::uint32_t> small(100 * 20, 0xFF000000);
    image.SetBits(small.data(), 100, 20);
    ASSERT_TRUE(d3d->CreateImageTexture(&image));
    EXPECT_EQ(device->count(Kind::DestroyTexture), 2u);
    EXPECT_EQ(device->count(Kind::CreateTexture), 1u);
    EXPECT_EQ(device->live_textures(), 2u) << "the drawing target and the one new piece";
}

TEST_F(D3DDevice, MemoryIsCountedPerFormat)
{
    ASSERT_TRUE(d3d->Init(&display()));
    struct Case {
        const char* name;
        std::uint32_t pixel;
        std::uint32_t hints;
        std::int32_t format;
        TextureFormat layout;
        std::int64_t bytes; // 200 x 100 becomes one 256 x 128 piece
    };
    const Case cases[] = {
        {"opaque", 0xFF808080, 0, D3DTexFormatR5G6B5, TextureFormat::RGB565, 256 * 128 * 2},
        {"opaque kept 32-bit", 0xFF808080, D3DHintNo565, D3DTexFormatA8R8G8B8, TextureFormat::ARGB8888,
         256 * 128 * 4},
        {"translucent", 0x80808080, 0, D3DTexFormatA8R8G8B8, TextureFormat::ARGB8888, 256 * 128 * 4},
        {"translucent asked 16-bit", 0x80808080, D3DHintA4R4G4B4, D3DTexFormatA4R4G4B4, TextureFormat::ARGB4444,
         256 * 128 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage& image = Image(200, 100, c.pixel, c.hints);
        device->forget_calls();
        ASSERT_TRUE(d3d->CreateImageTexture(&image));
        ASSERT_NE(image.mTextureData, nullptr);
        EXPECT_EQ(image.mTextureData->mFormat, c.format);
        EXPECT_EQ(image.mTextureData->mMemoryUsed, c.bytes);
        ASSERT_EQ(device->count(Kind::CreateTexture), 1u);
        EXPECT_EQ(device->calls_of(Kind::CreateTexture)[0].format, c.layout);
    }
}

TEST_F(D3DDevice, AnEmptyImageGetsNoTextures)
{
    ASSERT_TRUE(d3d->Init(&display()));
    MemoryImage& image = Image(0, 10, 0);
    device->forget_calls();
    EXPECT_FALSE(d3d->CreateImageTexture(&image));
    EXPECT_EQ(device->count(Kind::CreateTexture), 0u);
    EXPECT_FALSE(d3d->RecoverBits(&image));
}

// ---- Failures ----

TEST_F(D3DDevice, AFailedUploadIsRecordedAsTheRuntimeError)
{
    ASSERT_TRUE(d3d->Init(&display()));
    MemoryImage& image = Image(64, 64, 0xFF00FF00);
    device->fail(Kind::UpdateTexture, "texture is lost");
    d3d->CreateImageTexture(&image);
    EXPECT_EQ(gD3DDevice.mLastError, "Texture upload: texture is lost");
    EXPECT_EQ(RuntimeError(), "Texture upload: texture is lost") << "stored without a terminating zero";
}

TEST_F(D3DDevice, FailedCheckIsRecordedAndASucceededOneIsNot)
{
    EXPECT_FALSE(CheckDXError(true, "Lock Texture", "DDERR_SURFACELOST"));
    EXPECT_EQ(gD3DDevice.mLastError, "");
    EXPECT_EQ(RuntimeError(), "(none)");
    EXPECT_TRUE(CheckDXError(false, "Lock Texture", "DDERR_SURFACELOST"));
    EXPECT_EQ(gD3DDevice.mLastError, "Lock Texture: DDERR_SURFACELOST");
    EXPECT_EQ(RuntimeError(), "Lock Texture: DDERR_SURFACELOST");
}

TEST_F(D3DDevice, ATextureThatCannotBeMadeIsTriedAgainAtTheNextDraw)
{
    ASSERT_TRUE(d3d->Init(&display()));
    MemoryImage& image = Image(300, 50, 0xFF00FF00);
    device->fail(Kind::CreateTexture, "out of video memory");
    EXPECT_FALSE(d3d->CreateImageTexture(&image));
    EXPECT_EQ(image.mTextureData->mFormat, 0);
    // Not a failed call of the device's: the frame goes on in 3D.
    EXPECT_EQ(gD3DDevice.mLastError, "");

    device->forget_calls();
    EXPECT_TRUE(d3d->CreateImageTexture(&image));
    EXPECT_EQ(device->count(Kind::CreateTexture), 2u);
    EXPECT_EQ(device->live_textures(), 3u) << "the drawing target and the two pieces, nothing left over";
}

// ---- The purge of "nobits" images ----

TEST_F(D3DDevice, PurgedImageKeepsItsPixelsAndIsDrawnAgainAfterAReset)
{
    ASSERT_TRUE(app.Is3DAccelerated());
    ASSERT_TRUE(d3d->Init(&display()));
    // Two colours, so the image can be kept as a palette, as "nobits" pictures often are.
    MemoryImage& image = Image(40, 10, 0xFF204080);
    image.GetBits()[3] = 0xFFF0F0F0;
    image.BitsChanged();
    ASSERT_TRUE(image.Palettize());
    image.mWantPurge = true;

    ASSERT_TRUE(d3d->CreateImageTexture(&image));
    const auto before = device->texture(Textures(image).at(0))->texels;
    EXPECT_EQ(image.mPalette, nullptr) << "purged: the palette copy went";
    ASSERT_NE(image.mBits, nullptr) << "the ARGB pixels stay";
    EXPECT_EQ(image.mBits[3], 0xFFF0F0F0u);
    EXPECT_EQ(image.mBits[4], 0xFF204080u);

    // The device goes (a display reset): the textures with it; a new one takes the picture again.
    d3d->Cleanup();
    EXPECT_EQ(image.mTextureData, nullptr);
    EXPECT_TRUE(d3d->mImageSet.empty());
    EXPECT_EQ(device->live_textures(), 1u) << "only the drawing target is left";
    device = std::make_unique<test_support::RecordingRenderDevice>();
    AttachDevice();
    ASSERT_TRUE(d3d->Init(&display()));
    ASSERT_TRUE(d3d->CreateImageTexture(&image));
    EXPECT_EQ(device->texture(Textures(image).at(0))->texels, before);
}

TEST_F(D3DDevice, AFailedFirstCreationDoesNotPurge)
{
    ASSERT_TRUE(d3d->Init(&display()));
    MemoryImage& image = Image(16, 16, 0xFF112233);
    ASSERT_TRUE(image.Palettize());
    image.mWantPurge = true;
    device->fail(Kind::CreateTexture, "out of video memory");
    EXPECT_FALSE(d3d->CreateImageTexture(&image));
    EXPECT_NE(image.mPalette, nullptr) << "the only copy of the picture";

    // The first textures that are made purge it.
    EXPECT_TRUE(d3d->CreateImageTexture(&image));
    EXPECT_EQ(image.mPalette, nullptr);
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(image.mBits[0], 0xFF112233u);
}

// ---- Freeing textures ----

TEST_F(D3DDevice, TexturesFreedOnAnotherThreadWaitForTheMainThread)
{
    ASSERT_TRUE(d3d->Init(&display()));
    MemoryImage& image = Image(300, 10, 0xFF445566);
    ASSERT_TRUE(d3d->CreateImageTexture(&image));
    const auto textures = Textures(image);
    ASSERT_EQ(textures.size(), 2u);
    device->forget_calls();

    std::thread worker([&] { d3d->RemoveImageTexture(&image); });
    worker.join();
    EXPECT_TRUE(device->calls().empty()) << "the worker does not call the device";
    EXPECT_EQ(image.mTextureData, nullptr);
    EXPECT_EQ(d3d->mImageSet.count(&image), 0u);
    EXPECT_EQ(d3d->mQueuedTextures, textures);

    // The frame ends: the main thread destroys them.
    d3d->EndScene();
    EXPECT_TRUE(d3d->mQueuedTextures.empty());
    const auto destroyed = device->calls_of(Kind::DestroyTexture);
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(destroyed[0].texture, textures[0]);
    EXPECT_EQ(destroyed[1].texture, textures[1]);
    EXPECT_FALSE(destroyed[0].failed || destroyed[1].failed);
}

TEST_F(D3DDevice, TexturesFreedOnTheMainThreadGoAtOnce)
{
    ASSERT_TRUE(d3d->Init(&display()));
    MemoryImage& image = Image(10, 10, 0xFF445566);
    ASSERT_TRUE(d3d->CreateImageTexture(&image));
    d3d->RemoveImageTexture(&image);
    EXPECT_EQ(image.mTextureData, nullptr);
    EXPECT_TRUE(d3d->mImageSet.empty());
    EXPECT_TRUE(d3d->mQueuedTextures.empty());
    EXPECT_EQ(device->live_textures(), 1u);
}

TEST_F(D3DDevice, AnImageFreedGivesBackItsTexturesWhateverApplicationItWasMadeFor)
{
    // Made for no application, for one that is no longer the image application, and for the live
    // one (whose display knows nothing of this back-end): the back-end lists each until it is freed.
    ZestAppBase* const apps[] = {nullptr, &app, &app};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(d3d->Init(&display()));
        auto image = std::make_unique<MemoryImage>(apps[i]);
        const std::vector<std::uint32_t> pixels(300 * 10, 0xFF445566u);
        image->SetBits(pixels.data(), 300, 10);
        ASSERT_TRUE(d3d->CreateImageTexture(image.get()));
        ASSERT_EQ(device->live_textures(), 3u);

        ZestAppBase* const live = gImageApp;
        if (i == 1)
            gImageApp = nullptr;
        image.reset();
        gImageApp = live;
        EXPECT_TRUE(d3d->mImageSet.empty());
        EXPECT_EQ(device->live_textures(), 1u) << "only the drawing target is left";
        d3d->Cleanup();
    }
}

// Notes, for every texture destroyed, whether the destroying thread held the lock then (another
// thread cannot take it).
class LockWatchingDevice : public test_support::RecordingRenderDevice {
public:
    explicit LockWatchingDevice(LockSection& lock) : mLock(lock) {}
    void destroy_texture(platform::RenderTexture* handle) override
    {
        bool free = false;
        std::thread probe([&] {
            free = mLock.try_lock();
            if (free)
                mLock.unlock();
        });
        probe.join();
        mHeld.push_back(!free);
        RecordingRenderDevice::destroy_texture(handle);
    }
    LockSection& mLock;
    std::vector<bool> mHeld;
};

TEST_F(D3DDevice, ADyingImageGivesBackItsTexturesUnderTheLockTheCleanupTakes)
{
    auto watching = std::make_unique<LockWatchingDevice>(display().mDisplayLock);
    LockWatchingDevice& watcher = *watching;
    device = std::move(watching);
    AttachDevice();
    ASSERT_TRUE(d3d->Init(&display()));
    auto image = std::make_unique<MemoryImage>(&app);
    const std::vector<std::uint32_t> pixels(300 * 10, 0xFF445566u);
    image->SetBits(pixels.data(), 300, 10);
    ASSERT_TRUE(d3d->CreateImageTexture(image.get()));

    image.reset();
    EXPECT_EQ(watcher.mHeld, (std::vector<bool>{true, true})) << "both pieces, under the lock";
    EXPECT_TRUE(d3d->mImageSet.empty());
}

// Images dying on a worker while the main thread cleans the back-end up: each one's textures are
// given back once, by one of the two, and nothing freed is read (a sanitizer build sees any such
// read).
TEST_F(D3DDevice, ImagesDyingOnAWorkerDuringCleanupsAreFreedOnce)
{
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(d3d->Init(&display()));
        auto image = std::make_unique<MemoryImage>(&app);
        const std::vector<std::uint32_t> pixels(300 * 10, 0xFF445566u);
        image->SetBits(pixels.data(), 300, 10);
        ASSERT_TRUE(d3d->CreateImageTexture(image.get()));
        const auto textures = Textures(*image);
        ASSERT_EQ(textures.size(), 2u);
        device->forget_calls();

        std::latch start(2);
        std::thread worker([&] {
            start.arrive_and_wait();
            image.reset();
        });
        start.arrive_and_wait();
        d3d->Cleanup();
        worker.join();
        EXPECT_TRUE(d3d->mImageSet.empty());
        // Either the cleanup destroyed them, or the worker queued them for the main thread.
        ASSERT_TRUE(d3d->Init(&display()));
        d3d->DestroyQueuedTextures();
        const auto destroyed = device->calls_of(Kind::DestroyTexture);
        ASSERT_EQ(destroyed.size(), 2u) << "round " << round;
        for (const auto& call : destroyed)
            EXPECT_FALSE(call.failed) << "round " << round;
        d3d->Cleanup();
    }
}

TEST_F(D3DDevice, CleanupInSceneEndsItAndForgetsTheLastError)
{
    ASSERT_TRUE(d3d->Init(&display()));
    MemoryImage& a = Image(10, 10, 0xFF445566);
    MemoryImage& b = Image(70, 10, 0x80445566);
    ASSERT_TRUE(d3d->CreateImageTexture(&a));
    ASSERT_TRUE(d3d->CreateImageTexture(&b));
    d3d->mInScene = true;
    gD3DDevice.mLastError = "Lock Texture: DDERR_SURFACELOST";

    d3d->Cleanup();
    EXPECT_FALSE(d3d->mInScene);
    EXPECT_EQ(gD3DDevice.mLastError, "");
    EXPECT_EQ(a.mTextureData, nullptr);
    EXPECT_EQ(b.mTextureData, nullptr);
    EXPECT_EQ(d3d->mDevice, nullptr);
    EXPECT_EQ(device->live_textures(), 1u);
    for (const auto& call : device->calls_of(Kind::DestroyTexture))
        EXPECT_FALSE(call.failed);
}

} } // namespace
} // namespace Zest
