#pragma once
// A material object that the player completes by adding items to it, one after another. Each part
// names the item that must be added (a name of the player's key list) and the presentation shown
// once it is in. The presentation reached may carry a light source, switched the usual way.
#include <list>
#include <string>
#include <vector>

#include "logic/catalogue/CompoundObjData.h"
#include "logic/objects/MaterialObj.h"

namespace velko::game::logic {

class CompoundObj : public MaterialObj {
public:
    static constexpr unsigned char version = 0;
    using Part = CompoundObjData::State;
    using Parts = std::list<Part>;

    CompoundObj() = default;
    CompoundObj(const CompoundObj&) = default;

    // The material object's form, a version byte, the parts still missing (a count, then the item
    // name and presentation of each), the presentation shown. Reading keeps the parts read before
    // a failure.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // The light-source step on the presentation shown, then the next part when the player holds
    // its item (used up; action_compound_obj_changed).
    bool on_click() override;
    // Asks for the "candle" cursor (the light-objects table's item) or "attach" while the player
    // holds the next part's item.
    void update(float dt) override;

    std::string presentation_name() const override { return m_presentation; }
    // The position alone, or the owner positions when the object belongs to a dynamic object.
    std::vector<Position> positions() const override;

    // Every part of the data missing, the data's main presentation shown.
    void set_parts(const CompoundObjData& data);

    const Parts& parts() const { return m_parts; }

private:
    std::string m_presentation;
    Parts m_parts;
};

} // namespace velko::game::logic
