// The demo file's reader: its exact error texts, what a good file gives the application, and files
// cut short or damaged anywhere, which fail or play without reading outside their bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DemoFixtures.h"
#include "ProcessRandomGuard.h"
#include "framework/app/DemoFile.h"
#include "framework/app/MersenneTwister.h"
#include "platform/WindowMessages.h"
#include "support/StoredBytes.h"
#include "support/TempFolders.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

using test_support::u32;
using test_support::u8;

const std::string kProduct = "1.0.test";

std::string Version(const std::string& text)
{
    // A 16-bit length, low byte first, then the text: "0.9" gives 03 00 then its three characters,
    // and the 300-character version gives 2C 01.
    return u8(text.size() & 0xFF) + u8(text.size() >> 8) + text;
}

// A marker block: the count, then each name (16-bit length) and update number.
std::string Markers(std::uint32_t count, const std::string& entries)
{
    return u32(count) + entries;
}

std::string Marker(const std::string& name, std::uint32_t update)
{
    // A marker entry is its name in the same length-prefixed form, then its update number as a
    // 32-bit word.
    return Version(name) + u32(update);
}

std::string DemoBytes(const std::string& product, const std::string& block, const std::string& tail)
{
    // Magic word, the word 2, the seed 99 (the good-file test reads it back as mRandSeed), the
    // product version, the marker block's byte count and the block; the tail holds the total
    // length word and then the event bytes.
    return u32(0x42BEEF78) + u32(2) + u32(99) + Version(product) + u32(static_cast<std::uint32_t>(block.size())) +
           block + tail;
}

struct ReaderError {
    const char* name;
    std::string bytes;
    // The product version the reading application is set to, which differs from kProduct only in
    // the 300-character case.
    std::string programVersion;
    std::string error;
};

class DemoReader : public test_support::TempFolderTest {
protected:
    // Reads the bytes as the demo file of an application of the product version.
    bool Read(const std::string& bytes, DemoApp& app, std::string& error, const std::string& product = kProduct)
    {
        // Every call writes the same in.dmo, so each read sees only the bytes of that call.
        write_file(work_path("in.dmo"), bytes);
        app.mDemoFileName = work_path("in.dmo");
        app.mProductVersion = product;
        return app.ReadDemoFile(error);
    }

    // Held for each test because a successful read reseeds the process-wide generator
    // gMersenneTwister.
    Zest::testing::ProcessRandomGuard mRandomGuard;
};

// Long enough to need both length bytes; the refusal text quotes only its first 255 characters.
const std::string kLong(300, 'v');

const ReaderError kReaderErrors[] = {
    {"WrongMagic", u32(0x42BEEF79) + u32(2) + u32(0) + Version(kProduct), kProduct, "Invalid demo file."},
    {"CutInTheHeader", u32(0x42BEEF78) + u32(2), kProduct, "Invalid demo file."},
    {"OtherProductVersion", DemoBytes("0.9", Markers(0, ""), u32(5) + u8(0)), kProduct,
     "This demo file appears to be for '0.9'"},
    {"VersionOf300Characters", DemoBytes(kLong, Markers(0, ""), u32(5) + u8(0)), kLong,
     "This demo file appears to be for '" + kLong.substr(0, 255) + "'"},
    {"MarkerBlockAsLongAsTheRest", u32(0x42BEEF78) + u32(2) + u32(0) + Version(kProduct) + u32(9) + u32(0) +
                                       u32(5) + u8(0),
     kProduct, "Invalid demo file."},
    {"MarkerBlockLeavingNoRoomForTheTotal", u32(0x42BEEF78) + u32(2) + u32(0) + Version(kProduct) + u32(8) +
                                                u32(0) + u32(5) + u8(0),
     kProduct, "Invalid demo file."},
    {"FewerMarkersThanCounted", DemoBytes(kProduct, Markers(2, Marker("one", 5)), u32(5) + u8(0)), kProduct,
     "Invalid demo file."},
    {"NoEventByte", DemoBytes(kProduct, Markers(0, ""), u32(5)), kProduct, "Invalid demo file."},
};

class DemoReaderErrors : public DemoReader, public ::testing::WithParamInterface<ReaderError> {};

TEST_P(DemoReaderErrors, RefusesWithTheExactText)
{
    DemoApp app;
    std::string error;
    EXPECT_FALSE(Read(GetParam().bytes, app, error, GetParam().programVersion));
    EXPECT_EQ(error, GetParam().error);
}

// Each case is named by its name field, so a failure shows which file it was.
INSTANTIATE_TEST_SUITE_P(Files, DemoReaderErrors, ::testing::ValuesIn(kReaderErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoReader, AMissingFileIsNamed)
{
    DemoApp app;
    app.mDemoFileName = work_path("nowhere.dmo");
    std::string error;
    EXPECT_FALSE(app.ReadDemoFile(error));
    // The error text carries the full path that was looked for.
    EXPECT_EQ(error, "Demo file not found: " + work_path("nowhere.dmo"));
}

TEST_F(DemoReader, AGoodFileGivesItsSeedMarkersLengthAndEvents)
{
    DemoApp app;
    std::string error;
    const std::string bytes =
        DemoBytes(kProduct, Markers(2, Marker("start", 0) + Marker("boss", 1234)), u32(5000) + u8(0xAB) + u8(0xCD));
    ASSERT_TRUE(Read(bytes, app, error)) << error;
    EXPECT_EQ(app.mRandSeed, 99u);
    MersenneTwister expected(99);
    // The first draw of the global generator matches a fresh one seeded with 99, so reading seeds
    // the generator from the file.
    EXPECT_EQ(gMersenneTwister.Next(), expected.Next());
    EXPECT_EQ(app.mDemoMarkerList,
              (std::vector<std::pair<std::string, std::int32_t>>{{"start", 0}, {"boss", 1234}}));
    EXPECT_EQ(app.mDemoLength, 5000);
    EXPECT_EQ(app.mDemoBuffer.mData, (std::vector<std::uint8_t>{0xAB, 0xCD}));
    EXPECT_EQ(app.mDemoBuffer.mReadBitPos, 0);
}

TEST_F(DemoReader, MarkersHeldWhileRecordingAreWrittenAndReadBack)
{
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    recorder.mDemoMarkerList = {{"intro", 10}, {"", 20}};
    recorder.mUpdateCount = 30;
    // Gives the file at least one event byte, which NoEventByte shows the reader needs.
    recorder.RecordMouseInWindow(true);
    recorder.mDemoFileName = work_path("markers.dmo");
    ASSERT_TRUE(recorder.WriteDemoFile());

    DemoApp player;
    player.mDemoFileName = recorder.mDemoFileName;
    std::string error;
    ASSERT_TRUE(player.ReadDemoFile(error)) << error;
    EXPECT_EQ(player.mDemoMarkerList, recorder.mDemoMarkerList);
    // The length is the update count at the time of writing, 30, not the last marker's update.
    EXPECT_EQ(player.mDemoLength, 30);
}

// Markers added while recording land at their update, in order, in the file's marker block; a played
// file keeps the markers it brought and an application that neither records nor plays keeps none.
TEST_F(DemoReader, AddedMarkersMarkTheirUpdateOnlyWhileRecording)
{
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    recorder.mUpdateCount = 12;
    recorder.AddDemoMarker("menu");
    recorder.mUpdateCount = 480;
    // A name with bytes above 0x7F, stored as bytes and compared as bytes.
    recorder.AddDemoMarker("\xCA\xE0\xF0\xF2\xE0");
    // Adding the same name again at the same update keeps both entries, in the order they were
    // added.
    recorder.AddDemoMarker("menu");
    recorder.RecordMouseInWindow(true);
    recorder.mDemoFileName = work_path("added.dmo");
    ASSERT_TRUE(recorder.WriteDemoFile());

    DemoApp player;
    player.mDemoFileName = recorder.mDemoFileName;
    std::string error;
    ASSERT_TRUE(player.ReadDemoFile(error)) << error;
    const std::vector<std::pair<std::string, std::int32_t>> expected{
        {"menu", 12}, {"\xCA\xE0\xF0\xF2\xE0", 480}, {"menu", 480}};
    EXPECT_EQ(player.mDemoMarkerList, expected);
    player.mPlayingDemo = true;
    player.mUpdateCount = 600;
    // While playing, a new marker is ignored, so the list stays as read from the file.
    player.AddDemoMarker("again");
    EXPECT_EQ(player.mDemoMarkerList, expected);

    DemoApp idle;
    idle.AddDemoMarker("menu");
    EXPECT_TRUE(idle.mDemoMarkerList.empty());
}

// Every cut and every damaged byte of a recorded session: the reader refuses with one of its texts,
// or the player replays what it got without reading past the events or taking a size from them
// that does not fit.
TEST_F(DemoReader, CutOrDamagedFilesFailCleanlyOrPlayWithinTheirBytes)
{
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    // Updates 0, 3, …, 39 each get a move, a char, a sync string and a registry read, so every
    // record kind is present along the stream.
    for (std::int32_t update = 0; update < 40; update += 3) {
        recorder.mUpdateCount = update;
        recorder.RecordDemoMessage(platform::WindowMessage{0, platform::WM_MOUSEMOVE, 0,
                                                 platform::make_lparam(update * 7, 400 - update * 5)});
        recorder.RecordDemoMessage(platform::WindowMessage{0, platform::WM_CHAR, 0x0430u + update, 0});
        std::string text = "value " + std::to_string(update);
        recorder.DemoSyncString(text);
        const std::uint8_t value[] = {1, 2, 3};
        recorder.DemoRecordRegistryRead(true, ZestAppBase::kRegDword, value, 3);
    }
    recorder.mDemoFileName = work_path("whole.dmo");
    ASSERT_TRUE(recorder.WriteDemoFile());
    const std::string whole = read_file(recorder.mDemoFileName);

    auto tryBytes = [&](const std::string& bytes) {
        DemoApp player;
        std::string error;
        // A refusal must use one of the reader's two texts; the version text is matched only by
        // its start, since damage can change the quoted version.
        if (!Read(bytes, player, error)) {
            EXPECT_TRUE(error == "Invalid demo file." || error.rfind("This demo file appears to be for '", 0) == 0)
                << error;
            return;
        }
        player.mPlayingDemo = true;
        // Plays 60 updates, past the last record at 39, so used-up events are exercised as well.
        for (std::int32_t update = 0; update < 60; ++update) {
            player.mUpdateCount = update;
            std::string text;
            player.DemoSyncString(text);
            std::uint8_t data[8];
            // The size is set to the buffer's 8 bytes so that a damaged size has to be refused,
            // not copied past data.
            std::uint32_t type = 0, size = sizeof data;
            player.DemoReplayRegistryRead(type, data, size);
            player.PlayUpdate(update);
            // The read position may reach the end of the data but must never pass it.
            ASSERT_LE(player.mDemoBuffer.mReadBitPos, player.mDemoBuffer.mDataBitSize);
        }
    };
    // Every proper prefix, from the empty file up to one byte short.
    for (std::size_t length = 0; length < whole.size(); ++length)
        tryBytes(whole.substr(0, length));
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string damaged = whole;
        // XOR with 0xFF changes every bit of one byte at a time, leaving the rest intact.
        damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
        tryBytes(damaged);
    }
}

} } // namespace
} // namespace Zest::test
