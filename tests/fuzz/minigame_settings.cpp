// The settings of the pipe and sliding-rows games, read from the mini-game settings file as the host
// reads them: the pipe game's node "mini_games/pipe_demo" with the shared node "pipe/elements", and
// the sliding rows' node "mini_games/wobblix_demo". What reads must hold what the games index by.
#include "MiniGameTargets.h"
#include "minigames/MiniGameSettingsReader.h"
#include "minigames/pipe/PipeSettings.h"
#include "minigames/wobblix/WobblixSettings.h"

namespace {

namespace pipe = velko::pipe;
namespace wobblix = velko::wobblix;

void check_pipe(const pipe::PipeSettings& settings)
{
    // A board of 3 rows and 4 columns must hold exactly 12 cells; the product is taken in size_t.
    fuzz::check(settings.cells.size() == std::size_t{settings.rows} * settings.cols, "the pipe board's cells miscounted");
    fuzz::check(!settings.catalogue.empty(), "a pipe game without kinds of pieces");
    fuzz::check(settings.cell_w > 0 && settings.cell_h > 0, "a pipe cell of no size");
    for (const pipe::PipeCell& cell : settings.cells) {
        // Each cell's kind must index the catalogue, which the next check uses to find the kind.
        fuzz::check(cell.kind >= 0 && static_cast<std::size_t>(cell.kind) < settings.catalogue.size(),
                    "a pipe cell of a kind beyond the catalogue");
        // A negative situation is allowed only when the cell's kind has at least one row of
        // animation.
        fuzz::check(cell.situation >= 0 ||
                        settings.catalogue[static_cast<std::size_t>(cell.kind)].rows_in_animations > 0,
                    "a turnable pipe piece without frames");
    }
    for (const pipe::NeedConnectPair& pair : settings.need_connect) {
        // Negative coordinates are ruled out before the casts, so -1 cannot wrap into a large
        // unsigned value that passes.
        for (const auto& [x, y] : {std::pair{pair.source_x, pair.source_y}, std::pair{pair.target_x, pair.target_y}})
            fuzz::check(x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < settings.cols &&
                            static_cast<std::uint32_t>(y) < settings.rows,
                        "a pipe pair's cell off the board");
    }
    for (const pipe::PipeElementType& type : settings.catalogue) {
        // Channels and ends name sides, each from 0 to 3.
        for (const auto& [from, to] : type.channels)
            fuzz::check(from >= 0 && from < 4 && to >= 0 && to < 4, "a pipe channel of no side");
        for (const pipe::Side end : type.ends)
            fuzz::check(end >= 0 && end < 4, "a pipe end of no side");
    }
}

void check_wobblix(const wobblix::WobblixSettings& settings)
{
    fuzz::check(settings.rows >= 1 && settings.cols >= 1, "a sliding-rows board without a row or a column");
    // The game makes the board's cells at once, indexed by an int.
    fuzz::check(std::int64_t{settings.rows} * settings.cols <= 0x7FFFFFFF, "a sliding-rows board past the int range");
    fuzz::check(settings.elements.size() >= 3, "sliding rows of fewer than three kinds");
    for (const wobblix::WobblixElementDesc& element : settings.elements) {
        // Each animation of each element needs at least one row.
        for (const std::uint32_t rows : element.rows_in_animation)
            fuzz::check(rows >= 1, "a sliding-rows animation without frames");
    }
}

fuzz::Outcome read_settings(fuzz::Input input)
{
    velko::XmlTree tree;
    std::string path;
    // A file that fails to load fails the check instead of being refused.
    fuzz::check(fuzz::load_settings(tree, input.view(), path), "an existing settings file did not open");

    // Each game is read in its own attempt, so a failing pipe read does not stop the sliding-rows
    // read; the input counts as read when either attempt returns true.
    const bool pipe_read = fuzz::attempt([&] {
        const velko::MiniGameSettingsReader reader(tree, path, "mini_games/pipe_demo");
        check_pipe(pipe::PipeSettings(reader, nullptr, nullptr));
    });
    const bool wobblix_read = fuzz::attempt([&] {
        const velko::MiniGameSettingsReader reader(tree, path, "mini_games/wobblix_demo");
        check_wobblix(wobblix::WobblixSettings(reader, nullptr, nullptr));
    });
    return pipe_read || wobblix_read ? fuzz::Outcome::read : fuzz::Outcome::refused;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    const std::string demo = fuzz::file_seed("mini_games.xml", from.demo + fuzz::mini_games_file).bytes;
    const std::string pipe_elements = fuzz::element_of(demo, "pipe");
    // The pipe seed carries its game node together with the shared "pipe" node; the sliding-rows
    // seed carries only its own node.
    return {{"pipe.xml", fuzz::settings_file(fuzz::element_of(demo, "pipe_demo"), pipe_elements)},
            {"wobblix.xml", fuzz::settings_file(fuzz::element_of(demo, "wobblix_demo"))}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_settings)
SEEKSCAPE_FUZZ_SEEDS(seeds)
