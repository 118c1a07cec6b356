// The keep of freed store blocks: a block given back serves the next store of like size, small and
// oversized blocks are not kept, the keep holds at most its bound, and a picture's native copy and run
// map written into a block another picture gave back are word for word those the formulas give.
#include "framework/display/PixelStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/NativeWords.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace pixel_store = Zest::pixel_store;

class PixelStore : public ::testing::Test {
protected:
    void SetUp() override { pixel_store::Clear(); }
    void TearDown() override { pixel_store::Clear(); }
};

TEST_F(PixelStore, ABlockGivenBackIsTheNextStoreOfLikeSize)
{
    const std::size_t words = 1024 * 768;
    auto first = pixel_store::Make<std::uint32_t>(words);
    const void* block = first.get();
    first.reset();
    EXPECT_EQ(pixel_store::KeptBytes(), words * 4);

    // A slightly smaller store takes it; the keep is empty again.
    auto second = pixel_store::Make<std::uint8_t>(words * 4 - 1000);
    EXPECT_EQ(static_cast<const void*>(second.get()), block);
    EXPECT_EQ(pixel_store::KeptBytes(), 0u);
    second.reset();

    // A store of a quarter of its size does not take it.
    auto small = pixel_store::Make<std::uint8_t>(words);
    EXPECT_NE(static_cast<const void*>(small.get()), block);
    EXPECT_EQ(pixel_store::KeptBytes(), words * 4);
}

TEST_F(PixelStore, SmallBlocksGoAndTheKeepHoldsItsBoundTheNewestFirst)
{
    pixel_store::Make<std::uint8_t>(pixel_store::kSmallestKept - 1).reset();
    EXPECT_EQ(pixel_store::KeptBytes(), 0u);

    const std::size_t bytes = 3 * 1024 * 1024;
    std::vector<pixel_store::Buffer<std::uint8_t>> stores;
    for (std::size_t i = 0; i < pixel_store::kKeptBytes / bytes + 4; ++i)
        stores.push_back(pixel_store::Make<std::uint8_t>(bytes));
    const void* newest = stores.back().get();
    stores.clear(); // given back front to back: the last one is the newest
    EXPECT_LE(pixel_store::KeptBytes(), pixel_store::kKeptBytes);
    EXPECT_GT(pixel_store::KeptBytes(), pixel_store::kKeptBytes - bytes);
    EXPECT_EQ(static_cast<const void*>(pixel_store::Make<std::uint8_t>(bytes).get()), newest);
}

// Pictures with transparent, opaque and partial pixels in runs and alone.
std::vector<std::uint32_t> Picture(int width, int height, std::uint32_t seed)
{
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t pick = (i / 7 + (state >> 30)) % 4;
        const std::uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : pick == 2 ? (state >> 8) & 0xFF : 1;
        pixels[i] = alpha << 24 | (state & 0xFFFFFFu);
    }
    return pixels;
}

TEST_F(PixelStore, StoresWrittenIntoAGivenBackBlockAreThoseOfTheFormulas)
{
    struct Format {
        const char* name;
        std::int32_t bitCount;
        std::uint32_t masks[3];
    };
    const Format formats[] = {{"xrgb8888", 32, {0xFF0000u, 0xFF00u, 0xFFu}},
                              {"rgb565", 16, {0xF800u, 0x07E0u, 0x1Fu}},
                              {"rgb555", 16, {0x7C00u, 0x03E0u, 0x1Fu}}};
    const struct {
        int width, height;
    } sizes[] = {{1024, 768}, {333, 257}, {1, 70000}, {70001, 1}};
    for (const Format& format : formats)
        for (const auto& size : sizes) {
            SCOPED_TRACE(::testing::Message() << format.name << " " << size.width << " x " << size.height);
            Zest::NativeDisplay display;
            display.SetPixelFormat(format.bitCount, format.masks[0], format.masks[1], format.masks[2]);
            const std::int32_t shifts[3] = {display.mRShift, display.mGShift, display.mBShift};
            const std::int32_t widths[3] = {display.mRWidth, display.mGWidth, display.mBWidth};
            const Zest::native_words::Steps steps = Zest::native_words::StepsFor(format.masks, shifts, widths);

            // The first picture's stores go back to the keep with its words in them.
            const void* givenNative = nullptr;
            const void* givenMap = nullptr;
            {
                Zest::MemoryImage before(nullptr);
                const std::vector<std::uint32_t> old = Picture(size.width, size.height, 7);
                before.SetBits(old.data(), size.width, size.height);
                givenNative = before.GetNativeBits(&display);
                givenMap = before.GetRunLengthAlpha();
            }
            Zest::MemoryImage image(nullptr);
            const std::vector<std::uint32_t> pixels = Picture(size.width, size.height, 99);
            image.SetBits(pixels.data(), size.width, size.height);
            const std::uint32_t* native = image.GetNativeBits(&display);
            const std::uint8_t* map = image.GetRunLengthAlpha();
            ASSERT_NE(native, nullptr);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(static_cast<const void*>(native), givenNative) << "the native copy reuses the block";
            EXPECT_EQ(static_cast<const void*>(map), givenMap) << "the run map reuses the block";

            for (std::size_t i = 0; i < pixels.size(); ++i)
                ASSERT_EQ(native[i], Zest::native_words::ConvertWord(pixels[i], steps)) << "word " << i;
            for (int y = 0; y < size.height; ++y) {
                std::size_t remaining = 0;
                for (int x = size.width; x-- > 0;) {
                    const std::size_t i = std::size_t(y) * std::size_t(size.width) + std::size_t(x);
                    const auto alphaClass = [&](std::size_t at) {
                        const std::uint32_t a = pixels[at] >> 24;
                        return a == 0 ? 0 : a == 255 ? 1 : 2;
                    };
                    remaining = x + 1 < size.width && alphaClass(i) == alphaClass(i + 1) ? remaining + 1 : 1;
                    ASSERT_EQ(map[i], std::min<std::size_t>(remaining, 255)) << "at " << x << ", " << y;
                }
            }
        }
}

} } // namespace
