#pragma once
// What a game needs from outside the level model: the mission, the callbacks into the game screen,
// the objects data, the campaign data and the level name. The game screen implements it; the game
// keeps copies of the callbacks, which must stay callable for the game's life.
#include <functional>
#include <memory>
#include <string>

#include "base/StringUtils.h"
#include "logic/catalogue/ObjsDataManager.h"

namespace velko::game::logic {

class CampaignProgressData;
class GameAction;
class MaterialObj;
class Mission;
class Obj;
class Shape;

// The picture size and pivot of an image.
struct ImageParams {
    float width = 0.0f;
    float height = 0.0f;
    float pivot_x = 0.0f;
    float pivot_y = 0.0f;
};

class GameCreator {
public:
    using ObjAddedFunc = std::function<void(std::weak_ptr<Obj>)>;
    using ObjChangedFunc = std::function<void(Obj*)>;
    using ObjRemovedFunc = std::function<void(std::weak_ptr<Obj>)>;
    using ActionFunc = std::function<void(std::shared_ptr<GameAction>)>;
    // The cursor in screen coordinates.
    using CursorPosFunc = std::function<math::Vector2()>;
    using ObjShapeFunc = std::function<std::shared_ptr<Shape>(MaterialObj*)>;
    using ImageParamsFunc = std::function<ImageParams(const std::string& image_name)>;
    // Reads the presentation at the node of the XML file into the objects data for the object data
    // named; answers the presentation's name, empty when the file cannot be loaded.
    using ReadPresentationFunc = std::function<std::string(const std::string& obj_data_name,
                                                           const std::string& xml_file, const std::string& node)>;
    // Reads an object data entry at the node of the XML file into the objects data; answers its name,
    // empty when it cannot be read.
    using ReadObjDataFunc = std::function<std::string(const std::string& xml_file, const std::string& node)>;

    GameCreator() = default;
    GameCreator(const GameCreator&) = delete;
    GameCreator& operator=(const GameCreator&) = delete;
    virtual ~GameCreator() = default;

    // A new mission, playing.
    virtual std::shared_ptr<Mission> mission() = 0;
    virtual ObjAddedFunc obj_added_func() = 0;
    virtual ObjChangedFunc obj_changed_func() = 0;
    virtual ObjRemovedFunc obj_removed_func() = 0;
    // The game screen's action handler: forwards the action to its subscribers, then reacts.
    virtual ActionFunc action_func() = 0;
    virtual CursorPosFunc cursor_pos_func() = 0;
    virtual ObjShapeFunc obj_shape_func() = 0;
    virtual ImageParamsFunc image_params_func() = 0;
    virtual ReadPresentationFunc read_presentation_func() = 0;
    virtual ReadObjDataFunc read_dyn_obj_data_func() = 0;
    virtual ReadObjDataFunc read_static_obj_data_func() = 0;
    // A handle on the objects data (copies share the catalogue).
    virtual ObjsDataManager objs_data_manager() = 0;
    // The current player's campaign progress; may be null.
    virtual CampaignProgressData* campaign_data() = 0;
    // The level path without extension.
    virtual std::string level_name() = 0;
};

} // namespace velko::game::logic
