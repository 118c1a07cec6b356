// A layout file: its document, then a table laid out at each of its first elements, with a spot of
// its own size bound to every cell name the file holds.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "base/Encoding.h"
#include "base/XmlNodeReader.h"
#include "fenwix/gui/GridLayout.h"
#include "fenwix/gui/Spots.h"

namespace {

namespace fenwix = velko::fenwix;

fuzz::Outcome read_layout(fuzz::Input input)
{
    const std::string path = fuzz::write_file("layout.xml", input.view());
    fenwix::forget_layout_documents();
    const fenwix::xml::XmlNodeReader& document = fenwix::layout_document(path);

    // Element paths breadth first, and the cell names.
    std::vector<std::string> paths;
    std::set<std::string> names;
    std::vector<std::pair<std::string, fenwix::xml::NodePtr>> pending;
    for (const fenwix::xml::NodePtr& node : document.nodes())
        pending.emplace_back(node->name(), node);
    for (std::size_t i = 0; i < pending.size() && i < 64; ++i) {
        const auto [node_path, node] = pending[i];
        paths.push_back(node_path);
        if (const fenwix::xml::Attribute* name = node->attribute("cn"))
            names.insert(velko::utf16_to_cp1251(name->value()));
        for (const fenwix::xml::NodePtr& child : node->children())
            pending.emplace_back(node_path + "/" + child->name(), child);
    }

    for (std::size_t p = 0; p < paths.size() && p < 8; ++p) {
        std::vector<std::unique_ptr<fenwix::BasicSpot>> spots;
        fenwix::GridLayout layout(path, paths[p]);
        int size = 1;
        for (const std::string& name : names) {
            spots.push_back(std::make_unique<fenwix::BasicSpot>());
            spots.back()->set_dimensions(size * 7 % 300, size * 13 % 200);
            layout.bind_spot(spots.back().get(), name);
            ++size;
        }
        // Laid out here, as the layout goes, before its spots.
    }
    const bool whole = document.whole();
    fenwix::forget_layout_documents();
    return whole ? fuzz::Outcome::read : fuzz::Outcome::refused;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    return {{"table.xml",
             "<layout><table position=\"100; 200\">\n"
             "<row align=\"left\" padding=\"4\"><cell cn=\"a\"/><cell cn=\"a\"/><cell cn=\"b\" align=\"hcenter\"/></row>\n"
             "<row padding_left=\"2\" padding_top=\"3\"><cell cn=\"c\" align=\"right|bottom\"/><cell cn=\"d\"/><cell cn=\"b\"/></row>\n"
             "<row><cell cn=\"e\" padding_right=\"9\" padding_bottom=\"1\"/></row>\n"
             "</table></layout>\n"}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_layout)
SEEKSCAPE_FUZZ_SEEDS(seeds)
