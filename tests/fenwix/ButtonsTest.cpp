// Buttons: the hover-and-press state machine with its callbacks and click, the two input masks,
// the state sounds, and what the image, image-and-text and check buttons show and draw. Images
// and fonts are resources put straight into the skin's resource manager; drawing goes into a
// recording image, captions into a fixed-width font double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FixedWidthFont.h"
#include "RecordingImage.h"
#include "ScreenWorld.h"
#include "SoundWorld.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/display/MemoryImage.h"
#include "framework/widgets/Widget.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::math::Dimensions2;
using velko::math::Point2;
using Zest::test::ImageOp;

// Fixture for the button tests. It swaps the application's sound manager for one that records the
// names it is asked to play, and puts resources straight into the skin's resource manager.
class ButtonWorld : public test_support::ScreenWorld {
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        m_resources = std::make_unique<fenwix::ResourceManager>(m_app.get());
        // The application's own sound manager is deleted first, so only the recording one is
        // installed.
        delete m_app->mSoundManager;
        m_sounds = new sound_world::RecordingSoundManager(nullptr, false);
        m_app->mSoundManager = m_sounds;
    }

    void TearDown() override
    {
        // The sounds played go while their manager is alive.
        fenwix::release_sound_handles();
        // The skin and the resource manager go before ScreenWorld's teardown, in reverse order of
        // SetUp.
        fenwix::destroy_skin();
        m_resources.reset();
        ScreenWorld::TearDown();
    }

    // The resources skin with these values and texts, over the test's resource manager.
    void UseButtonSkin(const std::string& xml, const std::string& texts = "<root/>")
    {
        // Skin and texts are written into the work folder, and create_skin comes after all three
        // file settings so it reads both.
        write_file(work_path("skin.xml"), xml);
        write_file(work_path("texts.xml"), texts);
        fenwix::set_skin_file("skin.xml");
        fenwix::set_skin_texts_file("texts.xml");
        fenwix::set_resources_file("");
        fenwix::create_skin(m_resources.get());
    }

    // A loaded image resource of one colour.
    Zest::MemoryImage* AddImage(const std::string& id, int width, int height, std::uint32_t argb = 0xFF00FF00u)
    {
        // The pixels are filled and then BitsChanged is called. The pointer returned stays valid
        // because the resource keeps the shared image.
        auto image = std::make_shared<Zest::MemoryImage>();
        image->Create(width, height);
        std::fill(image->GetBits(), image->GetBits() + width * height, argb);
        image->BitsChanged();
        auto* record = new Zest::ResourceManager::ImageRes;
        record->mId = id;
        record->mImage.SetKeptImage(image);
        m_resources->mImageMap[id] = record;
        return image.get();
    }

    // A loaded font resource: 10 pixels a character, ascent 12, height 16.
    Zest::test::FixedWidthFont* AddFont(const std::string& id)
    {
        // The font is returned so a test can read the text, position, colour and clip the button
        // drew with.
        auto* font = new Zest::test::FixedWidthFont();
        auto* record = new Zest::ResourceManager::FontRes;
        record->mId = id;
        record->mFont = font;
        m_resources->mFontMap[id] = record;
        return font;
    }

    // Events at a point: the input holds the cursor position they read.
    void MoveTo(fenwix::Control& button, Point2<int> at)
    {
        // The input carries the cursor position each event reads, so it is set before the event is
        // built.
        m_input.set_position(at.x, at.y);
        fenwix::PositionEvent event(&m_input, {0, 0});
        button.handle_event(&event);
    }
    void Press(fenwix::Control& button, Point2<int> at)
    {
        m_input.set_position(at.x, at.y);
        fenwix::SelectPressEvent event(&m_input);
        button.handle_event(&event);
    }
    void Release(fenwix::Control& button, Point2<int> at)
    {
        m_input.set_position(at.x, at.y);
        fenwix::SelectReleaseEvent event(&m_input);
        button.handle_event(&event);
    }

    // The sources of the image calls the control's draw made, with their destinations.
    static std::vector<Zest::test::ImageCall> Drawn(fenwix::Control& control, ImageOp op)
    {
        // The 400 x 300 target also makes the context's clip (0, 0, 400, 300), which
        // TheCaptionIsCentredInTheStatesFontAndColour checks.
        Zest::test::RecordingImage target(400, 300);
        Zest::Graphics g(&target);
        control.draw(&g);
        return target.CallsOf(op);
    }

    std::unique_ptr<fenwix::ResourceManager> m_resources;
    sound_world::RecordingSoundManager* m_sounds = nullptr;  // owned by the application
    // Shared by all events a test builds, so the last set_position is the point they all see.
    fenwix::Input m_input;
};

// ---- The state machine -----------------------------------------------------------------------

class RecordingButton : public fenwix::BasicButton {
public:
    using BasicButton::BasicButton;
    // Each callback is logged with its name and with is_pressed at that moment. This shows whether
    // the press is still recorded when a callback runs.
    void on_selected() override { note("selected"); }
    void on_deselected() override { note("deselected"); }
    void on_activated() override { note("activated"); }
    void on_deactivated() override { note("deactivated"); }

    std::vector<std::string> calls;
    // Whether the button was pressed during each call.
    std::vector<bool> pressed_during;

private:
    void note(const char* name)
    {
        calls.push_back(name);
        pressed_during.push_back(is_pressed());
    }
};

// Button b sits at (10, 20) and is 4 x 2, covering x 10 to 13 and y 20 to 21. kInside is within
// it, kOutside is not.
const char kButtonSkin[] = "<menu><b position=\"10;20\" dimensions=\"4;2\"/></menu>";
const Point2<int> kInside{11, 21};
const Point2<int> kOutside{30, 30};

enum class Kind { position, press, release, wheel, key };
// Flags combined with | to give a button's state before the event: active | pressed is both.
enum Before { idle = 0, active = 1, pressed = 2 };

// For each case: whether the point hits the button, and whether another control has already
// handled the event. Then the expected callbacks, handle_event's result, whether a click happened,
// and the pressed and active states after.
struct MachineCase {
    const char* what;
    int before;
    Kind kind;
    bool hit;
    bool free;
    std::vector<std::string> calls;
    bool result;
    bool clicked;
    bool pressed_after;
    bool active_after;
};

class BasicButtonTest : public ButtonWorld {};

TEST_F(BasicButtonTest, EventsDriveTheCallbacksTheResultAndTheClick)
{
    UseButtonSkin(kButtonSkin);
    const std::vector<MachineCase> cases = {
        {"hover comes over", idle, Kind::position, true, true, {"activated"}, true, false, false, true},
        {"hover stays over", active, Kind::position, true, true, {}, true, false, false, true},
        {"hover leaves", active, Kind::position, false, true, {"deactivated"}, false, false, false, false},
        {"hover taken by another control", active, Kind::position, true, false, {"deactivated"}, false, false, false,
         false},
        {"hover elsewhere", idle, Kind::position, false, true, {}, false, false, false, false},
        {"press", idle, Kind::press, true, true, {"selected"}, true, false, true, false},
        {"second press deselects", pressed, Kind::press, true, true, {"deselected"}, true, false, false, false},
        {"press outside", idle, Kind::press, false, true, {}, false, false, false, false},
        {"press taken by another control", idle, Kind::press, true, false, {}, false, false, false, false},
        {"release clicks", active | pressed, Kind::release, true, true, {"deselected"}, true, true, false, true},
        {"release outside ends without a click", pressed, Kind::release, false, true, {"deselected"}, true, false,
         false, false},
        {"release taken by another control still ends", pressed, Kind::release, true, false, {"deselected"}, true,
         true, false, false},
        {"release without a press", active, Kind::release, true, true, {}, false, false, false, true},
        {"wheel", active, Kind::wheel, true, true, {}, false, false, false, true},
        {"key", active | pressed, Kind::key, true, true, {}, false, false, true, true},
    };
    // Used only to mark an event as already handled by some other control.
    fenwix::Control other;
    for (const MachineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh button for each case. Its setup callbacks are cleared below, so only the event
        // under test is recorded.
        RecordingButton button(nullptr, "menu/b");
        int clicks = 0;
        button.set_on_click([&clicks] { ++clicks; });
        if (c.before & pressed)
            Press(button, kInside);
        if (c.before & active)
            MoveTo(button, kInside);
        ASSERT_EQ(button.is_pressed(), (c.before & pressed) != 0);
        ASSERT_EQ(button.is_active(), (c.before & active) != 0);
        button.calls.clear();

        // The same point serves all five events, built fresh for each case.
        m_input.set_position(c.hit ? kInside.x : kOutside.x, c.hit ? kInside.y : kOutside.y);
        fenwix::PositionEvent position(&m_input, {1, 1});
        fenwix::SelectPressEvent press(&m_input);
        fenwix::SelectReleaseEvent release(&m_input);
        fenwix::WheelEvent wheel(&m_input, 120);
        fenwix::KeyPressEvent key(&m_input, 13, false);
        velko::events::Event* events[] = {&position, &press, &release, &wheel, &key};
        // Kind's order matches the events array, so the enum value indexes it.
        velko::events::Event* event = events[int(c.kind)];
        if (!c.free)
            event->set_handled_by(&other);

        // Worked case "release taken by another control still ends": a pressed button, released
        // inside but already handled elsewhere, still deselects, reports true and clicks.
        EXPECT_EQ(button.handle_event(event).is_set(), c.result);
        EXPECT_EQ(button.calls, c.calls);
        EXPECT_EQ(clicks, c.clicked ? 1 : 0);
        EXPECT_EQ(button.is_pressed(), c.pressed_after);
        EXPECT_EQ(button.is_active(), c.active_after);
    }
}

// A release outside still deselects. is_pressed is true during on_deselected as well, so the press
// is cleared only after that callback.
TEST_F(BasicButtonTest, AReleaseEndsThePressWhileItIsStillRecorded)
{
    UseButtonSkin(kButtonSkin);
    RecordingButton button(nullptr, "menu/b");
    Press(button, kInside);
    Release(button, kOutside);
    EXPECT_EQ(button.calls, (std::vector<std::string>{"selected", "deselected"}));
    EXPECT_EQ(button.pressed_during, (std::vector<bool>{true, true}));
}

// A button built in storage the test owns and filled with a pattern once destroyed, so that a
// write into the dead button shows.
template <class Button>
class DoomedButton {
public:
    // Placement new into the object's own storage, so destroying the button leaves that memory
    // readable.
    Button* make() { return new (m_storage) Button(nullptr, "menu/b"); }
    void destroy(Button* button)
    {
        // After the destructor, every byte is overwritten with one pattern. If the button writes
        // to itself after its handler destroyed it, a byte will differ.
        button->~Button();
        std::memset(m_storage, 0xAB, sizeof m_storage);
    }
    bool untouched() const
    {
        return std::all_of(std::begin(m_storage), std::end(m_storage), [](unsigned char b) { return b == 0xAB; });
    }

private:
    // Aligned and sized for Button, as placement new needs.
    alignas(Button) unsigned char m_storage[sizeof(Button)];
};

// The click handler, or a check button's change handler, may destroy the button during the
// release. The storage must then stay untouched, and the check button must not go on to click.
TEST_F(BasicButtonTest, AHandlerMayDestroyItsButtonDuringTheRelease)
{
    UseButtonSkin(kButtonSkin);
    {
        SCOPED_TRACE("the click handler");
        DoomedButton<fenwix::BasicButton> doomed;
        fenwix::BasicButton* button = doomed.make();
        int clicks = 0;
        button->set_on_click([&] {
            ++clicks;
            doomed.destroy(button);
        });
        Press(*button, kInside);
        Release(*button, kInside);
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(doomed.untouched());
    }
    {
        SCOPED_TRACE("a check button's change handler");
        DoomedButton<fenwix::ImageCheckButton> doomed;
        fenwix::ImageCheckButton* button = doomed.make();
        int clicks = 0;
        std::vector<bool> heard;
        button->set_on_click([&clicks] { ++clicks; });
        button->set_handler([&](bool checked) {
            heard.push_back(checked);
            doomed.destroy(button);
        });
        Press(*button, kInside);
        Release(*button, kInside);
        EXPECT_EQ(heard, std::vector<bool>{true});
        // The change handler destroyed the button before any click, so the click handler never
        // ran.
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(doomed.untouched());
    }
}

// The button asks for the hand cursor. It accepts position, context press and wheel events, and
// refuses key and character events.
TEST_F(BasicButtonTest, ItShowsTheHandAndAcceptsCursorEventsOnly)
{
    UseButtonSkin(kButtonSkin);
    RecordingButton button(nullptr, "menu/b");
    EXPECT_TRUE(button.widget()->mDoFinger);
    fenwix::PositionEvent position(&m_input, {0, 0});
    fenwix::ContextPressEvent context(&m_input);
    fenwix::WheelEvent wheel(&m_input, -120);
    fenwix::KeyPressEvent key(&m_input, 13, false);
    fenwix::CharEvent character(&m_input, 'a', false);
    EXPECT_TRUE(button.accept_event(&position).is_set());
    EXPECT_TRUE(button.accept_event(&context).is_set());
    EXPECT_TRUE(button.accept_event(&wheel).is_set());
    EXPECT_FALSE(button.accept_event(&key).is_set());
    EXPECT_FALSE(button.accept_event(&character).is_set());
}

// state is normal, then active while over the button, even if pressed. It is selected only when
// pressed away from the button. Disabled outranks both.
TEST_F(BasicButtonTest, StateReadsActiveOverPressedAndDisabledOverBoth)
{
    UseButtonSkin(kButtonSkin);
    RecordingButton button(nullptr, "menu/b");
    EXPECT_EQ(button.state(), fenwix::normal_state);
    MoveTo(button, kInside);
    EXPECT_EQ(button.state(), fenwix::active_state);
    Press(button, kInside);
    EXPECT_EQ(button.state(), fenwix::active_state);  // pressed under the cursor
    MoveTo(button, kOutside);
    EXPECT_EQ(button.state(), fenwix::selected_state);
    button.disable();
    EXPECT_EQ(button.state(), fenwix::disabled_state);
}

// ---- Masks ------------------------------------------------------------------------------------

TEST_F(BasicButtonTest, TheSkinMaskLetsThroughEveryAlphaButZero)
{
    UseButtonSkin(kButtonSkin);
    // Row 0: alpha 0 (white), 0x80, 0xFF, 0x01; row 1: alpha 0 everywhere.
    Zest::MemoryImage* mask = AddImage("menu/b/input_mask", 4, 2, 0x00FFFFFFu);
    // Row 0 becomes alpha 0, 0x80, 0xFF, 0x01 across, and row 1 stays all alpha 0.
    mask->GetBits()[1] = 0x80FF0000u;
    mask->GetBits()[2] = 0xFF123456u;
    mask->GetBits()[3] = 0x01000000u;
    mask->BitsChanged();
    // Inside a parent: the mask is addressed from the button's absolute position.
    fenwix::Control parent;
    // The parent is at (100, 40), so the button's own (10, 20) puts it at (110, 60) on the screen.
    parent.set_position({100, 40});
    parent.set_dimensions({200, 100});
    RecordingButton button(&parent, "menu/b");
    // The resource is copied: later changes to it do not reach the button.
    mask->GetBits()[0] = 0xFF000000u;
    // Pixel 0 is made opaque after the button was built. (110, 60) still misses, which shows that
    // the button kept its own copy.
    mask->BitsChanged();

    // Hits only where alpha is non-zero: x 111 to 113 on row 0. Row 1, x 114 beyond the width, and
    // the unshifted (11, 20) are all misses.
    const struct {
        Point2<int> at;
        bool hit;
    } cases[] = {
        {{110, 60}, false}, {{111, 60}, true},  {{112, 60}, true},  {{113, 60}, true},
        {{111, 61}, false}, {{114, 60}, false}, {{11, 20}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(button.hit_test(c.at), c.hit) << c.at.x << ", " << c.at.y;

    // Where the mask is clear the button is neither activated nor pressed.
    MoveTo(button, {110, 60});
    Press(button, {110, 60});
    EXPECT_FALSE(button.is_active());
    EXPECT_FALSE(button.is_pressed());
    MoveTo(button, {111, 60});
    Press(button, {111, 60});
    EXPECT_TRUE(button.is_active());
    EXPECT_TRUE(button.is_pressed());
}

TEST_F(BasicButtonTest, OutsideAMaskSmallerThanTheButtonIsAMiss)
{
    UseButtonSkin(kButtonSkin);
    RecordingButton button(nullptr, "menu/b");
    // A 3 x 1 mask, all opaque, on the 4 x 2 button.
    auto small = std::make_shared<Zest::MemoryImage>();
    small->Create(3, 1);
    std::fill(small->GetBits(), small->GetBits() + 3, 0xFF000000u);
    small->BitsChanged();
    auto empty = std::make_shared<Zest::MemoryImage>();
    empty->Create(0, 0);

    // Rows are as long as the button (4): the mask's three pixels cover (10..12, 20) only.
    const struct {
        // With no mask (nullptr), the whole 4 x 2 rectangle hits: (13, 21) hits and (14, 21) does
        // not. An empty 0 x 0 mask misses everywhere.
        std::shared_ptr<Zest::MemoryImage> mask;
        Point2<int> at;
        bool hit;
    } cases[] = {
        {small, {10, 20}, true},  {small, {12, 20}, true},  {small, {13, 20}, false},
        {small, {10, 21}, false}, {small, {13, 21}, false}, {empty, {10, 20}, false},
        {nullptr, {13, 21}, true}, {nullptr, {14, 21}, false},
    };
    for (const auto& c : cases) {
        // The mask is replaced on the same button for each case.
        button.set_input_mask(c.mask);
        EXPECT_EQ(button.hit_test(c.at), c.hit) << (c.mask ? c.mask->GetWidth() : -1) << ": " << c.at.x << ", "
                                                << c.at.y;
    }
}

// The Image* overload sets the control's own mask, and the shared_ptr overload sets the button's.
// A point must pass both. Clearing the button's mask leaves the control's in force.
TEST_F(BasicButtonTest, TheControlsOwnMaskIsTestedBeforeTheButtonsMask)
{
    UseButtonSkin(kButtonSkin);
    RecordingButton button(nullptr, "menu/b");
    Zest::MemoryImage owned;
    owned.Create(4, 2);
    std::fill(owned.GetBits(), owned.GetBits() + 8, 0xFF000000u);
    owned.GetBits()[1] = 0;
    owned.BitsChanged();
    // The control's mask is clear only at pixel 1 and the button's only at pixel 2, so each miss
    // shows which mask refused it.
    button.set_input_mask(static_cast<Zest::Image*>(&owned));
    auto shared = std::make_shared<Zest::MemoryImage>();
    shared->Create(4, 2);
    std::fill(shared->GetBits(), shared->GetBits() + 8, 0xFF000000u);
    shared->GetBits()[2] = 0;
    shared->BitsChanged();
    button.set_input_mask(shared);

    EXPECT_TRUE(button.hit_test({10, 20}));
    EXPECT_FALSE(button.hit_test({11, 20}));  // the control's mask
    EXPECT_FALSE(button.hit_test({12, 20}));  // the button's mask
    // An empty shared_ptr removes only the button's mask.
    button.set_input_mask(std::shared_ptr<Zest::MemoryImage>());
    EXPECT_TRUE(button.hit_test({12, 20}));
    EXPECT_FALSE(button.hit_test({11, 20}));
}

// ---- State sounds -----------------------------------------------------------------------------

TEST_F(BasicButtonTest, EachStatePlaysItsWordInTheTemplate)
{
    // The skin's sound path is played under "data" with backslashes and without its extension.
    // Each %state% is replaced by the state's word, in the order the states are entered.
    UseButtonSkin("<menu><b position=\"10;20\" dimensions=\"4;2\"><sound path=\"sfx/b_%state%.wav\"/></b></menu>");
    fenwix::BasicButton plain(nullptr, "menu/b");
    MoveTo(plain, kInside);
    Press(plain, kInside);
    Release(plain, kInside);
    MoveTo(plain, kOutside);
    EXPECT_EQ(m_sounds->names, (std::vector<std::string>{"data\\sfx\\b_activated", "data\\sfx\\b_selected",
                                                         "data\\sfx\\b_deselected", "data\\sfx\\b_deactivated"}));

    // Templates set with set_sound get no data folder, and a trailing "%state" without its closing
    // % stays as text. An empty template plays nothing.
    const struct {
        const char* sound_template;
        std::vector<std::string> names;
    } cases[] = {
        {"fixed.ogg", {"fixed", "fixed", "fixed", "fixed"}},
        {"%state%/%state%%state", {"activated\\activated%state", "selected\\selected%state",
                                   "deselected\\deselected%state", "deactivated\\deactivated%state"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound_template);
        // The sound is replaced on the same button. Its last MoveTo left it outside, so each round
        // begins from the normal state.
        plain.set_sound(c.sound_template);
        m_sounds->names.clear();
        MoveTo(plain, kInside);
        Press(plain, kInside);
        Release(plain, kInside);
        MoveTo(plain, kOutside);
        EXPECT_EQ(m_sounds->names, c.names);
    }
}

// ---- ImagePushButton --------------------------------------------------------------------------

class ImagePushButtonTest : public ButtonWorld {};

// The image follows the state: the active image on hover, the selected one while pressed over the
// button. Leaving while pressed shows normal. Every image, whatever its size, is stretched over
// the whole 4 x 2 button.
TEST_F(ImagePushButtonTest, TheStateImageFollowsHoverAndPressAndIsStretchedOverTheButton)
{
    UseButtonSkin(kButtonSkin);
    Zest::Image* normal = AddImage("menu/b/normal", 1, 1);
    Zest::Image* active = AddImage("menu/b/active", 2, 1);
    Zest::Image* selected = AddImage("menu/b/selected", 3, 1);
    fenwix::ImagePushButton button(nullptr, "menu/b");
    EXPECT_EQ(button.current_image(), normal);

    const struct {
        const char* step;
        std::function<void()> act;
        Zest::Image* shown;
    } steps[] = {
        {"hover", [&] { MoveTo(button, kInside); }, active},
        {"press", [&] { Press(button, kInside); }, selected},
        {"leave while pressed", [&] { MoveTo(button, kOutside); }, normal},
        {"come back while pressed", [&] { MoveTo(button, kInside); }, selected},
        {"release over it", [&] { Release(button, kInside); }, active},
        {"leave", [&] { MoveTo(button, kOutside); }, normal},
        {"press without hover", [&] { Press(button, kInside); }, selected},
        {"release", [&] { Release(button, kInside); }, normal},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Each step acts on the same button, so the steps depend on the state left by the step
        // before.
        s.act();
        EXPECT_EQ(button.current_image(), s.shown);
        const auto calls = Drawn(button, ImageOp::BlitImageStretched);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].source, s.shown);
        // The 1, 2 and 3 pixel wide images all fill (0, 0, 4, 2).
        EXPECT_EQ(calls[0].rect, Zest::Rect(0, 0, 4, 2));
    }
}

// A disabled button draws its disabled image when it has one and its normal image otherwise. With
// no images at all it draws nothing.
TEST_F(ImagePushButtonTest, ADisabledButtonShowsItsDisabledImageWhenItHasOne)
{
    UseButtonSkin("<menu><b dimensions=\"4;2\"/><c dimensions=\"4;2\"/><d dimensions=\"4;2\"/></menu>");
    Zest::Image* normal = AddImage("menu/b/normal", 1, 1);
    Zest::Image* disabled = AddImage("menu/b/disabled", 1, 1);
    Zest::Image* plain = AddImage("menu/c/normal", 1, 1);
    fenwix::ImagePushButton with(nullptr, "menu/b");
    fenwix::ImagePushButton without(nullptr, "menu/c");
    fenwix::ImagePushButton bare(nullptr, "menu/d");
    for (fenwix::ImagePushButton* button : {&with, &without, &bare})
        button->disable();
    auto calls = Drawn(with, ImageOp::BlitImageStretched);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, disabled);
    calls = Drawn(without, ImageOp::BlitImageStretched);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, plain);
    EXPECT_TRUE(Drawn(bare, ImageOp::BlitImageStretched).empty());

    // Enabling again brings back the normal image.
    with.set_enabled(true);
    calls = Drawn(with, ImageOp::BlitImageStretched);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, normal);
}

// ---- ImageTextPushButton ----------------------------------------------------------------------

class ImageTextPushButtonTest : public ButtonWorld {};

// ok names the shared style big under menu/buttons. Its size, images, fonts, colours and sound
// come from there, while its own text_path and position are kept.
const char kTypedSkin[] =
    "<menu>"
    "<ok type=\"big\" text_path=\"ok\" position=\"40;30\" dimensions=\"5;5\"><sound path=\"own_%state%\"/></ok>"
    "<buttons><big dimensions=\"60;20\" sound_path=\"sfx/big_%state%\" text_path=\"ignored\">"
    "<normal color=\"1;2;3\"/><active color=\"4;5;6;7\"/><disabled color=\"9;9;9\"/></big></buttons>"
    "</menu>";
// Texts for the two text paths: ok's own and the style's ignored one.
const char kTexts[] = "<menu><buttons><ok>Go</ok><ignored>No</ignored></buttons></menu>";

// ok takes 60 x 20 from the style and keeps its own position and text. Its images and fonts come
// from the style's paths, so menu/ok/normal and menu/ok/selected/font are not used. A state with
// no font is logged under the button's own path.
TEST_F(ImageTextPushButtonTest, ATypeTakesTheSharedStyleAndItsSoundWithoutTheDataFolder)
{
    UseButtonSkin(kTypedSkin, kTexts);
    Zest::Image* normal = AddImage("menu/buttons/big/normal", 60, 20);
    AddImage("menu/ok/normal", 60, 20);
    auto* font = AddFont("menu/buttons/big/normal/font");
    auto* active_font = AddFont("menu/buttons/big/active/font");
    AddFont("menu/ok/selected/font");
    fenwix::ImageTextPushButton button(nullptr, "menu/ok");

    EXPECT_EQ(button.dimensions(), (Dimensions2<int>{60, 20}));
    EXPECT_EQ(button.position(), (Point2<int>{40, 30}));
    EXPECT_EQ(button.text(), u"Go");
    EXPECT_EQ(button.state_image(fenwix::normal_state), normal);
    EXPECT_EQ(button.state_image(fenwix::active_state), nullptr);
    EXPECT_EQ(button.style(fenwix::normal_state).font, font);
    EXPECT_EQ(button.style(fenwix::active_state).font, active_font);
    EXPECT_EQ(button.style(fenwix::selected_state).font, nullptr);
    // A colour of three parts gets alpha 255, while four parts give the alpha. A state with no
    // colour defaults to opaque black.
    EXPECT_EQ(button.style(fenwix::normal_state).color, Zest::Color(1, 2, 3, 255));
    EXPECT_EQ(button.style(fenwix::active_state).color, Zest::Color(4, 5, 6, 7));
    EXPECT_EQ(button.style(fenwix::selected_state).color, Zest::Color(0, 0, 0, 255));

    const std::string log = log_text();
    EXPECT_EQ(log.find("No normal.font for"), std::string::npos) << log;
    EXPECT_EQ(log.find("No active.font for"), std::string::npos) << log;
    EXPECT_NE(log.find("No selected.font for menu/ok"), std::string::npos) << log;
    EXPECT_NE(log.find("No disabled.font for menu/ok"), std::string::npos) << log;

    MoveTo(button, {41, 31});
    // The style's sound_path is played without the data folder, and ok's own sound element is not
    // used.
    EXPECT_EQ(m_sounds->names, std::vector<std::string>{"sfx\\big_activated"});
}

// Without a type, the button's own path is its style. A font directly under it serves every state
// a state-specific font does not replace, so nothing is logged. Its own sound is played under
// data.
TEST_F(ImageTextPushButtonTest, AFontForAllStatesIsOverriddenPerStateAndWithoutATypeThePathIsTheStyle)
{
    UseButtonSkin("<menu><ok text_path=\"ok\" dimensions=\"60;20\"><sound path=\"own_%state%\"/></ok></menu>", kTexts);
    auto* common = AddFont("menu/ok/font");
    auto* selected = AddFont("menu/ok/selected/font");
    fenwix::ImageTextPushButton button(nullptr, "menu/ok");
    EXPECT_EQ(button.style(fenwix::normal_state).font, common);
    EXPECT_EQ(button.style(fenwix::active_state).font, common);
    EXPECT_EQ(button.style(fenwix::selected_state).font, selected);
    EXPECT_EQ(button.style(fenwix::disabled_state).font, common);
    EXPECT_EQ(log_text().find(".font for"), std::string::npos);
    MoveTo(button, {1, 1});
    EXPECT_EQ(m_sounds->names, std::vector<std::string>{"data\\own_activated"});
}

// The caption is drawn once, centred in the state's font and colour, after the state image.
// Disabled, both image and font change. An empty caption draws the image only.
TEST_F(ImageTextPushButtonTest, TheCaptionIsCentredInTheStatesFontAndColour)
{
    UseButtonSkin(kTypedSkin, kTexts);
    Zest::Image* image = AddImage("menu/buttons/big/normal", 30, 10);
    Zest::Image* disabled_image = AddImage("menu/buttons/big/disabled", 30, 10);
    auto* font = AddFont("menu/buttons/big/font");
    auto* disabled_font = AddFont("menu/buttons/big/disabled/font");
    fenwix::ImageTextPushButton button(nullptr, "menu/ok");

    auto calls = Drawn(button, ImageOp::BlitImageStretched);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, image);
    EXPECT_EQ(calls[0].rect, Zest::Rect(0, 0, 60, 20));
    // "Go" is 20 wide: (60 - 20) / 2; ascent 12 + (20 - 16) / 2.
    ASSERT_EQ(font->mDrawn.size(), 1u);
    // "Go" is drawn at (20, 14), the centred point for a 20-pixel text in the 60 x 20 button.
    EXPECT_EQ(font->mDrawn[0].text, u"Go");
    EXPECT_EQ(font->mDrawn[0].x, 20);
    EXPECT_EQ(font->mDrawn[0].y, 14);
    EXPECT_EQ(font->mDrawn[0].color, Zest::Color(1, 2, 3, 255));
    EXPECT_EQ(font->mDrawn[0].clip, Zest::Rect(0, 0, 400, 300)) << "the context's clip";

    button.disable();
    calls = Drawn(button, ImageOp::BlitImageStretched);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, disabled_image);
    ASSERT_EQ(disabled_font->mDrawn.size(), 1u);
    EXPECT_EQ(disabled_font->mDrawn[0].color, Zest::Color(9, 9, 9, 255));
    // Disabled, only the disabled font draws, and the common font still has just its first call.
    EXPECT_EQ(font->mDrawn.size(), 1u);

    button.set_enabled(true);
    button.set_text(u"");
    // The earlier call is cleared so that a fresh draw can be checked for none.
    font->mDrawn.clear();
    EXPECT_EQ(Drawn(button, ImageOp::BlitImageStretched).size(), 1u);
    EXPECT_TRUE(font->mDrawn.empty());
}

// With no font for the normal state, the image is drawn, no caption is drawn, and the missing font
// is logged.
TEST_F(ImageTextPushButtonTest, WithoutAFontTheImageIsDrawnAndTheCaptionIsNot)
{
    UseButtonSkin(kTypedSkin, kTexts);
    Zest::Image* image = AddImage("menu/buttons/big/normal", 30, 10);
    auto* active_font = AddFont("menu/buttons/big/active/font");
    fenwix::ImageTextPushButton button(nullptr, "menu/ok");

    const auto calls = Drawn(button, ImageOp::BlitImageStretched);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, image);
    EXPECT_TRUE(active_font->mDrawn.empty());
    EXPECT_NE(log_text().find("!m->current->font, base = menu/ok"), std::string::npos) << log_text();

    // A disabled button draws with the disabled style's font, which it lacks: nothing either.
    MoveTo(button, {41, 31});
    button.disable();
    Drawn(button, ImageOp::BlitImageStretched);
    EXPECT_TRUE(active_font->mDrawn.empty());
}

// A button with no size in the skin takes the size of its current content and keeps that content's
// centre. The size is updated when the button draws.
TEST_F(ImageTextPushButtonTest, AButtonSizedZeroFitsItsContentAndKeepsItsCentre)
{
    UseButtonSkin("<menu><ok position=\"100;50\"/><cap position=\"100;50\" text_path=\"ok\"/></menu>", kTexts);
    AddImage("menu/ok/normal", 20, 10);
    AddImage("menu/ok/active", 40, 20);
    AddFont("menu/cap/font");
    fenwix::ImageTextPushButton button(nullptr, "menu/ok");
    EXPECT_TRUE(button.fits_content());
    EXPECT_EQ(button.dimensions(), (Dimensions2<int>{20, 10}));
    EXPECT_EQ(button.position(), (Point2<int>{100, 50}));

    // Hover shows the larger image: centre (110, 55) stays.
    MoveTo(button, {105, 55});
    // Hovering shows the 40 x 20 active image. Around the centre (110, 55) that gives position
    // (90, 45).
    Drawn(button, ImageOp::BlitImageStretched);
    EXPECT_EQ(button.dimensions(), (Dimensions2<int>{40, 20}));
    EXPECT_EQ(button.position(), (Point2<int>{90, 45}));
    // A move takes a new centre from the current content.
    button.set_position({0, 0});
    // The position (0, 0) of the 40 x 20 content sets the centre to (20, 10). Back to the 20 x 10
    // normal image, the position is (10, 5).
    MoveTo(button, {100, 100});
    Drawn(button, ImageOp::BlitImageStretched);
    EXPECT_EQ(button.dimensions(), (Dimensions2<int>{20, 10}));
    EXPECT_EQ(button.position(), (Point2<int>{10, 5}));

    // A caption without images: its width in the font and the font's height.
    fenwix::ImageTextPushButton caption(nullptr, "menu/cap");
    // With no images, the caption sets the size: "Go" is 20 wide and the font is 16 high.
    EXPECT_EQ(caption.dimensions(), (Dimensions2<int>{20, 16}));
    caption.set_text(u"Going");
    Drawn(caption, ImageOp::BlitImageStretched);
    // "Going" is 50 wide. Around x 110 it starts at 85, and y stays 50 because the height is still
    // 16.
    EXPECT_EQ(caption.dimensions(), (Dimensions2<int>{50, 16}));
    EXPECT_EQ(caption.position(), (Point2<int>{85, 50}));

    // A skin size is kept whatever the content.
    UseButtonSkin("<menu><sized position=\"100;50\" dimensions=\"7;7\"/></menu>");
    // A skin with a size of its own: this button keeps 7 x 7 at (100, 50) whatever image it shows.
    AddImage("menu/sized/normal", 20, 10);
    AddImage("menu/sized/active", 40, 20);
    fenwix::ImageTextPushButton sized(nullptr, "menu/sized");
    EXPECT_FALSE(sized.fits_content());
    MoveTo(sized, {101, 51});
    Drawn(sized, ImageOp::BlitImageStretched);
    EXPECT_EQ(sized.dimensions(), (Dimensions2<int>{7, 7}));
    EXPECT_EQ(sized.position(), (Point2<int>{100, 50}));
}

// multi_instances makes an ImageTextPushButton uneditable on screen. An ImagePushButton on the
// same path stays editable.
TEST_F(ImageTextPushButtonTest, OnlyASingleInstanceIsEditedOnScreen)
{
    UseButtonSkin("<menu><one dimensions=\"6;6\"/><many dimensions=\"6;6\" multi_instances=\"true\"/></menu>");
    fenwix::ImageTextPushButton one(nullptr, "menu/one");
    fenwix::ImageTextPushButton many(nullptr, "menu/many");
    fenwix::ImagePushButton image(nullptr, "menu/many");
    EXPECT_TRUE(one.is_visually_editable());
    EXPECT_FALSE(many.is_visually_editable());
    EXPECT_TRUE(image.is_visually_editable());
}

// set_state_image ignores states -1 and 4, and state_image returns null for them. Only states 0 to
// 3 hold images.
TEST_F(ImageTextPushButtonTest, StateImagesOutsideTheFourStatesAreNone)
{
    UseButtonSkin("<menu><ok dimensions=\"6;6\"/></menu>");
    fenwix::ImageTextPushButton button(nullptr, "menu/ok");
    Zest::MemoryImage image;
    image.Create(1, 1);
    for (int state : {-1, 4})
        button.set_state_image(&image, state);
    for (int state : {-1, 0, 1, 2, 3, 4})
        EXPECT_EQ(button.state_image(state), nullptr) << state;
    button.set_state_image(&image, fenwix::disabled_state);
    EXPECT_EQ(button.state_image(fenwix::disabled_state), &image);
}

// ---- ImageCheckButton -------------------------------------------------------------------------

class ImageCheckButtonTest : public ButtonWorld {};

// Four unchecked images, then their checked twins in the same order, so images[i + 4] is the
// checked form of images[i].
const char* const kCheckImages[] = {"normal",         "active",         "selected",         "disabled",
                                    "checked-normal", "checked-active", "checked-selected", "checked-disabled"};

// A release toggles the check even outside the button, and the handler hears each change.
// set_checked with the current value is silent. Only the release inside counts as a click.
TEST_F(ImageCheckButtonTest, EveryPressAndReleaseTogglesAndTheHandlerHearsOnlyChanges)
{
    UseButtonSkin(kButtonSkin);
    std::vector<Zest::Image*> images;
    for (const char* name : kCheckImages)
        images.push_back(AddImage(std::string("menu/b/") + name, 1, 1));
    fenwix::ImageCheckButton button(nullptr, "menu/b");
    std::vector<bool> heard;
    int clicks = 0;
    button.set_handler([&heard](bool checked) { heard.push_back(checked); });
    button.set_on_click([&clicks] { ++clicks; });
    EXPECT_EQ(button.shown_image(), images[0]);

    // Worked step: pressed while checked and released at kOutside, the button unchecks and shows
    // images[2], the unchecked selected image. The handler hears false, and no click happens.
    const struct {
        const char* step;
        std::function<void()> act;
        bool checked;
        Zest::Image* shown;
        std::vector<bool> heard;
    } steps[] = {
        {"hover", [&] { MoveTo(button, kInside); }, false, images[1], {}},
        {"press", [&] { Press(button, kInside); }, false, images[2], {}},
        // Chosen while the press is still recorded: the selected image of the new state.
        {"release", [&] { Release(button, kInside); }, true, images[6], {true}},
        {"hover again", [&] { MoveTo(button, {12, 21}); }, true, images[6], {true}},
        {"leave", [&] { MoveTo(button, kOutside); }, true, images[4], {true}},
        {"press", [&] { Press(button, kInside); }, true, images[6], {true}},
        {"release outside", [&] { Release(button, kOutside); }, false, images[2], {true, false}},
        {"same value", [&] { button.set_checked(false); }, false, images[2], {true, false}},
        {"set", [&] { button.set_checked(true); }, true, images[4], {true, false, true}},
    };
    // The steps share one button, so each one starts from the state the one before left.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(button.is_checked(), s.checked);
        EXPECT_EQ(button.shown_image(), s.shown);
        EXPECT_EQ(heard, s.heard);
    }
    // Of two releases, only the one over the button clicked.
    EXPECT_EQ(clicks, 1);
}

// The check button draws its image unstretched, from the image's whole 3 x 3 rectangle. Disabled,
// it shows the unchecked disabled image even while checked.
TEST_F(ImageCheckButtonTest, ItDrawsUnstretchedAndDisabledWithTheUncheckedDisabledImage)
{
    UseButtonSkin(kButtonSkin);
    std::vector<Zest::Image*> images;
    for (const char* name : kCheckImages)
        images.push_back(AddImage(std::string("menu/b/") + name, 3, 3));
    fenwix::ImageCheckButton button(nullptr, "menu/b");
    button.set_checked(true);

    auto calls = Drawn(button, ImageOp::BlitImage);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source, images[4]);
    EXPECT_EQ(calls[0].sourceRect, Zest::Rect(0, 0, 3, 3));
    EXPECT_TRUE(Drawn(button, ImageOp::BlitImageStretched).empty());

    button.disable();
    calls = Drawn(button, ImageOp::BlitImage);
    ASSERT_EQ(calls.size(), 1u);
    // Checked and disabled, the button shows images[3], not checked-disabled.
    EXPECT_EQ(calls[0].source, images[3]);
}

} } // namespace
