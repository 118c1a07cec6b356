/*
 * Starts, runs and shuts down the game application. The constructor names the product from the
 * properties file and the publisher from a small XML file, then sets the user data subfolder and
 * the path postfix before any path is asked for. Init claims the instance, loads profiles, settles
 * the 3D choice, points the skins and data files at the language's files and starts the music;
 * create_screen_system loads the statistics and the destructor saves them. Close requests go
 * through a confirmation screen whose answer calls do_exit, after which may_close allows the
 * close. Free helpers read checked property values, find sound files with any extension and play a
 * random numbered sound variant.
 */
#include "shell/GameApp.h"

#include <cctype>
#include <exception>
#include <ostream>
#include <stdexcept>
#include <string>

#include "campaign/ObjsDataReader.h"
#include "campaign/PlayResult.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/PropertyManager.h"
#include "base/SkinLanguage.h"
#include "base/XmlTree.h"
#include "fenwix/MusicPlaylist.h"
#include "fenwix/PathManager.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/LogoFaderScreen.h"
#include "fenwix/gui/Skin.h"
#include "gamescreen/EditorPanel.h"
#include "framework/app/AppDataFolders.h"
#include "framework/display/DDInterface.h"
#include "framework/raster/Raster.h"
#include "shell/CursorManager.h"
#include "logic/game/GameAction.h"
#include "shell/Accessors.h"
#include "shell/Dialogs.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "shell/GameScreenSystem.h"
#include "shell/LoadingScreen.h"
#include "shell/SessionController.h"
#include "shell/StartupChecks.h"
#include "shell/StatsFile.h"
#include "platform/Clock.h"
#include "platform/CrtRandom.h"
#include "platform/Window.h"

namespace velko::game {

namespace {

using fenwix::ConfigValueReadOnly;
using fenwix::UserConfigValue;
using fenwix::UserConfigValueReadOnly;

// Full screen picks the windowed mode passed to SwitchScreenMode in Init.
UserConfigValueReadOnly<bool> s_full_screen("screen/@full_screen", true);
UserConfigValue<bool> s_acceleration_3d("screen/@acceleration_3d", true);
UserConfigValueReadOnly<int> s_sound_volume("sound/@volume", 30);
UserConfigValueReadOnly<int> s_music_volume("music/@volume", 50);
UserConfigValueReadOnly<bool> s_custom_cursors("screen/@custom_cursors", true);
// The screen size handed to the skin.
ConfigValueReadOnly<int> s_screen_lx("screen/@lx", 1024);
ConfigValueReadOnly<int> s_screen_ly("screen/@ly", 768);
ConfigValueReadOnly<std::string> s_data_path("data/@path", "Data/");
ConfigValueReadOnly<std::string> s_music_playlist("data/@music_playlist", "Data/Music/playlist.txt");
ConfigValueReadOnly<float> s_fade_in_speed("music/@fadein_speed", 0.01f);
ConfigValueReadOnly<float> s_fade_out_speed("music/@fadeout_speed", 0.01f);

// The first segment of the registry key, the user data subfolder and the path postfix.
constexpr const char* company_name = "Tarnwick42";
constexpr const char* properties_file = "data/properties.xml";
constexpr const char* language_file = "Data/language_id.xml";
constexpr const char* publisher_file = "Data/publisher.xml";


// Filled by cached_value; empty means not read yet.
std::string s_publisher_folder;
std::string s_language_id;

// The value becomes a folder or a part of a file name: it must stay one path segment.
void check_one_segment(const std::string& value, const char* file, const char* key)
{
    // "." and ".." would name the current or parent folder.
    bool bad = value == "." || value == "..";
    for (const char c : value)
        bad = bad || c == '/' || c == '\\' || std::iscntrl(static_cast<unsigned char>(c));
    if (bad)
        throw std::runtime_error(std::string(file) + ": " + key + " \"" + value +
                                 "\" must be a single folder name (no separator, no \".\" or \"..\", no control "
                                 "character)");
}

std::string read_property(const char* key, int line, const char* function)
{
    XmlTree xml_reader;
    // A properties file that cannot be loaded throws, which ends construction of GameApp.
    if (!xml_reader.load(properties_file))
        throw_runtime_error(SourceLocation{"main/GameApp", line, function},
                            std::string("Cannot open ") + properties_file);
    const std::string xml_key = key;
    // A missing key is only reported; the value is still read and checked.
    EXPECT(xml_reader.exists(xml_key));
    const std::string value = xml_reader.value_string(key);
    check_one_segment(value, properties_file, key);
    return value;
}

// The cache is filled only once a read found a value; a missing file is tried again next time.
const std::string& cached_value(std::string& cache, const char* file, const char* key)
{
    // An empty cache means unread, so a file whose value is empty is read again on each call.
    if (!cache.empty())
        return cache;
    XmlTree xml_reader;
    // A file that fails to load leaves the cache empty and the caller gets an empty string.
    if (xml_reader.load(file)) {
        const std::string value = xml_reader.value_string(key);
        check_one_segment(value, file, key);
        cache = value;
    }
    return cache;
}

core::Session* session_of(gui::ScreenSystem* system)
{
    // Null when there is no screen system or no session controller yet.
    if (!system || !system->session_controller())
        return nullptr;
    return &system->session_controller()->session();
}

} // namespace

std::string product_name()
{
    // Read from the file on every call; nothing is cached.
    return read_property("app/@ProdName", 109, "velko::game::`anonymous-namespace'::product_name");
}

std::string product_version()
{
    return read_property("app/@ProductVersion", 120, "velko::game::`anonymous-namespace'::product_version");
}

const std::string& publisher_folder()
{
    return cached_value(s_publisher_folder, publisher_file, "path/@folder");
}

const std::string& language_id()
{
    return cached_value(s_language_id, language_file, "language/@lang");
}

namespace detail {
void reset_startup_caches_for_tests()
{
    // Clearing the caches makes the next call read the files again.
    s_publisher_folder.clear();
    s_language_id.clear();
    // The user's folder found by an earlier start lies in that test's data folder.
    Zest::SetUserAppDataSubfolder("");
    // So do the application's data folder the start set (where sounds are cached) and the product
    // folder the path manager worked out.
    Zest::SetAppDataFolder("");
    velko::fenwix::detail::reset_paths_for_tests();
}
} // namespace detail

std::string stats_file_path()
{
    return Zest::GetUserAppDataFolder() + "saves\\stats.dat";
}

bool file_exists_any_extension(const std::string& name)
{
    // A dot counts as an extension only after the last separator: "a/b.c/file" becomes
    // "a/b.c/file.*", while "sound.ogg" is searched as it is.
    const std::string::size_type dot = name.rfind('.');
    const std::string::size_type separator = name.find_last_of("\\/");
    // "None" ranks below every position.
    const bool has_separator = separator != std::string::npos;
    const bool has_dot = dot != std::string::npos;
    const bool no_extension = !has_dot || (has_separator && separator >= dot);
    const std::string pattern = no_extension ? name + ".*" : name;
    FileFinder finder;
    finder.start(pattern.c_str());
    // The search must both find a file and report a valid current entry.
    return finder.found() && finder.current().valid();
}

void play_random_sound_variant(const std::string& name)
{
    // Counts numbered variants from _0 until the first gap: with _0, _1 and _3 present, count is 2
    // and _3 is never played.
    int count = 0;
    while (file_exists_any_extension(name + "_" + std::to_string(count)))
        ++count;
    if (count > 0) {
        fenwix::play_sound(name + "_" + std::to_string(platform::crt_rand() % count));
        return;
    }
    // With no numbered variant, "_0" is still asked for, then the bare name if any file by it
    // exists.
    fenwix::play_sound(name + "_0");
    if (file_exists_any_extension(name))
        fenwix::play_sound(name);
}

// ---- GameApp ---------------------------------------------------------------------------------

GameApp::GameApp() : m_playlist(std::make_unique<fenwix::MusicPlaylist>())
{
    // These members are set first because the subfolder and postfix below are built from them.
    mCompanyName = company_name;
    mProductName = product_name();
    mProductVersion = product_version();
    mRegistryKey = mCompanyName + "\\" + mProductName;
    sync_updates_to_refresh = true;
    auto_test_3d = true;
    const std::string& publisher = publisher_folder();
    // Gives "\\" + company + "\\" + product + "\\" + publisher + "\\".
    Zest::SetUserAppDataSubfolder("\\" + mCompanyName + "\\" + mProductName + "\\" + publisher + "\\");
    // Before any path is asked for: the paths are worked out once.
    fenwix::set_path_postfix(mCompanyName + "/" + mProductName + "/" + publisher);
    // Sets the configuration name "config".
    set_config_name("config");
}

GameApp::~GameApp()
{
    // Statistics are saved only when a screen system was created; a failure is logged, since a
    // destructor must not throw.
    if (m_screen_system) {
        try {
            save_stats();
        } catch (const std::exception& failure) {
            error_log() << "The statistics cannot be saved to '" << stats_file_path() << "': " << failure.what()
                        << std::endl;
        }
    }
    // The screens hold pictures of the skins; the profiles save themselves as they go.
    m_screen_system.reset();
    // Skins are destroyed only when Init got as far as creating them.
    if (m_skins_created) {
        fenwix::destroy_skin();
        fenwix::destroy_common_skin();
    }
    m_playlist.reset();
}

void GameApp::SwitchScreenMode(bool wantWindowed, bool is3D, bool force)
{
    App::SwitchScreenMode(wantWindowed, is3D, force);
    // The windowed choice is stored unless a demo plays, full screen is forced or full screen
    // failed.
    if (!mPlayingDemo && !mForceFullscreen && !mFullscreenFailed)
        user_config().set<bool>("screen/@full_screen", !mWantWindowed);
}

void GameApp::Init()
{
    // The window size is set before App::Init runs.
    mWidth = 1024;
    mHeight = 768;
    // A start that hands over to a running instance ends here: it neither reads nor rewrites the
    // players, the statistics or the settings of the running one.
    ClaimInstance();
    // Profiles load only after ClaimInstance, so a start that hands over never reads them.
    m_profiles.load(Zest::GetUserAppDataFolder() + "saves\\profiles.dat");
    App::Init();
    // A second instance has handed over to the first.
    if (mShutdown)
        return;

    // An unset value counts as false.
    const bool stored_3d = user_config().get<bool>("screen/@acceleration_3d", false);
    const bool recommended = mDDInterface != nullptr && mDDInterface->Recommends3D();
    const bool keep_3d = acceleration_after_3d_test(stored_3d, Passed3DTest(), recommended, m_fresh_3d_verdict);
    // False is stored when the test failed or when a stored true is not kept.
    if (!Passed3DTest() || (stored_3d && !keep_3d))
        user_config().set<bool>("screen/@acceleration_3d", false);
    SwitchScreenMode(!s_full_screen.value(), user_config().get<bool>("screen/@acceleration_3d", false), false);

    // The data path is set first: load_properties and every skin file below build their paths from
    // it.
    gui::set_data_path(s_data_path.value());
    load_properties();

    // The language id picks the files: "en" gives "skin_en.xml" and "en.xml".
    const std::string& language = language_id();
    fenwix::set_skin_file(gui::data_path("skin_" + language + ".xml").c_str());
    fenwix::set_data_folder(gui::data_path(""));
    fenwix::set_skin_language(language.c_str());
    fenwix::set_skin_texts_file(gui::data_path(language + ".xml").c_str());
    fenwix::set_resources_file(gui::data_path("resources.xml"));
    fenwix::set_screen_size(s_screen_lx.value(), s_screen_ly.value());
    // Set before create_skin, so the destructor destroys the skins even if creation is left
    // partway.
    m_skins_created = true;
    fenwix::create_skin(resource_manager());
    fenwix::skin()->load_resources("Init");
    fenwix::set_common_skin_file(gui::data_path("common_skin.xml").c_str());
    fenwix::create_common_skin(resource_manager());
    // The places editor's parameter dialog is the game's own panel.
    gui::register_editor_dialog(gui::make_editor_panel);

    // Object data is read only when the session exists.
    if (core::Session* session = session_of(m_screen_system.get()))
        session->objs_data_manager().read_all(true);

    m_screen_system->set_cursor(0);
    // Custom cursors stay off until on_resources_loaded turns them on from the user's setting.
    EnableCustomCursors(false);

    fenwix::set_sound_volume(s_sound_volume.value());
    fenwix::set_music_volume(s_music_volume.value());
    m_playlist->set_fade_in_speed(s_fade_in_speed.value());
    m_playlist->set_fade_out_speed(s_fade_out_speed.value());
    // The default playlist plays in order, not at random.
    play_playlist(s_music_playlist.value(), false);

    Zest::InitTriangleRasterizers();
    mTitle = fenwix::skin()->text("menu/window_name");
}

void GameApp::load_properties()
{
    // The language's properties file goes to the user property manager, the common one to the main
    // manager.
    const std::string localized = gui::data_path("properties_" + language_id() + ".xml");
    set_user_properties_file(localized);
    if (fenwix::PropertyManager* manager = fenwix::user_property_manager())
        manager->open(localized);
    const std::string common = gui::data_path("properties.xml");
    set_properties_file(common);
    if (fenwix::PropertyManager* manager = fenwix::property_manager())
        manager->open(common);
}

bool GameApp::on_step()
{
    App::UpdateApp();
    m_playlist->update();
    // Sleeps 10 ms per step while m_idle is non-zero.
    platform::sleep_ms(m_idle != 0 ? 10 : 0);
    return true;
}

bool GameApp::UpdateApp()
{
    return on_step();
}

void GameApp::on_focus_lost()
{
    if (m_screen_system)
        m_screen_system->set_focus_lost(true);
}

void GameApp::on_focus_gained()
{
    if (m_screen_system)
        m_screen_system->set_focus_lost(false);
}

void GameApp::GotFocus()
{
    on_focus_gained();
}

void GameApp::LostFocus()
{
    on_focus_lost();
}

bool GameApp::draw_frame(const Zest::Rect* rect)
{
    // The frame never holds the cursor: it goes on the layer the presentation lays over the frame.
    if (m_screen_system)
        gui::draw_on_cursor_layer(m_screen_system->cursor_manager(), mDDInterface);
    return ZestAppBase::Redraw(rect);
}

bool GameApp::Redraw(const Zest::Rect* rect)
{
    return draw_frame(rect);
}

void GameApp::On3DTestCompleted()
{
    App::On3DTestCompleted();
    // Marks that the verdict came from a test in this run, which acceleration_after_3d_test reads.
    m_fresh_3d_verdict = true;
}

bool acceleration_after_3d_test(bool stored, bool passed, bool recommended, bool fresh_verdict)
{
    // A failed test always disables 3D; a fresh verdict that does not recommend 3D disables it
    // too; otherwise the stored choice stands, e.g. passed, fresh, recommended and stored true
    // give true.
    if (!passed)
        return false;
    if (fresh_verdict && !recommended)
        return false;
    return stored;
}

bool GameApp::may_close()
{
    // After do_exit the close is always allowed; before it, only once the screen system has
    // started and is empty and idle.
    if (m_exit)
        return true;
    return m_screen_system && m_screen_system->is_started() && m_screen_system->is_empty() &&
           m_screen_system->is_idle();
}

bool GameApp::on_close_request()
{
    if (!m_screen_system)
        return true;
    // Closing during the start-up needs no confirmation: before the start-up loading has run, the
    // confirmation's fonts and pictures are not loaded either, so the logos close at once as well.
    screens::Screen* top = m_screen_system->top();
    // During the start-up the close goes through without a question.
    if (top == nullptr || dynamic_cast<gui::LoadingScreen*>(top) != nullptr ||
        dynamic_cast<fenwix::LogoFaderScreen*>(top) != nullptr)
        return true;
    // The question is already shown: a second request is ignored.
    if (dynamic_cast<gui::ConfirmCloseGameScreen*>(top) != nullptr)
        return false;
    const std::shared_ptr<gui::SingleSessionController>& controller = m_screen_system->session_controller();
    if (!controller)
        return true;
    gui::ConfirmCloseGameScreen* confirm = controller->confirm_close_game_screen();
    // Confirming the close calls do_exit.
    confirm->set_notify([this] { do_exit(); });
    // A level stands still while the question is asked; "no" lets it go on.
    if (auto* game_screen = dynamic_cast<gui::GameScreen*>(top)) {
        gui::GameDesktop& desktop = game_screen->desktop();
        desktop.pause_game();
        // "No" resumes the level paused just before.
        confirm->set_on_cancel([&desktop] { desktop.resume_game(); });
    }
    m_screen_system->push_modal_screen(confirm);
    return false;
}

void GameApp::do_exit()
{
    info_log() << "GameApp::do_exit()" << std::endl;
    m_exit = true;
    // Loading is stopped before the session is told the application is exiting.
    if (core::Session* session = session_of(m_screen_system.get())) {
        session->packet_sender().send(logic::GameAction(logic::action_stop_loading));
        session->packet_sender().send(logic::GameAction(logic::action_app_exiting));
    }
}

fenwix::ScreenSystem* GameApp::create_screen_system()
{
    // The files the session and the start-up read next, checked while the configuration names them.
    check_start_up_files();
    // The old screen system is destroyed before the new one is made.
    m_screen_system.reset();
    m_screen_system = std::make_unique<gui::ScreenSystem>(mWidgetManager, resource_manager(), m_profiles, this);
    // Statistics load as soon as the new session exists.
    load_stats();
    return m_screen_system.get();
}

void GameApp::on_resources_loaded()
{
    gui::CursorManager& cursors = m_screen_system->cursor_manager();
    cursors.reload();
    cursors.set_custom_cursors(true);
    // The manager's custom cursors are enabled, then the application follows the user's setting,
    // which defaults to true.
    EnableCustomCursors(user_config().get<bool>("screen/@custom_cursors", true));
    if (core::Session* session = session_of(m_screen_system.get())) {
        // A session with no best results gets the defaults.
        if (session->best_results(1).empty())
            session->add_default_best_results();
    }
}

void GameApp::play_playlist(const std::string& name, bool random)
{
    bool loaded = false;
    // The playlist is reloaded and restarted only when its name changes; the same name only
    // updates the mode.
    if (name != m_playlist->name()) {
        m_playlist->stop();
        loaded = m_playlist->load(name);
    }
    const std::int32_t mode = random ? fenwix::MusicPlaylist::random : fenwix::MusicPlaylist::sequential;
    if (m_playlist->mode() != mode)
        m_playlist->set_mode(mode);
    if (loaded)
        m_playlist->start();
}

void GameApp::stop_music()
{
    m_playlist->stop();
}

void GameApp::set_idle(std::int32_t value)
{
    m_idle = value;
}

void GameApp::save_stats()
{
    core::Session* session = session_of(m_screen_system.get());
    if (!session)
        return;
    save_stats_file(
        stats_file_path(), [session](io::OStream& out) { session->write_statistics(out); }, m_stats_whole);
    // After any save, later saves run with m_stats_whole set to true.
    m_stats_whole = true;
}

void GameApp::load_stats()
{
    core::Session* session = session_of(m_screen_system.get());
    if (!session)
        return;
    const StatsLoad outcome =
        load_stats_file(stats_file_path(), [session](io::IStream& in) { session->read_statistics(in); });
    // A missing file counts as whole, just as a fully read one does.
    m_stats_whole = outcome == StatsLoad::missing || outcome == StatsLoad::whole;
}

} // namespace velko::game
