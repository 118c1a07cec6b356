// The property manager's binary file: what loads is saved and loaded again, and must compare equal.
#include "FuzzTarget.h"
#include "PropertiesText.h"

namespace {

// The manager loads only from a path, so the input becomes a file first; a file that yields no
// group is refused.
fuzz::Outcome read_properties(fuzz::Input input)
{
    const std::string path = fuzz::write_file("properties.bin", input.view());
    velko::properties::PropertyManager manager;
    manager.load(path.c_str());
    if (manager.groups().empty())
        return fuzz::Outcome::refused;
    // The comparison uses the groups' text and not file bytes, so a saved file laid out
    // differently from the input still passes.
    const std::string first = fuzz::groups_text(manager);

    const std::string again = fuzz::work_folder() + "again.bin";
    manager.save(again.c_str());
    velko::properties::PropertyManager second;
    second.load(again.c_str());
    // A mismatch is recorded with both texts as a finding rather than a check, and the run still
    // returns read.
    if (fuzz::groups_text(second) != first)
        fuzz::finding("a saved property file reads back otherwise: " + first + " became " + fuzz::groups_text(second));
    return fuzz::Outcome::read;
}


// The seed is written by the manager's own save: two groups, one named with a slash, and a title
// made of bytes above 0x7F.
std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    velko::properties::PropertyManager manager;
    const auto app = manager.create_group("app");
    app->add_property(std::make_shared<velko::properties::Property>(&manager, "ProdName", "Seekscape"));
    app->add_property(std::make_shared<velko::properties::Property>(&manager, "volume", "80"));
    const auto level = manager.create_group("levels/parlour");
    level->add_property(std::make_shared<velko::properties::Property>(&manager, "title", "\xcf\xe0\xf0"));
    const std::string path = fuzz::work_folder() + "seed.bin";
    manager.save(path.c_str());
    return {fuzz::file_seed("properties.bin", path)};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_properties)
SEEKSCAPE_FUZZ_SEEDS(seeds)
