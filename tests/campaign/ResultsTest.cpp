/*
 * Exercises the results storage and the result types it keeps. Scores, times and level scores are
 * compared through less and equals, and each result is read from its stream form, where a version
 * word leads each part. ResultsManager keeps best-results tables capped at the size passed to it,
 * and per-level score lists with ranks. Every change is saved to one file through safe save, with
 * a .bak backup and a .bad copy of a damaged file. Helpers build the expected file bytes from u32,
 * i32, str, sized and new_name pieces. A second manager built on the same path checks that the
 * file holds what memory holds.
 */
#include "campaign/ResultsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/LevelResult.h"
#include "campaign/PlayResult.h"
#include "base/FreshLogTest.h"
#include "base/Log.h"
#include "base/RecordBytes.h"
#include "base/SafeSave.h"
#include "base/SharedRefs.h"
#include "logic/StreamBytes.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace core = velko::game::core;
namespace io = velko::io;

using core::GameScoreResult;
using core::GameTimeResult;
using core::PlayResultI;
using core::PlayResultPtr;
using core::ResultEntry;
using core::ResultsManager;
using core::ScoreLevelResult;
using core::ScoreLevelResultPtr;
using test_records::header;
using test_records::new_name;
using test_records::sized;
using test_support::i32;
using test_support::str;
using test_support::u32;
using velko::PooledString;

// These class names are what typeid errors print, and also the class ids written into records via
// new_name.
const std::string score_class = "class velko::game::core::GameScoreResult";
const std::string time_class = "class velko::game::core::GameTimeResult";
const std::string level_class = "class velko::game::core::ScoreLevelResult";
// Any string works as a table key, as the tables named A, B and T below show.
const std::string table_key = "A7CCE641-3829-4cbb-B7FA-0FEA98260907";

PlayResultPtr score(std::int32_t value)
{
    return std::make_shared<GameScoreResult>(value);
}

ResultEntry row(const std::string& name, std::int32_t value)
{
    return ResultEntry(name, score(value));
}

ScoreLevelResultPtr level_score(const std::string& player, const std::string& level, std::int32_t value)
{
    return std::make_shared<ScoreLevelResult>(PooledString(player), PooledString(level), value);
}

// A time result holds what a file gave it: read from its stream form.
PlayResultPtr time_result(std::int32_t value)
{
    auto result = std::make_shared<GameTimeResult>();
    // The stream form is a version word 0 followed by the value. Reading it gives the
    // default-built result its value.
    logic_bytes::Input input(u32(0) + i32(value));
    result->read(input.in);
    return result;
}

// The names of rows, with their scores: "ann 500".
std::vector<std::string> listed(const std::vector<ResultEntry>& rows)
{
    std::vector<std::string> out;
    for (const ResultEntry& entry : rows) {
        // A row whose result is not a score shows ? in place of the number.
        const auto* result = dynamic_cast<const GameScoreResult*>(entry.result().get());
        out.push_back(entry.name() + " " + (result ? std::to_string(result->score()) : "?"));
    }
    return out;
}

std::vector<std::string> listed(const std::vector<ScoreLevelResultPtr>& results)
{
    std::vector<std::string> out;
    for (const ScoreLevelResultPtr& result : results)
        out.push_back(result->player_name().str() + " " + std::to_string(result->score()));
    return out;
}

// A shared pointer's first record: the object (key, class, sized data), then its counter block.
std::string shared_record(std::uint32_t key, const std::string& class_id, const std::string& data,
                          const std::string& counter_class_id)
{
    // Trace for key 2: the object record takes key 2, then the counter block takes key 3, followed
    // by u32(4) and i32(0). In the records below, a name written once with new_name is later given
    // by number: 1 for the first name brought in, 2 for the second. A row that shares an already
    // written result gives just the two keys.
    return u32(key) + class_id + sized(data) + u32(key + 1) + counter_class_id + u32(4) + i32(0);
}

class ResultsTest : public test_support::FreshLogTest {
protected:
    // The error lines of the log (opening a file is logged too).
    static std::string errors()
    {
        // Keeps only lines containing "] error: ". The expected strings therefore begin with "[]
        // error: ".
        std::string lines;
        std::istringstream in(log_text());
        for (std::string line; std::getline(in, line);)
            if (line.find("] error: ") != std::string::npos)
                lines += line + "\n";
        return lines;
    }

    std::string results_path() const { return work_path("saves/results.bin"); }

    // Temporary files of saves left in the results folder.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        // Only names that is_save_temporary accepts are collected, so the .bak and .bad files do
        // not count.
        for (const auto& entry : std::filesystem::directory_iterator(work_path("saves")))
            if (velko::is_save_temporary(entry.path().filename().string()))
                found.push_back(entry.path().filename().string());
        return found;
    }
};

// ---- Comparing results ---------------------------------------------------------------------------

struct CompareCase {
    const char* name;
    PlayResultPtr a;
    PlayResultPtr b;
    // a_worse is the expected a->less(*b), b_worse is b->less(*a), and equal is a->equals(*b).
    bool a_worse;
    bool b_worse;
    bool equal;
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const CompareCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResultComparison : public ResultsTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(ResultComparison, LessMeansWorseForEveryKind)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(c.a->less(*c.b), c.a_worse);
    EXPECT_EQ(c.b->less(*c.a), c.b_worse);
    EXPECT_EQ(c.a->equals(*c.b), c.equal);
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ResultComparison,
    ::testing::Values(CompareCase{"EqualScores", score(70), score(70), false, false, true},
                      CompareCase{"LowerScoreIsWorse", score(60), score(90), true, false, false},
                      CompareCase{"LongerTimeIsWorse", time_result(90), time_result(60), true, false, false},
                      CompareCase{"LevelScores", level_score("ann", "0;1", 60), level_score("bob", "0;2", 90), true,
                                  false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsTest, AResultOfAnotherClassIsNeitherEqualNorOrderedAndIsReported)
{
    const PlayResultPtr points = score(5);
    const PlayResultPtr time = time_result(5);
    EXPECT_FALSE(points->less(*time));
    EXPECT_FALSE(points->equals(*time));
    EXPECT_FALSE(time->less(*points));
    EXPECT_FALSE(ResultEntry("ann", points).ties_with(ResultEntry("bob", time)));
    // The message names the argument's class first, then the receiver's. Four errors are expected:
    // the two calls on points, the one call on time with the names swapped, and ties_with, which
    // reports in the same order as points compared with time.
    const std::string mismatch = "[] error: EXPECT: typeid(other) == typeid(*this) (" + time_class + " compared with " +
                                 score_class + ")\n";
    EXPECT_EQ(errors(), mismatch + mismatch + "[] error: EXPECT: typeid(other) == typeid(*this) (" + score_class +
                              " compared with " + time_class + ")\n" + mismatch);
}

// ---- Reading parts of other versions -------------------------------------------------------------

TEST_F(ResultsTest, APartOfAnotherVersionKeepsItsDefaultsAndTheRestIsRead)
{
    {
        GameScoreResult result(3);
        // Version word 1 on the score's only part: the part is not read and the score keeps the
        // constructor's 3.
        logic_bytes::Input input(u32(1) + i32(40));
        result.read(input.in);
        EXPECT_EQ(result.score(), 3);
    }
    {
        ScoreLevelResult result;
        // Version 0 on the names part reads both names. The inner score part with version 1 is
        // skipped, so the score stays 0.
        logic_bytes::Input input(u32(0) + str("ann") + str("0;1") + u32(1) + i32(40));
        result.read(input.in);
        EXPECT_EQ(result.player_name().str(), "ann");
        EXPECT_EQ(result.level_id().str(), "0;1");
        EXPECT_EQ(result.score(), 0);
    }
    {
        ScoreLevelResult result;
        // Version 2 on the names part leaves both names empty, while the inner part with version 0
        // still gives the score 40.
        logic_bytes::Input input(u32(2) + u32(0) + i32(40));
        result.read(input.in);
        EXPECT_TRUE(result.player_name().empty());
        EXPECT_TRUE(result.level_id().empty());
        EXPECT_EQ(result.score(), 40);
    }
    {
        // A row of any version is read whole.
        ResultEntry entry;
        // A row version word of 5, and the stream must still end good with the result read.
        logic_bytes::Input input(u32(5) + str("ann") +
                                 shared_record(2, new_name(score_class), u32(0) + i32(40), new_name("long")));
        entry.read(input.in);
        EXPECT_TRUE(input.in.good());
        EXPECT_EQ(listed({entry}), std::vector<std::string>{"ann 40"});
    }
}

// ---- Best-results tables -------------------------------------------------------------------------

struct BestCase {
    const char* name;
    // The rows are named r0, r1 and so on in the order they are added, before the row named new.
    std::vector<std::int32_t> before;  // rows r0, r1, ... added first
    std::int32_t added;                // then the row "new"
    // place is the expected return of add_best_result: 1-based, 0 when the row does not enter the
    // table.
    std::int32_t place;
    std::vector<std::string> table;
};

std::vector<std::int32_t> full_table()
{
    // Ten rows, falling by 100, so the table of size 10 is full.
    return {1400, 1300, 1200, 1100, 1000, 900, 800, 700, 600, 500};
}

std::vector<std::string> full_table_rows()
{
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < full_table().size(); ++i)
        rows.push_back("r" + std::to_string(i) + " " + std::to_string(full_table()[i]));
    return rows;
}

void PrintTo(const BestCase& c, std::ostream* out)
{
    *out << c.name;
}

class BestResults : public ResultsTest, public ::testing::WithParamInterface<BestCase> {};

TEST_P(BestResults, ARowGoesAfterTheRowsNotWorseAndIsPlacedWithItsBestTie)
{
    const BestCase& c = GetParam();
    // The second argument caps each table. The full-table cases show ten rows kept and the
    // eleventh cut.
    ResultsManager results(results_path(), 10);
    for (std::size_t i = 0; i < c.before.size(); ++i)
        results.add_best_result(table_key, row("r" + std::to_string(i), c.before[i]));
    EXPECT_EQ(results.add_best_result(table_key, row("new", c.added)), c.place);
    EXPECT_EQ(listed(results.best_results(table_key, 100)), c.table);

    // The file holds what the tables hold.
    ResultsManager reread(results_path(), 10);
    EXPECT_EQ(listed(reread.best_results(table_key, 100)), c.table);
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Places, BestResults,
    ::testing::Values(BestCase{"TheFirstRowMakesTheTable", {}, 7, 1, {"new 7"}},
                      BestCase{"EqualRowsKeepTheirOrder", {300, 500}, 300, 2, {"r1 500", "r0 300", "new 300"}},
                      BestCase{"AWorseRowLeavesAFullTableAsItWas", full_table(), 100, 0, full_table_rows()},
                      BestCase{"ATieWithTheLastRowIsCutButPlaced", full_table(), 500, 10, full_table_rows()},
                      BestCase{"ABetterRowPushesTheLastOut",
                               full_table(),
                               950,
                               6,
                               {"r0 1400", "r1 1300", "r2 1200", "r3 1100", "r4 1000", "new 950", "r5 900", "r6 800",
                                "r7 700", "r8 600"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsTest, BestResultsGiveAtMostTheRowsThereAreSharingTheirResults)
{
    ResultsManager results(results_path(), 10);
    const ResultEntry first = row("ann", 500);
    results.add_best_result(table_key, first);
    results.add_best_result(table_key, row("bob", 300));
    // Asking for 3 rows gives the 2 there are. The rows hold the same result pointers as the
    // entries added.
    const std::vector<ResultEntry> rows = results.best_results(table_key, 3);
    EXPECT_EQ(listed(rows), (std::vector<std::string>{"ann 500", "bob 300"}));
    EXPECT_EQ(rows[0].result(), first.result());
    EXPECT_EQ(listed(results.best_results(table_key, 1)), std::vector<std::string>{"ann 500"});
    EXPECT_TRUE(results.best_results("other", 3).empty());
}

TEST_F(ResultsTest, ARowWithoutAResultOrOfAnotherClassIsNotAdded)
{
    ResultsManager results(results_path(), 10);
    results.add_best_result(table_key, row("ann", 500));
    // The bytes saved after the first row. The rejected rows must not rewrite the file.
    const std::string saved = read_file(results_path());
    EXPECT_EQ(results.add_best_result(table_key, ResultEntry("bob", nullptr)), 0);
    // The table's class is set by its first row's score. A time result is refused with place 0 and
    // logged.
    EXPECT_EQ(results.add_best_result(table_key, ResultEntry("cid", time_result(3))), 0);
    EXPECT_EQ(listed(results.best_results(table_key, 10)), std::vector<std::string>{"ann 500"});
    EXPECT_EQ(read_file(results_path()), saved);
    EXPECT_EQ(errors(), "[] error: EXPECT: entry.result()\n"
                          "[] error: EXPECT: typeid(entry) == typeid(table) (row \"cid\" of table \"" +
                              table_key + "\" dropped)\n");
}

// ---- Level results ---------------------------------------------------------------------------------

TEST_F(ResultsTest, LevelResultsComeBestFirstWithEqualScoresInTheOrderAdded)
{
    ResultsManager results(results_path(), 10);
    // add_result returns true when the result is stored.
    for (const auto& [player, value] : std::vector<std::pair<std::string, int>>{
             {"ann", 30}, {"bob", 50}, {"cid", 30}, {"dan", 80}})
        EXPECT_TRUE(results.add_result(level_score(player, "0;1", value)));
    // Eve's result is on level 0;2 and must not appear in the 0;1 lists.
    results.add_result(level_score("eve", "0;2", 99));

    const PooledString level("0;1");
    // Best first. Ann and Cid both have 30 and stay in the order they were added.
    EXPECT_EQ(listed(results.level_results(level, ResultsManager::all)),
              (std::vector<std::string>{"dan 80", "bob 50", "ann 30", "cid 30"}));
    EXPECT_EQ(listed(results.level_results(level, 2)), (std::vector<std::string>{"dan 80", "bob 50"}));
    // A count of 0 and an unknown level both give an empty list.
    EXPECT_TRUE(results.level_results(level, 0).empty());
    EXPECT_TRUE(results.level_results(PooledString("9;9"), ResultsManager::all).empty());

    ResultsManager reread(results_path(), 10);
    EXPECT_EQ(listed(reread.level_results(level, ResultsManager::all)),
              (std::vector<std::string>{"dan 80", "bob 50", "ann 30", "cid 30"}));
}

TEST_F(ResultsTest, ARankBelongsToTheVeryResultNotToAnEqualScore)
{
    ResultsManager results(results_path(), 10);
    const ScoreLevelResultPtr first = level_score("ann", "0;1", 30);
    const ScoreLevelResultPtr second = level_score("bob", "0;1", 30);
    const ScoreLevelResultPtr best = level_score("cid", "0;1", 70);
    results.add_result(first);
    results.add_result(second);
    results.add_result(best);
    // Ranks are 0-based and found by pointer identity. An equal score in a fresh object, or null,
    // gives -1.
    EXPECT_EQ(results.rank_of(best), 0);
    EXPECT_EQ(results.rank_of(first), 1);
    EXPECT_EQ(results.rank_of(second), 2);
    EXPECT_EQ(results.rank_of(level_score("ann", "0;1", 30)), -1);
    EXPECT_EQ(results.rank_of(nullptr), -1);
}

TEST_F(ResultsTest, AnEmptyLevelResultStoresNothingAndWritesNothing)
{
    ResultsManager results(results_path(), 10);
    // A null result is refused with false, logged, and leaves no file.
    EXPECT_FALSE(results.add_result(nullptr));
    EXPECT_TRUE(results.levels().empty());
    EXPECT_FALSE(std::filesystem::exists(results_path()));
    EXPECT_EQ(errors(), "[] error: EXPECT: result\n");
}

// ---- The results file ------------------------------------------------------------------------------

TEST_F(ResultsTest, NoFileIsWrittenBeforeTheFirstChangeAndNoResultsAreThreeZeroWords)
{
    ResultsManager results(results_path(), 10);
    // Construction creates the saves folder but writes no file. load() then reports false, and
    // clear() writes the first file.
    EXPECT_TRUE(std::filesystem::is_directory(work_path("saves")));
    EXPECT_FALSE(std::filesystem::exists(results_path()));
    EXPECT_FALSE(results.load());
    EXPECT_TRUE(results.clear());
    EXPECT_EQ(read_file(results_path()), header + u32(0) + u32(0) + u32(0));
}

TEST_F(ResultsTest, AResultSharedByTwoRowsIsWrittenOnce)
{
    ResultsManager results(results_path(), 10);
    const PlayResultPtr shared = score(40);
    results.add_best_result("B", ResultEntry("bob", shared));
    results.add_best_result("A", ResultEntry("ann", shared));
    results.add_result(level_score("ann", "0;1", 7));

    // Table A precedes B although B was added first. Bob's row repeats keys 2 and 3 instead of the
    // record, and the level result's counter class is given by number 2.
    const std::string expected = header + u32(0) + u32(2) +                                              //
                                 str("A") + u32(1) + u32(0) + str("ann") +                               //
                                 shared_record(2, new_name(score_class), u32(0) + i32(40), new_name("long")) +
                                 str("B") + u32(1) + u32(0) + str("bob") + u32(2) + u32(3) +             //
                                 u32(1) + str("0;1") + u32(1) +                                          //
                                 shared_record(4, new_name(level_class),
                                               u32(0) + str("ann") + str("0;1") + u32(0) + i32(7), u32(2));
    EXPECT_EQ(read_file(results_path()), expected);

    ResultsManager reread(results_path(), 10);
    const std::vector<ResultEntry> a = reread.best_results("A", 1);
    const std::vector<ResultEntry> b = reread.best_results("B", 1);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // After reading, both tables again share one result object.
    EXPECT_EQ(a[0].result(), b[0].result());
    EXPECT_EQ(listed(a), std::vector<std::string>{"ann 40"});
}

TEST_F(ResultsTest, RowsWithoutAResultOrOfAnotherClassThanTheFirstAreDroppedOnReading)
{
    std::filesystem::create_directories(work_path("saves"));
    // Table T holds four rows: nil with zero keys and no result, ann with a score, tim with a
    // time, and bob whose class is given by number 1.
    write_file(results_path(), header + u32(0) + u32(1) + str("T") + u32(4) +                              //
                                   u32(0) + str("nil") + u32(0) + u32(0) +                                 //
                                   u32(0) + str("ann") +                                                   //
                                   shared_record(2, new_name(score_class), u32(0) + i32(5), new_name("long")) +
                                   u32(0) + str("tim") + shared_record(4, new_name(time_class), u32(0) + i32(9), u32(2)) +
                                   u32(0) + str("bob") + shared_record(6, u32(1), u32(0) + i32(8), u32(2)) +  //
                                   u32(0));
    ResultsManager results(results_path(), 10);
    // Nil and tim are dropped. Bob comes first although ann was written first, so rows are listed
    // best first after reading.
    EXPECT_EQ(listed(results.best_results("T", 10)), (std::vector<std::string>{"bob 8", "ann 5"}));
    EXPECT_EQ(errors(), "[] error: EXPECT: row.result() (row \"nil\" of table \"T\" dropped in " + results_path() +
                              ")\n[] error: EXPECT: typeid(row) == typeid(table) (row \"tim\" of table \"T\" dropped in " +
                              results_path() + ")\n");
}

TEST_F(ResultsTest, TheSessionsPathWithBackslashesNamesTheSameFiles)
{
    // Builds the same path with a backslash before the file name.
    const std::string written_as = work_path("") + "saves\\results.bin";
    {
        ResultsManager results(written_as, 10);
        results.add_best_result(table_key, row("ann", 500));
        results.add_best_result(table_key, row("bob", 300));
    }
    // After two saves through the backslash path, the forward-slash file and its .bak both exist.
    EXPECT_TRUE(std::filesystem::exists(results_path()));
    EXPECT_TRUE(std::filesystem::exists(results_path() + ".bak"));
    ResultsManager results(written_as, 10);
    EXPECT_EQ(listed(results.best_results(table_key, 10)), (std::vector<std::string>{"ann 500", "bob 300"}));
}

// ---- Safe save on the results file -----------------------------------------------------------------

TEST_F(ResultsTest, ASaveFailingMidwayLeavesTheFileAsItWasAndReportsFalse)
{
    {
        ResultsManager results(results_path(), 10);
        // An 8 KB name gives the saved file enough size to serve as the child's limit.
        results.add_best_result(table_key, row(std::string(8 * 1024, 'a'), 500));
    }
    const std::string before = read_file(results_path());
    // The log file is opened here, so that the child's lines land in it.
    velko::info_log() << "saving in a child" << std::endl;
    // Runs the lambda in a child process and returns its exit code, so the size limit never
    // touches this process.
    const int outcome = test_support::run_in_child([&] {
        ResultsManager results(results_path(), 10);
        // Any file growing past the present results file fails, as on a full disk.
        if (!test_support::limit_file_size(before.size()))
            return test_support::child_cannot_run;
        const std::string long_name(16 * 1024, 'b');
        // Even with the save failing, the row is placed, 1st with 600 above 500.
        if (results.add_best_result(table_key, row(long_name, 600)) != 1)
            return 1;
        // A level result whose save fails is reported with false.
        if (results.add_result(level_score(long_name, "0;1", 5)))
            return 2;
        // The results stay in memory.
        if (results.best_results(table_key, 10).size() != 2 || results.levels().size() != 1)
            return 3;
        return 0;
    });
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    // The file keeps its earlier bytes, no temporary file is left behind, and both failures are
    // logged.
    EXPECT_EQ(read_file(results_path()), before);
    EXPECT_TRUE(temporaries().empty());
    const std::string log = log_text();
    EXPECT_NE(log.find("A best result is not saved to '" + results_path() + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("A level result is not saved to '" + results_path() + "'"), std::string::npos) << log;
}

TEST_F(ResultsTest, ADamagedFileIsKeptAsBadAndTheBackupIsReadWithoutAWrite)
{
    {
        ResultsManager results(results_path(), 10);
        results.add_best_result(table_key, row("ann", 500));
        results.add_best_result(table_key, row("bob", 300));
    }
    const std::string backup = read_file(results_path() + ".bak");
    const std::string whole = read_file(results_path());
    // Cutting the last 7 bytes leaves a file that cannot be read whole.
    const std::string damaged = whole.substr(0, whole.size() - 7);
    write_file(results_path(), damaged);

    ResultsManager results(results_path(), 10);
    // Only Ann's row comes back: the backup holds the save made after the first row.
    EXPECT_EQ(listed(results.best_results(table_key, 10)), std::vector<std::string>{"ann 500"});
    // Reading writes nothing. The damaged file stays in place, a copy goes to .bad, and .bak is
    // unchanged.
    EXPECT_EQ(read_file(results_path()), damaged);
    EXPECT_EQ(read_file(results_path() + ".bad"), damaged);
    EXPECT_EQ(read_file(results_path() + ".bak"), backup);
    // load() reports false while the main file is damaged, even though the backup was read.
    EXPECT_FALSE(results.load());
    const std::string log = log_text();
    EXPECT_NE(log.find("The results file '" + results_path() + "' is damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("The results are read from '" + results_path() + ".bak'"), std::string::npos) << log;

    // The next change writes the file whole again; the damaged one never becomes the backup.
    EXPECT_EQ(results.add_best_result(table_key, row("cid", 400)), 2);
    EXPECT_EQ(read_file(results_path() + ".bak"), backup);
    const std::string mended = read_file(results_path());
    ResultsManager reread(results_path(), 10);
    EXPECT_EQ(listed(reread.best_results(table_key, 10)), (std::vector<std::string>{"ann 500", "cid 400"}));
    // Once whole, the file is kept as the backup again.
    reread.add_best_result(table_key, row("dan", 100));
    EXPECT_EQ(read_file(results_path() + ".bak"), mended);
}

TEST_F(ResultsTest, AFileThatCannotBeOpenedIsMovedAsideAndTheBackupRead)
{
    {
        ResultsManager results(results_path(), 10);
        results.add_best_result(table_key, row("ann", 500));
        results.add_best_result(table_key, row("bob", 300));
    }
    const std::string backup = read_file(results_path() + ".bak");
    // Something in the file's place that opens as no file (as one without read access would).
    std::filesystem::remove(results_path());
    // A directory with contents at the file's path cannot be opened as a file.
    std::filesystem::create_directories(results_path() + "/kept");

    ResultsManager results(results_path(), 10);
    EXPECT_EQ(listed(results.best_results(table_key, 10)), std::vector<std::string>{"ann 500"});
    // The whole directory is moved to the .bad name, contents included.
    EXPECT_TRUE(std::filesystem::is_directory(results_path() + ".bad/kept"));
    EXPECT_EQ(results.add_best_result(table_key, row("cid", 400)), 2);
    // Writing again keeps the old backup rather than the directory that was in the file's place.
    EXPECT_EQ(read_file(results_path() + ".bak"), backup);
    const std::string log = log_text();
    EXPECT_NE(log.find("The results file '" + results_path() + "' is damaged (it cannot be opened)"),
              std::string::npos)
        << log;
}

TEST_F(ResultsTest, ADamagedFileWithoutAWholeBackupStartsEmpty)
{
    std::filesystem::create_directories(work_path("saves"));
    // Both the main file and the backup are cut short. The backup has only the header and one
    // word.
    const std::string damaged = header + u32(0) + u32(3);
    write_file(results_path(), damaged);
    write_file(results_path() + ".bak", header + u32(0));

    ResultsManager results(results_path(), 10);
    // With neither file whole, both tables and levels start empty. The damaged file is left in
    // place and copied to .bad.
    EXPECT_TRUE(results.tables().empty());
    EXPECT_TRUE(results.levels().empty());
    EXPECT_EQ(read_file(results_path()), damaged);
    EXPECT_EQ(read_file(results_path() + ".bad"), damaged);
    const std::string log = log_text();
    EXPECT_NE(log.find("The results start empty"), std::string::npos) << log;
}

} } // namespace
