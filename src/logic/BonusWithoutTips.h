#pragma once
// The prize for play without tips: a rule object in the level's object list. Disabled in the play
// parameters, it removes itself when attached.
#include "logic/Obj.h"

namespace velko::game::logic {

class BonusWithoutTips : public Obj {
public:
    BonusWithoutTips() = default;
    BonusWithoutTips(const BonusWithoutTips&) = default;

    void on_attached() override;
};

} // namespace velko::game::logic
