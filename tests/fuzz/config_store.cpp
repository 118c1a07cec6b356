// The configuration store over one file, every value through the typed conversions; what loads is
// saved and loaded again and must hold the same nodes.
#include <algorithm>

#include "FuzzTarget.h"
#include "base/ConfigStore.h"

namespace {

velko::ConfigStore::Nodes sorted(velko::ConfigStore::Nodes nodes)
{
    for (auto& [node, attributes] : nodes)
        std::sort(attributes.begin(), attributes.end());
    return nodes;
}

std::string describe(const velko::ConfigStore::Nodes& nodes)
{
    std::string text;
    for (const auto& [node, attributes] : nodes) {
        text += "[" + node + "]";
        for (const auto& [name, value] : attributes)
            text += " {" + name + "}={" + value + "}";
        text += " ";
    }
    return text;
}

fuzz::Outcome read_store(fuzz::Input input)
{
    const std::string path = fuzz::write_file("store.cfg.xml", input.view());
    velko::ConfigStore store;
    fuzz::check(store.load(path), "an existing file did not open");
    const velko::ConfigStore::Nodes nodes = store.nodes();

    for (const auto& [node, attributes] : nodes) {
        for (const auto& [name, text] : attributes) {
            const std::string key = node + "/@" + name;
            // A text that does not convert raises the conversion's domain error, which callers handle.
            try {
                const int number = store.get<int>(key, 0);
                velko::fenwix::ConfigAttribute back;
                back = static_cast<std::int32_t>(number);
                fuzz::check(static_cast<int>(back) == number, "an int does not convert back");
            } catch (const std::domain_error&) {
            }
            try {
                (void)store.get<unsigned int>(key, 0u);
            } catch (const std::domain_error&) {
            }
            try {
                (void)store.get<float>(key, 0.0f);
            } catch (const std::domain_error&) {
            }
            try {
                (void)store.get<bool>(key, false);
            } catch (const std::domain_error&) {
            }
        }
    }

    const std::string again = fuzz::work_folder() + "again.cfg.xml";
    fuzz::check(store.save(again), "a store read could not be saved");
    velko::ConfigStore second;
    fuzz::check(second.load(again), "a saved store did not open");
    // The order of a node's attributes follows its elements in the file, which the save merges: the
    // names and their values must stay.
    if (sorted(second.nodes()) != sorted(nodes))
        fuzz::finding("a saved store reads back otherwise: " + describe(nodes) + " became " + describe(second.nodes()));
    return fuzz::Outcome::read;
}


std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    velko::ConfigStore store;
    store.set("app/@fullscreen", true);
    store.set("app/@volume", 80);
    store.set("app/@gamma", 1.25f);
    store.set("profiles/@last_logged", std::string("\xc8\xe3\xf0\xee\xea <&>"));
    store.set("a/b/c/@deep", 3u);
    const std::string path = fuzz::work_folder() + "seed.cfg.xml";
    if (!store.save(path))
        throw std::runtime_error("the store was not saved");
    return {fuzz::file_seed("user.cfg.xml", path)};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_store)
SEEKSCAPE_FUZZ_SEEDS(seeds)
