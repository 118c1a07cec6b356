// The game's screen system with its session controller: the data folder's normalising, the keep list
// and the slots, the controller's start and step, its destruction order, and the agreement between
// the custom cursor and the system pointer.
#include "main/GameScreenSystem.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Campaign.h"
#include "Core/CampaignFixture.h"
#include "Core/ProfilesList.h"
#include "Core/Session.h"
#include "base/ConfigStore.h"
#include "base/PropertyManager.h"
#include "fenwix/SkinModuleReset.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/AppDataFolders.h"
#include "framework/app/ZestAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "gui/CursorManager.h"
#include "logic/SkinDouble.h"
#include "logic/game/GameAction.h"
#include "logic/game/SkinServices.h"
#include "main/Accessors.h"
#include "main/SessionController.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace {

namespace core = velko::game::core;
namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

// ---- The data folder ----------------------------------------------------------------------------

struct DataPathCase {
    // The folder text as given, the current working folder, and the path expected back.
    const char* folder;
    const char* current;
    const char* expected;
};

// Lets gtest print a failing parameter as its folder and current folder.
std::ostream& operator<<(std::ostream& out, const DataPathCase& c)
{
    return out << '"' << c.folder << "\" in \"" << c.current << '"';
}

class DataPath : public ::testing::TestWithParam<DataPathCase> {};

// Backslashes become slashes, the given text is lower-cased, and a trailing slash is added. Each
// "name/.." pair is removed. A leading ".." climbs from the current folder, and a leading "." is
// joined to it unchanged, so "..\\Data" in /home/U/Game gives /home/U/data/. Text that folds to
// nothing gives ".", and empty text stays empty.
TEST_P(DataPath, IsLowerCasedWithSlashesAndParentsFolded)
{
    EXPECT_EQ(gui::normalised_data_path(GetParam().folder, GetParam().current), GetParam().expected);
}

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

// The stored folder is global, so it is set back to empty at the end; with an empty folder the
// name comes back unchanged.
TEST(DataPathFunction, PutsTheStoredFolderBeforeTheName)
{
    gui::set_data_path("Data\\");
    EXPECT_EQ(gui::data_path("resources.xml"), "data/resources.xml");
    gui::set_data_path("./Data");
    // The expected value is built from the current working folder, because "./Data" is placed
    // under it with the "." kept.
    EXPECT_EQ(gui::data_path("skin_en.xml"), std::filesystem::current_path().string() + "/./data/skin_en.xml");
    gui::set_data_path("");
    EXPECT_EQ(gui::data_path("resources.xml"), "resources.xml");
}

// ---- The controller -------------------------------------------------------------------------------

// Writes its name into the shared record when it goes.
class NoteScreen : public velko::fenwix::BasicScreen {
public:
    NoteScreen(velko::fenwix::ScreenSystem* system, std::string note, std::vector<std::string>& notes)
        : BasicScreen(system, "menu/start"), m_note(std::move(note)), m_notes(notes)
    {
    }
    // The destructor's record is how the tests see when a screen is destroyed, and in what order.
    ~NoteScreen() override { m_notes.push_back(m_note); }

private:
    std::string m_note;
    // This refers to the fixture's vector. TearDown resets the system first, so screens still
    // alive at that point write into m_notes before the fixture's members go.
    std::vector<std::string>& m_notes;
};

// A controller that records the steps it is given and does not push a start screen.
class StepController : public gui::SingleSessionController {
public:
    using SingleSessionController::SingleSessionController;
    // Overridden so that no start screen is pushed; only the number of calls is kept.
    void start() override { ++starts; }
    std::vector<std::int64_t> steps;
    int starts = 0;

protected:
    // Records the step value each calculate hands to the controller.
    void on_step(std::int64_t step) override { steps.push_back(step); }
};

// A campaign with one chapter holding one level, whose single action is a game named "first".
const std::string k_campaign = campaign_files::campaign(
    "graph", "<chapter0 background=\"c0\"><level0 level_button_id=\"b0\"><action0 type=\"game\" fname=\"first\"/>"
             "</level0></chapter0>");

class ControllerWorld : public campaign_files::CampaignTestBase {
protected:
    // Skin doubles, configuration, property managers, the 200 x 100 application base, a skin built
    // from a root-only skin.xml, and the profiles list are all set up before any screen system
    // exists. The screen system is only made on first use.
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        m_skin = std::make_shared<test_support::SkinDouble>();
        m_skin->set_value("menu/game", "score_initial", 100.0f);
        m_skin->set_string("menu/game/fouls", "type", "empty");
        logic::install_skin(m_skin);
        logic::install_common_skin(m_skin);
        Zest::SetUserAppDataSubfolder("Velko\\Seekscape\\");
        m_old_working_folder = std::filesystem::current_path();
        // The working folder is moved to prog so that "skin.xml" resolves to the file written
        // there; the old folder is kept so TearDown can return to it.
        std::filesystem::current_path(at("prog"));

        const std::string folder = work_path("levels");
        std::filesystem::create_directories(folder);
        write_file(folder + "/campaign.xml", campaign_files::campaign_file(k_campaign));
        write_file(folder + "/dialogs.xml", "<quests><q><sub_quests/></q></quests>");
        // The cached campaign XML is dropped so that the campaign.xml just written is the one
        // read.
        core::forget_campaign_xml_for_tests();
        velko::app_config().set("levels/@dir", folder);
        velko::app_config().load_values();
        velko::user_config().clear();

        velko::fenwix::set_property_manager(&m_common_properties);
        velko::fenwix::set_user_property_manager(&m_user_properties);
        m_app = std::make_unique<Zest::ZestAppBase>();
        m_app->mWidgetManager->SetCoordinateMapping(Zest::Rect(0, 0, 200, 100), Zest::Rect(0, 0, 200, 100));
        velko::fenwix::set_screen_size(200, 100);
        write_file(at("prog/skin.xml"), "<root/>");
        velko::fenwix::set_skin_file("skin.xml");
        velko::fenwix::set_resources_file("");
        velko::fenwix::create_skin(nullptr);
        m_profiles = std::make_unique<core::ProfilesList>();
    }

    // The system goes first, while the application, profiles and skin it was built on still exist.
    // The global settings are then undone.
    void TearDown() override
    {
        m_system.reset();
        m_app.reset();
        m_profiles.reset();
        test_support::reset_skin_module();
        velko::fenwix::set_property_manager(nullptr);
        velko::fenwix::set_user_property_manager(nullptr);
        velko::user_config().clear();
        core::forget_campaign_xml_for_tests();
        Zest::SetUserAppDataSubfolder("");
        std::filesystem::current_path(m_old_working_folder);
        CampaignTestBase::TearDown();
    }

    // The system is made on first call, so a test or derived fixture can change the application,
    // such as its window handle, or install a controller before and around its creation.
    gui::ScreenSystem& system()
    {
        if (!m_system)
            m_system = std::make_unique<gui::ScreenSystem>(m_app->mWidgetManager, nullptr, *m_profiles, nullptr);
        return *m_system;
    }

    gui::SessionControllerBase& controller() { return *system().session_controller(); }

    // The caller holds the only outside reference, so dropping it shows whether the controller
    // keeps the screen alive.
    std::shared_ptr<NoteScreen> note_screen(const std::string& note)
    {
        return std::make_shared<NoteScreen>(&system(), note, m_notes);
    }

    std::filesystem::path m_old_working_folder;
    std::shared_ptr<test_support::SkinDouble> m_skin;
    velko::fenwix::FenwixPropertyManager m_common_properties;
    velko::fenwix::FenwixPropertyManager m_user_properties;
    std::unique_ptr<Zest::ZestAppBase> m_app;
    std::unique_ptr<core::ProfilesList> m_profiles;
    std::unique_ptr<gui::ScreenSystem> m_system;
    std::vector<std::string> m_notes;
};

// controller_of gives the same instance on each call, and it is the one installed as the session
// controller.
TEST_F(ControllerWorld, TheRegistryHoldsOneControllerPerClass)
{
    auto first = system().controller_of<gui::SingleSessionController>();
    EXPECT_EQ(first, system().session_controller());
    EXPECT_EQ(system().controller_of<gui::SingleSessionController>(), first);
}

// The push and the pop are queued in the same step. The controller keeps the dialog (count 2)
// until one calculate applies both, then releases it, and its destructor writes "dialog".
TEST_F(ControllerWorld, AKeptScreenPoppedInItsPushStepGoesAtTheNextStep)
{
    system().calculate(); // the start screen
    ASSERT_EQ(controller().kept_count(), 1u);

    auto dialog = note_screen("dialog");
    // A weak_ptr watches the screen's lifetime without keeping it alive.
    std::weak_ptr<NoteScreen> watch = dialog;
    controller().push_modal_screen(dialog);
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
    // The first calculate starts the controller and the second applies the start screen's push, so
    // the stack is settled before the new screen.
    system().calculate();
    system().calculate();
    auto screen = note_screen("level");
    std::weak_ptr<NoteScreen> watch = screen;
    controller().push_screen(screen);
    screen.reset();
    system().calculate();
    system().calculate();
    // After the push is applied, only the controller's kept list holds the screen, and it stays
    // alive.
    EXPECT_FALSE(watch.expired());

    system().pop_screen();
    EXPECT_FALSE(watch.expired()); // only queued
    system().calculate();
    EXPECT_TRUE(watch.expired());
}

// Only "dialog" is recorded, because the start screen is a plain BasicScreen, not a NoteScreen.
TEST_F(ControllerWorld, KeptScreensReleasedWhileShownLeaveNoStaleEntryBehind)
{
    system().calculate(); // the start screen
    controller().push_modal_screen(note_screen("dialog"));
    system().calculate();
    ASSERT_EQ(system().stack().size(), 2u);

    // Both go while on the stack; their entries are nulled and popped at the next step.
    controller().clear_kept_screens();
    EXPECT_EQ(m_notes, (std::vector<std::string>{"dialog"}));
    EXPECT_EQ(controller().kept_count(), 0u);
    // These steps pop the nulled entries left by the cleared screens.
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
    // The top is the new screen, so no leftover entry from the cleared ones stands above it.
    EXPECT_EQ(system().top(), watch.lock().get());
    system().pop_screen();
    system().calculate();
    EXPECT_TRUE(watch.expired());
}

// A recording controller replaces the default one before the first step, so start is counted
// rather than pushing a start screen.
TEST_F(ControllerWorld, StartRunsOnceAtTheFirstStepAndEveryStepGetsTheFixedStep)
{
    auto recording = std::make_shared<StepController>(system(), *m_profiles);
    system().set_session_controller(recording);
    EXPECT_FALSE(system().is_started());
    for (int i = 0; i < 3; ++i)
        system().calculate();
    EXPECT_TRUE(system().is_started());
    EXPECT_EQ(recording->starts, 1);
    // Each step receives the same value, 33000, not a measured time.
    EXPECT_EQ(recording->steps, (std::vector<std::int64_t>{33000, 33000, 33000}));
    EXPECT_EQ(system().time_ms(), 33);
}

TEST_F(ControllerWorld, TheDefaultStartKeepsTheStartScreen)
{
    system().calculate();
    EXPECT_EQ(controller().kept_count(), 1u);
    system().calculate();
    ASSERT_EQ(system().stack().size(), 1u);
    // The cast checks that the top is a BasicScreen before its name is read.
    auto* start = dynamic_cast<velko::fenwix::BasicScreen*>(system().top());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->name(), "menu/start");
    system().calculate();
    EXPECT_EQ(system().stack().size(), 1u);
    EXPECT_EQ(controller().kept_count(), 1u);
}

// replace_slot calls the maker, stores the new screen, and returns a raw pointer to it; only then
// is the old screen destroyed, as the check inside the second maker shows.
TEST_F(ControllerWorld, FillingASlotAgainDestroysTheOldScreenAfterTheNewOneExists)
{
    auto& base = controller();
    auto* first = base.replace_slot<NoteScreen>(gui::ScreenSlot::options, [&] {
        return std::make_unique<NoteScreen>(&system(), "options 1", m_notes);
    });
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
    // After two steps the controller has started and the slot screen's push is applied, so it is
    // on the stack.
    system().push_screen(shown);
    system().calculate();
    system().calculate();
    ASSERT_TRUE(system().contains(shown));
    // Replacing a shown slot screen queues its removal; the next calculate takes it off the stack.
    base.replace_slot<NoteScreen>(gui::ScreenSlot::game_pause,
                                  [&] { return std::make_unique<NoteScreen>(&system(), "pause 2", m_notes); });
    system().calculate();
    EXPECT_FALSE(system().contains(shown));
}

TEST_F(ControllerWorld, DestructionReleasesTheSessionThenTheKeptScreensThenTheSlotsLastToFirst)
{
    auto& base = controller();
    // The handler fires when the session sends action_sender_destroyed, which puts the session's
    // release into the recorded order.
    base.session().packet_sender().add(logic::action_sender_destroyed,
                                       [this](const logic::GameAction&) { m_notes.push_back("session"); });
    for (auto [slot, note] : {std::pair{gui::ScreenSlot::loading, "loading"},
                              std::pair{gui::ScreenSlot::select_game_mode, "select game mode"},
                              std::pair{gui::ScreenSlot::options, "options"}}) {
        // The binding is copied into a plain variable so the lambda captures that variable
        // instead.
        const char* name = note;  // a structured binding is not captured by every compiler
        base.replace_slot<NoteScreen>(slot, [&] { return std::make_unique<NoteScreen>(&system(), name, m_notes); });
    }
    base.push_screen(note_screen("kept"));
    // Resetting the system destroys the controller. Slots filled in the order loading, select game
    // mode, options go after the kept screen and the session, with "loading" last.
    m_system.reset();
    EXPECT_EQ(m_notes, (std::vector<std::string>{"kept", "session", "select game mode", "options", "loading"}));
}

TEST_F(ControllerWorld, TheFocusFlagIsTheScreensActivity)
{
    EXPECT_TRUE(system().is_app_active());
    system().set_focus_lost(true);
    EXPECT_FALSE(system().is_app_active());
    system().set_focus_lost(false);
    EXPECT_TRUE(system().is_app_active());
}

// The global application here is a plain ZestAppBase, not a GameApp. Each accessor therefore
// writes an EXPECT line to the log and returns null; log_mark and expectations read the lines
// logged after the mark.
TEST_F(ControllerWorld, AccessorsWithoutAGameApplicationLogAndAnswerNull)
{
    const std::size_t mark = log_mark();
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
    // Starts video on the dummy driver and makes a shown 200 x 100 window. Messages are pumped
    // once so the window is up, and its handle is given to the application, where the screen
    // system looks for it.
    void SetUp() override
    {
        ControllerWorld::SetUp();
        std::string error;
        ASSERT_TRUE(platform::video_init(error)) << error;
        platform::WindowRequest request;
        request.title = u"cursor";
        request.client_width = 200;
        request.client_height = 100;
        request.shown = true;
        m_window = platform::create_window(request, &platform::default_window_proc);
        ASSERT_NE(m_window, 0u) << platform::error_text();
        platform::pump_messages();
        m_app->mHWnd = m_window;
    }

    // The system goes while video is still running, because destroying it can give the pointer
    // back. The handle is cleared before the window's video is shut down.
    void TearDown() override
    {
        m_system.reset();
        if (m_app)
            m_app->mHWnd = 0;
        platform::video_quit();
        ControllerWorld::TearDown();
    }

    // The motion event carries the window's id, and pumping lets the platform layer take the new
    // position before the next calculate.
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
    int count;        // the display counter after the step, from 0
    bool shown;       // the screen system's record
};

// The display counter behaves like the system's ShowCursor: each hide lowers it by one. Counts are
// taken from base because the starting value is not known. A change happens only on crossing the
// edge or toggling the setting, so moves inside keep it at -1. Bounds are inclusive: x of 0 to 200
// and y of 0 to 100 count as inside, while 201 or -1 do not.
TEST_F(PointerWorld, ThePointerHidesOverTheWindowWhileCustomCursorsAreOnWithOneCallPerChange)
{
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
    system();
    for (const PointerStep& step : steps) {
        SCOPED_TRACE(step.what);
        // The setting is read from the user configuration, so toggling it between steps is seen at
        // the next calculate.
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
    ASSERT_EQ(platform::cursor_display_count() - base, -1);
    // The destroyed system restores the count it lowered, bringing it back to base.
    m_system.reset();
    EXPECT_EQ(platform::cursor_display_count(), base);
}

TEST_F(PointerWorld, WithoutAWindowThePointerIsLeftAlone)
{
    // With no window handle the system makes no show or hide calls, and it keeps recording the
    // pointer as shown.
    m_app->mHWnd = 0;
    const std::int32_t base = platform::cursor_display_count();
    velko::user_config().set("screen/@custom_cursors", true);
    move_mouse(10, 10);
    system().calculate();
    EXPECT_EQ(platform::cursor_display_count(), base);
    EXPECT_TRUE(system().system_cursor_shown());
}

TEST(DisplayCounter, CountsLikeTheSystemsAndClientCursorNeedsAWindow)
{
    const std::int32_t base = platform::cursor_display_count();
    // show_cursor returns the counter after the change, so two hides and two shows go from base-1
    // and base-2 back to base.
    EXPECT_EQ(platform::show_cursor(false), base - 1);
    EXPECT_EQ(platform::show_cursor(false), base - 2);
    EXPECT_EQ(platform::show_cursor(true), base - 1);
    EXPECT_EQ(platform::show_cursor(true), base);
    platform::ClientCursor where;
    // A client position needs a window, so handle 0 gives false.
    EXPECT_FALSE(platform::client_cursor(0, where));
}

} // namespace
