/*
 * Assembles the host's record for the gears game. The build function pairs a fresh Gears with
 * settings made from the source's file path, node path, mouse position and game event. A
 * developer-key hook forwards key presses to the running game.
 */
#include "minigames/gears/GearsType.h"

#include <memory>

#include "logic/game/GameAction.h"
#include "minigames/gears/Gears.h"
#include "minigames/gears/GearsSettings.h"

namespace velko::gears {

namespace {

// The host's virtual-key codes.
constexpr std::int32_t kKeyE = 69;
constexpr std::int32_t kKeyG = 71;
constexpr std::int32_t kKeyP = 80;
constexpr std::int32_t kKeyS = 83;

void developer_key(fenwix::MiniGameBase& game, std::int32_t key)
{
    // The hook receives the host's base-class game, so any game that is not a Gears is ignored and
    // its keys do nothing.
    auto* gears = dynamic_cast<Gears*>(&game);
    if (gears == nullptr)
        return;
    switch (key) {
    case kKeyE:
        gears->set_mode(Gears::edit_mode);
        break;
    case kKeyP:
        gears->set_mode(Gears::play_mode);
        break;
    case kKeyG:
        gears->toggle_outline();
        break;
    case kKeyS:
        // The file name is fixed, so every S press targets the same file.
        gears->save_points("gears_points.xml");
        break;
    default:
        break;
    }
}

} // namespace

game::gui::MiniGameType gears_type()
{
    game::gui::MiniGameType type;
    type.key = "gears";
    type.event_action = game::logic::action_gears_event;
    type.build = [](const game::gui::MiniGameSource& source) {
        auto settings = std::make_shared<GearsSettings>(source.file_path, source.node_path, source.mouse_position,
                                                        source.game_event);
        // The settings go back as a shared pointer because the game's create takes them in that
        // form.
        return game::gui::MiniGameBuilt{std::make_unique<Gears>(), std::move(settings)};
    };
    // The screen argument is unused; only the game and the key reach the handler.
    type.calls.developer_key = [](game::gui::MiniGameScreen&, fenwix::MiniGameBase& game, std::int32_t key) {
        developer_key(game, key);
    };
    return type;
}

} // namespace velko::gears
