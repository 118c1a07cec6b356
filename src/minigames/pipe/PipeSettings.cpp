#include "minigames/pipe/PipeSettings.h"

#include <cmath>
#include <map>
#include <utility>

#include "base/StringUtils.h"
#include "minigames/MiniGameSettingsReader.h"

namespace velko::pipe {

namespace {

// The node every pipe game shares: the kinds of pieces, the cell size and the timings.
const char* const elements_node = "pipe/elements";

constexpr std::uint32_t board_side_max = 256;

// A number of a pair, truncated as the game takes it; one that no int holds is the file's fault.
std::int32_t truncated(const MiniGameSettingsReader& reader, const std::string& key, float value)
{
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        reader.fail(key, "a number out of range");
    return static_cast<std::int32_t>(value);
}

Side side_of(const MiniGameSettingsReader& reader, const std::string& key, const std::string& text, std::size_t at)
{
    const Side side = at < text.size() ? pipe_side_from_letter(text[at]) : -1;
    if (side < 0)
        reader.fail(key, "\"" + text + "\" is not one or two of the connection letters (U, R, D, L)");
    return side;
}

PipeElementType read_element_type(const MiniGameSettingsReader& reader, const std::string& path)
{
    PipeElementType type;
    type.id = reader.string(path + "/@id");
    type.rows_in_animations = reader.uint_value(path + "/@rows_in_animations");
    type.animation_time = reader.float_value(path + "/@animation_time");
    for (int k = 0;; ++k) {
        const std::string key = path + "/@connection" + std::to_string(k);
        if (!reader.exists(key))
            break;
        const std::string text = reader.string(key);
        // One letter is an end, two a channel; letters after the second are not read.
        const Side first = side_of(reader, key, text, 0);
        if (text.size() == 1)
            type.ends.push_back(first);
        else
            type.channels.emplace_back(first, side_of(reader, key, text, 1));
    }
    return type;
}

} // namespace

Side pipe_side_from_letter(char letter)
{
    switch (letter) {
    case 'U':
        return 0;
    case 'R':
        return 1;
    case 'D':
        return 2;
    case 'L':
        return 3;
    default:
        return -1;
    }
}

PipeSettings::PipeSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse_position, GameEventFunction game_event)
    : mouse_position_function(std::move(mouse_position)), game_event_function(std::move(game_event))
{
    const MiniGameSettingsReader elements(reader.tree(), reader.file_path(), elements_node);

    const math::Vector2 pos = reader.float_pair("board/@pos");
    pos_x = truncated(reader, "board/@pos", pos.x);
    pos_y = truncated(reader, "board/@pos", pos.y);
    const math::Vector2 rows_cols = reader.float_pair("board/@rows_cols");
    rows = static_cast<std::uint32_t>(
        reader.at_least("board/@rows_cols", truncated(reader, "board/@rows_cols", rows_cols.x), 0));
    cols = static_cast<std::uint32_t>(
        reader.at_least("board/@rows_cols", truncated(reader, "board/@rows_cols", rows_cols.y), 0));
    // Every cell is an element of its own, read key by key: a board past this a side is no file's,
    // and its cells alone would outgrow the memory before anything else were checked.
    if (rows > board_side_max || cols > board_side_max)
        reader.fail("board/@rows_cols", std::to_string(rows) + " rows and " + std::to_string(cols) +
                                            " columns: a board has at most " + std::to_string(board_side_max) +
                                            " of each");
    cells_images_dir = reader.string("board/@cells_images_dir");
    // The cell size divides the cursor's place on the board.
    const math::Vector2 size = elements.float_pair("@size");
    cell_w = elements.above_zero("@size", truncated(elements, "@size", size.x));
    cell_h = elements.above_zero("@size", truncated(elements, "@size", size.y));
    // A lift or a lowering of no time divides 0 by 0.
    time_up = elements.above_zero("@time_up", elements.float_value("@time_up"));
    time_down = elements.above_zero("@time_down", elements.float_value("@time_down"));
    time_activation = elements.float_value("@time_activation");

    for (int i = 0;; ++i) {
        const std::string node = "board/need_connect" + std::to_string(i);
        const std::string source_key = node + "/@cell0";
        const std::string target_key = node + "/@cell1";
        if (!reader.exists(source_key) || !reader.exists(target_key))
            break;
        // Each cell is "row;col".
        const auto cell_of = [&](const std::string& key, std::int32_t& x, std::int32_t& y) {
            const math::Vector2 row_col = reader.float_pair(key);
            y = truncated(reader, key, row_col.x);
            x = truncated(reader, key, row_col.y);
            if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= cols || static_cast<std::uint32_t>(y) >= rows)
                reader.fail(key, "the cell " + std::to_string(y) + ";" + std::to_string(x) + " is off the board of " +
                                     std::to_string(rows) + " rows and " + std::to_string(cols) + " columns");
        };
        NeedConnectPair pair;
        cell_of(source_key, pair.source_x, pair.source_y);
        cell_of(target_key, pair.target_x, pair.target_y);
        need_connect.push_back(pair);
    }

    std::map<std::string, std::int32_t> kinds;
    for (int i = 0;; ++i) {
        const std::string path = "element" + std::to_string(i);
        if (!elements.exists(path + "/@id"))
            break;
        // A later kind of the same id takes the id over.
        kinds[elements.string(path + "/@id")] = i;
        catalogue.push_back(read_element_type(elements, path));
    }
    if (catalogue.empty())
        elements.fail("element0/@id", "no kind of piece is given");

    cells.resize(static_cast<std::size_t>(rows) * cols);
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t col = 0; col < cols; ++col) {
            const std::string node = "board/cell_" + std::to_string(row) + "_" + std::to_string(col);
            PipeCell& cell = cells[col + static_cast<std::size_t>(cols) * row];
            // An id of no kind, or none, is the first kind.
            cell.kind = kinds.emplace(reader.string(node + "/@element_id"), 0).first->second;
            cell.situation = reader.exists(node + "/@situation") ? reader.int_value(node + "/@situation") : -1;
            // The frames divide the height of a turnable piece's strips.
            if (cell.situation < 0 && catalogue[static_cast<std::size_t>(cell.kind)].rows_in_animations < 1) {
                const std::string key = "element" + std::to_string(cell.kind) + "/@rows_in_animations";
                elements.fail(key, "a kind on a turnable cell (" + node + ") needs at least 1 frame");
            }
        }
    }
}

} // namespace velko::pipe
