#pragma once
// The darkening of a dark level, laid over the scene between the scene renderers and the interface.
// A level names its darkening picture in its description; without one the lighting is off and
// draws nothing. Two source pictures exist: the level's own, multiplied onto the scene when the
// display is accelerated (light images are added onto it), and the common "darkening_software"
// picture with an alpha channel, drawn plainly otherwise, in which light images cut holes: a
// darkening pixel under a light pixel whose mean colour reaches "Lighting/@software_lighting_color_threshold"
// (30) becomes transparent. The user setting "screen/@acceleration_3d" is read at every draw.
//
// Light comes from the level's light-source objects while lit, from light points (the tutor's) and,
// while the player holds the "torch" and the game runs, from the torch under the mouse. The torch
// and the light points use "gui//images//LightSource"; a light source its presentation's
// "light_source/@lighting_image" under "gui//" (or "gui//lightings//" + the presentation name its
// position carries). The darkening is rebuilt only when something changed; the torch costs one copy
// and one light placement per frame.
//
// The two source pictures must have one size: when they differ the software path darkens nothing
// (the hardware path is not concerned). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Point2.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Rect.h"
#include "shell/ImagesCache.h"

namespace Zest {
class Graphics;
class Image;
class MemoryImage;
} // namespace Zest

namespace velko::game::logic {
class MaterialObj;
} // namespace velko::game::logic

namespace velko::game::gui {

class GameDesktop;

// Places the first cel of the light with its top-left at (x, y) on the target, cut at the target's
// edges. Additive (hardware path): the cel is added in white. Otherwise every target pixel under a
// light pixel whose (red + green + blue) / 3 reaches the threshold gets alpha 0 and keeps its colour.
void place_light(Zest::MemoryImage& target, Zest::Image* light, std::int32_t x, std::int32_t y, bool additive,
                 std::int32_t threshold);

class Lighting {
public:
    struct LightSource {
        std::weak_ptr<logic::MaterialObj> obj;
        // The top-left of its light image when last applied.
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    using Point = math::Point2<std::int32_t>;

    static constexpr const char* kLightSourceImage = "gui//images//LightSource";

    // Loads the software source picture; no darkening yet, so the lighting is off.
    explicit Lighting(GameDesktop& desktop);
    ~Lighting();
    Lighting(const Lighting&) = delete;
    Lighting& operator=(const Lighting&) = delete;

    // The level's darkening picture ("data/gui/images/" + the description's file name), or an
    // empty path for a level without one. A picture that does not load turns the lighting off.
    void set_darkening(const std::string& path);
    const std::string& darkening_path() const { return m_darkening_path; }
    bool is_on() const;

    // Collects the level's light sources anew (the level objects were created).
    void on_init_game_objs();
    // A switched light source: recorded when new, and the darkening rebuilt.
    void add_light_source(const std::shared_ptr<logic::MaterialObj>& obj);
    // Equal points may be added more than once; each removal takes one.
    void add_light_point(Point point);
    void remove_light_point(Point point);
    // Rebuilds the darkening from its source picture and every light.
    void refresh();

    // Nothing while the lighting is off.
    void draw(Zest::Graphics& g);

    // ---- What the lighting holds (the tutor and tests look) ----
    bool software() const { return m_software_path; }
    const std::shared_ptr<Zest::MemoryImage>& darkening() const { return m_darkening; }
    const std::shared_ptr<Zest::MemoryImage>& darkening_with_torch() const { return m_darkening_with_torch; }
    const std::vector<LightSource>& light_sources() const { return m_light_sources; }
    const std::vector<Point>& light_points() const { return m_light_points; }
    // The picture the last draw laid over the scene; null when it drew nothing.
    Zest::MemoryImage* last_drawn() const { return m_last_drawn; }
    // The light images, by file name.
    ImagesCache& light_images() { return m_light_images; }

private:
    // The source picture of the current path; null when that path has none to darken with.
    Zest::MemoryImage* source_picture() const;
    // The light's image and top-left of a live, lit light source with a known presentation; false
    // for any other (nothing is logged then). A light whose image is missing is logged and answers
    // true with no image.
    bool light_of(const LightSource& record, Zest::SharedImageHandle& image, Point& top_left);
    Zest::SharedImageHandle light_image(const std::string& file_name);
    void place(Zest::MemoryImage& target, Zest::Image* light, Point top_left) const;
    // darkening_with_torch for the torch at the mouse, and the lit part's own patch.
    void apply_torch();

    GameDesktop& m_desktop;
    bool m_software_path;
    std::string m_darkening_path;
    Zest::SharedImageHandle m_hardware_original;
    Zest::SharedImageHandle m_software_original;
    // The software path copies pixel for pixel: only when both pictures have one size.
    bool m_sizes_match = false;
    std::shared_ptr<Zest::MemoryImage> m_darkening;
    std::shared_ptr<Zest::MemoryImage> m_darkening_with_torch;
    // Where the torch lit darkening_with_torch last (on the target), and a copy of that part.
    Zest::Rect m_torch_rect;
    std::shared_ptr<Zest::MemoryImage> m_torch_patch;
    // The darkening was rebuilt since darkening_with_torch was last made from it.
    bool m_torch_base_stale = true;
    // What darkening_with_torch and the patch were last made from. The same again (the mouse held
    // still) leaves both as they are, so the patch's blit keeps what it learnt of its pixels.
    struct TorchInputs {
        const Zest::Image* light = nullptr;
        Point top_left{};
        bool software = false;
        const Zest::MemoryImage* darkening = nullptr;
        std::int32_t darkening_version = 0;
        const Zest::MemoryImage* with_torch = nullptr;
        std::int32_t with_torch_version = 0;
        bool operator==(const TorchInputs&) const = default;
    };
    std::optional<TorchInputs> m_torch_made;
    Zest::MemoryImage* m_last_drawn = nullptr;
    ImagesCache m_light_images;
    std::vector<LightSource> m_light_sources;
    std::vector<Point> m_light_points;
};

} // namespace velko::game::gui
