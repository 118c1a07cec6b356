#pragma once
// Where the loose pipe pieces are scattered: the jigsaw's rectangles and unions under this game's
// own stream names. The union weighs its draw as r * area / 32767 and, when float rounding leaves
// no child chosen, takes the last one, so a piece always gets a box.
#include <memory>

#include "minigames/puzzle/Zone.h"

namespace velko::pipe_move {

using Zone = puzzle::Zone;

class ZoneBox : public puzzle::ZoneBox {
public:
    using puzzle::ZoneBox::ZoneBox;
};

class ZoneCompound : public puzzle::ZoneCompound {
public:
    // None only for an empty union.
    std::shared_ptr<Zone> random_child() const override;
    const std::vector<std::shared_ptr<Zone>>& zones() const { return children(); }
};

using puzzle::rand_fraction;

} // namespace velko::pipe_move
