#include "logic/tasks/PairsSelection.h"

#include <vector>

#include "base/Error.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/tasks/TasksListPairs.h"

namespace velko::game::logic {

void PairsSelection::write(io::OStream& out) const
{
    out << version;
    // A taken object someone still holds is no selection: it is not written into the level.
    io::write_shared_ptr(out, live_selection_());
}

void PairsSelection::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in >> stored_version;
    std::weak_ptr<MaterialObj> selected;
    io::read_weak_ptr(in, selected);
    if (!in.usable())
        return;
    m_selected = selected;
}

std::shared_ptr<MaterialObj> PairsSelection::live_selection_() const
{
    std::shared_ptr<MaterialObj> selected = m_selected.lock();
    if (!selected || selected->game() != m_game)
        return {};
    return selected;
}

bool PairsSelection::on_click(math::Vector2 point)
{
    Game& game = *m_game;
    // Held for the whole click: takes and the objects' own reactions run in between.
    std::vector<std::shared_ptr<MaterialObj>> hits;
    for (const std::weak_ptr<MaterialObj>& hit : game.hash_ranger().objs_at(game, point))
        hits.push_back(hit.lock());

    const auto pairs = std::dynamic_pointer_cast<TasksListPairs>(game.tasks_list());
    if (!pairs) {
        expect_failed("tasks_list");
        return false;
    }

    const ObjsDataManager& data = game.objs_data_manager();
    for (const std::shared_ptr<MaterialObj>& hit : hits) {
        if (!hit || !game.is_obj_accessible(*hit))
            continue;
        if (game.take_item(*hit))
            return true;
        const std::shared_ptr<MaterialObj> selected = live_selection_();
        if (!selected || selected == hit)
            continue;
        const PresentationDataPtr first = data.presentation(selected->presentation_name());
        const PresentationDataPtr second = data.presentation(hit->presentation_name());
        if (!first || !pairable(hit->obj_data().get(), second.get()))
            continue;
        if (pairs->contains(*hit) && pairs->is_pair(*first, *second)) {
            // Both count as used even when a listener vetoes a take.
            game.try_take_obj(*selected);
            game.try_take_obj(*hit);
            return true;
        }
    }

    bool result = false;
    if (hits.empty())
        return result;
    const std::shared_ptr<MaterialObj>& first = hits.front();
    if (!first || !game.is_obj_accessible(*first))
        return result;
    const PresentationDataPtr presentation = data.presentation(first->presentation_name());
    if (pairable(first->obj_data().get(), presentation.get()) && live_selection_() != first) {
        m_selected = first;
        result = true;
    }
    // A new selection is a used click by itself: the object is not asked then.
    return result || first->on_click();
}

} // namespace velko::game::logic
