/*
 * Helpers shared by the music interfaces: starting and stopping a music layer over the shared
 * audio device, reading a whole file through the archive's Pak calls, logging a failed load, and
 * turning a fractional volume into layer units. StartMusicLayer acquires the device only for a
 * window and a device that exists; StopMusicLayer gives it back only when a layer was made, so
 * each successful start pairs with one release.
 */
#include "framework/sound/MusicSupport.h"

#include "base/PakInterface.h"
#include "framework/sound/AudioDeviceBinding.h"

#include "base/Log.h"
#include "platform/AudioDevice.h"

#include <cmath>

namespace Zest {

namespace {

velko::Logger s_log_warning("Zest.Music", velko::Logger::warning_flag);

} // namespace

std::unique_ptr<platform::MusicLayer> StartMusicLayer(void* window, const char* interfaceName)
{
    // Without a window the program runs without sound: no device is asked for.
    if (window == nullptr)
        return nullptr;
    platform::AudioDevice* device = AcquireAudioDevice();
    if (device == nullptr) {
        s_log_warning << interfaceName << ": music is off, there is no audio device" << std::endl;
        return nullptr;
    }
    return std::make_unique<platform::MusicLayer>(*device);
}

void StopMusicLayer(std::unique_ptr<platform::MusicLayer>& layer)
{
    if (!layer)
        return;
    // The layer is built over the device, so it goes before the device is given back.
    layer.reset();
    ReleaseAudioDevice();
}

bool ReadMusicFile(const std::string& file, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    PakFile* in = PakOpenFile(file.c_str(), "rb");
    if (in == nullptr)
        return false;
    bool read = false;
    // Seeking to the end (origin 2) and reading the position gives the size, then the file goes
    // back to its start (origin 0).
    if (PakSeek(in, 0, 2) == 0) {
        const std::int32_t size = PakTell(in);
        if (size >= 0 && PakSeek(in, 0, 0) == 0) {
            bytes.resize(static_cast<std::size_t>(size));
            // A short read clears the bytes and reports failure.
            read = PakRead(bytes.data(), 1, bytes.size(), in) == bytes.size();
        }
    }
    PakCloseFile(in);
    if (!read)
        bytes.clear();
    return read;
}

bool MusicLoadFailed(const std::string& file, const std::string& problem)
{
    s_log_warning << file << ": " << problem << std::endl;
    // Returns false so a loader can return the call directly.
    return false;
}

int LayerVolume(double volume)
{
    // Example: 0.756 gives trunc(75.6) = 75; 25 gives 2500, held at 1000; NaN fails the test below
    // and gives -1000.
    const double hundredths = std::trunc(volume * 100.0);
    // The layer clamps to 0..100; keep far values from overflowing on the way.
    if (!(hundredths > -1000.0))
        return -1000;
    if (hundredths > 1000.0)
        return 1000;
    return static_cast<int>(hundredths);
}

} // namespace Zest
