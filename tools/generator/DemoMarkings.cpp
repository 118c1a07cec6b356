// The demo levels' markings. Each input/levels/<name>.places.txt lists the places of the level
// demo/data/logic/levels/<name>.xml, one a line:
//
//     id window plane x y level keys [object] [name=value ...]
//
// The values after them say how the place's object is drawn: shadow=<file> and offset=<dx>;<dy> (the
// shadow of shadows.xml and where it falls from the object's point); size=<w>;<h> and pivot=<x>;<y>
// (the picture's size and the fractions of it at the point: 72;72 and 0.5;0.5 when not given);
// scale=, angle= (radians), brightness=, contrast=, saturation=, hue=, alpha= (the colour pass, 0 for
// none), tint=<r>;<g>;<b>, flip=h|v|hv, and quad=<x0>;<y0>;...;<y3> (the four corners from the point,
// top-left first, clockwise: the picture mapped into that quad; the game hit-tests and outlines a
// picture in a rectangle only, so the levels give a turned or squeezed rectangle, never a perspective
// quad, which the demo's data test checks). The shadow's own drawing record keeps
// its defaults, unless shadow_alpha=, shadow_scale= or shadow_angle= change it; light_on=, flag1=,
// flag2= (0 or 1), index= and presentation= set the rest of what the places editor keeps of a place.
// owner=<id> puts the place in or on the level's dynamic object of that id: the place then has one
// position per state of its owner, alike but for their levels (the level field lists one level per
// state, "31,32"), and its object follows the owner's state. hidden= lists (comma-separated) the
// positions in which the object is neither drawn nor clicked: the owner's states, or else the place's
// windows in the order listed (0 for a place in one window). demo_generator --dump writes a marking
// back in this form.
//
// A place shown in several windows (the two copies of a differences level) lists them, comma-separated,
// in the window field ("0,1"), with one level per window in the level field ("3,23"): one position per
// window, all at the same point of the plane. keys is a comma-separated list, or "-" for none; object,
// when given, is the catalogue object fixed at the place (the generators then leave the place to it);
// blank lines and lines starting with "#" are skipped. The level is loaded through the level model as
// the game loads it, so the descriptions the marking stores are those the game reads from the same
// file, and the marking is written by the level model's own writer into <name>.dat beside the
// description's link in the build's demo folder.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "campaign/ObjsDataReader.h"
#include "DemoDump.h"
#include "DemoGenerator.h"
#include "DemoInputText.h"
#include "base/ConfigStore.h"
#include "logic/level/DynObjDesc.h"
#include "logic/game/Game.h"
#include "logic/game/GameAction.h"
#include "logic/game/GameCreator.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/level/LevelMarking.h"
#include "logic/game/Mission.h"
#include "logic/tasks/NecessaryObjects.h"
#include "logic/tasks/NecessaryObjectsImages.h"
#include "logic/tasks/NecessaryObjectsTitles.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/level/Place.h"
#include "logic/level/Position.h"
#include "logic/catalogue/ObjDrawingParams.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;
namespace logic = velko::game::logic;
namespace core = velko::game::core;

constexpr const char* places_suffix = ".places.txt";
constexpr std::int32_t max_place_id = 99999;

// One line of a places file, parsed.
struct PlaceLine {
    int line = 0;
    std::int32_t id = 0;
    std::vector<std::int32_t> windows;  // one position per window, each with its level
    std::int32_t plane = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::vector<std::int32_t> levels;
    std::vector<std::string> keys;
    std::string obj_name;  // empty for a free place
    // The drawing values, as written.
    std::vector<std::pair<std::string, std::string>> values;
    // The fields before them, as written.
    std::vector<std::string> tokens;
};

// Every object picture of the demo is 72 x 72 about its middle.
constexpr float default_picture_size = 72.0f;
constexpr float default_pivot = 0.5f;

std::int32_t parse_int(const fs::path& file, int line, const std::string& field, const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        fail_at(file, line, field + " is not a whole number: \"" + text + "\"");
    return value;
}

float parse_float(const fs::path& file, int line, const std::string& field, const std::string& text)
{
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        fail_at(file, line, field + " is not a number: \"" + text + "\"");
    return value;
}

// The entries of a comma-separated field, none of them empty.
std::vector<std::string> split_list(const fs::path& file, int line, const std::string& field, const std::string& text)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (entry.empty())
            fail_at(file, line, "an empty entry in the " + field + " field \"" + text + "\"");
        entries.push_back(std::move(entry));
        if (comma == std::string::npos)
            return entries;
        start = comma + 1;
    }
}

std::vector<std::int32_t> parse_ints(const fs::path& file, int line, const std::string& field, const std::string& text)
{
    std::vector<std::int32_t> values;
    for (const std::string& entry : split_list(file, line, field, text))
        values.push_back(parse_int(file, line, field, entry));
    return values;
}

std::vector<std::string> parse_keys(const fs::path& file, int line, const std::string& text)
{
    if (text == "-")
        return {};
    return split_list(file, line, "keys", text);
}

// The (plane, level) pairs the states of the level's dynamic objects hold, each with what holds it.
std::map<std::pair<std::int32_t, std::int32_t>, std::string> dyn_obj_levels(const logic::LevelMarking& level)
{
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> levels;
    for (const logic::DynObjDesc& desc : level.dyn_objs()) {
        for (std::size_t i = 0; i < desc.states.size(); ++i) {
            const logic::Position& position = desc.states[i].position;
            levels.emplace(std::make_pair(position.plane(), position.level()),
                           "state " + std::to_string(i) + " of the dynamic object \"" + desc.id + "\"");
        }
    }
    return levels;
}

// One line of a places file, its fields parsed; none for a blank line or a comment. Nothing is
// checked against the level here.
std::optional<PlaceLine> parse_place_line(const fs::path& file, int number, std::string text)
{
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    std::istringstream fields(text);
    std::vector<std::string> tokens;
    for (std::string token; fields >> token;)
        tokens.push_back(token);
    if (tokens.empty() || tokens.front().front() == '#')
        return std::nullopt;
    // The drawing values come last, each with its "=".
    std::vector<std::pair<std::string, std::string>> values;
    while (tokens.size() > 7 && tokens.back().find('=') != std::string::npos) {
        const std::string& value = tokens.back();
        const std::size_t equals = value.find('=');
        values.emplace(values.begin(), value.substr(0, equals), value.substr(equals + 1));
        tokens.pop_back();
    }
    if (tokens.size() != 7 && tokens.size() != 8)
        fail_at(file, number,
                "expected 7 or 8 fields (id window plane x y level keys [object]) before the drawing values, found " +
                    std::to_string(tokens.size()));

    PlaceLine place;
    place.line = number;
    place.id = parse_int(file, number, "id", tokens[0]);
    place.windows = parse_ints(file, number, "window", tokens[1]);
    place.plane = parse_int(file, number, "plane", tokens[2]);
    place.x = parse_float(file, number, "x", tokens[3]);
    place.y = parse_float(file, number, "y", tokens[4]);
    place.levels = parse_ints(file, number, "level", tokens[5]);
    // A place with an owner has one level per state of the owner instead, which only the level knows.
    const bool owned = std::any_of(values.begin(), values.end(), [](const auto& v) { return v.first == "owner"; });
    if (!owned && place.levels.size() != place.windows.size())
        fail_at(file, number,
                "expected one level per window (" + std::to_string(place.windows.size()) + "), found " +
                    std::to_string(place.levels.size()));
    place.keys = parse_keys(file, number, tokens[6]);
    if (tokens.size() == 8)
        place.obj_name = tokens[7];
    place.values = std::move(values);
    place.tokens = std::move(tokens);
    return place;
}

// Reads and checks every line against the level's windows and planes: ids are unique, and so are
// levels on a plane, the levels of the dynamic objects' states included (the game would renumber
// clashing levels at every load).
std::vector<PlaceLine> read_places_file(const fs::path& file, const logic::LevelMarking& level)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open " + file.string());

    std::vector<PlaceLine> places;
    std::map<std::int32_t, int> id_lines;
    std::map<std::pair<std::int32_t, std::int32_t>, int> level_lines;  // (plane, level) -> line
    const std::map<std::pair<std::int32_t, std::int32_t>, std::string> dyn_levels = dyn_obj_levels(level);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::optional<PlaceLine> parsed = parse_place_line(file, number, text);
        if (!parsed)
            continue;
        PlaceLine& place = *parsed;
        const std::vector<std::string> tokens = place.tokens;

        // The editor numbers new places after the highest id, so ids stay small.
        if (place.id < 0 || place.id > max_place_id)
            fail_at(file, number, "id " + tokens[0] + " is not within 0-" + std::to_string(max_place_id));
        std::set<std::int32_t> listed_windows;
        for (const std::int32_t window : place.windows) {
            if (window < 0 || static_cast<std::size_t>(window) >= level.windows().size())
                fail_at(file, number,
                        "window " + std::to_string(window) + " is not one of the level's " +
                            std::to_string(level.windows().size()));
            if (!listed_windows.insert(window).second)
                fail_at(file, number, "window " + std::to_string(window) + " is listed twice");
        }
        if (place.plane < 0 || static_cast<std::size_t>(place.plane) >= level.planes().size())
            fail_at(file, number,
                    "plane " + tokens[2] + " is not one of the level's " + std::to_string(level.planes().size()));
        const logic::IntSize& plane = level.planes()[static_cast<std::size_t>(place.plane)];
        if (place.x < 0.0f || place.x > static_cast<float>(plane.width) || place.y < 0.0f ||
            place.y > static_cast<float>(plane.height))
            fail_at(file, number,
                    "the point " + tokens[3] + ";" + tokens[4] + " is off the plane of " +
                        std::to_string(plane.width) + "x" + std::to_string(plane.height));
        if (const auto [at, added] = id_lines.emplace(place.id, number); !added)
            fail_at(file, number, "id " + tokens[0] + " is taken on line " + std::to_string(at->second));
        for (const std::int32_t taken : place.levels) {
            const std::string level_text = std::to_string(taken);
            if (const auto held = dyn_levels.find(std::make_pair(place.plane, taken)); held != dyn_levels.end())
                fail_at(file, number, "level " + level_text + " of plane " + tokens[2] + " is taken by " + held->second);
            if (const auto [at, added] = level_lines.emplace(std::make_pair(place.plane, taken), number); !added)
                fail_at(file, number,
                        "level " + level_text + " of plane " + tokens[2] + " is taken on line " +
                            std::to_string(at->second));
        }
        places.push_back(std::move(place));
    }
    if (in.bad())
        throw std::runtime_error("Cannot read " + file.string());
    if (places.empty())
        throw std::runtime_error(file.string() + ": no places");
    return places;
}

// The numbers of a ";"-separated value: exactly count of them.
std::vector<float> parse_numbers(const fs::path& file, int line, const std::string& name, const std::string& text,
                                 std::size_t count)
{
    std::vector<float> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = text.find(';', start);
        numbers.push_back(parse_float(file, line, name, text.substr(start, semicolon == std::string::npos
                                                                                ? std::string::npos
                                                                                : semicolon - start)));
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    if (numbers.size() != count)
        fail_at(file, line, name + " takes " + std::to_string(count) + " numbers separated by \";\", found \"" +
                                text + "\"");
    return numbers;
}

// The tint colour's bytes: red, green and blue as three little-endian int32.
void set_tint(logic::ObjDrawingParams& params, const std::vector<float>& rgb)
{
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(rgb[i]));
        for (std::size_t b = 0; b < 4; ++b)
            params.render_bytes[4 * i + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
}

// The values of the place itself and of its shadow's drawing record, as the places editor sets them:
// light_on=, flag1=, flag2= (0 or 1), index=, presentation=, shadow_alpha=, shadow_angle=, shadow_scale=.
constexpr const char* place_values[] = {"light_on",     "flag1",        "flag2",        "index",
                                        "presentation", "shadow_alpha", "shadow_angle", "shadow_scale",
                                        "owner",        "hidden"};

bool is_place_value(const std::string& key)
{
    return std::find_if(std::begin(place_values), std::end(place_values), [&](const char* k) { return key == k; }) !=
           std::end(place_values);
}

bool parse_flag(const fs::path& file, int line, const std::string& name, const std::string& text)
{
    if (text != "0" && text != "1")
        fail_at(file, line, name + " is 0 or 1, found \"" + text + "\"");
    return text == "1";
}

void apply_place_values(const fs::path& file, const PlaceLine& line, logic::Place& place)
{
    for (const auto& [key, value] : line.values) {
        if (key == "light_on")
            place.set_light_on(parse_flag(file, line.line, key, value));
        else if (key == "flag1")
            place.set_flag1(parse_flag(file, line.line, key, value));
        else if (key == "flag2")
            place.set_flag2(parse_flag(file, line.line, key, value));
        else if (key == "index")
            place.set_index(parse_int(file, line.line, key, value));
    }
    for (logic::Position& position : place.positions()) {
        logic::ObjDrawingParams& shadow = position.draw_params(1);
        for (const auto& [key, value] : line.values) {
            if (key == "presentation")
                position.set_presentation_name(value);
            else if (key == "shadow_alpha")
                shadow.render_values[4] = parse_numbers(file, line.line, key, value, 1)[0];
        }
        // The scale before the angle, as for the object's own record.
        for (const char* key : {"shadow_scale", "shadow_angle"}) {
            for (const auto& [name, value] : line.values) {
                if (name != key)
                    continue;
                const float number = parse_numbers(file, line.line, name, value, 1)[0];
                const bool scale = name == "shadow_scale";
                if ((scale && !(number > 0.0f)) || !(scale ? shadow.set_scale(number) : shadow.set_angle(number)))
                    fail_at(file, line.line, "the " + name + " " + value + " cannot be drawn");
            }
        }
    }
}

// The place's drawing record and its shadow from the line's values.
void apply_values(const fs::path& file, const PlaceLine& line, logic::Place& place, logic::ObjDrawingParams& params)
{
    const auto value_of = [&](const std::string& name) -> const std::string* {
        for (const auto& [key, value] : line.values)
            if (key == name)
                return &value;
        return nullptr;
    };
    static const char* const known[] = {"shadow", "offset", "size",    "pivot", "scale", "angle",  "brightness",
                                        "contrast", "saturation", "hue", "alpha", "tint",  "flip",   "quad"};
    for (const auto& entry : line.values) {
        // A name of its own, not a structured binding: lambdas capture those only from C++20 on,
        // which clang takes only from version 16.
        const std::string& key = entry.first;
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return key == k; }) == std::end(known) &&
            !is_place_value(key))
            fail_at(file, line.line, "unknown drawing value \"" + key + "\"");
        if (std::count_if(line.values.begin(), line.values.end(), [&](const auto& v) { return v.first == key; }) > 1)
            fail_at(file, line.line, "the drawing value \"" + key + "\" is given twice");
    }
    if (const std::string* shadow = value_of("shadow"))
        place.set_title(*shadow);
    if (const std::string* offset = value_of("offset")) {
        const std::vector<float> d = parse_numbers(file, line.line, "offset", *offset, 2);
        place.set_offset({d[0], d[1]});
    }
    std::vector<float> size{default_picture_size, default_picture_size};
    std::vector<float> pivot{default_pivot, default_pivot};
    if (const std::string* text = value_of("size"))
        size = parse_numbers(file, line.line, "size", *text, 2);
    if (const std::string* text = value_of("pivot"))
        pivot = parse_numbers(file, line.line, "pivot", *text, 2);
    if (!(size[0] > 0.0f && size[1] > 0.0f))
        fail_at(file, line.line, "the size must be above 0 both ways");
    params.set_rect({size[0], size[1]}, {pivot[0], pivot[1]});
    if (const std::string* text = value_of("scale")) {
        const float scale = parse_numbers(file, line.line, "scale", *text, 1)[0];
        if (!(scale > 0.0f) || !params.set_scale(scale))
            fail_at(file, line.line, "the scale " + *text + " cannot be drawn");
    }
    if (const std::string* text = value_of("angle")) {
        if (!params.set_angle(parse_numbers(file, line.line, "angle", *text, 1)[0]))
            fail_at(file, line.line, "the angle " + *text + " cannot be drawn");
    }
    static const char* const colours[] = {"brightness", "contrast", "saturation", "hue", "alpha"};
    for (std::size_t i = 0; i < 5; ++i)
        if (const std::string* text = value_of(colours[i]))
            params.render_values[i] = parse_numbers(file, line.line, colours[i], *text, 1)[0];
    if (const std::string* text = value_of("tint")) {
        const std::vector<float> rgb = parse_numbers(file, line.line, "tint", *text, 3);
        for (const float channel : rgb)
            if (channel < 0.0f || channel > 255.0f || channel != std::floor(channel))
                fail_at(file, line.line, "a tint is three whole numbers 0-255, found \"" + *text + "\"");
        params.render_flag = true;
        set_tint(params, rgb);
    }
    if (const std::string* text = value_of("flip")) {
        if (*text != "h" && *text != "v" && *text != "hv")
            fail_at(file, line.line, "flip is h, v or hv, found \"" + *text + "\"");
        params.render_flag_a = text->find('h') != std::string::npos;
        params.render_flag_b = text->find('v') != std::string::npos;
    }
    if (const std::string* text = value_of("quad")) {
        const std::vector<float> c = parse_numbers(file, line.line, "quad", *text, 8);
        std::array<logic::Point2, 4> corners;
        for (std::size_t i = 0; i < 4; ++i)
            corners[i] = {c[2 * i], c[2 * i + 1]};
        if (!logic::corners_valid(corners))
            fail_at(file, line.line, "the quad's edges must each be at least half a unit long");
        params.corners = corners;
    }
}

const std::string* value_named(const PlaceLine& line, const std::string& name)
{
    for (const auto& [key, value] : line.values)
        if (key == name)
            return &value;
    return nullptr;
}

// The place a line makes: one position per window, each drawing alike; or, with an owner, one per
// state of the owner (owner_states gives each dynamic object's number of states).
logic::Place make_place(const fs::path& file, const PlaceLine& line, const OwnerStates& owner_states)
{
    logic::Place place(line.id, logic::Position(line.windows[0], line.plane, {line.x, line.y}, line.levels[0], true));
    for (std::size_t w = 1; w < line.windows.size(); ++w)
        place.positions().push_back(
            logic::Position(line.windows[w], line.plane, {line.x, line.y}, line.levels[w], true));
    if (const std::string* owner = value_named(line, "owner")) {
        const auto states = owner_states.find(*owner);
        if (states == owner_states.end() || states->second == 0)
            fail_at(file, line.line, "the owner \"" + *owner + "\" is no dynamic object of the level with states");
        // A place holds one position per state or one per window, not both; each position its own
        // level, or the game would renumber the plane's levels at every load.
        if (line.windows.size() != 1)
            fail_at(file, line.line, "a place with an owner stands in one window, found " +
                                         std::to_string(line.windows.size()));
        if (line.levels.size() != states->second)
            fail_at(file, line.line,
                    "expected one level per state of the owner \"" + *owner + "\" (" +
                        std::to_string(states->second) + "), found " + std::to_string(line.levels.size()));
        place.follow_dyn_obj(*owner, states->second);
        for (std::size_t state = 0; state < states->second; ++state)
            place.positions()[state].set_level(line.levels[state]);
    }
    for (const std::string& key : line.keys)
        place.keys().insert(key);
    place.set_obj_name(line.obj_name);
    logic::ObjDrawingParams params;
    apply_values(file, line, place, params);
    for (logic::Position& position : place.positions())
        position.draw_params(0) = params;
    apply_place_values(file, line, place);
    if (const std::string* hidden = value_named(line, "hidden")) {
        const std::string what = place.dyn_obj_name().empty() ? "window" : "state";
        for (const std::int32_t index : parse_ints(file, line.line, "hidden", *hidden)) {
            if (index < 0 || static_cast<std::size_t>(index) >= place.positions().size())
                fail_at(file, line.line,
                        "hidden " + what + " " + std::to_string(index) + " is not one of the place's " +
                            std::to_string(place.positions().size()) + " " + what + "s (0-" +
                            std::to_string(place.positions().size() - 1) + ")");
            logic::Position& position = place.positions()[static_cast<std::size_t>(index)];
            if (!position.visible())
                fail_at(file, line.line, "hidden " + what + " " + std::to_string(index) + " is listed twice");
            position.set_visible(false);
        }
    }
    return place;
}

// A fixed object must be one the game can place: a known object of the catalogue (dynamic objects
// come from the level description alone) that carries the keys of its place.
void check_fixed_obj(const fs::path& file, const PlaceLine& place, const logic::ObjsDataManager& data)
{
    if (place.obj_name.empty())
        return;
    const logic::ObjDataPtr obj = data.data(place.obj_name);
    if (!obj)
        fail_at(file, place.line, "the object \"" + place.obj_name + "\" is not in the objects catalogue");
    if (obj->kind() == logic::ObjData::kind_dynamic)
        fail_at(file, place.line,
                "the object \"" + place.obj_name + "\" is a dynamic object, which only the level description places");
    logic::KeysSet keys;
    for (const std::string& key : place.keys)
        keys.insert(key);
    if (!obj->contain_keys(data, keys))
        fail_at(file, place.line, "the object \"" + place.obj_name + "\" lacks the keys of its place");
}

// The game screen's part while a level loads: the catalogue, the readers of object descriptions
// (through the objects data reader) and a packet sender. Pictures are drawn later in the build
// and a marking needs none, so image sizes are 0 here; the game measures them when it loads.
class MarkingCreator : public logic::GameCreator {
public:
    MarkingCreator(core::ObjsDataReader& reader, std::string level_name)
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
            m_sender.send(*action);
            logic::answer_packet_sender(*action, m_sender);
        };
    }
    CursorPosFunc cursor_pos_func() override { return [] { return velko::math::Vector2{}; }; }
    ObjShapeFunc obj_shape_func() override
    {
        return [](logic::MaterialObj*) { return std::shared_ptr<logic::Shape>(); };
    }
    ImageParamsFunc image_params_func() override
    {
        return [](const std::string&) { return logic::ImageParams{}; };
    }
    ReadPresentationFunc read_presentation_func() override { return m_reader.presentation_reader_func(); }
    ReadObjDataFunc read_dyn_obj_data_func() override { return m_reader.dyn_obj_data_reader_func(); }
    ReadObjDataFunc read_static_obj_data_func() override { return m_reader.static_obj_data_reader_func(); }
    logic::ObjsDataManager objs_data_manager() override { return m_reader.data(); }
    logic::CampaignProgressData* campaign_data() override { return nullptr; }
    std::string level_name() override { return m_level_name; }

private:
    logic::GamePacketSender m_sender;  // outlives the game, which is made after the creator
    core::ObjsDataReader& m_reader;
    std::string m_level_name;
};

// Why the game's own marking check refuses the task, or empty when it accepts it. The by-title check
// refuses any list of more titles than the task draws, whatever the places; the game checks markings
// so when asked to and when its places editor is left, so such a list is refused here too.
std::string task_refusal(const logic::Game& game, const logic::NecessaryObjects& generator, const logic::Places& places)
{
    if (generator.check_marking(game, places))
        return {};
    if (const auto* titles = dynamic_cast<const logic::NecessaryObjectsTitles*>(&generator);
        titles != nullptr && static_cast<std::int32_t>(titles->titles().size()) > titles->num())
        return "lists " + std::to_string(titles->titles().size()) + " titles for a task of " +
               std::to_string(titles->num()) + ", which the marking check refuses";
    return "cannot be held by the places";
}

// Every picture the level's objects data names is drawn: a presentation's picture (and a rain's drop
// and splash, named without ".png") in the objects folder, a shadow's in its shadows folder.
void check_pictures(const fs::path& demo, const logic::ObjsDataManager& data, const fs::path& level_file)
{
    const fs::path objects = demo / "data" / "gui" / "objects";
    const auto require = [&](const fs::path& picture, const std::string& what) {
        if (!fs::exists(picture))
            throw std::runtime_error(level_file.string() + ": " + what + " has no picture " + picture.string());
    };
    for (const auto& [name, presentation] : data.contents().presentations) {
        require(objects / presentation->file_name, "the presentation " + name);
        if (presentation->out_type == logic::PresentationData::out_rain) {
            // The rain's pictures are named without extension: the images cache loads the name as it
            // is and looks for it with ".png" added.
            require(objects / (presentation->rain.drop_image_path + ".png"), "the rain " + name);
            require(objects / (presentation->rain.drop_landing_image_path + ".png"), "the rain " + name);
        }
    }
    for (const auto& [name, shadow] : data.contents().shadows)
        require(objects / "shadows" / shadow->file_name, "the shadow " + name);
}

// The presentations a by-image task of the level names: objects fixed at its places may show them.
void add_named_pictures(const logic::LevelMarking& marking, std::set<std::string>& presentations)
{
    for (const logic::PlayParams& params : marking.play_params()) {
        if (const auto* images = dynamic_cast<const logic::NecessaryObjectsImages*>(params.necessary_objects().get()))
            presentations.insert(images->presentation_names().begin(), images->presentation_names().end());
    }
}

void write_level_marking(core::ObjsDataReader& reader, const fs::path& places_file, const fs::path& level,
                         std::set<std::string>& presentations)
{
    const std::string level_name = level.string();
    if (!fs::exists(level_name + ".xml"))
        throw std::runtime_error(places_file.string() + ": no level description " + level_name + ".xml");
    // The marking is made from the places alone, never from an earlier build's.
    fs::remove(level_name + ".dat");

    // The level's own objects (<level>_objs.xml), as the game reads them before the level starts.
    reader.read_level_objs(level_name);
    MarkingCreator creator(reader, level_name);
    // As the level editor: the objects without a generated task. The mode is set before init, since
    // a played level would draw its task from a marking that has no places yet and log it as short.
    logic::Game game;
    game.set_editor_mode(1);
    game.init(creator);
    logic::LevelMarking& marking = game.level_marking();

    check_pictures(level.parent_path().parent_path().parent_path().parent_path(), game.objs_data_manager(),
                   level_name + ".xml");
    const std::vector<PlaceLine> lines = read_places_file(places_file, marking);
    std::list<logic::Place> places;
    std::int32_t max_id = -1;
    OwnerStates owner_states;
    for (const logic::DynObjDesc& desc : marking.dyn_objs())
        owner_states.emplace(desc.id, desc.states.size());
    for (const PlaceLine& line : lines) {
        check_fixed_obj(places_file, line, game.objs_data_manager());
        logic::Place place = make_place(places_file, line, owner_states);
        if (!place.title().empty() && !game.objs_data_manager().shadow_exists(place.title()))
            fail_at(places_file, line.line, "the shadow \"" + place.title() + "\" is not in shadows.xml");
        places.push_back(std::move(place));
        max_id = std::max(max_id, line.id);
    }
    marking.set_places(places);
    // The editor's next new place takes the first id after the listed ones.
    while (marking.next_place_id() <= max_id)
        marking.new_place_id();

    // A marking the task generators cannot fill would only show when the level is played.
    const logic::Places place_vector(places.begin(), places.end());
    for (const logic::PlayParams& params : marking.play_params()) {
        const std::string mode = logic::play_mode_to_str(params.play_mode());
        if (!params.necessary_objects())
            throw std::runtime_error(places_file.string() + ": the play mode " + mode + " of " + level_name +
                                     ".xml has no task");
        if (const std::string refusal = task_refusal(game, *params.necessary_objects(), place_vector);
            !refusal.empty())
            throw std::runtime_error(places_file.string() + ": the task of the play mode " + mode + " of " +
                                     level_name + ".xml " + refusal);
    }
    marking.save_marking();
    add_named_pictures(marking, presentations);
}

} // namespace

void generate_markings(const fs::path& input, const fs::path& demo)
{
    const fs::path places_folder = input / "levels";
    if (!fs::is_directory(places_folder))
        return;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(places_folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > std::string(places_suffix).size() &&
            name.ends_with(places_suffix))
            files.push_back(entry.path());
    }
    if (files.empty())
        return;
    std::sort(files.begin(), files.end());

    // The demo's catalogue, where its folders are; every other setting keeps its default.
    velko::app_config().set("data/@objects_folder", (demo / "data/logic/objects").string());
    velko::app_config().set("data/@objects_images_folder", (demo / "data/gui/objects").string());
    velko::app_config().load_values();
    core::ObjsDataReader reader;
    reader.read_all();

    // A by-image task asks for presentations of randomable objects that are not items, and for those
    // a level's by-image task names: each gets its icon and part, so that any image type can be played.
    std::set<std::string> presentations;
    const logic::ObjsDataManager& data = reader.data();
    for (const auto& [name, obj] : logic::filler_candidates(data)) {
        if (std::string file_name = logic::final_presentation_file_name(data, name); !file_name.empty())
            presentations.insert(std::move(file_name));
    }
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const std::string level = name.substr(0, name.size() - std::string(places_suffix).size());
        write_level_marking(reader, file, demo / "data/logic/levels" / level, presentations);
    }
    generate_representations(demo, presentations);
}

std::optional<logic::Place> place_of_line(const fs::path& file, int line, const std::string& text,
                                          const OwnerStates& owner_states)
{
    std::optional<PlaceLine> parsed = parse_place_line(file, line, text);
    if (!parsed)
        return std::nullopt;
    return make_place(file, *parsed, owner_states);
}

} // namespace seekscape::demo
