#pragma once
// Rectangle property holders tied to controls: the on-screen editor picks and drags them where the
// control stands on the screen.
#include "fenwix/PropertyHolders.h"

namespace velko::fenwix {

class Control;

// A single-instance control's "position" and "dimensions" (in the language's manager); the control's
// skin reader creates them and binds the updaters that move it.
class ControlPropertyHolder : public RectanglePropertyHolderBase {
public:
    ControlPropertyHolder(Control* control, const std::string& group_name);

    // The stored "position"; the control's current size.
    math::Point2<int> position() const override;
    math::Dimensions2<int> dimensions() const override;
    void set_position(const math::Point2<int>& position) override;
    void set_dimensions(const math::Dimensions2<int>& dimensions) override;
    math::Point2<int> screen_position() const override;
    // Visually editable, visible and on the top screen.
    bool is_editable() const override;

private:
    Control* m_control;  // not owned: the control owns the holder
};

// A free rectangle that moves a control: binds "position" and "dimensions" to it, so the stored
// values (or (0, 0) and 50 x 50 for a new group) apply at once.
class PropertyControlHolder : public RectanglePropertyHolder {
public:
    PropertyControlHolder(Control* control, const std::string& group_name, bool common);

    math::Point2<int> screen_position() const override;
    // Visible and on the top screen.
    bool is_editable() const override;

private:
    Control* m_control;  // not owned
};

} // namespace velko::fenwix
