/*
 * Fills a PresentationData from one XML node: the plain attributes under path's "@" node, an
 * optional light_source child, numbered key attributes, and the cyclic or rain child that its
 * out_type selects. Every image path read from the file goes through accept_image_name. An unsafe
 * main file name makes load answer false, while the light and rain image names are only emptied
 * through safe_name. The three parse helpers turn attribute texts into points, integer pairs and
 * float ranges. A row count or rain rate out of range raises a runtime error.
 */
#include "logic/catalogue/PresentationData.h"

#include <ostream>

#include "base/Error.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "framework/imagelib/ImageLib.h"

namespace velko::game::logic {

namespace {

math::Vector2 int_pair_point(const std::string& text)
{
    const auto [x, y] = parse_int_pair(text);
    return {static_cast<float>(x), static_cast<float>(y)};
}

PresentationData::IntPair int_pair(const std::string& text)
{
    const auto [x, y] = parse_int_pair(text);
    return {x, y};
}

PresentationData::FloatRange float_range(const std::string& text)
{
    const math::Vector2 values = vector2f_from_str(text);
    return {values.x, values.y};
}

// A name that must stay within the data folders; an unsafe one is reported and dropped.
std::string safe_name(std::string name)
{
    // The failure is already reported inside accept_image_name; the caller gets an empty name and
    // reads on.
    if (!accept_image_name(name))
        name.clear();
    return name;
}

} // namespace

bool accept_image_name(const std::string& name)
{
    bool safe = true;
    // A leading separator would make the path absolute; a letter followed by ":" below marks a
    // drive.
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        safe = false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.size() >= 2 && letter(name[0]) && name[1] == ':')
        safe = false;
    // Walks the pieces between separators; start passes the size only after the last piece, so a
    // name ending in a separator still checks its empty last piece. Example: "a/../b" gives "a",
    // "..", "b" and fails; a piece "..." passes, since the compare wants exactly two characters.
    for (std::size_t start = 0; safe && start <= name.size();) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            safe = false;
        start = end + 1;
    }
    if (!safe)
        expect_failed(("safe_image_name(" + name + ")").c_str());
    return safe;
}

int out_type_from_str(std::string_view text)
{
    // Index i is the enum value, because out_type_names is laid out by value.
    for (int i = 0; i < 3; ++i) {
        if (PresentationData::out_type_names[i] == text)
            return i;
    }
    return -1;
}

bool PresentationData::load(const XmlTree& tree, const std::string& path)
{
    // With the header's example path, key("file_name") gives "obj0/presentation/@file_name".
    const std::string at = path + "/@";
    const auto key = [&at](const char* name) { return at + name; };
    const auto exists = [&](const char* name) { return tree.exists(key(name)); };
    const auto text = [&](const char* name) { return tree.value_string(key(name).c_str()); };

    if (!exists("file_name"))
        return false;
    file_name = text("file_name");
    // An unsafe name is cleared so that no rejected path stays in the record.
    if (!accept_image_name(file_name)) {
        file_name.clear();
        return false;
    }
    if (exists("title_key"))
        title_key = text("title_key");
    // Unlike num_rows, additive and play_time below, which fall back to the current field when
    // absent, takeable and take_by_box fall back to fixed true and false.
    takeable = tree.value_bool(key("takeable").c_str(), true);
    take_by_box = tree.value_bool(key("take_by_box").c_str(), false);
    // An absent junction point resets to the origin, whereas an absent lighting_center below keeps
    // its earlier value.
    junction_point = exists("junction_point") ? int_pair_point(text("junction_point")) : math::Vector2{};
    num_rows = tree.get_uint(key("num_rows").c_str(), num_rows);
    // The renderers give the picture a frame of each row: more rows than any picture's pixels is the
    // file's fault, and past 2^31 they would count backwards.
    if (num_rows > static_cast<std::uint32_t>(Zest::ImageLib::kMaxImageSide))
        throw_runtime_error(VELKO_HERE, "Bad presentation: " + key("num_rows") + " = " + std::to_string(num_rows) +
                                            ": a picture has at most " +
                                            std::to_string(Zest::ImageLib::kMaxImageSide) + " rows");
    additive = tree.value_bool(key("additive").c_str(), additive);
    if (exists("tip_progress"))
        tip_progress = tree.value_bool(key("tip_progress").c_str(), false) ? 1.0f : 0.0f;
    play_time = tree.value_float(key("play_time").c_str(), play_time);

    const std::string light = path + "/light_source/@";
    const auto light_key = [&light](const char* name) { return light + name; };
    static constexpr const char* light_names[] = {"fire_presentation", "fire_point", "lighting_image",
                                                  "turn_on_obj_key", "turn_off_available"};
    bool has_light = false;
    // Any one of the five attributes makes a light source; once one is found, the || skips the
    // remaining lookups.
    for (const char* name : light_names)
        has_light = has_light || tree.exists(light_key(name));
    if (has_light) {
        // A new object on each load: copies still sharing the old light source keep it unchanged.
        light_source = std::make_shared<LightSource>();
        // These two read as empty text when absent.
        light_source->fire_presentation = safe_name(tree.value_string(light_key("fire_presentation").c_str()));
        light_source->fire_point = int_pair_point(tree.value_string(light_key("fire_point").c_str()));
        if (tree.exists(light_key("lighting_image")))
            light_source->lighting_image = safe_name(tree.value_string(light_key("lighting_image").c_str()));
        if (tree.exists(light_key("turn_on_obj_key")))
            light_source->turn_on_obj_key = tree.value_string(light_key("turn_on_obj_key").c_str());
        light_source->turn_off_available = tree.value_bool(light_key("turn_off_available").c_str(), false);
    }

    if (exists("lighting_center"))
        lighting_center = int_pair_point(text("lighting_center"));

    keys.clear();
    // Reads key0, key1, ... up to the first missing number; with key0, key1 and key3 present, key3
    // is never read.
    for (int i = 0;; ++i) {
        const std::string key_name = at + "key" + std::to_string(i);
        if (!tree.exists(key_name))
            break;
        keys.insert(tree.value_string(key_name.c_str()));
    }

    // Reset first, so that an unknown or absent type leaves usual rather than the previous load's
    // type.
    out_type = out_usual;
    if (exists("out_type")) {
        const std::string type_text = text("out_type");
        const int type = out_type_from_str(type_text);
        if (type < 0)
            error_log() << "PresentationData::load: unknown out_type \"" << type_text << "\" at " << path
                        << ", taken as \"usual\"" << std::endl;
        else
            out_type = type;
    }
    // Only the selected type's child is read; the other type's fields keep what they held.
    if (out_type == out_cyclic) {
        const std::string cyclic = path + "/cyclic_out_data/@";
        cycle_time = tree.value_float((cyclic + "cycle_time").c_str(), 0.0f);
        output_size = int_pair(tree.value_string((cyclic + "output_size").c_str()));
    } else if (out_type == out_rain) {
        const std::string r = path + "/rain_data/@";
        const auto rain_text = [&](const char* name) { return tree.value_string((r + name).c_str()); };
        const auto rain_float = [&](const char* name) { return tree.value_float((r + name).c_str(), 0.0f); };
        rain.drop_image_path = safe_name(rain_text("drop_image_path"));
        rain.drop_landing_image_path = safe_name(rain_text("drop_landing_image_path"));
        rain.speed_interval = float_range(rain_text("speed_interval"));
        rain.angle_interval = float_range(rain_text("angle_interval"));
        rain.num_per_sec = rain_float("num_per_sec");
        // The drawer makes every drop owed in a frame: a rate past any rain's is the file's fault.
        if (!(rain.num_per_sec >= 0.0f && rain.num_per_sec <= PresentationData::max_rain_per_sec))
            throw_runtime_error(VELKO_HERE, "Bad rain: " + r + "num_per_sec = " + float_to_string(rain.num_per_sec) +
                                                ": drops per second run from 0 to " +
                                                float_to_string(PresentationData::max_rain_per_sec));
        rain.acceleration = rain_float("acceleration");
        rain.drop_landing_animation_time = rain_float("drop_landing_animation_time");
        rain.drop_landing_animation_center = int_pair(rain_text("drop_landing_animation_center"));
    }
    return true;
}

} // namespace velko::game::logic
