// The demo's levels played by pairs, loaded from the built demo: every pairs task of every level
// reaches the number of pairs it asks for, whatever the draw, so no player is given fewer pairs than
// the level was designed with.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "logic/game/DemoLevelPlay.h"
#include "logic/game/Game.h"
#include "logic/level/LevelMarking.h"
#include "logic/level/PlayParams.h"
#include "logic/tasks/NecessaryObjects.h"
#include "logic/tasks/TasksListPairs.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace logic = velko::game::logic;

constexpr unsigned seeds = 300;

class DemoPairsTest : public demo_play::DemoLevelPlay, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_level = std::string("data/logic/levels/") + GetParam();
        // The level path is relative, so the working folder must be the demo's before the level is
        // prepared.
        enter_demo_folder();
        // If preparing the level fails fatally, SetUp stops here, so no game is started and the
        // test body does not run on a half-loaded level.
        ASSERT_NO_FATAL_FAILURE(prepare_level(m_level));
        new_game(1);
    }

    std::string m_level;
};

TEST_P(DemoPairsTest, EveryPairsTaskReachesItsNumberOfPairsWhateverTheDraw)
{
    // The places are copied once and handed to every draw, so each seed draws over the same set of
    // places.
    const logic::Places places(marking().places().begin(), marking().places().end());
    int pairs_tasks = 0;
    for (const logic::PlayParams& params : marking().play_params()) {
        if (params.play_mode() != logic::PlayMode::search_pairs)
            continue;
        ++pairs_tasks;
        const std::shared_ptr<logic::NecessaryObjects>& task = params.necessary_objects();
        ASSERT_TRUE(task);
        const std::int32_t num = task->num();
        ASSERT_GT(num, 0);
        int short_draws = 0;
        std::string first_short;
        // Each pairs task is drawn once per seed from 1 to seeds, so a shortfall that only some
        // draws hit still shows up.
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            // Reseeding the C runtime generator before each draw makes any short draw reproducible
            // by its seed.
            platform::crt_srand(seed);
            const logic::GeneratedObjs generated = task->generate_objs(
                *m_game, places, params.random_filling_percentage(), params.not_everpresent_objects_percentage());
            const auto list = std::dynamic_pointer_cast<logic::TasksListPairs>(generated.tasks_list);
            ASSERT_TRUE(list) << "seed " << seed;
            // Both counts are widened to 64 bits, so they compare by value whatever their
            // signedness. For example, num 4 and pairs_left 3 count one short draw.
            if (static_cast<std::int64_t>(list->pairs_left()) != std::int64_t{num}) {
                // The counter is post-incremented, so only the first short draw, seen while it is
                // still 0, records its text.
                if (short_draws++ == 0)
                    first_short = "seed " + std::to_string(seed) + ": " + std::to_string(list->pairs_left()) +
                                  " pairs of " + std::to_string(num);
            }
        }
        EXPECT_EQ(short_draws, 0) << GetParam() << ", pairs task " << pairs_tasks << ": " << short_draws << " of "
                                  << seeds << " draws short, first " << first_short;
    }
    // This fails a level that has no pairs task, which would otherwise pass with nothing checked.
    EXPECT_GT(pairs_tasks, 0) << GetParam() << " has no pairs task";
}

// Each parameter string also names its test instance, so a failure reads as Levels/…/kitchen.
INSTANTIATE_TEST_SUITE_P(Levels, DemoPairsTest, ::testing::Values("parlour", "kitchen", "pantry"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}} // namespace
