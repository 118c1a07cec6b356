#pragma once
// An object drawer over a catalogue and pictures held in memory, for the drawer's own tests: the
// test files presentations with their pictures (counting every load), shadows with theirs, and
// installs a common skin with the visible-pixel threshold (50) and the outline's values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/FreshLogTest.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/ObjDrawer.h"
#include "logic/SkinDouble.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/game/SkinServices.h"

namespace drawer_world {

namespace gui = velko::game::gui;
namespace logic = velko::game::logic;
using Pixels = std::vector<std::uint32_t>;

// A picture of the pixels, row by row; rows > 1 makes a strip of that many frames stacked.
inline std::shared_ptr<Zest::MemoryImage> picture(int width, int height, const Pixels& pixels, int rows = 1)
{
    auto image = std::make_shared<Zest::MemoryImage>(nullptr);
    image->SetBits(pixels.data(), width, height);
    image->mNumRows = rows;
    return image;
}

// A picture of one colour, or of colour(x, y).
inline std::shared_ptr<Zest::MemoryImage> filled(int width, int height, std::uint32_t argb, int rows = 1)
{
    return picture(width, height, Pixels(static_cast<std::size_t>(width * height), argb), rows);
}
inline std::shared_ptr<Zest::MemoryImage> painted(int width, int height,
                                                  const std::function<std::uint32_t(int, int)>& colour, int rows = 1)
{
    Pixels pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(colour(x, y));
    return picture(width, height, pixels, rows);
}

// An upright rectangle of w x h about the anchor, its top-left corner at the anchor less the pivot.
inline logic::ObjDrawingParams rect_params(float w, float h, float pivot_x = 0.0f, float pivot_y = 0.0f)
{
    logic::ObjDrawingParams p;
    p.corners = {logic::Point2{-pivot_x, -pivot_y}, logic::Point2{w - pivot_x, -pivot_y},
                 logic::Point2{w - pivot_x, h - pivot_y}, logic::Point2{-pivot_x, h - pivot_y}};
    p.size = {w, h};
    p.pivot = {w > 0.0f ? pivot_x / w : 0.0f, h > 0.0f ? pivot_y / h : 0.0f};
    return p;
}

class TestDrawer : public gui::ObjDrawer {
public:
    TestDrawer() : ObjDrawer(nullptr) {}

    // Files the presentation under its name with its picture (none: it does not load).
    logic::PresentationData& add(const std::string& name, std::shared_ptr<Zest::MemoryImage> image)
    {
        auto record = std::make_shared<logic::PresentationData>();
        record->file_name = name;
        data.contents().presentations[name] = record;
        pictures[name] = std::move(image);
        return *record;
    }
    void add_shadow(const std::string& name, std::shared_ptr<Zest::MemoryImage> image)
    {
        auto record = std::make_shared<logic::ShadowData>();
        record->file_name = name;
        data.contents().shadows[name] = record;
        shadows[name] = std::move(image);
    }
    logic::PresentationData& presentation(const std::string& name) { return *data.presentation(name); }

    logic::ObjsDataManager data;
    std::map<std::string, std::shared_ptr<Zest::MemoryImage>> pictures;
    std::map<std::string, std::shared_ptr<Zest::MemoryImage>> shadows;
    mutable std::map<std::string, int> loads;
    int shadow_loads = 0;
    std::function<std::shared_ptr<gui::RainDrawer>(const gui::MemoryImagePtr&, velko::math::Vector2,
                                                   const logic::PresentationDataPtr&)>
        make_rain;

protected:
    const logic::ObjsDataManager* objs_data() const override { return &data; }
    Zest::SharedImageHandle load_picture(const std::string& name) const override
    {
        ++loads[name];
        Zest::SharedImageHandle handle;
        const auto found = pictures.find(name);
        if (found != pictures.end() && found->second)
            handle.SetKeptImage(found->second);
        return handle;
    }
    Zest::SharedImageHandle shadow_picture(const std::string& name) override
    {
        ++shadow_loads;
        Zest::SharedImageHandle handle;
        const auto found = shadows.find(name);
        if (found != shadows.end() && found->second)
            handle.SetKeptImage(found->second);
        return handle;
    }
    std::shared_ptr<gui::RainDrawer> create_rain_drawer(const gui::MemoryImagePtr& mask, velko::math::Vector2 origin,
                                                        const logic::PresentationDataPtr& presentation) override
    {
        return make_rain ? make_rain(mask, origin, presentation) : nullptr;
    }
};

// The outline: yellow, 2 pixels wide, from opaque at the picture's edge to clear outside.
class DrawerTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_skin = std::make_shared<test_support::SkinDouble>();
        // Read once per process: every test of this program uses 50.
        m_skin->set_value("menu/game", "visible_pixel_alpha", 50.0f);
        m_skin->set_string("menu/game/ObjDrawer/contour_params", "color", "255;255;0");
        m_skin->set_value("menu/game/ObjDrawer/contour_params", "width", 2.0f);
        m_skin->set_value("menu/game/ObjDrawer/contour_params", "alpha0", 255.0f);
        m_skin->set_value("menu/game/ObjDrawer/contour_params", "alpha1", 0.0f);
        logic::install_common_skin(m_skin);
    }
    void TearDown() override
    {
        logic::uninstall_skins();
        FreshLogTest::TearDown();
    }

    // The log written since the mark.
    std::string log_since(std::size_t mark) const
    {
        const std::string text = log_text();
        return mark < text.size() ? text.substr(mark) : std::string();
    }

    std::shared_ptr<test_support::SkinDouble> m_skin;
};

} // namespace drawer_world
