// The sound generator: synthesises sounds and writes them as WAV, Ogg Vorbis or MP3, and writes
// tracker modules (.mod) of samples it makes.
//   sound_generator fixtures <folder> <name>...  the test fixtures, with fixtures.txt listing them;
//                                                the names are the build's list of them, checked here
//   sound_generator demo <list file> <demo folder>   the demo's sounds, as the list describes them
// It links the encoders only: libvorbis exports the same names as the game's Ogg decoder, so the
// generator links nothing of the game.
#include "DemoFiles.h"
#include "SoundEncoders.h"
#include "SoundSynthesis.h"
#include "TrackerModules.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace seekscape::sounds;

// The encoder is chosen by the file's extension.
std::vector<std::uint8_t> encode(const fs::path& file, const Pcm& pcm)
{
    const std::string extension = file.extension().string();
    if (extension == ".wav")
        return encode_wav(pcm);
    if (extension == ".ogg")
        return encode_ogg(pcm);
    if (extension == ".mp3")
        return encode_mp3(pcm);
    throw std::runtime_error(file.string() + ": no encoder for '" + extension + "'");
}

void write_sound(const fs::path& target, const SoundRecipe& recipe)
{
    seekscape::demo::make_folder(target.parent_path());
    seekscape::demo::write_bytes(target, encode(target, synthesise(recipe)));
}

struct Fixture {
    const char* name;
    SoundRecipe recipe;
    // A second sound in another format that follows the first in the same file (MP3 only).
    SoundRecipe then{Waveform::tone, 0};
};

// What the loader tests and the benchmarks decode. Lengths are listed in fixtures.txt, since Ogg
// Vorbis must give back exactly as many frames as were encoded.
const Fixture fixtures[] = {
    {"tone_mono.ogg", {Waveform::tone, 11025, 440.0, 1, 22050}},
    {"chime_stereo.ogg", {Waveform::chime, 22050, 660.0, 2, 44100}},
    {"six_channels.ogg", {Waveform::tone, 4410, 440.0, 6, 44100}},
    {"tone.mp3", {Waveform::tone, 22050, 440.0, 1, 44100}},
    {"effect_5s.ogg", {Waveform::chime, 5 * 44100, 523.25, 2, 44100}},
    {"tone_stereo.wav", {Waveform::tone, 22050, 330.0, 2, 22050}},
    // A minute of music for the music benchmark: noise keeps the decoder as busy as a real track.
    {"music_60s.ogg", {Waveform::noise, 60 * 44100, 800.0, 2, 44100}},
    // Links to chain after tone_mono.ogg, each half a second at another rate.
    {"tone_mono_16k.ogg", {Waveform::tone, 8000, 660.0, 1, 16000}},
    {"tone_mono_32k.ogg", {Waveform::tone, 16000, 880.0, 1, 32000}},
    // Half a second stereo at 44100 Hz, then half a second mono at 22050 Hz.
    {"format_change.mp3", {Waveform::tone, 22050, 440.0, 2, 44100}, {Waveform::tone, 11025, 660.0, 1, 22050}},
};

// Modules of the music tests: listed with their length when played once, at 44100 Hz stereo.
struct ModuleFixture {
    const char* name;
    Module (*make)();
    std::size_t frames;
};

const ModuleFixture module_fixtures[] = {
    {"order_levels.mod", &order_levels_module, order_levels_frames},
};

// The build names every file it expects, so that one deleted is made again: a name it lacks or has
// in excess would go unnoticed there.
void check_fixture_names(const std::vector<std::string>& names)
{
    std::set<std::string> made, named(names.begin(), names.end());
    for (const Fixture& fixture : fixtures)
        made.insert(fixture.name);
    for (const ModuleFixture& fixture : module_fixtures)
        made.insert(fixture.name);
    if (named != made || named.size() != names.size()) {
        std::string text;
        for (const std::string& name : made)
            text += " " + name;
        throw std::runtime_error("the build must name each fixture once:" + text);
    }
}

void write_fixtures(const fs::path& folder, const std::vector<std::string>& names)
{
    check_fixture_names(names);
    std::ostringstream list;
    list << "# name channels rate frames\n";
    for (const Fixture& fixture : fixtures) {
        std::size_t frames = fixture.recipe.frames;
        if (fixture.then.frames == 0) {
            write_sound(folder / fixture.name, fixture.recipe);
        } else {
            // Neither part tagged: a tag's length would end the file after the first.
            std::vector<std::uint8_t> bytes = encode_mp3(synthesise(fixture.recipe), false);
            const std::vector<std::uint8_t> then = encode_mp3(synthesise(fixture.then), false);
            bytes.insert(bytes.end(), then.begin(), then.end());
            seekscape::demo::write_bytes(folder / fixture.name, bytes);
            // Counted at the first part's rate.
            frames += fixture.then.frames * static_cast<std::size_t>(fixture.recipe.rate) /
                      static_cast<std::size_t>(fixture.then.rate);
        }
        list << fixture.name << ' ' << fixture.recipe.channels << ' ' << fixture.recipe.rate << ' ' << frames << '\n';
    }
    for (const ModuleFixture& fixture : module_fixtures) {
        seekscape::demo::write_bytes(folder / fixture.name, write_module(fixture.make()));
        list << fixture.name << " 2 44100 " << fixture.frames << '\n';
    }
    seekscape::demo::write_bytes(folder / "fixtures.txt", list.str());
}

// Lines "path waveform seconds frequency channels rate", or "path module" for the demo's module (a
// .mod file); "#" starts a comment.
void write_demo_sounds(const fs::path& list_file, const fs::path& demo)
{
    std::ifstream in(list_file);
    if (!in)
        throw std::runtime_error(list_file.string() + ": cannot be read");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string content = line.substr(0, line.find('#'));
        std::istringstream fields(content);
        std::string path, waveform;
        double seconds = 0.0;
        SoundRecipe recipe;
        if (!(fields >> path))
            continue;
        const auto where = [&] { return list_file.string() + ":" + std::to_string(number) + ": "; };
        if (fs::path(path).is_absolute() || path.find("..") != std::string::npos)
            throw std::runtime_error(where() + "the path must stay inside the demo folder");
        std::string rest;
        if (fs::path(path).extension() == ".mod") {
            if (!(fields >> waveform) || waveform != "module" || (fields >> rest))
                throw std::runtime_error(where() + "expected: path module");
            seekscape::demo::make_folder((demo / path).parent_path());
            seekscape::demo::write_bytes(demo / path, write_module(demo_module()));
            continue;
        }
        if (!(fields >> waveform >> seconds >> recipe.frequency >> recipe.channels >> recipe.rate) || (fields >> rest))
            throw std::runtime_error(where() + "expected: path waveform seconds frequency channels rate");
        if (seconds <= 0.0 || seconds > 60.0 || recipe.channels < 1 || recipe.channels > 2 || recipe.rate < 8000 ||
            recipe.rate > 48000)
            throw std::runtime_error(where() + "out of range: up to 60 s, 1 or 2 channels, 8000 to 48000 Hz");
        try {
            recipe.waveform = waveform_named(waveform);
        } catch (const std::exception& error) {
            throw std::runtime_error(where() + error.what());
        }
        recipe.frames = static_cast<std::size_t>(std::lround(seconds * recipe.rate));
        write_sound(demo / path, recipe);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "fixtures" && argc >= 3)
            write_fixtures(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        else if (mode == "demo" && argc == 4)
            write_demo_sounds(argv[2], argv[3]);
        else {
            std::fprintf(stderr, "usage: sound_generator fixtures <folder> <name>...\n"
                                 "       sound_generator demo <list file> <demo folder>\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sound_generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
