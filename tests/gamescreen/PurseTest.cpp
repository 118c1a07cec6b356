// The purse and its coins on a headless level, under fixed seeds: a prize spread over the coins, a
// second prize refilling the purse, every second prize in the pairs mode, the level closed (action
// 37) while coins fly, a coin's arrival with its pop-up, explosion and sound, a purse emptied in one
// update, the busy answer, a level without a player, a negative coin count, and a taken object's
// take effect and purse.
#include "gamescreen/CoinRenderer.h"
#include "gamescreen/PurseRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EffectsWorld.h"
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/ObjRenderer.h"
#include "gamescreen/TextRenderer.h"
#include "logic/level/ObjPlacement.h"
#include "logic/level/PlayParams.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = effects_world::gui;
namespace logic = effects_world::logic;
using effects_world::Vector2;

// SetUp shows the desktop with a level score of 100, so a prize of 23 fully committed reads as
// 123. It puts the mouse at (100, 100), where coin paths start, and seeds the C random generator
// with 3 so that thresholds, coin splits and paths repeat.
class PurseTest : public effects_world::EffectsWorld {
protected:
    void SetUp() override
    {
        EffectsWorld::SetUp();
        Show();
        SetLevelScore(100);
        MoveMouse(100, 100);
        platform::crt_srand(3);
    }

    // Updates the purse in steps until it has thrown `coins` coins in all (or is empty).
    void EmptyUntil(gui::PurseRenderer& purse, std::size_t coins)
    {
        // Stops as soon as the purse is empty or the wanted number of coins is out, whichever
        // comes first.
        while (purse.fill() > 0.0f && Coins().size() < coins)
            purse.update(0.01f);
    }
    std::vector<std::shared_ptr<gui::CoinRenderer>> Coins() { return Renderers<gui::CoinRenderer>(); }
    std::vector<std::uint32_t> CoinScores()
    {
        std::vector<std::uint32_t> scores;
        for (const auto& coin : Coins())
            scores.push_back(coin->pending_score());
        return scores;
    }
    // Delivers the prize through the session's packet sender and checks that the prize data's flag
    // is still false afterwards.
    void Prize(std::int32_t score)
    {
        const auto prize = std::make_shared<logic::GameActionData_TakeObjScorePrize>(score);
        Session().packet_sender().send(logic::GameAction(logic::action_take_obj_score_prize, prize));
        EXPECT_FALSE(prize->flag);
    }
    // Flies every coin to its end.
    void Land()
    {
        // At most 1000 steps of 0.02 s, 20 s in all, per coin.
        for (const auto& coin : Coins())
            for (int i = 0; i < 1000 && !coin->is_finished(); ++i)
                coin->update(0.02f);
    }
    std::vector<std::u16string> PopUps()
    {
        std::vector<std::u16string> texts;
        for (const auto& text : Renderers<gui::TextRenderer>())
            texts.push_back(text->lines().front());
        return texts;
    }
};

TEST_F(PurseTest, APrizeOf23GoesOutInFiveCoinsOf4_4_5_5_5)
{
    auto purse = std::make_shared<gui::PurseRenderer>(&Desktop(), 23);
    EXPECT_EQ(PopUps(), std::vector<std::u16string>{u"+23!"});
    ASSERT_EQ(purse->thresholds().size(), 5u);
    // The i-th of five thresholds lies in the middle half of its fifth of the fill: the first in
    // [0.05, 0.15], the last in [0.85, 0.95].
    for (std::size_t i = 0; i < 5; ++i) {
        // Each threshold in the middle half of its fifth.
        EXPECT_GE(purse->thresholds()[i], (static_cast<float>(i) + 0.25f) / 5.0f);
        EXPECT_LE(purse->thresholds()[i], (static_cast<float>(i) + 0.75f) / 5.0f);
    }
    EmptyUntil(*purse, 5);
    // 23 over five coins: 23 / 5 = 4.6, so two coins of 4 and three of 5, and 4+4+5+5+5 = 23.
    EXPECT_EQ(CoinScores(), (std::vector<std::uint32_t>{4, 4, 5, 5, 5}));
    EXPECT_EQ(purse->pending_score(), 0u);
    // Running the purse to its end throws no further coins.
    while (!purse->is_finished())
        purse->update(0.01f);
    EXPECT_EQ(Coins().size(), 5u);
}

TEST_F(PurseTest, ASecondPrizeRefillsThePurseAndSpreadsAllThePendingScore)
{
    auto purse = std::make_shared<gui::PurseRenderer>(&Desktop(), 23);
    EmptyUntil(*purse, 2);
    ASSERT_EQ(CoinScores(), (std::vector<std::uint32_t>{4, 4}));
    EXPECT_LT(purse->fill(), 1.0f);

    // Two coins of 4 have taken 8, leaving 15; the prize of 10 raises the pending score to 25 and
    // refills the purse to five coins, so each of those coins gets 25 / 5 = 5.
    Prize(10);
    EXPECT_EQ(purse->fill(), 1.0f);
    EXPECT_EQ(purse->coins_left(), 5u);
    EXPECT_EQ(purse->pending_score(), 25u);
    EmptyUntil(*purse, 7);
    EXPECT_EQ(CoinScores(), (std::vector<std::uint32_t>{4, 4, 5, 5, 5, 5, 5}));
}

TEST_F(PurseTest, InThePairsModeThePurseTakesEverySecondPrize)
{
    Game().play_params().set_play_mode(logic::PlayMode::search_pairs);
    // The desktop made it with the first prize of a pair.
    auto purse = std::make_shared<gui::PurseRenderer>(&Desktop(), 10);
    // Of 7, 8 and 9, only 8, the second prize of its pair, is taken: 10 + 8 = 18. The counter
    // still counts all three.
    Prize(7);
    EXPECT_EQ(purse->pending_score(), 10u);
    Prize(8);
    EXPECT_EQ(purse->pending_score(), 18u);
    Prize(9);
    EXPECT_EQ(purse->pending_score(), 18u);
    EXPECT_EQ(purse->prize_counter(), 3);

    Game().play_params().set_play_mode(logic::PlayMode::by_title);
    // Outside the pairs mode every prize is taken: 18 + 1 = 19.
    Prize(1);
    EXPECT_EQ(purse->pending_score(), 19u);
}

TEST_F(PurseTest, ClosingTheLevelCommitsEverythingAndTheCoinsThenArriveSilently)
{
    auto purse = std::make_shared<gui::PurseRenderer>(&Desktop(), 23);
    EmptyUntil(*purse, 2);
    EXPECT_FALSE(EffectsFinished());

    // Closing commits everything at once: 100 + 23 = 123. The two flying coins lose their 4 each,
    // so they add nothing when they land.
    Session().packet_sender().send(logic::GameAction(logic::action_level_closed));
    EXPECT_EQ(Progress().score(0), 123);
    EXPECT_EQ(purse->pending_score(), 0u);
    EXPECT_EQ(CoinScores(), (std::vector<std::uint32_t>{0, 0}));

    // Only sounds made from here on are counted.
    m_sounds->names.clear();
    Land();
    Drop<gui::CoinRenderer>();
    purse.reset();
    EXPECT_EQ(Progress().score(0), 123);
    EXPECT_EQ(PopUps(), std::vector<std::u16string>{u"+23!"});
    EXPECT_TRUE(Renderers<gui::ExplosionRenderer>().empty());
    EXPECT_EQ(m_sounds->count("coin_finish"), 0);
    EXPECT_TRUE(EffectsFinished());
}

TEST_F(PurseTest, AnArrivingCoinCommitsItsScorePopsItUpAndBursts)
{
    auto purse = std::make_shared<gui::PurseRenderer>(&Desktop(), 23);
    EmptyUntil(*purse, 1);
    std::shared_ptr<gui::CoinRenderer> coin = Coins().front();
    // Its path runs from the mouse into the coins area, curved.
    ASSERT_TRUE(coin->path().has_positions());
    // The path starts at the mouse position that SetUp chose.
    EXPECT_EQ(coin->path().position(), (Vector2{100.0f, 100.0f}));
    EXPECT_GE(coin->base_speed(), 150.0f);
    EXPECT_LE(coin->base_speed(), 250.0f);
    Land();
    const Vector2 end = coin->path().position();
    EXPECT_GE(end.x, 300.0f);
    EXPECT_LE(end.x, 380.0f);
    EXPECT_GE(end.y, 260.0f);
    EXPECT_LE(end.y, 290.0f);
    EXPECT_FALSE(coin->stars().empty() && coin->star_times().empty());

    m_sounds->names.clear();
    coin.reset();
    Drop<gui::CoinRenderer>();
    // Only the landed coin's 4 is committed: 100 + 4 = 104, with a pop-up "+4!", one explosion and
    // one coin_finish sound.
    EXPECT_EQ(Progress().score(0), 104);
    EXPECT_EQ(PopUps(), (std::vector<std::u16string>{u"+23!", u"+4!"}));
    const auto texts = Renderers<gui::TextRenderer>();
    EXPECT_FALSE(texts.back()->detached());
    EXPECT_EQ(Renderers<gui::ExplosionRenderer>().size(), 1u);
    EXPECT_EQ(m_sounds->count("coin_finish"), 1);
}

TEST_F(PurseTest, APurseEmptiedInOneUpdateCommitsTheScoreNoCoinTook)
{
    auto purse = std::make_shared<gui::PurseRenderer>(&Desktop(), 23);
    // One 5-second update empties the purse after a single coin of 4; the other four coins are
    // never thrown.
    purse->update(5.0f);
    EXPECT_TRUE(purse->is_finished());
    EXPECT_EQ(CoinScores(), std::vector<std::uint32_t>{4});
    EXPECT_EQ(purse->coins_left(), 4u);
    purse.reset();
    // Releasing the purse commits the 19 that no coin took, 100 + 19 = 119; the flying coin's 4 is
    // not yet counted.
    EXPECT_EQ(Progress().score(0), 119);
}

TEST_F(PurseTest, WithoutAPlayerNothingIsCommittedAndNothingFails)
{
    auto purse = std::make_shared<gui::PurseRenderer>(&Desktop(), 23);
    EmptyUntil(*purse, 1);
    Session().log_out();
    const std::size_t mark = log_mark();
    Session().packet_sender().send(logic::GameAction(logic::action_level_closed));
    Land();
    Drop<gui::CoinRenderer>();
    purse.reset();
    // With the player logged out, the missing player is logged as an expectation and the close and
    // landing go on.
    EXPECT_NE(expectations(mark).find("EXPECT: player"), std::string::npos);
}

class NegativeCoinsTest : public PurseTest {
protected:
    // The constructor runs before SetUp, so the skin is changed before the desktop that reads it
    // is shown. The coin count of 5 becomes -3.
    NegativeCoinsTest()
    {
        const std::string all = R"(coins_all="5")";
        m_common_skin.replace(m_common_skin.find(all), all.size(), R"(coins_all="-3")");
    }
};

TEST_F(NegativeCoinsTest, ANegativeCoinCountThrowsNoCoinAndTheEmptyPurseCommits)
{
    auto purse = std::make_shared<gui::PurseRenderer>(&Desktop(), 23);
    EXPECT_EQ(purse->coins_left(), 0u);
    EXPECT_TRUE(purse->thresholds().empty());
    while (!purse->is_finished())
        purse->update(0.05f);
    EXPECT_TRUE(Coins().empty());
    purse.reset();
    // No coin is thrown, and releasing the purse commits the whole 23: 123.
    EXPECT_EQ(Progress().score(0), 123);
}

class TakenObjectTest : public PurseTest {
protected:
    // Each taken object is then worth 30, the prize the purse receives below.
    TakenObjectTest() { m_campaign_attributes = R"( score_group_0="30;30")"; }
};

TEST_F(TakenObjectTest, ATakenObjectFadesUnderStarsAndItsPrizeGoesToOnePurse)
{
    File("cup", "cup.png", 12, 12);
    const auto cup = Add("cup", "cup.png", 60.0f, 40.0f, 12.0f, 12.0f);
    const auto mug = Add("cup", "cup.png", 160.0f, 40.0f, 12.0f, 12.0f);
    DrawFrame();
    Desktop().on_game_action(std::make_shared<logic::GameAction>(
        logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(cup.get(), false)));
    ASSERT_EQ(Renderers<gui::TakeObjRenderer>().size(), 1u);
    EXPECT_FALSE(Renderers<gui::TakeObjRenderer>().front()->spots().empty());
    ASSERT_EQ(Renderers<gui::PurseRenderer>().size(), 1u);
    EXPECT_EQ(Renderers<gui::PurseRenderer>().front()->pending_score(), 30u);

    // The flying purse takes the next prize itself.
    Desktop().on_game_action(std::make_shared<logic::GameAction>(
        logic::action_take_obj, std::make_shared<logic::GameActionTakeObj>(mug.get(), false)));
    // The second object gets its own take effect, but its prize goes into the purse that is still
    // flying: 30 + 30 = 60.
    EXPECT_EQ(Renderers<gui::TakeObjRenderer>().size(), 2u);
    ASSERT_EQ(Renderers<gui::PurseRenderer>().size(), 1u);
    EXPECT_EQ(Renderers<gui::PurseRenderer>().front()->pending_score(), 60u);
    EXPECT_FALSE(EffectsFinished());
}

} } // namespace
