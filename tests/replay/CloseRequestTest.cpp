// The window's close asked for during a recorded session: the game's confirmation comes up in the
// replay at the update it came up in the recording, and the session goes on to the recorded exit
// through the confirmation's OK. The close is pushed as the window system sends it, an SDL window
// event, so the test goes the way a player's close goes.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DemoText.h"
#include "SdlInput.h"
#include "SessionApp.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Buttons.h"
#include "shell/Dialogs.h"
#include "shell/GameMain.h"
#include "shell/GameScreenSystem.h"
#include "shell/LogoScreen.h"
#include "shell/PlayerScreens.h"
#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;
namespace gui = velko::game::gui;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Recording: past the logos to the new player's dialog, the window's close there, then the
// confirmation's OK. Playing: "M" (to the end at full speed). Both note the update after which the
// confirmation first stands on top, and where the run ended.
class CloseSession : public replay::SessionApp {
public:
    explicit CloseSession(fs::path out) : m_out(std::move(out)) {}
    ~CloseSession() override { std::ofstream(m_out / "end.txt") << mUpdateCount << " " << mDemoLength << "\n"; }

    void on_update(std::int32_t update) override
    {
        gui::ScreenSystem* system = screen_system();
        auto* top = system ? system->top() : nullptr;
        if (m_confirm_seen < 0 && dynamic_cast<gui::ConfirmCloseGameScreen*>(top) != nullptr) {
            m_confirm_seen = update;
            std::ofstream(m_out / "confirm.txt") << update << "\n";
        }
        if (playing() && update == 1)
            replay::push_text("M");
        if (!recording() || top == nullptr || update < m_wait_until)
            return;
        if (top == gui::logo_screen()) {
            replay::push_key(SDL_SCANCODE_SPACE);
            m_wait_until = update + 40;
            return;
        }
        auto* screen = dynamic_cast<velko::fenwix::BasicScreen*>(top);
        if (screen == nullptr || screen->push_effect() != nullptr)
            return;
        if (dynamic_cast<gui::NewPlayerScreen*>(top) != nullptr && !m_close_pushed) {
            replay::push_window_close();
            m_close_pushed = true;
            m_wait_until = update + 20;
            return;
        }
        if (auto* confirm = dynamic_cast<gui::ConfirmCloseGameScreen*>(top); confirm != nullptr && !m_ok_pushed) {
            if (auto* ok = confirm->button("/ok")) {
                const auto at = ok->absolute_position();
                const auto size = ok->dimensions();
                replay::push_move(at.x + size.width / 2, at.y + size.height / 2);
                replay::push_button(true, at.x + size.width / 2, at.y + size.height / 2);
                replay::push_button(false, at.x + size.width / 2, at.y + size.height / 2);
                m_ok_pushed = true;
            }
        }
    }

private:
    fs::path m_out;
    std::int32_t m_wait_until = 0;
    std::int32_t m_confirm_seen = -1;
    bool m_close_pushed = false;
    bool m_ok_pushed = false;
};

struct SessionRun {
    int status = -1;
    std::int32_t confirm = -1;
    std::int32_t reached = -1;
    std::int32_t length = -2;
    std::string log;
};

class CloseRequestReplay : public test_support::TempFolderTest {
protected:
    SessionRun run(const std::string& name, const std::string& mode)
    {
        const std::string root = work_path(name);
        const fs::path out = work_path(name + "-out");
        fs::create_directories(out);
        const std::string errors = work_path(name + "-stderr.txt");
        const std::string demo = Demo();
        SessionRun result;
        result.status = test_support::run_in_child([&] {
            const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file >= 0)
                ::dup2(file, 2);
            replay::prepare_run(root, SEEKSCAPE_DEMO_DIR);
            replay::set_game_command_line({mode, "-demofile=" + demo});
            return velko::game::run_game([&out] { return std::make_unique<CloseSession>(out); });
        });
        std::istringstream(read_text(out / "confirm.txt")) >> result.confirm;
        std::istringstream(read_text(out / "end.txt")) >> result.reached >> result.length;
        result.log = read_text(errors);
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().string().find("/state/") != std::string::npos)
                result.log += read_text(entry.path());
        }
        return result;
    }

    std::string Demo() const { return work_path("close.dmo"); }
};

TEST_F(CloseRequestReplay, TheConfirmationComesUpInTheReplayAtTheRecordedUpdate)
{
    const SessionRun recorded = run("record", "-record");
    ASSERT_EQ(recorded.status, 0) << recorded.log;
    ASSERT_GT(recorded.confirm, 0) << "the recording never showed the confirmation\n" << recorded.log;

    // The file holds the request.
    const std::string stored = read_text(Demo());
    std::string text, error;
    ASSERT_TRUE(demotext::Dump(std::vector<std::uint8_t>(stored.begin(), stored.end()), text, error)) << error;
    EXPECT_NE(text.find(" close_request\n"), std::string::npos) << text;

    const SessionRun replayed = run("replay", "-play");
    ASSERT_EQ(replayed.status, 0) << replayed.log;
    EXPECT_EQ(replayed.confirm, recorded.confirm);
    // The OK pressed on the confirmation ended the replay where it ended the recording.
    EXPECT_EQ(replayed.reached, replayed.length);
    EXPECT_EQ(replayed.length, recorded.reached);
    EXPECT_EQ(replayed.log.find("Playback diverged"), std::string::npos) << replayed.log;
}

} } // namespace
