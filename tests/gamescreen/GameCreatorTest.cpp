// The desktop's game creator on a headless game: the fourteen answers the level model takes from it
// (the object callbacks, the action sink through the session's sender, the mouse, the hit shape,
// the image parameters of known and unknown presentations and pictures, the description readers,
// the objects and campaign data and the level's name), and the fresh start with and without a
// player.
#include "gamescreen/SimpleGameCreator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameWorld.h"
#include "campaign/ObjsDataReader.h"
#include "fenwix/AnimationData.h"
#include "gamescreen/BasicRenderer.h"
#include "gamescreen/ObjRenderer.h"
#include "logic/hit/Shape.h"
#include "logic/GameTestWorld.h"
#include "logic/game/GameAction.h"
#include "logic/game/Mission.h"
#include "support/ErrorText.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = game_world::gui;
namespace core = game_world::core;
namespace logic = game_world::logic;

// The level's own objects: cup shows a picture that exists, ghost one that does not, flat one whose
// frame table gives frames of no size.
const char* const level_objs_xml = R"(<?xml version="1.0" encoding="windows-1251"?>
<objects>
<obj0><name value="cup"/><presentation file_name="cup.png" junction_point="8;6"/></obj0>
<obj1><name value="ghost"/><presentation file_name="ghost.png"/></obj1>
<obj2><name value="flat"/><presentation file_name="flat.png"/></obj2>
</objects>
)";

// Renderer double that draws nothing and only reports its object. The object callback test fills
// the desktop's list with these to see which entries obj_changed replaces.
class ObjRendererDouble : public gui::BasicGameRenderer {
public:
    explicit ObjRendererDouble(std::shared_ptr<logic::Obj> obj) : BasicGameRenderer(nullptr, 0), m_obj(obj) {}
    bool is_finished() override { return false; }
    void draw(Zest::Graphics&) override {}
    void draw_under(Zest::Graphics&) override {}
    void update(float) override {}
    bool visible_when_paused() override { return true; }
    std::weak_ptr<logic::Obj> get_obj() override { return m_obj; }

private:
    // Held weakly, so the double does not keep its object alive.
    std::weak_ptr<logic::Obj> m_obj;
};

// Fixture on the headless game world. SetUp writes the level's object table and its pictures into
// the work folder, so each test finds them once it calls Show.
class GameCreatorTest : public game_world::GameWorld {
protected:
    void SetUp() override
    {
        // The base setup comes first; the writes below go into the work folder it provides.
        GameWorld::SetUp();
        // Stores the object table as the object file of the hall level.
        write("levels/hall_objs.xml", level_objs_xml);
        // A blank 32 by 16 picture. With cup's junction point 8;6 this gives the pivot 8/32 = 0.25
        // and 6/16 = 0.375 that the image test expects.
        WritePicture("data/Gui/Objects/cup.png", 32, 16);
        WritePicture("data/Gui/Objects/flat.png", 8, 8);
        // A frame table with one default frame and no size, next to flat's picture. The image test
        // expects this to log "frame size of" and fall back to the default parameters.
        const std::string frames = velko::fenwix::anim_file_bytes({velko::fenwix::AnimationFrame{}}, {0, 0});
        write_file(work_path("data/Gui/Objects/flat_anim.dat"), frames);
    }

    // Writes a blank PNG of the given size. An ASSERT in a void helper only leaves the helper, so
    // SetUp carries on after a failed write and the test then fails on a missing picture.
    void WritePicture(const std::string& relative, int width, int height)
    {
        Zest::ImageLib::Image picture;
        picture.Create(width, height);
        // The picture's folders may not exist yet under the work folder, so they are created
        // first.
        std::filesystem::create_directories(std::filesystem::path(work_path(relative)).parent_path());
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path(relative), &picture));
    }

    // Every test that uses the creator calls Show first.
    gui::SimpleGameCreator& Creator() { return Desktop().creator(); }
    // mark is a size of log_text taken before the call under test. Only expectation lines logged
    // after it are returned, so each check sees just its own call.
    std::string Expectations(std::size_t mark) { return test_world::expectation_lines_since(log_text(), mark); }
};

TEST_F(GameCreatorTest, AMissionPlayingForEveryAsk)
{
    Show();
    const std::shared_ptr<logic::Mission> first = Creator().mission();
    const std::shared_ptr<logic::Mission> second = Creator().mission();
    ASSERT_TRUE(first && second);
    // A pointer comparison: each ask gives a distinct Mission object.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->state(), logic::Mission::state_playing);
    // The game's own came from it.
    ASSERT_TRUE(Game().mission());
    EXPECT_EQ(Game().mission()->state(), logic::Mission::state_playing);
}

TEST_F(GameCreatorTest, ObjectCallbacks)
{
    Show();
    auto shown = std::make_shared<test_world::TestObj>("cup", "cup.png");
    auto other = std::make_shared<test_world::TestObj>("ghost", "ghost.png");
    // Two of the three doubles belong to shown.
    Desktop().add_renderer(std::make_shared<ObjRendererDouble>(shown));
    Desktop().add_renderer(std::make_shared<ObjRendererDouble>(other));
    Desktop().add_renderer(std::make_shared<ObjRendererDouble>(shown));

    // A removed object changes nothing here: its renderers notice it themselves.
    Creator().obj_removed_func()(shown);
    EXPECT_EQ(Desktop().renderers().size(), 3u);
    // No object renderer has a shape for it.
    try {
        Creator().obj_shape_func()(shown.get());
        ADD_FAILURE() << "a shape without a renderer";
    } catch (const std::exception& failure) {
        EXPECT_NE(std::string(failure.what()).find("Can not find Renderer for MaterialObj"), std::string::npos)
            << failure.what();
    }
    // A changed one loses its renderers and gets one object renderer at the end of the list.
    Creator().obj_changed_func()(shown.get());
    // Three entries minus shown's two doubles plus one new ObjRenderer leaves 2.
    ASSERT_EQ(Desktop().renderers().size(), 2u);
    // The double of the other object keeps its place at the front.
    EXPECT_EQ(Desktop().renderers().front()->get_obj().lock(), other);
    const auto renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(Desktop().renderers().back());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->get_obj().lock(), shown);
    EXPECT_EQ(Desktop().obj_renderer(shown.get()), renderer);
    // Its shape comes from that renderer.
    const std::shared_ptr<logic::Shape> shape = Creator().obj_shape_func()(shown.get());
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->is_ready());
    // An object that is no material object gets no renderer.
    Creator().obj_added_func()(std::make_shared<logic::Obj>());
    EXPECT_EQ(Desktop().renderers().size(), 2u);
    // A material object gets one.
    Creator().obj_added_func()(other);
    EXPECT_EQ(Desktop().renderers().size(), 3u);
}

TEST_F(GameCreatorTest, ActionsGoThroughTheSessionsSenderAndTheSenderIsHandedOut)
{
    Show();
    std::vector<std::int32_t> heard;
    // The client listens on the session's own sender, so it hears whatever the creator's sink
    // passes on.
    logic::GamePacketClient client(&Session().packet_sender());
    client.subscribe(logic::action_tip_used, [&](const logic::GameAction& action) { heard.push_back(action.type()); });
    client.subscribe(logic::action_get_packet_sender,
                     [&](const logic::GameAction& action) { heard.push_back(action.type()); });
    const logic::GameCreator::ActionFunc sink = Creator().action_func();
    sink(std::make_shared<logic::GameAction>(logic::action_tip_used));
    auto data = std::make_shared<logic::GameActionData_GamePacketSender>();
    // The packet sender action carries data that the handler fills with the sender's address. The
    // test keeps its own pointer to read it afterwards.
    sink(std::make_shared<logic::GameAction>(logic::action_get_packet_sender, data));
    // Both actions arrive in the order they were sent.
    EXPECT_EQ(heard, (std::vector<std::int32_t>{logic::action_tip_used, logic::action_get_packet_sender}));
    EXPECT_EQ(data->game_packet_sender, &Session().packet_sender());
}

TEST_F(GameCreatorTest, TheMouseInScreenPixels)
{
    Show();
    MoveMouse(123, 45);
    // The cursor callback returns the mouse position in screen pixels, unchanged, as floats.
    const velko::math::Vector2 point = Creator().cursor_pos_func()();
    EXPECT_EQ(point.x, 123.0f);
    EXPECT_EQ(point.y, 45.0f);
}

TEST_F(GameCreatorTest, ImageParametersOfThePresentationsPicture)
{
    Show();
    struct Case {
        const char* presentation;
        logic::ImageParams params;
        const char* expectation;  // part of the line logged; empty: none
    };
    // Only cup resolves fully: it gets its picture's size and a pivot from its junction point.
    // Every other case falls back to 128 by 128 with a centred pivot, and each logs a different
    // expectation: the name is unknown, ghost's picture is missing, or flat's frames have no size.
    const Case cases[] = {
        {"cup.png", {32.0f, 16.0f, 8.0f / 32.0f, 6.0f / 16.0f}, ""},
        {"unknown.png", {128.0f, 128.0f, 0.5f, 0.5f}, "presentation_exists(presentation_name)"},
        {"ghost.png", {128.0f, 128.0f, 0.5f, 0.5f}, "animation_data of"},
        {"flat.png", {128.0f, 128.0f, 0.5f, 0.5f}, "frame size of"},
    };
    const logic::GameCreator::ImageParamsFunc image_params = Creator().image_params_func();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presentation);
        // Marking the log before each case keeps one case's expectation from showing up in the
        // next.
        const std::size_t mark = log_text().size();
        logic::ImageParams params;
        // The fallback cases log rather than throw.
        EXPECT_NO_THROW(params = image_params(c.presentation));
        EXPECT_EQ(params.width, c.params.width);
        EXPECT_EQ(params.height, c.params.height);
        EXPECT_EQ(params.pivot_x, c.params.pivot_x);
        EXPECT_EQ(params.pivot_y, c.params.pivot_y);
        const std::string logged = Expectations(mark);
        // An empty expectation means the call must log nothing at all.
        if (*c.expectation == '\0')
            EXPECT_EQ(logged, "");
        else
            EXPECT_NE(logged.find(c.expectation), std::string::npos) << logged;
    }
}

TEST_F(GameCreatorTest, DescriptionReadersAnswerEmptyForAFileThatDoesNotLoad)
{
    Show();
    write("extra.xml", R"(<objects><obj0><name value="vase"/><presentation file_name="vase.png"/></obj0></objects>)");
    const std::string loads = work_path("extra.xml");
    const std::string missing = work_path("missing.xml");
    // Each of the three readers answers an empty string for a file that does not load.
    EXPECT_EQ(Creator().read_static_obj_data_func()(missing, "obj0"), "");
    EXPECT_EQ(Creator().read_dyn_obj_data_func()(missing, "obj0"), "");
    EXPECT_EQ(Creator().read_presentation_func()("vase", missing, "obj0/presentation"), "");
    // For a file that loads, the reader answers the object's name and, as a side effect, registers
    // the object in the session's data manager.
    EXPECT_EQ(Creator().read_static_obj_data_func()(loads, "obj0"), "vase");
    EXPECT_TRUE(Session().objs_data_manager().data().exist("vase"));
}

TEST_F(GameCreatorTest, DataOfTheSessionAndThePlayerAndTheLevelsPathAsItsName)
{
    Show();
    // Comparing the shared contents shows that the creator and the session hold the same data, not
    // copies.
    EXPECT_EQ(Creator().objs_data_manager().shared_contents(),
              Session().objs_data_manager().data().shared_contents());
    EXPECT_EQ(Creator().campaign_data(), Player()->progress().get());
    // The level's path serves as both the creator's level name and the name the game's marking
    // uses.
    EXPECT_EQ(Creator().level_name(), Desktop().level_info().path());
    EXPECT_EQ(Game().level_marking().fname(), Desktop().level_info().path());
    // Without progress, or without a player, there is no campaign data. (The game keeps its
    // pointer: the progress stays alive here.)
    const std::shared_ptr<core::CampaignProgressBase> progress = Player()->progress();
    Player()->set_progress(nullptr);
    EXPECT_EQ(Creator().campaign_data(), nullptr);
    // Logging out removes the player, so both the campaign data and the campaign player become
    // null.
    Session().log_out();
    EXPECT_EQ(Creator().campaign_data(), nullptr);
    EXPECT_EQ(Creator().campaign_player(), nullptr);
}

TEST_F(GameCreatorTest, AFreshStartCarriesTheWonLevelsMarkOver)
{
    // The won flag and the mark must be set before Show, because the fresh start reads them then.
    Player()->set_last_level_won(true);
    Player()->set_last_level_mark({2, 700});
    Show();
    // The mark {2, 700} carries over: lives become 2, and 700 becomes both the game's second mark
    // value and the mode's statistics counter, whose time base starts at 0.
    EXPECT_EQ(Game().lives(), 2);
    EXPECT_EQ(Game().second_mark_value(), 700);
    const core::GameStatistics& statistics = Player()->mode_statistics(Player()->game_mode());
    EXPECT_EQ(statistics.counter(), 700u);
    EXPECT_EQ(statistics.time_base(), 0.0f);
}

TEST_F(GameCreatorTest, AFreshStartWithoutAPlayerStartsTheGameAlone)
{
    Session().log_out();
    // The mark is taken before Show, so the expectation about the missing player, logged during
    // the start, is inside the checked range.
    const std::size_t mark = log_text().size();
    Show(Hall(""));
    // Without a player the game still starts and logs "EXPECT: player".
    EXPECT_TRUE(Game().started());
    EXPECT_NE(Expectations(mark).find("EXPECT: player"), std::string::npos) << Expectations(mark);
}

} } // namespace
