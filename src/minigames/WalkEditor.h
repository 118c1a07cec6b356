#pragma once
// The walking game's row of the host's table, and the host's walk editor panel for the developers.
// The row builds the game and its settings from its node; under "debug/@cheating" the keys E switch
// the game's editor between walls and paths, S save the walls, the paths and "hero.txt", and F4
// switch between play and edit mode, putting the panel on the screen the first time.
//
// The panel edits the selected path point of the game's editor while it is on paths in edit mode:
// an edit box ("menu/MiniGameScreen/WalkEditor/path_point_rotations") with the point's turns written
// "(dangle; dtime)," one after the other, and a check button (".../path_circular") with the path's
// closing. Numbers are written and read without the locale.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "minigames/MiniGameScreen.h"
#include "minigames/MiniGameTypes.h"
#include "minigames/walk/WalkEnemyPath.h"

namespace velko::fenwix {
class EditBox;
class ImageCheckButton;
} // namespace velko::fenwix

namespace velko::walk {
class Walk;
}

namespace velko::game::gui {

// The turns of a text of pairs "(a; b)": each pair is two numbers after a "(" and the next ";",
// read as the C library reads them; a missing "(", ";" or ")" ends the list.
std::vector<walk::Rotation> parse_rotations(std::u16string_view text);
// "(a; b)," for each turn, with the shortest digits that read back as the same floats.
std::u16string rotations_text(const std::vector<walk::Rotation>& rotations);

class WalkEditor final : public MiniGamePanel {
public:
    WalkEditor(MiniGameScreen& screen, walk::Walk& game);
    ~WalkEditor() override;

    // Shown only in edit mode on paths; shows a newly selected point.
    void update() override;
    // The selected point's turns and its path's closing; empty and unchecked without one.
    void refresh();
    // The box's turns to the selected point, then the button's closing to its path.
    void apply();

    fenwix::EditBox& rotations_box() const { return *m_rotations; }
    fenwix::ImageCheckButton& closed_button() const { return *m_closed; }

private:
    walk::Walk& m_game;
    std::unique_ptr<fenwix::EditBox> m_rotations;
    std::unique_ptr<fenwix::ImageCheckButton> m_closed;
    // The point shown.
    std::weak_ptr<walk::WalkEnemyPath> m_path;
    std::uint32_t m_point_index = 0;
};

MiniGameType walk_type();

} // namespace velko::game::gui
