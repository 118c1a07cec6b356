#pragma once
// The display of the application: the screen's pixel format and the display lock that serialises
// every change of the display's, the application's and the shared images' sets. Surfaces,
// presentation and the 3D back-end build on this object.
#include <cstdint>

#include "framework/app/CommonUtils.h"

namespace Zest {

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

class DDInterface : public NativeDisplay {
public:
    explicit DDInterface(ZestAppBase* app);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // Frees the image's 3D textures; an image has none while no 3D back-end runs.
    void RemoveImageTexture(MemoryImage* image);

    ZestAppBase* mOwnerApp = nullptr; // not owned
    bool mUse3D = false;
    // Re-entrant; taken through CriticalSectionLock.
    LockSection mDisplayLock;
};

} // namespace Zest
