/*
 * Hands out the process's single audio device by reference count. The first successful acquire
 * opens it and the release that brings the count to zero destroys it. A failed open counts no use,
 * so the next acquire tries to open the device again.
 */
#include "framework/sound/AudioDeviceBinding.h"

#include "base/Log.h"
#include "platform/AudioDevice.h"

#include <memory>
#include <mutex>
#include <string>

namespace Zest {

namespace {

velko::Logger s_log_warning("Zest.Sound", velko::Logger::warning_flag);

std::mutex g_mutex;
std::unique_ptr<platform::AudioDevice> g_device;
int g_uses = 0;
// Never reset, so only the first failure in the process is logged.
bool g_failure_logged = false;

} // namespace

platform::AudioDevice* AcquireAudioDevice()
{
    std::lock_guard lock(g_mutex);
    if (!g_device) {
        std::string problem;
        g_device = platform::open_audio_device(problem);
        if (!g_device) {
            // Every user asks in turn; one line says why the program is silent.
            if (!g_failure_logged)
                s_log_warning << "sound is off: " << problem << std::endl;
            g_failure_logged = true;
            return nullptr;
        }
    }
    ++g_uses;
    return g_device.get();
}

void ReleaseAudioDevice()
{
    std::lock_guard lock(g_mutex);
    // A release with no use counted is ignored, so the count never goes negative.
    if (g_uses == 0)
        return;
    if (--g_uses == 0)
        g_device.reset();
}

} // namespace Zest
