// A brush data file (a recorded brush stroke) loaded over a 16 x 12 picture, adapted to its size.
// What was loaded is saved, loaded again and saved once more: the two files must be the same bytes.
// Then the stroke plays, wiping the picture away.
#include <cstdint>
#include <memory>

#include "FuzzTarget.h"
#include "framework/display/MemoryImage.h"
#include "gamescreen/BrushEffect.h"

namespace {

namespace gui = velko::game::gui;

std::shared_ptr<Zest::MemoryImage> picture()
{
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(16, 12);
    std::uint32_t* bits = image->GetBits();
    for (std::uint32_t i = 0; i < 16 * 12; ++i)
        bits[i] = 0xFF000000u | (i * 2654435761u >> 8);
    image->BitsChanged();
    return image;
}

// The effect's save as bytes.
std::string saved(const gui::BrushEffect& effect, const std::string& name)
{
    const std::string path = fuzz::work_folder() + name;
    fuzz::check(effect.save(path), "a brush stroke loaded could not be saved");
    return fuzz::read_file(path);
}

fuzz::Outcome read_brush(fuzz::Input input)
{
    const std::string path = fuzz::write_file("brush_data.dat", input.view());
    gui::BrushEffect effect;
    effect.set_image(picture());
    if (!effect.load(path))
        return fuzz::Outcome::refused;

    const std::string first = saved(effect, "first.dat");
    gui::BrushEffect again;
    again.set_image(picture());
    fuzz::check(again.load(fuzz::work_folder() + "first.dat"), "a brush stroke saved does not load");
    fuzz::check(saved(again, "second.dat") == first, "a brush stroke saved reads back otherwise");

    effect.start_play(gui::BrushEffect::erase, 0.1f);
    effect.update_play(0.01f);
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    const std::string effects = from.demo + "data/gui/effects/";
    return {fuzz::file_seed("element_text.dat", effects + "TaskElementDisappearance/brush_data__element_text.dat"),
            fuzz::file_seed("element_image.dat", effects + "TaskElementDisappearance/brush_data__element_image.dat"),
            fuzz::file_seed("push_screen.dat", effects + "BrushPushScreenEffect/brush_data.dat")};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_brush)
SEEKSCAPE_FUZZ_SEEDS(seeds)
