#include "fenwix/VisualHoldersManager.h"

#include <algorithm>
#include <cstdint>

#include "framework/widgets/Widget.h"

namespace velko::fenwix {

// Showing, picking, dragging and drawing the holders build on these fields.
class FenwixVisualHoldersManager::Impl : public Zest::Widget {
public:
    Holders m_holders;
    bool m_shown = false;
    RectanglePropertyHolderBase* m_dragged = nullptr;
    RectanglePropertyHolderBase* m_hovered = nullptr;
    std::int32_t m_last_x = 0;
    std::int32_t m_last_y = 0;
};

namespace {

FenwixVisualHoldersManager* g_active_manager = nullptr;

} // namespace

FenwixVisualHoldersManager::FenwixVisualHoldersManager() : m_impl(new Impl) {}

FenwixVisualHoldersManager::~FenwixVisualHoldersManager()
{
    if (g_active_manager == this)
        g_active_manager = nullptr;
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
    Holders& holders = m_impl->m_holders;
    const auto found = std::find(holders.begin(), holders.end(), holder);
    if (found == holders.end())
        return;
    holders.erase(found);
    // A holder that goes must not stay picked.
    if (m_impl->m_dragged == holder)
        m_impl->m_dragged = nullptr;
    if (m_impl->m_hovered == holder)
        m_impl->m_hovered = nullptr;
}

const FenwixVisualHoldersManager::Holders& FenwixVisualHoldersManager::holders() const
{
    return m_impl->m_holders;
}

FenwixVisualHoldersManager* visual_holders_manager()
{
    return g_active_manager;
}

void set_visual_holders_manager(FenwixVisualHoldersManager* manager)
{
    g_active_manager = manager;
}

} // namespace velko::fenwix
