/*
 * Fills the sliding rows' entry in the host's table. build reads the settings through the source's
 * reader and pairs them with a new game; each call casts the base game back to Wobblix and asks
 * it.
 */
#include "minigames/wobblix/WobblixRow.h"

#include <memory>

#include "minigames/wobblix/Wobblix.h"
#include "minigames/wobblix/WobblixSettings.h"

namespace velko::wobblix {

namespace {

Wobblix& rows_of(fenwix::MiniGameBase& game)
{
    // Unchecked cast: the game must be one that this row's build made.
    return static_cast<Wobblix&>(game);
}

} // namespace

void fill_row(game::gui::MiniGameType& row)
{
    row.build = [](const game::gui::MiniGameSource& source) {
        auto settings = std::make_shared<WobblixSettings>(source.reader(), source.mouse_position, source.game_event);
        return game::gui::MiniGameBuilt{std::make_unique<Wobblix>(), std::move(settings)};
    };
    row.calls.needs_shuffle = [](fenwix::MiniGameBase& game) { return rows_of(game).needs_shuffle(); };
    row.calls.shuffle = [](fenwix::MiniGameBase& game) { rows_of(game).shuffle(); };
    row.calls.consumed_count = [](fenwix::MiniGameBase& game) { return rows_of(game).consumed_count(); };
    row.calls.required_count = [](fenwix::MiniGameBase& game) {
        return rows_of(game).settings().num_consume_for_complete;
    };
}

} // namespace velko::wobblix
