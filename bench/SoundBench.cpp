// Sound effects.
// Mixing: 32 voices (16 mono at 22050 Hz, 16 stereo at 44100 Hz, each at its own attenuation and
// pan) into 10 s of 44100 Hz stereo output, pulled in device-sized pieces, against SDL_MixAudioFormat
// adding 32 buffers already at 44100 Hz stereo at varied volumes into the same output. Ours also
// resamples and pans. Target: >= 0.5x the reference's throughput.
// Loading: a 5 s stereo effect from its decoded-sound cache against decoding its Ogg Vorbis file.
// Target: >= 10x faster.
// Each case reports output frames (mixing) or loads per second; the ratio is ours over the reference.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/AppDataFolders.h"
#include "framework/sound/DSoundManager.h"
#include "platform/AudioMixer.h"
#include "support/OfflineAudio.h"

namespace {

constexpr std::size_t kVoices = 32;
constexpr std::size_t kOutputFrames = 10 * 44100;
constexpr std::size_t kPiece = 1024;  // frames per pull, as the device asks

// One second of a tone with some grain, 16-bit.
std::vector<std::uint8_t> ToneBytes(int channels, int rate, double frequency)
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t seed = 99;
    for (int i = 0; i < rate; ++i)
        for (int c = 0; c < channels; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const double value = std::sin(i * frequency * (c + 1) * 6.283185307179586 / rate) * 12000.0 +
                                 double(int(seed >> 20) - 2048);
            const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
            bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
    return bytes;
}

void BM_MixVoices(benchmark::State& state)
{
    platform::AudioMixer mixer;
    for (std::size_t v = 0; v < kVoices; ++v) {
        const bool stereo = v % 2 == 1;
        const auto block = platform::SampleBuffer::create({stereo ? 2 : 1, stereo ? 44100 : 22050, 16},
                                                          ToneBytes(stereo ? 2 : 1, stereo ? 44100 : 22050, 200.0 + 37.0 * v));
        platform::Voice* voice = mixer.create_voice(block);
        voice->set_attenuation(-int(v) * 60);
        voice->set_pan(int(v) * 300 - 4800);
        voice->set_position((v * 997) % block->frames());
        voice->play(true);
    }
    std::vector<std::int16_t> output(kPiece * 2);
    for (auto _ : state) {
        for (std::size_t done = 0; done < kOutputFrames; done += kPiece) {
            mixer.mix(output.data(), kPiece);
            benchmark::DoNotOptimize(output.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kOutputFrames));
}
BENCHMARK(BM_MixVoices)->Unit(benchmark::kMillisecond);

void BM_MixReferenceSdlMixAudioFormat(benchmark::State& state)
{
    std::vector<std::vector<std::uint8_t>> buffers;
    for (std::size_t v = 0; v < kVoices; ++v)
        buffers.push_back(ToneBytes(2, 44100, 200.0 + 37.0 * v));
    std::vector<std::size_t> positions(kVoices);
    for (std::size_t v = 0; v < kVoices; ++v)
        positions[v] = (v * 997) % 44100;
    std::vector<std::uint8_t> output(kPiece * 4);
    for (auto _ : state) {
        for (std::size_t done = 0; done < kOutputFrames; done += kPiece) {
            std::fill(output.begin(), output.end(), 0);
            for (std::size_t v = 0; v < kVoices; ++v) {
                // Looping as the voices do: a piece may wrap round the buffer's end.
                std::size_t frames = kPiece, at = 0;
                while (frames > 0) {
                    const std::size_t n = std::min(frames, std::size_t(44100) - positions[v]);
                    SDL_MixAudioFormat(output.data() + at * 4, buffers[v].data() + positions[v] * 4, AUDIO_S16SYS,
                                       Uint32(n * 4), int(128 - v * 3));
                    positions[v] = (positions[v] + n) % 44100;
                    at += n;
                    frames -= n;
                }
            }
            benchmark::DoNotOptimize(output.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kOutputFrames));
}
BENCHMARK(BM_MixReferenceSdlMixAudioFormat)->Unit(benchmark::kMillisecond);

// A working folder holding sounds/effect.ogg and a data folder for its cache, removed at exit.
class EffectFolder {
public:
    EffectFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "seekscape-sound-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        m_root = pattern;
        std::filesystem::create_directories(m_root / "sounds");
        std::filesystem::copy_file(std::string(SEEKSCAPE_SOUND_FIXTURES_DIR) + "/effect_5s.ogg",
                                   m_root / "sounds" / "effect.ogg");
        m_saved = std::filesystem::current_path();
        std::filesystem::current_path(m_root);
        Zest::SetAppDataFolder((m_root / "appdata").string() + "/");
    }
    ~EffectFolder()
    {
        Zest::SetAppDataFolder("");
        std::filesystem::current_path(m_saved);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_saved;
};

struct EffectManager {
    EffectFolder folder;
    test_support::OfflineAudio audio;
    int window = 0;
    Zest::DSoundManager manager{&window, false};
};

void BM_LoadEffectFromCache(benchmark::State& state)
{
    EffectManager effect;
    // The first load decodes and writes the cache; every later one reads it.
    if (!effect.manager.LoadSound(0, "sounds/effect") ||
        !std::filesystem::exists("appdata/cached/sounds/effect.wav")) {
        state.SkipWithError("the effect does not load");
        return;
    }
    for (auto _ : state) {
        if (!effect.manager.LoadSound(0, "sounds/effect"))
            state.SkipWithError("the cache does not load");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_LoadEffectFromCache)->Unit(benchmark::kMillisecond);

void BM_LoadReferenceDecodeOgg(benchmark::State& state)
{
    EffectManager effect;
    for (auto _ : state) {
        if (!effect.manager.ReadOggFile(0, "sounds/effect.ogg"))
            state.SkipWithError("the effect does not decode");
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_LoadReferenceDecodeOgg)->Unit(benchmark::kMillisecond);

} // namespace
