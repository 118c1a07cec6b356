// A recorded run's demo file: its header through the game's loader, then every record decoded as
// demotext does. What decodes is built again from its text (with the header's version and seed)
// and must decode to the same text and header.
#include <string>
#include <vector>

#include "DemoText.h"
#include "FuzzTarget.h"
#include "framework/app/DemoFile.h"

namespace {

// Loads the header with the game's loader and dumps the same bytes to text with demotext, and
// either refusal must leave an error message. The text is then built back into a file with the
// header's version and seed. That file must decode to the same header fields and dump to the same
// text.
fuzz::Outcome read_demo(fuzz::Input input)
{
    const std::string path = fuzz::write_file("run.dmo", input.view());
    Zest::DemoFileContents demo;
    std::string error;
    if (!Zest::LoadDemoFile(path, nullptr, demo, error)) {
        fuzz::check(!error.empty(), "a demo file refused without an error");
        return fuzz::Outcome::refused;
    }
    // Dump works on the input's bytes in memory, copied here into a vector, not on the written
    // file.
    const std::vector<std::uint8_t> bytes(input.data, input.data + input.size);
    std::string text;
    if (!demotext::Dump(bytes, text, error)) {
        fuzz::check(!error.empty(), "a demo file refused without an error");
        return fuzz::Outcome::refused;
    }

    std::vector<std::uint8_t> again;
    // Build takes the product version and seed as arguments, so they come from the header the
    // loader read.
    if (!demotext::Build(text, demo.mProductVersion, demo.mSeed, again, error)) {
        // The text of a file without a single record builds nothing: the game reads none.
        fuzz::check(text.find('\n') != std::string::npos && !error.empty(), "a dumped text does not build");
        return fuzz::Outcome::refused;
    }
    Zest::DemoFileContents second;
    fuzz::check(Zest::DecodeDemoFile(again.data(), again.size(), nullptr, second, error),
                "a demo file built from its text does not decode");
    // The header is compared field by field: seed, product version, markers and total updates.
    fuzz::check(second.mSeed == demo.mSeed && second.mProductVersion == demo.mProductVersion &&
                    second.mMarkers == demo.mMarkers && second.mTotalUpdates == demo.mTotalUpdates,
                "a demo file built from its text has another header");
    std::string text_again;
    // Comparing the second dump with the first requires that dumping, building and dumping again
    // give the same text.
    fuzz::check(demotext::Dump(again, text_again, error) && text_again == text,
                "a demo file built from its text decodes otherwise");
    return fuzz::Outcome::read;
}

// The seed is built from text rather than read from the demo folder, with a fixed version string
// and seed value.
std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    // Every record kind, built by demotext's writer.
    const std::string text = "format 2\n"
                             "total 90\n"
                             "marker 7 x6d61726b\n"
                             "0 display 1 60\n"
                             "0 move 512 384\n"
                             "1 move_by 3 -2\n"
                             "2 button down 0\n"
                             "2 button up 0\n"
                             "3 activate 1\n"
                             "3 minimize 0\n"
                             "4 key_down 65\n"
                             "4 char 1046\n"
                             "4 char8 200\n"
                             "4 key_up 65\n"
                             "5 mouse_enter\n"
                             "5 wheel -3\n"
                             "6 registry_read 4 x01020304\n"
                             "6 registry_read missing\n"
                             "6 registry_write 1\n"
                             "7 file_read x3c613e\n"
                             "7 file_read missing\n"
                             "8 http 3 0 x6f6b\n"
                             "9 sync x00ff\n"
                             "40 loading_done\n"
                             "41 mouse_leave\n"
                             "89 close\n";
    std::vector<std::uint8_t> file;
    std::string error;
    // A seed text that does not build throws, carrying demotext's error message, instead of giving
    // an empty seed list.
    if (!demotext::Build(text, "1.0.fuzz", 0x12345678, file, error))
        throw std::runtime_error("the demo text does not build: " + error);
    // The built bytes go into the seed as a string, byte for byte.
    return {{"records.dmo", std::string(file.begin(), file.end())}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_demo)
SEEKSCAPE_FUZZ_SEEDS(seeds)
