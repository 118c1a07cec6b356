#pragma once
// A box shown next to the cursor while it rests over a control that offers one. The screen system
// shows it as the widget manager's popup widget and hides it again (ScreenSystem.h).
#include "fenwix/gui/Control.h"

namespace velko::fenwix {

class Tooltip : public Control {
public:
    Tooltip();
    // Takes the widget manager's popup widget away when the tooltip is on a manager.
    ~Tooltip() override;
};

} // namespace velko::fenwix
