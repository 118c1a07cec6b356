// The files of a level and of the objects catalogue; the first byte chooses, the rest is the file:
//   "L" the level description (with no marking): the cellar started from it, stepped, and opened in
//       the editor;
//   "O" an objects file, as the level's own "_objs.xml" and as the catalogue's static, animated and
//       compound files, read through the objects data reader; every rain read falls for a few
//       updates on a small mask;
//   "S" the catalogue's "scalings.dat";
//   "M" the mask cache "mask_data.dat", its masks built over 32 x 32 pictures; what was read is
//       written, read and written again, and the two writings must be the same bytes.
#include "LevelTargets.h"
#include "base/Stream.h"
#include "campaign/MaskData.h"
#include "campaign/ObjsDataReader.h"
#include "framework/display/MemoryImage.h"
#include "gamescreen/RainDrawer.h"
#include "platform/CrtRandom.h"
#include "shell/ImagesCache.h"

namespace {

namespace core = velko::game::core;
namespace gui = velko::game::gui;

// A 4 x 4 picture for every name the rain asks for.
class RainPictures : public gui::ImagesCache {
protected:
    ImagePtr load_file(const std::string&) override
    {
        auto picture = std::make_shared<Zest::MemoryImage>(nullptr);
        picture->Create(4, 4);
        picture->Clear();
        ImagePtr handle;
        handle.SetKeptImage(std::move(picture));
        return handle;
    }
};

// The rain of the presentation, at its rate, over an opaque mask.
void rain_on(const velko::game::logic::PresentationDataPtr& presentation)
{
    auto mask = std::make_shared<Zest::MemoryImage>(nullptr);
    mask->Create(4, 4);
    for (int i = 0; i < 16; ++i)
        mask->GetBits()[i] = 0xFF000000u;
    gui::RainDrawer rain(nullptr, mask, {10.0f, 20.0f}, presentation, std::make_unique<RainPictures>());
    for (int step = 0; step < 3; ++step)
        rain.update(0.1f);
    fuzz::check(rain.drops().size() <= 3 * gui::RainDrawer::max_drops_per_update, "a rain made more drops than its caps");
}

fuzz::Outcome read_description(std::string_view file)
{
    fuzz::Cellar cellar(std::string(file), "");
    fuzz::logic::Game game;
    platform::crt_srand(1);
    game.init(*cellar.creator);
    for (int step = 0; step < 3; ++step)
        game.update(0.25f);
    (void)game.use_tip();
    game.set_editor_mode(1);
    return fuzz::Outcome::read;
}

fuzz::Outcome read_objects(std::string_view file)
{
    fuzz::write_file("levels/cellar_objs.xml", file);
    for (const char* name : {"Static.xml", "Animated.xml", "Compound.xml"})
        fuzz::write_file(std::string("objects/") + name, file);
    fuzz::write_file("images/shadows/shadows.xml", file);
    core::ObjsDataReader reader;
    reader.read_level_objs(fuzz::work_folder() + "levels/cellar");
    reader.read_all(false);
    for (const auto& [name, record] : reader.data().contents().objs) {
        if (record)
            (void)reader.load_image(record->presentation_name(), true);
    }
    platform::crt_srand(1);
    for (const auto& [name, presentation] : reader.data().contents().presentations) {
        if (presentation && presentation->out_type == velko::game::logic::PresentationData::out_rain)
            rain_on(presentation);
    }
    return fuzz::Outcome::read;
}

fuzz::Outcome read_scalings(std::string_view file)
{
    fuzz::write_file("objects/scalings.dat", file);
    core::ObjsDataReader reader;
    reader.read_scalings();
    return fuzz::Outcome::read;
}

fuzz::Outcome read_masks(std::string_view file)
{
    const std::string path = fuzz::write_program_file(core::ObjsDataReader::mask_data_path, file);
    std::string first;
    {
        core::ObjsDataReader reader;
        reader.read_mask_data();
        for (const auto& [name, mask] : reader.masks()) {
            fuzz::check(reader.mask(name) == mask, "a mask is not found by its name");
            (void)reader.load_image(name, true);
        }
        reader.write_mask_data();
        first = fuzz::read_file(path);
    }
    core::ObjsDataReader again;
    again.read_mask_data();
    again.write_mask_data();
    fuzz::check(fuzz::read_file(path) == first, "a mask cache written reads back otherwise");
    return fuzz::Outcome::read;
}

fuzz::Outcome read_input(fuzz::Input input)
{
    if (input.size == 0)
        return fuzz::Outcome::refused;
    fuzz::LevelSettings settings;
    const std::string_view file = input.view().substr(1);
    switch (input.data[0]) {
    case 'O': return read_objects(file);
    case 'S': return read_scalings(file);
    case 'M': return read_masks(file);
    default: return read_description(file);
    }
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    fuzz::LevelSettings settings;
    std::vector<fuzz::Seed> made{
        {"cellar.xml", 'L' + fuzz::cellar_description()},
        {"objs.xml", 'O' + test_world::catalogue_xml(test_world::default_catalogue())},
        {"static.xml", 'O' + fuzz::file_seed("", from.demo + "data/logic/objects/static.xml").bytes}};

    velko::io::OMemFileStream scalings;
    scalings << std::uint8_t{0} << std::uint32_t{2} << std::string("apple.png") << 0.5f << std::string("book.png")
             << 1.25f;
    made.push_back({"scalings.dat", 'S' + std::string(scalings.bytes())});

    // The reader's own writer, over a mask painted on a picture; the file is written where it is
    // found, in the program's folder.
    const std::string path = fuzz::write_program_file(core::ObjsDataReader::mask_data_path, "");
    core::ObjsDataReader reader;
    auto mask = std::make_shared<core::MaskData>("cut", velko::math::Vector2{50, 40}, "cup.png",
                                                 velko::math::Vector2{10, 20});
    mask->build(reader);
    mask->recrop();
    for (int i = 0; i < 6; ++i)
        mask->paint(reader.data(), 12 + i, 22 + i / 2, 200, core::MaskData::paint_raise);
    reader.add_mask(mask);
    reader.write_mask_data();
    made.push_back({"mask_data.dat", 'M' + fuzz::read_file(path)});
    return made;
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_input)
SEEKSCAPE_FUZZ_SEEDS(seeds)
