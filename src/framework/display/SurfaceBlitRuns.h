#pragma once
// What the plain and the mirrored surface blits share: packed pixel arithmetic, the surface lock
// guard, and the per-pixel formulas of the run walk over the source's alpha classes. A walk calls
// Full for a pixel of an opaque run (without reading the destination) and Partial for the others.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/display/BlitRows.h"
#include "framework/display/DDImage.h"
#include "framework/display/VectorKernels.h"

namespace Zest::surface_runs {

using blit_rows::RunLength;
using std::uint32_t;

// ---- Packed arithmetic ------------------------------------------------------------------------

constexpr uint32_t RB(uint32_t x) { return x & 0x00FF00FFu; }
constexpr uint32_t G(uint32_t x) { return x & 0x0000FF00u; }

// A 16-bit pixel with green moved above the others, so one product weights all three fields.
constexpr uint32_t Spread565(uint32_t v) { return (v * 0x10001u) & 0x07E0F81Fu; }
constexpr uint32_t Spread555(uint32_t v) { return (v * 0x10001u) & 0x03E07C1Fu; }
// The same for the low 16 bits of a native word (its alpha byte is ignored).
constexpr uint32_t SpreadN565(uint32_t n) { return ((n << 16) | (n & 0xF81Fu)) & 0x07E0F81Fu; }
constexpr uint32_t SpreadN555(uint32_t n) { return ((n << 16) | (n & 0x7C1Fu)) & 0x03E07C1Fu; }
constexpr uint32_t Fold(uint32_t y) { return (y | (y >> 16)) & 0xFFFFu; }

// Colour channels are 0..255 by contract; clamped so that a stray value cannot overflow a product
// or index past a table. Inside the range nothing changes.
constexpr uint32_t ColourChannel(std::int32_t value) { return uint32_t(std::clamp(value, 0, 255)); }

// Unlocks what it locked, on every way out.
class SurfaceLocks {
public:
    explicit SurfaceLocks(DDImage& image) : mImage(image) {}
    ~SurfaceLocks()
    {
        for (; mCount > 0; --mCount)
            mImage.UnlockSurface();
    }
    SurfaceLocks(const SurfaceLocks&) = delete;
    SurfaceLocks& operator=(const SurfaceLocks&) = delete;

    bool Lock()
    {
        if (!mImage.LockSurface())
            return false;
        ++mCount;
        return true;
    }

private:
    DDImage& mImage;
    int mCount = 0;
};

// The locked pixels of a 16- or 32-bit image.
struct LockedPixels {
    uint8_t* mPixels = nullptr;
    std::ptrdiff_t mPitch = 0;
    int mBitCount = 0;
    uint32_t mMask[3] = {}; // red, green, blue
};

// Takes the image's lock; false for bit counts other than 16 and 32, or no pixels. width and
// height are the surface's own (the lock's when there is no surface).
inline bool ReadLockedPixels(const DDImage& image, LockedPixels& target, int& width, int& height)
{
    const platform::SurfaceDesc& desc = image.mLockDesc;
    target.mBitCount = desc.mFormat.mBitCount;
    if ((target.mBitCount != 16 && target.mBitCount != 32) || desc.mPixels == nullptr)
        return false;
    target.mPixels = static_cast<uint8_t*>(desc.mPixels);
    target.mPitch = desc.mPitch;
    target.mMask[0] = desc.mFormat.mRMask;
    target.mMask[1] = desc.mFormat.mGMask;
    target.mMask[2] = desc.mFormat.mBMask;
    width = image.mSurface != nullptr ? image.mSurface->GetWidth() : desc.mWidth;
    height = image.mSurface != nullptr ? image.mSurface->GetHeight() : desc.mHeight;
    return true;
}

// The source's native words for the display: indexed when the source is palettised.
inline bool ReadNativeRows(MemoryImage& source, NativeDisplay* display, blit_rows::SourceRows& rows)
{
    // An opaque picture's native words on an XRGB8888 display are its pixels themselves (alpha 255
    // premultiplies nothing): they are read as they are, and no copy is made of them.
    source.AnalyseBits();
    if (source.mNativeAlpha == nullptr && source.mBits != nullptr && source.mPalette == nullptr &&
        !source.mForced && !source.mHasAlpha && !source.mHasTrans && display != nullptr &&
        display->mBitCount == 32 && display->mRMask == 0xFF0000u && display->mGMask == 0xFF00u &&
        display->mBMask == 0xFFu) {
        rows.mWords = source.mBits.get();
        rows.mWordsSerial = 0;
        rows.mIndices = nullptr;
        rows.mStride = source.mWidth;
        return true;
    }
    rows.mWords = source.GetNativeBits(display);
    if (rows.mWords == nullptr)
        return false;
    rows.mWordsSerial = source.mNativeSerial;
    rows.mIndices = source.mPalette != nullptr ? source.mPaletteIndices.get() : nullptr;
    rows.mStride = source.mWidth;
    return true;
}

// ---- Premultiplied native words over the destination ------------------------------------------

// Colour White: the source side is the premultiplied word itself, only the destination is weighted.
struct RunsWhite565 {
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t a = n >> 24;
        return (Fold(((Spread565(d) * ((256 - a) >> 3)) >> 5) & 0x07E0F81Fu) + n) & 0xFFFFu;
    }
};

struct RunsWhite555 {
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t a = n >> 24;
        return (Fold(((Spread555(d) * ((256 - a) >> 3)) >> 5) & 0x03E07C1Fu) + n) & 0xFFFFu;
    }
};

struct RunsWhiteMasks16 {
    uint32_t mMask[3];
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t w = 256 - (n >> 24);
        uint32_t result = n;
        for (int c = 0; c < 3; ++c)
            result += (((d & mMask[c]) * w) >> 8) & mMask[c];
        return result & 0xFFFFu;
    }
};

struct RunsWhite32 {
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t w = 256 - (n >> 24);
        return n + (((RB(d) * w) >> 8) & 0x00FF00FFu) + (((G(d) * w) >> 8) & 0x0000FF00u);
    }
};

// Other colours: fw[a] = 256 - (a * ca) / 255, the destination's weight under a pixel of alpha a.
struct ColourWeights {
    uint32_t mFactor[3] = {}; // (channel * ca) / 255: red, green, blue
    bool mGrey = false;
    uint32_t mDestWeight[256]; // every entry is set below: not cleared first

    explicit ColourWeights(const Color& color)
    {
        const uint32_t ca = ColourChannel(color.mAlpha);
        mFactor[0] = ColourChannel(color.mRed) * ca / 255;
        mFactor[1] = ColourChannel(color.mGreen) * ca / 255;
        mFactor[2] = ColourChannel(color.mBlue) * ca / 255;
        mGrey = mFactor[0] == mFactor[1] && mFactor[1] == mFactor[2];
        for (uint32_t a = 0; a < 256; ++a)
            mDestWeight[a] = 256 - a * ca / 255;
    }
};

// Grey on 565 and 555: 5-bit weights on the spread pixels.
template <uint32_t kFieldMask, uint32_t (*kSpreadWord)(uint32_t),
          uint32_t (*kSpreadPixel)(uint32_t)>
struct RunsGrey16 {
    const uint32_t* mDestWeight;
    uint32_t mFactor; // f >> 3
    uint32_t Full(uint32_t n) const { return Fold(((kSpreadWord(n) * mFactor) >> 5) & kFieldMask); }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t fw = mDestWeight[n >> 24];
        return Fold(((kSpreadWord(n) * mFactor + kSpreadPixel(d) * (fw >> 3)) >> 5) & kFieldMask);
    }
};
using RunsGrey565 = RunsGrey16<0x07E0F81Fu, SpreadN565, Spread565>;
using RunsGrey555 = RunsGrey16<0x03E07C1Fu, SpreadN555, Spread555>;

struct RunsGrey32 {
    const uint32_t* mDestWeight;
    uint32_t mFactor;
    uint32_t Full(uint32_t n) const
    {
        return (((G(n) * mFactor) >> 8) & 0xFF00u) | (((RB(n) * mFactor) >> 8) & 0x00FF00FFu);
    }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t fw = mDestWeight[n >> 24];
        return ((((G(d) * fw) + (G(n) * mFactor)) >> 8) & 0xFF00u) |
               ((((RB(d) * fw) + (RB(n) * mFactor)) >> 8) & 0x00FF00FFu);
    }
};

struct RunsColourMasks {
    const uint32_t* mDestWeight;
    uint32_t mMask[3];
    uint32_t mFactor[3];
    uint32_t Full(uint32_t n) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c)
            result += (((n & mMask[c]) * mFactor[c]) >> 8) & mMask[c];
        return result;
    }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t fw = mDestWeight[n >> 24];
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c)
            result += ((((d & mMask[c]) * fw) + ((n & mMask[c]) * mFactor[c])) >> 8) & mMask[c];
        return result;
    }
};

// Picks the run walk's op for the colour on a 16- or 32-bit surface of the masks (red, green,
// blue) and calls draw(std::type_identity<Pixel>{}, opaqueRuns, op). White over 32 bits, 565 and
// 555 takes White32, White565 and White555, so a walk may bring its own forms of them. The walk's
// loops are mostly inlined here: it starts on a cache line, so its speed does not depend on where
// the linker puts it.
template <class White32, class White565, class White555, class Draw>
ZEST_VECTOR_BUILD void DrawAlphaRunsFor(const Color& color, int bitCount, const uint32_t (&mask)[3], Draw&& draw)
{
    constexpr std::type_identity<std::uint16_t> k16;
    constexpr std::type_identity<uint32_t> k32;
    const uint32_t green = mask[1];
    const bool is16 = bitCount == 16;
    if (color == Color::White) {
        if (!is16)
            draw(k32, true, White32{});
        else if (green == 0x07E0u)
            draw(k16, true, White565{});
        else if (green == 0x03E0u)
            draw(k16, true, White555{});
        else
            draw(k16, true, RunsWhiteMasks16{{mask[0], mask[1], mask[2]}});
        return;
    }

    const ColourWeights weights(color);
    // Opaque runs are copied (scaled) only under an opaque colour; otherwise they blend too.
    const bool opaqueRuns = ColourChannel(color.mAlpha) == 255;
    const uint32_t f = weights.mFactor[0];
    const RunsColourMasks masks{weights.mDestWeight,
                                {mask[0], mask[1], mask[2]},
                                {weights.mFactor[0], weights.mFactor[1], weights.mFactor[2]}};
    if (is16) {
        if (weights.mGrey && green == 0x07E0u)
            draw(k16, opaqueRuns, RunsGrey565{weights.mDestWeight, f >> 3});
        else if (weights.mGrey && green == 0x03E0u)
            draw(k16, opaqueRuns, RunsGrey555{weights.mDestWeight, f >> 3});
        else
            draw(k16, opaqueRuns, masks);
    } else if (weights.mGrey) {
        draw(k32, opaqueRuns, RunsGrey32{weights.mDestWeight, f});
    } else {
        draw(k32, opaqueRuns, masks);
    }
}

// ---- Palettised sources onto 32 bits: one blend per palette entry -----------------------------

// On 32 bits the white, grey and 8-bit-field colour formulas give every byte of the result as
// ((d * weight + term) mod 2^16) >> 8 from the destination's byte d, where weight and term depend
// only on the source word (and the colour): a skipped pixel has weight 256 and term 0, the alpha
// byte of a coloured result weight 0 and term 0. The products of one field never reach past the
// 16 bits above the field, so only the sum modulo 2^16 counts. What does not split into bytes is a
// carry from one field into the next: the white sum n + d * (256 - a) >> 8 past 255, and the grey
// sum of blue past 16 bits; an entry where some destination could make one is refused, and the
// palette takes the run walk. Premultiplied words never do.
struct EntryBlends {
    // Weight and term of each entry side by side (one load), as four 16-bit lanes: bytes 0 to 3 of
    // the word.
    alignas(16) std::uint64_t mEntry[256][2];
};

constexpr std::uint64_t Lanes4(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3)
{
    return std::uint64_t(b0 & 0xFFFFu) | (std::uint64_t(b1 & 0xFFFFu) << 16) |
           (std::uint64_t(b2 & 0xFFFFu) << 32) | (std::uint64_t(b3 & 0xFFFFu) << 48);
}

// The byte of each lane from the destination word d.
constexpr uint32_t BlendBytes(std::uint64_t weight, std::uint64_t term, uint32_t d)
{
    uint32_t result = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t lane = uint32_t(std::uint16_t(((d >> (8 * k)) & 0xFFu) * ((weight >> (16 * k)) & 0xFFFFu) +
                                                     ((term >> (16 * k)) & 0xFFFFu)));
        result |= (lane >> 8) << (8 * k);
    }
    return result;
}

// Fills the entries for the 256 native words under the colour; false when one of them does not
// split into bytes. White takes any 32-bit layout, as its formula does; so does a grey colour. Other
// colours hold for the 8-bit fields red 0xFF0000, green 0xFF00 and blue 0xFF only: the caller
// asks for those.
inline bool BuildEntryBlends(const uint32_t* native, const Color& color, EntryBlends& out)
{
    constexpr std::uint64_t kSkip = Lanes4(256, 256, 256, 256);
    if (color == Color::White) {
        for (int i = 0; i < 256; ++i) {
            const uint32_t n = native[i];
            const uint32_t a = n >> 24;
            const uint32_t w = 256 - a;
            const uint32_t term[4] = {(n & 0xFFu) << 8, ((n >> 8) & 0xFFu) << 8, ((n >> 16) & 0xFFu) << 8,
                                      (n >> 24) << 8};
            std::uint64_t* entry = out.mEntry[i];
            entry[1] = Lanes4(term[0], term[1], term[2], term[3]);
            if (a == 0) {
                entry[0] = kSkip;
                entry[1] = 0;
            } else if (a == 255) {
                entry[0] = 0;
            } else {
                for (int k = 0; k < 3; ++k)
                    if ((term[k] >> 8) + ((255 * w) >> 8) > 255)
                        return false;
                entry[0] = Lanes4(w, w, w, 0);
            }
        }
        return true;
    }

    const uint32_t ca = ColourChannel(color.mAlpha);
    // Bytes 0, 1, 2 of the native word: blue, green, red.
    const uint32_t factor[3] = {ColourChannel(color.mBlue) * ca / 255, ColourChannel(color.mGreen) * ca / 255,
                                ColourChannel(color.mRed) * ca / 255};
    const bool grey = factor[0] == factor[1] && factor[1] == factor[2];
    const bool opaqueRuns = ca == 255;
    for (int i = 0; i < 256; ++i) {
        const uint32_t n = native[i];
        const uint32_t a = n >> 24;
        uint32_t term[3];
        for (int k = 0; k < 3; ++k)
            term[k] = ((n >> (8 * k)) & 0xFFu) * factor[k];
        std::uint64_t* entry = out.mEntry[i];
        if (a == 0) {
            entry[0] = kSkip;
            entry[1] = 0;
            continue;
        }
        entry[1] = Lanes4(term[0], term[1], term[2], 0);
        if (opaqueRuns && a == 255) {
            entry[0] = 0;
            continue;
        }
        const uint32_t fw = 256 - a * ca / 255;
        if (grey && 255 * fw + term[0] > 0xFFFFu)
            return false;
        entry[0] = Lanes4(fw, fw, fw, 0);
    }
    return true;
}

// The entries of the last few palettes and colours drawn on this thread. A palette is known by its
// 256 native words, not by where they are, so a freed and reused table cannot hit a stale entry;
// or by the number of the native copy it is (serial, not 0), which no other copy ever has.
class EntryBlendCache {
public:
    // The entries for the native words under the colour, or null when they do not split into bytes.
    const EntryBlends* Find(const uint32_t* native, std::uint64_t serial, const Color& color)
    {
        const Key key = KeyOf(color);
        // The last one first: text draws glyph after glyph of one palette in one colour.
        Slot& last = mSlots[mLast];
        if (serial != 0 && last.mFilled && last.mSerial == serial && last.mKey == key)
            return last.mUsable ? &last.mBlends : nullptr;
        if (Matches(last, key, native)) {
            last.mSerial = serial;
            return last.mUsable ? &last.mBlends : nullptr;
        }
        for (int k = 0; k < kSlots; ++k) {
            if (k != mLast && Matches(mSlots[k], key, native)) {
                mLast = k;
                mSlots[k].mSerial = serial;
                return mSlots[k].mUsable ? &mSlots[k].mBlends : nullptr;
            }
        }
        mLast = (mLast + 1) % kSlots;
        Slot& slot = mSlots[mLast];
        slot.mFilled = true;
        slot.mKey = key;
        slot.mSerial = serial;
        std::memcpy(slot.mNative, native, sizeof slot.mNative);
        slot.mUsable = BuildEntryBlends(native, color, slot.mBlends);
        return slot.mUsable ? &slot.mBlends : nullptr;
    }

private:
    struct Key {
        std::int32_t mChannels[4];
        bool operator==(const Key&) const = default;
    };
    // White is told apart from a colour that clamps to the same channels.
    static Key KeyOf(const Color& color)
    {
        if (color == Color::White)
            return {{-1, -1, -1, -1}};
        return {{std::int32_t(ColourChannel(color.mRed)), std::int32_t(ColourChannel(color.mGreen)),
                 std::int32_t(ColourChannel(color.mBlue)), std::int32_t(ColourChannel(color.mAlpha))}};
    }

    static constexpr int kSlots = 4;
    struct Slot {
        bool mFilled = false;
        bool mUsable = false;
        Key mKey{};
        std::uint64_t mSerial = 0; // of the copy the words were last found in; 0 unknown
        uint32_t mNative[256];
        EntryBlends mBlends;
    };
    static bool Matches(const Slot& slot, const Key& key, const uint32_t* native)
    {
        return slot.mFilled && slot.mKey == key &&
               std::memcmp(slot.mNative, native, sizeof slot.mNative) == 0;
    }
    Slot mSlots[kSlots];
    int mLast = 0;
};

// This thread's cache.
inline EntryBlendCache& ThreadEntryBlends()
{
    thread_local EntryBlendCache cache;
    return cache;
}

// A surface's channels with the display's saturation tables (entry i = min(i, field maximum)).
struct ChannelTables {
    uint32_t mMask[3]; // red, green, blue
    int mShift[3];
    const std::int32_t* mTable[3];
};

// Any layout, through the tables: white adds the fields as they are, other colours add each
// source field scaled by its factor.
template <bool kWhite>
struct AddTables {
    ChannelTables mChannels;
    uint32_t mFactor[3];
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mChannels.mMask[c];
            const int shift = mChannels.mShift[c];
            const uint32_t index =
                kWhite ? ((d & m) + (n & m)) >> shift
                       : ((d & m) >> shift) + ((((n & m) >> shift) * mFactor[c]) >> 8);
            result |= uint32_t(mChannels.mTable[c][index]) << shift;
        }
        return result;
    }
};

} // namespace Zest::surface_runs
