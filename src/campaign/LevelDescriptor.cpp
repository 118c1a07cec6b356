/*
 * Loads the campaign's chapters, levels and actions from an XmlTree by building attribute keys
 * from a node path and probing them with exists before reading. Chapters load their levels, and
 * levels their actions, through load_numbered, so the first load that answers false ends each
 * list. An action picks its data class from its type text and hands the attribute reads to that
 * class. Lookups past the end fall back to one shared empty level.
 */
#include "campaign/LevelDescriptor.h"

#include <initializer_list>

#include "base/Error.h"
#include "base/XmlTree.h"

namespace velko::game::core {

namespace {

// Positions are the kinds' values.
constexpr const char* k_kind_texts[] = {"dialog", "scenario_action", "mini_game", "game", "comics"};

// Each attribute is appended to path as given, so each must begin with "/@". An empty list answers
// true.
bool all_exist(const XmlTree& tree, const std::string& path, std::initializer_list<const char*> attributes)
{
    for (const char* attribute : attributes) {
        if (!tree.exists(path + attribute))
            return false;
    }
    return true;
}

std::string value(const XmlTree& tree, const std::string& key)
{
    return tree.value_string(key.c_str());
}

// Each kind gets its own data class. The null return is reached only for a value outside the five
// enumerators.
std::shared_ptr<LevelActionData> new_action_data(LevelActionKind kind)
{
    switch (kind) {
    case LevelActionKind::dialog:
        return std::make_shared<LevelActionData_Dialog>();
    case LevelActionKind::scenario_action:
        return std::make_shared<LevelActionData_ScenarioAction>();
    case LevelActionKind::mini_game:
        return std::make_shared<LevelActionData_MiniGame>();
    case LevelActionKind::game:
        return std::make_shared<LevelActionData_Game>();
    case LevelActionKind::comics:
        return std::make_shared<LevelActionData_Comics>();
    }
    return nullptr;
}

} // namespace

std::vector<std::string> numbered_keys(const XmlTree& tree, const std::string& prefix)
{
    std::vector<std::string> keys;
    // The loop has no upper bound and ends only at the first gap: with "_0" and "_2" present but
    // "_1" missing, only the "_0" key is returned.
    for (int index = 0;; ++index) {
        std::string key = prefix + std::to_string(index);
        if (!tree.exists(key))
            return keys;
        keys.push_back(std::move(key));
    }
}

bool LevelActionData_Dialog::load(const XmlTree& tree, const std::string& path)
{
    if (!all_exist(tree, path, {"/@id"}))
        return false;
    id = value(tree, path + "/@id");
    const std::string background_key = path + "/@background_level";
    // The attribute is optional. Without it, background_level keeps what it held, which is empty
    // for a new object.
    if (tree.exists(background_key))
        background_level = "/dialogs/" + value(tree, background_key);
    for (const std::string& key : numbered_keys(tree, path + "/@need_for_open_"))
        need_for_open.push_back(tree.get_uint(key.c_str(), 0));
    return true;
}

bool LevelActionData_ScenarioAction::load(const XmlTree& tree, const std::string& path)
{
    if (!all_exist(tree, path, {"/@id", "/@image"}))
        return false;
    id = value(tree, path + "/@id");
    image = value(tree, path + "/@image");
    return true;
}

bool LevelActionData_MiniGame::load(const XmlTree& tree, const std::string& path)
{
    if (!all_exist(tree, path, {"/@mini_game_type", "/@id"}))
        return false;
    mini_game_type = value(tree, path + "/@mini_game_type");
    id = value(tree, path + "/@id");
    return true;
}

bool LevelActionData_Game::load(const XmlTree& tree, const std::string& path)
{
    if (!all_exist(tree, path, {"/@fname"}))
        return false;
    fname = value(tree, path + "/@fname");
    return true;
}

bool LevelActionData_Comics::load(const XmlTree& tree, const std::string& path)
{
    if (!all_exist(tree, path, {"/@images_folder", "/@fragments_skin_path"}))
        return false;
    images_folder = value(tree, path + "/@images_folder");
    fragments_skin_path = value(tree, path + "/@fragments_skin_path");
    return true;
}

bool LevelActionDescriptor::load(const XmlTree& tree, const std::string& path)
{
    const std::string type_key = path + "/@type";
    if (!tree.exists(type_key))
        return false;
    const std::string type = value(tree, type_key);
    std::int32_t kind = 0;
    // This is a linear search whose index becomes the enum value, because the array order matches
    // the enumerators. For example, "game" stops at 3, which is LevelActionKind::game.
    while (kind < static_cast<std::int32_t>(std::size(k_kind_texts)) && type != k_kind_texts[kind])
        ++kind;
    if (kind == static_cast<std::int32_t>(std::size(k_kind_texts)))
        throw_runtime_error(VELKO_HERE, "Did not find type: " + type + " LevelAction::path = " + path);
    m_kind = static_cast<LevelActionKind>(kind);
    m_data = new_action_data(m_kind);
    // An action missing what its kind needs stays in its level, with empty fields.
    m_data->load(tree, path);
    return true;
}

bool LevelDescriptor::load(const XmlTree& tree, const std::string& path)
{
    const std::string button_key = path + "/@level_button_id";
    if (!tree.exists(button_key))
        return false;
    m_level_button_id = value(tree, button_key);
    // A level without action0 still loads, with no actions.
    load_numbered(tree, path + "/action", m_actions);
    return true;
}

std::int32_t LevelDescriptor::game_action_index() const
{
    for (std::size_t index = 0; index < m_actions.size(); ++index) {
        if (m_actions[index].kind() == LevelActionKind::game)
            return static_cast<std::int32_t>(index);
    }
    return -1;
}

bool GraphLevelDescriptor::load(const XmlTree& tree, const std::string& path)
{
    if (!LevelDescriptor::load(tree, path))
        return false;
    // The values are read as signed integers with 0 as the default, and appended after the base
    // level's fields.
    for (const std::string& key : numbered_keys(tree, path + "/@level_for_activation_"))
        m_level_for_activation.push_back(tree.get_int(key.c_str(), 0));
    return true;
}

const GraphLevelDescriptor& empty_level_descriptor()
{
    // This is a function-local static, built once on the first call, so every caller gets the same
    // object for the rest of the run.
    static const GraphLevelDescriptor empty;
    return empty;
}

bool ChapterDescriptor::load(const XmlTree& tree, const std::string& path)
{
    const std::string background_key = path + "/@background";
    if (!tree.exists(background_key))
        return false;
    m_background = value(tree, background_key);
    return true;
}

bool ChapterGraphDescriptor::load(const XmlTree& tree, const std::string& path)
{
    if (!ChapterDescriptor::load(tree, path))
        return false;
    // The levels list ends at the first level node without "/@level_button_id".
    load_numbered(tree, path + "/level", m_levels);
    return true;
}

const GraphLevelDescriptor& ChapterGraphDescriptor::level(std::size_t index) const
{
    // The bound is checked here rather than with vector::at, so a bad index is reported and yields
    // the empty level instead of throwing.
    if (index >= m_levels.size()) {
        expect_failed("index < levels.size()");
        return empty_level_descriptor();
    }
    return m_levels[index];
}

bool ChapterDescriptorArray::load(const XmlTree& tree, const std::string& path)
{
    // The steps match the graph chapter's, but with plain LevelDescriptor items, so no
    // "/@level_for_activation_" attributes are read.
    if (!ChapterDescriptor::load(tree, path))
        return false;
    load_numbered(tree, path + "/level", m_levels);
    return true;
}

} // namespace velko::game::core
