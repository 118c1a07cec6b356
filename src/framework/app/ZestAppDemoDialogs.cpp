// The playback's developer dialogs: Jump To Time and Marker List.
#include "framework/app/ZestAppBase.h"

namespace Zest {

void ZestAppBase::ShowJumpToTime() {}
void ZestAppBase::ShowMarkerList() {}

} // namespace Zest
