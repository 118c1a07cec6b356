// The running-level save: the level's info, then the game's record, restored into a fresh game of
// the cellar (a small level with fixed places, a door with its states and the test creator), then
// stepped and saved. A record restored is saved, restored into another game and saved once more: the
// two records must be the same bytes.
#include "LevelTargets.h"
#include "base/FileBuf.h"
#include "base/Stream.h"
#include "campaign/LevelInfo.h"
#include "platform/CrtRandom.h"

namespace {

using fuzz::logic::Game;

std::string saved(const velko::game::gui::LevelInfo& info, Game& game)
{
    velko::MemBuf buffer;
    {
        velko::io::OStream out(&buffer);
        info.write(out);
        game.save(out);
        fuzz::check(out.good(), "a restored level could not be saved");
    }
    return std::string(buffer.data(), buffer.size());
}

// The info and a game restored from the bytes; throws the reader's failure.
std::unique_ptr<Game> restored(fuzz::Cellar& cellar, std::string_view bytes, velko::game::gui::LevelInfo& info)
{
    velko::MemBuf buffer;
    buffer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    velko::io::IStream in(&buffer);
    velko::game::gui::LevelInfo::read(in, info);
    auto game = std::make_unique<Game>();
    platform::crt_srand(1);
    game->init(*cellar.creator, &in);
    return game;
}

fuzz::Outcome read_save(fuzz::Input input)
{
    fuzz::LevelSettings settings;
    fuzz::Cellar cellar;
    velko::game::gui::LevelInfo info;
    const std::unique_ptr<Game> game = restored(cellar, input.view(), info);
    for (int step = 0; step < 3; ++step)
        game->update(0.25f);
    (void)game->use_tip();

    const std::string first = saved(info, *game);
    velko::game::gui::LevelInfo info_again;
    const std::unique_ptr<Game> again = restored(cellar, first, info_again);
    fuzz::check(info_again == info, "a level info saved reads back otherwise");
    fuzz::check(saved(info_again, *again) == first, "a running level saved reads back otherwise");
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    fuzz::LevelSettings settings;
    fuzz::Cellar cellar;
    Game game;
    platform::crt_srand(1);
    game.init(*cellar.creator);
    game.update(0.25f);
    (void)game.use_tip();
    game.update(0.25f);
    game.set_lives(2);
    return {{"cellar.dat", saved(velko::game::gui::LevelInfo(velko::PooledString("0;1"), "cellar"), game)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_save)
SEEKSCAPE_FUZZ_SEEDS(seeds)
