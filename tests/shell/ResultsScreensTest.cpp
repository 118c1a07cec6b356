// The results tables on a headless game: the best results of the whole game (at most ten rows, only
// game scores, cleared back to the skin's defaults) and the records of one level.
#include "shell/ResultsScreens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "campaign/LevelResult.h"
#include "campaign/PlayResult.h"
#include "campaign/Profile.h"
#include "campaign/ProfilesList.h"
#include "campaign/ResultsManager.h"
#include "campaign/Session.h"
#include "base/StringUtils.h"
#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/TextSpots.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/SessionController.h"
#include "HeadlessGame.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace core = velko::game::core;
namespace fenwix = velko::fenwix;

// The best-results node lays out its rows from a start point and a per-row offset: names at x 20
// and scores at x 250, both from y 40 and 20 lower per row; the score offset "5;20" also moves
// each score 5 to the right, so row 9's score lands at (295, 220). The `current` colour 250;10;10
// marks the logged-in player's rows, and the defaults pair their scores with the names in
// texts_xml by node name.
const char* const skin_xml = R"(<menu>
  <dialogs>
    <plain dimensions="300;200"><title position="0;10" color="10;20;30"/><text color="40;50;60"/></plain>
  </dialogs>
  <buttons><default dimensions="60;20"/></buttons>
  <best-results dimensions="400;300">
    <cancel type="default" position="20;260"/>
    <clear type="default" position="300;260"/>
    <name position="20;40" offset="0;20" color="1;2;3"/>
    <score position="250;40" offset="5;20" color="4;5;6"/>
    <current color="250;10;10"/>
    <default><player1 score="500"/><player2 score="300"/></default>
  </best-results>
  <LevelRecordsScreen dimensions="400;300">
    <ok type="default" position="20;260"/>
    <name position="30;50" offset="0;18" color="1;2;3"/>
    <score position="260;50" offset="0;18" color="4;5;6"/>
    <current color="250;10;10"/>
  </LevelRecordsScreen>
  <confirm-remove-results type="plain">
    <text position="10;40"/>
    <ok type="default" position="20;150"/>
    <cancel type="default" position="200;150"/>
  </confirm-remove-results>
</menu>
)";

// The default names for player1 and player2, which the table shows with the skin's scores 500 and
// 300 once it has been cleared, and the title and text of the clear confirmation.
const char* const texts_xml = R"(<menu>
  <best-results><default><player1>Anna</player1><player2>Boris</player2></default></best-results>
  <confirm-remove-results title="Clear the results?" text="Every result is lost."/>
</menu>
)";

// Declares a font for each text id the skins use (dialog title and text, buttons, and both tables'
// name and score columns), so the screens can be built with their texts.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/buttons/default/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/best-results/name/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/best-results/score/font" path="!sys:DejaVu Sans" size="14"/>
    <Font id="menu/LevelRecordsScreen/name/font" path="!sys:DejaVu Sans" size="12"/>
    <Font id="menu/LevelRecordsScreen/score/font" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>
)";

const char* const common_skin_xml = R"(<menu>
  <game score_initial="1000"><fouls type="cursor_hide" value="3"/></game>
</menu>
)";

using Rows = std::vector<std::pair<std::u16string, std::u16string>>;

// Whether the spot, drawn alone on a grey picture, inks some pixel in the colour (within the rounding
// of the blending).
bool InksIn(fenwix::StringSpot& spot, std::uint32_t rgb)
{
    // The picture is the same size as the table, filled with opaque mid-grey 0x80 in every
    // channel; that is far from every colour the tests look for, so a match can only come from the
    // spot's own ink.
    Zest::MemoryImage picture;
    picture.Create(400, 300);
    std::fill(picture.GetBits(), picture.GetBits() + picture.PixelCount(), 0xFF808080u);
    Zest::Graphics g(&picture);
    spot.draw_visible(&g);
    // Compares one 8-bit channel picked by the shift. The 12-level tolerance absorbs antialiasing
    // and blending: 0xF00C0A against 0xFA0A0A differs by 10, 2 and 0 and counts as a match.
    const auto near = [](std::uint32_t a, std::uint32_t b, int shift) {
        return std::abs(int(a >> shift & 0xFFu) - int(b >> shift & 0xFFu)) <= 12;
    };
    return std::any_of(picture.GetBits(), picture.GetBits() + picture.PixelCount(), [&](std::uint32_t pixel) {
        return near(pixel, rgb, 16) && near(pixel, rgb, 8) && near(pixel, rgb, 0);
    });
}

// The (name, score) texts of a table's rows.
Rows RowsOf(const std::vector<std::shared_ptr<fenwix::StringSpot>>& spots)
{
    Rows rows;
    // Spots alternate name, score, name, score; the `i + 1 < size` bound drops a trailing unpaired
    // spot, and an empty list gives no rows.
    for (std::size_t i = 0; i + 1 < spots.size(); i += 2)
        rows.emplace_back(spots[i]->text(), spots[i + 1]->text());
    return rows;
}

class ResultsScreensTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        // The base setup runs first and the game starts on the four documents; the two steps let
        // it settle onto its single first screen.
        CampaignTestBase::SetUp();
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml});
        Step();
        Step();
        ASSERT_EQ(m_system->stack().size(), 1u);
        // Clears the stored results, so every count and row a test checks comes only from what
        // that test adds.
        Session().results_manager().clear();
    }

    void TearDown() override
    {
        // Stops the game before the base teardown, the reverse of the order in SetUp.
        StopGame();
        CampaignTestBase::TearDown();
    }

    gui::SessionControllerBase& Controller() { return *m_system->session_controller(); }
    core::Session& Session() { return Controller().session(); }

    void AddScore(const std::string& name, int score)
    {
        // Wraps the score in a game score result, the one kind of result the best-results table
        // shows.
        Session().add_best_result(core::ResultEntry(name, std::make_shared<core::GameScoreResult>(score)));
    }

    void Press(int key)
    {
        // Dispatches through the screen system, so the key reaches whichever screen is on top: the
        // table, or the confirmation above it.
        fenwix::KeyPressEvent event(&m_system->input(), key, false);
        m_system->dispatch_event(&event);
    }
};

// With no entries there is nothing to clear, so only Cancel is enabled.
TEST_F(ResultsScreensTest, AnEmptyTableShowsNoRowsAndDisablesClear)
{
    gui::BestResultsScreen* screen = Controller().best_results_screen();
    EXPECT_TRUE(screen->spots().empty());
    EXPECT_FALSE(screen->clear_button().is_enabled());
    EXPECT_TRUE(screen->cancel_button().is_enabled());
}

TEST_F(ResultsScreensTest, TwelveEntriesShowTheTenBestInColumns)
{
    // Scores run from 100 for P1 to 1200 for P12, so the ten best are P12 down to P3, and P1 and
    // P2 fall off the table.
    for (int i = 1; i <= 12; ++i)
        AddScore("P" + std::to_string(i), i * 100);
    gui::BestResultsScreen* screen = Controller().best_results_screen();
    EXPECT_TRUE(screen->clear_button().is_enabled());

    const auto& spots = screen->spots();
    // Ten rows of one name spot and one score spot each.
    ASSERT_EQ(spots.size(), 20u);
    const Rows rows = RowsOf(spots);
    EXPECT_EQ(rows.front(), (std::pair<std::u16string, std::u16string>(u"P12", u"1200")));
    EXPECT_EQ(rows.back(), (std::pair<std::u16string, std::u16string>(u"P3", u"300")));
    for (std::size_t row = 0; row < 10; ++row) {
        const int r = static_cast<int>(row);
        const auto& name = *spots[2 * row];
        const auto& score = *spots[2 * row + 1];
        // Row r: the name is at (20, 40 + 20r) and the score at (250 + 5r, 40 + 20r). The score
        // column drifts right because of its offset.
        EXPECT_EQ(name.position().x, 20) << row;
        EXPECT_EQ(name.position().y, 40 + 20 * r) << row;
        EXPECT_EQ(score.position().x, 250 + 5 * r) << row;
        EXPECT_EQ(score.position().y, 40 + 20 * r) << row;
        // Each name spot is sized to its own text.
        EXPECT_EQ(name.dimensions(), name.size()) << row;
    }
}

// The table holds one class of results: a table of times is not a table of scores.
TEST_F(ResultsScreensTest, ResultsOfAnotherKindAreSkippedAndLogged)
{
    Session().add_best_result(core::ResultEntry("Anna", std::make_shared<core::GameTimeResult>()));
    Session().add_best_result(core::ResultEntry("Boris", std::make_shared<core::GameTimeResult>()));
    // The mark is taken after the entries are added, so only the log lines written while the
    // screen is built are checked.
    const std::size_t mark = log_mark();
    gui::BestResultsScreen* screen = Controller().best_results_screen();
    EXPECT_TRUE(screen->spots().empty());
    const std::string logged = expectations(mark);
    const std::string line = "EXPECT: result";
    const std::size_t first = logged.find(line);
    ASSERT_NE(first, std::string::npos) << logged;
    // Searches again past the end of the first match: each of the two skipped entries must have
    // logged its own line.
    EXPECT_NE(logged.find(line, first + line.size()), std::string::npos) << logged;
    // Entries were found: "/clear" stays as it was.
    EXPECT_TRUE(screen->clear_button().is_enabled());
}

TEST_F(ResultsScreensTest, ClearingRefillsTheSkinDefaults)
{
    AddScore("Vera", 900);
    // A level result too, so that clearing is shown to empty the level records as well as the best
    // results.
    Session().results_manager().add_result(
        std::make_shared<core::ScoreLevelResult>(velko::PooledString("Vera"), velko::PooledString("hall"), 70));
    gui::BestResultsScreen* screen = Controller().best_results_screen();
    // The screen is pushed and stepped so that the confirmation opens on top of it and returns to
    // it afterwards.
    m_system->push_screen(screen);
    Step();

    screen->ask_clear();
    Step();
    ASSERT_NE(dynamic_cast<gui::ConfirmRemoveResultsScreen*>(m_system->top()), nullptr);
    // Enter confirms the removal.
    Press(13);
    Step();

    ASSERT_EQ(m_system->top(), screen);
    // After clearing, the table is refilled from the skin's defaults; Vera's 900 is gone.
    EXPECT_EQ(RowsOf(screen->spots()), (Rows{{u"Anna", u"500"}, {u"Boris", u"300"}}));
    // The refilled defaults are entries, so Clear stays enabled.
    EXPECT_TRUE(screen->clear_button().is_enabled());
    EXPECT_TRUE(Session().results_manager().level_results(velko::PooledString("hall"), 10).empty());
}

TEST_F(ResultsScreensTest, EscapeOnTheClearConfirmationKeepsTheResults)
{
    AddScore("Vera", 900);
    gui::BestResultsScreen* screen = Controller().best_results_screen();
    m_system->push_screen(screen);
    Step();
    screen->ask_clear();
    Step();
    // Escape closes the confirmation without removing anything, and the table shows Vera's row as
    // before.
    Press(27);
    Step();
    ASSERT_EQ(m_system->top(), screen);
    EXPECT_EQ(RowsOf(screen->spots()), (Rows{{u"Vera", u"900"}}));
}

TEST_F(ResultsScreensTest, EscapeClosesTheTableAndEnterDoesNothing)
{
    gui::BestResultsScreen* screen = Controller().best_results_screen();
    m_system->push_screen(screen);
    Step();
    // Enter is not a key the table acts on: the screen stays on top.
    Press(13);
    Step();
    EXPECT_EQ(m_system->top(), screen);
    // Escape closes the table: it leaves the top of the stack and reports itself popped.
    Press(27);
    Step();
    EXPECT_NE(m_system->top(), screen);
    EXPECT_TRUE(screen->is_popped());
}

TEST_F(ResultsScreensTest, ACyrillicNameShowsAsTyped)
{
    const std::u16string typed = u"Иван";
    // The name is stored in narrowed form, and both tables must widen it back to exactly the typed
    // characters.
    AddScore(velko::narrow_string(typed), 400);
    Session().results_manager().add_result(std::make_shared<core::ScoreLevelResult>(
        velko::PooledString(velko::narrow_string(typed)), velko::PooledString("hall"), 40));
    EXPECT_EQ(RowsOf(Controller().best_results_screen()->spots()), (Rows{{typed, u"400"}}));
    const auto records = gui::create_level_records_screen(m_system.get(), velko::PooledString("hall"));
    EXPECT_EQ(RowsOf(records->spots()), (Rows{{typed, u"40"}}));
}

TEST_F(ResultsScreensTest, ALevelWithoutResultsShowsAnEmptyTable)
{
    // A result for another level is not shown in this level's records.
    Session().results_manager().add_result(
        std::make_shared<core::ScoreLevelResult>(velko::PooledString("Anna"), velko::PooledString("other"), 10));
    const auto screen = gui::create_level_records_screen(m_system.get(), velko::PooledString("hall"));
    EXPECT_TRUE(screen->spots().empty());
}

TEST_F(ResultsScreensTest, LevelRecordsShowTheTenBestOfTheLevel)
{
    for (int i = 1; i <= 12; ++i)
        Session().results_manager().add_result(std::make_shared<core::ScoreLevelResult>(
            velko::PooledString("P" + std::to_string(i)), velko::PooledString("hall"), i * 10));
    const auto screen = gui::create_level_records_screen(m_system.get(), velko::PooledString("hall"));
    const auto& spots = screen->spots();
    ASSERT_EQ(spots.size(), 20u);
    const Rows rows = RowsOf(spots);
    EXPECT_EQ(rows.front(), (std::pair<std::u16string, std::u16string>(u"P12", u"120")));
    EXPECT_EQ(rows.back(), (std::pair<std::u16string, std::u16string>(u"P3", u"30")));
    // Spot 18 is row 9's name: y = 50 + 9 * 18 = 212. Spot 19 is row 9's score, and because the
    // score offset has no x part it stays at x 260.
    EXPECT_EQ(spots[18]->position().y, 50 + 9 * 18);
    EXPECT_EQ(spots[19]->position().x, 260);

    m_system->push_screen(screen.get());
    Step();
    // Escape closes the level records just as it closes the best results.
    Press(27);
    Step();
    EXPECT_TRUE(screen->is_popped());
}

// A player looks for their own rows: on both tables the rows of the player logged in are drawn, name
// and score, in the table's colour for them, and every other row in its columns' colours.
TEST_F(ResultsScreensTest, ThePlayersOwnRowsStandOutInBothTables)
{
    // Makes Demo the current profile, so that the rows named Demo are the player's own.
    Session().profiles().add(std::make_shared<core::Profile>("Demo"));
    Session().set_current_profile(Session().profiles().find("Demo"));
    const velko::PooledString hall("hall");
    for (const auto& [name, score] : std::vector<std::pair<std::string, int>>{{"Anna", 500}, {"Demo", 400}, {"Boris", 300}}) {
        AddScore(name, score);
        Session().results_manager().add_result(
            std::make_shared<core::ScoreLevelResult>(velko::PooledString(name), hall, score / 10));
    }
    const auto records = gui::create_level_records_screen(m_system.get(), hall);
    struct Table {
        const char* what;
        const std::vector<std::shared_ptr<fenwix::StringSpot>>& spots;
    };
    // Both skin nodes use the same colours (1;2;3 for names, 4;5;6 for scores, 250;10;10 for the
    // player), so one loop checks both tables.
    for (const Table& table : {Table{"best results", Controller().best_results_screen()->spots()},
                               Table{"level records", records->spots()}}) {
        SCOPED_TRACE(table.what);
        ASSERT_EQ(table.spots.size(), 6u);
        for (std::size_t row = 0; row < 3; ++row) {
            fenwix::StringSpot& name = *table.spots[2 * row];
            fenwix::StringSpot& score = *table.spots[2 * row + 1];
            const bool players = name.text() == u"Demo";
            // Demo's 400 sits between 500 and 300, so the player's row is row 1.
            EXPECT_EQ(players, row == 1);
            // 0xFA0A0A is the `current` colour 250;10;10. Only the player's name and score must
            // use it.
            EXPECT_EQ(InksIn(name, 0xFA0A0Au), players) << velko::narrow_string(name.text());
            EXPECT_EQ(InksIn(score, 0xFA0A0Au), players) << velko::narrow_string(name.text());
            // The other rows keep their column colours: 0x010203 for names and 0x040506 for
            // scores.
            EXPECT_EQ(InksIn(name, 0x010203u), !players) << velko::narrow_string(name.text());
            EXPECT_EQ(InksIn(score, 0x040506u), !players) << velko::narrow_string(name.text());
        }
    }
}

} } // namespace
