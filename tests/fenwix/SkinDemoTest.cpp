// The demo game's two skins, set up as the program sets them up and its "Init" group loaded headless
// from the built demo folder; the level model's and the session's reads answered by them.
#include "SkinModuleReset.h"
#include "SoundWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "campaign/FoulsParams.h"
#include "fenwix/AnimationData.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "logic/game/SkinServices.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
namespace logic = velko::game::logic;
namespace core = velko::game::core;

// Each test runs on the sound world with a resource manager on its application and both skins
// built from the demo's data files, with the "Init" group already loaded.
class SkinDemoTest : public sound_world::SoundWorld {
protected:
    void SetUp() override
    {
        SoundWorld::SetUp();
        // The skin, texts and resources paths below are relative, so they resolve against the
        // built demo folder set here.
        std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);
        // The fixture never deletes this manager; it only hands it to the application and to both
        // skins.
        m_resources = new fenwix::ResourceManager(mApp.get());
        mApp->SetResourceManager(m_resources);
        // Every skin setting must be in place before create_skin, which reads them;
        // set_screen_size comes first for the same reason.
        fenwix::set_skin_file("data/skin_en.xml");
        fenwix::set_data_folder("data/");
        fenwix::set_skin_language("en");
        fenwix::set_skin_texts_file("data/en.xml");
        fenwix::set_resources_file("data/resources.xml");
        fenwix::set_screen_size(1024, 768);
        fenwix::create_skin(m_resources);
        // "Init" is loaded through the resources skin before the common skin exists, so the first
        // test sees only what this group brings.
        fenwix::skin()->load_resources("Init");
        fenwix::set_common_skin_file("data/common_skin.xml");
        // The common skin is built last, from its own file, on the same resource manager.
        fenwix::create_common_skin(m_resources);
    }

    void TearDown() override
    {
        // Before the application, which deletes the manager the skins look into.
        test_support::reset_skin_module();
        SoundWorld::TearDown();
    }

    fenwix::ResourceManager* m_resources = nullptr;
};

TEST_F(SkinDemoTest, InitLoadsEveryPictureSoundAndFont)
{
    EXPECT_TRUE(m_resources->IsGroupLoaded("Init"));
    // The group must hold exactly 26 resources; adding or dropping one in the demo's resources
    // file changes this count.
    EXPECT_EQ(m_resources->GetNumResources("Init"), 26);
    const fenwix::Skin& skin = *fenwix::skin();
    for (const char* id : {"menu/parchment", "menu/gem", "menu/glow", "menu/banner", "menu/sparkle",
                           "menu/main/publisher", "menu/main/developer", "menu/loading/background",
                           "menu/loading/progress", "menu/loading/continue/normal", "menu/loading/continue/active",
                           "menu/loading/continue/selected"})
        EXPECT_NE(skin.find_image(id), nullptr) << id;
    for (const char* id : {"menu/font", "menu/title_font", "menu/small_font", "menu/system_font", "menu/button_font",
                           "menu/loading/font", "menu/loading_progress/font", "DebugFont",
                           "menu/editor-interface/font", "menu/editor-interface/objects/font",
                           "menu/editor-interface/shadows/font", "menu/editor-interface/levels/font",
                           "menu/editor-interface/dyn_objs/font"})
        EXPECT_NE(skin.find_font(id), nullptr) << id;

    // The banner comes from the English folder: blue, where the common one is red.
    auto* banner = dynamic_cast<Zest::MemoryImage*>(skin.find_image("menu/banner"));
    ASSERT_NE(banner, nullptr);
    // Reads the middle pixel of row 10, as the row index times the width plus half the width.
    const std::uint32_t pixel = banner->GetBits()[10 * banner->mWidth + banner->mWidth / 2];
    // The low byte is blue and bits 16 to 23 are red, so 0xFF2040E0 passes (0xE0 > 0x20) and a red
    // pixel fails.
    EXPECT_GT(pixel & 0xFF, (pixel >> 16) & 0xFF) << std::hex << pixel;

    // The strip is cut by its frame file: eight trimmed frames of 64 x 64.
    Zest::Image* sparkle = skin.image("menu/sparkle");
    // Two rows of four columns give the eight frames checked below.
    EXPECT_EQ(sparkle->mNumRows, 2);
    EXPECT_EQ(sparkle->mNumCols, 4);
    // The frame data must be the optimized kind, which carries trimmed frames.
    const auto frames = skin.animation_data(*sparkle, false);
    ASSERT_NE(dynamic_cast<fenwix::AnimationOptimizedData*>(frames.get()), nullptr);
    EXPECT_EQ(frames->frame_count(), 8);
    EXPECT_EQ(frames->frame_size(), (velko::math::Dimensions2<std::int32_t>{64, 64}));
    // Frame 0 is narrower than its 64-pixel cell once trimmed, which shows the trimming took
    // effect.
    EXPECT_LT(frames->frame(0).right - frames->frame(0).left, 64);

    // A second group is loaded on demand after "Init", and its images then become findable through
    // the same skin.
    fenwix::skin()->load_resources("Common");
    EXPECT_NE(skin.find_image("loading/background"), nullptr);
    EXPECT_NE(skin.find_image("common/tile_00"), nullptr);
    EXPECT_NE(skin.find_image("common/tile_31"), nullptr);
}

TEST_F(SkinDemoTest, TheResourcesSkinGivesLayoutTextsAndTheDefaultBestResults)
{
    const fenwix::Skin& skin = *fenwix::skin();
    EXPECT_EQ(skin.position("menu/main/play"), (velko::math::Point2<std::int32_t>{442, 250}));
    EXPECT_EQ(skin.string("menu/main/play", "type"), "default");
    EXPECT_EQ(skin.color("menu/options/panel"), Zest::Color(30, 20, 10, 200));
    EXPECT_NE(skin.path_image("menu/main/background-image", false).GetImage(), nullptr);
    // The %name% placeholder in the stored text is replaced, giving "Welcome, Ada!".
    EXPECT_EQ(skin.text_with("menu/main/welcome", {{u"%name%", u"Ada"}}), u"Welcome, Ada!");
    EXPECT_EQ(skin.text("menu/window_name"), u"Seekscape");

    const logic::SkinServicesPtr services = logic::skin();
    const char16_t* names[] = {u"Ada", u"Boris", u"Clara"};
    // Scores fall by 1000 per place: player1 has 3000, player2 has 2000 and player3 has 1000.
    for (int i = 1; i <= 3; ++i) {
        const std::string key = "menu/best-results/default/player" + std::to_string(i);
        EXPECT_TRUE(services->value_exist_at(key, "score")) << key;
        EXPECT_EQ(services->int_value(key, "score"), 4000 - 1000 * i);
        EXPECT_EQ(services->text(key), names[i - 1]);
    }
    // The default table stops at three players.
    EXPECT_FALSE(services->value_exist_at("menu/best-results/default/player4", "score"));

    // Every title the objects catalogue names has its text.
    const std::regex title("title_key=\"([^\"]+)\"");
    std::set<std::string> keys;
    for (const char* file : {"static.xml", "animated.xml", "compound.xml"}) {
        std::ifstream in(std::string("data/logic/objects/") + file);
        // Reads the whole file at once; a file that fails to open gives empty text and adds no
        // keys.
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (std::sregex_iterator it(text.begin(), text.end(), title), end; it != end; ++it)
            keys.insert((*it)[1]);
    }
    // Without this check, a catalogue that cannot be read would let the loop below pass with
    // nothing checked.
    EXPECT_FALSE(keys.empty());
    for (const std::string& key : keys)
        EXPECT_TRUE(skin.has_text(key)) << key;
}

TEST_F(SkinDemoTest, TheCommonSkinAnswersTheLevelModelAndTheSession)
{
    core::FoulsParams fouls;
    fouls.read();
    // A run of bad clicks sends a ghost of the panel.
    EXPECT_EQ(fouls.type(), core::FoulsType::ghosts);

    // The values below are read from the common skin only, not from the resources skin.
    const logic::SkinServicesPtr common = logic::common_skin();
    // The purse, its coins with their trail and arrival, the fairy and the pop-up score.
    EXPECT_GT(common->int_value("menu/game/PurseRenderer", "coins_all"), 0);
    for (const char* key : {"unfilling_speed", "purse_num_rows"})
        EXPECT_GT(common->float_value("menu/game/PurseRenderer", key), 0.0f) << key;
    for (const char* key : {"coin_num_rows", "speed", "acceleration", "animation_time"})
        EXPECT_GT(common->float_value("menu/game/CoinRenderer", key), 0.0f) << key;
    EXPECT_GT(common->float_value("menu/game/CoinRenderer/stars", "stars_per_sec"), 0.0f);
    EXPECT_GT(common->int_value("menu/game/CoinRenderer/explosion", "stars_num"), 0);
    for (const char* key : {"speed_average", "num_points", "animation_time", "animation_num_rows", "speed_after_click"})
        EXPECT_GT(common->float_value("menu/game/fairy", key), 0.0f) << key;
    EXPECT_TRUE(common->value_exist_at("menu/game/text_colors/pop_up_score", "color"));
    EXPECT_EQ(common->int_value("menu/game", "score_initial"), 1000);
    EXPECT_FLOAT_EQ(common->float_value("menu/game", "visible_pixel_alpha"), 50.0f);
    EXPECT_GT(common->float_value("menu/game", "tip_restore_time"), 0.0f);
    for (const char* cost : {"cost0", "cost1", "cost2"})
        EXPECT_TRUE(common->value_exist_at("menu/game/tips/buy", cost)) << cost;
    // The "@cost3" path form names the same attribute that value_exist_at would take separately,
    // so the shop offers exactly three tip prices.
    EXPECT_FALSE(common->value_exist("menu/game/tips/buy/@cost3"));

    // The main menu's music: a playlist of the demo's tracks, each a file the build made.
    const std::string playlist = common->string("menu/main", "playlist");
    EXPECT_EQ(playlist, "data/music/menu.txt");
    std::ifstream list(playlist);
    std::string track;
    // Asserting on the first line makes an empty or unreadable playlist fail, instead of passing
    // with no tracks checked.
    ASSERT_TRUE(std::getline(list, track)) << playlist;
    // Each track path is checked relative to the demo folder, the current path set in SetUp.
    do
        EXPECT_TRUE(std::filesystem::exists(track)) << track;
    while (std::getline(list, track));
}

TEST_F(SkinDemoTest, ThePointersHotSpotIsTheArrowsTip)
{
    const fenwix::Skin& skin = *fenwix::skin();
    EXPECT_TRUE(skin.value_exist_at("menu/cursors/pointer", "offset"));
    // An offset of 1, 1 puts the hot spot one pixel in from the top-left corner of the pointer
    // image.
    EXPECT_EQ(skin.offset("menu/cursors/pointer"), (velko::math::Point2<std::int32_t>{1, 1}));
}

} } // namespace
