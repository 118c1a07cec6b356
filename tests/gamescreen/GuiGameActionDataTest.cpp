// The game screen's own action payloads: the fairy's does not keep the fairy alive, and the trophy's
// copies the trophy byte for byte and starts its highest item at the trophy's own.
#include "gamescreen/GuiGameActionData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;

TEST(GuiGameActionDataTest, AFairyPayloadLocksToNothingOnceTheFairyIsGone)
{
    // The renderer list's hold on the fairy (a stand-in object: only the ownership matters here);
    // the payload only refers to it.
    std::shared_ptr<gui::FairyRenderer> fairy(std::make_shared<int>(0), nullptr);
    logic::GamePacketSender sender;
    std::shared_ptr<gui::GameActionData_Fairy> kept;
    const logic::GamePacketHandle handle = sender.add(
        logic::action_fairy, [&](const logic::GameAction& action) { kept = action.data<gui::GameActionData_Fairy>(); });
    sender.send(logic::GameAction(logic::action_fairy, std::make_shared<gui::GameActionData_Fairy>(fairy)));
    sender.remove(handle);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->fairy.expired());
    fairy.reset();
    EXPECT_TRUE(kept->fairy.expired());
    EXPECT_EQ(kept->fairy.lock(), nullptr);
}

TEST(GuiGameActionDataTest, ATrophyPayloadCopiesTheTrophyAndStartsAtItsItem)
{
    velko::game::core::Trophy trophy;
    trophy.id = {2, 5};
    trophy.fname = std::string("vase\xE9\0b", 7);
    trophy.group = std::string("shelf\xFF\0", 7);
    trophy.price = 300;
    trophy.pos = {40, 60};
    trophy.depth = 7;
    gui::GameActionData_Trophy payload(trophy);
    trophy.fname.clear();
    EXPECT_EQ(payload.trophy.fname, std::string("vase\xE9\0b", 7));
    EXPECT_EQ(payload.trophy.group, std::string("shelf\xFF\0", 7));
    EXPECT_EQ(payload.trophy.id, (velko::game::core::Trophy::Id{2, 5}));
    EXPECT_EQ(payload.trophy.price, 300);
    EXPECT_EQ(payload.highest_item, 5);
    const gui::GameActionData_Trophy copy = payload;
    EXPECT_EQ(copy.trophy, payload.trophy);
}

} } // namespace
