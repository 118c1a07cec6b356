#include "fenwix/VisualHoldersManager.h"

#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace velko::fenwix {

class FenwixVisualHoldersManager::Impl : public Zest::Widget {
public:
    Holders m_holders;
    bool m_shown = false;  // in the widget manager
};

namespace {

FenwixVisualHoldersManager* g_active_manager = nullptr;

} // namespace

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
    m_impl->m_holders.remove(holder);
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
