#pragma once
// The process's one audio device, shared by the sound manager and the music layer: the first user
// opens it, the last one closes it. Main thread.
namespace platform {
class AudioDevice;
}

namespace Zest {

// The device, counted as one more use; null when there is none (the reason is logged once), and
// then no use is counted.
platform::AudioDevice* AcquireAudioDevice();
// Ends one use; the last closes the device.
void ReleaseAudioDevice();

} // namespace Zest
