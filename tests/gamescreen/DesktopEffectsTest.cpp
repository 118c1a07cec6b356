// The desktop's answers that bring the level's effects in, on a headless level: an unlocked object's
// stars (its callback run when they go), the bonus task's pop-up, the level's light sources collected
// and a switched one added, the ghosts handed every click first, and the developer's open effect on
// every dynamic object.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EffectsWorld.h"
#include "gamescreen/EffectRenderers.h"
#include "gamescreen/Ghost.h"
#include "gamescreen/GhostRenderer.h"
#include "gamescreen/Interface.h"
#include "gamescreen/Lighting.h"
#include "gamescreen/ObjRenderer.h"
#include "gamescreen/TextRenderer.h"
#include "fenwix/gui/Events.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = effects_world::gui;
namespace logic = effects_world::logic;
namespace fenwix = effects_world::fenwix;
using effects_world::Vector2;

// Fixture over EffectsWorld. SetUp runs the base set-up first so the world exists, then shows the
// screen, so every test starts with the game desktop on screen and its renderers live.
class DesktopEffectsTest : public effects_world::EffectsWorld {
protected:
    void SetUp() override
    {
        EffectsWorld::SetUp();
        Show();
    }
    // Wraps the type and optional payload in a GameAction and hands it straight to the desktop's
    // on_game_action, skipping the session. Actions that carry nothing use the empty default
    // payload.
    void Send(std::int32_t type, std::shared_ptr<logic::GameActionData> data = {})
    {
        Desktop().on_game_action(std::make_shared<logic::GameAction>(type, std::move(data)));
    }
    // A whole click: the pointer moves first so the press lands at (x, y), then a press and a
    // release are dispatched through the screens in that order.
    void ClickAt(int x, int y)
    {
        MoveMouse(x, y);
        fenwix::SelectPressEvent press(&Screens().input());
        Screens().dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&Screens().input());
        Screens().dispatch_event(&release);
    }
    // A big ghost of the desktop's list, grown and standing at (200, 100).
    std::shared_ptr<gui::GhostRenderer> Hunt()
    {
        auto ghost = std::make_shared<gui::Ghost>(&Desktop(), 0.5f);
        Zest::SharedImageHandle small;
        small.SetKeptImage(drawer_world::filled(10, 10, 0xFFFFFFFFu));
        // The 10 x 10 white picture is set into a box, so the ghost has an area that a click can
        // hit.
        ghost->set_image_in_rect(small, 1.0f, logic::BoxF{10.0f, 200.0f, 40.0f, 230.0f});
        auto hunt = std::make_shared<gui::GhostRenderer>(&Desktop(), ghost);
        Desktop().add_renderer(hunt);
        hunt->update(0.6f);
        // The position is set after the update, so the ghost stands where
        // GhostsTakeEveryClickFirst clicks.
        hunt->ghost()->set_position({200.0f, 100.0f});
        return hunt;
    }
};

TEST_F(DesktopEffectsTest, AnUnlockedObjectsStarsRunItsCallbackWhenTheyGo)
{
    File("box", "box.png", 16, 16);
    auto box = std::make_shared<test_world::TestDynamicObj>("box", "box", "box.png");
    // The x is given as 50 less PlaneX(), so the box is placed relative to the plane's offset
    // rather than at a raw 50.
    box->position() = logic::Position(0, 0, {50.0f - PlaneX(), 60.0f}, 1, true);
    box->position().draw_params(0) = drawer_world::rect_params(16, 16);
    Game().append_obj(box);
    // Drawing a frame gives the box its renderer; AnObjectWithoutARendererOpensSilently shows that
    // an object without one is not acknowledged.
    DrawFrame();

    // Counts the callback's runs. It is captured by reference, so the unlock must not run it after
    // the test ends.
    int done = 0;
    const auto unlock = std::make_shared<logic::GameActionDynObjUnlock>(box.get(), [&] { ++done; });
    // Clearing the recorded sounds makes the count below reflect only this unlock.
    m_sounds->names.clear();
    Send(logic::action_dyn_obj_unlock, unlock);
    EXPECT_TRUE(unlock->acknowledged);
    ASSERT_EQ(Renderers<gui::OpenObjRenderer>().size(), 1u);
    EXPECT_FALSE(Renderers<gui::OpenObjRenderer>().front()->spots().empty());
    EXPECT_EQ(m_sounds->count("dyn_obj_unlock"), 1);
    // The open effect does not hold the level's end.
    EXPECT_TRUE(EffectsFinished());
    // The callback has not run on sending; it runs only once the open effect's renderer is
    // dropped, as the next two lines check.
    EXPECT_EQ(done, 0);
    Drop<gui::OpenObjRenderer>();
    EXPECT_EQ(done, 1);
}

TEST_F(DesktopEffectsTest, AnObjectWithoutARendererOpensSilently)
{
    int done = 0;
    // Never appended to the game and never drawn, so the desktop has no renderer for it.
    test_world::TestDynamicObj unseen("x", "x", "x.png");
    const auto unlock = std::make_shared<logic::GameActionDynObjUnlock>(&unseen, [&] { ++done; });
    m_sounds->names.clear();
    Send(logic::action_dyn_obj_unlock, unlock);
    // With no renderer, the action is left unacknowledged: no effect, no sound, and the callback
    // is never run.
    EXPECT_FALSE(unlock->acknowledged);
    EXPECT_TRUE(Renderers<gui::OpenObjRenderer>().empty());
    EXPECT_EQ(m_sounds->count("dyn_obj_unlock"), 0);
    EXPECT_EQ(done, 0);
}

TEST_F(DesktopEffectsTest, ACompletedBonusTaskPopsItsScoreUp)
{
    SetLevelScore(100);
    Send(logic::action_bonus_task_complete, std::make_shared<logic::GameActionData_BonusTaskComplete>(40));
    // The bonus of 40 is added to the level's 100, giving 140.
    EXPECT_EQ(Progress().score(0), 140);
    const auto texts = Renderers<gui::TextRenderer>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front()->lines(), std::vector<std::u16string>{u"+40!"});
    const velko::fenwix::IntRect sheet = Desktop().interface().bonus_task_rect();
    // The text stands at the centre of the bonus task's rectangle. The halving is integer before
    // the cast, so left 10 and right 21 give 15, not 15.5.
    EXPECT_EQ(texts.front()->position(), (Vector2{static_cast<float>((sheet.left + sheet.right) / 2),
                                                   static_cast<float>((sheet.top + sheet.bottom) / 2)}));
}

TEST_F(DesktopEffectsTest, TheLightingCollectsTheLevelsLightSourcesAndASwitchedOne)
{
    effects_world::write_png("data/gui/images/dark.png", 400, 300, effects_world::plain(0xFF101010u));
    logic::PresentationData& lamp = File("lamp", "lamp.png", 16, 16);
    // Only the lamp presentation gets a light source, so of the two objects added below only the
    // lamp is collected.
    lamp.light_source = std::make_shared<logic::PresentationData::LightSource>();
    // The darkening picture written above is named without its ".png".
    Desktop().lighting().set_darkening("data/gui/images/dark");
    const auto lit = Add("lamp", "lamp.png", 100.0f, 100.0f, 16.0f, 16.0f);
    Add("box", "box.png", 150.0f, 100.0f, 16.0f, 16.0f);
    Send(logic::action_level_objs_created);
    ASSERT_EQ(Desktop().lighting().light_sources().size(), 1u);
    EXPECT_EQ(Desktop().lighting().light_sources().front().obj.lock(), lit);

    // Added after the level's objects were collected, so this lamp is not a light source until the
    // change action names it.
    const auto later = Add("lamp", "lamp.png", 200.0f, 100.0f, 16.0f, 16.0f);
    m_sounds->names.clear();
    Send(logic::action_light_source_change, std::make_shared<logic::GameActionLightSourceChange>(later));
    // The same change is sent twice. The list grows to 2, not 3, so a duplicate is not added
    // again, yet the sound plays on each send.
    Send(logic::action_light_source_change, std::make_shared<logic::GameActionLightSourceChange>(later));
    EXPECT_EQ(Desktop().lighting().light_sources().size(), 2u);
    EXPECT_EQ(m_sounds->count("light_source_changed"), 2);
}

TEST_F(DesktopEffectsTest, GhostsTakeEveryClickFirst)
{
    const auto hunt = Hunt();
    std::vector<std::string> log;
    // The client listens through the session's packet sender, so it sees the click as it is
    // announced.
    logic::GamePacketClient client;
    client.set_sender(&Session().packet_sender());
    client.subscribe(logic::action_on_click, [&](const logic::GameAction&) {
        // std::to_string of the bool gives "1" when the ghost's life has already dropped below 1
        // at the moment of the announcement.
        log.push_back("announced, life " + std::to_string(hunt->life() < 1.0f));
    });
    // Aims at the point where Hunt placed the ghost.
    ClickAt(200, 100);
    // The ghost was hit before the click was announced.
    EXPECT_EQ(log, std::vector<std::string>{"announced, life 1"});
    EXPECT_LT(hunt->life(), 1.0f);

    // The level gets no click during the hunt.
    EXPECT_FALSE(Desktop().game_cursor_mode());
}

TEST_F(DesktopEffectsTest, TheDevelopersSwitchOpensEveryDynamicObjectShownOnAClick)
{
    File("box", "box.png", 16, 16);
    // Two boxes at x 50 and 150, both well away from the click at (300, 200).
    for (const float x : {50.0f, 150.0f}) {
        auto box = std::make_shared<test_world::TestDynamicObj>("box", "box", "box.png");
        box->position() = logic::Position(0, 0, {x - PlaneX(), 60.0f}, 1, true);
        box->position().draw_params(0) = drawer_world::rect_params(16, 16);
        Game().append_obj(box);
    }
    DrawFrame();
    // Without the switch, a click off the objects opens nothing.
    ClickAt(300, 200);
    EXPECT_TRUE(Renderers<gui::OpenObjRenderer>().empty());
    // With the switch on, a single click anywhere opens each dynamic object shown, one renderer
    // per box, so 2.
    Configure("debug/@play_open_obj", "true");
    ClickAt(300, 200);
    EXPECT_EQ(Renderers<gui::OpenObjRenderer>().size(), 2u);
}

} } // namespace
