// The vision sectors of the walking game: the picture as a fan of three textured triangles in front
// of the figure, cut off at the walls, slivers dropped, at most 128 triangles, and the hero's sector
// only with its switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GoldenPng.h"
#include "RecordingImage.h"
#include "WalkWorld.h"
#include "framework/display/MemoryImage.h"
#include "framework/raster/Raster.h"
#include "framework/graphics/Graphics.h"
#include "minigames/walk/WalkEditor.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace walk_world;
using walk::Point;
using walk::WalkHero;
using walk::WallSegment;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

struct Corner {
    float x, y, u, v;
};

class WalkVisionTest : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        // A picture 20 wide and 10 deep.
        m_app->sizes["vision_sector"] = {20, 10};
        create_game();
    }

    // The hero at (100, 200) facing along x, its sector drawn into a recording target.
    std::vector<Zest::TriVertex> sector(const std::vector<WallSegment>& walls, Point at = {100, 200}, float angle = 0)
    {
        for (const WallSegment& wall : walls)
            m_game.collisions().add_segment(wall);
        m_game.release();
        const auto hero = m_game.add(std::make_shared<WalkHero>());
        hero->place(at, angle);
        RecordingImage target(1024, 768);
        Zest::Graphics g(&target);
        hero->draw_vision(&g);
        const auto calls = target.CallsOf(ImageOp::BlitTrianglesTextured);
        if (calls.empty())
            return {};
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].vertices.size(), 3u * static_cast<std::size_t>(calls[0].count));
        return calls[0].vertices;
    }
};

const std::vector<Corner> whole_sector = {
    {100, 200, 0.5f, 1}, {100, 190, 0, 1}, {110, 190, 0, 0},  //
    {100, 200, 0.5f, 1}, {110, 190, 0, 0}, {110, 210, 1, 0},  //
    {100, 200, 0.5f, 1}, {110, 210, 1, 0}, {100, 210, 1, 1},
};

void expect_corners(const std::vector<Zest::TriVertex>& vertices, const std::vector<Corner>& corners,
                    const char* name)
{
    ASSERT_EQ(vertices.size(), corners.size()) << name;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_NEAR(vertices[i].mX, corners[i].x, 1e-4f) << name << ", vertex " << i;
        EXPECT_NEAR(vertices[i].mY, corners[i].y, 1e-4f) << name << ", vertex " << i;
        EXPECT_NEAR(vertices[i].mU, corners[i].u, 1e-6f) << name << ", vertex " << i;
        EXPECT_NEAR(vertices[i].mV, corners[i].v, 1e-6f) << name << ", vertex " << i;
        EXPECT_EQ(vertices[i].mColor, 0u) << name << ", vertex " << i;
    }
}

TEST_F(WalkVisionTest, WallsOffThePictureLeaveTheWholeSector)
{
    const struct {
        const char* name;
        std::vector<WallSegment> walls;
    } cases[] = {
        {"no wall", {}},
        {"a wall behind the picture's box", {{{50, 150}, {50, 250}}}},
        {"a wall beside the picture's box", {{{100, 100}, {110, 100}}}},
    };
    for (const auto& c : cases) {
        while (!m_game.collisions().segments().empty())
            m_game.collisions().remove_segment(0);
        expect_corners(sector(c.walls), whole_sector, c.name);
    }
}

TEST_F(WalkVisionTest, TheSectorTurnsWithTheFigure)
{
    // Facing down the screen: the picture's top edge lies 10 below the figure.
    const std::vector<Zest::TriVertex> turned = sector({}, {100, 200}, 1.5707964f);
    ASSERT_EQ(turned.size(), 9u);
    for (const Zest::TriVertex& vertex : turned) {
        EXPECT_GE(vertex.mY, 200.0f - 1e-4f);
        EXPECT_LE(vertex.mY, 210.0f + 1e-4f);
    }
    EXPECT_NEAR(turned[2].mY, 210.0f, 1e-4f);
}

TEST_F(WalkVisionTest, AWallAcrossTheSectorEndsItThere)
{
    const std::vector<Zest::TriVertex> cut = sector({{{105, 150}, {105, 250}}});
    ASSERT_GE(cut.size(), 9u);
    float reach = 0.0f;
    for (const Zest::TriVertex& vertex : cut) {
        EXPECT_LE(vertex.mX, 105.0f + 1e-4f);
        reach = std::max(reach, vertex.mX);
        // The texture follows the cut: half the depth lies at v = 0.5.
        if (vertex.mX > 104.9f) {
            EXPECT_NEAR(vertex.mV, 0.5f, 1e-4f);
        }
    }
    EXPECT_NEAR(reach, 105.0f, 1e-4f);
}

TEST_F(WalkVisionTest, TheCutSectorIsDrawnAsReviewed)
{
    // A picture of a gradient, 40 by 20, drawn on the software path past a slanted wall and a short
    // wall standing in the sector.
    m_app->sizes["vision_sector"] = {40, 20};
    TestWalk fresh;
    fresh.create(settings_of(default_node));
    Zest::Image* picture = fresh.image("data/walk/vision_sector").GetImage();
    ASSERT_NE(picture, nullptr);
    auto* bits = dynamic_cast<Zest::MemoryImage*>(picture)->GetBits();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x)
            bits[y * 40 + x] = 0xFF000000u | (static_cast<std::uint32_t>(x * 6) << 16) |
                               (static_cast<std::uint32_t>(y * 12) << 8) | 0x40u;
    }
    dynamic_cast<Zest::MemoryImage*>(picture)->BitsChanged();
    fresh.collisions().add_segment({{14, 2}, {22, 30}});
    fresh.collisions().add_segment({{10, 24}, {12, 28}});
    const auto hero = fresh.add(std::make_shared<WalkHero>());
    hero->place({4, 24}, 0.2f);
    // The software rasterizer's fills, as the display installs them.
    Zest::InitTriangleRasterizers();
    Zest::MemoryImage target;
    target.Create(48, 48);
    Zest::Graphics g(&target);
    hero->draw_vision(&g);
    const std::uint32_t* drawn = target.GetBits();
    const std::vector<std::uint32_t> pixels(drawn, drawn + 48 * 48);
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "walk_vision_sector.txt",
                                             pixels, pixels, 48, 48, "walk_vision_sector.png"));
    fresh.release();
}

TEST_F(WalkVisionTest, SliversAreDroppedRatherThanDrawn)
{
    // A wall a twentieth of a pixel ahead leaves nothing but slivers.
    EXPECT_TRUE(sector({{{100.05f, 150}, {100.05f, 250}}}).empty());
    EXPECT_EQ(log_text().find("EXPECT"), std::string::npos) << log_text();
}

TEST_F(WalkVisionTest, PastTheStoreTheCountStaysAt128WithALineForEachRefusedTriangle)
{
    // A picture 200 wide and 100 deep; each short wall standing in the middle wedge splits two
    // triangles off it, the walls one after the other round the figure.
    m_app->sizes["vision_sector"] = {200, 100};
    TestWalk fresh;
    fresh.create(settings_of(default_node));
    const int walls = 80;
    for (int k = 0; k < walls; ++k) {
        const float y = 222.0f + 1.2f * static_cast<float>(k);
        fresh.collisions().add_segment({{380, y}, {380, y + 0.5f}});
    }
    const auto hero = fresh.add(std::make_shared<WalkHero>());
    hero->place({300, 300}, 0);
    RecordingImage target(1024, 768);
    Zest::Graphics g(&target);
    hero->draw_vision(&g);
    const auto calls = target.CallsOf(ImageOp::BlitTrianglesTextured);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].count, 128);
    // Windows-1251 in the program, UTF-8 in the log.
    const std::string overflow = "Треугольников понадобилось больше чем g_triangles_num_max = 128";
    EXPECT_EQ(expectations(overflow), static_cast<std::size_t>(3 + 2 * walls - 128));
    fresh.release();
}

TEST_F(WalkVisionTest, TheHerosSectorOnlyWithItsSwitchTheEnemiesAlways)
{
    for (const bool hero_vision : {false, true}) {
        set_config("debug/@walk__draw_hero_vision", hero_vision);
        walk::Walk game;
        game.create(settings_of(default_node));
        RecordingImage target(1024, 768);
        Zest::Graphics g(&target);
        game.draw(&g);
        EXPECT_EQ(target.CallsOf(ImageOp::BlitTrianglesTextured).size(), hero_vision ? 1u : 0u) << hero_vision;

        game.editor().paths().push_back(std::make_shared<walk::WalkEnemyPath>());
        game.editor().paths().back()->points.emplace_back(Point{400, 400});
        game.rebuild_persons();
        target.ClearCalls();
        game.draw(&g);
        EXPECT_EQ(target.CallsOf(ImageOp::BlitTrianglesTextured).size(), hero_vision ? 2u : 1u) << hero_vision;
    }
}

} } // namespace
