// Music: one Ogg Vorbis track (a minute of stereo at 44100 Hz, made by the sound generator) streamed
// by the music layer and mixed into 60 s of output, pulled in device-sized pieces, against Tremor
// decoding the same file from memory straight into one block. Ours also holds it a little ahead,
// applies the volumes and sums it into the output. Target: >= 0.8x the reference's throughput.
// Each case reports output frames per second (for the reference: decoded frames); the ratio is ours
// over the reference.
#include <benchmark/benchmark.h>

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/MusicLayer.h"
#include "support/OfflineAudio.h"

namespace {

constexpr std::size_t kOutputFrames = 60 * 44100;
constexpr std::size_t kPiece = 1024;  // frames per pull, as the device asks

const std::vector<std::uint8_t>& TrackBytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        const std::string path = std::string(SEEKSCAPE_SOUND_FIXTURES_DIR) + "/music_60s.ogg";
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (read.empty())
            throw std::runtime_error(path + ": no track");
        return read;
    }();
    return bytes;
}

void BM_MusicStreamMixed(benchmark::State& state)
{
    test_support::OfflineAudioDevice device;
    platform::MusicLayer layer(device);
    std::vector<std::int16_t> output(kPiece * 2);
    for (auto _ : state) {
        std::string problem;
        const platform::MusicHandle stream = layer.create_stream(TrackBytes(), platform::MusicType::ogg, problem);
        if (stream == 0)
            throw std::runtime_error(problem);
        layer.set_volume(stream, 80);
        layer.play(stream, true);
        for (std::size_t done = 0; done < kOutputFrames; done += kPiece)
            device.mixer().mix(output.data(), std::min(kPiece, kOutputFrames - done));
        benchmark::DoNotOptimize(output.data());
        layer.free_stream(stream);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kOutputFrames));
}
BENCHMARK(BM_MusicStreamMixed)->Unit(benchmark::kMillisecond);

struct Memory {
    const std::vector<std::uint8_t>* bytes;
    std::size_t position;
};

std::size_t MemoryRead(void* buffer, std::size_t size, std::size_t count, void* source)
{
    auto* m = static_cast<Memory*>(source);
    const std::size_t n = size == 0 ? 0 : std::min(count, (m->bytes->size() - m->position) / size);
    std::memcpy(buffer, m->bytes->data() + m->position, n * size);
    m->position += n * size;
    return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<Memory*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->position) : ogg_int64_t(m->bytes->size());
    if (base + offset < 0 || std::uint64_t(base + offset) > m->bytes->size())
        return -1;
    m->position = std::size_t(base + offset);
    return 0;
}

long MemoryTell(void* source)
{
    return long(static_cast<Memory*>(source)->position);
}

void BM_MusicReferenceTremorWhole(benchmark::State& state)
{
    std::vector<char> decoded;
    std::int64_t frames = 0;
    for (auto _ : state) {
        Memory memory{&TrackBytes(), 0};
        OggVorbis_File file;
        if (ov_open_callbacks(&memory, &file, nullptr, 0, ov_callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell}) < 0)
            throw std::runtime_error("not an Ogg Vorbis file");
        decoded.resize(std::size_t(ov_pcm_total(&file, -1)) * 4 + 8192);
        std::size_t have = 0;
        int section = 0;
        for (long got; (got = ov_read(&file, decoded.data() + have, int(std::min<std::size_t>(decoded.size() - have, 8192)), &section)) > 0;)
            have += std::size_t(got);
        frames = std::int64_t(have / 4);
        ov_clear(&file);
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * frames);
}
BENCHMARK(BM_MusicReferenceTremorWhole)->Unit(benchmark::kMillisecond);

} // namespace
