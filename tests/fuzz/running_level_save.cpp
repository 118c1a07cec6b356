// The running-level save: after the stream's header and the version byte, which the game's reader
// takes before it, the level's info, then the game's record, restored into a fresh game of the
// cellar (a small level with fixed places, a door with its states and the test creator), then
// stepped and saved through the game's writer. A save restored is saved, restored into another game
// and saved once more: the two files must be the same bytes.
#include <cstdint>

#include "LevelTargets.h"
#include "base/FileBuf.h"
#include "base/Stream.h"
#include "campaign/LevelInfo.h"
#include "gamescreen/LevelSaves.h"
#include "platform/CrtRandom.h"

namespace {

using fuzz::logic::Game;
using velko::game::gui::LevelInfo;
using velko::game::gui::running_level_bytes;

// The header and the version byte before the level's info.
constexpr std::size_t info_offset = velko::io::Stream::header_size + sizeof(std::uint8_t);

// The info and a game restored from the file's bytes after its header and version; throws the
// reader's failure.
std::unique_ptr<Game> restored(fuzz::Cellar& cellar, std::string_view file, LevelInfo& info)
{
    const std::string_view bytes = file.substr(info_offset);
    velko::MemBuf buffer;
    buffer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    velko::io::IStream in(&buffer);
    LevelInfo::read(in, info);
    auto game = std::make_unique<Game>();
    platform::crt_srand(1);
    game->init(*cellar.creator, &in);
    return game;
}

fuzz::Outcome read_save(fuzz::Input input)
{
    if (input.size < info_offset)
        return fuzz::Outcome::refused;
    fuzz::LevelSettings settings;
    fuzz::Cellar cellar;
    LevelInfo info;
    const std::unique_ptr<Game> game = restored(cellar, input.view(), info);
    for (int step = 0; step < 3; ++step)
        game->update(0.25f);
    (void)game->use_tip();

    const std::string first = running_level_bytes(info, *game);
    LevelInfo info_again;
    const std::unique_ptr<Game> again = restored(cellar, first, info_again);
    fuzz::check(info_again == info, "a level info saved reads back otherwise");
    fuzz::check(running_level_bytes(info_again, *again) == first, "a running level saved reads back otherwise");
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
    return {{"cellar.dat", running_level_bytes(LevelInfo(velko::PooledString("0;1"), "cellar"), game)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_save)
SEEKSCAPE_FUZZ_SEEDS(seeds)
