// autoplay: records the demo session the replay test plays back.
//   autoplay <demo folder> <run folder> <demo file>
// Runs the game's entry function with "-record" on the demo in a fresh run folder and plays it as a
// player would, through SDL events: reads the top screen and the places of its buttons after each
// update and pushes the input the moment asks for, marking the screens worth checking. The session:
// a new player "Tester", the main menu, the campaign map, the first level's dialog answered, the
// parlour with a click on nothing and a tip, its break menu's exit to the main menu, and the main menu's
// exit through the confirmation.
// Exit codes: 0 the session ran to its end; 1 it did not; 2 bad arguments; 3 the watchdog stopped it.
#include <SDL.h>

#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "SessionApp.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/ScreenSystem.h"
#include "framework/app/CrashReporter.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "gamescreen/Interface.h"
#include "gamescreen/TutorTooltip.h"
#include "shell/CampaignScreen.h"
#include "shell/ComicsScreen.h"
#include "shell/Dialogs.h"
#include "shell/EmptyScreen.h"
#include "shell/GameMain.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelButton.h"
#include "shell/LogoScreen.h"
#include "shell/MainMenuScreen.h"
#include "shell/PlayerScreens.h"
#include "shell/QuestDialogScreen.h"

namespace {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;

void push(SDL_Event event)
{
    SDL_PushEvent(&event);
}

void push_move(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    push(event);
}

void push_button(bool down, int x, int y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    push(event);
}

void push_key(SDL_Scancode scancode)
{
    for (const bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        push(event);
    }
}

void push_text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    push(event);
}

// The session reached its last step: the confirmation's OK.
bool g_finished = false;

class Autoplay : public replay::SessionApp {
public:
    void on_update(std::int32_t update) override
    {
        if (!recording())
            return;
        while (!m_queue.empty() && m_queue.front().first <= update) {
            m_queue.front().second();
            m_queue.pop_front();
        }
        if (!m_queue.empty() || update < m_wait_until)
            return;
        decide(update);
    }

private:
    // Input pushed once the update is reached, each step some updates after the one before.
    void later(std::int32_t delay, std::function<void()> action)
    {
        const std::int32_t base = m_queue.empty() ? update_count() : m_queue.back().first;
        m_queue.emplace_back(base + delay, std::move(action));
    }
    void wait(std::int32_t updates) { m_wait_until = update_count() + updates; }

    void click_at(int x, int y)
    {
        later(1, [x, y] { push_move(x, y); });
        later(8, [x, y] { push_button(true, x, y); });
        later(6, [x, y] { push_button(false, x, y); });
        wait(60);
    }
    void click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        click_at(at.x + size.width / 2, at.y + size.height / 2);
    }

    // Marks the screen once, the first time it stands ready.
    void mark(const std::string& name)
    {
        if (m_marked.insert(name).second)
            AddDemoMarker(name);
    }

    void decide(std::int32_t update)
    {
        gui::ScreenSystem* system = screen_system();
        auto* top = system ? system->top() : nullptr;
        if (top == nullptr)
            return;
        if (top == gui::logo_screen()) {
            later(1, [] { push_key(SDL_SCANCODE_SPACE); });
            wait(40);
            return;
        }
        auto* screen = dynamic_cast<fenwix::BasicScreen*>(top);
        if (screen != nullptr && screen->push_effect() != nullptr)
            return;
        if (auto* dialog = dynamic_cast<gui::NewPlayerScreen*>(top)) {
            (void)dialog;
            mark("new_player");
            later(5, [] { push_text("Tester"); });
            later(20, [] { push_key(SDL_SCANCODE_RETURN); });
            wait(60);
            return;
        }
        if (auto* menu = dynamic_cast<gui::MainMenuScreen*>(top)) {
            // Back from the level, the session quits.
            const bool back = m_level_step > 0;
            mark(back ? "main_menu_again" : "main_menu");
            click(menu->button(back ? gui::MainMenuScreen::exit : gui::MainMenuScreen::play));
            return;
        }
        if (auto* pause = dynamic_cast<gui::GameBreakScreen*>(top)) {
            mark("game_break");
            if (auto* exit = pause->button("/exit"))
                click(*exit);
            else
                fail(update, "the break has no exit");
            return;
        }
        if (auto* map = dynamic_cast<gui::CampaignScreen*>(top)) {
            mark("map");
            for (const auto& button : map->level_buttons()) {
                if (button->is_visible() && button->is_enabled()) {
                    click(*button);
                    return;
                }
            }
            fail(update, "no level to start on the map");
            return;
        }
        if (auto* talk = dynamic_cast<velko::dusk_grove::QuestDialogScreen*>(top)) {
            mark("quest_dialog");
            auto& page = talk->current_page();
            for (auto it = page.buttons().rbegin(); it != page.buttons().rend(); ++it) {
                if ((*it)->is_visible() && (*it)->is_enabled()) {
                    click(**it);
                    return;
                }
            }
            if (page.next_button().is_visible()) {
                click(page.next_button());
                return;
            }
            fail(update, "the dialog offers nothing to press");
            return;
        }
        if (auto* game = dynamic_cast<gui::GameScreen*>(top)) {
            play_level(*game);
            return;
        }
        if (auto* confirm = dynamic_cast<gui::ConfirmCloseGameScreen*>(top)) {
            mark("confirm_exit");
            if (auto* ok = confirm->button("/ok")) {
                click(*ok);
                g_finished = true;
            } else {
                fail(update, "the confirmation has no OK");
            }
            return;
        }
        if (auto* comics = dynamic_cast<gui::ComicsScreen*>(top)) {
            // The start comics: Next until they end (a press during the fly-in shows the page at once).
            click(comics->next_button());
            return;
        }
        if (auto* lesson = dynamic_cast<gui::EmptyScreen*>(top)) {
            mark("lesson");
            for (const auto& control : lesson->controls()) {
                auto* bubble = dynamic_cast<gui::TutorTooltip*>(control.get());
                if (bubble != nullptr && bubble->is_visible() && bubble->is_enabled()) {
                    click(bubble->ok_button());
                    return;
                }
            }
            wait(20);
            return;
        }
        // The loadings go by themselves; a screen the session does not know (a notice): Enter moves it on.
        const std::string name = screen ? screen->name() : std::string("?");
        if (name == "menu/loading" || name == "menu/LevelLoadingScreen")
            return;
        if (m_unknown.insert(name).second)
            std::cerr << "autoplay: update " << update << ": Enter on " << name << std::endl;
        later(1, [] { push_key(SDL_SCANCODE_RETURN); });
        wait(100);
    }

    // The parlour: a click on nothing, a tip, then the level's menu.
    void play_level(gui::GameScreen& game)
    {
        if (!game.started())
            return;
        switch (m_level_step++) {
        case 0:
            // Let the level settle: objects in, the interface's panels out.
            wait(150);
            break;
        case 1:
            mark("parlour");
            // The ceiling above the window holds no object.
            click_at(512, 40);
            break;
        case 2: {
            const fenwix::IntRect tip = game.desktop().interface().tip_button_rect();
            click_at((tip.left + tip.right) / 2, (tip.top + tip.bottom) / 2);
            wait(300);
            break;
        }
        case 3:
            mark("tip");
            click(game.desktop().interface().menu_button());
            break;
        default:
            fail(update_count(), "the level's menu does not come");
            return;
        }
    }

    void fail(std::int32_t update, const std::string& why)
    {
        std::cerr << "autoplay: update " << update << ": " << why << std::endl;
        ExitProcessNow(1);
    }

    std::deque<std::pair<std::int32_t, std::function<void()>>> m_queue;
    std::int32_t m_wait_until = 0;
    std::set<std::string> m_marked;
    std::set<std::string> m_unknown;
    int m_level_step = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Zest::RunCrashViewerIfAsked();
    if (argc != 4) {
        std::cerr << "usage: autoplay <demo folder> <run folder> <demo file>\n";
        return 2;
    }
    replay::prepare_run(argv[2], argv[1]);
    replay::set_game_command_line({"-record", std::string("-demofile=") + argv[3]});
    const int status = velko::game::run_game([] { return std::make_unique<Autoplay>(); });
    if (status != 0 || !g_finished) {
        std::cerr << "autoplay: the session did not reach its end\n";
        return 1;
    }
    return 0;
}
