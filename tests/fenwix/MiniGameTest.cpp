/*
 * Checks the state that MiniGameBase keeps for its host, through a small subclass that records
 * what reaches it. ProbeGame's on_update stores each step and, when next_cursor holds a value,
 * sets that cursor once and clears the request. The tests then drive the base's update, pause,
 * resume, set_input and set_cursor and read the results back through input, time, cursor and
 * is_paused. Each test builds its own game, so no pause count or time carries from one test to
 * another.
 */
#include "fenwix/MiniGame.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "fenwix/gui/Events.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::fenwix::MiniGameBase;
using velko::fenwix::MiniGameSettingsBase;

// One extra field, so the test can cast the stored settings back to this type and find the value
// it gave.
struct CountSettings : MiniGameSettingsBase {
    int pieces = 0;
};

// A game that records its updates and, when told, asks for a cursor kind in the next one.
class ProbeGame : public MiniGameBase {
public:
    // Takes a share of the settings. The host's local copy and this one make a use count of 2
    // until release drops this one.
    void create(std::shared_ptr<MiniGameSettingsBase> given) override { settings = std::move(given); }
    void release() override { settings.reset(); }
    void draw(Zest::Graphics*) override {}
    void on_select_press() override {}
    void on_select_release() override {}
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override { return false; }
    // The tests expect the base to call this only for unpaused steps. The cursor request is used
    // up here, so the following update shows the default again.
    void on_update(float dt) override
    {
        updates.push_back(dt);
        if (next_cursor) {
            set_cursor(*next_cursor);
            next_cursor.reset();
        }
    }

    std::vector<float> updates;
    // Empty means the next update sets no cursor.
    std::optional<int> next_cursor;
    std::shared_ptr<MiniGameSettingsBase> settings;
};

TEST(MiniGameTest, StartsRunningWithNothingSetAndKeepsItsInputAndSettings)
{
    ProbeGame game;
    EXPECT_EQ(game.input(), nullptr);
    EXPECT_EQ(game.time(), 0.0f);
    EXPECT_EQ(game.cursor(), 0);
    EXPECT_FALSE(game.is_paused());

    velko::fenwix::Input input;
    game.set_input(&input);
    EXPECT_EQ(game.input(), &input);

    // The host and the game share the settings for the game's life.
    auto settings = std::make_shared<CountSettings>();
    settings->pieces = 9;
    game.create(settings);
    // One share is the test's local pointer, the other is the one the game keeps.
    EXPECT_EQ(settings.use_count(), 2);
    EXPECT_EQ(dynamic_cast<CountSettings&>(*game.settings).pieces, 9);
    game.release();
    EXPECT_EQ(settings.use_count(), 1);
}

TEST(MiniGameTest, UnpausedStepsAddTheirTimeAndReachTheGame)
{
    ProbeGame game;
    game.update(0.25f);
    game.update(0.5f);
    EXPECT_EQ(game.updates, (std::vector<float>{0.25f, 0.5f}));
    // The time is the sum of the steps that reached the game: 0.25 + 0.5 = 0.75.
    EXPECT_FLOAT_EQ(game.time(), 0.75f);
}

TEST(MiniGameTest, APausedGameKeepsItsTimeAndCursorAndIsNotUpdated)
{
    ProbeGame game;
    game.next_cursor = 3;
    game.update(0.5f);
    // ASSERT, so the pause checks below start from a known cursor of 3.
    ASSERT_EQ(game.cursor(), 3);

    game.pause();
    EXPECT_TRUE(game.is_paused());
    game.update(1.0f);
    game.update(1.0f);
    EXPECT_EQ(game.updates.size(), 1u);
    // Neither paused step of 1.0 is added, so the time stays at the 0.5 from before the pause.
    EXPECT_EQ(game.time(), 0.5f);
    EXPECT_EQ(game.cursor(), 3);

    game.resume();
    EXPECT_FALSE(game.is_paused());
    game.update(0.25f);
    EXPECT_EQ(game.updates.size(), 2u);
    // 0.5 from before the pause plus the 0.25 taken after it.
    EXPECT_EQ(game.time(), 0.75f);
}

// Pauses are counted, and a resume is counted even with no pause before it. For example, {-1, +1,
// +1} takes the count to -1, then 0, then 1, and only the last value pauses the game.
TEST(MiniGameTest, PausesNestAndAResumeWithoutAPauseStillRuns)
{
    // Each case: the pauses (+1) and resumes (-1) applied to a new game, then whether one update
    // reaches it.
    struct Case {
        const char* name;
        std::vector<int> steps;
        bool runs;
    };
    const Case cases[] = {
        {"pause", {+1}, false},
        {"pause pause resume", {+1, +1, -1}, false},
        {"pause pause resume resume", {+1, +1, -1, -1}, true},
        {"resume without pause", {-1}, true},
        {"resume, then pause back to 0", {-1, +1}, true},
        {"resume, then two pauses", {-1, +1, +1}, false},
    };
    // A new game for each case, so no count carries from one case to the next.
    for (const Case& c : cases) {
        ProbeGame game;
        for (const int step : c.steps)
            step > 0 ? game.pause() : game.resume();
        EXPECT_EQ(game.is_paused(), !c.runs) << c.name;
        game.update(0.5f);
        EXPECT_EQ(game.updates.size(), c.runs ? 1u : 0u) << c.name;
        EXPECT_EQ(game.time(), c.runs ? 0.5f : 0.0f) << c.name;
    }
}

TEST(MiniGameTest, AnUpdateThatSetsNoCursorShowsTheDefault)
{
    ProbeGame game;
    game.set_cursor(5);  // before any update, as a host or game might
    game.update(0.1f);
    // The 5 set before the update does not survive it. Only a cursor set inside on_update shows
    // after a step.
    EXPECT_EQ(game.cursor(), 0);

    game.next_cursor = 2;
    game.update(0.1f);
    EXPECT_EQ(game.cursor(), 2);
    game.update(0.1f);
    // The request was used up by the step before, so this step falls back to 0.
    EXPECT_EQ(game.cursor(), 0);
}

} } // namespace
