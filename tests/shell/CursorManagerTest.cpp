// The game's cursors: kinds and their framework cursors, loading with hot spots, switching custom
// cursors, the framework's hand and drag taking over the picture, hiding and fading; and the
// display's cursor layer, which holds one frame's cursor and nothing of the frames before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "base/PropertyManager.h"
#include "fenwix/SkinModuleReset.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/CursorLayerImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "shell/CursorManager.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::game::gui::CursorManager;
using velko::math::Point2;

constexpr int kWidth = 100;
constexpr int kHeight = 80;

// Each kind's picture is one colour of its own, opaque, so a drawn pixel tells which kind it was.
std::uint32_t colour_of(int kind)
{
    return 0xFF000000u | std::uint32_t(kind + 1) * 0x00101010u;
}

// Whether the pixel is the colour, each channel within 1 (the framework's blend may lose one step).
bool same_colour(std::uint32_t pixel, std::uint32_t colour)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int(pixel >> shift & 0xFF), b = int(colour >> shift & 0xFF);
        if (a - b > 1 || b - a > 1)
            return false;
    }
    return true;
}

// An application (the framework cursor), the resources skin over files in the working folder, and
// one picture per kind: 8 x 6 with the hot spot from the skin for "pointer" (2;3), 33 x 20 without
// one for "magnify", 8 x 6 without one for the rest. "lock" has no picture at all.
class CursorWorld : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::filesystem::current_path(work_path(""));
        fenwix::set_property_manager(&m_common_properties);
        fenwix::set_user_property_manager(&m_user_properties);
        m_app = std::make_unique<Zest::ZestAppBase>();
        for (int kind = 0; kind < velko::game::gui::kCursorKindCount; ++kind) {
            if (kind == velko::game::gui::kCursorLock)
                continue;
            const bool magnify = kind == velko::game::gui::kCursorMagnify;
            WritePicture("data/gui/cursors/" + velko::game::gui::cursor_kind_name(kind) + ".png", magnify ? 33 : 8,
                         magnify ? 20 : 6, colour_of(kind));
        }
        write_file(work_path("skin.xml"), "<menu><cursors><pointer offset=\"2;3\"/></cursors></menu>");
        fenwix::set_skin_file("skin.xml");
        fenwix::set_resources_file("");
        fenwix::create_skin(nullptr);
    }

    void TearDown() override
    {
        m_app.reset();
        test_support::reset_skin_module();
        fenwix::set_property_manager(nullptr);
        fenwix::set_user_property_manager(nullptr);
        FreshLogTest::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height, std::uint32_t argb)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = argb;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // The manager's cursor drawn into a cleared image through a Graphics that is moved and clipped,
    // which the cursor must not follow.
    std::unique_ptr<Zest::MemoryImage> Draw(CursorManager& cursors)
    {
        auto image = std::make_unique<Zest::MemoryImage>();
        image->Create(kWidth, kHeight);
        image->Clear();
        Zest::Graphics g(image.get());
        g.Translate(7, 9);
        g.ClipRect(0, 0, 1, 1);
        cursors.draw(g);
        return image;
    }

    static std::uint32_t Pixel(Zest::MemoryImage& image, int x, int y)
    {
        return image.GetBits()[y * image.GetWidth() + x];
    }

    fenwix::FenwixPropertyManager m_common_properties;
    fenwix::FenwixPropertyManager m_user_properties;
    std::unique_ptr<Zest::ZestAppBase> m_app;
};

TEST(CursorKinds, NamesAndFrameworkCursorsBothWays)
{
    struct Row {
        int kind;
        const char* name;
        int framework_cursor;
    };
    const Row rows[] = {
        {-1, "", 11},          {0, "pointer", 0},        {1, "candle", 1},       {2, "match", 1},
        {3, "lock_open", 1},   {4, "lock", 1},           {5, "magnify", 1},      {6, "attach", 1},
        {7, "turn_on", 1},     {8, "turn_off", 1},       {9, "ghost_inside", 1}, {10, "ghost_outside", 0},
        {11, "hand", 1},       {12, "dragging", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(velko::game::gui::cursor_kind_name(row.kind), row.name);
        EXPECT_EQ(velko::game::gui::framework_cursor_of_kind(row.kind), row.framework_cursor);
    }
    // Framework kinds: hand, drag and none have kinds of their own; every other one is the pointer.
    const std::pair<int, int> back[] = {{0, 0}, {1, 11}, {2, 12}, {3, 0}, {10, 0}, {11, -1}, {12, 0}};
    for (const auto& [framework, kind] : back)
        EXPECT_EQ(velko::game::gui::kind_of_framework_cursor(framework), kind) << framework;
}

// Every case starts from a fresh manager and application; act does what the case says, then the
// manager's kind, the framework's cursor and what draw puts at the position (50, 40) are checked.
TEST_F(CursorWorld, SelectingDrawingHidingAndFadingFollowTheSwitchAndTheFrameworkCursor)
{
    constexpr std::uint32_t nothing = 0;
    struct Case {
        const char* what;
        std::function<void(CursorManager&, Zest::ZestAppBase&)> act;
        int kind;
        int framework_cursor;
        std::uint32_t drawn; // at the position
    };
    const auto off_then = [](int kind) {
        return [kind](CursorManager& c, Zest::ZestAppBase&) { c.set_kind(kind); };
    };
    const auto on_then = [](std::function<void(CursorManager&, Zest::ZestAppBase&)> more) {
        return [more](CursorManager& c, Zest::ZestAppBase& app) {
            c.set_custom_cursors(true);
            more(c, app);
        };
    };
    const Case cases[] = {
        // Custom cursors off: the framework shows its cursor; the manager keeps its own state.
        {"off, dragging", off_then(12), -1, 2, nothing},
        {"off, ghost outside", off_then(10), -1, 0, nothing},
        {"off, pointer", off_then(0), -1, 0, nothing},
        {"off, none", off_then(-1), -1, 11, nothing},
        {"off, candle", off_then(1), -1, 1, nothing},
        {"off, ghost inside", off_then(9), -1, 1, nothing},
        {"off, hand", off_then(11), -1, 1, nothing},
        // Custom cursors on: the picture is drawn, the framework cursor is left alone.
        {"on selects the pointer", on_then([](CursorManager&, Zest::ZestAppBase&) {}), 0, 0, colour_of(0)},
        {"on, candle", on_then([](CursorManager& c, Zest::ZestAppBase&) { c.set_kind(1); }), 1, 0, colour_of(1)},
        {"on, none clears the cursor", on_then([](CursorManager& c, Zest::ZestAppBase&) { c.set_kind(-1); }), -1, 0,
         nothing},
        {"on, a kind without a picture is selected and draws nothing",
         on_then([](CursorManager& c, Zest::ZestAppBase&) { c.set_kind(4); }), 4, 0, nothing},
        {"on, off again keeps the kind and draws nothing",
         on_then([](CursorManager& c, Zest::ZestAppBase&) {
             c.set_kind(5);
             c.set_custom_cursors(false);
         }),
         5, 0, nothing},
        {"on, the framework hand shows the hand whatever the kind",
         on_then([](CursorManager& c, Zest::ZestAppBase& app) {
             c.set_kind(6);
             app.SetCursorKind(1);
         }),
         6, 1, colour_of(11)},
        {"on, the framework drag shows dragging",
         on_then([](CursorManager& c, Zest::ZestAppBase& app) {
             c.set_kind(-1);
             app.SetCursorKind(2);
         }),
         -1, 2, colour_of(12)},
        {"on, another framework cursor shows the pointer",
         on_then([](CursorManager& c, Zest::ZestAppBase& app) {
             c.set_kind(7);
             app.SetCursorKind(5);
         }),
         7, 5, colour_of(0)},
        {"on, the framework's none leaves the kind's picture",
         on_then([](CursorManager& c, Zest::ZestAppBase& app) {
             c.set_kind(7);
             app.SetCursorKind(11);
         }),
         7, 11, colour_of(7)},
        {"on, hidden draws nothing", on_then([](CursorManager& c, Zest::ZestAppBase&) { c.hide(); }), 0, 0, nothing},
        {"on, hidden and shown again draws",
         on_then([](CursorManager& c, Zest::ZestAppBase&) {
             c.hide();
             c.show();
         }),
         0, 0, colour_of(0)},
        {"on, alpha fades the picture only",
         on_then([](CursorManager& c, Zest::ZestAppBase&) { c.set_alpha(0); }), 0, 0, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app->SetCursorKind(0);
        CursorManager cursors;
        cursors.set_position({50, 40});
        c.act(cursors, *m_app);
        EXPECT_EQ(cursors.kind(), c.kind);
        EXPECT_EQ(m_app->GetCursorKind(), c.framework_cursor);
        auto image = Draw(cursors);
        EXPECT_PRED2(same_colour, Pixel(*image, 50, 40), c.drawn);
        // The system pointer's counter is back where it started: show and hide come in pairs.
        EXPECT_EQ(platform::cursor_display_count(), cursors.is_visible() ? 0 : -1);
        if (!cursors.is_visible())
            cursors.show();
    }
}

TEST_F(CursorWorld, HotSpotsComeFromTheSkinElseTheMiddleOfTheCel)
{
    CursorManager cursors;
    cursors.set_custom_cursors(true);
    cursors.set_position({50, 40});

    // "pointer": 8 x 6 with the offset 2;3 from the skin.
    EXPECT_EQ(cursors.current_offset(), (Point2<std::int32_t>{2, 3}));
    auto image = Draw(cursors);
    EXPECT_PRED2(same_colour, Pixel(*image, 48, 37), colour_of(0));
    EXPECT_PRED2(same_colour, Pixel(*image, 55, 42), colour_of(0));
    EXPECT_EQ(Pixel(*image, 47, 37), 0u);
    EXPECT_EQ(Pixel(*image, 56, 42), 0u);
    EXPECT_EQ(Pixel(*image, 48, 43), 0u);

    // "magnify": 33 x 20 without an offset: (16, 10).
    cursors.set_kind(5);
    EXPECT_EQ(cursors.current_offset(), (Point2<std::int32_t>{16, 10}));
    image = Draw(cursors);
    EXPECT_PRED2(same_colour, Pixel(*image, 34, 30), colour_of(5));
    EXPECT_PRED2(same_colour, Pixel(*image, 66, 49), colour_of(5));
    EXPECT_EQ(Pixel(*image, 33, 30), 0u);
    EXPECT_EQ(Pixel(*image, 67, 49), 0u);

    // A kind without a picture keeps its entry, without a hot spot; none has no entry.
    cursors.set_kind(4);
    ASSERT_NE(cursors.current_data(), nullptr);
    EXPECT_EQ(cursors.current_data()->image.GetImage(), nullptr);
    EXPECT_EQ(cursors.current_offset(), (Point2<std::int32_t>{0, 0}));
    cursors.set_kind(-1);
    EXPECT_EQ(cursors.current_data(), nullptr);
    EXPECT_EQ(cursors.cursors().size(), 13u);
}

TEST_F(CursorWorld, SwitchingOnTwiceReloadsOnceAndOffAndOnReloadsAll)
{
    CursorManager cursors;
    cursors.set_custom_cursors(true);
    const auto first = cursors.cursors();
    cursors.set_kind(3);
    cursors.set_custom_cursors(true);
    EXPECT_EQ(cursors.cursors(), first); // the same entries
    EXPECT_EQ(cursors.kind(), 3);

    cursors.set_custom_cursors(false);
    cursors.set_custom_cursors(true);
    ASSERT_EQ(cursors.cursors().size(), first.size());
    for (const auto& [name, data] : first)
        EXPECT_NE(cursors.cursors().at(name), data) << name;
    EXPECT_EQ(cursors.kind(), 0);
    EXPECT_EQ(cursors.current_data(), cursors.cursors().at("pointer"));
}

TEST_F(CursorWorld, ReloadingTheCurrentKindAloneLeavesNoDanglingCursor)
{
    CursorManager cursors;
    cursors.set_custom_cursors(true);
    cursors.set_position({50, 40});
    cursors.load_kind("pointer");
    auto image = Draw(cursors);
    EXPECT_PRED2(same_colour, Pixel(*image, 50, 40), colour_of(0));
}

TEST_F(CursorWorld, HalfAlphaHalvesThePictureOnATransparentImage)
{
    CursorManager cursors;
    cursors.set_custom_cursors(true);
    cursors.set_position({50, 40});
    cursors.set_alpha(128);
    auto image = Draw(cursors);
    const std::uint32_t alpha = Pixel(*image, 50, 40) >> 24;
    EXPECT_GE(alpha, 126u);
    EXPECT_LE(alpha, 130u);
}

// ---- The cursor layer ----

// A display ready for drawing without a window: the layer needs only the buffer's size.
class CursorLayer : public CursorWorld {
protected:
    void SetUp() override
    {
        CursorWorld::SetUp();
        m_display = std::make_unique<Zest::DDInterface>(m_app.get());
        m_display->mBufferWidth = kWidth;
        m_display->mBufferHeight = kHeight;
        m_display->mTargetRect = Zest::Rect(0, 0, kWidth, kHeight);
        m_display->mReady = true;
    }

    void TearDown() override
    {
        m_display->mReady = false;
        m_display.reset();
        CursorWorld::TearDown();
    }

    // Every pixel of the layer that is not transparent, as (x, y).
    std::vector<Point2<int>> Drawn() const
    {
        std::vector<Point2<int>> drawn;
        const std::uint32_t* bits = m_display->mCursorLayer->GetBits();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (bits[y * kWidth + x] != 0)
                    drawn.push_back({x, y});
        return drawn;
    }

    std::unique_ptr<Zest::DDInterface> m_display;
};

TEST_F(CursorLayer, HoldsOnlyThisFramesCursorAndPresentsThePartDrawn)
{
    CursorManager cursors;
    cursors.set_custom_cursors(true);
    cursors.set_position({50, 40});
    EXPECT_TRUE(velko::game::gui::draw_on_cursor_layer(cursors, m_display.get()));

    platform::CursorPicture picture;
    ASSERT_TRUE(m_display->CursorLayerPicture(picture));
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 6);
    EXPECT_EQ(picture.target.mLeft, 48);
    EXPECT_EQ(picture.target.mTop, 37);
    EXPECT_EQ(picture.target.mRight, 56);
    EXPECT_EQ(picture.target.mBottom, 43);
    EXPECT_PRED2(same_colour, picture.argb[0], colour_of(0));
    const auto version = picture.version;

    // The same frame again changes nothing the presenter must upload.
    EXPECT_FALSE(velko::game::gui::draw_on_cursor_layer(cursors, m_display.get()));
    ASSERT_TRUE(m_display->CursorLayerPicture(picture));
    EXPECT_EQ(picture.version, version);

    // Moved: the old place is clear, no trail stays behind.
    cursors.set_position({10, 70});
    EXPECT_TRUE(velko::game::gui::draw_on_cursor_layer(cursors, m_display.get()));
    const auto drawn = Drawn();
    for (const auto& p : drawn) {
        EXPECT_GE(p.x, 8);
        EXPECT_LT(p.x, 16);
        EXPECT_GE(p.y, 67);
        EXPECT_LT(p.y, 73);
    }
    EXPECT_EQ(drawn.size(), 8u * 6u);
    ASSERT_TRUE(m_display->CursorLayerPicture(picture));
    EXPECT_NE(picture.version, version);

    // Half out of the screen: cut at its edge.
    cursors.set_position({98, 2});
    velko::game::gui::draw_on_cursor_layer(cursors, m_display.get());
    ASSERT_TRUE(m_display->CursorLayerPicture(picture));
    EXPECT_EQ(picture.target.mLeft, 96);
    EXPECT_EQ(picture.target.mRight, 100);
    EXPECT_EQ(picture.target.mTop, 0);
    EXPECT_EQ(picture.target.mBottom, 5);
    EXPECT_EQ(picture.source.mLeft, 0);
    EXPECT_EQ(picture.source.mTop, 0);

    // Nothing drawn (custom cursors off): the layer holds nothing and nothing is presented.
    cursors.set_custom_cursors(false);
    EXPECT_TRUE(velko::game::gui::draw_on_cursor_layer(cursors, m_display.get()));
    EXPECT_FALSE(m_display->CursorLayerInUse());
    EXPECT_FALSE(m_display->CursorLayerPicture(picture));
    EXPECT_TRUE(Drawn().empty());
}

// A display stretched over a wider desktop: the frame's buffer fills a target twice its size, moved
// right by a bar; the cursor lands where the frame shows its position, at the frame's scale.
TEST_F(CursorLayer, FollowsTheFrameOntoAStretchedTarget)
{
    m_display->mTargetRect = Zest::Rect(30, 0, 2 * kWidth, 2 * kHeight);
    CursorManager cursors;
    cursors.set_custom_cursors(true);
    cursors.set_position({50, 40});
    EXPECT_TRUE(velko::game::gui::draw_on_cursor_layer(cursors, m_display.get()));

    platform::CursorPicture picture;
    ASSERT_TRUE(m_display->CursorLayerPicture(picture));
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 6);
    EXPECT_EQ(picture.source.mLeft, 0);
    EXPECT_EQ(picture.source.mTop, 0);
    EXPECT_EQ(picture.source.mRight, 8);
    EXPECT_EQ(picture.source.mBottom, 6);
    // Buffer (48, 37) to (56, 43): on the target 30 + 2 x, 2 y.
    EXPECT_EQ(picture.target.mLeft, 126);
    EXPECT_EQ(picture.target.mTop, 74);
    EXPECT_EQ(picture.target.mRight, 142);
    EXPECT_EQ(picture.target.mBottom, 86);
}

TEST_F(CursorLayer, NothingWithoutAReadyDisplay)
{
    CursorManager cursors;
    cursors.set_custom_cursors(true);
    EXPECT_FALSE(velko::game::gui::draw_on_cursor_layer(cursors, nullptr));
    m_display->mReady = false;
    EXPECT_FALSE(velko::game::gui::draw_on_cursor_layer(cursors, m_display.get()));
    EXPECT_FALSE(m_display->CursorLayerInUse());
}

} } // namespace
