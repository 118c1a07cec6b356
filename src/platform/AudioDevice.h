#pragma once
// The sound output: one mixer (AudioMixer.h) whose frames the device pulls on its own thread, 44100 Hz
// stereo 16-bit. Every change made to the mixer while the device runs holds the device's lock.
//
// Devices are made through a replaceable opener: the default opens the SDL audio device; tests put an
// offline device in its place and pull its frames by hand.
#include <functional>
#include <memory>
#include <string>

#include "platform/AudioMixer.h"

namespace platform {

class AudioDevice {
public:
    AudioDevice() = default;
    virtual ~AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    virtual void lock() = 0;
    virtual void unlock() = 0;

    AudioMixer& mixer() { return m_mixer; }

private:
    AudioMixer m_mixer;
};

// Holds the lock of a device for its scope; nothing for a null device.
class AudioDeviceLock {
public:
    explicit AudioDeviceLock(AudioDevice* device) : m_device(device)
    {
        if (m_device != nullptr)
            m_device->lock();
    }
    ~AudioDeviceLock()
    {
        if (m_device != nullptr)
            m_device->unlock();
    }
    AudioDeviceLock(const AudioDeviceLock&) = delete;
    AudioDeviceLock& operator=(const AudioDeviceLock&) = delete;

private:
    AudioDevice* m_device;
};

// Null when there is no output (no driver, no card, a busy device), with the reason in problem.
using AudioDeviceOpener = std::function<std::unique_ptr<AudioDevice>(std::string& problem)>;

std::unique_ptr<AudioDevice> open_audio_device(std::string& problem);

// Installs an opener; an empty one restores the SDL device. Returns the previous opener.
AudioDeviceOpener set_audio_device_opener(AudioDeviceOpener opener);

} // namespace platform
