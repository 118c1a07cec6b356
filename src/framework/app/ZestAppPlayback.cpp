// The developer's controls of a playback: speed, fast-forward, pause, single steps, sound.
#include "framework/app/ZestAppBase.h"

#include <algorithm>

namespace Zest {

namespace {

// Milliseconds before the end that "4" to "9" jump to.
struct JumpBack {
    char key;
    std::int32_t ms;
};
constexpr JumpBack kJumpBacks[] = {
    {'4', 120000}, {'5', 90000}, {'6', 60000}, {'7', 30000}, {'8', 10000}, {'9', 5000},
};

} // namespace

bool ZestAppBase::HandlePlaybackChar(std::uint32_t character)
{
    switch (character) {
    // Each '+' multiplies the speed by 1.5 and each '-' multiplies it by 2/3, so one press of each
    // returns to the same speed, apart from rounding.
    case '+': mUpdateMultiplier *= 1.5; return true;
    case '-': mUpdateMultiplier *= 2.0 / 3.0; return true;
    case '=': mUpdateMultiplier = 1.0; return true;
    case '0': mFastForwardToUpdateNum = mDemoLength; return true;
    case 'J':
    case 'j': ShowJumpToTime(); return true;
    case 'L':
    case 'l': ShowMarkerList(); return true;
    case 'M':
    case 'm': mFastForwardToEnd = true; return true;
    case 'N':
    case 'n':
        // Fast-forwarding to just one update past the current one, with mFastForwardStep set,
        // advances a single step.
        mFastForwardToUpdateNum = mUpdateCount + 1;
        mFastForwardStep = true;
        return true;
    case 'P':
    case 'p':
        mPaused = !mPaused;
        // The time paused is not owed to the logic.
        ResetTiming();
        return true;
    case 'S':
    case 's': ToggleSound(); return true;
    default: break;
    }
    // Any character the switch did not take is looked up in the jump table; a character in neither
    // gives false.
    const auto jump = std::find_if(std::begin(kJumpBacks), std::end(kJumpBacks),
                                   [character](const JumpBack& entry) { return character == std::uint32_t(entry.key); });
    if (jump == std::end(kJumpBacks))
        return false;
    // For example, with a frame time of 10 ms, '7' (30000 ms) targets update mDemoLength - 3000.
    mFastForwardToUpdateNum = mDemoLength - jump->ms / mFrameTime;
    return true;
}

void ZestAppBase::ToggleSound()
{
    // Each channel toggles on its own: a channel at zero gets its saved volume back, and any other
    // channel is saved and muted.
    if (mMusicVolume != 0.0) {
        mSavedMusicVolume = mMusicVolume;
        SetMusicVolume(0.0);
    } else {
        SetMusicVolume(mSavedMusicVolume);
    }
    if (mSfxVolume != 0.0) {
        mSavedSfxVolume = mSfxVolume;
        SetSfxVolume(0.0);
    } else {
        SetSfxVolume(mSavedSfxVolume);
    }
    // Shutdown uses this flag to restore the saved volumes after a playback.
    mSoundToggled = true;
}

} // namespace Zest
