// Loading sound files into ids, and the cache of decoded sounds.
//
// A sound decoded from MP3, Ogg Vorbis or AU is kept as a cache file "cached\" + name + ".wav" under
// the data folder, so that the next start reads the plain samples. The cache file is a WAVE file with
// two chunks of ours between "fmt " and "data" (integers little-endian, no pad bytes):
//   "RIFF" u32 (data size + 36, as if only fmt and data were there) "WAVE"
//   "fmt " u32 16  u16 1 (PCM), u16 channels, u32 rate, u32 rate x block align, u16 block align, u16 bits
//   "dep " u32 (n + 10)  u16 n, the source file's name (n bytes), u64 its last-write time (FILETIME)
//   "xor " u32 1  u8 key
//   "data" u32 size  the samples, each byte exclusive-or the key
// The cache is used only while the source file has the time written there.
#include "framework/sound/DSoundManager.h"

#include "framework/app/AppDataFolders.h"
#include "base/PakInterface.h"
#include "framework/app/PathUtils.h"

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "platform/AudioMixer.h"
#include "platform/FileSystem.h"
#include "platform/Mp3Decoding.h"
#include "platform/WavFormat.h"

#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zest {

namespace {

velko::Logger s_log_warning("Zest.Sound", velko::Logger::warning_flag);

bool Fail(const std::string& file, const std::string& problem)
{
    s_log_warning << file << ": " << problem << std::endl;
    return false;
}

// A file opened through the archive layer, closed at the end of the scope.
class SoundFile : public platform::WavInput {
public:
    explicit SoundFile(const std::string& name) : mFile(PakOpenFile(name.c_str(), "rb")) {}
    ~SoundFile()
    {
        if (mFile != nullptr)
            PakCloseFile(mFile);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    explicit operator bool() const { return mFile != nullptr; }
    PakFile* Get() const { return mFile; }
    // Handed over to a decoder that closes it.
    PakFile* Take() { return std::exchange(mFile, nullptr); }

    bool Read(void* buffer, std::size_t size) { return PakRead(buffer, 1, size, mFile) == size; }
    bool read(void* buffer, std::size_t size) override { return Read(buffer, size); }
    bool seek(std::int64_t position) override { return Seek(position); }
    std::int64_t tell() override { return Tell(); }
    std::int64_t size() override { return Size(); }
    bool at_end() override { return AtEnd(); }
    bool ReadTag(char (&tag)[4]) { return Read(tag, 4); }
    template <class T>
    bool ReadLittle(T& value)
    {
        return platform::read_little(*this, value);
    }
    bool ReadBig32(std::uint32_t& value)
    {
        std::uint8_t bytes[4];
        if (!Read(bytes, 4))
            return false;
        value = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
        return true;
    }
    std::int64_t Tell() { return PakTell(mFile); }
    bool Seek(std::int64_t position)
    {
        return position >= 0 && position <= std::numeric_limits<std::int32_t>::max() &&
               PakSeek(mFile, static_cast<std::int32_t>(position), 0) == 0;
    }
    bool AtEnd() { return PakAtEnd(mFile) != 0; }
    // The size in bytes; the position is kept.
    std::int64_t Size()
    {
        const std::int32_t here = PakTell(mFile);
        if (here < 0 || PakSeek(mFile, 0, 2) != 0)
            return -1;
        const std::int64_t size = PakTell(mFile);
        PakSeek(mFile, here, 0);
        return size;
    }

private:
    PakFile* mFile;
};

bool IsTag(const char (&tag)[4], const char* expected)
{
    return std::memcmp(tag, expected, 4) == 0;
}

int RateOf(std::uint32_t rate)
{
    return rate <= static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ? static_cast<int>(rate) : 0;
}

// 8-bit mu-law to 16-bit linear, by the table of the sound loaders this program replaces, but for its
// row of 0x80 and 0x00: full scale, which that table gave as +-1020, near silence.
std::int16_t MuLawSample(std::uint8_t b)
{
    const int sign = b >= 128 ? 1 : -1;
    const int w = b | 0x80;
    int magnitude;
    if (w >= 240)
        magnitude = (255 - w) * 2;
    else if (w >= 224)
        magnitude = (247 - w) * 4;
    else if (w >= 208)
        magnitude = (235 - w) * 8;
    else if (w >= 192)
        magnitude = (221 - w) * 16;
    else if (w >= 176)
        magnitude = (206 - w) * 32;
    else if (w >= 160)
        magnitude = 12192 - 64 * w;
    else if (w >= 144)
        magnitude = 22368 - 128 * w;
    else
        magnitude = 40672 - 256 * w;  // 128, full scale, too: it follows on from 129
    return static_cast<std::int16_t>(sign * magnitude * 4);
}

// Ogg Vorbis read through the archive layer.
std::size_t OggRead(void* buffer, std::size_t size, std::size_t count, void* file)
{
    return PakRead(buffer, size, count, static_cast<PakFile*>(file));
}

int OggSeek(void* file, ogg_int64_t offset, int whence)
{
    // The layer seeks in 32 bits: a farther offset is refused, never cut short.
    if (offset < std::numeric_limits<std::int32_t>::min() || offset > std::numeric_limits<std::int32_t>::max())
        return -1;
    return PakSeek(static_cast<PakFile*>(file), static_cast<std::int32_t>(offset), whence) == 0 ? 0 : -1;
}

int OggClose(void* file)
{
    return PakCloseFile(static_cast<PakFile*>(file));
}

long OggTell(void* file)
{
    return PakTell(static_cast<PakFile*>(file));
}

// Appends what a decoder delivers, a piece at a time, until it delivers nothing (0 at the end, less
// on an error) or the bytes exceed limit.
template <class Read>
void AppendDecoded(std::vector<std::uint8_t>& bytes, std::uint64_t limit, Read read)
{
    constexpr std::size_t Piece = 16384;
    while (bytes.size() <= limit) {
        const std::size_t have = bytes.size();
        bytes.resize(have + Piece);
        const long got = read(bytes.data() + have, Piece);
        bytes.resize(have + static_cast<std::size_t>(std::max(got, 0L)));
        if (got <= 0)
            break;
    }
}

// Each byte exclusive-or the key, eight at a time: a cache file's samples are most of what a load reads.
void XorBytes(std::uint8_t* bytes, std::size_t size, std::uint8_t key)
{
    const std::uint64_t wide = key * 0x0101010101010101ull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        word ^= wide;
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < size; ++i)
        bytes[i] ^= key;
}

bool IsRelativeSoundName(const std::string& name)
{
    return name.size() > 2 && name[0] != '\\' && name[0] != '/' && name[1] != ':';
}

} // namespace

bool GetSourceFileTime(const std::string& file, std::uint64_t& fileTime)
{
    fileTime = 0;
    const platform::fs::Attributes attributes = platform::fs::attributes(velko::cp1251_to_utf8(file));
    if (!attributes.exists || attributes.folder)
        return false;
    // The whole seconds as the archive layer converts them (0 up to 1601), then the 100 ns units.
    const std::uint64_t seconds = PakFileTimeFromUnix(attributes.modified);
    if (seconds == 0)
        return false;
    fileTime = seconds + static_cast<std::uint64_t>(attributes.modified_ns) / 100;
    return true;
}

bool DSoundManager::SetSoundSamples(int id, const std::string& file, const platform::SampleFormat& format,
                                    std::vector<std::uint8_t> bytes)
{
    // Decoders grow their buffers as they go: the sound keeps only what it holds.
    bytes.shrink_to_fit();
    mSourceSounds[id] = platform::SampleBuffer::create(format, std::move(bytes));
    if (!mSourceSounds[id])
        return Fail(file, "no whole frame of samples");
    return true;
}

bool DSoundManager::LoadSound(int id, const std::string& name)
{
    if (!IsValidSoundId(id))
        return false;
    ReleaseSound(id);
    if (mDevice == nullptr)
        return true;
    // Kept even when every file fails: FindSoundId finds the id it tried.
    mSoundNames[id] = name;

    // No data folder, no cache: the program's folder is never written.
    std::string cacheName;
    const std::string dataFolder = GetAppDataFolder();
    if (IsRelativeSoundName(name) && !dataFolder.empty()) {
        cacheName = dataFolder + "cached\\" + name + ".wav";
        if (ReadWavFile(id, cacheName))
            return true;
        MakeDirectories(GetFileDir(cacheName));
    }

    if (ReadWavFile(id, name + ".wav"))
        return true;
    std::string loaded;
    if (mUseFMOD && ReadMp3File(id, name + ".mp3"))
        loaded = name + ".mp3";
    else if (ReadOggFile(id, name + ".ogg"))
        loaded = name + ".ogg";
    else if (ReadAuFile(id, name + ".au"))
        loaded = name + ".au";
    else
        return false;
    // A failed cache write is logged by the save and costs only a decoding at the next start.
    WriteCacheFile(id, cacheName, loaded);
    return true;
}

bool DSoundManager::ReadWavFile(int id, const std::string& file)
{
    if (!IsValidSoundId(id))
        return false;
    SoundFile in(file);
    if (!in)
        return false;
    std::uint8_t key = 0;
    // A cache file's own chunks: the source it was decoded from, and the key of its samples.
    const auto cacheChunks = [&key](const char (&tag)[4], std::uint32_t, platform::WavInput& input) {
        auto& cache = static_cast<SoundFile&>(input);
        if (IsTag(tag, "dep ")) {
            std::uint16_t length = 0;
            std::uint64_t storedTime = 0, sourceTime = 0;
            std::string source;
            if (!cache.ReadLittle(length))
                return false;
            source.resize(length);
            if (!cache.Read(source.data(), length) || !cache.ReadLittle(storedTime))
                return false;
            GetSourceFileTime(source, sourceTime);
            // The source changed since it was decoded: decode it again.
            return sourceTime == storedTime;
        }
        if (IsTag(tag, "xor "))
            return cache.ReadLittle(key);
        return true;
    };
    platform::WavData data;
    std::string problem;
    switch (platform::find_wav_data(in, cacheChunks, data, problem)) {
    case platform::WavResult::refused:
        return false;
    case platform::WavResult::failed:
        return Fail(file, problem);
    case platform::WavResult::found:
        break;
    }
    std::vector<std::uint8_t> bytes(data.size);
    if (!in.Read(bytes.data(), data.size))
        return Fail(file, "the data chunk cannot be read");
    if (key != 0)
        XorBytes(bytes.data(), bytes.size(), key);
    return SetSoundSamples(id, file, data.format, std::move(bytes));
}

bool DSoundManager::ReadMp3File(int id, const std::string& file)
{
    if (!IsValidSoundId(id) || !mUseFMOD)
        return false;
    // Read from the disk file by its name, never from the archive.
    const std::string path = platform::fs::resolve(velko::cp1251_to_utf8(file));
    if (!platform::fs::attributes(path).exists)
        return false;
    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> decoder(platform::new_mp3_decoder(), mpg123_delete);
    if (!decoder)
        return Fail(file, "no MP3 decoder");
    if (mpg123_open(decoder.get(), path.c_str()) != MPG123_OK)
        return Fail(file, "cannot be opened as MP3");
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK) {
        mpg123_close(decoder.get());
        return Fail(file, "not an MP3 file");
    }
    const platform::SampleFormat format{channels, rate <= 100000 ? static_cast<int>(rate) : 0, 16};
    if (!platform::is_valid_sample_format(format)) {
        mpg123_close(decoder.get());
        return Fail(file, "unplayable format (" + platform::sample_format_text(format) + ")");
    }
    // 16-bit signed whatever the decoder would choose.
    mpg123_format_none(decoder.get());
    mpg123_format(decoder.get(), rate, channels, MPG123_ENC_SIGNED_16);

    std::vector<std::uint8_t> bytes;
    bool complete = false;
    AppendDecoded(bytes, std::numeric_limits<std::uint64_t>::max(), [&](std::uint8_t* at, std::size_t size) {
        std::size_t done = 0;
        int result = MPG123_OK;
        do
            result = mpg123_read(decoder.get(), at, size, &done);
        while (result == MPG123_NEW_FORMAT && done == 0);
        complete = result == MPG123_DONE;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT && !complete)
            return -1L;
        return static_cast<long>(done);
    });
    mpg123_close(decoder.get());
    if (!complete)
        return Fail(file, "the MP3 data cannot be decoded");
    return SetSoundSamples(id, file, format, std::move(bytes));
}

bool DSoundManager::ReadOggFile(int id, const std::string& file)
{
    if (!IsValidSoundId(id))
        return false;
    SoundFile in(file);
    if (!in)
        return false;
    OggVorbis_File vorbis;
    const ov_callbacks callbacks{OggRead, OggSeek, OggClose, OggTell};
    if (ov_open_callbacks(in.Get(), &vorbis, nullptr, 0, callbacks) < 0)
        return Fail(file, "not an Ogg Vorbis file");
    in.Take();  // closed by ov_clear from here on
    struct Clear {
        OggVorbis_File* file;
        ~Clear() { ov_clear(file); }
    } clear{&vorbis};

    // Opening scans every link of a chain and leaves the reader in the last one.
    if (ov_seekable(&vorbis) != 0 && ov_raw_seek(&vorbis, 0) != 0)
        return Fail(file, "cannot be read from its start");
    const vorbis_info* info = ov_info(&vorbis, 0);
    if (info == nullptr)
        return Fail(file, "no stream information");
    const platform::SampleFormat format{info->channels, RateOf(static_cast<std::uint32_t>(info->rate)), 16};
    if (!platform::is_valid_sample_format(format))
        return Fail(file, "unplayable format (" + platform::sample_format_text(format) + ")");
    const ogg_int64_t total = ov_pcm_total(&vorbis, -1);
    if (total < 0 || total > (std::numeric_limits<std::int64_t>::max() >> 4))
        return Fail(file, "no sample count");
    const std::uint64_t claimed = static_cast<std::uint64_t>(total) * static_cast<std::uint64_t>(format.block_align());

    // Grown as the decoder delivers: the claimed size is checked, not trusted.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(claimed, 1u << 22)));
    int section = 0;
    AppendDecoded(bytes, claimed, [&](std::uint8_t* at, std::size_t size) {
        return ov_read(&vorbis, reinterpret_cast<char*>(at), static_cast<int>(size), &section);
    });
    if (bytes.size() != claimed)
        return Fail(file, "decodes to " + std::to_string(bytes.size()) + " bytes where it claims " +
                              std::to_string(claimed));
    return SetSoundSamples(id, file, format, std::move(bytes));
}

bool DSoundManager::ReadAuFile(int id, const std::string& file)
{
    if (!IsValidSoundId(id))
        return false;
    SoundFile in(file);
    if (!in)
        return false;
    char tag[4];
    std::uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
    if (!in.ReadTag(tag) || !IsTag(tag, ".snd") || !in.ReadBig32(offset) || !in.ReadBig32(size) ||
        !in.ReadBig32(encoding) || !in.ReadBig32(rate) || !in.ReadBig32(channels))
        return Fail(file, "not an AU file");
    // 1: 8-bit mu-law, 2: 8-bit linear; nothing else is played.
    if (encoding != 1 && encoding != 2)
        return Fail(file, "encoding " + std::to_string(encoding) + " is not played");
    const platform::SampleFormat format{channels <= 2 ? static_cast<int>(channels) : 0, RateOf(rate),
                                        encoding == 1 ? 16 : 8};
    if (!platform::is_valid_sample_format(format))
        return Fail(file, "unplayable format (" + platform::sample_format_text(format) + ")");
    const std::int64_t fileSize = in.Size();
    // A size of all ones is the format's "unknown": the data runs to the end of the file.
    constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;
    if (size == kUnknownSize && fileSize >= offset && fileSize - offset < kUnknownSize)
        size = static_cast<std::uint32_t>(fileSize - offset);
    if (fileSize < 0 || offset > fileSize || size > fileSize - offset)
        return Fail(file, "the data claims " + std::to_string(size) + " bytes at " + std::to_string(offset) +
                              " in a file of " + std::to_string(std::max<std::int64_t>(fileSize, 0)));
    std::vector<std::uint8_t> data(size);
    if (!in.Seek(offset) || !in.Read(data.data(), size))
        return Fail(file, "the data cannot be read");

    std::vector<std::uint8_t> bytes;
    if (encoding == 1) {
        bytes.resize(static_cast<std::size_t>(size) * 2);
        for (std::size_t i = 0; i < data.size(); ++i) {
            const auto sample = static_cast<std::uint16_t>(MuLawSample(data[i]));
            bytes[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
        }
    } else {
        // Signed in the file, unsigned in 8-bit samples: so it plays as recorded, and its cache is a
        // valid WAVE file.
        bytes = std::move(data);
        for (std::uint8_t& b : bytes)
            b ^= 0x80;
    }
    return SetSoundSamples(id, file, format, std::move(bytes));
}

bool DSoundManager::WriteCacheFile(int id, const std::string& cacheName, const std::string& sourceName)
{
    if (cacheName.empty() || !IsValidSoundId(id) || !mSourceSounds[id])
        return false;
    const platform::SampleBuffer& sound = *mSourceSounds[id];
    const std::vector<std::uint8_t>& samples = sound.bytes();
    if (samples.size() > 0xFFFFFFFFull - 36 || sourceName.size() > 0xFFFF)
        return Fail(cacheName, "too large for a cache file");
    const platform::SampleFormat& format = sound.format();
    std::uint64_t sourceTime = 0;
    GetSourceFileTime(sourceName, sourceTime);

    std::string out;
    out.reserve(samples.size() + sourceName.size() + 80);
    platform::append_wav_header(out, format, samples.size());
    out += "dep ";
    platform::append_little(out, sourceName.size() + 10, 4);
    platform::append_little(out, sourceName.size(), 2);
    out += sourceName;
    platform::append_little(out, sourceTime, 8);
    out += "xor ";
    platform::append_little(out, 1, 4);
    out.push_back(static_cast<char>(SoundCacheKey));
    out += "data";
    platform::append_little(out, samples.size(), 4);
    const std::size_t start = out.size();
    out.append(samples.begin(), samples.end());
    XorBytes(reinterpret_cast<std::uint8_t*>(out.data()) + start, samples.size(), SoundCacheKey);
    return static_cast<bool>(velko::save_file(cacheName, out));
}

} // namespace Zest
