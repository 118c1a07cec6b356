#pragma once
// The WAVE file layout (RIFF, little-endian, chunks without pad bytes): finding the samples in a file
// and writing the header of one. Plain C++.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/AudioMixer.h"

namespace platform {

// Where a WAVE file is read from.
class WavInput {
public:
    virtual ~WavInput() = default;
    // False unless all size bytes were read.
    virtual bool read(void* buffer, std::size_t size) = 0;
    virtual bool seek(std::int64_t position) = 0;
    virtual std::int64_t tell() = 0;
    virtual std::int64_t size() = 0;
    virtual bool at_end() = 0;
};

// A little-endian integer of the input's next bytes.
template <class T>
bool read_little(WavInput& in, T& value)
{
    std::uint8_t bytes[sizeof(T)];
    if (!in.read(bytes, sizeof(T)))
        return false;
    std::uint64_t v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        v = v << 8 | bytes[i];
    value = static_cast<T>(v);
    return true;
}

class MemoryWavInput : public WavInput {
public:
    MemoryWavInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool read(void* buffer, std::size_t size) override;
    bool seek(std::int64_t position) override;
    std::int64_t tell() override { return static_cast<std::int64_t>(m_position); }
    std::int64_t size() override { return static_cast<std::int64_t>(m_size); }
    bool at_end() override { return m_position >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// Where the samples lie: the data chunk's bytes, checked against the file's size, in a playable format.
struct WavData {
    SampleFormat format{1, 22050, 16};
    std::int64_t offset = 0;
    std::uint32_t size = 0;
};

enum class WavResult {
    found,
    failed,   // not a usable WAVE file; problem says why
    refused,  // a chunk reader said no: the file is passed over without a problem
};

// Reads a chunk other than "fmt " and "data", positioned at its start; false refuses the file.
using WavChunkReader = std::function<bool(const char (&tag)[4], std::uint32_t size, WavInput& in)>;

// Walks the chunks up to "data", leaving the input at the first sample byte. A missing "fmt "
// leaves the format 16-bit mono at 22050 Hz.
WavResult find_wav_data(WavInput& in, const WavChunkReader& other, WavData& data, std::string& problem);

// "2 channels, 44100 Hz, 16 bits", for messages.
std::string sample_format_text(const SampleFormat& format);

// "RIFF", the size as if only fmt and data followed (data size + 36), "WAVE" and the "fmt " chunk.
void append_wav_header(std::string& out, const SampleFormat& format, std::uint64_t data_size);
// The "data" chunk.
void append_wav_data(std::string& out, const std::vector<std::uint8_t>& samples);
void append_little(std::string& out, std::uint64_t value, int bytes);

} // namespace platform
