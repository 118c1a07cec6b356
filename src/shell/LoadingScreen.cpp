/*
 * Loads the "Common" resource group on the main thread in time-limited slices, one slice per
 * on_calculate. Progress shows through the loading picture or, when that fails to build, the
 * progress bar. When the group is complete and the picture's minimum time has passed, the screen
 * either tells the application its resources are loaded and closes on the next frame, or shows a
 * continue button that does so on click. Frame counts and slice times gather in one process-wide
 * report, which is logged the first time loading is found complete.
 */
#include "shell/LoadingScreen.h"

#include <exception>
#include <ostream>
#include <utility>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "fenwix/HighResTimer.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "framework/app/ZestAppBase.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/HiddenArtLoading.h"
#include "shell/LogoScreen.h"
#include "platform/Clock.h"

namespace velko::game::gui {

namespace {

// Milliseconds a slice may spend loading before it yields the frame.
fenwix::ConfigValueReadOnly<unsigned int> s_loading_tick("loading_screen/@loading_tick", 10u);
fenwix::ConfigValueReadOnly<bool> s_close_auto("loading_screen/@close_auto", true);
fenwix::ConfigValueReadOnly<bool> s_fast_game_loading("debug/@fast_game_loading", false);

constexpr const char* k_group = "Common";
constexpr const char* k_picture_key = "menu/HiddenArtLoading";

// Shared by every loading screen; only the test reset clears it.
LoadingReport s_report;

// Recording writes the decision, a replay gives the recorded one back.
void sync_with_replay(bool& value)
{
    // Without an application object the decision stays as computed.
    if (Zest::gZestAppBase != nullptr)
        Zest::gZestAppBase->DemoSyncBool(value);
}

} // namespace

const LoadingReport& loading_report()
{
    return s_report;
}

namespace detail {
void reset_loading_report_for_tests()
{
    s_report = LoadingReport{};
}
} // namespace detail

LoadingScreen::LoadingScreen(ScreenSystem* system, const std::string& skin_key, bool /*flag*/)
    : BasicScreen(system, skin_key)
{
    m_progress = std::make_unique<fenwix::StaticImage>(control(), skin_key + "/progress");
    m_continue = std::make_unique<fenwix::ImagePushButton>(control(), skin_key + "/continue");
    m_continue->set_on_click([this] { on_continue(); });
    m_continue->hide();

    try {
        // A picture that fails to build is logged and left null, and the screen falls back to the
        // progress bar.
        m_picture = std::make_shared<HiddenArtLoading>(k_picture_key);
    } catch (const std::exception& failure) {
        error_log() << "LoadingScreen: no loading picture \"" << k_picture_key << "\": " << failure.what()
                    << std::endl;
    }
    const fenwix::Skin* common = fenwix::common_skin();
    if (m_picture && common != nullptr && common->value_exist_at(skin_key, "loading_time_min"))
        m_picture->set_min_time(common->float_value(skin_key, "loading_time_min"));
}

// The button and the bar leave the root before the base screen goes.
LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::set_on_complete(std::function<void()> on_complete)
{
    m_on_complete = std::move(on_complete);
}

void LoadingScreen::on_activated()
{
    BasicScreen::on_activated();
    if (!m_done && !m_cursor_waiting) {
        // The flag pairs this call with a single restore_cursor, however often the screen is
        // activated.
        m_cursor_waiting = true;
        screen_system().set_wait_cursor(false);
    }
    // Once: resources loaded before an activation are not counted again.
    if (m_loading_started)
        return;
    m_loading_started = true;
    if (fenwix::ResourceManager* resources = screen_system().resource_manager())
        m_total = resources->start_loading(k_group);
    m_loaded = 0;
}

void LoadingScreen::on_deactivated()
{
    BasicScreen::on_deactivated();
    restore_cursor();
}

void LoadingScreen::restore_cursor()
{
    if (!m_cursor_waiting)
        return;
    m_cursor_waiting = false;
    screen_system().set_wait_cursor(true);
}

void LoadingScreen::on_continue()
{
    // A second click before the close is applied tells the application nothing new.
    if (m_close_requested)
        return;
    m_close_requested = true;
    resources_loaded();
}

void LoadingScreen::resources_loaded()
{
    if (GameApp* app = screen_system().app())
        app->on_resources_loaded();
}

// Loads resources one after another until the group is complete or the slice reaches the tick.
// With a 10 ms tick and 4 ms loads, the third load ends the slice at 12 ms. Each stop decision
// goes through the replay, so a replay stops where the recording did.
void LoadingScreen::load_slice(std::uint64_t& frame_ms)
{
    fenwix::ResourceManager* resources = screen_system().resource_manager();
    const fenwix::HighResTimer slice;
    try {
        while (resources != nullptr && m_loaded < m_total) {
            // False: the group is complete although not every resource was counted (resources loaded
            // before the start, or loading on demand).
            m_loaded = resources->load_next() ? resources->loaded_count() : m_total;
            frame_ms = slice.elapsed_ms();
            bool stop = frame_ms >= s_loading_tick.value();
            sync_with_replay(stop);
            if (stop)
                break;
        }
    } catch (const std::exception& failure) {
        // The manager's own error text is preferred; an empty one falls back to the exception's
        // message.
        const std::string text = resources->GetErrorText();
        throw_runtime_error(SourceLocation{"gui/LoadingScreen", 110, "velko::game::gui::LoadingScreen::on_calculate"},
                            text.empty() ? std::string(failure.what()) : text);
    }
    // Measured again after the loop, so the returned time covers the whole slice, including the
    // last load.
    frame_ms = slice.elapsed_ms();
}

void LoadingScreen::on_calculate()
{
    ProfileScope scope("LoadingScreen::on_calculate()");
    BasicScreen::on_calculate();

    if (m_close_requested && is_top()) {
        restore_logo_cursor();
        screen_system().pop_screen();
        if (m_on_complete) {
            // Copied first, and nothing of this screen is touched after it: the completion may
            // replace the screen.
            const std::function<void()> callback = m_on_complete;
            callback();
        }
        return;
    }

    // Only loading frames are counted, not the frame that closes the screen.
    ++s_report.frames;
    std::uint64_t frame_ms = 0;
    load_slice(frame_ms);
    s_report.time_total_ms += frame_ms;
    if (frame_ms > s_report.longest_frame_ms)
        s_report.longest_frame_ms = frame_ms;

    if (m_picture) {
        m_picture->set_progress(m_total > 0 ? static_cast<float>(m_loaded) / static_cast<float>(m_total) : 1.0f);
    } else {
        const math::Dimensions2<int> image = m_progress->image_dimensions();
        // m_loaded is scaled in 64 bits, and an empty group shows the full image width.
        const std::int64_t width =
            m_total > 0 ? static_cast<std::int64_t>(image.width) * m_loaded / m_total : image.width;
        m_progress->set_dimensions({static_cast<int>(width), image.height});
    }

    // An empty group counts as complete on the first frame.
    if (m_loaded >= m_total) {
        // m_done keeps the close or the button from being triggered twice; the fast-loading flag
        // skips the minimum time.
        if (!m_done && (s_fast_game_loading.value() || !m_picture || m_picture->min_time_passed())) {
            m_done = true;
            restore_cursor();
            if (s_close_auto.value()) {
                m_close_requested = true;
                resources_loaded();
            } else {
                m_continue->set_visible(true);
            }
        }
        // Written once per process unless the report is reset, even if later screens load again.
        if (!s_report.written) {
            s_report.written = true;
            info_log() << "LoadingScreen::time_total = " << s_report.time_total_ms << std::endl;
            info_log() << "LoadingScreen::ticks_num = " << s_report.frames << std::endl;
            info_log() << "LoadingScreen::tick_max = " << s_report.longest_frame_ms << std::endl;
            info_log() << "LoadingScreen::resources_num = " << m_total << std::endl;
        }
    }
    platform::sleep_ms(5);
}

void LoadingScreen::on_screen_control_draw(Zest::Graphics* g)
{
    if (m_picture)
        m_picture->draw(g);
}

} // namespace velko::game::gui
