/*
 * Reads and writes the WAVE container. find_wav_data checks the RIFF/WAVE preamble, then walks the
 * chunks: "fmt " sets the sample format, the caller's reader handles any other chunk, and "data"
 * is checked against the input's size before its offset and size are returned. MemoryWavInput
 * serves a byte buffer through the WavInput interface and clamps reads at its end. The append
 * functions write little-endian fields; append_wav_header's RIFF size counts only the fmt and data
 * chunks, so append_wav_data should follow it directly.
 */
#include "platform/WavFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

namespace {

bool is_tag(const char (&tag)[4], const char* expected)
{
    return std::memcmp(tag, expected, 4) == 0;
}

WavResult fail(std::string& problem, std::string text)
{
    problem = std::move(text);
    return WavResult::failed;
}

} // namespace

bool MemoryWavInput::read(void* buffer, std::size_t size)
{
    // The inner min keeps the subtraction from wrapping. Example: size 10, position 8, a read of 4
    // copies 2 bytes, moves to 10 and returns false.
    const std::size_t n = std::min(size, m_size - std::min(m_position, m_size));
    if (n > 0)
        std::memcpy(buffer, m_data + m_position, n);
    // A short read still advances, so a failed read_little leaves the position moved.
    m_position += n;
    return n == size;
}

bool MemoryWavInput::seek(std::int64_t position)
{
    if (position < 0 || static_cast<std::uint64_t>(position) > m_size)
        return false;
    m_position = static_cast<std::size_t>(position);
    return true;
}

std::string sample_format_text(const SampleFormat& format)
{
    return std::to_string(format.channels) + " channels, " + std::to_string(format.rate) + " Hz, " +
           std::to_string(format.bits) + " bits";
}

WavResult find_wav_data(WavInput& in, const WavChunkReader& other, WavData& data, std::string& problem)
{
    data = WavData{};
    char tag[4];
    std::uint32_t riff_size = 0;
    if (!in.read(tag, 4) || !is_tag(tag, "RIFF") || !read_little(in, riff_size) || !in.read(tag, 4) ||
        !is_tag(tag, "WAVE"))
        return fail(problem, "not a WAVE file");
    const std::int64_t file_size = in.size();

    while (!in.at_end()) {
        std::uint32_t size = 0;
        if (!in.read(tag, 4) || !read_little(in, size))
            break;
        const std::int64_t start = in.tell();
        if (is_tag(tag, "fmt ")) {
            std::uint16_t format_tag = 0, channels = 0, block_align = 0, bits = 0;
            std::uint32_t rate = 0, bytes_per_second = 0;
            if (!read_little(in, format_tag) || !read_little(in, channels) || !read_little(in, rate) ||
                !read_little(in, bytes_per_second) || !read_little(in, block_align) || !read_little(in, bits))
                return fail(problem, "the format chunk is cut short");
            if (format_tag != 1)
                return fail(problem, "format tag " + std::to_string(format_tag) + " is not PCM");
            // A rate above int's range becomes 0 instead of a negative value.
            const int playable_rate =
                rate <= static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ? static_cast<int>(rate) : 0;
            data.format = {channels, playable_rate, bits};
        } else if (is_tag(tag, "data")) {
            // Checked before anything is allocated: a damaged size must not ask for gigabytes.
            if (file_size < 0 || start < 0 || size > file_size - start)
                return fail(problem, "the data chunk claims " + std::to_string(size) + " bytes, " +
                                         std::to_string(std::max<std::int64_t>(file_size - start, 0)) + " remain");
            // The format is checked only when "data" is reached, so a "fmt " chunk after "data" is
            // never read.
            if (!is_valid_sample_format(data.format))
                return fail(problem, "unplayable format (" + sample_format_text(data.format) + ")");
            data.offset = start;
            data.size = size;
            return WavResult::found;
        } else if (other && !other(tag, size, in)) {
            return WavResult::refused;
        }
        // Skips to the chunk's declared end, whatever was consumed. For example, an 18-byte "fmt "
        // skips its 2 extra bytes. A chunk running past the file ends the walk with "no data
        // chunk".
        if (start < 0 || start + size > file_size || !in.seek(start + size))
            break;
    }
    return fail(problem, "no data chunk");
}

void append_little(std::string& out, std::uint64_t value, int bytes)
{
    // Least significant byte first: 0x1234 with 2 bytes gives 0x34, 0x12. Higher bytes are
    // dropped.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

void append_wav_header(std::string& out, const SampleFormat& format, std::uint64_t data_size)
{
    out += "RIFF";
    // 36 is "WAVE" (4), the fmt chunk header and body (8 + 16), and the data chunk header (8).
    append_little(out, data_size + 36, 4);
    out += "WAVEfmt ";
    append_little(out, 16, 4);
    append_little(out, 1, 2);
    append_little(out, static_cast<std::uint64_t>(format.channels), 2);
    append_little(out, static_cast<std::uint64_t>(format.rate), 4);
    // Bytes per second is rate times block_align.
    append_little(out, static_cast<std::uint64_t>(format.rate) * static_cast<std::uint64_t>(format.block_align()), 4);
    append_little(out, static_cast<std::uint64_t>(format.block_align()), 2);
    append_little(out, static_cast<std::uint64_t>(format.bits), 2);
}

void append_wav_data(std::string& out, const std::vector<std::uint8_t>& samples)
{
    out += "data";
    // Only the low 4 bytes of the size are written.
    append_little(out, samples.size(), 4);
    out.append(reinterpret_cast<const char*>(samples.data()), samples.size());
}

} // namespace platform
