#pragma once
// The display of the application: the screen's pixel format, its surfaces, its display images and
// the display lock that serialises every change of the display's, the application's and the
// shared images' sets. Presentation and the 3D back-end build on this object.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app/LockSection.h"
#include "framework/app/Ratio.h"
#include "framework/graphics/Rect.h"
#include "platform/Surfaces.h"

namespace platform {
class Screen;
class RenderDevice;
struct RenderTexture;
struct CursorPicture;
using WindowHandle = std::uint32_t;
} // namespace platform

namespace Zest {

class CursorLayerImage;
class D3DInterface;
class D3DTester;
class MemoryImage;
class ZestAppBase;

// Holds a lock section from construction to destruction, so the section is left on every path out
// of the holder, exceptions included.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(LockSection& section) : mSection(section) { mSection.Enter(); }
    ~CriticalSectionLock() { mSection.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    LockSection& mSection;
};

// The pixel format of the screen, all zero until a display format is known.
class NativeDisplay {
public:
    virtual ~NativeDisplay();

    // Stores the bit count and masks and derives each channel's shift (lowest set bit) and width;
    // a zero mask gives shift and width 0. RGB565 gives shifts 11, 5, 0 and widths 5, 6, 5.
    void SetPixelFormat(std::int32_t bitCount, std::uint32_t redMask, std::uint32_t greenMask,
                        std::uint32_t blueMask);

    // Shift and width of one mask by the display's rule: the lowest set bit, and the largest k in
    // 1..32 for which mask >> (shift + k - 1) is not zero (shift amounts of 32 and more not
    // counting); for a contiguous mask its number of set bits.
    static std::int32_t MaskShift(std::uint32_t mask);
    static std::int32_t MaskWidth(std::uint32_t mask);

    std::int32_t mBitCount = 0;
    std::uint32_t mRMask = 0;
    std::uint32_t mGMask = 0;
    std::uint32_t mBMask = 0;
    std::int32_t mRWidth = 0;
    std::int32_t mGWidth = 0;
    std::int32_t mBWidth = 0;
    std::int32_t mRShift = 0;
    std::int32_t mGShift = 0;
    std::int32_t mBShift = 0;
};

class DDImage;
class Image;

// The DirectX name of a result ("DDERR_INVALIDPIXELFORMAT"), or its lower-case hexadecimal digits
// without prefix or leading zeros when it has none.
std::string GetDirectXErrorName(std::int32_t result);

// Set by the 3D back-end when a frame could not be drawn; the application clears it after each
// presented frame and reads it at shut-down.
extern bool gD3DDrawingFailed;

// True when the masks of the screen order blue < green < red; refreshed on every surface creation.
// The fixed-layout drawing loops depend on it.
extern bool gRGBPixelOrder;

// The display: the surface maker, the primary and drawing surfaces, the screen's pixel format with
// the saturation tables of additive drawing, the set of display images and the display lock.
class DDInterface : public NativeDisplay {
public:
    // Results of Init.
    enum {
        RESULT_OK = 0,
        RESULT_FAIL = 1,
        RESULT_DD_CREATE_FAIL = 2,
        RESULT_SURFACE_FAIL = 3,
        RESULT_EXCLUSIVE_FAIL = 4,
        RESULT_DISPCHANGE_FAIL = 5,
        RESULT_INVALID_COLORDEPTH = 6,
        RESULT_3D_FAIL = 7,
    };

    explicit DDInterface(ZestAppBase* app);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // One surface, under the display lock; refreshes gRGBPixelOrder from the primary. A primary of
    // neither 16 nor 32 bits makes the new surface useless: it is released, out is null and the
    // result is kErrInvalidPixelFormat. Without a surface maker, or without a primary once the
    // surface is made (out may be mPrimary itself), out is null and the result kErrInvalidObject.
    platform::Result CreateSurface(const platform::SurfaceRequest& request,
                                   platform::SurfacePtr& out);
    // Zeroes every pixel row of the surface; nothing for a null surface or a failed lock.
    void ClearSurface(platform::Surface* surface);

    DDImage* GetScreenImage() const { return mScreenImage; }

    // The image set, under the display lock; the DDImage constructor and destructor call them.
    void AddImage(DDImage* image);
    void RemoveImage(DDImage* image);

    // Frees the image's 3D textures (queued when called off the main thread).
    void RemoveImageTexture(MemoryImage* image);

    // Stores the cursor image under the display lock; true when it differs from the stored one.
    bool ChangeCursorImage(Image* image);

    // False for a success; otherwise mLastError = "op: NAME" and true.
    bool ReportError(platform::Result result, const char* operation);

    // Reads the primary's pixel format into the display: 6 for a bit count other than 16 or 32,
    // for a channel wider than 8 bits and without a primary (nothing changes then); else stores
    // the format, derives shifts and widths, rebuilds the saturation tables, refreshes
    // gRGBPixelOrder and returns 0. Initialisation runs it once the primary exists.
    int ReadPixelFormat();

    // Makes the display for the window at the application's size and colour depth: the surfaces
    // in the depth's format (32 bits XRGB8888, 16 bits RGB565, 15 RGB555), the presenter with the display
    // size as its logical size, the refresh rate and the screen image. One of the RESULT_ codes;
    // every failure but a wrong colour depth leaves its text in mLastError.
    int Init(platform::WindowHandle window, bool windowed);
    // (Re)makes the screen image on the back buffer (video memory) or the drawing surface. In
    // windowed mode the back buffer is made first when missing; when that fails the screen image
    // uses the drawing surface.
    void CreateScreenImage(bool videoMemory);
    // The name of an Init result; "RESULT_UNKNOWN" for codes without one, 7 included.
    static std::string ResultCodeName(int code);
    // Runs the video-card test once per display, when the application asks for a test or for
    // automatic 3D; its verdict decides 3D. True when a test ran now.
    bool RunVideoCardTest(platform::WindowHandle window);
    // Whether a video-card test ran and found no failure.
    bool Passed3DTest() const;
    // Whether the video-card test recommends 3D: it ran, and found neither a failure nor a warning.
    bool Recommends3D() const;
    // True when a:b is narrower than c:d (integer arithmetic); no ratio is narrower than itself.
    static bool AspectIsNarrower(const Ratio& a, const Ratio& b);

    // The monitor's rate (0 when unknown): below 60 Hz or above 100 Hz it is clamped and the
    // application told that the rate is unusable for timing. Sets the frame time.
    void ApplyRefreshRate(std::int32_t hz);

    // Presents the screen image with the cursor on top; false when not ready or the presentation
    // failed (the display is lost then and must be initialised again).
    bool Redraw(const Rect* rect = nullptr);
    // A new mouse position between frames: presents the last frame again with the cursor there,
    // unless a presentation is under way (the next one uses the position).
    void UpdateCursorPos(int x, int y);

    // Releases what initialisation made, in order: the 3D back-end's textures, cursor-area images
    // and surfaces, the screen image, the drawing surface, back buffer and primary, the 3D drawing
    // target and device, the presenter, the surface maker. Not ready afterwards.
    void Cleanup();

    // The cursor as the presenter draws it at the centre (x, y), by the area rule: the image
    // centred in the cursor area (cut at its edges), clipped to mTargetRect. False when nothing
    // of it shows (no image, no pixels, or clipped away).
    bool CursorPictureAt(std::int32_t x, std::int32_t y, platform::CursorPicture& out);

    // ---- Cursor layer ----
    // A transparent picture of the buffer's size on which the program draws its own cursor, once
    // per frame and before the frame is presented; the presentation composes what was drawn over
    // the frame (in place of the cursor image while it holds anything). The frame never holds the
    // cursor, so a partial redraw leaves no trail of it.
    // Clears what was drawn last and gives the layer; null while the display is not ready.
    MemoryImage* BeginCursorLayer();
    // Takes the drawn part for the presentation (looking only where the layer was drawn since
    // BeginCursorLayer); true when the presented cursor changes.
    bool EndCursorLayer();
    // Whether the layer holds a drawing.
    bool CursorLayerInUse() const { return !mCursorLayerPixels.empty(); }
    // The layer's drawing as the presenter shows it (placed and scaled onto mTargetRect as the frame
    // is); false when empty.
    bool CursorLayerPicture(platform::CursorPicture& out) const;

    ZestAppBase* mOwnerApp = nullptr; // not owned
    bool mUse3D = false;
    // Re-entrant; taken through CriticalSectionLock.
    LockSection mDisplayLock;
    bool mPresenting = false;

    platform::WindowHandle mWindow = 0;
    // The presenter of the window; made by Init.
    std::unique_ptr<platform::Screen> mScreen;
    std::unique_ptr<platform::DirectDraw> mDirectDraw;
    platform::SurfacePtr mPrimary;
    platform::SurfacePtr mBackBuffer;
    platform::SurfacePtr mDrawSurface;

    std::int32_t mBufferWidth = 0;
    std::int32_t mBufferHeight = 0;
    Ratio mBufferAspect;
    std::int32_t mDesktopWidth = 0;
    std::int32_t mDesktopHeight = 0;
    Ratio mDesktopAspect;
    bool mAspectAdjusted = false;
    std::int32_t mDisplayWidth = 0;
    std::int32_t mDisplayHeight = 0;
    Ratio mDisplayAspect;
    Rect mTargetRect;
    std::int32_t mModeBits = 0;
    std::uint32_t mRefreshHz = 60;
    std::uint32_t mFrameMillis = 16;
    std::int32_t mBeamSyncFailures = 0;

    // Red, green, blue: entry i = min(i, 2^width - 1), 2 * (2^width - 1) + 1 entries each. Empty
    // until a pixel format is read.
    std::vector<std::int32_t> ChannelSaturationTables[3];

    bool mReady = false;
    bool mWindowedMode = false;
    DDImage* mScreenImage = nullptr; // owned
    std::set<DDImage*> mImageSet;    // not owned
    bool mScreenInVideoMemory = false;

    std::int32_t mCursorAreaWidth = 64;
    std::int32_t mCursorAreaHeight = 64;
    std::int32_t mMouseX = 0;
    std::int32_t mMouseY = 0;
    std::int32_t mCursorAreaX = 0;
    std::int32_t mCursorAreaY = 0;
    Image* mCursorImage = nullptr; // not owned
    bool mCursorShown = false;
    platform::SurfacePtr mOldCursorArea;
    platform::SurfacePtr mNewCursorArea;
    DDImage* mOldCursorAreaImage = nullptr; // owned
    DDImage* mNewCursorAreaImage = nullptr; // owned

    std::string mLastError;

    // The 3D back-end, made by the first initialisation in 3D; lives as long as the display.
    D3DInterface* mD3D = nullptr; // owned
    // The video-card tester, made by the first initialisation that asks for a test.
    D3DTester* mTester = nullptr; // owned
    // The last initialisation ran the video-card test and its verdict is fresh.
    bool mFreshVerdict = false;
    // In 3D: the screen's renderer as a device, and the drawing target on it (buffer size).
    platform::RenderDevice* mRenderDevice = nullptr; // owned
    platform::RenderTexture* mDrawTarget = nullptr;  // the device's
    // Counts cursor image changes, so the presenter knows a new picture from an old one.
    std::uint64_t mCursorSerial = 0;

    // The cursor layer (made on first use, at the buffer's size); the part of it drawn in the last
    // frame (empty when nothing) with its pixels, and a count of their changes for the presenter.
    std::unique_ptr<CursorLayerImage> mCursorLayer;
    Rect mCursorLayerBounds;
    std::vector<std::uint32_t> mCursorLayerPixels;
    std::uint64_t mCursorLayerVersion = 0;

private:
    // A surface of the buffer's size in the display's format.
    platform::Result CreateBufferSurface(std::uint32_t caps, platform::SurfacePtr& out);
    int InitWindowed();
    int InitFullScreen();
    // Resizes the window about its centre to the aspect and places the buffer in it.
    void WidenWindowForAspect(const Ratio& aspect);
    // Makes the presenter at the display size; RESULT_DISPCHANGE_FAIL with the text when it fails.
    int OpenScreen(const char* operation);
    // The device and drawing target of the 3D path, and the back-end on them; a RESULT_ code.
    int Init3D();
    // Gives back the 3D drawing target and device.
    void Release3DDevice();
};

} // namespace Zest
