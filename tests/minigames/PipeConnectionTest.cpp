// The pipe connection game on a headless game: the flow from each pair's first cell and what it
// joins, lights and is blocked by; the quarter turns of a piece on both buttons, with and without
// 3D acceleration; the board's building and its random orientations.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GamesWorld.h"
#include "RecordingImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/pipe/PipeConnection.h"
#include "minigames/pipe/PipeElement.h"
#include "minigames/pipe/PipeSettings.h"
#include "platform/CrtRandom.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace pipe = velko::pipe;
using pipe::Cell;
using pipe::PipeElement;

// Kinds, by the letter the boards below use: S straight (channel left-right), E elbow (channel
// up-right), N end (an end up), C corner (ends right and down).
const char kind_letters[] = "SENC";

// A cell is 40 x 40 from (20, 10); a piece's strips have 4 frames of 40 x 40, its up picture is
// 48 x 48, so a lifted piece looks 1.2 times as large.
constexpr int cell = 40;
constexpr int board_x = 20;
constexpr int board_y = 10;
constexpr float turn_time = 0.2f;
constexpr float lift_time = 0.2f;

class PipeConnectionTest : public games_world::GamesWorld {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        StartGames("<menu/>\n", "<ResourceManifest><Resources id=\"Init\"/></ResourceManifest>\n", [this] {
            for (const char* kind : {"straight", "elbow", "end", "corner"}) {
                const std::string base = std::string("data/pipes/") + kind;
                for (int i = 0; i < 4; ++i)
                    WritePicture(base + "_" + std::to_string(i) + ".png", cell, cell * 4,
                                 games_world::Flat(0xFF000000u | std::uint32_t(0x10 * (i + 1))));
                WritePicture(base + "_down.png", cell, cell, games_world::Flat(0xFF404040u));
                WritePicture(base + "_up.png", 48, 48, games_world::Flat(0xFF808080u));
                WritePicture(base + "_activation.png", cell, cell, games_world::Flat(0xFF2080FFu));
            }
        });
    }

    // rows: one string per row, a cell per token: the kind's letter, then its fixed orientation or
    // "?" for a turnable piece.
    std::shared_ptr<pipe::PipeSettings> Settings(const std::vector<std::string>& rows,
                                                 const std::vector<pipe::NeedConnectPair>& pairs)
    {
        auto settings = std::make_shared<pipe::PipeSettings>();
        settings->pos_x = board_x;
        settings->pos_y = board_y;
        settings->cells_images_dir = "data/pipes";
        settings->cell_w = cell;
        settings->cell_h = cell;
        settings->time_up = lift_time;
        settings->time_down = lift_time;
        settings->time_activation = 1.0f;
        settings->need_connect = pairs;
        const auto kind = [](const char* id, std::vector<std::pair<pipe::Side, pipe::Side>> channels,
                             std::vector<pipe::Side> ends) {
            return pipe::PipeElementType{id, 4, turn_time, std::move(channels), std::move(ends)};
        };
        settings->catalogue = {kind("straight", {{3, 1}}, {}), kind("elbow", {{0, 1}}, {}), kind("end", {}, {0}),
                               kind("corner", {}, {1, 2})};
        settings->rows = std::uint32_t(rows.size());
        for (const std::string& row : rows) {
            std::uint32_t cols = 0;
            for (std::size_t at = 0; at < row.size(); at += 3) {
                pipe::PipeCell c;
                c.kind = std::int32_t(std::string(kind_letters).find(row[at]));
                c.situation = row[at + 1] == '?' ? -1 : row[at + 1] - '0';
                settings->cells.push_back(c);
                ++cols;
            }
            settings->cols = cols;
        }
        settings->mouse_position_function = Cursor();
        settings->game_event_function = [this] { ++m_events; };
        return settings;
    }

    std::unique_ptr<pipe::PipeConnection> Make(const std::shared_ptr<pipe::PipeSettings>& settings)
    {
        auto game = std::make_unique<pipe::PipeConnection>();
        game->create(settings);
        return game;
    }

    // The cursor in the middle of the cell.
    void Point(int x, int y) { m_cursor = {board_x + x * cell + cell / 2, board_y + y * cell + cell / 2}; }

    int RotationSounds() const
    {
        int count = 0;
        for (const std::string& name : m_sounds->names)
            count += name.find("pipe") != std::string::npos && name.find("rotation") != std::string::npos;
        return count;
    }

    int m_events = 0;
};

// ---- Flow ----------------------------------------------------------------------------------------

TEST_F(PipeConnectionTest, ABoardWithoutPairsIsCompleteAndIsShuffledAllTenTimes)
{
    platform::crt_srand(7);
    auto game = Make(Settings({"S? E? N?"}, {}));
    EXPECT_TRUE(game->is_complete());
    // Three orientations at first, then three at each of the ten shuffles.
    platform::CrtRandom reference(7);
    std::vector<int> last(3);
    for (int draw = 0; draw < 33; ++draw)
        last[std::size_t(draw % 3)] = reference.next() % 4;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(game->elements()[i]->orientation(), last[i]) << i;
    EXPECT_EQ(platform::crt_rand(), reference.next());
}

TEST_F(PipeConnectionTest, AnUnsolvedBoardIsShuffledNoMore)
{
    platform::crt_srand(11);
    // The ends face away from each other: no orientation of the middle joins them.
    auto game = Make(Settings({"N3 S? N1"}, {{0, 0, 2, 0}}));
    EXPECT_FALSE(game->is_complete());
    platform::CrtRandom reference(11);
    EXPECT_EQ(game->elements()[1]->orientation(), reference.next() % 4);
    EXPECT_EQ(platform::crt_rand(), reference.next());
}

struct FlowCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<pipe::NeedConnectPair> pairs;
    bool complete;
    // Whether the flow of some pair reaches each cell, row by row.
    std::vector<bool> fed;
};

const FlowCase flow_cases[] = {
    {"AnEndFacingAnEndJoins", {"N1 N3"}, {{0, 0, 1, 0}}, true, {false, true}},
    {"AChannelCarriesTheFlow", {"N1 S0 N3"}, {{0, 0, 2, 0}}, true, {false, true, true}},
    {"ATargetReachedThroughAChannelSideOnlyIsNotJoined", {"N1 S0"}, {{0, 0, 1, 0}}, false, {false, true}},
    {"ATargetFacingAwayIsNotJoined", {"N1 N1"}, {{0, 0, 1, 0}}, false, {false, false}},
    {"TheFlowTurnsThroughAnElbow", {"N2 N2", "E0 E3"}, {{0, 0, 1, 0}}, true, {false, true, true, true}},
    {"FlowOffTheLeftAndTopIsDropped", {"N3 N0"}, {{0, 0, 1, 0}, {1, 0, 0, 0}}, false, {false, false}},
    {"FlowOffTheRightAndBottomIsDropped", {"N1", "N2"}, {{0, 0, 0, 1}, {0, 1, 0, 0}}, false, {false, false}},
    {"EveryPairMustBeJoined", {"N1 N3", "N1 N1"}, {{0, 0, 1, 0}, {0, 1, 1, 1}}, false, {false, true, false, false}},
    {"ASourceIsFedOnlyWhenTheFlowComesBack", {"C0 E2", "E0 E3"}, {{0, 0, 1, 1}}, false, {true, true, true, true}},
    {"ASourceWhoseFlowDoesNotComeBackIsNotFed", {"C0 E2", "E1 E3"}, {{0, 0, 1, 1}}, false, {false, true, true, true}},
};

class PipeFlow : public PipeConnectionTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(PipeFlow, JoinsAndReaches)
{
    const FlowCase& c = GetParam();
    auto game = Make(Settings(c.rows, c.pairs));
    EXPECT_EQ(game->is_complete(), c.complete);
    std::vector<bool> fed;
    for (const auto& element : game->elements())
        fed.push_back(game->is_fed(element->cell()));
    EXPECT_EQ(fed, c.fed);
}

INSTANTIATE_TEST_SUITE_P(PipeConnection, PipeFlow, ::testing::ValuesIn(flow_cases),
                         [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

// The middle piece joins the ends while it is down; lifted, turning or lowering, it blocks.
TEST_F(PipeConnectionTest, APieceThatIsNotDownBlocksTheFlow)
{
    Set3D(true);
    auto game = Make(Settings({"N1 S? N3"}, {{0, 0, 2, 0}}));
    PipeElement& middle = *game->elements()[1];
    middle.set_orientation(2);
    ASSERT_TRUE(game->is_complete());
    Point(1, 0);
    game->on_select_press();
    std::vector<std::int32_t> states;
    while (middle.state() != PipeElement::idle) {
        if (states.empty() || states.back() != middle.state())
            states.push_back(middle.state());
        EXPECT_FALSE(game->is_complete()) << "state " << middle.state();
        EXPECT_FALSE(game->is_fed({2, 0}));
        game->update(0.05f);
    }
    EXPECT_EQ(states, (std::vector<std::int32_t>{1, 2, 3}));
    // A quarter turn stands it upright.
    EXPECT_EQ(middle.orientation(), 3);
    EXPECT_FALSE(game->is_complete());
}

// The source emits from its orientation whatever its own state.
TEST_F(PipeConnectionTest, ATurningSourceStillEmits)
{
    Set3D(true);
    auto game = Make(Settings({"N? N3"}, {{0, 0, 1, 0}}));
    game->elements()[0]->set_orientation(1);
    Point(0, 0);
    game->on_context_press();
    ASSERT_EQ(game->elements()[0]->state(), PipeElement::lifting);
    EXPECT_TRUE(game->is_complete());
}

TEST_F(PipeConnectionTest, AReachedTargetLightsAtOnceTheOtherReachedPiecesRiseTheRestStayDark)
{
    auto game = Make(Settings({"N1 S0 N3", "S0 S0 S0"}, {{0, 0, 2, 0}}));
    game->update(0.1f);
    // The source is not reached (nothing comes back), the straight rises by 255 per second.
    const std::vector<float> expected = {0.0f, 25.5f, 255.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(game->elements()[i]->activation(), expected[i], 1e-4f) << i;
    for (int step = 0; step < 20; ++step)
        game->update(0.1f);
    EXPECT_EQ(game->elements()[1]->activation(), 255.0f);
}

// A light with no rise time is full at once, also over a step of no time (no 0 / 0).
TEST_F(PipeConnectionTest, AReachedPieceWithoutRiseTimeLightsAtOnce)
{
    auto settings = Settings({"N1 S0 N3"}, {{0, 0, 2, 0}});
    settings->time_activation = 0.0f;
    auto game = Make(settings);
    game->update(0.0f);
    EXPECT_EQ(game->elements()[1]->activation(), 255.0f);
}

// ---- Turns ---------------------------------------------------------------------------------------

TEST_F(PipeConnectionTest, ClicksWhileTurningQueueUpToThreeTurnsAndTheOtherButtonClearsThem)
{
    auto game = Make(Settings({"S?"}, {}));
    PipeElement& piece = *game->elements()[0];
    piece.set_orientation(0);
    Point(0, 0);
    game->on_select_press();
    game->update(0.05f);
    ASSERT_EQ(piece.state(), PipeElement::turning);
    std::vector<std::int32_t> queued;
    for (int click = 0; click < 4; ++click) {
        game->on_select_press();
        queued.push_back(piece.queued());
    }
    EXPECT_EQ(queued, (std::vector<std::int32_t>{1, 2, 3, 3}));
    game->on_context_press();
    EXPECT_EQ(piece.queued(), 0);
    EXPECT_EQ(piece.direction(), PipeElement::clockwise);
    // One sound and one event for the one turn asked of an idle piece.
    EXPECT_EQ(RotationSounds(), 1);
    EXPECT_EQ(m_events, 1);

    // Three queued quarter turns and the first make four: the piece comes back down as it was.
    game->on_select_press();
    game->on_select_press();
    game->on_select_press();
    int steps = 0;
    while (piece.state() != PipeElement::idle && steps++ < 200)
        game->update(0.05f);
    EXPECT_EQ(piece.orientation(), 0);
    EXPECT_EQ(m_events, 1);
}

TEST_F(PipeConnectionTest, ClicksOnALiftingOrLoweringPieceAreIgnored)
{
    Set3D(true);
    auto game = Make(Settings({"S?"}, {}));
    PipeElement& piece = *game->elements()[0];
    Point(0, 0);
    game->on_select_press();
    ASSERT_EQ(piece.state(), PipeElement::lifting);
    EXPECT_FALSE(piece.turn(PipeElement::counter_clockwise));
    EXPECT_FALSE(piece.turn(PipeElement::clockwise));
    EXPECT_EQ(piece.direction(), PipeElement::clockwise);
    EXPECT_EQ(piece.queued(), 0);
    int steps = 0;
    while (piece.state() != PipeElement::lowering && steps++ < 200)
        game->update(0.05f);
    ASSERT_EQ(piece.state(), PipeElement::lowering);
    game->on_select_press();
    game->on_context_press();
    EXPECT_EQ(piece.queued(), 0);
    EXPECT_EQ(RotationSounds(), 1);
    EXPECT_EQ(m_events, 1);
}

TEST_F(PipeConnectionTest, AFixedPieceOrAClickOffTheBoardTurnsNothing)
{
    auto game = Make(Settings({"S1 S?"}, {}));
    Point(0, 0);
    game->on_select_press();
    EXPECT_FALSE(game->elements()[0]->turn(PipeElement::clockwise));
    for (const velko::math::Point2<std::int32_t> off : {velko::math::Point2<std::int32_t>{board_x - 1, board_y + 5},
                                                        {board_x + 5, board_y - 1},
                                                        {board_x + 2 * cell, board_y + 5},
                                                        {board_x + 5, board_y + cell}}) {
        m_cursor = off;
        EXPECT_EQ(game->element_at_cursor(), nullptr) << off.x << ", " << off.y;
        game->on_select_press();
        game->on_context_press();
    }
    for (const auto& element : game->elements())
        EXPECT_EQ(element->state(), PipeElement::idle);
    EXPECT_EQ(RotationSounds(), 0);
    EXPECT_EQ(m_events, 0);
}

// Software path: the lift and the lowering take no time.
TEST_F(PipeConnectionTest, ClockwiseAddsOneWhenDownAgainCounterClockwiseTakesOneAtItsStartAndLastsASecond)
{
    auto game = Make(Settings({"S? S?"}, {}));
    PipeElement& first = *game->elements()[0];
    PipeElement& second = *game->elements()[1];
    first.set_orientation(1);
    second.set_orientation(1);

    Point(0, 0);
    game->on_select_press();
    game->update(0.05f);
    EXPECT_EQ(first.state(), PipeElement::turning);
    EXPECT_EQ(first.orientation(), 1);
    float clockwise = 0.05f;
    while (first.state() != PipeElement::idle) {
        game->update(0.05f);
        clockwise += 0.05f;
    }
    EXPECT_EQ(first.orientation(), 2);
    // The lift's step, then the strip's time; a strip stops on the step that passes its end.
    EXPECT_NEAR(clockwise, 0.05f + turn_time + 0.05f, 0.026f);

    Point(1, 0);
    game->on_context_press();
    game->update(0.05f);
    EXPECT_EQ(second.state(), PipeElement::turning);
    EXPECT_EQ(second.orientation(), 0);
    float counter = 0.05f;
    while (second.state() != PipeElement::idle) {
        game->update(0.05f);
        counter += 0.05f;
    }
    EXPECT_EQ(second.orientation(), 0);
    EXPECT_NEAR(counter, 0.05f + 1.0f + 0.05f, 0.026f);
    EXPECT_EQ(RotationSounds(), 2);
    EXPECT_EQ(m_events, 2);
}

TEST_F(PipeConnectionTest, With3DTheLiftScalesTheLiftedPieceFromItsDownSizeToItsOwnAndBack)
{
    Set3D(true);
    auto game = Make(Settings({"S?"}, {}));
    PipeElement& piece = *game->elements()[0];
    EXPECT_FLOAT_EQ(piece.scale_ratio(), 1.2f);
    Point(0, 0);
    game->on_select_press();
    EXPECT_FLOAT_EQ(piece.scale(), 1.0f / 1.2f);
    std::vector<float> lift;
    while (piece.state() == PipeElement::lifting) {
        game->update(0.05f);
        if (piece.state() == PipeElement::lifting)
            lift.push_back(piece.spot(4).scale());
    }
    // 0.2 s from 1/1.2 to 1 in steps of 0.05 s.
    ASSERT_GE(lift.size(), 3u);
    ASSERT_LE(lift.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(lift[i], 1.0f / 1.2f + float(i + 1) * 0.25f * (1.0f - 1.0f / 1.2f), 1e-5f) << i;
    while (piece.state() == PipeElement::turning)
        game->update(0.05f);
    EXPECT_EQ(piece.scale(), 1.0f);
    std::vector<float> lowering;
    while (piece.state() == PipeElement::lowering) {
        game->update(0.05f);
        if (piece.state() == PipeElement::lowering)
            lowering.push_back(piece.spot(4).scale());
    }
    ASSERT_GE(lowering.size(), 3u);
    ASSERT_LE(lowering.size(), 4u);
    EXPECT_NEAR(lowering.front(), 1.0f - 0.25f * (1.0f - 1.0f / 1.2f), 1e-5f);
    EXPECT_GT(lowering.front(), lowering.back());
    EXPECT_GT(lowering.back(), 1.0f / 1.2f);
}

TEST_F(PipeConnectionTest, AnIdleTurnablePieceUnderTheCursorAsksForTheHand)
{
    Set3D(true);
    auto game = Make(Settings({"S1 S?"}, {}));
    const auto cursor_on = [&](int x) {
        Point(x, 0);
        game->update(0.01f);
        return game->cursor();
    };
    EXPECT_EQ(cursor_on(1), 1);
    EXPECT_EQ(cursor_on(0), 0);
    m_cursor = {0, 0};
    game->update(0.01f);
    EXPECT_EQ(game->cursor(), 0);
    Point(1, 0);
    game->on_select_press();
    EXPECT_EQ(cursor_on(1), 0);
}

// ---- Building and drawing ------------------------------------------------------------------------

TEST_F(PipeConnectionTest, ATurnablePieceWithoutItsStripsOrUpPictureFailsTheBoardWithTheName)
{
    std::filesystem::remove(work_path("data/pipes/elbow_2.png"));
    std::filesystem::remove(work_path("data/pipes/end_up.png"));
    // A fixed piece needs neither.
    EXPECT_NO_THROW(Make(Settings({"E1 N0"}, {})));
    const auto failure = [&](const std::vector<std::string>& rows) {
        try {
            Make(Settings(rows, {}));
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(failure({"E?"}), "Could not load image: data/pipes/elbow_2");
    EXPECT_EQ(failure({"N?"}), "Could not load image: data/pipes/end_up");
}

TEST_F(PipeConnectionTest, APieceDownIsItsPictureTurnedWithItsLightOverItWhenLit)
{
    auto game = Make(Settings({"N1 N2"}, {{0, 0, 1, 0}}));
    game->update(0.1f);
    Zest::test::RecordingImage target(400, 300);
    Zest::Graphics g(&target);
    game->draw(&g);
    const auto rotated = target.CallsOf(Zest::test::ImageOp::BlitImageRotated);
    // The source's picture; the target's (not joined, but reached through no opening: dark).
    ASSERT_EQ(rotated.size(), 2u) << target.Log();
    EXPECT_FLOAT_EQ(float(rotated[0].x1), float(board_x));
    EXPECT_FLOAT_EQ(float(rotated[0].y1), float(board_y));
    EXPECT_NEAR(rotated[0].angle, -3.14159265 / 2.0, 1e-6);
    EXPECT_NEAR(rotated[1].angle, -3.14159265, 1e-6);

    auto joined = Make(Settings({"N1 N3"}, {{0, 0, 1, 0}}));
    joined->update(0.1f);
    Zest::test::RecordingImage lit(400, 300);
    Zest::Graphics h(&lit);
    joined->draw(&h);
    // Both pictures, then the target's light over its picture.
    EXPECT_EQ(lit.CallsOf(Zest::test::ImageOp::BlitImageRotated).size(), 3u) << lit.Log();
}

} } // namespace
