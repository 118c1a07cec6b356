#include "fenwix/gui/BasicScreen.h"

#include <algorithm>
#include <cstdint>

#include "base/Error.h"
#include "fenwix/gui/PushScreenEffect.h"
#include "fenwix/gui/ScreenSystem.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace velko::fenwix {

namespace {

// Every widget flag: update, redraw every update, draw, clip, mouse, focus.
constexpr std::int32_t all_widget_flags = 63;
// What an enabled screen's widgets are given: all but the redraw on every update, which the root
// control asks for itself while its screen says that its picture may change unmarked
// (redraws_every_update).
constexpr std::int32_t enabled_widget_flags = all_widget_flags & ~Zest::WIDGETFLAGS_MARK_DIRTY;
constexpr int key_enter = 13;
constexpr int key_escape = 27;

} // namespace

struct BasicScreen::Record {
    std::string name;
    Zest::MemoryImage shade_image;
    std::unique_ptr<StaticImage> shade_control;
    std::unique_ptr<ScreenControl> control;
    float shade = 0.0f;
    PushScreenEffect* push_effect = nullptr;  // not owned: the derived screen keeps it
    std::unique_ptr<PushScreenEffectControl> effect_control;
    // Whether this screen is counted among the system's modal screens. The modal flag alone cannot
    // tell: nothing clears it, so a screen pushed modally once stays "modal" when pushed normally.
    bool counted_modal = false;
};

// ---- BasicScreen -------------------------------------------------------------------------------

BasicScreen::BasicScreen(ScreenSystem* system, const std::string& name)
    : screens::Screen(system), m_record(std::make_unique<Record>())
{
    m_record->name = name;
    m_record->control = std::make_unique<ScreenControl>(name, this);
    build_shade();
}

BasicScreen::~BasicScreen()
{
    // A destroyed screen leaves a null entry whose pop cannot tell that it was modal.
    if (m_record->counted_modal)
        --screen_system()->m_modal_count;
    m_record->name.clear();
    // Each control leaves the widget manager as it is deleted (a root control leaves its container).
    m_record->control.reset();
    m_record->effect_control.reset();
    m_record->shade_control.reset();
    m_record.reset();
    // Its pictures, and those of the screen built on it, are let go now.
    note_screen_gone();
}

ScreenControl* BasicScreen::control() const
{
    if (!m_record || !m_record->control)
        throw_logic_error({__FILE__, __LINE__, "velko::fenwix::BasicScreen::control"}, "There is no control installed.");
    return m_record->control.get();
}

ScreenSystem* BasicScreen::screen_system() const
{
    return static_cast<ScreenSystem*>(screens::Screen::screen_system());
}

const std::string& BasicScreen::name() const
{
    return m_record->name;
}

math::Dimensions2<int> BasicScreen::control_dimensions() const
{
    return control()->dimensions();
}

void BasicScreen::set_controls_visible(bool visible)
{
    if (is_modal())
        m_record->shade_control->set_visible(visible);
    control()->set_visible(visible);
}

float BasicScreen::shade() const
{
    return m_record->shade;
}

void BasicScreen::set_shade(float fraction)
{
    set_shade_alpha(static_cast<int>(fraction * 255.0f + 0.5f));
}

void BasicScreen::set_shade_alpha(int alpha)
{
    Zest::MemoryImage& image = m_record->shade_image;
    image.Clear();
    if (alpha > 0) {
        if (std::uint32_t* bits = image.GetBits()) {
            // Black of that alpha; an alpha past 255 cannot be stored and is as dark as it gets.
            const std::uint32_t pixel = static_cast<std::uint32_t>(std::min(alpha, 255)) << 24;
            std::fill_n(bits, image.PixelCount(), pixel);
            image.BitsChanged();
        }
    }
    m_record->shade = static_cast<float>(alpha) * (1.0f / 255.0f);
}

PushScreenEffect* BasicScreen::push_effect() const
{
    return m_record->push_effect;
}

StaticImage* BasicScreen::shade_control() const
{
    return m_record->shade_control.get();
}

PushScreenEffectControl* BasicScreen::effect_control() const
{
    return m_record->effect_control.get();
}

void BasicScreen::build_shade()
{
    const math::Dimensions2<std::int32_t> size = screen_size();
    m_record->shade_image.Create(size.width, size.height);
    // Each modal screen over another shades a little less, so the stack does not turn black.
    set_shade_alpha(128 / (screen_system()->modal_count() + 1));

    m_record->shade_control = std::make_unique<StaticImage>(std::string());
    m_record->shade_control->set_image(&m_record->shade_image);
    m_record->shade_control->hide();

    m_record->effect_control = std::make_unique<PushScreenEffectControl>();
    m_record->effect_control->set_position({0, 0});
    m_record->effect_control->set_dimensions({size.width, size.height});
}

void BasicScreen::on_enabled()
{
    if (is_modal() && !m_record->push_effect)
        m_record->shade_control->set_visible(true);
    control()->widget()->mWidgetFlagsMod = Zest::FlagAdjust{enabled_widget_flags, 0};
}

void BasicScreen::on_disabled()
{
    if (m_record->push_effect)
        end_push_effect();
    if (is_modal())
        m_record->shade_control->hide();
    // Still in the widget tree, but neither updated, drawn, hit nor focused.
    control()->widget()->mWidgetFlagsMod = Zest::FlagAdjust{0, all_widget_flags};
}

void BasicScreen::on_activated()
{
    screen_system()->set_cursor(0);
    // Modal screens are centred each time they come on top; others keep their place.
    control()->set_centered(is_modal());
}

void BasicScreen::on_calculate()
{
    PushScreenEffect* effect = m_record->push_effect;
    if (!effect)
        return;
    PushScreenEffectControl* shown = m_record->effect_control.get();
    shown->mark_dirty();
    // The effect advances once per drawn frame at most, so it never outruns the display.
    if (!shown->has_drawn())
        return;
    shown->reset_drawn();
    if (effect->update())
        return;
    end_push_effect();
    on_push_effect_finished();
}

void BasicScreen::install()
{
    screen_system()->root()->AddWidget(m_record->shade_control->widget());
}

void BasicScreen::uninstall()
{
    screen_system()->root()->RemoveWidget(m_record->shade_control->widget());
}

void BasicScreen::start_push_effect()
{
    PushScreenEffect* effect = get_push_effect();
    m_record->push_effect = effect;
    if (!effect)
        return;
    PushScreenEffectControl* shown = m_record->effect_control.get();
    // In front of the screen's control.
    screen_system()->root()->AddWidget(shown->widget());
    shown->set_effect(effect);
    effect->set_control(shown);
    hide_controls();
    effect->start();
    effect->set_running(true);
}

// The effect ended or is abandoned: its control goes and the screen's controls come back.
void BasicScreen::end_push_effect()
{
    screen_system()->root()->RemoveWidget(m_record->effect_control->widget());
    PushScreenEffect* effect = m_record->push_effect;
    effect->set_running(false);
    m_record->push_effect = nullptr;
    effect->finish();
    set_controls_visible(true);
}

// ---- ScreenControl -----------------------------------------------------------------------------

// The background image; a picture file is held so the skin's cache cannot let it go under us.
struct ScreenControl::Background {
    Zest::SharedImageHandle picture;
    Zest::Image* image = nullptr;
};

ScreenControl::ScreenControl(const std::string& name, BasicScreen* screen)
    : Control(name), m_screen(screen), m_background(std::make_unique<Background>())
{
    Skin* resources = skin();
    if (name.empty() || !resources)
        return;
    if (resources->value_exist(name + "/background-image/@path")) {
        m_background->picture = resources->path_image(name + "/background-image", false);
        m_background->image = m_background->picture.GetImage();
    } else {
        m_background->image = resources->find_image(name + "/background");
    }
    Zest::Image* image = m_background->image;
    if (image && dimensions() == math::Dimensions2<int>{0, 0})
        set_dimensions({image->GetWidth(), image->GetHeight()});
}

ScreenControl::~ScreenControl() = default;

Zest::Image* ScreenControl::background() const
{
    return m_background->image;
}

void ScreenControl::set_centered(bool centered)
{
    m_centered = centered;
    if (!centered)
        return;
    const math::Dimensions2<std::int32_t> screen = screen_size();
    const math::Dimensions2<int> size = dimensions();
    set_position({screen.width / 2 - size.width / 2, screen.height / 2 - size.height / 2});
}

EventResult ScreenControl::accept_event(events::Event* /*event*/)
{
    return EventResult(true);
}

EventResult ScreenControl::handle_event(events::Event* event)
{
    EventResult result;
    // A screen stepping aside leaves the pointer to the screens under it.
    if (m_screen->steps_aside() && dynamic_cast<events::CursorEvent*>(event) != nullptr)
        return result;
    // A modal screen swallows what reaches its root, so the screens below see it handled.
    if (m_screen->is_modal())
        result.set(true);
    if (!m_screen->is_top())
        return result;
    result.set(true);
    // The root is collected after its children: a control that handled the event keeps it from
    // the screen.
    if (event->handled_by())
        return result;
    if (dynamic_cast<SelectPressEvent*>(event)) {
        m_screen->on_select();
    } else if (const auto* key = dynamic_cast<KeyPressEvent*>(event)) {
        if (key->key() == key_enter)
            m_screen->on_forward();
        else if (key->key() == key_escape)
            m_screen->on_back();
    }
    return result;
}

void ScreenControl::draw(Zest::Graphics* g)
{
    if (Zest::Image* image = m_background->image) {
        const math::Dimensions2<int> size = dimensions();
        if (image->GetWidth() == size.width && image->GetHeight() == size.height)
            g->DrawImage(image, 0, 0);
        else
            g->DrawImageScaled(image, 0, 0, size.width, size.height);
    }
    m_screen->on_screen_control_draw(g);
}

void ScreenControl::mouse_move(int x, int y)
{
    m_screen->on_mouse_move(x, y);
}

// ---- The screen system's push and pop hooks ----------------------------------------------------

namespace {

// The shade goes on the root first, so the screen's control lies in front of it.
void put_on_root(BasicScreen* screen, Zest::WidgetManager* root)
{
    screen->install();
    root->AddWidget(screen->control()->widget());
}

} // namespace

void ScreenSystem::on_screen_pushed(screens::Screen* screen)
{
    auto* basic = dynamic_cast<BasicScreen*>(screen);
    if (!basic)
        return;
    release_hover_below(basic);
    put_on_root(basic, m_root);
    basic->start_push_effect();
}

void ScreenSystem::on_modal_screen_pushed(screens::Screen* screen)
{
    auto* basic = dynamic_cast<BasicScreen*>(screen);
    if (!basic)
        return;
    release_hover_below(basic);
    put_on_root(basic, m_root);
    // A screen already counted (pushed modally again while listed) is counted once.
    if (!basic->m_record->counted_modal) {
        basic->m_record->counted_modal = true;
        ++m_modal_count;
    }
    basic->start_push_effect();
}

void ScreenSystem::on_screen_popped()
{
    auto* basic = dynamic_cast<BasicScreen*>(top());
    if (!basic)
        return;
    m_root->RemoveWidget(basic->control()->widget());
    basic->uninstall();
    if (basic->m_record->counted_modal) {
        basic->m_record->counted_modal = false;
        --m_modal_count;
    }
    basic->on_removed();
}

} // namespace velko::fenwix
