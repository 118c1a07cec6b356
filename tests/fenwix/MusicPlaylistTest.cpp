// The music playlist: reading playlist files from the disk and from an archive, the order of the
// tracks, fades between them, failed tracks, and the playlist without a sound device; then the demo's
// playlist through the default music interface.
#include "SoundWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PakWriter.h"
#include "fenwix/MusicPlaylist.h"
#include "base/PakInterface.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "platform/CrtRandom.h"

namespace fenwix = velko::fenwix;

namespace { namespace SEEKSCAPE_UNITY_ID {

// Songs that play until the test ends them; names in `failing` do not load.
class RecordingMusic : public Zest::MusicInterface {
public:
    // Records the name under the id even when loading fails, so Played can still name a failed
    // track.
    bool LoadMusic(int songId, const std::string& fileName) override
    {
        names[songId] = fileName;
        return failing.count(fileName) == 0;
    }
    // A track that failed to load is recorded as faded in but never joins playing, so
    // IsMusicPlaying reports it silent at the next update.
    void FadeInMusic(int songId, int offset, double speed, bool noLoop) override
    {
        fade_ins.push_back({songId, offset, speed, noLoop});
        if (failing.count(names[songId]) == 0)
            playing.insert(songId);
    }
    // Does not remove the id from playing: a fading track still counts as sounding until the test
    // erases it, as a fade in progress would.
    void FadeOutMusic(int songId, bool stopSong, double speed) override
    {
        fade_outs.push_back({songId, 0, speed, stopSong});
    }
    bool IsMusicPlaying(int songId) override { return playing.count(songId) != 0; }
    // An unloaded id also stops counting as playing.
    void UnloadMusic(int songId) override
    {
        unloaded.push_back(songId);
        playing.erase(songId);
    }

    // One call's arguments. The offset is 0 for every fade-out, since FadeOutMusic is given none.
    struct Fade {
        int id;
        int offset;
        double speed;
        bool flag;  // fade-in: play once; fade-out: stop when silent
    };
    std::map<int, std::string> names;
    std::set<std::string> failing;
    std::set<int> playing;
    std::vector<Fade> fade_ins;
    std::vector<Fade> fade_outs;
    std::vector<int> unloaded;
};

// Uses SoundWorld's application and device, with the application's music interface replaced by a
// recording one.
class MusicPlaylistTest : public sound_world::SoundWorld {
protected:
    void SetUp() override
    {
        SoundWorld::SetUp();
        mMusic = new RecordingMusic;
        // Set only after SoundWorld::SetUp, since mApp is reached through it. The application owns
        // the object from here on.
        mApp->mMusicInterface = mMusic;
    }

    // The track names faded in so far, in order.
    std::vector<std::string> Played() const
    {
        std::vector<std::string> played;
        for (const RecordingMusic::Fade& fade : mMusic->fade_ins)
            played.push_back(mMusic->names.at(fade.id));
        return played;
    }

    // The last fade-in is taken as the current track. It needs at least one fade-in to have
    // happened.
    int CurrentId() const { return mMusic->fade_ins.back().id; }

    // The current track ends by itself; the next update notices.
    void EndCurrent()
    {
        // With the id gone from playing, IsMusicPlaying answers false, and the update moves on to
        // the next track.
        mMusic->playing.erase(CurrentId());
        mPlaylist.update();
    }

    // What the game application does when a screen asks for a playlist.
    void PlayPlaylist(const std::string& path, bool random)
    {
        bool loaded = false;
        // Only a different name stops the old list and loads the new one. Asking for the same path
        // leaves the current track playing.
        if (path != mPlaylist.name()) {
            mPlaylist.stop();
            loaded = mPlaylist.load(path);
        }
        const std::int32_t mode = random ? fenwix::MusicPlaylist::random : fenwix::MusicPlaylist::sequential;
        // The mode is changed only when it differs from the one already set.
        if (mPlaylist.mode() != mode)
            mPlaylist.set_mode(mode);
        // The playlist starts only when a new list loaded, so asking again, or a failed load, does
        // not restart anything.
        if (loaded)
            mPlaylist.start();
    }

    // The application's default music interface in place of the recording one.
    Zest::BassMusicInterface* UseDefaultInterface()
    {
        // The recording interface is freed here; mMusic is cleared so no check reads the deleted
        // object.
        delete mApp->mMusicInterface;
        mMusic = nullptr;
        auto* music = new Zest::BassMusicInterface(&mWindow);
        mApp->mMusicInterface = music;
        return music;
    }

    RecordingMusic* mMusic = nullptr;  // owned by the application
    fenwix::MusicPlaylist mPlaylist;
};

class MusicPlaylistWithoutDeviceTest : public MusicPlaylistTest {
protected:
    void SetUp() override
    {
        // Set before calling the base SetUp, so the world is built without a device.
        mDeviceAvailable = false;
        MusicPlaylistTest::SetUp();
    }
};

using Tracks = std::vector<std::string>;


// ---------------------------------------------------------------------------------------------
// Playlist files

TEST_F(MusicPlaylistTest, EachLineIsATrackFromTheDiskAndFromAnArchive)
{
    // 1500 bytes on one line: read in pieces of 1023, this gives a track of 1023 bytes and one of
    // 477.
    const std::string long_line(1500, 'x');
    struct Case {
        const char* name;
        std::string content;
        Tracks tracks;
    };
    // Empty lines stay as empty tracks. A carriage return before a line feed, or at the very end,
    // is dropped. The spaces around a name are kept.
    const Case cases[] = {
        {"lf", "a.ogg\n\nb.ogg\n", {"a.ogg", "", "b.ogg"}},
        {"crlf", "a.ogg\r\n\r\nb.ogg\r\n", {"a.ogg", "", "b.ogg"}},
        {"no_last_line_feed", "a.ogg\n\nb.ogg", {"a.ogg", "", "b.ogg"}},
        {"last_carriage_return", "a.ogg\r\nb.ogg\r", {"a.ogg", "b.ogg"}},
        {"spaces_kept", " a.ogg \n", {" a.ogg "}},
        // A line is read in pieces of up to 1023 bytes.
        {"long", long_line + "\n", {long_line.substr(0, 1023), long_line.substr(1023)}},
        {"empty", "", {}},
    };
    std::vector<pak_test::PakWriterEntry> archived;
    for (const Case& c : cases) {
        Put(std::string("lists/") + c.name + ".txt", c.content);
        // In the archive the folder is lower case with a backslash separator. The loads below ask
        // for "Archived_Lists/", so the archive lookup has to accept other letter case and forward
        // slashes.
        archived.push_back({std::string("archived_lists\\") + c.name + ".txt", c.content});
    }
    pak_test::write_pak(work_path("lists.pak"), archived);
    // Registered with the shared pak interface, so that load can find the archived lists.
    ASSERT_TRUE(Zest::GetSharedPakInterface()->AddPakFile("lists.pak"));

    for (const Case& c : cases) {
        // Each case is read once from the disk and once from the archive. name() is expected to
        // keep the path exactly as it was asked for.
        for (const std::string folder : {"lists/", "Archived_Lists/"}) {
            const std::string path = folder + c.name + ".txt";
            SCOPED_TRACE(path);
            fenwix::MusicPlaylist playlist;
            ASSERT_TRUE(playlist.load(path));
            EXPECT_EQ(playlist.tracks(), c.tracks);
            EXPECT_EQ(playlist.name(), path);
        }
    }
}

TEST_F(MusicPlaylistTest, MissingFileKeepsThePlaylistLoadedBefore)
{
    Put("music/one.txt", "a.ogg\nb.ogg\n");
    ASSERT_TRUE(mPlaylist.load("Music/One.txt"));  // found in any letter case
    // The failed load leaves both the name and the tracks of the earlier list unchanged.
    EXPECT_FALSE(mPlaylist.load("music/none.txt"));
    EXPECT_EQ(mPlaylist.name(), "Music/One.txt");
    EXPECT_EQ(mPlaylist.tracks(), (Tracks{"a.ogg", "b.ogg"}));
}

TEST_F(MusicPlaylistTest, EmptyPlaylistPlaysNothing)
{
    Put("music/empty.txt", "");
    ASSERT_TRUE(mPlaylist.load("music/empty.txt"));
    mPlaylist.start();
    mPlaylist.update();
    // No LoadMusic call at all: with no tracks, start has nothing to load.
    EXPECT_TRUE(mMusic->names.empty());
    EXPECT_TRUE(mMusic->fade_ins.empty());
}

// ---------------------------------------------------------------------------------------------
// Order and fades

TEST_F(MusicPlaylistTest, SequentialOrderWrapsAndStartsAgainAfterAStop)
{
    Put("music/three.txt", "a.ogg\nb.ogg\nc.ogg\n");
    ASSERT_TRUE(mPlaylist.load("music/three.txt"));
    // Two different speeds, so the checks below can tell which speed each fade used.
    mPlaylist.set_fade_in_speed(0.01);
    mPlaylist.set_fade_out_speed(0.02);
    mPlaylist.start();
    mPlaylist.update();  // still playing: nothing changes
    EXPECT_EQ(Played(), (Tracks{"a.ogg"}));
    // Three ends after a, b and c: the third one wraps the order back to a.
    EndCurrent();
    EndCurrent();
    EndCurrent();
    EXPECT_EQ(Played(), (Tracks{"a.ogg", "b.ogg", "c.ogg", "a.ogg"}));

    // Every track fades in from its start, once; every replaced one fades out to a stop.
    for (const RecordingMusic::Fade& fade : mMusic->fade_ins) {
        EXPECT_EQ(fade.offset, 0);
        EXPECT_EQ(fade.speed, 0.01);
        // flag true on a fade-in means play once, so the end of a track, not a loop, moves the
        // playlist on.
        EXPECT_TRUE(fade.flag);
    }
    // One fade-out for each track that was replaced: a, b and c. The second a is still playing.
    ASSERT_EQ(mMusic->fade_outs.size(), 3u);
    for (const RecordingMusic::Fade& fade : mMusic->fade_outs) {
        EXPECT_EQ(fade.speed, 0.02);
        EXPECT_TRUE(fade.flag);
    }
    // Each id names one load: ids only grow.
    std::set<int> ids;
    for (const RecordingMusic::Fade& fade : mMusic->fade_ins)
        ids.insert(fade.id);
    // Four fade-ins gave four ids, although a.ogg played twice: each load gets a new id.
    EXPECT_EQ(ids.size(), 4u);

    const int last = CurrentId();
    mPlaylist.stop();
    // stop fades out the track that was current.
    EXPECT_EQ(mMusic->fade_outs.back().id, last);
    mPlaylist.update();  // stopped: nothing starts
    EXPECT_EQ(Played().size(), 4u);
    mPlaylist.start();
    // Started again after a stop, the list begins at its first track.
    EXPECT_EQ(Played().back(), "a.ogg");
}

TEST_F(MusicPlaylistTest, FadedOutTracksAreUnloadedOnceSilent)
{
    Put("music/two.txt", "a.ogg\nb.ogg\n");
    ASSERT_TRUE(mPlaylist.load("music/two.txt"));
    mPlaylist.start();
    const int first = CurrentId();
    mPlaylist.stop();
    // A restart while the first track is still fading out. That track must not be unloaded until
    // it is silent.
    mPlaylist.start();  // the first still fades out
    mPlaylist.update();
    EXPECT_TRUE(mMusic->unloaded.empty());
    mMusic->playing.erase(first);  // faded to silence
    mPlaylist.update();
    // Unloaded only once IsMusicPlaying reports it silent. The next update checks that it is not
    // unloaded a second time.
    EXPECT_EQ(mMusic->unloaded, std::vector<int>{first});
    mPlaylist.update();
    EXPECT_EQ(mMusic->unloaded.size(), 1u);
}

TEST_F(MusicPlaylistTest, RandomOrderFollowsTheSeededGenerator)
{
    // Each track is named after its index, so the expected order can be written as
    // generator.next() % 5.
    Put("music/five.txt", "0\n1\n2\n3\n4\n");
    ASSERT_TRUE(mPlaylist.load("music/five.txt"));
    mPlaylist.set_mode(fenwix::MusicPlaylist::random);
    const auto play_ten = [this] {
        mMusic->fade_ins.clear();
        mPlaylist.start();
        // One track from start plus nine ends makes the ten tracks checked below.
        for (int i = 0; i < 9; ++i)
            EndCurrent();
        mPlaylist.stop();
        return Played();
    };
    // The test expects the playlist's picks to match a CrtRandom built with the same seed given to
    // crt_srand, taking each track as next() % 5.
    platform::crt_srand(2024);
    const Tracks first = play_ten();
    platform::CrtRandom generator(2024);
    Tracks expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back(std::to_string(generator.next() % 5));
    EXPECT_EQ(first, expected);
    // The same seed, as in a replay, gives the same order.
    platform::crt_srand(2024);
    EXPECT_EQ(play_ten(), first);
    // Reseeded with 1, so later code does not continue from this test's sequence.
    platform::crt_srand(1);

    // 7 matches neither order, and start then fades nothing in.
    mPlaylist.set_mode(7);  // no such order: nothing plays
    mMusic->fade_ins.clear();
    mPlaylist.start();
    EXPECT_TRUE(mMusic->fade_ins.empty());
}

TEST_F(MusicPlaylistTest, TrackThatFailsToLoadIsSkippedAtTheNextUpdate)
{
    Put("music/gap.txt", "missing.ogg\nb.ogg\n");
    mMusic->failing = {"missing.ogg"};
    ASSERT_TRUE(mPlaylist.load("music/gap.txt"));
    mPlaylist.start();
    // The failed track is still faded in and named; it just never joins playing.
    EXPECT_EQ(Played(), (Tracks{"missing.ogg"}));
    mPlaylist.update();
    // The first update sees the failed track as silent and moves on to b.
    EXPECT_EQ(Played(), (Tracks{"missing.ogg", "b.ogg"}));
    mPlaylist.update();
    // b is still playing, so this update changes nothing.
    EXPECT_EQ(Played().size(), 2u);
}

TEST_F(MusicPlaylistTest, AskingForTheLoadedPlaylistAgainDoesNotRestartIt)
{
    Put("music/menu.txt", "a.ogg\nb.ogg\n");
    PlayPlaylist("music/menu.txt", false);
    EndCurrent();
    PlayPlaylist("music/menu.txt", false);
    // Only the mode changes. The single fade-out is a's, at the end of the track, not a restart.
    PlayPlaylist("music/menu.txt", true);  // the order changes, the track plays on
    EXPECT_EQ(Played(), (Tracks{"a.ogg", "b.ogg"}));
    EXPECT_EQ(mMusic->fade_outs.size(), 1u);
    EXPECT_EQ(mPlaylist.mode(), fenwix::MusicPlaylist::random);
}

// Without a device, none of load, start, update or stop reaches the music interface.
TEST_F(MusicPlaylistWithoutDeviceTest, PlaylistStaysIdle)
{
    Put("music/two.txt", "a.ogg\nb.ogg\n");
    ASSERT_TRUE(mPlaylist.load("music/two.txt"));
    mPlaylist.start();
    mPlaylist.update();
    mPlaylist.stop();
    EXPECT_TRUE(mMusic->names.empty());
    EXPECT_TRUE(mMusic->fade_ins.empty());
    EXPECT_TRUE(mMusic->fade_outs.empty());
}

// ---------------------------------------------------------------------------------------------
// Through the default interface

TEST_F(MusicPlaylistTest, TracksOpenFromTheArchiveFirst)
{
    // From here the songs play through SoundWorld's device, which the test reads back as samples.
    Zest::BassMusicInterface* music = UseDefaultInterface();
    // The wave data is 8820 bytes, all of value 0x40. Only this archived song can produce samples
    // above the threshold checked below.
    const std::string song = sound_test::RiffFile(sound_test::FmtChunk(1, 1, 44100, 16) +
                                                  sound_test::Chunk("data", std::string(8820, '\x40')));
    pak_test::write_pak(work_path("music.pak"), {{"packed_music\\list.txt", "packed_music/song.wav\r\n"},
                                                 {"packed_music\\song.wav", song}});
    ASSERT_TRUE(Zest::GetSharedPakInterface()->AddPakFile("music.pak"));
    // A disk file of the same name with text in it. If it were opened instead of the archive's
    // song, nothing loud would sound.
    Put("packed_music/song.wav", "no sound on the disk");

    ASSERT_TRUE(mPlaylist.load("packed_music/list.txt"));
    EXPECT_EQ(mPlaylist.tracks(), (Tracks{"packed_music/song.wav"}));
    // A fade-in speed of 1.0, so that the single UpdateFades call below is expected to make the
    // song audible.
    mPlaylist.set_fade_in_speed(1.0);
    mPlaylist.start();
    music->UpdateFades();
    // The archive's song sounds; the disk's file is no sound at all.
    const std::vector<std::int16_t> frames = Device().pull(2000);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](std::int16_t s) { return s > 8000; }));
}


TEST_F(MusicPlaylistTest, DemoPlaylistPlaysThroughTheDefaultInterface)
{
    Zest::BassMusicInterface* music = UseDefaultInterface();
    // The demo folder becomes the current directory, so the relative playlist path and its track
    // paths resolve inside it.
    std::filesystem::current_path(SEEKSCAPE_DEMO_DIR);

    // Found through the lookup that ignores letter case.
    ASSERT_TRUE(mPlaylist.load("Data/Music/playlist.txt"));
    ASSERT_EQ(mPlaylist.tracks().size(), 2u);
    for (const std::string& track : mPlaylist.tracks()) {
        // Each track must load through the default interface on its own, under a spare id of 1000,
        // before the playlist plays it.
        EXPECT_TRUE(music->LoadMusic(1000, track)) << track;
        music->UnloadMusic(1000);
    }
    mPlaylist.set_fade_in_speed(0.01);
    mPlaylist.start();
    const auto loud = [](const std::vector<std::int16_t>& frames) {
        return std::any_of(frames.begin(), frames.end(), [](std::int16_t s) { return s > 1000 || s < -1000; });
    };
    // Faded in over 100 steps of 10 ms.
    for (int step = 0; step < 100; ++step) {
        music->UpdateFades();
        Device().pull(441);
        mPlaylist.update();
    }
    EXPECT_TRUE(loud(Device().pull(4410)));
    mPlaylist.stop();
    // 600 steps of 441 frames make six seconds for the fade-out, before the check for silence.
    for (int step = 0; step < 600; ++step) {
        music->UpdateFades();
        Device().pull(441);
    }
    EXPECT_FALSE(loud(Device().pull(4410)));
}

} } // namespace
