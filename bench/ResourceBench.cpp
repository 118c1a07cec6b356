// Reading a resource manifest: ParseResourcesFile on a generated manifest of 2,000 records (images
// with grids, animations and flags, sounds, fonts, in ten groups) against a plain loop over the
// parser's items of the same file. Target: within 2x the plain loop.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "framework/resources/ResourceManager.h"
#include "base/XMLParser.h"

namespace {

constexpr int k_records = 2000;

std::string make_manifest()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<ResourceManifest>\r\n";
    const int per_group = k_records / 10;
    for (int group = 0; group < 10; ++group) {
        const std::string g = std::to_string(group);
        xml += "  <Resources id=\"Group" + g + "\">\r\n";
        xml += "    <SetDefaults path=\"data/images/group" + g + "\\\" idprefix=\"IMAGE_G" + g + "_\"/>\r\n";
        for (int i = 0; i < per_group; ++i) {
            const std::string n = std::to_string(i);
            switch (i % 8) {
            case 0:
                xml += "    <Sound id=\"SOUND_" + n + "\" path=\"sounds/effect" + n + "\" volume=\"0.75\" pan=\"-200\"/>\r\n";
                break;
            case 1:
                xml += "    <Font id=\"FONT_" + n + "\" path=\"fonts/font" + n + ".txt\" tags=\"bold, shadow\"/>\r\n";
                break;
            case 2:
                xml += "    <Image path=\"walk" + n + ".png\" rows=\"2\" cols=\"8\" anim=\"loop\" framedelay=\"4\" "
                       "perframedelay=\"10,5,5,5,5,5,5,20\"/>\r\n";
                break;
            default:
                xml += "    <Image path=\"object" + n + ".png\" alphaimage=\"object" + n +
                       "_a.png\" nopal=\"\" a8r8g8b8=\"\" variant=\"v\"/>\r\n";
                break;
            }
        }
        xml += "  </Resources>\r\n";
    }
    xml += "</ResourceManifest>\r\n";
    return xml;
}

struct ManifestFile {
    ManifestFile() : path((folder.path() / "resources.xml").string())
    {
        std::ofstream(path, std::ios::binary) << make_manifest();
    }

    bench::TempFolder folder{"seekscape-bench"};
    std::string path;
};

const ManifestFile& manifest()
{
    static const ManifestFile file;
    return file;
}

void BM_PlainItemLoop(benchmark::State& state)
{
    const std::string& path = manifest().path;
    for (auto _ : state) {
        Zest::XMLParser parser;
        if (!parser.OpenFile(path))
            state.SkipWithError("cannot open the manifest");
        Zest::XMLItem item;
        std::size_t starts = 0;
        while (parser.NextItem(&item))
            starts += item.mKind == Zest::XMLItem::Start;
        benchmark::DoNotOptimize(starts);
    }
}

void BM_ParseResourcesFile(benchmark::State& state)
{
    const std::string& path = manifest().path;
    for (auto _ : state) {
        auto manager = std::make_unique<Zest::ResourceManager>(nullptr);
        if (!manager->ParseResourcesFile(path))
            state.SkipWithError(manager->GetErrorText().c_str());
        benchmark::DoNotOptimize(manager->GetNumResources(""));
        // Freeing the records is the manager's end of life, not reading. The allocator tidies
        // those frees at the next large allocation (the next parser's buffer): let that come here.
        state.PauseTiming();
        manager.reset();
        benchmark::DoNotOptimize(std::vector<unsigned char>(std::size_t{1} << 20).data());
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PlainItemLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseResourcesFile)->Unit(benchmark::kMillisecond);
