// Basic screens on the screen system: the shade of modal screens and the modal count, centring,
// Escape, Enter and select reaching the top screen only, push effects (hiding the controls until
// the effect ends, abandoned by a pop), the background sizing the root, and screen capture.
// Drawing goes through the widget manager into memory images whose pixels are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScreenWorld.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/Statics.h"
#include "framework/widgets/Widget.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using velko::math::Dimensions2;
using test_support::green;
using test_support::red;
using velko::math::Point2;

// Counts what an effect is asked; update answers true while runs_left lasts.
class CountingEffect : public fenwix::PushScreenEffect {
public:
    explicit CountingEffect(fenwix::BasicScreen* screen, int runs) : PushScreenEffect(screen), runs_left(runs) {}
    void start() override { ++starts; }
    bool update() override
    {
        ++updates;
        return runs_left-- > 0;
    }
    void finish() override { ++finishes; }
    int runs_left;
    int starts = 0;
    int updates = 0;
    int finishes = 0;
};

// Writes "<tag>:back", ":forward", ":select", ":finished", ":removed" into a shared log.
class LoggingScreen : public fenwix::BasicScreen {
public:
    LoggingScreen(fenwix::ScreenSystem* system, const std::string& name, std::vector<std::string>* log, std::string tag)
        : BasicScreen(system, name), m_log(log), m_tag(std::move(tag))
    {
    }
    void on_back() override { m_log->push_back(m_tag + ":back"); }
    void on_forward() override { m_log->push_back(m_tag + ":forward"); }
    void on_select() override { m_log->push_back(m_tag + ":select"); }
    void on_removed() override { m_log->push_back(m_tag + ":removed"); }
    void on_push_effect_finished() override { m_log->push_back(m_tag + ":finished"); }
    fenwix::PushScreenEffect* get_push_effect() override { return effect.get(); }
    bool redraws_every_update() const override { return moving; }

    std::unique_ptr<CountingEffect> effect;
    // Whether the screen's picture may change without a control marking itself.
    bool moving = true;

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
};

// Fills its rectangle with one colour.
class PaintedControl : public fenwix::Control {
public:
    PaintedControl(fenwix::Control* parent, std::uint32_t argb) : Control(parent, ""), m_argb(argb) {}
    void draw(Zest::Graphics* g) override
    {
        g->SetColor(Zest::Color(static_cast<int>(m_argb)));
        const Dimensions2<int> size = dimensions();
        g->FillRect(0, 0, size.width, size.height);
    }

private:
    std::uint32_t m_argb;
};

// A child control that accepts select presses and handles them when told to.
class PressTaker : public fenwix::Control {
public:
    PressTaker(fenwix::Control* parent, bool handles) : Control(parent, ""), m_handles(handles) {}
    fenwix::EventResult accept_event(velko::events::Event* event) override
    {
        return fenwix::EventResult(dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr);
    }
    fenwix::EventResult handle_event(velko::events::Event*) override { return fenwix::EventResult(m_handles); }

private:
    bool m_handles;
};

class BasicScreenTest : public test_support::ScreenWorld {
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        UseSkin("<menu><start dimensions=\"200;100\"/><dialog dimensions=\"50;20\"/></menu>");
    }

    std::unique_ptr<LoggingScreen> Make(const std::string& name, const std::string& tag)
    {
        return std::make_unique<LoggingScreen>(m_system.get(), name, &log, tag);
    }

    bool OnRoot(fenwix::Control* control) const { return m_app->mWidgetManager->HasWidget(control->widget()); }

    // One update of the widgets and the screens, then the frame into the image: whether anything was drawn.
    bool UpdateAndDraw(Zest::MemoryImage& image)
    {
        Zest::WidgetManager* manager = m_app->mWidgetManager;
        manager->RunUpdate();
        m_system->calculate();
        manager->mImage = &image;
        const bool drew = manager->DrawDirtyWidgets();
        manager->mImage = nullptr;
        return drew;
    }

    // Past the updates that follow input (the start counts as input).
    void Settle(Zest::MemoryImage& image)
    {
        for (int i = 0; i < 20; ++i)
            UpdateAndDraw(image);
    }

    std::vector<std::string> log;
};

TEST_F(BasicScreenTest, AModalPushKeepsTheLowerScreenEnabledUnderACentredScreenAndItsShade)
{
    auto lower = Make("menu/start", "lower");
    m_system->push_screen(lower.get());
    m_system->calculate();
    auto dialog = Make("menu/dialog", "dialog");
    EXPECT_FLOAT_EQ(dialog->shade(), 128.0f / 255.0f);
    m_system->push_modal_screen(dialog.get());
    m_system->calculate();

    EXPECT_TRUE(lower->is_enabled());
    // Every flag but the redraw on every update, which the root asks for itself while its screen wants it.
    EXPECT_EQ(lower->control()->widget()->mWidgetFlagsMod.mAddFlags, 63 & ~Zest::WIDGETFLAGS_MARK_DIRTY);
    EXPECT_EQ(lower->control()->widget()->mWidgetFlagsMod.mRemoveFlags, 0);
    EXPECT_EQ(m_system->modal_count(), 1);
    EXPECT_TRUE(dialog->shade_control()->is_visible());
    EXPECT_EQ(dialog->control()->position(), (Point2<int>{75, 40}));

    // The shade covers the whole screen, in front of the lower screen and behind the dialog.
    auto screen = DrawScreen();
    EXPECT_EQ(Pixel(*screen, 0, 0), 0x80000000u);
    EXPECT_EQ(Pixel(*screen, screen_width - 1, screen_height - 1), 0x80000000u);

    // A screen made over one modal screen shades half as much.
    auto second = Make("menu/dialog", "second");
    EXPECT_FLOAT_EQ(second->shade(), 64.0f / 255.0f);

    m_system->pop_screen();
    m_system->calculate();
    EXPECT_EQ(m_system->modal_count(), 0);
    EXPECT_FALSE(OnRoot(dialog->control()));
    EXPECT_FALSE(OnRoot(dialog->shade_control()));
    EXPECT_EQ(log, (std::vector<std::string>{"dialog:removed"}));
}

TEST_F(BasicScreenTest, EscapeEnterAndAnUnhandledSelectReachOnlyTheTopScreen)
{
    for (const bool modal : {false, true}) {
        auto lower = Make("menu/start", "lower");
        auto top = Make("menu/dialog", "top");
        m_system->push_screen(lower.get());
        if (modal)
            m_system->push_modal_screen(top.get());
        else
            m_system->push_screen(top.get());
        m_system->calculate();
        log.clear();

        fenwix::Input& input = m_system->input();
        fenwix::KeyPressEvent escape(&input, 27, false);
        fenwix::KeyPressEvent enter(&input, 13, false);
        fenwix::KeyPressEvent other(&input, 'A', false);
        fenwix::KeyReleaseEvent released(&input, 27);
        fenwix::SelectPressEvent select(&input);
        for (velko::events::Event* event : std::initializer_list<velko::events::Event*>{
                 &escape, &enter, &other, &released, &select}) {
            m_system->dispatch_event(event);
            EXPECT_EQ(event->handled_by(), top->control()) << modal;
        }
        EXPECT_EQ(log, (std::vector<std::string>{"top:back", "top:forward", "top:select"})) << modal;
        top.reset();
        lower.reset();
        m_system->calculate();
    }
}

TEST_F(BasicScreenTest, APressHandledByAControlKeepsSelectFromTheScreen)
{
    for (const bool handles : {true, false}) {
        auto screen = Make("menu/start", "screen");
        PressTaker child(screen->control(), handles);
        child.set_dimensions({10, 10});
        m_system->push_screen(screen.get());
        m_system->calculate();
        log.clear();
        fenwix::SelectPressEvent select(&m_system->input());
        m_system->dispatch_event(&select);
        if (handles) {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(select.handled_by(), &child);
        } else {
            EXPECT_EQ(log, (std::vector<std::string>{"screen:select"}));
            EXPECT_EQ(select.handled_by(), screen->control());
        }
        m_system->pop_screen();
        m_system->calculate();
    }
}

TEST_F(BasicScreenTest, APushEffectHidesTheControlsUntilItsUpdateAnswersFalse)
{
    auto lower = Make("menu/start", "lower");
    auto dialog = Make("menu/dialog", "dialog");
    dialog->effect = std::make_unique<CountingEffect>(dialog.get(), 1);
    CountingEffect& effect = *dialog->effect;
    m_system->push_screen(lower.get());
    m_system->push_modal_screen(dialog.get());
    m_system->calculate();

    EXPECT_EQ(effect.starts, 1);
    EXPECT_TRUE(effect.is_running());
    EXPECT_EQ(effect.control(), dialog->effect_control());
    EXPECT_EQ(dialog->push_effect(), &effect);
    EXPECT_TRUE(OnRoot(dialog->effect_control()));
    EXPECT_FALSE(dialog->control()->is_visible());
    EXPECT_FALSE(dialog->shade_control()->is_visible());

    // Not drawn since: no update.
    m_system->calculate();
    EXPECT_EQ(effect.updates, 0);

    // The effect takes the input meanwhile.
    fenwix::KeyPressEvent escape(&m_system->input(), 27, false);
    m_system->dispatch_event(&escape);
    EXPECT_EQ(escape.handled_by(), dialog->effect_control());

    DrawScreen();
    m_system->calculate();
    EXPECT_EQ(effect.updates, 1);
    EXPECT_FALSE(dialog->control()->is_visible());
    m_system->calculate();
    EXPECT_EQ(effect.updates, 1);
    EXPECT_EQ(effect.finishes, 0);

    DrawScreen();
    m_system->calculate();
    EXPECT_EQ(effect.updates, 2);
    EXPECT_TRUE(dialog->control()->is_visible());
    EXPECT_TRUE(dialog->shade_control()->is_visible());
    EXPECT_FALSE(OnRoot(dialog->effect_control()));
    EXPECT_FALSE(effect.is_running());
    // Ended: it lets its pictures go once.
    EXPECT_EQ(effect.finishes, 1);
    EXPECT_EQ(dialog->push_effect(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"dialog:finished"}));
}

TEST_F(BasicScreenTest, APopDuringTheEffectAbandonsItAndShowsTheControlsBeforeTheyGo)
{
    auto screen = Make("menu/start", "screen");
    screen->effect = std::make_unique<CountingEffect>(screen.get(), 1000);
    m_system->push_screen(screen.get());
    m_system->calculate();
    ASSERT_FALSE(screen->control()->is_visible());

    m_system->pop_screen();
    m_system->calculate();
    EXPECT_FALSE(screen->effect->is_running());
    EXPECT_EQ(screen->effect->finishes, 1);
    EXPECT_EQ(screen->push_effect(), nullptr);
    EXPECT_TRUE(screen->control()->is_visible());
    EXPECT_FALSE(OnRoot(screen->control()));
    EXPECT_FALSE(OnRoot(screen->effect_control()));
    EXPECT_TRUE(m_app->mWidgetManager->mWidgets.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"screen:removed"}));
}

TEST_F(BasicScreenTest, AScreenDestroyedDuringItsEffectTakesEveryWidgetOffTheRoot)
{
    auto lower = Make("menu/start", "lower");
    auto dialog = Make("menu/dialog", "dialog");
    dialog->effect = std::make_unique<CountingEffect>(dialog.get(), 1000);
    m_system->push_screen(lower.get());
    m_system->push_modal_screen(dialog.get());
    m_system->calculate();
    ASSERT_TRUE(OnRoot(dialog->effect_control()));
    ASSERT_TRUE(OnRoot(dialog->shade_control()));

    dialog.reset();
    // The lower screen's shade and root only; drawing and the next step reach nothing of the dead one.
    EXPECT_EQ(m_app->mWidgetManager->mWidgets.size(), 2u);
    DrawScreen();
    m_system->calculate();
    EXPECT_EQ(m_system->top(), lower.get());
    EXPECT_EQ(m_system->modal_count(), 0);
}

TEST_F(BasicScreenTest, TheShadeFractionBecomesTheAlphaOfEveryShadePixel)
{
    const struct {
        float fraction;
        std::uint32_t pixel;
    } cases[] = {{0.25f, 0x40000000u}, {0.0f, 0u}, {1.0f, 0xFF000000u}};
    auto dialog = Make("menu/dialog", "dialog");
    m_system->push_modal_screen(dialog.get());
    m_system->calculate();
    for (const auto& c : cases) {
        dialog->set_shade(c.fraction);
        EXPECT_FLOAT_EQ(dialog->shade(), static_cast<float>(c.pixel >> 24) / 255.0f) << c.fraction;
        auto screen = DrawScreen();
        EXPECT_EQ(Pixel(*screen, 0, 0), c.pixel) << c.fraction;
        EXPECT_EQ(Pixel(*screen, screen_width - 1, screen_height - 1), c.pixel) << c.fraction;
    }
}

TEST_F(BasicScreenTest, TheModalCountFollowsModalScreensOnly)
{
    auto lower = Make("menu/start", "lower");
    auto dialog = Make("menu/dialog", "dialog");
    m_system->push_screen(lower.get());
    m_system->push_modal_screen(dialog.get());
    m_system->calculate();
    ASSERT_EQ(m_system->modal_count(), 1);

    // Popped, then pushed normally: the screen keeps its modal flag but is not counted again.
    m_system->pop_screen();
    m_system->calculate();
    m_system->push_screen(dialog.get());
    m_system->calculate();
    m_system->pop_screen();
    m_system->calculate();
    EXPECT_EQ(m_system->modal_count(), 0);
    EXPECT_FLOAT_EQ(Make("menu/dialog", "fresh")->shade(), 128.0f / 255.0f);

    // Destroyed while listed: its null entry is popped without knowing it was modal.
    m_system->push_modal_screen(dialog.get());
    m_system->calculate();
    ASSERT_EQ(m_system->modal_count(), 1);
    dialog.reset();
    EXPECT_EQ(m_system->modal_count(), 0);
    EXPECT_EQ(m_app->mWidgetManager->mWidgets.size(), 2u);  // the lower screen's shade and root
    m_system->calculate();
    EXPECT_EQ(m_system->top(), lower.get());
    EXPECT_FLOAT_EQ(Make("menu/dialog", "fresh")->shade(), 128.0f / 255.0f);
}

TEST_F(BasicScreenTest, TheBackgroundSizesARootWithoutSizeAndIsStretchedToAGivenOne)
{
    WritePicture("data/bg.png", 800, 600, green);
    WritePicture("data/tiny.png", 4, 2, green);
    UseSkin("<menu><big><background-image path=\"bg.png\"/></big>"
            "<small dimensions=\"8;4\"><background-image path=\"tiny.png\"/></small><none/></menu>");
    auto big = Make("menu/big", "big");
    EXPECT_EQ(big->control_dimensions(), (Dimensions2<int>{800, 600}));
    auto none = Make("menu/none", "none");
    EXPECT_EQ(none->control()->background(), nullptr);
    EXPECT_EQ(none->control_dimensions(), (Dimensions2<int>{0, 0}));

    auto small = Make("menu/small", "small");
    ASSERT_EQ(small->control_dimensions(), (Dimensions2<int>{8, 4}));
    std::unique_ptr<Zest::MemoryImage> image(fenwix::create_screen_image(small.get()));
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 0, 0), green));
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 7, 3), green));
}

TEST_F(BasicScreenTest, CapturingAHiddenRootDrawsTheWholeTreeAndLeavesItHidden)
{
    WritePicture("data/tiny.png", 8, 4, green);
    UseSkin("<menu><shot><background-image path=\"tiny.png\"/></shot><start dimensions=\"200;100\"/></menu>");
    auto shot = Make("menu/shot", "shot");
    PaintedControl child(shot->control(), red);
    child.set_position({5, 1});
    child.set_dimensions({2, 2});
    // Covered by a normal push: disabled, its widgets take no flags.
    auto cover = Make("menu/start", "cover");
    m_system->push_screen(shot.get());
    m_system->push_screen(cover.get());
    m_system->calculate();
    shot->control()->hide();

    std::unique_ptr<Zest::MemoryImage> image(fenwix::create_screen_image(shot.get()));
    ASSERT_EQ(image->GetWidth(), 8);
    ASSERT_EQ(image->GetHeight(), 4);
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 0, 0), green));
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 4, 1), green));
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 5, 1), red));
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 6, 2), red));
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 7, 3), green));
    EXPECT_FALSE(shot->control()->is_visible());
}

TEST_F(BasicScreenTest, AStillScreenIsDrawnOnlyWhenAControlOnItChangesOrInputCame)
{
    auto lower = Make("menu/start", "lower");
    lower->moving = false;
    PaintedControl child(lower->control(), red);
    child.set_dimensions({10, 10});
    m_system->push_screen(lower.get());
    m_system->calculate();
    auto image = Blank(screen_width, screen_height);
    EXPECT_TRUE(UpdateAndDraw(*image));
    Settle(*image);

    // Nothing changes: nothing is drawn, update after update.
    EXPECT_FALSE(UpdateAndDraw(*image));
    EXPECT_FALSE(UpdateAndDraw(*image));
    EXPECT_TRUE(test_support::Shows(Pixel(*image, 5, 5), red));

    // A control marks itself: one frame.
    child.mark_dirty();
    EXPECT_TRUE(UpdateAndDraw(*image));
    EXPECT_FALSE(UpdateAndDraw(*image));

    // Input: the screen is drawn on the updates after it (what it does may reach the screen in a later
    // step), then no more.
    m_app->mWidgetManager->OnMouseMove(50, 50);
    EXPECT_TRUE(UpdateAndDraw(*image));
    EXPECT_TRUE(UpdateAndDraw(*image));
    Settle(*image);
    EXPECT_FALSE(UpdateAndDraw(*image));

    // A screen whose picture may change unmarked is drawn on every update.
    lower->moving = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(UpdateAndDraw(*image));
}

TEST_F(BasicScreenTest, ADialogDrawnAgainHasTheScreensBelowItDrawnFirst)
{
    auto lower = Make("menu/start", "lower");
    lower->moving = false;
    PaintedControl ground(lower->control(), green);
    ground.set_dimensions({screen_width, screen_height});
    auto dialog = Make("menu/dialog", "dialog");
    dialog->moving = false;
    // Half see-through, as a dialog's frame is at its edges.
    PaintedControl glass(dialog->control(), 0x80FF0000u);
    glass.set_dimensions({50, 20});
    m_system->push_screen(lower.get());
    m_system->push_modal_screen(dialog.get());
    m_system->calculate();
    auto image = Blank(screen_width, screen_height);
    Settle(*image);
    const std::uint32_t once = Pixel(*image, 100, 50);
    const std::uint32_t shaded = Pixel(*image, 0, 0);
    ASSERT_NE(once, shaded);

    // Only the dialog changed, but the shade and the screen below are drawn under it again: its
    // see-through part is not laid over its own last picture.
    glass.mark_dirty();
    EXPECT_TRUE(UpdateAndDraw(*image));
    EXPECT_EQ(Pixel(*image, 100, 50), once);
    EXPECT_EQ(Pixel(*image, 0, 0), shaded);
}

} } // namespace
