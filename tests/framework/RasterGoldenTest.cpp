// Golden scenes of the software rasterizer: one 64 x 64 buffer per destination group (ARGB with
// bands of alpha 0, 128 and 255; XRGB; RGB565; RGB555), each with a gradient background, drawn
// through RasterizeTriangles with the group's format code: a 16 x 16 texture with transparent,
// partial and opaque texels as quads turned by 30 degrees (nearest and bilinear, plain and tinted
// with a translucent colour), then a Gouraud triangle with opaque, translucent and nearly
// transparent corners that the clip rectangle cuts on three sides. Every step must change the
// picture and only inside its own box; the padding past each row is never written; the centre of
// the plain nearest quad is its texel stored in the group's format. The whole buffer is compared
// with a reviewed checksum in tests/golden/ (a PNG is written on a mismatch).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "GoldenPng.h"
#include "framework/display/MemoryImage.h"
#include "framework/raster/Raster.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::TriVertex;

constexpr int kSize = 64;
constexpr int kTexture = 16;
constexpr int kPadBytes = 12; // past each row, so that a wrong row stride or overrun shows
constexpr std::uint8_t kPadByte = 0xA5;
constexpr double kTurn = std::numbers::pi / 6.0; // 30 degrees
const Rect kClip(0, 0, kSize, kSize);

using Pixels = std::vector<std::uint32_t>;

constexpr std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// ---- Destination groups ----

struct Group {
    const char* mName;
    int mCode;
    int mBytes;

    // An ARGB colour as the group stores it opaque (the top byte of 32-bit groups set).
    std::uint32_t Native(std::uint32_t argb) const
    {
        const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        if (mCode == 0x565)
            return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        if (mCode == 0x555)
            return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        return 0xFF000000u | (argb & 0x00FFFFFFu);
    }

    // A stored pixel as ARGB to look at; 16-bit fields are widened to 8 bits.
    std::uint32_t ToArgb(std::uint32_t raw) const
    {
        const auto widen = [](std::uint32_t v, int bits) { return v * 255 / ((1u << bits) - 1); };
        if (mCode == 0x565)
            return Argb(255, widen(raw >> 11 & 31, 5), widen(raw >> 5 & 63, 6), widen(raw & 31, 5));
        if (mCode == 0x555)
            return Argb(255, widen(raw >> 10 & 31, 5), widen(raw >> 5 & 31, 5), widen(raw & 31, 5));
        if (mCode == 0x888)
            return 0xFF000000u | raw;
        return raw;
    }
};

constexpr Group kGroups[] = {
    {"argb", 0x8888, 4},
    {"xrgb8888", 0x888, 4},
    {"565", 0x565, 2},
    {"555", 0x555, 2},
};

// A 64 x 64 destination with padded rows.
class Buffer {
public:
    explicit Buffer(const Group& group)
        : mGroup(group), mPitch(kSize * group.mBytes + kPadBytes),
          mBytes(std::size_t(mPitch) * kSize, kPadByte)
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // A gradient in every channel; ARGB also gets diagonal bands of alpha 0, 128, 255.
                const std::uint32_t alpha[3] = {255, 128, 0};
                const std::uint32_t c = Argb(alpha[((x + y) / 12) % 3], std::uint32_t(x * 4),
                                             std::uint32_t(y * 4), std::uint32_t(96 + (x + y) % 160));
                Set(x, y, group.mCode == 0x8888 ? c : group.Native(c));
            }
    }

    std::uint32_t At(int x, int y) const
    {
        return Zest::testing::LoadPixel(Row(y) + std::size_t(x) * std::size_t(mGroup.mBytes),
                                        mGroup.mBytes);
    }

    Pixels Words() const
    {
        Pixels words;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                words.push_back(At(x, y));
        return words;
    }

    bool PaddingIntact() const
    {
        for (int y = 0; y < kSize; ++y) {
            const std::uint8_t* pad = Row(y) + std::size_t(kSize) * std::size_t(mGroup.mBytes);
            if (std::any_of(pad, pad + kPadBytes, [](std::uint8_t b) { return b != kPadByte; }))
                return false;
        }
        return true;
    }

    void* Bits() { return mBytes.data(); }
    std::int32_t Pitch() const { return mPitch; }

private:
    const std::uint8_t* Row(int y) const { return mBytes.data() + std::size_t(y) * std::size_t(mPitch); }

    void Set(int x, int y, std::uint32_t v)
    {
        std::uint8_t* p = mBytes.data() + std::size_t(y) * std::size_t(mPitch) +
                          std::size_t(x) * std::size_t(mGroup.mBytes);
        Zest::testing::StorePixel(p, mGroup.mBytes, v);
    }

    Group mGroup;
    std::int32_t mPitch;
    std::vector<std::uint8_t> mBytes;
};

// ---- The texture ----

constexpr std::uint32_t kCentreColour = Argb(255, 250, 240, 60);

// A disc in four coloured quarters (so that turns and mirrors show) with a uniform 4 x 4 centre,
// a rim of partial alpha, and transparent corners that keep a colour (magenta), so that a fill
// that wrongly used them would show.
Pixels TexturePixels()
{
    Pixels pixels;
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x) {
            const double d = std::hypot(x - 7.5, y - 7.5);
            if (x >= 6 && x < 10 && y >= 6 && y < 10) {
                pixels.push_back(kCentreColour);
                continue;
            }
            if (d >= 8.0) {
                pixels.push_back(Argb(0, 255, 0, 255));
                continue;
            }
            const std::uint32_t alpha = d < 6.0 ? 255 : std::uint32_t(60 + 70 * (8.0 - d));
            const bool right = x >= 8, bottom = y >= 8;
            const std::uint32_t shade = std::uint32_t(8 * (x + y));
            if (!right && !bottom)
                pixels.push_back(Argb(alpha, 230, shade, 30));
            else if (right && !bottom)
                pixels.push_back(Argb(alpha, 40, 200, shade));
            else if (!right)
                pixels.push_back(Argb(alpha, shade, 60, 230));
            else
                pixels.push_back(Argb(alpha, 240, 240 - shade, 240));
        }
    return pixels;
}

// ---- The steps ----

// A square of the given side turned by 30 degrees about its centre, the whole texture on it, as a
// strip of four vertices.
std::vector<TriVertex> TurnedQuad(double cx, double cy, double side)
{
    const double c = std::cos(kTurn), s = std::sin(kTurn);
    std::vector<TriVertex> strip;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
        const double dx = (u - 0.5) * side, dy = (v - 0.5) * side;
        TriVertex vertex;
        vertex.mX = float(cx + c * dx - s * dy);
        vertex.mY = float(cy + s * dx + c * dy);
        vertex.mU = float(u);
        vertex.mV = float(v);
        strip.push_back(vertex);
    }
    return strip;
}

struct Step {
    const char* mName;
    std::vector<TriVertex> mVertices;
    bool mTextured;
    Color mColor;
    bool mSmooth;
    bool mVertexColors;
    bool mCrossesClip = false; // covers the clip's last column and row
};

const Color kTint(255, 160, 64, 200);

std::vector<Step> SceneSteps()
{
    TriVertex a, b, c;
    a.mX = -10.0f, a.mY = 58.0f, a.mColor = Argb(255, 255, 40, 40);
    b.mX = 30.25f, b.mY = 21.5f, b.mColor = Argb(160, 40, 255, 60);
    c.mX = 75.0f, c.mY = 70.0f, c.mColor = Argb(4, 40, 80, 255);
    return {
        {"nearest", TurnedQuad(16.0, 16.0, 20.0), true, Color::White, false, false},
        {"nearest, tinted", TurnedQuad(47.6, 16.3, 20.0), true, kTint, false, false},
        {"bilinear", TurnedQuad(16.4, 47.7, 20.0), true, Color::White, true, false},
        {"bilinear, tinted", TurnedQuad(47.5, 47.5, 20.0), true, kTint, true, false},
        {"Gouraud, clipped", {a, b, c}, false, Color::White, false, true, true},
    };
}

// The step's pixels can only lie within its vertices' box (cut to the clip).
bool InsideBox(const Step& step, int x, int y)
{
    float left = kSize, top = kSize, right = 0, bottom = 0;
    for (const TriVertex& v : step.mVertices) {
        left = std::min(left, v.mX);
        right = std::max(right, v.mX);
        top = std::min(top, v.mY);
        bottom = std::max(bottom, v.mY);
    }
    return x >= std::floor(left) && x <= std::ceil(right) && y >= std::floor(top) && y <= std::ceil(bottom);
}

// Parameters are indices into kGroups, so that a failure prints a readable parameter.
class RasterGolden : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { Zest::InitTriangleRasterizers(); }
};

std::string GroupName(const ::testing::TestParamInfo<int>& info)
{
    return std::string("Group") + kGroups[info.param].mName;
}

TEST_P(RasterGolden, SceneMatchesChecksum)
{
    const Group& group = kGroups[GetParam()];
    Buffer buffer(group);
    const Pixels texels = TexturePixels();
    MemoryImage texture(nullptr);
    texture.SetBits(texels.data(), kTexture, kTexture, true);

    for (const Step& step : SceneSteps()) {
        SCOPED_TRACE(step.mName);
        const Pixels before = buffer.Words();
        Zest::RasterizeTriangles(step.mVertices.data(), int(step.mVertices.size()),
                                 step.mTextured ? &texture : nullptr, step.mColor, 0, kClip,
                                 buffer.Bits(), buffer.Pitch(), group.mCode, step.mSmooth,
                                 step.mVertexColors);
        const Pixels after = buffer.Words();
        EXPECT_NE(after, before) << "the step drew nothing";
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (after[std::size_t(y * kSize + x)] != before[std::size_t(y * kSize + x)] &&
                    !InsideBox(step, x, y))
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") changed outside the step's box";
        EXPECT_TRUE(buffer.PaddingIntact()) << "bytes past a row were written";
        if (step.mCrossesClip) {
            // The clip's last column and row are never reached; the ones before them are.
            const auto changed = [&](int x, int y) {
                return after[std::size_t(y * kSize + x)] != before[std::size_t(y * kSize + x)];
            };
            bool lastChanged = false, lastButOneColumn = false, lastButOneRow = false;
            for (int k = 0; k < kSize; ++k) {
                lastChanged = lastChanged || changed(kSize - 1, k) || changed(k, kSize - 1);
                lastButOneColumn = lastButOneColumn || changed(kSize - 2, k);
                lastButOneRow = lastButOneRow || changed(k, kSize - 2);
            }
            EXPECT_FALSE(lastChanged);
            EXPECT_TRUE(lastButOneColumn);
            EXPECT_TRUE(lastButOneRow);
        }
    }
    // The plain nearest quad: its centre samples the uniform opaque middle of the texture, and
    // the later steps do not reach it.
    EXPECT_EQ(buffer.At(16, 16), group.Native(kCentreColour));

    const Pixels words = buffer.Words();
    Pixels picture;
    for (std::uint32_t raw : words)
        picture.push_back(group.ToArgb(raw));
    const std::string name = std::string("raster_scene_") + group.mName;
    // The build names the folder of reviewed goldens (source paths are relative under ccache).
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / (name + ".txt"),
                                             words, picture, kSize, kSize, name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Groups, RasterGolden, ::testing::Range(0, int(std::size(kGroups))), GroupName);

} } // namespace
