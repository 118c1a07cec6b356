// Recording and replaying input and outside reads: a scripted session's bytes against a reviewed
// golden, its replay's widget calls, the synchronous records, and streams that end or lie.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DemoFixtures.h"
#include "ProcessRandomGuard.h"
#include "framework/app/DemoFile.h"
#include "platform/WindowMessages.h"
#include "support/TempFolders.h"

namespace Zest::test {
namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace platform;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
        text += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return text;
}

// The golden's hex digits without its comment lines, as the bytes they stand for.
std::string GoldenBytes(const std::string& name)
{
    std::ifstream in(std::string(SEEKSCAPE_GOLDEN_DIR) + "/" + name);
    std::string bytes, line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes += static_cast<char>(std::stoi(word, nullptr, 16));
    }
    return bytes;
}

// What the replay's outside reads got.
struct Replayed {
    bool firstFound = false;
    std::uint32_t type = 0;
    std::uint8_t value[4] = {};
    bool written = false;
    bool secondFound = true;
};

// Plays updates 0..last, the outside reads of update 46 made as its update makes them.
Replayed PlaySession(DemoApp& app, std::int32_t last)
{
    Replayed got;
    for (std::int32_t update = 0; update <= last; ++update) {
        if (update == 46) {
            app.mUpdateCount = update;
            std::uint32_t size = sizeof got.value;
            got.firstFound = app.DemoReplayRegistryRead(got.type, got.value, size);
            got.written = app.DemoReplayRegistryWrite();
            std::uint32_t type = 0;
            std::uint8_t spare[4] = {};
            size = sizeof spare;
            got.secondFound = app.DemoReplayRegistryRead(type, spare, size);
        }
        app.PlayUpdate(update);
    }
    return got;
}

class DemoSession : public test_support::TempFolderTest {
protected:
    // The session recorded into a file, read back by a fresh application set to play it.
    void RecordAndLoad(DemoApp& recorder, DemoApp& player)
    {
        RecordSession(recorder);
        recorder.mDemoFileName = work_path("session.dmo");
        ASSERT_TRUE(recorder.WriteDemoFile());
        player.mDemoFileName = recorder.mDemoFileName;
        std::string error;
        ASSERT_TRUE(player.ReadDemoFile(error)) << error;
        player.mPlayingDemo = true;
    }

    Zest::testing::ProcessRandomGuard mRandomGuard;
};

TEST_F(DemoSession, TheRecordedFileIsTheReviewedGolden)
{
    DemoApp recorder, player;
    RecordAndLoad(recorder, player);
    const std::string bytes = read_file(recorder.mDemoFileName);
    EXPECT_EQ(Hex(bytes), Hex(GoldenBytes("demo_session.txt")));
}

TEST_F(DemoSession, TheReplayMakesTheSameCallsAtTheRecordedUpdates)
{
    DemoApp recorder, player;
    RecordAndLoad(recorder, player);
    const Replayed got = PlaySession(player, 60);

    const CallLog expected = {
        "0 w:Enter",
        "0 w:Move(100,100)",
        "0 w:Down(100,100,0,1)",
        "2 w:Drag(131,69)",
        "3 w:Up(131,69,0,1)",
        "5 w:Move(163,69)",
        "5 w:Wheel(-1)",
        "45 w:KeyDown(65)",
        "45 w:Char(1046)",
        "45 w:KeyUp(65)",
        "46 w:Down(163,69,1,2)",
        "46 w:Up(163,69,1,1)",
        "47 w:FocusLost",
        "47 w:Leave",
        "48 w:FocusGained",
    };
    EXPECT_EQ(player.mCalls, expected);
    // The window messages the records stand for, alike when written and when replayed.
    EXPECT_EQ(player.mMessages, recorder.mMessages);
    EXPECT_EQ(player.mMessages.size(), 11u);
    EXPECT_EQ(player.mMessages.at(5), "5: 020A FF880000 004500A3"); // one notch down

    EXPECT_TRUE(got.firstFound);
    EXPECT_EQ(got.type, ZestAppBase::kRegDword);
    EXPECT_EQ(std::vector<std::uint8_t>(got.value, got.value + 4), std::vector<std::uint8_t>(kRegistryValue, kRegistryValue + 4));
    EXPECT_TRUE(got.written);
    EXPECT_FALSE(got.secondFound);

    // The recorded close ends the run; nothing is read after it.
    EXPECT_TRUE(player.mShutdown);
    EXPECT_TRUE(player.mManualShutdown);
    EXPECT_EQ(player.mLastDemoEventTime, 50);
    EXPECT_EQ(player.mRandSeed, 0x12345678u);
}

TEST_F(DemoSession, AFileRecordedBeforeCloseRequestsWereRecordedPlaysAsBefore)
{
    // The reviewed golden's bytes as committed, not recorded anew by this build.
    const std::string golden = GoldenBytes("demo_session.txt");
    ASSERT_FALSE(golden.empty());
    write_file(work_path("older.dmo"), golden);
    DemoApp older;
    older.mDemoFileName = work_path("older.dmo");
    std::string error;
    ASSERT_TRUE(older.ReadDemoFile(error)) << error;
    older.mPlayingDemo = true;
    PlaySession(older, 60);

    DemoApp recorder, player;
    RecordAndLoad(recorder, player);
    PlaySession(player, 60);
    EXPECT_EQ(older.mCalls, player.mCalls);
    EXPECT_EQ(older.mMessages, player.mMessages);
    EXPECT_TRUE(older.mManualShutdown);
    EXPECT_EQ(older.mLastDemoEventTime, 50);
}

// ---- Synchronous records ------------------------------------------------------------------------

TEST_F(DemoSession, OutsideReadsReplayTheRecordedValuesNotTheLiveOnes)
{
    write_file(work_path("present.txt"), "recorded contents");
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    recorder.mUpdateCount = 3;
    bool flag = true;
    recorder.DemoSyncBool(flag);
    std::string text = "clipboard text";
    recorder.DemoSyncString(text);
    EXPECT_EQ(recorder.DemoSyncSeed(777u), 777u);
    Buffer file;
    EXPECT_TRUE(recorder.ReadFileThroughDemo(work_path("present.txt"), file));
    EXPECT_FALSE(recorder.ReadFileThroughDemo(work_path("missing.txt"), file));
    recorder.mDemoFileName = work_path("sync.dmo");
    ASSERT_TRUE(recorder.WriteDemoFile());

    // The live world has changed since.
    write_file(work_path("present.txt"), "changed");
    write_file(work_path("missing.txt"), "now here");
    DemoApp player;
    player.mDemoFileName = recorder.mDemoFileName;
    std::string error;
    ASSERT_TRUE(player.ReadDemoFile(error)) << error;
    player.mPlayingDemo = true;
    player.mUpdateCount = 3;
    flag = false;
    player.DemoSyncBool(flag);
    EXPECT_TRUE(flag);
    text = "other";
    player.DemoSyncString(text);
    EXPECT_EQ(text, "clipboard text");
    EXPECT_EQ(player.DemoSyncSeed(12345u), 777u);
    Buffer replayed;
    ASSERT_TRUE(player.ReadFileThroughDemo(work_path("present.txt"), replayed));
    EXPECT_EQ(std::string(replayed.mData.begin(), replayed.mData.end()), "recorded contents");
    EXPECT_FALSE(player.ReadFileThroughDemo(work_path("missing.txt"), replayed));
    // Bypassing the recording reads the disk.
    ASSERT_TRUE(player.ReadFileThroughDemo(work_path("present.txt"), replayed, true));
    EXPECT_EQ(std::string(replayed.mData.begin(), replayed.mData.end()), "changed");
}

// A stream of records made by the writer functions, loaded into a player.
class DemoStream : public ::testing::Test {
protected:
    void Play()
    {
        mPlayer.mDemoBuffer.SetData(mRecorder.mDemoBuffer.GetData(), mRecorder.mDemoBuffer.GetDataLen());
        mPlayer.mPlayingDemo = true;
    }
    // A group-0 record header at update 0, as the writer would start it.
    void Header(int kind) { mRecorder.WriteDemoRecordHeader(false, kind); }

    DemoApp mRecorder;
    DemoApp mPlayer;
};

TEST_F(DemoStream, ARecordedValueLargerThanTheBufferReadsFalseWithItsSizeAndNothingOverruns)
{
    mRecorder.mRecordingDemo = true;
    const std::uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    mRecorder.DemoRecordRegistryRead(true, ZestAppBase::kRegString, value, 8);
    mRecorder.DemoRecordRegistryWrite(false);
    Play();

    std::uint8_t small[5] = {0, 0, 0, 0, 0xEE};
    std::uint32_t type = 0;
    std::uint32_t size = 4;
    EXPECT_FALSE(mPlayer.DemoReplayRegistryRead(type, small, size));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(small[4], 0xEE);
    // The stream goes on behind the value.
    EXPECT_FALSE(mPlayer.DemoReplayRegistryWrite());
}

struct OversizedRecord {
    const char* name;
    int kind;
    int leadingBits; // the found bit, and for a registry value its type
};

class DemoOversized : public DemoStream, public ::testing::WithParamInterface<OversizedRecord> {};

TEST_P(DemoOversized, ASizeBeyondTheStreamEndsPlaybackWithoutReadingOrAllocatingIt)
{
    const OversizedRecord& record = GetParam();
    Header(record.kind);
    if (record.leadingBits > 0)
        mRecorder.mDemoBuffer.WriteNumBits(1, 1);
    if (record.leadingBits > 1)
        mRecorder.mDemoBuffer.WriteLong(ZestAppBase::kRegString);
    mRecorder.mDemoBuffer.WriteLong(0x7FFFFFF0);
    mRecorder.mDemoBuffer.WriteLong(0x41414141);
    Play();

    bool result = true;
    Buffer out;
    out.WriteByte(9);
    switch (record.kind) {
    case ZestAppBase::DEMO_REGISTRY_READ: {
        std::uint8_t data[16];
        std::uint32_t type = 0, size = sizeof data;
        result = mPlayer.DemoReplayRegistryRead(type, data, size);
        break;
    }
    case ZestAppBase::DEMO_FILE_READ:
        result = mPlayer.ReadFileThroughDemo("anything", out);
        break;
    default:
        mPlayer.DemoSyncBuffer(out);
        break;
    }
    EXPECT_FALSE(result && record.kind != ZestAppBase::DEMO_SYNC);
    EXPECT_EQ(out.GetDataLen(), 1); // left as it was
    EXPECT_TRUE(mPlayer.mDemoBuffer.AtEnd());
    // Used up: the update stays held at the record's time.
    mPlayer.PlayUpdate(0);
    EXPECT_EQ(mPlayer.mLastDemoEventTime, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DemoOversized,
                         ::testing::Values(OversizedRecord{"RegistryRead", ZestAppBase::DEMO_REGISTRY_READ, 2},
                                           OversizedRecord{"FileRead", ZestAppBase::DEMO_FILE_READ, 1},
                                           OversizedRecord{"SyncBlock", ZestAppBase::DEMO_SYNC, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoStream, AfterACloseReadsFindNothingWritesSucceedAndNoRecordIsTaken)
{
    mRecorder.mRecordingDemo = true;
    mRecorder.DemoRecordRegistryWrite(false);
    Play();
    mPlayer.mManualShutdown = true;

    std::uint8_t data[4];
    std::uint32_t type = 0, size = 4;
    EXPECT_FALSE(mPlayer.DemoReplayRegistryRead(type, data, size));
    EXPECT_TRUE(mPlayer.DemoReplayRegistryWrite());
    bool flag = true;
    mPlayer.DemoSyncBool(flag);
    EXPECT_TRUE(flag);
    Buffer out;
    EXPECT_FALSE(mPlayer.ReadFileThroughDemo("anything", out));
    EXPECT_EQ(mPlayer.mDemoBuffer.mReadBitPos, 0);
}

TEST_F(DemoStream, ARecordForAnOutsideReadWaitsForItWithinItsUpdate)
{
    // A key whose handling reads the clipboard, and a read that a draw makes after it.
    mRecorder.mRecordingDemo = true;
    mRecorder.mUpdateCount = 4;
    mRecorder.RecordDemoMessage(Message(WM_KEYDOWN, 'V', 1));
    std::string text = "pasted";
    mRecorder.DemoSyncString(text);
    mRecorder.RecordDemoMessage(Message(WM_KEYUP, 'V', 1));
    Play();

    for (std::int32_t update = 0; update <= 4; ++update)
        mPlayer.PlayUpdate(update);
    // The key down was replayed; the sync record stays pending for its reader.
    EXPECT_EQ(mPlayer.mCalls, CallLog{"4 w:KeyDown(86)"});
    text.clear();
    mPlayer.DemoSyncString(text);
    EXPECT_EQ(text, "pasted");
    mPlayer.PlayUpdate(4);
    EXPECT_EQ(mPlayer.mCalls, (CallLog{"4 w:KeyDown(86)", "4 w:KeyUp(86)"}));
}

TEST_F(DemoStream, APositionBeyondWhatARecordHoldsIsKeptAtTheNearestOneSoLaterMovesStayInStep)
{
    mRecorder.mRecordingDemo = true;
    mRecorder.RecordDemoMessage(Message(WM_MOUSEMOVE, 0, make_lparam(5000, -7)));
    mRecorder.RecordDemoMessage(Message(WM_MOUSEMOVE, 0, make_lparam(4090, 20)));
    Play();
    mPlayer.PlayUpdate(0);
    // Clamped to (4095, 0), then 5 left and 20 down of that: a relative move, as recorded.
    EXPECT_EQ(mPlayer.mMessages, (CallLog{"0: 0200 00000000 00000FFF", "0: 0200 00000000 00140FFA"}));
    EXPECT_EQ(mPlayer.mMessages, mRecorder.mMessages);
    EXPECT_EQ(mPlayer.mDemoMouseX, 4090);
    EXPECT_EQ(mPlayer.mDemoMouseY, 20);
}

TEST_F(DemoStream, LiveMouseInputAndItsReplayGiveTheWidgetsTheSameCallsAndState)
{
    // The live run: messages taken from the queue as the loop takes them, recorded as it goes.
    mRecorder.mRecordingDemo = true;
    mRecorder.mInMainLoop = true;
    const auto live = [&](std::int32_t update, std::uint32_t message, std::uint32_t wParam, int x, int y) {
        mRecorder.mUpdateCount = update;
        const std::size_t before = mRecorder.mCalls.size();
        mRecorder.mDeferredMessages.push_back(Message(message, wParam, make_lparam(x, y)));
        mRecorder.ProcessDeferredMessages(false);
        for (std::size_t i = before; i < mRecorder.mCalls.size(); ++i)
            mRecorder.mCalls[i] = std::to_string(update) + " " + mRecorder.mCalls[i];
    };
    live(1, WM_MOUSEMOVE, 0, 100, 100);
    // Pressed and let go where the mouse is: no drag between.
    live(2, WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    live(3, WM_LBUTTONUP, 0, 100, 100);
    // The timer finds the mouse outside (a window-less run has no display to be inside).
    live(4, WM_TIMER, 0, 0, 0);
    // Back at the spot it left from: the widgets take the mouse in before the press.
    live(5, WM_RBUTTONDOWN, MK_RBUTTON, 100, 100);
    live(6, WM_RBUTTONUP, 0, 100, 100);
    ASSERT_FALSE(mRecorder.mCalls.empty());
    Play();

    for (std::int32_t update = 0; update <= 6; ++update)
        mPlayer.PlayUpdate(update);
    EXPECT_EQ(mPlayer.mCalls, mRecorder.mCalls);
    EXPECT_EQ(mPlayer.mMessages, mRecorder.mMessages);
    EXPECT_TRUE(mRecorder.Manager().mMouseIn);
    EXPECT_EQ(mPlayer.Manager().mMouseIn, mRecorder.Manager().mMouseIn);
}

TEST_F(DemoStream, ACloseRequestIsAskedAgainAtItsUpdateBetweenTheInputAroundItAndClosesNothing)
{
    mRecorder.mRecordingDemo = true;
    mRecorder.mUpdateCount = 3;
    mRecorder.RecordDemoMessage(Message(WM_KEYDOWN, 'A', 1));
    mRecorder.RecordDemoCloseRequest();
    mRecorder.RecordDemoMessage(Message(WM_KEYUP, 'A', 1));
    mRecorder.mUpdateCount = 9;
    mRecorder.RecordDemoCloseRequest();
    // Once shut down nothing more is recorded.
    mRecorder.mShutdown = true;
    mRecorder.RecordDemoCloseRequest();
    Play();

    for (std::int32_t update = 0; update <= 12; ++update)
        mPlayer.PlayUpdate(update);
    EXPECT_EQ(mPlayer.mCalls, (CallLog{"3 w:KeyDown(65)", "3 CloseRequest", "3 w:KeyUp(65)", "9 CloseRequest"}));
    // The answer has records of its own: the request alone neither closes nor ends the events.
    EXPECT_FALSE(mPlayer.mShutdown);
    EXPECT_FALSE(mPlayer.mManualShutdown);
    EXPECT_TRUE(mPlayer.mDemoBuffer.AtEnd());
    EXPECT_EQ(mPlayer.mLastDemoEventTime, 9);
}

// ---- The end of the events ------------------------------------------------------------------------

TEST_F(DemoStream, UsedUpEventsHoldTheUpdateAtTheLastRecordWithoutInventingInput)
{
    // One move: 6 + 12 = 18 bits, so the last byte carries 6 bits of padding.
    mRecorder.mRecordingDemo = true;
    mRecorder.mUpdateCount = 7;
    mRecorder.mDemoMouseX = 10; // so the move is relative
    mRecorder.mDemoMouseY = 10;
    mRecorder.RecordDemoMessage(Message(WM_MOUSEMOVE, 0, make_lparam(12, 12)));
    ASSERT_NE(mRecorder.mDemoBuffer.mDataBitSize % 8, 0);
    Play();
    mPlayer.mDemoMouseX = 10;
    mPlayer.mDemoMouseY = 10;

    for (std::int32_t update = 0; update <= 20; ++update)
        mPlayer.PlayUpdate(update);
    EXPECT_EQ(mPlayer.mCalls, (CallLog{"7 w:Enter", "7 w:Move(12,12)"}));
    EXPECT_EQ(mPlayer.mLastDemoEventTime, 7);
    EXPECT_TRUE(mPlayer.mDemoBuffer.AtEnd());
}

TEST_F(DemoStream, AClosePendingAtTheVeryEndOfTheBytesStillCloses)
{
    // Three button records and the close: 4 x 10 bits, exactly five bytes, the last header ending
    // the data as it is read one update ahead.
    mRecorder.mRecordingDemo = true;
    mRecorder.mUpdateCount = 1;
    for (int i = 0; i < 3; ++i)
        mRecorder.RecordDemoMessage(Message(i % 2 == 0 ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, 0));
    mRecorder.mUpdateCount = 2;
    mRecorder.RecordDemoMessage(Message(WM_CLOSE, 0, 0));
    ASSERT_EQ(mRecorder.mDemoBuffer.mDataBitSize, 40);
    Play();

    mPlayer.PlayUpdate(0);
    mPlayer.PlayUpdate(1);
    ASSERT_FALSE(mPlayer.mShutdown);
    EXPECT_TRUE(mPlayer.mDemoBuffer.AtEnd());
    mPlayer.PlayUpdate(2);
    EXPECT_TRUE(mPlayer.mShutdown);
}

} } // namespace
} // namespace Zest::test
