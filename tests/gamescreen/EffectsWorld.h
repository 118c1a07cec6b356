#pragma once
// The headless level of game_world with what the level's effects and heads-up renderers read: the
// star pictures as image resources, the pop-up font, the common skin's purse, coins, explosion,
// fairy and coins area, and the pictures they load (purse, coin, fairy, ghost and life bar, the
// darkening pictures and the light source). Helpers write pictures, file presentations with their
// pictures, place objects and collect the renderers of a kind from the desktop's list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DrawerWorld.h"
#include "GameWorld.h"
#include "campaign/CampaignProgress.h"
#include "campaign/ObjsDataReader.h"
#include "framework/imagelib/ImageLib.h"
#include "logic/GameTestWorld.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/StaticObjData.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "platform/CrtRandom.h"

namespace effects_world {

namespace gui = game_world::gui;
namespace core = game_world::core;
namespace logic = game_world::logic;
namespace fenwix = game_world::fenwix;
using velko::math::Vector2;

// What the effects add to the level's manifest: the pop-up font and the star pictures.
inline const char* const effects_resources_xml = R"(    <Font id="pop_up_score" path="!sys:DejaVu Sans" size="12"/>
    <Image id="effect_take_obj" path="data/stars/take.png"/>
    <Image id="effect_tip_star" path="data/stars/tip.png"/>
    <Image id="effect_open_obj__star_moving" path="data/stars/moving.png"/>
    <Image id="effect_open_obj__star_inside" path="data/stars/inside.png"/>
)";

// What they add to the common skin's game node: five coins a prize; coins fly at 150 to 250 pixels a
// second into the box (300, 260)-(380, 290).
inline const char* const effects_common_xml = R"(
    <PurseRenderer coins_all="5" unfilling_speed="1" image_from_cursor_shift="10;-20" purse_num_rows="1"/>
    <CoinRenderer coin_num_rows="1" speed="200" acceleration="100" animation_time="0.5">
      <stars stars_per_sec="10" speed_abs="20" accel="-5" play_time="0.5" fname="data/gui/images/trail"
             num_rows="1"/>
      <explosion star_fname="data/gui/images/burst" num_rows="1" play_time="0.5" stars_num="6"
                 star_speed_interval="10;30" star_accel_interval="-5;5" scaling_speed="1" scaling_accel="-4"/>
    </CoinRenderer>
    <shrinking star_fname="data/gui/images/burst" num_rows="1" play_time="2" stars_num="2"
               star_speed_interval="0;0" star_accel_interval="0;0" scaling_speed="-3" scaling_accel="0"/>
    <no_rows star_fname="data/gui/images/burst" num_rows="0" play_time="2" stars_num="2"
             star_speed_interval="0;0" star_accel_interval="0;0" scaling_speed="0" scaling_accel="0"/>
    <no_star star_fname="data/gui/images/none" num_rows="1" play_time="2" stars_num="2"
             star_speed_interval="0;0" star_accel_interval="0;0" scaling_speed="0" scaling_accel="0"/>
    <fairy speed_average="100" num_points="4" animation_time="1" animation_num_rows="1" speed_after_click="300"/>
    <text_colors><pop_up_score color="255;220;0"/></text_colors>
)";

inline std::string effects_manifest()
{
    std::string manifest = game_world::manifest_xml;
    manifest.insert(manifest.find("  </Resources>"), effects_resources_xml);
    return manifest;
}

inline std::string effects_common_skin()
{
    std::string skin = game_world::common_skin_xml;
    skin.insert(skin.find("  </game>"), effects_common_xml);
    const std::string panel = "<interface>";
    skin.insert(skin.find(panel) + panel.size(), R"(<rectangle_for_coins p0="300;260" p1="380;260" p2="380;290"/>)");
    return skin;
}

// Writes a PNG of colour(x, y), the path taken from the working folder (the test's own).
inline void write_png(const std::string& path, int width, int height,
                      const std::function<std::uint32_t(int, int)>& colour)
{
    Zest::ImageLib::Image image;
    image.Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.mBits[y * width + x] = colour(x, y);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(Zest::ImageLib::WritePNGImage(path, &image));
}

inline std::function<std::uint32_t(int, int)> plain(std::uint32_t argb)
{
    return [argb](int, int) { return argb; };
}

class EffectsWorld : public game_world::GameWorld {
protected:
    EffectsWorld()
    {
        m_manifest = effects_manifest();
        m_common_skin = effects_common_skin();
        // The big ghost's motion and wave.
        m_skin = game_world::skin_xml();
        const std::string panel = R"(<interface position="0;250" background="data/panel"/>)";
        m_skin.replace(m_skin.find(panel), panel.size(),
                       R"(<interface position="0;250" background="data/panel">)"
                       R"(<fouls><ghost_big speed_average="50" num_points="3"><wave segment_height="4" wave_speed="2")"
                       R"( wave_amplitude_max="3" wave_stretching="0.1"/></ghost_big></fouls></interface>)");
    }

    void BeforeSkins() override
    {
        for (const char* star : {"take", "tip", "moving", "inside"})
            write_png(std::string("data/stars/") + star + ".png", 4, 4, plain(0xFFFFFFFFu));
        write_png("data/gui/images/trail.png", 2, 2, plain(0xFFFFFF00u));
        write_png("data/gui/images/burst.png", 3, 3, plain(0xFFFF8000u));
        write_png("data/gui/images/purse.png", 16, 16, plain(0xFF806000u));
        write_png("data/gui/images/coin.png", 8, 8, plain(0xFFFFD700u));
        write_png("data/gui/images/fairy_hint.png", 20, 20, plain(0xFFE0E0FFu));
        write_png("data/gui/images/fairy_hint_light.png", 30, 30, plain(0xFF404040u));
        // Opaque but for its corner pixel, a pixel of alpha 99 at (5, 5) and one of 100 at (6, 5).
        write_png("data/gui/images/ghost_big.png", 40, 40, [](int x, int y) {
            if (x == 0 && y == 0)
                return 0x00FFFFFFu;
            if (y == 5 && (x == 5 || x == 6))
                return (x == 5 ? 99u : 100u) << 24 | 0xFFFFFFu;
            return 0xFFF0F0F0u;
        });
        write_png("data/gui/images/ghost_life.png", 100, 10, plain(0xFFFF0000u));
        write_png("data/gui/images/ghost_life_background.png", 100, 10, plain(0xFF000000u));
    }

    // A picture of the objects folder.
    void WriteObjectPicture(const std::string& file, int width, int height,
                            const std::function<std::uint32_t(int, int)>& colour)
    {
        write_png("data/gui/objects/" + file, width, height, colour);
    }

    logic::ObjsDataManager Catalogue() { return Session().objs_data_manager().data(); }

    // A presentation with its picture, and a static object showing it.
    logic::PresentationData& File(const std::string& obj, const std::string& presentation, int width, int height,
                                  const std::function<std::uint32_t(int, int)>& colour = plain(0xFF806040u))
    {
        WriteObjectPicture(presentation, width, height, colour);
        auto record = std::make_shared<logic::PresentationData>();
        record->file_name = presentation;
        Catalogue().contents().presentations[presentation] = record;
        auto data = std::make_shared<logic::StaticObjData>();
        data->name = obj;
        data->presentation = presentation;
        Catalogue().contents().objs[obj] = data;
        return *record;
    }

    // An object whose picture's top-left corner stands at (x, y) on the screen.
    std::shared_ptr<test_world::TestObj> Add(const std::string& name, const std::string& presentation, float x, float y,
                                             float width, float height)
    {
        auto obj = std::make_shared<test_world::TestObj>(name, presentation);
        obj->position() = logic::Position(0, 0, {x - PlaneX(), y}, 1, true);
        obj->position().draw_params(0) = drawer_world::rect_params(width, height);
        Game().append_obj(obj);
        return obj;
    }

    // One frame of the desktop into an image of the screen's size.
    void DrawFrame()
    {
        Zest::MemoryImage image;
        image.Create(400, 300);
        Zest::Graphics g(&image);
        Desktop().draw(&g);
    }

    // The desktop's renderers of the kind, in list order.
    template <class Kind>
    std::vector<std::shared_ptr<Kind>> Renderers()
    {
        std::vector<std::shared_ptr<Kind>> found;
        for (const auto& renderer : Desktop().renderers())
            if (auto kind = std::dynamic_pointer_cast<Kind>(renderer))
                found.push_back(kind);
        return found;
    }
    // Drops the desktop's renderers of the kind (their destructors run).
    template <class Kind>
    void Drop()
    {
        Desktop().renderers().remove_if(
            [](const auto& renderer) { return std::dynamic_pointer_cast<Kind>(renderer) != nullptr; });
    }

    // What the effects-finished query (action 27) is answered now.
    bool EffectsFinished()
    {
        const auto query = std::make_shared<logic::GameActionData_Bool>(true);
        Session().packet_sender().send(logic::GameAction(logic::action_effects_finished_query, query));
        return query->value;
    }

    core::CampaignProgressBase& Progress() { return *Player()->progress(); }
    void SetLevelScore(std::int32_t score)
    {
        Progress().set_level_id_curr(velko::PooledString("0;0"));
        Progress().level_record(velko::PooledString("0;0")).level_score = score;
    }

    // A config value set for the test (the store's defaults come back in TearDown).
    static void Configure(const std::string& key, const std::string& value)
    {
        velko::app_config().set(key, value);
        velko::app_config().load_values();
    }
};

} // namespace effects_world
