#pragma once
// What the level benchmarks share: a fresh temporary folder for the level's files, and a game
// creator that answers the game's requests at once.
#include <memory>
#include <string>
#include <utility>

#include "TempFolder.h"
#include "logic/game/GameAction.h"
#include "logic/game/GameCreator.h"
#include "logic/game/Mission.h"

namespace bench {

namespace logic = velko::game::logic;

// Plays the game screen at no cost: action_get_packet_sender gets the creator's own sender, every picture has the
// parameters given and every material object the shape the function gives (none by default), and
// the readers of object descriptions hand the node back without reading anything.
class BenchCreator : public logic::GameCreator {
public:
    BenchCreator(std::string level, logic::ImageParams image_params,
                 ObjShapeFunc shapes = [](logic::MaterialObj*) { return std::shared_ptr<logic::Shape>(); })
        : m_level(std::move(level)), m_image_params(image_params), m_shapes(std::move(shapes))
    {
    }

    std::shared_ptr<logic::Mission> mission() override { return std::make_shared<logic::Mission>(); }
    ObjAddedFunc obj_added_func() override { return [](std::weak_ptr<logic::Obj>) {}; }
    ObjChangedFunc obj_changed_func() override { return [](logic::Obj*) {}; }
    ObjRemovedFunc obj_removed_func() override { return [](std::weak_ptr<logic::Obj>) {}; }
    ActionFunc action_func() override
    {
        return [this](std::shared_ptr<logic::GameAction> action) { logic::answer_packet_sender(*action, m_sender); };
    }
    CursorPosFunc cursor_pos_func() override { return [] { return velko::math::Vector2{}; }; }
    ObjShapeFunc obj_shape_func() override { return m_shapes; }
    ImageParamsFunc image_params_func() override
    {
        return [params = m_image_params](const std::string&) { return params; };
    }
    ReadPresentationFunc read_presentation_func() override
    {
        return [](const std::string&, const std::string&, const std::string& node) { return node; };
    }
    ReadObjDataFunc read_dyn_obj_data_func() override
    {
        return [](const std::string&, const std::string& node) { return node; };
    }
    ReadObjDataFunc read_static_obj_data_func() override
    {
        return [](const std::string&, const std::string& node) { return node; };
    }
    logic::ObjsDataManager objs_data_manager() override { return m_data; }
    logic::CampaignProgressData* campaign_data() override { return nullptr; }
    std::string level_name() override { return m_level; }

private:
    std::string m_level;
    logic::ImageParams m_image_params;
    ObjShapeFunc m_shapes;
    logic::GamePacketSender m_sender;
    logic::ObjsDataManager m_data;
};

} // namespace bench
