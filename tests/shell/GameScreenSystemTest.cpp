// The game's screen system with its session controller: the data folder's normalising, the keep list
// and the slots, the controller's start and step, its destruction order, the agreement between the
// custom cursor and the system pointer, and the start-up flow: the logo screen, the start-up loading
// screen on scripted time and resources, and the controller leading from one to the next.
#include "shell/GameScreenSystem.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/PropertyManager.h"
#include "fenwix/HighResTimer.h"
#include "campaign/Profile.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/SkinModuleReset.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "framework/app/PerfTimer.h"
#include "framework/app/AppDataFolders.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/widgets/WidgetManager.h"
#include "shell/CursorManager.h"
#include "logic/SkinDouble.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"
#include "shell/Accessors.h"
#include "shell/HiddenArtLoading.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "shell/SessionController.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"
#include "SessionWorld.h"
#include "StartScreenController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace core = velko::game::core;
namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

// ---- The data folder ----------------------------------------------------------------------------

struct DataPathCase {
    // folder is the text given, current is the working folder it is read against, and expected is
    // the normalised result.
    const char* folder;
    const char* current;
    const char* expected;
};

// gtest prints each parameter with this operator when a case fails.
std::ostream& operator<<(std::ostream& out, const DataPathCase& c)
{
    return out << '"' << c.folder << "\" in \"" << c.current << '"';
}

class DataPath : public ::testing::TestWithParam<DataPathCase> {};

TEST_P(DataPath, IsLowerCasedWithSlashesAndParentsFolded)
{
    EXPECT_EQ(gui::normalised_data_path(GetParam().folder, GetParam().current), GetParam().expected);
}

// Backslashes become slashes and the text given is lower-cased. A leading ".." or "." is resolved
// against the current folder, while other relative paths stay relative. A trailing slash is added,
// except for an empty result and ".", which "a/.." folds to.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPath,
    ::testing::Values(DataPathCase{"Data/", "/home/U/Game", "data/"},
                      DataPathCase{"Data", "/home/U/Game", "data/"},
                      // The current folder keeps its case; only the text given is lower-cased.
                      DataPathCase{"..\\Data", "/home/U/Game", "/home/U/data/"},
                      DataPathCase{".\\Data", "/home/U/Game", "/home/U/Game/./data/"},
                      DataPathCase{"a/b/../../c", "/x", "c/"},
                      // A ".." after ".." stays.
                      DataPathCase{"a/b/../../../../x", "/x", "../../x/"},
                      DataPathCase{"a/..b/c", "/x", "a/..b/c/"},
                      DataPathCase{"a/..", "/x", "."},
                      // Nothing above the root to take away.
                      DataPathCase{"/../X", "/x", "/../x/"},
                      DataPathCase{"", "/x", ""}));

TEST(DataPathFunction, PutsTheStoredFolderBeforeTheName)
{
    // set_data_path stores the normalised folder, so "Data\\" becomes "data/" and data_path just
    // prefixes it.
    gui::set_data_path("Data\\");
    EXPECT_EQ(gui::data_path("resources.xml"), "data/resources.xml");
    gui::set_data_path("./Data");
    // "./Data" is read against the current folder at the moment it is set, so the stored prefix is
    // absolute and keeps the "./".
    EXPECT_EQ(gui::data_path("skin_en.xml"), std::filesystem::current_path().string() + "/./data/skin_en.xml");
    gui::set_data_path("");
    EXPECT_EQ(gui::data_path("resources.xml"), "resources.xml");
}

// ---- The controller -------------------------------------------------------------------------------

// Writes its name into the shared record when it goes.
class NoteScreen : public velko::fenwix::BasicScreen {
public:
    // Every NoteScreen uses the "menu/start" skin entry; only its note tells one from another.
    NoteScreen(velko::fenwix::ScreenSystem* system, std::string note, std::vector<std::string>& notes)
        : BasicScreen(system, "menu/start"), m_note(std::move(note)), m_notes(notes)
    {
    }
    // The note is written on destruction, so m_notes records the order in which screens really go.
    // The vector must outlive every screen.
    ~NoteScreen() override { m_notes.push_back(m_note); }

private:
    std::string m_note;
    std::vector<std::string>& m_notes;
};

// A controller that records the steps it is given and does not push a start screen.
class StepController : public gui::SingleSessionController {
public:
    using SingleSessionController::SingleSessionController;
    // start is overridden only to be counted, so no start screen is pushed.
    void start() override { ++starts; }
    std::vector<std::int64_t> steps;
    int starts = 0;

protected:
    // Each step's value is recorded as it arrives.
    void on_step(std::int64_t step) override { steps.push_back(step); }
};

// A campaign of one chapter with one level whose single action starts the game "first".
const std::string k_campaign = campaign_files::campaign(
    "graph", "<chapter0 background=\"c0\"><level0 level_button_id=\"b0\"><action0 type=\"game\" fname=\"first\"/>"
             "</level0></chapter0>");

class ControllerWorld : public test_support::SessionWorld {
protected:
    void SetUp() override
    {
        SessionWorld::SetUp();
        write_levels(k_campaign, "<quests><q><sub_quests/></q></quests>");
        // The application configuration is reloaded and the user configuration emptied, so
        // settings from earlier tests do not reach this one.
        velko::app_config().load_values();
        velko::user_config().clear();

        // The property managers point at the fixture's members; TearDown points them back to null
        // before those members go.
        velko::fenwix::set_property_manager(&m_common_properties);
        velko::fenwix::set_user_property_manager(&m_user_properties);
        m_app = std::make_unique<Zest::ZestAppBase>();
        // A 200 x 100 mapping matches the screen size set next.
        m_app->mWidgetManager->SetCoordinateMapping(Zest::Rect(0, 0, 200, 100), Zest::Rect(0, 0, 200, 100));
        velko::fenwix::set_screen_size(200, 100);
        write_file(at("prog/skin.xml"), "<root/>");
        velko::fenwix::set_skin_file("skin.xml");
        velko::fenwix::set_resources_file("");
        // The skin is built from an empty root with no resource manager and no resources file.
        velko::fenwix::create_skin(nullptr);
        m_profiles = std::make_unique<core::ProfilesList>();
    }

    void TearDown() override
    {
        // The system goes first: its screens note into m_notes and use the app's widget manager
        // and the profiles list, both of which must still exist.
        m_system.reset();
        m_app.reset();
        m_profiles.reset();
        test_support::reset_skin_module();
        velko::fenwix::set_property_manager(nullptr);
        velko::fenwix::set_user_property_manager(nullptr);
        velko::user_config().clear();
        SessionWorld::TearDown();
    }

    gui::ScreenSystem& system()
    {
        // The system is made lazily, so a test can change settings or the skin before the first
        // call builds it, with no resource manager.
        if (!m_system)
            m_system = std::make_unique<gui::ScreenSystem>(m_app->mWidgetManager, nullptr, *m_profiles, nullptr);
        return *m_system;
    }

    // The system with a controller that starts with the start screen, kept, and nothing else.
    gui::ScreenSystem& start_screen_system()
    {
        // The start-screen controller is installed only when this call creates the system; an
        // existing system is returned as it is.
        if (!m_system) {
            system();
            test_support::use_start_screen_controller(*m_system, *m_profiles);
        }
        return *m_system;
    }

    gui::SessionControllerBase& controller() { return *system().session_controller(); }

    std::shared_ptr<NoteScreen> note_screen(const std::string& note)
    {
        return std::make_shared<NoteScreen>(&system(), note, m_notes);
    }

    velko::fenwix::FenwixPropertyManager m_common_properties;
    velko::fenwix::FenwixPropertyManager m_user_properties;
    std::unique_ptr<Zest::ZestAppBase> m_app;
    std::unique_ptr<core::ProfilesList> m_profiles;
    std::unique_ptr<gui::ScreenSystem> m_system;
    std::vector<std::string> m_notes;
};

TEST_F(ControllerWorld, TheRegistryHoldsOneControllerPerClass)
{
    // The default controller is a SingleSessionController, so asking for that class returns the
    // installed one, and asking again returns the same object.
    auto first = system().controller_of<gui::SingleSessionController>();
    EXPECT_EQ(first, system().session_controller());
    EXPECT_EQ(system().controller_of<gui::SingleSessionController>(), first);
}

TEST_F(ControllerWorld, AKeptScreenPoppedInItsPushStepGoesAtTheNextStep)
{
    start_screen_system().calculate(); // the start screen
    ASSERT_EQ(controller().kept_count(), 1u);

    // The dialog is held by the keep list as well as by dialog; after dialog.reset() only the keep
    // list holds it.
    auto dialog = note_screen("dialog");
    std::weak_ptr<NoteScreen> watch = dialog;
    controller().push_modal_screen(dialog);
    // The pop is queued before the push has been applied, so both take effect in the same
    // calculate.
    system().pop_screen();
    dialog.reset();
    EXPECT_EQ(controller().kept_count(), 2u);

    // The push and the pop take effect, then the controller's step finds the screen popped.
    system().calculate();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(controller().kept_count(), 1u);
    EXPECT_EQ(m_notes, std::vector<std::string>{"dialog"});
    // The start screen is still shown and kept.
    EXPECT_EQ(system().stack().size(), 1u);
}

TEST_F(ControllerWorld, AKeptScreenStaysUntilThePopIsApplied)
{
    start_screen_system().calculate();
    system().calculate();
    auto screen = note_screen("level");
    std::weak_ptr<NoteScreen> watch = screen;
    // After screen.reset() the keep list is the only owner, so the screen stays alive across the
    // two calculates.
    controller().push_screen(screen);
    screen.reset();
    system().calculate();
    system().calculate();
    EXPECT_FALSE(watch.expired());

    system().pop_screen();
    EXPECT_FALSE(watch.expired()); // only queued
    system().calculate();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ControllerWorld, KeptScreensReleasedWhileShownLeaveNoStaleEntryBehind)
{
    start_screen_system().calculate(); // the start screen
    // The modal dialog is kept by the controller, like the start screen.
    controller().push_modal_screen(note_screen("dialog"));
    system().calculate();
    ASSERT_EQ(system().stack().size(), 2u);

    // Both go while on the stack; their entries are nulled and popped at the next step.
    controller().clear_kept_screens();
    EXPECT_EQ(m_notes, (std::vector<std::string>{"dialog"}));
    EXPECT_EQ(controller().kept_count(), 0u);
    system().calculate();
    system().calculate();

    // A new kept screen (perhaps at a freed address) stays until its own pop.
    auto screen = note_screen("next");
    std::weak_ptr<NoteScreen> watch = screen;
    controller().push_screen(screen);
    screen.reset();
    system().calculate();
    system().calculate();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(system().top(), watch.lock().get());
    system().pop_screen();
    system().calculate();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ControllerWorld, StartRunsOnceAtTheFirstStepAndEveryStepGetsTheFixedStep)
{
    // A StepController replaces the default one before the first calculate, so it receives the
    // start.
    auto recording = std::make_shared<StepController>(system(), *m_profiles);
    system().set_session_controller(recording);
    EXPECT_FALSE(system().is_started());
    // Three calculates call start once and give each step the same value, 33000.
    for (int i = 0; i < 3; ++i)
        system().calculate();
    EXPECT_TRUE(system().is_started());
    EXPECT_EQ(recording->starts, 1);
    EXPECT_EQ(recording->steps, (std::vector<std::int64_t>{33000, 33000, 33000}));
    EXPECT_EQ(system().time_ms(), 33);
}

TEST_F(ControllerWorld, FillingASlotAgainDestroysTheOldScreenAfterTheNewOneExists)
{
    auto& base = controller();
    // The maker builds the first screen; replace_slot returns the pointer the slot now holds.
    auto* first = base.replace_slot<NoteScreen>(gui::ScreenSlot::options, [&] {
        return std::make_unique<NoteScreen>(&system(), "options 1", m_notes);
    });
    // The second maker runs while the first screen still exists, and the old one is destroyed only
    // after the new one is made.
    auto* second = base.replace_slot<NoteScreen>(gui::ScreenSlot::options, [&] {
        EXPECT_TRUE(m_notes.empty()); // the first is still alive while the second is made
        return std::make_unique<NoteScreen>(&system(), "options 2", m_notes);
    });
    EXPECT_NE(first, second);
    EXPECT_EQ(base.slot(gui::ScreenSlot::options), second);
    EXPECT_EQ(m_notes, std::vector<std::string>{"options 1"});

    // A maker that fails leaves the slot's screen.
    EXPECT_THROW(base.replace_slot<NoteScreen>(gui::ScreenSlot::options,
                                               []() -> std::unique_ptr<NoteScreen> { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(base.slot(gui::ScreenSlot::options), second);
}

TEST_F(ControllerWorld, ASlotScreenReplacedWhileShownLeavesTheStack)
{
    auto& base = controller();
    auto* shown = base.replace_slot<NoteScreen>(gui::ScreenSlot::game_pause, [&] {
        return std::make_unique<NoteScreen>(&system(), "pause 1", m_notes);
    });
    // Pushing the slot screen and running two calculates puts it on the stack.
    system().push_screen(shown);
    system().calculate();
    system().calculate();
    ASSERT_TRUE(system().contains(shown));
    // Replacing a shown slot screen queues its removal from the stack; the next calculate applies
    // it.
    base.replace_slot<NoteScreen>(gui::ScreenSlot::game_pause,
                                  [&] { return std::make_unique<NoteScreen>(&system(), "pause 2", m_notes); });
    system().calculate();
    EXPECT_FALSE(system().contains(shown));
}

TEST_F(ControllerWorld, DestructionReleasesTheSessionThenTheKeptScreensThenTheSlotsLastToFirst)
{
    auto& base = controller();
    // The session's sender reports action_sender_destroyed when the session goes, which gives its
    // place in the notes.
    base.session().packet_sender().add(logic::action_sender_destroyed,
                                       [this](const logic::GameAction&) { m_notes.push_back("session"); });
    // The slots are filled in the order loading, select game mode, options; the expected order of
    // destruction below differs from it.
    for (auto [slot, note] : {std::pair{gui::ScreenSlot::loading, "loading"},
                              std::pair{gui::ScreenSlot::select_game_mode, "select game mode"},
                              std::pair{gui::ScreenSlot::options, "options"}}) {
        const char* name = note;  // a structured binding is not captured by every compiler
        base.replace_slot<NoteScreen>(slot, [&] { return std::make_unique<NoteScreen>(&system(), name, m_notes); });
    }
    // This push is only queued and is never applied, so the screen is held by the keep list alone.
    base.push_screen(note_screen("kept"));
    // Destroying the system destroys its controller, and with it the kept screen, the session and
    // the slot screens, in the order checked.
    m_system.reset();
    EXPECT_EQ(m_notes, (std::vector<std::string>{"kept", "session", "select game mode", "options", "loading"}));
}

TEST_F(ControllerWorld, TheFocusFlagIsTheScreensActivity)
{
    EXPECT_TRUE(system().is_app_active());
    // Losing focus makes the app count as inactive; regaining it makes it active again.
    system().set_focus_lost(true);
    EXPECT_FALSE(system().is_app_active());
    system().set_focus_lost(false);
    EXPECT_TRUE(system().is_app_active());
}

TEST_F(ControllerWorld, AccessorsWithoutAGameApplicationLogAndAnswerNull)
{
    // expectations(mark) gathers the expectation lines logged after this mark.
    const std::size_t mark = log_mark();
    // The application here is a plain ZestAppBase, not a GameApp, so each accessor fails its
    // check, logs which one, and answers null.
    EXPECT_EQ(gui::game_app(), nullptr);
    EXPECT_EQ(gui::session(), nullptr);
    EXPECT_EQ(gui::campaign_player(), nullptr);
    const std::string lines = expectations(mark);
    EXPECT_NE(lines.find("EXPECT: dynamic_cast<GameApp*>(Zest::gZestAppBase)"), std::string::npos) << lines;
    EXPECT_NE(lines.find("EXPECT: screen_system().session_controller()"), std::string::npos) << lines;
    EXPECT_NE(lines.find("EXPECT: session().profile()"), std::string::npos) << lines;
    // Through a screen system given, without a logged-in player: nothing, and nothing logged.
    EXPECT_EQ(gui::campaign_player_of(system()), nullptr);
}

// ---- The system pointer ------------------------------------------------------------------------

// The screen system on a shown 200 x 100 window of the dummy driver; the pump's mouse position is
// moved by pushed motion events.
class PointerWorld : public ControllerWorld {
protected:
    void SetUp() override
    {
        ControllerWorld::SetUp();
        // The video system must be up before a window can be made.
        std::string error;
        ASSERT_TRUE(platform::video_init(error)) << error;
        platform::WindowRequest request;
        request.title = u"cursor";
        request.client_width = 200;
        request.client_height = 100;
        request.shown = true;
        // A shown 200 x 100 window; the pump lets it appear before the system queries it.
        m_window = platform::create_window(request, &platform::default_window_proc);
        ASSERT_NE(m_window, 0u) << platform::error_text();
        platform::pump_messages();
        // The app's window handle is what the screen system checks the pointer against.
        m_app->mHWnd = m_window;
    }

    void TearDown() override
    {
        // The system goes before video is shut down, because it shows the pointer again when
        // destroyed.
        m_system.reset();
        if (m_app)
            m_app->mHWnd = 0;
        platform::video_quit();
        ControllerWorld::TearDown();
    }

    // A pushed motion event followed by a pump moves the platform's recorded mouse position to x,
    // y within the window.
    void move_mouse(int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(platform::detail::sdl_window(m_window));
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        platform::pump_messages();
    }

    platform::WindowHandle m_window = 0;
};

struct PointerStep {
    const char* what;
    bool custom_cursors;
    int x;
    int y;
    // The counter is relative to the value before the system starts: 0 means shown, -1 means
    // hidden once.
    int count;        // the display counter after the step, from 0
    bool shown;       // the screen system's record
};

TEST_F(PointerWorld, ThePointerHidesOverTheWindowWhileCustomCursorsAreOnWithOneCallPerChange)
{
    // The client area counts as inside up to and including x = 200 and y = 100, and -1 counts as
    // outside. The counter never drops below -1, so the pointer is hidden once per change, not
    // once per step.
    const std::vector<PointerStep> steps = {
        {"off, inside", false, 10, 10, 0, true},
        {"on, inside", true, 10, 10, -1, false},
        {"on, inside elsewhere", true, 50, 50, -1, false},
        {"out at the right", true, 201, 50, 0, true},
        {"further out", true, 300, 50, 0, true},
        {"the right edge counts as inside", true, 200, 50, -1, false},
        {"the bottom left corner too", true, 0, 100, -1, false},
        {"out above", true, 5, -1, 0, true},
        {"out at the left", true, -1, 5, 0, true},
        {"back in", true, 5, 5, -1, false},
        {"off again, inside", false, 5, 5, 0, true},
        {"off, outside", false, 300, 300, 0, true},
    };
    const std::int32_t base = platform::cursor_display_count();
    start_screen_system();
    for (const PointerStep& step : steps) {
        SCOPED_TRACE(step.what);
        // The setting is read at each calculate, so turning it on or off takes effect at the next
        // step.
        velko::user_config().set("screen/@custom_cursors", step.custom_cursors);
        move_mouse(step.x, step.y);
        system().calculate();
        EXPECT_EQ(system().cursor_manager().custom_cursors(), step.custom_cursors);
        EXPECT_EQ(platform::cursor_display_count() - base, step.count);
        EXPECT_EQ(system().system_cursor_shown(), step.shown);
    }
    // A system that goes while the pointer is hidden gives it back.
    velko::user_config().set("screen/@custom_cursors", true);
    move_mouse(5, 5);
    system().calculate();
    // The pointer is hidden before the reset, so the system's destructor has something to give
    // back.
    ASSERT_EQ(platform::cursor_display_count() - base, -1);
    m_system.reset();
    EXPECT_EQ(platform::cursor_display_count(), base);
}

TEST_F(PointerWorld, WithoutAWindowThePointerIsLeftAlone)
{
    // Without a window handle the system cannot tell inside from outside, so it leaves the pointer
    // alone.
    m_app->mHWnd = 0;
    const std::int32_t base = platform::cursor_display_count();
    velko::user_config().set("screen/@custom_cursors", true);
    move_mouse(10, 10);
    start_screen_system().calculate();
    EXPECT_EQ(platform::cursor_display_count(), base);
    EXPECT_TRUE(system().system_cursor_shown());
}

TEST(DisplayCounter, CountsLikeTheSystemsAndClientCursorNeedsAWindow)
{
    // show_cursor returns the counter after the change, one down for hiding and one up for
    // showing, like the system counter.
    const std::int32_t base = platform::cursor_display_count();
    EXPECT_EQ(platform::show_cursor(false), base - 1);
    EXPECT_EQ(platform::show_cursor(false), base - 2);
    EXPECT_EQ(platform::show_cursor(true), base - 1);
    EXPECT_EQ(platform::show_cursor(true), base);
    platform::ClientCursor where;
    // Handle 0 names no window, so no client position can be read.
    EXPECT_FALSE(platform::client_cursor(0, where));
}

// ---- The start-up flow: the logo screen ---------------------------------------------------------------

constexpr std::uint32_t k_red = 0xFFFF0000u;
constexpr std::uint32_t k_green = 0xFF00FF00u;
constexpr std::uint32_t k_blue = 0xFF0000FFu;

// A one-colour picture file under the program's folder (the working folder).
void write_picture(const std::filesystem::path& path, std::uint32_t argb)
{
    // The picture is an 8 x 8 PNG filled with one ARGB colour, and its folders are created first.
    std::filesystem::create_directories(path.parent_path());
    Zest::ImageLib::Image picture;
    ASSERT_TRUE(picture.Create(8, 8));
    for (int i = 0; i < 64; ++i)
        picture.GetBits()[i] = argb;
    ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
}

// The scripted performance counter, in milliseconds, for the test's lifetime.
class ScriptedCounter {
public:
    // The counter reads now at a frequency of 1000 per second, so tests move the clock in
    // milliseconds by changing now.
    ScriptedCounter() { Zest::SetPerformanceCounter({[this] { return now; }, 1000}); }
    // An empty counter restores the default one when the test ends.
    ~ScriptedCounter() { Zest::SetPerformanceCounter({}); }
    std::int64_t now = 1000;
};

// Application settings for one test: (key, value, default); every key goes back to its default.
struct ConfigSetting {
    const char* key;
    const char* value;
    const char* default_value;
};

class ConfigScope {
public:
    // The settings are copied into a vector because an initializer_list's array does not outlive
    // the constructor. load_values makes the new values take effect.
    ConfigScope(std::initializer_list<ConfigSetting> settings) : m_settings(settings)
    {
        for (const ConfigSetting& setting : m_settings)
            velko::app_config().set(setting.key, setting.value);
        velko::app_config().load_values();
    }
    ~ConfigScope()
    {
        // Each key gets its default back, and the values are reloaded so later tests see the
        // defaults.
        for (const ConfigSetting& setting : m_settings)
            velko::app_config().set(setting.key, setting.default_value);
        velko::app_config().load_values();
    }

private:
    std::vector<ConfigSetting> m_settings;
};

struct LogoCase {
    const char* what;
    bool publisher;
    bool publisher2;
    bool developer;
    bool skip;
    // A colour appears once for each stretch of frames it is held, so a logo that holds for many
    // frames shows up once.
    std::vector<std::uint32_t> shown;  // the colours held on the screen, in order
};

std::ostream& operator<<(std::ostream& out, const LogoCase& c)
{
    return out << c.what;
}

class LogoScreenCases : public ControllerWorld, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(LogoScreenCases, ShowsTheLogosThatExistInOrderThenCompletesOnce)
{
    const LogoCase& c = GetParam();
    if (c.publisher)
        write_picture(at("prog/data/logo/publisher.png"), k_red);
    if (c.publisher2)
        write_picture(at("prog/data/logo/publisher2.png"), k_green);
    if (c.developer)
        write_picture(at("prog/data/logo/developer.png"), k_blue);
    ConfigScope config({{"debug/@skip_logo", c.skip ? "true" : "false", "false"}});
    // An idle controller keeps the default start flow from pushing a logo screen of its own.
    auto idle = std::make_shared<StepController>(system(), *m_profiles);
    system().set_session_controller(idle);
    const std::int32_t cursor_base = platform::cursor_display_count();

    int completions = 0;
    int completed_at = -1;
    // The completion callback counts how often the sequence ends; it must end exactly once.
    gui::show_logo_screen(system(), [&] { ++completions; });
    velko::fenwix::BasicScreen* logo = gui::logo_screen();
    ASSERT_NE(logo, nullptr);
    // Showing the logo screen hides the pointer by one.
    EXPECT_EQ(platform::cursor_display_count(), cursor_base - 1);

    Zest::MemoryImage frame;
    frame.Create(200, 100);
    Zest::Graphics g(&frame);
    std::vector<std::uint32_t> shown;
    // Step 0 always runs, because the push is only queued and top is still null. After that the
    // loop runs until the stack empties, with at most 2000 steps.
    for (int step = 0; step < 2000 && (step == 0 || system().top() != nullptr); ++step) {
        system().calculate();
        if (completions != 0 && completed_at < 0)
            completed_at = step;
        if (system().top() != logo)
            continue;
        // Only the first pixel is sampled; each logo is one colour, so any pixel would do.
        logo->on_screen_control_draw(&g);
        // A logo held at full strength (the blend may round a channel down by one).
        const std::uint32_t pixel = frame.GetBits()[0];
        std::uint32_t held = 0;
        for (const std::uint32_t colour : {k_red, k_green, k_blue}) {
            // The mask keeps only the candidate's channel, which must be at least FE. For example,
            // pixel 0xFFFE0000 with red gives 0xFE0000 against 0xFE0000, so red is held.
            if ((pixel & colour & 0x00FFFFFFu) >= (0x00FEFEFEu & colour))
                held = colour;
        }
        // Only a change of held colour is recorded.
        if (held != 0 && (shown.empty() || shown.back() != held))
            shown.push_back(held);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(completions, 1);
    // With nothing to show (or skipping), the first step ends the sequence.
    if (c.shown.empty()) {
        EXPECT_EQ(completed_at, 0);
    }
    // Popped, but alive until released; the pointer comes back with it.
    EXPECT_EQ(system().top(), nullptr);
    // The popped screen is still registered and alive until it is released.
    EXPECT_EQ(gui::logo_screen(), logo);
    gui::release_logo_screen();
    EXPECT_EQ(gui::logo_screen(), nullptr);
    // Releasing it also shows the pointer again.
    EXPECT_EQ(platform::cursor_display_count(), cursor_base);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogoScreenCases,
    ::testing::Values(LogoCase{"all three", true, true, true, false, {k_red, k_green, k_blue}},
                      LogoCase{"none", false, false, false, false, {}},
                      LogoCase{"the developer only", false, false, true, false, {k_blue}},
                      LogoCase{"skipped before any is drawn", true, true, true, true, {}}));

// ---- The start-up flow: the loading screen ---------------------------------------------------------------

// Resources whose loads take the milliseconds their path names on the scripted counter; the path
// "fail" fails.
class TimedResources : public velko::fenwix::ResourceManager {
public:
    // The counter is shared with the fixture, so each load moves the clock the test reads.
    TimedResources(Zest::ZestAppBase* app, ScriptedCounter& counter) : ResourceManager(app), m_counter(counter) {}

protected:
    bool LoadImageRes(ImageRes* res) override
    {
        // The path "fail" makes the load fail with the manager's message, which names the resource
        // id.
        if (res->mPath == "fail")
            return Fail("Failed to load image: " + res->mId);
        // Every other path must be a number; for example, the path "50" moves the clock 50 ms.
        m_counter.now += std::stoi(res->mPath);
        return true;
    }

private:
    ScriptedCounter& m_counter;
};

class LoadingWorld : public ControllerWorld {
protected:
    void SetUp() override
    {
        ControllerWorld::SetUp();
        // The report is written only once, so it is reset here to let each test see its own.
        velko::game::gui::detail::reset_loading_report_for_tests();
    }

    void TearDown() override
    {
        // The system holds a pointer to the resources, so it goes before them. The resources go
        // last, after the base has destroyed the app.
        m_system.reset();
        ControllerWorld::TearDown();
        m_resources.reset();
    }

    // The group "Common" of resources taking the given milliseconds (or failing); a loading picture
    // with the minimum time when it is not negative.
    void make_world(const std::vector<std::string>& costs, float min_time)
    {
        // Resources are named r0, r1, ... with their costs as paths; for example {"4", "fail"}
        // gives r0 costing 4 ms and r1 failing.
        std::string manifest = "<ResourceManifest><Resources id=\"Common\">";
        for (std::size_t i = 0; i < costs.size(); ++i)
            manifest += "<Image id=\"r" + std::to_string(i) + "\" path=\"" + costs[i] + "\"/>";
        manifest += "</Resources></ResourceManifest>";
        write_file(at("prog/manifest.xml"), manifest);
        m_resources = std::make_unique<TimedResources>(m_app.get(), m_counter);
        ASSERT_TRUE(m_resources->ParseResourcesFile("manifest.xml")) << m_resources->GetErrorText();

        // A loading screen of 200 x 100 with a continue button at 10;10, sized 50 x 20.
        std::string skin = "<menu><loading position=\"0;0\" dimensions=\"200;100\">"
                           "<continue position=\"10;10\" dimensions=\"50;20\"/></loading>";
        if (min_time >= 0.0f)
            skin += "<HiddenArtLoading loading_time_min=\"" + std::to_string(min_time) + "\"/>";
        skin += "</menu>";
        write_file(at("prog/skin.xml"), skin);
        // The skin is rebuilt so it reads the skin.xml just written.
        velko::fenwix::create_skin(nullptr);

        m_system = std::make_unique<gui::ScreenSystem>(m_app->mWidgetManager, m_resources.get(), *m_profiles, nullptr);
        system().set_session_controller(std::make_shared<StepController>(system(), *m_profiles));
        // The controller makes the loading screen; the completion callback counts each time it
        // completes.
        m_screen = controller().loading_screen("menu/loading", true);
        m_screen->set_on_complete([this] { ++m_completions; });
        system().push_screen(m_screen);
    }

    ScriptedCounter m_counter;
    std::unique_ptr<TimedResources> m_resources;
    gui::LoadingScreen* m_screen = nullptr;
    int m_completions = 0;
};

TEST_F(LoadingWorld, EachFrameLoadsASliceAndAtLeastOneResourceAndCompletesTheFrameAfter)
{
    // With a slice of at least 10 ms per frame: frame 0 loads 4 + 4 + 4 = 12 ms, so 3 resources;
    // frame 1 loads the 50 ms one alone; frame 2 loads the last, 5 in all.
    make_world({"4", "4", "4", "50", "4"}, -1.0f);
    ASSERT_EQ(m_screen->loading_picture(), nullptr);
    const std::size_t mark = log_mark();
    std::vector<std::int32_t> loaded;
    std::vector<int> completions;
    for (int frame = 0; frame < 5; ++frame) {
        system().calculate();
        loaded.push_back(m_screen->loaded());
        completions.push_back(m_completions);
    }
    // 4 + 4 + 4 reaches the 10 ms; the 50 ms resource loads alone; the last one ends the group.
    EXPECT_EQ(loaded, (std::vector<std::int32_t>{3, 4, 5, 5, 5}));
    // The frame that found the group loaded asks for the close; the next one pops and completes.
    EXPECT_EQ(completions, (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(system().top(), nullptr);
    // The bar shows the loaded share.
    const gui::LoadingReport& report = gui::loading_report();
    // Three loading frames with 4 + 4 + 4 + 50 + 4 = 66 ms in total, the longest taking 50.
    EXPECT_EQ(report.frames, 3u);
    EXPECT_EQ(report.longest_frame_ms, 50u);
    EXPECT_EQ(report.time_total_ms, 66u);
    const std::string log = log_text().substr(mark);
    for (const char* line : {"LoadingScreen::time_total = 66", "LoadingScreen::ticks_num = 3",
                             "LoadingScreen::tick_max = 50", "LoadingScreen::resources_num = 5"})
        EXPECT_NE(log.find(line), std::string::npos) << line;

    // A second loading completes without writing the report again.
    m_screen = controller().loading_screen("menu/loading", true);
    system().push_screen(m_screen);
    for (int frame = 0; frame < 3; ++frame)
        system().calculate();
    EXPECT_TRUE(m_screen->is_done());
    const std::string after = log_text().substr(mark);
    // A single ticks_num line means the first position and the last position found are the same.
    EXPECT_EQ(after.find("LoadingScreen::ticks_num"), after.rfind("LoadingScreen::ticks_num"));
}

TEST_F(LoadingWorld, AFailingResourceRaisesTheManagersText)
{
    make_world({"4", "fail", "4"}, -1.0f);
    try {
        // The load fails inside calculate, and the manager's text comes out as a runtime_error.
        system().calculate();
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("Failed to load image: r1"), std::string::npos) << failure.what();
    }
    EXPECT_FALSE(m_screen->is_done());
}

struct WaitCase {
    const char* what;
    bool close_auto;
    bool fast;
    // The loop moves the clock 100 ms after each frame.
    int done_frame;       // the frame (from 0, 100 ms apart) that ends the loading
    bool button_shown;    // then the continue button shows instead of closing
};

std::ostream& operator<<(std::ostream& out, const WaitCase& c)
{
    return out << c.what;
}

class LoadingWaits : public LoadingWorld, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(LoadingWaits, ThePictureKeepsTheScreenForItsMinimumTimeUnlessLoadingIsFast)
{
    const WaitCase& c = GetParam();
    ConfigScope config({{"loading_screen/@close_auto", c.close_auto ? "true" : "false", "true"},
                        {"debug/@fast_game_loading", c.fast ? "true" : "false", "false"}});
    // Two resources of 1 ms each load in frame 0; the picture's minimum time is 0.5 s.
    make_world({"1", "1"}, 0.5f);
    ASSERT_NE(m_screen->loading_picture(), nullptr);
    int done_frame = -1;
    // Loading ends at frame 0, but the picture holds the screen until 500 ms have passed, which is
    // frame 5. Fast loading ignores the minimum and ends at frame 0.
    for (int frame = 0; frame < 10 && done_frame < 0; ++frame) {
        system().calculate();
        if (m_screen->is_done())
            done_frame = frame;
        else
            EXPECT_FALSE(m_screen->continue_button().is_visible());
        m_counter.now += 100;
    }
    EXPECT_EQ(done_frame, c.done_frame);
    // With close_auto off, the screen shows the continue button instead of asking to close.
    EXPECT_EQ(m_screen->continue_button().is_visible(), c.button_shown);
    EXPECT_EQ(m_screen->is_close_requested(), !c.button_shown);
    // One more calculate pops a screen that asked to close and completes it.
    system().calculate();
    EXPECT_EQ(m_completions, c.button_shown ? 0 : 1);
    if (!c.button_shown)
        return;

    // A click on the button closes the screen at the next frame.
    system().input().set_position(20, 20);
    velko::fenwix::PositionEvent position(&system().input(), {1, 1});
    velko::fenwix::SelectPressEvent press(&system().input());
    velko::fenwix::SelectReleaseEvent release(&system().input());
    m_screen->continue_button().handle_event(&position);
    m_screen->continue_button().handle_event(&press);
    // The release after a press requests the close; completion waits for the next calculate.
    m_screen->continue_button().handle_event(&release);
    EXPECT_TRUE(m_screen->is_close_requested());
    EXPECT_EQ(m_completions, 0);
    system().calculate();
    EXPECT_EQ(m_completions, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadingWaits,
                         ::testing::Values(WaitCase{"closes by itself after the minimum time", true, false, 5, false},
                                           WaitCase{"fast loading does not wait", true, true, 0, false},
                                           WaitCase{"the button after the minimum time", false, false, 5, true}));

// ---- The start-up flow as the controller runs it ---------------------------------------------------------

TEST_F(ControllerWorld, StartShowsTheLogosThenTheLoadingThenTheMainMenu)
{
    // The default controller runs here, so the first calculates start its logo, loading and menu
    // flow.
    const std::int32_t cursor_base = platform::cursor_display_count();
    // The main menu shows the two logos: a resources skin with their pictures.
    write_picture(at("prog/images/publisher.png"), k_red);
    write_picture(at("prog/images/developer.png"), k_blue);
    write_file(at("prog/resources.xml"), R"(<ResourceManifest><Resources id="Init">
        <Image id="menu/main/publisher" path="images/publisher.png"/>
        <Image id="menu/main/developer" path="images/developer.png"/>
      </Resources></ResourceManifest>)");
    // A real resource manager reads resources.xml, and the Init group holds the menu's two logo
    // pictures.
    auto* resources = new velko::fenwix::ResourceManager(m_app.get());
    m_app->SetResourceManager(resources);
    velko::fenwix::set_resources_file("resources.xml");
    velko::fenwix::create_skin(resources);
    velko::fenwix::skin()->load_resources("Init");
    // The last player, whom the menu logs in without asking (the list saves itself then).
    m_profiles->load(at("prog/profiles.dat"));
    m_profiles->add(std::make_shared<core::Profile>("Ann"));
    // The last logged player is Ann, so the menu logs her in without asking.
    velko::user_config().set("profiles/@last_logged", "Ann");

    std::vector<std::string> tops;
    // Each change of the top screen is recorded once, so the list shows the sequence of screens.
    for (int step = 0; step < 50; ++step) {
        system().calculate();
        std::string name;
        if (system().top() == nullptr)
            name = "none";
        else if (system().top() == gui::logo_screen())
            name = "logo";
        else if (auto* screen = dynamic_cast<velko::fenwix::BasicScreen*>(system().top()))
            name = screen->name();
        if (tops.empty() || tops.back() != name)
            tops.push_back(name);
    }
    // Pops and pushes queued in one step take effect together at the next.
    EXPECT_EQ(tops, (std::vector<std::string>{"none", "logo", "menu/loading", "menu/main"}));
    EXPECT_EQ(gui::logo_screen(), nullptr);
    ASSERT_NE(controller().slot(gui::ScreenSlot::loading), nullptr);
    // The loading screen stays in its slot but has left the stack.
    EXPECT_FALSE(system().contains(controller().slot(gui::ScreenSlot::loading)));
    // The menu comes from its slot, not through the keep list.
    EXPECT_EQ(system().top(), controller().slot(gui::ScreenSlot::main_menu));
    // Nothing is held by the keep list once the menu shows.
    EXPECT_EQ(controller().kept_count(), 0u);
    ASSERT_NE(controller().session().current_profile(), nullptr);
    EXPECT_EQ(controller().session().current_profile()->name(), "Ann");
    // The pointer, hidden for the logo, is shown again.
    EXPECT_EQ(platform::cursor_display_count(), cursor_base);
}

TEST_F(ControllerWorld, ALogoScreenStillShownGoesWithItsSystem)
{
    const std::int32_t cursor_base = platform::cursor_display_count();
    // With developer.png present, the default controller's start shows the logo screen within two
    // calculates.
    write_picture(at("prog/data/logo/developer.png"), k_blue);
    system().calculate();
    system().calculate();
    ASSERT_NE(gui::logo_screen(), nullptr);
    EXPECT_EQ(system().top(), gui::logo_screen());
    // Destroying the system while the logo shows releases it and shows the pointer again.
    m_system.reset();
    EXPECT_EQ(gui::logo_screen(), nullptr);
    EXPECT_EQ(platform::cursor_display_count(), cursor_base);
}

} } // namespace
