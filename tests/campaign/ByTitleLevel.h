#pragma once
// A small by-title level on disk and a game creator that plays the game screen towards a game made
// from it: the objects files the objects data reader reads, a level description and a marking of
// free places, and a creator whose description readers call that reader.
//
//     by_title_level::write_level_files(work_path("game"));
//     by_title_level::configure_objects_folders(work_path("game"));
//     velko::game::core::ObjsDataReader reader;
//     reader.read_all();
//     by_title_level::ReaderCreator creator(reader, by_title_level::level_path(work_path("game")));
//     logic::Game game;
//     game.init(creator);
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campaign/ObjsDataReader.h"
#include "base/Stream.h"
#include "logic/game/GameAction.h"
#include "logic/game/GameCreator.h"
#include "logic/GameTestWorld.h"
#include "logic/level/LevelMarking.h"
#include "logic/game/Mission.h"
#include "logic/level/Place.h"
#include "logic/level/Position.h"
#include "logic/RectShape.h"

namespace by_title_level {

namespace logic = velko::game::logic;

// The objects of the level's catalogue: four takeable, randomable objects, each showing a title of
// its own.
struct CatalogueObj {
    std::string name;
    std::string title_key;
};

inline const std::vector<CatalogueObj>& catalogue()
{
    static const std::vector<CatalogueObj> objs{
        {"compass", "obj/compass"},
        {"lantern", "obj/lantern"},
        {"quill", "obj/quill"},
        {"thimble", "obj/thimble"},
    };
    return objs;
}

// The anchor points of the marking's five places, on plane 0 of window 0. They lie further apart
// than the 64-pixel shapes the creator gives, so that no two objects overlap.
inline const std::vector<logic::Position::Point>& place_points()
{
    static const std::vector<logic::Position::Point> points{
        {100.0f, 100.0f}, {400.0f, 120.0f}, {700.0f, 140.0f}, {160.0f, 500.0f}, {600.0f, 520.0f}};
    return points;
}

// A screen point no object's shape covers.
inline velko::math::Vector2 empty_point() { return {950.0f, 700.0f}; }

inline std::string objects_folder(const std::string& root) { return root + "/objects"; }
inline std::string images_folder(const std::string& root) { return root + "/images"; }
// The level's path without extension.
inline std::string level_path(const std::string& root) { return root + "/levels/hall"; }

using test_world::write_text;

inline std::string objects_xml(const std::string& root_element, const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<" + root_element + ">\n" + entries + "</" +
           root_element + ">\n";
}

inline std::string static_objs_xml()
{
    std::string entries;
    for (std::size_t i = 0; i < catalogue().size(); ++i) {
        const CatalogueObj& obj = catalogue()[i];
        const std::string tag = "obj" + std::to_string(i);
        entries += "<" + tag + "><name value=\"" + obj.name + "\"/><group value=\"hall\"/>"
                   "<randomable value=\"true\"/><presentation file_name=\"" + obj.name + ".png\" title_key=\"" +
                   obj.title_key + "\"/></" + tag + ">\n";
    }
    return objects_xml("static_objects", entries);
}

// Three titles drawn from the whole catalogue (the level names none), all shown at once; no
// decoration.
inline std::string level_xml() { return test_world::simple_level_xml(0); }

// The marking: the five free places, each on a level of its own, written by the marking's writer.
inline void write_marking(const std::string& path)
{
    std::list<logic::Place> places;
    std::int32_t id = 0;
    for (const logic::Position::Point& point : place_points()) {
        places.emplace_back(id, logic::Position(0, 0, point, id + 1, true));
        ++id;
    }
    logic::LevelMarking marking;
    marking.set_places(places);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    velko::io::OFStream out(path);
    marking.write_marking(out);
    out.close();
}

// Every file of the level below the root: the objects files where the objects data reader looks
// for them (Static.xml, Animated.xml and Compound.xml in the objects folder, shadows/shadows.xml in
// the images folder), the description and the marking.
inline void write_level_files(const std::string& root)
{
    write_text(objects_folder(root) + "/Static.xml", static_objs_xml());
    write_text(objects_folder(root) + "/Animated.xml", objects_xml("animated_objects", ""));
    write_text(objects_folder(root) + "/Compound.xml", objects_xml("compound_objects", ""));
    write_text(images_folder(root) + "/shadows/shadows.xml", objects_xml("shadows", ""));
    write_text(level_path(root) + ".xml", level_xml());
    write_marking(level_path(root) + ".dat");
}

// Points the objects data reader at the folders below the root; every other setting at its default.
inline void configure_objects_folders(const std::string& root)
{
    test_world::configure_settings(
        {{"data/@objects_folder", objects_folder(root)}, {"data/@objects_images_folder", images_folder(root)}});
}

// Plays the game screen towards a game: owns the packet sender it hands out for action_get_packet_sender, sends
// every action to that sender's subscribers and records it, answers a cursor the test sets, gives
// every material object a 64 x 64 rectangle shape and every picture fixed parameters, and reads
// object descriptions through the objects data reader, as the screen does. The campaign data has
// fouls left.
class ReaderCreator : public logic::GameCreator {
public:
    ReaderCreator(velko::game::core::ObjsDataReader& reader, std::string level_name)
        : m_reader(reader), m_level_name(std::move(level_name))
    {
    }

    std::shared_ptr<logic::Mission> mission() override { return std::make_shared<logic::Mission>(); }
    ObjAddedFunc obj_added_func() override { return [](std::weak_ptr<logic::Obj>) {}; }
    ObjChangedFunc obj_changed_func() override { return [](logic::Obj*) {}; }
    ObjRemovedFunc obj_removed_func() override { return [](std::weak_ptr<logic::Obj>) {}; }
    ActionFunc action_func() override
    {
        return [this](std::shared_ptr<logic::GameAction> action) {
            m_actions.push_back(action);
            m_sender.send(*action);
            logic::answer_packet_sender(*action, m_sender);
        };
    }
    CursorPosFunc cursor_pos_func() override
    {
        return [this] { return m_cursor; };
    }
    ObjShapeFunc obj_shape_func() override
    {
        return [](logic::MaterialObj* obj) -> std::shared_ptr<logic::Shape> {
            return std::make_shared<test_world::RectShape>(obj, shape_size, shape_size);
        };
    }
    ImageParamsFunc image_params_func() override
    {
        return [](const std::string&) { return logic::ImageParams{shape_size, shape_size, 0.0f, 0.0f}; };
    }
    ReadPresentationFunc read_presentation_func() override { return m_reader.presentation_reader_func(); }
    ReadObjDataFunc read_dyn_obj_data_func() override { return m_reader.dyn_obj_data_reader_func(); }
    ReadObjDataFunc read_static_obj_data_func() override { return m_reader.static_obj_data_reader_func(); }
    logic::ObjsDataManager objs_data_manager() override { return m_reader.data(); }
    logic::CampaignProgressData* campaign_data() override { return &campaign; }
    std::string level_name() override { return m_level_name; }

    void set_cursor(velko::math::Vector2 cursor) { m_cursor = cursor; }

    std::vector<std::int32_t> action_types() const
    {
        std::vector<std::int32_t> types;
        for (const auto& action : m_actions)
            types.push_back(action->type());
        return types;
    }
    const std::vector<std::shared_ptr<logic::GameAction>>& actions() const { return m_actions; }
    void clear_actions() { m_actions.clear(); }

    static constexpr float shape_size = 64.0f;

    test_world::TestCampaignData campaign;

private:
    logic::GamePacketSender m_sender;
    velko::game::core::ObjsDataReader& m_reader;
    std::string m_level_name;
    velko::math::Vector2 m_cursor;
    std::vector<std::shared_ptr<logic::GameAction>> m_actions;
};

} // namespace by_title_level
