// The device half of the 3D back-end: taking the display's device, qualifying it, the textures of
// every image drawn through it, their release (queued when an image dies on another thread) and
// the record of failed device calls.
#include "framework/display/D3DInterface.h"

#include <utility>

#include "base/Log.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "platform/Signals.h"
#include "platform/Window.h"

namespace Zest {

namespace {

velko::Logger s_log_warning("Zest.D3D", velko::Logger::warning_flag);

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Every failed device call ends here: the last 3D error, the log and the setting read after a crash
// or a switch back to 2D.
void RecordDeviceError(const std::string& message)
{
    gD3DDevice.mLastError = message;
    s_log_warning << message << std::endl;
    if (gZestAppBase != nullptr)
        gZestAppBase->RegistryWriteString("Test3D\\RuntimeError", message);
}

// The lock the image set changes under: the display's, or one of the back-end's own before it has
// a display (no textures exist then, but another thread may still ask to free some).
LockSection& ImageSetLock(DDInterface* display)
{
    static LockSection own;
    return display != nullptr ? display->mDisplayLock : own;
}

// Gives the image's textures back to the device (without one they went with it) and frees its
// container.
void FreeTextureData(MemoryImage* image, platform::RenderDevice* device)
{
    TextureData* data = image->mTextureData;
    if (data == nullptr)
        return;
    if (device != nullptr)
        data->ReleaseTextures(*device);
    delete data;
    image->mTextureData = nullptr;
}

} // namespace

bool CheckDXError(bool ok, const std::string& operation, const std::string& error)
{
    if (ok)
        return false;
    RecordDeviceError(operation + ": " + error);
    return true;
}

D3DInterface::D3DInterface() : mMainThread(platform::thread_id())
{
    gD3DDevice.ResetLimits();
}

D3DInterface::~D3DInterface()
{
    Cleanup();
}

bool D3DInterface::Init(DDInterface* display)
{
    gD3DDevice.mLastError.clear();
    mDisplay = display;
    if (display == nullptr)
        return !CheckDXError(false, "Query DrawSurface", GetDirectXErrorName(platform::kErrInvalidObject));
    mWindow = display->mWindow;
    mWidth = display->mBufferWidth;
    mHeight = display->mBufferHeight;
    mDevice = display->mRenderDevice;
    mDrawTarget = display->mDrawTarget;
    if (mDrawTarget == nullptr)
        return !CheckDXError(false, "Query DrawSurface", GetDirectXErrorName(platform::kErrInvalidObject));
    return InitD3D();
}

bool D3DInterface::InitD3D()
{
    if (mDevice == nullptr)
        return !CheckDXError(false, "QueryInterface IID_IDirect3D7",
                             GetDirectXErrorName(platform::kErrInvalidObject));
    const platform::RenderCaps caps = mDevice->caps();
    if (!caps.accelerated || !caps.target_textures) {
        // A software renderer would be slower than the software path itself.
        s_log_warning << "renderer \"" << caps.name << "\" is " << (caps.accelerated ? "" : "not accelerated, ")
                      << (caps.target_textures ? "" : "without target textures, ") << "no 3D; last error: "
                      << mDevice->error() << std::endl;
        return !CheckDXError(false, "CreateDevice IID_IDirect3DHALDevice",
                             GetDirectXErrorName(platform::kErrUnsupported));
    }
    gD3DDevice.ApplyCaps(caps);
    UpdateViewport();

    // The drawing surface starts opaque black; whatever was the target stays so.
    platform::RenderTexture* previous = mDevice->target();
    if (mDevice->set_target(mDrawTarget)) {
        mDevice->clear(kOpaqueBlack);
        mDevice->set_target(previous);
    }
    return true;
}

void D3DInterface::UpdateViewport()
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    // A window that cannot tell its size is drawn at the buffer's.
    if (!platform::client_size(mWindow, width, height)) {
        width = mWidth;
        height = mHeight;
    }
    mViewport[0] = 0;
    mViewport[1] = 0;
    mViewport[2] = width;
    mViewport[3] = height;
}

void D3DInterface::Cleanup()
{
    if (mInScene) {
        EndScene();
        gD3DDevice.mLastError.clear();
    }
    CriticalSectionLock lock(ImageSetLock(mDisplay));
    DestroyQueuedTextures();
    for (MemoryImage* image : mImageSet)
        FreeTextureData(image, mDevice);
    mImageSet.clear();
    mDevice = nullptr;
    mDrawTarget = nullptr;
}

bool D3DInterface::CreateImageTexture(MemoryImage* image)
{
    if (image == nullptr || mDevice == nullptr)
        return false;
    TextureData* data = image->mTextureData;
    if (data == nullptr) {
        data = new TextureData;
        data->mOwner = this;
        image->mTextureData = data;
        CriticalSectionLock lock(ImageSetLock(mDisplay));
        mImageSet.insert(image);
    }
    const bool hadTextures = data->mFormat != 0;
    const bool wantPurge = image->mWantPurge;

    if (data->mFormat == 0 || data->mWidth != image->GetWidth() || data->mHeight != image->GetHeight() ||
        data->mBitsVersion != image->mBitsVersion || data->mFlags != image->mTextureHints) {
        std::string uploadError;
        data->CreateTextures(*image, *mDevice, gD3DDevice, &uploadError);
        if (!uploadError.empty())
            RecordDeviceError(uploadError);
    }

    // Purged only once textures exist: a first creation that failed would leave the image with
    // no picture at all.
    if (wantPurge && !hadTextures && data->mFormat != 0)
        image->PurgeBits();
    return data->mFormat != 0;
}

void D3DInterface::RemoveImageTexture(MemoryImage* image)
{
    if (image == nullptr || image->mTextureData == nullptr)
        return;
    if (platform::thread_id() == mMainThread) {
        FreeTextureData(image, mDevice);
        CriticalSectionLock lock(ImageSetLock(mDisplay));
        mImageSet.erase(image);
        return;
    }
    // The device is the main thread's: its textures wait for it.
    CriticalSectionLock lock(ImageSetLock(mDisplay));
    TextureData* data = image->mTextureData;
    if (data == nullptr)
        return;
    for (TexturePiece& piece : data->mPieces) {
        if (piece.mTexture != nullptr)
            mQueuedTextures.push_back(std::exchange(piece.mTexture, nullptr));
    }
    delete data;
    image->mTextureData = nullptr;
    mImageSet.erase(image);
}

void D3DInterface::DestroyQueuedTextures()
{
    std::vector<platform::RenderTexture*> queued;
    {
        CriticalSectionLock lock(ImageSetLock(mDisplay));
        queued.swap(mQueuedTextures);
    }
    if (mDevice == nullptr)
        return;
    for (platform::RenderTexture* texture : queued)
        mDevice->destroy_texture(texture);
}

bool D3DInterface::RecoverBits(MemoryImage*)
{
    return false;
}

void D3DInterface::EndScene()
{
    mInScene = false;
    // Between frames: nothing queued can be in use.
    DestroyQueuedTextures();
}

} // namespace Zest
