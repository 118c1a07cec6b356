#pragma once
// The start-up loading screen: after the logos it loads the resource group "Common" on the main
// thread, a slice of "loading_screen/@loading_tick" milliseconds (default 10) per frame and at least
// one resource per frame however long it takes, while the loading picture (HiddenArtLoading,
// "menu/HiddenArtLoading") shows the progress. When everything is loaded and the picture's minimum
// time has passed ("debug/@fast_game_loading" does not wait for it), it closes by itself
// ("loading_screen/@close_auto", default true) or shows its continue button; either way the
// application then hears that the resources are loaded, and at the next frame the screen pops itself
// and runs its completion.
//
// Skin, K the screen's key: the screen node K, the progress bar "K/progress" (drawn when there is no
// loading picture), the continue button "K/continue", and "K/@loading_time_min" in the common skin,
// which overrides the picture's minimum time. While it loads, the application's cursor is none.
//
// A failing resource ends the run with the resource manager's error text. The first loading of a run
// to finish writes four report lines to the info log. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/BasicScreen.h"

namespace velko::fenwix {
class ImagePushButton;
class StaticImage;
} // namespace velko::fenwix

namespace velko::game::gui {

class HiddenArtLoading;

class LoadingScreen : public BasicScreen {
public:
    // The flag is not used. A loading picture that cannot be made is logged; the progress bar then
    // shows the progress.
    LoadingScreen(ScreenSystem* system, const std::string& skin_key, bool flag);
    ~LoadingScreen() override;

    void set_on_complete(std::function<void()> on_complete);

    // Base (music), then no cursor, then the group "Common" starts loading.
    void on_activated() override;
    // Gives the cursor back.
    void on_deactivated() override;
    // The close of the previous frame, then one slice of loading, the progress, and the end.
    void on_calculate() override;
    void on_screen_control_draw(Zest::Graphics* g) override;

    // ---- State, for the screens around it and the tests ----
    HiddenArtLoading* loading_picture() const { return m_picture.get(); }
    fenwix::StaticImage& progress_bar() const { return *m_progress; }
    fenwix::ImagePushButton& continue_button() const { return *m_continue; }
    std::int32_t loaded() const { return m_loaded; }
    std::int32_t total() const { return m_total; }
    // The end of the loading was handled (closing or the continue button shown).
    bool is_done() const { return m_done; }
    bool is_close_requested() const { return m_close_requested; }

private:
    void on_continue();
    // Loads one slice and gives its milliseconds; a failing resource ends the run with the
    // manager's text.
    void load_slice(std::uint64_t& frame_ms);
    void resources_loaded();
    void restore_cursor();

    std::function<void()> m_on_complete;
    bool m_close_requested = false;
    std::unique_ptr<fenwix::StaticImage> m_progress;
    std::unique_ptr<fenwix::ImagePushButton> m_continue;
    std::shared_ptr<HiddenArtLoading> m_picture;
    bool m_done = false;
    bool m_loading_started = false;
    // The application's cursor is none, the previous kind remembered by the screen system.
    bool m_cursor_waiting = false;
    std::int32_t m_loaded = 0;
    std::int32_t m_total = 0;
};

// The process-wide loading report: what every start-up loading screen added.
struct LoadingReport {
    std::uint64_t time_total_ms = 0;
    std::uint64_t frames = 0;
    std::uint64_t longest_frame_ms = 0;
    bool written = false;
};
const LoadingReport& loading_report();

namespace detail {
// For tests only: the report as a fresh process has it.
void reset_loading_report_for_tests();
} // namespace detail

} // namespace velko::game::gui
