#pragma once
// An application with a sound manager on an offline audio device, in fresh folders (the working
// folder is work/), for the sound player and the playlist.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "base/FreshLogTest.h"
#include "fenwix/SoundPlayer.h"
#include "framework/app/AppDataFolders.h"
#include "framework/app/ZestAppBase.h"
#include "framework/sound/DSoundManager.h"
#include "support/OfflineAudio.h"

namespace sound_world {

// The manager's FindSoundId sees the names the player passes.
class RecordingSoundManager : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    std::vector<std::string> names;
};

class SoundWorld : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::filesystem::current_path(work_path(""));
        Zest::SetAppDataFolder(at("appdata/"));
        mAudio = std::make_unique<test_support::OfflineAudio>(mDeviceAvailable);
        mApp = std::make_unique<Zest::ZestAppBase>();
        MakeManager();
    }

    void TearDown() override
    {
        velko::fenwix::release_sound_handles();
        mApp.reset();
        mAudio.reset();
        Zest::SetAppDataFolder("");
        FreshLogTest::TearDown();
    }

    // A new manager in place of the old one, as after a restart.
    void MakeManager()
    {
        velko::fenwix::release_sound_handles();
        delete mApp->mSoundManager;
        mManager = new RecordingSoundManager(&mWindow, false);
        mApp->mSoundManager = mManager;
    }

    // A file below the working folder, its folders made.
    void Put(const std::string& relative, const std::string& bytes)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        write_file(path.string(), bytes);
    }

    test_support::OfflineAudioDevice& Device() { return *mAudio->device(); }

    // Runs the device until every one-shot sound so far has ended.
    void PlayOut(std::size_t frames = 4096) { Device().pull(frames); }

    bool mDeviceAvailable = true;
    int mWindow = 0;
    std::unique_ptr<test_support::OfflineAudio> mAudio;
    std::unique_ptr<Zest::ZestAppBase> mApp;
    RecordingSoundManager* mManager = nullptr;  // owned by the application
};

} // namespace sound_world
