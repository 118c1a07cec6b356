#pragma once
// The software mixer that stands where the sound card's buffers stood: shared blocks of samples
// played by voices with attenuation, pan, frequency and looping, plus a bus of sources that fill
// their own frames (music), all summed into 44100 Hz stereo 16-bit output under one master gain.
// Frames are made only when pulled. Plain C++: the device that pulls them is AudioDevice.h.
//
// Not locked: the device's lock is held around every change made while the device may pull.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

inline constexpr int mixer_output_rate = 44100;
inline constexpr int mixer_output_channels = 2;

// Attenuation and pan in hundredths of a decibel; this much and more is silence.
inline constexpr int attenuation_silence = -10000;
inline constexpr int pan_left = -10000;
inline constexpr int pan_right = 10000;

// The rates a sample block may have, the range a voice's frequency is kept in.
inline constexpr std::uint32_t sample_rate_min = 100;
inline constexpr std::uint32_t sample_rate_max = 100000;

struct SampleFormat {
    int channels = 1;   // 1 or 2, interleaved left first
    int rate = 22050;   // frames per second
    int bits = 16;      // 8: unsigned, 16: signed little-endian

    int block_align() const { return channels * bits / 8; }
    bool operator==(const SampleFormat&) const = default;
};

bool is_valid_sample_format(const SampleFormat& format);

// An immutable block of samples. Voices hold it by shared pointer, so releasing the sound that made
// it never frees samples still being played.
class SampleBuffer {
public:
    // Null for a format outside is_valid_sample_format. A trailing partial frame is never played.
    static std::shared_ptr<const SampleBuffer> create(const SampleFormat& format, std::vector<std::uint8_t> bytes);

    const SampleFormat& format() const { return m_format; }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t frames() const { return m_frames; }

    SampleBuffer(const SampleFormat& format, std::vector<std::uint8_t> bytes);

private:
    SampleFormat m_format;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_frames;
};

// Gain of an attenuation as a 16.16 fraction: 10^(a/2000), 0 at attenuation_silence and below,
// 65536 at 0 and above.
std::int32_t gain_of_attenuation(int hundredths);

// Adds frames of a block of samples (in the format's layout) from position (32.32 frames) at step
// frames per output frame, while the frame after the position lies inside the block, so that both
// frames of the interpolation are there. Returns the frames made; position moves by as many steps.
std::size_t mix_block_run(const SampleFormat& format, const std::uint8_t* data, std::size_t frames,
                          std::uint64_t step, std::int32_t gain_left, std::int32_t gain_right,
                          std::uint64_t& position, std::int32_t* accumulator, std::size_t count);

// Plays frames of a block as a voice does: from position up to frames (the loop's end while looping),
// then a looping run goes on from loop_start and a one-shot run stops (playing false, position 0).
// The last frame's neighbour is the frame at loop_start when looping, else silence.
void mix_block_loop(const SampleFormat& format, const std::uint8_t* data, std::size_t frames, bool looping,
                    std::size_t loop_start, std::uint64_t step, std::int32_t gain_left, std::int32_t gain_right,
                    std::uint64_t& position, bool& playing, std::int32_t* accumulator, std::size_t count);

// One playing copy of a block. Made and destroyed by the mixer.
class Voice {
public:
    explicit Voice(std::shared_ptr<const SampleBuffer> buffer);

    const SampleBuffer& buffer() const { return *m_buffer; }

    // Clamped to attenuation_silence..0.
    void set_attenuation(int hundredths);
    int attenuation() const { return m_attenuation; }
    // Clamped to pan_left..pan_right; the other side is attenuated by |pan| more.
    void set_pan(int hundredths);
    int pan() const { return m_pan; }
    // Frames per second of the block as played; clamped to sample_rate_min..sample_rate_max.
    void set_frequency(std::uint32_t frequency);
    std::uint32_t frequency() const { return m_frequency; }

    // From the current position; a looping voice wraps at the end, a one-shot voice stops there.
    void play(bool looping);
    void stop();
    bool playing() const { return m_playing; }
    bool looping() const { return m_looping; }
    // In frames of the block.
    void set_position(std::size_t frame);
    std::size_t position() const { return static_cast<std::size_t>(m_position >> 32); }

    // Adds count stereo frames at the output rate into the accumulator (32-bit, 16-bit scale).
    void mix_into(std::int32_t* accumulator, std::size_t count);

private:
    void update_gains();

    std::shared_ptr<const SampleBuffer> m_buffer;
    int m_attenuation = 0;
    int m_pan = 0;
    std::uint32_t m_frequency;
    std::uint64_t m_position = 0;  // 32.32 frames
    std::uint64_t m_step = 0;      // 32.32 frames per output frame
    std::int32_t m_gain_left = 65536;
    std::int32_t m_gain_right = 65536;
    bool m_playing = false;
    bool m_looping = false;
};

// What the second bus pulls: something that makes its own frames at the output rate.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Adds count stereo frames (16-bit scale) into the accumulator.
    virtual void mix_into(std::int32_t* accumulator, std::size_t count) = 0;
};

class AudioMixer {
public:
    // The voices the mixer walks at most: the audio thread's work stays bounded.
    static constexpr std::size_t max_voices = 128;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // A stopped voice at the block's own rate, at full volume and centred; null for a null block
    // or when max_voices are in use.
    Voice* create_voice(std::shared_ptr<const SampleBuffer> buffer);
    // Ignores a voice the mixer does not hold.
    void destroy_voice(Voice* voice);
    std::size_t voice_count() const { return m_voices.size(); }

    // Sources are not owned; each is pulled until removed.
    void add_source(AudioSource* source);
    void remove_source(AudioSource* source);

    // 0..1 over the whole output, 1 at start.
    void set_master_gain(double gain);
    double master_gain() const { return m_master_gain; }

    // Makes count stereo frames, interleaved left first; silence while every mixer is silenced.
    void mix(std::int16_t* output, std::size_t count);

    // Silences every mixer of the process at once, whatever their gains: what a crash handler may
    // do to the sound (a lock-free flag the mixers read, safe inside a signal handler).
    static void silence_all(bool silenced);
    static bool all_silenced();

private:
    std::vector<std::unique_ptr<Voice>> m_voices;
    std::vector<AudioSource*> m_sources;
    std::vector<std::int32_t> m_accumulator;
    double m_master_gain = 1.0;
    std::int32_t m_master = 65536;
};

} // namespace platform
