// Every random filling of every room of the demo can be finished by a player who clicks only what
// they see. For each room, each of its play parameter sets and a few dozen seeds, the room is filled
// anew in a game that has seen every other room's objects (as after the gallery of searched rooms):
// every object that a task, a pair, a difference or a key needs shows enough of its own pixels on the
// screen (not covered by a picture drawn over it, the panel or the tasks list's words), the tip points
// at such objects, the two halves of every pair look alike, and clicks on the pixels that show them
// take them until the room is won. Midway the room is saved; a fresh process restores every save
// and finds the same layout, score, found objects and clock.
//
// SEEKSCAPE_FILLING_SEEDS=n sets the seeds per play parameter set (24 by default).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DemoFolderTest.h"
#include "DemoLevelWorld.h"
#include "support/DemoRooms.h"
#include "support/ShownPixels.h"
#include "base/File.h"
#include "base/Stream.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/LevelInfo.h"
#include "campaign/Profile.h"
#include "fenwix/gui/BasicScreen.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Session.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/Interface.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/CampaignProgressData.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"
#include "logic/level/LevelMarking.h"
#include "logic/level/PlayParams.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/tasks/PairsSelection.h"
#include "logic/tasks/TasksList.h"
#include "logic/tasks/TasksListDifferences.h"
#include "logic/tasks/TasksListPairs.h"
#include "platform/CrtRandom.h"
#include "platform/FileSystem.h"
#include "shell/GameScreenSystem.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
using MaterialPtr = std::shared_ptr<logic::MaterialObj>;

using demo_rooms::Room;
const auto& rooms = demo_rooms::all;

int seeds_per_set()
{
    const char* text = std::getenv("SEEKSCAPE_FILLING_SEEDS");
    const int seeds = text != nullptr ? std::atoi(text) : 24;
    return seeds > 0 ? seeds : 24;
}

// An object the player must find or open shows at least this share of its own pixels, and at least
// this many: a handle peeking from under the panel, or a vase behind the window's frame, is not seen.
// Nor does the panel lie over more than this share of it: fingertips over the panel's edge read as
// a glove to no one, however much of the picture shows.
constexpr float least_shown_share = 0.5f;
constexpr int least_shown_pixels = 150;
constexpr float most_under_panel_share = 0.2f;

std::string describe(const logic::MaterialObj& obj)
{
    std::ostringstream out;
    out << obj.name() << " at " << obj.position().pos().x << ";" << obj.position().pos().y;
    if (obj.position().window() != 0)
        out << " (window " << obj.position().window() << ")";
    return out.str();
}

// The facts a restored room must give back as they were saved: every object where it stands and what
// it shows, what is found, the score, the fouls and the clock.
std::string room_facts(logic::Game& game)
{
    std::ostringstream out;
    out << "time " << game.level_time() << "\n";
    if (logic::CampaignProgressData* data = game.campaign_data())
        out << "score " << data->score(0) << "\n";
    out << "fouls left " << game.tries_left() << "\n";
    if (const auto& list = game.tasks_list()) {
        out << "left " << list->num_left() << " done";
        for (const std::uint32_t item : list->done_items())
            out << " " << item;
        out << "\n";
    }
    if (const auto selected = game.pairs_selection().selected().lock())
        out << "selected " << selected->name() << " at " << selected->position().pos().x << ";"
            << selected->position().pos().y << "\n";
    for (const logic::ObjPtr& obj : game.objs()) {
        const auto body = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
        if (!body || game.removal_pending(body.get()))
            continue;
        const logic::Position& at = body->position();
        out << body->name() << " " << body->presentation_name() << " w" << at.window() << " p" << at.plane() << " "
            << at.pos().x << ";" << at.pos().y << " l" << at.level() << (at.visible() ? "" : " hidden") << "\n";
    }
    return out.str();
}

// One room of the demo played by seed after seed.
class RoomSweep {
public:
    RoomSweep(demo_level::DemoLevelWorld& world, const Room& room, std::vector<std::string>& problems)
        : m_world(world), m_room(room), m_problems(problems)
    {
    }

    gui::GameDesktop& desktop() { return m_world.desktop(); }
    logic::Game& game() { return desktop().game(); }

    // The room filled anew under the seed, in a catalogue that read every other room's objects
    // first (as the gallery of searched rooms reads them).
    void Fill(std::uint32_t seed)
    {
        for (int step = 0; step < 20 && m_world.top() != &m_world.screen() && m_world.top() != nullptr; ++step) {
            m_world.app().screen_system()->pop_screen();
            m_world.Step();
        }
        auto& reader = desktop().session().objs_data_manager();
        for (const Room& other : rooms)
            reader.read_level_objs(gui::LevelInfo(velko::PooledString(other.id), other.name).path());
        m_seed = seed;
        platform::crt_srand(seed);
        desktop().restart_level();
        m_world.WaitUntilLoaded();
        Frames(3);
        m_clicks = 0;
    }

    // The play parameter set the room plays, by its index in the level.
    int SetIndex()
    {
        const auto& sets = game().level_marking().play_params();
        for (std::size_t i = 0; i < sets.size(); ++i)
            if (sets[i].necessary_objects() == game().play_params().necessary_objects())
                return static_cast<int>(i);
        return -1;
    }

    std::string Label() { return std::string(m_room.name) + " set " + std::to_string(SetIndex()) + " seed " +
                                 std::to_string(m_seed); }

    void Problem(const std::string& what) { m_problems.push_back(Label() + ": " + what); }

    // ---- What the task needs ----
    static bool pairs_mode(const logic::Game& game)
    {
        return game.play_params().play_mode() == logic::PlayMode::search_pairs;
    }

    bool pairable(const logic::MaterialObj& obj)
    {
        const auto& data = game().objs_data_manager();
        const auto shown = data.presentation_exists(obj.presentation_name())
                               ? data.presentation(obj.presentation_name())
                               : nullptr;
        return logic::pairable(obj.obj_data().get(), shown.get());
    }

    bool is_difference(const logic::MaterialObj& obj)
    {
        if (std::dynamic_pointer_cast<const logic::DynamicObj>(game().obj_shared_ptr(&obj)))
            return false;
        const auto& at = obj.position();
        return !game().has_obj_at(1 - at.window(), at, obj.name());
    }

    // Shown objects that some item not yet done can take (pairs: pickable ones), not dynamic.
    std::vector<MaterialPtr> Needed()
    {
        std::vector<MaterialPtr> needed;
        const auto& list = game().tasks_list();
        if (!list)
            return needed;
        const bool differences = game().play_params().play_mode() == logic::PlayMode::search_differences;
        for (const logic::ObjPtr& obj : game().objs()) {
            auto body = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (!body || std::dynamic_pointer_cast<logic::DynamicObj>(obj) || game().removal_pending(body.get()) ||
                !body->position().visible())
                continue;
            if (list->candidate_items(*body).empty())
                continue;
            if (pairs_mode(game()) && !pairable(*body))
                continue;
            if (differences && !is_difference(*body))
                continue;
            needed.push_back(std::move(body));
        }
        return needed;
    }

    // Steps of the level, then the frame the screen shows (the panel and the tasks list drawn too:
    // the list shows its next items when it is drawn).
    void Frames(int steps)
    {
        for (int i = 0; i < steps; ++i)
            m_world.Step();
        shown_pixels::draw(desktop(), shown_pixels::PixelBox{0, 0, shown_pixels::screen_width,
                                                             shown_pixels::screen_height});
    }

    // ---- Seeing ----
    shown_pixels::Sight Look(logic::MaterialObj& obj)
    {
        return shown_pixels::look(desktop(), obj, [this] { m_world.Step(); });
    }

    bool Seen(const shown_pixels::Sight& sight)
    {
        return sight.shown >= least_shown_pixels &&
               static_cast<float>(sight.shown) >= least_shown_share * static_cast<float>(sight.own) &&
               static_cast<float>(sight.under_panel) <= most_under_panel_share * static_cast<float>(sight.own);
    }

    // Every object the task needs now shows enough of itself.
    void CheckNeededAreSeen()
    {
        for (const MaterialPtr& obj : Needed()) {
            const shown_pixels::Sight sight = Look(*obj);
            if (!Seen(sight))
                Problem(describe(*obj) + " shows " + std::to_string(sight.shown) + " of its " +
                        std::to_string(sight.own) + " pixels, " + std::to_string(sight.under_panel) +
                        " under the panel");
        }
    }

    // The tip, used as the lamp uses it, points at objects the task needs that the player sees.
    void CheckTip()
    {
        const auto reachable = [this](const logic::Obj& obj) { return desktop().within_reach(obj); };
        const std::vector<MaterialPtr> needed = Needed();
        for (const logic::ObjPtr& obj : game().use_tip(reachable)) {
            auto body = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (!body) {
                Problem("the tip points at something without a body");
                continue;
            }
            if (std::find(needed.begin(), needed.end(), body) == needed.end()) {
                Problem("the tip points at " + describe(*body) + ", which the task does not need");
                continue;
            }
            const shown_pixels::Sight sight = Look(*body);
            if (!Seen(sight))
                Problem("the tip points at " + describe(*body) + ", which shows " + std::to_string(sight.shown) +
                        " pixels");
        }
        game().add_tip_progress(1.0f);
    }

    // The two halves of every pair the task can be done with are the same thing (another colour,
    // size or the mirror image of it): their outlines match.
    void CheckPairsLookAlike()
    {
        const auto* list = dynamic_cast<const logic::TasksListPairs*>(game().tasks_list().get());
        if (list == nullptr)
            return;
        const std::vector<MaterialPtr> needed = Needed();
        const auto& data = game().objs_data_manager();
        for (std::size_t i = 0; i < needed.size(); ++i) {
            for (std::size_t j = i + 1; j < needed.size(); ++j) {
                const std::string a = needed[i]->presentation_name(), b = needed[j]->presentation_name();
                if (!list->is_pair(*data.presentation(a), *data.presentation(b)) || a == b)
                    continue;
                const auto key = std::minmax(a, b);
                if (!m_alike.count(key)) {
                    m_alike[key] = shown_pixels::outlines_match(
                        desktop().session().objs_data_manager().load_image(data.presentation(a)->file_name, true),
                        desktop().session().objs_data_manager().load_image(data.presentation(b)->file_name, true));
                }
                if (!m_alike[key])
                    Problem("the pair " + a + " and " + b + " does not look alike");
            }
        }
    }

    // ---- Playing ----
    // Clicks the object where it shows; false (with the problem noted) when it does not show.
    bool Click(logic::MaterialObj& obj)
    {
        const shown_pixels::Sight sight = Look(obj);
        if (sight.shown == 0) {
            Problem(describe(obj) + " shows nowhere to click");
            return false;
        }
        if (!Seen(sight))
            Problem(describe(obj) + " shows " + std::to_string(sight.shown) + " of its " + std::to_string(sight.own) +
                    " pixels");
        shown_pixels::scroll_to(game(), sight.scroll);
        Frames(1);
        const std::uint32_t at = static_cast<std::uint32_t>(sight.x) | (static_cast<std::uint32_t>(sight.y) << 16);
        velko::game::gui::ScreenSystem& system = *m_world.app().screen_system();
        system.handle_message(platform::WM_MOUSEMOVE, 0, at);
        system.handle_message(platform::WM_LBUTTONDOWN, 1, at);
        system.handle_message(platform::WM_LBUTTONUP, 0, at);
        ++m_clicks;
        Frames(2);
        if (m_world.top() != &m_world.screen()) {
            const auto* shown = dynamic_cast<const velko::fenwix::BasicScreen*>(m_world.top());
            Problem("a click on " + describe(obj) + " opened " + (shown != nullptr ? shown->name() : "a screen"));
            return false;
        }
        return true;
    }

    // The next object to click for the task: the partner of the selected half, the first half of a
    // pair whose item is shown, the first object of a shown item, a difference.
    MaterialPtr NextForTask()
    {
        auto& list = *game().tasks_list();
        const std::vector<MaterialPtr> needed = Needed();
        if (auto* pairs = dynamic_cast<logic::TasksListPairs*>(&list)) {
            const auto& data = game().objs_data_manager();
            const auto alike = [&](const MaterialPtr& a, const MaterialPtr& b) {
                return a != b && pairs->is_pair(*data.presentation(a->presentation_name()),
                                                *data.presentation(b->presentation_name()));
            };
            const auto shown_item = [&](const MaterialPtr& obj) {
                for (const std::uint32_t item : pairs->candidate_items(*obj))
                    if (pairs->is_shown(item))
                        return true;
                return false;
            };
            if (const auto selected = game().pairs_selection().selected().lock()) {
                for (const MaterialPtr& obj : needed)
                    if (obj.get() != selected.get() && game().obj_shared_ptr(selected.get()) &&
                        alike(std::static_pointer_cast<logic::MaterialObj>(game().obj_shared_ptr(selected.get())), obj))
                        return obj;
            }
            for (std::size_t i = 0; i < needed.size(); ++i)
                for (std::size_t j = 0; j < needed.size(); ++j)
                    if (alike(needed[i], needed[j]) && shown_item(needed[i]))
                        return needed[i];
            return nullptr;
        }
        if (dynamic_cast<logic::TasksListDifferences*>(&list) != nullptr)
            return needed.empty() ? nullptr : needed.front();
        // A running bonus group first, in its order: anything else would ask whether to give it up.
        if (!list.output_group_1_cur().empty()) {
            const auto lead = static_cast<std::int32_t>(*list.output_group_1_cur().begin());
            for (const MaterialPtr& obj : needed)
                if (list.item_for_obj(*obj) == lead)
                    return obj;
        }
        for (const MaterialPtr& obj : needed)
            if (list.item_for_obj(*obj) >= 0)
                return obj;
        return nullptr;
    }

    // A dynamic object that holds the wanted thing shut: won as its mini-game is won (the mini-games
    // are played in tests of their own), or opened by a click.
    bool Open(logic::DynamicObj& holder)
    {
        if (holder.status().locked && !holder.mini_game_type().empty()) {
            holder.on_mini_game_result(true);
            for (int step = 0; step < 600 && holder.status().mode != logic::DynObjStatus::mode_rest; ++step)
                Frames(1);
            Frames(30);
            return true;
        }
        return Click(holder);
    }

    // Plays the room to its end; false (with the problem noted) when it gets stuck.
    bool PlayToEnd(const std::function<void()>& midway = {})
    {
        int stuck = 0;
        int waits = 0;
        bool midway_done = !midway;
        for (int turn = 0; turn < 200; ++turn) {
            Frames(2);
            if (game().mission() && game().mission()->state() == logic::Mission::state_completed)
                return true;
            if (game().mission() && game().mission()->state() == logic::Mission::state_failed) {
                Problem("the mission failed after " + std::to_string(m_clicks) + " clicks");
                return false;
            }
            const auto& list = game().tasks_list();
            if (!list) {
                Problem("no tasks list");
                return false;
            }
            if (!midway_done && m_clicks >= 3) {
                midway();
                midway_done = true;
            }
            const std::int32_t left_before = list->num_left();
            const auto done_before = list->done_items().size();
            MaterialPtr target;
            std::shared_ptr<logic::DynamicObj> to_open;
            if (list->num_left() > 0) {
                target = NextForTask();
                if (!target)
                    to_open = HolderOfHidden();
            } else if (!list->is_done(-1)) {
                const std::string& id = list->necessary_action().dyn_obj_id;
                auto obj = game().find_dyn_obj(id).lock();
                if (!obj) {
                    Problem("the necessary action's object " + id + " is not in the room");
                    return false;
                }
                if (obj->status().mode != logic::DynObjStatus::mode_rest)
                    continue;
                const std::string& key = obj->key_name();
                if (obj->status().locked && !key.empty() && !game().keys_holder().has_key(key)) {
                    target = KeyObject(key);
                    if (!target)
                        to_open = HolderOf(key);
                    if (!target && !to_open) {
                        Problem("the key " + key + " of " + id + " is nowhere");
                        return false;
                    }
                } else {
                    to_open = obj;
                }
            } else {
                continue;
            }
            if (target) {
                if (!Click(*target))
                    return false;
            } else if (to_open) {
                if (!Open(*to_open))
                    return false;
            } else {
                // The list shows its next items once the found ones have gone from it.
                if (++waits <= 60) {
                    Frames(10);
                    continue;
                }
                Problem("stuck with " + std::to_string(list->num_left()) + " items left: nothing the task needs shows;" +
                        Candidates());
                return false;
            }
            waits = 0;
            Frames(2);
            const bool progressed = list->num_left() != left_before || list->done_items().size() != done_before ||
                                    (target && (game().removal_pending(target.get()) || !game().obj_shared_ptr(target.get()) ||
                                                game().pairs_selection().selected().lock() == target));
            stuck = progressed || to_open ? 0 : stuck + 1;
            if (stuck >= 3) {
                Problem("clicks on " + describe(*target) + " take nothing");
                return false;
            }
        }
        Problem("not won after " + std::to_string(m_clicks) + " clicks");
        return false;
    }

    // A visible object of the key's name.
    MaterialPtr KeyObject(const std::string& key)
    {
        for (const logic::ObjPtr& obj : game().objs()) {
            auto body = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (body && body->name() == key && body->position().visible() && !game().removal_pending(body.get()))
                return body;
        }
        return nullptr;
    }

    // The dynamic object holding a hidden object of the name shut.
    std::shared_ptr<logic::DynamicObj> HolderOf(const std::string& name)
    {
        for (const logic::ObjPtr& obj : game().objs()) {
            auto body = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (body && body->name() == name && !body->position().visible())
                if (auto owner = body->owner().lock())
                    return owner;
        }
        return nullptr;
    }

    // The dynamic object holding shut a hidden object the task needs.
    std::shared_ptr<logic::DynamicObj> HolderOfHidden()
    {
        const auto& list = game().tasks_list();
        for (const logic::ObjPtr& obj : game().objs()) {
            auto body = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (body && !body->position().visible() && !list->candidate_items(*body).empty())
                if (auto owner = body->owner().lock())
                    return owner;
        }
        return nullptr;
    }

    // The objects some item not yet done could take, with what keeps each from the task.
    std::string Candidates()
    {
        std::string text;
        const auto& list = game().tasks_list();
        for (const logic::ObjPtr& obj : game().objs()) {
            auto body = std::dynamic_pointer_cast<logic::MaterialObj>(obj);
            if (!body || list->candidate_items(*body).empty())
                continue;
            text += " " + describe(*body) + (body->position().visible() ? "" : " hidden") +
                    (game().removal_pending(body.get()) ? " taken" : "") +
                    (list->item_for_obj(*body) >= 0 ? " shown" : " not shown");
        }
        return text;
    }

    int clicks() const { return m_clicks; }

private:
    demo_level::DemoLevelWorld& m_world;
    const Room& m_room;
    std::vector<std::string>& m_problems;
    std::uint32_t m_seed = 0;
    int m_clicks = 0;
    std::map<std::pair<std::string, std::string>, bool> m_alike;
};

velko::game::core::CampaignPlayer* current_player(gui::GameDesktop& desktop)
{
    const auto profile = desktop.session().current_profile();
    return profile ? profile->property<velko::game::core::CampaignPlayer>().get() : nullptr;
}

// The saves made midway, with the facts each must give back, for the fresh process.
std::filesystem::path saves_folder()
{
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("seekscape_fillings_" + std::to_string(::getpid()));
        std::filesystem::remove_all(made);
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class DemoFillings : public test_support::DemoFolderTest, public ::testing::WithParamInterface<Room> {};

TEST_P(DemoFillings, EveryFillingIsSeenTippedAndWonAndItsSaveRestoresInAFreshProcess)
{
    const Room& room = GetParam();
    const int seeds = seeds_per_set();
    std::vector<std::string> problems;
    const std::filesystem::path saves = saves_folder() / room.name;
    std::filesystem::create_directories(saves);
    {
        demo_level::DemoLevelWorld world(room.id, room.name);
        RoomSweep sweep(world, room, problems);
        const std::size_t sets = world.desktop().game().level_marking().play_params().size();
        std::vector<int> played(sets, 0);
        int won = 0;
        for (std::uint32_t seed = 1; seed < 4000 && *std::min_element(played.begin(), played.end()) < seeds; ++seed) {
            sweep.Fill(seed);
            const int set = sweep.SetIndex();
            ASSERT_GE(set, 0) << sweep.Label();
            if (played[static_cast<std::size_t>(set)] >= seeds)
                continue;
            ++played[static_cast<std::size_t>(set)];
            sweep.CheckNeededAreSeen();
            sweep.CheckPairsLookAlike();
            sweep.CheckTip();
            const std::string name = sweep.Label();
            const auto midway = [&] {
                gui::GameDesktop& desktop = world.desktop();
                ASSERT_TRUE(desktop.save_running_level()) << name;
                const std::string stem = std::to_string(seed);
                std::filesystem::copy_file(platform::fs::resolve(desktop.session().level_save_path(
                                               velko::PooledString(room.id))),
                                           saves / (stem + ".save"),
                                           std::filesystem::copy_options::overwrite_existing);
                write_text(saves / (stem + ".facts"), room_facts(desktop.game()));
                // The player's record, which the players' file keeps beside the save (the room's score).
                velko::io::OMemFileStream record;
                current_player(desktop)->write(record);
                write_text(saves / (stem + ".player"), std::string(record.bytes()));
            };
            won += sweep.PlayToEnd(midway) ? 1 : 0;
            if (std::getenv("SEEKSCAPE_FILLING_TRACE") != nullptr)
                std::cerr << name << " clicks " << sweep.clicks() << " problems " << problems.size() << std::endl;
        }
        EXPECT_EQ(won, seeds * static_cast<int>(sets));
    }

    // The saves, each restored in a fresh start of the test program.
    const std::string filter = "--gtest_filter=*DemoFillingsRestore.DISABLED_RestoresEverySaveOfTheRoom*";
    setenv("SEEKSCAPE_FILLINGS_ROOM", room.name, 1);
    setenv("SEEKSCAPE_FILLINGS_SAVES", saves.c_str(), 1);
    const int status = test_support::run_in_child([&] {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        ::execl(self.c_str(), self.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                static_cast<char*>(nullptr));
        return 127;
    });
    unsetenv("SEEKSCAPE_FILLINGS_ROOM");
    unsetenv("SEEKSCAPE_FILLINGS_SAVES");
    EXPECT_EQ(status, 0) << "a save of the " << room.name << " did not restore as it was (see above)";

    std::string all;
    for (const std::string& problem : problems)
        all += problem + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
    std::filesystem::remove_all(saves);
}

// A suite per room, each a process of its own under ctest.
INSTANTIATE_TEST_SUITE_P(Parlour, DemoFillings, ::testing::Values(rooms[0]));
INSTANTIATE_TEST_SUITE_P(Attic, DemoFillings, ::testing::Values(rooms[1]));
INSTANTIATE_TEST_SUITE_P(Kitchen, DemoFillings, ::testing::Values(rooms[2]));
INSTANTIATE_TEST_SUITE_P(Garden, DemoFillings, ::testing::Values(rooms[3]));
INSTANTIATE_TEST_SUITE_P(Gallery, DemoFillings, ::testing::Values(rooms[4]));
INSTANTIATE_TEST_SUITE_P(Study, DemoFillings, ::testing::Values(rooms[5]));
INSTANTIATE_TEST_SUITE_P(Shed, DemoFillings, ::testing::Values(rooms[6]));
INSTANTIATE_TEST_SUITE_P(Pantry, DemoFillings, ::testing::Values(rooms[7]));

// Run only by the test above, in a fresh process: every save of the room restored as a player's
// Continue restores it.
class DemoFillingsRestore : public test_support::DemoFolderTest {};

TEST_F(DemoFillingsRestore, DISABLED_RestoresEverySaveOfTheRoom)
{
    const char* room_name = std::getenv("SEEKSCAPE_FILLINGS_ROOM");
    const char* folder = std::getenv("SEEKSCAPE_FILLINGS_SAVES");
    ASSERT_NE(room_name, nullptr);
    ASSERT_NE(folder, nullptr);
    const Room* room = nullptr;
    for (const Room& each : rooms)
        if (std::string(each.name) == room_name)
            room = &each;
    ASSERT_NE(room, nullptr);
    demo_level::DemoLevelWorld world(room->id, room->name);
    int restored = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".save")
            continue;
        SCOPED_TRACE(std::string(room->name) + " seed " + entry.path().stem().string());
        gui::GameDesktop& desktop = world.desktop();
        // The player as the players' file kept them when the room was left.
        velko::game::core::CampaignPlayer* player = current_player(desktop);
        ASSERT_NE(player, nullptr);
        std::filesystem::path record = entry.path();
        record.replace_extension(".player");
        velko::io::IFStream in(record.string(), velko::mode_in, 0);
        velko::game::core::CampaignPlayer kept;
        kept.attach(player->campaign(), player->packets_sender());
        kept.read(in);
        ASSERT_TRUE(in.usable());
        const auto replaced = player->progress();
        *player = kept;
        const std::string path =
            platform::fs::resolve(desktop.session().level_save_path(velko::PooledString(room->id)), true);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(entry.path(), path, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(desktop.session().level_save_exists(velko::PooledString(room->id))) << path;
        const std::string log_before = log_text();
        desktop.prepare_game();
        world.WaitUntilEnabled();
        EXPECT_EQ(log_text().find("running-level save is damaged", log_before.size()), std::string::npos)
            << log_text().substr(log_before.size());
        std::filesystem::path facts = entry.path();
        facts.replace_extension(".facts");
        EXPECT_EQ(room_facts(desktop.game()), read_text(facts));
        ++restored;
        for (int step = 0; step < 20 && world.top() != &world.screen() && world.top() != nullptr; ++step) {
            world.app().screen_system()->pop_screen();
            world.Step();
        }
    }
    EXPECT_GT(restored, 0);
}

} } // namespace
