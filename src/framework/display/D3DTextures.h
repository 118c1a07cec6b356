#pragma once
// The 3D path's textures: the device limits and formats every image is cut by, the grid of pieces
// an image becomes, the conversion of its pixels into each piece's texels and back. Main thread
// only.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct RenderCaps;
struct RenderTexture;
class RenderDevice;
enum class TextureFormat;
} // namespace platform

namespace Zest {

class D3DInterface;
class MemoryImage;

// Texture format codes, bit values so that they make the supported-format mask.
enum D3DTexFormat : std::int32_t {
    D3DTexFormatA8R8G8B8 = 1,
    D3DTexFormatA4R4G4B4 = 2,
    D3DTexFormatR5G6B5 = 4,
    D3DTexFormatP8 = 8, // never offered: the device has no alpha palettes
};
inline constexpr std::int32_t kD3DTexFormatCount = 4; // codes 1, 2, 4, 8 in that order

// Texture hints of an image (MemoryImage::mTextureHints).
enum D3DTextureHint : std::uint32_t {
    D3DHintPowerOfTwo = 1, // always the smallest power of two that holds the size
    D3DHint64 = 2,         // every piece 64 x 64
    D3DHintA4R4G4B4 = 4,   // A4R4G4B4 where A8R8G8B8 would be taken
    D3DHintNo565 = 8,      // an opaque image keeps A8R8G8B8
};

// The device's state, one for the process.
struct D3DDeviceState {
    std::int32_t mMinTextureWidth = 64;
    std::int32_t mMinTextureHeight = 64;
    std::int32_t mMaxTextureWidth = 64;
    std::int32_t mMaxTextureHeight = 64;
    std::int32_t mMaxAspectRatio = 1;
    std::uint32_t mSupportedFormats = 0;
    bool mLinearFilter = false;    // the filter last set on the device
    bool mDrawingFailed = false;   // a frame's drawing could not begin; cleared after each frame
    std::string mLastError;        // the last failed device call, empty when none since

    // The limits of a device not yet asked: 64 everywhere, aspect 1.
    void ResetLimits();
    // Limits and formats of a device: an unknown maximum (0) keeps the 64 defaults; the largest
    // piece is 1024; no minimum and no aspect limit. Three formats, P8 never. The filter starts at
    // point.
    void ApplyCaps(const platform::RenderCaps& caps);
};
extern D3DDeviceState gD3DDevice;

// Bytes a texel takes in the format (0 for a code that is none).
std::int32_t D3DTexelBytes(std::int32_t code);
// 0 for 1, 1 for 2, 2 for 4, 3 for 8; -1 for any other code.
std::int32_t D3DTexFormatSlot(std::int32_t code);
// The device's layout of a code; false for P8 and unknown codes.
bool D3DRenderFormat(std::int32_t code, platform::TextureFormat& format);

// The size of a piece for an image of width x height (in and out): padded to a power of two when
// that wastes at most 64 pixels, else a power of two whose remainder is small or itself a power
// of two; within the device's limits and aspect ratio.
void GetBestTextureDimensions(std::int32_t& width, std::int32_t& height, bool powerOfTwo,
                              std::uint32_t hints, const D3DDeviceState& device = gD3DDevice);

// The format an image's textures take, from its alpha, transparency and hints and the formats
// the device offers.
std::int32_t ChooseTextureFormat(bool hasAlpha, bool hasTrans, std::uint32_t hints,
                                 std::uint32_t supportedFormats);

// ARGB to and from the 16-bit layouts. Into 16 bits the low bits of each channel go; back, each
// channel lands in the top of its byte (low bits zero) and R5G6B5 is opaque.
inline std::uint16_t ARGBToA4R4G4B4(std::uint32_t p)
{
    return std::uint16_t(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) | ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
}
inline std::uint16_t ARGBToR5G6B5(std::uint32_t p)
{
    return std::uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}
inline std::uint32_t A4R4G4B4ToARGB(std::uint16_t t)
{
    const std::uint32_t v = t;
    return ((v >> 12) << 28) | (((v >> 8) & 0xF) << 20) | (((v >> 4) & 0xF) << 12) | ((v & 0xF) << 4);
}
inline std::uint32_t R5G6B5ToARGB(std::uint16_t t)
{
    const std::uint32_t v = t;
    return 0xFF000000u | ((v >> 11) << 19) | (((v >> 5) & 0x3F) << 10) | ((v & 0x1F) << 3);
}

// The texels of the piece whose top left is image pixel (x, y), textureWidth x textureHeight in
// the format, rows textureWidth texels apart, from the image's ARGB bits or else its palette and
// indices. Past the image's right edge one column repeats the last pixel, past its bottom one row
// repeats the last row; the rest is zero. False when the image has no pixels to give or the code
// is not one the device takes.
bool ConvertToTexels(const MemoryImage& image, std::int32_t x, std::int32_t y, std::int32_t textureWidth,
                     std::int32_t textureHeight, std::int32_t code, std::vector<std::uint8_t>& texels);
struct TexturePiece {
    platform::RenderTexture* mTexture = nullptr; // owned; made and destroyed through the device
    std::int32_t mWidth = 0;                     // the texture's size
    std::int32_t mHeight = 0;
    bool mLinear = false;                        // the sampling last set on it (made point)
};

// One image as a grid of textures. The textures belong to the device they were made on:
// ReleaseTextures gives them back; the destructor does not (the device may be gone by then,
// taking its textures with it).
struct TextureData {
    D3DInterface* mOwner = nullptr;    // the back-end that made it and lists the image
    std::vector<TexturePiece> mPieces; // row by row, mCountX a row
    std::int32_t mWidth = 0;           // the image size the textures were made for
    std::int32_t mHeight = 0;
    std::int32_t mCountX = 0;
    std::int32_t mCountY = 0;
    std::int32_t mPieceWidth = 64; // the step between pieces in image pixels
    std::int32_t mPieceHeight = 64;
    std::int32_t mBitsVersion = 0; // the image's at the last upload
    std::int64_t mMemoryUsed = 0;  // bytes of texture memory
    float mMaxU = 0;               // the image's extent in regular pieces
    float mMaxV = 0;
    std::int32_t mFormat = 0; // 0 while the image has no usable textures
    std::uint32_t mFlags = 0; // the image's texture hints at the last rebuild

    // The grid for the image's size; every piece without a texture.
    void CreateTextureDimensions(const MemoryImage& image, const D3DDeviceState& device = gD3DDevice);
    // Makes the textures current for the image: rebuilt when its size, format or hints changed,
    // else refilled. False (format 0, the next call tries again) when a texture cannot be made.
    // A failed upload leaves that piece as it was and puts the device's text in uploadError.
    bool CreateTextures(MemoryImage& image, platform::RenderDevice& renderDevice,
                        const D3DDeviceState& device = gD3DDevice, std::string* uploadError = nullptr);
    // Gives every texture back to the device and empties the grid; format, sizes and hints stay.
    void ReleaseTextures(platform::RenderDevice& renderDevice);
    // Uploads one piece; false when the texture is missing or the upload fails.
    bool CopyImageToTexture(const MemoryImage& image, std::int32_t x, std::int32_t y, TexturePiece& piece,
                            platform::RenderDevice& renderDevice);

    // The piece holding source pixel (sx, sy); width and height (in: still to draw) are cut to
    // what the piece holds from there, with its texture coordinates. A point outside the grid
    // takes the nearest piece of the grid; width and height never go below 0. Null when the grid
    // is empty.
    platform::RenderTexture* GetTexture(std::int32_t sx, std::int32_t sy, std::int32_t& width,
                                        std::int32_t& height, float& uLeft, float& vTop, float& uRight,
                                        float& vBottom) const;
};

} // namespace Zest
