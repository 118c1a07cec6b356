#include "minigames/MiniGameTypes.h"

#include "fenwix/MiniGame.h"
#include "logic/game/GameAction.h"
#include "minigames/puzzle/PuzzleRow.h"
#include "minigames/wobblix/WobblixRow.h"
#include "minigames/gears/GearsType.h"

namespace velko::game::gui {

namespace {

// fill: the game's own unit, which gives the row its builder and calls.
MiniGameType row(std::string key, std::int32_t event_action = no_game_event, void (*fill)(MiniGameType&) = nullptr)
{
    MiniGameType type;
    type.key = std::move(key);
    type.event_action = event_action;
    if (fill != nullptr)
        fill(type);
    return type;
}

// Each game's unit gives its row a builder and its calls; until then the row matches nothing.
MiniGameTypes make_types()
{
    MiniGameTypes types;
    types.push_back(gears::gears_type());
    types.push_back(row("puzzle", logic::action_puzzle_event, puzzle::fill_row));
    types.push_back(row("pipe", logic::action_pipes_event));
    types.push_back(row("wobblix", logic::action_sliding_rows_event, wobblix::fill_row));
    types.push_back(row("combination_lock"));
    types.push_back(row("board_recovery"));
    types.push_back(row("walk"));
    types.push_back(row("painter"));
    types.push_back(row("pipe_move"));
    types.push_back(row("radio"));
    return types;
}

} // namespace

const MiniGameTypes& mini_game_types()
{
    static const MiniGameTypes types = make_types();
    return types;
}

} // namespace velko::game::gui
