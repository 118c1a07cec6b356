// The level-complete dialog on a headless game: what it draws (the level's score, the bonus rows
// stepped by the skin's interval, the result and the place among the ten best), its records button
// and its restart button, hidden without a desktop.
#include "shell/LevelCompleteScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fenwix/gui/Buttons.h"
#include "fenwix/gui/Events.h"
#include "framework/graphics/Graphics.h"
#include "shell/GameScreenSystem.h"
#include "shell/ResultsScreens.h"
#include "shell/SessionController.h"
#include "FixedWidthFont.h"
#include "HeadlessGame.h"
#include "RecordingImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = velko::game::gui;
namespace fenwix = velko::fenwix;
using Zest::test::DrawnRun;
using Zest::test::FixedWidthFont;
using Zest::test::RecordingImage;

// Each text of the dialog in a font of its own. The rows step diagonally by (5, 20).
const char* const skin_xml = R"(<menu>
  <dialogs>
    <plain dimensions="300;200"><title position="0;10" color="10;20;30"/><text color="40;50;60"/></plain>
  </dialogs>
  <LevelCompleteScreen type="plain">
    <text position="20;30"/>
    <continue position="10;170" dimensions="60;20"/>
    <restart position="80;170" dimensions="60;20"/>
    <records position="150;170" dimensions="60;20"/>
    <level_score position="20;50" id="test/level_score"><value position="200;50"/></level_score>
    <table_bonuses id="test/rows">
      <title position="20;70" id="test/table_title"/>
      <column0 position="30;90"/>
      <column1 position="220;92"/>
      <strings_interval dimensions="5;20"/>
    </table_bonuses>
    <result position="20;150"><total_level_score id="test/total"/><value position="200;150"/>
      <top_rank position="0;180" dimensions="300;20" color="9;8;7" id="test/rank"/>
    </result>
  </LevelCompleteScreen>
  <LevelRecordsScreen dimensions="300;200"><ok position="10;170" dimensions="60;20"/></LevelRecordsScreen>
</menu>
)";

// The localized texts name places 1, 3 and 10 only, so any other place within the ten best draws
// its key path, as the place-7 case expects.
const char* const texts_xml = R"(<menu>
  <LevelCompleteScreen title="Well done" text="All found.">
    <level_score>Level score</level_score>
    <table_bonuses><title>Bonuses</title></table_bonuses>
    <result>
      <total_level_score>Total</total_level_score>
      <top_rank><place1>First!</place1><place3>Third</place3><place10>Tenth</place10></top_rank>
    </result>
  </LevelCompleteScreen>
</menu>
)";

// Both dialog fonts come from the Init group; only the ids listed in SetUp get the recording fonts
// that the tests read.
const char* const manifest_xml = R"(<ResourceManifest>
  <Resources id="Init">
    <Font id="menu/dialogs/plain/title/font" path="!sys:DejaVu Sans" size="16"/>
    <Font id="menu/dialogs/plain/text/font" path="!sys:DejaVu Sans" size="12"/>
  </Resources>
</ResourceManifest>
)";

const char* const common_skin_xml = R"(<menu><game score_initial="1000"><fouls type="cursor_hide" value="3"/></game></menu>
)";

// Runs a headless game on these four files and registers a recording font under each id the skin's
// elements name, so each drawing can be split by which text drew it.
class LevelCompleteScreenTest : public test_support::HeadlessGameTest {
protected:
    void SetUp() override
    {
        CampaignTestBase::SetUp();
        // The ids here are exactly the id attributes in skin_xml; a text whose element has no id
        // draws with a font the tests do not read.
        StartGame({skin_xml, texts_xml, manifest_xml, common_skin_xml}, [this] {
            for (const char* id : {"test/level_score", "test/table_title", "test/rows", "test/total", "test/rank"})
                m_fonts[id] = AddFont(id);
        });
        // Two frames let the game start and show its first screen; the assert then guards every
        // test against a game that never opened one.
        Step();
        Step();
        ASSERT_FALSE(m_system->is_empty());
    }

    void TearDown() override
    {
        // The checks let TearDown run even when SetUp stopped before a session controller existed;
        // kept screens are cleared before the game stops.
        if (m_system && m_system->session_controller())
            m_system->session_controller()->clear_kept_screens();
        StopGame();
        CampaignTestBase::TearDown();
    }

    // Each font is stored in the resource manager's map under its id, replacing any entry there,
    // and the manager owns both objects; the raw pointer is kept only to read what the font drew.
    FixedWidthFont* AddFont(const std::string& id)
    {
        auto* font = new FixedWidthFont(10, 12, 2, 16);
        auto* record = new Zest::ResourceManager::FontRes();
        record->mId = id;
        record->mFont = font;
        m_resources->mFontMap[id] = record;
        return font;
    }

    // What each font drew at the screen's drawing.
    std::map<std::string, std::vector<DrawnRun>> Draw(gui::LevelCompleteScreen& screen)
    {
        // Clearing first makes a second Draw on the same screen report only its own runs, which
        // the empty-rows check relies on.
        for (auto& [id, font] : m_fonts)
            font->mDrawn.clear();
        // The target has the plain dialog's 300x200 size.
        RecordingImage target(300, 200);
        Zest::Graphics g(&target);
        screen.on_screen_control_draw(&g);
        std::map<std::string, std::vector<DrawnRun>> drawn;
        for (auto& [id, font] : m_fonts)
            drawn[id] = font->mDrawn;
        return drawn;
    }

    static std::vector<std::u16string> Texts(const std::vector<DrawnRun>& runs)
    {
        std::vector<std::u16string> texts;
        for (const DrawnRun& run : runs)
            texts.push_back(run.text);
        return texts;
    }

    // Presses and releases at the control's centre in absolute coordinates, so the system's own
    // hit-testing picks the button; for the records button (60x20) that is its absolute position
    // plus (30, 10).
    void Click(const fenwix::Control& control)
    {
        const auto at = control.absolute_position();
        const auto size = control.dimensions();
        m_system->input().set_position(at.x + size.width / 2, at.y + size.height / 2);
        fenwix::SelectPressEvent press(&m_system->input());
        m_system->dispatch_event(&press);
        fenwix::SelectReleaseEvent release(&m_system->input());
        m_system->dispatch_event(&release);
    }

    std::map<std::string, FixedWidthFont*> m_fonts;  // owned by the resource manager
};

// For row 2 the label lands at (30+10, 90+40) = (40, 130) and its value at (230, 132): both
// columns move by the same interval per row.
TEST_F(LevelCompleteScreenTest, TheScoresAndTheRowsStepByTheIntervalInBothDirections)
{
    // The level id "0;1" travels to the records screen, as the last test checks; the callback is
    // empty.
    gui::LevelCompleteScreen screen(m_system.get(), velko::PooledString("0;1"), {});
    screen.set_level_score(120);
    screen.set_bonus_rows({{u"Level", 30}, {u"Careful clicks", 15}, {u"No tips", 5}});
    auto drawn = Draw(screen);

    // The value element sits inside level_score, so it draws with that element's font, after the
    // label.
    ASSERT_EQ(Texts(drawn["test/level_score"]), (std::vector<std::u16string>{u"Level score", u"120"}));
    EXPECT_EQ(drawn["test/level_score"][1].x, 200);
    EXPECT_EQ(Texts(drawn["test/table_title"]), (std::vector<std::u16string>{u"Bonuses"}));
    const std::vector<DrawnRun>& rows = drawn["test/rows"];
    // Labels and values alternate, one pair per row in order, so index 2i is a label and 2i+1 its
    // value.
    ASSERT_EQ(Texts(rows), (std::vector<std::u16string>{u"Level", u"30", u"Careful clicks", u"15", u"No tips", u"5"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[2 * i].x, 30 + 5 * i);
        EXPECT_EQ(rows[2 * i].y, 90 + 20 * i);
        EXPECT_EQ(rows[2 * i + 1].x, 220 + 5 * i);
        EXPECT_EQ(rows[2 * i + 1].y, 92 + 20 * i);
    }
    // No result and no place before set_total_score.
    EXPECT_TRUE(drawn["test/total"].empty());
    EXPECT_TRUE(drawn["test/rank"].empty());

    // Without rows only the table's title.
    screen.set_bonus_rows({});
    drawn = Draw(screen);
    EXPECT_TRUE(drawn["test/rows"].empty());
    EXPECT_EQ(Texts(drawn["test/table_title"]), (std::vector<std::u16string>{u"Bonuses"}));
}

// Only places 1 to 10 draw a line: places 11 and 40 draw nothing at all, and place 7, which has no
// text of its own, draws its key path.
TEST_F(LevelCompleteScreenTest, ThePlaceLineShowsTheTenBestOnly)
{
    struct Case {
        std::int32_t place;
        std::u16string line;  // empty: none
    };
    const Case cases[] = {{1, u"First!"},
                          {3, u"Third"},
                          {10, u"Tenth"},
                          {7, u"menu/LevelCompleteScreen/result/top_rank/place7"},
                          {11, u""},
                          {40, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        gui::LevelCompleteScreen screen(m_system.get(), velko::PooledString("0;1"), {});
        screen.set_total_score(345, c.place);
        auto drawn = Draw(screen);
        EXPECT_EQ(Texts(drawn["test/total"]), (std::vector<std::u16string>{u"Total", u"345"}));
        // The size is asserted before indexing, so a short list fails here rather than reading
        // past the end.
        ASSERT_EQ(drawn["test/total"].size(), 2u);
        EXPECT_EQ(drawn["test/total"][0].x, 20);
        EXPECT_EQ(drawn["test/total"][1].x, 200);
        const std::vector<std::u16string> rank = Texts(drawn["test/rank"]);
        // An empty rank stands for "no line", matching the cases' empty strings.
        EXPECT_EQ(rank.empty() ? u"" : rank.front(), c.line);
    }
}

TEST_F(LevelCompleteScreenTest, RecordsOpenTheLevelsTableAndRestartWaitsForADesktop)
{
    // The controller's push takes a shared pointer, so the screen stays alive while it is shown.
    auto screen = std::make_shared<gui::LevelCompleteScreen>(m_system.get(), velko::PooledString("0;1"),
                                                             std::function<void()>());
    gui::SessionControllerBase& controller = *m_system->session_controller();
    controller.push_modal_screen(screen);
    Step();
    ASSERT_EQ(m_system->top(), screen.get());
    // Asserted before the visibility check, which dereferences the button.
    ASSERT_NE(screen->button("/restart"), nullptr);
    EXPECT_FALSE(screen->button("/restart")->is_visible());
    // A restart asked without a desktop opens nothing.
    screen->on_restart();
    Step();
    EXPECT_EQ(m_system->top(), screen.get());

    // The step after the click lets the records screen reach the top of the system.
    Click(*screen->button("/records"));
    Step();
    auto* records = dynamic_cast<gui::LevelRecordsScreen*>(m_system->top());
    ASSERT_NE(records, nullptr);
    // The records screen is opened for the dialog's own level and comes up as a modal screen.
    EXPECT_EQ(records->level_id(), velko::PooledString("0;1"));
    EXPECT_TRUE(records->is_modal());
}

} } // namespace
