#pragma once
// The mini-games on a headless game: the skins built from the test's own texts and resource manifest,
// pictures written into the work folder as the test asks, a cursor the test moves, the sound names
// the games ask for recorded, and the display's 3D flag under the test's control.
//
//     StartGames(texts, manifest, [this] { WritePicture("data/board/back.png", 40, 30, Flat(0xff102030)); });
//     m_cursor = {12, 7};
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Point2.h"
#include "fenwix/SoundPlayer.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/raster/Raster.h"
#include "framework/sound/DSoundManager.h"
#include "shell/HeadlessGame.h"

namespace games_world {

// Records every sound name it is asked to find.
class RecordingSounds : public Zest::DSoundManager {
public:
    using DSoundManager::DSoundManager;
    int FindSoundId(const std::string& name) override
    {
        names.push_back(name);
        return DSoundManager::FindSoundId(name);
    }
    std::vector<std::string> names;
};

inline const char* const plain_skin_xml = "<menu><start position=\"0;0\" dimensions=\"400;300\"/></menu>\n";
inline const char* const plain_common_xml = "<menu><game score_initial=\"1000\"/></menu>\n";

// The colour of a picture's pixel (x, y), ARGB.
using Paint = std::function<std::uint32_t(int x, int y)>;

inline Paint Flat(std::uint32_t argb)
{
    return [argb](int, int) { return argb; };
}

class GamesWorld : public test_support::HeadlessGameTest {
protected:
    // The skins from the texts and the manifest; files runs before they are built.
    void StartGames(const char* texts, const char* manifest, const std::function<void()>& files = {})
    {
        std::filesystem::remove_all(work_path("appdata"));
        StartGame({plain_skin_xml, texts, manifest, plain_common_xml}, files);
        // The game's start-up fills the software rasterizer's table.
        Zest::InitTriangleRasterizers();
        delete m_app->mSoundManager;
        m_sounds = new RecordingSounds(&m_window, false);
        m_app->mSoundManager = m_sounds;
    }

    void TearDown() override
    {
        if (m_app) {
            velko::fenwix::release_sound_handles();
            StopGame();
        }
        velko::app_config().reset_for_tests();
        velko::user_config().reset_for_tests();
        CampaignTestBase::TearDown();
    }

    void WritePicture(const std::string& relative, int width, int height, const Paint& paint)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.GetBits()[y * width + x] = paint(x, y);
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // What the games' settings read the cursor from.
    std::function<velko::math::Point2<std::int32_t>()> Cursor()
    {
        return [this] { return m_cursor; };
    }

    // "3D" is the accelerated renderer; the software path draws what the tests compare.
    void Set3D(bool on)
    {
        if (m_app->mDDInterface == nullptr)
            m_app->mDDInterface = new Zest::DDInterface(m_app.get());
        m_app->mDDInterface->mUse3D = on;
    }

    int Sounds(const std::string& name) const
    {
        int count = 0;
        for (const std::string& asked : m_sounds->names)
            count += asked == name;
        return count;
    }

    static std::vector<std::uint32_t> Pixels(Zest::MemoryImage& image)
    {
        const std::uint32_t* bits = image.GetBits();
        return {bits, bits + image.PixelCount()};
    }

    velko::math::Point2<std::int32_t> m_cursor{-1, -1};
    RecordingSounds* m_sounds = nullptr;  // owned by the application
};

} // namespace games_world
