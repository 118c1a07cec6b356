#pragma once
// The prize for few bad clicks: a rule object in the level's object list. Disabled in the play
// parameters, it removes itself when attached.
#include "logic/Obj.h"

namespace velko::game::logic {

class BonusGoodClicks : public Obj {
public:
    BonusGoodClicks() = default;
    BonusGoodClicks(const BonusGoodClicks&) = default;

    void on_attached() override;
};

} // namespace velko::game::logic
