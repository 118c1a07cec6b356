#pragma once
// A headless world for screens and controls: an application with its widget manager (no window),
// the two property managers, a resources skin read from a file in the working folder, a configured
// screen size and the wrapper's screen system on the widget manager. Pictures are written under
// the data folder; drawing goes into memory images whose pixels the tests read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Pixels.h"
#include "SkinModuleReset.h"
#include "base/FreshLogTest.h"
#include "base/PropertyManager.h"
#include "fenwix/gui/ScreenSystem.h"
#include "fenwix/gui/Skin.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/widgets/WidgetManager.h"

namespace test_support {

class ScreenWorld : public FreshLogTest {
protected:
    static constexpr int screen_width = 200;
    static constexpr int screen_height = 100;

    void SetUp() override
    {
        FreshLogTest::SetUp();
        std::filesystem::current_path(work_path(""));
        velko::fenwix::set_property_manager(&m_common_properties);
        velko::fenwix::set_user_property_manager(&m_user_properties);
        m_app = std::make_unique<Zest::ZestAppBase>();
        m_app->mWidgetManager->SetCoordinateMapping(Zest::Rect(0, 0, screen_width, screen_height),
                                                    Zest::Rect(0, 0, screen_width, screen_height));
        velko::fenwix::set_screen_size(screen_width, screen_height);
        UseSkin("<root/>");
        m_system = std::make_unique<velko::fenwix::ScreenSystem>(m_app->mWidgetManager, nullptr);
    }

    void TearDown() override
    {
        m_system.reset();
        m_app.reset();
        reset_skin_module();
        velko::fenwix::set_property_manager(nullptr);
        velko::fenwix::set_user_property_manager(nullptr);
        FreshLogTest::TearDown();
    }

    // Makes the skin file's values the resources skin (a previous skin goes).
    void UseSkin(const std::string& xml)
    {
        write_file(work_path("skin.xml"), xml);
        velko::fenwix::set_skin_file("skin.xml");
        velko::fenwix::set_resources_file("");
        velko::fenwix::create_skin(nullptr);
    }

    // A one-colour picture file under the working folder.
    void WritePicture(const std::string& relative, int width, int height, std::uint32_t argb)
    {
        const std::filesystem::path path = work_path(relative);
        std::filesystem::create_directories(path.parent_path());
        Zest::ImageLib::Image picture;
        ASSERT_TRUE(picture.Create(width, height));
        for (int i = 0; i < width * height; ++i)
            picture.GetBits()[i] = argb;
        ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path.string(), &picture));
    }

    // Everything on the widget manager drawn into a cleared screen-sized image.
    std::unique_ptr<Zest::MemoryImage> DrawScreen()
    {
        auto image = Blank(screen_width, screen_height);
        Zest::WidgetManager* manager = m_app->mWidgetManager;
        manager->mImage = image.get();
        manager->MarkAllDirty();
        manager->DrawDirtyWidgets();
        manager->mImage = nullptr;
        return image;
    }

    static std::unique_ptr<Zest::MemoryImage> Blank(int width, int height)
    {
        auto image = std::make_unique<Zest::MemoryImage>();
        image->Create(width, height);
        image->Clear();
        return image;
    }

    static std::uint32_t Pixel(Zest::MemoryImage& image, int x, int y)
    {
        return image.GetBits()[y * image.GetWidth() + x];
    }

    velko::fenwix::FenwixPropertyManager m_common_properties;
    velko::fenwix::FenwixPropertyManager m_user_properties;
    std::unique_ptr<Zest::ZestAppBase> m_app;
    std::unique_ptr<velko::fenwix::ScreenSystem> m_system;
};

} // namespace test_support
