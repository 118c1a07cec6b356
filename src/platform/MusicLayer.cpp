#include "platform/MusicLayer.h"

#include "platform/AudioDevice.h"
#include "platform/Mp3Decoding.h"
#include "platform/WavFormat.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace platform {

namespace {

constexpr std::uint64_t one_frame = std::uint64_t{1} << 32;
// Frames decoded ahead of the device at most: a tenth of a second at the output rate.
constexpr std::size_t ahead_frames = 4096;

// A file in memory decoded piece by piece into 16-bit samples at its own rate.
class Decoder {
public:
    virtual ~Decoder() = default;
    // Up to frames frames, interleaved; fewer only at the end (or on data that cannot be decoded, which
    // ends it).
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    // False when the frame lies beyond the end or cannot be reached.
    virtual bool seek(std::uint64_t frame) = 0;

    SampleFormat format{1, 22050, 16};
};

class WavDecoder : public Decoder {
public:
    bool open(const std::vector<std::uint8_t>& file, std::string& problem)
    {
        MemoryWavInput in(file.data(), file.size());
        WavData data;
        if (find_wav_data(in, nullptr, data, problem) != WavResult::found)
            return false;
        m_bits = data.format.bits;
        m_frame_bytes = static_cast<std::size_t>(data.format.block_align());
        m_data = file.data() + data.offset;
        m_frames = data.size / m_frame_bytes;
        format = {data.format.channels, data.format.rate, 16};
        if (m_frames == 0) {
            problem = "no whole frame of samples";
            return false;
        }
        return true;
    }

    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        const std::size_t n = std::min<std::uint64_t>(frames, m_frames - m_next);
        const std::uint8_t* p = m_data + m_next * m_frame_bytes;
        const std::size_t samples = n * static_cast<std::size_t>(format.channels);
        if (m_bits == 16) {
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8));
        } else {
            for (std::size_t i = 0; i < samples; ++i)
                out[i] = static_cast<std::int16_t>((p[i] - 128) * 256);
        }
        m_next += n;
        return n;
    }

    bool seek(std::uint64_t frame) override
    {
        if (frame > m_frames)
            return false;
        m_next = frame;
        return true;
    }

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_frames = 0;
    std::uint64_t m_next = 0;
    std::size_t m_frame_bytes = 2;
    int m_bits = 16;
};

// Tremor reading the memory block through its callbacks. The links of a chain play in turn at the
// first link's rate: a link at another rate is resampled to it (linear), so the whole plays at one
// rate and every position counts frames of that rate.
class OggDecoder : public Decoder {
public:
    ~OggDecoder() override
    {
        if (m_open)
            ov_clear(&m_file);
    }

    bool open(const std::vector<std::uint8_t>& file, std::string& problem)
    {
        m_data = file.data();
        m_size = file.size();
        const ov_callbacks callbacks{&OggDecoder::read_callback, &OggDecoder::seek_callback, nullptr,
                                     &OggDecoder::tell_callback};
        if (ov_open_callbacks(this, &m_file, nullptr, 0, callbacks) < 0) {
            problem = "not an Ogg Vorbis file";
            return false;
        }
        m_open = true;
        // Opening scans every link of a chain and leaves the reader in the last one.
        if (ov_seekable(&m_file) != 0 && ov_raw_seek(&m_file, 0) != 0) {
            problem = "cannot be read from its start";
            return false;
        }
        const vorbis_info* info = ov_info(&m_file, 0);
        if (info == nullptr) {
            problem = "no stream information";
            return false;
        }
        format = {info->channels, rate_of(info), 16};
        if (!is_valid_sample_format(format)) {
            problem = "unplayable format (" + sample_format_text(format) + ")";
            return false;
        }
        start_link(0, format.rate, 0, 0);
        return true;
    }

    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        const std::size_t channels = static_cast<std::size_t>(format.channels);
        const auto rate = static_cast<std::uint64_t>(format.rate);
        std::size_t made = 0;
        while (made < frames && !m_ended) {
            const std::uint64_t held_end = m_held_first + m_held_count;
            const bool neighbour_there = m_frac == 0 || m_in + 1 < held_end || m_link_done;
            if (m_in < held_end && neighbour_there) {
                const std::int16_t* a = m_held.data() + (m_in - m_held_first) * channels;
                if (m_link_rate == rate) {
                    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - made, held_end - m_in));
                    std::copy_n(a, n * channels, out + made * channels);
                    m_in += n;
                    made += n;
                    continue;
                }
                // The last frame of a link is its own neighbour.
                const std::int16_t* b = m_in + 1 < held_end ? a + channels : a;
                for (std::size_t c = 0; c < channels; ++c)
                    out[made * channels + c] = static_cast<std::int16_t>(
                        a[c] + (static_cast<std::int64_t>(b[c] - a[c]) * static_cast<std::int64_t>(m_frac)) /
                                   static_cast<std::int64_t>(rate));
                m_frac += m_link_rate;
                m_in += m_frac / rate;
                m_frac %= rate;
                ++made;
                continue;
            }
            if (m_link_done) {
                next_link();
                continue;
            }
            fetch();
        }
        return made;
    }

    bool seek(std::uint64_t frame) override
    {
        const int links = static_cast<int>(ov_streams(&m_file));
        const auto rate = static_cast<std::uint64_t>(format.rate);
        std::uint64_t link_first = 0;  // the link's first frame, at the first link's rate
        ogg_int64_t link_pcm = 0;      // and in the chain's own frames
        for (int link = 0; link < links && playable(link); ++link) {
            const ogg_int64_t pcm = ov_pcm_total(&m_file, link);
            if (pcm < 0)
                return false;
            const std::uint64_t link_rate = static_cast<std::uint64_t>(rate_of(ov_info(&m_file, link)));
            // Frame j of the link at our rate stands at its own frame j x link_rate / rate.
            const std::uint64_t frames = scaled(static_cast<std::uint64_t>(pcm), rate, link_rate, true);
            const bool last = link + 1 == links || !playable(link + 1);
            if (frame - link_first < frames || (last && frame - link_first == frames)) {
                const std::uint64_t j = frame - link_first;
                const std::uint64_t in = std::min(scaled(j, link_rate, rate, false), static_cast<std::uint64_t>(pcm));
                if (ov_pcm_seek(&m_file, link_pcm + static_cast<ogg_int64_t>(in)) != 0)
                    return false;
                start_link(link, link_rate, in,
                           static_cast<std::uint64_t>(static_cast<unsigned __int128>(j) * link_rate % rate));
                return true;
            }
            if (frames > std::numeric_limits<std::uint64_t>::max() - link_first ||
                pcm > std::numeric_limits<ogg_int64_t>::max() - link_pcm)
                return false;
            link_first += frames;
            link_pcm += pcm;
        }
        return false;
    }

private:
    static int rate_of(const vorbis_info* info)
    {
        return info != nullptr && info->rate > 0 && info->rate <= 100000 ? static_cast<int>(info->rate) : 0;
    }

    // A link of a chain with other channels would be heard as noise: the music ends before it.
    bool playable(int link)
    {
        const vorbis_info* info = ov_info(&m_file, link);
        return info != nullptr && info->channels == format.channels &&
               is_valid_sample_format({info->channels, rate_of(info), 16});
    }

    // value x num / den, rounded down or up; at most the largest 64-bit value, whatever a file claims.
    static std::uint64_t scaled(std::uint64_t value, std::uint64_t num, std::uint64_t den, bool up)
    {
        const unsigned __int128 result = (static_cast<unsigned __int128>(value) * num + (up ? den - 1 : 0)) / den;
        return static_cast<std::uint64_t>(
            std::min<unsigned __int128>(result, std::numeric_limits<std::uint64_t>::max()));
    }

    // The link plays on from its own frame in, frac / rate of the way to the next one.
    void start_link(int link, std::uint64_t link_rate, std::uint64_t in, std::uint64_t frac)
    {
        m_section = link;
        m_link_rate = link_rate;
        m_in = in;
        m_frac = frac;
        m_held_first = in;
        m_held_count = 0;
        m_link_done = false;
        m_next.clear();
        m_ended = false;
    }

    // Decodes more of the link after the frames held, keeping those from m_in on.
    void fetch()
    {
        const std::size_t channels = static_cast<std::size_t>(format.channels);
        const std::size_t gone = static_cast<std::size_t>(std::min<std::uint64_t>(m_in - m_held_first, m_held_count));
        std::copy(m_held.begin() + static_cast<std::ptrdiff_t>(gone * channels),
                  m_held.begin() + static_cast<std::ptrdiff_t>(m_held_count * channels), m_held.begin());
        m_held_first += gone;
        m_held_count -= gone;
        constexpr std::size_t piece = 4096;
        m_held.resize((m_held_count + piece) * channels);
        int section = 0;
        const long got = ov_read(&m_file, reinterpret_cast<char*>(m_held.data() + m_held_count * channels),
                                 static_cast<int>(piece * channels * 2), &section);
        // A damaged or missing page: the decoder goes on after it, as other players do.
        if (got == OV_HOLE)
            return;
        if (got <= 0) {
            m_link_done = true;
            return;
        }
        if (section != m_section) {
            // The next link has begun: its first samples wait for the rest of this one.
            const std::int16_t* first = m_held.data() + m_held_count * channels;
            m_next.assign(first, first + got / 2);
            m_next_section = section;
            m_link_done = true;
            return;
        }
        m_held_count += static_cast<std::size_t>(got) / (channels * 2);
    }

    void next_link()
    {
        if (m_next.empty() || !playable(m_next_section)) {
            m_ended = true;
            return;
        }
        std::vector<std::int16_t> first = std::move(m_next);
        start_link(m_next_section, static_cast<std::uint64_t>(rate_of(ov_info(&m_file, m_next_section))), 0, 0);
        m_held = std::move(first);
        m_held_count = m_held.size() / static_cast<std::size_t>(format.channels);
    }

    static std::size_t read_callback(void* buffer, std::size_t size, std::size_t count, void* self)
    {
        auto* d = static_cast<OggDecoder*>(self);
        if (size == 0)
            return 0;
        const std::size_t n = std::min(count, (d->m_size - d->m_position) / size);
        // An empty file has no bytes to copy, and no address to copy them from.
        if (n == 0)
            return 0;
        std::memcpy(buffer, d->m_data + d->m_position, n * size);
        d->m_position += n * size;
        return n;
    }

    static int seek_callback(void* self, ogg_int64_t offset, int whence)
    {
        auto* d = static_cast<OggDecoder*>(self);
        const ogg_int64_t base = whence == SEEK_SET   ? 0
                                 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(d->m_position)
                                                      : static_cast<ogg_int64_t>(d->m_size);
        const ogg_int64_t target = base + offset;
        if (target < 0 || static_cast<std::uint64_t>(target) > d->m_size)
            return -1;
        d->m_position = static_cast<std::size_t>(target);
        return 0;
    }

    static long tell_callback(void* self) { return static_cast<long>(static_cast<OggDecoder*>(self)->m_position); }

    OggVorbis_File m_file{};
    bool m_open = false;
    // The link playing, its rate, and where: its own frame m_in, m_frac / rate of the way to the next.
    int m_section = 0;
    std::uint64_t m_link_rate = 0;
    std::uint64_t m_in = 0;
    std::uint64_t m_frac = 0;
    // Frames of the link decoded, from its own frame m_held_first on.
    std::vector<std::int16_t> m_held;
    std::uint64_t m_held_first = 0;
    std::size_t m_held_count = 0;
    // The link has given its last frame; the next one's first samples, when there is one.
    bool m_link_done = false;
    std::vector<std::int16_t> m_next;
    int m_next_section = 0;
    bool m_ended = false;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
};

// mpg123's feed reader, given the memory block a piece at a time.
class Mp3Decoder : public Decoder {
public:
    ~Mp3Decoder() override
    {
        if (m_handle != nullptr)
            mpg123_delete(m_handle);
    }

    bool open(const std::vector<std::uint8_t>& file, std::string& problem)
    {
        m_data = file.data();
        m_size = file.size();
        m_handle = new_mp3_decoder();
        if (m_handle == nullptr) {
            problem = "no MP3 decoder";
            return false;
        }
        // 16-bit signed at the file's own rate, whatever the decoder would choose.
        mpg123_format_none(m_handle);
        const long* rates = nullptr;
        std::size_t rate_count = 0;
        mpg123_rates(&rates, &rate_count);
        for (std::size_t i = 0; i < rate_count; ++i)
            mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open_feed(m_handle) != MPG123_OK) {
            problem = "cannot be opened as MP3";
            return false;
        }
        long rate = 0;
        int channels = 0, encoding = 0;
        // The format is known once the first frame is decoded; what that frame gives is kept.
        int result = MPG123_NEED_MORE;
        while (result == MPG123_NEED_MORE && feed())
            result = mpg123_decode_frame(m_handle, nullptr, nullptr, nullptr);
        if (result != MPG123_NEW_FORMAT || mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK) {
            problem = "not an MP3 file";
            return false;
        }
        format = {channels, rate <= 100000 ? static_cast<int>(rate) : 0, 16};
        if (!is_valid_sample_format(format)) {
            problem = "unplayable format (" + sample_format_text(format) + ")";
            return false;
        }
        // Only that format from here on: the decoder converts frames of another rate or channel count
        // to it, so a file that changes format plays on at one rate.
        mpg123_format_none(m_handle);
        if (mpg123_format(m_handle, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
            problem = "unplayable format (" + sample_format_text(format) + ")";
            return false;
        }
        return true;
    }

    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        const std::size_t frame_bytes = static_cast<std::size_t>(format.channels) * 2;
        auto* at = reinterpret_cast<unsigned char*>(out);
        std::size_t left = frames * frame_bytes;
        while (left > 0 && !m_ended) {
            std::size_t done = 0;
            const int result = mpg123_read(m_handle, at, left, &done);
            at += done;
            left -= done;
            if (result == MPG123_NEED_MORE) {
                if (!feed())
                    m_ended = true;
            } else if (result == MPG123_NEW_FORMAT) {
                // Samples in another layout would be heard as noise.
                long rate = 0;
                int channels = 0, encoding = 0;
                if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate != format.rate ||
                    channels != format.channels || encoding != MPG123_ENC_SIGNED_16)
                    m_ended = true;
            } else if (result != MPG123_OK) {
                m_ended = true;
            }
        }
        return frames - (left + frame_bytes - 1) / frame_bytes;
    }

    bool seek(std::uint64_t frame) override
    {
        if (frame > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return false;
        // Sample-exact in position; the decoder's filters start afresh there, so samples may differ
        // from a decode played through by a unit in the last place.
        off_t input = 0;
        const off_t reached = mpg123_feedseek(m_handle, static_cast<off_t>(frame), SEEK_SET, &input);
        if (reached < 0 || input < 0 || static_cast<std::uint64_t>(input) > m_size)
            return false;
        m_position = static_cast<std::size_t>(input);
        m_ended = false;
        return true;
    }

private:
    bool feed()
    {
        constexpr std::size_t piece = 16384;
        if (m_position >= m_size)
            return false;
        const std::size_t n = std::min(piece, m_size - m_position);
        if (mpg123_feed(m_handle, m_data + m_position, n) != MPG123_OK)
            return false;
        m_position += n;
        return true;
    }

    mpg123_handle* m_handle = nullptr;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
    bool m_ended = false;
};

// A tracker module rendered by libopenmpt at the output rate, stereo. The module is parsed whole when
// opened, so the file need not be kept. It renders its order list once, or over and over while
// looping (from its own restart entry, as trackers play it).
class ModuleDecoder : public Decoder {
public:
    ~ModuleDecoder() override
    {
        if (m_module != nullptr)
            openmpt_module_destroy(m_module);
    }

    bool open(const std::vector<std::uint8_t>& file, std::string& problem)
    {
        int error = 0;
        const char* message = nullptr;
        // Nothing is written to the standard error: the reason comes back in problem.
        m_module = openmpt_module_create_from_memory2(file.data(), file.size(), &openmpt_log_func_silent, nullptr,
                                                      &openmpt_error_func_store, nullptr, &error, &message, nullptr);
        if (m_module == nullptr) {
            problem = "not a module";
            if (message != nullptr && *message != '\0')
                problem += std::string(" (") + message + ")";
            openmpt_free_string(message);
            return false;
        }
        openmpt_free_string(message);
        m_orders = openmpt_module_get_num_orders(m_module);
        if (m_orders <= 0) {
            problem = "no order list";
            return false;
        }
        format = {2, mixer_output_rate, 16};
        set_looping(false);
        set_amplification(music_amplification_default);
        return true;
    }

    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        std::size_t made = 0;
        while (made < frames) {
            const std::size_t got =
                openmpt_module_read_interleaved_stereo(m_module, mixer_output_rate, frames - made, out + 2 * made);
            if (got == 0)
                break;
            made += got;
        }
        return made;
    }

    // Frames from the start of the song, as far as the song lasts when played once.
    bool seek(std::uint64_t frame) override
    {
        const double seconds = static_cast<double>(frame) / mixer_output_rate;
        if (frame > 0 && seconds > openmpt_module_get_duration_seconds(m_module))
            return false;
        openmpt_module_set_position_seconds(m_module, seconds);
        return true;
    }

    // frame: where the song stands then, in frames from its start.
    bool seek_order(int order, std::uint64_t& frame)
    {
        if (order < 0 || order >= m_orders)
            return false;
        const double seconds = openmpt_module_set_position_order_row(m_module, order, 0);
        frame = seconds > 0.0 ? static_cast<std::uint64_t>(std::llround(seconds * mixer_output_rate)) : 0;
        return true;
    }

    void set_looping(bool looping) { openmpt_module_set_repeat_count(m_module, looping ? -1 : 0); }

    // The gain in millibels: 0 at the default, +602 at the top; silence at 0.
    void set_amplification(int amplification)
    {
        m_amplification = std::clamp(amplification, 0, music_amplification_max);
        const double millibels =
            m_amplification == 0
                ? -100000.0
                : 2000.0 * std::log10(static_cast<double>(m_amplification) / music_amplification_default);
        openmpt_module_set_render_param(m_module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                        static_cast<std::int32_t>(std::lround(millibels)));
    }

    int amplification() const { return m_amplification; }
    int orders() const { return m_orders; }

private:
    openmpt_module* m_module = nullptr;
    int m_orders = 0;
    int m_amplification = music_amplification_default;
};

std::unique_ptr<Decoder> open_decoder(const std::vector<std::uint8_t>& file, MusicType type, std::string& problem)
{
    problem.clear();
    switch (type) {
    case MusicType::wav: {
        auto decoder = std::make_unique<WavDecoder>();
        return decoder->open(file, problem) ? std::move(decoder) : nullptr;
    }
    case MusicType::ogg: {
        auto decoder = std::make_unique<OggDecoder>();
        return decoder->open(file, problem) ? std::move(decoder) : nullptr;
    }
    case MusicType::mp3: {
        auto decoder = std::make_unique<Mp3Decoder>();
        return decoder->open(file, problem) ? std::move(decoder) : nullptr;
    }
    case MusicType::module: {
        auto decoder = std::make_unique<ModuleDecoder>();
        return decoder->open(file, problem) ? std::move(decoder) : nullptr;
    }
    }
    return nullptr;
}

std::int32_t gain_of(int volume, int global)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(volume) * global * 65536 /
                                     (music_volume_max * music_volume_max));
}

std::uint64_t step_of(int rate)
{
    return (static_cast<std::uint64_t>(rate) << 32) / mixer_output_rate;
}

// A stream: the file, its decoder, and the frames decoded ahead of the position.
struct Stream {
    std::vector<std::uint8_t> file;
    std::unique_ptr<Decoder> decoder;
    std::uint64_t step = one_frame;
    // Frames decoded ahead, at the file's rate; the position (32.32) counts from the first.
    std::vector<std::int16_t> ahead;
    std::size_t ahead_count = 0;
    std::uint64_t position = 0;
    // The frame of the file the first frame ahead is; wraps at length once that is known.
    std::uint64_t first_frame = 0;
    std::uint64_t length = 0;
    // The decoder has given its last frame; a silent frame follows it ahead, as the neighbour of the
    // last one.
    bool decoded_all = false;
    bool ended = false;
    bool looping = false;
    int state = music_stopped;
    int volume = music_volume_max;

    std::size_t frame_samples() const { return static_cast<std::size_t>(decoder->format.channels); }
    // Null for a stream that is no module.
    ModuleDecoder* module() const { return dynamic_cast<ModuleDecoder*>(decoder.get()); }

    std::uint64_t file_frame() const
    {
        const std::uint64_t frame = first_frame + (position >> 32);
        return length > 0 ? frame % length : frame;
    }

    bool rewind(std::uint64_t frame)
    {
        if (!decoder->seek(frame))
            return false;
        ahead_count = 0;
        position = 0;
        first_frame = frame;
        decoded_all = false;
        ended = false;
        return true;
    }

    // A module from the first row of an entry of its order list; positions count on from the time
    // the song takes to reach it.
    bool rewind_to_order(int order)
    {
        ModuleDecoder* song = module();
        std::uint64_t frame = 0;
        if (song == nullptr || !song->seek_order(order, frame))
            return false;
        ahead_count = 0;
        position = 0;
        first_frame = frame;
        decoded_all = false;
        ended = false;
        return true;
    }

    // Keeps the frame at the position and those after it, and decodes up to ahead_frames more.
    void refill()
    {
        const std::size_t keep_from = std::min<std::size_t>(static_cast<std::size_t>(position >> 32), ahead_count);
        const std::size_t channels = frame_samples();
        std::copy(ahead.begin() + static_cast<std::ptrdiff_t>(keep_from * channels),
                  ahead.begin() + static_cast<std::ptrdiff_t>(ahead_count * channels), ahead.begin());
        ahead_count -= keep_from;
        position -= static_cast<std::uint64_t>(keep_from) << 32;
        first_frame += keep_from;
        if (length > 0)
            first_frame %= length;

        bool rewound = false;
        while (!decoded_all && ahead_count < ahead_frames) {
            const std::size_t got = decoder->read(ahead.data() + ahead_count * channels, ahead_frames - ahead_count);
            if (got > 0)
                rewound = false;
            ahead_count += got;
            if (ahead_count >= ahead_frames)
                break;
            // The end: a looping stream goes on from the first frame; a stream that gives nothing
            // even then has ended, as has one that never gave a frame.
            const std::uint64_t end = first_frame + ahead_count;
            if (looping && !rewound && (length > 0 || end > 0) && decoder->seek(0)) {
                if (length == 0)
                    length = end;
                first_frame %= length;
                rewound = true;
                continue;
            }
            decoded_all = true;
            std::fill_n(ahead.data() + ahead_count * channels, channels, std::int16_t{0});
        }
    }

    void mix_into(std::int32_t* out, std::size_t count, int global)
    {
        const std::int32_t gain = gain_of(volume, global);
        const SampleFormat& format = decoder->format;
        while (count > 0 && state == music_playing) {
            // With everything decoded, the silent frame after the last is a neighbour, never played.
            const std::size_t frames = ahead_count + (decoded_all ? 1 : 0);
            const std::size_t made = mix_block_run(format, reinterpret_cast<const std::uint8_t*>(ahead.data()), frames,
                                                   step, gain, gain, position, out, count);
            out += 2 * made;
            count -= made;
            if (count == 0)
                break;
            if (decoded_all && (position >> 32) >= ahead_count) {
                state = music_stopped;
                ended = true;
                break;
            }
            if (decoded_all && made == 0)
                break;  // a guard: with everything decoded a frame and its neighbour are always there
            refill();
        }
    }
};

struct Sample {
    std::shared_ptr<const SampleBuffer> samples;
    std::size_t loop_start = 0;
    std::size_t loop_length = 0;  // 0: the whole sample
};

struct Channel {
    std::shared_ptr<const SampleBuffer> samples;
    MusicHandle sample = 0;
    std::size_t loop_start = 0;
    std::size_t loop_end = 0;
    std::uint64_t position = 0;
    std::uint64_t step = one_frame;
    bool looping = false;
    int state = music_stopped;
    int volume = music_volume_max;

    void mix_into(std::int32_t* out, std::size_t count, int global)
    {
        if (state != music_playing)
            return;
        // Up to the loop's end while looping, else to the sample's end.
        const SampleBuffer& buffer = *samples;
        const std::int32_t gain = gain_of(volume, global);
        bool playing = true;
        mix_block_loop(buffer.format(), buffer.bytes().data(), looping ? loop_end : buffer.frames(), looping,
                       loop_start, step, gain, gain, position, playing, out, count);
        if (!playing)
            state = music_stopped;
    }
};

} // namespace

std::shared_ptr<const SampleBuffer> decode_music(const std::vector<std::uint8_t>& file, MusicType type,
                                                 std::string& problem)
{
    const std::unique_ptr<Decoder> decoder = open_decoder(file, type, problem);
    if (!decoder)
        return nullptr;
    const std::size_t channels = static_cast<std::size_t>(decoder->format.channels);
    // Decoded a piece at a time straight into the block's bytes: the whole song is held only once.
    constexpr std::size_t piece = 16384;
    std::vector<std::int16_t> samples(piece * channels);
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const std::size_t got = decoder->read(samples.data(), piece);
        const std::size_t have = bytes.size();
        bytes.resize(have + got * channels * 2);
        for (std::size_t i = 0; i < got * channels; ++i) {
            const auto s = static_cast<std::uint16_t>(samples[i]);
            bytes[have + 2 * i] = static_cast<std::uint8_t>(s & 0xFF);
            bytes[have + 2 * i + 1] = static_cast<std::uint8_t>(s >> 8);
        }
        if (got < piece)
            break;
    }
    auto buffer = SampleBuffer::create(decoder->format, std::move(bytes));
    if (!buffer)
        problem = "no whole frame of samples";
    return buffer;
}

class MusicLayer::Impl : public AudioSource {
public:
    void mix_into(std::int32_t* accumulator, std::size_t count) override
    {
        for (auto& [handle, stream] : streams)
            stream->mix_into(accumulator, count, global_volume);
        for (auto& [number, channel] : channels)
            channel.mix_into(accumulator, count, global_volume);
    }

    Stream* stream(MusicHandle handle) const
    {
        const auto found = streams.find(handle);
        return found == streams.end() ? nullptr : found->second.get();
    }

    Channel* channel(int number)
    {
        const auto found = channels.find(number);
        return found == channels.end() || !found->second.samples ? nullptr : &found->second;
    }

    std::map<MusicHandle, std::unique_ptr<Stream>> streams;
    std::map<MusicHandle, Sample> samples;
    std::map<int, Channel> channels;
    MusicHandle last_handle = 0;
    int global_volume = music_volume_max;
};

MusicLayer::MusicLayer(AudioDevice& device) : m_device(device), m_impl(std::make_unique<Impl>())
{
    AudioDeviceLock lock(&m_device);
    m_device.mixer().add_source(m_impl.get());
}

MusicLayer::~MusicLayer()
{
    AudioDeviceLock lock(&m_device);
    m_device.mixer().remove_source(m_impl.get());
}

MusicHandle MusicLayer::create_stream(std::vector<std::uint8_t> file, MusicType type, std::string& problem)
{
    // Opened outside the lock: the device keeps playing meanwhile.
    auto stream = std::make_unique<Stream>();
    stream->file = std::move(file);
    stream->decoder = open_decoder(stream->file, type, problem);
    if (!stream->decoder)
        return 0;
    // A module is parsed whole: its file is not needed any more.
    if (type == MusicType::module)
        std::vector<std::uint8_t>().swap(stream->file);
    stream->step = step_of(stream->decoder->format.rate);
    stream->ahead.resize((ahead_frames + 1) * stream->frame_samples());
    AudioDeviceLock lock(&m_device);
    const MusicHandle handle = ++m_impl->last_handle;
    m_impl->streams.emplace(handle, std::move(stream));
    return handle;
}

bool MusicLayer::free_stream(MusicHandle handle)
{
    std::unique_ptr<Stream> gone;
    AudioDeviceLock lock(&m_device);
    const auto found = m_impl->streams.find(handle);
    if (found == m_impl->streams.end())
        return false;
    gone = std::move(found->second);
    m_impl->streams.erase(found);
    return true;
}

// Runs act on the stream under the device's lock; none for an unknown stream.
template <class Result, class Act>
Result MusicLayer::with_stream(MusicHandle handle, Result none, Act act) const
{
    AudioDeviceLock lock(&m_device);
    Stream* stream = m_impl->stream(handle);
    return stream == nullptr ? none : act(*stream);
}

bool MusicLayer::play(MusicHandle handle, bool restart)
{
    return with_stream(handle, false, [restart](Stream& stream) {
        if ((restart || stream.ended) && !stream.rewind(0))
            return false;
        stream.state = music_playing;
        return true;
    });
}

bool MusicLayer::stop(MusicHandle handle)
{
    return with_stream(handle, false, [](Stream& stream) {
        stream.state = music_stopped;
        return true;
    });
}

bool MusicLayer::pause(MusicHandle handle)
{
    return with_stream(handle, false, [](Stream& stream) {
        if (stream.state != music_playing)
            return false;
        stream.state = music_paused;
        return true;
    });
}

bool MusicLayer::set_looping(MusicHandle handle, bool looping)
{
    return with_stream(handle, false, [looping](Stream& stream) {
        if (ModuleDecoder* song = stream.module()) {
            // The module loops itself; what was decoded ahead goes on as it was.
            stream.looping = looping;
            song->set_looping(looping);
            return true;
        }
        if (stream.looping == looping || stream.ended) {
            stream.looping = looping;
            return true;
        }
        // What was decoded ahead was decoded for the other mode: decode it again from the position.
        stream.looping = looping;
        return stream.rewind(stream.file_frame());
    });
}

bool MusicLayer::set_position(MusicHandle handle, std::uint64_t bytes)
{
    return with_stream(handle, false,
                       [bytes](Stream& stream) { return stream.rewind(bytes / (stream.frame_samples() * 2)); });
}

std::uint64_t MusicLayer::position(MusicHandle handle) const
{
    return with_stream(handle, std::uint64_t{0},
                       [](Stream& stream) { return stream.file_frame() * stream.frame_samples() * 2; });
}

int MusicLayer::state(MusicHandle handle) const
{
    return with_stream(handle, music_stopped, [](Stream& stream) { return stream.state; });
}

bool MusicLayer::set_volume(MusicHandle handle, int volume)
{
    return with_stream(handle, false, [volume](Stream& stream) {
        stream.volume = std::clamp(volume, 0, music_volume_max);
        return true;
    });
}

int MusicLayer::volume(MusicHandle handle) const
{
    return with_stream(handle, 0, [](Stream& stream) { return stream.volume; });
}

int MusicLayer::channels(MusicHandle handle) const
{
    return with_stream(handle, 0, [](Stream& stream) { return stream.decoder->format.channels; });
}

int MusicLayer::rate(MusicHandle handle) const
{
    return with_stream(handle, 0, [](Stream& stream) { return stream.decoder->format.rate; });
}

bool MusicLayer::set_order(MusicHandle handle, int order)
{
    return with_stream(handle, false, [order](Stream& stream) { return stream.rewind_to_order(order); });
}

int MusicLayer::order_count(MusicHandle handle) const
{
    return with_stream(handle, 0, [](Stream& stream) {
        const ModuleDecoder* song = stream.module();
        return song == nullptr ? 0 : song->orders();
    });
}

bool MusicLayer::set_amplification(MusicHandle handle, int amplification)
{
    return with_stream(handle, false, [amplification](Stream& stream) {
        ModuleDecoder* song = stream.module();
        if (song == nullptr)
            return false;
        song->set_amplification(amplification);
        return true;
    });
}

int MusicLayer::amplification(MusicHandle handle) const
{
    return with_stream(handle, 0, [](Stream& stream) {
        const ModuleDecoder* song = stream.module();
        return song == nullptr ? 0 : song->amplification();
    });
}

void MusicLayer::set_global_volume(int volume)
{
    AudioDeviceLock lock(&m_device);
    m_impl->global_volume = std::clamp(volume, 0, music_volume_max);
}

int MusicLayer::global_volume() const
{
    AudioDeviceLock lock(&m_device);
    return m_impl->global_volume;
}

MusicHandle MusicLayer::create_sample(std::shared_ptr<const SampleBuffer> samples)
{
    if (!samples)
        return 0;
    AudioDeviceLock lock(&m_device);
    const MusicHandle handle = ++m_impl->last_handle;
    m_impl->samples.emplace(handle, Sample{std::move(samples), 0, 0});
    return handle;
}

std::shared_ptr<const SampleBuffer> MusicLayer::sample(MusicHandle handle) const
{
    AudioDeviceLock lock(&m_device);
    const auto found = m_impl->samples.find(handle);
    return found == m_impl->samples.end() ? nullptr : found->second.samples;
}

bool MusicLayer::set_loop_points(MusicHandle handle, std::size_t start, std::size_t length)
{
    AudioDeviceLock lock(&m_device);
    const auto found = m_impl->samples.find(handle);
    if (found == m_impl->samples.end() || length == 0 || start >= found->second.samples->frames() ||
        length > found->second.samples->frames() - start)
        return false;
    found->second.loop_start = start;
    found->second.loop_length = length;
    return true;
}

bool MusicLayer::free_sample(MusicHandle handle)
{
    // The samples are freed after the lock: the device need not wait for that.
    std::shared_ptr<const SampleBuffer> gone;
    AudioDeviceLock lock(&m_device);
    const auto found = m_impl->samples.find(handle);
    if (found == m_impl->samples.end())
        return false;
    gone = std::move(found->second.samples);
    m_impl->samples.erase(found);
    for (auto& [number, channel] : m_impl->channels)
        if (channel.sample == handle)
            channel = Channel{};
    return true;
}

bool MusicLayer::play_sample(int channel, MusicHandle handle)
{
    AudioDeviceLock lock(&m_device);
    const auto found = m_impl->samples.find(handle);
    if (channel < 0 || found == m_impl->samples.end())
        return false;
    const Sample& sample = found->second;
    Channel playing;
    playing.samples = sample.samples;
    playing.sample = handle;
    playing.loop_start = sample.loop_length > 0 ? sample.loop_start : 0;
    playing.loop_end = sample.loop_length > 0 ? sample.loop_start + sample.loop_length : sample.samples->frames();
    playing.step = step_of(sample.samples->format().rate);
    playing.state = music_playing;
    m_impl->channels[channel] = std::move(playing);
    return true;
}

// Runs act on a channel holding a sample, under the device's lock; none for any other.
template <class Result, class Act>
Result MusicLayer::with_channel(int number, Result none, Act act) const
{
    AudioDeviceLock lock(&m_device);
    Channel* channel = m_impl->channel(number);
    return channel == nullptr ? none : act(*channel);
}

bool MusicLayer::stop_channel(int number)
{
    return with_channel(number, false, [](Channel& channel) {
        channel.state = music_stopped;
        channel.position = 0;
        return true;
    });
}

bool MusicLayer::set_channel_paused(int number, bool paused)
{
    return with_channel(number, false, [paused](Channel& channel) {
        if (channel.state == music_stopped)
            return false;
        channel.state = paused ? music_paused : music_playing;
        return true;
    });
}

bool MusicLayer::set_channel_looping(int number, bool looping)
{
    return with_channel(number, false, [looping](Channel& channel) {
        channel.looping = looping;
        return true;
    });
}

bool MusicLayer::set_channel_volume(int number, int volume)
{
    return with_channel(number, false, [volume](Channel& channel) {
        channel.volume = std::clamp(volume, 0, music_volume_max);
        return true;
    });
}

int MusicLayer::channel_volume(int number) const
{
    return with_channel(number, 0, [](Channel& channel) { return channel.volume; });
}

int MusicLayer::channel_state(int number) const
{
    return with_channel(number, music_stopped, [](Channel& channel) { return channel.state; });
}

std::size_t MusicLayer::channel_position(int number) const
{
    return with_channel(number, std::size_t{0},
                        [](Channel& channel) { return static_cast<std::size_t>(channel.position >> 32); });
}

} // namespace platform
