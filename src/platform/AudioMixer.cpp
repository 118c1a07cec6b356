/*
 * Mixes sample buffers and outside sources into 16-bit stereo frames. Positions are 32.32
 * fixed-point frame indices, and a voice steps through its buffer by its frequency over the output
 * rate in the same form. mix works in chunks: it clears a 32-bit accumulator, lets every voice and
 * source add to it, scales the sums by the master gain and saturates them to 16 bits. mix_inside
 * interpolates the frames whose right neighbour exists, and mix_last handles the final frame.
 * mix_voice wraps a looping voice or ends a one-shot at the buffer's end. Gains are 16.16 fixed
 * point.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace platform {

namespace {

// One whole frame in the 32.32 position format.
constexpr std::uint64_t one_frame = std::uint64_t{1} << 32;
// Output frames made per pass over the voices: the accumulator's size.
constexpr std::size_t chunk_frames = 1024;

template <int Bits>
inline std::int32_t sample_at(const std::uint8_t* p)
{
    // 8-bit samples are unsigned around 128 and are widened to the 16-bit range, so byte 200 gives
    // (200 - 128) * 256 = 18432. 16-bit samples are read little-endian.
    if constexpr (Bits == 8)
        return (static_cast<std::int32_t>(p[0]) - 128) * 256;
    else
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

inline std::int16_t saturate(std::int64_t value)
{
    // Clamps an accumulated sum to the 16-bit range instead of letting it wrap.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

struct VoiceRun {
    const std::uint8_t* data;
    std::size_t frames;
    std::uint64_t step;
    std::int32_t gain_left;
    std::int32_t gain_right;
    bool looping;
    std::size_t loop_start;
};

// Adds frames while the frame after the position lies inside the block, so that neither the frame
// nor its neighbour needs a check. Returns the frames made.
template <int Channels, int Bits>
std::size_t mix_inside(const VoiceRun& run, std::uint64_t& position, std::int32_t* out, std::size_t count)
{
    constexpr std::size_t frame_bytes = static_cast<std::size_t>(Channels * Bits / 8);
    constexpr std::size_t right_offset = Channels == 2 ? Bits / 8 : 0;
    // Below this limit the frame under the position is at most frames - 2, so its neighbour
    // exists. A one-frame block has a limit of 0 and makes nothing here.
    const std::uint64_t limit = static_cast<std::uint64_t>(run.frames - 1) << 32;
    if (position >= limit)
        return 0;
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>((limit - position + run.step - 1) / run.step, count));
    std::uint64_t pos = position;

    if (run.step == one_frame && (pos & 0xFFFFFFFFu) == 0) {
        // At the output rate on whole frames: no interpolation.
        const std::uint8_t* p = run.data + static_cast<std::size_t>(pos >> 32) * frame_bytes;
        for (std::size_t k = 0; k < n; ++k, p += frame_bytes, out += 2) {
            out[0] += (sample_at<Bits>(p) * run.gain_left) >> 16;
            out[1] += (sample_at<Bits>(p + right_offset) * run.gain_right) >> 16;
        }
        position = pos + (static_cast<std::uint64_t>(n) << 32);
        return n;
    }

    for (std::size_t k = 0; k < n; ++k, out += 2) {
        const std::uint8_t* p = run.data + static_cast<std::size_t>(pos >> 32) * frame_bytes;
        // The fraction's top 15 bits, 0 to 32767: a 16-bit difference of at most 65535 times 32767
        // stays below 2^31, which a 16-bit weight would not.
        const std::int32_t fraction = static_cast<std::int32_t>((pos >> 17) & 0x7FFF);
        const std::int32_t l0 = sample_at<Bits>(p);
        const std::int32_t l1 = sample_at<Bits>(p + frame_bytes);
        const std::int32_t left = l0 + (((l1 - l0) * fraction) >> 15);
        // Mono: the right channel repeats the left, so only the two gains tell them apart.
        std::int32_t right = left;
        if constexpr (Channels == 2) {
            const std::int32_t r0 = sample_at<Bits>(p + right_offset);
            const std::int32_t r1 = sample_at<Bits>(p + frame_bytes + right_offset);
            right = r0 + (((r1 - r0) * fraction) >> 15);
        }
        // A gain of 65536 is unity, and 32767 * 65536 still fits an int32.
        out[0] += (left * run.gain_left) >> 16;
        out[1] += (right * run.gain_right) >> 16;
        pos += run.step;
    }
    position = pos;
    return n;
}

// The last frame of the run: its neighbour is the loop's first frame when looping, else silence.
template <int Channels, int Bits>
void mix_last(const VoiceRun& run, std::uint64_t position, std::int32_t* out)
{
    constexpr std::size_t frame_bytes = static_cast<std::size_t>(Channels * Bits / 8);
    constexpr std::size_t right_offset = Channels == 2 ? Bits / 8 : 0;
    const std::uint8_t* p = run.data + static_cast<std::size_t>(position >> 32) * frame_bytes;
    const std::uint8_t* first = run.data + run.loop_start * frame_bytes;
    const std::int32_t fraction = static_cast<std::int32_t>((position >> 17) & 0x7FFF);
    const std::int32_t l0 = sample_at<Bits>(p);
    // For mono the right offset is 0, so the right values equal the left.
    const std::int32_t r0 = sample_at<Bits>(p + right_offset);
    const std::int32_t l1 = run.looping ? sample_at<Bits>(first) : 0;
    // Without a loop, the last frame fades toward silence across its fraction.
    const std::int32_t r1 = run.looping ? sample_at<Bits>(first + right_offset) : 0;
    out[0] += ((l0 + (((l1 - l0) * fraction) >> 15)) * run.gain_left) >> 16;
    out[1] += ((r0 + (((r1 - r0) * fraction) >> 15)) * run.gain_right) >> 16;
}

template <int Channels, int Bits>
void mix_voice(const VoiceRun& run, std::uint64_t& position, bool& playing, std::int32_t* out, std::size_t count)
{
    const std::uint64_t end = static_cast<std::uint64_t>(run.frames) << 32;
    const std::uint64_t loop_start = static_cast<std::uint64_t>(run.loop_start) << 32;
    // Alternates bulk runs and single last frames until count is met or a one-shot voice ends.
    while (count > 0) {
        if (position >= end) {
            if (!run.looping) {
                playing = false;
                // A finished one-shot rewinds, so playing it again starts from its first frame.
                position = 0;
                return;
            }
            // Wraps by the remainder, so a step that overshoots the end lands as far into the
            // loop: with a loop from 0 to 100 frames, position 103.5 becomes 3.5.
            position = loop_start + (position - loop_start) % (end - loop_start);
        }
        const std::size_t made = mix_inside<Channels, Bits>(run, position, out, count);
        out += 2 * made;
        count -= made;
        // Still below the end after a bulk run means the position lies in the last frame, which
        // has no neighbour in the block.
        if (count > 0 && position < end) {
            mix_last<Channels, Bits>(run, position, out);
            position += run.step;
            out += 2;
            --count;
        }
    }
}

} // namespace

bool is_valid_sample_format(const SampleFormat& format)
{
    // The rate range is the same one that a voice's frequency is clamped to.
    return (format.channels == 1 || format.channels == 2) && (format.bits == 8 || format.bits == 16) &&
           format.rate >= static_cast<int>(sample_rate_min) && format.rate <= static_cast<int>(sample_rate_max);
}

// Counts whole frames only; a trailing partial frame is not counted.
SampleBuffer::SampleBuffer(const SampleFormat& format, std::vector<std::uint8_t> bytes)
    : m_format(format), m_bytes(std::move(bytes)), m_frames(m_bytes.size() / static_cast<std::size_t>(format.block_align()))
{
}

// Null for a bad format or for less than one frame, so every buffer it makes has at least one
// frame.
std::shared_ptr<const SampleBuffer> SampleBuffer::create(const SampleFormat& format, std::vector<std::uint8_t> bytes)
{
    // A block without one whole frame has nothing to play; the sound card refused those too.
    if (!is_valid_sample_format(format) || bytes.size() < static_cast<std::size_t>(format.block_align()))
        return nullptr;
    return std::make_shared<const SampleBuffer>(format, std::move(bytes));
}

std::size_t mix_block_run(const SampleFormat& format, const std::uint8_t* data, std::size_t frames,
                          std::uint64_t step, std::int32_t gain_left, std::int32_t gain_right,
                          std::uint64_t& position, std::int32_t* accumulator, std::size_t count)
{
    // With fewer than two frames no frame has a neighbour, so nothing is made. The run never
    // loops, stops before the last frame and returns how many frames it made.
    if (frames < 2)
        return 0;
    const VoiceRun run{data, frames, step, gain_left, gain_right, false, 0};
    const bool stereo = format.channels == 2;
    if (format.bits == 8)
        return stereo ? mix_inside<2, 8>(run, position, accumulator, count)
                      : mix_inside<1, 8>(run, position, accumulator, count);
    return stereo ? mix_inside<2, 16>(run, position, accumulator, count)
                  : mix_inside<1, 16>(run, position, accumulator, count);
}

void mix_block_loop(const SampleFormat& format, const std::uint8_t* data, std::size_t frames, bool looping,
                    std::size_t loop_start, std::uint64_t step, std::int32_t gain_left, std::int32_t gain_right,
                    std::uint64_t& position, bool& playing, std::int32_t* accumulator, std::size_t count)
{
    const VoiceRun run{data, frames, step, gain_left, gain_right, looping, loop_start};
    const bool stereo = format.channels == 2;
    // Any bit depth other than 8 is mixed as 16.
    if (format.bits == 8) {
        if (stereo)
            mix_voice<2, 8>(run, position, playing, accumulator, count);
        else
            mix_voice<1, 8>(run, position, playing, accumulator, count);
    } else {
        if (stereo)
            mix_voice<2, 16>(run, position, playing, accumulator, count);
        else
            mix_voice<1, 16>(run, position, playing, accumulator, count);
    }
}

// Turns hundredths of a decibel into a 16.16 gain: 0 at or below attenuation_silence, 65536 at 0
// or above, and 65536 * 10^(h / 2000) between, so -600 gives 32846, about half.
std::int32_t gain_of_attenuation(int hundredths)
{
    if (hundredths <= attenuation_silence)
        return 0;
    if (hundredths >= 0)
        return 65536;
    return static_cast<std::int32_t>(std::lround(std::pow(10.0, hundredths / 2000.0) * 65536.0));
}

Voice::Voice(std::shared_ptr<const SampleBuffer> buffer)
    : m_buffer(std::move(buffer)), m_frequency(static_cast<std::uint32_t>(m_buffer->format().rate))
{
    // The voice starts at its buffer's own rate, so it plays at recorded speed: a 22050 Hz buffer
    // at a 44100 Hz output steps half a frame.
    set_frequency(m_frequency);
}

void Voice::set_attenuation(int hundredths)
{
    m_attenuation = std::clamp(hundredths, attenuation_silence, 0);
    update_gains();
}

void Voice::set_pan(int hundredths)
{
    m_pan = std::clamp(hundredths, pan_left, pan_right);
    update_gains();
}

void Voice::update_gains()
{
    // A positive pan attenuates the left channel by its amount and a negative pan the right:
    // attenuation -300 with pan 500 gives -800 left and -300 right.
    m_gain_left = gain_of_attenuation(m_attenuation - std::max(m_pan, 0));
    m_gain_right = gain_of_attenuation(m_attenuation + std::min(m_pan, 0));
}

void Voice::set_frequency(std::uint32_t frequency)
{
    m_frequency = std::clamp(frequency, sample_rate_min, sample_rate_max);
    m_step = (static_cast<std::uint64_t>(m_frequency) << 32) / mixer_output_rate;
}

void Voice::play(bool looping)
{
    // Keeps the position: after stop the voice resumes where it was, and after a natural end it
    // starts from frame 0.
    m_looping = looping;
    m_playing = true;
}

void Voice::stop()
{
    m_playing = false;
}

void Voice::set_position(std::size_t frame)
{
    // Clamped to the end. A one-shot placed there ends on its next mix, and a looping voice wraps
    // to frame 0.
    m_position = static_cast<std::uint64_t>(std::min(frame, m_buffer->frames())) << 32;
}

void Voice::mix_into(std::int32_t* accumulator, std::size_t count)
{
    if (!m_playing)
        return;
    const SampleBuffer& buffer = *m_buffer;
    // Voices always loop the whole buffer, from frame 0.
    mix_block_loop(buffer.format(), buffer.bytes().data(), buffer.frames(), m_looping, 0, m_step, m_gain_left,
                   m_gain_right, m_position, m_playing, accumulator, count);
}

AudioMixer::AudioMixer() : m_accumulator(chunk_frames * mixer_output_channels)
{
    m_voices.reserve(max_voices);
}

AudioMixer::~AudioMixer() = default;

Voice* AudioMixer::create_voice(std::shared_ptr<const SampleBuffer> buffer)
{
    // Null for no buffer, or when max_voices voices already exist.
    if (!buffer || m_voices.size() >= max_voices)
        return nullptr;
    m_voices.push_back(std::make_unique<Voice>(std::move(buffer)));
    return m_voices.back().get();
}

void AudioMixer::destroy_voice(Voice* voice)
{
    const auto found = std::find_if(m_voices.begin(), m_voices.end(), [voice](const auto& v) { return v.get() == voice; });
    // A pointer this mixer does not hold is ignored.
    if (found == m_voices.end())
        return;
    // Integer sums do not depend on the order, so the last voice may take the gap.
    std::swap(*found, m_voices.back());
    m_voices.pop_back();
}

void AudioMixer::add_source(AudioSource* source)
{
    // Null and already added sources are ignored, so each source is mixed once per chunk; sources
    // are held by pointer only.
    if (source != nullptr && std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void AudioMixer::remove_source(AudioSource* source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void AudioMixer::set_master_gain(double gain)
{
    m_master_gain = std::clamp(gain, 0.0, 1.0);
    // Also stored as 16.16: a gain of 1.0 gives 65536 and takes mix's path without the multiply.
    m_master = static_cast<std::int32_t>(std::lround(m_master_gain * 65536.0));
}

namespace {

// One flag shared by every mixer, read on the device's thread without the device lock.
std::atomic<bool> g_all_silenced{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void AudioMixer::silence_all(bool silenced)
{
    g_all_silenced.store(silenced, std::memory_order_relaxed);
}

bool AudioMixer::all_silenced()
{
    return g_all_silenced.load(std::memory_order_relaxed);
}

void AudioMixer::mix(std::int16_t* output, std::size_t count)
{
    // Silence returns before mixing, so voices do not advance while it lasts.
    if (all_silenced()) {
        std::fill_n(output, count * 2, std::int16_t{0});
        return;
    }
    while (count > 0) {
        // Output of any length is made one chunk at a time: 2500 frames go as 1024, 1024 and 452.
        const std::size_t n = std::min(count, chunk_frames);
        std::int32_t* acc = m_accumulator.data();
        std::fill_n(acc, n * 2, 0);
        for (const auto& voice : m_voices)
            voice->mix_into(acc, n);
        for (AudioSource* source : m_sources)
            source->mix_into(acc, n);
        if (m_master == 65536) {
            for (std::size_t i = 0; i < n * 2; ++i)
                output[i] = saturate(acc[i]);
        } else {
            for (std::size_t i = 0; i < n * 2; ++i)
                output[i] = saturate((static_cast<std::int64_t>(acc[i]) * m_master) >> 16);
        }
        output += n * 2;
        count -= n;
    }
}

} // namespace platform
