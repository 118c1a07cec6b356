// The two XML trees over one file: the flat key tree with its typed reads, and the wrapper's node
// tree with its path lookups.
#include "FuzzTarget.h"
#include "base/XmlTree.h"
#include "base/XmlNodeReader.h"

namespace {

fuzz::Outcome read_trees(fuzz::Input input)
{
    const std::string path = fuzz::write_file("input.xml", input.view());

    velko::XmlTree tree;
    fuzz::check(tree.load(path.c_str()), "an existing file did not open");
    for (const auto& [key, value] : tree.values()) {
        fuzz::check(key.find("@") != std::string::npos, "a key names no attribute");
        fuzz::check(tree.exists(key), "a key read does not exist");
        // The typed reads raise their conversion errors, which the readers of the tree handle.
        for (int kind = 0; kind < 4; ++kind) {
            try {
                switch (kind) {
                case 0: (void)tree.get_int(key.c_str(), 0); break;
                case 1: (void)tree.get_uint(key.c_str(), 0); break;
                case 2: (void)tree.value_float(key.c_str(), 0.0f); break;
                default: (void)tree.value_bool(key.c_str(), false); break;
                }
            } catch (const std::domain_error&) {
            }
        }
    }

    velko::fenwix::xml::XmlNodeReader nodes;
    fuzz::check(nodes.load(path), "an existing file did not open");
    // The path down the first children finds a node, unless a name holds a separator itself.
    std::string first_path;
    bool plain = true;
    for (velko::fenwix::xml::NodePtr node = nodes.nodes().empty() ? nullptr : nodes.nodes().front(); node;
         node = node->children().empty() ? nullptr : node->children().front()) {
        plain = plain && !node->name().empty() && node->name().find_first_of("/\\") == std::string::npos;
        first_path += (first_path.empty() ? "" : "/") + node->name();
        if (first_path.size() > 4096)
            break;
    }
    if (plain && !first_path.empty())
        fuzz::check(nodes.node(first_path) != nullptr, "the path of the first nodes finds nothing");
    return nodes.whole() ? fuzz::Outcome::read : fuzz::Outcome::refused;
}


std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    return {fuzz::file_seed("campaign.xml", from.demo + "data/logic/levels/campaign.xml"),
            fuzz::file_seed("common_skin.xml", from.demo + "data/common_skin.xml"),
            {"numbered.xml", "<r v=\"1\"><item. a=\"x\"><sub. b=\"2.5\"/></item.><item. a=\"&lt;y&gt;\"/></r>\n"}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_trees)
SEEKSCAPE_FUZZ_SEEDS(seeds)
