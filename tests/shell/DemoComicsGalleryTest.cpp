// The demo's comics, the way out of its won levels and its gallery, from the built demo's data: the
// start comics and the comics action after the pipes play their pages with typed captions in an
// image font, fly in, and end; the scaling screen's background, box, texts and sounds are there; the
// gallery shows the completed screen-sized rooms (not the half-width gallery) on its album page and
// zooms them. Nothing is reported missing on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DemoGameTest.h"
#include "campaign/Campaign.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Statics.h"
#include "framework/display/Image.h"
#include "framework/display/DDInterface.h"
#include "platform/Screen.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "shell/ComicsScreen.h"
#include "shell/GalleryScreen.h"
#include "shell/ScalingGameScreen.h"
#include "shell/ScalingGameScreenCreator.h"
#include "gamescreen/DemoLevelWorld.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace core = velko::game::core;

using test_support::DemoApp;

class DemoComics : public test_support::DemoGameTest {
protected:
    template <class Screen>
    void Next(DemoApp& app, Screen& screen)
    {
        gui::ScreenSystem& system = *app.screen_system();
        const auto at = screen.next_button().absolute_position();
        const auto size = screen.next_button().dimensions();
        system.input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        fenwix::SelectPressEvent press(&system.input());
        system.dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&system.input());
        system.dispatch_event(&release);
    }

    void Run(DemoApp& app, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            app.screen_system()->calculate();
            m_now += 50;
        }
    }

    // The frame as presented.
    std::vector<std::uint32_t> Frame(velko::game::GameApp& app)
    {
        EXPECT_TRUE(app.DrawFrame());
        std::vector<std::uint32_t> pixels;
        std::int32_t width = 0, height = 0;
        EXPECT_TRUE(app.mDDInterface->mScreen->read_pixels(pixels, width, height));
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 768);
        return pixels;
    }
};

TEST_F(DemoComics, TheStartComicsAndTheComicsActionPlayFromTheDemoData)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    LogInAPlayer(session);
    const std::size_t mark = log_text().size();

    // The comics action after the pipes, in the campaign's last level.
    bool found = false;
    for (const auto& id : session.campaign()->level_ids())
        for (const core::LevelActionDescriptor& action : session.campaign()->level(id).actions())
            if (action.kind() == core::LevelActionKind::comics) {
                const auto& data = dynamic_cast<const core::LevelActionData_Comics&>(*action.data());
                EXPECT_EQ(data.images_folder, "data/gui/comics/c1");
                EXPECT_EQ(data.fragments_skin_path, "menu/comics/c1");
                found = true;
            }
    EXPECT_TRUE(found);

    struct Case {
        const char* folder;
        const char* fragments;
        std::size_t pages;
    };
    for (const Case& c : {Case{"data/Gui/Comics/start", "menu/comics/start", 3},
                          Case{"data/gui/comics/c1", "menu/comics/c1", 2}}) {
        SCOPED_TRACE(c.folder);
        int ended = 0;
        auto comics = gui::create_comics_screen(&system, c.folder, c.fragments, [&] { ++ended; });
        controller.push_screen(comics);
        Run(app, 1);
        ASSERT_EQ(system.top(), comics.get());
        ASSERT_EQ(comics->pages().size(), c.pages);
        for (const gui::ComicsScreen::Page& page : comics->pages()) {
            EXPECT_EQ(page.picture.GetImage()->GetWidth(), 480);
            EXPECT_EQ(page.picture.GetImage()->GetHeight(), 340);
            EXPECT_GT(page.caption.size(), 20u);
            EXPECT_EQ(page.caption.find(u"menu/"), std::u16string::npos);
            EXPECT_GT(page.target.right - page.target.left, 0);
        }
        EXPECT_FALSE(comics->next_button().text().empty());
        // Faded in, its caption typed.
        Run(app, 140);
        EXPECT_EQ(comics->fade(), 255);
        const std::vector<std::uint32_t> shown = Frame(app);
        // The fragment shows in the middle at y 150, the caption below it, the rest is dark.
        EXPECT_NE(shown[(150 + 170) * 1024 + 512] & 0xffffffu, 0u);
        EXPECT_EQ(shown[700 * 1024 + 20] & 0xffffffu, 0u);
        for (std::size_t page = 0; page < c.pages; ++page) {
            Next(app, *comics);
            Run(app, 40);
        }
        ASSERT_EQ(comics->state(), gui::ComicsScreen::finished);
        const std::vector<std::uint32_t> page = Frame(app);
        const fenwix::IntRect& first = comics->pages()[0].target;
        EXPECT_NE(page[(first.top + 100) * 1024 + first.left + 100] & 0xffffffu, 0u);
        Next(app, *comics);
        EXPECT_EQ(ended, 1);
        Run(app, 3);
        EXPECT_NE(system.top(), comics.get());
    }
    EXPECT_EQ(log_text().find("Could not load", mark), std::string::npos);
    EXPECT_EQ(log_text().find("EXPECT", mark), std::string::npos);
}

// Over the demo's parlour, the way out of the won room: the panel slides out, the room shrinks into
// the frame's box over the wall with the room's title, then the completion runs and the line under it
// shows; its sounds are the demo's.
TEST_F(DemoComics, TheWayOutOfTheParlourShrinksItIntoTheFrame)
{
    demo_level::DemoLevelWorld world("0;0", "parlour");
    gui::ScreenSystem& system = *world.app().screen_system();
    const std::size_t mark = log_text().size();
    int completed = 0;
    const auto screen = gui::create_scaling_game_screen(&system, world.desktop(), [&] { ++completed; });
    ASSERT_NE(screen, nullptr);
    auto& scaling = dynamic_cast<gui::ScalingGameScreen&>(*screen);
    system.session_controller()->push_screen(screen);
    world.Step();
    ASSERT_EQ(system.top(), &scaling);
    EXPECT_EQ(scaling.box(), (fenwix::IntRect{256, 120, 768, 504}));
    EXPECT_EQ(scaling.title().text(), u"The parlour");
    EXPECT_EQ(scaling.second_text().text(), u"Click to go on");
    for (int i = 0; i < 4; ++i)
        world.Step();
    EXPECT_EQ(scaling.phase(), gui::ScalingGameScreen::interface_leaving);
    const std::vector<std::uint32_t> leaving = Frame(world.app());
    // The room fills the screen while the panel leaves.
    EXPECT_NE(leaving[100 * 1024 + 100] & 0xffffffu, 0u);
    for (int i = 0; i < 300 && scaling.phase() == gui::ScalingGameScreen::interface_leaving; ++i)
        world.Step();
    ASSERT_EQ(scaling.phase(), gui::ScalingGameScreen::scaling);
    for (int i = 0; i < 20; ++i)
        world.Step();
    Frame(world.app());
    for (int i = 0; i < 300 && scaling.phase() == gui::ScalingGameScreen::scaling; ++i)
        world.Step();
    ASSERT_EQ(scaling.phase(), gui::ScalingGameScreen::completed);
    EXPECT_EQ(completed, 1);
    const std::vector<std::uint32_t> framed = Frame(world.app());
    // The wall outside the frame differs from the room inside the box.
    EXPECT_NE(framed[60 * 1024 + 60] & 0xffffffu, framed[300 * 1024 + 512] & 0xffffffu);
    for (const char* sound : {"interface_disappear", "scaling", "complete"})
        EXPECT_TRUE(std::filesystem::exists(std::string("data/sound/game/ScalingGameScreen/") + sound + ".ogg")) << sound;
    for (const char* missing : {"game_image_box_dst", "top_screen", "Could not load"})
        EXPECT_EQ(log_text().find(missing, mark), std::string::npos) << missing;
}

// The rooms searched so far make the pages, in the order they were searched: the parlour and the
// attic fill the screen, the gallery's half-width windows make none; every room has its title. The album shows the parlour's picture in its box; a click zooms it to
// the screen and the buttons step aside.
TEST_F(DemoComics, TheGalleryShowsTheScreenSizedRoomsSearched)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    gui::SessionControllerBase& controller = *system.session_controller();
    core::Session& session = controller.session();
    LogInAPlayer(session);
    core::CampaignProgressBase& progress = *session.current_profile()->property<core::CampaignPlayer>()->progress();
    EXPECT_TRUE(gui::gallery_is_empty(system));
    // Every room the campaign plays has its title, which its page and its won screen show.
    for (const velko::PooledString& id : session.campaign()->level_ids())
        for (const core::LevelActionDescriptor& action : session.campaign()->level(id).actions())
            if (const auto* game = dynamic_cast<const core::LevelActionData_Game*>(action.data().get())) {
                EXPECT_TRUE(fenwix::existing_skin().has_text("menu/ScalingGameScreen/" + game->fname)) << game->fname;
            }
    const std::size_t mark = log_text().size();
    for (const char* level : {"0;0", "1;1", "0;1"}) {
        const velko::PooledString id(level);
        progress.set_level_id_curr(id);
        const std::size_t actions = session.campaign()->level(id).actions().size();
        for (std::uint32_t action = 0; action < actions; ++action)
            progress.on_action_done(id, action);
    }
    EXPECT_EQ(std::string(gui::gallery_level(system, 0).level_id.c_str()), "0;0");
    EXPECT_EQ(gui::gallery_level(system, 0).action_index, 1u);
    EXPECT_EQ(std::string(gui::gallery_level(system, 1).level_id.c_str()), "0;1");
    EXPECT_EQ(gui::gallery_level(system, 1).action_index, 1u);
    EXPECT_TRUE(gui::gallery_level(system, 2).level_id.empty());

    auto gallery = gui::create_gallery_screen(system);
    controller.push_screen(gallery);
    Run(app, 30);
    ASSERT_EQ(system.top(), gallery.get());
    ASSERT_NE(gallery->picture(), nullptr);
    EXPECT_EQ(gallery->caption().text(), u"The parlour");
    EXPECT_FALSE(gallery->prev_button().is_enabled());
    EXPECT_TRUE(gallery->next_button().is_enabled());
    const std::vector<std::uint32_t> page = Frame(app);
    // The album's paper beside the box, the picture inside it.
    EXPECT_NE(page[300 * 1024 + 100] & 0xffffffu, page[300 * 1024 + 500] & 0xffffffu);

    const fenwix::IntRect& box = gallery->box();
    system.input().set_position(box.left + 10, box.top + 10);
    fenwix::SelectPressEvent press(&system.input());
    system.dispatch_event(&press);
    fenwix::SelectReleaseEvent release(&system.input());
    system.dispatch_event(&release);
    EXPECT_EQ(gallery->picture_state(), gui::GalleryScreen::zooming_to_screen);
    Run(app, 60);
    EXPECT_EQ(gallery->picture_state(), gui::GalleryScreen::on_screen);
    Frame(app);
    Next(app, *gallery);
    for (int i = 0; i < 60 && gallery->turning(); ++i) {
        Run(app, 1);
        if (i == 10)
            Frame(app);
    }
    EXPECT_EQ(gallery->page(), 1);
    EXPECT_EQ(gallery->caption().text(), u"The attic by torchlight");
    for (const char* sound : {"from_box_to_screen", "from_screen_to_box", "by_screen", "by_box"})
        EXPECT_TRUE(std::filesystem::exists(std::string("data/sound/game/GalleryScreen/picture_state__") + sound + ".ogg"))
            << sound;
    EXPECT_EQ(log_text().find("Could not load", mark), std::string::npos);
}

// With the whole campaign played, every room whose window fills the screen is a page, in the order
// played, and its picture (the room's lowest placed object) is the screen's size: the rooms wider
// than the screen too, whose first screen is their picture. The gallery's two half-width windows make
// no page.
TEST_F(DemoComics, EveryScreenSizedRoomPlayedIsAPageWithAScreenSizedPicture)
{
    DemoApp app;
    app.Init();
    ASSERT_NO_FATAL_FAILURE(RunPastTheLoading(app));
    gui::ScreenSystem& system = *app.screen_system();
    core::Session& session = system.session_controller()->session();
    LogInAPlayer(session);
    core::CampaignProgressBase& progress = *session.current_profile()->property<core::CampaignPlayer>()->progress();
    for (const velko::PooledString& id : session.campaign()->level_ids()) {
        progress.set_level_id_curr(id);
        const std::size_t actions = session.campaign()->level(id).actions().size();
        for (std::uint32_t action = 0; action < actions; ++action)
            progress.on_action_done(id, action);
    }
    const std::size_t mark = log_text().size();
    std::vector<std::string> pages;
    for (int n = 0; n < 20; ++n) {
        const gui::GalleryPage page = gui::gallery_level(system, n);
        if (page.level_id.empty())
            break;
        const std::string scene = gui::gallery_scene_name(*session.campaign(), page);
        pages.push_back(scene);
        const Zest::SharedImageHandle picture = gui::level_background_image(session.objs_data_manager(), scene);
        ASSERT_NE(picture.GetImage(), nullptr) << scene;
        EXPECT_EQ(picture.GetImage()->GetWidth(), 1024) << scene;
        EXPECT_EQ(picture.GetImage()->GetHeight(), 768) << scene;
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"parlour", "attic", "kitchen", "garden", "study", "shed", "pantry"}));
    EXPECT_EQ(log_text().find("EXPECT", mark), std::string::npos) << log_text().substr(mark);
}

}} // namespace
