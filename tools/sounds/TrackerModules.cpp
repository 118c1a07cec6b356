#include "TrackerModules.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace seekscape::sounds {

namespace {

constexpr double pi = 3.14159265358979323846;

// The periods of the three octaves the layout plays, C to B.
constexpr int periods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

constexpr int effect_set_volume = 0xC;
constexpr int effect_pattern_break = 0xD;

void put_text(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

void put_word(std::vector<std::uint8_t>& out, std::size_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::int8_t clip(double value)
{
    return static_cast<std::int8_t>(std::clamp(std::lround(value), -127L, 127L));
}

// One cycle of 32 bytes: played at a note's period it sounds that note an octave above its name.
ModuleSample cycle_sample(const std::string& name, int volume, double (*shape)(double))
{
    ModuleSample sample{name, {}, volume, 0, 32};
    for (int i = 0; i < 32; ++i)
        sample.data.push_back(clip(shape(i / 32.0)));
    return sample;
}

} // namespace

int module_period(int note)
{
    if (note < 0 || note >= 36)
        throw std::runtime_error("a module note outside its three octaves");
    return periods[note];
}

std::vector<std::uint8_t> write_module(const Module& module)
{
    if (module.samples.size() > 31 || module.orders.empty() || module.orders.size() > 128 ||
        module.patterns.empty() || module.patterns.size() > 64)
        throw std::runtime_error("a module the ProTracker layout cannot hold");
    std::vector<std::uint8_t> out;
    put_text(out, module.title, 20);
    for (std::size_t i = 0; i < 31; ++i) {
        const ModuleSample none;
        const ModuleSample& sample = i < module.samples.size() ? module.samples[i] : none;
        if (sample.data.size() % 2 != 0 || sample.data.size() > 0x1FFFE || sample.loop_start % 2 != 0 ||
            sample.loop_length % 2 != 0 || sample.loop_start + sample.loop_length > sample.data.size() ||
            sample.volume < 0 || sample.volume > 64)
            throw std::runtime_error("module sample '" + sample.name + "' does not fit the layout");
        put_text(out, sample.name, 22);
        put_word(out, sample.data.size() / 2);
        out.push_back(0);  // no fine tune
        out.push_back(static_cast<std::uint8_t>(sample.volume));
        put_word(out, sample.loop_length > 0 ? sample.loop_start / 2 : 0);
        put_word(out, sample.loop_length > 0 ? sample.loop_length / 2 : 1);
    }
    out.push_back(static_cast<std::uint8_t>(module.orders.size()));
    out.push_back(0);  // the song starts over from its first order
    for (std::size_t i = 0; i < 128; ++i) {
        const int pattern = i < module.orders.size() ? module.orders[i] : 0;
        if (pattern < 0 || static_cast<std::size_t>(pattern) >= module.patterns.size())
            throw std::runtime_error("a module order names no pattern");
        out.push_back(static_cast<std::uint8_t>(pattern));
    }
    put_text(out, "M.K.", 4);
    for (const ModulePattern& pattern : module.patterns)
        for (const auto& row : pattern.cells)
            for (const ModuleCell& cell : row) {
                out.push_back(static_cast<std::uint8_t>((cell.sample & 0xF0) | (cell.period >> 8 & 0x0F)));
                out.push_back(static_cast<std::uint8_t>(cell.period & 0xFF));
                out.push_back(static_cast<std::uint8_t>((cell.sample & 0x0F) << 4 | (cell.effect & 0x0F)));
                out.push_back(static_cast<std::uint8_t>(cell.param & 0xFF));
            }
    for (const ModuleSample& sample : module.samples)
        for (const std::int8_t value : sample.data)
            out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

Module order_levels_module()
{
    Module module;
    module.title = "order levels";
    module.samples.push_back(cycle_sample("square", 64, [](double x) { return x < 0.5 ? 64.0 : -64.0; }));
    for (int k = 0; k < 3; ++k) {
        ModulePattern pattern{};
        pattern.cells[0][0] = {1, module_period(12), effect_set_volume, 16 * (k + 1)};
        pattern.cells[3][0] = {0, 0, effect_pattern_break, 0};
        module.patterns.push_back(pattern);
        module.orders.push_back(k);
    }
    return module;
}

Module demo_module()
{
    Module module;
    module.title = "gallery round";
    // 1: a plucked string dying away over a quarter of a second's worth of cycles.
    ModuleSample pluck{"pluck", {}, 52, 0, 0};
    for (int i = 0; i < 4096; ++i) {
        const double phase = 2.0 * pi * i / 32.0;
        pluck.data.push_back(clip(100.0 * std::exp(-i / 1400.0) * (0.75 * std::sin(phase) + 0.25 * std::sin(2 * phase))));
    }
    module.samples.push_back(pluck);
    // 2: a soft square for the bass; 3: a sine for the pad.
    module.samples.push_back(cycle_sample("bass", 40, [](double x) { return x < 0.5 ? 70.0 : -70.0; }));
    module.samples.push_back(cycle_sample("pad", 20, [](double x) { return 90.0 * std::sin(2.0 * pi * x); }));
    // 4: a short burst of noise for the hi-hat, the same every time.
    ModuleSample hat{"hat", {}, 24, 0, 0};
    std::uint32_t seed = 12345;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double noise = static_cast<double>(seed >> 16 & 0x7FFF) / 16384.0 - 1.0;
        hat.data.push_back(clip(110.0 * noise * std::exp(-i / 90.0)));
    }
    module.samples.push_back(hat);

    // Chords as their root and third above C (0..11); the fifth is seven semitones above the root.
    struct Chord {
        int root;
        int third;
    };
    constexpr Chord C{0, 4}, Dm{2, 3}, Em{4, 3}, F{5, 4}, G{7, 4}, Am{9, 3};
    const Chord bars[4][4] = {{C, Am, F, G}, {C, Am, Dm, G}, {F, G, Em, Am}, {F, G, C, C}};
    // The melody's steps on the four beats of a bar, in semitones above the root, pattern by pattern.
    const int steps[4][4][4] = {
        {{0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 7, 4}, {12, 7, 4, 0}},
        {{12, 7, 4, 7}, {0, 3, 7, 3}, {0, 3, 7, 12}, {7, 4, 0, 4}},
        {{0, 4, 7, 12}, {7, 4, 0, 4}, {0, 3, 7, 3}, {12, 7, 3, 0}},
        {{12, 7, 4, 0}, {0, 4, 7, 12}, {7, 4, 0, 7}, {0, 0, 0, 0}},
    };
    for (int p = 0; p < 4; ++p) {
        ModulePattern pattern{};
        for (int bar = 0; bar < 4; ++bar) {
            const Chord chord = bars[p][bar];
            const int third = chord.third;
            const int first = bar * 16;
            for (int beat = 0; beat < 4; ++beat) {
                int step = steps[p][bar][beat];
                if (step == 4 || step == 3)
                    step = third;
                pattern.cells[first + beat * 4][0] = {1, module_period(12 + chord.root + step), 0, 0};
                // The hi-hat between the beats.
                pattern.cells[first + beat * 4 + 2][3] = {4, module_period(24), 0, 0};
            }
            // The bass on the first and third beats, the pad holding the chord's third.
            pattern.cells[first][1] = {2, module_period(chord.root), 0, 0};
            pattern.cells[first + 8][1] = {2, module_period(chord.root + 7), 0, 0};
            pattern.cells[first][2] = {3, module_period(12 + chord.root + third), 0, 0};
        }
        module.patterns.push_back(pattern);
    }
    // The last bar rings out: the melody plays its final note once.
    for (int beat = 1; beat < 4; ++beat)
        module.patterns[3].cells[48 + beat * 4][0] = {};
    module.orders = {0, 1, 2, 3};
    return module;
}

} // namespace seekscape::sounds
