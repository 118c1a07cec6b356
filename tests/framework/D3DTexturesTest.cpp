/*
 * Tests how D3DTextures turns an image into device textures: the limits D3DDeviceState takes from
 * render caps, how CreateTextureDimensions cuts an image into a row-by-row grid of power-of-two
 * pieces, format choice, 16-bit texel conversion with edge padding, and TextureData's create,
 * refill, rebuild and release cycle. FakeRenderDevice hands out the addresses of its own fixed
 * slots as texture handles, so a test can map a handle back to a slot and read what was created
 * and uploaded. LargeDevice and MakeImage build the inputs most tests share.
 */
#include "framework/display/D3DTextures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "platform/RenderDevice.h"

namespace Zest {
namespace { namespace SEEKSCAPE_UNITY_ID {

// A device of up to 1024 x 1024 textures, no minimum, no aspect limit, all three formats.
D3DDeviceState LargeDevice()
{
    // These 4096 maxima are above the 1024 the first test expects, so the limits come out capped
    // at 1024 rather than copied from the caps.
    platform::RenderCaps caps;
    caps.max_texture_width = 4096;
    caps.max_texture_height = 4096;
    D3DDeviceState device;
    device.ApplyCaps(caps);
    return device;
}

MemoryImage MakeImage(std::int32_t width, std::int32_t height, std::uint32_t pixel, std::uint32_t hints = 0)
{
    // Later tests write to image.mBits after this returns, while the local vector is gone, so
    // SetBits keeps its own copy of the pixels.
    MemoryImage image(nullptr);
    // The count is multiplied in size_t so that large sides do not overflow a 32-bit int.
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), pixel);
    image.SetBits(pixels.data(), width, height);
    // Hints are set after SetBits and are read by the grid and format choice, for example
    // D3DHintPowerOfTwo or D3DHint64.
    image.mTextureHints = hints;
    return image;
}

// Textures are slots of this device; it keeps what was uploaded into each.
class FakeRenderDevice : public platform::RenderDevice {
public:
    // One slot: create_texture fills the size and format, each successful update_texture replaces
    // texels and counts one more upload, and destroy_texture only clears alive, so a test can
    // still inspect the slot afterwards.
    struct Texture {
        std::int32_t width = 0;
        std::int32_t height = 0;
        platform::TextureFormat format{};
        bool alive = true;
        int uploads = 0;
        std::vector<std::uint8_t> texels;
    };

    // The vector is never resized, so slot addresses handed out as handles stay valid for the
    // device's life; after 64 creations create_texture returns null.
    std::vector<Texture> textures = std::vector<Texture>(64);
    // Both the number of textures created so far and the index of the next free slot; tests read
    // it to tell a refill (unchanged) from a rebuild (grown).
    std::int32_t made = 0;
    bool failCreate = false;
    bool failUpdate = false;
    // Returned by error(); the upload-failure test sets it and expects it inside the reported
    // message.
    std::string text = "no texture";

    Texture& Of(platform::RenderTexture* texture)
    {
        // Reverses create_texture's cast: the handle minus the first slot's address is the slot
        // index, which only works for handles this device made.
        return textures[std::size_t(reinterpret_cast<Texture*>(texture) - textures.data())];
    }

    // Empty caps are enough here because the limits under test come from the D3DDeviceState passed
    // alongside.
    platform::RenderCaps caps() const override { return {}; }
    const std::string& error() const override { return text; }
    platform::RenderTexture* create_texture(std::int32_t width, std::int32_t height, platform::TextureFormat format,
                                            bool) override
    {
        // Creation fails when forced or when every slot has been used.
        if (failCreate || made == std::int32_t(textures.size()))
            return nullptr;
        Texture& t = textures[std::size_t(made++)];
        t.width = width;
        t.height = height;
        t.format = format;
        return reinterpret_cast<platform::RenderTexture*>(&t);
    }
    void destroy_texture(platform::RenderTexture* texture) override { Of(texture).alive = false; }
    bool update_texture(platform::RenderTexture* texture, const void* pixels, std::int32_t pitch) override
    {
        if (failUpdate)
            return false;
        Texture& t = Of(texture);
        const auto* bytes = static_cast<const std::uint8_t*>(pixels);
        // Copies pitch times the height given at creation, e.g. a 64 x 64 ARGB texture with pitch
        // 256 stores 16384 bytes.
        t.texels.assign(bytes, bytes + std::size_t(pitch) * std::size_t(t.height));
        ++t.uploads;
        return true;
    }
    // Calls the tests do not inspect all report success; read_pixels alone reports failure.
    bool set_texture_linear(platform::RenderTexture*, bool) override { return true; }
    bool set_target(platform::RenderTexture*) override { return true; }
    platform::RenderTexture* target() const override { return nullptr; }
    bool clear(std::uint32_t) override { return true; }
    bool draw_triangles(platform::RenderTexture*, platform::BlendMode, const platform::RenderVertex*, std::int32_t,
                        const std::int32_t*, std::int32_t) override
    {
        return true;
    }
    bool draw_lines(platform::BlendMode, std::uint32_t, const float*, std::int32_t) override { return true; }
    bool flush() override { return true; }
    bool read_pixels(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t*, std::int32_t) override
    {
        return false;
    }
};

// ---- Device limits -------------------------------------------------------------------------

TEST(D3DDeviceLimits, CapsGiveOneToAThousandAndTwentyFourWithoutAspectLimitAndThreeFormats)
{
    const D3DDeviceState device = LargeDevice();
    EXPECT_EQ(device.mMinTextureWidth, 1);
    EXPECT_EQ(device.mMinTextureHeight, 1);
    EXPECT_EQ(device.mMaxTextureWidth, 1024);
    EXPECT_EQ(device.mMaxTextureHeight, 1024);
    // 65536 is the value the test expects when no aspect limit applies.
    EXPECT_EQ(device.mMaxAspectRatio, 65536);
    EXPECT_EQ(device.mSupportedFormats, std::uint32_t(D3DTexFormatA8R8G8B8 | D3DTexFormatA4R4G4B4 | D3DTexFormatR5G6B5));
    // P8 is never offered, even though the caps allow everything else.
    EXPECT_EQ(device.mSupportedFormats & D3DTexFormatP8, 0u);
}

TEST(D3DDeviceLimits, AnUnknownMaximumKeepsTheDefaultsOfSixtyFour)
{
    // A zero maximum on either side counts as unknown, and each of the three pairs must give the
    // 64 x 64 defaults with an aspect limit of 1.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 2048}, std::pair{2048, 0}}) {
        platform::RenderCaps caps;
        caps.max_texture_width = w;
        caps.max_texture_height = h;
        // Starting from LargeDevice's 1024 limits shows ApplyCaps overwrites values already set
        // rather than only filling blanks.
        D3DDeviceState device = LargeDevice();
        device.ApplyCaps(caps);
        EXPECT_EQ(device.mMinTextureWidth, 64) << w << " x " << h;
        EXPECT_EQ(device.mMaxTextureWidth, 64) << w << " x " << h;
        EXPECT_EQ(device.mMinTextureHeight, 64) << w << " x " << h;
        EXPECT_EQ(device.mMaxTextureHeight, 64) << w << " x " << h;
        EXPECT_EQ(device.mMaxAspectRatio, 1) << w << " x " << h;
    }
}

// ---- Piece sizes and grids -----------------------------------------------------------------

struct GridCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t hints;
    bool unknownMaximum;
    std::int32_t pieceWidth;
    std::int32_t countX;
    std::int32_t countY;
    // Pieces are stored row by row, so the first row's last piece is at index countX - 1.
    std::int32_t rightColumnWidth; // texture width of the first row's last piece
};

TEST(D3DTextureGrid, PieceSizesFollowTheSplittingRule)
{
    // Worked rows: 300 = 256 + 44, and the 44 columns take a 64-wide texture; 400 uses three 128s
    // for 384 and a 16 for the rest; 1500 = 1024 + 476, padded to 512; with D3DHint64, 300 x 100
    // becomes 5 x 2 pieces of 64.
    const GridCase cases[] = {
        {"100 pads to 128", 100, 64, 0, false, 128, 1, 1, 128},
        {"200 pads to 256", 200, 64, 0, false, 256, 1, 1, 256},
        {"300 splits 256 and a 64 column", 300, 64, 0, false, 256, 2, 1, 64},
        {"400 splits 128 and a 16 column", 400, 64, 0, false, 128, 4, 1, 16},
        {"384 splits 256 and a 128 column", 384, 64, 0, false, 256, 2, 1, 128},
        {"1500 splits 1024 and a 512 column", 1500, 64, 0, false, 1024, 2, 1, 512},
        {"an exact multiple has no padded column", 2048, 64, 0, false, 1024, 2, 1, 1024},
        {"hint 1 pads 300 to 512", 300, 64, D3DHintPowerOfTwo, false, 512, 1, 1, 512},
        {"hint 2 gives 64s", 300, 100, D3DHint64, false, 64, 5, 2, 64},
        {"an unknown maximum gives 64s", 100, 30, 0, true, 64, 2, 1, 64},
    };
    for (const GridCase& c : cases) {
        D3DDeviceState device = LargeDevice();
        // Empty RenderCaps have zero maxima, which is the unknown-maximum case tested above.
        if (c.unknownMaximum)
            device.ApplyCaps(platform::RenderCaps{});
        const MemoryImage image = MakeImage(c.width, c.height, 0xFF102030, c.hints);
        TextureData grid;
        grid.CreateTextureDimensions(image, device);
        EXPECT_EQ(grid.mPieceWidth, c.pieceWidth) << c.name;
        EXPECT_EQ(grid.mCountX, c.countX) << c.name;
        EXPECT_EQ(grid.mCountY, c.countY) << c.name;
        // Asserted so the index into mPieces below stays in range.
        ASSERT_EQ(grid.mPieces.size(), std::size_t(c.countX * c.countY)) << c.name;
        EXPECT_EQ(grid.mPieces[std::size_t(c.countX - 1)].mWidth, c.rightColumnWidth) << c.name;
        // mMaxU is the image width in piece widths, e.g. 300 / 256 ≈ 1.17 for the split case.
        EXPECT_FLOAT_EQ(grid.mMaxU, float(c.width) / float(c.pieceWidth)) << c.name;
        // Laying out dimensions creates no textures; every piece starts without one.
        for (const TexturePiece& piece : grid.mPieces)
            EXPECT_EQ(piece.mTexture, nullptr) << c.name;
    }
}

TEST(D3DTextureGrid, TheBottomRowAndCornerTakeTheRemaindersRoundedUp)
{
    const D3DDeviceState device = LargeDevice();
    const MemoryImage image = MakeImage(300, 300, 0xFF000000);
    TextureData grid;
    grid.CreateTextureDimensions(image, device);
    ASSERT_EQ(grid.mCountX, 2);
    ASSERT_EQ(grid.mCountY, 2);
    // Row-major order: 300 = 256 + 44 in both directions, and each 44 remainder rounds up to a 64
    // texture, giving a 64-wide right column, a 64-high bottom row and a 64 x 64 corner.
    const std::int32_t sizes[4][2] = {{256, 256}, {64, 256}, {256, 64}, {64, 64}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(grid.mPieces[i].mWidth, sizes[i][0]) << "piece " << i;
        EXPECT_EQ(grid.mPieces[i].mHeight, sizes[i][1]) << "piece " << i;
    }
}

TEST(D3DTextureGrid, AnAspectLimitOfOneMakesPiecesSquare)
{
    D3DDeviceState device = LargeDevice();
    // An aspect limit of 1 means a piece's sides must be equal.
    device.mMaxAspectRatio = 1;
    std::int32_t w = 256;
    std::int32_t h = 64;
    // The shorter side grows to match: 256 x 64 becomes 256 x 256 here, and 16 x 128 becomes 128 x
    // 128 below with the other value of the flag.
    GetBestTextureDimensions(w, h, false, 0, device);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    w = 16;
    h = 128;
    GetBestTextureDimensions(w, h, true, 0, device);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
}

TEST(D3DTextureGrid, HintTwoIgnoresTheDeviceMinimumAndAspectLimit)
{
    D3DDeviceState device = LargeDevice();
    // A minimum of 128 and an aspect limit of 1 would both change the result if D3DHint64 did not
    // override them.
    device.mMinTextureWidth = 128;
    device.mMaxAspectRatio = 1;
    std::int32_t w = 1000;
    std::int32_t h = 3;
    GetBestTextureDimensions(w, h, false, D3DHint64, device);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
}

// ---- Formats -------------------------------------------------------------------------------

TEST(D3DTextureFormat, ChoiceFollowsAlphaHintsAndTheOfferedFormats)
{
    // The three formats LargeDevice offers.
    constexpr std::uint32_t all = D3DTexFormatA8R8G8B8 | D3DTexFormatA4R4G4B4 | D3DTexFormatR5G6B5;
    struct Case {
        const char* name;
        bool alpha;
        bool trans;
        std::uint32_t hints;
        std::uint32_t offered;
        std::int32_t expected;
    } const cases[] = {
        {"opaque with R5G6B5 offered", false, false, 0, all, D3DTexFormatR5G6B5},
        {"opaque with hint 8", false, false, D3DHintNo565, all, D3DTexFormatA8R8G8B8},
        {"alpha", true, false, 0, all, D3DTexFormatA8R8G8B8},
        {"transparency without A8R8G8B8", false, true, 0, D3DTexFormatA4R4G4B4 | D3DTexFormatR5G6B5,
         D3DTexFormatA4R4G4B4},
        {"alpha with hint 4", true, false, D3DHintA4R4G4B4, all, D3DTexFormatA4R4G4B4},
        {"opaque with hint 4, no R5G6B5", false, false, D3DHintA4R4G4B4,
         D3DTexFormatA8R8G8B8 | D3DTexFormatA4R4G4B4, D3DTexFormatA4R4G4B4},
        {"hint 4 without A4R4G4B4 offered", true, false, D3DHintA4R4G4B4, D3DTexFormatA8R8G8B8,
         D3DTexFormatA8R8G8B8},
        {"opaque with hint 4 and R5G6B5 offered", false, false, D3DHintA4R4G4B4, all, D3DTexFormatR5G6B5},
    };
    // The cases show R5G6B5 wins for opaque images whenever it is offered, even against
    // D3DHintA4R4G4B4; D3DHintNo565 forces A8R8G8B8 instead; and D3DHintA4R4G4B4 falls back to
    // A8R8G8B8 when A4R4G4B4 is not offered.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTextureFormat(c.alpha, c.trans, c.hints, c.offered), c.expected) << c.name;
}

TEST(D3DTextureFormat, APalettisedImageIsUploadedFromItsPaletteNeverAsP8)
{
    const D3DDeviceState device = LargeDevice();
    // Two half-transparent pixels, one red and one blue, so alpha must survive the round trip
    // through the palette.
    MemoryImage image = MakeImage(2, 1, 0x80FF0000);
    image.mBits[1] = 0x800000FF;
    // BitsChanged follows the direct write to mBits so the change is registered before
    // palettising.
    image.BitsChanged();
    ASSERT_TRUE(image.Palettize());
    // Palettising drops the 32-bit pixels, so the upload must rebuild them from the palette.
    ASSERT_EQ(image.mBits, nullptr);

    FakeRenderDevice render;
    TextureData data;
    ASSERT_TRUE(data.CreateTextures(image, render, device));
    EXPECT_EQ(data.mFormat, D3DTexFormatA8R8G8B8);
    ASSERT_EQ(render.made, 1);
    EXPECT_EQ(render.textures[0].format, platform::TextureFormat::ARGB8888);
    std::uint32_t texels[2] = {};
    // The bytes are copied into aligned uint32 values rather than read through a cast pointer.
    std::memcpy(texels, render.textures[0].texels.data(), sizeof texels);
    EXPECT_EQ(texels[0], 0x80FF0000u);
    EXPECT_EQ(texels[1], 0x800000FFu);
}

// ---- Texel conversions ---------------------------------------------------------------------

TEST(D3DTexels, SixteenBitTexelsReadBackInTheTopOfEachByte)
{
    // alpha 8, red 15, green 0, blue 15
    EXPECT_EQ(A4R4G4B4ToARGB(0x8F0F), 0x80F000F0u);
    EXPECT_EQ(R5G6B5ToARGB(0xFFFF), 0xFFF8FCF8u);
    EXPECT_EQ(R5G6B5ToARGB(0x0000), 0xFF000000u);
    // 0x8410 holds red 16, green 32, blue 16; shifted into the top of each byte these give 0x80,
    // 0x80, 0x80, with the low bits zero.
    EXPECT_EQ(R5G6B5ToARGB(0x8410), 0xFF808080u); // 16, 32, 16
    // Each channel keeps its top four bits: 0x89 gives 8, 0xF1 gives F, 0x23 gives 2 and 0xFE
    // gives F, so 0x8F2F.
    EXPECT_EQ(ARGBToA4R4G4B4(0x89F123FE), 0x8F2Fu);
    // Red 0xFF >> 3 = 31 gives 0xF800, green 0x80 >> 2 = 32 gives 0x0400, blue 0x40 >> 3 = 8 gives
    // 0x0008, totalling 0xFC08; alpha is dropped.
    EXPECT_EQ(ARGBToR5G6B5(0x00FF8040), 0xFC08u);
    // Down and back keeps the top bits of every channel.
    for (const std::uint32_t p : {0x12345678u, 0xFFFFFFFFu, 0x80F000F0u}) {
        EXPECT_EQ(A4R4G4B4ToARGB(ARGBToA4R4G4B4(p)), p & 0xF0F0F0F0u) << std::hex << p;
        // R5G6B5 has no alpha, so the round trip always reads back full alpha.
        EXPECT_EQ(R5G6B5ToARGB(ARGBToR5G6B5(p)), 0xFF000000u | (p & 0x00F8FCF8u)) << std::hex << p;
    }
}

TEST(D3DTexels, PastTheImageOneColumnAndOneRowRepeatTheEdge)
{
    MemoryImage image = MakeImage(3, 2, 0);
    const std::uint32_t pixels[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    // Replaces MakeImage's zero pixels with six distinct values so each texel's source can be
    // identified.
    image.SetBits(pixels, 3, 2);

    std::vector<std::uint8_t> texels;
    // A 4 x 4 piece over a 3 x 2 image: only the first column and row past the image are filled
    // from the edge, and the last row stays zero.
    ASSERT_TRUE(ConvertToTexels(image, 0, 0, 4, 4, D3DTexFormatA8R8G8B8, texels));
    ASSERT_EQ(texels.size(), 4u * 4u * 4u);
    std::uint32_t t[16];
    std::memcpy(t, texels.data(), sizeof t);
    const std::uint32_t expected[16] = {
        0xFF000001, 0xFF000002, 0xFF000003, 0xFF000003, // pad column
        0xFF000004, 0xFF000005, 0xFF000006, 0xFF000006, //
        0xFF000004, 0xFF000005, 0xFF000006, 0xFF000006, // pad row
        0,          0,          0,          0,          // left as made
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t[i], expected[i]) << "texel " << i;

    // The second piece of a row starts at its own column; 16-bit rows are 2 bytes a texel.
    ASSERT_TRUE(ConvertToTexels(image, 2, 1, 2, 2, D3DTexFormatR5G6B5, texels));
    std::uint16_t s[4];
    ASSERT_EQ(texels.size(), sizeof s);
    std::memcpy(s, texels.data(), sizeof s);
    EXPECT_EQ(s[0], ARGBToR5G6B5(0xFF000006));
    EXPECT_EQ(s[1], s[0]);
    EXPECT_EQ(s[2], s[0]);
    EXPECT_EQ(s[3], s[0]);
}

TEST(D3DTexels, AnImageWithoutPixelsOrAPieceAsP8GivesNoTexels)
{
    MemoryImage image(nullptr);
    image.Create(4, 4);
    // The image keeps its 4 x 4 size but loses its pixels, which is the case that must fail.
    image.mBits.reset();
    std::vector<std::uint8_t> texels;
    EXPECT_FALSE(ConvertToTexels(image, 0, 0, 4, 4, D3DTexFormatA8R8G8B8, texels));
    const MemoryImage full = MakeImage(4, 4, 0xFFFFFFFF);
    // A full image still fails when the piece format is P8, since no texels are made in that
    // format.
    EXPECT_FALSE(ConvertToTexels(full, 0, 0, 4, 4, D3DTexFormatP8, texels));
}

// ---- Textures of an image ------------------------------------------------------------------

TEST(D3DTextureData, NewBitsRefillTheSameTexturesAndANewSizeRebuildsThem)
{
    const D3DDeviceState device = LargeDevice();
    MemoryImage image = MakeImage(300, 64, 0xFF00FF00);
    FakeRenderDevice render;
    TextureData data;
    ASSERT_TRUE(data.CreateTextures(image, render, device));
    // 300 x 64 splits into a 256 and a 64 piece; opaque green chooses R5G6B5, so memory is (16384
    // + 4096) x 2 = 40960 bytes.
    ASSERT_EQ(render.made, 2);
    EXPECT_EQ(data.mFormat, D3DTexFormatR5G6B5);
    EXPECT_EQ(data.mMemoryUsed, (256 * 64 + 64 * 64) * 2);
    EXPECT_EQ(data.mBitsVersion, image.mBitsVersion);
    EXPECT_EQ(render.textures[1].width, 64);

    std::vector<std::uint32_t> red(300 * 64, 0xFFFF0000);
    // Same size, new pixels: SetBits changes mBitsVersion, which tells CreateTextures to refill
    // rather than rebuild.
    image.SetBits(red.data(), 300, 64);
    ASSERT_NE(data.mBitsVersion, image.mBitsVersion);
    ASSERT_TRUE(data.CreateTextures(image, render, device));
    EXPECT_EQ(render.made, 2); // refilled, none made
    EXPECT_EQ(render.textures[0].uploads, 2);
    EXPECT_EQ(render.textures[1].uploads, 2);
    EXPECT_EQ(data.mMemoryUsed, (256 * 64 + 64 * 64) * 2);
    std::uint16_t first = 0;
    std::memcpy(&first, render.textures[0].texels.data(), sizeof first);
    // Opaque red 0xFFFF0000 in R5G6B5 is red 31 shifted to the top, 0xF800.
    EXPECT_EQ(first, 0xF800);

    std::vector<std::uint32_t> small(100 * 10, 0x80FFFFFF);
    // A new size forces a rebuild: the old textures are destroyed and a third slot is used; 100 x
    // 10 pads to 128 x 16, and alpha 0x80 makes the format A8R8G8B8, so memory is 128 x 16 x 4 =
    // 8192.
    image.SetBits(small.data(), 100, 10);
    ASSERT_TRUE(data.CreateTextures(image, render, device));
    EXPECT_FALSE(render.textures[0].alive);
    EXPECT_FALSE(render.textures[1].alive);
    ASSERT_EQ(render.made, 3);
    EXPECT_EQ(data.mFormat, D3DTexFormatA8R8G8B8);
    EXPECT_EQ(render.textures[2].width, 128);
    EXPECT_EQ(render.textures[2].height, 16);
    EXPECT_EQ(data.mMemoryUsed, 128 * 16 * 4);
    EXPECT_EQ(D3DTexFormatSlot(data.mFormat), 0);

    // Releasing destroys the remaining texture and resets the memory count to zero.
    data.ReleaseTextures(render);
    EXPECT_FALSE(render.textures[2].alive);
    EXPECT_EQ(data.mMemoryUsed, 0);
}

TEST(D3DTextureData, AFailedTextureLeavesNoFormatAndTheNextCallTriesAgain)
{
    const D3DDeviceState device = LargeDevice();
    MemoryImage image = MakeImage(300, 64, 0xFF00FF00);
    FakeRenderDevice render;
    // Every creation fails, so CreateTextures reports false and keeps no format, which makes the
    // next call start from scratch.
    render.failCreate = true;
    TextureData data;
    EXPECT_FALSE(data.CreateTextures(image, render, device));
    EXPECT_EQ(data.mFormat, 0);

    render.failCreate = false;
    ASSERT_TRUE(data.CreateTextures(image, render, device));
    EXPECT_EQ(data.mFormat, D3DTexFormatR5G6B5);
    EXPECT_EQ(render.made, 2);
    EXPECT_EQ(data.mMemoryUsed, (256 * 64 + 64 * 64) * 2);
}

TEST(D3DTextureData, AFailedUploadKeepsTheTexturesAndReportsTheDevicesText)
{
    const D3DDeviceState device = LargeDevice();
    MemoryImage image = MakeImage(64, 64, 0xFF00FF00);
    FakeRenderDevice render;
    render.failUpdate = true;
    render.text = "device lost";
    TextureData data;
    std::string error;
    // A failed upload still returns true and keeps the created texture alive; the error gets the
    // "Texture upload: " prefix before the device's own text.
    EXPECT_TRUE(data.CreateTextures(image, render, device, &error));
    EXPECT_EQ(error, "Texture upload: device lost");
    EXPECT_EQ(render.made, 1);
    EXPECT_TRUE(render.textures[0].alive);
}

TEST(D3DTextureData, AnEmptyImageGetsNoTextures)
{
    const D3DDeviceState device = LargeDevice();
    // An image with no size or pixels gets no textures and creates nothing on the device.
    MemoryImage image(nullptr);
    FakeRenderDevice render;
    TextureData data;
    EXPECT_FALSE(data.CreateTextures(image, render, device));
    EXPECT_EQ(data.mFormat, 0);
    EXPECT_EQ(render.made, 0);
}

TEST(D3DTextureData, GetTextureCutsTheRequestToThePieceAndStaysInTheGrid)
{
    const D3DDeviceState device = LargeDevice();
    MemoryImage image = MakeImage(300, 64, 0xFF00FF00);
    FakeRenderDevice render;
    TextureData data;
    ASSERT_TRUE(data.CreateTextures(image, render, device));
    // Handles are slot addresses, matching FakeRenderDevice's create_texture.
    auto* first = reinterpret_cast<platform::RenderTexture*>(&render.textures[0]);
    auto* second = reinterpret_cast<platform::RenderTexture*>(&render.textures[1]);

    std::int32_t w = 50;
    std::int32_t h = 64;
    float uL = 0, vT = 0, uR = 0, vB = 0;
    // A 50-wide request at x 250 is cut to the 6 columns left in the 256-wide first piece,
    // starting at u = 250 / 256.
    EXPECT_EQ(data.GetTexture(250, 0, w, h, uL, vT, uR, vB), first);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 64);
    EXPECT_FLOAT_EQ(uL, 250.0f / 256.0f);
    EXPECT_FLOAT_EQ(uR, 1.0f);
    EXPECT_FLOAT_EQ(vB, 1.0f);

    w = 44;
    h = 10;
    // x 256 starts the second piece at its own u = 0; all 44 remaining image columns fit, so uR is
    // 44 / 64 of its 64-wide texture, and vT is 4 / 64.
    EXPECT_EQ(data.GetTexture(256, 4, w, h, uL, vT, uR, vB), second);
    EXPECT_EQ(w, 44);
    EXPECT_EQ(h, 10);
    EXPECT_FLOAT_EQ(uL, 0.0f);
    EXPECT_FLOAT_EQ(uR, 44.0f / 64.0f);
    EXPECT_FLOAT_EQ(vT, 4.0f / 64.0f);

    // Points past the image keep to the grid and never give a negative size.
    struct Outside {
        std::int32_t sx, sy;
        platform::RenderTexture* piece;
    } const outside[] = {{1000, 0, second}, {0, 500, first}, {-40, -3, first}, {400, 900, second}};
    for (const Outside& o : outside) {
        w = 2000;
        h = 2000;
        EXPECT_EQ(data.GetTexture(o.sx, o.sy, w, h, uL, vT, uR, vB), o.piece) << o.sx << ", " << o.sy;
        EXPECT_GE(w, 0);
        EXPECT_GE(h, 0);
        EXPECT_LE(uR, 1.0f);
        EXPECT_LE(vB, 1.0f);
    }

    // A TextureData with no pieces returns no texture and sets the width to zero.
    TextureData empty;
    w = 10;
    EXPECT_EQ(empty.GetTexture(0, 0, w, h, uL, vT, uR, vB), nullptr);
    EXPECT_EQ(w, 0);
}

} } // namespace
} // namespace Zest
