// The wrapper's XML property file: what loads is saved and loaded again, and must compare equal.
#include "FuzzTarget.h"
#include "PropertiesText.h"

namespace {

// Follows the binary target's steps through the XML manager.
fuzz::Outcome read_properties(fuzz::Input input)
{
    const std::string path = fuzz::write_file("properties.xml", input.view());
    velko::fenwix::FenwixPropertyManager manager;
    manager.load(path.c_str());
    if (manager.groups().empty())
        return fuzz::Outcome::refused;
    // The text of the whole file is built only so that its building runs; the result is discarded.
    const std::string first = fuzz::groups_text(manager);
    (void)manager.file_text();

    const std::string again = fuzz::work_folder() + "again.xml";
    manager.save(again.c_str());
    velko::fenwix::FenwixPropertyManager second;
    second.load(again.c_str());
    if (fuzz::groups_text(second) != first)
        fuzz::finding("a saved property file reads back otherwise: " + first + " became " + fuzz::groups_text(second));
    return fuzz::Outcome::read;
}


// Two seeds: the demo's own property file and one saved here, whose second value holds the
// characters that XML must escape.
std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    velko::fenwix::FenwixPropertyManager manager;
    // The group names are slash paths ending in a dotted, numbered item.
    const auto group = manager.create_group("screens/main/item.00001");
    group->add_property(std::make_shared<velko::properties::Property>(&manager, "x", "10"));
    const auto other = manager.create_group("screens/main/item.00002");
    other->add_property(std::make_shared<velko::properties::Property>(&manager, "x", "<20 & 'y'>"));
    const std::string path = fuzz::work_folder() + "seed.xml";
    manager.save(path.c_str());
    return {fuzz::file_seed("properties.xml", from.demo + "data/properties.xml"), fuzz::file_seed("saved.xml", path)};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_properties)
SEEKSCAPE_FUZZ_SEEDS(seeds)
