#pragma once
// What the pipe connection game reads from the mini-game settings file: its board (position, size,
// pieces and the pairs of cells the flow must join) from the game's own node, and from the shared
// node "pipe/elements" the catalogue of piece kinds, the cell size and the timings.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Point2.h"
#include "fenwix/MiniGame.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::pipe {

// Sides: 0 up, 1 right, 2 down, 3 left.
using Side = std::int32_t;

// A kind of piece, in its own unturned frame.
struct PipeElementType {
    std::string id;
    // Frames (rows) of the kind's quarter-turn strips.
    std::uint32_t rows_in_animations = 0;
    // Seconds of one clockwise quarter turn.
    float animation_time = 0.0f;
    // Pairs of sides joined by a pipe.
    std::vector<std::pair<Side, Side>> channels;
    // Openings where a pipe stops: the flow's sources and sinks.
    std::vector<Side> ends;
};

// Cells are (x, y): x the column, y the row.
struct NeedConnectPair {
    std::int32_t source_x = 0;
    std::int32_t source_y = 0;
    std::int32_t target_x = 0;
    std::int32_t target_y = 0;
};

struct PipeCell {
    // Into the catalogue.
    std::int32_t kind = 0;
    // A fixed orientation in quarter turns clockwise; negative: turnable, oriented at random.
    std::int32_t situation = -1;
};

// U, R, D, L (upper case) to their sides; -1 for anything else.
Side pipe_side_from_letter(char letter);

class PipeSettings : public fenwix::MiniGameSettingsBase {
public:

    PipeSettings() = default;
    // Reads the game's node and the shared node "pipe/elements" of the same file. What would break
    // the game raises the reader's error naming the key: a missing pair or one without ";", a cell
    // size, lift or lowering time not above 0, a board of negative size or of more than 256 rows or
    // columns, a pair's cell off the
    // board, an empty catalogue, a connection letter other than U, R, D or L, and a kind on a
    // turnable cell without frames.
    PipeSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position, GameEventFunction game_event);

    // The top-left corner of cell (0, 0) on the game's screen.
    std::int32_t pos_x = 0;
    std::int32_t pos_y = 0;
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;
    // Resource folder of the pieces' pictures.
    std::string cells_images_dir;
    // Pixels; above 0.
    std::int32_t cell_w = 1;
    std::int32_t cell_h = 1;
    std::vector<NeedConnectPair> need_connect;
    std::vector<PipeElementType> catalogue;
    // rows * cols, index x + y * cols.
    std::vector<PipeCell> cells;
    // Either may be empty.
    MousePositionFunction mouse_position_function;
    GameEventFunction game_event_function;
    // Seconds to lift and to lower a piece (above 0), and for a reached piece's light to rise from 0
    // to full.
    float time_up = 1.0f;
    float time_down = 1.0f;
    float time_activation = 0.0f;
};

} // namespace velko::pipe
