#include "framework/display/DDImage.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/LineStepping.h"

namespace Zest {

namespace {

// A negative amount shifts left, so that channel widths other than the usual ones cannot make an
// undefined shift.
std::uint32_t ShiftRight(std::uint32_t value, std::int32_t amount)
{
    if (amount >= 32 || amount <= -32)
        return 0;
    return amount >= 0 ? value >> amount : value << -amount;
}

// ARGB to a surface pixel: the top bits of each 8-bit channel, no rounding.
struct PixelConverter {
    std::uint32_t mMask[3];
    std::int32_t mWidth[3];
    std::int32_t mShift[3];

    PixelConverter(const platform::PixelFormat& surface, const NativeDisplay& display)
        : mMask{surface.mRMask, surface.mGMask, surface.mBMask},
          mWidth{display.mRWidth, display.mGWidth, display.mBWidth},
          mShift{display.mRShift, display.mGShift, display.mBShift}
    {
    }

    std::uint32_t operator()(std::uint32_t p) const
    {
        static constexpr std::int32_t kTop[3] = {24, 16, 8};
        std::uint32_t value = 0;
        for (int c = 0; c < 3; ++c)
            value |= ShiftRight(ShiftRight(p, kTop[c] - mWidth[c]), -mShift[c]) & mMask[c];
        return value;
    }
};

// One bit per possible value: the values that visible pixels take, to find a free colour key.
class ValueSet {
public:
    explicit ValueSet(std::uint32_t valueCount) : mWords((valueCount + 63) / 64, 0) {}

    void Insert(std::uint32_t value) { mWords[value >> 6] |= std::uint64_t(1) << (value & 63); }

    // The lowest value not in the set, if there is one.
    std::optional<std::uint32_t> LowestFree() const
    {
        for (std::size_t i = 0; i < mWords.size(); ++i) {
            if (mWords[i] != ~std::uint64_t(0))
                return std::uint32_t(i * 64 + std::size_t(__builtin_ctzll(~mWords[i])));
        }
        return std::nullopt;
    }

private:
    std::vector<std::uint64_t> mWords;
};

// Unlocks a successful lock on every way out, so that a failed allocation during an upload or a
// read-back does not leave the surface locked for good.
class HeldLock {
public:
    explicit HeldLock(DDImage& image) : mImage(image), mHeld(image.LockSurface()) {}
    ~HeldLock()
    {
        if (mHeld)
            mImage.UnlockSurface();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool Held() const { return mHeld; }

private:
    DDImage& mImage;
    bool mHeld;
};

// Marks the surface lock it spans as an upload's, which is no draw of a surface routine.
struct UploadScope {
    bool& mFlag;
    explicit UploadScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~UploadScope() { mFlag = false; }
    UploadScope(const UploadScope&) = delete;
    UploadScope& operator=(const UploadScope&) = delete;
};

} // namespace

DDImage::DDImage(DDInterface* display)
    : MemoryImage(display != nullptr ? display->mOwnerApp : nullptr), mDisplay(display)
{
    if (mDisplay != nullptr)
        mDisplay->AddImage(this);
}

DDImage::~DDImage()
{
    DropSurface();
    if (DDInterface* display = LiveDisplay())
        display->RemoveImage(this);
}

DDInterface* DDImage::LiveDisplay() const
{
    if (mDisplay == nullptr)
        return nullptr;
    // A display without an application lives as long as its maker keeps it; one of an application
    // goes with the application, and images that outlive it must not reach it.
    if (mApp == nullptr)
        return mDisplay;
    return (LiveApp() != nullptr && mApp->mDDInterface == mDisplay) ? mDisplay : nullptr;
}

// ---- The surface ----------------------------------------------------------------------------

bool DDImage::Is3DScreenImage() const
{
    return mDisplay != nullptr && mDisplay->mUse3D && mSurface != nullptr &&
           mSurface == mDisplay->mDrawSurface;
}

D3DInterface* DDImage::Target3D() const
{
    return Is3DScreenImage() ? mDisplay->mD3D : nullptr;
}

bool DDImage::DrawsInSoftware() const
{
    return mHasAlpha || mHasTrans || (mDisplay != nullptr && mDisplay->mUse3D);
}

bool DDImage::LockSurface()
{
    if (Is3DScreenImage())
        return false;
    if (mLockCount == 0) {
        mLockDesc = platform::SurfaceDesc();
        if (mSurface == nullptr)
            EnsureSurface();
        if (mSurface == nullptr)
            return false;
        if (mSurface->Lock(mLockDesc) != platform::kResultOk) {
            mLockDesc = platform::SurfaceDesc();
            return false;
        }
        if (mLockDesc.mPixels == nullptr) {
            mSurface->Unlock();
            mLockDesc = platform::SurfaceDesc();
            return false;
        }
    }
    ++mLockCount;
    if (!mUploading)
        ++mRoutineLocks;
    return true;
}

bool DDImage::UnlockSurface()
{
    if (Is3DScreenImage())
        return false;
    // An unlock without its lock would leave the count below zero, and the next lock would then
    // hand out a stale description.
    if (mLockCount <= 0)
        return false;
    --mLockCount;
    if (mLockCount == 0 && mSurface != nullptr)
        mSurface->Unlock();
    return true;
}

void DDImage::DropSurface()
{
    if (mSurface == nullptr)
        return;
    if (mLockCount > 0 && mSurface->IsLocked())
        mSurface->Unlock();
    mLockCount = 0;
    mLockDesc = platform::SurfaceDesc();
    mSurface.reset();
}

void DDImage::SetSurface(const platform::SurfacePtr& surface)
{
    DropSurface();
    // The surface holds the picture now; stores of an earlier picture (and maybe another size)
    // must not be drawn into.
    DiscardPixelCopies();
    mSurfaceAdopted = surface != nullptr;
    mSurface = surface;
    if (mSurface != nullptr) {
        const platform::SurfaceDesc desc = mSurface->GetSurfaceDesc();
        mWidth = desc.mWidth;
        mHeight = desc.mHeight;
    }
    mSkipSoftware = false;
}

void DDImage::ReleaseSurface()
{
    if (mSurface == nullptr)
        return;
    if (mPalette == nullptr && mBits == nullptr && mTextureData == nullptr)
        GetBits();
    DropSurface();
}

void DDImage::DiscardPixelCopies()
{
    mBits.reset();
    mNativeAlpha.reset();
    mRLAdditive.reset();
    mRLAlpha.reset();
    mPalette.reset();
    mPaletteIndices.reset();
}

void DDImage::SetVideoMemory(bool videoMemory)
{
    if (videoMemory == mVideoMemory)
        return;
    mVideoMemory = videoMemory;
    GetBits();
    ReleaseSurface();
}

bool DDImage::CheckSurface()
{
    if (!EnsureSurface())
        return false;
    return mSkipSoftware;
}

bool DDImage::EnsureSurface()
{
    if (mSurface != nullptr)
        return true;
    if (mDisplay == nullptr)
        return false;

    AnalyseBits();
    if (mHasAlpha)
        return false;

    mWantSurface = true;
    // The upload reads ARGB pixels: a palette or a native copy that holds the picture becomes
    // pixels first (uploading from nothing would lose the picture with the next surface draw).
    if (mBits == nullptr && (mPalette != nullptr || mNativeAlpha != nullptr || mTextureData != nullptr))
        GetBits();

    platform::SurfaceRequest request;
    request.mWidth = mWidth;
    request.mHeight = mHeight;
    request.mCaps = mVideoMemory ? platform::kCapsVideoMemory : platform::kCapsSystemMemory;

    CriticalSectionLock displayLock(mDisplay->mDisplayLock);
    platform::SurfacePtr created;
    if (mDisplay->CreateSurface(request, created) != platform::kResultOk || created == nullptr)
        return false;
    mSurface = std::move(created);

    // The upload's own lock is not a draw.
    const UploadScope upload(mUploading);

    const HeldLock held(*this);
    if (!held.Held())
        return false;

    const PixelConverter convert(mLockDesc.mFormat, *mDisplay);
    const std::size_t width = std::size_t(std::max(mWidth, 0));
    const std::size_t height = std::size_t(std::max(mHeight, 0));
    const std::uint32_t* bits = mBits.get();
    std::uint8_t* const pixels = static_cast<std::uint8_t*>(mLockDesc.mPixels);
    const std::ptrdiff_t pitch = mLockDesc.mPitch;
    std::uint32_t key = 0;

    if (mLockDesc.mFormat.mBitCount == 16) {
        std::vector<std::uint16_t> converted;
        bool keyFound = false;
        if (bits != nullptr) {
            converted.resize(width * height);
            for (std::size_t i = 0; i < converted.size(); ++i) {
                converted[i] = std::uint16_t(convert(bits[i]));
                if (!keyFound && (bits[i] >> 24) < 255) {
                    key = converted[i];
                    keyFound = true;
                }
            }
        }
        if (mHasTrans && bits != nullptr) {
            bool collides = false;
            for (std::size_t i = 0; i < converted.size() && !collides; ++i)
                collides = (bits[i] >> 24) == 255 && converted[i] == key;
            if (collides) {
                ValueSet used(1u << 16);
                for (std::size_t i = 0; i < converted.size(); ++i)
                    if ((bits[i] >> 24) != 0)
                        used.Insert(converted[i]);
                key = used.LowestFree().value_or(key);
            }
            for (std::size_t y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<std::uint16_t*>(pixels + std::ptrdiff_t(y) * pitch);
                for (std::size_t x = 0; x < width; ++x) {
                    const std::size_t i = y * width + x;
                    row[x] = (bits[i] >> 24) < 255 ? std::uint16_t(key) : converted[i];
                }
            }
        } else if (!converted.empty()) {
            for (std::size_t y = 0; y < height; ++y)
                std::memcpy(pixels + std::ptrdiff_t(y) * pitch, converted.data() + y * width,
                            width * sizeof(std::uint16_t));
        }
        if (mHasTrans)
            mSurface->SetColorKey(key, key);
    } else if (mLockDesc.mFormat.mBitCount == 32) {
        if (mHasTrans && bits != nullptr) {
            const std::size_t count = width * height;
            for (std::size_t i = 0; i < count; ++i) {
                if ((bits[i] >> 24) < 255) {
                    // The raw word: with forced flags its alpha may be above 0, and then no
                    // converted pixel (alpha byte 0) can equal it.
                    key = bits[i];
                    break;
                }
            }
            bool collides = false;
            for (std::size_t i = 0; i < count && !collides; ++i)
                collides = (bits[i] >> 24) == 255 && (bits[i] & 0xFFFFFFu) == key;
            if (collides) {
                ValueSet used(1u << 24); // 2 MB, once per upload
                for (std::size_t i = 0; i < count; ++i)
                    if ((bits[i] >> 24) != 0)
                        used.Insert(bits[i] & 0xFFFFFFu);
                key = used.LowestFree().value_or(key);
            }
            for (std::size_t y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(y) * pitch);
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint32_t p = bits[y * width + x];
                    row[x] = (p >> 24) < 255 ? key : convert(p);
                }
            }
            mSurface->SetColorKey(key, key);
        } else if (bits != nullptr) {
            for (std::size_t y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(y) * pitch);
                for (std::size_t x = 0; x < width; ++x)
                    row[x] = convert(bits[y * width + x]);
            }
        }
    } else {
        return false;
    }
    return true;
}

// ---- Pixel stores ---------------------------------------------------------------------------

std::uint32_t* DDImage::GetBits()
{
    if (mBits != nullptr)
        return mBits.get();
    if (mSurface == nullptr)
        return MemoryImage::GetBits();
    if (mSkipSoftware)
        return nullptr;
    const HeldLock held(*this);
    if (!held.Held())
        return nullptr;

    const std::size_t width = std::size_t(std::max(mWidth, 0));
    const std::size_t height = std::size_t(std::max(mHeight, 0));
    PixelBits bits = AllocateGuardedBits(width * height);
    const std::int32_t bitCount = mLockDesc.mFormat.mBitCount;
    // The surface may be smaller than the image only if someone resized one of them; read what
    // both have and leave the rest transparent.
    const std::size_t rows = std::min<std::size_t>(height, std::size_t(std::max(mLockDesc.mHeight, 0)));
    const std::size_t columns = std::min<std::size_t>(width, std::size_t(std::max(mLockDesc.mWidth, 0)));
    if ((bitCount == 16 || bitCount == 32) && mDisplay != nullptr) {
        std::fill(bits.get(), bits.get() + width * height, 0u);
        const std::int32_t shifts[3] = {mDisplay->mRShift, mDisplay->mGShift, mDisplay->mBShift};
        const std::int32_t widths[3] = {mDisplay->mRWidth, mDisplay->mGWidth, mDisplay->mBWidth};
        // Colour-keyed pixels are the transparent ones: they come back as transparent black, so
        // that a picture read back before a display change keeps its holes.
        const bool keyed = mSurface->HasColorKey();
        const std::uint32_t keyLow = mSurface->GetColorKeyLow();
        const std::uint32_t keyHigh = mSurface->GetColorKeyHigh();
        const auto* pixels = static_cast<const std::uint8_t*>(mLockDesc.mPixels);
        for (std::size_t y = 0; y < rows; ++y) {
            const std::uint8_t* row = pixels + std::ptrdiff_t(y) * mLockDesc.mPitch;
            std::uint32_t* out = bits.get() + y * width;
            for (std::size_t x = 0; x < columns; ++x) {
                const std::uint32_t v = bitCount == 16
                    ? reinterpret_cast<const std::uint16_t*>(row)[x]
                    : reinterpret_cast<const std::uint32_t*>(row)[x];
                if (keyed && v >= keyLow && v <= keyHigh) {
                    out[x] = 0;
                    continue;
                }
                std::uint32_t pixel = 0xFF000000u;
                for (int c = 0; c < 3; ++c)
                    pixel |= (ShiftRight(ShiftRight(v, shifts[c]), widths[c] - 8) & 0xFFu) << (16 - 8 * c);
                out[x] = pixel;
            }
        }
    } else {
        std::fill(bits.get(), bits.get() + width * height, 0u);
    }
    mBits = std::move(bits);
    return mBits.get();
}

void DDImage::BitsChanged()
{
    MemoryImage::BitsChanged();
    // The pixels in memory are newer than the surface.
    if (!mSurfaceAdopted) {
        DropSurface();
        return;
    }
    // A surface the display handed in (the screen, the cursor areas) is the one it presents and
    // reads: it stays, and the newer pixels go into it.
    StoreBitsInAdoptedSurface();
}

void DDImage::StoreBitsInAdoptedSurface()
{
    const std::uint32_t* bits = mBits.get();
    if (mSurface == nullptr || bits == nullptr || mDisplay == nullptr)
        return;
    // Not a draw of a surface routine: the lock is the upload's kind.
    const UploadScope upload(mUploading);
    {
        // The 3D screen image is never locked: its pixels stay in memory.
        const HeldLock held(*this);
        if (!held.Held())
            return;
        const std::int32_t bitCount = mLockDesc.mFormat.mBitCount;
        if (bitCount != 16 && bitCount != 32)
            return;
        const PixelConverter convert(mLockDesc.mFormat, *mDisplay);
        const std::size_t width = std::size_t(std::max(mWidth, 0));
        // Only what both have: the image may have been given another size than its surface.
        const std::size_t rows = std::min<std::size_t>(std::size_t(std::max(mHeight, 0)),
                                                       std::size_t(std::max(mLockDesc.mHeight, 0)));
        const std::size_t columns =
            std::min<std::size_t>(width, std::size_t(std::max(mLockDesc.mWidth, 0)));
        auto* const pixels = static_cast<std::uint8_t*>(mLockDesc.mPixels);
        for (std::size_t y = 0; y < rows; ++y) {
            std::uint8_t* row = pixels + std::ptrdiff_t(y) * mLockDesc.mPitch;
            const std::uint32_t* from = bits + y * width;
            for (std::size_t x = 0; x < columns; ++x) {
                if (bitCount == 16)
                    reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(convert(from[x]));
                else
                    reinterpret_cast<std::uint32_t*>(row)[x] = convert(from[x]);
            }
        }
    }
    // As after a draw into the surface: it holds the picture now.
    DiscardPixelCopies();
}

void DDImage::AnalyseBits()
{
    if (mSurface != nullptr)
        return;
    MemoryImage::AnalyseBits();
}

void DDImage::Create(std::int32_t width, std::int32_t height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("DDImage::Create: negative size " + std::to_string(width) +
                                    " x " + std::to_string(height) + " for image \"" +
                                    mFilePath + "\"");
    mBits.reset();
    // Stores of the old size would be read past their end.
    mPalette.reset();
    mPaletteIndices.reset();
    mWidth = width;
    mHeight = height;
    // A surface handed in by the display stays: it takes the new, empty picture.
    if (mSurfaceAdopted && mSurface != nullptr)
        MemoryImage::GetBits();
    BitsChanged();
}

bool DDImage::Palettize()
{
    if (!MemoryImage::Palettize())
        return false;
    ReleaseSurface();
    return true;
}

bool DDImage::Runs3D() const
{
    if (ZestAppBase* app = LiveApp())
        return app->Is3DAccelerated();
    return mDisplay != nullptr && mDisplay->mUse3D;
}

void DDImage::PurgeBits()
{
    if (mSurfaceAdopted)
        return;
    mWantPurge = true;
    AnalyseBits();
    if (Runs3D()) {
        if (mSurface != nullptr) {
            GetBits();
            ReleaseSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    if (mWantSurface && EnsureSurface()) {
        // The surface holds the picture.
        mBits.reset();
        mPaletteIndices.reset();
        mPalette.reset();
        return;
    }
    MemoryImage::PurgeBits();
}

void DDImage::DropAllCopies()
{
    if (mSurfaceAdopted)
        return;
    DropSoftwareCopies();
    DropDeviceData();
    ReleaseSurface();
}

void DDImage::DropNativeData()
{
    if (mSurfaceAdopted)
        return;
    MemoryImage::DropNativeData();
    ReleaseSurface();
}

void DDImage::Reinit()
{
    if (mWantPalette)
        Palettize();
    if (mWantPurge)
        PurgeBits();
    if (mWantSurface)
        EnsureSurface();
}

// ---- Draw routing ---------------------------------------------------------------------------

void DDImage::DiscardIfDrawn(std::uint32_t locksBefore)
{
    // The memory stores go only when a routine really drew into the surface: a mode without a
    // routine, a surface that cannot be made or locked, or a layout no routine draws leaves the
    // stores as the picture's copy.
    if (mRoutineLocks == locksBefore || mSurface == nullptr)
        return;
    const std::int32_t bitCount = mSurface->GetFormat().mBitCount;
    if (bitCount == 16 || bitCount == 32)
        DiscardPixelCopies();
}

bool DDImage::FillPolygon(const PolygonPoint* points, int count, const Rect* clip, const Color& color,
                          int drawMode, int offsetX, int offsetY, int)
{
    // Only the 3D back-end fills polygons; elsewhere the caller draws the polygon some other way.
    D3DInterface* d3d = Target3D();
    if (d3d == nullptr)
        return false;
    std::vector<std::int32_t> coordinates;
    if (points != nullptr && count > 0) {
        coordinates.reserve(std::size_t(count) * 2);
        for (int i = 0; i < count; ++i) {
            coordinates.push_back(points[i].mX);
            coordinates.push_back(points[i].mY);
        }
    }
    d3d->FillPoly(coordinates.data(), count, clip, color, drawMode, offsetX, offsetY);
    return true;
}

void DDImage::ClearRect(const Rect& rect)
{
    if (Is3DScreenImage()) {
        // The pixels live on the target: there is nothing to read back and clear in memory.
        if (D3DInterface* d3d = Target3D())
            d3d->ClearRect(rect);
        return;
    }
    MemoryImage::ClearRect(rect);
}

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode)
{
    if (Is3DScreenImage()) {
        if (D3DInterface* d3d = Target3D())
            d3d->FillRect(rect, color, drawMode);
        return;
    }
    AnalyseBits();
    if (DrawsInSoftware()) {
        MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    const std::uint32_t before = mRoutineLocks;
    {
        if (drawMode == 0)
            SurfaceFillRect(rect, color);
        else if (drawMode == 1)
            SurfaceFillRectAdditive(rect, color);
    }
    DiscardIfDrawn(before);
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    RouteLine(x1, y1, x2, y2, color, drawMode, false);
}

void DDImage::DrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Color& color,
                                  int drawMode)
{
    RouteLine(x1, y1, x2, y2, color, drawMode, true);
}

void DDImage::RouteLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                        bool antiAliased)
{
    if (Is3DScreenImage()) {
        // Plain and anti-aliased lines alike: the card draws them.
        if (D3DInterface* d3d = Target3D())
            d3d->DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (DrawsInSoftware()) {
        // Qualified, so that the memory image draws rather than this override.
        if (antiAliased)
            MemoryImage::DrawAntiAliasedLine(x1, y1, x2, y2, color, drawMode);
        else
            MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (const std::optional<Rect> fill = detail::StraightLineRect(x1, y1, x2, y2)) {
        FillRect(*fill, color, drawMode);
        return;
    }
    AnalyseBits();
    using SurfaceLine = void (DDImage::*)(double, double, double, double, const Color&);
    const SurfaceLine normal =
        antiAliased ? &DDImage::SurfaceDrawAntiAliasedLine : &DDImage::SurfaceDrawLine;
    const SurfaceLine additive =
        antiAliased ? &DDImage::SurfaceDrawAntiAliasedLineAdditive : &DDImage::SurfaceDrawLineAdditive;
    const std::uint32_t before = mRoutineLocks;
    if (drawMode == 0)
        (this->*normal)(x1, y1, x2, y2, color);
    else if (drawMode == 1)
        (this->*additive)(x1, y1, x2, y2, color);
    DiscardIfDrawn(before);
}

} // namespace Zest
