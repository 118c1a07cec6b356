/*
 * Cuts an image into a grid of device textures, fills them and maps source pixels back to them.
 * ApplyCaps sets the limits in gD3DDevice. GetBestTextureDimensions turns those limits and a table
 * of split sizes into a regular piece size. CreateTextureDimensions sizes the right column, the
 * bottom row and the corner as powers of two. CreateTextures then makes each texture and uploads
 * it through CopyImageToTexture and ConvertToTexels, using one shared scratch buffer. GetTexture
 * finds the piece for a source pixel; pieces are kept row by row, mCountX to a row.
 */
#include "framework/display/D3DTextures.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "framework/display/MemoryImage.h"
#include "platform/RenderDevice.h"

namespace Zest {

D3DDeviceState gD3DDevice;

namespace {

constexpr std::int32_t kLargestPiece = 1024;
constexpr std::int32_t kNoAspectLimit = 65536;

// The smallest power of two at or above n, stopping at 2^30 so the shift cannot overflow; 0 and 1
// both give 1.
std::int32_t NextPowerOfTwo(std::int32_t n)
{
    std::int32_t c = 1;
    while (c < n && c < (1 << 30))
        c <<= 1;
    return c;
}

bool IsPowerOfTwo(std::int32_t n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Per size below 1024: padded up to the next power of two when that wastes at most 64 pixels,
// else the largest power of two below it that leaves a remainder under 64 or a power of two.
const std::array<std::int32_t, kLargestPiece>& SplitTable()
{
    // Worked entries: 200 pads to 256, wasting 56. 300 would waste 212, so it takes 256 with a
    // remainder of 44. 700 tries 512 (remainder 188), then 256 (188), and settles on 128
    // (remainder 60). Index 0 gives 1, so no side taken from the table is 0.
    static const std::array<std::int32_t, kLargestPiece> table = [] {
        std::array<std::int32_t, kLargestPiece> t{};
        for (std::int32_t i = 0; i < kLargestPiece; ++i) {
            const std::int32_t c = NextPowerOfTwo(i);
            if (c - i <= 64) {
                t[std::size_t(i)] = c;
                continue;
            }
            std::int32_t d = c / 2;
            // The loop stops once d is 64 or less, since i % d is then below 64.
            while (i % d >= 64 && !IsPowerOfTwo(i % d))
                d /= 2;
            t[std::size_t(i)] = d;
        }
        return t;
    }();
    return table;
}

// A size at or beyond the device maximum is cut to the maximum, so the image spans several pieces.
// Sizes of 1024 and up skip the table, which has only 1024 entries.
std::int32_t BestSide(std::int32_t size, std::int32_t maximum, bool powerOfTwo)
{
    if (size >= maximum)
        return maximum;
    size = std::max(size, 0);
    if (powerOfTwo || size >= kLargestPiece)
        return NextPowerOfTwo(size);
    return SplitTable()[std::size_t(size)];
}

// The scratch buffer of uploads: one for the process (main thread only), so images hold none.
std::vector<std::uint8_t>& UploadScratch()
{
    static std::vector<std::uint8_t> scratch;
    return scratch;
}

template <typename Texel, typename Convert>
void ConvertRows(const std::uint32_t* bits, const std::uint32_t* palette, const std::uint8_t* indices,
                 std::int32_t imageWidth, std::int32_t x, std::int32_t y, std::int32_t cw, std::int32_t ch,
                 std::int32_t textureWidth, std::uint8_t* out, Convert convert)
{
    for (std::int32_t i = 0; i < ch; ++i) {
        const std::size_t source = std::size_t(y + i) * std::size_t(imageWidth) + std::size_t(x);
        // Output rows are textureWidth texels apart, whatever part of the row the image covers.
        Texel* row = reinterpret_cast<Texel*>(out) + std::size_t(i) * std::size_t(textureWidth);
        if (bits != nullptr) {
            for (std::int32_t j = 0; j < cw; ++j)
                row[j] = convert(bits[source + std::size_t(j)]);
        } else {
            for (std::int32_t j = 0; j < cw; ++j)
                row[j] = convert(palette[indices[source + std::size_t(j)]]);
        }
        // Only the single column just past the image is filled; cw is at least 1 here because
        // ConvertToTexels returns early otherwise.
        if (cw < textureWidth)
            row[cw] = row[cw - 1];
    }
}

} // namespace

void D3DDeviceState::ResetLimits()
{
    mMinTextureWidth = 64;
    mMinTextureHeight = 64;
    mMaxTextureWidth = 64;
    mMaxTextureHeight = 64;
    mMaxAspectRatio = 1;
}

void D3DDeviceState::ApplyCaps(const platform::RenderCaps& caps)
{
    // ApplyCaps leaves the device on point sampling, so the filter state is reset to match.
    mLinearFilter = false;
    // A renderer converts any of the three layouts it lacks itself; it has no alpha palettes.
    mSupportedFormats = D3DTexFormatA8R8G8B8 | D3DTexFormatA4R4G4B4 | D3DTexFormatR5G6B5;
    // An unknown maximum on either side would make pieces of size 0: keep the defaults.
    if (caps.max_texture_width <= 0 || caps.max_texture_height <= 0) {
        ResetLimits();
        return;
    }
    // Pieces are capped at 1024 per side even when the device allows more. Minimum 1 and aspect
    // 65536 remove those limits in practice.
    mMaxTextureWidth = std::min(caps.max_texture_width, kLargestPiece);
    mMaxTextureHeight = std::min(caps.max_texture_height, kLargestPiece);
    mMinTextureWidth = 1;
    mMinTextureHeight = 1;
    mMaxAspectRatio = kNoAspectLimit;
}

std::int32_t D3DTexelBytes(std::int32_t code)
{
    switch (code) {
    case D3DTexFormatA8R8G8B8: return 4;
    case D3DTexFormatA4R4G4B4:
    case D3DTexFormatR5G6B5: return 2;
    case D3DTexFormatP8: return 1;
    default: return 0;
    }
}

std::int32_t D3DTexFormatSlot(std::int32_t code)
{
    switch (code) {
    case D3DTexFormatA8R8G8B8: return 0;
    case D3DTexFormatA4R4G4B4: return 1;
    case D3DTexFormatR5G6B5: return 2;
    case D3DTexFormatP8: return 3;
    default: return -1;
    }
}

bool D3DRenderFormat(std::int32_t code, platform::TextureFormat& format)
{
    switch (code) {
    case D3DTexFormatA8R8G8B8: format = platform::TextureFormat::ARGB8888; return true;
    case D3DTexFormatA4R4G4B4: format = platform::TextureFormat::ARGB4444; return true;
    case D3DTexFormatR5G6B5: format = platform::TextureFormat::RGB565; return true;
    default: return false;
    }
}

void GetBestTextureDimensions(std::int32_t& width, std::int32_t& height, bool powerOfTwo, std::uint32_t hints,
                              const D3DDeviceState& device)
{
    if ((hints & D3DHint64) != 0) {
        width = 64;
        height = 64;
        return;
    }
    const bool pow2 = powerOfTwo || (hints & D3DHintPowerOfTwo) != 0;
    width = std::max(BestSide(width, device.mMaxTextureWidth, pow2), device.mMinTextureWidth);
    height = std::max(BestSide(height, device.mMaxTextureHeight, pow2), device.mMinTextureHeight);

    // Widened to 64 bits so that ratio * side cannot overflow. With ratio 8, width 1024 and height
    // 16, the height doubles to 128, where 8 * 128 reaches 1024.
    const std::int64_t ratio = device.mMaxAspectRatio;
    if (height > 0 && height < width) {
        while (ratio * height < width)
            height *= 2;
    } else if (width > 0 && width < height) {
        while (ratio * width < height)
            width *= 2;
    }
}

std::int32_t ChooseTextureFormat(bool hasAlpha, bool hasTrans, std::uint32_t hints, std::uint32_t supportedFormats)
{
    if (!hasAlpha && !hasTrans && (supportedFormats & D3DTexFormatR5G6B5) != 0 && (hints & D3DHintNo565) == 0)
        return D3DTexFormatR5G6B5;
    if ((hints & D3DHintA4R4G4B4) != 0 && (supportedFormats & D3DTexFormatA4R4G4B4) != 0)
        return D3DTexFormatA4R4G4B4;
    // A device without A8R8G8B8 is given A4R4G4B4 even if its mask lacks that too.
    if ((supportedFormats & D3DTexFormatA8R8G8B8) == 0)
        return D3DTexFormatA4R4G4B4;
    return D3DTexFormatA8R8G8B8;
}

bool ConvertToTexels(const MemoryImage& image, std::int32_t x, std::int32_t y, std::int32_t textureWidth,
                     std::int32_t textureHeight, std::int32_t code, std::vector<std::uint8_t>& texels)
{
    const std::uint32_t* bits = image.mBits.get();
    const std::uint32_t* palette = image.mPalette.get();
    const std::uint8_t* indices = image.mPaletteIndices.get();
    const std::int32_t bytes = D3DTexelBytes(code);
    // P8 is refused even when palette data exists; only the three 8888/4444/565 layouts can be
    // converted.
    if ((bits == nullptr && (palette == nullptr || indices == nullptr)) || code == D3DTexFormatP8 || bytes == 0 ||
        textureWidth <= 0 || textureHeight <= 0)
        return false;

    const std::size_t pitch = std::size_t(textureWidth) * std::size_t(bytes);
    // Everything the image does not reach stays 0, including a piece that lies wholly outside it.
    texels.assign(pitch * std::size_t(textureHeight), 0);
    const std::int32_t cw = std::min(textureWidth, image.GetWidth() - x);
    const std::int32_t ch = std::min(textureHeight, image.GetHeight() - y);
    if (cw <= 0 || ch <= 0 || x < 0 || y < 0)
        return true;

    std::uint8_t* out = texels.data();
    const std::int32_t w = image.GetWidth();
    switch (code) {
    case D3DTexFormatA8R8G8B8:
        ConvertRows<std::uint32_t>(bits, palette, indices, w, x, y, cw, ch, textureWidth, out,
                                   [](std::uint32_t p) { return p; });
        break;
    case D3DTexFormatA4R4G4B4:
        ConvertRows<std::uint16_t>(bits, palette, indices, w, x, y, cw, ch, textureWidth, out, ARGBToA4R4G4B4);
        break;
    default:
        ConvertRows<std::uint16_t>(bits, palette, indices, w, x, y, cw, ch, textureWidth, out, ARGBToR5G6B5);
        break;
    }
    // Linear filtering at the image's edge then reads the edge again, not an unset texel.
    if (ch < textureHeight)
        std::memcpy(out + pitch * std::size_t(ch), out + pitch * std::size_t(ch - 1), pitch);
    return true;
}

void TextureData::CreateTextureDimensions(const MemoryImage& image, const D3DDeviceState& device)
{
    const std::int32_t w = std::max(image.GetWidth(), 0);
    const std::int32_t h = std::max(image.GetHeight(), 0);
    const std::uint32_t hints = image.mTextureHints;

    mPieceWidth = w;
    mPieceHeight = h;
    GetBestTextureDimensions(mPieceWidth, mPieceHeight, false, hints, device);

    // The remainders use the power-of-two rule. The right column keeps the regular piece height,
    // the bottom row keeps the regular width, and the corner takes the right column's width and
    // the bottom row's height.
    std::int32_t rw = w % mPieceWidth;
    std::int32_t rh = mPieceHeight;
    if (rw > 0)
        GetBestTextureDimensions(rw, rh, true, hints, device);
    else
        rw = mPieceWidth;

    std::int32_t bw = mPieceWidth;
    std::int32_t bh = h % mPieceHeight;
    if (bh > 0)
        GetBestTextureDimensions(bw, bh, true, hints, device);
    else
        bh = mPieceHeight;

    std::int32_t cw = rw;
    std::int32_t ch = bh;
    GetBestTextureDimensions(cw, ch, true, hints, device);

    // The piece sides are at least 1, since neither the table nor the minimum gives 0, so these
    // divisions and the modulos above are defined. A width or height of 0 gives no pieces.
    mCountX = (w + mPieceWidth - 1) / mPieceWidth;
    mCountY = (h + mPieceHeight - 1) / mPieceHeight;
    mPieces.assign(std::size_t(mCountX) * std::size_t(mCountY), TexturePiece{nullptr, mPieceWidth, mPieceHeight});
    if (!mPieces.empty()) {
        for (std::int32_t row = 0; row < mCountY; ++row)
            mPieces[std::size_t(row * mCountX + mCountX - 1)] = TexturePiece{nullptr, rw, rh};
        for (std::int32_t col = 0; col < mCountX; ++col)
            mPieces[std::size_t((mCountY - 1) * mCountX + col)] = TexturePiece{nullptr, bw, bh};
        mPieces.back() = TexturePiece{nullptr, cw, ch};
    }
    // The image's extent in regular pieces, e.g. 300 / 256 = 1.171875.
    mMaxU = float(w) / float(mPieceWidth);
    mMaxV = float(h) / float(mPieceHeight);
}

void TextureData::ReleaseTextures(platform::RenderDevice& renderDevice)
{
    for (TexturePiece& piece : mPieces) {
        if (piece.mTexture != nullptr)
            renderDevice.destroy_texture(piece.mTexture);
    }
    mPieces.clear();
    mMemoryUsed = 0;
}

bool TextureData::CopyImageToTexture(const MemoryImage& image, std::int32_t x, std::int32_t y, TexturePiece& piece,
                                     platform::RenderDevice& renderDevice)
{
    if (piece.mTexture == nullptr)
        return false;
    // Every upload converts into this one buffer, which is reused, so no image keeps texels in
    // memory.
    std::vector<std::uint8_t>& texels = UploadScratch();
    if (!ConvertToTexels(image, x, y, piece.mWidth, piece.mHeight, mFormat, texels))
        return false;
    // Rows are uploaded tightly packed, piece width times bytes per texel apart, as
    // ConvertToTexels lays them out.
    return renderDevice.update_texture(piece.mTexture, texels.data(), piece.mWidth * D3DTexelBytes(mFormat));
}

bool TextureData::CreateTextures(MemoryImage& image, platform::RenderDevice& renderDevice,
                                 const D3DDeviceState& device, std::string* uploadError)
{
    // The format is chosen after AnalyseBits, from the image's mHasAlpha and mHasTrans and the
    // hints.
    image.DropSoftwareCopies();
    image.AnalyseBits();
    const std::int32_t w = image.GetWidth();
    const std::int32_t h = image.GetHeight();
    const std::uint32_t hints = image.mTextureHints;
    const std::int32_t code = ChooseTextureFormat(image.mHasAlpha, image.mHasTrans, hints, device.mSupportedFormats);

    if (w <= 0 || h <= 0) {
        ReleaseTextures(renderDevice);
        mFormat = 0;
        return false;
    }

    platform::TextureFormat layout{};
    D3DRenderFormat(code, layout);
    // A format of 0 never equals a chosen code, so a call after a failed creation always rebuilds.
    // The rebuild's ReleaseTextures then frees the pieces that were made before the failure.
    const bool rebuild = mWidth != w || mHeight != h || mFormat != code || mFlags != hints;
    if (rebuild) {
        ReleaseTextures(renderDevice);
        mFormat = code;
        mFlags = hints;
        CreateTextureDimensions(image, device);
    }

    const std::int64_t bytes = D3DTexelBytes(code);
    std::size_t index = 0;
    for (std::int32_t y = 0; y < h; y += mPieceHeight) {
        // The loop steps by the regular piece size, so index walks mPieces in the same row-by-row
        // order that CreateTextureDimensions laid out.
        for (std::int32_t x = 0; x < w; x += mPieceWidth, ++index) {
            TexturePiece& piece = mPieces[index];
            if (rebuild) {
                piece.mTexture = renderDevice.create_texture(piece.mWidth, piece.mHeight, layout);
                if (piece.mTexture == nullptr) {
                    // Sizes and version stay, so the next draw tries again.
                    mFormat = 0;
                    return false;
                }
                // Computed in 64 bits so that large pieces do not overflow the sum.
                mMemoryUsed += std::int64_t(piece.mWidth) * piece.mHeight * bytes;
            }
            // A failed upload does not stop the loop; the remaining pieces are still filled.
            if (!CopyImageToTexture(image, x, y, piece, renderDevice) && uploadError != nullptr)
                *uploadError = "Texture upload: " + renderDevice.error();
        }
    }
    mWidth = w;
    mHeight = h;
    // Records which version of the image's pixels the textures now hold.
    mBitsVersion = image.mBitsVersion;
    return true;
}

platform::RenderTexture* TextureData::GetTexture(std::int32_t sx, std::int32_t sy, std::int32_t& width,
                                                 std::int32_t& height, float& uLeft, float& vTop, float& uRight,
                                                 float& vBottom) const
{
    if (mPieces.empty() || mCountX <= 0 || mCountY <= 0) {
        width = 0;
        height = 0;
        return nullptr;
    }
    // A point outside the image must not select a piece outside the grid.
    const std::int32_t col = std::clamp(sx / mPieceWidth, 0, mCountX - 1);
    const std::int32_t row = std::clamp(sy / mPieceHeight, 0, mCountY - 1);
    const TexturePiece& piece = mPieces[std::size_t(row) * std::size_t(mCountX) + std::size_t(col)];

    const std::int32_t lx = std::clamp(sx - col * mPieceWidth, 0, piece.mWidth);
    const std::int32_t ly = std::clamp(sy - row * mPieceHeight, 0, piece.mHeight);
    // Widened so that a large width cannot overflow. Example with 256-pixel pieces: sx 300 and
    // width 100 select the 64-wide piece 1 at lx 44. The width is cut to 20, and u runs from
    // 0.6875 to 1.
    const auto rx = std::int32_t(std::min<std::int64_t>(std::int64_t(lx) + std::max(width, 0), piece.mWidth));
    const auto by = std::int32_t(std::min<std::int64_t>(std::int64_t(ly) + std::max(height, 0), piece.mHeight));
    width = rx - lx;
    height = by - ly;
    uLeft = float(lx) / float(piece.mWidth);
    vTop = float(ly) / float(piece.mHeight);
    uRight = float(rx) / float(piece.mWidth);
    vBottom = float(by) / float(piece.mHeight);
    return piece.mTexture;
}

} // namespace Zest
