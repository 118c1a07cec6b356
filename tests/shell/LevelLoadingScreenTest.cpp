// The level loading screen and its worker on the game screen system of a headless game application:
// completion once the renderers are handled and the picture's minimum time has passed, action_stop_loading
// stopping and joining the worker, a failure of the worker raised on the main thread, and a replayed
// end of loading that joins the worker first.
//
// Time is scripted: the loading picture's stopwatch reads a counter the tests set, and the platform
// clock is a gate: the main thread's sleeps advance it, the worker's sleeps (one after each renderer)
// may be held, so a test knows how far the worker got.
#include "shell/LevelLoadingScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "campaign/Session.h"
#include "base/ConfigStore.h"
#include "base/PropertyManager.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/AppDataFolders.h"
#include "framework/app/PerfTimer.h"
#include "framework/sound/DSoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "gamescreen/BasicRenderer.h"
#include "logic/game/GameAction.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/HiddenArtLoading.h"
#include "shell/SessionController.h"
#include "platform/Clock.h"
#include "support/OfflineAudio.h"

#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
namespace fs = std::filesystem;


// A renderer that is no object renderer: the worker has nothing to prepare for it.
class TestRenderer : public gui::BasicGameRenderer {
public:
    TestRenderer() : BasicGameRenderer(nullptr, 0) {}
    bool is_finished() override { return false; }
    void draw(Zest::Graphics&) override {}
    void draw_under(Zest::Graphics&) override {}
    void update(float) override {}
    bool visible_when_paused() override { return true; }
};

gui::RendererList renderers(int count)
{
    gui::RendererList list;
    for (int i = 0; i < count; ++i)
        list.push_back(std::make_shared<TestRenderer>());
    return list;
}

// The main thread's sleeps advance the time; the worker's sleep number k (after its k-th renderer)
// waits while k is above the allowance, until the screen's stop flag is set or, once asked, until the
// main thread is seen blocked (waiting for the worker). The sleep number fail_at raises instead.
class GateClock : public platform::Clock {
public:
    std::uint64_t now_us() override { return m_now_us.load(); }

    void sleep_ms(std::uint32_t ms) override
    {
        if (std::this_thread::get_id() == m_main) {
            m_now_us += std::uint64_t{ms} * 1000;
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        const int number = ++m_worker_sleeps;
        m_changed.notify_all();
        if (number == m_fail_at)
            throw std::runtime_error("the pictures of renderer 2 could not be prepared");
        // The stop flag is set without a word to this clock: it is looked at again now and then.
        while (number > m_allowed && !(m_stop != nullptr && m_stop->load() != 0)) {
            if (m_release_when_main_waits && main_thread_blocked()) {
                m_allowed = INT_MAX;
                break;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        }
    }

    // From now on a held worker goes on once the main thread blocks (in a join).
    void release_when_main_waits()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_release_when_main_waits = true;
    }

    void allow(int sleeps)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_allowed = sleeps;
        m_changed.notify_all();
    }
    void fail_at(int sleep)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fail_at = sleep;
    }
    void watch_stop(const std::atomic<std::uint32_t>* stop)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = stop;
    }
    void wait_for_worker_sleeps(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_worker_sleeps >= count; });
    }

private:
    // The main thread's scheduler state from /proc: 'S' while it sleeps in a wait.
    bool main_thread_blocked() const
    {
        std::ifstream stat("/proc/self/task/" + std::to_string(m_main_tid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t end_of_name = line.rfind(')');
        return end_of_name != std::string::npos && end_of_name + 2 < line.size() && line[end_of_name + 2] == 'S';
    }

    const std::thread::id m_main = std::this_thread::get_id();
    const pid_t m_main_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    bool m_release_when_main_waits = false;
    std::atomic<std::uint64_t> m_now_us{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_worker_sleeps = 0;
    int m_allowed = INT_MAX;
    int m_fail_at = -1;
    const std::atomic<std::uint32_t>* m_stop = nullptr;
};

// The resources skin's picture has a minimum time of 1 s; the common skin makes it 2 s for this screen.
const char* const skin_xml = R"(<menu>
  <HiddenArtLoading loading_time_min="1"/>
  <LevelLoadingScreen/>
</menu>
)";

const char* const common_skin_xml = R"(<menu>
  <LevelLoadingScreen loading_time_min="2"/>
</menu>
)";

const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/loading/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/loading_progress/font" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>
)";

// A screen whose frames let a held worker go on once the frame waits for it.
class OpeningScreen : public gui::LevelLoadingScreen {
public:
    OpeningScreen(gui::ScreenSystem* system, const gui::RendererList& list, GateClock& clock)
        : LevelLoadingScreen(system, list), m_clock(clock)
    {
    }
    void on_calculate() override
    {
        m_clock.release_when_main_waits();
        LevelLoadingScreen::on_calculate();
    }

private:
    GateClock& m_clock;
};

class LevelLoadingTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        m_previous_clock = platform::set_clock(&m_clock);
        m_previous_counter = Zest::SetPerformanceCounter({[this] { return m_counter_ms; }, 1000});
        StartGame({skin_xml, "<menu/>\n", manifest_xml, common_skin_xml});
        // The controller starts and shows its first screen; the loading screens come over it.
        Step();
        Step();
    }

    void TearDown() override
    {
        m_screens.clear();
        StopGame();
        Zest::SetPerformanceCounter(m_previous_counter);
        platform::set_clock(m_previous_clock);
        velko::app_config().set("debug/@fast_level_loading", false);
        velko::app_config().load_values();
        CampaignTestBase::TearDown();
    }

    void AtSeconds(double seconds) { m_counter_ms = static_cast<std::int64_t>(seconds * 1000.0); }

    // Pushed modally, as the game desktop does, counting its completions.
    template <class S = gui::LevelLoadingScreen, class... Extra>
    S& Show(const gui::RendererList& list, Extra&... extra)
    {
        auto screen = std::make_unique<S>(m_system.get(), list, extra...);
        S& made = *screen;
        m_clock.watch_stop(&made.loading_data().stop);
        made.set_on_complete([this] { ++m_completions; });
        m_screens.push_back(std::move(screen));
        m_system->push_modal_screen(&made);
        return made;
    }

    logic::GamePacketSender& Sender() { return m_system->session_controller()->session().packet_sender(); }

    GateClock m_clock;
    platform::Clock* m_previous_clock = nullptr;
    std::int64_t m_counter_ms = 0;
    Zest::PerformanceCounter m_previous_counter;
    std::vector<std::unique_ptr<gui::LevelLoadingScreen>> m_screens;
    int m_completions = 0;
};

// ---------------------------------------------------------------------------------------------
// Completion

TEST_F(LevelLoadingTest, CompletesTheFrameAfterAllRenderersAreDoneAndTheMinimumTimeHasPassed)
{
    const struct {
        const char* name;
        int renderers;
        bool fast;
        double done_at;  // seconds; the common skin's minimum time is 2 s
    } cases[] = {
        {"renderers without pictures to prepare", 3, false, 2.0},
        {"an empty list", 0, false, 2.0},
        {"fast level loading", 3, true, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velko::app_config().set("debug/@fast_level_loading", c.fast);
        velko::app_config().load_values();
        m_completions = 0;
        AtSeconds(0.0);
        const int cursor_before = m_system->cursor();
        const gui::RendererList list = renderers(c.renderers);
        m_clock.allow(0);  // held after its first renderer
        gui::LevelLoadingScreen& screen = Show(list);
        Step();  // pushed and activated: the cursor is hidden
        EXPECT_NE(m_system->cursor(), cursor_before);
        EXPECT_FALSE(screen.is_done());
        // The worker walks the whole list, a renderer at a time.
        m_clock.allow(INT_MAX);
        while (screen.loading_data().loaded.load() != static_cast<std::uint32_t>(c.renderers))
            std::this_thread::yield();

        for (const double t : {0.0, 1.5, 1.99, 2.0}) {
            AtSeconds(t);
            Step();
            ASSERT_NE(screen.loading_picture(), nullptr);
            EXPECT_FLOAT_EQ(screen.loading_picture()->progress(), 1.0f);
            EXPECT_EQ(screen.is_done(), t >= c.done_at) << "at " << t << " s";
            if (screen.is_done())
                break;
        }
        // Found done: the cursor is back, the completion waits for the next frame.
        EXPECT_EQ(m_system->cursor(), cursor_before);
        EXPECT_EQ(m_completions, 0);
        EXPECT_TRUE(m_system->contains(&screen));
        Step();
        EXPECT_EQ(m_completions, 1);
        Step();
        Step();
        EXPECT_EQ(m_completions, 1);
        EXPECT_FALSE(m_system->contains(&screen));
        EXPECT_EQ(m_system->cursor(), cursor_before);
    }
}

TEST_F(LevelLoadingTest, ACompletionThatReleasesTheScreenEndsTheScreensFrame)
{
    // The game desktop may let the screen go from its completion: the frame must not go on with it
    // (its picture, its record, its sleep) once the completion returns.
    velko::app_config().set("debug/@fast_level_loading", true);
    velko::app_config().load_values();
    const gui::RendererList list = renderers(2);
    auto screen = std::make_unique<gui::LevelLoadingScreen>(m_system.get(), list);
    gui::LevelLoadingScreen* shown = screen.get();
    m_clock.watch_stop(&shown->loading_data().stop);
    bool released = false;
    shown->set_on_complete([&] {
        screen.reset();
        released = true;
    });
    m_system->push_modal_screen(shown);
    while (shown->loading_data().loaded.load() != 2u)
        std::this_thread::yield();
    Step();  // pushed; found done
    ASSERT_TRUE(shown->is_done());
    const std::uint64_t before_us = m_clock.now_us();
    Step();  // pops and completes
    EXPECT_TRUE(released);
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(m_clock.now_us(), before_us);
    Step();  // the pop takes the released screen's place away
    EXPECT_NE(m_system->top(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Stopping

TEST_F(LevelLoadingTest, Action36StopsTheWorkerAfterItsCurrentRendererAndJoinsIt)
{
    AtSeconds(10.0);
    m_clock.allow(1);  // held after its second renderer
    const gui::RendererList list = renderers(5);
    auto& screen = Show(list);
    Step();
    m_clock.wait_for_worker_sleeps(2);
    EXPECT_TRUE(screen.worker_joinable());

    Sender().send(logic::GameAction(logic::action_stop_loading));
    EXPECT_FALSE(screen.worker_joinable());
    EXPECT_EQ(screen.loading_data().stop.load(), 1u);
    EXPECT_EQ(screen.loading_data().loaded.load(), 2u);

    // Never done by itself; the list is as it was.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_FALSE(screen.is_done());
    EXPECT_EQ(m_completions, 0);
    EXPECT_FLOAT_EQ(screen.loading_picture()->progress(), 0.4f);
    EXPECT_EQ(list.size(), 5u);

    // Again, then the destruction: nothing is left to wait for.
    screen.terminate_loading_thread();
    m_screens.clear();
    EXPECT_EQ(list.size(), 5u);
}

TEST_F(LevelLoadingTest, TheDestructorStopsAndJoinsARunningWorker)
{
    m_clock.allow(0);  // held after its first renderer
    const gui::RendererList list = renderers(4);
    auto& screen = Show(list);
    m_clock.wait_for_worker_sleeps(1);
    const gui::LevelLoadingScreen::LevelLoadingData* data = &screen.loading_data();
    EXPECT_EQ(data->loaded.load(), 1u);
    Step();
    m_system->pop_screen();
    Step();
    m_screens.clear();  // returns once the worker has left
    EXPECT_EQ(list.size(), 4u);
}

// ---------------------------------------------------------------------------------------------
// A failing worker

TEST_F(LevelLoadingTest, AFailureOfTheWorkerIsRaisedByTheNextFrameOnTheMainThread)
{
    m_clock.fail_at(2);
    const gui::RendererList list = renderers(4);
    auto& screen = Show(list);
    while (screen.loading_data().failed.load() == 0)
        std::this_thread::yield();

    try {
        Step();
        FAIL() << "the worker's failure was not raised";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "the pictures of renderer 2 could not be prepared");
    }
    EXPECT_FALSE(screen.worker_joinable());
    // The walk stopped there; it is raised once.
    EXPECT_EQ(screen.loading_data().loaded.load(), 2u);
    AtSeconds(10.0);
    Step();
    EXPECT_FALSE(screen.is_done());
}

TEST_F(LevelLoadingTest, AScreenThatCannotBeBuiltStillJoinsTheWorkerItStarted)
{
    // The loading picture has no minimum time in this skin: building the screen fails after its
    // worker started, and the failure reaches the caller instead of ending the process.
    fenwix::destroy_skin();
    write("skin.xml", "<menu><HiddenArtLoading/><LevelLoadingScreen/></menu>\n");
    fenwix::create_skin(m_resources);
    const gui::RendererList list = renderers(3);
    EXPECT_ANY_THROW(gui::LevelLoadingScreen(m_system.get(), list));
}

// ---------------------------------------------------------------------------------------------
// Replays

TEST_F(LevelLoadingTest, AReplayedEndOfLoadingJoinsTheWorkerFirst)
{
    // The recording: all renderers found done, and the minimum time passed, in this frame.
    m_app->mRecordingDemo = true;
    bool all_loaded = true;
    m_app->DemoSyncBool(all_loaded);
    bool min_time_passed = true;
    m_app->DemoSyncBool(min_time_passed);
    m_app->mRecordingDemo = false;
    const std::vector<std::uint8_t> recorded(m_app->mDemoBuffer.GetData(),
                                             m_app->mDemoBuffer.GetData() + m_app->mDemoBuffer.GetDataLen());

    // Live, the worker is still at its first renderer of many when the frame looks.
    m_clock.allow(0);
    const gui::RendererList list = renderers(200);
    auto& screen = Show<OpeningScreen>(list, m_clock);
    m_clock.wait_for_worker_sleeps(1);
    m_app->mDemoBuffer.SetData(recorded.data(), static_cast<std::int32_t>(recorded.size()));
    m_app->mPlayingDemo = true;
    Step();
    m_app->mPlayingDemo = false;

    EXPECT_FALSE(screen.worker_joinable());
    EXPECT_EQ(screen.loading_data().loaded.load(), 200u);
    EXPECT_EQ(screen.loading_data().stop.load(), 0u);  // finished, not stopped
    EXPECT_FLOAT_EQ(screen.loading_picture()->progress(), 1.0f);
    EXPECT_TRUE(screen.is_done());
    Step();
    EXPECT_EQ(m_completions, 1);
}

} } // namespace
