/*
 * Provides the doubles and file helpers that the Game tests build on. TestGameCreator hands the
 * game lambdas that capture it, record every call and answer from settable fields. Actions pass
 * through receive_ on their way to the shared packet sender. TestCampaignData records the first
 * argument of each campaign call and keeps keys and scores in memory. Free functions write
 * catalogue and level XML, filter "EXPECT: " log lines, reset the app configuration and find or
 * take objects. GameTestWorld chains these into a ready game: catalogue, level, campaign, init,
 * then cleared actions.
 */
#include "logic/GameTestWorld.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "campaign/ObjsDataReader.h"
#include "base/ConfigStore.h"
#include "logic/game/Mission.h"
#include "logic/catalogue/ObjData.h"
#include "logic/RectShape.h"

namespace test_world {

using namespace velko::game::logic;

TestObj::TestObj(const std::string& name, const std::string& presentation) : m_presentation(presentation)
{
    // The presentation name is only stored; the object's name goes through the base-class setter.
    set_name(name);
}

TestDynamicObj::TestDynamicObj(const std::string& id, const std::string& name, const std::string& presentation)
    : m_presentation(presentation)
{
    set_id(id);
    set_name(name);
}

// The sender is borrowed and must outlive the creator; the object data is taken by value and moved
// in.
TestGameCreator::TestGameCreator(GamePacketSender& sender, ObjsDataManager data, std::string level_name)
    : m_sender(sender), m_data(std::move(data)), m_level_name(std::move(level_name))
{
}

std::shared_ptr<Mission> TestGameCreator::mission()
{
    ++m_missions_made;
    // The mission is not kept here, so the game holds its only reference and releasing it destroys
    // the mission.
    return std::make_shared<Mission>();
}

GameCreator::ObjAddedFunc TestGameCreator::obj_added_func()
{
    // Objects are stored as weak_ptrs, so the record never keeps an object alive. The lambda
    // captures this, so the creator must outlive every game that holds it.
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
    // Each action is handed on as a shared_ptr so receive_ can keep it for later inspection.
    return [this](std::shared_ptr<GameAction> action) { receive_(std::move(action)); };
}

GameCreator::CursorPosFunc TestGameCreator::cursor_pos_func()
{
    // The position is read when the game calls, not when the function is made, so later
    // set_cursor_pos calls take effect.
    return [this] { return m_cursor_pos; };
}

GameCreator::ObjShapeFunc TestGameCreator::obj_shape_func()
{
    return [this](MaterialObj* obj) -> std::shared_ptr<Shape> {
        // A shape is made only when both dimensions are positive; with width 0, for example, the
        // game gets a null shape.
        if (m_shape_width <= 0.0f || m_shape_height <= 0.0f)
            return {};
        return std::make_shared<RectShape>(obj, m_shape_width, m_shape_height);
    };
}

GameCreator::ImageParamsFunc TestGameCreator::image_params_func()
{
    // When dropped, an empty function is returned: the game sees it as missing, and calling it
    // throws bad_function_call.
    if (m_image_params_dropped)
        return {};
    return [this](const std::string& image_name) {
        // Every request is recorded before lookup, including names with no entry, which get a
        // value-initialised ImageParams.
        m_image_params_calls.push_back(image_name);
        const auto found = m_image_params.find(image_name);
        return found == m_image_params.end() ? ImageParams{} : found->second;
    };
}

GameCreator::ReadPresentationFunc TestGameCreator::read_presentation_func()
{
    return [this](const std::string& obj_data_name, const std::string& xml_file, const std::string& node) {
        m_presentation_calls.push_back({obj_data_name, xml_file, node});
        // Every request gets the same fixed answer, whatever object, file or node it names.
        return m_presentation_answer;
    };
}

GameCreator::ReadObjDataFunc TestGameCreator::read_dyn_obj_data_func()
{
    return [this](const std::string& xml_file, const std::string& node) {
        // The dyn-object reader has no object-data name, so an empty first field is recorded;
        // without an answer function the result is an empty string.
        m_dyn_obj_data_calls.push_back({std::string(), xml_file, node});
        return m_dyn_obj_data_answer ? m_dyn_obj_data_answer(xml_file, node) : std::string();
    };
}

GameCreator::ReadObjDataFunc TestGameCreator::read_static_obj_data_func()
{
    return [](const std::string&, const std::string&) { return std::string(); };
}

void TestGameCreator::receive_(std::shared_ptr<GameAction> action)
{
    // The action is recorded before sending, so it stays in m_actions even if a subscriber throws.
    m_actions.push_back(action);
    // As the game screen: first the subscribers, then its own reaction.
    m_sender.send(*action);
    // When answering is off, the packet-sender request goes unanswered and the game is left
    // without a sender, as the no-sender test relies on.
    if (m_answer_sender)
        answer_packet_sender(*action, m_sender);
}

std::vector<std::int32_t> TestGameCreator::action_types() const
{
    std::vector<std::int32_t> types;
    for (const auto& action : m_actions)
        types.push_back(action->type());
    return types;
}

// Each erase action becomes a (group, item_index) pair; -100 in both marks an erase action whose
// data is missing or of another type.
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

int TestGameCreator::action_count(std::int32_t type) const
{
    int n = 0;
    for (const auto& action : m_actions)
        n += action->type() == type ? 1 : 0;
    return n;
}

// Take actions with no readable data still appear, as nullptr, so positions line up with the
// action order; taken_names shows those as "?".
std::vector<const MaterialObj*> TestGameCreator::taken_objs() const
{
    std::vector<const MaterialObj*> objs;
    for (const auto& action : m_actions) {
        if (action->type() != action_take_obj)
            continue;
        const auto data = action->data<GameActionTakeObj>();
        objs.push_back(data ? data->obj : nullptr);
    }
    return objs;
}

std::vector<std::string> TestGameCreator::taken_names() const
{
    std::vector<std::string> names;
    for (const MaterialObj* obj : taken_objs())
        names.push_back(obj ? obj->name() : std::string("?"));
    return names;
}

const KeyEntries& TestCampaignData::keys(std::int32_t first) const
{
    // Every campaign call appends its first argument, so tests can check what the game passed,
    // such as the zeros from tries_left.
    first_args.push_back(first);
    return key_entries;
}

std::uint32_t TestCampaignData::fouls_left(std::int32_t first) const
{
    first_args.push_back(first);
    // Fouls are returned unchanged; any narrowing to a signed count is left to the game.
    return fouls;
}

void TestCampaignData::add_key(std::int32_t first, const std::string& name)
{
    first_args.push_back(first);
    // A known name only raises its count, so adding "gold" twice leaves one entry with count 2.
    for (KeyEntry& entry : key_entries) {
        if (entry.name == name) {
            ++entry.count;
            return;
        }
    }
    key_entries.push_back({name, 1});
}

bool TestCampaignData::remove_key(std::int32_t first, const std::string& name)
{
    first_args.push_back(first);
    for (auto entry = key_entries.begin(); entry != key_entries.end(); ++entry) {
        if (entry->name != name)
            continue;
        // An entry with count 1 or less is erased rather than kept at 0, and the loop returns at
        // once so the invalidated iterator is never used again; an absent name returns false.
        if (entry->count <= 1)
            key_entries.erase(entry);
        else
            --entry->count;
        return true;
    }
    return false;
}

std::int32_t TestCampaignData::score(std::int32_t kind) const
{
    // Kinds outside 0..2 score 0 instead of reading past the three-element array.
    return kind >= 0 && kind < 3 ? scores[kind] : 0;
}

void TestCampaignData::inc_score(std::int32_t amount, ScoreEvent)
{
    // The event is ignored and every change lands on kind 0, the only score these tests read back.
    scores[0] += amount;
}

void TestCampaignData::dec_score(std::int32_t amount, ScoreEvent)
{
    scores[0] -= amount;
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
    // apple and apple_red share one title, so a title can match two catalogue objects.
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
    // Flags are set by index, so these lines depend on the order of the list above: 3 is candle, 9
    // is lamp.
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
    // Each entry becomes obj<N> by position. The presentation defaults to name + ".png", and
    // title_key and takeable are written only when they differ from the defaults. Keys are
    // numbered, so lamp gets key0="light" key1="metal".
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
    // The catalogue is written under the level path plus "_objs.xml" before the reader is given
    // the bare level path.
    write_text(level_path + "_objs.xml", catalogue_xml(entries));
    velko::game::core::ObjsDataReader reader;
    reader.read_level_objs(level_path);
    return reader.data();
}

std::string windows_level_xml(const std::vector<WindowText>& windows, int planes, int random_filling_percentage)
{
    // One unnumbered play_params set, prize 100 and results default 10 with delta 2; windows and
    // planes are numbered from 0, and every plane is 1024 by 768.
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                       "<root>\n"
                       "<level prize=\"100\">\n"
                       "<play_params play_mode=\"by_title\" random_filling_percentage=\"" +
                       std::to_string(random_filling_percentage) +
                       "\"\n"
                       "             not_everpresent_objects_percentage=\"50\">\n"
                       "<necessary_objects num=\"3\" output_group=\"3\"/>\n"
                       "</play_params>\n";
    for (std::size_t i = 0; i < windows.size(); ++i) {
        text += "<window" + std::to_string(i) + " position=\"" + windows[i].position + "\" dimensions=\"" +
                windows[i].dimensions + "\"/>\n";
    }
    for (int i = 0; i < planes; ++i)
        text += "<plane" + std::to_string(i) + " dimensions=\"1024;768\"/>\n";
    return text + "<results-default result_default=\"10\" result_default_delta=\"2\"/>\n"
                  "</level>\n"
                  "</root>\n";
}

std::string simple_level_xml(int random_filling_percentage)
{
    // One window covering 1024 by 768 at the origin, with one plane.
    return windows_level_xml({{"0;0", "1024;768"}}, 1, random_filling_percentage);
}

void write_text(const std::string& path, const std::string& text)
{
    const std::filesystem::path file(path);
    // Missing folders are created first. Binary mode writes the text byte for byte, and the check
    // after writing catches both a failed open and a failed write.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void write_level(const std::string& level_path, const std::string& text)
{
    write_text(level_path + ".xml", text);
}

std::string expectation_lines(const std::string& log_text)
{
    std::string found;
    std::istringstream lines(log_text);
    for (std::string line; std::getline(lines, line);) {
        // Anything before the marker is dropped, so a line "[warn] EXPECT: obj" yields "EXPECT:
        // obj\n"; lines without it are skipped.
        const std::size_t at = line.find("EXPECT: ");
        if (at != std::string::npos)
            found += line.substr(at) + "\n";
    }
    return found;
}

std::string expectation_lines_since(const std::string& log_text, std::size_t mark)
{
    // The mark is a byte offset into the log; a mark at or past the end gives no lines.
    return expectation_lines(log_text.size() > mark ? log_text.substr(mark) : std::string());
}

void configure_settings(const std::vector<std::pair<std::string, std::string>>& values)
{
    // The store is cleared first so no earlier test's keys survive, and load_values runs after the
    // set calls so the new values take effect.
    velko::app_config().clear();
    for (const auto& [key, value] : values)
        velko::app_config().set(key, value);
    velko::app_config().load_values();
}

std::shared_ptr<MaterialObj> obj_named(const Game& game, const std::string& name)
{
    for (const ObjPtr& obj : game.objs()) {
        // Only MaterialObj entries are compared; the first with a matching name wins, and none
        // gives a null pointer.
        auto material = std::dynamic_pointer_cast<MaterialObj>(obj);
        if (material && material->name() == name)
            return material;
    }
    return {};
}

void send_take(Game& game, MaterialObj& obj)
{
    // The take action carries a raw pointer to obj and is sent before the object is erased from
    // the game.
    game.send_action(GameAction(action_take_obj, std::make_shared<GameActionTakeObj>(&obj, false)));
    game.erase_obj(&obj);
}

Place fixed_place(std::int32_t id, const std::string& obj_name, float x, float y, std::int32_t level)
{
    // A Place with the given id at (x, y) on the given level, carrying the object name.
    Place place(id, Position(0, 0, {x, y}, level, true));
    place.set_obj_name(obj_name);
    return place;
}

GameTestWorld::GameTestWorld(const std::string& folder, const std::vector<CatalogueEntry>& entries,
                             const std::string& level_text)
    : data(read_catalogue(folder + "/test", entries)), creator(sender, data, folder + "/test")
{
    // The level file is written after the catalogue and before init, and the campaign is attached
    // before init so the game stores it.
    write_level(folder + "/test", level_text);
    creator.set_campaign_data(&campaign);
    game.init(creator);
    // Tests look at the actions of what they do, not at the game's start.
    creator.clear_actions();
}

std::shared_ptr<TestObj> GameTestWorld::add_obj(const std::string& name)
{
    // A name missing from the catalogue gives an empty presentation. The object is attached to the
    // game but not appended to its object list.
    const ObjDataPtr record = data.data(name);
    auto obj = std::make_shared<TestObj>(name, record ? record->presentation_name() : std::string());
    obj->attach(&game);
    return obj;
}

} // namespace test_world
