#pragma once
// Music on the mixer's second bus: streams decoded a little ahead of the device from a file held in
// memory (WAV, Ogg Vorbis, MP3) or rendered from a module (ProTracker, XM, S3M, IT and the other
// tracker formats), and sample songs decoded whole, played on channels numbered by the caller.
// Everything is resampled to the output rate.
//
// Every operation takes the device's lock. Handles are never 0; an unknown handle or channel makes an
// operation do nothing (false, 0).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioMixer.h"

namespace platform {

class AudioDevice;

// module: any tracker format; it renders at the output rate in stereo, and its positions in bytes count
// frames of that from the start of the song.
enum class MusicType { wav, ogg, mp3, module };

using MusicHandle = std::uint32_t;

// States as the music interfaces number them.
inline constexpr int music_stopped = 0;
inline constexpr int music_playing = 1;
inline constexpr int music_paused = 3;

inline constexpr int music_volume_max = 100;

// A module's amplification: hundredths, where the middle is the module's own level and the top twice it.
inline constexpr int music_amplification_max = 100;
inline constexpr int music_amplification_default = 50;

// The whole file decoded to 16-bit samples; null with the reason in problem.
std::shared_ptr<const SampleBuffer> decode_music(const std::vector<std::uint8_t>& file, MusicType type,
                                                 std::string& problem);

class MusicLayer {
public:
    // Joins the device's mixer for its lifetime.
    explicit MusicLayer(AudioDevice& device);
    ~MusicLayer();
    MusicLayer(const MusicLayer&) = delete;
    MusicLayer& operator=(const MusicLayer&) = delete;

    // --- Streams ------------------------------------------------------------------------------
    // A stopped stream at position 0, volume 100, not looping; 0 with the reason in problem.
    MusicHandle create_stream(std::vector<std::uint8_t> file, MusicType type, std::string& problem);
    bool free_stream(MusicHandle stream);
    // restart: from the beginning; otherwise from where the stream stands (an ended one begins again).
    bool play(MusicHandle stream, bool restart);
    bool stop(MusicHandle stream);
    // Only a playing stream pauses.
    bool pause(MusicHandle stream);
    // A looping module plays its order list again from the module's own restart entry.
    bool set_looping(MusicHandle stream, bool looping);
    // In bytes of the decoded 16-bit samples at the file's own rate and channels; beyond the end, false.
    bool set_position(MusicHandle stream, std::uint64_t bytes);
    std::uint64_t position(MusicHandle stream) const;
    // music_stopped, music_playing or music_paused.
    int state(MusicHandle stream) const;
    // 0..100, clamped.
    bool set_volume(MusicHandle stream, int volume);
    int volume(MusicHandle stream) const;
    // Channels and rate of the file, or of its start where it changes format part way (a chain of Ogg
    // streams, an MP3): what follows plays at that rate. 0 for an unknown stream.
    int channels(MusicHandle stream) const;
    int rate(MusicHandle stream) const;

    // --- Modules (streams of MusicType::module) -------------------------------------------------
    // The song goes on from the first row of that entry of its order list, whatever it played;
    // false for a stream that is no module or an order outside the list.
    bool set_order(MusicHandle module, int order);
    // Entries of the order list; 0 for a stream that is no module.
    int order_count(MusicHandle module) const;
    // 0..music_amplification_max, clamped; music_amplification_default at start. What is rendered
    // from then on is louder or softer (the frames decoded ahead keep theirs). False for a stream
    // that is no module.
    bool set_amplification(MusicHandle module, int amplification);
    int amplification(MusicHandle module) const;

    // Over every stream and channel: 0..100, clamped; 100 at start.
    void set_global_volume(int volume);
    int global_volume() const;

    // --- Sample songs -------------------------------------------------------------------------
    // A sample; 0 for a null block.
    MusicHandle create_sample(std::shared_ptr<const SampleBuffer> samples);
    // Null for an unknown sample.
    std::shared_ptr<const SampleBuffer> sample(MusicHandle sample) const;
    // The looped part, in frames; false when it does not lie inside the sample. Without loop points
    // the whole sample loops.
    bool set_loop_points(MusicHandle sample, std::size_t start, std::size_t length);
    // Channels playing it stop.
    bool free_sample(MusicHandle sample);

    // Channels are any number from 0; playing a sample on one replaces what it played. It starts at
    // the beginning, volume 100, not looping.
    bool play_sample(int channel, MusicHandle sample);
    bool stop_channel(int channel);
    bool set_channel_paused(int channel, bool paused);
    bool set_channel_looping(int channel, bool looping);
    bool set_channel_volume(int channel, int volume);
    int channel_volume(int channel) const;
    int channel_state(int channel) const;
    // In frames of the sample.
    std::size_t channel_position(int channel) const;

private:
    class Impl;
    template <class Result, class Act>
    Result with_stream(MusicHandle stream, Result none, Act act) const;
    template <class Result, class Act>
    Result with_channel(int channel, Result none, Act act) const;

    AudioDevice& m_device;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
