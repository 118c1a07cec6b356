#include "minigames/MiniGameTypes.h"

#include "fenwix/MiniGame.h"
#include "logic/game/GameAction.h"
#include "minigames/board_recovery/BoardRecovery.h"
#include "minigames/board_recovery/BoardRecoverySettings.h"
#include "minigames/combination_lock/CombinationLock.h"
#include "minigames/combination_lock/CombinationLockSettings.h"
#include "minigames/gears/GearsType.h"
#include "minigames/mini_game_painter/MiniGamePainter.h"
#include "minigames/mini_game_painter/MiniGamePainterSettings.h"
#include "minigames/pipe/PipeConnection.h"
#include "minigames/pipe/PipeSettings.h"
#include "minigames/pipe_move/PipeMove.h"
#include "minigames/pipe_move/PipeMoveSettings.h"
#include "minigames/puzzle/PuzzleRow.h"
#include "minigames/radio/Radio.h"
#include "minigames/radio/RadioSettings.h"
#include "minigames/wobblix/WobblixRow.h"
#include "minigames/WalkEditor.h"

namespace velko::game::gui {

namespace {

using Builder = std::function<MiniGameBuilt(const MiniGameSource&)>;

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

// A row whose game needs only its builder.
MiniGameType row(std::string key, std::int32_t event_action, Builder build)
{
    MiniGameType type = row(std::move(key), event_action);
    type.build = std::move(build);
    return type;
}

// The game, and its settings read from its node with the cursor.
template <class Game, class Settings>
Builder built_from_node()
{
    return [](const MiniGameSource& source) {
        return MiniGameBuilt{std::make_unique<Game>(), std::make_shared<Settings>(source.reader(), source.mouse_position)};
    };
}

// The pipe game's settings also take its event, which the host turns into the row's game action.
MiniGameBuilt built_pipe(const MiniGameSource& source)
{
    return MiniGameBuilt{std::make_unique<pipe::PipeConnection>(),
                         std::make_shared<pipe::PipeSettings>(source.reader(), source.mouse_position, source.game_event)};
}

// The moving pipes: the host's test button switches the water.
void fill_pipe_move(MiniGameType& type)
{
    type.build = built_from_node<pipe_move::PipeMove, pipe_move::PipeMoveSettings>();
    type.calls.set_test_mode = [](fenwix::MiniGameBase& game, bool checked) {
        if (auto* pipes = dynamic_cast<pipe_move::PipeMove*>(&game))
            pipes->set_test_mode(checked);
    };
}

// Each game's unit gives its row a builder and its calls; until then the row matches nothing.
MiniGameTypes make_types()
{
    MiniGameTypes types;
    types.push_back(gears::gears_type());
    types.push_back(row("puzzle", logic::action_puzzle_event, puzzle::fill_row));
    types.push_back(row("pipe", logic::action_pipes_event, Builder(built_pipe)));
    types.push_back(row("wobblix", logic::action_sliding_rows_event, wobblix::fill_row));
    types.push_back(row("combination_lock", no_game_event,
                        built_from_node<combination_lock::CombinationLock, combination_lock::CombinationLockSettings>()));
    types.push_back(row("board_recovery", no_game_event,
                        built_from_node<board_recovery::BoardRecovery, board_recovery::BoardRecoverySettings>()));
    types.push_back(walk_type());
    types.push_back(row("painter", no_game_event,
                        built_from_node<mini_game_painter::MiniGamePainter, mini_game_painter::MiniGamePainterSettings>()));
    types.push_back(row("pipe_move", no_game_event, fill_pipe_move));
    types.push_back(row("radio", no_game_event, built_from_node<radio::Radio, radio::RadioSettings>()));
    return types;
}

} // namespace

const MiniGameTypes& mini_game_types()
{
    static const MiniGameTypes types = make_types();
    return types;
}

} // namespace velko::game::gui
