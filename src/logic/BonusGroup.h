#pragma once
// The bonus of task items taken in order: a rule object in the level's object list. A group bonus
// whose parameters are not enabled, or a level without a tasks list, removes itself when attached.
#include "logic/Obj.h"

namespace velko::game::logic {

class BonusGroup : public Obj {
public:
    BonusGroup() = default;
    BonusGroup(const BonusGroup&) = default;

    void on_attached() override;
};

} // namespace velko::game::logic
