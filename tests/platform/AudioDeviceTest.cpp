#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/OfflineAudio.h"
#include "support/TempFolders.h"

TEST(AudioDevice, OpenerIsReplacedAndRestored)
{
    std::string problem;
    {
        test_support::OfflineAudio offline;
        std::unique_ptr<platform::AudioDevice> device = platform::open_audio_device(problem);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device.get(), offline.device());
        EXPECT_TRUE(problem.empty());
    }
    {
        test_support::OfflineAudio none(false);
        EXPECT_EQ(platform::open_audio_device(problem), nullptr);
        EXPECT_EQ(problem, "no sound card in the tests");
    }
    // An opener that answers none without a word still gets a reason.
    const platform::AudioDeviceOpener previous =
        platform::set_audio_device_opener([](std::string&) { return std::unique_ptr<platform::AudioDevice>(); });
    EXPECT_EQ(platform::open_audio_device(problem), nullptr);
    EXPECT_EQ(problem, "no audio device");
    platform::set_audio_device_opener(previous);
}

// The SDL device itself, on SDL's dummy driver: frames are pulled on its own thread, so nothing here
// depends on when.
TEST(AudioDevice, SdlDeviceOpensOnTheDummyDriverAndNotOnAnUnknownOne)
{
    test_support::SavedEnvironment environment;
    std::string problem;

    environment.set("SDL_AUDIODRIVER", "dummy");
    std::unique_ptr<platform::AudioDevice> device = platform::open_audio_device(problem);
    ASSERT_NE(device, nullptr) << problem;
    {
        platform::AudioDeviceLock lock(device.get());
        device->mixer().set_master_gain(0.25);
    }
    EXPECT_EQ(device->mixer().master_gain(), 0.25);
    device.reset();

    environment.set("SDL_AUDIODRIVER", "no_such_driver");
    EXPECT_EQ(platform::open_audio_device(problem), nullptr);
    EXPECT_NE(problem.find("no audio driver"), std::string::npos) << problem;

    // Closing and failing leave SDL able to open again.
    environment.set("SDL_AUDIODRIVER", "dummy");
    EXPECT_NE(platform::open_audio_device(problem), nullptr) << problem;
    environment.restore();
}
