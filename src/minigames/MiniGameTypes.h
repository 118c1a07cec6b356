#pragma once
// The kinds of mini-game the host knows: one row per type key, in the order they are matched. A row
// makes the game and its settings object from the mini-game settings file, names the game action its
// event function sends, and carries the few calls the host makes into that game alone. The table is
// a parameter of the host, so that it can run over any game; the game itself runs its table
// (mini_game_types), whose rows each game's own unit fills in. A row without a builder matches no
// type key.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "minigames/MiniGameSettingsReader.h"

namespace velko {
class XmlTree;
}

namespace velko::fenwix {
class MiniGameBase;
class MiniGameSettingsBase;
} // namespace velko::fenwix

namespace velko::game::gui {

class MiniGameScreen;

// What a row's builder reads the settings from. The references live while the builder runs only.
struct MiniGameSource {
    const XmlTree& tree;          // the mini-game settings file, loaded
    const std::string& file_path; // its path (some settings read the file themselves)
    const std::string& node_path; // the game's node ("mini_games/<id>")
    MousePositionFunction mouse_position;
    // Sends the row's game action; empty for a row that sends none.
    GameEventFunction game_event;

    MiniGameSettingsReader reader() const { return MiniGameSettingsReader(tree, file_path, node_path); }
};

// A game and its settings, both made; the host then gives the settings to MiniGameBase::create.
struct MiniGameBuilt {
    std::unique_ptr<fenwix::MiniGameBase> game;
    std::shared_ptr<fenwix::MiniGameSettingsBase> settings;
};

// The host's calls into single games; each is empty for a game without it.
struct MiniGameCalls {
    // The sliding-rows game ("wobblix"): whether the board needs a shuffle, the shuffle, and the
    // progress shown by the bar (pieces consumed of those needed to win).
    std::function<bool(fenwix::MiniGameBase&)> needs_shuffle;
    std::function<void(fenwix::MiniGameBase&)> shuffle;
    std::function<std::uint32_t(fenwix::MiniGameBase&)> consumed_count;
    std::function<std::uint32_t(fenwix::MiniGameBase&)> required_count;
    // The test-check button's state, given on every click; without it the button does nothing.
    std::function<void(fenwix::MiniGameBase&, bool checked)> set_test_mode;
    // A developer key under "debug/@cheating": E (69), P (80), G (71), S (83) or F4 (115).
    std::function<void(MiniGameScreen&, fenwix::MiniGameBase&, std::int32_t key)> developer_key;
};

inline constexpr std::int32_t no_game_event = -1;

struct MiniGameType {
    std::string key;
    std::function<MiniGameBuilt(const MiniGameSource&)> build;
    // The game action the event function sends; no_game_event: the game gets no event function.
    std::int32_t event_action = no_game_event;
    MiniGameCalls calls;
};

using MiniGameTypes = std::vector<MiniGameType>;

// The game's ten rows, in matching order: "gears", "puzzle", "pipe", "wobblix", "combination_lock",
// "board_recovery", "walk", "painter", "pipe_move", "radio".
const MiniGameTypes& mini_game_types();

} // namespace velko::game::gui
