/*
 * Small input controls for the shell's screens and the in-level tip button. Each callback runs
 * through run(), which calls a copy, so a callback may destroy its own control. The tip button
 * switches between two picture sets at each draw, chosen by the level's tip charge and a skin
 * flag.
 */
#include "shell/ScreenControls.h"

#include "base/Error.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "gamescreen/GameDesktop.h"
#include "logic/game/Game.h"
#include "shell/Accessors.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace velko::game::gui {

namespace {

// Runs a copy: the callback may destroy the control that holds it.
template <class F, class... Args>
void run(const F& callback, Args... args)
{
    if (!callback)
        return;
    const F copy = callback;
    copy(args...);
}

} // namespace

// ---- DummyAnyKeyScreenControl ------------------------------------------------------------------

DummyAnyKeyScreenControl::DummyAnyKeyScreenControl(fenwix::Control* parent)
{
    attach_to(parent);
}

DummyAnyKeyScreenControl::~DummyAnyKeyScreenControl() = default;

void DummyAnyKeyScreenControl::set_callback(std::function<void()> callback)
{
    m_callback = std::move(callback);
}

fenwix::EventResult DummyAnyKeyScreenControl::accept_event(events::Event* event)
{
    // Accepts left presses and every key event. handle_event then keeps only the left press and
    // the space bar.
    return fenwix::EventResult(dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::KeyEvent*>(event) != nullptr);
}

fenwix::EventResult DummyAnyKeyScreenControl::handle_event(events::Event* event)
{
    // Key code 32 is the space bar. Only a key press event with it counts, so a space release
    // stays unhandled.
    constexpr int space_key = 32;
    const auto* key = dynamic_cast<fenwix::KeyPressEvent*>(event);
    const bool any_key = dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr ||
                         (key != nullptr && key->key() == space_key);
    // A press another control took is not ours: a screen above swallows every event.
    if (!any_key || event->handled_by() != nullptr)
        return fenwix::EventResult();
    run(m_callback);
    return fenwix::EventResult(true);
}

// ---- InputControl ------------------------------------------------------------------------------

struct InputControl::Impl {
    std::function<void(int)> on_key_press;
    std::function<void()> on_select_press;
    std::function<void()> on_select_release;
};

InputControl::InputControl() : m_impl(std::make_unique<Impl>()) {}

InputControl::~InputControl() = default;

void InputControl::set_on_key_press(std::function<void(int)> callback)
{
    m_impl->on_key_press = std::move(callback);
}

void InputControl::set_on_select_press(std::function<void()> callback)
{
    m_impl->on_select_press = std::move(callback);
}

void InputControl::set_on_select_release(std::function<void()> callback)
{
    m_impl->on_select_release = std::move(callback);
}

fenwix::EventResult InputControl::accept_event(events::Event* event)
{
    // Accepts pointer movement, the buttons, the wheel, and char and key events, so they all pass
    // through handle_event.
    return fenwix::EventResult(dynamic_cast<fenwix::PositionEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::SelectReleaseEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::ContextPressEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::ContextReleaseEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::WheelEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::MiddlePressEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::MiddleReleaseEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::CharEvent*>(event) != nullptr ||
                               dynamic_cast<fenwix::KeyEvent*>(event) != nullptr);
}

fenwix::EventResult InputControl::handle_event(events::Event* event)
{
    // The event stays unhandled so the other controls still see it; one they handled is theirs.
    if (event == nullptr || event->handled_by() != nullptr)
        return fenwix::EventResult();
    // Only key presses and left presses and releases reach a callback. The other accepted events,
    // and the key of a release, are ignored.
    if (const auto* key = dynamic_cast<fenwix::KeyPressEvent*>(event))
        run(m_impl->on_key_press, static_cast<int>(key->key()));
    else if (dynamic_cast<fenwix::SelectPressEvent*>(event) != nullptr)
        run(m_impl->on_select_press);
    else if (dynamic_cast<fenwix::SelectReleaseEvent*>(event) != nullptr)
        run(m_impl->on_select_release);
    return fenwix::EventResult();
}

// ---- GameTipButton -----------------------------------------------------------------------------

namespace {

// One look of the tip button: its three state pictures (resources, not owned) and a copy of the
// normal one in memory, whose alpha is the click mask.
struct TipLook {
    // Indices 0, 1 and 2 hold the normal, active and selected pictures. They are looked up in the
    // resources skin and may be null.
    Zest::Image* pictures[3] = {};
    std::shared_ptr<Zest::MemoryImage> mask;

    TipLook(const std::string& path, const char* normal, const char* active, const char* selected,
            const char* condition)
    {
        if (const fenwix::Skin* resources = fenwix::skin()) {
            pictures[0] = resources->find_image(path + normal);
            pictures[1] = resources->find_image(path + active);
            pictures[2] = resources->find_image(path + selected);
        }
        if (pictures[0] == nullptr || pictures[1] == nullptr || pictures[2] == nullptr)
            expect_failed(condition);
        // The mask is made only when the normal picture exists; otherwise it stays null. The
        // picture is drawn into a cleared image of its size, so the mask's alpha follows it.
        if (Zest::Image* source = pictures[0]) {
            mask = std::make_shared<Zest::MemoryImage>();
            mask->Create(source->GetWidth(), source->GetHeight());
            mask->Clear();
            Zest::Graphics g(mask.get());
            g.DrawImage(source, 0, 0);
        }
    }
};

} // namespace

struct GameTipButton::Impl {
    // Both looks are loaded here, once per button. A missing picture in either set is reported
    // with its own condition text.
    Impl(GameDesktop& desktop_, const std::string& path)
        : desktop(desktop_),
          tip(path, "/normal", "/active", "/selected",
              "normal.do_tip.image && active.do_tip.image && selected.do_tip.image"),
          buy(path, "/buy-normal", "/buy-active", "/buy-selected",
              "normal.buy_tip.image && active.buy_tip.image && selected.buy_tip.image")
    {
    }

    GameDesktop& desktop;
    std::function<void()> on_tip;
    TipLook tip;
    TipLook buy;
};

GameTipButton::GameTipButton(fenwix::Control* parent, const std::string& skin_path, GameDesktop& desktop)
    : ImageTextPushButton(parent, skin_path), m_impl(std::make_unique<Impl>(desktop, skin_path))
{
    // Every click goes through on_click, which picks the tip or the purchase.
    set_on_click([this] { on_click(); });
}

GameTipButton::~GameTipButton() = default;

void GameTipButton::set_on_tip(std::function<void()> callback)
{
    m_impl->on_tip = std::move(callback);
}

bool GameTipButton::shows_buy_set() const
{
    // A tip_progress below 1 means the tip is still charging.
    return m_impl->desktop.game().tip_progress() < 1.0f && tip_buy_enabled();
}

void GameTipButton::draw(Zest::Graphics* g)
{
    // The base draws with the state pictures set at the previous draw. A change of look shows from
    // the next draw.
    ImageTextPushButton::draw(g);
    const TipLook& look = shows_buy_set() ? m_impl->buy : m_impl->tip;
    for (int state = fenwix::normal_state; state <= fenwix::selected_state; ++state)
        set_state_image(look.pictures[state], state);
    set_input_mask(look.mask);
}

void GameTipButton::on_click()
{
    // With the tip charged, or buying off, a click only runs the tip callback.
    if (!shows_buy_set()) {
        run(m_impl->on_tip);
        return;
    }
    GameDesktop& desktop = m_impl->desktop;
    core::CampaignPlayer* player = desktop.player();
    // Without a player there is nothing to pay with.
    if (player == nullptr)
        return;
    // The purchase dialog is pushed as a modal screen for this level's game and the campaign
    // player.
    desktop.session_controller().push_modal_screen(
        create_tip_buy_screen(&desktop.screen_system(), desktop.game(), *player));
}

bool tip_buy_enabled()
{
    const fenwix::Skin* common = fenwix::common_skin();
    // False when there is no common skin or the value is absent. Any value other than exactly
    // "true" also gives false.
    return common != nullptr && common->value_exist_at("menu/game", "tip_buy") &&
           common->string("menu/game", "tip_buy") == "true";
}

// ---- Helpers -----------------------------------------------------------------------------------

math::Point2<int> current_mouse_position()
{
    ScreenSystem* system = screen_system();
    // Without a screen system the result is a default point.
    if (system == nullptr)
        return {};
    return system->mouse_position();
}

bool rects_overlap(const FloatRect& a, const FloatRect& b)
{
    // Touching edges fail: a right edge of 10 and a left edge of 10 give false.
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

} // namespace velko::game::gui
