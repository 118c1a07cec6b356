// Reading of the level description file: play parameters, windows, planes, dynamic objects with
// their states and movements, music, ambience, prize and default results.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "logic/Game.h"
#include "logic/LevelMarking.h"

namespace velko::game::logic {

namespace {

// Appends the index to the element path: "level/window" with 2 gives "level/window2"; the numbered
// families below are read this way, from 0 up.
std::string numbered(const std::string& element, int index) { return element + int_to_string(index); }

// A value that is there but does not convert is bad data in a hand-written file. The tree's
// conversion error does not say where: it is kept, with the key and the file put before it.
template <class Read>
auto converted(const std::string& path, const std::string& key, Read read)
{
    try {
        // Also serves readers that return nothing, as with the movement load below: returning a
        // void call from a void-deduced function is allowed.
        return read();
    } catch (const std::domain_error& failure) {
        // Only std::domain_error is rewrapped; any other exception from the reader passes through
        // without the key and file.
        throw_runtime_error(VELKO_HERE, "Wrong value of " + key + " in " + path + ": " + failure.what());
    }
}

int int_at(const XmlTree& tree, const std::string& path, const std::string& key)
{
    // The tree is given 0 as its fallback; only a value that fails to convert reaches the wrapped
    // error.
    return converted(path, key, [&] { return tree.get_int(key.c_str(), 0); });
}

bool bool_at(const XmlTree& tree, const std::string& path, const std::string& key)
{
    // Same as int_at, with false as the fallback given to the tree.
    return converted(path, key, [&] { return tree.value_bool(key.c_str(), false); });
}

std::pair<int, int> pair_at(const XmlTree& tree, const std::string& key)
{
    // Not wrapped in converted: whatever parse_int_pair does with a malformed pair reaches the
    // caller without the key and file.
    return parse_int_pair(tree.value_string(key.c_str()));
}

// The part after the last "/" or "\"; all of it when there is none.
std::string base_name(const std::string& path)
{
    // Either separator counts, whichever is last: "a/b\c" gives "c", and a path ending in a
    // separator gives an empty name.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Reads, in this order, play parameter sets, windows, planes and dynamic objects, then renumbers
// state levels, derives the music and ambience paths from m_fname, and reads prize and default
// results.
void LevelMarking::load_level_xml(Game& game, const std::string& path)
{
    XmlTree level_reader;
    // A file that cannot be opened stops the whole load; nothing below runs.
    if (!level_reader.load(path.c_str()))
        throw_runtime_error(VELKO_HERE, "Could not open: " + path);

    // The unnumbered element may stand before the numbered family, which ends at its first gap.
    for (int index = -1;; ++index) {
        // Index -1 stands for the unnumbered "level/play_params". With play_params, play_params0
        // and play_params1 all present, three sets are read; with only play_params1, none, since
        // the missing play_params0 ends the family.
        const std::string element = index < 0 ? std::string("level/play_params") : numbered("level/play_params", index);
        // Each set is loaded in place in a new entry, which is taken back out when its element
        // does not load.
        m_play_params.emplace_back();
        if (m_play_params.back().load_xml(game.objs_data_manager(), path, level_reader, element))
            continue;
        m_play_params.pop_back();
        // A failed unnumbered element does not end the loop: the numbered family is still tried
        // from 0.
        if (index >= 0)
            break;
    }
    EXPECT(!m_play_params.empty());

    for (int i = 0;; ++i) {
        const std::string window = numbered("level/window", i);
        const std::string position_key = window + "/@position";
        const std::string dimensions_key = window + "/@dimensions";
        // A window needs both attributes; the first index lacking either ends the family, so later
        // windows after a gap are never read.
        if (!level_reader.exists(position_key) || !level_reader.exists(dimensions_key))
            break;
        const auto [x, y] = pair_at(level_reader, position_key);
        const auto [width, height] = pair_at(level_reader, dimensions_key);
        // Position gives the window's corner (x, y), dimensions its width and height.
        m_windows.emplace_back(x, y, width, height);
    }

    for (int i = 0;; ++i) {
        const std::string dimensions_key = numbered("level/plane", i) + "/@dimensions";
        // A plane is read from its dimensions alone; the first index without them ends the family.
        if (!level_reader.exists(dimensions_key))
            break;
        const auto [width, height] = pair_at(level_reader, dimensions_key);
        m_planes.push_back({width, height});
    }

    m_dyn_objs_xml.clear();
    // The dynamic object list is read once per window, so with two windows every dyn_obj element
    // yields two descriptions, one per window index; with no windows, none is read.
    for (std::size_t w = 0; w < m_windows.size(); ++w) {
        for (int i = 0;; ++i) {
            const std::string element = numbered("level/dyn_obj", i);
            // A dynamic object element is recognised by its id; the first index without one ends
            // the family.
            if (!level_reader.exists(element + "/@id"))
                break;
            DynObjDesc desc;
            desc.id = level_reader.value_string((element + "/@id").c_str());
            // The name comes from the creator's dynamic object data callback, given the file and
            // the element path.
            desc.name = game.read_dyn_obj_data(path, element);
            // Left at the description's default unless the attribute is there.
            if (level_reader.exists(element + "/@locked"))
                desc.locked = bool_at(level_reader, path, element + "/@locked");
            desc.key_name = level_reader.value_string((element + "/@key_name").c_str());
            const std::string mini_game_type = element + "/mini_game/@type";
            const std::string mini_game_id = element + "/mini_game/@id";
            // A mini game is taken only when both its type and id are given; with one alone,
            // neither is kept.
            if (level_reader.exists(mini_game_type) && level_reader.exists(mini_game_id)) {
                desc.mini_game_type = level_reader.value_string(mini_game_type.c_str());
                desc.mini_game_id = level_reader.value_string(mini_game_id.c_str());
            }

            for (int j = 0;; ++j) {
                const std::string state_element = numbered(element + "/state", j);
                const std::string file_name_key = state_element + "/presentation/@file_name";
                const std::string plane_key = state_element + "/@plane_index";
                const std::string position_key = state_element + "/@position";
                const std::string level_key = state_element + "/@level";
                // A state needs all four keys; the first state index missing any of them ends this
                // object's states.
                if (!level_reader.exists(file_name_key) || !level_reader.exists(plane_key) ||
                    !level_reader.exists(position_key) || !level_reader.exists(level_key))
                    break;
                DynObjState state;
                state.file_name = level_reader.value_string(file_name_key.c_str());
                const int plane = int_at(level_reader, path, plane_key);
                const int level = int_at(level_reader, path, level_key);
                const auto [x, y] = pair_at(level_reader, position_key);
                const std::string separate_key = state_element + "/@separate_window";
                if (level_reader.exists(separate_key))
                    state.separate_window = bool_at(level_reader, path, separate_key);
                game.read_presentation(desc.name, path, state_element + "/presentation");

                // The state sits in the window of the current pass, on the given plane, at the
                // file's position and level.
                state.position = Position(static_cast<std::int32_t>(w), plane,
                                          Position::Point{static_cast<float>(x), static_cast<float>(y)}, level, true);
                const ImageParams image = game.image_params(state.file_name);
                // The first draw parameters get the size and pivot of the image named by the
                // state's file name, as reported by the creator's image callback.
                state.position.draw_params(0).set_rect(Point2{image.width, image.height},
                                                       Point2{image.pivot_x, image.pivot_y});
                const std::string movement = state_element + "/movement";
                // Conversion errors inside the movement are reported with the movement path and
                // the file.
                converted(path, movement, [&] { state.movement.load(level_reader, movement); });
                desc.states.push_back(std::move(state));
            }
            m_dyn_objs_xml.push_back(std::move(desc));
        }
    }

    // Every state gets a level of its own, keeping the order the file gives them.
    std::vector<Position*> positions;
    // Pointers into the descriptions stay valid because the descriptions are not changed again
    // until after the renumbering.
    for (DynObjDesc& desc : m_dyn_objs_xml)
        for (DynObjState& state : desc.states)
            positions.push_back(&state.position);
    // Stable, so equal levels keep file order: levels 5, 2, 5 become 1, 0, 2, the two fives
    // keeping their relative order.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const Position* a, const Position* b) { return a->level() < b->level(); });
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i]->set_level(static_cast<std::int32_t>(i));

    // Derived from m_fname, not from the path given: a base name of "forest" gives
    // "data/music/forest.txt" and "data/sound/game/amb/forest.xml".
    const std::string base = base_name(m_fname);
    m_music = "data/music/" + base + ".txt";
    m_ambience = "data/sound/game/amb/" + base + ".xml";

    EXPECT(level_reader.exists("level/@prize"));
    // When EXPECT lets a missing attribute through, int_at yields 0; the same holds for the two
    // default results below.
    m_prize = int_at(level_reader, path, "level/@prize");
    EXPECT(level_reader.exists("level/results-default/@result_default"));
    m_result_default = int_at(level_reader, path, "level/results-default/@result_default");
    EXPECT(level_reader.exists("level/results-default/@result_default_delta"));
    m_result_default_delta = int_at(level_reader, path, "level/results-default/@result_default_delta");
}

// Reads only the first window's size from a level file, for callers that need it without a game.
IntSize load_level_window(const std::string& path)
{
    XmlTree tree;
    // Both attributes must exist, though only the dimensions are used.
    if (tree.load(path.c_str()) && tree.exists("level/window0/@position") && tree.exists("level/window0/@dimensions")) {
        const auto [width, height] = parse_int_pair(tree.value_string("level/window0/@dimensions"));
        return {width, height};
    }
    // On a missing file or attribute, reports and returns a value-initialised size.
    expect_failed("Could not load window size");
    return {};
}

} // namespace velko::game::logic
