/*
 * Runs a level's image preparation on a worker thread while the screen stays live. The constructor
 * starts run_worker on a shared record, and on_calculate polls the record's atomic count each
 * frame to drive the progress display. Once everything is loaded and the minimum time has passed,
 * the screen marks the close, then pops itself and runs the completion on the following frame.
 * Stop requests, destruction and a replay's early completion all end in joining the worker, and a
 * worker exception travels through the record to be rethrown on the main thread.
 */
#include "shell/LevelLoadingScreen.h"

#include <ostream>
#include <utility>

#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "gamescreen/ObjRenderer.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/HiddenArtLoading.h"
#include "shell/SessionController.h"
#include "platform/Clock.h"
#include "platform/Signals.h"

namespace velko::game::gui {

namespace {


const char* const skin_key = "menu/LevelLoadingScreen";

fenwix::ConfigValueReadOnly<bool> s_fast_level_loading("debug/@fast_level_loading", false);
fenwix::ConfigValueReadOnly<bool> s_log_much("debug/@log_much", false);

// The list is counted by walking it on each call; the main thread may do this while the worker
// runs because neither thread changes the list.
std::uint32_t count_of(const RendererList& list)
{
    std::uint32_t count = 0;
    for (auto it = list.begin(); it != list.end(); ++it)
        ++count;
    return count;
}

} // namespace

LevelLoadingScreen::LevelLoadingScreen(ScreenSystem* system, const RendererList& renderers)
    : BasicScreen(system, skin_key),
      m_progress(std::make_unique<fenwix::StaticImage>(control(), std::string(skin_key) + "/progress")),
      m_data(std::make_shared<LevelLoadingData>(renderers))
{
    // The worker gets the record's raw pointer; the screen keeps the record until after the join.
    m_thread = std::thread(&LevelLoadingScreen::run_worker, m_data.get());
    // From here a failure must still join the worker: a thread left joinable ends the process.
    try {
        m_actions.set_sender(&session_controller().session().packet_sender());
        m_actions.subscribe(logic::action_stop_loading,
                            [this](const logic::GameAction&) { terminate_loading_thread(); });
        m_loading = std::make_shared<HiddenArtLoading>("menu/HiddenArtLoading");
        // The override applies only when the common skin exists and has the attribute; otherwise
        // the picture keeps its own minimum.
        if (const fenwix::Skin* common = fenwix::common_skin();
            common && common->value_exist_at(skin_key, "loading_time_min"))
            m_loading->set_min_time(common->float_value(skin_key, "loading_time_min"));
    } catch (...) {
        terminate_loading_thread();
        throw;
    }
}

LevelLoadingScreen::~LevelLoadingScreen()
{
    terminate_loading_thread();
}

void LevelLoadingScreen::set_on_complete(std::function<void()> callback)
{
    m_on_complete = std::move(callback);
}

void LevelLoadingScreen::run_worker(LevelLoadingData* data)
{
    // A missing signal stack is only warned about, and loading goes on.
    if (!platform::give_thread_signal_stack())
        warning_log() << "The level loading thread has no signal stack of its own." << std::endl;
    try {
        // The flag is checked before each element, so a stop waits for the renderer in progress.
        while (data->stop.load(std::memory_order_acquire) == 0) {
            if (data->current == data->list->end())
                break;
            // The object renderers build their images cache here; every other renderer has nothing
            // to prepare and is skipped.
            if (const auto renderer = std::dynamic_pointer_cast<ObjRenderer>(*data->current))
                renderer->create_images_cache();
            // The position advances before the release increment, so a published count of n means
            // the first n renderers are finished.
            ++data->current;
            data->loaded.fetch_add(1, std::memory_order_release);
            platform::sleep_ms(1);
        }
    } catch (...) {
        // The error is stored before failed is released, so a main thread that sees failed with
        // acquire also sees the error.
        data->error = std::current_exception();
        data->failed.store(1, std::memory_order_release);
    }
}

void LevelLoadingScreen::join_worker()
{
    if (m_thread.joinable())
        m_thread.join();
}

void LevelLoadingScreen::terminate_loading_thread()
{
    ProfileScope scope("LevelLoadingScreen::terminate_loading_thread()");
    m_data->stop.store(1, std::memory_order_release);
    join_worker();
}

void LevelLoadingScreen::on_activated()
{
    BasicScreen::on_activated();
    screen_system().set_wait_cursor(false);
    info_log() << "LevelLoadingScreen::on_activated()" << std::endl;
}

void LevelLoadingScreen::on_deactivated()
{
    screen_system().set_wait_cursor(true);
    info_log() << "LevelLoadingScreen::on_deactivated()" << std::endl;
    BasicScreen::on_deactivated();
}

void LevelLoadingScreen::on_calculate()
{
    ProfileScope scope("LevelLoadingScreen::on_calculate()");
    BasicScreen::on_calculate();

    // The worker has left its walk once failed is set, so the join returns promptly; exchange
    // empties the error so it is thrown only once.
    if (m_data->failed.load(std::memory_order_acquire) != 0 && m_data->error) {
        join_worker();
        std::rethrow_exception(std::exchange(m_data->error, nullptr));
    }

    if (m_close_requested && is_top()) {
        // Once: the pop is queued and the completion runs a single time.
        m_close_requested = false;
        screen_system().pop_screen();
        if (m_on_complete) {
            // Copied first, and nothing of this screen is touched after it: the completion may
            // release the screen.
            const std::function<void()> callback = m_on_complete;
            callback();
        }
        return;
    }

    std::uint32_t loaded = m_data->loaded.load(std::memory_order_acquire);
    const std::uint32_t total = count_of(*m_data->list);

    // A replay decides completion as it was recorded; when it says done before the worker is, the
    // worker is let finish its walk first.
    bool all_loaded = loaded == total;
    if (GameApp* app = screen_system().app())
        app->DemoSyncBool(all_loaded);
    // True only when a replay turned the decision on before the worker's count caught up. The join
    // waits out the remaining renderers, any failure among them is raised, and the display then
    // shows everything loaded.
    if (all_loaded && loaded != total) {
        join_worker();
        if (m_data->failed.load(std::memory_order_acquire) != 0 && m_data->error)
            std::rethrow_exception(std::exchange(m_data->error, nullptr));
        loaded = total;
    }

    if (m_loading) {
        m_loading->set_progress(total == 0 ? 1.0f : static_cast<float>(loaded) / static_cast<float>(total));
    } else {
        const math::Dimensions2<int> size = m_progress->image_dimensions();
        // The bar's width is scaled in 64 bits: a 200 pixel image with 3 of 12 loaded becomes 50
        // wide, and an empty list shows full width.
        const int width = total == 0 ? size.width
                                     : static_cast<int>(static_cast<std::int64_t>(size.width) * loaded / total);
        m_progress->set_dimensions({width, size.height});
    }

    if (s_log_much.value())
        info_log() << "n_loaded = " << loaded << " n_total = " << total << std::endl;

    // m_done makes this happen once; the pop and the completion follow in the next frame's close
    // branch.
    if (all_loaded && (s_fast_level_loading.value() || !m_loading || m_loading->min_time_passed()) && !m_done) {
        m_done = true;
        screen_system().set_wait_cursor(true);
        m_close_requested = true;
    }

    platform::sleep_ms(1);
}

void LevelLoadingScreen::on_screen_control_draw(Zest::Graphics* g)
{
    if (m_loading)
        m_loading->draw(g);
}

} // namespace velko::game::gui
