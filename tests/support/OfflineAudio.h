#pragma once
// An audio device without a sound card: its frames are made only when a test pulls them. OfflineAudio
// puts such devices (or none at all) in place of the SDL device for its lifetime. Header-only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/AudioDevice.h"

namespace test_support {

class OfflineAudioDevice : public platform::AudioDevice {
public:
    explicit OfflineAudioDevice(int* closed = nullptr) : m_closed(closed) {}
    ~OfflineAudioDevice() override
    {
        if (m_closed != nullptr)
            ++*m_closed;
    }

    void lock() override { ++m_locks; }
    void unlock() override {}

    // Stereo frames, interleaved left first.
    std::vector<std::int16_t> pull(std::size_t frames)
    {
        std::vector<std::int16_t> out(frames * 2);
        mixer().mix(out.data(), frames);
        return out;
    }

    int locks() const { return m_locks; }

private:
    int* m_closed;
    int m_locks = 0;
};

class OfflineAudio {
public:
    // available false: the opener answers "none", as without a sound card.
    explicit OfflineAudio(bool available = true)
    {
        m_previous = platform::set_audio_device_opener(
            [this, available](std::string& problem) -> std::unique_ptr<platform::AudioDevice> {
                ++m_opened;
                if (!available) {
                    problem = "no sound card in the tests";
                    return nullptr;
                }
                auto device = std::make_unique<OfflineAudioDevice>(&m_closed);
                m_device = device.get();
                return device;
            });
    }
    ~OfflineAudio() { platform::set_audio_device_opener(std::move(m_previous)); }
    OfflineAudio(const OfflineAudio&) = delete;
    OfflineAudio& operator=(const OfflineAudio&) = delete;

    // The device opened last; gone once closed() has counted it.
    OfflineAudioDevice* device() const { return m_device; }
    int opened() const { return m_opened; }
    int closed() const { return m_closed; }

private:
    platform::AudioDeviceOpener m_previous;
    OfflineAudioDevice* m_device = nullptr;
    int m_opened = 0;
    int m_closed = 0;
};

} // namespace test_support
