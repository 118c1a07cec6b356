#pragma once
// A material object that shows one fixed presentation: the one its static object data names.
#include <string>
#include <vector>

#include "logic/objects/MaterialObj.h"

namespace velko::game::logic {

class StaticObj : public MaterialObj {
public:
    static constexpr unsigned char version = 0;

    StaticObj() = default;
    StaticObj(const StaticObj&) = default;

    // The material object's form, then a version byte.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // The presentation of the object's static object data; empty when the name is not filed as one.
    std::string presentation_name() const override;
    // The position alone, or the owner positions when the object belongs to a dynamic object.
    std::vector<Position> positions() const override;
};

} // namespace velko::game::logic
