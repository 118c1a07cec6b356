#include "fenwix/gui/Tooltip.h"

#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace velko::fenwix {

Tooltip::Tooltip()
{
    // Its frame has soft edges: what lies behind is redrawn with it.
    widget()->mTranslucent = true;
}

Tooltip::~Tooltip()
{
    // Shown as the manager's popup: the manager must not keep pointing at it.
    if (Zest::WidgetManager* manager = widget()->mWidgetManager)
        manager->RemovePopupWidget();
}

} // namespace velko::fenwix
