#pragma once
// The sounds the generator makes: short synthesised tones and noises, 16-bit samples interleaved.
#include <cstdint>
#include <string>
#include <vector>

namespace seekscape::sounds {

struct Pcm {
    int channels = 1;
    int rate = 22050;
    std::vector<std::int16_t> samples;  // interleaved, left first

    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// What a sound is made of.
enum class Waveform {
    tone,   // a sine, faded in and out
    chime,  // a sine with two overtones, dying away
    click,  // a burst of noise, dying away fast
    noise,  // a soft, low noise, for ambience that loops
    tune,   // a plucked melody over a bass, for music: its notes follow from the frequency
    ratchet,  // teeth ticking past, twelve a second, ringing at the frequency; silent at both ends of
              // every tick, so a length of whole ticks loops without a seam
};

// Throws on an unknown name.
Waveform waveform_named(const std::string& name);

struct SoundRecipe {
    Waveform waveform = Waveform::tone;
    std::size_t frames = 0;
    double frequency = 440.0;  // Hz; the noise's filter for click and noise; the key of a tune
    int channels = 1;          // a second channel is the first slightly detuned, so both differ
    int rate = 22050;
};

// Always the same samples for the same recipe.
Pcm synthesise(const SoundRecipe& recipe);

} // namespace seekscape::sounds
