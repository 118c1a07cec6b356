#pragma once
// The screen every mini-game runs in. A level action of kind mini-game or a locked object opens it
// with the game's type key and its node of the mini-game settings file (the levels folder's
// "mini_games.xml"). The host builds the game from its row of the types table, frames it (the skin's
// background, a close button, a test-check button, the sliding-rows game's progress bar, a frame
// picture), forwards the player's buttons to it, advances it by the fixed step, pauses it while the
// screen is not on top or the window has lost the focus, adds the step to the player's play time,
// and once the game is won shows the completion dialog and reports through its callbacks:
//   completed: on_complete at the dialog's continue, then on_cancel when the pops are applied;
//   closed:    on_close at the close button, then on_cancel.
//
// Skin (S = "menu/" + the node's "@screen_skin_name"): resources "S/@background" (a picture drawn at
// 0, 0), "S/test_check_button", "S/progress" @speed_max, @accel, @back_accel_path; common
// "S/progress/@position", "S/@playlist" (always played in random order). The close button is
// "menu/game/interface/close_dyn_obj", placed its "@offset" in from the top-right corner. The
// completion dialog is "menu/MiniGameCompleteScreen" with the texts of "menu/ObjectComplete" (the
// puzzle) or "menu/LockOpen" (the others). Pictures: "data\Gui\MiniGames\progress",
// "data\Gui\MiniGames\progress_patch", "data//gui//backgrounds//dyn_obj_frame"; the completion sound
// "data//sound//game//mini_game_complete".
//
// Keys: space pauses (the pause dialog resumes); with "debug/@cheating" C completes at once and E, P,
// G, S, F4 go to the game's row. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gamescreen/Tutor.h"
#include "minigames/MiniGameTypes.h"
#include "shell/BasicScreen.h"

namespace Zest {
class Graphics;
}

namespace velko::fenwix {
class ImageCheckButton;
class ImageSpot;
class ImageTextPushButton;
class MiniGameBase;
} // namespace velko::fenwix

namespace velko::game::gui {

// A developer panel a game's row puts on the screen (the walk's path editor); updated each step and
// destroyed with the screen.
class MiniGamePanel {
public:
    virtual ~MiniGamePanel() = default;
    virtual void update() = 0;
};

// The levels folder's "mini_games.xml".
std::string mini_games_file_path();

// Loads the settings file into the tree after checking its whole syntax; raises "Could not load: "
// with the path (and the line and the parser's text for a damaged file).
void load_mini_games_file(XmlTree& tree, const std::string& path);

class MiniGameScreen : public BasicScreen, public MiniGameTutorOwner {
public:
    // Builds the game of the type key from the table's first row of that key with a builder; raises
    // "Incorrect mini-game type: " + type for none, and passes on what the settings or the game raise.
    MiniGameScreen(ScreenSystem* system, const std::string& skin_path, const std::string& type,
                   const std::string& node_path, const MiniGameTypes& types = mini_game_types());
    // The game goes first, then the tutor, the controls and the pictures.
    ~MiniGameScreen() override;

    void set_on_complete(std::function<void()> callback);
    void set_on_close(std::function<void()> callback);
    void set_on_cancel(std::function<void()> callback);

    const std::string& type() const;
    const std::string& node_path() const;
    // "menu/ObjectComplete" or "menu/LockOpen".
    const std::string& completion_key() const;
    fenwix::ImageTextPushButton& close_button() const;
    fenwix::ImageCheckButton& test_check_button() const;
    // The sliding-rows game's bar: the share shown (0 to 1) and its spot.
    float shown_progress() const;
    const fenwix::ImageSpot& progress_spot() const;
    // The cursor kind last given to the cursor manager (-1 before the first).
    std::int32_t last_cursor_kind() const;
    Tutor& tutor() const;

    void set_panel(std::unique_ptr<MiniGamePanel> panel);
    MiniGamePanel* panel() const;

    // ---- The tutor's owner ----
    BasicScreen& tutor_screen() override { return *this; }
    fenwix::MiniGameBase& mini_game() override;
    const std::string& mini_game_kind() const override { return type(); }

    // ---- What the host does ----
    // Sends action_mini_game_complete, pushes the completion dialog and plays the completion sound;
    // only the first call does anything.
    void complete_game();
    // The pause dialog, pushed modally; it resumes the game when it closes.
    void show_pause_screen();

    // The base's push effect, the pause rule, the step, the play time, completion, the progress bar,
    // the cursor, the tutor and the panel.
    void on_calculate() override;
    void on_screen_control_draw(Zest::Graphics* g) override;
    // A game waiting for the player draws nothing: the screen is drawn again when input reaches the
    // game, a control on it changes, or a step moves something (the game not at rest before or
    // after it, see MiniGameBase::is_at_rest; the progress bar sliding). A paused game rests.
    bool redraws_every_update() const override { return false; }

protected:
    // on_cancel, when set.
    void on_popped() override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

// The screen of the type key over its node of the settings file: its skin path from the node's
// "@screen_skin_name". Raises as the loading and the constructor do.
std::unique_ptr<MiniGameScreen> create_minigame_screen(ScreenSystem* system, const std::string& type,
                                                       const std::string& node_path,
                                                       const MiniGameTypes& types = mini_game_types());

} // namespace velko::game::gui
