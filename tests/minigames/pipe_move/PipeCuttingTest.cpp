// The pipe picture cut by its cutting mask, and each piece's connection lines found in the marking
// mask, on tiny pictures written as character maps.
#include "minigames/pipe_move/ConnectionFinder.h"
#include "minigames/pipe_move/PipeCutter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "framework/display/MemoryImage.h"
#include "logic/GameTestWorld.h"
#include "minigames/pipe_move/PipeMoveElement.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::pipe_move;

// One pixel per character; '.' is transparent unless the legend names it.
std::vector<std::uint32_t> Pixels(const std::vector<std::string>& rows, const std::map<char, std::uint32_t>& legend)
{
    std::vector<std::uint32_t> pixels;
    for (const std::string& row : rows) {
        for (const char c : row) {
            const auto found = legend.find(c);
            pixels.push_back(found == legend.end() ? 0u : found->second);
        }
    }
    return pixels;
}

PixelRows Rows(const std::vector<std::uint32_t>& pixels, std::int32_t width)
{
    return {pixels.data(), width, static_cast<std::int32_t>(pixels.size()) / width};
}

// The picture: an opaque pixel of its own colour wherever the mask is not the background.
std::vector<std::uint32_t> PictureOver(const std::vector<std::string>& mask)
{
    std::vector<std::uint32_t> pixels;
    for (std::size_t y = 0; y < mask.size(); ++y) {
        for (std::size_t x = 0; x < mask[y].size(); ++x)
            pixels.push_back(mask[y][x] == '.' ? 0u : 0xFF000000u | static_cast<std::uint32_t>(x << 8 | y));
    }
    return pixels;
}

const std::map<char, std::uint32_t> cutting_legend = {
    {'.', 0xFF808080u}, {'W', start_colour}, {'K', finish_colour}, {'r', 0xFFFF0000u}, {'b', 0xFF0000FFu},
    {'g', 0xFF00FF00u}};

// (9, 2) and (8, 3) touch only at a corner; the two white areas do not touch; the finish and the
// blue area cut the background's bottom right corner off.
const std::vector<std::string> cutting_map = {
    "WWW.rrrr....",
    "WWW.rrrr....",
    "....rrrr.gg.",
    "........g...",
    "..WW........",
    "..WW...bbbbb",
    ".......bbbbb",
    "......K.....",
};

TEST(PipeCutter, CutsEveryAreaInColumnOrderWithItsBoxAndColour)
{
    const auto mask = Pixels(cutting_map, cutting_legend);
    const auto picture = PictureOver(cutting_map);
    const PipeCutter cutter(Rows(picture, 12), Rows(mask, 12));
    struct Expected {
        std::int32_t x, y, width, height;
        std::uint32_t colour;
    };
    const Expected expected[] = {
        {0, 0, 3, 2, start_colour}, {0, 0, 12, 8, 0xFF808080u}, {2, 4, 2, 2, start_colour},
        {4, 0, 4, 3, 0xFFFF0000u},  {6, 7, 1, 1, finish_colour}, {7, 5, 5, 2, 0xFF0000FFu},
        {7, 7, 5, 1, 0xFF808080u},
        {8, 3, 1, 1, 0xFF00FF00u},  {9, 2, 2, 1, 0xFF00FF00u},
    };
    const auto& pieces = cutter.pieces();
    ASSERT_EQ(pieces.size(), std::size(expected));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(pieces[i].x, e.x) << i;
        EXPECT_EQ(pieces[i].y, e.y) << i;
        EXPECT_EQ(pieces[i].image->GetWidth(), e.width) << i;
        EXPECT_EQ(pieces[i].image->GetHeight(), e.height) << i;
        EXPECT_EQ(pieces[i].colour, e.colour) << i;
    }
    // A piece holds the picture's pixels of its area and is transparent elsewhere in its box.
    const std::uint32_t* red = pieces[3].image->GetBits();
    EXPECT_EQ(red[0], 0xFF000000u | (4u << 8) | 0u);
    EXPECT_EQ(red[2 * 4 + 3], 0xFF000000u | (7u << 8) | 2u);
    const std::uint32_t* blue = pieces[5].image->GetBits();
    EXPECT_EQ(blue[5 + 4], 0xFF000000u | (11u << 8) | 6u);
    const std::uint32_t* background = pieces[1].image->GetBits();
    EXPECT_EQ(background[0], 0u);      // under the first white area
    EXPECT_EQ(background[12 * 3], 0u); // its own pixel, transparent in the picture
}

// Colours compare as whole words: alpha 0 is not the opaque colour.
TEST(PipeCutter, AlphaIsPartOfTheColour)
{
    const std::vector<std::uint32_t> mask = {0xFFFFFFFFu, 0x00FFFFFFu, 0xFFFFFFFFu};
    const std::vector<std::uint32_t> picture(3, 0xFF123456u);
    const PipeCutter cutter(Rows(picture, 3), Rows(mask, 3));
    ASSERT_EQ(cutter.pieces().size(), 3u);
    EXPECT_EQ(cutter.pieces()[1].colour, 0x00FFFFFFu);
}

// A picture covered by one area is cut without recursion.
TEST(PipeCutter, OneAreaOverALargePicture)
{
    const std::vector<std::uint32_t> mask(1024 * 768, 0xFF808080u);
    const std::vector<std::uint32_t> picture(1024 * 768, 0xFF000000u);
    const PipeCutter cutter(Rows(picture, 1024), Rows(mask, 1024));
    ASSERT_EQ(cutter.pieces().size(), 1u);
    EXPECT_EQ(cutter.pieces()[0].image->GetWidth(), 1024);
}

// ---- Connection lines ------------------------------------------------------------------------

const std::vector<std::string> joint_cutting = {
    "............",
    ".WWWWrrrr...",
    ".WWWWrrrr...",
    ".WWWWrrrr...",
    ".WWWWrrrr...",
    "............",
    "............",
    "............",
};
// r's pixels at (5, 3) and (5, 4) are transparent in the picture.
// m: two pixels thick across the border; p: a single pixel; q: a line inside the white piece with
// as many pixels on both sides; s: inside the red piece, fewer pixels on its left; t: over
// transparent pixels only.
const std::vector<std::string> joint_marking = {
    "............",
    "..q.mmsp....",
    "..q.mms.....",
    "..q...s.....",
    "..q..ts.....",
    "..........t.",
    "............",
    "............",
};
const std::map<char, std::uint32_t> marking_legend = {{'m', 0xFF00FFFFu}, {'p', 0xFFFF00FFu}, {'q', 0xFFFFFF00u},
                                                      {'s', 0xFF0000FFu}, {'t', 0xFF00FF00u}};

class PipeConnections : public test_support::FreshLogTest {
protected:
    struct Cut {
        std::vector<std::uint32_t> picture;
        std::vector<std::uint32_t> mask;
        std::vector<std::uint32_t> marking;
        std::vector<PipePiece> pieces;
    };

    Cut CutJoint()
    {
        Cut cut;
        cut.picture = PictureOver(joint_cutting);
        cut.picture[3 * 12 + 5] = 0u;
        cut.picture[4 * 12 + 5] = 0u;
        cut.mask = Pixels(joint_cutting, cutting_legend);
        cut.marking = Pixels(joint_marking, marking_legend);
        cut.pieces = PipeCutter(Rows(cut.picture, 12), Rows(cut.mask, 12)).pieces();
        return cut;
    }

    std::shared_ptr<PipeMoveElement> Found(const Cut& cut, std::size_t piece)
    {
        const PipePiece& p = cut.pieces[piece];
        auto element = std::make_shared<PipeMoveElement>(nullptr, p.image, p.x, p.y, 1);
        ConnectionFinder(*element, p.x, p.y, Rows(cut.marking, 12));
        return element;
    }

    std::string Expectations(std::size_t mark) const { return test_world::expectation_lines_since(log_text(), mark); }
    std::size_t LogMark() const { return log_text().size(); }

    // A side's connections as "(x0,y0)-(x1,y1)" each.
    static std::string Lines(const PipeMoveElement& element, std::int32_t side)
    {
        std::string text;
        for (const Connection& c : element.side(side).connections)
            text += "(" + std::to_string(c.x0) + "," + std::to_string(c.y0) + ")-(" + std::to_string(c.x1) + "," +
                    std::to_string(c.y1) + ")";
        return text;
    }
};

TEST_F(PipeConnections, FindsTheLinesOfEachPieceFacingTheirSides)
{
    const Cut cut = CutJoint();
    ASSERT_EQ(cut.pieces.size(), 3u);  // background, white, red
    EXPECT_EQ(cut.pieces[1].colour, start_colour);

    std::size_t mark = LogMark();
    const auto white = Found(cut, 1);
    // q inside the piece: as many pixels on both sides, so it faces right, and is reported.
    EXPECT_EQ(Lines(*white, 3), "(1,0)-(1,3)(3,0)-(3,1)");
    EXPECT_EQ(Lines(*white, 0) + Lines(*white, 1) + Lines(*white, 2), "");
    EXPECT_EQ(Expectations(mark), "EXPECT: (n0 == 0) ^ (n1 == 0)\n");

    mark = LogMark();
    const auto red = Found(cut, 2);
    // m's other half faces left, as long as the white one; s has fewer pixels on its left; p is one
    // pixel: reported, and a line of length 0 facing up; t lies on transparent pixels.
    EXPECT_EQ(Lines(*red, 1), "(0,0)-(0,1)(1,0)-(1,3)");
    EXPECT_EQ(Lines(*red, 0), "(2,0)-(2,0)");
    EXPECT_EQ(Lines(*red, 2) + Lines(*red, 3), "");
    EXPECT_EQ(Expectations(mark),
              "EXPECT: (n0 == 0) ^ (n1 == 0)\n"
              "EXPECT: (connection_size.x() == 1) ^ (connection_size.y() == 1)\n");

    mark = LogMark();
    const auto background = Found(cut, 0);
    for (std::int32_t s = 0; s < side_count; ++s)
        EXPECT_TRUE(background->side(s).connections.empty()) << s;
    EXPECT_EQ(Expectations(mark), "");
}

TEST_F(PipeConnections, AnElementWithoutImageIsReported)
{
    const std::vector<std::uint32_t> marking(4, 0xFF00FFFFu);
    PipeMoveElement element(nullptr, nullptr, 0, 0, 1);
    const std::size_t mark = LogMark();
    ConnectionFinder(element, 0, 0, Rows(marking, 2));
    EXPECT_EQ(Expectations(mark), "EXPECT: element.image()\n");
}

} } // namespace
