// The keep of freed store blocks: a block given back serves the next store of like size, small and
// oversized blocks are not kept, the keep holds at most its bound, and a picture's native copy and run
// map written into a block another picture gave back are word for word those the formulas give. Big
// fresh blocks start on 2 MiB boundaries in whole huge pages where that wastes little; a pair of
// stores shares one block, given back when both are gone; a picture with alpha gets its native copy
// and its run map together, in one block.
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
    // Clearing the keep before and after each test makes kept-byte counts start at 0 and keeps
    // blocks from passing between tests.
    void SetUp() override { pixel_store::Clear(); }
    void TearDown() override { pixel_store::Clear(); }
};

TEST_F(PixelStore, ABlockGivenBackIsTheNextStoreOfLikeSize)
{
    // 1024 × 768 words of 4 bytes each, 3 MiB in all.
    const std::size_t words = 1024 * 768;
    auto first = pixel_store::Make<std::uint32_t>(words);
    const void* block = first.get();
    // Freeing the store puts its block in the keep, counted at the block's full capacity rather
    // than the bytes asked for.
    first.reset();
    const std::size_t capacity = pixel_store::CapacityFor(words * 4);
    EXPECT_EQ(pixel_store::KeptBytes(), capacity);

    // A slightly smaller store takes it; the keep is empty again.
    auto second = pixel_store::Make<std::uint8_t>(words * 4 - 1000);
    EXPECT_EQ(static_cast<const void*>(second.get()), block);
    EXPECT_EQ(pixel_store::KeptBytes(), 0u);
    second.reset();

    // A store of a quarter of its size does not take it.
    auto small = pixel_store::Make<std::uint8_t>(words);
    // The kept block is passed over here, and KeptBytes still shows its capacity afterwards.
    EXPECT_NE(static_cast<const void*>(small.get()), block);
    EXPECT_EQ(pixel_store::KeptBytes(), capacity);
}

TEST_F(PixelStore, BigFreshBlocksStartOnHugePagesAndAreRoundedWhereThatWastesLittle)
{
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = 1024 * kKiB;
    const struct {
        std::size_t bytes;
        std::size_t capacity;
    } cases[] = {
        {100 * kKiB, 100 * kKiB},                   // small: from the allocator as asked
        {pixel_store::kMappedFrom + 1, 1028 * kKiB}, // rounding to 2 MiB would nearly double it: whole pages
        {3 * kMiB / 2, 2 * kMiB},                    // a third added: one huge page
        {3 * kMiB - 1000, 4 * kMiB},                 // a 1024 x 768 picture's native words, about
        {1024 * 768 * 5, 4 * kMiB},                  // the words and the run map together
        {2 * kMiB + 100 * kKiB, 2 * kMiB + 100 * kKiB}, // a huge page and the rest in small ones
        {40 * kMiB, 40 * kMiB},                         // more than the keep holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bytes << " bytes");
        EXPECT_EQ(pixel_store::CapacityFor(c.bytes), c.capacity);
        std::size_t capacity = 0;
        // Take reports the capacity it actually gave through its out parameter, and it must equal
        // CapacityFor for the same size.
        void* block = pixel_store::Take(c.bytes, capacity);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(capacity, c.capacity);
        // Only blocks of at least one huge page are checked for 2 MiB alignment.
        if (capacity >= 2 * kMiB) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * kMiB), 0u) << "starts on a huge page";
        }
        // Every byte of the capacity is the block's.
        auto* bytes = static_cast<unsigned char*>(block);
        bytes[0] = 1;
        bytes[capacity - 1] = 2;
        EXPECT_EQ(bytes[0] + bytes[capacity - 1], 3);
        // Each block is given back with its full capacity, so the keep collects the ones big
        // enough to keep.
        pixel_store::Give(block, capacity);
    }
    // Kept blocks are let go as they were made.
    EXPECT_GT(pixel_store::KeptBytes(), 0u);
    pixel_store::Clear();
    EXPECT_EQ(pixel_store::KeptBytes(), 0u);
}

TEST_F(PixelStore, APairSharesOneBlockGivenBackWhenBothStoresAreGone)
{
    // Three sizes, 0 included; a pair of size 0 still gets one element in each part, as the
    // max(pixels, 1) terms assume.
    for (const std::size_t pixels : {std::size_t(1024 * 768), std::size_t(333 * 257), std::size_t(0)}) {
        SCOPED_TRACE(::testing::Message() << pixels << " pixels");
        auto [words, map] = pixel_store::MakePair<std::uint32_t, std::uint8_t>(pixels, pixels);
        const void* block = words.get();
        const std::size_t first = std::max<std::size_t>(pixels, 1) * 4;
        // The map follows the words at SecondOffset of the first part's byte size, so the block
        // needs that offset plus the map's bytes.
        const std::size_t bytes = pixel_store::SecondOffset(first) + std::max<std::size_t>(pixels, 1);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(map.get()),
                  static_cast<const unsigned char*>(block) + pixel_store::SecondOffset(first));
        // Distinct patterns in the two parts, read back at the words' last element, show that the
        // map did not overlap the words.
        std::fill(words.get(), words.get() + std::max<std::size_t>(pixels, 1), 0xA5A5A5A5u);
        std::fill(map.get(), map.get() + std::max<std::size_t>(pixels, 1), std::uint8_t(7));
        EXPECT_EQ(words[std::max<std::size_t>(pixels, 1) - 1], 0xA5A5A5A5u) << "the map starts after the words";

        // Freeing one part must not free the shared block, so the keep stays empty while the map
        // lives.
        words.reset();
        EXPECT_EQ(pixel_store::KeptBytes(), 0u) << "the map still holds the block";
        EXPECT_EQ(map[0], 7);
        map.reset();
        const std::size_t capacity = pixel_store::CapacityFor(bytes);
        // Once both parts are gone, the block is kept only if its capacity reaches kSmallestKept;
        // the 0-pixel pair's tiny block is not kept.
        EXPECT_EQ(pixel_store::KeptBytes(), capacity >= pixel_store::kSmallestKept ? capacity : 0u);
        if (capacity >= pixel_store::kSmallestKept) {
            // A store of the pair's total byte size is expected to get the very same block back.
            EXPECT_EQ(static_cast<const void*>(pixel_store::Make<std::uint8_t>(bytes).get()), block);
        }
        pixel_store::Clear();
    }
}

TEST_F(PixelStore, SmallBlocksGoAndTheKeepHoldsItsBoundTheNewestFirst)
{
    // One byte under kSmallestKept: the block is given back but not kept.
    pixel_store::Make<std::uint8_t>(pixel_store::kSmallestKept - 1).reset();
    EXPECT_EQ(pixel_store::KeptBytes(), 0u);

    const std::size_t bytes = 3 * 1024 * 1024;
    std::vector<pixel_store::Buffer<std::uint8_t>> stores;
    // Four more 3 MiB stores than the keep's bound can hold, so giving them all back must overflow
    // it.
    for (std::size_t i = 0; i < pixel_store::kKeptBytes / bytes + 4; ++i)
        stores.push_back(pixel_store::Make<std::uint8_t>(bytes));
    const void* newest = stores.back().get();
    stores.clear(); // given back front to back: the last one is the newest
    // The keep stays within its bound, yet less than one block short of it, so it fills as far as
    // whole blocks allow.
    EXPECT_LE(pixel_store::KeptBytes(), pixel_store::kKeptBytes);
    EXPECT_GT(pixel_store::KeptBytes(), pixel_store::kKeptBytes - bytes);
    // The last block given back is the first one handed out again.
    EXPECT_EQ(static_cast<const void*>(pixel_store::Make<std::uint8_t>(bytes).get()), newest);
}

// Pictures with transparent, opaque and partial pixels in runs and alone.
std::vector<std::uint32_t> Picture(int width, int height, std::uint32_t seed)
{
    // Each pixel's class comes from its group of 7 (i / 7) plus 2 random bits: clear, opaque,
    // random partial alpha, or alpha 1. This yields both runs and lone pixels, while the low 24
    // bits are random colour.
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A linear congruential step, so the same seed always yields the same picture.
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
            // Expected words come from ConvertWord using the display's own shifts and widths, read
            // back after SetPixelFormat.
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

            // Every word must equal the formula's conversion, so nothing of the old picture left
            // in the reused block may survive.
            for (std::size_t i = 0; i < pixels.size(); ++i)
                ASSERT_EQ(native[i], Zest::native_words::ConvertWord(pixels[i], steps)) << "word " << i;
            // Each row is walked right to left. remaining counts the pixels from here to the end
            // of this run of one alpha class within the row, capped at 255; classes clear, clear,
            // opaque give 2, 1, 1.
            for (int y = 0; y < size.height; ++y) {
                std::size_t remaining = 0;
                for (int x = size.width; x-- > 0;) {
                    const std::size_t i = std::size_t(y) * std::size_t(size.width) + std::size_t(x);
                    const auto alphaClass = [&](std::size_t at) {
                        const std::uint32_t a = pixels[at] >> 24;
                        return a == 0 ? 0 : a == 255 ? 1 : 2;
                    };
                    // A run never continues past the row's last pixel, so x + 1 == width starts a
                    // new count of 1.
                    remaining = x + 1 < size.width && alphaClass(i) == alphaClass(i + 1) ? remaining + 1 : 1;
                    ASSERT_EQ(map[i], std::min<std::size_t>(remaining, 255)) << "at " << x << ", " << y;
                }
            }
        }
}

// Alpha classes of a picture's pixels and the run map the formulas give for them.
std::vector<std::uint8_t> ExpectedMap(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    // Computes the map as the loop in the previous test does: alpha 0 is class 0, 255 is class 1,
    // any other alpha is class 2.
    std::vector<std::uint8_t> map(pixels.size());
    for (int y = 0; y < height; ++y) {
        std::size_t remaining = 0;
        for (int x = width; x-- > 0;) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const auto alphaClass = [&](std::size_t at) {
                const std::uint32_t a = pixels[at] >> 24;
                return a == 0 ? 0 : a == 255 ? 1 : 2;
            };
            remaining = x + 1 < width && alphaClass(i) == alphaClass(i + 1) ? remaining + 1 : 1;
            map[i] = std::uint8_t(std::min<std::size_t>(remaining, 255));
        }
    }
    return map;
}

TEST_F(PixelStore, APictureWithAlphaGetsItsNativeCopyAndRunMapInOneBlock)
{
    // Of these patterns only all opaque is expected to get no map along with its native copy;
    // every other pattern, all clear included, gets one in the same block.
    const struct {
        const char* name;
        std::uint32_t (*pixel)(std::size_t i, std::uint32_t random);
        bool map; // made with the native copy
    } pictures[] = {
        {"random alpha", [](std::size_t, std::uint32_t r) { return r; }, true},
        {"runs", [](std::size_t i, std::uint32_t r) { return (i / 300 % 3 == 0 ? 0u : i / 300 % 3 == 1 ? 0xFF000000u : 0x80000000u) | (r & 0xFFFFFFu); }, true},
        {"all clear", [](std::size_t, std::uint32_t r) { return r & 0xFFFFFFu; }, true},
        {"clear and opaque", [](std::size_t i, std::uint32_t r) { return (i % 5 < 2 ? 0u : 0xFF000000u) | (r & 0xFFFFFFu); }, true},
        {"all partial", [](std::size_t, std::uint32_t r) { return 0x7F000000u | (r & 0xFFFFFFu); }, true},
        {"all opaque", [](std::size_t, std::uint32_t r) { return 0xFF000000u | r; }, false},
    };
    const struct {
        const char* name;
        std::int32_t bitCount;
        std::uint32_t masks[3];
    } formats[] = {{"xrgb8888", 32, {0xFF0000u, 0xFF00u, 0xFFu}}, {"rgb565", 16, {0xF800u, 0x07E0u, 0x1Fu}}};
    const struct {
        int width, height;
    } sizes[] = {{1024, 768}, {333, 257}, {1, 3}};
    for (const auto& format : formats)
        for (const auto& size : sizes)
            for (const auto& picture : pictures) {
                SCOPED_TRACE(::testing::Message() << picture.name << ", " << format.name << ", " << size.width
                                                  << " x " << size.height);
                Zest::NativeDisplay display;
                display.SetPixelFormat(format.bitCount, format.masks[0], format.masks[1], format.masks[2]);
                const std::int32_t shifts[3] = {display.mRShift, display.mGShift, display.mBShift};
                const std::int32_t widths[3] = {display.mRWidth, display.mGWidth, display.mBWidth};
                const auto steps = Zest::native_words::StepsFor(format.masks, shifts, widths);

                std::vector<std::uint32_t> pixels(std::size_t(size.width) * std::size_t(size.height));
                std::uint32_t state = 5;
                for (std::size_t i = 0; i < pixels.size(); ++i) {
                    state = state * 1664525u + 1013904223u;
                    pixels[i] = picture.pixel(i, state);
                }
                Zest::MemoryImage image(nullptr);
                image.SetBits(pixels.data(), size.width, size.height);
                const std::uint32_t* native = image.GetNativeBits(&display);
                ASSERT_NE(native, nullptr);
                // For an opaque picture, the map is expected to be made only when asked for, not
                // together with the native copy.
                if (!picture.map) {
                    EXPECT_EQ(image.mRLAlpha, nullptr) << "an opaque picture's copy is drawn without a map";
                } else {
                    ASSERT_NE(image.mRLAlpha, nullptr) << "made with the native copy";
                    // The map is expected to start SecondOffset bytes past the native words, which
                    // take 4 bytes per pixel, inside one block.
                    EXPECT_EQ(reinterpret_cast<const unsigned char*>(image.mRLAlpha.get()),
                              reinterpret_cast<const unsigned char*>(native) +
                                  pixel_store::SecondOffset(pixels.size() * 4))
                        << "in the native copy's block";
                }
                // GetRunLengthAlpha must give a map in every case, so for the opaque picture it is
                // made here.
                const std::uint8_t* map = image.GetRunLengthAlpha();
                ASSERT_NE(map, nullptr);
                for (std::size_t i = 0; i < pixels.size(); ++i)
                    ASSERT_EQ(native[i], Zest::native_words::ConvertWord(pixels[i], steps)) << "word " << i;
                const std::vector<std::uint8_t> expected = ExpectedMap(pixels, size.width, size.height);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), map)) << "the run map";

                // The map outlives a dropped native copy, and the block is given back only with it.
                image.DropNativeData();
                EXPECT_EQ(image.GetRunLengthAlpha(), map);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), map)) << "the run map after the drop";
                // A new native copy is made after the drop and must again match the formula, while
                // the map keeps its place.
                const std::uint32_t* again = image.GetNativeBits(&display);
                ASSERT_NE(again, nullptr);
                for (std::size_t i = 0; i < pixels.size(); ++i)
                    ASSERT_EQ(again[i], Zest::native_words::ConvertWord(pixels[i], steps)) << "word " << i;
                // Clears the keep each pass, so a block freed in one pass is not handed to the
                // next.
                pixel_store::Clear();
            }
}

} } // namespace
