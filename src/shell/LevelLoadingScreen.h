#pragma once
// The screen shown while a hidden-object level is prepared. Pushed modally over the prepared level by
// the game desktop with a completion callback, it starts one worker thread that walks the level's
// renderer list and prepares the pictures of the object renderers one after the other, while the main
// thread keeps running the screen system, draws the loading picture and checks the progress each
// frame. When every renderer is done and the picture's minimum time has passed, the screen pops itself
// and, the frame after, runs the completion callback. Game action action_stop_loading stops
// the worker after the renderer it is on and joins it.
//
// Skin: "menu/LevelLoadingScreen" (the screen), "menu/LevelLoadingScreen/progress" (the progress bar
// used without a loading picture), common skin "menu/LevelLoadingScreen/@loading_time_min" (overrides
// the picture's minimum time); the picture reads "menu/HiddenArtLoading".
//
// Threads: the worker alone writes the record's current position and count, the main thread alone the
// stop flag. The count is published with release after each renderer is complete and read with
// acquire, so a full count means every renderer's pictures are ready. The list must not change while
// the worker runs (the main thread only counts it). The worker is always joined, never detached: by
// terminate_loading_thread, by a replayed end of loading, or by the destructor. An exception leaving
// the worker's walk stops it and is raised again on the main thread by the next on_calculate.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "gamescreen/BasicRenderer.h"
#include "shell/BasicScreen.h"
#include "logic/game/GameAction.h"

namespace velko::fenwix {
class StaticImage;
} // namespace velko::fenwix

namespace velko::game::gui {

class HiddenArtLoading;

class LevelLoadingScreen : public BasicScreen {
public:
    // What the screen and its worker share. Only the screen owns it; the worker gets a plain pointer
    // and is joined before the record goes.
    struct LevelLoadingData {
        LevelLoadingData(const RendererList& renderers) : list(&renderers), current(renderers.begin()) {}

        // The game desktop's list, not owned.
        const RendererList* list;
        // The element the worker handles next (the worker's alone once it runs).
        RendererList::const_iterator current;
        // Elements handled.
        std::atomic<std::uint32_t> loaded{0};
        // Non-zero asks the worker to stop before its next element.
        std::atomic<std::uint32_t> stop{0};
        // Set by the worker when its walk failed; error is written before and read after it.
        std::atomic<std::uint32_t> failed{0};
        std::exception_ptr error;
    };

    // Starts the worker on the list; the list must outlive the screen's worker (the game desktop
    // keeps it while the screen exists).
    LevelLoadingScreen(ScreenSystem* system, const RendererList& renderers);
    // Stops and joins the worker (nothing to wait for when that happened already), then releases the
    // picture, the action subscription and the record.
    ~LevelLoadingScreen() override;

    // Run in the frame after the screen found the loading complete, once it queued its own pop.
    void set_on_complete(std::function<void()> callback);
    // Stops the worker after the element it is on and joins it; safe to call more than once.
    void terminate_loading_thread();

    // Hides the mouse cursor while the level loads.
    void on_activated() override;
    void on_deactivated() override;
    // Checks the worker's progress; raises the worker's failure here.
    void on_calculate() override;
    void on_screen_control_draw(Zest::Graphics* g) override;

    // The shared record, the loading picture (may be null) and whether the worker is still to be joined.
    const LevelLoadingData& loading_data() const { return *m_data; }
    HiddenArtLoading* loading_picture() const { return m_loading.get(); }
    fenwix::StaticImage* progress_bar() const { return m_progress.get(); }
    bool worker_joinable() const { return m_thread.joinable(); }
    // All renderers handled and the minimum time passed.
    bool is_done() const { return m_done; }

private:
    static void run_worker(LevelLoadingData* data);
    void join_worker();

    std::function<void()> m_on_complete;
    bool m_close_requested = false;
    std::unique_ptr<fenwix::StaticImage> m_progress;
    bool m_done = false;
    std::thread m_thread;
    std::shared_ptr<LevelLoadingData> m_data;
    logic::GamePacketClient m_actions;
    std::shared_ptr<HiddenArtLoading> m_loading;
};

} // namespace velko::game::gui
