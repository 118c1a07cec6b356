#include "fenwix/VisualHoldersManager.h"

#include "framework/widgets/Widget.h"

namespace velko::fenwix {

class FenwixVisualHoldersManager::Impl : public Zest::Widget {
public:
    Holders m_holders;
};

namespace {

FenwixVisualHoldersManager* g_active_manager = nullptr;

} // namespace

FenwixVisualHoldersManager::FenwixVisualHoldersManager() : m_impl(new Impl) {}

FenwixVisualHoldersManager::~FenwixVisualHoldersManager()
{
    if (g_active_manager == this)
        g_active_manager = nullptr;
    delete m_impl;
}

void FenwixVisualHoldersManager::add_holder(RectanglePropertyHolderBase* holder)
{
    remove_holder(holder);
    m_impl->m_holders.push_back(holder);
}

void FenwixVisualHoldersManager::remove_holder(RectanglePropertyHolderBase* holder)
{
    m_impl->m_holders.remove(holder);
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
