/*
 * Reads the board-recovery node through a MiniGameSettingsReader: the two picture sources, the
 * lines in order until one lacks an end, and the brush's diameter checked above 0 and against the
 * mask limit. The file and node paths are kept so that fail can raise errors for these settings
 * after the tree is gone.
 */
#include "minigames/board_recovery/BoardRecoverySettings.h"

#include <utility>

#include "base/ConfigStore.h"
#include "base/XmlTree.h"
#include "gamescreen/BrushMask.h"

namespace velko::board_recovery {

namespace {

// Declared for the data's sake; the game gives no hints.
fenwix::ConfigValueReadOnly<float> s_time_for_hint("board_recovery/@time_for_hint", 30.0f);

std::string line_key(std::size_t index)
{
    return "lines/line" + std::to_string(index);
}

} // namespace

BoardRecoverySettings::BoardRecoverySettings(const MiniGameSettingsReader& reader, MousePositionFunction mouse)
    : mouse_position(std::move(mouse)), file_path(reader.file_path()), node_path(reader.node_path())
{
    graphics_dir = reader.string("@graphics_dir");
    end_graphics_source = reader.string("@end_graphics_source");
    // Read in order: when line2 lacks a position the list ends there, and line3 is never looked
    // at.
    for (std::size_t index = 0;; ++index) {
        const std::string end0 = line_key(index) + "/@end0_position";
        const std::string end1 = line_key(index) + "/@end1_position";
        if (!reader.exists(end0) || !reader.exists(end1))
            break;
        const math::Point2<std::int32_t> a = reader.int_pair(end0);
        const math::Point2<std::int32_t> b = reader.int_pair(end1);
        lines.push_back({a.x, a.y, b.x, b.y});
    }
    // The brush's radius divides its profile; a huge one would visit millions of pixels a step.
    brush_size = reader.above_zero("@brush_size", reader.float_value("@brush_size"));
    // The negated test also fails a value that compares false, such as NaN.
    if (!(brush_size <= game::gui::BrushParams::max_mask_size))
        reader.fail("@brush_size", "it is above " + std::to_string(static_cast<int>(game::gui::BrushParams::max_mask_size)));
}

std::string BoardRecoverySettings::line_path(std::size_t index) const
{
    return graphics_dir + "/line" + std::to_string(index);
}

void BoardRecoverySettings::fail(const std::string& relative_key, const std::string& what) const
{
    // The reader is built from the kept paths, so the error names the same file and node the
    // settings came from.
    const XmlTree none;
    MiniGameSettingsReader(none, file_path, node_path).fail(relative_key, what);
}

} // namespace velko::board_recovery
