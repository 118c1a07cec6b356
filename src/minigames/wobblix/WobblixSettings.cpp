#include "minigames/wobblix/WobblixSettings.h"

#include <utility>

#include "base/XmlTree.h"

namespace velko::wobblix {

namespace {

// A game cannot be dealt from fewer kinds: a cell whose two neighbours exclude two kinds must have
// one left.
constexpr std::size_t kinds_min = 3;
// The game makes every cell of the board at once, counted in an int.
constexpr std::int32_t board_side_max = 256;

} // namespace

WobblixSettings::WobblixSettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse,
                                 GameEventFunction game_event)
    : mouse_position(std::move(mouse)), event(std::move(game_event)), file_path(reader.file_path()),
      node_path(reader.node_path())
{
    cells_images_dir = reader.string("@cells_images_dir");
    num_consume_for_complete = reader.uint_value("@num_consume_for_complete");
    board_pos = reader.int_pair("board/@pos");
    const math::Point2<std::int32_t> size = reader.int_pair("board/@rows_cols");
    rows = reader.at_least("board/@rows_cols", size.x, 1);
    cols = reader.at_least("board/@rows_cols", size.y, 1);
    if (rows > board_side_max || cols > board_side_max)
        reader.fail("board/@rows_cols", std::to_string(rows) + " rows and " + std::to_string(cols) +
                                            " columns: a board has at most " + std::to_string(board_side_max) +
                                            " of each");
    consume_num = reader.uint_value("consume/@num");
    dist_start = reader.uint_value("consume/@dist_start");
    dist_finish = reader.uint_value("consume/@dist_finish");
    initial_speed = reader.float_value("line/@initial_speed");
    acceleration = reader.float_value("line/@acceleration");
    speed_max = reader.float_value("line/@speed_max");
    back_accel_path = reader.float_value("line/@back_accel_path");
    const math::Vector2 interval = reader.float_pair("elements/states/normal1/@time_interval");
    normal1_min = interval.x;
    normal1_max = interval.y;

    elements.reserve(8);
    for (std::size_t index = 0;; ++index) {
        const std::string node = "element" + std::to_string(index);
        WobblixElementDesc desc;
        desc.id = reader.string(node + "/@id");
        if (desc.id.empty())
            break;
        for (std::size_t state = 0; state < state_count; ++state) {
            const std::string rows_key = node + "/states/" + state_names[state] + "/@rows_in_animation";
            desc.rows_in_animation[state] = reader.uint_value(rows_key);
            // The frames are the picture's rows: without one a frame would be 0 pixels high.
            if (desc.rows_in_animation[state] < 1)
                reader.fail(rows_key, "an animation has at least one row");
            desc.animation_time[state] = reader.float_value(node + "/states/" + state_names[state] + "/@animation_time");
        }
        elements.push_back(std::move(desc));
    }
    if (elements.size() < kinds_min)
        reader.fail("element" + std::to_string(elements.size()) + "/@id",
                    "at least three element kinds are needed, " + std::to_string(elements.size()) + " given");
}

void WobblixSettings::fail(const std::string& relative_key, const std::string& what) const
{
    // The reader words the error; no value of the tree is read.
    const XmlTree none;
    MiniGameSettingsReader(none, file_path, node_path).fail(relative_key, what);
}

} // namespace velko::wobblix
