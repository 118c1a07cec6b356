// demotext: a recorded file to text and back byte for byte, every record kind through the text,
// and text that cannot be built named by its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoFixtures.h"
#include "DemoText.h"
#include "framework/app/DemoFile.h"
#include "support/TempFolders.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

using Bytes = std::vector<std::uint8_t>;

class Demotext : public test_support::TempFolderTest {};

TEST_F(Demotext, ARecordedFileDumpedAndBuiltAgainIsTheSameBytes)
{
    DemoApp recorder;
    RecordSession(recorder);
    recorder.mDemoMarkerList = {{"start", 0}, {"keys", 45}};
    recorder.mDemoFileName = work_path("session.dmo");
    ASSERT_TRUE(recorder.WriteDemoFile());
    const std::string stored = read_file(recorder.mDemoFileName);
    const Bytes original(stored.begin(), stored.end());

    std::string text, error;
    ASSERT_TRUE(demotext::Dump(original, text, error)) << error;
    // The fillers are written out; the records carry their update numbers.
    EXPECT_NE(text.find("\n20 idle\n35 idle\n45 key_down 65\n45 char 1046\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n2 move_by 31 -31\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n46 registry_read 4 x01020304\n46 registry_write 1\n46 registry_read missing\n"),
              std::string::npos)
        << text;

    Bytes rebuilt;
    ASSERT_TRUE(demotext::Build(text, "1.0.test", 0x12345678, rebuilt, error)) << error;
    EXPECT_EQ(rebuilt, original);
}

TEST_F(Demotext, EveryRecordKindGoesThroughTheText)
{
    // Gaps above 15 need no idle lines: the build bridges them.
    const std::string text = "format 2\n"
                             "total 900\n"
                             "marker 7 x6d61726b\n"
                             "0 display 1 60\n"
                             "0 registry_read 1 x41004200\n"
                             "3 move 4095 0\n"
                             "3 move_by -32 31\n"
                             "3 button down -2\n"
                             "4 button up 3\n"
                             "4 activate 0\n"
                             "4 minimize 1\n"
                             "5 key_down 255\n"
                             "5 key_up 13\n"
                             "5 char 65535\n"
                             "5 char8 200\n"
                             "40 mouse_enter\n"
                             "40 mouse_leave\n"
                             "41 loading_done\n"
                             "41 file_read missing\n"
                             "41 file_read x\n"
                             "41 http 7 1 x6f6b\n"
                             "41 sync x00ff\n"
                             "41 wheel -128\n"
                             "500 registry_write 0\n"
                             "500 close\n"
                             "tail 5 x15\n";
    Bytes file, again;
    std::string error, dumped;
    ASSERT_TRUE(demotext::Build(text, "v", 3, file, error)) << error;
    ASSERT_TRUE(demotext::Dump(file, dumped, error)) << error;
    ASSERT_TRUE(demotext::Build(dumped, "v", 3, again, error)) << error;
    EXPECT_EQ(again, file);
    EXPECT_NE(dumped.find("marker 7 x6d61726b\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("\n20 idle\n35 idle\n40 mouse_enter\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("\n500 close\ntail 5 x15\n"), std::string::npos) << dumped;

    // The application reads what the tool built.
    DemoFileContents demo;
    ASSERT_TRUE(DecodeDemoFile(file.data(), file.size(), nullptr, demo, error)) << error;
    EXPECT_EQ(demo.mProductVersion, "v");
    EXPECT_EQ(demo.mSeed, 3u);
    EXPECT_EQ(demo.mTotalUpdates, 900);
}

struct BadText {
    const char* name;
    const char* text;
    const char* error;
};

class DemotextBadText : public ::testing::TestWithParam<BadText> {};

TEST_P(DemotextBadText, IsRefusedWithItsLine)
{
    Bytes file;
    std::string error;
    EXPECT_FALSE(demotext::Build(GetParam().text, "v", 0, file, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DemotextBadText,
    ::testing::Values(BadText{"UnknownRecord", "total 1\n\n3 jump 1\n", "line 3: not a record: 3 jump 1"},
                      BadText{"OutOfOrder", "5 close\n4 close\n",
                              "line 2: records go in the order of their updates: 4 close"},
                      BadText{"OddHex", "1 sync x123\n", "line 1: not a record: 1 sync x123"},
                      BadText{"NoUpdateNumber", "close\n", "line 1: a record starts with its update number: close"}),
    [](const auto& info) { return std::string(info.param.name); });

} } // namespace
} // namespace Zest::test
