// The decoded-sound cache: its bytes, its use on the next load, its renewal when the source changes,
// the names that use none, and sources inside the archive.
#include "SoundFixtures.h"
#include "PakWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/PakInterface.h"

using namespace sound_test;

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;

// Seconds and nanoseconds since 1970 as a file's last-write time.
void SetFileTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds)
{
    const auto time = std::chrono::sys_seconds(std::chrono::seconds(seconds)) + std::chrono::nanoseconds(nanoseconds);
    sfs::last_write_time(path, std::chrono::file_clock::from_sys(time));
}

std::string CacheBytes(const std::string& format, const std::string& source, std::uint64_t time,
                       const std::string& samples)
{
    std::string data;
    for (char c : samples)
        data.push_back(static_cast<char>(c ^ Zest::SoundCacheKey));
    return "RIFF" + Little(samples.size() + 36, 4) + "WAVE" + format + "dep " + Little(source.size() + 10, 4) +
           Little(source.size(), 2) + source + Little(time, 8) + "xor " + Little(1, 4) +
           std::string(1, static_cast<char>(Zest::SoundCacheKey)) + "data" + Little(samples.size(), 4) + data;
}

// Whether a "cached" folder exists anywhere below the folder.
bool HasCacheFolder(const std::string& folder)
{
    for (const auto& entry : sfs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "cached")
            return true;
    return false;
}

class SoundCacheTest : public SoundTest {};


TEST_F(SoundCacheTest, CacheFileHoldsFormatSourceKeyAndScrambledSamples)
{
    Put("sounds/tone.au", AuFile(2, 8000, 1, std::string("\x00\x10\xF0\x7F", 4)));
    SetFileTime(work_path("sounds/tone.au"), 1700000000, 123456789);
    ASSERT_TRUE(mManager->LoadSound(5, "sounds/tone"));

    // FILETIME: 100 ns units since 1601, the nanoseconds rounded down; low word first.
    const std::uint64_t fileTime = (1700000000ull + 11644473600ull) * 10000000ull + 1234567;
    const std::string format = FmtChunk(1, 1, 8000, 8);
    const std::string expected = CacheBytes(format, "sounds/tone.au", fileTime, std::string("\x80\x90\x70\xFF", 4));
    const std::string written = ReadBytes(at("appdata/cached/sounds/tone.wav"));
    EXPECT_EQ(written, expected);
    // The RIFF size leaves out the two chunks of ours.
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(written.size() - 8 - (8 + 24) - (8 + 1), 4u + 36u);
}

TEST_F(SoundCacheTest, NextLoadReadsTheCacheUntilTheSourceChanges)
{
    const std::string source = work_path("sounds/click.ogg");
    Put("sounds/click.ogg", ReadBytes(FixturePath("tone_mono.ogg")));
    SetFileTime(source, 1600000000, 5);
    ASSERT_TRUE(mManager->LoadSound(0, "sounds/click"));
    const std::vector<std::int16_t> decoded = Samples(0);
    const std::string cache = at("appdata/cached/sounds/click.wav");
    const std::string cached = ReadBytes(cache);
    ASSERT_FALSE(cached.empty());
    const auto cacheTime = sfs::last_write_time(cache);

    // Other bytes under the same time: the cache answers, and is not written again.
    Put("sounds/click.ogg", ReadBytes(FixturePath("chime_stereo.ogg")));
    SetFileTime(source, 1600000000, 5);
    ASSERT_TRUE(mManager->LoadSound(0, "sounds/click"));
    EXPECT_EQ(Samples(0), decoded);
    EXPECT_EQ(ReadBytes(cache), cached);
    EXPECT_EQ(sfs::last_write_time(cache), cacheTime);

    // Touched within the same second: decoded again, and the cache renewed.
    SetFileTime(source, 1600000000, 900);
    ASSERT_TRUE(mManager->LoadSound(0, "sounds/click"));
    EXPECT_EQ(Format(0).channels, 2);
    const std::string renewed = ReadBytes(cache);
    EXPECT_NE(renewed, cached);
    ASSERT_TRUE(mManager->LoadSound(1, "sounds/click"));
    EXPECT_EQ(Samples(1), Samples(0));

    // A damaged cache is decoded past and replaced whole.
    write_file(cache, renewed.substr(0, renewed.size() / 2));
    ASSERT_TRUE(mManager->LoadSound(2, "sounds/click"));
    EXPECT_EQ(Samples(2), Samples(0));
    EXPECT_EQ(ReadBytes(cache), renewed);
    // The replacement went through a temporary file that is gone.
    std::vector<std::string> names;
    for (const auto& entry : sfs::directory_iterator(at("appdata/cached/sounds")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"click.wav"});
}

TEST_F(SoundCacheTest, AbsoluteShortAndFolderlessNamesUseNoCache)
{
    Put("sounds/a.au", AuFile(2, 8000, 1, "ab"));
    Put("ab.au", AuFile(2, 8000, 1, "ab"));

    EXPECT_TRUE(mManager->LoadSound(0, work_path("sounds/a")));
    EXPECT_TRUE(mManager->LoadSound(1, "ab"));
    ASSERT_EQ(mManager->GetNumSounds(), 2);
    EXPECT_FALSE(HasCacheFolder(root().string()));
    EXPECT_FALSE(mManager->WriteCacheFile(0, "", "sounds/a.au"));

    // No data folder: nothing is written, least of all beside the program.
    Zest::SetAppDataFolder("");
    EXPECT_TRUE(mManager->LoadSound(2, "sounds/a"));
    EXPECT_EQ(mManager->GetNumSounds(), 3);
    EXPECT_FALSE(HasCacheFolder(root().string()));
}

// A source inside the archive has no time of its own: its cache is written with time 0 and stays
// valid, as it must, since the archive's entries never change under a running program.
TEST_F(SoundCacheTest, ArchivedSourceKeepsItsCache)
{
    pak_test::write_pak(work_path("sounds.pak"), {{"archivedsounds\\bell.au", AuFile(2, 8000, 1, "\x01\x02")}});
    ASSERT_TRUE(Zest::GetSharedPakInterface()->AddPakFile("sounds.pak"));
    ASSERT_TRUE(mManager->LoadSound(0, "archivedsounds/bell"));
    EXPECT_EQ(mManager->GetSoundBuffer(0)->bytes(), (std::vector<std::uint8_t>{0x81, 0x82}));

    const std::string cache = at("appdata/cached/archivedsounds/bell.wav");
    const std::string format = FmtChunk(1, 1, 8000, 8);
    const std::string written = ReadBytes(cache);
    ASSERT_EQ(written, CacheBytes(format, "archivedsounds/bell.au", 0, "\x81\x82"));

    // The cache answers the next load: changed samples in it come back.
    write_file(cache, CacheBytes(format, "archivedsounds/bell.au", 0, "\x11\x22"));
    ASSERT_TRUE(mManager->LoadSound(1, "archivedsounds/bell"));
    EXPECT_EQ(mManager->GetSoundBuffer(1)->bytes(), (std::vector<std::uint8_t>{0x11, 0x22}));
}

// Samples are scrambled and unscrambled several bytes at a time: every byte of a sound whose length
// is no multiple of that, the last ones included, goes through the key both ways.
TEST_F(SoundCacheTest, EveryByteOfALongerSoundIsScrambled)
{
    std::string recorded, played;
    for (int i = 0; i < 21; ++i) {
        recorded.push_back(static_cast<char>(i * 37));
        played.push_back(static_cast<char>(i * 37 ^ 0x80));
    }
    Put("sounds/long.au", AuFile(2, 8000, 1, recorded));
    SetFileTime(work_path("sounds/long.au"), 1700000000, 0);
    ASSERT_TRUE(mManager->LoadSound(0, "sounds/long"));
    const std::uint64_t fileTime = (1700000000ull + 11644473600ull) * 10000000ull;
    const std::string format = FmtChunk(1, 1, 8000, 8);
    const std::string cache = at("appdata/cached/sounds/long.wav");
    EXPECT_EQ(ReadBytes(cache), CacheBytes(format, "sounds/long.au", fileTime, played));

    std::string stored = played;
    std::reverse(stored.begin(), stored.end());
    write_file(cache, CacheBytes(format, "sounds/long.au", fileTime, stored));
    ASSERT_TRUE(mManager->LoadSound(1, "sounds/long"));
    EXPECT_EQ(mManager->GetSoundBuffer(1)->bytes(), std::vector<std::uint8_t>(stored.begin(), stored.end()));
}

} } // namespace
