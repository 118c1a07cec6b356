// The skins. Flattening a generated skin of 5,000 values against a plain item loop of the XML parser
// over the same file (target: at most 2x). The level model's per-frame question of the common skin,
// value_exist_at and float_value of one value registered in the property manager, against one
// std::map lookup of its key (target: at most 10x); also without property managers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include <unistd.h>

#include "base/PropertyManager.h"
#include "fenwix/gui/Skin.h"
#include "base/XMLParser.h"

namespace {

namespace sfs = std::filesystem;
namespace fenwix = velko::fenwix;

// 1,000 screens' elements of 5 attributes each, in 50 screens, as a skin file has them.
std::string make_skin()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<menu>\r\n";
    for (int screen = 0; screen < 50; ++screen) {
        xml += "  <screen" + std::to_string(screen) + ">\r\n";
        for (int element = 0; element < 20; ++element) {
            const std::string n = std::to_string(element);
            xml += "    <element" + n + " position=\"" + std::to_string(10 * element) + ";" +
                   std::to_string(20 * screen) + "\" dimensions=\"120;40\" color=\"240;220;170;255\" path=\"images/b" +
                   n + ".png\" alpha=\"0." + n + "\"/>\r\n";
        }
        xml += "  </screen" + std::to_string(screen) + ">\r\n";
    }
    xml += "</menu>\r\n";
    return xml;
}

// The generated skin in the temporary folder, removed at exit.
struct SkinFile {
    SkinFile()
        : path((sfs::temp_directory_path() / ("seekscape-skin-bench-" + std::to_string(::getpid()) + ".xml")).string())
    {
        std::ofstream(path, std::ios::binary) << make_skin();
    }
    ~SkinFile()
    {
        std::error_code ignored;
        sfs::remove(path, ignored);
    }

    std::string path;
};

const std::string& skin_path()
{
    static const SkinFile file;
    return file.path;
}

void BM_FlattenSkin(benchmark::State& state)
{
    for (auto _ : state) {
        fenwix::Skin skin(false, "en", nullptr);
        skin.read_values(skin_path());
        if (skin.values().size() != 5000)
            state.SkipWithError("the skin does not hold 5,000 values");
        benchmark::DoNotOptimize(skin.values().size());
    }
}
BENCHMARK(BM_FlattenSkin)->Unit(benchmark::kMillisecond);

void BM_ParserItemLoop(benchmark::State& state)
{
    for (auto _ : state) {
        Zest::XMLParser parser;
        parser.OpenFile(skin_path());
        Zest::XMLItem item;
        std::size_t attributes = 0;
        while (parser.NextItem(&item))
            attributes += item.mAttributes.size();
        benchmark::DoNotOptimize(attributes);
    }
}
BENCHMARK(BM_ParserItemLoop)->Unit(benchmark::kMillisecond);

// The common skin of the level model, with the value taken over as a property (as the first read
// of a running game leaves it), or without property managers.
class CommonSkinRead : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State& state) override
    {
        m_with_managers = state.range(0) != 0;
        if (m_with_managers) {
            fenwix::set_property_manager(&m_common);
            fenwix::set_user_property_manager(&m_user);
        }
        const sfs::path file = sfs::temp_directory_path() / ("seekscape-common-bench-" + std::to_string(::getpid()) + ".xml");
        std::ofstream(file, std::ios::binary) << "<menu><game tip_restore_time=\"30\" score_initial=\"1000\"/></menu>";
        m_skin = std::make_unique<fenwix::Skin>(true, "en", nullptr);
        m_skin->read_values(file.string());
        sfs::remove(file);
        m_skin->float_value("menu/game", "tip_restore_time");
    }
    void TearDown(const benchmark::State&) override
    {
        m_skin.reset();
        fenwix::set_property_manager(nullptr);
        fenwix::set_user_property_manager(nullptr);
    }

protected:
    bool m_with_managers = false;
    fenwix::FenwixPropertyManager m_common;
    fenwix::FenwixPropertyManager m_user;
    std::unique_ptr<fenwix::Skin> m_skin;
};

BENCHMARK_DEFINE_F(CommonSkinRead, ValueExistAndFloat)(benchmark::State& state)
{
    const std::string path = "menu/game", name = "tip_restore_time";
    for (auto _ : state) {
        float value = 0.0f;
        if (m_skin->value_exist_at(path, name))
            value = m_skin->float_value(path, name);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK_REGISTER_F(CommonSkinRead, ValueExistAndFloat)->ArgName("managers")->Arg(1)->Arg(0);

void BM_MapLookup(benchmark::State& state)
{
    std::map<std::string, float> values;
    for (int i = 0; i < 40; ++i)
        values["menu/game/@value" + std::to_string(i)] = float(i);
    values["menu/game/@tip_restore_time"] = 30.0f;
    const std::string key = "menu/game/@tip_restore_time";
    for (auto _ : state) {
        const auto found = values.find(key);
        benchmark::DoNotOptimize(found == values.end() ? 0.0f : found->second);
    }
}
BENCHMARK(BM_MapLookup);

} // namespace
