#include "fenwix/gui/Control.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fenwix/PropertyHolders.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/ControlHolders.h"
#include "fenwix/gui/Skin.h"
#include "fenwix/gui/Tooltip.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace velko::fenwix {

// The control's place in the widget tree: forwards the framework's drawing and mouse callbacks to
// the control and keeps what the control itself has no room for.
class Control_Impl_ : public Zest::Widget {
public:
    Control_Impl_(Control* owner, std::string name, Control* parent)
        : m_owner(owner), m_name(std::move(name)), m_parent(parent)
    {
    }

    void Draw(Zest::Graphics* g) override { m_owner->draw(g); }

    void Update() override
    {
        Widget::Update();
        // The root control of a screen whose picture may change unmarked is drawn on every update.
        if (m_screen_root == RootKind::unknown) {
            const auto* root = dynamic_cast<const ScreenControl*>(m_owner);
            m_screen_root = root != nullptr ? RootKind::screen_root : RootKind::other;
        }
        if (m_screen_root == RootKind::screen_root &&
            (static_cast<const ScreenControl*>(m_owner)->screen()->redraws_every_update() || input_is_recent()))
            MarkDirty();
    }

    // Input reached the widgets within the last few updates: what it does may reach the screen's
    // own drawing only in the steps after it (queued to the screen system), so those updates draw
    // the screen whatever it says.
    bool input_is_recent() const
    {
        constexpr std::int32_t input_updates = 10;
        const Zest::WidgetManager* manager = mWidgetManager;
        return manager != nullptr && manager->mUpdateCount - manager->mLastInputUpdateCount <= input_updates;
    }

    void OnMouseEnter() override
    {
        Widget::OnMouseEnter();
        m_owner->mouse_enter();
    }

    void OnMouseLeave() override
    {
        Widget::OnMouseLeave();
        m_owner->mouse_leave();
    }

    void OnMouseMove(int x, int y) override
    {
        Widget::OnMouseMove(x, y);
        m_owner->mouse_move(x, y);
    }

    void OnMouseButtonDown(int x, int y, int button, int clicks) override
    {
        Widget::OnMouseButtonDown(x, y, button, clicks);
        if (button == 0 && clicks == 1)
            m_owner->left_down(x, y);
        else if (button == 0 && clicks == 2)
            m_owner->left_double_click(x, y);
        else if (button == 1 && clicks == 1)
            m_owner->right_down(x, y);
        else if (button == 1 && clicks == 2)
            m_owner->right_double_click(x, y);
    }

    void OnMouseButtonUp(int x, int y, int button, int clicks) override
    {
        Widget::OnMouseButtonUp(x, y, button, clicks);
        // Only the release of a single click: a double click's release is not a second "up".
        if (button == 0 && clicks == 1)
            m_owner->left_up(x, y);
        else if (button == 1 && clicks == 1)
            m_owner->right_up(x, y);
    }

    // Whether the owner is a screen's root control, found at the first update (the owner's type
    // is not complete while the bridge is made).
    enum class RootKind { unknown, screen_root, other };

    Control* m_owner;
    RootKind m_screen_root = RootKind::unknown;
    std::string m_name;
    Control* m_parent;  // not owned
    std::shared_ptr<Tooltip> m_tooltip;
    // The input mask: an owned copy of the image's ARGB pixels, row length m_mask_width.
    bool m_has_mask = false;
    std::vector<std::uint32_t> m_mask;
    int m_mask_width = 0;
    int m_mask_height = 0;
    std::unique_ptr<ControlPropertyHolder> m_holder;
    bool m_multi_instances = false;
};

namespace {

// The flag words of a traversal as the widget's manager (or, off the tree, the application's)
// would give them; the manager's plain word when there is neither.
Zest::TraversalFlags traversal_flags(const Zest::Widget* widget)
{
    Zest::WidgetManager* manager = widget->mWidgetManager;
    if (manager == nullptr && Zest::gZestAppBase != nullptr)
        manager = Zest::gZestAppBase->mWidgetManager;
    Zest::TraversalFlags flags;
    if (manager != nullptr) {
        manager->FillTraversalFlags(flags);
    } else {
        flags.mOverFlags = Zest::WIDGETFLAGS_UPDATE | Zest::WIDGETFLAGS_DRAW | Zest::WIDGETFLAGS_CLIP |
                           Zest::WIDGETFLAGS_ALLOW_MOUSE | Zest::WIDGETFLAGS_ALLOW_FOCUS;
        flags.mUnderFlags = flags.mOverFlags;
    }
    return flags;
}

} // namespace

Control::Control() : m_impl(new Control_Impl_(this, std::string(), nullptr))
{
}

Control::Control(const std::string& name) : m_impl(new Control_Impl_(this, name, nullptr))
{
    link_properties();
}

Control::Control(Control* parent, const std::string& name) : m_impl(new Control_Impl_(this, name, nullptr))
{
    link_properties();
    if (parent != nullptr)
        parent->add_child(this);
}

Control::~Control()
{
    detach();
    // Children outlive a parent that dies first: they leave it now rather than point at freed memory.
    // Plain widgets hung on the bridge are let go too; their creators delete them.
    while (!m_impl->mWidgets.empty()) {
        Zest::Widget* child = m_impl->mWidgets.back();
        m_impl->RemoveWidget(child);
        if (Control* control = from_widget(child); control != nullptr && control->parent() == this)
            control->m_impl->m_parent = nullptr;
    }
    // A root put straight on the widget manager (or any other container) leaves it as well.
    if (m_impl->mParent != nullptr)
        m_impl->mParent->RemoveWidget(m_impl);
    delete m_impl;
}

// ---- Overridable ----

std::shared_ptr<Tooltip> Control::get_tooltip()
{
    return m_impl->m_tooltip;
}

bool Control::is_visually_editable()
{
    return false;
}

EventResult Control::accept_event(events::Event*)
{
    return EventResult();
}

EventResult Control::handle_event(events::Event*)
{
    return EventResult();
}

void Control::draw(Zest::Graphics*)
{
}

void Control::on_child_added()
{
}

void Control::on_move(math::Point2<int>&)
{
}

void Control::on_moved()
{
}

void Control::on_resize(math::Dimensions2<int>&)
{
}

void Control::on_resized()
{
}

void Control::mouse_move(int, int)
{
}

void Control::mouse_enter()
{
}

void Control::mouse_leave()
{
}

void Control::left_down(int, int)
{
}

void Control::left_up(int, int)
{
}

void Control::left_double_click(int, int)
{
}

void Control::right_down(int, int)
{
}

void Control::right_up(int, int)
{
}

void Control::right_double_click(int, int)
{
}

// ---- Geometry ----

math::Point2<int> Control::position() const
{
    return {m_impl->mX, m_impl->mY};
}

math::Dimensions2<int> Control::dimensions() const
{
    return {m_impl->mWidth, m_impl->mHeight};
}

math::Point2<int> Control::absolute_position() const
{
    const Zest::Point at = m_impl->GetAbsPos();
    return {at.mX, at.mY};
}

void Control::set_position(const math::Point2<int>& position)
{
    if (position == this->position())
        return;
    math::Point2<int> target = position;
    on_move(target);
    if (target == this->position())
        return;
    m_impl->MoveTo(target.x, target.y);
    on_moved();
}

void Control::set_dimensions(const math::Dimensions2<int>& size)
{
    math::Dimensions2<int> target{std::max(size.width, 0), std::max(size.height, 0)};
    if (target == dimensions())
        return;
    on_resize(target);
    if (target == dimensions())
        return;
    // An override may hand back a negative size; the widget never gets one.
    m_impl->Resize(m_impl->mX, m_impl->mY, std::max(target.width, 0), std::max(target.height, 0));
    on_resized();
}

bool Control::contains(const math::Point2<int>& point) const
{
    const math::Point2<int> at = absolute_position();
    const math::Dimensions2<int> size = dimensions();
    const std::int64_t x = std::int64_t(point.x) - at.x;
    const std::int64_t y = std::int64_t(point.y) - at.y;
    if (x < 0 || y < 0 || x >= size.width || y >= size.height)
        return false;
    if (!m_impl->m_has_mask)
        return true;
    if (x >= m_impl->m_mask_width || y >= m_impl->m_mask_height)
        return false;
    const std::uint32_t pixel = m_impl->m_mask[std::size_t(y) * std::size_t(m_impl->m_mask_width) + std::size_t(x)];
    return (pixel >> 24) != 0;
}

void Control::set_input_mask(Zest::Image* image)
{
    Control_Impl_& impl = *m_impl;
    impl.m_has_mask = false;
    impl.m_mask.clear();
    impl.m_mask_width = 0;
    impl.m_mask_height = 0;
    if (image == nullptr)
        return;
    const int width = std::max(image->GetWidth(), 0);
    const int height = std::max(image->GetHeight(), 0);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    auto* memory = dynamic_cast<Zest::MemoryImage*>(image);
    const std::uint32_t* bits = memory != nullptr && count > 0 ? memory->GetBits() : nullptr;
    if (bits == nullptr && count > 0)
        throw std::invalid_argument("Control::set_input_mask: image \"" + image->mFilePath +
                                    "\" has no pixels to read (control \"" + impl.m_name + "\")");
    // An empty image still masks: it lets nothing through.
    if (count > 0)
        impl.m_mask.assign(bits, bits + count);
    impl.m_mask_width = width;
    impl.m_mask_height = height;
    impl.m_has_mask = true;
}

// ---- State ----

bool Control::is_visible() const
{
    return m_impl->mVisible;
}

void Control::set_visible(bool visible)
{
    m_impl->SetVisible(visible);
}

void Control::hide()
{
    m_impl->SetVisible(false);
}

bool Control::is_enabled() const
{
    return !m_impl->mDisabled;
}

void Control::set_enabled(bool enabled)
{
    m_impl->SetDisabled(!enabled);
}

void Control::disable()
{
    m_impl->SetDisabled(true);
}

void Control::mark_dirty()
{
    m_impl->MarkDirty();
}

void Control::set_hand_cursor(bool on)
{
    m_impl->mDoFinger = on;
}

const std::string& Control::name() const
{
    return m_impl->m_name;
}

bool Control::multi_instances() const
{
    return m_impl->m_multi_instances;
}

Zest::Widget* Control::widget() const
{
    return m_impl;
}

// ---- Tree ----

void Control::add_child(Control* child)
{
    if (child == nullptr)
        return;
    child->detach();
    m_impl->AddWidget(child->m_impl);
    child->m_impl->m_parent = this;
    on_child_added();
}

void Control::attach_to(Control* parent)
{
    if (parent != nullptr)
        parent->add_child(this);
}

Zest::Widget* Control::detach()
{
    if (Control* parent = m_impl->m_parent) {
        parent->m_impl->RemoveWidget(m_impl);
        m_impl->m_parent = nullptr;
    }
    return m_impl;
}

Control* Control::parent() const
{
    return m_impl->m_parent;
}

bool Control::is_on_top_screen() const
{
    for (const Zest::WidgetContainer* at = m_impl; at != nullptr; at = at->mParent) {
        const auto* bridge = dynamic_cast<const Control_Impl_*>(at);
        if (bridge == nullptr)
            continue;
        if (const auto* root = dynamic_cast<const ScreenControl*>(bridge->m_owner))
            return root->screen() != nullptr && root->screen()->is_top();
    }
    return false;
}

// ---- Drawing ----

void Control::draw_into(Zest::Graphics* g, int x, int y)
{
    if (g == nullptr || !m_impl->mVisible)
        return;
    Zest::TraversalFlags flags = traversal_flags(m_impl);
    // Drawn even where the screen below a modal one has its drawing taken away.
    const Zest::FlagAdjust saved_adjust = m_impl->mWidgetFlagsMod;
    m_impl->mWidgetFlagsMod.mAddFlags |= Zest::WIDGETFLAGS_DRAW;
    m_impl->mWidgetFlagsMod.mRemoveFlags &= ~Zest::WIDGETFLAGS_DRAW;
    // The traversal narrows the context's clip and may change its flags: the caller's state comes back.
    const Zest::GraphicsState saved_state = *g;
    g->mTransX = float(x);
    g->mTransY = float(y);
    try {
        m_impl->DrawAll(flags, g);
    } catch (...) {
        static_cast<Zest::GraphicsState&>(*g) = saved_state;
        m_impl->mWidgetFlagsMod = saved_adjust;
        throw;
    }
    static_cast<Zest::GraphicsState&>(*g) = saved_state;
    m_impl->mWidgetFlagsMod = saved_adjust;
}

Control* Control::from_widget(Zest::Widget* widget)
{
    auto* bridge = dynamic_cast<Control_Impl_*>(widget);
    return bridge != nullptr ? bridge->m_owner : nullptr;
}

// ---- Skin and properties ----

void Control::link_properties()
{
    const std::string& name = m_impl->m_name;
    if (name.empty())
        return;
    if (const Skin* resources = skin()) {
        set_position(resources->position(name));
        set_dimensions(resources->dimensions(name));
        m_impl->m_multi_instances = resources->boolean(name, "multi_instances");
    }
    if (m_impl->m_multi_instances)
        return;
    // A single-instance control: the property files, and later edits, override the skin and move it.
    m_impl->m_holder.reset();
    m_impl->m_holder = std::make_unique<ControlPropertyHolder>(this, name);
    m_impl->m_holder->point_value(
        "position", position(),
        properties::make_updater<math::Point2<int>>([this](const math::Point2<int>& at) { set_position(at); }));
    m_impl->m_holder->point_value(
        "dimensions", dimensions(),
        properties::make_updater<math::Dimensions2<int>>(
            [this](const math::Dimensions2<int>& size) { set_dimensions(size); }));
}

} // namespace velko::fenwix
