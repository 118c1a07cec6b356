#pragma once
// The state of the pairs play mode: the first object of a pair the player has chosen. Part of the
// running-level record.
#include <memory>
#include <utility>

#include "base/StringUtils.h"

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class Game;
class MaterialObj;

class PairsSelection {
public:
    static constexpr unsigned char version = 0;

    explicit PairsSelection(Game* game) : m_game(game) {}
    PairsSelection(const PairsSelection&) = delete;
    PairsSelection& operator=(const PairsSelection&) = delete;

    Game* game() const { return m_game; }
    const std::weak_ptr<MaterialObj>& selected() const { return m_selected; }
    void set_selected(std::weak_ptr<MaterialObj> obj) { m_selected = std::move(obj); }

    // A click at the screen point: an item under it is taken at once; an object that pairs with
    // the selected one is taken together with it; otherwise the first object hit becomes the
    // selection when it may be taken, and may use the click itself. True when the click was used.
    // A game whose tasks list is no pairs list logs "tasks_list" and answers false.
    bool on_click(math::Vector2 point);

    // A version byte, then the selected object as a shared reference (null when none, or when it
    // left this game).
    void write(io::OStream& out) const;
    // Read back as a weak reference.
    void read(io::IStream& in);

private:
    // The selection, when it still lives in this game (a taken object leaves it when it leaves the
    // list, even while someone else still holds it).
    std::shared_ptr<MaterialObj> live_selection_() const;

    Game* m_game;  // not owned
    std::weak_ptr<MaterialObj> m_selected;
};

} // namespace velko::game::logic
