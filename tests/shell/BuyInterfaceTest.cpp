// The trophy room's shop panel and its buy dialog on a headless game: the catalogue as read, what is
// owned and for sale, the slots gliding up, the panel's slide, hits through its offset, free
// trophies, and the dialog's money check.
#include "shell/BuyInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/Session.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "logic/game/CampaignProgressData.h"
#include "shell/BasicScreen.h"
#include "shell/SessionController.h"
#include "shell/TrophyBuyScreen.h"
#include "HeadlessGame.h"
#include "RecordingImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;
namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace logic = velko::game::logic;
namespace math = velko::math;
using Zest::test::ImageOp;
using Zest::test::RecordingImage;

// Skin for the room and the dialog: the show/hide button sits at 30;40 in the shown panel, and the
// dialog's ok and cancel buttons are laid out inside the plain dialog frame.
const char* const skin_xml = R"(<menu>
  <dialogs><plain dimensions="300;200"><title position="0;12" color="10;20;30"/><text color="40;50;60"/></plain></dialogs>
  <trophy-room><show_buy_interface position="30;40" dimensions="20;20"/></trophy-room>
  <TrophyBuyScreen type="plain"><text position="20;40"/><icon position="120;60"/>
    <ok position="10;150" dimensions="80;30"/><cancel position="105;150" dimensions="80;30"/></TrophyBuyScreen>
</menu>
)";

// Display names for the trophies by fname, and the dialog text whose %cost% the dialog fills with
// the price, as the dialog test reads back in "Vase\nCosts 50 coins.".
const char* const texts_xml = R"(<menu>
  <trophies cup="Cup" vase="Vase" clock="Clock" plant="Plant" fern="Fern" palm="Palm"/>
  <TrophyBuyScreen title="Buy" text="Costs %cost% coins."/>
</menu>
)";

// Fonts loaded at start for the dialog's title and text and for the slots' price label, all from a
// system font.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/trophy-room/BuyInterface/price/font" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>
)";

// Slot 0: a free trophy, then one for 50. Slot 1 stands further right, so that gliding shows it
// moves vertically only. Slot 2 has no trophies. Slot 3: two free ones, then one for 30; its
// fourth trophy lacks a price and ends the list. Slot 4 lacks "size": the catalogue ends there.
const char* const common_skin_xml = R"(<menu>
  <game score_initial="0"/>
  <trophy-room>
    <BuyInterface position_hide_x="-150"><Slot text_position_center="30;55"><price color="200;100;0"/></Slot></BuyInterface>
    <items_sell>
      <slot0 pos="10;20" size="60;60">
        <trophy0 fname="cup" price="0" pos="100;200" depth="2" group="g"/>
        <trophy1 fname="vase" price="50" pos="120;200" depth="1"/>
      </slot0>
      <slot1 pos="40;90" size="60;60"><trophy0 fname="clock" price="100" pos="5;6" depth="0"/></slot1>
      <slot2 pos="10;160" size="60;60"/>
      <slot3 pos="10;230" size="60;60">
        <trophy0 fname="fern" price="0" pos="1;1" depth="0"/><trophy1 fname="palm" price="0" pos="2;2" depth="0"/>
        <trophy2 fname="plant" price="30" pos="3;3" depth="0"/><trophy3 fname="rose" pos="4;4"/>
      </slot3>
      <slot4 pos="10;300"><trophy0 fname="x" price="1" pos="0;0"/></slot4>
      <slot5 pos="10;370" size="60;60"><trophy0 fname="x" price="1" pos="0;0"/></slot5>
    </items_sell>
  </trophy-room>
</menu>
)";

// Fixture: a headless game with the four skins above, a logged-in player, the trophy room screen
// and its show/hide button, from which each test builds its own shop.
class BuyInterfaceTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        // The campaign base's set-up runs first; the appdata folder is then removed, so that no
        // profile saved by an earlier test is loaded.
        CampaignTestBase::SetUp();
        fs::remove_all(work_path("appdata"));
        // The pictures are written inside the start callback: the panel is 100 wide and each icon
        // 20 wide, the widths the drawing test finds in its blits.
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml}, [this] {
            WritePicture("data/gui/trophy/buy_interface.png", 100, 300);
            for (const char* name : {"cup", "vase", "clock", "fern", "palm", "plant"})
                WritePicture(std::string("data/gui/trophy/icons/") + name + ".png", 20, 20);
        });
        Step();
        Step();
        // After two steps the game must have a screen up before a player logs in.
        ASSERT_FALSE(m_system->is_empty());
        LogIn("Ann");
        // The room screen supplies the control on which the toggle button is built; the shop moves
        // this button with its panel.
        m_room = std::make_unique<gui::BasicScreen>(m_system.get(), "menu/trophy-room");
        m_toggle = std::make_unique<fenwix::ImageTextPushButton>(m_room->control(), "menu/trophy-room/show_buy_interface");
    }

    void TearDown() override
    {
        // The button goes before the room whose control holds it, and kept screens are cleared
        // before the game stops.
        m_toggle.reset();
        m_room.reset();
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        StopGame();
        CampaignTestBase::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height)
    {
        // Parent folders are created first, since the icons go into a subfolder the game has not
        // made.
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        // Every pixel gets one value, so each picture is a plain block of its given size.
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = 0xff806040u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // A new player, current from now on.
    void LogIn(const std::string& name)
    {
        // The profile is added to the list and then made current through the list's own lookup by
        // name, so a second name gives a fresh player with empty progress.
        Controller().profiles().add(std::make_shared<core::Profile>(name));
        Session().set_current_profile(Controller().profiles().find(name));
        ASSERT_TRUE(Player());
        ASSERT_TRUE(Player()->progress());
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }
    core::Session& Session() { return Controller().session(); }
    std::shared_ptr<core::CampaignPlayer> Player()
    {
        const auto profile = Session().current_profile();
        return profile ? profile->property<core::CampaignPlayer>() : nullptr;
    }
    // Money is score 1 of the progress; score 2 is the total that the dialog test checks stays
    // unchanged.
    std::int32_t Money() { return Player()->progress()->score(1); }
    void SetMoney(std::int32_t amount)
    {
        // A purchase of a negative amount raises the money; nothing else changes.
        Player()->progress()->dec_score(Money() - amount, logic::ScoreEvent::trophy_purchase);
        // For example, with 0 and a target of 50 the call takes away -50, leaving 50.
        ASSERT_EQ(Money(), amount);
    }

    std::unique_ptr<gui::BuyInterface> Make()
    {
        // The shop reads the catalogue and the player's trophies when built, so tests add owned
        // pairs before calling this.
        return std::make_unique<gui::BuyInterface>(m_system.get(), Player(), m_toggle.get());
    }

    // The room's purchase as far as the shop sees it: money checked, then taken, pair added.
    gui::BuyInterface::Purchase Buying()
    {
        // A price above the money returns without any change; otherwise the price is taken and the
        // (slot, item) pair is added, so the shop sees the slot's owned count grow by one.
        return [this](const core::Trophy& trophy) {
            if (Money() < trophy.price)
                return;
            Player()->progress()->dec_score(trophy.price, logic::ScoreEvent::trophy_purchase);
            Player()->add_trophy({trophy.id.slot_index, trophy.id.item_index});
        };
    }

    // The room screen that the toggle button is built on.
    std::unique_ptr<gui::BasicScreen> m_room;
    // The show/hide button; the shop hides it while the panel slides and shifts it with the panel.
    std::unique_ptr<fenwix::ImageTextPushButton> m_toggle;
};

// Each trophy as "slot.item fname", e.g. "0.1 vase", so whole lists compare in one check.
std::vector<std::string> names(const std::vector<core::Trophy>& trophies)
{
    std::vector<std::string> out;
    for (const core::Trophy& trophy : trophies)
        out.push_back(std::to_string(trophy.id.slot_index) + "." + std::to_string(trophy.id.item_index) + " " +
                      trophy.fname);
    return out;
}

TEST_F(BuyInterfaceTest, TheCatalogueEndsAtTheFirstIncompleteSlotAndEachSlotAtItsFirstIncompleteTrophy)
{
    auto shop = Make();
    // Slots 0 to 3 count, since slot 4 lacks a size; slot 5 is never read although it is complete.
    ASSERT_EQ(shop->slots().size(), 4u);
    EXPECT_EQ(names(shop->all_trophies()),
              (std::vector<std::string>{"0.0 cup", "0.1 vase", "1.0 clock", "3.0 fern", "3.1 palm", "3.2 plant"}));
    const core::Trophy& cup = shop->slots()[0].trophies[0];
    EXPECT_EQ(cup.pos, (core::Trophy::Point{100, 200}));
    EXPECT_EQ(cup.depth, 2);
    EXPECT_EQ(cup.group, "g");
    EXPECT_EQ(shop->slots()[1].rect.x0, 40.0f);
    // The rect's bottom is pos plus size: 90 + 60 = 150.
    EXPECT_EQ(shop->slots()[1].rect.y1, 150.0f);
    // A new shop starts shown, with the button at its skin position.
    EXPECT_EQ(shop->state(), gui::BuyInterface::shown);
    EXPECT_EQ(m_toggle->position(), (math::Point2<int>{30, 40}));
}

TEST_F(BuyInterfaceTest, TheOwnedCountIsOnePastTheHighestOwnedIndexAndTheSlotSellsThatOne)
{
    // Each case gives the player's owned pairs, then the expected count for slot 0 and the name on
    // sale there.
    struct Case {
        std::vector<std::pair<int, int>> owned;
        int count;           // of slot 0
        const char* offers;  // slot 0's trophy for sale, "" when sold out
    };
    const std::vector<Case> cases = {
        {{}, 0, "cup"},
        {{{0, 0}}, 1, "vase"},
        {{{0, 1}}, 2, ""},             // a gap below counts as owned
        {{{1, 0}, {3, 1}}, 0, "cup"},  // other slots' pairs
        {{{0, 5}}, 6, ""},             // past the catalogue: sold out, nothing read past the list
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A fresh player per case, so pairs from one case never leak into the next.
        LogIn("P" + std::to_string(n++));
        for (const auto& pair : c.owned)
            Player()->add_trophy(pair);
        auto shop = Make();
        const gui::BuyInterface::Slot& slot = shop->slots()[0];
        EXPECT_EQ(shop->owned_count(slot), c.count);
        const core::Trophy* offered = shop->for_sale(slot);
        EXPECT_EQ(offered ? offered->fname : std::string(), c.offers);
        EXPECT_EQ(shop->sold_out(slot), std::string(c.offers).empty());
        // Sold out, the slot gives its place to the next selling one.
        const std::optional<core::Trophy> hit = shop->item_at({15, 25});
        EXPECT_EQ(hit ? hit->fname : std::string(), offered ? offered->fname : std::string("clock"));
    }
}

TEST_F(BuyInterfaceTest, AnEmptySlotIsNeverOfferedNorHit)
{
    auto shop = Make();
    const gui::BuyInterface::Slot& empty = shop->slots()[2];
    // A slot without trophies counts as sold out, with nothing for sale.
    EXPECT_TRUE(shop->sold_out(empty));
    EXPECT_EQ(shop->for_sale(empty), nullptr);
    // Packed: the slot after the empty one takes its place.
    EXPECT_EQ(shop->slots()[3].rect.y0, 160.0f);
    EXPECT_EQ(shop->item_at({15, 165})->fname, "fern");
}

TEST_F(BuyInterfaceTest, OwnedPairsOutsideTheCatalogueAreLoggedAndSkipped)
{
    // Of the four pairs, 0;1 and 3;0 exist in the catalogue; 0;7 lies past slot 0's two trophies
    // and 9;0 past the four slots.
    Player()->add_trophy({0, 1});
    Player()->add_trophy({0, 7});
    Player()->add_trophy({9, 0});
    Player()->add_trophy({3, 0});
    auto shop = Make();
    const std::size_t mark = log_mark();
    EXPECT_EQ(names(shop->owned_trophies()), (std::vector<std::string>{"0.1 vase", "3.0 fern"}));
    const std::string logged = expectations(mark);
    // Each skipped pair fails this bounds condition once, so it must appear exactly twice in the
    // log after the mark.
    const std::string condition = "slot_index < m_slots.size() && item_index < slot(slot_index).trophies.size()";
    std::size_t found = 0;
    for (std::size_t at = logged.find(condition); at != std::string::npos; at = logged.find(condition, at + 1))
        ++found;
    EXPECT_EQ(found, 2u) << logged;

    const std::size_t before = log_mark();
    // An unknown slot id gives a slot whose id is -1, along with a logged message naming the id.
    EXPECT_EQ(shop->slot(7).id, -1);
    EXPECT_NE(expectations(before).find("Нет слота с id = 7"), std::string::npos)
        << expectations(before);
}

TEST_F(BuyInterfaceTest, BuyingASlotsLastTrophyHidesItAndTheSlotsBelowGlideUpVertically)
{
    // With cup owned, slot 0 sells vase for 50; exactly 50 is given, so the purchase leaves 0.
    Player()->add_trophy({0, 0});
    auto shop = Make();
    SetMoney(50);
    Buying()(*shop->item_at({15, 25}));
    EXPECT_EQ(Money(), 0);
    EXPECT_TRUE(shop->sold_out(shop->slots()[0]));
    float last_y = 90.0f;
    // Each 0.05 s step may only move slot 1 up and never past 20, slot 0's top; 200 steps bound
    // the loop if it never arrives.
    for (int step = 0; step < 200 && shop->slots()[1].rect.y0 != 20.0f; ++step) {
        shop->update(0.05f);
        const gui::BuyInterface::Slot& slot = shop->slots()[1];
        EXPECT_LE(slot.rect.y0, last_y);
        EXPECT_GE(slot.rect.y0, 20.0f);
        // The x stays 40, its own column, and the height stays 60 while it glides.
        EXPECT_EQ(slot.rect.x0, 40.0f);  // its own column, not the first slot's
        EXPECT_EQ(slot.rect.y1 - slot.rect.y0, 60.0f);
        last_y = slot.rect.y0;
    }
    EXPECT_EQ(shop->slots()[1].rect.y0, 20.0f);
    // A hundred more steps show the slot rests at 20 and does not overshoot.
    for (int step = 0; step < 100; ++step)
        shop->update(0.05f);
    EXPECT_EQ(shop->slots()[1].rect.y0, 20.0f);
    // Slot 3 follows into slot 1's old top of 90; the hit at 45;25 lands in slot 1's new rect at x
    // 40..100.
    EXPECT_EQ(shop->slots()[3].rect.y0, 90.0f);  // the next selling slot follows into slot 1's place
    EXPECT_EQ(shop->item_at({45, 25})->fname, "clock");
}

// The panel's x after each step until it rests.
std::vector<float> slide(gui::BuyInterface& shop)
{
    // The loop runs only while the panel moves; the 1000-step cap stops a slide that never ends.
    std::vector<float> xs;
    for (int step = 0; step < 1000 && (shop.state() == gui::BuyInterface::appearing ||
                                       shop.state() == gui::BuyInterface::disappearing);
         ++step) {
        shop.update(0.05f);
        // Only x is recorded, since the panel slides horizontally.
        xs.push_back(shop.position().x);
    }
    return xs;
}

TEST_F(BuyInterfaceTest, TheDisappearingPanelNeverBrakesTheAppearingOneDoes)
{
    auto shop = Make();
    // Toggling a shown panel starts it leaving and hides the button while it moves.
    shop->toggle();
    EXPECT_EQ(shop->state(), gui::BuyInterface::disappearing);
    EXPECT_FALSE(m_toggle->is_visible());
    const std::vector<float> out = slide(*shop);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(shop->state(), gui::BuyInterface::hidden);
    EXPECT_EQ(shop->position().x, -150.0f);
    EXPECT_TRUE(m_toggle->is_visible());
    // The resting button follows the panel's offset: 30 + (-150) = -120.
    EXPECT_EQ(m_toggle->position(), (math::Point2<int>{-120, 40}));
    // Speeds (step lengths) never fall before the last step.
    for (std::size_t i = 2; i + 1 < out.size(); ++i)
        EXPECT_GE(out[i - 1] - out[i], out[i - 2] - out[i - 1] - 1e-3f) << i;

    shop->toggle();
    const std::vector<float> back = slide(*shop);
    ASSERT_GE(back.size(), 3u);
    EXPECT_EQ(shop->state(), gui::BuyInterface::shown);
    EXPECT_EQ(shop->position().x, 0.0f);
    EXPECT_EQ(m_toggle->position(), (math::Point2<int>{30, 40}));
    const std::size_t n = back.size();
    // The last step of the return is shorter than one in the middle, so the appearing panel slows
    // down as it arrives.
    EXPECT_LT(back[n - 1] - back[n - 2], back[n / 2] - back[n / 2 - 1]);  // slower at the end
}

TEST_F(BuyInterfaceTest, TogglingMidwayTurnsBackFromWhereThePanelIs)
{
    auto shop = Make();
    shop->toggle();
    // Ten steps of 0.05 s leave the panel between 0 and -150, which the asserts check before the
    // toggle.
    for (int i = 0; i < 10; ++i)
        shop->update(0.05f);
    const float midway = shop->position().x;
    ASSERT_LT(midway, 0.0f);
    ASSERT_GT(midway, -150.0f);
    shop->toggle();
    EXPECT_EQ(shop->state(), gui::BuyInterface::appearing);
    // A short step of 0.01 s moves it little, so being within 2 of midway shows the return begins
    // at the current x and not at -150.
    shop->update(0.01f);
    // It starts from where it was, heading right.
    EXPECT_NEAR(shop->position().x, midway, 2.0f);
    const std::vector<float> back = slide(*shop);
    for (float x : back)
        EXPECT_GE(x, midway - 2.0f);
    EXPECT_EQ(shop->state(), gui::BuyInterface::shown);
}

TEST_F(BuyInterfaceTest, HitsAreTakenThroughThePanelsOffsetTruncatedTowardZero)
{
    auto shop = Make();
    shop->toggle();
    // Six steps leave the panel at a fractional x below -1, e.g. -37.6, which the asserts confirm.
    for (int i = 0; i < 6; ++i)
        shop->update(0.05f);
    const float x = shop->position().x;
    ASSERT_LT(x, -1.0f);
    ASSERT_NE(x, static_cast<float>(static_cast<int>(x)));
    // Truncation toward zero: -37.6 gives -37, so slot 0's left edge at 10 lands at -27 on screen,
    // and -28 misses.
    const int offset = static_cast<int>(x);  // toward zero
    // Slot 0's left edge at 10 in the panel.
    EXPECT_TRUE(shop->item_at({offset + 10, 25}).has_value());
    EXPECT_FALSE(shop->item_at({offset + 9, 25}).has_value());
    for (int i = 0; i < 1000 && shop->state() != gui::BuyInterface::hidden; ++i)
        shop->update(0.05f);
    // Once hidden at -150, the old point misses, and cup is found at -150 + 15.
    EXPECT_FALSE(shop->item_at({15, 25}).has_value());
    EXPECT_EQ(shop->item_at({-150 + 15, 25})->fname, "cup");
}

TEST_F(BuyInterfaceTest, FreeTrophiesAreBoughtInOrderUntilAPricedOne)
{
    auto shop = Make();
    // Ten coins cover no priced trophy, so only the free ones can be bought.
    SetMoney(10);
    shop->buy_free_trophies(Buying());
    // Slot 0 buys cup and stops at vase (50); slot 1's clock costs 100; slot 3 buys fern and palm
    // and stops at plant (30). Money stays 10 because free trophies cost nothing.
    EXPECT_EQ(names(shop->owned_trophies()), (std::vector<std::string>{"0.0 cup", "3.0 fern", "3.1 palm"}));
    EXPECT_EQ(Money(), 10);
}

TEST_F(BuyInterfaceTest, ARefusedFreePurchaseEndsTheSlotsLoop)
{
    auto shop = Make();
    int calls = 0;
    // The callback buys nothing until call 21, so each slot's loop must end after its first
    // refused offer.
    shop->buy_free_trophies([&](const core::Trophy& trophy) {
        // Refuses, as the room does with money below 0; gives up after many calls so that a loop
        // fails here instead of hanging.
        if (++calls > 20)
            Player()->add_trophy({trophy.id.slot_index, trophy.id.item_index});
    });
    // Slot 0's cup and slot 3's fern are the two first offers that are free.
    EXPECT_EQ(calls, 2);  // once for each slot that offers a free trophy
    EXPECT_TRUE(Player()->trophies().empty());
}

TEST_F(BuyInterfaceTest, WithoutAPlayerNothingIsOwnedNorForSale)
{
    // No player is passed: the shop still builds from the catalogue, but owns nothing, offers
    // nothing and calls no callback.
    gui::BuyInterface shop(m_system.get(), nullptr, m_toggle.get());
    EXPECT_TRUE(shop.owned_trophies().empty());
    EXPECT_FALSE(shop.item_at({15, 25}).has_value());
    int calls = 0;
    shop.buy_free_trophies([&](const core::Trophy&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(BuyInterfaceTest, ThePanelAndTheIconsOfTheTrophiesForSaleAreDrawnWhereThePanelIs)
{
    // Cup owned, so slot 0 shows the vase icon.
    Player()->add_trophy({0, 0});
    auto shop = Make();
    // Each picture blitted: its width and where it went. Drawn 200 to the right, so that the panel
    // left of the screen is not clipped away.
    const auto blits = [&shop] {
        RecordingImage target(600, 300);
        Zest::Graphics g(&target);
        g.Translate(200, 0);
        shop->draw(&g);
        std::vector<std::string> out;
        for (const auto& call : target.CallsOf(ImageOp::BlitImage))
            out.push_back(std::to_string(call.source->GetWidth()) + " at " +
                          std::to_string(static_cast<int>(call.x1) - 200) + ";" + std::to_string(static_cast<int>(call.y1)));
        return out;
    };
    // Shown: the panel at (0, 0); each selling slot's icon (20 x 20) centred on its slot.
    std::vector<std::string> drawn = blits();
    ASSERT_GE(drawn.size(), 4u);
    // The panel, 100 wide, is drawn first, at the panel's position.
    EXPECT_EQ(drawn[0], "100 at 0;0");
    // Icon at the slot's centre less half the icon: slot 0 at 10;20, size 60, centre 40;50, so
    // 30;40.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "20 at 30;40"), drawn.end());   // slot 0: the vase
    // Slot 1 at 40;90 has its centre at 70;120, giving 60;110.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "20 at 60;110"), drawn.end());  // slot 1 in its own column
    // Slot 3 packed to y 160: centre 40;190, giving 30;180.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "20 at 30;180"), drawn.end());  // slot 3 in slot 2's place

    shop->toggle();
    for (int i = 0; i < 6; ++i)
        shop->update(0.05f);
    const int x = static_cast<int>(shop->position().x);
    drawn = blits();
    ASSERT_FALSE(drawn.empty());
    // Midway, the panel is drawn at its x truncated to an int.
    EXPECT_EQ(drawn[0], "100 at " + std::to_string(x) + ";0");

    for (int i = 0; i < 1000 && shop->state() != gui::BuyInterface::hidden; ++i)
        shop->update(0.05f);
    // Hidden, the icons are no longer drawn and only the panel at -150 remains.
    EXPECT_EQ(blits(), (std::vector<std::string>{"100 at -150;0"}));  // hidden: the panel alone
}

// ---------------------------------------------------------------------------------------------
// The buy dialog

class TrophyBuyScreenTest : public BuyInterfaceTest {
protected:
    // A key press is sent through the system's dispatch, reaching the dialog on top.
    void Key(int code)
    {
        fenwix::KeyPressEvent press(&m_system->input(), code, false);
        m_system->dispatch_event(&press);
    }
};

TEST_F(TrophyBuyScreenTest, TheTextNamesTheTrophyAndItsPriceAndOkNeedsTheMoney)
{
    auto shop = Make();
    Player()->add_trophy({0, 0});
    const core::Trophy vase = *shop->item_at({15, 25});
    // Vase costs 50: 49 falls short, 50 is enough, and a negative balance also keeps ok disabled.
    for (const auto& [money, enabled] : std::vector<std::pair<std::int32_t, bool>>{{49, false}, {50, true}, {-5, false}}) {
        SCOPED_TRACE(money);
        SetMoney(money);
        gui::TrophyBuyScreen dialog(m_system.get(), vase);
        // The text is the trophy's display name from the texts skin, a line break, then the dialog
        // text with %cost% replaced by 50.
        EXPECT_EQ(dialog.text().text(), u"Vase\nCosts 50 coins.");
        EXPECT_EQ(dialog.button("/ok")->is_enabled(), enabled);
    }
}

TEST_F(TrophyBuyScreenTest, EnterBuysWhatTheMoneyCoversAndClosesEscOnlyCloses)
{
    struct Case {
        int key;
        std::int32_t money;
        bool bought;
    };
    // Key 13 buys only when the money covers the price of 50; key 27 closes without buying, even
    // with 500.
    const std::vector<Case> cases = {{13, 50, true}, {13, 49, false}, {27, 500, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " with " + std::to_string(c.money));
        LogIn("P" + std::to_string(n++));
        Player()->add_trophy({0, 0});
        SetMoney(c.money);
        auto shop = Make();
        // The total score is read before the click, to show that buying spends money without
        // lowering the total.
        const std::int32_t total = Player()->progress()->score(2);
        shop->click({15, 25}, Buying());
        // The click opens the dialog; a step is needed before it stands on top.
        Step();
        auto* dialog = dynamic_cast<gui::TrophyBuyScreen*>(m_system->top());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->trophy().fname, "vase");
        Key(c.key);
        // Either key asks for a pop; the next step carries it out and removes the dialog.
        EXPECT_TRUE(m_system->has_pending_pop());
        Step();
        EXPECT_NE(m_system->top(), dialog);
        EXPECT_EQ(Money(), c.bought ? c.money - 50 : c.money);
        EXPECT_EQ(Player()->progress()->score(2), total);  // the total score stays
        // On a purchase the vase pair 0;1 is added beside the owned cup; otherwise it stays
        // absent.
        EXPECT_EQ(Player()->trophies().count({0, 1}), c.bought ? 1u : 0u);
    }
}

} } // namespace
