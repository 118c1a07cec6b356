#pragma once
// The base of every element the makers put on screens. A control is not a framework widget: it owns
// one (its bridge, Control_Impl_), which lives in the widget tree and forwards the framework's
// drawing and mouse callbacks here. Typed input events arrive separately through accept_event and
// handle_event (ScreenSystem.h). A named control takes its position, size and "multi_instances"
// from the resources skin; a single-instance one also publishes position and size as properties,
// so the property files and the on-screen editor move the live control.
//
// A parent does not own its children; the creator deletes a control, which leaves its parent and
// lets go of its own children.
#include <memory>
#include <string>

#include "base/Point2.h"
#include "fenwix/gui/Events.h"
#include "fenwix/gui/Vitality.h"

namespace Zest {
class Graphics;
class Image;
class Widget;
} // namespace Zest

namespace velko::fenwix {

class Control_Impl_;
class Tooltip;

class Control : public VitalityInformer {
public:
    // No name, no parent: no skin values are read.
    Control();
    // Reads the skin and the properties of the name (link_properties).
    explicit Control(const std::string& name);
    // As Control(name), then attaches itself to the parent as add_child would.
    Control(Control* parent, const std::string& name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // ---- Overridable, in this order ----
    // A copy of the tooltip held by the bridge (empty unless one is held).
    virtual std::shared_ptr<Tooltip> get_tooltip();
    virtual bool is_visually_editable();
    // Whether the control wants the event; not accepted here.
    virtual EventResult accept_event(events::Event* event);
    // Whether the control handled it; not handled here.
    virtual EventResult handle_event(events::Event* event);
    virtual void draw(Zest::Graphics* g);
    virtual void on_child_added();
    // The new position or size, which the override may change.
    virtual void on_move(math::Point2<int>& position);
    virtual void on_moved();
    virtual void on_resize(math::Dimensions2<int>& size);
    virtual void on_resized();
    // The framework's mouse callbacks, in the widget's own coordinates.
    virtual void mouse_move(int x, int y);
    virtual void mouse_enter();
    virtual void mouse_leave();
    virtual void left_down(int x, int y);
    virtual void left_up(int x, int y);
    virtual void left_double_click(int x, int y);
    virtual void right_down(int x, int y);
    virtual void right_up(int x, int y);
    virtual void right_double_click(int x, int y);

    // ---- Geometry: position in the parent widget's coordinates ----
    math::Point2<int> position() const;
    math::Dimensions2<int> dimensions() const;
    math::Point2<int> absolute_position() const;
    // No change: nothing is called. on_move may change or cancel the move.
    void set_position(const math::Point2<int>& position);
    // Negative components become 0; no change: nothing is called. on_resize may change it.
    void set_dimensions(const math::Dimensions2<int>& size);
    // Absolute coordinates, half-open; with an input mask only where its pixel has alpha.
    bool contains(const math::Point2<int>& point) const;
    // The control hit-tests (contains) through an owned 32-bit copy of the image's pixels; null
    // removes the mask.
    void set_input_mask(Zest::Image* image);

    // ---- State ----
    bool is_visible() const;
    void set_visible(bool visible);
    void hide();
    bool is_enabled() const;
    void set_enabled(bool enabled);
    void disable();
    void mark_dirty();
    void set_hand_cursor(bool on);
    const std::string& name() const;
    bool multi_instances() const;
    Zest::Widget* widget() const;

    // ---- Tree ----
    // Takes the child from its current parent first; then on_child_added.
    void add_child(Control* child);
    // Becomes a child of the parent (the parent's add_child).
    void attach_to(Control* parent);
    // Leaves the parent (when any); the bridge widget is returned.
    Zest::Widget* detach();
    Control* parent() const;
    // Whether the nearest screen root above belongs to the top screen of its system; false when
    // there is none.
    bool is_on_top_screen() const;

    // Draws the control and its children into g with its origin at (x, y), even where its screen is
    // disabled; nothing when hidden. Screens are captured into images this way.
    void draw_into(Zest::Graphics* g, int x, int y);

    // The control whose bridge the widget is; null for any other widget.
    static Control* from_widget(Zest::Widget* widget);

private:
    friend class Control_Impl_;
    void link_properties();

    Control_Impl_* m_impl;  // owned
};

} // namespace velko::fenwix
