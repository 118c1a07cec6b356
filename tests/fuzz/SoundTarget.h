#pragma once
// What the sound targets share: one sound manager on an offline audio device for the process, a
// sound file read into a sound id, and the round trip of what was read through the cache file.
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "framework/app/AppDataFolders.h"
#include "framework/sound/DSoundManager.h"
#include "platform/AudioMixer.h"
#include "support/OfflineAudio.h"

namespace fuzz {

// With MP3 files too. The data folder, under the work folder, holds the cache files.
inline Zest::DSoundManager& sound_manager()
{
    static test_support::OfflineAudio* const audio = new test_support::OfflineAudio();
    static Zest::DSoundManager* const manager = [] {
        (void)audio;
        Zest::SetAppDataFolder(work_folder() + "appdata/");
        static int window = 0;
        return new Zest::DSoundManager(&window, true);
    }();
    return *manager;
}

// What the id holds must be a whole number of frames of a format the mixer plays; written as a
// cache file and read back, it must hold the same.
inline void check_sound(int id, const std::string& source)
{
    Zest::DSoundManager& manager = sound_manager();
    const auto buffer = manager.GetSoundBuffer(id);
    check(buffer != nullptr, "a sound read holds no samples");
    const platform::SampleFormat& format = buffer->format();
    check(platform::is_valid_sample_format(format), "a sound read holds samples the mixer cannot play");
    const std::string again = work_folder() + "again.wav";
    check(manager.WriteCacheFile(id, again, source), "a sound read was not written as a cache file");
    check(manager.ReadWavFile(255, again), "a cache file written does not read");
    const auto back = manager.GetSoundBuffer(255);
    check(back != nullptr && back->format() == format && back->bytes() == buffer->bytes(),
          "a cache file written reads back otherwise");
    manager.ReleaseSound(255);
}

using SoundReader = bool (Zest::DSoundManager::*)(int, const std::string&);

// The input as "sound<extension>" in the work folder, read by the reader into id 0.
inline Outcome read_sound(Input input, const std::string& extension, SoundReader reader)
{
    Zest::DSoundManager& manager = sound_manager();
    const std::string path = write_file("sound" + extension, input.view());
    manager.ReleaseSound(0);
    if (!(manager.*reader)(0, path))
        return Outcome::refused;
    check_sound(0, path);
    manager.ReleaseSound(0);
    return Outcome::read;
}

// A sample the sound generator made for the seeds.
inline Seed sound_seed(const SeedSources& from, const std::string& name)
{
    return file_seed(name, from.sounds + name);
}

} // namespace fuzz
