#include "logic/GameTestWorld.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "Core/ObjsDataReader.h"
#include "logic/ObjData.h"

namespace test_world {

using namespace velko::game::logic;

TestObj::TestObj(const std::string& name, const std::string& presentation) : m_presentation(presentation)
{
    set_name(name);
}

TestDynamicObj::TestDynamicObj(const std::string& id, const std::string& name, const std::string& presentation)
    : m_presentation(presentation)
{
    set_id(id);
    set_name(name);
}

TestGameCreator::TestGameCreator(GamePacketSender& sender, ObjsDataManager data, std::string level_name)
    : m_sender(sender), m_data(std::move(data)), m_level_name(std::move(level_name))
{
}

GameCreator::ObjAddedFunc TestGameCreator::obj_added_func()
{
    return [this](std::weak_ptr<Obj> obj) { m_added.push_back(std::move(obj)); };
}

GameCreator::ObjChangedFunc TestGameCreator::obj_changed_func()
{
    return [](Obj*) {};
}

GameCreator::ObjRemovedFunc TestGameCreator::obj_removed_func()
{
    return [](std::weak_ptr<Obj>) {};
}

GameCreator::ActionFunc TestGameCreator::action_func()
{
    return [this](std::shared_ptr<GameAction> action) { receive_(std::move(action)); };
}

GameCreator::CursorPosFunc TestGameCreator::cursor_pos_func()
{
    return [] { return velko::math::Vector2{}; };
}

GameCreator::ObjShapeFunc TestGameCreator::obj_shape_func()
{
    return [](MaterialObj*) { return std::shared_ptr<Shape>(); };
}

GameCreator::ImageParamsFunc TestGameCreator::image_params_func()
{
    return [](const std::string&) { return ImageParams{}; };
}

GameCreator::ReadPresentationFunc TestGameCreator::read_presentation_func()
{
    return [](const std::string&, const std::string&, const std::string&) { return std::string(); };
}

GameCreator::ReadObjDataFunc TestGameCreator::read_dyn_obj_data_func()
{
    return [](const std::string&, const std::string&) { return std::string(); };
}

GameCreator::ReadObjDataFunc TestGameCreator::read_static_obj_data_func()
{
    return [](const std::string&, const std::string&) { return std::string(); };
}

void TestGameCreator::receive_(std::shared_ptr<GameAction> action)
{
    m_actions.push_back(action);
    // As the game screen: first the subscribers, then its own reaction.
    m_sender.send(*action);
    if (action->type() == action_get_packet_sender && m_answer_sender) {
        if (auto data = action->data<GameActionData_GamePacketSender>())
            data->game_packet_sender = &m_sender;
    }
}

std::vector<std::int32_t> TestGameCreator::action_types() const
{
    std::vector<std::int32_t> types;
    for (const auto& action : m_actions)
        types.push_back(action->type());
    return types;
}

std::vector<std::pair<std::int32_t, std::int32_t>> TestGameCreator::erasures() const
{
    std::vector<std::pair<std::int32_t, std::int32_t>> found;
    for (const auto& action : m_actions) {
        if (action->type() != action_erase_from_task)
            continue;
        const auto data = action->data<GameActionData_EraseFromTask>();
        found.emplace_back(data ? data->group : -100, data ? data->item_index : -100);
    }
    return found;
}

std::vector<CatalogueEntry> default_catalogue()
{
    const auto entry = [](std::string name, std::string title, std::vector<std::string> keys = {}) {
        CatalogueEntry result;
        result.name = std::move(name);
        result.title = std::move(title);
        result.keys = std::move(keys);
        return result;
    };
    std::vector<CatalogueEntry> entries{
        entry("apple", "menu/objs/apple", {"fruit"}),
        entry("apple_red", "menu/objs/apple", {"fruit"}),
        entry("book", "menu/objs/book", {"paper"}),
        entry("candle", "menu/objs/candle", {"light"}),
        entry("dagger", "menu/objs/dagger"),
        entry("feather", "menu/objs/feather", {"paper"}),
        entry("globe", "menu/objs/globe"),
        entry("key", "menu/objs/key"),
        entry("statue", "menu/objs/statue"),
        entry("lamp", "menu/objs/lamp", {"light", "metal"}),
    };
    entries[3].takeable = false;  // candle
    entries[5].takeable = false;  // feather
    entries[7].item = true;       // key
    entries[8].randomable = false;  // statue
    entries[9].takeable = false;  // lamp
    return entries;
}

std::string catalogue_xml(const std::vector<CatalogueEntry>& entries)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<objects>\n";
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const CatalogueEntry& entry = entries[index];
        const std::string tag = "obj" + std::to_string(index);
        text += "<" + tag + "><name value=\"" + entry.name + "\"/>";
        text += "<item value=\"" + std::string(entry.item ? "true" : "false") + "\"/>";
        text += "<randomable value=\"" + std::string(entry.randomable ? "true" : "false") + "\"/>";
        text += "<presentation file_name=\"" + (entry.presentation.empty() ? entry.name + ".png" : entry.presentation) +
                "\"";
        if (!entry.title.empty())
            text += " title_key=\"" + entry.title + "\"";
        if (!entry.takeable)
            text += " takeable=\"false\"";
        for (std::size_t key = 0; key < entry.keys.size(); ++key)
            text += " key" + std::to_string(key) + "=\"" + entry.keys[key] + "\"";
        text += "/></" + tag + ">\n";
    }
    return text + "</objects>\n";
}

ObjsDataManager read_catalogue(const std::string& level_path, const std::vector<CatalogueEntry>& entries)
{
    const std::filesystem::path file(level_path + "_objs.xml");
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << catalogue_xml(entries);
        if (!out)
            throw std::runtime_error("cannot write " + file.string());
    }
    velko::game::core::ObjsDataReader reader;
    reader.read_level_objs(level_path);
    return reader.data();
}

GameTestWorld::GameTestWorld(const std::string& folder, const std::vector<CatalogueEntry>& entries)
    : data(read_catalogue(folder + "/test", entries)), creator(sender, data, folder + "/test")
{
    game.init(creator);
}

std::shared_ptr<TestObj> GameTestWorld::add_obj(const std::string& name)
{
    const ObjDataPtr record = data.data(name);
    auto obj = std::make_shared<TestObj>(name, record ? record->presentation_name() : std::string());
    obj->attach(&game);
    return obj;
}

} // namespace test_world
