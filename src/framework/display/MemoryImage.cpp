#include "framework/display/MemoryImage.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/ZestAppBase.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDInterface.h"
#include "framework/display/NativeWords.h"

namespace Zest {

namespace {

// A number for a native copy just made; 0 is never given.
std::uint64_t NextNativeSerial()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <typename T>
std::unique_ptr<T[]> CopyArray(const T* source, std::size_t count)
{
    if (source == nullptr)
        return nullptr;
    std::unique_ptr<T[]> copy(new T[count]);
    std::copy(source, source + count, copy.get());
    return copy;
}

template <typename T>
pixel_store::Buffer<T> CopyStore(const T* source, std::size_t count)
{
    if (source == nullptr)
        return nullptr;
    pixel_store::Buffer<T> copy = pixel_store::Make<T>(count);
    std::copy(source, source + count, copy.get());
    return copy;
}

void CheckSize(const MemoryImage& image, const char* operation, std::int32_t width,
               std::int32_t height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument(std::string("MemoryImage::") + operation + ": negative size " +
                                    std::to_string(width) + " x " + std::to_string(height) +
                                    " for image \"" + image.mFilePath + "\"");
}

} // namespace

namespace {

constexpr std::size_t kPixelPage = 4096;
constexpr std::size_t kPixelLine = 64;

} // namespace

// The array is cut from a plain block with room to move its start up to the next page (or line);
// the block's own address is kept in the word before the array. (aligned_alloc splits its blocks
// around the aligned part: pictures freed and made again, as the jigsaw's cut does, then left the
// heap's top to be given back and faulted in again at every turn.)
void PixelBitsFree::operator()(std::uint32_t* bits) const noexcept
{
    if (bits == nullptr)
        return;
    void* block = nullptr;
    std::memcpy(&block, reinterpret_cast<unsigned char*>(bits) - sizeof(void*), sizeof(void*));
    std::free(block);
}

PixelBits AllocatePixelBits(std::size_t count)
{
    if (count > (std::numeric_limits<std::size_t>::max() - 2 * kPixelPage) / sizeof(std::uint32_t))
        throw std::bad_alloc();
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(std::uint32_t);
    const std::size_t alignment = bytes >= kPixelPage ? kPixelPage : kPixelLine;
    void* block = std::malloc(bytes + alignment - 1 + sizeof(void*));
    if (block == nullptr)
        throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
    const std::uintptr_t aligned = (start + alignment - 1) / alignment * alignment;
    unsigned char* bits = static_cast<unsigned char*>(block) + (aligned - reinterpret_cast<std::uintptr_t>(block));
    std::memcpy(bits - sizeof(void*), &block, sizeof(void*));
    return PixelBits(reinterpret_cast<std::uint32_t*>(bits));
}

PixelBits AllocateGuardedBits(std::size_t pixels)
{
    PixelBits bits = AllocatePixelBits(pixels + 1);
    bits[pixels] = kMemoryImageGuardWord;
    return bits;
}

MemoryImage::MemoryImage() : MemoryImage(gImageApp) {}

MemoryImage::MemoryImage(ZestAppBase* app) : mApp(app)
{
    if (ZestAppBase* live = LiveApp())
        live->RegisterMemoryImage(this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), mBitsVersion(other.mBitsVersion), mTextureHints(other.mTextureHints),
      mForced(other.mForced), mHasTrans(other.mHasTrans), mHasAlpha(other.mHasAlpha),
      mVolatile(other.mVolatile), mWithoutRunMap(other.mWithoutRunMap), mWantPurge(other.mWantPurge), mWantPalette(other.mWantPalette),
      mNeedsAnalysis(other.mNeedsAnalysis), mApp(other.mApp), mNativeFormat(other.mNativeFormat)
{
    // The source is changed only for the duration of the copy: pixels it builds here are dropped
    // again below, so it keeps exactly the stores it had.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    const bool buildSourceBits = other.mBits == nullptr && other.mPalette == nullptr;
    if (buildSourceBits)
        source.GetBits();

    const std::size_t pixels = PixelCount();
    if (other.mBits != nullptr)
    {
        mBits = AllocatePixelBits(pixels + 1);
        std::copy(other.mBits.get(), other.mBits.get() + pixels + 1, mBits.get()); // the guard word comes along
    }
    mPalette = CopyArray(other.mPalette.get(), 256);
    mPaletteIndices = CopyArray(other.mPaletteIndices.get(), pixels);
    mNativeAlpha = CopyStore(other.mNativeAlpha.get(), other.mPalette != nullptr ? 256 : pixels);
    if (mNativeAlpha != nullptr)
        mNativeSerial = NextNativeSerial();
    mRLAlpha = CopyStore(other.mRLAlpha.get(), pixels);
    mRLAdditive = CopyStore(other.mRLAdditive.get(), pixels);

    if (buildSourceBits)
        source.mBits.reset();

    if (ZestAppBase* live = LiveApp())
        live->RegisterMemoryImage(this);
}

MemoryImage::~MemoryImage()
{
    // An image may die on the loading worker while the main thread re-initialises the display,
    // whose 3D back-end frees every image's texture data under the display lock: the data and its
    // owner are read under that lock too.
    ZestAppBase* live = LiveApp();
    ZestAppBase* app = live != nullptr ? live : gImageApp;
    std::optional<CriticalSectionLock> lock;
    if (app != nullptr)
        lock.emplace(app->GetDisplayLock());
    if (live != nullptr)
        live->UnregisterMemoryImage(this);
    // An image drawn in 3D without the live application (made without one, or the application
    // changed since) is still listed by the back-end that made its textures.
    if (TextureData* data = mTextureData)
        data->mOwner->RemoveImageTexture(this);
}

ZestAppBase* MemoryImage::LiveApp() const
{
    return (mApp != nullptr && mApp == gImageApp) ? mApp : nullptr;
}

// ---- Pixels ---------------------------------------------------------------------------------

std::uint32_t* MemoryImage::GetBits()
{
    if (mBits != nullptr)
        return mBits.get();

    const std::size_t pixels = PixelCount();
    mBits = AllocateGuardedBits(pixels);

    if (mPalette != nullptr && mPaletteIndices != nullptr) {
        for (std::size_t i = 0; i < pixels; ++i)
            mBits[i] = mPalette[mPaletteIndices[i]];
        mPaletteIndices.reset();
        mPalette.reset();
        mNativeAlpha.reset();
        return mBits.get();
    }

    if (mNativeAlpha != nullptr) {
        ConvertNativeToBits(mBits.get());
        return mBits.get();
    }

    // Nothing else holds the picture (textures are never read back: the 3D purge keeps the bits):
    // the picture starts empty.
    std::fill(mBits.get(), mBits.get() + pixels, 0u);
    return mBits.get();
}

void MemoryImage::ConvertNativeToBits(std::uint32_t* out) const
{
    const std::size_t pixels = PixelCount();
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t v = mNativeAlpha[i];
        const std::uint32_t a = v >> 24;
        std::uint32_t channels[3];
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t mask = mNativeFormat.mMask[c];
            const std::uint32_t field = (((v & mask) << 8) / (a + 1)) & mask;
            const std::int32_t down = mNativeFormat.mShift[c] + mNativeFormat.mWidth[c];
            // Wide enough that no shift amount is out of range.
            channels[c] = std::uint32_t(((std::uint64_t(field) << 8) >> down) & 0xFF);
        }
        out[i] = a << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
    }
}

void MemoryImage::SetBits(const std::uint32_t* bits, std::int32_t width, std::int32_t height,
                          bool analyse)
{
    if (bits == mBits.get())
        return;
    CheckSize(*this, "SetBits", width, height);
    const std::size_t pixels =
        (width > 0 && height > 0) ? std::size_t(width) * std::size_t(height) : 0;
    if (bits == nullptr && pixels > 0)
        throw std::invalid_argument("MemoryImage::SetBits: no pixels given for image \"" +
                                    mFilePath + "\"");

    mPalette.reset();
    mPaletteIndices.reset();

    if (width != mWidth || height != mHeight || mBits == nullptr) {
        // The new array is filled before the old one goes: the pixels may come from it.
        PixelBits fresh = AllocateGuardedBits(pixels);
        if (pixels > 0)
            std::memmove(fresh.get(), bits, pixels * sizeof(std::uint32_t));
        mBits = std::move(fresh);
        mWidth = width;
        mHeight = height;
    } else {
        if (pixels > 0)
            std::memmove(mBits.get(), bits, pixels * sizeof(std::uint32_t));
        mBits[pixels] = kMemoryImageGuardWord;
    }

    BitsChanged();
    if (analyse)
        AnalyseBits();
}

void MemoryImage::Create(std::int32_t width, std::int32_t height)
{
    CheckSize(*this, "Create", width, height);
    mBits.reset();
    // Indices of the old size would be read past their end by the next GetBits.
    mPalette.reset();
    mPaletteIndices.reset();
    mWidth = width;
    mHeight = height;
    mHasTrans = true;
    mHasAlpha = true;
    mNothingVisible = false;
    BitsChanged();
}

void MemoryImage::Clear()
{
    std::uint32_t* bits = GetBits();
    if (bits == nullptr)
        return;
    std::fill(bits, bits + PixelCount(), 0u);
    BitsChanged();
}

void MemoryImage::BitsChanged()
{
    ++mBitsVersion;
    mNeedsAnalysis = true;
    mNativeAlpha.reset();
    mRLAlpha.reset();
    mRLAdditive.reset();
}

void MemoryImage::AnalyseBits()
{
    if (!mNeedsAnalysis || mForced)
        return;

    // Blocks of pixels without a branch per pixel (alpha that changes from pixel to pixel would
    // mispredict most of them); done once both kinds have turned up.
    auto classify = [this](const std::uint32_t* values, std::size_t count) {
        constexpr std::size_t kBlock = 256;
        constexpr std::uint32_t kTrans = 1;
        constexpr std::uint32_t kPartial = 2;
        constexpr std::uint32_t kOpaque = 4;
        constexpr std::uint32_t kAll = kTrans | kPartial | kOpaque;
        const auto look = [](const std::uint32_t* block, std::size_t n) {
            std::uint32_t seen = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t alpha = block[k] >> 24;
                seen |= (alpha == 0 ? kTrans : 0u) | (alpha - 1u < 254u ? kPartial : 0u) |
                        (alpha == 255 ? kOpaque : 0u);
            }
            return seen;
        };
        std::uint32_t seen = 0;
        std::size_t i = 0;
        for (; i + kBlock <= count && seen != kAll; i += kBlock)
            seen |= look(values + i, kBlock); // a fixed length, which the compiler vectorises
        if (seen != kAll)
            seen |= look(values + i, count - i);
        mHasTrans = (seen & kTrans) != 0;
        mHasAlpha = (seen & kPartial) != 0;
        mNothingVisible = seen == kTrans;
    };

    mHasAlpha = false;
    mNothingVisible = false;
    if (mBits != nullptr)
        classify(mBits.get(), PixelCount());
    else if (mPalette != nullptr)
        classify(mPalette.get(), 256);
    else
        mHasTrans = true;
    mNeedsAnalysis = false;
}

void MemoryImage::SetImageMode(bool hasTrans, bool hasAlpha)
{
    mForced = true;
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
    mNothingVisible = false;
}

void MemoryImage::SetVolatile(bool isVolatile)
{
    mVolatile = isVolatile;
}

// ---- Palette --------------------------------------------------------------------------------

bool BuildPalette(const std::uint32_t* bits, std::int32_t width, std::int32_t height,
                  std::uint8_t* indices, std::uint32_t* palette)
{
    const std::size_t pixels =
        (width > 0 && height > 0) ? std::size_t(width) * std::size_t(height) : 0;
    if (pixels == 0)
        return true;

    // The colours found so far, sorted by value, with their palette indices.
    std::uint32_t sortedColor[256];
    std::uint8_t sortedIndex[256];
    palette[0] = bits[0];
    indices[0] = 0;
    sortedColor[0] = bits[0];
    sortedIndex[0] = 0;
    int count = 1;

    for (std::size_t i = 1; i < pixels; ++i) {
        const std::uint32_t color = bits[i];
        if (color == bits[i - 1]) { // runs of one colour are the common case
            indices[i] = indices[i - 1];
            continue;
        }
        int low = 0;
        int high = count - 1;
        int found = -1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            if (color < sortedColor[middle])
                high = middle - 1;
            else if (color > sortedColor[middle])
                low = middle + 1;
            else {
                found = middle;
                break;
            }
        }
        if (found >= 0) {
            indices[i] = sortedIndex[found];
            continue;
        }
        if (count == 256)
            return false;
        std::memmove(sortedColor + low + 1, sortedColor + low,
                     std::size_t(count - low) * sizeof(sortedColor[0]));
        std::memmove(sortedIndex + low + 1, sortedIndex + low, std::size_t(count - low));
        sortedColor[low] = color;
        sortedIndex[low] = std::uint8_t(count);
        palette[count] = color;
        indices[i] = std::uint8_t(count);
        ++count;
    }
    return true;
}

bool MemoryImage::Palettize()
{
    AnalyseBits();
    if (mPalette != nullptr)
        return true;

    const std::uint32_t* bits = GetBits();
    if (bits == nullptr)
        return false;

    const std::size_t pixels = PixelCount();
    std::unique_ptr<std::uint8_t[]> indices(new std::uint8_t[pixels]);
    std::unique_ptr<std::uint32_t[]> palette(new std::uint32_t[256]());
    if (!BuildPalette(bits, mWidth, mHeight, indices.get(), palette.get())) {
        mPalette.reset();
        mPaletteIndices.reset();
        mWantPalette = false;
        return false;
    }

    // Unused entries repeat the first colour, so that the analysis and the native copy, which
    // read all 256 entries, see only colours of the picture.
    if (pixels > 0) {
        const std::uint8_t used = *std::max_element(indices.get(), indices.get() + pixels);
        std::fill(palette.get() + used + 1, palette.get() + 256, palette[0]);
    }

    mPalette = std::move(palette);
    mPaletteIndices = std::move(indices);
    mBits.reset();
    mNativeAlpha.reset();
    mWantPalette = true;
    return true;
}

// ---- Derived copies -------------------------------------------------------------------------

std::uint32_t* MemoryImage::GetNativeBits(NativeDisplay* display)
{
    if (mNativeAlpha != nullptr)
        return mNativeAlpha.get();
    if (display == nullptr)
        return nullptr;

    AnalyseBits();

    const std::uint32_t* source = nullptr;
    std::size_t count = 0;
    if (mPalette != nullptr) {
        source = mPalette.get();
        count = 256;
    } else {
        source = GetBits();
        if (source == nullptr)
            return nullptr;
        count = PixelCount();
    }

    const std::uint32_t masks[3] = {display->mRMask, display->mGMask, display->mBMask};
    const std::int32_t shifts[3] = {display->mRShift, display->mGShift, display->mBShift};
    const std::int32_t widths[3] = {display->mRWidth, display->mGWidth, display->mBWidth};
    for (int c = 0; c < 3; ++c) {
        mNativeFormat.mMask[c] = masks[c];
        mNativeFormat.mShift[c] = shifts[c];
        mNativeFormat.mWidth[c] = widths[c];
    }

    const native_words::Steps steps = native_words::StepsFor(masks, shifts, widths);
    if (mPalette == nullptr && count > 0 && (mHasAlpha || mHasTrans) && mRLAlpha == nullptr) {
        // Drawn through the alpha run map: both built in one pass into one block.
        auto [native, map] = pixel_store::MakePair<std::uint32_t, std::uint8_t>(count, count);
        native_words::ConvertWithRunMap(source, native.get(), map.get(), std::size_t(mWidth), std::size_t(mHeight),
                                        steps);
        mNativeAlpha = std::move(native);
        mRLAlpha = std::move(map);
    } else {
        pixel_store::Buffer<std::uint32_t> native = pixel_store::Make<std::uint32_t>(count);
        native_words::Convert(source, native.get(), count, steps);
        mNativeAlpha = std::move(native);
    }
    mNativeSerial = NextNativeSerial();
    return mNativeAlpha.get();
}

std::uint8_t* MemoryImage::GetRunLengthAlpha()
{
    AnalyseBits();
    if (mRLAlpha != nullptr)
        return mRLAlpha.get();

    const std::size_t pixels = PixelCount();
    const std::uint32_t* words = nullptr;
    if (mPalette == nullptr) {
        words = mNativeAlpha != nullptr ? mNativeAlpha.get() : GetBits();
        if (words == nullptr)
            return nullptr;
    }
    pixel_store::Buffer<std::uint8_t> map = pixel_store::Make<std::uint8_t>(pixels);
    // A row at a time: its classes stay in the cache for the run lengths.
    const std::size_t width = pixels > 0 ? std::size_t(mWidth) : 0;
    std::vector<std::uint8_t> classes(width);
    std::vector<std::uint32_t> entries(mPalette != nullptr ? width : 0);
    for (std::size_t first = 0; first < pixels; first += width) {
        const std::uint32_t* row = entries.data();
        if (mPalette != nullptr) {
            for (std::size_t x = 0; x < width; ++x)
                entries[x] = mPalette[mPaletteIndices[first + x]];
        } else {
            row = words + first;
        }
        native_words::AlphaClasses(row, classes.data(), width);
        native_words::RunLengths(classes.data(), map.get() + first, width);
    }
    mRLAlpha = std::move(map);
    return mRLAlpha.get();
}

std::uint8_t* MemoryImage::GetRunLengthAdditive(NativeDisplay* display)
{
    if (mRLAdditive != nullptr)
        return mRLAdditive.get();

    const std::uint32_t* native = GetNativeBits(display);
    if (native == nullptr)
        return nullptr;

    const std::size_t pixels = PixelCount();
    pixel_store::Buffer<std::uint8_t> map = pixel_store::Make<std::uint8_t>(pixels);
    // A row at a time: its classes stay in the cache for the run lengths.
    const std::size_t width = pixels > 0 ? std::size_t(mWidth) : 0;
    std::vector<std::uint8_t> classes(width);
    for (std::size_t first = 0; first < pixels; first += width) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = first + x;
            const std::uint32_t value = mPalette != nullptr ? native[mPaletteIndices[i]] : native[i];
            classes[x] = (value & 0xFFFFFFu) != 0 ? 1 : 0;
        }
        native_words::RunLengths(classes.data(), map.get() + first, width);
    }
    mRLAdditive = std::move(map);
    return mRLAdditive.get();
}

// ---- Purging and dropping -------------------------------------------------------------------

void MemoryImage::PurgeBits()
{
    mWantPurge = true;
    ZestAppBase* app = LiveApp();
    if (app != nullptr && app->Is3DAccelerated()) {
        if (mTextureData == nullptr)
            return;
        // Textures are lost with the device and cannot be read back: the ARGB bits stay as the
        // copy a lost texture is rebuilt from, and only the other copies go.
        GetBits();
        mPaletteIndices.reset();
        mPalette.reset();
        mNativeAlpha.reset();
        return;
    }

    if (mBits == nullptr && mPaletteIndices == nullptr)
        return;
    // Without a known screen format there is nothing to keep the picture in: the pixels stay.
    NativeDisplay* display = gZestAppBase != nullptr ? gZestAppBase->mDDInterface : nullptr;
    if (display == nullptr || display->mBitCount == 0)
        return;
    if (GetNativeBits(display) == nullptr)
        return;
    mBits.reset();
    if (mTextureData != nullptr) {
        // A native copy made from the palette has 256 entries and would be read as one per pixel.
        if (mPalette != nullptr)
            mNativeAlpha.reset();
        mPaletteIndices.reset();
        mPalette.reset();
    }
}

void MemoryImage::DropSoftwareCopies()
{
    if (mBits == nullptr && mPaletteIndices == nullptr)
        GetBits();
    mNativeAlpha.reset();
    mRLAdditive.reset();
    mRLAlpha.reset();
}

void MemoryImage::DropNativeData()
{
    if (mBits == nullptr && mPaletteIndices == nullptr)
        GetBits();
    mNativeAlpha.reset();
    mRLAdditive.reset();
}

void MemoryImage::DropDeviceData()
{
    if (ZestAppBase* app = LiveApp())
        app->RemoveImageTexture(this);
}

void MemoryImage::DropAllCopies()
{
    DropSoftwareCopies();
    DropDeviceData();
}

void MemoryImage::Reinit()
{
    if (mWantPalette)
        Palettize();
    if (mWantPurge)
        PurgeBits();
}

} // namespace Zest
