/*
 * Two rectangle holders let the on-screen editor find and move a control. ControlPropertyHolder
 * keeps the position only as stored text and takes the size from the live control, while
 * PropertyControlHolder binds both values to updaters that call the control's setters. Both report
 * the control's absolute position for picking and allow editing only while the control is visible
 * and on the top screen.
 */
#include "fenwix/gui/ControlHolders.h"

#include "fenwix/gui/Control.h"

namespace velko::fenwix {

// ---- ControlPropertyHolder ----

ControlPropertyHolder::ControlPropertyHolder(Control* control, const std::string& group_name)
    : RectanglePropertyHolderBase(group_name, false), m_control(control)
{
}

math::Point2<int> ControlPropertyHolder::position() const
{
    // Reads back the text that set_position stored, not the control's live position.
    return parse_point(stored_text("position"));
}

math::Dimensions2<int> ControlPropertyHolder::dimensions() const
{
    // Unlike position, the size comes from the control itself.
    return m_control->dimensions();
}

void ControlPropertyHolder::set_position(const math::Point2<int>& position)
{
    store_text("position", point_text(position));
}

void ControlPropertyHolder::set_dimensions(const math::Dimensions2<int>& dimensions)
{
    store_text("dimensions", point_text(dimensions));
}

math::Point2<int> ControlPropertyHolder::screen_position() const
{
    return m_control->absolute_position();
}

bool ControlPropertyHolder::is_editable() const
{
    return m_control->is_visually_editable() && m_control->is_visible() && m_control->is_on_top_screen();
}

// ---- PropertyControlHolder ----

PropertyControlHolder::PropertyControlHolder(Control* control, const std::string& group_name, bool common)
    : RectanglePropertyHolder(group_name, common), m_control(control)
{
    // Both properties exist now: binding applies the stored values at once.
    point_value("position", position(),
                properties::make_updater<math::Point2<int>>(
                    [control](const math::Point2<int>& at) { control->set_position(at); }));
    // Bound after position, so a stored size is applied to the control after it has already moved.
    point_value("dimensions", dimensions(),
                properties::make_updater<math::Dimensions2<int>>(
                    [control](const math::Dimensions2<int>& size) { control->set_dimensions(size); }));
}

math::Point2<int> PropertyControlHolder::screen_position() const
{
    return m_control->absolute_position();
}

bool PropertyControlHolder::is_editable() const
{
    return m_control->is_visible() && m_control->is_on_top_screen();
}

} // namespace velko::fenwix
