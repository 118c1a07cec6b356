// The gallery on a headless game with a campaign of screen-sized and wider scenes: its pages are the
// completed screen-sized scenes in completion order with the lowest object's picture and the scene's
// caption; prev and next are enabled by the pages around, and off during a turn; odd pages mirror the
// background; a click in the box zooms, and a click during a zoom ends it with its sound.
#include "support/PixelNear.h"
#include "shell/GalleryScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Stream.h"
#include "campaign/CampaignPlayer.h"
#include "campaign/CampaignProgress.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "logic/level/LevelMarking.h"
#include "logic/level/Place.h"
#include "logic/level/Position.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fs = std::filesystem;
namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace logic = velko::game::logic;
namespace fenwix = velko::fenwix;

// Records every sound name the gallery looks up, then leaves the lookup to the base manager; the
// tests read the last name to see which sound a zoom asked for.
class RecordingSounds : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        // The name is recorded before the base lookup, so a name the base manager cannot find is
        // still recorded.
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    std::string last() const
    {
        // Before any lookup it gives an empty string, which no expected sound name equals.
        if (names.empty())
            return {};
        // Keeps only what follows the last slash or backslash: "sounds/picture_state__by_box"
        // gives "picture_state__by_box"; with no separator, find_last_of returns npos, npos + 1
        // wraps to 0, and the whole name is kept.
        return names.back().substr(names.back().find_last_of("\\/") + 1);
    }
    std::vector<std::string> names;
};

// The next and prev buttons carry a second position for when the picture fills the screen; the
// zoom test expects next at 900;800 there and back at 900;700 in the box.
const char* const skin_xml = R"(<menu>
  <start position="0;0" dimensions="400;300"/>
  <GalleryScreen position="0;0" dimensions="1024;768">
    <back position="10;700" dimensions="80;30"/>
    <next position="900;700" dimensions="80;30" position_when_picture_by_screen="900;800"/>
    <prev position="800;700" dimensions="80;30" position_when_picture_by_screen="800;800"/>
  </GalleryScreen>
</menu>
)";

// Captions are keyed by scene file name, so page b is captioned "Scene B".
const char* const texts_xml = R"(<menu><ScalingGameScreen><a>Scene A</a><b>Scene B</b><c>Scene C</c></ScalingGameScreen></menu>
)";

const char* const manifest_xml = R"(<ResourceManifest><Resources id="Init">
  <Font id="menu/GalleryScreen/text" path="!sys:DejaVu Sans" size="12"/>
</Resources></ResourceManifest>
)";

// The picture box spans x 100..299 and y 75..224, so (150, 100) is inside it, (99, 100) just left
// of it, and (50, 50) outside it; the background is the album written in SetUp.
const char* const common_xml = R"(<menu>
  <game score_initial="1000"/>
  <GalleryScreen background_image="data/album">
    <picture_box_dst position="100;75" dimensions="200;150"/>
    <text position="100;240" dimensions="200;30" color="255;255;255"/>
  </GalleryScreen>
</menu>
)";

// Level 0: scene a, then comics; level 1: the wide scene, then b; level 2: c.
const char* const campaign_levels = R"(<chapter0 background="c0">)"
                                    R"(<level0 level_button_id="b0"><action0 type="game" fname="a"/><action1 type="comics" images_folder="data/comics" fragments_skin_path="menu/comics/x"/></level0>)"
                                    R"(<level1 level_button_id="b1"><action0 type="game" fname="wide"/><action1 type="game" fname="b"/></level1>)"
                                    R"(<level2 level_button_id="b2"><action0 type="game" fname="c"/></level2>)"
                                    R"(</chapter0>)";

// One opaque ARGB colour per scene, so a sampled pixel tells which page is drawn; a and wide share
// red, but wide never gets a page.
constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kGreen = 0xff00ff00u;
constexpr std::uint32_t kBlue = 0xff0000ffu;

class GalleryScreenTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        // The callback writes every file before the game starts; the campaign's action fnames
        // match the scene names written here.
        StartGame({skin_xml, texts_xml, manifest_xml, common_xml}, [this] {
            write("levels/campaign.xml", campaign_files::campaign_file(campaign_files::campaign("graph", campaign_levels)));
            WriteScene("a", 1024, kRed);
            // 1400 wide, so not screen-sized: completing it adds no page.
            WriteScene("wide", 1400, kRed);
            WriteScene("b", 1024, kGreen);
            WriteScene("c", 1024, kBlue);
            // The album: white on its left half, dark on its right.
            Zest::ImageLib::Image album;
            album.Create(1024, 768);
            // White on the left half and dark on the right, so a sample at (20, 20) tells a plain
            // background from a mirrored one.
            for (int y = 0; y < 768; ++y)
                for (int x = 0; x < 1024; ++x)
                    album.GetBits()[y * 1024 + x] = x < 512 ? 0xffffffffu : 0xff202020u;
            fs::create_directories(work_path("data"));
            ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("data/album.png"), &album));
            // Points the object pictures at the folder WritePicture fills, then reloads the values
            // so the change applies.
            velko::app_config().set("data/@objects_images_folder", work_path("images"));
            velko::app_config().load_values();
        });
        // The sound manager is swapped only once StartGame has made the application; the
        // replacement is handed to the application, which owns it from then on.
        delete m_app->mSoundManager;
        m_sounds = new RecordingSounds(&m_window, false);
        m_app->mSoundManager = m_sounds;
        Step();
        Step();
        // A current profile is needed for Progress to reach a campaign player; the assert below
        // guards every later Done.
        Controller().profiles().add(std::make_shared<core::Profile>("Ann"));
        Session().set_current_profile(Controller().profiles().find("Ann"));
        ASSERT_NE(Progress(), nullptr);
    }

    void TearDown() override
    {
        // Checked because SetUp may have failed before the screen system existed.
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        fenwix::release_sound_handles();
        StopGame();
        velko::app_config().reset_for_tests();
        CampaignTestBase::TearDown();
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }
    core::Session& Session() { return Controller().session(); }
    core::CampaignProgressBase* Progress()
    {
        // Each link may be missing: no profile, no campaign player or no progress all give
        // nullptr.
        const auto profile = Session().current_profile();
        const auto player = profile ? profile->property<core::CampaignPlayer>() : nullptr;
        return player ? player->progress().get() : nullptr;
    }

    // A scene whose window is width x 768, its lowest place showing a 1024 x 768 picture of the colour
    // (a higher place shows a white one).
    void WriteScene(const std::string& name, int width, std::uint32_t colour)
    {
        // The window and the plane both take the given width; that width decides whether the scene
        // counts as screen-sized.
        write("levels/" + name + ".xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root><level><window0 position=\"0;0\" dimensions=\"" +
                                             std::to_string(width) + ";768\"/><plane0 dimensions=\"" +
                                             std::to_string(width) + ";768\"/></level></root>\n");
        write("levels/" + name + "_objs.xml",
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<static_objects>"
              "<obj0><name value=\"" + name + "_back\"/><presentation file_name=\"" + name + "_back.png\"/></obj0>"
              "<obj1><name value=\"" + name + "_top\"/><presentation file_name=\"white.png\"/></obj1>"
              "</static_objects>\n");
        // Two places: one shows the 40 x 40 white picture, and the _back place, the lowest per the
        // comment above, shows the full-size coloured picture the gallery uses.
        std::list<logic::Place> places;
        places.emplace_back(0, logic::Position(0, 0, {500.0f, 300.0f}, 3, true));
        places.back().set_obj_name(name + "_top");
        places.emplace_back(1, logic::Position(0, 0, {0.0f, 0.0f}, -2, true));
        places.back().set_obj_name(name + "_back");
        logic::LevelMarking marking;
        marking.set_places(places);
        // The marking goes beside the level as name.dat.
        velko::io::OFStream out(work_path("levels/" + name + ".dat"));
        marking.write_marking(out);
        out.close();
        WritePicture("images/" + name + "_back.png", 1024, 768, colour);
        // Every scene rewrites the same white picture, so the last write leaves it unchanged.
        WritePicture("images/white.png", 40, 40, 0xffffffffu);
    }

    void WritePicture(const std::string& relative, int width, int height, std::uint32_t colour)
    {
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = colour;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    void Done(const std::string& level, std::uint32_t action)
    {
        // Level ids are "chapter;level", e.g. "0;1" for level 1 of chapter 0.
        const velko::PooledString id(level);
        // Making the level current first ties the completed action to it; completion order is the
        // order of these calls.
        Progress()->set_level_id_curr(id);
        Progress()->on_action_done(id, action);
    }

    // The wide scene, b, a, the comics and c: pages b, a, c.
    void CompleteAll()
    {
        // The order yields pages b, a, c: wide is not screen-sized and the comics action is not a
        // game.
        Done("0;1", 0);
        Done("0;1", 1);
        Done("0;0", 0);
        Done("0;0", 1);
        Done("0;2", 0);
    }

    std::shared_ptr<gui::GalleryScreen> Show()
    {
        // One step after the push lets the screen lay itself out before the test reads it.
        auto gallery = gui::create_gallery_screen(*m_system);
        Controller().push_screen(gallery);
        Step();
        return gallery;
    }

    void ClickAt(int x, int y)
    {
        // The position is set first, as both events are built from the input's current state.
        m_system->input().set_position(x, y);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    void Click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        // Five pixels in from the control's top-left corner, so the click lands inside it.
        ClickAt(at.x + 5, at.y + 5);
    }

    std::unique_ptr<Zest::MemoryImage> Draw(gui::GalleryScreen& gallery)
    {
        // A fresh, cleared screen-sized target holds only what the gallery draws.
        auto target = std::make_unique<Zest::MemoryImage>();
        target->Create(1024, 768);
        target->Clear();
        Zest::Graphics g(target.get());
        gallery.on_screen_control_draw(&g);
        return target;
    }

    // Within one step a channel: stretched drawing may lose the last one.
    static bool Near(std::uint32_t pixel, std::uint32_t colour)
    {
        return test_support::channels_near(pixel, colour, 2);
    }

    // Assumes a 1024-wide image, as every image Draw returns is.
    static std::uint32_t Pixel(Zest::MemoryImage& image, int x, int y) { return image.GetBits()[y * 1024 + x]; }

    void TurnTo(gui::GalleryScreen& gallery, fenwix::ImageTextPushButton& button)
    {
        Click(button);
        // At most 400 steps; the ASSERT makes a stuck turn a fatal failure, which callers catch
        // with ASSERT_NO_FATAL_FAILURE.
        for (int i = 0; i < 400 && gallery.turning(); ++i)
            Step();
        ASSERT_FALSE(gallery.turning());
    }

    RecordingSounds* m_sounds = nullptr;  // owned by the application
};

TEST_F(GalleryScreenTest, PagesAreTheCompletedScreenSizedScenesInCompletionOrder)
{
    // With no completed action there is no page at all.
    EXPECT_TRUE(gui::gallery_is_empty(*m_system));
    Done("0;1", 0);
    // Only the wide scene: still no page.
    EXPECT_TRUE(gui::gallery_is_empty(*m_system));
    Done("0;1", 1);
    Done("0;0", 0);
    Done("0;0", 1);
    Done("0;2", 0);
    EXPECT_FALSE(gui::gallery_is_empty(*m_system));
    // Page 0 is b (action 1 of level 1), page 1 is a, page 2 is c.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {{"0;1", 1}, {"0;0", 0}, {"0;2", 0}};
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const gui::GalleryPage page = gui::gallery_level(*m_system, static_cast<int>(n));
        EXPECT_EQ(std::string(page.level_id.c_str()), expected[n].first) << n;
        EXPECT_EQ(page.action_index, expected[n].second) << n;
    }
    // Indexes past either end give an empty level id rather than a page.
    EXPECT_TRUE(gui::gallery_level(*m_system, 3).level_id.empty());
    EXPECT_TRUE(gui::gallery_level(*m_system, -1).level_id.empty());

    // The page's picture is its lowest object's, and its caption the scene's title.
    const auto gallery = Show();
    ASSERT_NE(gallery->picture(), nullptr);
    // 1024 wide, so the picture is the coloured background, not the 40 x 40 white one.
    EXPECT_EQ(gallery->picture()->GetWidth(), 1024);
    EXPECT_EQ(gallery->caption().text(), u"Scene B");
    const auto image = Draw(*gallery);
    EXPECT_TRUE(Near(Pixel(*image, 150, 100), kGreen));
    // One pixel left of the box, the album's white left half shows.
    EXPECT_TRUE(Near(Pixel(*image, 99, 100), 0xffffffffu));
}

// Prev is off on page 0 and next on the last page; both are off during a turn; odd pages mirror the
// background.
TEST_F(GalleryScreenTest, ButtonsFollowThePagesAndOddPagesMirrorTheBackground)
{
    CompleteAll();
    const auto gallery = Show();
    EXPECT_FALSE(gallery->prev_button().is_enabled());
    EXPECT_TRUE(gallery->next_button().is_enabled());
    // Page 0 is even, so the background is drawn as is: white at the left.
    EXPECT_TRUE(Near(Pixel(*Draw(*gallery), 20, 20), 0xffffffffu));

    // The page and caption change at once; the turn itself runs over later steps with both buttons
    // off.
    Click(gallery->next_button());
    EXPECT_TRUE(gallery->turning());
    EXPECT_FALSE(gallery->prev_button().is_enabled());
    EXPECT_FALSE(gallery->next_button().is_enabled());
    EXPECT_EQ(gallery->page(), 1);
    EXPECT_EQ(gallery->caption().text(), u"Scene A");
    for (int i = 0; i < 400 && gallery->turning(); ++i)
        Step();
    ASSERT_FALSE(gallery->turning());
    EXPECT_TRUE(gallery->prev_button().is_enabled());
    EXPECT_TRUE(gallery->next_button().is_enabled());
    const auto odd = Draw(*gallery);
    // Mirrored: the dark half now lies on the left and the white half on the right.
    EXPECT_TRUE(Near(Pixel(*odd, 20, 20), 0xff202020u));
    EXPECT_TRUE(Near(Pixel(*odd, 1000, 20), 0xffffffffu));
    EXPECT_TRUE(Near(Pixel(*odd, 150, 100), kRed));

    ASSERT_NO_FATAL_FAILURE(TurnTo(*gallery, gallery->next_button()));
    EXPECT_EQ(gallery->page(), 2);
    // Page 2 is the last, so next stays off after the turn.
    EXPECT_FALSE(gallery->next_button().is_enabled());
    EXPECT_TRUE(Near(Pixel(*Draw(*gallery), 150, 100), kBlue));
    ASSERT_NO_FATAL_FAILURE(TurnTo(*gallery, gallery->prev_button()));
    EXPECT_EQ(gallery->page(), 1);
}

// A click outside the box does nothing; inside, the picture zooms to the screen with the buttons
// moving aside; a click during a zoom ends it at once with its sound.
TEST_F(GalleryScreenTest, ClicksZoomThePictureAndEndAZoomWithItsSound)
{
    CompleteAll();
    const auto gallery = Show();
    // Outside the box, the click leaves the picture where it is.
    ClickAt(50, 50);
    EXPECT_EQ(gallery->picture_state(), gui::GalleryScreen::in_box);
    ClickAt(150, 100);
    EXPECT_EQ(gallery->picture_state(), gui::GalleryScreen::zooming_to_screen);
    EXPECT_EQ(m_sounds->last(), "picture_state__from_box_to_screen");
    EXPECT_TRUE(gallery->next_mover().moving());
    EXPECT_FALSE(gallery->next_button().is_visible());
    Step();
    // Any click during the zoom ends it at once, wherever it lands; the button reappears at its
    // screen-mode position.
    ClickAt(600, 600);
    EXPECT_EQ(gallery->picture_state(), gui::GalleryScreen::on_screen);
    EXPECT_EQ(m_sounds->last(), "picture_state__by_screen");
    EXPECT_FALSE(gallery->next_mover().moving());
    EXPECT_TRUE(gallery->next_button().is_visible());
    EXPECT_EQ(gallery->next_button().position(), (velko::math::Point2<int>{900, 800}));
    // The zoomed picture fills the screen, so a point far outside the box shows green.
    EXPECT_TRUE(Near(Pixel(*Draw(*gallery), 600, 600), kGreen));

    // Back into the box by the motion alone.
    ClickAt(600, 600);
    EXPECT_EQ(gallery->picture_state(), gui::GalleryScreen::zooming_to_box);
    EXPECT_EQ(m_sounds->last(), "picture_state__from_screen_to_box");
    // Up to 400 steps for the motion back to end by itself, with no click.
    for (int i = 0; i < 400 && gallery->picture_state() == gui::GalleryScreen::zooming_to_box; ++i)
        Step();
    EXPECT_EQ(gallery->picture_state(), gui::GalleryScreen::in_box);
    EXPECT_EQ(m_sounds->last(), "picture_state__by_box");
    // Back in the box, next returns to its normal position.
    EXPECT_EQ(gallery->next_button().position(), (velko::math::Point2<int>{900, 700}));

    // Esc closes the gallery.
    fenwix::KeyPressEvent escape(&m_system->input(), 27, false);
    // Key 27 is Esc; the step after it lets the screen system remove the gallery.
    m_system->dispatch_event(&escape);
    Step();
    EXPECT_FALSE(m_system->contains(gallery.get()));
}

}} // namespace
