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
    if (name == "tune")
        return Waveform::tune;
    if (name == "ratchet")
        return Waveform::ratchet;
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
        case Waveform::tune:
            return tune(t, length);
        case Waveform::ratchet:
            return ratchet(t);
        }
        return 0.0;
    }

private:
    // Notes of a quarter second on a pentatonic scale, walking up and down from a start that the key
    // picks, over a bass that changes every sixteen notes; the whole fades in and out over a second.
    double tune(double t, double length) const
    {
        static constexpr int scale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
        static constexpr int steps[] = {1, 1, -1, 2, -1, -1, 2, 1, -2, 1, 1, -3, 2, 1, 1, -2};
        static constexpr int bass[] = {0, -5, -3, -7};
        constexpr double beat = 0.25;
        const auto note = static_cast<std::size_t>(t / beat);
        int degree = static_cast<int>(m_recipe.frequency) % 5;
        for (std::size_t n = 0; n < note; ++n)
            degree = std::clamp(degree + steps[(n + static_cast<std::size_t>(m_recipe.frequency)) % 16], 0, 9);
        const double since = t - static_cast<double>(note) * beat;
        const double pitch = m_frequency * std::pow(2.0, scale[degree] / 12.0);
        const double pluck = std::sin(2.0 * std::numbers::pi * pitch * since) * std::exp(-6.0 * since) *
                             std::clamp(since / 0.005, 0.0, 1.0);
        const double root = m_frequency / 2.0 * std::pow(2.0, bass[note / 16 % 4] / 12.0);
        const double bar = 16 * beat;
        const double in_bar = t - static_cast<double>(note / 16) * bar;
        const double low = std::sin(2.0 * std::numbers::pi * root * in_bar) * fade(in_bar, bar, 0.02);
        return (0.35 * pluck + 0.2 * low) * fade(t, length, 1.0);
    }

    // Each tick starts at 0 and has died away before the next: no fade, so the loop has no seam.
    double ratchet(double t) const
    {
        constexpr double tick = 1.0 / 12.0;
        const double since = std::fmod(t, tick);
        const double ring = std::sin(2.0 * std::numbers::pi * m_frequency * since) +
                            0.4 * std::sin(2.0 * std::numbers::pi * 2.7 * m_frequency * since);
        return 0.3 * ring * std::exp(-45.0 * since / tick) * (1.0 - since / tick);
    }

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
