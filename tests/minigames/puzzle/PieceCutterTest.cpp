#include "minigames/puzzle/PieceCutter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/display/MemoryImage.h"
#include "minigames/puzzle/Piece.h"
#include "support/Sanitizers.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::puzzle::Piece;
using velko::puzzle::PieceCutter;

// An area as a plain flood fill over pixels finds it, the mask read column by column.
struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool in_place = false;
    std::vector<bool> member;  // over the whole mask
};

std::uint32_t area_colour(std::uint32_t pixel) { return (pixel >> 24) != 0 ? pixel : (pixel | 0xFF000000u); }

std::vector<Area> flood_areas(const std::vector<std::uint32_t>& mask, int width, int height)
{
    std::vector<bool> seen(mask.size(), false);
    std::vector<Area> areas;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (seen[std::size_t(y * width + x)])
                continue;
            const std::uint32_t colour = area_colour(mask[std::size_t(y * width + x)]);
            Area area{x, y, x, y, colour == 0xFF000000u, std::vector<bool>(mask.size(), false)};
            std::deque<std::pair<int, int>> open{{x, y}};
            seen[std::size_t(y * width + x)] = true;
            while (!open.empty()) {
                const auto [px, py] = open.front();
                open.pop_front();
                area.member[std::size_t(py * width + px)] = true;
                area.left = std::min(area.left, px);
                area.right = std::max(area.right, px);
                area.top = std::min(area.top, py);
                area.bottom = std::max(area.bottom, py);
                const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const std::size_t at = std::size_t(ny * width + nx);
                    if (!seen[at] && area_colour(mask[at]) == colour) {
                        seen[at] = true;
                        open.emplace_back(nx, ny);
                    }
                }
            }
            areas.push_back(std::move(area));
        }
    }
    return areas;
}

// Masks of many small, winding areas (three colours, one also written with alpha 0, and the
// in-place black), so that an area's first pixel column by column often lies far from where a row
// by row reading meets it first. Each case: size and seed.
struct MaskCase {
    int width, height;
    std::uint32_t seed;
};

class PieceCutterAreas : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PieceCutterAreas, PiecesMatchAPlainFloodFillInColumnOrder)
{
    const MaskCase c = GetParam();
    const std::uint32_t colours[] = {0xFFFF0000u, 0x00FF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u};
    std::uint32_t state = c.seed;
    std::vector<std::uint32_t> mask, picture;
    for (int i = 0; i < c.width * c.height; ++i) {
        state = state * 1103515245u + 12345u;
        mask.push_back(colours[(state >> 16) % 5]);
        picture.push_back(0xC0000000u | (state & 0x00FFFFFFu));
    }
    const std::vector<Area> areas = flood_areas(mask, c.width, c.height);

    PieceCutter cutter(nullptr, {picture.data(), c.width, c.height}, {mask.data(), c.width, c.height}, 128);
    const std::vector<std::shared_ptr<Piece>> pieces = cutter.cut();

    ASSERT_EQ(pieces.size(), areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const Area& area = areas[i];
        const Piece& piece = *pieces[i];
        ASSERT_EQ(piece.place().x, area.left) << i;
        ASSERT_EQ(piece.place().y, area.top) << i;
        const int w = area.right - area.left + 1;
        const int h = area.bottom - area.top + 1;
        ASSERT_EQ(piece.image()->GetWidth(), w) << i;
        ASSERT_EQ(piece.image()->GetHeight(), h) << i;
        EXPECT_EQ(piece.is_placed(), area.in_place) << i;
        const std::uint32_t* image = piece.image()->GetBits();
        const std::uint32_t* shadow = piece.shadow()->GetBits();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t at = std::size_t((area.top + y) * c.width + area.left + x);
                const std::uint32_t want = area.member[at] ? picture[at] : 0u;
                ASSERT_EQ(image[y * w + x], want) << i << " at " << x << ", " << y;
                ASSERT_EQ(shadow[y * w + x], area.member[at] ? (0xC0u * 128u >> 8) << 24 : 0u) << i;
            }
        }
    }
}

long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The jigsaw cuts its picture each time it opens: the pictures of a second cut come from the memory
// the first cut's pictures left, not from fresh pages of the system. Checked in a process of its own,
// since where freed pages go depends on what the heap held before.
void cut_again_and_exit_with_fresh_pages_found()
{
    constexpr int width = 1024, height = 768, columns = 8, rows = 8;
    const std::vector<std::uint32_t> picture(std::size_t(width) * height, 0xFF336699u);
    std::vector<std::uint32_t> mask(picture.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            mask[std::size_t(y * width + x)] = 0xFF000100u + std::uint32_t((y * rows / height) * columns + x * columns / width);
    }
    const auto cut_once = [&] {
        PieceCutter cutter(nullptr, {picture.data(), width, height}, {mask.data(), width, height}, 128);
        if (cutter.cut().size() != std::size_t(columns * rows))
            std::exit(2);
    };
    cut_once();
    const long before = minor_faults();
    for (int turn = 0; turn < 4; ++turn)
        cut_once();
    // One cut's pictures and shadows hold some 1,250 pages.
    const long fresh = minor_faults() - before;
    std::fprintf(stderr, "fresh pages: %ld\n", fresh);
    std::exit(fresh < 300 ? 0 : 1);
}

TEST(PieceCutterMemory, CuttingAPictureAgainTakesNoFreshPages)
{
    SEEKSCAPE_SKIP_HEAP_TEST_UNDER_SANITIZERS();
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(cut_again_and_exit_with_fresh_pages_found(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

INSTANTIATE_TEST_SUITE_P(Masks, PieceCutterAreas,
                         ::testing::Values(MaskCase{1, 1, 3}, MaskCase{17, 1, 5}, MaskCase{1, 13, 7},
                                           MaskCase{23, 17, 11}, MaskCase{64, 48, 2024}));

} } // namespace
