// The developer's controls of a playback: speed, fast-forward, pause, single steps, sound.
#include "framework/app/ZestAppBase.h"

namespace Zest {

bool ZestAppBase::HandlePlaybackChar(std::uint32_t character)
{
    (void)character;
    return false;
}

void ZestAppBase::ToggleSound() {}

} // namespace Zest
