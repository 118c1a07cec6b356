#pragma once
// The read-only model of the campaign file below the campaign: chapters, their levels and each
// level's actions with their data, as the campaign file names them:
//
//     campaign/chapter0/@background
//     campaign/chapter0/level0/@level_button_id, @level_for_activation_0 (graph campaigns)
//     campaign/chapter0/level0/action0/@type, and the attributes of that kind of action
//
// Numbered entries are read from 0 up to the first one missing (an entry without its identifying
// attribute counts as missing); later ones are never read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velko {
class XmlTree;
}

namespace velko::game::core {

// The campaign manager switches on these values.
enum class LevelActionKind : std::int32_t {
    dialog = 0,
    scenario_action = 1,
    mini_game = 2,
    game = 3,
    comics = 4,
};

// The data of one action; load reads it from the action's node. A kind whose required attributes
// are missing keeps nothing and answers false.
class LevelActionData {
public:
    LevelActionData() = default;
    LevelActionData(const LevelActionData&) = default;
    LevelActionData& operator=(const LevelActionData&) = default;
    virtual ~LevelActionData() = default;

    virtual bool load(const XmlTree& tree, const std::string& path) = 0;
};

// A quest dialog: "/@id" names a sub-quest of the quest "q".
class LevelActionData_Dialog : public LevelActionData {
public:
    bool load(const XmlTree& tree, const std::string& path) override;

    std::string id;
    // "/dialogs/" followed by "/@background_level"; empty without it.
    std::string background_level;
    // "/@need_for_open_0", ...: kept as read; nothing consumes them.
    std::vector<std::uint32_t> need_for_open;
};

class LevelActionData_ScenarioAction : public LevelActionData {
public:
    bool load(const XmlTree& tree, const std::string& path) override;

    std::string id;
    std::string image;
};

class LevelActionData_MiniGame : public LevelActionData {
public:
    bool load(const XmlTree& tree, const std::string& path) override;

    std::string mini_game_type;
    std::string id;
};

// A hidden-object scene: the level's file name relative to the levels folder.
class LevelActionData_Game : public LevelActionData {
public:
    bool load(const XmlTree& tree, const std::string& path) override;

    std::string fname;
};

class LevelActionData_Comics : public LevelActionData {
public:
    bool load(const XmlTree& tree, const std::string& path) override;

    std::string images_folder;
    std::string fragments_skin_path;
};

// One step of a level. Copies share the data.
class LevelActionDescriptor {
public:
    // False, keeping nothing, when the node has no "/@type". A type that is not one of the five
    // kind texts (compared byte for byte) throws "Did not find type: " + type +
    // " LevelAction::path = " + path. The data's own answer is not looked at: an action whose
    // required attributes are missing stays, with empty fields.
    bool load(const XmlTree& tree, const std::string& path);

    LevelActionKind kind() const { return m_kind; }
    const std::shared_ptr<LevelActionData>& data() const { return m_data; }

private:
    LevelActionKind m_kind = LevelActionKind::dialog;
    std::shared_ptr<LevelActionData> m_data;
};

class LevelDescriptor {
public:
    using Actions = std::vector<LevelActionDescriptor>;

    // False when the node has no "/@level_button_id"; then its actions action0, action1, ...
    bool load(const XmlTree& tree, const std::string& path);

    const std::string& level_button_id() const { return m_level_button_id; }
    const Actions& actions() const { return m_actions; }
    // The index of the first action of kind game; -1 when there is none.
    std::int32_t game_action_index() const;

private:
    std::string m_level_button_id;
    Actions m_actions;
};

// A level of a graph campaign: the indexes, within its chapter, of the levels to complete before it
// is offered (none: offered from the start of its chapter).
class GraphLevelDescriptor : public LevelDescriptor {
public:
    // The level, then "/@level_for_activation_0", ... read as signed integers.
    bool load(const XmlTree& tree, const std::string& path);

    const std::vector<std::int32_t>& level_for_activation() const { return m_level_for_activation; }

private:
    std::vector<std::int32_t> m_level_for_activation;
};

// A level with no button and no actions, for every lookup that finds none; lives for the whole run.
const GraphLevelDescriptor& empty_level_descriptor();

// The keys prefix + "0", prefix + "1", ... up to the first that does not exist.
std::vector<std::string> numbered_keys(const XmlTree& tree, const std::string& prefix);

// Loads entries prefix + "0", prefix + "1", ... into items up to the first whose load answers false.
template <class Item>
void load_numbered(const XmlTree& tree, const std::string& prefix, std::vector<Item>& items)
{
    for (int index = 0;; ++index) {
        Item item;
        if (!item.load(tree, prefix + std::to_string(index)))
            return;
        items.push_back(std::move(item));
    }
}

class ChapterDescriptor {
public:
    ChapterDescriptor() = default;
    ChapterDescriptor(const ChapterDescriptor&) = default;
    ChapterDescriptor& operator=(const ChapterDescriptor&) = default;
    virtual ~ChapterDescriptor() = default;

    // False when the node has no "/@background"; the kinds then read their levels.
    virtual bool load(const XmlTree& tree, const std::string& path);

    const std::string& background() const { return m_background; }

private:
    std::string m_background;
};

// A chapter of a graph campaign.
class ChapterGraphDescriptor : public ChapterDescriptor {
public:
    bool load(const XmlTree& tree, const std::string& path) override;

    std::size_t levels_num() const { return m_levels.size(); }
    // Past the end: an EXPECT and the empty level.
    const GraphLevelDescriptor& level(std::size_t index) const;
    const std::vector<GraphLevelDescriptor>& levels() const { return m_levels; }

private:
    std::vector<GraphLevelDescriptor> m_levels;
};

// A chapter of a random-level campaign.
class ChapterDescriptorArray : public ChapterDescriptor {
public:
    bool load(const XmlTree& tree, const std::string& path) override;

    std::size_t levels_num() const { return m_levels.size(); }
    const std::vector<LevelDescriptor>& levels() const { return m_levels; }

private:
    std::vector<LevelDescriptor> m_levels;
};

} // namespace velko::game::core
