/*
 * Tests the two sources of animation frames and the naming of the frame file. AnimationRegularData
 * cuts an image's grid into equal cels, while AnimationOptimizedData reads frames and a frame size
 * from a file whose bytes anim_file_bytes builds, including cut, marked, negative and huge counts.
 * The path helpers derive the frame file's name from the image path, and PrintTo lets a failed
 * comparison show a frame's fields.
 */
#include "fenwix/AnimationData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "framework/display/Image.h"

namespace velko::fenwix {
// Declared in the frame's namespace so googletest finds it by argument lookup; it prints the
// offset, then the rectangle left, top, right, bottom, the order the frame literals below use.
void PrintTo(const AnimationFrame& f, std::ostream* out)
{
    *out << "{offset " << f.offset_x << "," << f.offset_y << " rect " << f.left << "," << f.top << "-"
         << f.right << "," << f.bottom << "}";
}
} // namespace velko::fenwix

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::fenwix::AnimationFrame;
using velko::fenwix::AnimationOptimizedData;
using velko::fenwix::AnimationRegularData;
using velko::fenwix::anim_file_bytes;
using Size = velko::math::Dimensions2<std::int32_t>;
using Frames = std::vector<AnimationFrame>;

// Only the size and the grid are set; cutting the cels needs no pixels.
Zest::Image grid_image(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows)
{
    Zest::Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mNumCols = columns;
    image.mNumRows = rows;
    return image;
}

// ---- Regular data: the image's cels ----

TEST(AnimationRegularDataTest, CutsTheCelsColumnByColumn)
{
    struct Case {
        const char* behaviour;
        std::int32_t width, height, columns, rows;
        Size size;
        Frames frames;
    };
    // The cel size is the image size divided by the grid, rounding down, and frames run down each
    // column before the next: 10 by 7 in 3 columns and 2 rows gives 3 by 3 cels, six of them,
    // ending at 9 and 6, so the last pixel column and row are dropped.
    const Case cases[] = {
        {"a strip of four", 256, 64, 4, 1, {64, 64},
         {{0, 0, 0, 0, 64, 64}, {0, 0, 64, 0, 128, 64}, {0, 0, 128, 0, 192, 64}, {0, 0, 192, 0, 256, 64}}},
        {"a 2 x 2 grid: down the first column, then the second", 100, 60, 2, 2, {50, 30},
         {{0, 0, 0, 0, 50, 30}, {0, 0, 0, 30, 50, 60}, {0, 0, 50, 0, 100, 30}, {0, 0, 50, 30, 100, 60}}},
        {"a size that does not divide drops the rest", 10, 7, 3, 2, {3, 3},
         {{0, 0, 0, 0, 3, 3}, {0, 0, 0, 3, 3, 6}, {0, 0, 3, 0, 6, 3}, {0, 0, 3, 3, 6, 6}, {0, 0, 6, 0, 9, 3},
          {0, 0, 6, 3, 9, 6}}},
    };
    for (const Case& c : cases) {
        const AnimationRegularData data(grid_image(c.width, c.height, c.columns, c.rows));
        EXPECT_EQ(data.frame_size(), c.size) << c.behaviour;
        EXPECT_EQ(data.frames(), c.frames) << c.behaviour;
        EXPECT_EQ(data.frame_count(), static_cast<std::int32_t>(c.frames.size())) << c.behaviour;
    }
}

TEST(AnimationRegularDataTest, AnIndexPastTheFramesGivesTheEmptyFrame)
{
    // Index 3 is the last of four frames; 4 and the largest 32-bit value both fall past the end
    // and give a default frame.
    const AnimationRegularData data(grid_image(256, 64, 4, 1));
    EXPECT_EQ(data.frame(3), (AnimationFrame{0, 0, 192, 0, 256, 64}));
    EXPECT_EQ(data.frame(4), AnimationFrame{});
    EXPECT_EQ(data.frame(0xFFFFFFFFu), AnimationFrame{});
}

// ---- Optimized data: the frame file ----

class AnimationFileTest : public test_support::FreshLogTest {
protected:
    std::string file_with(const std::string& bytes)
    {
        const std::string path = work_path("strip_anim.dat");
        write_file(path, bytes);
        return path;
    }
};

// Writes the value as four bytes, lowest first; -5 goes through its unsigned form 0xFFFFFFFB and
// comes out as FB FF FF FF.
std::string le32(std::int32_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFFu));
    return bytes;
}

const Frames three = {{0, 0, 0, 0, 10, 12}, {-2, 3, 10, 0, 18, 9}, {5, 7, 18, 0, 40, 30}};

TEST_F(AnimationFileTest, ReadsFramesAndSizeAsWritten)
{
    const std::string whole = anim_file_bytes(three, {48, 36});
    // The first record ends 5 + 25 bytes in.
    const std::string cut_after_first = anim_file_bytes({three[0], three[1]}, {48, 36}).substr(0, 30);
    struct Case {
        const char* behaviour;
        std::string bytes;
        Frames frames;
        Size size;
    };
    // 5 + 25 + 24 is one byte short of the second record, which is then dropped whole; a zero
    // byte, a count of -5, 7 and 9 read as no frames and a size of 7 by 9; even an empty file
    // loads, with no frames and a zero size.
    const Case cases[] = {
        {"round trip", whole, three, {48, 36}},
        {"the count after the marker -2", anim_file_bytes(three, {48, 36}, true), three, {48, 36}},
        {"no frames", anim_file_bytes({}, {8, 8}), {}, {8, 8}},
        {"a count of 2 cut after the first record: the whole records only, no size", cut_after_first,
         {three[0]}, {0, 0}},
        {"a record cut short is not taken", whole.substr(0, 5 + 25 + 24), {three[0]}, {0, 0}},
        {"a negative count other than the marker gives no frames", std::string(1, '\0') + le32(-5) + le32(7) + le32(9),
         {}, {7, 9}},
        {"an empty file", "", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        AnimationOptimizedData data;
        EXPECT_TRUE(data.load(file_with(c.bytes))) << c.behaviour;
        EXPECT_EQ(data.frames(), c.frames) << c.behaviour;
        EXPECT_EQ(data.frame_size(), c.size) << c.behaviour;
    }
}

TEST_F(AnimationFileTest, AMissingFileIsNotLoaded)
{
    AnimationOptimizedData data;
    EXPECT_FALSE(data.load(work_path("none_anim.dat")));
    EXPECT_EQ(data.frame_count(), 0);
}

TEST_F(AnimationFileTest, AHugeCountAsksForNoMoreRoomThanTheFileHolds)
{
    // 30 bytes: the dropped byte, a count of 2^31 - 1 and one record.
    const std::string bytes = std::string(1, '\0') + le32(0x7FFFFFFF) + anim_file_bytes({three[1]}, {}).substr(5, 25);
    ASSERT_EQ(bytes.size(), 30u);
    AnimationOptimizedData data;
    EXPECT_TRUE(data.load(file_with(bytes)));
    EXPECT_EQ(data.frames(), Frames{three[1]});
    // A capacity of at most one shows the room reserved was bounded by what the file can hold, not
    // by the count.
    EXPECT_LE(data.frames().capacity(), 1u);
}

TEST_F(AnimationFileTest, ALoadReplacesTheFramesAndKeepsASizeItCannotRead)
{
    AnimationOptimizedData data;
    ASSERT_TRUE(data.load(file_with(anim_file_bytes(three, {48, 36}))));
    // The second file holds one record and is cut before its size, so the frames are replaced
    // while the earlier size is kept.
    ASSERT_TRUE(data.load(file_with(anim_file_bytes({three[2]}, {}).substr(0, 30))));
    EXPECT_EQ(data.frames(), Frames{three[2]});
    EXPECT_EQ(data.frame_size(), (Size{48, 36}));
}

// ---- Naming the frame file ----

TEST(AnimationFileNameTest, SplitsThePathOfTheImage)
{
    struct Case {
        std::string path, name, folder, stem, anim;
    };
    // The name part follows the last slash or backslash, whichever comes later; the stem drops
    // only the last extension, and the dot in a folder name such as v1.2 is not taken for one; the
    // frame file is the folder, the stem and _anim.dat.
    const Case cases[] = {
        {"data/images/strip.png", "strip.png", "data/images/", "strip", "data/images/strip_anim.dat"},
        {"data\\v1.2\\strip", "strip", "data\\v1.2\\", "strip", "data\\v1.2\\strip_anim.dat"},
        {"strip.tar.gz", "strip.tar.gz", "", "strip.tar", "strip.tar_anim.dat"},
        {"a/b\\c.png", "c.png", "a/b\\", "c", "a/b\\c_anim.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velko::fenwix::path_name_part(c.path), c.name) << c.path;
        EXPECT_EQ(velko::fenwix::path_folder_part(c.path), c.folder) << c.path;
        EXPECT_EQ(velko::fenwix::path_stem(c.path), c.stem) << c.path;
        EXPECT_EQ(velko::fenwix::anim_file_path(c.path), c.anim) << c.path;
    }
}

} } // namespace
