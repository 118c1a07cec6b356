#pragma once
// The mini-game host on a headless game, over a table of its own: every row builds a recording game
// double whose settings read the node through the checked reader. A player is logged in (every
// lesson learnt, so the tutor stays quiet), the sound manager records the names it is asked for, and
// the packet sender's game actions are counted.
//
//     gui::MiniGameScreen& screen = Show("double");   // made, callbacks set, pushed modally, on top
//     Game().complete = true;
//     Step();
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/MiniGame.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Events.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "logic/game/GameAction.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/MiniGameSettingsReader.h"
#include "minigames/MiniGameTypes.h"
#include "shell/GameScreenSystem.h"
#include "shell/HeadlessGame.h"
#include "shell/SessionController.h"

namespace minigame_world {

namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace logic = velko::game::logic;
namespace fenwix = velko::fenwix;

// The settings a double reads: "@speed" (above 0 when given) and, when the node asks for it with
// "@sized", the required pair "@size".
struct DoubleSettings : fenwix::MiniGameSettingsBase {
    explicit DoubleSettings(const gui::MiniGameSource& source)
        : mouse_position(source.mouse_position), game_event(source.game_event)
    {
        const velko::MiniGameSettingsReader reader = source.reader();
        if (reader.exists("@speed"))
            speed = reader.above_zero("@speed", reader.float_value("@speed"));
        if (reader.bool_value("@sized"))
            size = reader.int_pair("@size");
    }

    float speed = 0.0f;
    velko::math::Point2<std::int32_t> size;
    velko::MousePositionFunction mouse_position;
    velko::GameEventFunction game_event;
};

// Records what the host asks of it in the shared log; the test sets what it answers.
class DoubleGame : public fenwix::MiniGameBase {
public:
    explicit DoubleGame(std::vector<std::string>& log) : m_log(log) {}
    ~DoubleGame() override { m_log.push_back("destroyed"); }

    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> made) override
    {
        m_log.push_back("create");
        settings = std::dynamic_pointer_cast<DoubleSettings>(made);
    }
    void release() override { m_log.push_back("release"); }
    void draw(Zest::Graphics* g) override
    {
        m_log.push_back("draw");
        if (marker != nullptr)
            g->DrawImage(marker, 0, 0);
    }
    void on_select_press() override { m_log.push_back("select press"); }
    void on_select_release() override { m_log.push_back("select release"); }
    void on_context_press() override { m_log.push_back("context press"); }
    void on_context_release() override { m_log.push_back("context release"); }
    bool is_complete() override { return complete; }
    void on_update(float) override
    {
        ++updates;
        set_cursor(requested_cursor);
    }

    std::shared_ptr<DoubleSettings> settings;
    bool complete = false;
    std::int32_t requested_cursor = 0;
    int updates = 0;
    Zest::Image* marker = nullptr;  // drawn by draw when set

    // The sliding-rows calls of its row.
    bool needs_shuffle = false;
    int shuffles = 0;
    std::uint32_t consumed = 0;
    std::uint32_t required = 4;
    // The test-check calls of its row.
    std::vector<bool> test_modes;

private:
    std::vector<std::string>& m_log;
};

// Records every sound name it is asked to find.
class RecordingSounds : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    int count(const std::string& tail) const
    {
        int n = 0;
        for (const std::string& name : names)
            n += name.size() >= tail.size() && name.compare(name.size() - tail.size(), std::string::npos, tail) == 0;
        return n;
    }
    std::vector<std::string> names;
};

// The board's root is the screen's size; the close button 32 x 32, its offset (8, 6).
inline const char* const skin_xml = R"(<menu>
  <dialogs>
    <plain dimensions="300;200"><title position="0;12" color="10;20;30"/><text color="40;50;60"/></plain>
  </dialogs>
  <MiniGameCompleteScreen type="plain"><text position="20;40"/><continue position="10;150" dimensions="80;30"/></MiniGameCompleteScreen>
  <game-pause type="plain"><text position="20;40"/></game-pause>
  <wobblix_need_shuffle type="plain"><text position="20;40"/><ok position="10;150" dimensions="80;30"/></wobblix_need_shuffle>
  <game><interface><close_dyn_obj position="0;0" dimensions="32;32" offset="8;6"/></interface></game>
  <board position="0;0" dimensions="400;300" background="data/board">
    <test_check_button position="10;260" dimensions="30;30"/>
    <progress speed_max="2" accel="8" back_accel_path="0"/>
  </board>
  <cover position="0;0" dimensions="100;100"/>
</menu>
)";

inline const char* const texts_xml = R"(<menu>
  <LockOpen title="Open!" text="The lock gives way."/>
  <ObjectComplete title="Whole!" text="Every piece is in place."/>
</menu>
)";

inline const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>
)";

inline const char* const common_skin_xml = R"(<menu>
  <game score_initial="1000"><fouls type="cursor_hide" value="3"/></game>
  <board><progress position="100;20"/></board>
</menu>
)";

// The games nest below <data><mini_games>.
inline const char* const mini_games_xml = R"(<data><mini_games>
  <lock screen_skin_name="board" speed="2"/>
  <no_size screen_skin_name="board" sized="true"/>
  <flat_size screen_skin_name="board" sized="true" size="40"/>
  <still screen_skin_name="board" speed="0"/>
</mini_games></data>
)";

// The progress bar 50 x 10, the background and the frame the board's size.
inline constexpr int kProgressWidth = 50;

class MiniGameWorld : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        std::filesystem::remove_all(work_path("appdata"));
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml}, [this] {
            write("levels/mini_games.xml", mini_games_xml);
            WritePicture("data/board.png", 400, 300);
            WritePicture("data/gui/minigames/progress.png", kProgressWidth, 10);
            WritePicture("data/gui/minigames/progress_patch.png", 400, 300);
            WritePicture("data/gui/backgrounds/dyn_obj_frame.png", 400, 300);
        });
        delete m_app->mSoundManager;
        m_sounds = new RecordingSounds(&m_window, false);
        m_app->mSoundManager = m_sounds;
        Step();
        Step();
        ASSERT_FALSE(m_system->is_empty());
        m_start = m_system->top();
        LogIn("Ann");
        m_client.set_sender(&Session().packet_sender());
        for (const std::int32_t type : {logic::action_mini_game_complete, logic::action_gears_event,
                                        logic::action_sliding_rows_event, logic::action_moving_pipes_event})
            m_client.subscribe(type, [this, type](const logic::GameAction&) { ++m_actions[type]; });
        m_types = Types();
    }

    void TearDown() override
    {
        m_screen.reset();
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        fenwix::release_sound_handles();
        StopGame();
        velko::app_config().reset_for_tests();
        velko::user_config().reset_for_tests();
        CampaignTestBase::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = 0xff806040u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    void LogIn(const std::string& name)
    {
        Controller().profiles().add(std::make_shared<core::Profile>(name));
        Session().set_current_profile(Controller().profiles().find(name));
        for (std::uint32_t lesson = 0; lesson < 25; ++lesson)
            Player()->mark_lesson_done(lesson);
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }
    core::Session& Session() { return Controller().session(); }
    std::shared_ptr<core::CampaignPlayer> Player()
    {
        const auto profile = Session().current_profile();
        return profile ? profile->property<core::CampaignPlayer>() : nullptr;
    }

    // Sets an application value and reads the store again.
    static void Configure(const std::string& key, const std::string& value)
    {
        velko::app_config().set(key, value);
        velko::app_config().load_values();
    }

    // A row building a double; the sliding rows and the pipes' test get their calls.
    gui::MiniGameType Row(const std::string& key, std::int32_t action = gui::no_game_event)
    {
        gui::MiniGameType type;
        type.key = key;
        type.event_action = action;
        type.build = [this](const gui::MiniGameSource& source) {
            m_built_node = source.node_path;
            auto settings = std::make_shared<DoubleSettings>(source);
            auto game = std::make_unique<DoubleGame>(m_log);
            m_game = game.get();
            return gui::MiniGameBuilt{std::move(game), std::move(settings)};
        };
        if (key == "wobblix") {
            type.calls.needs_shuffle = [](fenwix::MiniGameBase& game) { return Of(game).needs_shuffle; };
            type.calls.shuffle = [](fenwix::MiniGameBase& game) {
                DoubleGame& rows = Of(game);
                ++rows.shuffles;
                rows.needs_shuffle = false;
            };
            type.calls.consumed_count = [](fenwix::MiniGameBase& game) { return Of(game).consumed; };
            type.calls.required_count = [](fenwix::MiniGameBase& game) { return Of(game).required; };
        }
        if (key == "pipe_move")
            type.calls.set_test_mode = [](fenwix::MiniGameBase& game, bool on) { Of(game).test_modes.push_back(on); };
        return type;
    }

    static DoubleGame& Of(fenwix::MiniGameBase& game) { return dynamic_cast<DoubleGame&>(game); }

    // gears, puzzle, double, wobblix, pipe_move, and radio without a builder.
    gui::MiniGameTypes Types()
    {
        gui::MiniGameTypes types{Row("gears", logic::action_gears_event), Row("puzzle", logic::action_puzzle_event),
                                 Row("double"), Row("wobblix", logic::action_sliding_rows_event), Row("pipe_move")};
        gui::MiniGameType radio;
        radio.key = "radio";
        types.push_back(radio);
        return types;
    }

    // The screen of the type over the node, its callbacks recorded, pushed modally through the
    // controller and on top.
    gui::MiniGameScreen& Show(const std::string& type, const std::string& node = "mini_games/lock")
    {
        m_screen = gui::create_minigame_screen(m_system.get(), type, node, m_types);
        m_screen->set_on_complete([this] { m_calls.push_back("complete"); });
        m_screen->set_on_close([this] { m_calls.push_back("close"); });
        m_screen->set_on_cancel([this] { m_calls.push_back("cancel"); });
        Controller().push_modal_screen(m_screen);
        Step();
        EXPECT_EQ(m_system->top(), m_screen.get());
        return *m_screen;
    }

    DoubleGame& Game() { return *m_game; }

    void ClickAt(int x, int y)
    {
        m_system->input().set_position(x, y);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    void Click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        ClickAt(at.x + size.width / 2, at.y + size.height / 2);
    }

    void Key(int code)
    {
        fenwix::KeyPressEvent press(&m_system->input(), code, false);
        m_system->dispatch_event(&press);
    }

    // The game's pause counter is 0: one more pause pauses it (below 0 it would not).
    bool CounterAtZero()
    {
        if (Game().is_paused())
            return false;
        Game().pause();
        const bool paused = Game().is_paused();
        Game().resume();
        return paused;
    }

    int Actions(std::int32_t type) { return m_actions[type]; }

    RecordingSounds* m_sounds = nullptr;  // owned by the application
    velko::screens::Screen* m_start = nullptr;
    gui::MiniGameTypes m_types;
    std::shared_ptr<gui::MiniGameScreen> m_screen;
    DoubleGame* m_game = nullptr;  // owned by the screen
    std::string m_built_node;
    std::vector<std::string> m_log;
    std::vector<std::string> m_calls;
    logic::GamePacketClient m_client;
    std::map<std::int32_t, int> m_actions;
};

} // namespace minigame_world
