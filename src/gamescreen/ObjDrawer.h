#pragma once
// Turns one scene object's current presentation into pixels. An object is a presentation of the
// objects data and a drawing record that says how its picture is recoloured, flipped, turned, scaled
// and mapped into a four-cornered area. Preparing that picture is costly, so the drawer keeps one
// cache per presentation name and builds it again only when the drawing record changed or the
// presentation's changed region asks for it. A presentation drawn upright at its own size draws the
// recoloured picture itself (animated when it has frames); any other area gets a picture of its own,
// the recoloured one mapped into it through a mesh of quads at most 20 pixels long.
//
// The same drawer draws the presentation as a sliding strip (cyclic output) or as rain, draws the
// object's shadow and its highlight outline, and answers the hit tests: the last drawn picture's
// place, its bounds, the box of its visible pixels and whether a scene point is on a visible pixel.
//
// Configuration: the user setting "screen/@acceleration_3d" (read at every draw: float positions with
// it, truncated ones without), "debug/@draw_image_visible_box"; the common skin's
// "menu/game/ObjDrawer/contour_params" (color, width, alpha0, alpha1) at every outline.
//
// Threads: a drawer is used by one thread at a time. The level-loading worker builds the caches of
// the level's drawers while the desktop neither updates nor draws; every build keeps its working
// state to itself, so builds on two threads never meet. Everything else runs on the main thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Color.h"
#include "logic/catalogue/ObjDrawingParams.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/hit/Shape.h"

namespace Zest {
class Graphics;
class MemoryImage;
} // namespace Zest

namespace velko::fenwix {
class AnimationData;
} // namespace velko::fenwix

namespace velko::game::gui {

class GameDesktop;
class RainDrawer;

using MemoryImagePtr = std::shared_ptr<Zest::MemoryImage>;

// Where one frame lies: its box's offset from the drawn picture's top-left corner, and its source
// rectangle in the drawn picture (right and bottom exclusive).
struct FramePlacement {
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const FramePlacement&) const = default;
};

struct IntBox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const IntBox&) const = default;
};

// A quad of the mesh: four corners (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left of the
// picture) with their texture coordinates (0 to 1 across the picture), and the parity of the edge
// pair it was last cut across.
struct TexturedQuad {
    logic::RectCorners corners;
    int parity = 0;

    // The length of its longest edge.
    float longest_edge_length() const;
};

// Quads by their longest edge; equal lengths keep the order they were queued in.
using QuadQueue = std::multimap<float, TexturedQuad>;

// Cuts the quad until every piece's longest edge is at most 20 pixels (or 512 pieces, or 1,000,000
// cuts); each cut runs through the piece's diagonal crossing towards the vanishing point of the
// params' frame edges it does not cross, so the pieces follow the frame's perspective. A rectangle
// is not cut.
QuadQueue subdivide_quads(const logic::ObjDrawingParams& params, const TexturedQuad& quad);

// The colour pass: the source's pixels over the rectangle (the whole target when it is empty),
// flipped, tinted or turned in hue, brightened, contrasted about the target's grey average, saturated
// and faded as the params say, into the target. An empty target gets a copy of the source first. The
// rectangle is held to both pictures.
void adjust_image_colors(MemoryImagePtr& target, const IntBox& rect, Zest::MemoryImage& source,
                         const logic::ObjDrawingParams& params);

// Minimum, maximum and average of each colour channel (the alpha field stays 0).
struct ColorStats {
    float min[3];
    float max[3];
    float average[3];
};
ColorStats image_color_stats(Zest::MemoryImage& picture);

// The tint colour of a drawing record (three int32 in its byte block).
std::array<std::int32_t, 3> tint_color(const logic::ObjDrawingParams& params);
// The byte block of a drawing record holding that tint colour.
void set_tint_color(logic::ObjDrawingParams& params, std::int32_t red, std::int32_t green, std::int32_t blue);

// The highlight outline: the common skin's "menu/game/ObjDrawer/contour_params", read at every use
// ("color" as "r;g;b", opaque; "width", "alpha0", "alpha1"). A missing value raises the skin's error.
struct ContourParams {
    Zest::Color color;
    std::int32_t width = 0;
    std::int32_t alpha0 = 0;
    std::int32_t alpha1 = 0;
};
ContourParams contour_params();

class ObjDrawer {
public:
    struct PresentationCache {
        PooledString name;
        // The name's length in bytes.
        std::size_t name_length = 0;
        logic::PresentationDataPtr presentation_data;
        // On a 16-byte boundary: the draw compares it in aligned blocks.
        alignas(16) logic::ObjDrawingParams params;
        // One frame of the source picture; 0, 0 when none was loaded.
        math::Vector2 frame_size;
        // The recoloured (possibly shrunk) source.
        MemoryImagePtr image_cache;
        // What is drawn: image_cache itself upright at its own size, a picture of its own otherwise.
        MemoryImagePtr image;
        // Where the presentation's junction point lies in the drawn picture.
        math::Vector2 junction;
        // One outline per frame, built on first use.
        std::vector<MemoryImagePtr> contours_frames;
        std::int32_t build_count = -1;
        // Plays the frames of an animated presentation.
        fenwix::AnimationSpot spot;
        // One box of visible pixels per frame, built on first use.
        std::vector<IntBox> frames_visible_boxes;
        std::shared_ptr<fenwix::AnimationData> animation_orig_data;
        // The catalogue's record of the name when its presentations bore this mark (0: not yet
        // looked up). While the mark stands, the record is the one filed under the name.
        std::uint64_t catalogue_mark = 0;
        const logic::PresentationData* catalogue_record = nullptr;
        // The objects data it was looked up in (objs_data, the same for the drawer's life).
        const logic::ObjsDataManager* catalogue = nullptr;
        // The params hold no NaN: params of equal bits are equal params.
        bool params_compare_as_bits = false;
        // Drawn on the software path by one blit of image and compared by bits: a still picture
        // (output type picture, no animation, a drawn image) whose params hold no NaN. Set as the
        // catalogue stood at catalogue_mark.
        bool blit_alone = false;

        // A single frame covers the whole drawn picture.
        FramePlacement frame_placement(std::uint32_t frame) const;
        // The frame the spot shows (frame 0 without an animation).
        FramePlacement current_frame_placement() const;
        std::uint32_t current_frame() const;
    };
    using CachePtr = std::shared_ptr<PresentationCache>;

    // The desktop gives the objects data, the pictures and the images cache; null only for drawers
    // whose subclass answers those itself.
    explicit ObjDrawer(GameDesktop* control);
    virtual ~ObjDrawer();
    ObjDrawer(const ObjDrawer&) = delete;
    ObjDrawer& operator=(const ObjDrawer&) = delete;

    // ---- Caches ----
    // The presentation's cache built for the params; empty when the objects data has no such
    // presentation, or when the params' corners or scale are not finite numbers (or span more
    // than a picture can be made of).
    CachePtr presentation_cache(const std::string& name, const logic::ObjDrawingParams& params);
    // The cache of the last draw; null before the first and after reset_presentation_cache.
    PresentationCache* presentation_curr_data() const { return m_presentation_last; }
    // The drawn picture of that cache; empty without one.
    MemoryImagePtr presentation_curr() const;
    // The outlines of every frame; false without a drawn picture or frame data.
    bool build_contours(PresentationCache& cache);
    // Forgets every cache and the shadow picture (the shadow's name and params stay).
    void clear();
    // By presentation name.
    using CacheMap = std::map<std::string, CachePtr, std::less<>>;
    const CacheMap& caches() const { return m_caches; }

    // ---- Drawing ----
    // The presentation with its anchor at the scene position, and its outline when highlighted.
    void draw(Zest::Graphics& g, const std::string& name, math::Vector2 position,
              const logic::ObjDrawingParams& params, bool highlight);
    // The current animation, the strip's phase and the rain.
    void update(float dt);
    // The shadow's picture recoloured with its own params (once per name and params), turned and
    // scaled by them, its top-left corner at the position.
    void draw_shadow(Zest::Graphics& g, const std::string& name, math::Vector2 position,
                     const logic::ObjDrawingParams& params);

    // ---- What was drawn ----
    // Top-left of the last drawn picture, in scene coordinates.
    math::Vector2 position() const { return m_position; }
    void reset_presentation_cache() { m_presentation_last = nullptr; }
    bool is_ready() const;
    // The corner area's box at the position; zeros until a picture was drawn.
    logic::BoxF bounds() const;
    // The box of the current frame's visible pixels, in scene coordinates; zeros without a picture.
    logic::BoxF visible_box();
    bool is_visible_at(math::Vector2 scene_point);
    // A point of the frame (frame pixels) in scene coordinates; (0, 0) unless ready.
    math::Vector2 to_scene(math::Vector2 frame_point) const;
    // A shape over this drawer, for the level model's hit tests. It answers as a drawer that has
    // drawn nothing once the drawer is gone.
    std::shared_ptr<logic::Shape> create_shape();

    bool drawn() const { return m_drawn; }
    float cycle_phase() const { return m_cycle_phase; }
    const std::shared_ptr<RainDrawer>& rain_drawer() const { return m_rain_drawer; }
    const MemoryImagePtr& shadow_image() const { return m_shadow_image; }
    const fenwix::AnimationSpot& shadow_spot() const { return m_shadow_spot; }

protected:
    // The level's objects data; null when there is none. The same for the drawer's life: a draw of
    // the presentation drawn last reads its catalogue's mark through the one the lookup found.
    virtual const logic::ObjsDataManager* objs_data() const;
    // The presentation's source picture, uncached; empty when it does not load.
    virtual Zest::SharedImageHandle load_picture(const std::string& name) const;
    // The shadow's picture (through the desktop's images cache).
    virtual Zest::SharedImageHandle shadow_picture(const std::string& name);
    // The rain of a presentation, falling on the mask placed at the origin.
    virtual std::shared_ptr<RainDrawer> create_rain_drawer(const MemoryImagePtr& mask, math::Vector2 origin,
                                                           const logic::PresentationDataPtr& data);

    GameDesktop* m_control;

private:
    // The cache for the params (built when needed); null as presentation_cache answers empty.
    // look_up_cache finds it in the catalogue; cache_for, for the draw, first takes the cache drawn
    // last when neither the catalogue nor the presentation nor the params changed since.
    PresentationCache* look_up_cache(const std::string& name, const logic::ObjDrawingParams& params);
    PresentationCache* cache_for(const std::string& name, const logic::ObjDrawingParams& params);
    // The building steps.
    void build(PresentationCache& cache, const logic::ObjDrawingParams& params, bool keep_image_cache);
    void shrink_image_cache(PresentationCache& cache);
    void render_quads(PresentationCache& cache, const QuadQueue& quads);
    // The draws off draw's own short path.
    [[gnu::noinline]] void draw_looked_up(Zest::Graphics& g, const std::string& name, math::Vector2 position,
                                          const logic::ObjDrawingParams& params, bool highlight);
    // The three ways to draw.
    [[gnu::noinline]] void draw_in_full(Zest::Graphics& g, PresentationCache& cache, math::Vector2 position,
                                        bool highlight);
    void draw_picture(Zest::Graphics& g, PresentationCache& cache);
    void draw_cyclic(Zest::Graphics& g, PresentationCache& cache);
    void draw_rain(Zest::Graphics& g, PresentationCache& cache);
    void draw_outline(Zest::Graphics& g, PresentationCache& cache);
    // The current cache when it has a drawn picture and a picture was drawn.
    PresentationCache* drawn_cache() const;

    CacheMap m_caches;
    PresentationCache* m_presentation_last = nullptr;
    bool m_drawn = false;
    math::Vector2 m_position;
    std::string m_shadow_name;
    logic::ObjDrawingParams m_shadow_params;
    MemoryImagePtr m_shadow_image;
    fenwix::AnimationSpot m_shadow_spot;
    float m_cycle_phase = 0.0f;
    bool m_cycle_time_reported = false;
    std::shared_ptr<RainDrawer> m_rain_drawer;
    // Shapes hold a weak handle on this: it expires with the drawer.
    std::shared_ptr<char> m_life = std::make_shared<char>(0);
};

} // namespace velko::game::gui
