// A level's marking file (the places of its hidden objects), beside the cellar's description: the
// level started from both, in play mode and in the editor. What was read is written again, read into
// a fresh marking and written once more: the two writings must be the same bytes.
#include "LevelTargets.h"
#include "base/Stream.h"
#include "platform/CrtRandom.h"

namespace {

std::string body_of(const velko::game::logic::LevelMarking& marking)
{
    velko::io::OMemFileStream out;
    marking.write_marking(out);
    return std::string(out.bytes());
}

// The cellar started from its description and the marking, stepped, and opened in the editor.
std::string started_marking(const std::string& marking)
{
    fuzz::Cellar cellar(fuzz::cellar_description(), marking);
    fuzz::logic::Game game;
    platform::crt_srand(1);
    game.init(*cellar.creator);
    for (int step = 0; step < 3; ++step)
        game.update(0.25f);
    (void)game.use_tip();
    game.set_editor_mode(1);
    game.set_editor_mode(0);
    return body_of(game.level_marking());
}

fuzz::Outcome read_marking(fuzz::Input input)
{
    fuzz::LevelSettings settings;
    const std::string first = started_marking(input.bytes());
    // Written as the editor saves it, beside the same description.
    fuzz::check(started_marking(first) == first, "a marking written reads back otherwise");
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    fuzz::LevelSettings settings;
    return {{"cellar.dat", fuzz::cellar_marking()},
            fuzz::file_seed("gallery.dat", from.demo + "data/logic/levels/gallery.dat")};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_marking)
SEEKSCAPE_FUZZ_SEEDS(seeds)
