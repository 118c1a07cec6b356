#include "fenwix/App.h"

#include <cfenv>
#include <cmath>
#include <list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/PropertyManager.h"
#include "base/SkinLanguage.h"
#include "base/StringUtils.h"
#include "fenwix/AppConfig.h"
#include "fenwix/HighResTimer.h"
#include "fenwix/PropertyWindow.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/VisualHoldersManager.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/ScreenSystem.h"
#include "framework/app/PerfProfiler.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace velko::fenwix {

namespace {

ConfigValueReadOnly<float> s_dt("app/@dt", 0.032f);
ConfigValueReadOnly<bool> s_use_visual_property_holders("app/@use_visual_property_holders", false);
ConfigValueReadOnly<bool> s_debug_keys("debug/@debug_keys", false);
// Bits per pixel of the screen: 16 (RGB565), 15 (16-bit pixels in RGB555) or 32.
ConfigValueReadOnly<int> s_color_depth("screen/@color_depth", 16);

// The channel of the queued window messages.
[[maybe_unused]] const Logger s_message_log_info("FenwixWrapper.MessageEntry", Logger::info_flag);

// Catch-up after a stall is limited to this many steps per tick; the rest of the time is dropped.
constexpr std::uint64_t kMaxStepsPerTick = 5;
// Once the window has been inactive this long, every pass gives the processor away for a while.
constexpr std::uint64_t kInactiveBeforeSleepMs = 5000;
constexpr std::uint32_t kInactiveSleepMs = 10;
constexpr std::uint32_t kLastKeyMessage = 0x0108;
constexpr std::uint32_t kFirstApplicationMessage = 0x8000;
constexpr std::uint32_t kHKey = 'H';

// Keyboard, mouse, non-client mouse moves and application messages go to the screen system.
bool is_queued_input(std::uint32_t message)
{
    using namespace platform;
    return (message >= WM_KEYDOWN && message <= kLastKeyMessage) ||
           (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) || message == WM_NCMOUSEMOVE ||
           message >= kFirstApplicationMessage;
}

// The screens read characters as Windows-1251 bytes, and the platform sends UTF-16 units.
std::uint32_t narrowed_wparam(std::uint32_t message, std::uint32_t wparam)
{
    if (message != platform::WM_CHAR)
        return wparam;
    // One byte per unit: '?' for a unit without one.
    const char16_t unit = static_cast<char16_t>(wparam & 0xFFFFu);
    return static_cast<unsigned char>(narrow_string(std::u16string_view(&unit, 1))[0]);
}

} // namespace

// Frames per second over half-second periods.
class FrameStatistics {
public:
    FrameStatistics() : m_rate_period(performance_frequency() / 2) {}

    void on_frame()
    {
        ++m_frame_count;
        const std::int64_t elapsed = m_rate_watch.elapsed();
        if (elapsed > m_rate_period) {
            const std::uint64_t ms = ticks_to_ms(elapsed);
            if (ms > 0)
                m_frames_per_second = static_cast<float>(static_cast<double>(m_frame_count) * 1000.0 /
                                                         static_cast<double>(ms));
            m_frame_count = 0;
            m_rate_watch.restart_at(0);
        }
    }
    void restart_frame() { m_frame_watch.restart_at(0); }
    float frames_per_second() const { return m_frames_per_second; }

private:
    HighResTimer m_frame_watch;
    float m_frames_per_second = 0.0f;
    std::uint64_t m_frame_count = 0;
    std::int64_t m_rate_period;
    HighResTimer m_rate_watch;
};

class App_Impl_ {
public:
    explicit App_Impl_(App* owner) : m_owner(owner)
    {
        m_tick_clock.restart_at(0);
        m_frame_statistics.restart_frame();
        set_property_manager(&m_property_manager);
        set_user_property_manager(&m_user_property_manager);
    }
    ~App_Impl_()
    {
        set_property_manager(nullptr);
        set_user_property_manager(nullptr);
        if (visual_holders_manager() == &m_visual_holders)
            set_visual_holders_manager(nullptr);
    }
    App_Impl_(const App_Impl_&) = delete;
    App_Impl_& operator=(const App_Impl_&) = delete;

    void tick();
    void dispatch_queued_messages();
    // Queued for the next step, unless no screen system takes input or the editor is shown.
    void queue(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
    // Handed to the screen system at once (hover), on the same conditions.
    void handle_now(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
    void toggle_property_window();
    void update_inactivity();

    // While recording or playing, input comes from the records and time from the update count, so a
    // replay sees the same steps with the same input as the recorded run.
    bool demo_timing() const { return m_owner->mRecordingDemo || m_owner->mPlayingDemo; }
    std::uint64_t demo_now_ms() const
    {
        const std::int64_t ms = static_cast<std::int64_t>(m_owner->mUpdateCount) * m_owner->mFrameTime;
        return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    }
    // Recorded mouse moves re-arm hover; a rest of platform::kHoverTimeMs on the update count's time
    // then hands the screen system the hover at the last recorded position.
    void demo_mouse_moved(std::uint32_t wparam, std::uint32_t lparam);
    void check_demo_hover(std::uint64_t now);

    PropertyWindow m_property_window;
    App* m_owner;
    ScreenSystem* m_screen_system = nullptr;
    ResourceManager* m_resource_manager = nullptr;
    FenwixPropertyManager m_property_manager;
    FenwixPropertyManager m_user_property_manager;
    FenwixVisualHoldersManager m_visual_holders;
    HighResTimer m_inactivity;
    HighResTimer m_tick_clock;
    std::uint64_t m_step = 10;
    std::uint64_t m_accumulator = 0;
    std::uint64_t m_last_time = 0;
    FrameStatistics m_frame_statistics;
    platform::WindowProc m_previous_proc = nullptr;
    AppConfig m_config;
    // Only a configuration that was loaded is saved back: an empty store would overwrite the user's.
    bool m_config_loaded = false;
    std::string m_properties_file = "xml/properties.xml";
    std::string m_user_properties_file;
    std::vector<QueuedMessage> m_queue;

    bool m_demo_hover_armed = false;
    std::uint32_t m_demo_hover_wparam = 0;
    std::uint32_t m_demo_hover_lparam = 0;
    std::uint64_t m_demo_last_move_ms = 0;
};

void App_Impl_::tick()
{
    ProfileScope scope("App_Impl_::tick()");
    // The game's steps are the update the developer's profiler shows.
    Zest::PerfScope update("Update");
    m_frame_statistics.on_frame();
    m_frame_statistics.restart_frame();

    const std::uint64_t now = demo_timing() ? demo_now_ms() : m_tick_clock.elapsed_ms();
    // A clock that went back (a replay started after live passes) counts from its new reading.
    if (now < m_last_time)
        m_last_time = now;
    std::uint64_t elapsed = now - m_last_time;
    // Until a whole step has gathered the last time stays, so the unconsumed time keeps growing.
    if (m_accumulator + elapsed >= m_step) {
        if (elapsed > kMaxStepsPerTick * m_step)
            elapsed = kMaxStepsPerTick * m_step;
        m_accumulator += elapsed;
        m_last_time = now;
    }
    while (m_accumulator >= m_step) {
        // Every step starts from the same floating-point state, whatever drawing left behind.
        std::fesetenv(FE_DFL_ENV);
        m_accumulator -= m_step;
        dispatch_queued_messages();
        if (m_screen_system)
            m_screen_system->calculate();
    }
    // After the steps, which have handed over the moves that came before the rest.
    if (demo_timing())
        check_demo_hover(now);
    if (m_owner->may_close())
        m_owner->Shutdown();
}

void App_Impl_::dispatch_queued_messages()
{
    // By index: handling a message may queue another, which then goes in this step too.
    if (m_screen_system) {
        for (std::size_t i = 0; i < m_queue.size(); ++i) {
            const QueuedMessage message = m_queue[i];
            m_screen_system->handle_message(message.message(), message.wparam(), message.lparam(),
                                            message.used_by_widget());
        }
    }
    m_queue.clear();
}

void App_Impl_::queue(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam)
{
    // Taken whatever happens to the message: it belongs to this one only.
    std::shared_ptr<const bool> used_by_widget = m_owner->TakeInputUseCell();
    if (!m_screen_system || is_visual_editing() || !is_queued_input(message))
        return;
    m_queue.emplace_back(message, narrowed_wparam(message, wparam), lparam, std::move(used_by_widget));
}

void App_Impl_::handle_now(std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam)
{
    if (m_screen_system && !is_visual_editing())
        m_screen_system->handle_message(message, wparam, lparam);
}

void App_Impl_::toggle_property_window()
{
    if (m_property_window.is_shown()) {
        m_property_window.hide();
        for (PropertyManager* manager : {property_manager(), user_property_manager()}) {
            if (manager)
                manager->save_if_modified();
        }
        return;
    }
    m_property_window.set_common_manager(property_manager());
    m_property_window.set_language_manager(user_property_manager(), skin_language());
    m_property_window.show();
}

void App_Impl_::update_inactivity()
{
    const bool active = m_owner->mActive;
    if (!active && m_inactivity.is_stopped()) {
        m_inactivity.restart_at(0);
        m_inactivity.resume();
    } else if (active && !m_inactivity.is_stopped()) {
        m_inactivity.stop();
    }
    if (!active && m_inactivity.elapsed_ms() > kInactiveBeforeSleepMs)
        platform::sleep_ms(kInactiveSleepMs);
}

void App_Impl_::demo_mouse_moved(std::uint32_t wparam, std::uint32_t lparam)
{
    m_demo_hover_armed = true;
    m_demo_hover_wparam = wparam;
    m_demo_hover_lparam = lparam;
    m_demo_last_move_ms = demo_now_ms();
}

void App_Impl_::check_demo_hover(std::uint64_t now)
{
    if (!m_demo_hover_armed || now < m_demo_last_move_ms + platform::kHoverTimeMs)
        return;
    m_demo_hover_armed = false;
    handle_now(platform::WM_MOUSEHOVER, m_demo_hover_wparam, m_demo_hover_lparam);
}

// ---- App ---------------------------------------------------------------------------------------

namespace {

// Takes every control's bridge widget off the tree under the container (with what hangs on it);
// plain widgets stay, searched through.
void detach_control_widgets(Zest::WidgetContainer* container)
{
    const Zest::WidgetContainer::WidgetList widgets = container->mWidgets;
    for (Zest::Widget* widget : widgets) {
        if (Control::from_widget(widget) != nullptr)
            container->RemoveWidget(widget);
        else
            detach_control_widgets(widget);
    }
}

} // namespace

App::App() : m_impl(std::make_unique<App_Impl_>(this))
{
    auto* resources = new ResourceManager(this);
    SetResourceManager(resources);
    m_impl->m_resource_manager = resources;
}

App::~App()
{
    // The framework deletes the sound manager after this: sounds still held by handle go first,
    // or the next application's sounds would find them freed.
    release_sound_handles();
    if (mHWnd != 0 && m_impl->m_previous_proc && platform::window_proc(mHWnd) == &App::window_proc)
        platform::set_window_proc(mHWnd, m_impl->m_previous_proc);
    m_impl->m_previous_proc = nullptr;
    // The editor's widget is the editor's to delete: taken off before the manager deletes the rest.
    m_impl->m_visual_holders.hide();
    // Controls own their bridge widgets: those are only taken off, so that a control outliving the
    // application deletes its own widget once, not a freed one.
    detach_control_widgets(mWidgetManager);
    mWidgetManager->RemoveAllWidgets(true, true);
    save_user_configuration();
    m_impl.reset();
}

void App::Init()
{
    App_Impl_& impl = *m_impl;
    // A start that hands over to a running instance ends here, before the configuration is read
    // (and the user's copy rewritten).
    ClaimInstance();
    impl.m_config.load_configuration();
    impl.m_config_loaded = true;

    // In float, as the value is stored: 0.01f x 1000 is 10.0f, giving 11 ms.
    const float product = s_dt.value() * 1000.0f;
    if (!(product >= 0.0f && product < 3.6e6f))
        throw std::domain_error(impl.m_config.app_config_path() +
                                ": app/@dt is not a step length in seconds (0 to 3600)");
    impl.m_step = static_cast<std::uint64_t>(std::trunc(product)) + 1;

    const int depth = s_color_depth.value();
    if (depth != 16 && depth != 15 && depth != 32)
        throw std::domain_error(impl.m_config.app_config_path() + ": screen/@color_depth is " +
                                std::to_string(depth) + ", not a colour depth (16, 15 or 32)");
    mColorDepth = depth;

    mDebugKeysEnabled = s_debug_keys.value();
    ZestAppBase::Init();

    impl.m_screen_system = create_screen_system();
    set_visual_holders_manager(s_use_visual_property_holders.value() ? &impl.m_visual_holders : nullptr);
    impl.m_property_manager.open(impl.m_properties_file);
    impl.m_user_property_manager.open(impl.m_user_properties_file);
}

void App::CreateMainWindow()
{
    ZestAppBase::CreateMainWindow();
    if (mHWnd == 0)
        return;
    // A remade window keeps the procedure it had: forwarding to ourselves would never end.
    const platform::WindowProc previous = platform::set_window_proc(mHWnd, &App::window_proc);
    if (previous && previous != &App::window_proc)
        m_impl->m_previous_proc = previous;
    platform::track_mouse(mHWnd, platform::TME_HOVER | platform::TME_LEAVE);
    if (mIsWindowed)
        centre_window();
}

void App::centre_window()
{
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    if (!platform::window_position(mHWnd, x, y) || !platform::client_size(mHWnd, width, height))
        return;
    const platform::FrameBorders borders = platform::window_borders(mHWnd);
    width += borders.left + borders.right;
    height += borders.top + borders.bottom;
    const platform::DesktopInfo desktop = platform::desktop_info();
    platform::SurfaceRect usable = desktop.work_area;
    if (!desktop.has_work_area)
        usable = {0, 0, desktop.width, desktop.height};
    platform::set_window_position(mHWnd, (usable.mLeft + usable.mRight - width) / 2,
                                  (usable.mTop + usable.mBottom - height) / 2);
}

void App::RunMainLoop()
{
    ZestAppBase::RunMainLoop();
}

bool App::UpdateApp()
{
    ZestAppBase::UpdateApp();
    if (!m_impl->demo_timing())
        m_impl->tick();
    m_impl->update_inactivity();
    return true;
}

void App::UpdateWidgets()
{
    ZestAppBase::UpdateWidgets();
    // A recorded run's time is its update count: each update takes its steps as it ends.
    if (m_impl->demo_timing())
        m_impl->tick();
}

void App::tick()
{
    m_impl->tick();
}

void App::DemoInputMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                           std::uint32_t lParam)
{
    (void)window;
    if (message == platform::WM_MOUSEMOVE)
        m_impl->demo_mouse_moved(wParam, lParam);
    m_impl->queue(message, wParam, lParam);
}

bool App::on_close_request()
{
    return true;
}

void App::ReplayDemoCloseRequest()
{
    // The answer needs no acting on: a close let through was recorded as the framework's close.
    on_close_request();
}

ResourceManager* App::resource_manager() const
{
    // Someone may have put another manager in place since.
    return mResourceManager == m_impl->m_resource_manager ? m_impl->m_resource_manager : nullptr;
}

ScreenSystem* App::screen_system() const
{
    return m_impl->m_screen_system;
}

std::uint64_t App::step_ms() const
{
    return m_impl->m_step;
}

float App::frame_rate() const
{
    return m_impl->m_frame_statistics.frames_per_second();
}

const std::vector<QueuedMessage>& App::queued_messages() const
{
    return m_impl->m_queue;
}

void App::set_config_name(const std::string& name)
{
    m_impl->m_config.set_config_name(name);
}

void App::set_properties_file(const std::string& path)
{
    if (&path != &m_impl->m_properties_file)
        m_impl->m_properties_file = path;
}

void App::set_user_properties_file(const std::string& path)
{
    if (&path != &m_impl->m_user_properties_file)
        m_impl->m_user_properties_file = path;
}

const std::string& App::app_config_path()
{
    return m_impl->m_config.app_config_path();
}

const std::string& App::local_user_config_path()
{
    return m_impl->m_config.local_user_config_path();
}

const std::string& App::user_config_path()
{
    return m_impl->m_config.user_config_path();
}

bool App::save_user_configuration()
{
    if (!m_impl->m_config_loaded)
        return false;
    if (m_impl->m_config.save_user_configuration())
        return true;
    error_log() << "Cannot save user configuration file " << m_impl->m_config.user_config_path() << std::endl;
    return false;
}

FenwixVisualHoldersManager& App::visual_holders()
{
    return m_impl->m_visual_holders;
}

PropertyWindow& App::property_window()
{
    return m_impl->m_property_window;
}

std::int32_t App::window_proc(platform::WindowHandle window, std::uint32_t message, std::uint32_t wparam,
                              std::uint32_t lparam)
{
    using namespace platform;
    auto* app = dynamic_cast<App*>(static_cast<Zest::ZestAppBase*>(window_user_data(window)));
    if (!app || !app->m_impl->m_previous_proc)
        return default_window_proc(window, message, wparam, lparam);
    App_Impl_& impl = *app->m_impl;

    // Only the window's own close asks (a non-zero wparam marks a close the program sent itself).
    // A replay takes its requests from the records: a live close then goes to the framework, which
    // ends the replay as it does for any close, and the game's state stays the recorded one.
    if (message == WM_CLOSE && wparam == 0 && !app->mPlayingDemo) {
        app->RecordDemoCloseRequest();
        if (!app->on_close_request())
            return 0;
    }

    const std::int32_t result = impl.m_previous_proc(window, message, wparam, lparam);

    const bool demo = impl.demo_timing();
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
        track_mouse(window, TME_HOVER);
        break;
    case WM_MOUSEHOVER:
        // A recorded or replayed run takes its hover from the records.
        if (!demo)
            impl.handle_now(message, wparam, lparam);
        break;
    case WM_KEYDOWN:
        if (wparam == VK_F9) {
            impl.toggle_property_window();
        } else if (wparam == kHKey && control_key_down()) {
            if (FenwixVisualHoldersManager* editor = visual_holders_manager()) {
                if (editor->is_shown())
                    editor->hide();
                else
                    editor->show();
            }
        }
        break;
    default: break;
    }

    // While recording or playing, DemoInputMessage queues the input instead.
    if (!demo)
        impl.queue(message, wparam, lparam);
    return result;
}

// ---- Over the one framework application ------------------------------------------------------

void switch_screen_mode(bool windowed, bool is_3d)
{
    if (Zest::gZestAppBase)
        Zest::gZestAppBase->SwitchScreenMode(windowed, is_3d, false);
}

void enable_custom_cursors(bool enabled)
{
    if (Zest::gZestAppBase)
        Zest::gZestAppBase->EnableCustomCursors(enabled);
}

bool passed_3d_test()
{
    return Zest::gZestAppBase && Zest::gZestAppBase->Passed3DTest();
}

} // namespace velko::fenwix
