#include "framework/display/DDInterface.h"

#include "framework/display/Image.h"

namespace Zest {

// The image a drawing context on no image draws into.
Image gEmptyImage;

NativeDisplay::~NativeDisplay() = default;

std::int32_t NativeDisplay::MaskShift(std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    std::int32_t shift = 0;
    while ((mask & (1u << shift)) == 0)
        ++shift;
    return shift;
}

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

DDInterface::DDInterface(ZestAppBase* app) : mOwnerApp(app) {}

DDInterface::~DDInterface() = default;

void DDInterface::RemoveImageTexture(MemoryImage*) {}

} // namespace Zest
