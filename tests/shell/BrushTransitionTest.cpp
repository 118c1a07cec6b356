// The brush and fader transitions on a headless game: which brush skin the factory picks, the
// fader's progress and alpha, the brush's playback over its time, its frame at half time (a golden
// picture), and the brush switched off or without its stroke.
#include "shell/PushScreenEffects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GoldenPng.h"
#include "HeadlessGame.h"
#include "RecordingImage.h"
#include "base/ConfigStore.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Statics.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/BrushEffect.h"
#include "shell/BasicScreen.h"
#include "shell/GameScreenSystem.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
using velko::math::Vector2;

// "menu/panel": a 200 x 120 dialog with a patterned background; "menu/ask" takes the plain style.
const char* const skin_xml = R"(<menu>
  <panel dimensions="200;120"><background-image path="images/panel.png"/></panel>
  <ask type="plain" dimensions="200;120"><background-image path="images/panel.png"/></ask>
  <styled type="styled"/>
  <own/>
  <own_path dimensions="200;120"><background-image path="images/panel.png"/>
    <picture position="20;20" dimensions="160;80" path="images/content.png"/></own_path>
</menu>
)";

const char* const texts_xml = "<menu/>";
const char* const manifest_xml = R"(<ResourceManifest><Resources id="Init"/></ResourceManifest>)";

// The panel's stroke takes 0.5 s; its box leaves a margin of 20 pixels.
const char* const common_skin_xml = R"(<menu>
  <dialogs>
    <plain push_screen_effect_type="BrushPushScreenEffect"/>
    <styled push_screen_effect_type="BrushPushScreenEffect" BrushPushScreenEffect_skin_path="menu/style_brush"/>
  </dialogs>
  <own push_screen_effect_type="BrushPushScreenEffect"/>
  <own_path push_screen_effect_type="BrushPushScreenEffect" BrushPushScreenEffect_skin_path="menu/panel_brush"/>
  <BrushPushScreenEffect brush_data_fname="data/strokes/whole.dat" time="0.5" brush_shift="-8;-8"/>
  <panel_brush brush_data_fname="data/strokes/box.dat" time="0.5">
    <box_for_brush position="20;20" dimensions="160;80"/>
  </panel_brush>
  <missing_brush brush_data_fname="data/strokes/missing.dat" time="0.5"/>
</menu>
)";

// Counts the sounds it is asked to find by the end of their name.
class CountingSoundManager : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    int count(const std::string& ending) const
    {
        int n = 0;
        for (const std::string& name : names)
            n += name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
        return n;
    }
    std::vector<std::string> names;
};

// As the sound player asks for it.
constexpr const char* start_sound = "data\\sound\\game\\BrushPushScreenEffect\\start";

class BrushTransitionTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml}, [this] {
            WritePanel();
            WriteBrush();
        });
        delete m_app->mSoundManager;
        m_sounds = new CountingSoundManager(&m_window, false);
        m_app->mSoundManager = m_sounds;
        Step();
        Step();
        WriteStroke("data/strokes/box.dat", 160, 80);
        WriteStroke("data/strokes/whole.dat", 200, 120);
    }

    void TearDown() override
    {
        m_screens.clear();
        // The sounds played hold the application's sound manager.
        fenwix::release_sound_handles();
        StopGame();
        velko::app_config().reset_for_tests();
        CampaignTestBase::TearDown();
    }

    static void WritePng(const std::filesystem::path& path, int width, int height,
                         const std::function<std::uint32_t(int, int)>& colour)
    {
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.GetBits()[y * width + x] = colour(x, y);
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // A warm panel with a dark frame; on it a picture of green and cream squares.
    void WritePanel()
    {
        WritePng(work_path("data/images/panel.png"), 200, 120, [](int x, int y) -> std::uint32_t {
            if (x < 4 || y < 4 || x >= 196 || y >= 116)
                return 0xFF3A2410u;
            const auto r = static_cast<std::uint32_t>(200 - y / 3);
            const auto g = static_cast<std::uint32_t>(140 + x / 10);
            return 0xFF000000u | (r << 16) | (g << 8) | 70u;
        });
        WritePng(work_path("data/images/content.png"), 160, 80, [](int x, int y) -> std::uint32_t {
            const bool light = ((x / 16) + (y / 16)) % 2 == 0;
            return light ? 0xFFF4ECD0u : 0xFF2E7D4Fu;
        });
    }

    // The brush picture: a soft white dot of 16 x 16.
    void WriteBrush()
    {
        WritePng(work_path("data/Gui/Effects/BrushPushScreenEffect/brush.png"), 16, 16, [](int x, int y) {
            const int dx = x - 8, dy = y - 8;
            const int d2 = dx * dx + dy * dy;
            const auto a = static_cast<std::uint32_t>(d2 >= 64 ? 0 : 255 - d2 * 4);
            return (a << 24) | 0x00FFFFFFu;
        });
    }

    // A zigzag over a picture of the size in 1 s: three passes left and right, top to bottom.
    void WriteStroke(const std::string& relative, int width, int height)
    {
        auto picture = std::make_shared<Zest::MemoryImage>();
        picture->Create(width, height);
        picture->Clear();
        gui::BrushEffect effect;
        effect.set_image(picture);
        gui::BrushParams params;
        params.size = static_cast<float>(height) * 0.4f;
        params.alpha_max = 255.0f;
        params.smooth_len = params.size * 0.25f;
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        effect.start_record({0, h * 0.15f}, params);
        for (int i = 1; i <= 100; ++i) {
            const float t = static_cast<float>(i) / 100.0f;
            const float pass = t * 3.0f;
            const int k = static_cast<int>(pass);
            float along = pass - static_cast<float>(k);
            if (k % 2 == 1)
                along = 1.0f - along;
            if (k == 3)
                along = 1.0f;
            effect.add_record_point(0.01f, {along * w, h * (0.15f + 0.35f * std::min(pass, 2.0f))});
        }
        std::filesystem::create_directories(std::filesystem::path(work_path(relative)).parent_path());
        ASSERT_TRUE(effect.save(work_path(relative)));
    }

    gui::BasicScreen& Make(const std::string& key)
    {
        m_screens.push_back(std::make_unique<gui::BasicModalScreen>(m_system.get(), key));
        return *m_screens.back();
    }

    std::unique_ptr<gui::BrushPushScreenEffect> Brush(gui::BasicScreen& screen)
    {
        std::unique_ptr<fenwix::PushScreenEffect> effect = gui::create_push_screen_effect(&screen, screen.name());
        auto* brush = dynamic_cast<gui::BrushPushScreenEffect*>(effect.get());
        if (brush == nullptr)
            return nullptr;
        effect.release();
        return std::unique_ptr<gui::BrushPushScreenEffect>(brush);
    }

    std::vector<std::unique_ptr<gui::BasicScreen>> m_screens;
    CountingSoundManager* m_sounds = nullptr;  // the application's
};

TEST_F(BrushTransitionTest, TheFactoryTakesTheBrushSkinFromTheNodeOrItsStyleElseTheDefault)
{
    const struct {
        const char* key;
        const char* brush_path;
    } cases[] = {
        {"menu/own", "menu/BrushPushScreenEffect"},  // the node's type, no skin path of its own
        {"menu/own_path", "menu/panel_brush"},       // the node's type and skin path
        {"menu/ask", "menu/BrushPushScreenEffect"},  // the plain style's type, no skin path
        {"menu/styled", "menu/style_brush"},         // the style's type and skin path
    };
    for (const auto& c : cases) {
        gui::BasicScreen& screen = Make(c.key);
        const std::unique_ptr<gui::BrushPushScreenEffect> brush = Brush(screen);
        ASSERT_NE(brush, nullptr) << c.key;
        EXPECT_EQ(brush->skin_path(), c.brush_path) << c.key;
        EXPECT_FLOAT_EQ(brush->time_step(), 0.01f);
    }
    EXPECT_EQ(expectations(), "");
}

TEST_F(BrushTransitionTest, TheFaderReachesHalfItsAlphaHalfwayAndEndsAtTheFull)
{
    gui::BasicScreen& screen = Make("menu/panel");
    screen.set_shade(0.5f);
    velko::dusk_grove::FaderPushScreenEffect fader(&screen, m_app.get(), 0.5f);
    EXPECT_FLOAT_EQ(fader.time_step(), 0.01f);
    fader.start();
    ASSERT_NE(fader.screen_image(), nullptr);
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(fader.update());
    EXPECT_NEAR(fader.progress(), 0.5f, 1e-5f);

    Zest::test::RecordingImage target(screen_width, screen_height);
    {
        Zest::Graphics g(&target);
        fader.on_draw(&g);
    }
    ASSERT_EQ(target.Calls().size(), 2u);
    // The screens below darken to a quarter (shade 0.5 x progress 0.5), the picture shows at 128.
    EXPECT_EQ(target.Calls()[0].op, Zest::test::ImageOp::FillRect);
    EXPECT_EQ(target.Calls()[0].color.GetAlpha(), 64);
    EXPECT_EQ(target.Calls()[1].source, fader.screen_image());
    EXPECT_EQ(target.Calls()[1].color.GetAlpha(), 128);
    EXPECT_EQ(target.Calls()[1].x1, screen_width / 2 - 100);
    EXPECT_EQ(target.Calls()[1].y1, screen_height / 2 - 60);

    int more = 0;
    while (fader.update() && more < 100)
        ++more;
    EXPECT_EQ(fader.progress(), 1.0f);
    EXPECT_GE(more, 24);
    EXPECT_LE(more, 25);
    // Finished, its snapshot goes.
    fader.finish();
    EXPECT_EQ(fader.screen_image(), nullptr);
}

TEST_F(BrushTransitionTest, TheBrushPaintsTheBoxInOverItsTimeAndEnds)
{
    gui::BasicScreen& screen = Make("menu/own_path");
    std::unique_ptr<gui::BrushPushScreenEffect> brush = Brush(screen);
    ASSERT_NE(brush, nullptr);
    brush->start();
    EXPECT_EQ(brush->box(), (fenwix::IntRect{20, 20, 180, 100}));
    ASSERT_NE(brush->brush_effect().image(), nullptr);
    EXPECT_EQ(brush->brush_effect().image()->GetWidth(), 160);
    EXPECT_EQ(brush->brush_effect().play_duration(), 0.5f);
    EXPECT_EQ(m_sounds->count(start_sound), 1);
    int updates = 1;
    while (brush->update() && updates < 200)
        ++updates;
    EXPECT_GE(updates, 50);
    EXPECT_LE(updates, 52);
    EXPECT_EQ(brush->progress(), 1.0f);
    EXPECT_EQ(expectations(), "");
    // Finished, the painted copy and the snapshot go; a new start paints them anew.
    const std::size_t pictures = m_app->mMemoryImageSet.size();
    brush->finish();
    EXPECT_EQ(brush->brush_effect().image(), nullptr);
    EXPECT_EQ(brush->brush_effect().original(), nullptr);
    EXPECT_LT(m_app->mMemoryImageSet.size(), pictures);
    brush->start();
    ASSERT_NE(brush->brush_effect().image(), nullptr);
    EXPECT_EQ(brush->brush_effect().image()->GetWidth(), 160);
}

// The panel's picture half painted in along the zigzag (its first pass and a half) over the panel's
// background, the brush picture at the stroke's head, the screen below darkened to a quarter.
TEST_F(BrushTransitionTest, HalfwayThePanelIsHalfPaintedInOverItsBackground)
{
    gui::BasicScreen& screen = Make("menu/own_path");
    fenwix::StaticImage picture(screen.control(), "menu/own_path/picture");
    screen.set_shade(0.5f);
    std::unique_ptr<gui::BrushPushScreenEffect> brush = Brush(screen);
    ASSERT_NE(brush, nullptr);
    brush->start();
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(brush->update());
    EXPECT_NEAR(brush->progress(), 0.5f, 1e-4f);

    Zest::MemoryImage target;
    target.Create(screen_width, screen_height);
    std::uint32_t* bits = target.GetBits();
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            bits[y * screen_width + x] = 0xFF000000u | (static_cast<std::uint32_t>(150 + x / 8) << 16) |
                                         (static_cast<std::uint32_t>(170 + y / 6) << 8) | 200u;
    target.BitsChanged();
    {
        Zest::Graphics g(&target);
        brush->on_draw(&g);
    }
    bits = target.GetBits();
    const std::vector<std::uint32_t> pixels(bits, bits + screen_width * screen_height);
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "brush_transition.txt",
                                             pixels, pixels, screen_width, screen_height, "brush_transition.png"));
}

TEST_F(BrushTransitionTest, SwitchedOffTheBrushEndsAtOnceAndDrawsNothing)
{
    velko::app_config().set("debug/@BrushPushScreenEffect_disable", true);
    velko::app_config().load_values();
    gui::BasicScreen& screen = Make("menu/own_path");
    std::unique_ptr<gui::BrushPushScreenEffect> brush = Brush(screen);
    ASSERT_NE(brush, nullptr);
    brush->start();
    EXPECT_FALSE(brush->update());
    Zest::test::RecordingImage target(screen_width, screen_height);
    {
        Zest::Graphics g(&target);
        brush->on_draw(&g);
    }
    EXPECT_TRUE(target.Calls().empty());
    EXPECT_EQ(m_sounds->count(start_sound), 0);
}

// Without the mend the stroke's file raised out of the push.
TEST_F(BrushTransitionTest, WithoutItsStrokeTheBrushEndsAtOnce)
{
    gui::BasicScreen& screen = Make("menu/panel");
    gui::BrushPushScreenEffect brush(&screen, "menu/missing_brush");
    brush.start();
    EXPECT_FALSE(brush.update());
    EXPECT_EQ(brush.progress(), 1.0f);
    EXPECT_NE(log_text().find("data/strokes/missing.dat"), std::string::npos);
}

}} // namespace
