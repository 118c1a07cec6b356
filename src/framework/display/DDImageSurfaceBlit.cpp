// Blits of memory images into the 16- or 32-bit surface of a display image: normal (four methods:
// straight from the pixels, surface to surface, copy of the native words, and the run walk),
// additive and multiplied. Every routine picks one specialised loop per call (pixel size, source
// kind, channel layout, colour class), so no inner loop tests a feature.
#include "framework/display/DDImage.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/display/DDInterface.h"

namespace Zest {

namespace {

using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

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

// Saturating adds of packed fields: the sum without the fields' top bits cannot carry into the
// next field, the top bits are added by xor, and every field that carried out is filled with ones.
// They give what the display's saturation tables give (entry i = min(i, max)) for these layouts.
constexpr uint32_t SaturatingAdd888(uint32_t a, uint32_t b) // alpha bytes 0
{
    const uint32_t sum = (a & 0x007F7F7Fu) + (b & 0x007F7F7Fu);
    const uint32_t wrapped = sum ^ ((a ^ b) & 0x00808080u);
    const uint32_t carry = ((a & b) | ((a | b) & ~wrapped)) & 0x00808080u;
    return wrapped | ((carry << 1) - (carry >> 7));
}

constexpr uint32_t SaturatingAdd565(uint32_t a, uint32_t b) // 16-bit values
{
    const uint32_t sum = (a & 0x7BEFu) + (b & 0x7BEFu);
    const uint32_t wrapped = sum ^ ((a ^ b) & 0x8410u);
    const uint32_t carry = ((a & b) | ((a | b) & ~wrapped)) & 0x8410u;
    return (wrapped | ((carry << 1) - ((carry & 0x8010u) >> 4) - ((carry & 0x0400u) >> 5))) &
           0xFFFFu;
}

constexpr uint32_t SaturatingAdd555(uint32_t a, uint32_t b) // 15-bit values
{
    const uint32_t sum = (a & 0x3DEFu) + (b & 0x3DEFu);
    const uint32_t wrapped = sum ^ ((a ^ b) & 0x4210u);
    const uint32_t carry = ((a & b) | ((a | b) & ~wrapped)) & 0x4210u;
    return (wrapped | ((carry << 1) - (carry >> 4))) & 0x7FFFu;
}

// The source channel that a surface mask holds: red, green, blue.
constexpr uint32_t SourceChannel(uint32_t s, int c) { return (s >> (16 - 8 * c)) & 0xFFu; }

// Colour channels are 0..255 by contract; clamped so that a stray value cannot index past a
// table. Inside the range nothing changes.
uint32_t ColourChannel(std::int32_t value) { return uint32_t(std::clamp(value, 0, 255)); }

// Copies words in 64-byte blocks that the compiler moves with vector registers: for the short
// runs of the run walk a library call costs more.
inline void CopyWords(uint32_t* d, const uint32_t* s, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
        std::memcpy(d + i, s + i, 64);
    for (; i < count; ++i)
        d[i] = s[i];
}

// ---- Where the pixels are ---------------------------------------------------------------------

// The part of the rectangle that lies inside both images: the callers clip, this only keeps a
// stray rectangle from reaching outside either array.
struct Area {
    int mSourceX = 0;
    int mSourceY = 0;
    int mDestX = 0;
    int mDestY = 0;
    int mWidth = 0;
    int mHeight = 0;
};

bool ClipArea(const Rect& sourceRect, int x, int y, int sourceWidth, int sourceHeight,
              int destWidth, int destHeight, Area& area)
{
    std::int64_t sx = sourceRect.mX, sy = sourceRect.mY, dx = x, dy = y;
    std::int64_t width = sourceRect.mWidth, height = sourceRect.mHeight;
    const auto cutLow = [](std::int64_t& a, std::int64_t& b, std::int64_t& size) {
        if (a < 0) { size += a; b -= a; a = 0; }
        if (b < 0) { size += b; a -= b; b = 0; }
    };
    cutLow(sx, dx, width);
    cutLow(sy, dy, height);
    width = std::min({width, sourceWidth - sx, destWidth - dx});
    height = std::min({height, sourceHeight - sy, destHeight - dy});
    if (width <= 0 || height <= 0)
        return false;
    area = {int(sx), int(sy), int(dx), int(dy), int(width), int(height)};
    return true;
}

// The locked destination.
struct Target {
    uint8_t* mPixels = nullptr;
    std::ptrdiff_t mPitch = 0;
    int mBitCount = 0;
    uint32_t mMask[3] = {}; // red, green, blue

    template <class Pixel>
    Pixel* Row(int x, int y) const
    {
        return reinterpret_cast<Pixel*>(mPixels + std::ptrdiff_t(y) * mPitch) + x;
    }
};

// Source words taken straight from one word per pixel.
struct DirectSource {
    static constexpr bool kDirect = true;
    struct Row {
        const uint32_t* mAt;
        uint32_t operator[](std::ptrdiff_t i) const { return mAt[i]; }
    };
    const uint32_t* mWords;
    std::ptrdiff_t mStride;
    Row At(int x, int y) const { return {mWords + std::ptrdiff_t(y) * mStride + x}; }
};

// Source words looked up through the pixel's palette index.
struct PaletteSource {
    static constexpr bool kDirect = false;
    struct Row {
        const uint8_t* mAt;
        const uint32_t* mTable;
        uint32_t operator[](std::ptrdiff_t i) const { return mTable[mAt[i]]; }
    };
    const uint8_t* mIndices;
    const uint32_t* mTable;
    std::ptrdiff_t mStride;
    Row At(int x, int y) const { return {mIndices + std::ptrdiff_t(y) * mStride + x, mTable}; }
};

// One word per pixel, or a 256-word table with one index per pixel.
struct SourceStores {
    const uint32_t* mWords = nullptr;
    const uint8_t* mIndices = nullptr;
    std::ptrdiff_t mStride = 0;

    template <class Body>
    void Visit(Body&& body) const
    {
        if (mIndices != nullptr)
            body(PaletteSource{mIndices, mWords, mStride});
        else
            body(DirectSource{mWords, mStride});
    }
};

// The native words of the source for the display: indexed when the source is palettised.
bool NativeStores(MemoryImage& source, NativeDisplay* display, SourceStores& stores)
{
    const uint32_t* native = source.GetNativeBits(display);
    if (native == nullptr)
        return false;
    stores.mWords = native;
    stores.mIndices = source.mPalette != nullptr ? source.mPaletteIndices.get() : nullptr;
    stores.mStride = source.mWidth;
    return true;
}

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

// The locked surface of a 16- or 32-bit image, and the part of the rectangle inside it.
bool ReadTarget(const DDImage& image, const MemoryImage& source, int x, int y,
                const Rect& sourceRect, Target& target, Area& area)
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
    const int width = image.mSurface != nullptr ? image.mSurface->GetWidth() : desc.mWidth;
    const int height = image.mSurface != nullptr ? image.mSurface->GetHeight() : desc.mHeight;
    return ClipArea(sourceRect, x, y, source.mWidth, source.mHeight, width, height, area);
}

// ---- The row loops ----------------------------------------------------------------------------

// Rows of one word per pixel, which can be copied as they are.
template <class Row>
constexpr bool kWordRow = std::is_same_v<Row, DirectSource::Row>;

// Every pixel from its source word and the destination.
template <class Pixel, class Row, class Op>
void BlendRow(Pixel* __restrict d, const Row s, const int width, const Op op)
{
    for (int i = 0; i < width; ++i)
        d[i] = Pixel(op.Apply(s[i], d[i]));
}

template <class Pixel, class Source, class Op>
void BlendRows(const Target& target, const Area& area, const Source& source, const Op& op)
{
    for (int j = 0; j < area.mHeight; ++j)
        BlendRow<Pixel>(target.Row<Pixel>(area.mDestX, area.mDestY + j),
                        source.At(area.mSourceX, area.mSourceY + j), area.mWidth, op);
}

// The native words as they are; with kSkipTransparent the words of alpha 0 are left out.
template <class Pixel, bool kSkipTransparent, class Row>
void CopyRow(Pixel* __restrict d, const Row s, const int width)
{
    if constexpr (!kSkipTransparent && sizeof(Pixel) == 4 && kWordRow<Row>) {
        std::memcpy(d, s.mAt, std::size_t(width) * 4);
    } else {
        for (int i = 0; i < width; ++i) {
            const uint32_t n = s[i];
            if constexpr (kSkipTransparent)
                d[i] = (n >> 24) != 0 ? Pixel(n) : d[i];
            else
                d[i] = Pixel(n);
        }
    }
}

template <class Pixel, bool kSkipTransparent, class Source>
void CopyRows(const Target& target, const Area& area, const Source& source)
{
    if constexpr (!kSkipTransparent && sizeof(Pixel) == 4 && Source::kDirect) {
        // Whole rows on both sides follow each other without gaps: one copy.
        if (target.mPitch == std::ptrdiff_t(area.mWidth) * 4 && source.mStride == area.mWidth) {
            std::memcpy(target.Row<Pixel>(area.mDestX, area.mDestY),
                        source.At(area.mSourceX, area.mSourceY).mAt,
                        std::size_t(area.mWidth) * std::size_t(area.mHeight) * 4);
            return;
        }
    }
    for (int j = 0; j < area.mHeight; ++j)
        CopyRow<Pixel, kSkipTransparent>(target.Row<Pixel>(area.mDestX, area.mDestY + j),
                                         source.At(area.mSourceX, area.mSourceY + j), area.mWidth);
}

// The length of the run at i, within the row's remaining pixels (a map byte is never 0; a stray
// 0 still moves on).
inline int RunLength(uint8_t mapByte, int remaining)
{
    return std::max(1, std::min(int(mapByte), remaining));
}

// One row of the run walk. Locals only: the stores into the surface cannot alias them, so nothing
// is reloaded between runs.
template <class Pixel, bool kOpaqueRuns, class Row, class Op>
void AlphaRunsRow(Pixel* __restrict d, const Row s, const uint8_t* m, const int width, const Op op)
{
    for (int i = 0; i < width;) {
        const int end = i + RunLength(m[i], width - i);
        const uint32_t a = s[i] >> 24;
        if (a == 0) {
            // Nothing to draw.
        } else if (kOpaqueRuns && a == 255) {
            if constexpr (Op::kFullIsWord && sizeof(Pixel) == 4 && kWordRow<Row>) {
                CopyWords(d + i, s.mAt + i, std::size_t(end - i));
            } else {
                for (int k = i; k < end; ++k)
                    d[k] = Pixel(op.Full(s[k]));
            }
        } else {
            for (int k = i; k < end; ++k)
                d[k] = Pixel(op.Partial(s[k], d[k]));
        }
        i = end;
    }
}

// Runs of like alpha class: transparent runs are skipped; opaque runs are drawn by Full without
// reading the destination (copied when Full is the word itself) when kOpaqueRuns holds, else
// blended like the partial runs.
template <class Pixel, bool kOpaqueRuns, class Source, class Op>
void AlphaRuns(const Target& target, const Area& area, const Source& source, const uint8_t* map,
               std::ptrdiff_t mapStride, const Op& op)
{
    for (int j = 0; j < area.mHeight; ++j)
        AlphaRunsRow<Pixel, kOpaqueRuns>(
            target.Row<Pixel>(area.mDestX, area.mDestY + j),
            source.At(area.mSourceX, area.mSourceY + j),
            map + std::ptrdiff_t(area.mSourceY + j) * mapStride + area.mSourceX, area.mWidth, op);
}

// Ops that saturate every byte of a 32-bit word alike (the 8-bit layout) say so.
template <class Op>
constexpr bool kBytewise = requires { Op::kBytewise; };

// The 8-bit layout's white additive over a run of words. Where the compiler has vector types,
// four words at a time as sixteen bytes: a byte that wrapped is below its destination byte and
// becomes 0xFF, then the alpha bytes (byte 3 of each word on a little-endian machine) are cleared.
// The rest word by word.
void AddBytesSaturating(uint32_t* __restrict d, const uint32_t* s, int count)
{
    int k = 0;
#if defined(__GNUC__)
    if constexpr (std::endian::native == std::endian::little) {
        typedef uint8_t Bytes16 __attribute__((vector_size(16)));
        const Bytes16 keep = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0,
                              0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
        for (; k + 4 <= count; k += 4) {
            Bytes16 to, from;
            std::memcpy(&to, d + k, 16);
            std::memcpy(&from, s + k, 16);
            const Bytes16 sum = to + from;
            const Bytes16 result = (sum | Bytes16(sum < to)) & keep;
            std::memcpy(d + k, &result, 16);
        }
    }
#endif
    for (; k < count; ++k)
        d[k] = SaturatingAdd888(d[k] & 0x00FFFFFFu, s[k] & 0x00FFFFFFu);
}

// One row of runs of black and not black native colour: the black runs are skipped.
template <class Pixel, class Row, class Op>
void ColourRunsRow(Pixel* __restrict d, const Row s, const uint8_t* m, const int width, const Op op)
{
    for (int i = 0; i < width;) {
        const int end = i + RunLength(m[i], width - i);
        if ((s[i] & 0x00FFFFFFu) != 0) {
            if constexpr (kBytewise<Op> && kWordRow<Row>) {
                AddBytesSaturating(d + i, s.mAt + i, end - i);
            } else {
                for (int k = i; k < end; ++k)
                    d[k] = Pixel(op.Apply(s[k], d[k]));
            }
        }
        i = end;
    }
}

template <class Pixel, class Source, class Op>
void ColourRuns(const Target& target, const Area& area, const Source& source, const uint8_t* map,
                std::ptrdiff_t mapStride, const Op& op)
{
    for (int j = 0; j < area.mHeight; ++j)
        ColourRunsRow<Pixel>(target.Row<Pixel>(area.mDestX, area.mDestY + j),
                             source.At(area.mSourceX, area.mSourceY + j),
                             map + std::ptrdiff_t(area.mSourceY + j) * mapStride + area.mSourceX,
                             area.mWidth, op);
}

// ---- Method V: straight from the ARGB pixels, not premultiplied -------------------------------

struct Direct565 {
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t dd = Spread565(d);
        const uint32_t ss = ((s & 0xFC00u) << 11) + ((s >> 3) & 0x1Fu) + ((s >> 8) & 0xF800u);
        return Fold((dd + (((ss - dd) * ((s >> 24) >> 3)) >> 5)) & 0x07E0F81Fu);
    }
};

struct Direct555 {
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t dd = Spread555(d);
        const uint32_t ss = ((s >> 3) & 0x1Fu) + ((s >> 9) & 0x7C00u) + ((s & 0xF800u) << 10);
        return Fold((dd + (((ss - dd) * ((s >> 24) >> 3)) >> 5)) & 0x03E07C1Fu);
    }
};

struct DirectMasks16 {
    uint32_t mMask[3];
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = s >> 24;
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mMask[c];
            const uint32_t source = (SourceChannel(s, c) * sa * m) >> 8;
            result += ((((d & m) * (256 - sa)) + source + (m >> 1)) >> 8) & m;
        }
        return result;
    }
};

struct DirectOrdered32 {
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = s >> 24;
        const uint32_t rb = ((((RB(s) - RB(d)) * sa) >> 8) + RB(d)) & 0x00FF00FFu;
        const uint32_t g = ((((G(s) - G(d)) * sa) >> 8) + G(d)) & 0x0000FF00u;
        return rb | g;
    }
};

struct DirectMasks32 {
    uint32_t mMask[3];
    uint32_t Apply(uint32_t s, uint32_t d) const
    {
        const uint32_t sa = s >> 24;
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mMask[c];
            const uint32_t source = m * ((SourceChannel(s, c) * sa) >> 8);
            result += ((((d & m) * (256 - sa)) + source + (m >> 1)) >> 8) & m;
        }
        return result;
    }
};

// ---- Method N: premultiplied native words over the destination --------------------------------

// Colour White: the source side is the premultiplied word itself, only the destination is weighted.
struct RunsWhite565 {
    static constexpr bool kFullIsWord = true;
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t a = n >> 24;
        return (Fold(((Spread565(d) * ((256 - a) >> 3)) >> 5) & 0x07E0F81Fu) + n) & 0xFFFFu;
    }
};

struct RunsWhite555 {
    static constexpr bool kFullIsWord = true;
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        const uint32_t a = n >> 24;
        return (Fold(((Spread555(d) * ((256 - a) >> 3)) >> 5) & 0x03E07C1Fu) + n) & 0xFFFFu;
    }
};

struct RunsWhiteMasks16 {
    static constexpr bool kFullIsWord = true;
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
    static constexpr bool kFullIsWord = true;
    uint32_t Full(uint32_t n) const { return n; }
    uint32_t Partial(uint32_t n, uint32_t d) const
    {
        // The packed products taken channel by channel (the masks keep exactly these bits):
        // every product fits 16 bits, which lets the compiler multiply 16-bit lanes.
        const uint16_t w = uint16_t(256 - (n >> 24));
        const uint32_t r = uint16_t(uint16_t((d >> 16) & 0xFFu) * w) >> 8;
        const uint32_t g = uint16_t(uint16_t((d >> 8) & 0xFFu) * w) >> 8;
        const uint32_t b = uint16_t(uint16_t(d & 0xFFu) * w) >> 8;
        return n + ((r << 16) | (g << 8) | b);
    }
};

// Other colours: fw[a] = 256 - (a * ca) / 255, the destination's weight under a pixel of alpha a.
struct ColourWeights {
    uint32_t mFactor[3] = {}; // (channel * ca) / 255: red, green, blue
    bool mGrey = false;
    uint32_t mDestWeight[256] = {};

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

template <uint32_t kFieldMask, uint32_t (*kSpreadWord)(uint32_t),
          uint32_t (*kSpreadPixel)(uint32_t)>
struct RunsGrey16 {
    static constexpr bool kFullIsWord = false;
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
    static constexpr bool kFullIsWord = false;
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
    static constexpr bool kFullIsWord = false;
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

template <class Pixel, class Op>
void DrawAlphaRuns(bool opaqueRuns, const Target& target, const Area& area,
                   const SourceStores& stores, const uint8_t* map, const Op& op)
{
    stores.Visit([&](const auto& source) {
        if (opaqueRuns)
            AlphaRuns<Pixel, true>(target, area, source, map, stores.mStride, op);
        else
            AlphaRuns<Pixel, false>(target, area, source, map, stores.mStride, op);
    });
}

// ---- Additive and multiplied: per channel, from the display's shifts and widths ---------------

struct Channels {
    uint32_t mMask[3];
    int mShift[3];
    int mWidth[3];
};

// A fixed layout, for which the compiler folds every mask and shift.
struct Layout888 {
    static constexpr uint32_t kMask[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    static constexpr int kShift[3] = {16, 8, 0};
    static constexpr int kWidth[3] = {8, 8, 8};
};
struct Layout565 {
    static constexpr uint32_t kMask[3] = {0xF800u, 0x07E0u, 0x001Fu};
    static constexpr int kShift[3] = {11, 5, 0};
    static constexpr int kWidth[3] = {5, 6, 5};
};
struct Layout555 {
    static constexpr uint32_t kMask[3] = {0x7C00u, 0x03E0u, 0x001Fu};
    static constexpr int kShift[3] = {10, 5, 0};
    static constexpr int kWidth[3] = {5, 5, 5};
};

template <class Layout>
bool IsLayout(const Channels& channels)
{
    for (int c = 0; c < 3; ++c) {
        if (channels.mMask[c] != Layout::kMask[c] || channels.mShift[c] != Layout::kShift[c] ||
            channels.mWidth[c] != Layout::kWidth[c])
            return false;
    }
    return true;
}

struct AddWhite888 {
    static constexpr bool kBytewise = true;
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        return SaturatingAdd888(d & 0x00FFFFFFu, n & 0x00FFFFFFu);
    }
};
struct AddWhite565 {
    uint32_t Apply(uint32_t n, uint32_t d) const { return SaturatingAdd565(d, n & 0xFFFFu); }
};
struct AddWhite555 {
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        return SaturatingAdd555(d & 0x7FFFu, n & 0x7FFFu);
    }
};

template <class Layout>
struct AddColourFixed {
    uint16_t mFactor16[3];
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            constexpr uint32_t kMax[3] = {Layout::kMask[0] >> Layout::kShift[0],
                                          Layout::kMask[1] >> Layout::kShift[1],
                                          Layout::kMask[2] >> Layout::kShift[2]};
            // Fields and factors are at most 8 bits: 16-bit products, 16-bit vector lanes.
            const uint16_t field = uint16_t((n & Layout::kMask[c]) >> Layout::kShift[c]);
            const uint32_t sum = ((d & Layout::kMask[c]) >> Layout::kShift[c]) +
                                 (uint16_t(field * mFactor16[c]) >> 8);
            result |= std::min(sum, kMax[c]) << Layout::kShift[c];
        }
        return result;
    }
};

// Any layout: through the display's saturation tables.
template <bool kWhite>
struct AddTables {
    Channels mChannels;
    const std::int32_t* mTable[3];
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
            result |= uint32_t(mTable[c][index]) << shift;
        }
        return result;
    }
};

template <class Layout>
struct MultiplyFixed {
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            // Fields of at most 8 bits: the product fits 16 bits.
            const uint16_t product =
                uint16_t(uint16_t((d & Layout::kMask[c]) >> Layout::kShift[c]) *
                         uint16_t((n & Layout::kMask[c]) >> Layout::kShift[c]));
            result |= uint32_t(product >> Layout::kWidth[c]) << Layout::kShift[c];
        }
        return result;
    }
};

struct MultiplyMasks {
    Channels mChannels;
    uint32_t Apply(uint32_t n, uint32_t d) const
    {
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = mChannels.mMask[c];
            const int shift = mChannels.mShift[c];
            result |= ((((d & m) >> shift) * ((n & m) >> shift)) >> mChannels.mWidth[c]) << shift;
        }
        return result;
    }
};

template <class Pixel, class Op>
void DrawColourRuns(const Target& target, const Area& area, const SourceStores& stores,
                    const uint8_t* map, const Op& op)
{
    stores.Visit([&](const auto& source) {
        ColourRuns<Pixel>(target, area, source, map, stores.mStride, op);
    });
}

// The surface's masks with the display's shifts and widths; false when a shift or width could not
// be used as a shift amount.
bool ReadChannels(const Target& target, const NativeDisplay& display, Channels& channels)
{
    const std::int32_t shifts[3] = {display.mRShift, display.mGShift, display.mBShift};
    const std::int32_t widths[3] = {display.mRWidth, display.mGWidth, display.mBWidth};
    for (int c = 0; c < 3; ++c) {
        if (shifts[c] < 0 || shifts[c] > 31 || widths[c] < 0 || widths[c] > 31)
            return false;
        channels.mMask[c] = target.mMask[c];
        channels.mShift[c] = shifts[c];
        channels.mWidth[c] = widths[c];
    }
    return true;
}

// The sums of the table path stay below 2 * (mask >> shift) + 1: the tables must reach that far.
bool TablesCover(const DDInterface& display, const Channels& channels)
{
    for (int c = 0; c < 3; ++c) {
        const std::uint64_t field = channels.mMask[c] >> channels.mShift[c];
        if (display.ChannelSaturationTables[c].size() < 2 * field + 1)
            return false;
    }
    return true;
}

} // namespace

// ---- The routines -----------------------------------------------------------------------------

platform::Surface* DDImage::GetSurface()
{
    if (mSurface == nullptr)
        EnsureSurface();
    return mSurface.get();
}

void DDImage::SurfaceBlitNormal(Image* source, int x, int y, const Rect& sourceRect,
                                const Color& color)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr)
        return;
    memorySource->AnalyseBits();

    auto* displaySource = dynamic_cast<DDImage*>(source);
    const bool sourceHasSurface = displaySource != nullptr && displaySource->mSurface != nullptr;
    const bool white = color == Color::White;

    if (memorySource->mVolatile && !sourceHasSurface && !mSkipSoftware && white) {
        // Method V: straight from the pixels, without building the native copy.
        GetSurface();
        SurfaceLocks locks(*this);
        Target target;
        Area area;
        if (!locks.Lock() || !ReadTarget(*this, *memorySource, x, y, sourceRect, target, area))
            return;
        SourceStores stores;
        stores.mStride = memorySource->mWidth;
        if (memorySource->mPalette != nullptr && memorySource->mPaletteIndices != nullptr) {
            stores.mWords = memorySource->mPalette.get();
            stores.mIndices = memorySource->mPaletteIndices.get();
        } else {
            stores.mWords = memorySource->GetBits();
            if (stores.mWords == nullptr)
                return;
        }
        const uint32_t green = target.mMask[1];
        stores.Visit([&](const auto& rows) {
            if (target.mBitCount == 16) {
                if (gRGBPixelOrder && green == 0x07E0u)
                    BlendRows<uint16_t>(target, area, rows, Direct565{});
                else if (gRGBPixelOrder && green == 0x03E0u)
                    BlendRows<uint16_t>(target, area, rows, Direct555{});
                else
                    BlendRows<uint16_t>(target, area, rows,
                                        DirectMasks16{{target.mMask[0], target.mMask[1],
                                                       target.mMask[2]}});
            } else if (gRGBPixelOrder) {
                BlendRows<uint32_t>(target, area, rows, DirectOrdered32{});
            } else {
                BlendRows<uint32_t>(
                    target, area, rows,
                    DirectMasks32{{target.mMask[0], target.mMask[1], target.mMask[2]}});
            }
        });
        return;
    }

    if (!memorySource->mHasAlpha && white && sourceHasSurface &&
        !(!mVideoMemory && displaySource->mVideoMemory)) {
        // Method B: the surfaces copy themselves. The destination surface is made first; without
        // one nothing can be drawn.
        platform::Surface* surface = GetSurface();
        if (surface == nullptr)
            return;
        if (mLockCount > 0)
            surface->Unlock();
        const platform::SurfaceRect destRect{x, y, x + sourceRect.mWidth, y + sourceRect.mHeight};
        const platform::SurfaceRect fromRect{sourceRect.mX, sourceRect.mY,
                                             sourceRect.mX + sourceRect.mWidth,
                                             sourceRect.mY + sourceRect.mHeight};
        const std::uint32_t flags =
            platform::kBltWait | (memorySource->mHasTrans ? platform::kBltKeySrc : 0u);
        surface->Blt(&destRect, displaySource->mSurface.get(), &fromRect, flags);
        if (mLockCount > 0)
            surface->Lock(mLockDesc);
        return;
    }

    if (mSkipSoftware)
        return;

    if (!memorySource->mHasAlpha && white) {
        // Method K: the native words as they are.
        GetSurface();
        SurfaceLocks locks(*this);
        Target target;
        Area area;
        SourceStores stores;
        if (!locks.Lock() || !ReadTarget(*this, *memorySource, x, y, sourceRect, target, area) ||
            !NativeStores(*memorySource, mDisplay, stores))
            return;
        const bool skipTransparent = memorySource->mHasTrans;
        stores.Visit([&](const auto& rows) {
            if (target.mBitCount == 16) {
                if (skipTransparent)
                    CopyRows<uint16_t, true>(target, area, rows);
                else
                    CopyRows<uint16_t, false>(target, area, rows);
            } else {
                if (skipTransparent)
                    CopyRows<uint32_t, true>(target, area, rows);
                else
                    CopyRows<uint32_t, false>(target, area, rows);
            }
        });
        return;
    }

    // Method N: the run walk over the alpha classes.
    GetSurface();
    SurfaceLocks locks(*this);
    Target target;
    Area area;
    SourceStores stores;
    if (!locks.Lock() || !ReadTarget(*this, *memorySource, x, y, sourceRect, target, area) ||
        !NativeStores(*memorySource, mDisplay, stores))
        return;
    const uint8_t* map = memorySource->GetRunLengthAlpha();
    if (map == nullptr)
        return;
    const uint32_t green = target.mMask[1];
    const bool is16 = target.mBitCount == 16;

    if (white) {
        if (!is16)
            DrawAlphaRuns<uint32_t>(true, target, area, stores, map, RunsWhite32{});
        else if (green == 0x07E0u)
            DrawAlphaRuns<uint16_t>(true, target, area, stores, map, RunsWhite565{});
        else if (green == 0x03E0u)
            DrawAlphaRuns<uint16_t>(true, target, area, stores, map, RunsWhite555{});
        else
            DrawAlphaRuns<uint16_t>(
                true, target, area, stores, map,
                RunsWhiteMasks16{{target.mMask[0], target.mMask[1], target.mMask[2]}});
        return;
    }

    const ColourWeights weights(color);
    // Opaque runs are copied (scaled) only under an opaque colour; otherwise they blend too.
    const bool opaqueRuns = ColourChannel(color.mAlpha) == 255;
    const uint32_t f = weights.mFactor[0];
    const RunsColourMasks masks{weights.mDestWeight,
                                {target.mMask[0], target.mMask[1], target.mMask[2]},
                                {weights.mFactor[0], weights.mFactor[1], weights.mFactor[2]}};
    if (is16) {
        if (weights.mGrey && green == 0x07E0u)
            DrawAlphaRuns<uint16_t>(opaqueRuns, target, area, stores, map,
                                    RunsGrey565{weights.mDestWeight, f >> 3});
        else if (weights.mGrey && green == 0x03E0u)
            DrawAlphaRuns<uint16_t>(opaqueRuns, target, area, stores, map,
                                    RunsGrey555{weights.mDestWeight, f >> 3});
        else
            DrawAlphaRuns<uint16_t>(opaqueRuns, target, area, stores, map, masks);
    } else if (weights.mGrey) {
        DrawAlphaRuns<uint32_t>(opaqueRuns, target, area, stores, map,
                                RunsGrey32{weights.mDestWeight, f});
    } else {
        DrawAlphaRuns<uint32_t>(opaqueRuns, target, area, stores, map, masks);
    }
}

void DDImage::SurfaceBlitAdditive(Image* source, int x, int y, const Rect& sourceRect,
                                  const Color& color)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    if (mSkipSoftware)
        return;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr || mDisplay == nullptr)
        return;

    SurfaceLocks locks(*this);
    if (!locks.Lock())
        return;
    SourceStores stores;
    if (!NativeStores(*memorySource, mDisplay, stores))
        return;
    memorySource->AnalyseBits();
    Target target;
    Area area;
    Channels channels;
    if (!locks.Lock() || !ReadTarget(*this, *memorySource, x, y, sourceRect, target, area) ||
        !ReadChannels(target, *mDisplay, channels))
        return;
    const uint8_t* map = memorySource->GetRunLengthAdditive(mDisplay);
    if (map == nullptr)
        return;

    const bool white = color == Color::White;
    const uint32_t ca = ColourChannel(color.mAlpha);
    const uint32_t factor[3] = {ColourChannel(color.mRed) * ca / 255,
                                ColourChannel(color.mGreen) * ca / 255,
                                ColourChannel(color.mBlue) * ca / 255};
    const bool is16 = target.mBitCount == 16;

    const uint16_t factor16[3] = {uint16_t(factor[0]), uint16_t(factor[1]), uint16_t(factor[2])};
    if (!is16 && IsLayout<Layout888>(channels)) {
        if (white)
            DrawColourRuns<uint32_t>(target, area, stores, map, AddWhite888{});
        else
            DrawColourRuns<uint32_t>(
                target, area, stores, map,
                AddColourFixed<Layout888>{{factor16[0], factor16[1], factor16[2]}});
    } else if (is16 && IsLayout<Layout565>(channels)) {
        if (white)
            DrawColourRuns<uint16_t>(target, area, stores, map, AddWhite565{});
        else
            DrawColourRuns<uint16_t>(
                target, area, stores, map,
                AddColourFixed<Layout565>{{factor16[0], factor16[1], factor16[2]}});
    } else if (is16 && IsLayout<Layout555>(channels)) {
        if (white)
            DrawColourRuns<uint16_t>(target, area, stores, map, AddWhite555{});
        else
            DrawColourRuns<uint16_t>(
                target, area, stores, map,
                AddColourFixed<Layout555>{{factor16[0], factor16[1], factor16[2]}});
    } else {
        // A surface whose fields reach past the display's tables is not drawn.
        if (!TablesCover(*mDisplay, channels))
            return;
        const std::int32_t* tables[3] = {mDisplay->ChannelSaturationTables[0].data(),
                                         mDisplay->ChannelSaturationTables[1].data(),
                                         mDisplay->ChannelSaturationTables[2].data()};
        const auto draw = [&](const auto& op) {
            if (is16)
                DrawColourRuns<uint16_t>(target, area, stores, map, op);
            else
                DrawColourRuns<uint32_t>(target, area, stores, map, op);
        };
        if (white)
            draw(AddTables<true>{channels, {tables[0], tables[1], tables[2]}, {}});
        else
            draw(AddTables<false>{channels,
                                  {tables[0], tables[1], tables[2]},
                                  {factor[0], factor[1], factor[2]}});
    }
}

void DDImage::SurfaceBlitMultiply(Image* source, int x, int y, const Rect& sourceRect,
                                  const Color& /*color: a multiplied blit is not modulated*/)
{
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    if (mSkipSoftware)
        return;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr || mDisplay == nullptr)
        return;

    SurfaceLocks locks(*this);
    if (!locks.Lock())
        return;
    SourceStores stores;
    if (!NativeStores(*memorySource, mDisplay, stores))
        return;
    memorySource->AnalyseBits();
    Target target;
    Area area;
    Channels channels;
    if (!locks.Lock() || !ReadTarget(*this, *memorySource, x, y, sourceRect, target, area) ||
        !ReadChannels(target, *mDisplay, channels))
        return;
    const uint8_t* map = memorySource->GetRunLengthAdditive(mDisplay);
    if (map == nullptr)
        return;

    const bool is16 = target.mBitCount == 16;
    if (!is16 && IsLayout<Layout888>(channels))
        DrawColourRuns<uint32_t>(target, area, stores, map, MultiplyFixed<Layout888>{});
    else if (is16 && IsLayout<Layout565>(channels))
        DrawColourRuns<uint16_t>(target, area, stores, map, MultiplyFixed<Layout565>{});
    else if (is16 && IsLayout<Layout555>(channels))
        DrawColourRuns<uint16_t>(target, area, stores, map, MultiplyFixed<Layout555>{});
    else if (is16)
        DrawColourRuns<uint16_t>(target, area, stores, map, MultiplyMasks{channels});
    else
        DrawColourRuns<uint32_t>(target, area, stores, map, MultiplyMasks{channels});
}

} // namespace Zest
