// XML reading speed on a generated level-like file of about 1 MB, read from the disk and from an
// archive: the parser's items, the keyed tree and the node tree, each against the plain reference of
// reading the file's bytes one at a time through the same file layer.
// Targets: items within 4x the reference, the trees within 8x.
// Deep nesting: files 10,000 elements deep (the most the keyed tree reads), bare down to one
// attributed leaf and with an attribute on every (numbered) element; the keyed tree against the
// parser's own pass over the same file. Target: the bare file's tree within 3x the parser's items.
// The other file's keys spell their whole paths, some 400 MB together: writing them is its measure,
// and its reference (BM_ReferenceKeys) writes the same keys and values, each into a string of its own,
// with nothing parsed, looked up or sorted. Target: that file's tree within 3x its reference.
// The configuration store on both deep files against the node tree of the same file: its nodes
// share their names' beginnings, so the keyed file is read in time growing with its length. Target:
// within 3x the node tree.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "base/XmlTree.h"
#include "base/XmlNodeReader.h"
#include "base/PakInterface.h"
#include "base/XMLParser.h"

namespace {

namespace sfs = std::filesystem;

// Scenes of hidden objects with their pictures, places and hints, as a level description has them.
std::string make_level(std::size_t target_size)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                      "<level name=\"Old Lighthouse\" version=\"3\" music=\"data/music/sea.ogg\">\r\n";
    for (int scene = 0; xml.size() < target_size; ++scene) {
        const std::string id = std::to_string(scene);
        xml += "  <scene id=\"" + id + "\" background=\"data/levels/lighthouse/scene" + id +
               ".jpg\" time=\"600\">\r\n";
        xml += "    <description>A dusty room full of old things, lit by a single lamp.</description>\r\n";
        for (int object = 0; object < 40; ++object) {
            const std::string name = "object" + id + "_" + std::to_string(object);
            xml += "    <object name=\"" + name + "\" x=\"" + std::to_string(17 * object % 1024) + "\" y=\"" +
                   std::to_string(29 * object % 768) + "\" layer=\"" + std::to_string(object % 5) +
                   "\" image=\"data/objects/" + name + ".png\" flags=\"hidden;clickable\">\r\n";
            xml += "      <area points=\"10;20;30;40;50;60\" />\r\n";
            xml += "      <hint delay=\"5\">Look behind the lamp &amp; under the rug.</hint>\r\n";
            xml += "    </object>\r\n";
        }
        xml += "  </scene>\r\n";
    }
    xml += "</level>\r\n";
    return xml;
}

constexpr int k_deep = 10000;

// Elements nested `depth` deep, root and leaf included: between them bare ones with an attribute on
// the leaf only, or numbered ones each with an attribute of its own.
std::string make_deep(int depth, bool keyed)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<deep>";
    for (int level = 2; level < depth; ++level)
        xml += keyed ? "<a. i=\"" + std::to_string(level) + "\">" : std::string("<a>");
    xml += "<leaf k=\"bottom\"/>";
    for (int level = 2; level < depth; ++level)
        xml += keyed ? "</a.>" : "</a>";
    xml += "</deep>\r\n";
    return xml;
}

void put_u8(std::string& out, std::uint8_t value) { out += static_cast<char>(value); }
void put_u32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        put_u8(out, static_cast<std::uint8_t>(value >> (8 * i)));
}

// An archive holding one entry, in the layer's format.
std::string make_archive(const std::string& name, const std::string& data)
{
    std::string out;
    put_u32(out, Zest::PakSignature);
    put_u32(out, Zest::PakVersion);
    put_u8(out, 0);
    put_u8(out, static_cast<std::uint8_t>(name.size()));
    out += name;
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    put_u32(out, 0);
    put_u32(out, 0);
    put_u8(out, Zest::PakEndMarkerFlag);
    out += data;
    for (char& c : out)
        c = static_cast<char>(static_cast<std::uint8_t>(c) ^ Zest::PakScrambleByte);
    return out;
}

void write_file(const sfs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The files read: the level on disk and in an archive, and the two deep files on disk.
enum Source { Disk, Archive, DeepBare, DeepKeyed, SourceCount };

// The files, made once for the whole run and removed at its end.
class Files {
public:
    Files()
    {
        std::string pattern = (sfs::temp_directory_path() / "seekscape-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
        m_root = pattern;
        // Nothing of the run lands in the user's real folders.
        const std::pair<const char*, const char*> user_folders[] = {
            {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"}};
        for (const auto& [variable, folder] : user_folders) {
            sfs::create_directories(m_root / folder);
            ::setenv(variable, (m_root / folder).c_str(), 1);
        }

        const std::string level = make_level(1 << 20);
        m_size[Disk] = m_size[Archive] = level.size();
        m_path[Disk] = (m_root / "level.xml").string();
        write_file(m_path[Disk], level);

        const sfs::path archive = m_root / "bench.pak";
        write_file(archive, make_archive("bench\\level.xml", level));
        if (!Zest::GetSharedPakInterface()->AddPakFile(archive.string()))
            throw std::runtime_error("the archive was not added");
        m_path[Archive] = "bench/level.xml";

        for (const Source deep : {DeepBare, DeepKeyed}) {
            const std::string xml = make_deep(k_deep, deep == DeepKeyed);
            m_path[deep] = (m_root / (deep == DeepKeyed ? "deep-keyed.xml" : "deep-bare.xml")).string();
            m_size[deep] = xml.size();
            m_entries[deep] = deep == DeepKeyed ? k_deep - 1 : 1;
            write_file(m_path[deep], xml);
        }
    }

    ~Files()
    {
        std::error_code ignored;
        sfs::remove_all(m_root, ignored);
    }

    const std::string& path(Source source) const { return m_path[source]; }
    std::size_t size(Source source) const { return m_size[source]; }
    // The fewest entries a keyed tree of the file has: a cut-off read shows.
    std::size_t entries(Source source) const { return m_entries[source]; }

private:
    sfs::path m_root;
    std::string m_path[SourceCount];
    std::size_t m_size[SourceCount] = {};
    std::size_t m_entries[SourceCount] = {1, 1, 1, 1};
};

const Files& files()
{
    static const Files instance;
    return instance;
}

void finish(benchmark::State& state, Source source)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(files().size(source)));
}

void BM_ReferenceBytes(benchmark::State& state, Source source)
{
    const std::string& path = files().path(source);
    for (auto _ : state) {
        Zest::PakFile* file = Zest::PakOpenFile(path.c_str(), "rb");
        if (!file) {
            state.SkipWithError("cannot open");
            return;
        }
        unsigned char byte;
        std::uint32_t sum = 0;
        while (Zest::PakRead(&byte, 1, 1, file) == 1)
            sum += byte;
        Zest::PakCloseFile(file);
        benchmark::DoNotOptimize(sum);
    }
    finish(state, source);
}

// The keyed deep file's keys and values as its tree holds them ("a.00001/.../@i"), each written into a
// string of its own and kept until the pass ends, as the tree keeps them.
void BM_ReferenceKeys(benchmark::State& state, Source source)
{
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> keys;
        keys.reserve(k_deep);
        std::string path;  // down to the current level
        for (int level = 2; level <= k_deep; ++level) {
            const bool leaf = level == k_deep;
            const std::string_view tail = leaf ? "leaf/@k" : "a.00001/@i";
            std::string key;
            key.reserve(path.size() + tail.size());
            key += path;
            key += tail;
            keys.emplace_back(std::move(key), leaf ? std::string("bottom") : std::to_string(level));
            path += "a.00001/";
        }
        if (keys.size() < files().entries(source)) {
            state.SkipWithError("not all written");
            return;
        }
        benchmark::DoNotOptimize(keys.data());
    }
    finish(state, source);
}

void BM_ParserItems(benchmark::State& state, Source source)
{
    const std::string& path = files().path(source);
    std::int64_t items = 0;
    for (auto _ : state) {
        Zest::XMLParser parser;
        if (!parser.OpenFile(path)) {
            state.SkipWithError("cannot open");
            return;
        }
        Zest::XMLItem item;
        while (parser.NextItem(&item))
            ++items;
        if (parser.HasFailed()) {
            state.SkipWithError("syntax error");
            return;
        }
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kAvgIterations);
    finish(state, source);
}

void BM_XmlTreeLoad(benchmark::State& state, Source source)
{
    const std::string& path = files().path(source);
    for (auto _ : state) {
        velko::XmlTree tree;
        if (!tree.load(path.c_str()) || tree.values().size() < files().entries(source)) {
            state.SkipWithError("not all loaded");
            return;
        }
        benchmark::DoNotOptimize(tree.values().size());
    }
    finish(state, source);
}

void BM_XmlNodeReaderLoad(benchmark::State& state, Source source)
{
    const std::string& path = files().path(source);
    for (auto _ : state) {
        velko::fenwix::xml::XmlNodeReader document;
        if (!document.load(path) || document.nodes().empty()) {
            state.SkipWithError("nothing loaded");
            return;
        }
        benchmark::DoNotOptimize(document.nodes().size());
    }
    finish(state, source);
}

// A deep file (see make_deep) read into a configuration store; the leaf's value shows a whole read.
void BM_ConfigStoreLoad(benchmark::State& state, Source source)
{
    const std::string& path = files().path(source);
    std::string leaf;
    for (int level = 2; level < k_deep; ++level)
        leaf += source == DeepKeyed ? "a./" : "a/";
    leaf += "leaf/@k";
    for (auto _ : state) {
        velko::ConfigStore store;
        if (!store.load(path) || store.get(leaf) != "bottom") {
            state.SkipWithError("not all loaded");
            return;
        }
    }
    finish(state, source);
}

BENCHMARK_CAPTURE(BM_ReferenceBytes, disk, Disk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserItems, disk, Disk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlTreeLoad, disk, Disk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlNodeReaderLoad, disk, Disk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferenceBytes, archive, Archive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserItems, archive, Archive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlTreeLoad, archive, Archive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlNodeReaderLoad, archive, Archive)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserItems, deep_bare, DeepBare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlTreeLoad, deep_bare, DeepBare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConfigStoreLoad, deep_bare, DeepBare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferenceKeys, deep_keyed, DeepKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParserItems, deep_keyed, DeepKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlTreeLoad, deep_keyed, DeepKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConfigStoreLoad, deep_keyed, DeepKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlNodeReaderLoad, deep_keyed, DeepKeyed)->Unit(benchmark::kMillisecond);

} // namespace
