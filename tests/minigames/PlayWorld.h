#pragma once
// A mini-game played without its host: an application without a window, a resources skin whose
// data folder is the test's work folder (pictures are written there as PNG files), a sound manager
// on an offline device that records the names it is asked for, and the cursor as the test sets it.
// Config values set by a test go back to the store's defaults with the next test.
//
//     WritePicture("data/back", 40, 30, 0xFF102030);
//     Cursor() = {12, 7};
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"
#include "base/Point2.h"
#include "base/PropertyManager.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "logic/game/SkinServices.h"
#include "support/OfflineAudio.h"

namespace play_world {

// Records every sound name it is asked to find, as the sound player passes it.
class RecordingSounds : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    // The names' last parts ("user_catch_line" of "data\\sound\\game\\wobblix\\user_catch_line").
    std::vector<std::string> file_names() const
    {
        std::vector<std::string> result;
        for (const std::string& name : names) {
            const std::size_t slash = name.find_last_of("\\/");
            result.push_back(slash == std::string::npos ? name : name.substr(slash + 1));
        }
        return result;
    }
    std::vector<std::string> names;
};

class PlayWorld : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        namespace fenwix = velko::fenwix;
        FreshLogTest::SetUp();
        std::filesystem::current_path(work_path(""));
        velko::app_config().reset_for_tests();
        fenwix::set_property_manager(&m_common_properties);
        fenwix::set_user_property_manager(&m_user_properties);
        m_audio = std::make_unique<test_support::OfflineAudio>(true);
        m_app = std::make_unique<Zest::ZestAppBase>();
        m_sounds = new RecordingSounds(&m_window, false);
        m_app->mSoundManager = m_sounds;
        write_file(work_path("skin.xml"), "<menu/>");
        fenwix::set_data_folder("data/");
        fenwix::set_skin_file("skin.xml");
        fenwix::set_resources_file("");
        fenwix::create_skin(nullptr);
    }

    void TearDown() override
    {
        namespace fenwix = velko::fenwix;
        fenwix::release_sound_handles();
        fenwix::destroy_skin();
        fenwix::destroy_common_skin();
        velko::game::logic::uninstall_skins();
        fenwix::set_skin_file(nullptr);
        fenwix::set_resources_file("properties/resources.xml");
        m_app.reset();
        m_audio.reset();
        fenwix::set_property_manager(nullptr);
        fenwix::set_user_property_manager(nullptr);
        velko::app_config().reset_for_tests();
        FreshLogTest::TearDown();
    }

    // A config value of the application store for this test.
    static void Configure(const std::string& key, const std::string& value)
    {
        velko::app_config().set(key, value);
        velko::app_config().load_values();
    }

    // A picture file (".png" added) under the work folder, its pixels row by row.
    void WritePicture(const std::string& relative, int width, int height, const std::vector<std::uint32_t>& pixels)
    {
        const std::filesystem::path path = work_path(relative + ".png");
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = pixels.size() == 1 ? pixels[0] : pixels.at(static_cast<std::size_t>(i));
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // The sound names asked for so far, by their last parts; forgotten when read.
    std::vector<std::string> TakeSounds()
    {
        std::vector<std::string> names = m_sounds->file_names();
        m_sounds->names.clear();
        return names;
    }

    static std::unique_ptr<Zest::MemoryImage> Blank(int width, int height, std::uint32_t argb = 0)
    {
        auto image = std::make_unique<Zest::MemoryImage>();
        image->Create(width, height);
        std::uint32_t* bits = image->GetBits();
        std::fill(bits, bits + image->PixelCount(), argb);
        image->BitsChanged();
        return image;
    }

    static std::uint32_t Pixel(Zest::MemoryImage& image, int x, int y)
    {
        return image.GetBits()[y * image.GetWidth() + x];
    }

    velko::math::Point2<std::int32_t>& Cursor() { return m_cursor; }
    // The function a game's settings read the cursor through.
    auto MouseFunction()
    {
        return [this] { return m_cursor; };
    }

    int m_window = 0;
    std::unique_ptr<test_support::OfflineAudio> m_audio;
    std::unique_ptr<Zest::ZestAppBase> m_app;
    RecordingSounds* m_sounds = nullptr;  // owned by the application
    velko::fenwix::FenwixPropertyManager m_common_properties;
    velko::fenwix::FenwixPropertyManager m_user_properties;
    velko::math::Point2<std::int32_t> m_cursor;
};

} // namespace play_world
