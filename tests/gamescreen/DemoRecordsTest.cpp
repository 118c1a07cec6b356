// A won room of the built demo and its records: the player's score takes a place among the room's
// default results (so the level-complete dialog names the place), and the records opened from the
// dialog list the player's row among them, marked, under the box's title, against a reviewed
// picture. The default results of every demo room leave a place to a player who wins it with no more
// than its prize. The restart question over the gallery promises only what a restart keeps (the score
// the player came in with; the objects are hidden anew), against a reviewed picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelWorld.h"
#include "GoldenPng.h"
#include "base/FreshLogTest.h"
#include "DemoFolderTest.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "campaign/LevelResult.h"
#include "campaign/ResultsManager.h"
#include "campaign/Session.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/DDInterface.h"
#include "platform/Screen.h"
#include "logic/game/Game.h"
#include "logic/game/Mission.h"
#include "platform/Folders.h"
#include "shell/Dialogs.h"
#include "shell/LevelCompleteScreen.h"
#include "shell/ResultsScreens.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;

class DemoRecords : public test_support::DemoFolderTest {
protected:
    // Runs the top screen's transition to its end (it moves on once per drawn frame), draws a frame
    // and compares the window's pixels with the golden picture.
    static void ExpectFrame(demo_level::DemoLevelWorld& world, velko::fenwix::BasicScreen& top, const std::string& name)
    {
        for (int step = 0; step < 200 && top.push_effect() != nullptr; ++step) {
            world.app().DrawFrame();
            world.Step();
        }
        ASSERT_EQ(top.push_effect(), nullptr);
        ASSERT_TRUE(world.app().DrawFrame());
        std::vector<std::uint32_t> xrgb;
        std::int32_t width = 0, height = 0;
        ASSERT_TRUE(world.app().mDDInterface->mScreen->read_pixels(xrgb, width, height));
        std::vector<std::uint32_t> argb(xrgb);
        for (std::uint32_t& pixel : argb)
            pixel |= 0xFF000000u;
        EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / (name + ".txt"), xrgb,
                                                 argb, width, height, name + ".png"));
    }

};

// The ten default results a room gets are result_default + i * delta (i = 0 to 9); a won room scores
// at least its prize. The lowest default must be below the prize, or a first win never shows.
TEST_F(DemoRecords, EveryRoomsDefaultResultsLeaveAPlaceToAWinWithItsPrize)
{
    int rooms = 0;
    for (const auto& entry : std::filesystem::directory_iterator("data/logic/levels")) {
        if (entry.path().extension() != ".xml")
            continue;
        SCOPED_TRACE(entry.path().string());
        velko::XmlTree level;
        ASSERT_TRUE(level.load(entry.path().string().c_str()));
        if (!level.exists("level/results-default/@result_default"))
            continue;
        ++rooms;
        const int prize = level.get_int("level/@prize", 0);
        const int lowest = level.get_int("level/results-default/@result_default", 0);
        const int delta = level.get_int("level/results-default/@result_default_delta", 0);
        EXPECT_LT(lowest, prize);
        // A better player still has defaults to beat: the best default is above the prize.
        EXPECT_GT(lowest + 9 * delta, prize);
    }
    EXPECT_GE(rooms, 8);
}

TEST_F(DemoRecords, AWonParlourTakesAPlaceAndItsRecordsShowThePlayersRowUnderTheirTitle)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    world.desktop().game().mission()->cheat_complete();
    gui::LevelCompleteScreen* dialog = nullptr;
    for (int step = 0; step < 600 && dialog == nullptr; ++step) {
        world.Play(1);
        dialog = dynamic_cast<gui::LevelCompleteScreen*>(world.top());
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_GE(dialog->place(), 1);
    EXPECT_LE(dialog->place(), 10);
    EXPECT_FALSE(dialog->top_rank_line().text().empty());

    dialog->on_records();
    world.Step();
    auto* records = dynamic_cast<gui::LevelRecordsScreen*>(world.top());
    ASSERT_NE(records, nullptr);
    // Ten rows of a name and a score; the player's is among them.
    ASSERT_EQ(records->spots().size(), 20u);
    bool players_row = false;
    for (std::size_t i = 0; i < records->spots().size(); i += 2)
        players_row = players_row || records->spots()[i]->text() == u"Demo";
    EXPECT_TRUE(players_row);
    ExpectFrame(world, *records, "demo_records");
}

TEST_F(DemoRecords, TheGallerysRestartQuestionPromisesOnlyWhatARestartKeeps)
{
    demo_level::DemoLevelWorld world("1;1", "gallery");
    auto question = std::shared_ptr<gui::ConfirmLevelRestartScreen>(
        gui::create_confirm_level_restart_screen(world.app().screen_system(), world.desktop()));
    world.app().screen_system()->session_controller()->push_modal_screen(question);
    world.Step();
    ASSERT_EQ(world.top(), question.get());
    ExpectFrame(world, *question, "demo_restart_question");
}

} } // namespace
