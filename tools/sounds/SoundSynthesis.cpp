#include "SoundSynthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace seekscape::sounds {

Waveform waveform_named(const std::string& name)
{
    if (name == "tone")
        return Waveform::tone;
    if (name == "chime")
        return Waveform::chime;
    if (name == "click")
        return Waveform::click;
    if (name == "noise")
        return Waveform::noise;
    throw std::runtime_error("unknown waveform '" + name + "'");
}

namespace {

// Amplitude -1..1 of frame i of channel c.
class Voice {
public:
    Voice(const SoundRecipe& recipe, int channel)
        : m_recipe(recipe), m_frequency(recipe.frequency * (channel == 0 ? 1.0 : 1.003)), m_random(7u + channel)
    {
    }

    double at(std::size_t i)
    {
        const double t = static_cast<double>(i) / m_recipe.rate;
        const double length = static_cast<double>(m_recipe.frames) / m_recipe.rate;
        const double phase = 2.0 * std::numbers::pi * m_frequency * t;
        switch (m_recipe.waveform) {
        case Waveform::tone:
            return 0.5 * std::sin(phase) * fade(t, length, 0.01);
        case Waveform::chime:
            return (0.45 * std::sin(phase) + 0.15 * std::sin(2.0 * phase) + 0.08 * std::sin(3.01 * phase)) *
                   std::exp(-5.0 * t / length) * fade(t, length, 0.003);
        case Waveform::click:
            return 0.7 * filtered_noise(0.6) * std::exp(-60.0 * t / length);
        case Waveform::noise:
            return 0.25 * filtered_noise(0.05) * fade(t, length, 0.05);
        }
        return 0.0;
    }

private:
    // A rise and fall of `edge` seconds at both ends, so no sound starts or stops with a click.
    static double fade(double t, double length, double edge)
    {
        return std::clamp(std::min(t, length - t) / edge, 0.0, 1.0);
    }

    // White noise through a one-pole low pass: smaller factors are darker.
    double filtered_noise(double factor)
    {
        std::uniform_real_distribution<double> white(-1.0, 1.0);
        m_low += factor * (white(m_random) - m_low);
        return std::clamp(m_low / std::sqrt(factor), -1.0, 1.0);
    }

    const SoundRecipe& m_recipe;
    double m_frequency;
    std::minstd_rand m_random;
    double m_low = 0.0;
};

} // namespace

Pcm synthesise(const SoundRecipe& recipe)
{
    Pcm pcm;
    pcm.channels = recipe.channels;
    pcm.rate = recipe.rate;
    pcm.samples.resize(recipe.frames * static_cast<std::size_t>(recipe.channels));
    for (int c = 0; c < recipe.channels; ++c) {
        Voice voice(recipe, c);
        for (std::size_t i = 0; i < recipe.frames; ++i) {
            const double value = std::clamp(voice.at(i), -1.0, 1.0);
            pcm.samples[i * static_cast<std::size_t>(recipe.channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(std::lround(value * 32767.0));
        }
    }
    return pcm;
}

} // namespace seekscape::sounds
