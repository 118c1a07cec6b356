#pragma once
// One image that shows an object: its file, title key, how it may be taken, where it joins the
// object's position, its rows, its keys and the effects attached to it. Filed by name (the file
// name) in the objects data catalogue.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/StringUtils.h"
#include "logic/catalogue/KeysSet.h"

namespace velko {
class XmlTree;
}

namespace velko::game::logic {

// A name from a data file that is used as a path below a data folder: true when it stays there (no
// ".." piece, no leading "/" or "\", no drive letter). Otherwise reports a failed expectation naming
// it and answers false.
bool accept_image_name(const std::string& name);

struct PresentationData {
    enum OutType : int { out_usual = 0, out_cyclic = 1, out_rain = 2 };
    enum Representation : int { representation_contour = 0, representation_icons = 1, representation_parts = 2 };

    struct IntPair {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const IntPair&) const = default;
    };
    struct FloatRange {
        float from = 0.0f;
        float to = 0.0f;
        bool operator==(const FloatRange&) const = default;
    };
    struct EditRect {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
        bool operator==(const EditRect&) const = default;
    };
    struct RainData {
        std::string drop_image_path;
        std::string drop_landing_image_path;
        FloatRange speed_interval;
        FloatRange angle_interval;
        float num_per_sec = 0.0f;
        float acceleration = 0.0f;
        float drop_landing_animation_time = 0.0f;
        IntPair drop_landing_animation_center;
    };
    struct LightSource {
        std::string fire_presentation;
        math::Vector2 fire_point;
        std::string lighting_image;
        std::string turn_on_obj_key;
        bool turn_off_available = false;
    };

    // The most rain drops a second a file may ask for.
    static constexpr float max_rain_per_sec = 10000.0f;

    // The out type texts, by value.
    static constexpr std::string_view out_type_names[3] = {"usual", "cyclic", "rain"};

    int out_type = out_usual;
    IntPair output_size;
    float cycle_time = 0.0f;
    RainData rain;
    std::string file_name;
    std::string title_key;
    bool takeable = true;
    bool take_by_box = false;
    math::Vector2 junction_point;
    std::uint32_t num_rows = 1;
    float play_time = 0.0f;
    bool additive = false;
    float tip_progress = 0.0f;
    EditRect edit_rect;
    KeysSet keys;
    // Shared between copies.
    std::shared_ptr<LightSource> light_source;
    math::Vector2 lighting_center;

    // Fills this fresh record from the node at path ("obj0/presentation"). False, with nothing
    // else read, when the node has no file name (or one that would leave the data folder). Raises a
    // runtime error naming the key and the value for a rain rate below 0 or above max_rain_per_sec
    // (the readers of the objects files add the file).
    bool load(const XmlTree& tree, const std::string& path);
};

// "usual", "cyclic", "rain" to 0, 1, 2 (exact match); -1 for anything else.
int out_type_from_str(std::string_view text);

} // namespace velko::game::logic
