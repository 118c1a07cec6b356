// Object streams against the plain binary stream: 10,000 objects written into one stream on memory
// and read back, against the same fields written and read without records. Undo snapshots copy whole
// documents this way on every editor action. Target: within 2x the plain stream.
//
// Two object sizes: four plain fields (the case the target names: records cost the most there), and
// a dozen fields with a name, as the game's scene objects have. The small objects also go to a file,
// as a save file does (there the size field must not cost a seek, which writes out the buffer).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ObjectStream.h"

namespace {

using namespace velko;

constexpr int object_count = 10000;

// Four fields, 16 bytes of data.
class SmallItem : public io::Object {
public:
    void write(io::OStream& out) const override { out << id << x << y << flags; }
    void read(io::IStream& in) override { in >> id >> x >> y >> flags; }

    void fill(int i)
    {
        id = i;
        x = static_cast<float>(i) * 0.5f;
        y = static_cast<float>(i) * 0.25f;
        flags = i & 7;
    }

    std::int32_t id = 0;
    float x = 0;
    float y = 0;
    std::int32_t flags = 0;
};

// A dozen fields with a name, about 60 bytes of data.
class SceneItem : public io::Object {
public:
    void write(io::OStream& out) const override
    {
        out << version << id << name << x << y << width << height << layer << flags << visible << alpha << frame;
    }
    void read(io::IStream& in) override
    {
        in >> version >> id >> name >> x >> y >> width >> height >> layer >> flags >> visible >> alpha >> frame;
    }

    void fill(int i)
    {
        id = i;
        name = "object_" + std::to_string(i);
        x = static_cast<float>(i % 1024);
        y = static_cast<float>(i % 768);
        width = 64;
        height = 48;
        layer = i % 5;
        flags = i & 7;
        visible = (i & 1) != 0;
        alpha = 0.75f;
        frame = i % 12;
    }

    std::uint8_t version = 3;
    std::int32_t id = 0;
    std::string name;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    std::int32_t layer = 0;
    std::int32_t flags = 0;
    bool visible = false;
    float alpha = 1;
    std::int32_t frame = 0;
};

Factory<SmallItem> s_small_factory("class velko::bench::SmallItem");
Factory<SceneItem> s_scene_factory("class velko::bench::SceneItem");

template <class Item>
std::vector<std::unique_ptr<Item>> make_items()
{
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < object_count; ++i) {
        items.push_back(std::make_unique<Item>());
        items.back()->fill(i);
    }
    return items;
}

template <class Item>
void write_objects(MemBuf& buffer, const std::vector<std::unique_ptr<Item>>& items)
{
    io::OStream out(&buffer);
    for (const auto& item : items)
        io::write_object(out, item.get());
}

template <class Item>
void write_plain(MemBuf& buffer, const std::vector<std::unique_ptr<Item>>& items)
{
    io::OStream out(&buffer);
    for (const auto& item : items)
        item->write(out);
}

template <class Item>
void BM_WriteObjects(benchmark::State& state)
{
    const auto items = make_items<Item>();
    for (auto _ : state) {
        MemBuf buffer;
        write_objects(buffer, items);
        benchmark::DoNotOptimize(buffer.size());
    }
    state.SetItemsProcessed(state.iterations() * object_count);
}

template <class Item>
void BM_WritePlain(benchmark::State& state)
{
    const auto items = make_items<Item>();
    for (auto _ : state) {
        MemBuf buffer;
        write_plain(buffer, items);
        benchmark::DoNotOptimize(buffer.size());
    }
    state.SetItemsProcessed(state.iterations() * object_count);
}

template <class Item>
void BM_ReadObjects(benchmark::State& state)
{
    MemBuf buffer;
    write_objects(buffer, make_items<Item>());
    for (auto _ : state) {
        buffer.pubseekpos(0, std::ios_base::in);
        io::IStream in(&buffer);
        std::vector<std::unique_ptr<Item>> items;
        items.reserve(object_count);
        for (int i = 0; i < object_count; ++i)
            items.emplace_back(io::read_object<Item>(in));
        benchmark::DoNotOptimize(items.back()->flags);
    }
    state.SetItemsProcessed(state.iterations() * object_count);
}

// The same objects made by the reader itself, as a plain format must.
template <class Item>
void BM_ReadPlainIntoNewObjects(benchmark::State& state)
{
    MemBuf buffer;
    write_plain(buffer, make_items<Item>());
    for (auto _ : state) {
        buffer.pubseekpos(0, std::ios_base::in);
        io::IStream in(&buffer);
        std::vector<std::unique_ptr<Item>> items;
        items.reserve(object_count);
        for (int i = 0; i < object_count; ++i) {
            items.push_back(std::make_unique<Item>());
            items.back()->read(in);
        }
        benchmark::DoNotOptimize(items.back()->flags);
    }
    state.SetItemsProcessed(state.iterations() * object_count);
}

// The fields alone, into objects that exist already: for scale only. Reading objects makes them, so
// the reads' target is against the plain stream into new objects above.
template <class Item>
void BM_ReadPlainFieldsOnly(benchmark::State& state)
{
    MemBuf buffer;
    write_plain(buffer, make_items<Item>());
    std::vector<Item> items(object_count);
    for (auto _ : state) {
        buffer.pubseekpos(0, std::ios_base::in);
        io::IStream in(&buffer);
        for (Item& item : items)
            item.read(in);
        benchmark::DoNotOptimize(items.back().flags);
    }
    state.SetItemsProcessed(state.iterations() * object_count);
}

std::string bench_file()
{
    return (std::filesystem::temp_directory_path() / "seekscape_object_stream_bench.bin").string();
}

template <class Item>
void BM_WriteObjectsToFile(benchmark::State& state)
{
    const auto items = make_items<Item>();
    const std::string path = bench_file();
    for (auto _ : state) {
        io::OFStream out(path);
        for (const auto& item : items)
            io::write_object(out, item.get());
        out.close();
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * object_count);
}

template <class Item>
void BM_WritePlainToFile(benchmark::State& state)
{
    const auto items = make_items<Item>();
    const std::string path = bench_file();
    for (auto _ : state) {
        io::OFStream out(path);
        for (const auto& item : items)
            item->write(out);
        out.close();
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * object_count);
}

BENCHMARK_TEMPLATE(BM_WriteObjects, SmallItem);
BENCHMARK_TEMPLATE(BM_WritePlain, SmallItem);
BENCHMARK_TEMPLATE(BM_ReadObjects, SmallItem);
BENCHMARK_TEMPLATE(BM_ReadPlainIntoNewObjects, SmallItem);
BENCHMARK_TEMPLATE(BM_ReadPlainFieldsOnly, SmallItem);
BENCHMARK_TEMPLATE(BM_WriteObjects, SceneItem);
BENCHMARK_TEMPLATE(BM_WritePlain, SceneItem);
BENCHMARK_TEMPLATE(BM_ReadObjects, SceneItem);
BENCHMARK_TEMPLATE(BM_ReadPlainIntoNewObjects, SceneItem);
BENCHMARK_TEMPLATE(BM_ReadPlainFieldsOnly, SceneItem);
BENCHMARK_TEMPLATE(BM_WriteObjectsToFile, SmallItem);
BENCHMARK_TEMPLATE(BM_WritePlainToFile, SmallItem);

} // namespace
