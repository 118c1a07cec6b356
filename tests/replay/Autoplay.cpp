// autoplay: records the demo session the replay test plays back.
//   autoplay <demo folder> <run folder> <demo file>
// Runs the game's entry function with "-record" on the demo in a fresh run folder and plays it as a
// player would, through SDL events: reads the top screen, the places of its buttons and the level's
// objects after each update and pushes the input the moment asks for, marking the screens worth
// checking. The session: a new player "Tester", the main menu, the campaign map and all of chapter 0:
// the intro dialog, the parlour (bad clicks until a ghost comes, the ghost clicked to death, a tip,
// the fairy caught, the radio opened and closed, the cabinet's combination lock solved from its
// settings and the key it shows taken, every task found and the chest opened with the key), the letter
// and the attic under the torch, the kitchen's pairs, the pipes solved from their settings and the
// comics. Back on the map, where chapter 1 is offered, to the main menu: the trophy room (which from
// the main menu only shows; its shop belongs to a game without the map), the gallery, the options and
// their credits, and the window's close through the confirmation.
// Each screen has a small step machine; a screen that does not come in time fails the session with
// the update number.
//
//   autoplay --rooms <demo folder> <run folder> <seeds per set>
// plays every room of the demo instead, from the main menu, in each of its play parameter sets on a
// few seeds each, to its end: each click lands on a pixel where the object shows (the screen drawn
// with and without it), and an object the task needs that shows too little of itself fails the run.
// The seeds are chosen for the sets still to play (a room drawn in a set already played enough is
// left for the next seed). The run records into a file of its own, so that the game's time is its
// update count, and its clock does not wait: a sleep moves it on at once.
// Exit codes: 0 the session ran to its end; 1 it did not; 2 bad arguments; 3 the watchdog stopped it.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <typeinfo>
#include <string>
#include <vector>

#include "SdlInput.h"
#include "SessionApp.h"
#include "base/Point2.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/LevelInfo.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/ScreenSystem.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/CrashReporter.h"
#include "gamescreen/FairyRenderer.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/GameScreen.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/Interface.h"
#include "gamescreen/TutorTooltip.h"
#include "logic/game/Game.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/TasksListPairs.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/combination_lock/CombinationLock.h"
#include "minigames/combination_lock/CombinationLockRoller.h"
#include "minigames/combination_lock/CombinationLockSettings.h"
#include "minigames/pipe/PipeConnection.h"
#include "minigames/pipe/PipeElement.h"
#include "minigames/pipe/PipeSettings.h"
#include "platform/CrtRandom.h"
#include "shell/CampaignScreen.h"
#include "shell/ComicsScreen.h"
#include "shell/CreditsScreen.h"
#include "shell/Dialogs.h"
#include "shell/EmptyScreen.h"
#include "shell/GalleryScreen.h"
#include "shell/GameMain.h"
#include "shell/GameScreenSystem.h"
#include "shell/LevelButton.h"
#include "shell/LevelCompleteScreen.h"
#include "shell/LogoScreen.h"
#include "shell/MainMenuScreen.h"
#include "shell/OptionsScreen.h"
#include "shell/PlayerScreens.h"
#include "shell/QuestDialogScreen.h"
#include "shell/ScalingGameScreen.h"
#include "shell/TrophyBuyScreen.h"
#include "shell/SessionController.h"
#include "shell/TrophyScreen.h"
#include "support/DemoRooms.h"
#include "support/NoWaitClock.h"
#include "support/ShownPixels.h"

namespace {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
namespace pipe = velko::pipe;

using replay::push_button;
using replay::push_key;
using replay::push_key_state;
using replay::push_move;
using replay::push_text;

fenwix::IntRect rect_of(const fenwix::Control& control)
{
    const auto at = control.absolute_position();
    const auto size = control.dimensions();
    return {at.x, at.y, at.x + size.width, at.y + size.height};
}

bool pressable(const fenwix::Control* control)
{
    return control != nullptr && control->is_visible() && control->is_enabled();
}

// The session reached its last step: the confirmation's OK.
bool g_finished = false;

// What the session does once the chapter is played: the main menu's rooms in turn, then the exit.
enum class MenuVisit { trophy_room, gallery, options, exit, done };

const auto& demo_room_list = demo_rooms::all;
constexpr std::size_t demo_room_count = demo_rooms::count;

// The rooms session (--rooms): where it stands.
struct RoomsSession {
    bool on = false;
    int seeds_per_set = 2;
    std::size_t room = 0;
    // The sets of the room, once a game of it has told; the plays won of each set of each room.
    std::size_t sets = 0;
    std::map<std::pair<std::size_t, std::size_t>, int> won;
    // The set of the room on the screen now, and whether it is played (else left for another seed).
    std::size_t set = 0;
    bool playing = false;
    bool counted = false;
    int rooms_won = 0;
};
RoomsSession g_rooms;

// The seed the next game of the rooms session draws from (the game seeds from the clock's source).
std::atomic<std::uint32_t> g_seed{1};

// An object the task needs shows at least this share of its pixels, and this many, to be clicked.
constexpr float least_shown_share = 0.5f;
constexpr int least_shown_pixels = 150;

// One hidden-object level's progress.
struct LevelPlay {
    const gui::GameScreen* screen = nullptr;
    std::string name;
    int step = 0;
    std::int32_t step_started = 0;
    int bad_clicks = 0;
    bool ghost_seen = false;
    bool tip_taken = false;
    bool fairy_caught = false;
    bool radio_tried = false;
    // The edge the pointer rests in to scroll an object into the view (-1 left, 1 right), and the
    // object.
    int scrolling = 0;
    std::weak_ptr<logic::MaterialObj> target;
    float target_left = 0.0f;
    int settle = 0;
    int still_updates = 0;
};

class Autoplay : public replay::SessionApp {
public:

    void on_update(std::int32_t update) override
    {
        if (!recording())
            return;
        if (g_rooms.on && !m_seeded) {
            m_seeded = true;
            platform::set_seed_source([] { return g_seed.load(); });
        }
        while (!m_queue.empty() && m_queue.front().first <= update) {
            m_queue.front().second();
            m_queue.pop_front();
        }
        if (!m_queue.empty() || update < m_wait_until)
            return;
        decide(update);
    }

private:
    // ---- Input ----
    // Input pushed once the update is reached, each step some updates after the one before.
    void later(std::int32_t delay, std::function<void()> action)
    {
        const std::int32_t base = m_queue.empty() ? update_count() : m_queue.back().first;
        m_queue.emplace_back(base + delay, std::move(action));
    }
    void wait(std::int32_t updates) { m_wait_until = update_count() + updates; }

    void click_at(int x, int y, std::int32_t settle = 60)
    {
        later(1, [x, y] { push_move(x, y); });
        later(8, [x, y] { push_button(true, x, y); });
        later(6, [x, y] { push_button(false, x, y); });
        wait(settle);
    }
    // Move, press and release in one update: for what moves (a ghost, the fairy) and in a level's
    // scene, whose edges scroll under a resting pointer.
    void quick_click_at(int x, int y, std::int32_t settle)
    {
        later(1, [x, y] {
            push_move(x, y);
            push_button(true, x, y);
            push_button(false, x, y);
        });
        wait(settle);
    }
    // The same in a level's scene, the pointer then back in the middle of the view, off the edges
    // that scroll the scene.
    void scene_click_at(int x, int y, std::int32_t settle)
    {
        later(1, [x, y] {
            push_move(x, y);
            push_button(true, x, y);
            push_button(false, x, y);
        });
        later(2, [] { push_move(512, 324); });
        wait(settle);
    }
    void click(const fenwix::Control& control, std::int32_t settle = 60)
    {
        const fenwix::IntRect r = rect_of(control);
        click_at((r.left + r.right) / 2, (r.top + r.bottom) / 2, settle);
    }

    // Marks the screen once, the first time it stands ready.
    void mark(const std::string& name)
    {
        if (m_marked.insert(name).second)
            AddDemoMarker(name);
    }

    // ---- Screens ----
    void decide(std::int32_t update)
    {
        gui::ScreenSystem* system = screen_system();
        auto* top = system ? system->top() : nullptr;
        if (top == nullptr)
            return;
        if (top != m_last_top) {
            std::cerr << "autoplay: update " << update << ": on top " << name_of(top) << " (" << typeid(*top).name()
                      << ")" << std::endl;
            m_last_top = top;
            m_top_since = update;
            m_screen_step = 0;
        } else if (update - m_top_since > screen_limit && dynamic_cast<gui::GameScreen*>(top) == nullptr &&
                   !(g_rooms.on && loading(top))) {
            // (Without waits a loading screen's updates race its worker: the run's own limit holds it.)
            fail(update, "the screen " + name_of(top) + " stays on top");
        }
        if (top == gui::logo_screen()) {
            later(1, [] { push_key(SDL_SCANCODE_SPACE); });
            wait(40);
            return;
        }
        auto* screen = dynamic_cast<fenwix::BasicScreen*>(top);
        if (screen != nullptr && screen->push_effect() != nullptr)
            return;
        if (dynamic_cast<gui::NewPlayerScreen*>(top) != nullptr) {
            mark("new_player");
            later(5, [] { push_text("Tester"); });
            later(20, [] { push_key(SDL_SCANCODE_RETURN); });
            wait(60);
            return;
        }
        if (auto* menu = dynamic_cast<gui::MainMenuScreen*>(top))
            return on_main_menu(*menu, update);
        if (auto* pause = dynamic_cast<gui::GameBreakScreen*>(top)) {
            // The map's back asks here: the chapter played, its exit leads to the main menu.
            if (m_chapter_played)
                mark("game_break");
            if (auto* button = pause->button(m_chapter_played ? "/exit" : "/continue"); pressable(button))
                return click(*button);
            return fail(update, "the break has no way on");
        }
        if (auto* map = dynamic_cast<gui::CampaignScreen*>(top))
            return on_map(*map, update);
        if (auto* talk = dynamic_cast<velko::dusk_grove::QuestDialogScreen*>(top)) {
            mark("quest_dialog");
            auto& page = talk->current_page();
            for (auto it = page.buttons().rbegin(); it != page.buttons().rend(); ++it) {
                if (pressable(it->get()))
                    return click(**it);
            }
            if (page.next_button().is_visible())
                return click(page.next_button());
            return fail(update, "the dialog offers nothing to press");
        }
        if (auto* letter = dynamic_cast<velko::dusk_grove::ScenarioActionScreen*>(top)) {
            mark("letter");
            if (pressable(&letter->page().next_button()))
                return click(letter->page().next_button());
            wait(20);
            return;
        }
        if (auto* game = dynamic_cast<gui::GameScreen*>(top))
            return play_level(*game, update);
        if (auto* mini = dynamic_cast<gui::MiniGameScreen*>(top))
            return play_mini_game(*mini, update);
        if (auto* done = dynamic_cast<gui::LevelCompleteScreen*>(top)) {
            count_room_won();
            // The scores count up first.
            if (m_screen_step++ == 0)
                return wait(120);
            mark("level_complete");
            return press_first(*done, {"/continue"}, update);
        }
        if (auto* out = dynamic_cast<gui::ScalingGameScreen*>(top)) {
            // The won level shrinks into its box; a click then lets it go.
            if (out->phase() != gui::ScalingGameScreen::completed)
                return wait(10);
            mark("level_out");
            return click_at(512, 384);
        }
        if (auto* won = dynamic_cast<gui::MiniGameCompleteScreen*>(top)) {
            mark("mini_game_complete");
            return press_first(*won, {"/continue"}, update);
        }
        if (auto* confirm = dynamic_cast<gui::ConfirmCloseGameScreen*>(top)) {
            mark("confirm_exit");
            if (auto* ok = confirm->button("/ok"); pressable(ok)) {
                click(*ok);
                g_finished = true;
                return;
            }
            return fail(update, "the confirmation has no OK");
        }
        if (auto* comics = dynamic_cast<gui::ComicsScreen*>(top)) {
            // Next until they end (a press during the fly-in shows the page at once).
            if (m_chapter_played)
                mark("comics");
            click(comics->next_button());
            return;
        }
        if (auto* lesson = dynamic_cast<gui::EmptyScreen*>(top)) {
            // A player reads the bubble before aiming at its OK (which takes no press at once).
            if (m_screen_step++ == 0)
                return wait(60);
            mark("lesson");
            for (const auto& control : lesson->controls()) {
                auto* bubble = dynamic_cast<gui::TutorTooltip*>(control.get());
                if (pressable(bubble))
                    return click(bubble->ok_button());
            }
            wait(20);
            return;
        }
        if (auto* room = dynamic_cast<gui::TrophyScreen*>(top))
            return in_trophy_room(*room, update);
        if (auto* buy = dynamic_cast<gui::TrophyBuyScreen*>(top)) {
            mark("trophy_buy");
            m_trophy_bought = true;
            return press_first(*buy, {"/ok"}, update);
        }
        if (auto* gallery = dynamic_cast<gui::GalleryScreen*>(top)) {
            if (m_screen_step++ == 0)
                return wait(90);
            mark("gallery");
            m_visit = MenuVisit::options;
            return click(gallery->back_button());
        }
        if (auto* credits = dynamic_cast<gui::CreditsScreen*>(top)) {
            // The first slide fades in.
            if (m_screen_step++ == 0)
                return wait(150);
            mark("credits");
            m_credits_seen = true;
            return click(credits->ok());
        }
        if (auto* options = dynamic_cast<gui::OptionsScreen*>(top)) {
            if (m_screen_step++ == 0)
                return wait(30);
            mark("options");
            if (!m_credits_seen)
                return click(options->button("/credits"));
            m_visit = MenuVisit::exit;
            return click(options->button("/ok"));
        }
        // The loadings go by themselves; a screen the session does not know (a notice): its first
        // button or Enter moves it on.
        if (loading(top))
            return;
        const std::string name = name_of(top);
        if (m_unknown.insert(name).second)
            std::cerr << "autoplay: update " << update << ": moving on " << name << " (" << typeid(*top).name() << ")"
                      << std::endl;
        if (auto* dialog = dynamic_cast<gui::TextDialog*>(top)) {
            for (const char* button : {"/continue", "/ok", "/yes", "/restart"}) {
                if (auto* found = dialog->button(button); pressable(found))
                    return click(*found, 100);
            }
        }
        later(1, [] { push_key(SDL_SCANCODE_RETURN); });
        wait(100);
    }

    static bool loading(velko::screens::Screen* top)
    {
        const std::string name = name_of(top);
        return name == "menu/loading" || name == "menu/LevelLoadingScreen";
    }

    static std::string name_of(velko::screens::Screen* top)
    {
        auto* screen = dynamic_cast<fenwix::BasicScreen*>(top);
        return screen ? screen->name() : std::string("?");
    }

    void press_first(gui::TextDialog& dialog, std::initializer_list<const char*> names, std::int32_t update)
    {
        for (const char* name : names) {
            if (auto* button = dialog.button(name); pressable(button))
                return click(*button);
        }
        fail(update, "the dialog " + dialog.name() + " offers nothing to press");
    }

    void on_main_menu(gui::MainMenuScreen& menu, std::int32_t update)
    {
        if (g_rooms.on)
            return next_room(update);
        if (!m_chapter_played) {
            mark("main_menu");
            return click(menu.button(gui::MainMenuScreen::play));
        }
        mark("main_menu_again");
        switch (m_visit) {
        case MenuVisit::trophy_room:
            return click(menu.button(gui::MainMenuScreen::trophy_room));
        case MenuVisit::gallery:
            if (!pressable(&menu.button(gui::MainMenuScreen::gallery)))
                return fail(update, "the gallery has no page");
            return click(menu.button(gui::MainMenuScreen::gallery));
        case MenuVisit::options:
            return click(menu.button(gui::MainMenuScreen::options));
        case MenuVisit::exit:
        case MenuVisit::done:
            // The window's close, as the window system sends it; the confirmation follows.
            m_visit = MenuVisit::done;
            later(1, [] { replay::push_window_close(); });
            return wait(60);
        }
    }

    void on_map(gui::CampaignScreen& map, std::int32_t update)
    {
        mark("map");
        for (const auto& button : map.level_buttons()) {
            if (!button->is_shown() || !button->is_visible() || !button->is_enabled())
                continue;
            // Chapter 0 is over once a level of the next chapter is offered.
            const bool next_chapter = button->button_id() >= "level3";
            if (next_chapter) {
                if (m_screen_step++ == 0)
                    return wait(60);
                mark("map_chapter1");
                m_chapter_played = true;
                return click(map.back_button());
            }
            return click(*button);
        }
        wait(10);
        if (update - m_top_since > 300)
            fail(update, "no level to start on the map");
    }

    void in_trophy_room(gui::TrophyScreen& room, std::int32_t update)
    {
        // From the main menu the room only shows what the player owns; its shop is the hub's, in a
        // game played without the map.
        if (room.mode() == gui::TrophyScreen::view_mode) {
            if (m_screen_step++ == 0)
                return wait(90);
            mark("trophy_room");
            m_visit = MenuVisit::gallery;
            return click(room.button(gui::TrophyScreen::back));
        }
        if (m_trophy_bought) {
            if (m_screen_step < 1000) {
                m_screen_step = 1000;
                return wait(120);
            }
            mark("trophy_room");
            m_visit = MenuVisit::gallery;
            return click(room.button(gui::TrophyScreen::menu));
        }
        gui::BuyInterface& shop = room.buy_interface();
        if (shop.state() == gui::BuyInterface::hidden) {
            if (pressable(&room.button(gui::TrophyScreen::show_buy_interface)))
                return click(room.button(gui::TrophyScreen::show_buy_interface));
            return fail(update, "the trophy room's shop does not open");
        }
        if (shop.state() != gui::BuyInterface::shown)
            return wait(10);
        const auto player = room.current_player();
        const auto progress = player ? player->progress() : nullptr;
        const std::int32_t money = progress ? progress->score(1) : 0;
        for (const auto& slot : shop.slots()) {
            const velko::game::core::Trophy* trophy = shop.for_sale(slot);
            if (trophy == nullptr || trophy->price > money)
                continue;
            const int x = static_cast<int>((slot.rect.x0 + slot.rect.x1) / 2.0f);
            const int y = static_cast<int>((slot.rect.y0 + slot.rect.y1) / 2.0f);
            if (!shop.item_at({x, y}))
                continue;
            return click_at(x, y);
        }
        fail(update, "the trophy room sells nothing the player can afford");
    }

    // ---- The rooms session ----
    // From the main menu: the room's next game, or the next room once every set of this one is
    // won often enough, or the exit once every room is.
    void next_room(std::int32_t update)
    {
        const auto room_done = [] {
            if (g_rooms.sets == 0)
                return false;
            for (std::size_t set = 0; set < g_rooms.sets; ++set)
                if (g_rooms.won[{g_rooms.room, set}] < g_rooms.seeds_per_set)
                    return false;
            return true;
        };
        while (g_rooms.room < demo_room_count && room_done()) {
            ++g_rooms.room;
            g_rooms.sets = 0;
        }
        if (g_rooms.room >= demo_room_count) {
            // The window's close, as the window system sends it; the confirmation follows.
            if (m_visit != MenuVisit::done) {
                m_visit = MenuVisit::done;
                later(1, [] { replay::push_window_close(); });
            }
            return wait(60);
        }
        if (g_seed > 2000)
            return fail(update, std::string("the ") + demo_room_list[g_rooms.room].name + " never drew some of its sets");
        const demo_rooms::Room& room = demo_room_list[g_rooms.room];
        gui::SessionControllerBase* controller = screen_system()->session_controller().get();
        velko::game::core::Session& session = controller->session();
        const velko::PooledString id(room.id);
        // A room left for another seed was saved as a player leaves it: it starts afresh.
        session.remove_level_save(id);
        const auto profile = session.current_profile();
        const auto player = profile ? profile->property<velko::game::core::CampaignPlayer>() : nullptr;
        if (!player || !player->progress())
            return fail(update, "the player has no campaign progress");
        player->progress()->set_level_id_curr(id);
        g_seed = next_seed();
        g_rooms.playing = false;
        g_rooms.counted = false;
        // The new screen may take the address of the last one: the level's progress starts anew.
        m_level = LevelPlay{};
        std::cerr << "autoplay: update " << update << ": the " << room.name << " on seed " << g_seed << std::endl;
        controller->push_screen(std::make_shared<gui::GameScreen>(screen_system(),
                                                                  std::make_shared<gui::LevelInfo>(id, room.name)));
        wait(10);
    }

    // The next seed whose game plays a set of the room that still wants plays: the game draws its
    // set first of all, with the process's generator seeded from the clock's source. Any seed while
    // the room's sets are not known yet.
    static std::uint32_t next_seed()
    {
        std::uint32_t seed = g_seed + 1;
        if (g_rooms.sets == 0)
            return seed;
        for (;; ++seed) {
            platform::CrtRandom draw(seed);
            const auto set = static_cast<std::size_t>(draw.next()) % g_rooms.sets;
            if (g_rooms.won[{g_rooms.room, set}] < g_rooms.seeds_per_set)
                return seed;
        }
    }

    // Once the room's game has begun: played when its set still wants plays, else left at once.
    // False when the room was left.
    bool take_up_room(gui::GameDesktop& desktop, std::int32_t update)
    {
        const logic::Game& game = desktop.game();
        const auto& sets = game.level_marking().play_params();
        g_rooms.sets = sets.size();
        g_rooms.set = sets.size();
        for (std::size_t i = 0; i < sets.size(); ++i)
            if (sets[i].necessary_objects() == game.play_params().necessary_objects())
                g_rooms.set = i;
        if (g_rooms.set == sets.size()) {
            fail(update, "the room plays none of its sets");
            return false;
        }
        if (g_rooms.won[{g_rooms.room, g_rooms.set}] >= g_rooms.seeds_per_set) {
            screen_system()->pop_screen();
            wait(10);
            return false;
        }
        std::cerr << "autoplay: update " << update << ": playing the " << demo_room_list[g_rooms.room].name << " in set "
                  << g_rooms.set << std::endl;
        g_rooms.playing = true;
        return true;
    }

    void count_room_won()
    {
        if (!g_rooms.on || !g_rooms.playing || g_rooms.counted)
            return;
        g_rooms.counted = true;
        ++g_rooms.won[{g_rooms.room, g_rooms.set}];
        ++g_rooms.rooms_won;
    }

    // ---- Mini-games ----
    void play_mini_game(gui::MiniGameScreen& screen, std::int32_t update)
    {
        const std::string& type = screen.type();
        if (type == "radio") {
            // Tried and closed: it never completes.
            if (m_screen_step++ == 0)
                return wait(90);
            mark("radio");
            return click(screen.close_button());
        }
        if (type == "combination_lock")
            return solve_lock(screen, dynamic_cast<velko::combination_lock::CombinationLock&>(screen.mini_game()),
                              update);
        if (type == "pipe")
            return solve_pipes(screen, dynamic_cast<pipe::PipeConnection&>(screen.mini_game()), update);
        fail(update, "the session does not play the mini-game " + type);
    }

    // Each roller turned to its letter of the code, as the lock's settings name them.
    void solve_lock(gui::MiniGameScreen& screen, velko::combination_lock::CombinationLock& lock, std::int32_t update)
    {
        (void)screen;
        if (m_screen_step++ == 0)
            return wait(40);
        mark("lock");
        const auto* settings = lock.settings();
        if (settings == nullptr)
            return fail(update, "the lock has no settings");
        const fenwix::Skin& skin = *fenwix::skin();
        const std::u16string code = skin.text(settings->lang_xml_path);
        for (std::size_t n = 0; n < lock.rollers().size() && n < code.size(); ++n) {
            const auto& roller = *lock.rollers()[n];
            if (roller.state() != 0)
                return wait(5);
            const std::u16string letters = skin.text(settings->lang_xml_path + "/rollers/roller" + std::to_string(n));
            const std::size_t at = letters.find(code[n]);
            if (at == std::u16string::npos)
                return fail(update, "the lock's code has a letter its roller lacks");
            if (roller.char_index() == static_cast<std::int32_t>(at))
                continue;
            const fenwix::IntRect r = roller.roller_rect();
            return click_at((r.left + r.right) / 2, (r.top + r.bottom) / 2, 10);
        }
        wait(30);
    }

    // The way through the board from each pair's first cell to its second, found over the pieces'
    // channels, then each piece on it turned clockwise to its orientation.
    void solve_pipes(gui::MiniGameScreen& screen, pipe::PipeConnection& pipes, std::int32_t update)
    {
        (void)screen;
        if (m_screen_step++ == 0) {
            m_pipe_plan.clear();
            const pipe::PipeSettings* settings = pipes.settings();
            if (settings == nullptr)
                return fail(update, "the pipes have no settings");
            for (const auto& pair : settings->need_connect) {
                std::vector<std::pair<pipe::Cell, std::int32_t>> way;
                std::set<std::pair<int, int>> visited;
                if (!find_way(pipes, {pair.source_x, pair.source_y}, {pair.target_x, pair.target_y}, way, visited))
                    return fail(update, "the pipes have no way through");
                m_pipe_plan.insert(m_pipe_plan.end(), way.begin(), way.end());
            }
            return wait(40);
        }
        mark("pipes");
        for (const auto& [cell, orientation] : m_pipe_plan) {
            pipe::PipeElement* element = pipes.element(cell);
            if (element == nullptr)
                return fail(update, "the way leaves the board");
            if (element->state() != 0)
                return wait(5);
            if (element->orientation() == orientation)
                continue;
            const auto centre = element->cell_center();
            return click_at(static_cast<int>(centre.x), static_cast<int>(centre.y), 10);
        }
        wait(30);
    }

    // Sides a piece of the kind at the orientation joins to the entry (channels), and whether the
    // entry is one of its ends.
    static std::vector<pipe::Side> exits_at(const pipe::PipeElementType& kind, std::int32_t orientation,
                                            pipe::Side entry)
    {
        std::vector<pipe::Side> sides;
        for (const auto& [a, b] : kind.channels) {
            const pipe::Side from = pipe::rotate_side(a, orientation), to = pipe::rotate_side(b, orientation);
            if (from == entry)
                sides.push_back(to);
            else if (to == entry)
                sides.push_back(from);
        }
        return sides;
    }
    static bool end_at(const pipe::PipeElementType& kind, std::int32_t orientation, pipe::Side side)
    {
        for (const pipe::Side end : kind.ends)
            if (pipe::rotate_side(end, orientation) == side)
                return true;
        return false;
    }
    static std::vector<std::int32_t> orientations(const pipe::PipeElement& element)
    {
        if (!element.turnable())
            return {element.orientation()};
        return {0, 1, 2, 3};
    }

    bool find_way(const pipe::PipeConnection& pipes, pipe::Cell from, pipe::Cell to,
                  std::vector<std::pair<pipe::Cell, std::int32_t>>& way, std::set<std::pair<int, int>>& visited)
    {
        const pipe::PipeElement* source = pipes.element(from);
        if (source == nullptr)
            return false;
        visited.insert({from.x, from.y});
        for (const std::int32_t o : orientations(*source)) {
            for (pipe::Side side = 0; side < 4; ++side) {
                if (!end_at(source->kind(), o, side))
                    continue;
                way.push_back({from, o});
                if (follow(pipes, pipe::neighbour_cell(from, side), pipe::opposite_side(side), to, way, visited))
                    return true;
                way.pop_back();
            }
        }
        return false;
    }

    bool follow(const pipe::PipeConnection& pipes, pipe::Cell cell, pipe::Side entry, pipe::Cell to,
                std::vector<std::pair<pipe::Cell, std::int32_t>>& way, std::set<std::pair<int, int>>& visited)
    {
        const pipe::PipeElement* element = pipes.element(cell);
        if (element == nullptr)
            return false;
        if (cell.x == to.x && cell.y == to.y) {
            for (const std::int32_t o : orientations(*element)) {
                if (end_at(element->kind(), o, entry)) {
                    way.push_back({cell, o});
                    return true;
                }
            }
            return false;
        }
        if (!visited.insert({cell.x, cell.y}).second)
            return false;
        for (const std::int32_t o : orientations(*element)) {
            for (const pipe::Side exit : exits_at(element->kind(), o, entry)) {
                way.push_back({cell, o});
                if (follow(pipes, pipe::neighbour_cell(cell, exit), pipe::opposite_side(exit), to, way, visited))
                    return true;
                way.pop_back();
            }
        }
        visited.erase({cell.x, cell.y});
        return false;
    }

    // ---- Levels ----
    void play_level(gui::GameScreen& screen, std::int32_t update)
    {
        if (!screen.started())
            return;
        gui::GameDesktop& desktop = screen.desktop();
        if (m_level.screen != &screen) {
            m_level = LevelPlay{};
            m_level.screen = &screen;
            m_level.name = desktop.level_info().name();
            m_level.step_started = update;
        }
        if (!desktop.is_enabled())
            return;
        if (update - m_level.step_started > level_step_limit)
            return fail(update, "the level " + m_level.name + " stands at its step " + std::to_string(m_level.step));

        // What comes flying has the first say: a ghost is hunted to its end, the fairy caught.
        if (hunt_ghost(desktop))
            return;
        if (m_level.step > 0 && catch_fairy(desktop))
            return;

        switch (m_level.step) {
        case 0:
            if (g_rooms.on && !take_up_room(desktop, update))
                return;
            // Let the level settle: objects in, the interface's panels out.
            next_level_step(update);
            return wait(150);
        case 1:
            mark(m_level.name);
            // The rooms session goes for the task at once (the parlour's key first, in its cabinet).
            if (g_rooms.on)
                return skip_to(5, update);
            if (m_level.name != "parlour")
                return skip_to(6, update);
            next_level_step(update);
            return;
        case 2:
            // Clicks on nothing until the level's patience ends in a ghost.
            if (m_level.ghost_seen)
                return next_level_step(update);
            if (const auto point = empty_point(desktop)) {
                ++m_level.bad_clicks;
                return scene_click_at(point->x, point->y, 30);
            }
            return fail(update, "the parlour has no empty spot to click");
        case 3: {
            const fenwix::IntRect tip = desktop.interface().tip_button_rect();
            click_at((tip.left + tip.right) / 2, (tip.top + tip.bottom) / 2, 300);
            m_level.tip_taken = true;
            return next_level_step(update);
        }
        case 4:
            mark("tip");
            if (!m_level.radio_tried) {
                if (auto radio = desktop.game().find_dyn_obj("radio").lock()) {
                    m_level.radio_tried = click_obj(desktop, radio, update);
                    return;
                }
            }
            return next_level_step(update);
        case 5:
            // The chest's key lies in the cabinet the combination lock keeps shut: the cabinet, its
            // lock, then the key it shows.
            return open_cabinet(desktop, update);
        case 6:
            return find_objects(desktop, update);
        default:
            return wait(30);
        }
    }

    void open_cabinet(gui::GameDesktop& desktop, std::int32_t update)
    {
        logic::Game& game = desktop.game();
        const auto cabinet = game.find_dyn_obj("cabinet").lock();
        const std::string& key = cabinet ? chest_key(game) : std::string();
        if (!cabinet || key.empty() || game.keys_holder().has_key(key))
            return next_level_step(update);
        if (cabinet->status().locked) {
            click_obj(desktop, cabinet, update);
            return;
        }
        if (cabinet->status().mode != logic::DynObjStatus::mode_rest)
            return wait(10);
        // The key the open cabinet shows: the one nearest it (a task may ask for another key).
        std::shared_ptr<logic::MaterialObj> nearest;
        const float at = screen_x(game, *cabinet);
        for (const logic::ObjPtr& obj : game.objs()) {
            auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (!material || material->name() != key || !material->position().visible() ||
                game.removal_pending(material.get()))
                continue;
            if (!nearest || std::abs(screen_x(game, *material) - at) < std::abs(screen_x(game, *nearest) - at))
                nearest = material;
        }
        if (nearest)
            return (void)click_obj(desktop, nearest, update);
        wait(20);
    }

    // The key the chest asks for; empty when it is not locked by one.
    static std::string chest_key(const logic::Game& game)
    {
        const auto chest = game.find_dyn_obj("chest").lock();
        return chest && chest->status().locked ? chest->key_name() : std::string();
    }

    void next_level_step(std::int32_t update)
    {
        std::cerr << "autoplay: update " << update << ": " << m_level.name << " step " << m_level.step + 1 << std::endl;
        ++m_level.step;
        m_level.step_started = update;
    }
    void skip_to(int step, std::int32_t update)
    {
        m_level.step = step;
        m_level.step_started = update;
    }

    bool hunt_ghost(gui::GameDesktop& desktop)
    {
        for (const auto& entry : desktop.ghosts()) {
            const auto ghost = entry.lock();
            if (!ghost || !ghost->ghost())
                continue;
            m_level.ghost_seen = true;
            stop_scrolling();
            if (!ghost->is_alive()) {
                wait(5);
                return true;
            }
            mark("ghost");
            const velko::math::Vector2 at = ghost->ghost()->position();
            // The nearest point of the ghost's picture to its centre.
            for (int r = 0; r < 60; r += 3) {
                for (int dy = -r; dy <= r; dy += 3) {
                    for (int dx = -r; dx <= r; dx += 3) {
                        if (std::max(std::abs(dx), std::abs(dy)) != r)
                            continue;
                        const int x = static_cast<int>(at.x) + dx, y = static_cast<int>(at.y) + dy;
                        if (ghost->hit_test({x, y})) {
                            quick_click_at(x, y, 12);
                            return true;
                        }
                    }
                }
            }
            wait(2);
            return true;
        }
        return false;
    }

    bool catch_fairy(gui::GameDesktop& desktop)
    {
        if (m_level.fairy_caught || m_level.name != "parlour")
            return false;
        for (const auto& renderer : desktop.renderers()) {
            const auto fairy = std::dynamic_pointer_cast<gui::FairyRenderer>(renderer);
            if (!fairy || fairy->caught())
                continue;
            const velko::math::Vector2 at = fairy->position();
            const fenwix::IntRect view = desktop.view_rect();
            if (at.x < view.left + 20 || at.x > view.right - 20 || at.y < view.top + 20 || at.y > view.bottom - 20)
                continue;
            stop_scrolling();
            mark("fairy");
            m_level.fairy_caught = true;
            quick_click_at(static_cast<int>(at.x), static_cast<int>(at.y), 30);
            return true;
        }
        return false;
    }

    // A point of the view off the interface where only scenery lies (nothing to take or open).
    std::optional<velko::math::Point2<int>> empty_point(gui::GameDesktop& desktop)
    {
        const logic::Game& game = desktop.game();
        const fenwix::IntRect view = desktop.view_rect();
        for (int y = view.top + 30; y < view.bottom - 30; y += 23) {
            for (int x = view.left + 220; x < view.right - 220; x += 37) {
                if (desktop.interface().covers(x, y))
                    continue;
                bool scenery = true;
                for (const auto& hit : game.hash_ranger().objs_at(game, {static_cast<float>(x), static_cast<float>(y)})) {
                    const auto obj = hit.lock();
                    if (obj && (takeable(game, *obj) || dynamic_cast<const logic::DynamicObj*>(obj.get()) != nullptr))
                        scenery = false;
                }
                if (scenery)
                    return velko::math::Point2<int>{x, y};
            }
        }
        return std::nullopt;
    }

    static bool takeable(const logic::Game& game, const logic::MaterialObj& obj)
    {
        const auto shown = game.objs_data_manager().presentation(obj.presentation_name());
        // A place wholly under the bottom panel hides its object from every click (the parlour's rug
        // place): such an object is left for another of its kind.
        const bool reachable = !obj.shape() || obj.shape()->bounds().top < panel_top;
        return shown && shown->takeable && obj.position().visible() && !game.removal_pending(&obj) && reachable;
    }

    // The next object the task asks for (the second of a started pair first), or the necessary
    // action's object once the task is done; the level ends by itself after that.
    void find_objects(gui::GameDesktop& desktop, std::int32_t update)
    {
        logic::Game& game = desktop.game();
        const std::shared_ptr<logic::TasksList>& list = game.tasks_list();
        if (!list)
            return fail(update, "the level " + m_level.name + " has no tasks list");
        std::shared_ptr<logic::MaterialObj> wanted;
        if (list->num_left() > 0) {
            if (auto* pairs = dynamic_cast<logic::TasksListPairs*>(list.get()))
                wanted = find_pair(game, *pairs);
            else
                wanted = find_wanted(game, *list);
            if (!wanted)
                return wait(20);
        } else if (!list->is_done(-1)) {
            const std::string& id = list->necessary_action().dyn_obj_id;
            auto obj = game.find_dyn_obj(id).lock();
            if (!obj)
                return fail(update, "the necessary action's object " + id + " is not in the level");
            if (!obj->status().enable || obj->status().mode != logic::DynObjStatus::mode_rest)
                return wait(20);
            wanted = obj;
        } else {
            return wait(30);
        }
        click_obj(desktop, wanted, update);
    }

    std::shared_ptr<logic::MaterialObj> find_wanted(const logic::Game& game, const logic::TasksList& list)
    {
        // A running bonus group first, in its order: anything else would ask whether to give it up.
        if (!list.output_group_1_cur().empty()) {
            const auto lead = static_cast<std::int32_t>(*list.output_group_1_cur().begin());
            for (const logic::ObjPtr& obj : game.objs()) {
                auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
                if (material && takeable(game, *material) && list.item_for_obj(*material) == lead)
                    return material;
            }
        }
        for (const logic::ObjPtr& obj : game.objs()) {
            auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (material && takeable(game, *material) && list.item_for_obj(*material) >= 0)
                return material;
        }
        return nullptr;
    }

    // The partner of the object the game holds selected, else the first object of a pair whose item
    // the list shows (a pair not on show yet is not taken). Nothing while the list waits to refill:
    // asking it what it shows would refill it now, earlier than the game would.
    std::shared_ptr<logic::MaterialObj> find_pair(logic::Game& game, logic::TasksListPairs& list)
    {
        if (list.refill_pending())
            return nullptr;
        std::vector<std::shared_ptr<logic::MaterialObj>> candidates;
        for (const logic::ObjPtr& obj : game.objs()) {
            auto material = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (!material || std::dynamic_pointer_cast<logic::DynamicObj>(obj) || !takeable(game, *material))
                continue;
            bool shown = false;
            for (const std::uint32_t item : list.candidate_items(*material))
                shown = shown || list.is_shown(item);
            if (shown)
                candidates.push_back(std::move(material));
        }
        const auto pair = [&](const logic::MaterialObj& a, const logic::MaterialObj& b) {
            const auto first = game.objs_data_manager().presentation(a.presentation_name());
            const auto second = game.objs_data_manager().presentation(b.presentation_name());
            return &a != &b && first && second && list.is_pair(*first, *second);
        };
        const auto selected = game.pairs_selection().selected().lock();
        if (selected && game.obj_shared_ptr(selected.get())) {
            for (const auto& candidate : candidates)
                if (pair(*selected, *candidate))
                    return candidate;
        }
        for (std::size_t i = 0; i < candidates.size(); ++i)
            for (std::size_t j = i + 1; j < candidates.size(); ++j)
                if (pair(*candidates[i], *candidates[j]))
                    return candidates[i];
        return nullptr;
    }

    // Scrolls the object into the middle of the view with the arrow keys, as a player would, then
    // clicks a point where the game finds it first.
    // True once clicked; false while the view still scrolls.
    bool click_obj(gui::GameDesktop& desktop, const std::shared_ptr<logic::MaterialObj>& obj, std::int32_t update)
    {
        if (!obj->shape()) {
            fail(update, "the object " + obj->name() + " has no shape");
            return false;
        }
        const fenwix::IntRect view = desktop.view_rect();
        const logic::BoxF box = obj->shape()->bounds();
        // An object off the view is not drawn, so its shape stays where it was last drawn: where it
        // stands now comes from its place on its plane.
        const float centre = screen_x(desktop.game(), *obj);
        const float zone = 210.0f;
        int side = 0;
        if (centre < view.left + zone)
            side = -1;
        else if (centre > view.right - zone)
            side = 1;
        if (m_level.target.lock() != obj) {
            m_level.target = obj;
            m_level.still_updates = 0;
        } else if (centre == m_level.target_left) {
            ++m_level.still_updates;
        } else {
            m_level.still_updates = 0;
        }
        m_level.target_left = centre;
        // The pointer rests in the scene's edge, which scrolls it, until the object nears the middle
        // or the scene goes no further.
        if (side != 0 && m_level.still_updates < 30) {
            m_level.settle = 3;
            // Again when the scene stands: a lesson's bubble may have taken the pointer away.
            if (m_level.scrolling != side || m_level.still_updates == 10) {
                m_level.scrolling = side;
                // At the view's very side, within the scrolling zone however narrow the game makes it.
                const int x = side < 0 ? view.left + 2 : view.right - 3;
                const int y = (view.top + view.bottom) / 2;
                later(1, [x, y] { push_move(x, y); });
            }
            wait(1);
            return false;
        }
        stop_scrolling();
        // The shape follows at the next draws.
        if (m_level.settle > 0) {
            --m_level.settle;
            wait(1);
            return false;
        }
        const auto point = point_on(desktop, *obj);
        if (!point) {
            const int px = static_cast<int>(centre), py = static_cast<int>((box.top + box.bottom) / 2.0f);
            std::cerr << "at " << px << ";" << py << " covered " << desktop.interface().covers(px, py) << " visible "
                      << obj->position().visible() << " hits:";
            for (const auto& hit : desktop.game().hash_ranger().objs_at(desktop.game(), {centre, (box.top + box.bottom) / 2.0f}))
                if (auto o = hit.lock())
                    std::cerr << " " << o->name();
            std::cerr << std::endl;
            fail(update, "something covers the whole of " + obj->name() + " at " + std::to_string(box.left) + ";" +
                             std::to_string(box.top) + " - " + std::to_string(box.right) + ";" +
                             std::to_string(box.bottom));
            return false;
        }
        m_level.target.reset();
        std::cerr << "autoplay: update " << update << ": click " << obj->name() << " at " << point->x << ";" << point->y
                  << " fouls left " << desktop.game().tries_left() << std::endl;
        scene_click_at(point->x, point->y, 40);
        return true;
    }

    // The pointer leaves the scrolling edge for the middle of the view.
    void stop_scrolling()
    {
        if (m_level.scrolling == 0 || m_level.screen == nullptr)
            return;
        m_level.scrolling = 0;
        const fenwix::IntRect view = m_level.screen->desktop().view_rect();
        const int x = (view.left + view.right) / 2, y = (view.top + view.bottom) / 2;
        later(1, [x, y] { push_move(x, y); });
    }

    static float screen_x(const logic::Game& game, const logic::MaterialObj& obj)
    {
        const logic::Position& at = obj.position();
        const auto plane = game.planes().at(static_cast<std::size_t>(std::max(at.plane(), 0)));
        if (!plane || at.window() < 0 || static_cast<std::size_t>(at.window()) >= game.windows().size())
            return at.pos().x;
        return game.windows().at(static_cast<std::size_t>(at.window())).to_screen(plane->to_screen(at.pos())).x;
    }

    // A screen point in the view, off the interface, where the object is the first the game finds,
    // nearest the middle of its box; in the rooms session, the pixel nearest the middle of those
    // where the screen shows the object, none when it shows too little of itself.
    std::optional<velko::math::Point2<int>> point_on(gui::GameDesktop& desktop, logic::MaterialObj& obj)
    {
        if (g_rooms.on) {
            const shown_pixels::Sight sight = shown_pixels::look_here(desktop, obj);
            if (sight.shown < least_shown_pixels ||
                static_cast<float>(sight.shown) < least_shown_share * static_cast<float>(sight.own)) {
                std::cerr << "autoplay: " << obj.name() << " shows " << sight.shown << " of its " << sight.own
                          << " pixels" << std::endl;
                return std::nullopt;
            }
            return velko::math::Point2<int>{sight.x, sight.y};
        }
        const logic::Game& game = desktop.game();
        const fenwix::IntRect view = desktop.view_rect();
        const logic::BoxF box = obj.shape()->bounds();
        const float cx = (box.left + box.right) / 2.0f, cy = (box.top + box.bottom) / 2.0f;
        std::optional<velko::math::Point2<int>> best;
        float best_distance = 0.0f;
        for (float y = box.top + 1.0f; y < box.bottom; y += 3.0f) {
            for (float x = box.left + 1.0f; x < box.right; x += 3.0f) {
                const int px = static_cast<int>(x), py = static_cast<int>(y);
                // The panel's see-through parts show the scene and pass its clicks.
                if (px < view.left + 2 || px >= view.right - 2 || py < 2 || py >= screen_height - 2 ||
                    desktop.interface().covers(px, py))
                    continue;
                const auto hits = game.hash_ranger().objs_at(game, {static_cast<float>(px), static_cast<float>(py)});
                if (hits.empty() || hits.front().lock().get() != &obj)
                    continue;
                const float distance = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (!best || distance < best_distance) {
                    best = velko::math::Point2<int>{px, py};
                    best_distance = distance;
                }
            }
        }
        return best;
    }

    void fail(std::int32_t update, const std::string& why)
    {
        std::cerr << "autoplay: update " << update << ": " << why << std::endl;
        ExitProcessNow(1);
    }

    static constexpr int screen_height = 768;
    static constexpr float panel_top = 648.0f;
    // A menu screen left on top this long (updates) has not answered the session.
    static constexpr std::int32_t screen_limit = 3600;
    // A level's step that has not moved on in this many updates.
    static constexpr std::int32_t level_step_limit = 5400;

    bool m_seeded = false;
    std::deque<std::pair<std::int32_t, std::function<void()>>> m_queue;
    std::int32_t m_wait_until = 0;
    std::set<std::string> m_marked;
    std::set<std::string> m_unknown;
    velko::screens::Screen* m_last_top = nullptr;
    std::int32_t m_top_since = 0;
    int m_screen_step = 0;
    LevelPlay m_level;
    std::vector<std::pair<pipe::Cell, std::int32_t>> m_pipe_plan;
    bool m_chapter_played = false;
    MenuVisit m_visit = MenuVisit::trophy_room;
    bool m_trophy_bought = false;
    bool m_credits_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    Zest::RunCrashViewerIfAsked();
    if (argc == 5 && std::string(argv[1]) == "--rooms") {
        g_rooms.on = true;
        g_rooms.seeds_per_set = std::max(1, std::atoi(argv[4]));
        replay::prepare_run(argv[3], argv[2]);
        replay::set_game_command_line({"-record", "-demofile=rooms.dmo"});
        // Recorded (into a file of the run's own), the game's time is its update count: a clock that
        // never waits then runs it as fast as it can, its steps and its input in the same order.
        static test_support::NoWaitClock clock;
    } else if (argc == 4) {
        replay::prepare_run(argv[2], argv[1]);
        replay::set_game_command_line({"-record", std::string("-demofile=") + argv[3]});
    } else {
        std::cerr << "usage: autoplay <demo folder> <run folder> <demo file>\n"
                     "       autoplay --rooms <demo folder> <run folder> <seeds per set>\n";
        return 2;
    }
    const int status = velko::game::run_game([] { return std::make_unique<Autoplay>(); });
    if (status != 0 || !g_finished) {
        std::cerr << "autoplay: the session did not reach its end\n";
        return 1;
    }
    if (g_rooms.on)
        std::cerr << "autoplay: " << g_rooms.rooms_won << " rooms won" << std::endl;
    return 0;
}
