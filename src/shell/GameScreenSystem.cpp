/*
 * Puts the wrapper's screen system together with the game's own state, kept in a private Impl_:
 * the application, the profiles, one session controller per class in a registry, the controller in
 * use, the start and focus flags, the cursor manager and the state last given to the system
 * pointer. The constructor sets the single-session controller, which only marks a start as
 * pending. Each calculate step then starts it once, gives it the step and brings the cursor into
 * agreement. Pushes and pops are passed on to the controller after the wrapper's own handling. The
 * destructor lets the controllers go before the rest of the object.
 */
#include "shell/GameScreenSystem.h"

#include <exception>
#include <ostream>
#include <map>

#include "base/ConfigStore.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "fenwix/gui/BasicScreen.h"
#include "framework/app/ZestAppBase.h"
#include "shell/CursorManager.h"
#include "shell/GameApp.h"
#include "shell/SessionController.h"
#include "platform/Window.h"

namespace velko::game::gui {

namespace {

// The wrapper's step before its configuration is read ("app/@dt" 0.033).
constexpr std::int64_t k_default_step_ms = 33;

// The game screen system's channel.
Logger s_log_error("Kavik.ScreenSystem", Logger::error_flag, 0);
[[maybe_unused]] const Logger s_log_info("Kavik.ScreenSystem", Logger::info_flag);

} // namespace

struct ScreenSystem::Impl_ {
    Impl_(GameApp* app, core::ProfilesList& profiles) : app(app), profiles(profiles) {}

    GameApp* app;
    core::ProfilesList& profiles;
    // Filled by controller_of, so a second request for the same class returns the controller
    // already made.
    std::map<std::type_index, std::shared_ptr<SessionControllerBase>> registry;
    std::shared_ptr<SingleSessionController> controller;
    // Set by each set_session_controller and cleared by the next step, which then starts the
    // controller.
    bool start_pending = false;
    bool started = false;
    bool focus_lost = false;
    CursorManager cursors;
    // Starts true, which matches a pointer this system has not hidden yet.
    bool system_cursor_shown = true;
};

ScreenSystem::ScreenSystem(Zest::WidgetManager* widgets, fenwix::ResourceManager* resources,
                           core::ProfilesList& profiles, GameApp* app)
    : fenwix::ScreenSystem(widgets, resources), m_impl(std::make_unique<Impl_>(app, profiles))
{
    // The body runs after m_impl is made, and controller_of reaches profiles() through m_impl, so
    // this call cannot move into the initializer list.
    set_session_controller(controller_of<SingleSessionController>());
}

ScreenSystem::~ScreenSystem()
{
    if (m_impl->controller)
        m_impl->controller->clear_kept_screens();
    // The registry's entry and the one in use: the controller goes here, while the system still
    // stands for the screens it destroys.
    auto controller = std::move(m_impl->controller);
    m_impl->registry.clear();
    controller.reset();
    // The display counter is the process's: what this system took away it gives back.
    if (!m_impl->system_cursor_shown)
        platform::show_cursor(true);
    m_impl.reset();
}

std::shared_ptr<SingleSessionController>& ScreenSystem::session_controller()
{
    return m_impl->controller;
}

void ScreenSystem::set_session_controller(std::shared_ptr<SingleSessionController> controller)
{
    // The previous controller is released here only, so the registry can still hold it.
    m_impl->controller = std::move(controller);
    m_impl->start_pending = true;
}

std::shared_ptr<SessionControllerBase> ScreenSystem::registry_find(std::type_index type) const
{
    auto found = m_impl->registry.find(type);
    // An empty pointer for a class not made yet, which tells controller_of to make one.
    return found == m_impl->registry.end() ? nullptr : found->second;
}

void ScreenSystem::registry_store(std::type_index type, std::shared_ptr<SessionControllerBase> controller)
{
    m_impl->registry[type] = std::move(controller);
}

core::ProfilesList& ScreenSystem::profiles() const
{
    return m_impl->profiles;
}

CursorManager& ScreenSystem::cursor_manager()
{
    return m_impl->cursors;
}

GameApp* ScreenSystem::app() const
{
    return m_impl->app;
}

std::int64_t ScreenSystem::time_ms() const
{
    // The wrapper's step, not elapsed time. For example, a 33 ms step makes on_calculating pass 33
    // × 1000 = 33000 to the controller.
    return m_impl->app != nullptr ? static_cast<std::int64_t>(m_impl->app->step_ms()) : k_default_step_ms;
}

bool ScreenSystem::is_started() const
{
    return m_impl->started;
}

bool ScreenSystem::is_app_active() const
{
    return !m_impl->focus_lost;
}

void ScreenSystem::set_focus_lost(bool lost)
{
    m_impl->focus_lost = lost;
}

math::Point2<std::int32_t> ScreenSystem::mouse_position()
{
    const auto position = input().position();
    return {position.x, position.y};
}

bool ScreenSystem::system_cursor_shown() const
{
    return m_impl->system_cursor_shown;
}

void ScreenSystem::on_calculating()
{
    ProfileScope scope("game::ScreenSystem::on_calculating()");
    if (m_impl->start_pending) {
        // Cleared first: a start that raises is not run again at every step.
        m_impl->start_pending = false;
        // Set even when there is no controller or its start raises, so is_started reports that the
        // first step happened.
        m_impl->started = true;
        if (m_impl->controller)
            m_impl->controller->start();
    }
    if (m_impl->controller)
        m_impl->controller->calculate(time_ms() * 1000);
    // Runs after the controller's step, so the cursor follows whatever that step changed.
    keep_cursor_in_agreement();
}

// Calls show_cursor only when the state changes, so each hide is matched by one show and the
// process counter stays balanced. The setting is read at every step, so a change to it applies on
// the next frame.
void ScreenSystem::keep_cursor_in_agreement()
{
    CursorManager& cursors = m_impl->cursors;
    cursors.set_position(mouse_position());
    bool custom = false;
    try {
        custom = user_config().get<bool>("screen/@custom_cursors", false);
    } catch (const std::exception& failure) {
        // A hand-edited value that is no bool reads as off.
        s_log_error << "screen/@custom_cursors: " << failure.what() << std::endl;
    }
    cursors.set_custom_cursors(custom);

    if (!cursors.custom_cursors()) {
        if (!m_impl->system_cursor_shown) {
            m_impl->system_cursor_shown = true;
            platform::show_cursor(true);
        }
        return;
    }
    const platform::WindowHandle window = Zest::gZestAppBase != nullptr ? Zest::gZestAppBase->mHWnd : 0;
    platform::ClientCursor where;
    // When the pointer's place cannot be read, the pointer is left as it is.
    if (!platform::client_cursor(window, where))
        return;
    // The bounds are inclusive: with a width of 800, x = 800 still counts as inside.
    const bool inside = where.x >= 0 && where.x <= where.width && where.y >= 0 && where.y <= where.height;
    if (inside && m_impl->system_cursor_shown) {
        m_impl->system_cursor_shown = false;
        platform::show_cursor(false);
    } else if (!inside && !m_impl->system_cursor_shown) {
        m_impl->system_cursor_shown = true;
        platform::show_cursor(true);
    }
}

void ScreenSystem::on_screen_pushed(screens::Screen* screen)
{
    fenwix::ScreenSystem::on_screen_pushed(screen);
    if (m_impl->controller)
        m_impl->controller->note_popped(screen, false);
}

void ScreenSystem::on_modal_screen_pushed(screens::Screen* screen)
{
    fenwix::ScreenSystem::on_modal_screen_pushed(screen);
    if (m_impl->controller)
        m_impl->controller->note_popped(screen, false);
}

void ScreenSystem::on_screen_popped()
{
    // Read before the wrapper pops, because afterwards top() is the screen below.
    screens::Screen* popped = top();
    fenwix::ScreenSystem::on_screen_popped();
    if (m_impl->controller)
        m_impl->controller->note_popped(popped, true);
}

} // namespace velko::game::gui
