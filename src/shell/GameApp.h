#pragma once
// The game's application: the one application object of the program. The entry point makes it,
// runs its start-up (configuration, framework, screen system, property files, skins, the "Init"
// resources, the object descriptions, volumes and the start-up music), creates the window, and
// runs the main loop until the application shuts down.
//
// While it runs it drives the music player at every pass, sleeps while the game asks to idle,
// tells the screen system about focus changes, draws the game's mouse cursor over each frame,
// decides when the window may close and performs the orderly exit. It reads the statistics file
// "saves\stats.dat" when the screen system is created and writes it when it is destroyed.
//
// Start-up data files, relative to the working folder (the program's folder):
//   "data/properties.xml"   "app/@ProdName", "app/@ProductVersion"   (a missing file stops the start)
//   "Data/language_id.xml"  "language/@lang"                          (missing: empty code)
//   "Data/publisher.xml"    "path/@folder"                            (missing: no publisher folder)
// Each value becomes part of a folder or file name, so each must be one path segment: "." or "..",
// a separator or a control character stops the start with an error naming the file.
//
// The statistics file, after the object stream header: u8 0 (application version), then the
// session's statistics (u8 0, the overall record, u32 N, N keyed records in byte order of the
// key). It is saved through the safe save, the previous file kept as "stats.dat.bak" when it read
// whole. A damaged file is logged with its path and kept as "stats.dat.bad"; the statistics then
// come from "stats.dat.bak" when that reads whole, else stay as read before the damage.
#include <cstdint>
#include <memory>
#include <string>

#include "campaign/ProfilesList.h"
#include "fenwix/App.h"

namespace velko::fenwix {
class MusicPlaylist;
}

namespace velko::game {

namespace gui {
class ScreenSystem;
}

class GameApp : public fenwix::App {
public:
    // Names the product from "data/properties.xml" (a missing file raises "Cannot open
    // data/properties.xml"), sets the save folder's sub-path and the path postfix.
    GameApp();
    // Saves the statistics (a failure is logged with the path), then destroys the screen system,
    // the resources skin, the music player and the profiles (which save themselves once read).
    ~GameApp() override;

    // The start-up, in its fixed order: the single instance first (a start that hands over ends
    // there), then the profiles and the framework's start-up.
    void Init() override;
    // The localized and the common property file of the data folder, recorded and opened.
    void load_properties();

    // The framework's switch; then the mode the player chose (Alt+Enter, the options, maximising the
    // window) is stored as "screen/@full_screen", which the next start opens in and the options show.
    // A mode the display forced is no choice, nor one a played-back recording switches to.
    using App::SwitchScreenMode;
    void SwitchScreenMode(bool wantWindowed, bool is3D, bool force) override;

    // ---- The running application ----
    // The wrapper's pass, then the music, then a yield (10 ms while idling); always true.
    bool on_step();
    void on_focus_lost();
    void on_focus_gained();
    // The game's cursor on the cursor layer, then the framework's redraw with the same argument.
    bool draw_frame(const Zest::Rect* rect);

    // True once do_exit ran; otherwise true only when the screen system's controller has started,
    // the stack is empty and no screen action is queued.
    bool may_close() override;
    // True without a screen system and during the start-up (no screen yet, the logos, the start-up
    // loading). Otherwise false: the close confirmation is queued (its "yes" runs do_exit), unless
    // it is already the top screen. A level on top is paused meanwhile, and "no" resumes it.
    bool on_close_request() override;
    // Logs, sets the exit flag and sends action_stop_loading and action_app_exiting; the next tick shuts down.
    void do_exit();
    fenwix::ScreenSystem* create_screen_system() override;
    // The start-up loading finished: custom cursors, default best results.
    void on_resources_loaded();

    // Loads and starts the playlist unless it is the loaded one; sets the order either way.
    void play_playlist(const std::string& name, bool random);
    void stop_music();
    void set_idle(std::int32_t value);

    // Raises io::Failure naming the path when the file cannot be written; the file on disk then
    // stays as it was.
    void save_stats();
    // Nothing when the file is missing; a damaged file is handled as above, never raised.
    void load_stats();

    // ---- What the game reaches ----
    // Null before Init creates it.
    gui::ScreenSystem* screen_system() const { return m_screen_system.get(); }
    core::ProfilesList& profiles() { return m_profiles; }
    fenwix::MusicPlaylist& music_playlist() { return *m_playlist; }
    bool is_exiting() const { return m_exit; }
    std::int32_t idle() const { return m_idle; }

    // The framework's hooks, leading to the operations above.
    bool UpdateApp() override;
    void GotFocus() override;
    void LostFocus() override;
    bool Redraw(const Zest::Rect* rect) override;
    // The video-card test gave a fresh verdict (a first test, or one of another card).
    void On3DTestCompleted() override;

private:
    bool m_exit = false;
    core::ProfilesList m_profiles;
    std::unique_ptr<gui::ScreenSystem> m_screen_system;
    std::unique_ptr<fenwix::MusicPlaylist> m_playlist;
    std::int32_t m_idle = 0;
    // The resources skin was created and is released with the application.
    bool m_skins_created = false;
    // The statistics file read whole (or was missing), so that it may become the backup.
    bool m_stats_whole = true;
    bool m_fresh_3d_verdict = false;
};

// The "screen/@acceleration_3d" setting after the video-card test at start-up: off when the display
// failed the test, and off on a fresh verdict that does not recommend 3D (a software renderer, a
// doubtful card), so that such a machine starts on the software path; otherwise the stored setting,
// so that a player who switched 3D on where it passed keeps it.
bool acceleration_after_3d_test(bool stored, bool passed, bool recommended, bool fresh_verdict);

// The user's application-data folder + "saves\stats.dat".
std::string stats_file_path();

// The start-up data files' values (see above); the first two raise when "data/properties.xml"
// cannot be read, the last two are cached once a read found a value.
std::string product_name();
std::string product_version();
const std::string& publisher_folder();
const std::string& language_id();

// True when a file of the name exists, with any extension when the name has none (any letter case).
bool file_exists_any_extension(const std::string& name);
// Plays name_<k> for a random k among the numbered files name_0, name_1, ...; without any, asks
// for name_0 and then plays name itself when it exists.
void play_random_sound_variant(const std::string& name);

namespace detail {
// For tests only: forgets the cached language and publisher folder and the user's data folder.
void reset_startup_caches_for_tests();
} // namespace detail

} // namespace velko::game
