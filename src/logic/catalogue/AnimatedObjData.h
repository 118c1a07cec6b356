#pragma once
// An object that passes through states, each with its presentation and an optional animation that
// may create a new object.
#include <cstdint>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "logic/catalogue/ObjData.h"

namespace velko::io {
class IStream;
class OStream;
}

namespace velko::game::logic {

struct AnimatedObjData : ObjData {
    enum Limitation : std::int32_t { limitation_none = 0, limitation_disable_parent = 1 };

    struct State {
        std::string presentation;
        std::string animation;
        float animation_time = 0.0f;
        std::string obj_new_name;
        math::Vector2 obj_new_position_delta;
        std::int32_t obj_new_limitation = limitation_none;

        // Field by field; floats as floats.
        bool operator==(const State& other) const;
    };

    // The state list, which the animated object on a scene copies and saves with itself.
    struct States {
        std::vector<State> states;
        std::int32_t current = -1;

        // To the next state, after the last back to the first.
        void advance();
        void write(io::OStream& out) const;
        // Stops at the first stream failure, keeping the states read before it.
        void read(io::IStream& in);
        bool operator==(const States& other) const;
    };

    AnimatedObjData() : ObjData(kind_animated) {}

    // The first state whose presentation carries the keys; false without states.
    bool contain_keys(const ObjsDataManager& data, const KeysSet& keys) const override;
    // The current state's presentation.
    const std::string& presentation_name() const override;
    std::vector<std::string> presentation_names() const override;
    void load(const XmlTree& tree, const std::string& path) override;

    States states;
};

} // namespace velko::game::logic
