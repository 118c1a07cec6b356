// Live tuning of marked constants: the marker text, the reparse of edited source files (literal
// kinds, comments and strings, order on a line, errors and the no-change warning), and a constant
// marked in this file found through the program's section.
//
// This file is itself reparsed by the section test: it must stay free of character literals
// holding a double quote, and every source text below lives inside ordinary string literals.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/LiveTuning.h"
#include "platform/MessageBox.h"
#include "support/TempFolders.h"

// Last: the short macro names reach nothing else.
#include "framework/app/LiveTuningMarks.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using platform::MessageBoxRequest;
using Zest::TunedValue;

// ---- The marker text -------------------------------------------------------------------------

struct SplitCase {
    const char* text;
    bool splits;
    const char* path;
    int ordinal;
    int line;
};

class LiveTuningMarkerText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LiveTuningMarkerText, CutsOrdinalAndLineFromTheEnd)
{
    const SplitCase& c = GetParam();
    std::string text = c.text;
    int ordinal = -1;
    int line = -1;
    ASSERT_EQ(Zest::SplitMarkerText(text, &ordinal, &line), c.splits);
    if (c.splits) {
        EXPECT_EQ(text, c.path);
        EXPECT_EQ(ordinal, c.ordinal);
        EXPECT_EQ(line, c.line);
    } else {
        EXPECT_EQ(text, c.text);
    }
    // The outputs are optional; the cut is the same without them.
    std::string again = c.text;
    EXPECT_EQ(Zest::SplitMarkerText(again, nullptr, nullptr), c.splits);
    EXPECT_EQ(again, c.splits ? c.path : c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LiveTuningMarkerText,
    ::testing::Values(SplitCase{"src/game/Scene.cpp12,345", true, "src/game/Scene.cpp", 12, 345},
                      SplitCase{"a.h0,1", true, "a.h", 0, 1},
                      SplitCase{"xy1,2", true, "xy", 1, 2},
                      // Only one comma is walked over: the first stays in the path.
                      SplitCase{"dir,1,2,3", true, "dir,1,", 2, 3},
                      SplitCase{"a.cpp12", false, "", 0, 0}, SplitCase{"a.cpp,12", false, "", 0, 0},
                      SplitCase{"a.cpp12,", false, "", 0, 0},
                      SplitCase{"", false, "", 0, 0}, SplitCase{"1,2", false, "", 0, 0},
                      // The walk may not end on the first character.
                      SplitCase{"x1,2", false, "", 0, 0},
                      SplitCase{"a.cpp99999999999,1", false, "", 0, 0}));

// ---- Reparsing source files ------------------------------------------------------------------

using TestBlock = Zest::MarkerBlock<512>;

class LiveTuning : public test_support::TempFolderTest {
protected:
    LiveTuning() : TempFolderTest("") {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        Zest::ResetLiveTuning();
        m_previous = platform::set_message_box_handler([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request);
            return platform::MessageAnswer::Ok;
        });
    }

    void TearDown() override
    {
        platform::set_message_box_handler(m_previous);
        // The table points at this test's blocks: they go with it.
        Zest::ResetLiveTuning();
        TempFolderTest::TearDown();
    }

    // A block naming path, as the compiler leaves one, entered as the first reparse's scan would.
    TestBlock& Block(const std::string& path, int ordinal, int line)
    {
        m_blocks.push_back(std::make_unique<TestBlock>());
        TestBlock& block = *m_blocks.back();
        block.mUnregistered = 1;
        block.mRecord = nullptr;
        std::memcpy(block.mMarker, Zest::MarkerBytes, sizeof block.mMarker);
        std::snprintf(block.mText, sizeof block.mText, "%s%d,%d", path.c_str(), ordinal, line);
        Zest::ScanForMarkerBlocks(&block, &block + 1);
        return block;
    }

    // The constant's first use.
    static TunedValue& Use(TestBlock& block) { return *Zest::RegisterMarkedConstant(&block); }

    std::string Source(const std::string& name, const std::string& text)
    {
        const std::string path = work_path(name);
        write_file(path, text);
        return path;
    }

    // Older than the running program: no change to count.
    static void MakeOld(const std::string& path)
    {
        const auto program = std::filesystem::last_write_time("/proc/self/exe");
        std::filesystem::last_write_time(path, program - std::chrono::hours(1));
    }
    // Newer than anything seen so far.
    static void MakeNew(const std::string& path, int step)
    {
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() + std::chrono::hours(24) + std::chrono::minutes(step));
    }

    // The one box shown since the last call, taken.
    MessageBoxRequest TakeBox()
    {
        EXPECT_EQ(m_boxes.size(), 1u);
        MessageBoxRequest box = m_boxes.empty() ? MessageBoxRequest{} : m_boxes.front();
        m_boxes.clear();
        return box;
    }

    static std::string NoChange(const std::string& list)
    {
        return "WARNING: No file changes detected.  Files parsed: \r\n  " + list;
    }

    std::vector<MessageBoxRequest> m_boxes;

private:
    platform::MessageBoxHandler m_previous;
    std::vector<std::unique_ptr<TestBlock>> m_blocks;
};

TEST_F(LiveTuning, AnEditedLiteralIsStoredAndAnUnchangedFileWarns)
{
    const std::string path = Source("Tuned.cpp", "int speed()\n{\n    return M(3);\n}\n");
    TunedValue& value = Use(Block(path, 0, 3));

    // Nothing edited since the program was built: the values are read all the same.
    MakeOld(path);
    EXPECT_FALSE(Zest::ReparseMarkedConstants());
    MessageBoxRequest box = TakeBox();
    EXPECT_EQ(box.text, NoChange(path));
    EXPECT_EQ(box.caption, "MODVAL WARNING!");
    EXPECT_TRUE(box.warning_icon);
    EXPECT_FALSE(box.error_icon);
    EXPECT_TRUE(value.mHasValue);
    EXPECT_EQ(value.mInt, 3);

    write_file(path, "int speed()\n{\n    return M(7);\n}\n");
    MakeNew(path, 1);
    EXPECT_TRUE(Zest::ReparseMarkedConstants());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(value.mInt, 7);
    EXPECT_EQ(value.mDouble, 0.0);

    EXPECT_FALSE(Zest::ReparseMarkedConstants());
    EXPECT_EQ(TakeBox().text, NoChange(path));
    EXPECT_EQ(value.mInt, 7);
}

TEST_F(LiveTuning, TheWarningListsEveryParsedFileInPathOrderOrNone)
{
    EXPECT_FALSE(Zest::ReparseMarkedConstants());
    EXPECT_EQ(TakeBox().text, NoChange("none"));

    const std::string second = Source("b.cpp", "x = M(1);\n");
    const std::string first = Source("a.cpp", "y = M(2);\n");
    const std::string unused = Source("c.cpp", "z = M(3);\n");
    Use(Block(second, 0, 1));
    Use(Block(first, 0, 1));
    TestBlock& notUsed = Block(unused, 0, 1);
    for (const std::string& path : {first, second, unused})
        MakeOld(path);
    EXPECT_FALSE(Zest::ReparseMarkedConstants());
    EXPECT_EQ(TakeBox().text, NoChange(first + "\r\n  " + second));
    // A file none of whose constants was used is not read.
    EXPECT_EQ(notUsed.mRecord, nullptr);
}

struct LiteralCase {
    const char* source;
    std::int32_t integer;
    double floating;
    const char* string;
};

class LiveTuningLiterals : public LiveTuning, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(LiveTuningLiterals, StoreTheirOwnKindAndZeroTheOthers)
{
    Zest::SetNamedConstant("kSpeed", 9);
    const std::string path = Source("Literal.cpp", std::string("value = ") + GetParam().source + ";\n");
    TunedValue& value = Use(Block(path, 4, 1));
    value.mInt = 55;  // left from an earlier pass: every field is stored again
    value.mDouble = 5.5;
    value.mString = "old";
    EXPECT_TRUE(Zest::ReparseMarkedConstants());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(value.mHasValue);
    EXPECT_EQ(value.mInt, GetParam().integer);
    EXPECT_EQ(value.mDouble, GetParam().floating);
    EXPECT_EQ(value.mString, GetParam().string);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LiveTuningLiterals,
    ::testing::Values(LiteralCase{"M(1.5f)", 0, 1.5, ""}, LiteralCase{"M(-2.25)", 0, -2.25, ""},
                      LiteralCase{"M(42)", 42, 0.0, ""}, LiteralCase{"M(-12)", -12, 0.0, ""},
                      LiteralCase{"M(2147483647)", 2147483647, 0.0, ""},
                      // Too large for the integer: read as a floating value.
                      LiteralCase{"M(2147483648)", 0, 2147483648.0, ""},
                      LiteralCase{"M(0x1F)", 31, 0.0, ""}, LiteralCase{"M(0XfF)", 255, 0.0, ""},
                      LiteralCase{"M(0xFFFFFFFF)", -1, 0.0, ""},
                      LiteralCase{"M(kSpeed)", 9, 0.0, ""}, LiteralCase{"M3(8)", 8, 0.0, ""},
                      LiteralCase{"M(\"a\\tb\")", 0, 0.0, "a\tb"},
                      LiteralCase{"M(\"q\\\"s\\\\n\\n\")", 0, 0.0, "q\"s\\n\n"},
                      LiteralCase{"M(\"\")", 0, 0.0, ""}));

TEST_F(LiveTuning, ConstantsInsideCommentsAndStringsAreNotMatched)
{
    const std::string path = Source("Skips.cpp",
                                    "a = M(1); // b = M(2);\n"              // 1
                                    "/* c = M(3);\n"                        // 2
                                    "   d = M(4); */ e = M(5);\n"           // 3
                                    "s = \"M(6) \\\" M(6)\"; f = M(7);\n"   // 4
                                    "// continued \\\n"                     // 5
                                    "g = M(8);\n"                           // 6
                                    "t = \"abc\\\n"                         // 7
                                    "M(10) def\"; u = M(11);\n"             // 8
                                    "h = M(9);\r\n");                       // 9
    TestBlock* blocks[] = {&Block(path, 0, 1), &Block(path, 1, 3), &Block(path, 2, 4), &Block(path, 3, 6),
                           &Block(path, 4, 8), &Block(path, 5, 9)};
    Use(*blocks[0]);
    EXPECT_TRUE(Zest::ReparseMarkedConstants());
    EXPECT_TRUE(m_boxes.empty());

    const int expected[] = {1, 5, 7, -1, 11, 9};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        TunedValue* record = blocks[i]->mRecord;
        if (expected[i] < 0) {
            EXPECT_EQ(record, nullptr);  // never found, so never registered
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->mInt, expected[i]);
        }
    }
}

TEST_F(LiveTuning, ConstantsOnOneLineAreMatchedInOrdinalOrder)
{
    const std::string path = Source("Order.cpp",
                                    "a = M(1) + M2(2) + XM(3) + _M(4);\n"
                                    "M(5) + M0(6) + M(7);\n");
    // Entered out of order: the ordinal decides.
    TestBlock& third = Block(path, 12, 1);
    TestBlock& first = Block(path, 10, 1);
    TestBlock& second = Block(path, 11, 1);
    TestBlock& fourth = Block(path, 13, 2);
    Use(first);
    EXPECT_TRUE(Zest::ReparseMarkedConstants());
    ASSERT_NE(second.mRecord, nullptr);
    ASSERT_NE(third.mRecord, nullptr);
    ASSERT_NE(fourth.mRecord, nullptr);
    EXPECT_EQ(first.mRecord->mInt, 1);
    EXPECT_EQ(second.mRecord->mInt, 2);
    // After a letter the M is some other name's end; after "_" it is not.
    EXPECT_EQ(third.mRecord->mInt, 4);
    // An M that begins its line does not count, nor does the digit 0.
    EXPECT_EQ(fourth.mRecord->mInt, 7);
}

struct ErrorCase {
    const char* name;
    const char* source;  // line 1 always holds "a = M(4);"
    int line;            // of the second marked constant, when there is one
    const char* message; // %s: the path
};

class LiveTuningErrors : public LiveTuning, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LiveTuningErrors, EndTheReparseWithTheirLineAndKeepWhatWasStored)
{
    const ErrorCase& c = GetParam();
    const std::string path = Source("Broken.cpp", std::string("a = M(4);\n") + c.source);
    TunedValue& first = Use(Block(path, 0, 1));
    if (c.line > 0)
        Block(path, 1, c.line);
    EXPECT_FALSE(Zest::ReparseMarkedConstants());
    const MessageBoxRequest box = TakeBox();
    char expected[1024];
    std::snprintf(expected, sizeof expected, c.message, path.c_str());
    EXPECT_EQ(box.text, expected);
    EXPECT_EQ(box.caption, "MODVAL ERROR");
    EXPECT_TRUE(box.error_icon);
    EXPECT_TRUE(first.mHasValue);
    EXPECT_EQ(first.mInt, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LiveTuningErrors,
    ::testing::Values(
        ErrorCase{"QuoteEndsTheLine", "s = \"abc\nb = 2;\n", 0, "ERROR in %s on line 2: Error parsing quotes"},
        ErrorCase{"QuoteContinuesPastTheEnd", "b = 2;\ns = \"abc\\", 0,
                  "ERROR in %s on line 3: Error parsing quotes"},
        ErrorCase{"LineCommentContinuesPastTheEnd", "b = 2;\n// a \\\n", 0,
                  "ERROR in %s on line 3: Error parsing c++ comment"},
        ErrorCase{"BlockCommentNeverCloses", "/* a\nb\n", 0, "ERROR in %s on line 3: Error parsing c comment"},
        ErrorCase{"UnknownName", "b = 2;\nc = M(kUnknown);\n", 3, "ERROR in %s on line 3.  Parsing Error."},
        ErrorCase{"NoClosingParenthesis", "c = M(12;\n", 2, "ERROR in %s on line 2.  Parsing Error."},
        ErrorCase{"UnknownEscape", "c = M(\"a\\qb\");\n", 2, "ERROR in %s on line 2.  Parsing Error."},
        ErrorCase{"HexadecimalTooLarge", "c = M(0x100000000);\n", 2, "ERROR in %s on line 2.  Parsing Error."}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(LiveTuning, AFileThatCannotBeOpenedEndsTheReparse)
{
    const std::string path = work_path("Gone.cpp");
    Use(Block(path, 0, 1));
    EXPECT_FALSE(Zest::ReparseMarkedConstants());
    const MessageBoxRequest box = TakeBox();
    EXPECT_EQ(box.text, "ERROR: Unable to open " + path + " for reparsing.");
    EXPECT_EQ(box.caption, "MODVAL ERROR!");
    EXPECT_TRUE(box.error_icon);
}

TEST_F(LiveTuning, TheUseSiteTakesTheValueReadInItsOwnType)
{
    const std::string path = Source("Use.cpp", "f = M(2.5f);\n");
    TestBlock& number = Block(path, 0, 1);
    EXPECT_EQ(Zest::ReadMarkedConstant(number, 1.0f), 1.0f);  // nothing read yet: the literal
    EXPECT_EQ(number.mUnregistered, 0);                        // and the first use registered it
    EXPECT_TRUE(Zest::ReparseMarkedConstants());
    EXPECT_EQ(Zest::ReadMarkedConstant(number, 1.0f), 2.5f);
    EXPECT_EQ(Zest::ReadMarkedConstant(number, 1), 2);

    // Edited to an integer, a floating use still follows it.
    write_file(path, "f = M(7);\n");
    MakeNew(path, 1);
    EXPECT_TRUE(Zest::ReparseMarkedConstants());
    EXPECT_EQ(Zest::ReadMarkedConstant(number, 1.0f), 7.0f);
    EXPECT_EQ(Zest::ReadMarkedConstant(number, 1), 7);

    // A number too large for the use's type keeps the literal.
    write_file(path, "f = M(3000000000.5);\n");
    MakeNew(path, 2);
    EXPECT_TRUE(Zest::ReparseMarkedConstants());
    EXPECT_EQ(Zest::ReadMarkedConstant(number, 1), 1);
    EXPECT_EQ(Zest::ReadMarkedConstant(number, 1.0), 3000000000.5);

    const std::string text = Source("Text.cpp", "s = M(\"tuned\");\n");
    TestBlock& string = Block(text, 0, 1);
    EXPECT_STREQ(Zest::ReadMarkedConstant(string, "built"), "built");
    MakeNew(text, 3);
    EXPECT_TRUE(Zest::ReparseMarkedConstants());
    EXPECT_STREQ(Zest::ReadMarkedConstant(string, "built"), "tuned");
}

// ---- A constant marked in this file ----------------------------------------------------------

constexpr int kCompiledSpeed = 3;

int TunedSpeed()
{
    return M(kCompiledSpeed);
}

TEST_F(LiveTuning, AConstantCompiledInIsFoundThroughTheSection)
{
    Zest::SetNamedConstant("kCompiledSpeed", 9);
    EXPECT_EQ(TunedSpeed(), 3);  // the first use registers this file
    Zest::ReparseMarkedConstants();  // changed or not, the value is read
    for (const MessageBoxRequest& box : m_boxes)
        EXPECT_NE(box.text.find("LiveTuningTest.cpp"), std::string::npos) << box.text;
    EXPECT_EQ(TunedSpeed(), 9);
}

} } // namespace
