// The dialogs' push transitions and the shell's small input controls on a headless game: the
// factory's choice of transition from the skins, the wave's progress and drawing, the any-key
// control of the pause dialog and the input control of the menus.
#include "shell/PushScreenEffects.h"
#include "shell/ScreenControls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/widgets/WidgetManager.h"
#include "shell/BasicScreen.h"
#include "shell/GameScreenSystem.h"
#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;

// Screen nodes for the transition cases. `ask` takes the plain dialog style, a 100×60 size and the
// box picture as background. `odd` and `bare` name styles. `own`, `brushed` and `nothing` have no
// type here, so the common skin decides their effect. `pause` and `over` are plain screens for the
// input tests.
const char* const skin_xml = R"(<menu>
  <ask type="plain" dimensions="100;60"><background-image path="images/box.png"/></ask>
  <odd type="odd"/>
  <bare type="bare"/>
  <own/>
  <brushed/>
  <nothing/>
  <pause dimensions="400;300"/>
  <over dimensions="50;50"/>
</menu>
)";

// No texts and no resources: none of these screens draws any text.
const char* const texts_xml = "<menu/>";

const char* const manifest_xml = R"(<ResourceManifest><Resources id="Init"/></ResourceManifest>)";

// A fade time of 0.5 seconds: with the 10 ms step, progress grows by 0.02 per update.
const char* const common_skin_xml = R"(<menu>
  <dialogs>
    <plain push_screen_effect_type="WavePushScreenEffect"/>
    <odd push_screen_effect_type="SparklePushScreenEffect"/>
  </dialogs>
  <wave_push_screen_effect fade_time="0.5" segment_height="7.9" wave_speed="2" wave_amplitude_max="20"
                           wave_stretching="0.05"/>
  <own push_screen_effect_type="WavePushScreenEffect"/>
  <brushed push_screen_effect_type="BrushPushScreenEffect"/>
</menu>
)";

// An opaque colour for every pixel of the box picture, so the dialog's pixels can be told apart
// from the darkened white around them. Its channels are 0x20, 0x40 and 0xC0.
constexpr std::uint32_t box_colour = 0xff2040c0u;

class ScreenControlsTest : public test_support::HeadlessGameTest {
protected:
    // Starts on the default common skin; the derived fixtures call Start with their own.
    void SetUp() override { Start(common_skin_xml); }

    void Start(const char* common_skin)
    {
        CampaignTestBase::SetUp();
        // The callback writes the box picture that the ask node's background path points to, so
        // the dialog has a picture to load.
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin}, [this] {
            WritePicture("data/images/box.png", 100, 60);
        });
        Step();
        Step();
        // The software path unless a test asks for 3D; the user's setting is put back afterwards.
        m_had_acceleration = velko::user_config().exists(acceleration_key);
        m_acceleration = velko::user_config().get<bool>(acceleration_key, false);
        velko::user_config().set<bool>(acceleration_key, false);
    }

    void TearDown() override
    {
        // Writes true only when the key existed and was true; any other case leaves false stored.
        velko::user_config().set<bool>(acceleration_key, m_had_acceleration && m_acceleration);
        // The screens are destroyed before the game stops, while the system they were built on
        // still exists.
        m_screens.clear();
        StopGame();
        CampaignTestBase::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height)
    {
        // The file goes under the test's work folder; its parent folders are created first,
        // because the PNG writer does not create them.
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        // Fills all width × height pixels. An ASSERT failure here returns from this helper only,
        // and the test goes on.
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = box_colour;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    gui::BasicScreen& Make(const std::string& key)
    {
        // The screen is built from the skin key but not pushed. The fixture owns it, so it
        // outlives the system's references to it until TearDown.
        m_screens.push_back(std::make_unique<gui::BasicModalScreen>(m_system.get(), key));
        return *m_screens.back();
    }

    gui::BasicScreen& Show(const std::string& key)
    {
        gui::BasicScreen& screen = Make(key);
        // Pushed as a modal and stepped once, so the screen is on top and receives events.
        m_system->push_modal_screen(&screen);
        Step();
        return screen;
    }

    fenwix::Input* input() { return &m_system->input(); }

    // Everything on the widget manager, drawn into a screen-sized image.
    void DrawScreen()
    {
        Zest::MemoryImage image;
        // The image is cleared and has the full screen size.
        image.Create(screen_width, screen_height);
        image.Clear();
        Zest::WidgetManager* manager = m_app->mWidgetManager;
        // The widget manager draws into the local image for this call only and is pointed back to
        // nothing before the image goes out of scope.
        manager->mImage = &image;
        // Marking everything dirty makes every widget draw, not only the ones that changed.
        manager->MarkAllDirty();
        manager->DrawDirtyWidgets();
        manager->mImage = nullptr;
    }

    static constexpr const char* acceleration_key = "screen/@acceleration_3d";
    bool m_had_acceleration = false;
    bool m_acceleration = false;
    std::vector<std::unique_ptr<gui::BasicScreen>> m_screens;
};

// ---------------------------------------------------------------------------------------------
// Transitions

TEST_F(ScreenControlsTest, TheFactoryTakesTheTypeFromTheNodeOrFromTheDialogStyle)
{
    // Each case gives the skin key, which effect class is expected, and whether one logged
    // expectation is expected.
    const struct {
        const char* key;
        bool wave;
        bool brush;
        bool expectation;
    } cases[] = {
        {"menu/own", true, false, false},       // the node's own type
        {"menu/ask", true, false, false},       // none of its own: its style "menu/dialogs/plain"
        {"menu/nothing", false, false, false},  // no type anywhere: no transition, silently
        {"menu/bare", false, false, false},     // a style without a transition
        {"menu/brushed", false, true, false},   // the brush
        {"menu/odd", false, false, true},       // the style names an unknown type
    };
    for (const auto& c : cases) {
        // The mark limits the log check to what building this one effect writes.
        const std::size_t mark = log_mark();
        gui::BasicScreen& screen = Make(c.key);
        const std::unique_ptr<fenwix::PushScreenEffect> effect = gui::create_push_screen_effect(&screen, c.key);
        EXPECT_EQ(dynamic_cast<gui::WavePushScreenEffect*>(effect.get()) != nullptr, c.wave) << c.key;
        EXPECT_EQ(dynamic_cast<gui::BrushPushScreenEffect*>(effect.get()) != nullptr, c.brush) << c.key;
        // When neither known class is expected, there must be no effect at all, not some other
        // kind.
        if (!c.wave && !c.brush) {
            EXPECT_EQ(effect, nullptr) << c.key;
        }
        const std::string lines = expectations(mark);
        // Only the unknown type logs a line, and exactly one; every other case, including "no type
        // anywhere", logs nothing.
        EXPECT_EQ(lines, c.expectation ? "EXPECT: effect_type.empty()\n" : "") << c.key;
    }
}

TEST_F(ScreenControlsTest, WithoutAccelerationTheWaveEndsAtItsFirstUpdateAndDrawsTheScreenInPlace)
{
    // Runs on the software path that Start set up. A shade of 0.5 darkens the background to alpha
    // 128 once the effect is finished.
    gui::BasicScreen& screen = Make("menu/ask");
    screen.set_shade(0.5f);
    gui::WavePushScreenEffect wave(&screen);
    wave.start();
    // Start takes a snapshot of the dialog at its skin size, 100 pixels wide.
    ASSERT_NE(wave.screen_image(), nullptr);
    EXPECT_EQ(wave.screen_image()->GetWidth(), 100);
    // Without acceleration the first update finishes the transition: progress jumps to 1 and the
    // wave has no amplitude.
    EXPECT_FALSE(wave.update());
    EXPECT_EQ(wave.progress(), 1.0f);
    EXPECT_EQ(wave.amplitude(), 0.0f);

    // Over a white screen: black of alpha 128 everywhere, the dialog opaque at the centre.
    Zest::MemoryImage target;
    target.Create(screen_width, screen_height);
    std::uint32_t* bits = target.GetBits();
    // A white target, so the darkening shows as each channel falling from 255 to 127.
    std::fill(bits, bits + screen_width * screen_height, 0xffffffffu);
    {
        Zest::Graphics g(&target);
        wave.on_draw(&g);
    }
    const auto pixel = [&](int x, int y) { return bits[y * screen_width + x]; };
    // The float blit may round the colour a little.
    const auto is_box = [&](int x, int y) {
        const std::uint32_t p = pixel(x, y);
        for (int shift : {0, 8, 16}) {
            const int got = int((p >> shift) & 0xffu);
            const int want = int((box_colour >> shift) & 0xffu);
            if (got < want - 3 || got > want + 3)
                return false;
        }
        return true;
    };
    const std::uint32_t darkened = pixel(0, 0);
    EXPECT_EQ(darkened & 0xffu, 255u - 128u);  // white under black of alpha 128
    // The dialog is 100×60 and centred, so its top-left corner is half its size up and left of the
    // screen centre.
    const int x0 = screen_width / 2 - 50;
    const int y0 = screen_height / 2 - 30;
    // Points just outside the left, right, bottom and top edges must show only the darkening, the
    // same value as the far corner.
    EXPECT_EQ(pixel(x0 - 2, y0 + 10), darkened);
    EXPECT_EQ(pixel(x0 + 101, y0 + 10), darkened);
    EXPECT_EQ(pixel(x0 + 50, y0 + 61), darkened);
    EXPECT_EQ(pixel(x0 + 50, y0 - 2), darkened);
    // Every band in place, its seams covered.
    for (int y = y0 + 1; y < y0 + 59; ++y) {
        // Columns 1 and 98, inside both side edges, checked on every inner row: no band is
        // shifted, and no gap is left between bands.
        EXPECT_TRUE(is_box(x0 + 1, y)) << y - y0;
        EXPECT_TRUE(is_box(x0 + 98, y)) << y - y0;
    }
}

TEST_F(ScreenControlsTest, WithAccelerationTheWaveFadesInOverTheFadeTime)
{
    // Enabled after Start's reset, so this wave takes the accelerated path and fades over
    // fade_time.
    velko::user_config().set<bool>(acceleration_key, true);
    gui::BasicScreen& screen = Make("menu/ask");
    gui::WavePushScreenEffect wave(&screen);
    // A 10 ms step: with a fade time of 0.5 s, progress grows by 0.02 per update.
    EXPECT_FLOAT_EQ(wave.time_step(), 0.01f);
    wave.start();
    EXPECT_EQ(wave.progress(), 0.0f);
    EXPECT_EQ(wave.amplitude(), 20.0f);

    // The amplitude follows the progress before the step.
    EXPECT_TRUE(wave.update());
    // The first update's amplitude comes from progress 0, so it stays 20; the second uses 0.02 and
    // gives 20 × 0.98 = 19.6.
    EXPECT_FLOAT_EQ(wave.amplitude(), 20.0f);
    EXPECT_TRUE(wave.update());
    EXPECT_FLOAT_EQ(wave.amplitude(), 20.0f * 0.98f);
    // The phase grows by wave_speed × step per update: 2 × 0.01, twice, is 0.04.
    EXPECT_FLOAT_EQ(wave.phase(), 2 * 2.0f * 0.01f);
    for (int i = 2; i < 25; ++i)
        EXPECT_TRUE(wave.update());
    // 25 updates in total, 2 before the loop and 23 in it, reach progress 25 × 0.02 = 0.5.
    EXPECT_NEAR(wave.progress(), 0.5f, 1e-5f);

    int more = 0;
    // The cap of 100 stops the loop if the wave never ends.
    while (wave.update() && more < 100)
        ++more;
    EXPECT_EQ(wave.progress(), 1.0f);
    EXPECT_GE(more, 24);
    // About 25 more steps reach 1. Accumulated float rounding may end it one update early, so 24
    // is accepted too.
    EXPECT_LE(more, 25);

    // A new push starts over with a new picture.
    wave.start();
    EXPECT_EQ(wave.progress(), 0.0f);
    EXPECT_EQ(wave.phase(), 0.0f);
}

TEST_F(ScreenControlsTest, TheDarkeningFollowsShadeAndProgress)
{
    // The alpha is shade × progress × 255 plus 0.5, truncated: 127.5 gives 128, 0 gives 0 and 255
    // gives 255.
    EXPECT_EQ(gui::darkening_alpha(0.5f, 1.0f), 128);
    EXPECT_EQ(gui::darkening_alpha(0.5f, 0.0f), 0);
    EXPECT_EQ(gui::darkening_alpha(1.0f, 1.0f), 255);
    EXPECT_EQ(gui::darkening_alpha(0.5f, 0.5f), 64);  // 63.75 + 0.5, truncated
}

TEST_F(ScreenControlsTest, APushedDialogShowsAtOnceOnTheSoftwarePath)
{
    // A modal screen that builds its own push effect from the skin and hands it to the system
    // through get_push_effect.
    struct WaveScreen : gui::BasicModalScreen {
        WaveScreen(gui::ScreenSystem* system) : BasicModalScreen(system, "menu/ask")
        {
            effect = gui::create_push_screen_effect(this, "menu/ask");
        }
        fenwix::PushScreenEffect* get_push_effect() override { return effect.get(); }
        std::unique_ptr<fenwix::PushScreenEffect> effect;
    };
    m_screens.push_back(std::make_unique<WaveScreen>(m_system.get()));
    auto& screen = static_cast<WaveScreen&>(*m_screens.back());
    ASSERT_NE(screen.effect, nullptr);
    m_system->push_modal_screen(&screen);
    Step();
    EXPECT_EQ(screen.push_effect(), screen.effect.get());
    // While the transition runs, the dialog's own control stays hidden; the effect draws it
    // instead.
    EXPECT_FALSE(screen.control()->is_visible());
    // The effect advances after a drawn frame: one frame and the dialog is there.
    DrawScreen();
    Step();
    // On the software path the transition ended at its first update, so the screen no longer
    // reports an effect and shows its control.
    EXPECT_EQ(screen.push_effect(), nullptr);
    EXPECT_TRUE(screen.control()->is_visible());
    // The screen's snapshot went with the effect: a dialog kept for later holds no picture of itself.
    auto* wave = dynamic_cast<gui::WavePushScreenEffect*>(screen.effect.get());
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->screen_image(), nullptr);
    // Pushed again, it takes a fresh snapshot.
    m_system->pop_screen();
    Step();
    m_system->push_modal_screen(&screen);
    Step();
    EXPECT_NE(wave->screen_image(), nullptr);
}

// A band height past the int range is one band over the whole picture.
class HugeWaveBandTest : public ScreenControlsTest {
protected:
    // segment_height 1e10 is far past the int range; the rest of the wave settings are normal.
    void SetUp() override
    {
        Start(R"(<menu>
  <dialogs><plain push_screen_effect_type="WavePushScreenEffect"/></dialogs>
  <wave_push_screen_effect fade_time="0.5" segment_height="1e10" wave_speed="2" wave_amplitude_max="20"
                           wave_stretching="0.05"/>
</menu>)");
    }
};

TEST_F(HugeWaveBandTest, AHugeBandHeightWavesThePictureAsOneBand)
{
    // Acceleration on, so the wave really displaces the picture. Shade 0 adds no darkening over
    // the black target, which keeps the edge search simple.
    velko::user_config().set<bool>(acceleration_key, true);
    gui::BasicScreen& screen = Make("menu/ask");
    screen.set_shade(0.0f);
    gui::WavePushScreenEffect wave(&screen);
    wave.start();
    // 25 updates bring progress to 0.5, leaving an amplitude of about 10, larger than the 5
    // required below, so a shift would be visible.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(wave.update());
    ASSERT_GT(wave.amplitude(), 5.0f);

    Zest::MemoryImage target;
    target.Create(screen_width, screen_height);
    target.Clear();
    {
        Zest::Graphics g(&target);
        wave.on_draw(&g);
    }
    const std::uint32_t* bits = target.GetBits();
    // The first column of the row that the picture covers.
    const auto left_edge = [&](int y) {
        // Only the colour bits are compared; a pixel with any colour marks the picture's first
        // column on that row.
        for (int x = 0; x < screen_width; ++x) {
            if ((bits[y * screen_width + x] & 0xffffffu) != 0)
                return x;
        }
        return -1;
    };
    // The dialog's top row, as in the unshifted layout of the software test.
    const int y0 = screen_height / 2 - 30;
    const int top = left_edge(y0);
    EXPECT_NE(top, -1);
    // One band: every row is shifted alike.
    for (int y : {y0 + 20, y0 + 40, y0 + 55})
        EXPECT_EQ(left_edge(y), top) << y - y0;
}

// A fade time that is not positive ends the transition at its first update instead of never (the
// skin refuses one that is not a number).
class BadFadeTimeTest : public ScreenControlsTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        // Only fade_time varies, taken from the parameter. The string is a member, so the pointer
        // given to Start stays valid after SetUp.
        m_skin = std::string(R"(<menu>
  <dialogs><plain push_screen_effect_type="WavePushScreenEffect"/></dialogs>
  <wave_push_screen_effect fade_time=")") + GetParam() +
                 R"(" segment_height="8" wave_speed="2" wave_amplitude_max="20" wave_stretching="0.05"/>
</menu>)";
        Start(m_skin.c_str());
    }

    std::string m_skin;
};

TEST_P(BadFadeTimeTest, EndsTheWaveAtItsFirstUpdate)
{
    // Acceleration is on so that the fade time, not the software path, is what ends the wave at
    // once.
    velko::user_config().set<bool>(acceleration_key, true);
    gui::WavePushScreenEffect wave(&Make("menu/ask"));
    wave.start();
    EXPECT_FALSE(wave.update());
    EXPECT_EQ(wave.progress(), 1.0f);
}

// Zero and a negative fade time.
INSTANTIATE_TEST_SUITE_P(Cases, BadFadeTimeTest, ::testing::Values("0", "-0.5"));

// Starts no game in SetUp; each test starts its own with the skins it needs, and TearDown stops
// it.
class MissingWaveSettingTest : public test_support::HeadlessGameTest {
protected:
    void TearDown() override
    {
        StopGame();
        CampaignTestBase::TearDown();
    }
};

TEST_F(MissingWaveSettingTest, AMissingWaveSettingRaisesWhenTheWaveIsBuilt)
{
    // The wave settings lack wave_stretching. `own` gets the wave type from this common skin.
    StartGame({skin_xml, texts_xml, manifest_xml, R"(<menu>
  <wave_push_screen_effect fade_time="0.5" segment_height="8" wave_speed="2" wave_amplitude_max="20"/>
  <own push_screen_effect_type="WavePushScreenEffect"/>
</menu>)"});
    gui::BasicModalScreen screen(m_system.get(), "menu/own");
    // The missing setting surfaces as an exception only when the effect is created, not when the
    // screen is built.
    EXPECT_ANY_THROW(gui::create_push_screen_effect(&screen, "menu/own"));
}

// ---------------------------------------------------------------------------------------------
// The any-key control

TEST_F(ScreenControlsTest, TheAnyKeyControlTakesAClickAndTheSpaceBarOnly)
{
    gui::BasicScreen& screen = Show("menu/pause");
    // The control is attached to the pause screen's root control, so events dispatched to the top
    // screen reach it.
    gui::DummyAnyKeyScreenControl any_key(screen.control());
    EXPECT_EQ(any_key.parent(), screen.control());
    int calls = 0;
    any_key.set_callback([&] { ++calls; });

    fenwix::SelectPressEvent click(input());
    fenwix::KeyPressEvent space(input(), 32, false);
    fenwix::KeyPressEvent enter(input(), 13, false);
    fenwix::KeyPressEvent letter(input(), 'A', false);
    fenwix::KeyReleaseEvent space_up(input(), 32);
    fenwix::SelectReleaseEvent release(input());
    fenwix::WheelEvent wheel(input(), 120);
    // accepted is what accept_event returns; handled is whether dispatching runs the callback and
    // marks the control as the handler.
    const struct {
        const char* name;
        velko::events::Event* event;
        bool accepted;
        bool handled;
    } cases[] = {
        {"click", &click, true, true},       {"space", &space, true, true},
        {"enter", &enter, true, false},      {"letter", &letter, true, false},
        {"space up", &space_up, true, false}, {"release", &release, false, false},
        {"wheel", &wheel, false, false},
    };
    for (const auto& c : cases) {
        // The count is reset per case, so each case is checked on its own.
        calls = 0;
        EXPECT_EQ(bool(any_key.accept_event(c.event)), c.accepted) << c.name;
        m_system->dispatch_event(c.event);
        EXPECT_EQ(calls, c.handled ? 1 : 0) << c.name;
        if (c.handled) {
            EXPECT_EQ(c.event->handled_by(), &any_key) << c.name;
        } else {
            EXPECT_NE(c.event->handled_by(), &any_key) << c.name;
        }
    }
}

TEST_F(ScreenControlsTest, TheAnyKeyControlIsDeafUnderAnotherScreenAndSafeWithoutCallback)
{
    gui::BasicScreen& screen = Show("menu/pause");
    gui::DummyAnyKeyScreenControl any_key(screen.control());
    int calls = 0;
    any_key.set_callback([&] { ++calls; });
    // A second modal screen on top: events go to it, and the pause screen's control below gets
    // neither key nor click.
    Show("menu/over");
    fenwix::KeyPressEvent space(input(), 32, false);
    fenwix::SelectPressEvent click(input());
    m_system->dispatch_event(&space);
    m_system->dispatch_event(&click);
    EXPECT_EQ(calls, 0);

    // Without a callback a fresh space press is still taken.
    gui::DummyAnyKeyScreenControl silent(screen.control());
    fenwix::KeyPressEvent fresh(input(), 32, false);
    // Called directly, not dispatched, so the covering screen does not matter here; a missing
    // callback still lets the press be taken.
    EXPECT_TRUE(silent.handle_event(&fresh));
}

TEST_F(ScreenControlsTest, TheAnyKeyCallbackMayDestroyTheControl)
{
    gui::BasicScreen& screen = Show("menu/pause");
    auto any_key = std::make_unique<gui::DummyAnyKeyScreenControl>(screen.control());
    // The callback destroys the very control that is running it; the dispatch must return without
    // touching it afterwards.
    any_key->set_callback([&] { any_key.reset(); });
    fenwix::KeyPressEvent space(input(), 32, false);
    m_system->dispatch_event(&space);
    EXPECT_EQ(any_key, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The input control

// Handles every key press, as a focused editor does, in front of the input control.
class KeyEater : public fenwix::Control {
public:
    fenwix::EventResult accept_event(velko::events::Event* event) override
    {
        // Accepts key presses only, so clicks go past it to its parent.
        return fenwix::EventResult(dynamic_cast<fenwix::KeyPressEvent*>(event) != nullptr);
    }
    fenwix::EventResult handle_event(velko::events::Event*) override { return fenwix::EventResult(true); }
};

TEST_F(ScreenControlsTest, TheInputControlPassesEventsOnAndHandlesNone)
{
    gui::BasicScreen& screen = Show("menu/pause");
    // Built without a parent; attach_to hooks it under the screen's root control.
    gui::InputControl control;
    EXPECT_EQ(control.parent(), nullptr);
    control.attach_to(screen.control());
    EXPECT_EQ(control.parent(), screen.control());
    std::vector<std::string> seen;
    control.set_on_key_press([&](int key) { seen.push_back("key " + std::to_string(key)); });
    control.set_on_select_press([&] { seen.push_back("press"); });
    control.set_on_select_release([&] { seen.push_back("release"); });

    fenwix::KeyPressEvent key(input(), 66, false);
    fenwix::KeyReleaseEvent key_up(input(), 66);
    fenwix::SelectPressEvent press(input());
    fenwix::SelectReleaseEvent release(input());
    fenwix::ContextPressEvent context(input());
    fenwix::ContextReleaseEvent context_up(input());
    fenwix::MiddlePressEvent middle(input());
    fenwix::MiddleReleaseEvent middle_up(input());
    fenwix::WheelEvent wheel(input(), -120);
    fenwix::CharEvent character(input(), 'b', false);
    fenwix::PositionEvent moved(input(), {3, 4});
    const struct {
        const char* name;
        velko::events::Event* event;
        const char* callback;  // what the callbacks saw, empty: nothing
    } cases[] = {
        {"key", &key, "key 66"},
        {"key up", &key_up, ""},
        {"press", &press, "press"},
        {"release", &release, "release"},
        {"context", &context, ""},
        {"context up", &context_up, ""},
        {"middle", &middle, ""},
        {"middle up", &middle_up, ""},
        {"wheel", &wheel, ""},
        {"char", &character, ""},
        {"moved", &moved, ""},
    };
    for (const auto& c : cases) {
        seen.clear();
        // Every kind of event is accepted and none is handled, so handled_by stays empty and the
        // event can reach other controls.
        EXPECT_TRUE(control.accept_event(c.event)) << c.name;
        EXPECT_FALSE(control.handle_event(c.event)) << c.name;
        EXPECT_EQ(c.event->handled_by(), nullptr) << c.name;
        // Builds a vector holding the expected string once, or an empty vector when the case
        // expects no callback.
        EXPECT_EQ(seen, std::vector<std::string>(*c.callback ? 1 : 0, c.callback)) << c.name;
    }

    // Through the screen system too: the control's answer leaves the event to the others.
    seen.clear();
    // Dispatched through the system, the key press still reaches the callback and leaves no mark
    // of the control as its handler.
    fenwix::KeyPressEvent again(input(), 70, false);
    m_system->dispatch_event(&again);
    EXPECT_EQ(seen, std::vector<std::string>{"key 70"});
    EXPECT_NE(again.handled_by(), &control);
}

TEST_F(ScreenControlsTest, TheInputControlSeesNoKeyAnotherControlHandled)
{
    gui::BasicScreen& screen = Show("menu/pause");
    gui::InputControl control;
    control.attach_to(screen.control());
    // The eater sits on the input control: it is asked first.
    KeyEater eater;
    // Children are asked before their parent, so the eater answers for the input control.
    control.add_child(&eater);
    int keys = 0;
    int presses = 0;
    control.set_on_key_press([&](int) { ++keys; });
    control.set_on_select_press([&] { ++presses; });

    fenwix::KeyPressEvent key(input(), 8, false);
    m_system->dispatch_event(&key);
    // The eater handled the key, so the input control's key callback never ran.
    EXPECT_EQ(key.handled_by(), &eater);
    EXPECT_EQ(keys, 0);

    // The eater does not accept select presses, so this one reaches the input control's callback.
    fenwix::SelectPressEvent press(input());
    m_system->dispatch_event(&press);
    EXPECT_EQ(presses, 1);
}

// ---------------------------------------------------------------------------------------------
// Helpers

TEST(RectsOverlapTest, OnlyRectanglesThatShareAreaOverlap)
{
    // A 10×10 square at the origin; the cases cover partial overlap, containment in both
    // directions, edges that only touch, a gap, and a half-unit overlap at the corner.
    const gui::FloatRect a{0, 0, 10, 10};
    const struct {
        gui::FloatRect b;
        bool overlap;
    } cases[] = {
        {{5, 5, 15, 15}, true},     {{2, 2, 3, 3}, true},       {{-5, -5, 20, 20}, true},
        {{10, 0, 20, 10}, false},   {{0, 10, 10, 20}, false},   {{-10, 0, 0, 10}, false},
        {{0, -10, 10, 0}, false},   {{11, 11, 12, 12}, false},  {{9.5f, 9.5f, 11, 11}, true},
    };
    for (const auto& c : cases) {
        // Checked in both argument orders, because the answer must be symmetric.
        EXPECT_EQ(gui::rects_overlap(a, c.b), c.overlap) << c.b.left << "," << c.b.top;
        EXPECT_EQ(gui::rects_overlap(c.b, a), c.overlap) << c.b.left << "," << c.b.top;
    }
}

TEST_F(ScreenControlsTest, TheCurrentMousePositionIsTheGameSystemsOne)
{
    // The test's screen system is not the application's: the application has none.
    m_system->input().set_position(12, 34);
    const std::size_t mark = log_mark();
    // With no application screen system, the function falls back to (0, 0) and logs the failed
    // expectation.
    EXPECT_EQ(gui::current_mouse_position(), (velko::math::Point2<int>{0, 0}));
    EXPECT_NE(expectations(mark).find("EXPECT: game_app().screen_system()"), std::string::npos);
}

} } // namespace
