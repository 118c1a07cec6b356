// The vector steps that make a picture's native words and run maps give what the pixel-by-pixel
// formulas give, word for word and byte for byte, in every build and for every display format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/display/NativeWords.h"
#include "framework/display/VectorKernels.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace native_words = Zest::native_words;
using Zest::vector_kernels::Build;

// The formulas the steps stand for.
std::uint32_t ShiftRight(std::uint32_t value, std::int32_t amount)
{
    // Shifts of 32 or more either way give 0, because shifting a 32-bit value that far is
    // undefined in C++; the "a channel out of reach" format depends on this.
    if (amount >= 32 || amount <= -32)
        return 0;
    // A negative amount shifts left, so one helper moves bits in both directions.
    return amount >= 0 ? value >> amount : value << -amount;
}

// The expected native word for an ARGB word. Its colour is premultiplied by alpha, each channel is
// cut to its width and placed by its shift under its mask, and the alpha byte is kept on top.
std::uint32_t NativeWord(std::uint32_t g, const std::uint32_t masks[3], const std::int32_t shifts[3],
                         const std::int32_t widths[3])
{
    // The weight runs from 1 to 256. Alpha 255 keeps a channel whole, and alpha 0 divides it by
    // 256, which leaves nothing once it is cut to 8 bits or fewer.
    const std::uint32_t weight = (g >> 24) + 1;
    // Each product stays inside 32 bits, since 0xFF0000 times 256 is 0xFF000000. After the shift
    // by 8, red lies below bit 24, green below bit 16 and blue below bit 8.
    const std::uint32_t premultiplied[3] = {((g & 0xFF0000u) * weight) >> 8, ((g & 0xFF00u) * weight) >> 8,
                                            ((g & 0xFFu) * weight) >> 8};
    // This is the bit just above each premultiplied channel, so shifting right by top minus width
    // keeps the channel's highest width bits. For rgb565 red at alpha 255, 0xFF0000 >> (24 - 5) is
    // 0x1F, and << 11 under the mask gives 0xF800.
    const std::int32_t top[3] = {24, 16, 8};
    std::uint32_t value = g & 0xFF000000u;
    // The inner shift keeps the top bits, and the outer one, with the shift negated, moves them
    // left into place. A zero mask drops the channel entirely.
    for (int c = 0; c < 3; ++c)
        value |= ShiftRight(ShiftRight(premultiplied[c], top[c] - widths[c]), -shifts[c]) & masks[c];
    return value;
}

// This is the alpha class of a word: 0 is fully transparent, 1 is fully opaque, and 2 is anything
// between.
std::uint8_t Class(std::uint32_t word)
{
    const std::uint32_t alpha = word >> 24;
    return alpha == 0 ? 0 : (alpha == 255 ? 1 : 2);
}

// This builds the expected run map of one row. Each entry counts the pixels from that point to the
// end of its same-class run, capped at 255.
std::vector<std::uint8_t> RunRow(const std::vector<std::uint8_t>& classes)
{
    std::vector<std::uint8_t> row(classes.size());
    std::size_t remaining = 0;
    // The walk goes right to left so that the count at x builds on x + 1. Classes {1,1,1,0} give
    // {3,2,1,1}.
    for (std::size_t x = classes.size(); x-- > 0;) {
        remaining = (x + 1 < classes.size() && classes[x] == classes[x + 1]) ? remaining + 1 : 1;
        // The count keeps growing past 255, so a run of 300 begins with 46 entries of 255, then
        // 254, 253 and so on down to 1.
        row[x] = std::uint8_t(std::min<std::size_t>(remaining, 255));
    }
    return row;
}

// Words with every alpha class and plenty of colours, from a fixed sequence.
std::vector<std::uint32_t> Words(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint32_t> words(count);
    std::uint32_t state = seed;
    for (std::uint32_t& word : words) {
        // A linear congruential step from a fixed seed gives the same words on every run.
        state = state * 1664525u + 1013904223u;
        const std::uint32_t pick = state >> 29;
        // The top three bits pick the alpha: 2 in 8 transparent, 3 in 8 opaque, and the rest a
        // byte of the state, which can itself land on 0 or 255.
        const std::uint32_t alpha = pick < 2 ? 0 : (pick < 5 ? 255 : (state >> 8) & 0xFF);
        // Multiplying scrambles the state, and the shift by 8 leaves 24 bits of colour.
        word = alpha << 24 | ((state * 2654435761u) >> 8);
    }
    return words;
}

// Each test runs once for each build parameter, with the kernels limited to that build.
class NativeWordsTest : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override { Zest::vector_kernels::LimitBuild(GetParam()); }
    // This puts the limit back to kAvx512 so that a narrower build set here does not carry into
    // later tests.
    void TearDown() override { Zest::vector_kernels::LimitBuild(Build::kAvx512); }
};

TEST_P(NativeWordsTest, ConvertsAsTheFormulaForEveryFormat)
{
    struct Format {
        const char* what;
        std::uint32_t masks[3];
        std::int32_t shifts[3];
        std::int32_t widths[3];
    };
    // The formats include swapped channel orders, a channel with zero mask and width, 10-bit
    // channels, and a shift of 40, which ShiftRight turns into 0 for that channel.
    const Format formats[] = {
        {"xrgb8888", {0xFF0000u, 0xFF00u, 0xFFu}, {16, 8, 0}, {8, 8, 8}},
        {"rgb565", {0xF800u, 0x07E0u, 0x1Fu}, {11, 5, 0}, {5, 6, 5}},
        {"rgb555", {0x7C00u, 0x03E0u, 0x1Fu}, {10, 5, 0}, {5, 5, 5}},
        {"bgr565", {0x1Fu, 0x07E0u, 0xF800u}, {0, 5, 11}, {5, 6, 5}},
        {"xbgr8888", {0xFFu, 0xFF00u, 0xFF0000u}, {0, 8, 16}, {8, 8, 8}},
        {"a channel without a mask", {0xFF0000u, 0u, 0xFFu}, {16, 0, 0}, {8, 0, 8}},
        {"wide channels", {0x3FF00000u, 0xFFC00u, 0x3FFu}, {20, 10, 0}, {10, 10, 10}},
        {"a channel out of reach", {0xFF0000u, 0xFF00u, 0xFFu}, {16, 8, 40}, {8, 8, 8}},
    };
    // The counts run from zero up, odd and round, so empty input, a single word and words left
    // over after whole blocks are all compared.
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(31),
                                    std::size_t(256), std::size_t(1000)}) {
        // The seed depends on the count, so each count gets its own words.
        const std::vector<std::uint32_t> words = Words(count, std::uint32_t(count) + 5);
        for (const Format& f : formats) {
            // One extra word holds a sentinel that the conversion must leave untouched.
            std::vector<std::uint32_t> out(count + 1, 0xDEADBEEFu);
            native_words::Convert(words.data(), out.data(), count, native_words::StepsFor(f.masks, f.shifts, f.widths));
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[i], NativeWord(words[i], f.masks, f.shifts, f.widths))
                    << f.what << ", word " << i << " of " << count << ": " << std::hex << words[i];
            EXPECT_EQ(out[count], 0xDEADBEEFu) << f.what << ": written past the end";
        }
    }
}

TEST_P(NativeWordsTest, ClassesAndRunLengthsAsThePixelByPixelWalk)
{
    struct Row {
        const char* what;
        std::vector<std::uint32_t> words;
    };
    std::vector<Row> rows = {{"one pixel", {0x80FFFFFFu}}};
    // The widths sit on and around 16, 32 and 64, plus a large odd one, so both whole blocks and
    // partial tails are checked.
    for (const std::size_t width : {std::size_t(2), std::size_t(15), std::size_t(16), std::size_t(17),
                                    std::size_t(33), std::size_t(64), std::size_t(1024), std::size_t(1031)}) {
        rows.push_back({"random alpha", Words(width, std::uint32_t(width))});
        // Runs longer than 255 and than a block, and runs ending on block edges.
        std::vector<std::uint32_t> runs(width);
        // The first 300 pixels are opaque, a run longer than 255. After that, runs of 16
        // transparent and 21 partial pixels alternate. The low bits carry x, so colours differ
        // within a run and only the class joins pixels into a run.
        for (std::size_t x = 0; x < width; ++x)
            runs[x] = (x < 300 ? 0xFF000000u : (x % 37 < 16 ? 0u : 0x7F000000u)) | std::uint32_t(x);
        rows.push_back({"long runs", runs});
        rows.push_back({"one run", std::vector<std::uint32_t>(width, 0xFF123456u)});
    }
    for (const Row& r : rows) {
        const std::size_t width = r.words.size();
        // The byte past the row keeps 0xEE, and the kernel must not touch it.
        std::vector<std::uint8_t> classes(width + 1, 0xEE);
        native_words::AlphaClasses(r.words.data(), classes.data(), width);
        std::vector<std::uint8_t> expectedClasses(width);
        for (std::size_t x = 0; x < width; ++x)
            expectedClasses[x] = Class(r.words[x]);
        ASSERT_EQ(std::vector<std::uint8_t>(classes.begin(), classes.end() - 1), expectedClasses)
            << r.what << ", " << width << " wide";
        EXPECT_EQ(classes.back(), 0xEE) << r.what << ": written past the end";

        std::vector<std::uint8_t> row(width + 1, 0xEE);
        // The run lengths are fed the expected classes, so a wrong class from AlphaClasses cannot
        // show up here as a run-length failure.
        native_words::RunLengths(expectedClasses.data(), row.data(), width);
        EXPECT_EQ(std::vector<std::uint8_t>(row.begin(), row.end() - 1), RunRow(expectedClasses))
            << r.what << ", " << width << " wide";
        EXPECT_EQ(row.back(), 0xEE) << r.what << ": written past the end";
    }
}

TEST_P(NativeWordsTest, WordsAndRunMapInOnePassAsEachByTheFormulas)
{
    const std::uint32_t masks565[3] = {0xF800u, 0x07E0u, 0x1Fu};
    const std::int32_t shifts565[3] = {11, 5, 0};
    const std::int32_t widths565[3] = {5, 6, 5};
    const std::uint32_t masks8888[3] = {0xFF0000u, 0xFF00u, 0xFFu};
    const std::int32_t shifts8888[3] = {16, 8, 0};
    const std::int32_t widths8888[3] = {8, 8, 8};
    const struct {
        std::size_t width, height;
    } sizes[] = {{1, 1}, {17, 3}, {300, 2}, {1031, 4}, {5, 0}};
    for (const bool is565 : {false, true})
        for (const auto& size : sizes) {
            SCOPED_TRACE(::testing::Message() << (is565 ? "rgb565 " : "xrgb8888 ") << size.width << " x "
                                              << size.height);
            const std::uint32_t* masks = is565 ? masks565 : masks8888;
            const std::int32_t* shifts = is565 ? shifts565 : shifts8888;
            const std::int32_t* widths = is565 ? widths565 : widths8888;
            const std::size_t count = size.width * size.height;
            // The first third of the words are made opaque below. For 1031 x 4 this gives a run of
            // 1374 that fills row 0 and carries on into row 1.
            std::vector<std::uint32_t> words = Words(count, std::uint32_t(count) + 3);
            // A long run across rows too.
            for (std::size_t i = 0; i < count / 3; ++i)
                words[i] = 0xFF000000u | std::uint32_t(i);
            std::vector<std::uint32_t> out(count + 1, 0xDEADBEEFu);
            std::vector<std::uint8_t> map(count + 1, 0xEE);
            native_words::ConvertWithRunMap(words.data(), out.data(), map.data(), size.width, size.height,
                                            native_words::StepsFor(masks, shifts, widths));
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[i], NativeWord(words[i], masks, shifts, widths)) << "word " << i;
            // Runs end at each row's last pixel even when the next row starts with the same class.
            // The expected map is therefore computed row by row and compared at offset y * width.
            for (std::size_t y = 0; y < size.height; ++y) {
                std::vector<std::uint8_t> classes(size.width);
                for (std::size_t x = 0; x < size.width; ++x)
                    classes[x] = Class(words[y * size.width + x]);
                const std::vector<std::uint8_t> expected = RunRow(classes);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), map.begin() + std::ptrdiff_t(y * size.width)))
                    << "row " << y;
            }
            EXPECT_EQ(out[count], 0xDEADBEEFu) << "written past the end";
            EXPECT_EQ(map[count], 0xEE) << "written past the end";
        }
}

// Every test runs under each of the three builds, and the name function gives readable suffixes in
// the test output.
INSTANTIATE_TEST_SUITE_P(Builds, NativeWordsTest, ::testing::Values(Build::kBaseline, Build::kAvx2, Build::kAvx512),
                         [](const ::testing::TestParamInfo<Build>& info) {
                             return std::string(info.param == Build::kBaseline ? "Baseline"
                                                : info.param == Build::kAvx2   ? "Avx2"
                                                                               : "Avx512");
                         });

} } // namespace
