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

// A recorded session, with two markers, is written as a demo file, dumped to text and built back;
// passing or failing on byte equality shows that the text loses nothing the file holds.
TEST_F(Demotext, ARecordedFileDumpedAndBuiltAgainIsTheSameBytes)
{
    DemoApp recorder;
    RecordSession(recorder);
    // The markers are set before the file is written, so the marker list is part of the stored
    // bytes the rebuild must reproduce.
    recorder.mDemoMarkerList = {{"start", 0}, {"keys", 45}};
    recorder.mDemoFileName = work_path("session.dmo");
    ASSERT_TRUE(recorder.WriteDemoFile());
    const std::string stored = read_file(recorder.mDemoFileName);
    const Bytes original(stored.begin(), stored.end());

    std::string text, error;
    ASSERT_TRUE(demotext::Dump(original, text, error)) << error;
    // The fillers are written out; the records carry their update numbers.
    EXPECT_NE(text.find("\n20 idle\n35 idle\n45 key_down 65\n45 char 1046\n"), std::string::npos) << text;
    // The move at update 2 is written as a relative record, by the offsets (+31, -31) from the
    // position before it.
    EXPECT_NE(text.find("\n2 move_by 31 -31\n"), std::string::npos) << text;
    // Three outside reads at update 46 are each a record of their own: a read of type 4 with its
    // four bytes in hex, a write's result, and a read that found nothing.
    EXPECT_NE(text.find("\n46 registry_read 4 x01020304\n46 registry_write 1\n46 registry_read missing\n"),
              std::string::npos)
        << text;

    Bytes rebuilt;
    // The version and seed are not taken from the text but passed in. They must be the ones the
    // recorder wrote, or the rebuilt header would differ from the original.
    ASSERT_TRUE(demotext::Build(text, "1.0.test", 0x12345678, rebuilt, error)) << error;
    EXPECT_EQ(rebuilt, original);
}

// The text names every record kind once, and field values near their limits. The first build's
// bytes are the reference, because the dump adds filler lines and writes out the tail's padding,
// so the dumped text cannot equal this text.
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
                             "500 close_request\n"
                             "500 close\n"
                             "tail 5 x15\n";
    Bytes file, again;
    std::string error, dumped;
    ASSERT_TRUE(demotext::Build(text, "v", 3, file, error)) << error;
    ASSERT_TRUE(demotext::Dump(file, dumped, error)) << error;
    // Building the dump again must give the first build's bytes. A dump that dropped or changed
    // any record would show here.
    ASSERT_TRUE(demotext::Build(dumped, "v", 3, again, error)) << error;
    EXPECT_EQ(again, file);
    EXPECT_NE(dumped.find("marker 7 x6d61726b\n"), std::string::npos) << dumped;
    // The gap from update 5 to update 40 is bridged by idle fillers every 15 updates: 5 + 15 = 20,
    // 20 + 15 = 35, and the last 5 updates need none.
    EXPECT_NE(dumped.find("\n20 idle\n35 idle\n40 mouse_enter\n"), std::string::npos) << dumped;
    // The tail keeps the padding of the last byte with its bits.
    EXPECT_NE(dumped.find("\n500 close_request\n500 close\ntail 11 x1500\n"), std::string::npos) << dumped;

    // The application reads what the tool built.
    DemoFileContents demo;
    // Decoding with the application's own reader checks the header fields Build filled in. The
    // version and seed come from Build's arguments, and the total from the "total" line.
    ASSERT_TRUE(DecodeDemoFile(file.data(), file.size(), nullptr, demo, error)) << error;
    EXPECT_EQ(demo.mProductVersion, "v");
    EXPECT_EQ(demo.mSeed, 3u);
    EXPECT_EQ(demo.mTotalUpdates, 900);
}

// A close request is recorded through the application's own call rather than through text. It is
// then dumped, rebuilt and replayed, to see that the record survives both the text and playback.
TEST_F(Demotext, ACloseRequestRecordedByTheApplicationGoesThroughTheTextAndReplays)
{
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    // The update count is set so that the record is stamped with update 12, the number the dump
    // must show.
    recorder.mUpdateCount = 12;
    recorder.RecordDemoCloseRequest();
    recorder.mDemoFileName = work_path("close.dmo");
    ASSERT_TRUE(recorder.WriteDemoFile());
    const std::string stored = read_file(recorder.mDemoFileName);
    const Bytes original(stored.begin(), stored.end());

    std::string text, error;
    ASSERT_TRUE(demotext::Dump(original, text, error)) << error;
    EXPECT_NE(text.find("\n12 close_request\n"), std::string::npos) << text;
    Bytes rebuilt;
    ASSERT_TRUE(demotext::Build(text, "1.0.test", 0x12345678, rebuilt, error)) << error;
    EXPECT_EQ(rebuilt, original);

    DemoFileContents demo;
    ASSERT_TRUE(DecodeDemoFile(rebuilt.data(), rebuilt.size(), nullptr, demo, error)) << error;
    DemoApp player;
    // The player reads the decoded event bits straight from its demo buffer, without a file.
    player.mDemoBuffer.SetData(demo.mEvents.data(), static_cast<std::int32_t>(demo.mEvents.size()));
    player.mPlayingDemo = true;
    // Updates 0 through 13 run, so update 12 is reached and one update past it shows that nothing
    // further is played.
    for (std::int32_t update = 0; update <= 13; ++update)
        player.PlayUpdate(update);
    // The replay yields exactly one call, the close request, at the update where it was recorded.
    EXPECT_EQ(player.mCalls, CallLog{"12 CloseRequest"});
}

// One refused text. The name becomes the test's name, so each name must be unique and a valid
// identifier. The error is compared in full, line number and quoted line included.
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
    // Build must fail and leave exactly the expected message. The contents of the output bytes on
    // failure are not checked.
    EXPECT_FALSE(demotext::Build(GetParam().text, "v", 0, file, error));
    EXPECT_EQ(error, GetParam().error);
}

// The cases cover unknown words, order, odd hex, missing update numbers, each field's range at one
// past its limit, numbers too long to parse, and texts with no record. An update number too long
// to parse gets the "starts with its update number" message, while a field too long to parse gets
// "not a record".
INSTANTIATE_TEST_SUITE_P(
    Texts, DemotextBadText,
    ::testing::Values(BadText{"UnknownRecord", "total 1\n\n3 jump 1\n", "line 3: not a record: 3 jump 1"},
                      BadText{"OutOfOrder", "5 close\n4 close\n",
                              "line 2: records go in the order of their updates: 4 close"},
                      BadText{"OddHex", "1 sync x123\n", "line 1: not a record: 1 sync x123"},
                      BadText{"NoUpdateNumber", "close\n", "line 1: a record starts with its update number: close"},
                      // Numbers that do not fit their fields are refused, not cut.
                      BadText{"KeyPast255", "1 close\n2 key_down 300\n",
                              "line 2: 300 is out of range (0 to 255): 2 key_down 300"},
                      BadText{"MovePastTwelveBits", "1 move 5000 -3\n",
                              "line 1: 5000 is out of range (0 to 4095): 1 move 5000 -3"},
                      BadText{"MoveBelowZero", "1 move 5 -3\n", "line 1: -3 is out of range (0 to 4095): 1 move 5 -3"},
                      BadText{"RelativeMovePastSixBits", "1 move_by 0 32\n",
                              "line 1: 32 is out of range (-32 to 31): 1 move_by 0 32"},
                      BadText{"ButtonCodePastThreeBits", "1 button down 4\n",
                              "line 1: 4 is out of range (-4 to 3): 1 button down 4"},
                      BadText{"WheelPastEightBits", "1 wheel -129\n",
                              "line 1: -129 is out of range (-128 to 127): 1 wheel -129"},
                      BadText{"ActivateIsOneBit", "1 activate 2\n", "line 1: 2 is out of range (0 to 1): 1 activate 2"},
                      BadText{"CharPastSixteenBits", "1 char 65536\n",
                              "line 1: 65536 is out of range (0 to 65535): 1 char 65536"},
                      BadText{"Char8PastEightBits", "1 char8 256\n",
                              "line 1: 256 is out of range (0 to 255): 1 char8 256"},
                      BadText{"HttpResultPastEightBits", "1 http 1 256 x\n",
                              "line 1: 256 is out of range (0 to 255): 1 http 1 256 x"},
                      BadText{"HttpIdPast32Bits", "1 http 4294967296 0 x\n",
                              "line 1: 4294967296 is out of range (0 to 4294967295): 1 http 4294967296 0 x"},
                      BadText{"RegistryTypeBelowZero", "1 registry_read -1 x00\n",
                              "line 1: -1 is out of range (0 to 4294967295): 1 registry_read -1 x00"},
                      BadText{"DisplayRatePastEightBits", "1 display 1 256\n",
                              "line 1: 256 is out of range (0 to 255): 1 display 1 256"},
                      BadText{"UpdateOf2To31", "2147483648 close\n",
                              "line 1: update 2147483648 is out of range (0 to 2147483647): 2147483648 close"},
                      BadText{"UpdateBeyondAnyNumber", "99999999999999999999 close\n",
                              "line 1: a record starts with its update number: 99999999999999999999 close"},
                      BadText{"KeyBeyondAnyNumber", "1 key_up 99999999999999999999\n",
                              "line 1: not a record: 1 key_up 99999999999999999999"},
                      BadText{"TotalPast32Bits", "total 2147483648\n1 close\n",
                              "line 1: 2147483648 is out of range (-2147483648 to 2147483647): total 2147483648"},
                      BadText{"MarkerUpdatePast32Bits", "marker 2147483648 x41\n1 close\n",
                              "line 1: 2147483648 is out of range (-2147483648 to 2147483647): marker 2147483648 x41"},
                      BadText{"FormatPast32Bits", "format 4294967296\n1 close\n",
                              "line 1: 4294967296 is out of range (0 to 4294967295): format 4294967296"},
                      BadText{"TailLongerThanItsBits", "tail 9223372036854775807 x00\n",
                              "line 1: a tail is a bit count and as many bits in hex: tail 9223372036854775807 x00"},
                      // The game refuses a file without events: so is a text without records.
                      BadText{"NoRecords", "# nothing\nformat 2\ntotal 5\nmarker 1 x41\n",
                              "the text holds no records: a demo file needs at least one"},
                      BadText{"EmptyText", "", "the text holds no records: a demo file needs at least one"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each field at its limit, mostly at the edge the refused texts cross from the other side, must
// build. Its dump must print the value unchanged.
TEST_F(Demotext, TheWidestNumbersOfEachFieldAreTaken)
{
    const std::string text = "total -2147483648\n"
                             "marker -2147483648 x41\n"
                             "3 move 0 4095\n"
                             "3 move_by -32 31\n"
                             "3 http 4294967295 255 x\n"
                             "3 registry_read 4294967295 x\n"
                             "3 button up -4\n"
                             "3 wheel 127\n"
                             "3 activate 1\n"
                             "3 char8 0\n";
    Bytes file;
    std::string error, dumped;
    ASSERT_TRUE(demotext::Build(text, "v", 0, file, error)) << error;
    ASSERT_TRUE(demotext::Dump(file, dumped, error)) << error;
    // Everything from the first record on must come back verbatim. Values, spacing and order are
    // printed exactly as written, and no idle filler appears because every record is at update 3.
    EXPECT_NE(dumped.find("total -2147483648\nmarker -2147483648 x41\n" + text.substr(text.find("3 move "))),
              std::string::npos)
        << dumped;
}

// The product version holds a line feed, a carriage return, a literal backslash sequence, a
// control byte and a byte above 127. The dump must keep these from breaking the header comment
// into lines that would be read as records.
TEST_F(Demotext, AProductVersionWithLineBreaksIsDumpedOnOneLineAndBuildsBack)
{
    // Found by fuzzing: the version's line break started a record line of its own.
    const std::string version = std::string("1.0\n5 close\r\n\\x0a\x01" "end\xe9");
    Bytes original;
    std::string text, error;
    // A minimal text with one close record is enough to carry the odd version into a file.
    ASSERT_TRUE(demotext::Build("total 3\n0 close\n", version, 9, original, error)) << error;

    ASSERT_TRUE(demotext::Dump(original, text, error)) << error;
    // In the dump, line feed and carriage return become hex escapes and a backslash is doubled, so
    // the written "\x0a" cannot be mistaken for an escape. The control byte is escaped, while the
    // byte above 127 is copied as it is.
    EXPECT_EQ(text.substr(0, text.find("\n# seed")),
              "# product version: 1.0\\x0a5 close\\x0d\\x0a\\\\x0a\\x01end\xe9");
    Bytes rebuilt;
    // The version is passed again, because the dumped version line is only a comment that Build
    // skips.
    ASSERT_TRUE(demotext::Build(text, version, 9, rebuilt, error)) << error;
    EXPECT_EQ(rebuilt, original);
}

} } // namespace
} // namespace Zest::test
