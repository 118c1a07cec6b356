// The darkening of a dark level on memory images: light placed on the software path (the mean colour
// against the threshold, cut at the target's edges) and added on the hardware path; light points;
// the torch under the mouse and its absence while paused; the acceleration setting followed at the
// next draw; light sources (a light's hole at its centre, a missing light image logged); two source
// pictures of different sizes.
#include "gamescreen/Lighting.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EffectsWorld.h"
#include "base/ConfigStore.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "logic/tasks/KeysHolder.h"
#include "shell/Accessors.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = effects_world::gui;
namespace logic = effects_world::logic;
using drawer_world::filled;
using drawer_world::painted;

constexpr std::uint32_t kDark = 0xFF202020u;      // the level's picture
constexpr std::uint32_t kSoftware = 0x80000000u;  // the software picture
constexpr std::int32_t kThreshold = 30;

std::uint32_t alpha_at(const Zest::MemoryImage& image, int x, int y)
{
    return const_cast<Zest::MemoryImage&>(image).GetBits()[y * image.GetWidth() + x] >> 24;
}

// ---- Placing light on memory images --------------------------------------------------------------

TEST(PlaceLight, APixelClearsWhenItsLightsMeanColourReachesTheThreshold)
{
    struct Case {
        std::uint32_t light;
        bool clears;
    };
    const Case cases[] = {
        {0xFF1E1E1Eu, true},   // (30, 30, 30)
        {0xFF1D1E1Eu, false},  // (29, 30, 30): mean 29
        {0xFF1F1D1Eu, true},   // (31, 29, 30): mean 30
        {0x005A0000u, true},   // (90, 0, 0), even with no alpha: the colour decides
        {0xFF590000u, false},  // (89, 0, 0): mean 29, the remainder dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        // Nine pixels wide: four at a time, then one.
        auto target = filled(12, 4, 0xFF404040u);
        const auto light = filled(9, 2, c.light);
        gui::place_light(*target, light.get(), 1, 1, false, kThreshold);
        for (const int x : {1, 4, 8, 9}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(target->GetBits()[1 * 12 + x], c.clears ? 0x00404040u : 0xFF404040u);
        }
        // Outside the light nothing changes.
        EXPECT_EQ(target->GetBits()[0], 0xFF404040u);
        EXPECT_EQ(target->GetBits()[1 * 12 + 10], 0xFF404040u);
    }
}

TEST(PlaceLight, ALightPastTheLeftAndTopEdgesClearsExactlyItsPartOnTheTarget)
{
    // Bright where x + y is even.
    const auto light = painted(4, 3, [](int x, int y) { return (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u; });
    for (const auto& [lx, ly] : std::vector<std::pair<int, int>>{{-2, 1}, {-3, -2}, {4, 2}, {-4, 0}}) {
        SCOPED_TRACE(std::to_string(lx) + ", " + std::to_string(ly));
        auto target = filled(6, 4, 0xFF102030u);
        gui::place_light(*target, light.get(), lx, ly, false, kThreshold);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const int u = x - lx;
                const int v = y - ly;
                const bool lit = u >= 0 && u < 4 && v >= 0 && v < 3 && (u + v) % 2 == 0;
                EXPECT_EQ(target->GetBits()[y * 6 + x], lit ? 0x00102030u : 0xFF102030u) << x << ", " << y;
            }
        }
        EXPECT_EQ(target->GetBits()[6 * 4], Zest::kMemoryImageGuardWord);
    }
}

TEST(PlaceLight, TheHardwarePathAddsTheLightsFirstCel)
{
    auto target = filled(3, 3, 0xFF101010u);
    // Two cels side by side: only the first is placed.
    auto light = painted(4, 2, [](int x, int) { return x < 2 ? 0xFF202020u : 0xFFFFFFFFu; });
    light->mNumCols = 2;
    gui::place_light(*target, light.get(), -1, -1, true, kThreshold);
    EXPECT_EQ(target->GetBits()[0], 0xFF303030u);
    EXPECT_EQ(target->GetBits()[1], 0xFF101010u);
    EXPECT_EQ(target->GetBits()[4], 0xFF101010u);
}

// ---- The lighting of a level ----------------------------------------------------------------------

class LightingTest : public effects_world::EffectsWorld {
protected:
    void BeforeSkins() override
    {
        EffectsWorld::BeforeSkins();
        effects_world::write_png("data/gui/images/dark.png", 400, 300, effects_world::plain(kDark));
        effects_world::write_png("data/gui/images/darkening_software.png", 400, 300, effects_world::plain(kSoftware));
        // A disc of radius 6 about (10, 10), black around it.
        effects_world::write_png("data/gui/images/LightSource.png", 20, 20, [](int x, int y) {
            return (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 36 ? 0xFFFFFFFFu : 0xFF000000u;
        });
        effects_world::write_png("data/gui/glow.png", 10, 10, effects_world::plain(0xFFFFFFFFu));
    }

    void SetUp() override
    {
        EffectsWorld::SetUp();
        velko::user_config().set<bool>("screen/@acceleration_3d", false);
        // Light images are named within the data folder.
        m_data_folder = gui::data_path("");
        gui::set_data_path("data/");
        Show();
    }

    void TearDown() override
    {
        gui::set_data_path(m_data_folder);
        velko::user_config().set<bool>("screen/@acceleration_3d", false);
        EffectsWorld::TearDown();
    }

    gui::Lighting& Lighting() { return Desktop().lighting(); }

    // Draws the lighting alone into a new image; what it laid over the scene.
    Zest::MemoryImage* DrawLighting(gui::Lighting& lighting)
    {
        m_screen_image = std::make_unique<Zest::MemoryImage>();
        m_screen_image->Create(400, 300);
        Zest::Graphics g(m_screen_image.get());
        lighting.draw(g);
        return lighting.last_drawn();
    }

    std::unique_ptr<Zest::MemoryImage> m_screen_image;
    std::string m_data_folder;
};

TEST_F(LightingTest, WithoutADarkeningPictureNothingIsDrawn)
{
    Lighting().set_darkening("");
    EXPECT_FALSE(Lighting().is_on());
    Lighting().add_light_point({50, 50});
    EXPECT_EQ(DrawLighting(Lighting()), nullptr);
    EXPECT_EQ(m_screen_image->GetBits()[0], 0u);
}

TEST_F(LightingTest, ALightPointAddedTwiceAndRemovedOnceStaysOnce)
{
    Lighting().set_darkening("data/gui/images/dark");
    ASSERT_TRUE(Lighting().is_on());
    Lighting().refresh();
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 50, 50), 0x80u);

    Lighting().add_light_point({50, 50});
    Lighting().add_light_point({50, 50});
    Lighting().remove_light_point({50, 50});
    EXPECT_EQ(Lighting().light_points(), (std::vector<gui::Lighting::Point>{{50, 50}}));
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 50, 50), 0u);
    // The disc's edge: 6 pixels from its centre is lit, 7 is not.
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 56, 50), 0u);
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 57, 50), 0x80u);

    Lighting().remove_light_point({50, 50});
    Lighting().remove_light_point({50, 50});
    EXPECT_TRUE(Lighting().light_points().empty());
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 50, 50), 0x80u);
}

TEST_F(LightingTest, TheTorchLightsTheMouseWhileTheGameRunsAndThePlayerHoldsIt)
{
    Lighting().set_darkening("data/gui/images/dark");
    Lighting().refresh();
    MoveMouse(3, 100);
    // Every new player holds the torch.
    ASSERT_TRUE(Game().keys_holder().has_key("torch"));

    EXPECT_EQ(DrawLighting(Lighting()), Lighting().darkening_with_torch().get());
    // Its light starts left of the screen: the part on it is lit, the darkening itself keeps its alpha.
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 0, 100), 0u);
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 9, 100), 0u);
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 10, 100), 0x80u);
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 3, 94), 0u);
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 3, 93), 0x80u);
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 3, 100), 0x80u);
    const std::uint32_t lit = m_screen_image->GetBits()[100 * 400 + 3];
    const std::uint32_t dark = m_screen_image->GetBits()[100 * 400 + 30];
    EXPECT_NE(lit, dark);

    // The torch follows the mouse.
    MoveMouse(200, 150);
    DrawLighting(Lighting());
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 3, 100), 0x80u);
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 200, 150), 0u);

    // Paused: no torch.
    Game().pause();
    EXPECT_EQ(DrawLighting(Lighting()), Lighting().darkening().get());
    EXPECT_EQ(m_screen_image->GetBits()[150 * 400 + 200], dark);
    Game().resume();

    // Without it: none either.
    Game().keys_holder().remove_key("torch");
    EXPECT_EQ(DrawLighting(Lighting()), Lighting().darkening().get());
}

// The torch held still over an unchanged darkening is not cut into it again (its patch keeps what
// its blit learnt of it); a darkening changed in any way, a new darkening picture or a moved mouse
// cut it anew.
TEST_F(LightingTest, TheTorchHeldStillIsCutOnceAndAgainAfterAnyChange)
{
    Lighting().set_darkening("data/gui/images/dark");
    Lighting().refresh();
    MoveMouse(200, 150);
    ASSERT_EQ(DrawLighting(Lighting()), Lighting().darkening_with_torch().get());
    const std::vector<std::uint32_t> first(m_screen_image->GetBits(), m_screen_image->GetBits() + 400 * 300);
    const std::int32_t cut = Lighting().darkening_with_torch()->mBitsVersion;

    DrawLighting(Lighting());
    EXPECT_EQ(Lighting().darkening_with_torch()->mBitsVersion, cut) << "held still: nothing cut again";
    EXPECT_TRUE(std::equal(first.begin(), first.end(), m_screen_image->GetBits())) << "and the same drawn";

    // The darkening written (as a tool or test may) and marked changed.
    Zest::MemoryImage& darkening = *Lighting().darkening();
    std::fill(darkening.GetBits(), darkening.GetBits() + 400 * 300, 0x40000000u);
    darkening.BitsChanged();
    DrawLighting(Lighting());
    // Beside the disc, within the light's square: the new darkening around the torch.
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 208, 150), 0x40u);
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 200, 150), 0u);
    // and away from it: darkening_with_torch is the new darkening throughout.
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 30, 30), 0x40u);
    EXPECT_NE(m_screen_image->GetBits()[150 * 400 + 208], first[150 * 400 + 208]);
    EXPECT_EQ(m_screen_image->GetBits()[150 * 400 + 208], m_screen_image->GetBits()[30 * 400 + 30]);
    EXPECT_NE(m_screen_image->GetBits()[30 * 400 + 30], first[30 * 400 + 30]);
    EXPECT_EQ(m_screen_image->GetBits()[150 * 400 + 200], first[150 * 400 + 200]);

    Lighting().refresh();
    DrawLighting(Lighting());
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 208, 150), 0x80u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), m_screen_image->GetBits())) << "refreshed";

    // A new darkening picture: the torch is cut into it where the mouse still is.
    Lighting().set_darkening("data/gui/images/dark");
    Lighting().refresh();
    DrawLighting(Lighting());
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 200, 150), 0u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), m_screen_image->GetBits())) << "a new darkening";

    MoveMouse(100, 100);
    DrawLighting(Lighting());
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 200, 150), 0x80u);
    EXPECT_EQ(alpha_at(*Lighting().darkening_with_torch(), 100, 100), 0u);
    EXPECT_EQ(m_screen_image->GetBits()[100 * 400 + 100], first[150 * 400 + 200]);
    EXPECT_EQ(m_screen_image->GetBits()[150 * 400 + 200], first[30 * 400 + 30]);
}

// The torch moved over a darkening of mixed alpha (clear, opaque and partial pixels side by side),
// to places that overlap the last, lie apart from it, run off an edge or a corner, or leave the
// screen altogether and come back: darkening_with_torch is the darkening with the light placed at
// the mouse alone, and what is drawn is that picture's blit.
TEST_F(LightingTest, TheMovingTorchDrawsItsPictureWhereverItGoes)
{
    Lighting().set_darkening("data/gui/images/dark");
    Lighting().refresh();
    Zest::MemoryImage& darkening = *Lighting().darkening();
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            const std::uint32_t alphas[] = {0x00u, 0xFFu, 0x80u, 0x30u};
            darkening.GetBits()[y * 400 + x] = alphas[(x / 2 + y) % 4] << 24 | 0x102030u;
        }
    }
    darkening.BitsChanged();
    const gui::Lighting::Point places[] = {{200, 150}, {201, 150}, {204, 153}, {198, 147}, {3, 100},
                                           {396, 296}, {100, 60},  {101, 61},  {-5, -4},   {-30, 150},
                                           {200, 150}, {405, 150}, {430, 40},  {395, 305}, {395, 310},
                                           {0, 299}};
    for (const gui::Lighting::Point& place : places) {
        SCOPED_TRACE(testing::Message() << "torch at " << place.x << ", " << place.y);
        MoveMouse(place.x, place.y);
        ASSERT_EQ(DrawLighting(Lighting()), Lighting().darkening_with_torch().get());

        Zest::MemoryImage expected(darkening);
        gui::place_light(expected, Lighting().light_images().image(gui::data_path(gui::Lighting::kLightSourceImage), true).GetImage(),
                         place.x - 10, place.y - 10, false, kThreshold);
        Zest::MemoryImage& with_torch = *Lighting().darkening_with_torch();
        EXPECT_TRUE(std::equal(expected.GetBits(), expected.GetBits() + 400 * 300, with_torch.GetBits()));

        Zest::MemoryImage blitted;
        blitted.Create(400, 300);
        Zest::MemoryImage picture(with_torch);
        Zest::Graphics g(&blitted);
        g.DrawImage(&picture, 0, 0);
        EXPECT_TRUE(std::equal(blitted.GetBits(), blitted.GetBits() + 400 * 300, m_screen_image->GetBits()));
    }
}

// A torch as large as the screen is high over a darkening clear on its left half: the lit patch has
// runs of clear pixels long enough for the blit to skip them whole, and they change as the torch
// moves while the patch keeps its size.
class WideTorchTest : public LightingTest {
protected:
    void BeforeSkins() override
    {
        LightingTest::BeforeSkins();
        effects_world::write_png("data/gui/images/LightSource.png", 300, 300, [](int x, int y) {
            return (x - 150) * (x - 150) + (y - 150) * (y - 150) <= 140 * 140 ? 0xFFFFFFFFu : 0xFF000000u;
        });
    }
};

TEST_F(WideTorchTest, TheMovingTorchDrawsWhatTheDarkeningNowHoldsUnderIt)
{
    Lighting().set_darkening("data/gui/images/dark");
    Lighting().refresh();
    Zest::MemoryImage& darkening = *Lighting().darkening();
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x)
            darkening.GetBits()[y * 400 + x] = x < 200 ? 0x00102030u : (0x60u + (x + y) % 3 * 0x40u) << 24 | 0x102030u;
    }
    darkening.BitsChanged();
    for (const int x : {150, 250, 170, 230, 150}) {
        SCOPED_TRACE(testing::Message() << "torch at x " << x);
        MoveMouse(x, 150);
        ASSERT_EQ(DrawLighting(Lighting()), Lighting().darkening_with_torch().get());
        Zest::MemoryImage blitted;
        blitted.Create(400, 300);
        Zest::MemoryImage picture(*Lighting().darkening_with_torch());
        Zest::Graphics g(&blitted);
        g.DrawImage(&picture, 0, 0);
        EXPECT_TRUE(std::equal(blitted.GetBits(), blitted.GetBits() + 400 * 300, m_screen_image->GetBits()));
        // Right of the darkening's clear half, beside the disc.
        EXPECT_NE(m_screen_image->GetBits()[2 * 400 + 210], 0u);
    }
}

TEST_F(LightingTest, TheAccelerationSettingSwapsTheSourcePictureAtTheNextDraw)
{
    Lighting().set_darkening("data/gui/images/dark");
    Lighting().refresh();
    EXPECT_TRUE(Lighting().software());
    EXPECT_EQ(Lighting().darkening()->GetBits()[0], kSoftware);

    velko::user_config().set<bool>("screen/@acceleration_3d", true);
    // Nothing changes before the draw.
    EXPECT_EQ(Lighting().darkening()->GetBits()[0], kSoftware);
    DrawLighting(Lighting());
    EXPECT_FALSE(Lighting().software());
    EXPECT_EQ(Lighting().darkening()->GetBits()[0], kDark);

    velko::user_config().set<bool>("screen/@acceleration_3d", false);
    DrawLighting(Lighting());
    EXPECT_TRUE(Lighting().software());
    EXPECT_EQ(Lighting().darkening()->GetBits()[0], kSoftware);
}

TEST_F(LightingTest, ALitLightSourceShinesAtItsLightCentreAndAMissingLightImageIsLogged)
{
    logic::PresentationData& lamp = File("lamp", "lamp.png", 16, 16);
    lamp.light_source = std::make_shared<logic::PresentationData::LightSource>();
    lamp.light_source->fire_point = {8.0f, 4.0f};
    lamp.light_source->lighting_image = "glow";
    logic::PresentationData& dim = File("dim", "dim.png", 16, 16);
    dim.light_source = std::make_shared<logic::PresentationData::LightSource>();
    dim.light_source->lighting_image = "missing_glow";
    const auto lit = Add("lamp", "lamp.png", 100.0f, 100.0f, 16.0f, 16.0f);
    const auto dark = Add("dim", "dim.png", 200.0f, 100.0f, 16.0f, 16.0f);
    DrawFrame();  // the objects get their shapes

    Lighting().set_darkening("data/gui/images/dark");
    lit->set_light_on(true);
    dark->set_light_on(true);
    const std::size_t mark = log_mark();
    Lighting().on_init_game_objs();
    ASSERT_EQ(Lighting().light_sources().size(), 2u);

    // The glow's 10 x 10 lie about the fire point (108, 104).
    EXPECT_EQ(Lighting().light_sources()[0].x, 103);
    EXPECT_EQ(Lighting().light_sources()[0].y, 99);
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 103, 99), 0u);
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 112, 108), 0u);
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 113, 108), 0x80u);
    EXPECT_NE(log_text().find("Could not load light_source for presentation name: dim.png image_fname = "
                              "data/gui//missing_glow",
                              mark),
              std::string::npos);
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 208, 108), 0x80u);

    // Switched off (and announced): its light goes.
    lit->set_light_on(false);
    Lighting().add_light_source(lit);
    EXPECT_EQ(Lighting().light_sources().size(), 2u);
    EXPECT_EQ(alpha_at(*Lighting().darkening(), 103, 99), 0x80u);
}

TEST_F(LightingTest, SourcePicturesOfTwoSizesDarkenNothingOnTheSoftwarePath)
{
    // A software picture of another size, read by a lighting built now.
    effects_world::write_png("data/gui/images/darkening_software.png", 100, 80, effects_world::plain(kSoftware));
    gui::Lighting lighting(Desktop());
    const std::size_t mark = log_mark();
    lighting.set_darkening("data/gui/images/dark");
    const std::string logged = expectations(mark);
    EXPECT_NE(logged.find("m_lighting_original[software]->GetWidth() == m_lighting_original[hardware]->GetWidth()"),
              std::string::npos);
    EXPECT_NE(logged.find("m_lighting_original[software]->GetHeight() == m_lighting_original[hardware]->GetHeight()"),
              std::string::npos);

    lighting.add_light_point({60, 60});
    Game().keys_holder().add_key("torch");
    MoveMouse(390, 290);
    EXPECT_EQ(DrawLighting(lighting), nullptr);
    EXPECT_EQ(m_screen_image->GetBits()[0], 0u);
    for (const auto* image : {lighting.darkening().get(), lighting.darkening_with_torch().get()}) {
        EXPECT_EQ(const_cast<Zest::MemoryImage*>(image)->GetBits()[400 * 300], Zest::kMemoryImageGuardWord);
        EXPECT_EQ(const_cast<Zest::MemoryImage*>(image)->GetBits()[0], kDark);
    }

    // The hardware path has its picture.
    velko::user_config().set<bool>("screen/@acceleration_3d", true);
    EXPECT_EQ(DrawLighting(lighting), lighting.darkening_with_torch().get());
}

} } // namespace
