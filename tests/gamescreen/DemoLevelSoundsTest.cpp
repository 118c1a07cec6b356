// What the demo gives its levels: the parlour's ambient sounds as the desktop reads them, the sounds
// of a level's start and of a failed mission, the sounds of the level's events and of the parlour
// chest's states, the levels' playlists, all present in the built demo, and the developer overlays'
// font.
#include "gamescreen/AmbientSoundsPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "base/XmlTree.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/GameTestWorld.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;
namespace gui = velko::game::gui;

// Every path the tests check is taken under the built demo's folder, so the files looked for are
// the ones shipped with the demo rather than anything in the test's own work folder.
fs::path demo(const std::string& relative)
{
    return fs::path(SEEKSCAPE_DEMO_DIR) / relative;
}

class DemoLevelSoundsTest : public test_support::FreshLogTest {};

TEST_F(DemoLevelSoundsTest, TheParlourHasWindAllTheTimeAndABirdNowAndThen)
{
    // The game world stands on the test's fresh levels folder; only the ambient sounds'
    // description is read from the demo.
    test_world::GameTestWorld world(work_path("levels"));
    std::vector<std::string> played;
    // The play callback records each name it is asked for and returns 1 as the sound's handle, and
    // the second callback does nothing, so no sound is really played.
    gui::AmbientSoundsPlayer player(world.game, {[&](const std::string& name, bool) {
                                                     played.push_back(name);
                                                     return 1;
                                                 },
                                                 [](std::int32_t) {}});
    // Reading the parlour's level file both fills the list of sounds and starts the looped ones at
    // once.
    player.init(demo("data/logic/levels/parlour.xml").string());
    ASSERT_EQ(player.sounds().size(), 2u);
    const gui::AmbientSoundsPlayer::Sound& wind = player.sounds()[0];
    const gui::AmbientSoundsPlayer::Sound& bird = player.sounds()[1];
    EXPECT_EQ(wind.file_name, "wind");
    EXPECT_TRUE(wind.looped);
    EXPECT_EQ(bird.file_name, "bird");
    EXPECT_FALSE(bird.looped);
    EXPECT_EQ(bird.interval_min, 4.0f);
    EXPECT_EQ(bird.interval_max, 9.0f);
    // Only the wind was asked for during init: the looped sound starts at once, while the bird,
    // not looped, is not played yet. The expected name keeps the doubled separators and has no
    // extension.
    EXPECT_EQ(played, std::vector<std::string>{"data//sound//game//amb//wind"});
    // Each sound's file name maps to an .ogg under the ambient folder; a missing one is reported
    // by its name.
    for (const auto& sound : player.sounds())
        EXPECT_TRUE(fs::exists(demo("data/sound/game/amb/" + sound.file_name + ".ogg"))) << sound.file_name;
}

TEST_F(DemoLevelSoundsTest, TheLevelsSoundsAreMade)
{
    for (const char* name : {"start_level", "game_level_failed"})
        EXPECT_TRUE(fs::exists(demo(std::string("data/sound/game/") + name + ".ogg"))) << name;
}

TEST_F(DemoLevelSoundsTest, TheLevelEventsSoundsAreMade)
{
    for (const char* name : {"take_obj", "take_obj_to_inventory", "bad_click", "foul", "tip", "light_source_changed",
                             "compound_obj_changed", "dyn_obj_unlock", "BonusTask/success", "Purse/coin_start",
                             "Purse/coin_finish", "fairy_appear", "fairy_kill", "fairy_miss", "ghost_damage",
                             "ghost_kill", "ghost_miss"})
        EXPECT_TRUE(fs::exists(demo(std::string("data/sound/game/") + name + ".ogg"))) << name;
}

TEST_F(DemoLevelSoundsTest, TheParloursChestSoundsEachOfItsStates)
{
    velko::XmlTree tree;
    // The parlour's level file must load, or the chest cannot be read at all.
    ASSERT_TRUE(tree.load(demo("data/logic/levels/parlour.xml").string().c_str()));
    velko::game::logic::DynamicObjData chest;
    // The parlour's first dynamic object is the chest; its data names the sound prefix used when
    // it changes state.
    chest.load(tree, "level/dyn_obj0");
    EXPECT_EQ(chest.change_state_sound, "chest");
    // One sound per state, numbered from 0; the chest has two states.
    EXPECT_TRUE(tree.exists("level/dyn_obj0/state1/presentation/@file_name"));
    // A state1 but no state2 fixes the count at two, so the loop below looks for chest_0 and
    // chest_1.
    EXPECT_FALSE(tree.exists("level/dyn_obj0/state2/presentation/@file_name"));
    for (int state = 0; state < 2; ++state)
        EXPECT_TRUE(fs::exists(demo("data/sound/game/chest_" + std::to_string(state) + ".ogg"))) << state;
}

TEST_F(DemoLevelSoundsTest, EveryLevelHasAPlaylistOfTracksThatExist)
{
    for (const char* level : {"parlour", "gallery"}) {
        SCOPED_TRACE(level);
        // A level's playlist is a text file holding one track path per line, relative to the demo
        // folder.
        std::ifstream list(demo(std::string("data/music/") + level + ".txt"));
        ASSERT_TRUE(list.is_open());
        int tracks = 0;
        for (std::string line; std::getline(list, line);) {
            EXPECT_TRUE(fs::exists(demo(line))) << line;
            ++tracks;
        }
        // An empty playlist would pass the per-line check, so at least one track is required.
        EXPECT_GT(tracks, 0);
    }
}

TEST_F(DemoLevelSoundsTest, TheOverlaysFontIsAStartUpResource)
{
    std::ifstream manifest(demo("data/resources.xml"));
    // The whole manifest is read as text, and the font's place is found by plain string search
    // rather than by parsing the XML.
    const std::string text((std::istreambuf_iterator<char>(manifest)), std::istreambuf_iterator<char>());
    const std::size_t init = text.find("<Resources id=\"Init\">");
    const std::size_t font = text.find("<Font id=\"DebugFont\"");
    ASSERT_NE(init, std::string::npos);
    ASSERT_NE(font, std::string::npos);
    // Within the start-up group.
    EXPECT_LT(font, text.find("</Resources>", init));
    // A font needs both its glyph description and its picture.
    EXPECT_TRUE(fs::exists(demo("data/fonts/debug_12.txt")));
    EXPECT_TRUE(fs::exists(demo("data/fonts/debug_12.png")));
}

} } // namespace
