/*
 * Opens the sound output. open_audio_device copies the installed opener under the mutex, calls it
 * (or the SDL default) outside the lock, and supplies a reason when neither gives a device. The
 * SDL device starts the audio subsystem, opens the default device in the mixer's format, unpauses
 * it and feeds the mixer from SDL's callback. Its destructor undoes only the steps that succeeded.
 */
#include "platform/AudioDevice.h"

#include <SDL.h>

#include <mutex>
#include <utility>

namespace platform {

namespace {

// Short enough for effects to start without a noticeable delay, long enough not to starve.
constexpr Uint16 device_buffer_frames = 1024;

class SdlAudioDevice : public AudioDevice {
public:
    bool open(std::string& problem)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            problem = std::string("no audio driver: ") + SDL_GetError();
            return false;
        }
        // Recorded at once, so that a later failure still quits the subsystem when the device is
        // destroyed.
        m_subsystem = true;
        SDL_AudioSpec wanted{};
        wanted.freq = mixer_output_rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = mixer_output_channels;
        wanted.samples = device_buffer_frames;
        wanted.callback = &SdlAudioDevice::pull;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // No change allowed: SDL converts to whatever the card takes.
        m_id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_id == 0) {
            problem = std::string("the audio device cannot be opened: ") + SDL_GetError();
            return false;
        }
        // SDL opens devices paused; unpausing starts the callback.
        SDL_PauseAudioDevice(m_id, 0);
        return true;
    }

    ~SdlAudioDevice() override
    {
        if (m_id != 0)
            SDL_CloseAudioDevice(m_id);
        if (m_subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void lock() override { SDL_LockAudioDevice(m_id); }
    void unlock() override { SDL_UnlockAudioDevice(m_id); }

private:
    static void SDLCALL pull(void* self, Uint8* stream, int length)
    {
        auto* device = static_cast<SdlAudioDevice*>(self);
        // SDL gives the length in bytes: 4096 bytes of stereo 16-bit are 4096 / (2 * 2) = 1024
        // frames.
        device->mixer().mix(reinterpret_cast<std::int16_t*>(stream),
                            static_cast<std::size_t>(length) / (sizeof(std::int16_t) * mixer_output_channels));
    }

    SDL_AudioDeviceID m_id = 0;
    bool m_subsystem = false;
};

std::unique_ptr<AudioDevice> open_sdl_device(std::string& problem)
{
    auto device = std::make_unique<SdlAudioDevice>();
    // On failure the device is destroyed here, and its destructor releases whatever open had done.
    if (!device->open(problem))
        return nullptr;
    return device;
}

std::mutex g_mutex;
AudioDeviceOpener g_opener;

} // namespace

std::unique_ptr<AudioDevice> open_audio_device(std::string& problem)
{
    AudioDeviceOpener opener;
    {
        std::lock_guard lock(g_mutex);
        // Only the copy is taken under the lock, so a slow opener does not hold the mutex against
        // set_audio_device_opener.
        opener = g_opener;
    }
    problem.clear();
    std::unique_ptr<AudioDevice> device = opener ? opener(problem) : open_sdl_device(problem);
    // An opener that fails without saying why still leaves a reason.
    if (!device && problem.empty())
        problem = "no audio device";
    return device;
}

AudioDeviceOpener set_audio_device_opener(AudioDeviceOpener opener)
{
    std::lock_guard lock(g_mutex);
    AudioDeviceOpener previous = std::move(g_opener);
    g_opener = std::move(opener);
    return previous;
}

} // namespace platform
