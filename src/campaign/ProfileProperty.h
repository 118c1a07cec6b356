#pragma once
// The base of the typed data a profile keeps, each kind under its class's stored name (the campaign
// player is the only kind).
#include "base/ObjectStream.h"

namespace velko::game::core {

class ProfileProperty : public io::Object {
public:
    void write(io::OStream& out) const override = 0;
    void read(io::IStream& in) override = 0;
    ~ProfileProperty() override = default;
};

} // namespace velko::game::core
