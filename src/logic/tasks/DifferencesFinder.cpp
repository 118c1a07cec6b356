#include "logic/tasks/DifferencesFinder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/Error.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/hit/ObjsHashRanger.h"

namespace velko::game::logic {

namespace {

// The probes around the click, in units of the search size; the centre is the fifth.
constexpr float probe_steps[3] = {-0.5f, 0.0f, 0.5f};

// The same object in both pictures: same name, plane and window-local point.
bool same_in_both(const MaterialObj& a, const MaterialObj& b)
{
    return a.name() == b.name() && a.position().plane() == b.position().plane() &&
           a.position().pos().x == b.position().pos().x && a.position().pos().y == b.position().pos().y;
}

} // namespace

bool DifferencesFinder::on_click(math::Vector2 point)
{
    Game& game = *m_game;
    const Windows& windows = game.windows();
    const float spread = objs_box_search_size();
    bool in_picture = false;

    for (const float dx : probe_steps) {
        for (const float dy : probe_steps) {
            const math::Vector2 probe{point.x + dx * spread, point.y + dy * spread};
            const std::int32_t w = windows.find(probe);
            if (w == -1)
                continue;
            in_picture = true;
            const std::int32_t m = 1 - w;
            if (m < 0 || static_cast<std::size_t>(m) >= windows.size()) {
                // Only a level of two pictures has a mirror for every probe.
                if (!m_missing_mirror_logged) {
                    m_missing_mirror_logged = true;
                    expect_failed("windows().size() == 2");
                }
                continue;
            }
            const Window& here = windows.at(static_cast<std::size_t>(w));
            const Window& there = windows.at(static_cast<std::size_t>(m));
            const math::Vector2 mirror = there.to_screen(here.to_local(probe));

            const std::shared_ptr<MaterialObj> a = game.hash_ranger().top_obj_at(game, probe).lock();
            const std::shared_ptr<MaterialObj> b = game.hash_ranger().top_obj_at(game, mirror).lock();

            // Both items go, should both be items.
            const bool a_item = a && game.take_item(*a);
            if ((b && game.take_item(*b)) || a_item)
                return true;

            // The object without a counterpart in the other picture; the other one may still use
            // the click.
            MaterialObj* odd = nullptr;
            if (a && b) {
                if (!same_in_both(*a, *b)) {
                    if (!game.has_obj_at(m, a->position(), a->name()))
                        odd = a.get();
                    else if (!game.has_obj_at(w, b->position(), b->name()))
                        odd = b.get();
                    else
                        expect_failed("difference_found");
                }
            } else {
                odd = a ? a.get() : b.get();
            }
            if (odd != nullptr)
                game.try_take_obj(*odd);

            const bool clicked_a = a && a.get() != odd && a->on_click();
            const bool clicked_b = b && b.get() != odd && b->on_click();
            if (odd != nullptr || clicked_a || clicked_b)
                return true;
        }
    }
    // A click beside both pictures is no bad click.
    return !in_picture;
}

} // namespace velko::game::logic
