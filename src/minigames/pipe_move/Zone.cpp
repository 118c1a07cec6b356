#include "minigames/pipe_move/Zone.h"

#include "base/SharedRefs.h"
#include "platform/CrtRandom.h"

namespace velko::pipe_move {

namespace {

// Each class under its own name: a union's parts read back as what they were.
Factory<ZoneBox> s_box_factory("class velko::pipe_move::ZoneBox");
Factory<ZoneCompound> s_compound_factory("class velko::pipe_move::ZoneCompound");

} // namespace

std::shared_ptr<Zone> ZoneCompound::random_child() const
{
    const auto& all = children();
    float left = static_cast<float>(platform::crt_rand()) * area() / 32767.0f;
    for (const auto& zone : all) {
        left -= zone->area();
        if (left <= 0.0f)
            return zone;
    }
    return all.empty() ? nullptr : all.back();
}

} // namespace velko::pipe_move
