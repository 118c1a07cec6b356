// Reading of the level description file: play parameters, windows, planes, dynamic objects with
// their states and movements, music, ambience, prize and default results.
#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/StringUtils.h"
#include "base/XmlNodeReader.h"
#include "base/XmlTree.h"
#include "base/ConfigAttribute.h"
#include "logic/game/Game.h"
#include "logic/level/LevelMarking.h"

namespace velko::game::logic {

namespace {

std::string numbered(const std::string& element, int index) { return element + int_to_string(index); }

// Appends the decimal number.
void append_index(std::string& text, int index)
{
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, index);
    text.append(digits, written.ptr);
}

// The keys of one element's attributes, built in one buffer: the paths are long, and a fresh
// string for every lookup would cost more than the lookup.
class KeyBuffer {
public:
    const std::string& operator()(const std::string& element, std::string_view rest)
    {
        m_text.assign(element).append(rest);
        return m_text;
    }

private:
    std::string m_text;
};

// A value that is there but does not convert is bad data in a hand-written file. The tree's
// conversion error does not say where: it is kept, with the key and the file put before it.
template <class Read>
auto converted(const std::string& path, const std::string& key, Read read)
{
    try {
        return read();
    } catch (const std::domain_error& failure) {
        throw_runtime_error(VELKO_HERE, "Wrong value of " + key + " in " + path + ": " + failure.what());
    }
}

int int_at(const XmlTree& tree, const std::string& path, const std::string& key)
{
    return converted(path, key, [&] { return tree.get_int(key.c_str(), 0); });
}

bool bool_at(const XmlTree& tree, const std::string& path, const std::string& key)
{
    return converted(path, key, [&] { return tree.value_bool(key.c_str(), false); });
}

// The text of an attribute; null when the tree has none. One lookup serves the test and the read.
const std::string* text_at(const XmlTree& tree, const std::string& key)
{
    const auto found = tree.values().find(key);
    return found == tree.values().end() ? nullptr : &found->second;
}

// An attribute's text found with text_at, converted as int_at converts it.
int int_of(const std::string& path, const std::string& key, const std::string& text)
{
    return converted(path, key, [&] { return static_cast<int>(fenwix::ConfigAttribute(text)); });
}

std::pair<int, int> pair_at(const XmlTree& tree, const std::string& key)
{
    return parse_int_pair(tree.value_string(key.c_str()));
}

// The part after the last "/" or "\"; all of it when there is none.
std::string base_name(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void LevelMarking::load_level_xml(Game& game, const std::string& path)
{
    std::optional<fenwix::xml::XmlNodeReader> document;
    load_level_xml(game, path, document);
}

void LevelMarking::load_level_xml(Game& game, const std::string& path, std::optional<fenwix::xml::XmlNodeReader>& document)
{
    // The flattened tree and the document of the generators' settings (read once for all the sets)
    // come from one parse of the file.
    XmlTree level_reader;
    if (!level_reader.load(path.c_str(), document.emplace()))
        throw_runtime_error(VELKO_HERE, "Could not open: " + path);

    // The unnumbered element may stand before the numbered family, which ends at its first gap.
    for (int index = -1;; ++index) {
        const std::string element = index < 0 ? std::string("level/play_params") : numbered("level/play_params", index);
        m_play_params.emplace_back();
        if (m_play_params.back().load_xml(game.objs_data_manager(), *document, level_reader, element))
            continue;
        m_play_params.pop_back();
        if (index >= 0)
            break;
    }
    EXPECT(!m_play_params.empty());

    for (int i = 0;; ++i) {
        const std::string window = numbered("level/window", i);
        const std::string position_key = window + "/@position";
        const std::string dimensions_key = window + "/@dimensions";
        if (!level_reader.exists(position_key) || !level_reader.exists(dimensions_key))
            break;
        const auto [x, y] = pair_at(level_reader, position_key);
        const auto [width, height] = pair_at(level_reader, dimensions_key);
        m_windows.emplace_back(x, y, width, height);
    }

    for (int i = 0;; ++i) {
        const std::string dimensions_key = numbered("level/plane", i) + "/@dimensions";
        if (!level_reader.exists(dimensions_key))
            break;
        const auto [width, height] = pair_at(level_reader, dimensions_key);
        m_planes.push_back({width, height});
    }

    m_dyn_objs_xml.clear();
    KeyBuffer key;
    std::string element;
    std::string state_element;
    std::string movement;
    for (std::size_t w = 0; w < m_windows.size(); ++w) {
        for (int i = 0;; ++i) {
            element.assign("level/dyn_obj");
            append_index(element, i);
            const std::string* id = text_at(level_reader, key(element, "/@id"));
            if (!id)
                break;
            DynObjDesc desc;
            desc.id = *id;
            desc.name = game.read_dyn_obj_data(path, element);
            if (level_reader.exists(key(element, "/@locked")))
                desc.locked = bool_at(level_reader, path, key(element, "/@locked"));
            desc.key_name = level_reader.value_string(key(element, "/@key_name").c_str());
            if (level_reader.exists(key(element, "/mini_game/@type")) &&
                level_reader.exists(key(element, "/mini_game/@id"))) {
                desc.mini_game_type = level_reader.value_string(key(element, "/mini_game/@type").c_str());
                desc.mini_game_id = level_reader.value_string(key(element, "/mini_game/@id").c_str());
            }

            for (int j = 0;; ++j) {
                state_element.assign(element).append("/state");
                append_index(state_element, j);
                const std::string* file_name = text_at(level_reader, key(state_element, "/presentation/@file_name"));
                const std::string* plane_text =
                    file_name ? text_at(level_reader, key(state_element, "/@plane_index")) : nullptr;
                const std::string* position_text =
                    plane_text ? text_at(level_reader, key(state_element, "/@position")) : nullptr;
                const std::string* level_text =
                    position_text ? text_at(level_reader, key(state_element, "/@level")) : nullptr;
                if (!level_text)
                    break;
                DynObjState state;
                state.file_name = *file_name;
                const int plane = int_of(path, key(state_element, "/@plane_index"), *plane_text);
                const int level = int_of(path, key(state_element, "/@level"), *level_text);
                const auto [x, y] = parse_int_pair(*position_text);
                if (level_reader.exists(key(state_element, "/@separate_window")))
                    state.separate_window = bool_at(level_reader, path, key(state_element, "/@separate_window"));
                game.read_presentation(desc.name, path, key(state_element, "/presentation"));

                state.position = Position(static_cast<std::int32_t>(w), plane,
                                          Position::Point{static_cast<float>(x), static_cast<float>(y)}, level, true);
                const ImageParams image = game.image_params(state.file_name);
                state.position.draw_params(0).set_rect(Point2{image.width, image.height},
                                                       Point2{image.pivot_x, image.pivot_y});
                movement.assign(state_element).append("/movement");
                converted(path, movement, [&] { state.movement.load(level_reader, movement); });
                desc.states.push_back(std::move(state));
            }
            m_dyn_objs_xml.push_back(std::move(desc));
        }
    }

    // Every state gets a level of its own, keeping the order the file gives them.
    std::vector<Position*> positions;
    for (DynObjDesc& desc : m_dyn_objs_xml)
        for (DynObjState& state : desc.states)
            positions.push_back(&state.position);
    std::stable_sort(positions.begin(), positions.end(),
                     [](const Position* a, const Position* b) { return a->level() < b->level(); });
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i]->set_level(static_cast<std::int32_t>(i));

    const std::string base = base_name(m_fname);
    m_music = "data/music/" + base + ".txt";
    m_ambience = "data/sound/game/amb/" + base + ".xml";

    EXPECT(level_reader.exists("level/@prize"));
    m_prize = int_at(level_reader, path, "level/@prize");
    EXPECT(level_reader.exists("level/results-default/@result_default"));
    m_result_default = int_at(level_reader, path, "level/results-default/@result_default");
    EXPECT(level_reader.exists("level/results-default/@result_default_delta"));
    m_result_default_delta = int_at(level_reader, path, "level/results-default/@result_default_delta");
}

IntSize load_level_window(const std::string& path)
{
    XmlTree tree;
    if (tree.load(path.c_str()) && tree.exists("level/window0/@position") && tree.exists("level/window0/@dimensions")) {
        const auto [width, height] = parse_int_pair(tree.value_string("level/window0/@dimensions"));
        return {width, height};
    }
    expect_failed("Could not load window size");
    return {};
}

} // namespace velko::game::logic
