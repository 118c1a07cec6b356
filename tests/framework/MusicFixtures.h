#pragma once
// The music tests' world: the sound tests' fresh folder, offline device and sound manager, the layer's
// frames pulled in odd pieces, and the whole decode of the sound manager played by a plain voice as
// the reference a stream must match.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "platform/AudioMixer.h"
#include "platform/MusicLayer.h"

namespace music_test {

// Stereo frames, interleaved left first.
using Frames = std::vector<std::int16_t>;

// A WAVE file at the output rate whose frame i holds value(i) on the left and -value(i) on the right.
template <class Value>
std::string StereoWav(int frames, Value value)
{
    std::string samples;
    for (int i = 0; i < frames; ++i)
        samples += sound_test::Little(static_cast<std::uint16_t>(static_cast<std::int16_t>(value(i))), 2) +
                   sound_test::Little(static_cast<std::uint16_t>(static_cast<std::int16_t>(-value(i))), 2);
    return sound_test::RiffFile(sound_test::FmtChunk(1, 2, 44100, 16) + sound_test::Chunk("data", samples));
}

class MusicTest : public sound_test::SoundTest {
protected:
    // The device's output, pulled in pieces of varied size as a sound card would ask.
    Frames Pull(std::size_t frames)
    {
        Frames out;
        static constexpr std::size_t pieces[] = {333, 1024, 7, 2048, 511};
        for (std::size_t i = 0; out.size() < frames * 2; ++i) {
            const std::size_t n = std::min(pieces[i % 5], frames - out.size() / 2);
            const Frames piece = Device().pull(n);
            out.insert(out.end(), piece.begin(), piece.end());
        }
        return out;
    }

    // The mean size of the left side of the next frames, after skipping some (past a note's start).
    double LeftLevel(std::size_t skip = 2000, std::size_t frames = 4096)
    {
        const Frames out = Pull(skip + frames);
        double sum = 0.0;
        for (std::size_t i = skip; i < skip + frames; ++i)
            sum += std::abs(out[2 * i]);
        return sum / static_cast<double>(frames);
    }

    // The sound manager's whole decode of a file (by its extension) played from a frame by a plain
    // voice at full volume.
    Frames Reference(const std::string& file, std::size_t from, std::size_t frames)
    {
        const std::string extension = file.substr(file.rfind('.') + 1);
        if (extension == "mp3")
            MakeManager(true);
        const bool loaded = extension == "wav"   ? mManager->ReadWavFile(0, file)
                            : extension == "ogg" ? mManager->ReadOggFile(0, file)
                                                 : mManager->ReadMp3File(0, file);
        EXPECT_TRUE(loaded) << file;
        Frames out(frames * 2);
        if (!loaded)
            return out;
        platform::AudioMixer mixer;
        platform::Voice* voice = mixer.create_voice(mManager->GetSoundBuffer(0));
        voice->set_position(from);
        voice->play(false);
        mixer.mix(out.data(), frames);
        return out;
    }

    // A fixture of the sound generator copied below the working folder.
    std::string CopyFixture(const std::string& name, const std::string& as)
    {
        Put(as, sound_test::ReadBytes(sound_test::FixturePath(name)));
        return as;
    }
};

} // namespace music_test
