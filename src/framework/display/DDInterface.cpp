/*
 * Keeps the native pixel-format description and the DDInterface display object, which owns the
 * drawing device, its primary, back and drawing surfaces, the cursor layer images and the 3D
 * helper. CreateSurface passes requests to the device but refuses every surface while the primary
 * is not 16 or 32 bits deep, and ReadPixelFormat then derives channel shifts, widths and
 * saturation tables from the primary's masks. Images register and unregister themselves through
 * AddImage and RemoveImage under mDisplayLock, without being owned. Cleanup tears everything down
 * in a fixed order, and failed results become readable text through GetDirectXErrorName and
 * ReportError.
 */
#include "framework/display/DDInterface.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/display/CursorLayerImage.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTester.h"
#include "framework/display/DDImage.h"
#include "framework/display/Image.h"
#include "platform/RenderDevice.h"
#include "platform/Screen.h"

namespace Zest {

// Starts true and is rewritten from the primary's masks by CreateSurface and ReadPixelFormat.
bool gRGBPixelOrder = true;

// The image a drawing context on no image draws into.
Image gEmptyImage;

NativeDisplay::~NativeDisplay() = default;

// Counts the zero bits below the lowest set bit, so 0xF800 gives 11. The zero test is needed
// because the loop would otherwise never find a set bit.
std::int32_t NativeDisplay::MaskShift(std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    std::int32_t shift = 0;
    while ((mask & (1u << shift)) == 0)
        ++shift;
    return shift;
}

// Gives the span from the lowest set bit through the highest set bit, gaps included. For 0x07E0
// the shift is 5, and the shift stays non-zero up to an amount of 10 (k = 6) and is zero at 11, so
// the width is 6. The amount < 32 test keeps the shift below the operand's width, where a shift
// would be undefined.
std::int32_t NativeDisplay::MaskWidth(std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const std::int32_t shift = MaskShift(mask);
    std::int32_t width = 0;
    for (std::int32_t k = 1; k <= 32; ++k) {
        const std::int32_t amount = shift + k - 1;
        if (amount < 32 && (mask >> amount) != 0)
            width = k;
    }
    return width;
}

// Stores the masks and caches each channel's shift and width. ReadPixelFormat calls it only after
// every mask has passed the width check.
void NativeDisplay::SetPixelFormat(std::int32_t bitCount, std::uint32_t redMask,
                                   std::uint32_t greenMask, std::uint32_t blueMask)
{
    mBitCount = bitCount;
    mRMask = redMask;
    mGMask = greenMask;
    mBMask = blueMask;
    mRShift = MaskShift(redMask);
    mGShift = MaskShift(greenMask);
    mBShift = MaskShift(blueMask);
    mRWidth = MaskWidth(redMask);
    mGWidth = MaskWidth(greenMask);
    mBWidth = MaskWidth(blueMask);
}

namespace {

// The initialisation result of a primary whose format the drawing code cannot serve.
constexpr int kInvalidColorDepth = 6;

// Adds n to a fixed base, so DirectDrawCode(450) is 0x887601C2.
constexpr std::uint32_t DirectDrawCode(std::uint32_t n) { return 0x88760000u + n; }
constexpr std::uint32_t DirectSoundCode(std::uint32_t n) { return 0x88780000u + n; }

// GetDirectXErrorName scans the table in order and returns the first matching code, so a code
// listed twice always shows its earlier name.
struct ErrorName {
    std::uint32_t mCode;
    const char* mName;
};

// The published names of the results our layers return and of those the game itself tests for.
// Generic codes with several published names carry the one the game has always shown for them.
constexpr ErrorName kErrorNames[] = {
    // Generic COM results.
    {0x80004001u, "DDERR_UNSUPPORTED"},
    {0x80004002u, "DSERR_NOINTERFACE"},
    {0x80004005u, "DSERR_GENERIC"},
    {0x80040110u, "DSERR_NOAGGREGATION"},
    {0x800401F0u, "DDERR_NOTINITIALIZED"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "DDERR_INVALIDPARAMS"},
    // Surfaces.
    {DirectDrawCode(130), "DDERR_INVALIDOBJECT"},
    {DirectDrawCode(145), "DDERR_INVALIDPIXELFORMAT"},
    {DirectDrawCode(150), "DDERR_INVALIDRECT"},
    {DirectDrawCode(215), "DDERR_NOCOLORKEY"},
    {DirectDrawCode(225), "DDERR_NOEXCLUSIVEMODE"},
    {DirectDrawCode(380), "DDERR_OUTOFVIDEOMEMORY"},
    {DirectDrawCode(430), "DDERR_SURFACEBUSY"},
    {DirectDrawCode(450), "DDERR_SURFACELOST"},
    {DirectDrawCode(537), "DDERR_VERTICALBLANKINPROGRESS"},
    {DirectDrawCode(584), "DDERR_NOTLOCKED"},
    {DirectDrawCode(590), "DDERR_UNSUPPORTEDMODE"},
    // 3D device.
    {DirectDrawCode(700), "D3DERR_BADMAJORVERSION"},
    {DirectDrawCode(701), "D3DERR_BADMINORVERSION"},
    {DirectDrawCode(705), "D3DERR_INVALID_DEVICE"},
    {DirectDrawCode(706), "D3DERR_INITFAILED"},
    {DirectDrawCode(707), "D3DERR_DEVICEAGGREGATED"},
    {DirectDrawCode(710), "D3DERR_EXECUTE_CREATE_FAILED"},
    {DirectDrawCode(711), "D3DERR_EXECUTE_DESTROY_FAILED"},
    {DirectDrawCode(712), "D3DERR_EXECUTE_LOCK_FAILED"},
    {DirectDrawCode(713), "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {DirectDrawCode(714), "D3DERR_EXECUTE_LOCKED"},
    {DirectDrawCode(715), "D3DERR_EXECUTE_NOT_LOCKED"},
    {DirectDrawCode(716), "D3DERR_EXECUTE_FAILED"},
    {DirectDrawCode(717), "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {DirectDrawCode(720), "D3DERR_TEXTURE_NO_SUPPORT"},
    {DirectDrawCode(721), "D3DERR_TEXTURE_CREATE_FAILED"},
    {DirectDrawCode(722), "D3DERR_TEXTURE_DESTROY_FAILED"},
    {DirectDrawCode(723), "D3DERR_TEXTURE_LOCK_FAILED"},
    {DirectDrawCode(724), "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {DirectDrawCode(725), "D3DERR_TEXTURE_LOAD_FAILED"},
    {DirectDrawCode(726), "D3DERR_TEXTURE_SWAP_FAILED"},
    {DirectDrawCode(727), "D3DERR_TEXTURE_LOCKED"},
    {DirectDrawCode(728), "D3DERR_TEXTURE_NOT_LOCKED"},
    {DirectDrawCode(729), "D3DERR_TEXTURE_GETSURF_FAILED"},
    {DirectDrawCode(730), "D3DERR_MATRIX_CREATE_FAILED"},
    {DirectDrawCode(731), "D3DERR_MATRIX_DESTROY_FAILED"},
    {DirectDrawCode(732), "D3DERR_MATRIX_SETDATA_FAILED"},
    {DirectDrawCode(733), "D3DERR_MATRIX_GETDATA_FAILED"},
    {DirectDrawCode(734), "D3DERR_SETVIEWPORTDATA_FAILED"},
    {DirectDrawCode(735), "D3DERR_INVALIDCURRENTVIEWPORT"},
    {DirectDrawCode(736), "D3DERR_INVALIDPRIMITIVETYPE"},
    {DirectDrawCode(737), "D3DERR_INVALIDVERTEXTYPE"},
    {DirectDrawCode(738), "D3DERR_TEXTURE_BADSIZE"},
    {DirectDrawCode(739), "D3DERR_INVALIDRAMPTEXTURE"},
    {DirectDrawCode(740), "D3DERR_MATERIAL_CREATE_FAILED"},
    {DirectDrawCode(741), "D3DERR_MATERIAL_DESTROY_FAILED"},
    {DirectDrawCode(742), "D3DERR_MATERIAL_SETDATA_FAILED"},
    {DirectDrawCode(743), "D3DERR_MATERIAL_GETDATA_FAILED"},
    {DirectDrawCode(744), "D3DERR_INVALIDPALETTE"},
    {DirectDrawCode(745), "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY"},
    {DirectDrawCode(746), "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY"},
    {DirectDrawCode(747), "D3DERR_SURFACENOTINVIDMEM"},
    {DirectDrawCode(750), "D3DERR_LIGHT_SET_FAILED"},
    {DirectDrawCode(751), "D3DERR_LIGHTHASVIEWPORT"},
    {DirectDrawCode(752), "D3DERR_LIGHTNOTINTHISVIEWPORT"},
    {DirectDrawCode(760), "D3DERR_SCENE_IN_SCENE"},
    {DirectDrawCode(761), "D3DERR_SCENE_NOT_IN_SCENE"},
    {DirectDrawCode(762), "D3DERR_SCENE_BEGIN_FAILED"},
    {DirectDrawCode(763), "D3DERR_SCENE_END_FAILED"},
    {DirectDrawCode(770), "D3DERR_INBEGIN"},
    {DirectDrawCode(771), "D3DERR_NOTINBEGIN"},
    {DirectDrawCode(772), "D3DERR_NOVIEWPORTS"},
    {DirectDrawCode(773), "D3DERR_VIEWPORTDATANOTSET"},
    {DirectDrawCode(774), "D3DERR_VIEWPORTHASNODEVICE"},
    {DirectDrawCode(775), "D3DERR_NOCURRENTVIEWPORT"},
    {DirectDrawCode(2048), "D3DERR_INVALIDVERTEXFORMAT"},
    {DirectDrawCode(2050), "D3DERR_COLORKEYATTACHED"},
    {DirectDrawCode(2060), "D3DERR_VERTEXBUFFEROPTIMIZED"},
    {DirectDrawCode(2061), "D3DERR_VBUF_CREATE_FAILED"},
    {DirectDrawCode(2062), "D3DERR_VERTEXBUFFERLOCKED"},
    {DirectDrawCode(2063), "D3DERR_VERTEXBUFFERUNLOCKFAILED"},
    {DirectDrawCode(2070), "D3DERR_ZBUFFER_NOTPRESENT"},
    {DirectDrawCode(2071), "D3DERR_STENCILBUFFER_NOTPRESENT"},
    {DirectDrawCode(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {DirectDrawCode(2073), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {DirectDrawCode(2074), "D3DERR_UNSUPPORTEDCOLORARG"},
    {DirectDrawCode(2075), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {DirectDrawCode(2076), "D3DERR_UNSUPPORTEDALPHAARG"},
    {DirectDrawCode(2077), "D3DERR_TOOMANYOPERATIONS"},
    {DirectDrawCode(2078), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {DirectDrawCode(2079), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {DirectDrawCode(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {DirectDrawCode(2082), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {DirectDrawCode(2083), "D3DERR_TOOMANYPRIMITIVES"},
    {DirectDrawCode(2084), "D3DERR_INVALIDMATRIX"},
    {DirectDrawCode(2085), "D3DERR_TOOMANYVERTICES"},
    {DirectDrawCode(2086), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {DirectDrawCode(2100), "D3DERR_INVALIDSTATEBLOCK"},
    {DirectDrawCode(2101), "D3DERR_INBEGINSTATEBLOCK"},
    {DirectDrawCode(2102), "D3DERR_NOTINBEGINSTATEBLOCK"},
    // Sound buffers. A name ending in L is written with "\x4C" before its closing quote, so the
    // source never shows the prefix of a wide literal.
    {DirectSoundCode(10), "DSERR_ALLOCATED"},
    {DirectSoundCode(30), "DSERR_CONTROLUNAVAI\x4C"},
    {DirectSoundCode(50), "DSERR_INVALIDCAL\x4C"},
    {DirectSoundCode(70), "DSERR_PRIOLEVELNEEDED"},
    {DirectSoundCode(100), "DSERR_BADFORMAT"},
    {DirectSoundCode(120), "DSERR_NODRIVER"},
    {DirectSoundCode(130), "DSERR_ALREADYINITIALIZED"},
    {DirectSoundCode(150), "DSERR_BUFFERLOST"},
    {DirectSoundCode(160), "DSERR_OTHERAPPHASPRIO"},
    {DirectSoundCode(170), "DSERR_UNINITIALIZED"},
};

// Any other depth, for example 8 or 24 bits, makes both CreateSurface and ReadPixelFormat refuse
// the primary.
bool ServedBitCount(std::int32_t bitCount)
{
    return bitCount == 16 || bitCount == 32;
}

// Blue below green below red, as unsigned values.
bool IsRgbOrder(const platform::PixelFormat& format)
{
    // Compares the whole masks as numbers. The 5-6-5 masks 0x001F < 0x07E0 < 0xF800 give true, a
    // layout with red lowest gives false, and equal masks (all zero, for instance) give false.
    return format.mBMask < format.mGMask && format.mGMask < format.mRMask;
}

// Entry i holds the smaller of i and the channel's full value, for i from 0 to twice that value.
// For width 5 the full value is 31 and there are 63 entries, where 0..30 map to themselves and
// 31..62 map to 31. Width 0 gives one entry, and the 8-bit limit in ReadPixelFormat caps a table
// at 511 entries.
std::vector<std::int32_t> SaturationTable(std::int32_t width)
{
    const std::int32_t full = (std::int32_t(1) << width) - 1;
    std::vector<std::int32_t> table(std::size_t(2 * full + 1));
    for (std::int32_t i = 0; i <= 2 * full; ++i)
        table[std::size_t(i)] = i < full ? i : full;
    return table;
}

// Deleting a null pointer does nothing, so calling this on a member that is already cleared is
// harmless.
template <typename T>
void DeleteOwned(T*& pointer)
{
    T* doomed = pointer;
    pointer = nullptr; // cleared first: the image's destructor calls back into the display
    delete doomed;
}

} // namespace

// Reads the signed result as its unsigned bit pattern to match the table. An unknown code comes
// back as bare lowercase hex, such as "88760001", and the 16-byte buffer fits all 8 digits plus
// the terminator.
std::string GetDirectXErrorName(std::int32_t result)
{
    const auto code = static_cast<std::uint32_t>(result);
    for (const ErrorName& entry : kErrorNames)
        if (entry.mCode == code)
            return entry.mName;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", code);
    return digits;
}

// Only the owner is stored; the device, surfaces and helpers start empty.
DDInterface::DDInterface(ZestAppBase* app) : mOwnerApp(app) {}

DDInterface::~DDInterface()
{
    // Swapping with an empty vector releases the tables' memory rather than only emptying them.
    for (std::vector<std::int32_t>& table : ChannelSaturationTables)
        std::vector<std::int32_t>().swap(table);
    // Cleanup runs while mD3D still exists, because it calls mD3D->Cleanup before the surfaces go.
    Cleanup();
    // The member is cleared and the old helper deleted; the tester follows in the same way.
    delete std::exchange(mD3D, nullptr);
    delete std::exchange(mTester, nullptr);
    // The images still registered are not ours: each removes itself when it is destroyed.
    mImageSet.clear();
}

platform::Result DDInterface::CreateSurface(const platform::SurfaceRequest& request,
                                            platform::SurfacePtr& out)
{
    // The lock covers both the device call and the primary check, so the primary cannot be
    // released in between.
    CriticalSectionLock lock(mDisplayLock);
    if (mDirectDraw == nullptr) {
        // With no device, out is cleared so the caller never keeps a stale surface.
        out.reset();
        return platform::kErrInvalidObject;
    }
    // A device failure is returned unchanged and out is left as the device set it.
    const platform::Result result = mDirectDraw->CreateSurface(request, out);
    if (result < 0)
        return result;
    // out may be mPrimary itself: the primary is tested right after its own creation.
    if (mPrimary == nullptr) {
        out.reset();
        return platform::kErrInvalidObject;
    }
    // Every surface is accepted or refused by the primary's format, not by its own.
    const platform::PixelFormat primary = mPrimary->GetSurfaceDesc().mFormat;
    // The order flag is updated even when the depth check below then refuses the surface.
    gRGBPixelOrder = IsRgbOrder(primary);
    if (!ServedBitCount(primary.mBitCount)) {
        out.reset();
        return platform::kErrInvalidPixelFormat;
    }
    return result;
}

void DDInterface::ClearSurface(platform::Surface* surface)
{
    if (surface == nullptr)
        return;
    // A lock failure is ignored and the surface stays as it was; mDisplayLock is not taken here.
    platform::SurfaceDesc desc;
    if (surface->Lock(desc) < 0)
        return;
    // Only the visible bytes of each row are zeroed while the step uses the pitch, so 640 pixels
    // at 16 bits clear 1280 bytes per row and skip any row padding.
    const std::size_t rowBytes = std::size_t(desc.mFormat.mBitCount / 8) * std::size_t(desc.mWidth);
    auto* row = static_cast<std::uint8_t*>(desc.mPixels);
    for (std::int32_t y = 0; y < desc.mHeight; ++y, row += desc.mPitch)
        std::memset(row, 0, rowBytes);
    surface->Unlock();
}

void DDInterface::AddImage(DDImage* image)
{
    CriticalSectionLock lock(mDisplayLock);
    // The set is keyed by pointer, so a second insert of the same image changes nothing.
    mImageSet.insert(image);
}

void DDInterface::RemoveImage(DDImage* image)
{
    CriticalSectionLock lock(mDisplayLock);
    // Erasing an image that was never added has no effect.
    mImageSet.erase(image);
}

void DDInterface::RemoveImageTexture(MemoryImage* image)
{
    // Without the 3D helper there is no texture to drop, so the call does nothing.
    if (mD3D != nullptr)
        mD3D->RemoveImageTexture(image);
}

bool DDInterface::ChangeCursorImage(Image* image)
{
    CriticalSectionLock lock(mDisplayLock);
    // Identity is by pointer. Setting the same image again leaves the serial alone, so the serial
    // counts only real changes.
    const bool changed = image != mCursorImage;
    mCursorImage = image;
    if (changed)
        ++mCursorSerial;
    return changed;
}

bool DDInterface::ReportError(platform::Result result, const char* operation)
{
    // Non-negative results count as success and leave mLastError untouched; the return value is
    // true only for a failure.
    if (result >= 0)
        return false;
    // A null operation yields a message starting with ": ". For 0x887601C2 and "Lock" the text is
    // "Lock: DDERR_SURFACELOST".
    mLastError = std::string(operation != nullptr ? operation : "") + ": " +
                 GetDirectXErrorName(result);
    return true;
}

int DDInterface::ReadPixelFormat()
{
    CriticalSectionLock lock(mDisplayLock);
    // Every failure returns before SetPixelFormat, so the stored format and tables keep their
    // previous values.
    if (mPrimary == nullptr)
        return kInvalidColorDepth;
    const platform::PixelFormat format = mPrimary->GetSurfaceDesc().mFormat;
    if (!ServedBitCount(format.mBitCount))
        return kInvalidColorDepth;
    // The drawing code spreads 8-bit channels into each field: a wider field has no meaning
    // there and would ask for tables of billions of entries.
    for (std::uint32_t mask : {format.mRMask, format.mGMask, format.mBMask})
        if (MaskWidth(mask) > 8)
            return kInvalidColorDepth;

    // Reached only for a 16- or 32-bit primary with every channel at most 8 bits wide. This yields
    // 0, the success result.
    SetPixelFormat(format.mBitCount, format.mRMask, format.mGMask, format.mBMask);
    gRGBPixelOrder = IsRgbOrder(format);
    // Indices 0, 1 and 2 hold red, green and blue, each sized from that channel's cached width.
    ChannelSaturationTables[0] = SaturationTable(mRWidth);
    ChannelSaturationTables[1] = SaturationTable(mGWidth);
    ChannelSaturationTables[2] = SaturationTable(mBWidth);
    return 0;
}

void DDInterface::Cleanup()
{
    CriticalSectionLock lock(mDisplayLock);
    // Cleared first so the display reads as not ready for the whole teardown.
    mReady = false;
    // The textures go before the surfaces and the device they were made on.
    if (mD3D != nullptr)
        mD3D->Cleanup();
    // The cursor area images are deleted and nulled before their surfaces are released.
    DeleteOwned(mOldCursorAreaImage);
    DeleteOwned(mNewCursorAreaImage);
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    mCursorLayer.reset();
    mCursorLayerBounds = Rect();
    mCursorLayerPixels.clear();
    // The screen image goes after the cursor layer and before the surfaces it may draw on.
    DeleteOwned(mScreenImage);
    mDrawSurface.reset();
    mBackBuffer.reset();
    mPrimary.reset();
    // The 3D device is released only after every surface made for it has been reset.
    Release3DDevice();
    // After the surfaces: the drawing surface may be the screen's frame memory.
    mScreen.reset();
    // The device goes last, after every surface it created.
    mDirectDraw.reset();
}

} // namespace Zest
