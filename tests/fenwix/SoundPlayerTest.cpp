// The sound player: names as the sound manager sees them, placeholders for missing sounds, handles,
// stopping and the volumes, on an offline device.
#include "SoundWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fenwix/SoundPlayer.h"

namespace fenwix = velko::fenwix;

namespace { namespace SEEKSCAPE_UNITY_ID {

class SoundPlayerTest : public sound_world::SoundWorld {
protected:
    // The number of lines of the log that hold text.
    static int LogLinesWith(const std::string& text)
    {
        const std::string log = log_text();
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    // Frames of a 16-bit mono sound: short enough to end within one PlayOut.
    static std::string ShortSound()
    {
        return sound_test::RiffFile(sound_test::FmtChunk(1, 1, 22050, 16) +
                                    sound_test::Chunk("data", std::string(200, '\x23')));
    }
};

const char kSilentWav[] = "RIFF\x2A\0\0\0WAVEfmt \x12\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0\0\0"
                          "data\x04\0\0\0\0\0\0\0";


// ---------------------------------------------------------------------------------------------
// Names

TEST_F(SoundPlayerTest, ManagerSeesBackslashesWithoutTheExtension)
{
    Put("data/sound/game/take_obj.wav", ShortSound());
    Put("sfx/click.wav", ShortSound());
    Put("my.sounds/ding.wav", ShortSound());
    struct Case {
        const char* played;
        const char* seen;
    };
    const Case cases[] = {
        // Doubled slashes stay doubled: nothing is collapsed.
        {"data//sound//game//take_obj", "data\\\\sound\\\\game\\\\take_obj"},
        {"sfx/click", "sfx\\click"},
        {"sfx/click.wav", "sfx\\click"},
        {"sfx\\click.ogg", "sfx\\click"},
        // A dot in a folder name is no extension.
        {"my.sounds/ding", "my.sounds\\ding"},
        {"my.sounds/ding.wav", "my.sounds\\ding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.played);
        mManager->names.clear();
        EXPECT_NE(fenwix::play_sound(c.played, false), 0);
        EXPECT_EQ(mManager->names, std::vector<std::string>{c.seen});
    }
    // One id per sound, whichever way it was named.
    EXPECT_EQ(mManager->GetNumSounds(), 3);
}

TEST_F(SoundPlayerTest, PathWithoutExtensionKeepsTheFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a\\b\\c.wav", "a\\b\\c"}, {"c.wav", "c"},   {"c", "c"}, {"a.b\\c", "a.b\\c"},
        {"a\\b.c.d", "a\\b.c"},     {"a\\\\c", "a\\\\c"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(fenwix::path_without_extension(path), expected) << path;
}

// ---------------------------------------------------------------------------------------------
// Placeholders

TEST_F(SoundPlayerTest, MissingSoundLeavesOneSilentPlaceholderThatLaterPlays)
{
    EXPECT_EQ(fenwix::play_sound("missing/deep/beep.ogg", false), 0);
    const std::string placeholder = work_path("missing/deep/beep.wav");
    EXPECT_EQ(read_file(placeholder), std::string(kSilentWav, 50));

    // The same manager remembers the name it tried: nothing plays, nothing is written again.
    write_file(placeholder, "kept");
    EXPECT_EQ(fenwix::play_sound("missing/deep/beep", false), 0);
    EXPECT_EQ(read_file(placeholder), "kept");

    // After a restart the placeholder loads as silence, and plays.
    write_file(placeholder, std::string(kSilentWav, 50));
    MakeManager();
    EXPECT_NE(fenwix::play_sound("missing/deep/beep", false), 0);
    const int id = mManager->FindSoundId("missing\\deep\\beep");
    const auto samples = mManager->GetSoundBuffer(id);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->bytes(), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(samples->format().rate, 22050);
    EXPECT_EQ(samples->format().channels, 1);
}

TEST_F(SoundPlayerTest, PlaceholderNeverReplacesAFile)
{
    const struct {
        const char* existing;
        const char* written;
    } cases[] = {
        {"sfx/beep.wav", "sfx/beep.wav"},
        {"SFX/Beep.WAV", "sfx/beep.wav"},  // in another letter case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        std::filesystem::remove_all(work_path("sfx"));
        std::filesystem::remove_all(work_path("SFX"));
        Put(c.existing, "mine");
        EXPECT_FALSE(fenwix::write_silent_wav(c.written));
        EXPECT_EQ(read_file(work_path(c.existing)), "mine");
    }
    // A link to a file elsewhere is not followed either.
    Put("elsewhere.txt", "theirs");
    std::filesystem::create_symlink(work_path("elsewhere.txt"), work_path("link.wav"));
    EXPECT_FALSE(fenwix::write_silent_wav("link.wav"));
    EXPECT_EQ(read_file(work_path("elsewhere.txt")), "theirs");
}

TEST_F(SoundPlayerTest, NoPlaceholderOutsideTheWorkingFolder)
{
    // Names unique to the test (each name is logged once per process), all landing below the root,
    // beside the working folder.
    const std::string unique = root().filename().string();
    const std::string names[] = {"../" + unique + "_outside/beep", at("absolute/beep"),
                                 "a/../../" + unique + "_up/beep"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fenwix::play_sound(name, false), 0);
        EXPECT_EQ(fenwix::play_sound(name, false), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(at("absolute")));
    EXPECT_FALSE(std::filesystem::exists(at(unique + "_outside")));
    EXPECT_FALSE(std::filesystem::exists(at(unique + "_up")));
    EXPECT_EQ(LogLinesWith("no placeholder sound outside the working folder"), 3);
    EXPECT_EQ(LogLinesWith("_outside\\beep.wav"), 1);

    // A ".." that stays inside is fine.
    EXPECT_EQ(fenwix::play_sound("a/../b/beep", false), 0);
    EXPECT_EQ(read_file(work_path("b/beep.wav")), std::string(kSilentWav, 50));
}

// ---------------------------------------------------------------------------------------------
// Handles

TEST_F(SoundPlayerTest, HandlesAreConsecutiveAndFinishedSoundsFreeTheirChannelsAtTheNextPlay)
{
    Put("sfx/short.wav", ShortSound());
    // Every channel holds a finished one-shot: only play_sound gives them back.
    std::vector<int> handles;
    for (int i = 0; i < Zest::SoundChannelCount; ++i)
        handles.push_back(fenwix::play_sound("sfx/short", false));
    for (int i = 1; i < Zest::SoundChannelCount; ++i)
        EXPECT_EQ(handles[i], handles[0] + i);
    EXPECT_NE(handles[0], 0);
    PlayOut();
    const int next = fenwix::play_sound("sfx/short", false);
    EXPECT_EQ(next, handles.back() + 1);
}

TEST_F(SoundPlayerTest, LoopingSoundsKeepTheirChannelsUntilStopped)
{
    Put("sfx/short.wav", ShortSound());
    std::vector<int> handles;
    for (int i = 0; i < Zest::SoundChannelCount; ++i)
        handles.push_back(fenwix::play_sound("sfx/short", true));
    PlayOut();
    EXPECT_EQ(fenwix::play_sound("sfx/short", false), 0);  // no free channel, and no placeholder
    EXPECT_FALSE(std::filesystem::exists(work_path("sfx/short.wav.wav")));

    // Handle 0 and unknown handles are ignored; a stopped handle is gone.
    fenwix::stop_sound(0);
    fenwix::stop_sound(handles.back() + 1000);
    EXPECT_EQ(fenwix::play_sound("sfx/short", false), 0);
    fenwix::stop_sound(handles[5]);
    fenwix::stop_sound(handles[5]);
    EXPECT_NE(fenwix::play_sound("sfx/short", false), 0);
}

TEST_F(SoundPlayerTest, StoppedLoopFallsSilent)
{
    Put("sfx/short.wav", ShortSound());
    const int handle = fenwix::play_sound("sfx/short", true);
    const auto loud = Device().pull(2048);
    EXPECT_TRUE(std::any_of(loud.begin(), loud.end(), [](std::int16_t s) { return s != 0; }));
    fenwix::stop_sound(handle);
    const auto quiet = Device().pull(2048);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](std::int16_t s) { return s == 0; }));
}

// ---------------------------------------------------------------------------------------------
// Volumes

TEST_F(SoundPlayerTest, VolumePercentagesReachTheApplication)
{
    fenwix::set_sound_volume(50);
    EXPECT_EQ(mApp->mSfxVolume, 0.5);
    EXPECT_EQ(mManager->GetEffectVolume(), 0.5);
    fenwix::set_music_volume(20);
    EXPECT_EQ(mApp->mMusicVolume, 0.2);
}

TEST_F(SoundPlayerTest, WithoutAnApplicationNothingPlays)
{
    Put("sfx/short.wav", ShortSound());
    fenwix::release_sound_handles();
    mApp.reset();
    EXPECT_EQ(fenwix::play_sound("sfx/short", false), 0);
    EXPECT_EQ(fenwix::play_sound("sfx/none", false), 0);
    EXPECT_FALSE(std::filesystem::exists(work_path("sfx/none.wav")));
    fenwix::set_sound_volume(10);
}

} } // namespace
