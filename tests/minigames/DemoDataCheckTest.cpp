// The whole of the built demo's data, headless: every level is played by the campaign, loads as the
// game loads it, its marking can hold the tasks of every play mode, and it draws; every node of mini_games.xml is played by a
// level or an object and builds its game through the host, which draws; every screen of the session
// controller, the credits and the trophy room are built and drawn. Nothing on the way logs an error
// or a failed expectation. A level holding the light source has the texts of its hints, and every
// place of a level draws its picture into a rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "base/XmlTree.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "gamescreen/DemoLevelWorld.h"
#include "gamescreen/ObjRenderer.h"
#include "logic/game/Game.h"
#include "logic/level/LevelMarking.h"
#include "logic/level/PlayParams.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/KeysHolder.h"
#include "logic/tasks/NecessaryObjects.h"
#include "minigames/MiniGameScreen.h"
#include "shell/CampaignScreen.h"
#include "shell/CreditsScreen.h"
#include "shell/Dialogs.h"
#include "shell/OptionsScreen.h"
#include "shell/PlayerScreens.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"
#include "shell/TrophyScreen.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;

const sfs::path levels_folder = sfs::path(SEEKSCAPE_DEMO_DIR) / "data/logic/levels";

// The lines of the log that report an error or a failed expectation.
std::string problems(const std::string& log)
{
    std::istringstream in(log);
    std::string found;
    for (std::string line; std::getline(in, line);)
        if (line.find("error: ") != std::string::npos || line.find("EXPECT") != std::string::npos)
            found += line + "\n";
    return found;
}

// Every level of the demo: each description in the levels folder but the campaign's own files.
std::vector<std::string> demo_levels()
{
    std::vector<std::string> levels;
    // Read when the program starts: a folder that cannot be read gives no level, which the test below
    // reports.
    std::error_code error;
    for (const sfs::directory_entry& entry : sfs::directory_iterator(levels_folder, error)) {
        const std::string stem = entry.path().stem().string();
        // A level's own objects lie beside it in "<level>_objs.xml".
        if (entry.path().extension() == ".xml" && stem != "campaign" && stem != "dialogs" && stem != "mini_games" &&
            !stem.ends_with("_objs"))
            levels.push_back(stem);
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

// The level's id in the campaign ("<chapter>;<level>" of the level whose game it is); empty for a
// level the campaign does not play.
std::string campaign_id_of(const std::string& level)
{
    velko::XmlTree campaign;
    EXPECT_TRUE(campaign.load((levels_folder / "campaign.xml").string().c_str()));
    static const std::regex game_key(R"(campaign/chapter(\d+)/level(\d+)/action\d+/@fname)");
    for (const auto& [key, value] : campaign.values()) {
        std::smatch match;
        if (value == level && std::regex_match(key, match, game_key))
            return match[1].str() + ";" + match[2].str();
    }
    return "";
}

class DemoDataLevel : public test_support::DemoGameTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DemoDataLevel, LoadsHoldsTheTasksOfEveryPlayModeAndDraws)
{
    const std::string level = GetParam();
    const std::string level_id = campaign_id_of(level);
    ASSERT_FALSE(level_id.empty()) << "no level of the campaign plays " << level;
    {
        demo_level::DemoLevelWorld world(level_id, level);
        const velko::game::logic::Game& game = world.desktop().game();
        const velko::game::logic::LevelMarking& marking = game.level_marking();
        const velko::game::logic::Places places(marking.places().begin(), marking.places().end());
        for (const velko::game::logic::PlayParams& params : marking.play_params()) {
            ASSERT_NE(params.necessary_objects(), nullptr);
            EXPECT_TRUE(params.necessary_objects()->check_marking(game, places))
                << "the places cannot hold every task of the play mode "
                << velko::game::logic::play_mode_to_str(params.play_mode());
        }
        EXPECT_TRUE(marking.check_marking(game));
        EXPECT_FALSE(game.level_marking().places().empty());
        world.Play(3);
        world.app().DrawFrame();
    }
    EXPECT_EQ(problems(log_text()), "");
}

// The game hit-tests, outlines and flies a single picture from its drawn image as one rectangle of
// frame and reports a failed expectation when the picture's four corners make any other shape, so a
// level draws every picture into a rectangle (turned or squeezed as it may be, not sheared into a
// perspective). Every place of the marking, each of its positions: the places the generators left
// empty this time too. And the pointer over each object the room shows, as a player moves it about
// the room in any play mode, logs nothing.
TEST_P(DemoDataLevel, EveryPlaceDrawsItsPictureInARectangleAndThePointerOverEachObjectLogsNothing)
{
    namespace logic = velko::game::logic;
    const std::string level = GetParam();
    {
        demo_level::DemoLevelWorld world(campaign_id_of(level), level);
        std::string skewed;
        for (const logic::Place& place : world.desktop().game().level_marking().places()) {
            for (std::size_t i = 0; i < place.positions().size(); ++i) {
                if (!place.positions()[i].draw_params(0).is_rectangle())
                    skewed += level + ": place " + std::to_string(place.id()) + ", position " + std::to_string(i) +
                              ", draws into corners that make no rectangle\n";
            }
        }
        EXPECT_EQ(skewed, "");

        world.Play(3);
        std::size_t asked = 0;
        for (const auto& renderer : world.desktop().renderers()) {
            const auto obj_renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(renderer);
            const auto obj = obj_renderer ? std::dynamic_pointer_cast<logic::MaterialObj>(obj_renderer->get_obj().lock())
                                          : nullptr;
            if (!obj || !obj->position().visible() || !obj_renderer->drawer().is_ready())
                continue;
            const logic::BoxF box = obj_renderer->drawer().bounds();
            obj_renderer->drawer().is_visible_at({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
            ++asked;
        }
        EXPECT_GE(asked, 5u);
    }
    EXPECT_EQ(problems(log_text()), "");
}

// The hints a player may read in a level that holds the light source: over it while it lacks its
// candle, and over it while the candle in it is not lit. Each needs its text, or the hint shows its
// bare key.
TEST_P(DemoDataLevel, TheHintsOfItsLightSourceHaveTheirTexts)
{
    const std::string level = GetParam();
    demo_level::DemoLevelWorld world(campaign_id_of(level), level);
    const velko::game::logic::Game& game = world.desktop().game();
    const velko::game::logic::LightObjsTable& lights = velko::game::logic::LightObjsTable::get(game.objs_data_manager());
    bool light_source = false;
    for (const auto& obj : game.objs()) {
        const auto material = std::dynamic_pointer_cast<velko::game::logic::MaterialObj>(obj);
        const std::string presentation = material ? material->presentation_name() : std::string();
        light_source = light_source || (!presentation.empty() && (presentation == lights.main_presentation ||
                                                                  presentation == lights.lit_presentation));
    }
    // The parlour's candlestick.
    if (level == "parlour") {
        EXPECT_TRUE(light_source);
    }
    if (!light_source)
        return;
    for (const char* key : {"menu/tips/need_candle", "menu/tips/need_match"})
        EXPECT_TRUE(fenwix::existing_skin().has_text(key)) << key << " in " << level;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, DemoDataLevel, ::testing::ValuesIn(demo_levels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(DemoDataLevels, TheDemoHasItsEightLevels)
{
    EXPECT_EQ(demo_levels(), (std::vector<std::string>{"attic", "gallery", "garden", "kitchen", "pantry", "parlour",
                                                       "shed", "study"}))
        << levels_folder;
}

// The games the demo plays, node by node: the type a campaign action or a level's object gives it.
std::map<std::string, std::set<std::string>> mini_game_types()
{
    std::map<std::string, std::set<std::string>> types;
    for (const sfs::directory_entry& entry : sfs::directory_iterator(levels_folder)) {
        if (entry.path().extension() != ".xml")
            continue;
        velko::XmlTree tree;
        EXPECT_TRUE(tree.load(entry.path().string().c_str())) << entry.path();
        for (const auto& [key, value] : tree.values()) {
            if (!key.ends_with("/@id") || !value.starts_with("mini_games/"))
                continue;
            const std::string element = key.substr(0, key.size() - 4);
            for (const char* attribute : {"/@mini_game_type", "/@type"}) {
                const std::string type = tree.value_string((element + attribute).c_str());
                if (!type.empty() && type != "mini_game") {
                    types[value].insert(type);
                    break;
                }
            }
        }
    }
    return types;
}

class DemoDataScreens : public test_support::DemoGameTest {
protected:
    // Past the loading, with a player who has learnt every lesson.
    void Start(test_support::DemoApp& app)
    {
        app.Init();
        RunPastTheLoading(app);
        core::Session& session = app.screen_system()->session_controller()->session();
        session.profiles().add(std::make_shared<core::Profile>("Demo"));
        session.set_current_profile(session.profiles().find("Demo"));
        const auto player = session.current_profile()->property<core::CampaignPlayer>();
        for (std::uint32_t lesson = 0; lesson < 25; ++lesson)
            player->mark_lesson_done(lesson);
    }

    // Everything on the widget manager drawn into a screen-sized picture.
    static void Draw(test_support::DemoApp& app)
    {
        Zest::MemoryImage image;
        image.Create(1024, 768);
        Zest::WidgetManager* manager = app.mWidgetManager;
        manager->mImage = &image;
        manager->MarkAllDirty();
        manager->DrawDirtyWidgets();
        manager->mImage = nullptr;
        app.DrawFrame();
    }
};

TEST_F(DemoDataScreens, EveryMiniGameNodeBuildsItsGameThroughTheHostAndDraws)
{
    test_support::DemoApp app;
    Start(app);
    gui::ScreenSystem& system = *app.screen_system();

    velko::XmlTree settings;
    ASSERT_TRUE(settings.load((levels_folder / "mini_games.xml").string().c_str()));
    std::set<std::string> nodes;
    for (const auto& [key, value] : settings.values()) {
        if (key.starts_with("mini_games/"))
            nodes.insert("mini_games/" + key.substr(11, key.find('/', 11) - 11));
    }
    ASSERT_FALSE(nodes.empty());
    const std::map<std::string, std::set<std::string>> types = mini_game_types();
    for (const auto& [node, node_types] : types)
        EXPECT_TRUE(nodes.count(node)) << node << " is played but has no node in mini_games.xml";

    for (const std::string& node : nodes) {
        SCOPED_TRACE(node);
        const auto played = types.find(node);
        if (played == types.end()) {
            ADD_FAILURE() << "no level or object plays the node";
            continue;
        }
        for (const std::string& type : played->second) {
            SCOPED_TRACE(type);
            std::shared_ptr<gui::MiniGameScreen> screen;
            try {
                screen = gui::create_minigame_screen(&system, type, node);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "the host cannot build it: " << error.what();
                continue;
            }
            ASSERT_NE(screen, nullptr);
            system.session_controller()->push_modal_screen(screen);
            for (int step = 0; step < 5; ++step)
                system.calculate();
            EXPECT_EQ(system.top(), screen.get());
            Draw(app);
            system.pop_screen();
            system.calculate();
        }
    }
    EXPECT_EQ(problems(log_text()), "");
}

TEST_F(DemoDataScreens, EveryScreenBuildsAndDraws)
{
    test_support::DemoApp app;
    Start(app);
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();

    // The main menu the start-up put up, drawn as it is.
    for (int step = 0; step < 5; ++step)
        system.calculate();
    Draw(app);

    // Each pushed over it, stepped, drawn, and taken off again with what it put over itself.
    const auto show = [&](const std::string& what, fenwix::BasicScreen* screen, bool pushed = false) {
        SCOPED_TRACE(what);
        ASSERT_NE(screen, nullptr);
        // As the game puts them up: every screen over the menu modally but the map.
        if (!pushed && what == "campaign map")
            system.push_screen(screen);
        else if (!pushed)
            system.push_modal_screen(screen);
        // As the game runs: a frame drawn after each step, which is what moves a push effect on.
        for (int step = 0; step < 80; ++step) {
            system.calculate();
            Draw(app);
            m_now += 16;
        }
        EXPECT_TRUE(system.contains(screen));
        EXPECT_EQ(screen->push_effect(), nullptr) << "the screen's way in has not ended";
        for (int pops = 0; pops < 5 && system.contains(screen); ++pops) {
            system.pop_screen();
            system.calculate();
        }
        EXPECT_FALSE(system.contains(screen));
    };
    show("new player", controller.new_player_screen(true));
    show("select player", controller.select_player_screen());
    show("options", controller.options_screen());
    show("confirm remove player", controller.confirm_remove_player_screen("Demo"));
    show("game break", controller.game_break_screen());
    show("game pause", controller.game_pause_screen());
    show("mission failed", controller.mission_failed_screen());
    show("lose life", controller.lose_life_screen());
    show("best results", controller.best_results_screen());
    show("campaign map", controller.campaign_screen(false, false));
    show("continue saved game", controller.continue_saved_game_screen());
    show("confirm remove results", controller.confirm_remove_results_screen());
    show("confirm close game", controller.confirm_close_game_screen());
    show("select game mode", controller.select_game_mode_screen());
    {
        auto credits = std::make_shared<gui::CreditsScreen>(&system);
        controller.push_screen(credits);
        show("credits", credits.get(), true);
    }
    {
        auto trophies = std::make_shared<gui::TrophyScreen>(&system, gui::TrophyScreen::view_mode, false);
        controller.push_screen(trophies);
        show("trophy room", trophies.get(), true);
    }
    EXPECT_EQ(problems(log_text()), "");
}

} } // namespace
