// The pipe connection game's settings: its board from its own node and the kinds of pieces, the cell
// size and the timings from the shared node "pipe/elements" of the same file; and every setting
// that would break the game failing with the file and the key.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/XmlTree.h"
#include "minigames/MiniGameSettingsReader.h"
#include "minigames/pipe/PipeSettings.h"
#include "support/ErrorText.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace pipe = velko::pipe;

const char* const elements_xml =
    R"(<elements size="64;48" time_up="0.15" time_down="0.2" time_activation="0.5">
    <element0 id="straight" rows_in_animations="8" animation_time="0.3" connection0="LR"/>
    <element1 id="elbow" rows_in_animations="8" animation_time="0.25" connection0="URD"/>
    <element2 id="end" connection0="U"/>
  </elements>)";

// A 4 x 5 board with one pair, fixed ends on both of its cells.
const char* const board_xml = R"(<board pos="352.9;256" rows_cols="4;5" cells_images_dir="data/pipe">
    <need_connect0 cell0="1;0" cell1="3;4"/>
    <cell_1_0 element_id="end" situation="1"/>
    <cell_3_4 element_id="end" situation="3"/>
    <cell_0_1 element_id="elbow"/>
    <cell_0_2 element_id="tap"/>
  </board>)";

// The fixture writes both nodes into one file and loads it, then reads settings from that tree;
// each test calls Write before Read, since Read uses the loaded tree and the path it was loaded
// from.
class PipeSettingsTest : public test_support::TempFolderTest {
protected:
    void Write(const std::string& board, const std::string& elements)
    {
        m_path = work_path("mini_games.xml");
        // The board goes under data/mini_games/pipes and the kinds under data/pipe, so a reader
        // rooted at "mini_games/pipes" must also reach "pipe/elements" of the same file; the error
        // keys below show both paths.
        write_file(m_path, "<data><mini_games><pipes>" + board + "</pipes></mini_games><pipe>" + elements +
                               "</pipe></data>");
        ASSERT_TRUE(m_tree.load(m_path.c_str()));
    }

    pipe::PipeSettings Read() const
    {
        // Each call builds new settings from the same tree; the error cases rely on this
        // construction raising std::runtime_error.
        return pipe::PipeSettings(velko::MiniGameSettingsReader(m_tree, m_path, "mini_games/pipes"), {}, {});
    }

    std::string m_path;
    velko::XmlTree m_tree;
};

// Only the first occurrence of from is replaced; if from is absent, a nonfatal failure names it
// and the text comes back unchanged, so a mistyped case still shows up.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(PipeSettingsTest, TheBoardTheCatalogueTheCellsAndTheTimings)
{
    Write(board_xml, elements_xml);
    const pipe::PipeSettings settings = Read();
    // The position "352.9;256" reads as 352: the fraction is dropped.
    EXPECT_EQ(settings.pos_x, 352);
    EXPECT_EQ(settings.pos_y, 256);
    EXPECT_EQ(settings.rows, 4u);
    EXPECT_EQ(settings.cols, 5u);
    EXPECT_EQ(settings.cells_images_dir, "data/pipe");
    // The cell size comes from the shared node's size="64;48", not from the board.
    EXPECT_EQ(settings.cell_w, 64);
    EXPECT_EQ(settings.cell_h, 48);
    EXPECT_EQ(settings.time_up, 0.15f);
    EXPECT_EQ(settings.time_down, 0.2f);
    EXPECT_EQ(settings.time_activation, 0.5f);
    ASSERT_EQ(settings.need_connect.size(), 1u);
    // A cell is written row;column, so cell0="1;0" gives source_x 0 (the column) and source_y 1
    // (the row); cell1="3;4" gives target 4, 3.
    EXPECT_EQ(settings.need_connect[0].source_x, 0);
    EXPECT_EQ(settings.need_connect[0].source_y, 1);
    EXPECT_EQ(settings.need_connect[0].target_x, 4);
    EXPECT_EQ(settings.need_connect[0].target_y, 3);
    ASSERT_EQ(settings.catalogue.size(), 3u);
    EXPECT_EQ(settings.catalogue[1].id, "elbow");
    EXPECT_EQ(settings.catalogue[1].rows_in_animations, 8u);
    EXPECT_EQ(settings.catalogue[1].animation_time, 0.25f);
    // One cell per board square, row by row: 4 * 5 = 20, and cell(3, 4) is index 4 + 5 * 3 = 19,
    // the last one.
    ASSERT_EQ(settings.cells.size(), 20u);
    const auto cell = [&](std::size_t row, std::size_t col) { return settings.cells[col + 5 * row]; };
    // A kind is its index in the catalogue: "end" is element2, so 2, and "elbow" is 1.
    EXPECT_EQ(cell(1, 0).kind, 2);
    EXPECT_EQ(cell(1, 0).situation, 1);
    EXPECT_EQ(cell(3, 4).situation, 3);
    EXPECT_EQ(cell(0, 1).kind, 1);
    // A cell without a situation attribute holds -1; a cell that has one is a fixed end.
    EXPECT_EQ(cell(0, 1).situation, -1);
    // An id no kind has, and no id at all, are the first kind.
    EXPECT_EQ(cell(0, 2).kind, 0);
    // The board has no cell_2_2 node at all.
    EXPECT_EQ(cell(2, 2).kind, 0);
}

// Each case's name becomes the test's name, so it must be a valid test identifier; check looks at
// the settings that were read.
struct ReadCase {
    const char* name;
    std::string board;
    std::string elements;
    void (*check)(const pipe::PipeSettings&);
};

const ReadCase read_cases[] = {
    {"APairCellIsRowThenColumn",
     Replaced(Replaced(board_xml, "rows_cols=\"4;5\"", "rows_cols=\"4;6\""), "cell1=\"3;4\"", "cell1=\"3;5\""),
     elements_xml,
     [](const pipe::PipeSettings& s) {
         // With the board widened to 6 columns, cell1="3;5" is on the board and its column becomes
         // target_x.
         ASSERT_EQ(s.need_connect.size(), 1u);
         EXPECT_EQ(s.need_connect[0].target_x, 5);
         EXPECT_EQ(s.need_connect[0].target_y, 3);
     }},
    {"APairWithoutItsSecondCellEndsTheList",
     Replaced(board_xml, "<need_connect0 cell0=\"1;0\" cell1=\"3;4\"/>",
              "<need_connect0 cell0=\"1;0\"/><need_connect1 cell0=\"0;0\" cell1=\"1;1\"/>"),
     elements_xml, [](const pipe::PipeSettings& s) { EXPECT_TRUE(s.need_connect.empty()); }},
    {"OneLetterIsAnEndTwoAChannelAndTheThirdIsNotRead", board_xml, elements_xml,
     [](const pipe::PipeSettings& s) {
         // "LR" gives the channel {3, 1}, so L is side 3 and R side 1; "URD" keeps only U and R as
         // {0, 1}; the single "U" is an end on side 0.
         EXPECT_EQ(s.catalogue[0].channels, (std::vector<std::pair<pipe::Side, pipe::Side>>{{3, 1}}));
         EXPECT_TRUE(s.catalogue[0].ends.empty());
         EXPECT_EQ(s.catalogue[1].channels, (std::vector<std::pair<pipe::Side, pipe::Side>>{{0, 1}}));
         EXPECT_EQ(s.catalogue[2].ends, (std::vector<pipe::Side>{0}));
         EXPECT_TRUE(s.catalogue[2].channels.empty());
     }},
    {"ACatalogueGapEndsTheCatalogue", Replaced(board_xml, "element_id=\"elbow\"", "element_id=\"end\""),
     Replaced(elements_xml, "<element1 id=\"elbow\" rows_in_animations=\"8\" animation_time=\"0.25\" connection0=\"URD\"/>",
              ""),
     [](const pipe::PipeSettings& s) {
         // Without element1, reading stops there, so element2 ("end") is never read and only
         // "straight" is left.
         ASSERT_EQ(s.catalogue.size(), 1u);
         // The cells of the kind after the gap hold the first kind, also the fixed ends.
         for (const pipe::PipeCell& cell : s.cells)
             EXPECT_EQ(cell.kind, 0);
     }},
    {"AKindWithoutFramesMayStandOnFixedCells", board_xml, elements_xml,
     [](const pipe::PipeSettings& s) { EXPECT_EQ(s.catalogue[2].rows_in_animations, 0u); }},
};

// Combines the file helpers with one ReadCase per instance.
class PipeSettingsReads : public PipeSettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PipeSettingsReads, Hold)
{
    const ReadCase& c = GetParam();
    Write(c.board, c.elements);
    // A fatal assertion in check ends only check, which is the last step here.
    c.check(Read());
}

// Tests are named after the cases, for example
// PipeSettings/PipeSettingsReads.Hold/ACatalogueGapEndsTheCatalogue.
INSTANTIATE_TEST_SUITE_P(PipeSettings, PipeSettingsReads, ::testing::ValuesIn(read_cases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string board;
    std::string elements;
    // The whole key, and what is wrong with its value.
    const char* key;
    // what is only a substring to look for after the head, so a case can give just the start of
    // the message, as in "the cell 1;5 is off the board".
    const char* what;
};

// Traced values: "4;1e6" reads as 1000000 columns and fails the limit of 256; "64;0.5" drops to a
// height of 0; a missing time_up reads as 0. The last case turns the elbow cell into "end" without
// a situation, so a turnable cell needs frames that element2 does not have.
const BadCase bad_cases[] = {
    {"NoPosition", Replaced(board_xml, "pos=\"352.9;256\"", ""), elements_xml, "mini_games/pipes/board/@pos",
     "a required pair is missing"},
    {"NoSizeOfTheBoard", Replaced(board_xml, "rows_cols=\"4;5\"", "rows_cols=\"4\""), elements_xml,
     "mini_games/pipes/board/@rows_cols", "\"4\" is not a pair"},
    {"ANegativeBoard", Replaced(board_xml, "rows_cols=\"4;5\"", "rows_cols=\"4;-5\""), elements_xml,
     "mini_games/pipes/board/@rows_cols", "-5 is less than 0"},
    {"ABoardOfTooManyRows", Replaced(board_xml, "rows_cols=\"4;5\"", "rows_cols=\"257;5\""), elements_xml,
     "mini_games/pipes/board/@rows_cols", "257 rows and 5 columns: a board has at most 256 of each"},
    {"ABoardOfAMillionColumns", Replaced(board_xml, "rows_cols=\"4;5\"", "rows_cols=\"4;1e6\""), elements_xml,
     "mini_games/pipes/board/@rows_cols", "4 rows and 1000000 columns: a board has at most 256 of each"},
    {"NoCellSize", board_xml, Replaced(elements_xml, "size=\"64;48\"", ""), "pipe/elements/@size",
     "a required pair is missing"},
    {"ACellOfNoWidth", board_xml, Replaced(elements_xml, "size=\"64;48\"", "size=\"0;48\""), "pipe/elements/@size",
     "0 is not above 0"},
    {"ACellOfNoHeight", board_xml, Replaced(elements_xml, "size=\"64;48\"", "size=\"64;0.5\""),
     "pipe/elements/@size", "0 is not above 0"},
    {"ALiftOfNoTime", board_xml, Replaced(elements_xml, "time_up=\"0.15\"", ""), "pipe/elements/@time_up",
     "0 is not above 0"},
    {"ALoweringOfNoTime", board_xml, Replaced(elements_xml, "time_down=\"0.2\"", "time_down=\"0\""),
     "pipe/elements/@time_down", "0 is not above 0"},
    {"APairCellWithoutItsColumn", Replaced(board_xml, "cell1=\"3;4\"", "cell1=\"3\""), elements_xml,
     "mini_games/pipes/board/need_connect0/@cell1", "\"3\" is not a pair"},
    {"APairCellPastTheLastRow", Replaced(board_xml, "cell1=\"3;4\"", "cell1=\"4;4\""), elements_xml,
     "mini_games/pipes/board/need_connect0/@cell1", "the cell 4;4 is off the board of 4 rows and 5 columns"},
    {"APairCellPastTheLastColumn", Replaced(board_xml, "cell0=\"1;0\"", "cell0=\"1;5\""), elements_xml,
     "mini_games/pipes/board/need_connect0/@cell0", "the cell 1;5 is off the board"},
    {"APairCellBeforeTheFirstColumn", Replaced(board_xml, "cell0=\"1;0\"", "cell0=\"1;-1\""), elements_xml,
     "mini_games/pipes/board/need_connect0/@cell0", "the cell 1;-1 is off the board"},
    {"NoKindOfPiece", board_xml, "<elements size=\"64;48\" time_up=\"0.15\" time_down=\"0.2\"/>",
     "pipe/elements/element0/@id", "no kind of piece is given"},
    {"AConnectionOfAnotherLetter", board_xml, Replaced(elements_xml, "connection0=\"LR\"", "connection0=\"LX\""),
     "pipe/elements/element0/@connection0", "\"LX\" is not one or two of the connection letters (U, R, D, L)"},
    {"AConnectionInLowerCase", board_xml, Replaced(elements_xml, "connection0=\"U\"", "connection0=\"u\""),
     "pipe/elements/element2/@connection0", "\"u\" is not one or two"},
    {"AnEmptyConnection", board_xml, Replaced(elements_xml, "connection0=\"U\"", "connection0=\"\""),
     "pipe/elements/element2/@connection0", "\"\" is not one or two"},
    {"AKindWithoutFramesOnATurnableCell", Replaced(board_xml, "element_id=\"elbow\"", "element_id=\"end\""),
     elements_xml, "pipe/elements/element2/@rows_in_animations",
     "a kind on a turnable cell (board/cell_0_1) needs at least 1 frame"},
};

class PipeSettingErrors : public PipeSettingsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(PipeSettingErrors, NameTheFileAndTheKey)
{
    const BadCase& c = GetParam();
    Write(c.board, c.elements);
    // Read must raise std::runtime_error; its message is kept for the checks below.
    const std::string error = test_support::error_text<std::runtime_error>([&] { Read(); });
    // Every message starts with the full key and the file's path, for example "Bad mini-game
    // setting: pipe/elements/@size in <path>: ".
    const std::string head = std::string("Bad mini-game setting: ") + c.key + " in " + m_path + ": ";
    // rfind with a start of 0 can match only at the very start, so this checks that the message
    // begins with head.
    EXPECT_EQ(error.rfind(head, 0), 0u) << error;
    // The search starts after the head, so a what that appears only inside the key or the path
    // does not pass.
    EXPECT_NE(error.find(c.what, head.size()), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(PipeSettings, PipeSettingErrors, ::testing::ValuesIn(bad_cases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

} } // namespace
