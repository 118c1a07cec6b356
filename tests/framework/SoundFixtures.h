#pragma once
// Sound files for the sound tests: WAVE and AU files built byte by byte, the encoded fixtures the
// sound generator makes at build time (SEEKSCAPE_SOUND_FIXTURES_DIR), and a fixture that gives each
// test a fresh folder, an offline audio device and a sound manager on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/AppDataFolders.h"
#include "framework/sound/DSoundInstance.h"
#include "framework/sound/DSoundManager.h"
#include "platform/AudioMixer.h"
#include "support/OfflineAudio.h"
#include "support/OggPages.h"
#include "support/TempFolders.h"

namespace sound_test {

inline std::string Little(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    return out;
}

inline std::string Big32(std::uint32_t value)
{
    std::string out;
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    return out;
}

inline std::string Chunk(const std::string& id, const std::string& bytes)
{
    return id + Little(bytes.size(), 4) + bytes;
}

inline std::string FmtChunk(int tag, int channels, int rate, int bits)
{
    const int align = channels * bits / 8;
    return Chunk("fmt ", Little(tag, 2) + Little(channels, 2) + Little(rate, 4) + Little(rate * align, 4) +
                             Little(align, 2) + Little(bits, 2));
}

// RIFF size as a writer would put it; the loader ignores it.
inline std::string RiffFile(const std::string& chunks)
{
    return "RIFF" + Little(chunks.size() + 4, 4) + "WAVE" + chunks;
}

inline std::string Pcm16(std::initializer_list<std::int16_t> samples)
{
    std::string out;
    for (std::int16_t s : samples)
        out += Little(static_cast<std::uint16_t>(s), 2);
    return out;
}

inline std::string WavFile16(int channels, int rate, std::initializer_list<std::int16_t> samples)
{
    return RiffFile(FmtChunk(1, channels, rate, 16) + Chunk("data", Pcm16(samples)));
}

// encoding 1: mu-law, 2: 8-bit linear. claimedSize: the header's data size, else the data's.
inline std::string AuFile(std::uint32_t encoding, std::uint32_t rate, std::uint32_t channels, const std::string& data,
                          std::int64_t claimedSize = -1)
{
    const auto size = static_cast<std::uint32_t>(claimedSize >= 0 ? claimedSize : static_cast<std::int64_t>(data.size()));
    return ".snd" + Big32(24) + Big32(size) + Big32(encoding) + Big32(rate) + Big32(channels) + data;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct EncodedFixture {
    std::string name;
    int channels = 0;
    int rate = 0;
    std::size_t frames = 0;
};

inline std::string FixturePath(const std::string& name)
{
    return std::string(SEEKSCAPE_SOUND_FIXTURES_DIR) + "/" + name;
}

// What the generator wrote, as it lists it.
inline EncodedFixture Fixture(const std::string& name)
{
    std::ifstream list(FixturePath("fixtures.txt"));
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        EncodedFixture fixture;
        if (fields >> fixture.name >> fixture.channels >> fixture.rate >> fixture.frames && fixture.name == name)
            return fixture;
    }
    ADD_FAILURE() << name << " is not among the sound fixtures";
    return {};
}

// A fresh folder as the working folder, the data folder below it, offline audio and a manager.
class SoundTest : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::current_path(work_path(""));
        Zest::SetAppDataFolder(at("appdata/"));
        mAudio = std::make_unique<test_support::OfflineAudio>();
        MakeManager(false);
    }

    void TearDown() override
    {
        mManager.reset();
        mAudio.reset();
        Zest::SetAppDataFolder("");
        TempFolderTest::TearDown();
    }

    void MakeManager(bool useFMOD)
    {
        mManager.reset();
        mManager = std::make_unique<Zest::DSoundManager>(&mWindow, useFMOD);
        mManager->SetClock([this] { return mNow; });
    }

    // A file below the working folder, its folders made.
    void Put(const std::string& relative, const std::string& bytes)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        write_file(path.string(), bytes);
    }

    test_support::OfflineAudioDevice& Device() { return *mAudio->device(); }

    Zest::DSoundInstance* Acquire(int id)
    {
        return static_cast<Zest::DSoundInstance*>(mManager->AcquireSoundInstance(id));
    }

    // The 16-bit samples an id holds.
    std::vector<std::int16_t> Samples(int id) const
    {
        std::vector<std::int16_t> samples;
        const auto buffer = mManager->GetSoundBuffer(id);
        if (buffer == nullptr)
            return samples;
        const std::vector<std::uint8_t>& bytes = buffer->bytes();
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
        return samples;
    }

    platform::SampleFormat Format(int id) const
    {
        const auto buffer = mManager->GetSoundBuffer(id);
        return buffer != nullptr ? buffer->format() : platform::SampleFormat{0, 0, 0};
    }

    int mWindow = 0;
    std::uint64_t mNow = 0;
    std::unique_ptr<test_support::OfflineAudio> mAudio;
    std::unique_ptr<Zest::DSoundManager> mManager;
};

} // namespace sound_test
