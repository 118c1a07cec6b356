// The game's base screens on the game screen system of a headless game application: the music a
// screen plays when it comes on top, the popped flag, and the dialog with a title and a text laid out
// from the skin by its type.
#include "shell/BasicScreen.h"
#include "shell/ModalScreenWithText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignFixture.h"
#include "base/PropertyManager.h"
#include "fenwix/MusicPlaylist.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/app/AppDataFolders.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicInterface.h"
#include "framework/text/Font.h"
#include "framework/widgets/WidgetManager.h"
#include "shell/GameApp.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "HeadlessGame.h"
#include "support/OfflineAudio.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace gui = velko::game::gui;
namespace fs = std::filesystem;

using Tracks = std::vector<std::string>;


// Tracks that play until the test ends them.
class RecordingMusic : public Zest::MusicInterface {
public:
    bool LoadMusic(int songId, const std::string& fileName) override
    {
        names[songId] = fileName;
        return true;
    }
    void FadeInMusic(int songId, int, double, bool) override
    {
        started.push_back(names[songId]);
        playing.insert(songId);
    }
    void FadeOutMusic(int songId, bool, double) override { playing.erase(songId); }
    bool IsMusicPlaying(int songId) override { return playing.count(songId) != 0; }
    void UnloadMusic(int songId) override { playing.erase(songId); }

    std::map<int, std::string> names;
    std::vector<std::string> started;  // the track names faded in, in order
    std::set<int> playing;
};

const char* const skin_xml = R"(<menu>
  <dialogs>
    <plain dimensions="300;200">
      <title position="0;12" color="10;20;30"/>
      <text color="40;50;60"/>
    </plain>
  </dialogs>
  <ask type="plain"><text position="20;60"/></ask>
  <sized type="plain"><text position="20;60" dimensions="150;40"/></sized>
  <pictured type="plain" background="data/images/dialog.png"><text position="10;30"/></pictured>
  <untyped><text position="5;5"/></untyped>
</menu>
)";

const char* const texts_xml = R"(<menu>
  <ask title="Leave the game?" text="Your progress is kept for the next time you play."/>
  <other title="Another title" text="Another text."/>
</menu>
)";

// Fonts for the dialog type, and for the skin base of a dialog without one ("" + "/title/font").
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="/text/font" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>
)";

const char* const common_skin_xml = R"(<menu>
  <game score_initial="1000"><fouls type="cursor_hide" value="3"/></game>
  <start playlist="music/start.txt"/>
  <first playlist="music/menu.txt"/>
  <second playlist="music/menu.txt"/>
  <in_order playlist="music/other.txt"/>
  <shuffled playlist="music/other.txt" playlist_random="true"/>
  <not_shuffled playlist="music/other.txt" playlist_random="false"/>
  <silent/>
</menu>
)";

class BaseScreensTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml}, [this] {
            m_music = new RecordingMusic;
            m_app->mMusicInterface = m_music;
            write("music/start.txt", "start.ogg\n");
            write("music/menu.txt", "menu_1.ogg\nmenu_2.ogg\n");
            write("music/other.txt", "other_1.ogg\nother_2.ogg\nother_3.ogg\n");
            WritePicture("data/images/dialog.png", 120, 80);
        });
        // The controller starts and shows its first screen, with its music; the tests' screens come
        // over it.
        Step();
        Step();
        ASSERT_EQ(Player().name(), "music/start.txt");
        ASSERT_EQ(m_music->started, Tracks({"start.ogg"}));
        m_music->started.clear();
    }

    void TearDown() override
    {
        m_screens.clear();
        StopGame();
        CampaignTestBase::TearDown();
    }

    // Opaque on its left half, clear on its right half.
    void WritePicture(const std::string& relative, int width, int height)
    {
        const fs::path path = work_path(relative);
        fs::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.GetBits()[y * width + x] = x < width / 2 ? 0xff806040u : 0x00000000u;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }


    template <class S>
    S& Make(const std::string& key)
    {
        auto screen = std::make_unique<S>(m_system.get(), key);
        S& made = *screen;
        m_screens.push_back(std::move(screen));
        return made;
    }

    gui::BasicScreen& Show(const std::string& key)
    {
        gui::BasicScreen& screen = Make<gui::BasicScreen>(key);
        m_system->push_screen(&screen);
        Step();
        return screen;
    }

    fenwix::MusicPlaylist& Player() { return m_app->music_playlist(); }

    RecordingMusic* m_music = nullptr;  // owned by the application
    std::vector<std::unique_ptr<gui::BasicScreen>> m_screens;
};

// ---------------------------------------------------------------------------------------------
// Music

TEST_F(BaseScreensTest, AScreenReadsItsPlaylistFromTheCommonSkin)
{
    const struct {
        const char* key;
        const char* playlist;
        bool random;
    } cases[] = {
        {"menu/first", "music/menu.txt", false},
        {"menu/in_order", "music/other.txt", false},  // no "playlist_random": file order
        {"menu/shuffled", "music/other.txt", true},
        {"menu/not_shuffled", "music/other.txt", false},
        {"menu/silent", "", false},
        {"menu/nowhere", "", false},
    };
    for (const auto& c : cases) {
        gui::BasicScreen& screen = Make<gui::BasicScreen>(c.key);
        EXPECT_EQ(screen.playlist(), c.playlist) << c.key;
        EXPECT_EQ(screen.playlist_random(), c.random) << c.key;
    }
}

TEST_F(BaseScreensTest, ComingOnTopPlaysTheScreensPlaylistInItsOrder)
{
    Show("menu/in_order");
    EXPECT_EQ(Player().name(), "music/other.txt");
    EXPECT_EQ(Player().mode(), fenwix::MusicPlaylist::sequential);
    EXPECT_EQ(m_music->started, Tracks({"other_1.ogg"}));

    Show("menu/shuffled");  // the same list: goes on, only the order changes
    EXPECT_EQ(Player().mode(), fenwix::MusicPlaylist::random);
    EXPECT_EQ(m_music->started, Tracks({"other_1.ogg"}));
}

TEST_F(BaseScreensTest, ASecondScreenWithTheLoadedPlaylistDoesNotRestartIt)
{
    Show("menu/first");
    EXPECT_EQ(m_music->started, Tracks({"menu_1.ogg"}));
    Show("menu/second");
    EXPECT_EQ(m_music->started, Tracks({"menu_1.ogg"}));
    EXPECT_EQ(m_music->playing.size(), 1u);

    // A screen without music leaves it playing; popping it brings the first list's screen back on
    // top, which does not restart it either.
    Show("menu/silent");
    m_system->pop_screen();
    Step();
    EXPECT_EQ(m_music->started, Tracks({"menu_1.ogg"}));
    EXPECT_EQ(m_music->playing.size(), 1u);
}

TEST_F(BaseScreensTest, StoppedMusicIsNotRevivedByAScreenWithTheSameList)
{
    Show("menu/first");
    m_app->stop_music();
    EXPECT_TRUE(m_music->playing.empty());
    Show("menu/second");
    EXPECT_TRUE(m_music->playing.empty());
    EXPECT_EQ(m_music->started, Tracks({"menu_1.ogg"}));

    // Another list starts again.
    Show("menu/in_order");
    EXPECT_EQ(m_music->started, Tracks({"menu_1.ogg", "other_1.ogg"}));
}

TEST_F(BaseScreensTest, SetPlaylistPlaysANewNameAtOnceAndIgnoresTheSameName)
{
    gui::BasicScreen& screen = Show("menu/silent");
    EXPECT_TRUE(m_music->started.empty());
    screen.set_playlist_random(true);
    EXPECT_TRUE(m_music->started.empty());  // takes effect with the next list
    screen.set_playlist("music/menu.txt");
    EXPECT_EQ(Player().name(), "music/menu.txt");
    EXPECT_EQ(Player().mode(), fenwix::MusicPlaylist::random);
    EXPECT_EQ(m_music->started.size(), 1u);

    m_app->stop_music();
    screen.set_playlist("music/menu.txt");  // equal: nothing
    EXPECT_EQ(m_music->started.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Popped flag

TEST_F(BaseScreensTest, ThePoppedFlagFollowsTheStack)
{
    gui::BasicScreen& screen = Show("menu/silent");
    EXPECT_FALSE(screen.is_popped());
    m_system->pop_screen();
    Step();
    EXPECT_TRUE(screen.is_popped());

    // Popped and pushed again in one step: on the stack, so not popped.
    m_system->push_screen(&screen);
    Step();
    m_system->pop_screen();
    m_system->push_screen(&screen);
    Step();
    EXPECT_EQ(m_system->top(), &screen);
    EXPECT_FALSE(screen.is_popped());
}

// The keep list and the screen's own flag read the same pops: a kept screen popped and pushed again
// in one step stays shown and kept; popped for good, it is released at the controller's next step.
TEST_F(BaseScreensTest, AKeptScreensPoppedFlagAgreesWithTheKeepList)
{
    gui::SessionControllerBase& controller = *m_system->session_controller();
    const std::size_t kept_before = controller.kept_count();
    auto screen = std::make_shared<gui::BasicScreen>(m_system.get(), "menu/silent");
    std::weak_ptr<gui::BasicScreen> watch = screen;
    controller.push_screen(screen);
    Step();
    ASSERT_EQ(m_system->top(), screen.get());

    m_system->pop_screen();
    controller.push_screen(screen);
    screen.reset();
    Step();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(m_system->top(), watch.lock().get());
    EXPECT_FALSE(watch.lock()->is_popped());
    EXPECT_EQ(controller.kept_count(), kept_before + 2);
    Step();
    EXPECT_FALSE(watch.expired());

    // Popped, then pushed again straight on the screen system (not through the keep list).
    m_system->pop_screen();
    m_system->push_screen(watch.lock().get());
    Step();
    ASSERT_FALSE(watch.expired());
    EXPECT_FALSE(watch.lock()->is_popped());

    m_system->pop_screen();
    Step();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(controller.kept_count(), kept_before);
}

TEST_F(BaseScreensTest, ScreensReachTheirScreenSystemAndController)
{
    gui::BasicScreen& screen = Make<gui::BasicModalScreen>("menu/silent");
    EXPECT_EQ(&screen.screen_system(), m_system.get());
    EXPECT_EQ(&screen.session_controller(),
              static_cast<gui::SessionControllerBase*>(m_system->session_controller().get()));
}

// ---------------------------------------------------------------------------------------------
// Dialog with a title and a text

TEST_F(BaseScreensTest, TheDialogIsLaidOutFromItsTypeAndItsNode)
{
    const struct {
        const char* key;
        int text_x, text_y, text_width, text_height;
    } cases[] = {
        // Without "text/@dimensions" the text runs to the dialog's right and bottom edges.
        {"menu/ask", 20, 60, 300 - 20, 200 - 60},
        {"menu/sized", 20, 60, 150, 40},
    };
    for (const auto& c : cases) {
        auto& dialog = Make<gui::ModalScreenWithText>(c.key);
        EXPECT_EQ(dialog.skin_base(), "menu/dialogs/plain") << c.key;
        EXPECT_EQ(dialog.name(), "menu/dialogs/plain") << c.key;
        EXPECT_EQ(dialog.text().position(), (velko::math::Point2<int>{c.text_x, c.text_y})) << c.key;
        EXPECT_EQ(dialog.text().dimensions(), (velko::math::Dimensions2<int>{c.text_width, c.text_height})) << c.key;
        // Every wrapped line fits the width.
        for (const std::u16string& line : dialog.text().lines())
            EXPECT_LE(fenwix::skin()->font("menu/dialogs/plain/text/font")->GetStringWidth(line), c.text_width) << c.key;
    }
    auto& dialog = Make<gui::ModalScreenWithText>("menu/ask");
    const auto title = dialog.title().size();
    ASSERT_GT(title.width, 20);
    EXPECT_EQ(dialog.title().position(), (velko::math::Point2<int>{(300 - title.width) / 2, 12}));
    EXPECT_EQ(dialog.title().dimensions(), title);
    EXPECT_GT(dialog.text().lines().size(), 1u);  // the text is wider than 280 pixels
}

TEST_F(BaseScreensTest, SetBodyTextKeepsTheTitleAndLaysOutAgain)
{
    auto& dialog = Make<gui::ModalScreenWithText>("menu/ask");
    const auto title_size = dialog.title().size();
    const auto title_at = dialog.title().position();
    const std::size_t lines = dialog.text().lines().size();

    dialog.set_body_text(u"Short.");
    EXPECT_EQ(dialog.text().text(), u"Short.");
    EXPECT_LT(dialog.text().lines().size(), lines);
    EXPECT_EQ(dialog.title().size(), title_size);
    EXPECT_EQ(dialog.title().position(), title_at);

    dialog.set_text("menu/other");
    EXPECT_EQ(dialog.text().text(), u"Another text.");
    EXPECT_NE(dialog.title().size(), title_size);
    EXPECT_EQ(dialog.title().position().x, (300 - dialog.title().size().width) / 2);
}

TEST_F(BaseScreensTest, ABackgroundGivesTheDialogItsSizeAndInputMask)
{
    auto& dialog = Make<gui::ModalScreenWithText>("menu/pictured");
    EXPECT_EQ(dialog.control_dimensions(), (velko::math::Dimensions2<int>{120, 80}));
    // The text follows the new size.
    EXPECT_EQ(dialog.text().dimensions(), (velko::math::Dimensions2<int>{120 - 10, 80 - 30}));
    const auto at = dialog.control()->position();
    EXPECT_TRUE(dialog.control()->contains({at.x + 10, at.y + 10}));
    EXPECT_FALSE(dialog.control()->contains({at.x + 100, at.y + 10}));
}

TEST_F(BaseScreensTest, ADialogWithoutATypeIsMadeAndLogged)
{
    const std::size_t mark = log_mark();
    auto& dialog = Make<gui::ModalScreenWithText>("menu/untyped");
    EXPECT_EQ(dialog.skin_base(), "");
    EXPECT_EQ(gui::dialog_skin_base("menu/untyped"), "");
    EXPECT_EQ(gui::dialog_skin_base("menu/ask"), "menu/dialogs/plain");
    EXPECT_NE(expectations(mark).find("EXPECT: !skin_path_base.empty()"), std::string::npos) << log_text();
}

} } // namespace
