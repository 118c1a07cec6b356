// The combination lock: rollers turning by one character per click on a headless game, the code
// compared, and the rollers drawn on the software path: golden pictures of a roller at rest and one
// halfway through a turn, the triangles each character asks for, and a cylinder too thin for its
// roller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GamesWorld.h"
#include "GoldenPng.h"
#include "RecordingImage.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/combination_lock/CombinationLock.h"
#include "minigames/combination_lock/CombinationLockRoller.h"
#include "minigames/combination_lock/CombinationLockSettings.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace lock = velko::combination_lock;
using velko::math::Point2;

// Codes and rollers: "locks/<name>" is the code, ".../rollers/rollerN" roller N's characters.
const char* const texts_xml = R"(<locks>
  <one>A<rollers><roller0>ABC</roller0></rollers></one>
  <three>BCA<rollers><roller0>ABC</roller0><roller1>ABC</roller1><roller2>CAB</roller2></rollers></three>
  <short>BA<rollers><roller0>AB</roller0><roller1>AB</roller1></rollers></short>
  <empty>AA<rollers><roller1>A</roller1></rollers></empty>
</locks>
)";

const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="lock/font" path="data/lock/font.txt"/>
  </Resources>
</ResourceManifest>
)";

// Three 10 x 16 glyphs: A solid, B in bands across, C in bands down; ascent 14.
const char* const font_txt = "Define Chars ('A', 'B', 'C');\n"
                             "CreateHorzSpanRectList Boxes (0, 0, 0, 16) (10, 10, 10);\n"
                             "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                             "LayerSetImageMap Main Chars Boxes; LayerSetCharWidths Main Chars (10, 10, 10);\n"
                             "LayerSetAscent Main 14;\n";

// The drum: 8 frames of 40 x 48 one below the other, each a lighter grey with a dark rim.
constexpr int drum_width = 40;
constexpr int drum_frame = 48;
constexpr int drum_rows = 8;

class CombinationLockTest : public games_world::GamesWorld {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGames(texts_xml, manifest_xml, [this] {
            write("data/lock/font.txt", font_txt);
            WritePicture("data/lock/glyphs.png", 30, 16, [](int x, int y) -> std::uint32_t {
                const bool ink = x < 10 || (x < 20 ? (y / 2) % 2 == 0 : (x / 2) % 2 == 0);
                return ink ? 0xFFFFFFFFu : 0x00FFFFFFu;
            });
            WritePicture("data/lock/drum.png", drum_width, drum_frame * drum_rows, [](int x, int y) -> std::uint32_t {
                const int row = y % drum_frame;
                if (x < 2 || x >= drum_width - 2 || row < 2 || row >= drum_frame - 2)
                    return 0xFF402010u;
                const std::uint32_t grey = 0x90u + static_cast<std::uint32_t>(y / drum_frame) * 0x0Cu;
                return 0xFF000000u | grey << 16 | grey << 8 | (grey - 0x20u);
            });
            WritePicture("data/lock/back.png", 160, 80, [](int x, int y) -> std::uint32_t {
                return 0xFF000000u | static_cast<std::uint32_t>(40 + x / 2) << 16 |
                       static_cast<std::uint32_t>(60 + y) << 8 | 0x30u;
            });
        });
        // No texts file holds an empty text (an element without one has none, and a missing text
        // reads as its key): the roller without characters gets one here.
        auto& texts = const_cast<velko::fenwix::Skin::Texts&>(velko::fenwix::skin()->texts());
        texts["locks/empty/rollers/roller0"] = u"";
        // A roller showing the unit 0, which ends the code one letter short of it.
        texts["locks/short/rollers/roller2"] = std::u16string(1, u'\0');
    }

    std::shared_ptr<lock::CombinationLockSettings> Settings(const std::string& lang,
                                                            const std::vector<Point2<std::int32_t>>& rollers,
                                                            float radius = 48.0f)
    {
        auto settings = std::make_shared<lock::CombinationLockSettings>();
        settings->mouse_position_function = Cursor();
        settings->background = "data/lock/back";
        settings->lang_xml_path = lang;
        settings->image_fname = "data/lock/drum";
        settings->image_num_rows = drum_rows;
        settings->font_id = "lock/font";
        settings->rotation_time = 0.5f;
        settings->radius = radius;
        settings->roller_positions = rollers;
        return settings;
    }

    std::unique_ptr<lock::CombinationLock> Lock(const std::shared_ptr<lock::CombinationLockSettings>& settings)
    {
        auto game = std::make_unique<lock::CombinationLock>();
        game->create(settings);
        return game;
    }

    void Press(lock::CombinationLock& game, int x, int y)
    {
        m_cursor = {x, y};
        game.on_select_press();
    }
};

// ---- Rules -------------------------------------------------------------------------------------

// A step of a case: a click at (x, y), an update by dt, or checks of the rollers' characters and
// states and of the lock.
struct LockStep {
    enum Kind { press, update, indices, states, complete } kind;
    std::vector<float> values;
};

LockStep Press(int x, int y)
{
    return {LockStep::press, {float(x), float(y)}};
}
LockStep Update(float dt)
{
    return {LockStep::update, {dt}};
}
LockStep Indices(std::vector<float> expected)
{
    return {LockStep::indices, std::move(expected)};
}
LockStep States(std::vector<float> expected)
{
    return {LockStep::states, std::move(expected)};
}
LockStep Complete(bool expected)
{
    return {LockStep::complete, {expected ? 1.0f : 0.0f}};
}

struct LockCase {
    const char* name;
    const char* lang;
    // Each roller is 40 x 48 from its corner.
    std::vector<Point2<std::int32_t>> rollers;
    std::vector<LockStep> steps;
};

// A turn takes 0.5 s.
const LockCase lock_cases[] = {
    {"NoRollersCompletesAtOnce", "locks/three", {}, {Complete(true)}},
    {"ThreeCharactersTurnZeroOneTwoZero",
     "locks/one",
     {{10, 10}},
     {Indices({0}), Complete(true), Press(15, 15), Update(0.6f), Indices({1}), Complete(false), Press(49, 57),
      Update(0.6f), Indices({2}), Press(10, 10), Update(0.6f), Indices({0}), Complete(true)}},
    {"APressOnATurningRollerDoesNothing",
     "locks/one",
     {{10, 10}},
     {Press(20, 20), Update(0.25f), States({1}), Press(20, 20), Update(0.3f), States({0}), Indices({1})}},
    {"APressOutsideEveryRollerDoesNothing",
     "locks/one",
     {{10, 10}},
     {Press(9, 20), Press(50, 20), Press(20, 58), Press(20, 9), States({0}), Update(0.6f), Indices({0})}},
    {"OverlappingRollersGiveThePressToTheLowerIndex",
     "locks/three",
     {{10, 10}, {30, 10}, {70, 10}},
     {Press(35, 20), States({1, 0, 0}), Update(0.6f), Indices({1, 0, 0})}},
    {"TheRightCharacterOnATurningRollerKeepsTheLockShut",
     "locks/one",
     {{10, 10}},
     {Complete(true), Press(20, 20), Indices({0}), Complete(false), Update(0.2f), Indices({0}), Complete(false)}},
    {"TheCodeOpensTheLockOnlyWhenEveryRollerRestsOnIt",
     "locks/three",
     {{10, 10}, {55, 10}, {100, 10}},
     {Complete(false), Press(20, 20), Update(0.6f), Complete(false), Press(60, 20), Update(0.6f), Press(60, 20),
      Update(0.6f), Complete(false), Press(110, 20), Update(0.6f), Indices({1, 2, 1}),
      Complete(true)}},
    // The first two rollers spell the code; the third, past its end, shows the unit 0.
    {"ACodeShorterThanTheRollersKeepsItShut",
     "locks/short",
     {{10, 10}, {55, 10}, {100, 10}},
     {Complete(false), Press(20, 20), Update(0.6f), Indices({1, 0, 0}), Complete(false)}},
    {"ARollerWithoutCharactersIgnoresPressesAndKeepsItShut",
     "locks/empty",
     {{10, 10}, {55, 10}},
     {Indices({-1, 0}), Press(20, 20), States({0, 0}), Update(0.6f), Indices({-1, 0}), Complete(false)}},
};

class LockRules : public CombinationLockTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockRules, Hold)
{
    const LockCase& c = GetParam();
    auto game = Lock(Settings(c.lang, c.rollers));
    ASSERT_EQ(game->rollers().size(), c.rollers.size());
    int index = 0;
    for (const LockStep& step : c.steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.kind) {
        case LockStep::press:
            Press(*game, int(step.values[0]), int(step.values[1]));
            break;
        case LockStep::update:
            game->update(step.values[0]);
            break;
        case LockStep::indices:
        case LockStep::states: {
            std::vector<float> actual;
            for (const auto& roller : game->rollers())
                actual.push_back(float(step.kind == LockStep::indices ? roller->char_index() : roller->state()));
            EXPECT_EQ(actual, step.values);
            break;
        }
        case LockStep::complete:
            EXPECT_EQ(game->is_complete(), step.values[0] != 0.0f);
            break;
        }
    }
    // Drawing never fails, whatever the rollers hold.
    Zest::MemoryImage target;
    target.Create(160, 80);
    Zest::Graphics g(&target);
    game->draw(&g);
}

INSTANTIATE_TEST_SUITE_P(CombinationLock, LockRules, ::testing::ValuesIn(lock_cases),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

TEST_F(CombinationLockTest, AnEmptyRollerAndAMissingCodeAreReportedAsTheyAreMet)
{
    auto game = Lock(Settings("locks/empty", {{10, 10}, {55, 10}}));
    EXPECT_NE(expectations().find("EXPECT: !str.empty()"), std::string::npos) << expectations();
    const std::size_t mark = log_mark();
    EXPECT_FALSE(game->is_complete());
    EXPECT_NE(expectations(mark).find("EXPECT: (UInt)char_index < roller_chars_.size()"), std::string::npos);

    auto nameless = Lock(Settings("locks/none", {}));
    const std::size_t before = log_mark();
    // A missing text is its key, so the code is never empty; no rollers open the lock at once.
    EXPECT_TRUE(nameless->is_complete());
    EXPECT_EQ(expectations(before), "");
}

// The host never releases a game it shows; a released lock still draws its rollers' drums.
TEST_F(CombinationLockTest, ReleasedPicturesLeaveTheRollersTheirDrums)
{
    auto game = Lock(Settings("locks/one", {{10, 10}}));
    const auto drawn = [&] {
        Zest::MemoryImage target;
        target.Create(160, 80);
        Zest::Graphics g(&target);
        game->draw(&g);
        return Pixels(target);
    };
    const std::vector<std::uint32_t> before = drawn();
    game->release();
    EXPECT_EQ(game->settings(), nullptr);
    const std::vector<std::uint32_t> after = drawn();
    // The drum's rim at the roller's corner and its face beside the letter (blended over nothing
    // now, which moves a channel by one at most); no background.
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int difference = int((a >> shift) & 0xFFu) - int((b >> shift) & 0xFFu);
            if (difference < -1 || difference > 1)
                return false;
        }
        return true;
    };
    EXPECT_PRED2(near, after[10 * 160 + 10], before[10 * 160 + 10]);
    EXPECT_PRED2(near, after[30 * 160 + 45], before[30 * 160 + 45]);
    EXPECT_EQ(after[5 * 160 + 5], 0u);
}

TEST_F(CombinationLockTest, ACharacterIsCentredOnTheFrontAtRestAndScrollsByTheVisibleArcInATurn)
{
    auto game = Lock(Settings("locks/one", {{10, 10}}));
    const lock::CombinationLockRoller& roller = *game->rollers()[0];
    EXPECT_EQ(roller.roller_rect(), (velko::fenwix::IntRect{10, 10, 50, 58}));
    // 2 asin(48 / 96): a sixth of the circle shows.
    EXPECT_NEAR(roller.roller_visible_dangle(), 1.0471976f, 1e-6f);
    // The 16-pixel character's middle faces the player.
    EXPECT_NEAR(roller.angle(), 3.14159265f / 2.0f - 16.0f / 48.0f / 2.0f, 1e-6f);
    const float rest = roller.angle();
    Press(*game, 20, 20);
    game->update(0.25f);
    EXPECT_NEAR(roller.angle(), rest + 1.0471976f * 0.5f, 1e-5f);
    game->update(0.3f);
    EXPECT_EQ(roller.state(), 0);
    EXPECT_NEAR(roller.angle(), rest, 1e-6f);
}

// ---- Drawing -----------------------------------------------------------------------------------

// The lock over its background: roller 0 at rest on "A", roller 1 halfway from "A" to "B".
TEST_F(CombinationLockTest, RollersAtRestAndHalfwayThroughATurnMatchTheGoldenPicture)
{
    auto game = Lock(Settings("locks/three", {{20, 16}, {90, 16}}));
    Press(*game, 100, 30);
    game->update(0.25f);
    ASSERT_EQ(game->rollers()[1]->state(), 1);

    Zest::MemoryImage target;
    target.Create(160, 80);
    Zest::Graphics g(&target);
    game->draw(&g);
    const std::vector<std::uint32_t> pixels = Pixels(target);
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "combination_lock.txt",
                                             pixels, pixels, 160, 80, "combination_lock.png"));
    EXPECT_EQ(expectations(), "");
}

// Every character is one call of 40 triangles clipped to its roller; the turning roller draws two.
TEST_F(CombinationLockTest, EachCharacterIsFortyTrianglesClippedToItsRoller)
{
    auto game = Lock(Settings("locks/three", {{20, 16}, {90, 16}}));
    Press(*game, 100, 30);
    game->update(0.25f);

    Zest::test::RecordingImage target(160, 80);
    Zest::Graphics g(&target);
    g.Translate(5, 3);
    game->draw(&g);
    std::vector<Zest::Rect> clips;
    for (const Zest::test::ImageCall& call : target.Calls()) {
        if (call.op != Zest::test::ImageOp::BlitTrianglesTextured)
            continue;
        EXPECT_EQ(call.count, 40);
        clips.push_back(call.clip);
    }
    EXPECT_EQ(clips, (std::vector<Zest::Rect>{{25, 19, 40, 48}, {95, 19, 40, 48}, {95, 19, 40, 48}}));
}

TEST_F(CombinationLockTest, ACylinderThinnerThanItsRollerDrawsTheDrumAloneAndSaysSo)
{
    // Half the drum's height is 24.
    auto game = Lock(Settings("locks/one", {{10, 10}}, 20.0f));
    const std::string condition = "EXPECT: roller_rect().ly() <= 2*m_roller_radius";

    Zest::test::RecordingImage target(160, 80);
    Zest::Graphics g(&target);
    std::size_t mark = log_mark();
    game->draw(&g);
    int triangles = 0;
    int blits = 0;
    for (const Zest::test::ImageCall& call : target.Calls()) {
        triangles += call.op == Zest::test::ImageOp::BlitTrianglesTextured;
        blits += call.op == Zest::test::ImageOp::BlitImage;
    }
    EXPECT_EQ(triangles, 0);
    EXPECT_EQ(blits, 2);  // the background and the drum
    EXPECT_NE(expectations(mark).find(condition), std::string::npos);

    // On every use: the turn's step as well, which still ends.
    Press(*game, 20, 20);
    mark = log_mark();
    game->update(0.6f);
    EXPECT_NE(expectations(mark).find(condition), std::string::npos);
    EXPECT_EQ(game->rollers()[0]->char_index(), 1);
    EXPECT_TRUE(std::isfinite(game->rollers()[0]->angle()));
}

} } // namespace
