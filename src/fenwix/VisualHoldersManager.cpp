#include "fenwix/VisualHoldersManager.h"

#include <algorithm>

#include "fenwix/PropertyHolders.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"

namespace velko::fenwix {

namespace {

FenwixVisualHoldersManager* g_active_manager = nullptr;

constexpr int kDraggedFillAlpha = 25;
constexpr int kHoveredFillAlpha = 75;

} // namespace

// ---- The editor's widget ----------------------------------------------------------------------

FenwixVisualHoldersManager::Impl::Impl()
{
    // The game shows through: redrawing the frame redraws what lies below it first.
    mTranslucent = true;
    mSeeThrough = true;
}

FenwixVisualHoldersManager::Impl::~Impl() = default;

RectanglePropertyHolderBase* FenwixVisualHoldersManager::Impl::holder_at(int x, int y) const
{
    for (auto it = m_holders.rbegin(); it != m_holders.rend(); ++it) {
        RectanglePropertyHolderBase* holder = *it;
        const math::Point2<int> top_left = holder->screen_position();
        const math::Dimensions2<int> size = holder->dimensions();
        // In 64 bits: a rectangle near the end of the int range does not wrap round.
        const bool inside = top_left.x <= x && std::int64_t(x) < std::int64_t(top_left.x) + size.width &&
                            top_left.y <= y && std::int64_t(y) < std::int64_t(top_left.y) + size.height;
        if (inside && holder->is_editable())
            return holder;
    }
    return nullptr;
}

void FenwixVisualHoldersManager::Impl::Draw(Zest::Graphics* g)
{
    if (m_dragged != nullptr)
        draw_frame(g, *m_dragged, kDraggedFillAlpha);
    else if (m_hovered != nullptr)
        draw_frame(g, *m_hovered, kHoveredFillAlpha);
}

void FenwixVisualHoldersManager::Impl::draw_frame(Zest::Graphics* g, const RectanglePropertyHolderBase& holder,
                                                  int alpha)
{
    const Zest::Color saved = g->GetColor();
    const math::Point2<int> at = holder.screen_position();
    const math::Dimensions2<int> size = holder.dimensions();
    const Zest::Rect frame(at.x, at.y, size.width - 1, size.height - 1);
    g->SetColor(Zest::Color(255, 255, 255, alpha));
    g->FillRect(frame);
    g->SetColor(Zest::Color(255, 0, 0));
    g->DrawRect(frame);
    g->SetColor(saved);
}

void FenwixVisualHoldersManager::Impl::OnMouseMove(int x, int y)
{
    RectanglePropertyHolderBase* const under = holder_at(x, y);
    if (under == m_hovered)
        return;
    m_hovered = under;
    MarkDirty();
}

void FenwixVisualHoldersManager::Impl::OnMouseButtonDown(int x, int y, int button, int)
{
    if (button != 0)
        return;
    m_dragged = holder_at(x, y);
    m_last_x = x;
    m_last_y = y;
    MarkDirty();
}

void FenwixVisualHoldersManager::Impl::OnMouseButtonUp(int, int, int button, int)
{
    if (button != 0)
        return;
    m_dragged = nullptr;
    MarkDirty();
}

void FenwixVisualHoldersManager::Impl::OnMouseDrag(int x, int y)
{
    if (m_dragged == nullptr)
        return;
    // The stored position moves by the mouse movement; the property's updaters move the control.
    m_dragged->set_position(m_dragged->position() + math::Point2<int>{x - m_last_x, y - m_last_y});
    m_last_x = x;
    m_last_y = y;
    MarkDirty();
}

void FenwixVisualHoldersManager::Impl::forget(const RectanglePropertyHolderBase* holder)
{
    if (m_dragged == holder)
        m_dragged = nullptr;
    if (m_hovered == holder)
        m_hovered = nullptr;
}

// ---- The manager ----------------------------------------------------------------------------

FenwixVisualHoldersManager::FenwixVisualHoldersManager() : m_impl(new Impl) {}

FenwixVisualHoldersManager::~FenwixVisualHoldersManager()
{
    if (g_active_manager == this)
        g_active_manager = nullptr;
    // A widget still on screen is left to the widget manager: deleting it would leave the manager
    // pointing at freed memory.
    if (!m_impl->m_shown)
        delete m_impl;
}

void FenwixVisualHoldersManager::add_holder(RectanglePropertyHolderBase* holder)
{
    remove_holder(holder);
    m_impl->m_holders.push_back(holder);
}

void FenwixVisualHoldersManager::remove_holder(RectanglePropertyHolderBase* holder)
{
    // Only the first entry: add_holder keeps at most one per holder.
    const auto it = std::find(m_impl->m_holders.begin(), m_impl->m_holders.end(), holder);
    if (it != m_impl->m_holders.end())
        m_impl->m_holders.erase(it);
    m_impl->forget(holder);
}

const FenwixVisualHoldersManager::Holders& FenwixVisualHoldersManager::holders() const
{
    return m_impl->m_holders;
}

Zest::Widget* FenwixVisualHoldersManager::tree_widget() const
{
    return m_impl;
}

void FenwixVisualHoldersManager::show()
{
    if (m_impl->m_shown)
        return;
    Zest::ZestAppBase* app = Zest::gZestAppBase;
    if (app == nullptr || app->mWidgetManager == nullptr)
        return;
    // The skin's screen, or the application's size before the skin has set one.
    math::Dimensions2<std::int32_t> size = screen_size();
    if (size.width <= 0 || size.height <= 0)
        size = {app->mWidth, app->mHeight};
    m_impl->Resize(0, 0, size.width, size.height);
    app->mWidgetManager->AddWidget(m_impl);
    m_impl->m_shown = true;
}

void FenwixVisualHoldersManager::hide()
{
    if (!m_impl->m_shown)
        return;
    if (Zest::gZestAppBase != nullptr && Zest::gZestAppBase->mWidgetManager != nullptr)
        Zest::gZestAppBase->mWidgetManager->RemoveWidget(m_impl);
    m_impl->m_shown = false;
    // Off the manager no release reaches the widget: a drag held while hiding ends here.
    m_impl->m_dragged = nullptr;
    m_impl->m_hovered = nullptr;
}

bool FenwixVisualHoldersManager::is_shown() const
{
    return m_impl->m_shown;
}

FenwixVisualHoldersManager* visual_holders_manager()
{
    return g_active_manager;
}

void set_visual_holders_manager(FenwixVisualHoldersManager* manager)
{
    g_active_manager = manager;
}

bool is_visual_editing()
{
    return g_active_manager != nullptr && g_active_manager->is_shown();
}

} // namespace velko::fenwix
