#pragma once
// Pixel surfaces in main memory and the object that makes them: what the display and the image
// classes draw into. A surface is a rectangle of 16-, 24- or 32-bit pixels with channel masks, a
// pitch and an optional source colour key. The screen buffer that is presented is one of them.
//
// Results keep the display results' numbers, which the display names and reports: 0 is success,
// a negative value a failure. Failures of our own are in facility 0x876 (code n is 0x88760000 + n).
#include <cstdint>
#include <memory>

namespace platform {

using Result = std::int32_t;

inline constexpr Result kResultOk = 0;

constexpr Result DisplayError(std::uint32_t code)
{
    return static_cast<Result>(0x88760000u + code);
}

inline constexpr Result kErrInvalidObject = DisplayError(130);      // DDERR_INVALIDOBJECT
inline constexpr Result kErrInvalidPixelFormat = DisplayError(145); // DDERR_INVALIDPIXELFORMAT
inline constexpr Result kErrInvalidRect = DisplayError(150);        // DDERR_INVALIDRECT
inline constexpr Result kErrNoColorKey = DisplayError(215);         // DDERR_NOCOLORKEY
inline constexpr Result kErrSurfaceBusy = DisplayError(430);        // DDERR_SURFACEBUSY
inline constexpr Result kErrNotLocked = DisplayError(584);          // DDERR_NOTLOCKED
inline constexpr Result kErrUnsupported = static_cast<Result>(0x80004001u);  // E_NOTIMPL
inline constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);  // E_OUTOFMEMORY
inline constexpr Result kErrInvalidParams = static_cast<Result>(0x80070057u); // E_INVALIDARG

// Bits per pixel and the red, green and blue masks.
struct PixelFormat {
    std::int32_t mBitCount = 0;
    std::uint32_t mRMask = 0;
    std::uint32_t mGMask = 0;
    std::uint32_t mBMask = 0;

    static constexpr PixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
    static constexpr PixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
    static constexpr PixelFormat Bgr565() { return {16, 0x001F, 0x07E0, 0xF800}; }
    static constexpr PixelFormat Xrgb8888() { return {32, 0x00FF0000, 0x0000FF00, 0x000000FF}; }
    static constexpr PixelFormat Rgb888() { return {24, 0x00FF0000, 0x0000FF00, 0x000000FF}; }

    friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// Surface kinds, as asked by the callers. Video and system memory are the same memory here: they
// are accepted and remembered, nothing more.
inline constexpr std::uint32_t kCapsBackBuffer = 0x4;
inline constexpr std::uint32_t kCapsPrimarySurface = 0x200;
inline constexpr std::uint32_t kCapsSystemMemory = 0x800;
inline constexpr std::uint32_t kCapsVideoMemory = 0x4000;

// Blt flags.
inline constexpr std::uint32_t kBltKeySrc = 0x00008000;
inline constexpr std::uint32_t kBltWait = 0x01000000;

// Left, top, right, bottom; right and bottom are exclusive.
struct SurfaceRect {
    std::int32_t mLeft = 0;
    std::int32_t mTop = 0;
    std::int32_t mRight = 0;
    std::int32_t mBottom = 0;
};

// What a surface is asked to be. Without a format it takes the format of the display the maker
// was made for.
struct SurfaceRequest {
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::uint32_t mCaps = 0;
    bool mHasFormat = false;
    PixelFormat mFormat;
};

// The description of a surface. Lock fills mPixels; it is null otherwise.
struct SurfaceDesc {
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mPitch = 0; // bytes per row
    void* mPixels = nullptr;
    PixelFormat mFormat;
    std::uint32_t mCaps = 0;
};

class Surface {
public:
    // Pixels start zeroed; the pitch is the row's bytes rounded up to a multiple of 4. Throws
    // std::invalid_argument for a size or format that CheckRequest refuses, std::bad_alloc when
    // the memory is not there.
    Surface(std::int32_t width, std::int32_t height, const PixelFormat& format,
            std::uint32_t caps);
    // Draws into pixels it does not own (rows of pitch bytes, pitch at least the row's bytes),
    // which their owner keeps alive until it calls OwnPixels. Throws as above, std::invalid_argument
    // also for null pixels or a short pitch.
    Surface(std::int32_t width, std::int32_t height, const PixelFormat& format,
            std::uint32_t caps, std::uint8_t* pixels, std::int32_t pitch);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Size, pitch, format and caps; no pixel pointer.
    SurfaceDesc GetSurfaceDesc() const;

    // The whole surface. There is no thread lock: a second Lock before Unlock fails with
    // kErrSurfaceBusy, and Unlock without a Lock fails with kErrNotLocked. A lock counts as
    // writing the whole surface (TakeWrittenArea).
    Result Lock(SurfaceDesc& out);
    Result Unlock();
    bool IsLocked() const { return mLocked; }

    // Copies the source rectangle onto the destination rectangle of this surface, stretching by
    // nearest pixel when the sizes differ (destination pixel i of a row takes source pixel
    // (2i + 1) * sourceWidth / (2 * destWidth), the one under its centre; rows alike). Null
    // rectangles mean the whole surface; the source may be this surface. With kBltKeySrc the
    // source's key colours are left out (the source must have a key, else kErrNoColorKey). Fails,
    // drawing nothing, with kErrInvalidParams for a null source, kErrInvalidRect for an empty
    // rectangle or one reaching outside its surface, kErrInvalidPixelFormat when the formats
    // differ and kErrSurfaceBusy while either is locked.
    Result Blt(const SurfaceRect* destRect, Surface* source, const SurfaceRect* sourceRect,
               std::uint32_t flags);

    // Source colour key: pixels whose whole value (every bit of the pixel's 2, 3 or 4 bytes) lies
    // in low..high are not copied by a keyed Blt.
    void SetColorKey(std::uint32_t low, std::uint32_t high);
    void ClearColorKey();
    bool HasColorKey() const { return mHasColorKey; }
    std::uint32_t GetColorKeyLow() const { return mKeyLow; }
    std::uint32_t GetColorKeyHigh() const { return mKeyHigh; }

    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    std::int32_t GetPitch() const { return mPitch; }
    const PixelFormat& GetFormat() const { return mFormat; }

    // The pixels, for the presentation of the screen buffer and for tests. The writable pointer
    // counts as writing the whole surface.
    std::uint8_t* Pixels()
    {
        mWritten = {0, 0, mWidth, mHeight};
        return mPixels;
    }
    const std::uint8_t* Pixels() const { return mPixels; }

    // The box of what may have been written since the last call (a lock or the writable pointer:
    // the whole surface; a copy onto it: its destination rectangle); empty when nothing. Forgets it.
    SurfaceRect TakeWrittenArea();
    // A number no other surface made in this process has (the written area tells of this one only).
    std::uint64_t Serial() const { return mSerial; }

    // For pixels not owned: takes a copy of them into memory of its own (same pitch) before their
    // owner frees them. Throws std::bad_alloc when the memory is not there.
    void OwnPixels();
    bool OwnsPixels() const { return mPixels == mOwnedPixels.get(); }

private:
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mPitch;
    PixelFormat mFormat;
    std::uint32_t mCaps;
    std::unique_ptr<std::uint8_t[]> mOwnedPixels;
    std::uint8_t* mPixels = nullptr; // mOwnedPixels', or borrowed
    bool mLocked = false;
    SurfaceRect mWritten{}; // empty while right <= left
    std::uint64_t mSerial;
    bool mHasColorKey = false;
    std::uint32_t mKeyLow = 0;
    std::uint32_t mKeyHigh = 0;
};

using SurfacePtr = std::shared_ptr<Surface>;

// Makes surfaces for one display format.
class DirectDraw {
public:
    explicit DirectDraw(const PixelFormat& displayFormat);

    // A negative or zero size gives kErrInvalidParams; bit counts other than 16, 24 and 32 give
    // kErrInvalidPixelFormat; out is null on failure.
    Result CreateSurface(const SurfaceRequest& request, SurfacePtr& out);

    // kResultOk when a surface of this size and format can be made: kErrInvalidParams for a size
    // below 1, kErrInvalidPixelFormat for a bit count other than 16, 24 and 32 or a mask with bits
    // beyond the pixel, kErrOutOfMemory above kMaxSurfaceBytes.
    static Result CheckRequest(std::int32_t width, std::int32_t height, const PixelFormat& format);

    // No surface is larger than this (a few full screens at 32 bits): a wild size from a file
    // or a caller fails cleanly instead of exhausting memory.
    static constexpr std::int64_t kMaxSurfaceBytes = std::int64_t(256) << 20;

    const PixelFormat& GetDisplayFormat() const { return mDisplayFormat; }

private:
    PixelFormat mDisplayFormat;
};

} // namespace platform
