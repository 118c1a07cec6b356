// The object drawer's caches: loading a presentation's picture, the colour pass, the shrink of a
// picture drawn well below its size, and the mesh that maps a picture into a four-cornered area.
#include "gamescreen/ObjDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "base/Error.h"
#include "base/Log.h"
#include "campaign/ObjsDataReader.h"
#include "campaign/Session.h"
#include "fenwix/AnimationData.h"
#include "fenwix/AverageTriangleColor.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "gamescreen/GameDesktop.h"
#include "gamescreen/RainDrawer.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/game/Game.h"
#include "logic/game/SkinServices.h"
#include "logic/hit/Contour.h"
#include "shell/ImagesCache.h"

namespace velko::game::gui {

namespace {

// The object drawer's channel.
[[maybe_unused]] const Logger s_log_info("Tolvar.ObjDrawer", Logger::info_flag);

using logic::Point2;

// Pieces of the mesh are cut down to this length on screen.
constexpr float kMaxQuadEdge = 20.0f;
// Subdivision stops once the queue holds this many pieces, which bounds the triangles drawn for
// one picture.
constexpr std::size_t kMaxQuads = 512;
// Bounds the calls to cut_through in one subdivide, including the searches that move a cut, so a
// shape whose cuts never shorten cannot spin for ever.
constexpr int kMaxCutSteps = 1000000;
// The largest corner area a picture is made for; anything more is a damaged record.
constexpr float kMaxAreaSide = 16384.0f;

float length(Point2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Point2 lerp(Point2 a, Point2 b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The axis-aligned box around the four drawing corners; it sizes the mesh picture and the shrink
// test.
struct CornerBox {
    float min_x;
    float min_y;
    float max_x;
    float max_y;
};

CornerBox corner_box(const logic::ObjDrawingParams& params)
{
    CornerBox box{params.corners[0].x, params.corners[0].y, params.corners[0].x, params.corners[0].y};
    for (const Point2& c : params.corners) {
        box.min_x = std::min(box.min_x, c.x);
        box.min_y = std::min(box.min_y, c.y);
        box.max_x = std::max(box.max_x, c.x);
        box.max_y = std::max(box.max_y, c.y);
    }
    return box;
}

// Corners and scale the pictures can be made from.
bool usable_params(const logic::ObjDrawingParams& params)
{
    // A NaN or infinite scale or corner is refused, and so is a corner box wider or taller than
    // 16384. For example, corners spanning x from 0 to 20000 are refused.
    if (!std::isfinite(params.scale))
        return false;
    for (const Point2& c : params.corners) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            return false;
    }
    const CornerBox box = corner_box(params);
    return box.max_x - box.min_x <= kMaxAreaSide && box.max_y - box.min_y <= kMaxAreaSide;
}

// A width or height of zero or less means the presentation holds no pending colour edit.
// look_up_cache reuses a cache only when this holds.
bool empty_region(const logic::PresentationData::EditRect& r)
{
    return r.right - r.left <= 0 || r.bottom - r.top <= 0;
}

// Whether any number of the record is NaN.
bool holds_nan(const logic::ObjDrawingParams& params)
{
    const auto any_nan = [](const auto& values) {
        return std::any_of(values.begin(), values.end(), [](float v) { return std::isnan(v); });
    };
    const auto nan_point = [](Point2 p) { return std::isnan(p.x) || std::isnan(p.y); };
    return any_nan(params.render_values) || any_nan(params.render_values_extra) || std::isnan(params.angle) ||
           std::isnan(params.scale) || std::any_of(params.corners.begin(), params.corners.end(), nan_point) ||
           nan_point(params.size) || nan_point(params.pivot);
}

// ---- The mesh --------------------------------------------------------------------------------

struct Cut {
    Point2 near_point;  // on edge i
    Point2 far_point;   // on its opposite edge
};

// Splits a non-rectangular quad into pieces small enough that mapping the picture straight onto
// each piece looks right. The queue is ordered by each piece's longest edge length. Each round
// takes the longest piece, cuts it across its longest edge along a line aimed at the vanishing
// point, and queues the two halves. This repeats until no piece is longer than kMaxQuadEdge or a
// bound is reached.
class QuadSplitter {
public:
    QuadSplitter(const logic::ObjDrawingParams& params, QuadQueue& queue) : m_params(params), m_queue(queue) {}

    void subdivide()
    {
        // The step count restarts for each subdivide.
        m_steps = 0;
        // A queue already at the cap is left as it is.
        if (m_queue.size() >= kMaxQuads)
            return;
        while (m_steps < kMaxCutSteps && !m_queue.empty()) {
            // The first queued of the longest: equal lengths leave in the order they came.
            const auto greatest = m_queue.lower_bound(std::prev(m_queue.end())->first);
            // The longest piece is within the limit, so every piece is. Only finite keys are
            // queued, so this comparison never sees a NaN.
            if (!(greatest->first > kMaxQuadEdge))
                return;
            const TexturedQuad quad = greatest->second;
            m_queue.erase(greatest);
            split(quad);
            // One split removes one piece and adds at most two, so the queue grows by at most one
            // per round and stops at kMaxQuads.
            if (m_queue.size() > kMaxQuads - 1)
                return;
        }
    }

private:
    // Edge i runs from corner a0 to a1; its opposite from b0 (next to a0) to b1 (next to a1).
    struct Ends {
        int a0, a1, b0, b1;
    };

    // The cut through the point towards the vanishing point of the edges it does not cross.
    Cut cut_through(const TexturedQuad& quad, const Ends& e, Point2 through, float fraction)
    {
        ++m_steps;
        const auto& v = quad.corners.vertices;
        const math::Line2 line = m_params.vanishing_line(m_pair, through);
        Cut cut;
        if (!math::intersect_lines(line, {v[e.a0].pos, v[e.a1].pos - v[e.a0].pos}, cut.near_point))
            cut.near_point = lerp(v[e.a0].pos, v[e.a1].pos, fraction);
        if (!math::intersect_lines(line, {v[e.b0].pos, v[e.b1].pos - v[e.b0].pos}, cut.far_point))
            cut.far_point = lerp(v[e.b0].pos, v[e.b1].pos, fraction);
        return cut;
    }

    // The longer piece of the two cut edges on the a0 side, and on the a1 side.
    static std::pair<float, float> measures(const TexturedQuad& quad, const Ends& e, const Cut& cut)
    {
        const auto& v = quad.corners.vertices;
        // For each side of the cut, the longer of its two edge pieces decides whether that half is
        // still too long.
        const float near_side = std::max(length(cut.near_point - v[e.a0].pos), length(cut.far_point - v[e.b0].pos));
        const float far_side = std::max(length(v[e.a1].pos - cut.near_point), length(v[e.b1].pos - cut.far_point));
        return {near_side, far_side};
    }

    // The two halves, their cut points carrying the texture coordinates at the fraction.
    void queue_halves(const TexturedQuad& quad, const Ends& e, const Cut& cut, float fraction, int parity)
    {
        const auto& v = quad.corners.vertices;
        // Positions come from the perspective cut, while texture coordinates are interpolated
        // linearly at the fraction along each edge.
        const logic::RectCorners::Vertex near_point{cut.near_point, lerp(v[e.a0].uv, v[e.a1].uv, fraction)};
        const logic::RectCorners::Vertex far_point{cut.far_point, lerp(v[e.b0].uv, v[e.b1].uv, fraction)};
        // The first half keeps the a0/b0 side up to the cut and the second the a1/b1 side. Both
        // record in parity which pair of edges was crossed.
        TexturedQuad first = quad;
        first.corners.vertices[e.a1] = near_point;
        first.corners.vertices[e.b1] = far_point;
        first.parity = parity;
        TexturedQuad second = quad;
        second.corners.vertices[e.a0] = near_point;
        second.corners.vertices[e.b0] = far_point;
        second.parity = parity;
        queue(first);
        queue(second);
    }

    void queue(const TexturedQuad& quad)
    {
        // A piece whose longest edge is NaN or infinite is dropped rather than queued.
        const float key = quad.longest_edge_length();
        // A piece of a degenerate frame with no length to measure is not drawn.
        if (std::isfinite(key))
            m_queue.emplace(key, quad);
    }

    void split(const TexturedQuad& quad)
    {
        const int i = quad.corners.longest_edge();
        // Edge i runs from corner i to i + 1, and its opposite from i + 3 to i + 2. For i = 0: a0
        // = 0, a1 = 1, b0 = 3, b1 = 2. The cut crosses these two edges and runs along the other
        // pair, whose parity (i + 1) & 1 picks the vanishing point.
        const Ends e{i, (i + 1) & 3, (i + 3) & 3, (i + 2) & 3};
        const int parity = i & 1;
        m_pair = (i + 1) & 1;
        float fraction = 0.5f;
        Cut cut = cut_through(quad, e, quad.corners.center(), fraction);
        auto [near_side, far_side] = measures(quad, e, cut);
        // When both halves of a centred cut are over the limit, or both within it, the quad is
        // halved there. For example, sides of 30 and 30 halve at the centre, while 15 and 25 move
        // the cut.
        if ((near_side > kMaxQuadEdge) == (far_side > kMaxQuadEdge)) {
            queue_halves(quad, e, cut, fraction, parity);
            return;
        }
        // One half is short: the cut moves into the other one, by halving strips at its far edge,
        // until the short half just passes the limit.
        const bool grow_near = near_side <= kMaxQuadEdge;
        float width = 0.5f;
        // The short half grows as the cut moves: the fraction goes 0.5, 0.75, 0.875, 0.9375
        // towards a1 (or the mirror of that towards a0). Each new cut passes through the centre of
        // the strip between the last cut and the far edge. The loop ends once the short half
        // passes the limit or the steps run out.
        while (m_steps < kMaxCutSteps && (grow_near ? near_side : far_side) <= kMaxQuadEdge) {
            TexturedQuad strip = quad;
            auto& s = strip.corners.vertices;
            if (grow_near) {
                s[e.a0].pos = cut.near_point;
                s[e.b0].pos = cut.far_point;
            } else {
                s[e.a1].pos = cut.near_point;
                s[e.b1].pos = cut.far_point;
            }
            fraction = grow_near ? fraction + width * 0.5f : fraction - width * 0.5f;
            width *= 0.5f;
            cut = cut_through(quad, e, strip.corners.center(), fraction);
            std::tie(near_side, far_side) = measures(quad, e, cut);
        }
        queue_halves(quad, e, cut, fraction, parity);
    }

    const logic::ObjDrawingParams& m_params;
    QuadQueue& m_queue;
    int m_steps = 0;
    int m_pair = 0;
};

// The triangle cut to the part of it whose texture coordinates lie in the unit square, drawn
// piece by piece.
void draw_quad_triangle(Zest::MemoryImage& target, Zest::MemoryImage& source, const fenwix::MeshVertex& a,
                        const fenwix::MeshVertex& b, const fenwix::MeshVertex& c)
{
    using Triangle = std::array<fenwix::MeshVertex, 3>;
    // The triangle is clipped against v ≥ 0, u ≥ 0, v ≤ 1 and u ≤ 1 in turn, and only the pieces
    // left are coloured. A part of the mesh that maps outside the picture draws nothing.
    std::vector<Triangle> pieces{{a, b, c}};
    // v >= 0, u >= 0, v <= 1, u <= 1: the signed distance inside each half-plane.
    const auto inside = [](int plane, const fenwix::MeshVertex& p) {
        switch (plane) {
        case 0:
            return p.v;
        case 1:
            return p.u;
        case 2:
            return 1.0f - p.v;
        default:
            return 1.0f - p.u;
        }
    };
    for (int plane = 0; plane < 4; ++plane) {
        std::vector<Triangle> kept;
        for (const Triangle& t : pieces) {
            const float d[3] = {inside(plane, t[0]), inside(plane, t[1]), inside(plane, t[2])};
            const bool in[3] = {d[0] >= 0.0f, d[1] >= 0.0f, d[2] >= 0.0f};
            // With all three corners inside, the triangle is kept whole; with none inside, it is
            // dropped. One corner inside gives one smaller triangle, and two inside give a
            // four-cornered piece drawn as two triangles.
            const int count = int(in[0]) + int(in[1]) + int(in[2]);
            if (count == 3) {
                kept.push_back(t);
                continue;
            }
            if (count == 0)
                continue;
            const auto cross = [&](int from, int to) {
                // The corners lie on opposite sides of the plane, so the denominator is never
                // zero. For example, d = 0.2 and −0.6 give s = 0.2 / 0.8 = 0.25 of the way from
                // the first corner to the second.
                const float s = d[from] / (d[from] - d[to]);
                const fenwix::MeshVertex& p = t[static_cast<std::size_t>(from)];
                const fenwix::MeshVertex& q = t[static_cast<std::size_t>(to)];
                return fenwix::MeshVertex{p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s, p.u + (q.u - p.u) * s,
                                          p.v + (q.v - p.v) * s};
            };
            // Walk the triangle from the corner after the odd one out, keeping the winding.
            int odd = 0;
            for (int k = 0; k < 3; ++k) {
                // With one corner inside this picks that corner; with two inside it picks the one
                // outside.
                if ((count == 1) == in[k])
                    odd = k;
            }
            const int next = (odd + 1) % 3;
            const int last = (odd + 2) % 3;
            if (count == 1) {
                kept.push_back({t[static_cast<std::size_t>(odd)], cross(odd, next), cross(odd, last)});
            } else {
                const fenwix::MeshVertex from_next = cross(next, odd);
                const fenwix::MeshVertex from_last = cross(last, odd);
                kept.push_back({t[static_cast<std::size_t>(next)], t[static_cast<std::size_t>(last)], from_last});
                kept.push_back({t[static_cast<std::size_t>(next)], from_last, from_next});
            }
        }
        pieces.swap(kept);
    }
    for (const Triangle& t : pieces)
        fenwix::average_triangle_color(target, source, t[0], t[1], t[2]);
}

std::int32_t truncated_size(float extent)
{
    // The truncated extent plus one pixel covers the far edge as well: 10.0 and 10.7 both give 11.
    return static_cast<std::int32_t>(std::trunc(extent)) + 1;
}

} // namespace

// ---- Free functions --------------------------------------------------------------------------

float TexturedQuad::longest_edge_length() const
{
    return length(corners.edge(corners.longest_edge()));
}

// A rectangle stays one piece; any other shape is subdivided.
QuadQueue subdivide_quads(const logic::ObjDrawingParams& params, const TexturedQuad& quad)
{
    QuadQueue queue;
    queue.emplace(quad.longest_edge_length(), quad);
    if (!params.is_rectangle()) {
        QuadSplitter splitter(params, queue);
        splitter.subdivide();
    }
    return queue;
}

// Reads the contour colour (a string turned into red, green and blue), the width and the two
// alphas from the common skin under the one path.
ContourParams contour_params()
{
    static const char* const path = "menu/game/ObjDrawer/contour_params";
    const logic::SkinServicesPtr skin = logic::common_skin();
    if (!skin)
        logic::SkinServices::report_cast_error(VELKO_HERE, path, "width");
    const std::array<int, 3> rgb = rgb_from_str(skin->string(path, "color"));
    return {Zest::Color(rgb[0], rgb[1], rgb[2]), skin->int_value(path, "width"), skin->int_value(path, "alpha0"),
            skin->int_value(path, "alpha1")};
}

// ---- PresentationCache -----------------------------------------------------------------------

FramePlacement ObjDrawer::PresentationCache::frame_placement(std::uint32_t frame) const
{
    // A multi-frame picture takes the frame's own offset and rectangle from its animation record.
    // A single frame covers the whole image with zero offsets, or is empty without an image.
    if (!animation_orig_data) {
        expect_failed("animation_orig_data");
        return {};
    }
    if (animation_orig_data->frame_count() > 1) {
        const fenwix::AnimationFrame& record = animation_orig_data->frame(frame);
        return {record.offset_x, record.offset_y, record.left, record.top, record.right, record.bottom};
    }
    if (!params.is_rectangle())
        expect_failed("params.is_rectangle()");
    return {0, 0, 0, 0, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0};
}

std::uint32_t ObjDrawer::PresentationCache::current_frame() const
{
    // Frame 0 unless the spot plays an animation.
    return spot.animation() != nullptr ? static_cast<std::uint32_t>(spot.current_frame()) : 0u;
}

FramePlacement ObjDrawer::PresentationCache::current_frame_placement() const
{
    return frame_placement(current_frame());
}

// ---- ObjDrawer: the caches -------------------------------------------------------------------

ObjDrawer::ObjDrawer(GameDesktop* control) : m_control(control) {}

ObjDrawer::~ObjDrawer() = default;

// Without a desktop there is no catalogue, no picture and no shadow; these helpers answer null or
// an empty handle.
const logic::ObjsDataManager* ObjDrawer::objs_data() const
{
    return m_control != nullptr ? &m_control->game().objs_data_manager() : nullptr;
}

Zest::SharedImageHandle ObjDrawer::load_picture(const std::string& name) const
{
    if (m_control == nullptr)
        return {};
    return m_control->session().objs_data_manager().load_image(name, true);
}

Zest::SharedImageHandle ObjDrawer::shadow_picture(const std::string& name)
{
    if (m_control == nullptr)
        return {};
    return m_control->images_cache().shadow_image(name);
}

std::shared_ptr<RainDrawer> ObjDrawer::create_rain_drawer(const MemoryImagePtr& mask, math::Vector2 origin,
                                                          const logic::PresentationDataPtr& data)
{
    return std::make_shared<RainDrawer>(m_control, mask, origin, data);
}

// look_up_cache creates or refreshes the entry under the name, so the find that follows succeeds
// whenever it answers non-null.
ObjDrawer::CachePtr ObjDrawer::presentation_cache(const std::string& name, const logic::ObjDrawingParams& params)
{
    if (look_up_cache(name, params) == nullptr)
        return {};
    return m_caches.find(name)->second;
}

ObjDrawer::PresentationCache* ObjDrawer::look_up_cache(const std::string& name, const logic::ObjDrawingParams& params)
{
    const logic::ObjsDataManager* data = objs_data();
    if (data == nullptr)
        return nullptr;
    const logic::ObjsDataManager::Data& catalogue = data->contents();
    // Taken before anything is built: a change made meanwhile shows at the next draw.
    const std::uint64_t mark = catalogue.presentations.mark();
    const auto known = catalogue.presentations.find(name);
    // A name missing from the catalogue, or held there with no record, has no cache.
    if (known == catalogue.presentations.end() || !known->second)
        return nullptr;
    const logic::PresentationDataPtr presentation = known->second;
    // Stamps the cache with the catalogue mark, record and manager it was found against. It also
    // decides blit_alone: this needs parameters that compare as bits, usual output, a picture and
    // a spot that plays no animation.
    const auto found_in_catalogue = [&](PresentationCache* cache) {
        cache->catalogue_mark = mark;
        cache->catalogue_record = presentation.get();
        cache->catalogue = data;
        cache->blit_alone = cache->params_compare_as_bits && cache->presentation_data &&
                            cache->presentation_data->out_type == logic::PresentationData::out_usual &&
                            cache->image && cache->spot.animation() == nullptr;
        return cache;
    };
    // The presentation drawn last, unchanged.
    if (m_presentation_last != nullptr && m_presentation_last->name.view() == name &&
        params == m_presentation_last->params && empty_region(presentation->edit_rect))
        return found_in_catalogue(m_presentation_last);
    // A damaged marking or save: no picture can be sized from these.
    if (!usable_params(params)) {
        expect_failed(("finite drawing params of the presentation " + name).c_str());
        return nullptr;
    }
    auto found = m_caches.find(name);
    bool keep_image_cache = false;
    // The same parameters with a pending edit rebuild but keep the coloured picture, so only the
    // edited region is recoloured. Different parameters rebuild from scratch.
    if (found != m_caches.end()) {
        PresentationCache& cache = *found->second;
        const bool region = !empty_region(presentation->edit_rect);
        const bool same = params == cache.params;
        if (same && !region)
            return found_in_catalogue(&cache);
        keep_image_cache = same;
    } else {
        // A new entry takes the name and its catalogue record; the record stays with the cache for
        // later builds.
        auto made = std::make_shared<PresentationCache>();
        made->name = PooledString(name.data(), name.size());
        made->name_length = name.size();
        made->presentation_data = presentation;
        found = m_caches.emplace(name, std::move(made)).first;
    }
    // Held while it builds: nothing else may drop it meanwhile.
    const CachePtr cache = found->second;
    build(*cache, params, keep_image_cache);
    return found_in_catalogue(cache.get());
}

void ObjDrawer::build(PresentationCache& cache, const logic::ObjDrawingParams& params, bool keep_image_cache)
{
    const logic::PresentationDataPtr& presentation = cache.presentation_data;
    // The spot plays the drawn picture of this build only.
    cache.spot.set_animation(nullptr);
    cache.spot.stop();
    // Without keep_image_cache the colour pass starts from the source picture again.
    if (!keep_image_cache)
        cache.image_cache.reset();

    const Zest::SharedImageHandle picture = load_picture(cache.name.str());
    // Only a picture held in memory can be coloured and cut into frames. Its frame layout comes
    // from the skin when there is one, otherwise it is read as regular frames.
    auto* source = dynamic_cast<Zest::MemoryImage*>(picture.GetImage());
    cache.animation_orig_data.reset();
    if (source != nullptr) {
        if (const fenwix::Skin* resources = fenwix::skin())
            cache.animation_orig_data = resources->animation_data(*source, true);
        else
            cache.animation_orig_data = std::make_shared<fenwix::AnimationRegularData>(*source);
    }
    if (source != nullptr && !cache.animation_orig_data)
        expect_failed("!image_orig || cache->animation_orig_data");
    // The parameters are kept even without a picture, so that a missing one is asked for once per
    // parameter set rather than at every draw.
    cache.params = params;
    cache.params_compare_as_bits = !holds_nan(params);
    // Without a picture every derived image, frame and contour is dropped, so nothing stale is
    // drawn.
    if (source == nullptr) {
        cache.frame_size = {};
        cache.image.reset();
        cache.image_cache.reset();
        cache.contours_frames.clear();
        cache.frames_visible_boxes.clear();
        return;
    }

    // A kept picture is recoloured in the changed region only, and only when it is still the
    // source's size (a shrunk one is made again).
    IntBox region{};
    // The edit rectangle is taken as the region to recolour only while a kept picture exists. A
    // kept picture of another size is dropped instead and made whole again.
    if (cache.image_cache && presentation) {
        const logic::PresentationData::EditRect& r = presentation->edit_rect;
        region = {r.left, r.top, r.right, r.bottom};
        if (cache.image_cache->GetWidth() != source->GetWidth() ||
            cache.image_cache->GetHeight() != source->GetHeight()) {
            cache.image_cache.reset();
            region = {};
        }
    }
    adjust_image_colors(cache.image_cache, region, *source, params);

    if (cache.animation_orig_data) {
        const math::Dimensions2<std::int32_t>& size = cache.animation_orig_data->frame_size();
        cache.frame_size = {static_cast<float>(size.width), static_cast<float>(size.height)};
    } else {
        cache.frame_size = {};
    }
    // Clearing the edit marks it as applied, so the next lookup can take the fast path again.
    if (presentation)
        presentation->edit_rect = {};

    shrink_image_cache(cache);

    TexturedQuad quad;
    // Corners 0 to 3 take the picture's top-left, top-right, bottom-right and bottom-left, which
    // ties the drawing corners to texture coordinates.
    const Point2 unit[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (std::size_t i = 0; i < 4; ++i)
        quad.corners.vertices[i] = {params.corners[i], unit[i]};

    const int frames = cache.animation_orig_data ? cache.animation_orig_data->frame_count() : 0;
    // Half a pixel of slack on each side: a 64 × 32 frame with edges of 64.3 and 31.8 is drawn as
    // it is, with no mesh.
    const bool plain = params.is_rectangle() && params.angle == 0.0f &&
                       std::fabs(length(quad.corners.edge(0)) - cache.frame_size.x) < 0.5f &&
                       std::fabs(length(quad.corners.edge(1)) - cache.frame_size.y) < 0.5f;
    if (plain) {
        cache.image = cache.image_cache;
        const math::Vector2 junction = presentation ? presentation->junction_point : math::Vector2{};
        // Here the junction is only scaled, since the picture is neither turned nor distorted.
        cache.junction = {junction.x * params.scale, junction.y * params.scale};
        // A picture of several frames loops over play_time, so the spot must hold this build's
        // image.
        if (frames > 1) {
            const float play_time = presentation ? presentation->play_time : 0.0f;
            if (!(play_time > 0.0f))
                expect_failed("presentation_data->play_time > 0");
            cache.spot.set_animation(cache.image.get());
            cache.spot.set_duration(play_time);
            cache.spot.set_looped(true);
            cache.spot.play();
        }
    } else {
        if (frames > 1)
            expect_failed("!cache->animation_orig_data || cache->animation_orig_data->frames_num() == 1");
        // Every other shape is drawn through the mesh into a new picture the size of the corner
        // box.
        render_quads(cache, subdivide_quads(params, quad));
    }

    // The picture changed, so its visible boxes and contours are dropped and made again on demand.
    ++cache.build_count;
    cache.frames_visible_boxes.clear();
    cache.contours_frames.clear();
}

void ObjDrawer::shrink_image_cache(PresentationCache& cache)
{
    const CornerBox box = corner_box(cache.params);
    const float qw = box.max_x - box.min_x;
    const float qh = box.max_y - box.min_y;
    // m is the larger ratio of the corner box to the frame. For a 200 × 100 frame and a 100 × 40
    // box, m = max(0.5, 0.4) = 0.5, and the picture becomes 100 × 50, rounded half up. A zero
    // frame size makes m NaN or infinite, and then nothing shrinks.
    const float m = std::max(qw / cache.frame_size.x, qh / cache.frame_size.y);
    if (!(m < 0.95f) || !cache.image_cache)
        return;
    if (cache.animation_orig_data && cache.animation_orig_data->frame_count() != 1)
        expect_failed("!cache.animation_orig_data || cache.animation_orig_data->frames_num() == 1");
    const auto width = static_cast<std::int32_t>(std::trunc(m * cache.frame_size.x + 0.5f));
    const auto height = static_cast<std::int32_t>(std::trunc(m * cache.frame_size.y + 0.5f));
    auto shrunk = std::make_shared<Zest::MemoryImage>();
    shrunk->Create(width, height);
    shrunk->Clear();
    Zest::Graphics g(shrunk.get());
    g.SetColor(Zest::Color::White);
    g.SetDrawMode(0);
    // The whole kept picture is scaled into the smaller one with a white colour and draw mode 0.
    g.DrawImageScaled(cache.image_cache.get(), Zest::Rect(0, 0, width, height),
                      Zest::Rect(0, 0, cache.image_cache->GetWidth(), cache.image_cache->GetHeight()));
    cache.image_cache = std::move(shrunk);
}

void ObjDrawer::render_quads(PresentationCache& cache, const QuadQueue& quads)
{
    const logic::ObjDrawingParams& params = cache.params;
    const CornerBox box = corner_box(params);
    auto image = std::make_shared<Zest::MemoryImage>();
    image->Create(truncated_size(box.max_x - box.min_x), truncated_size(box.max_y - box.min_y));
    image->Clear();

    const math::Vector2 junction = cache.presentation_data ? cache.presentation_data->junction_point : math::Vector2{};
    const float fw = cache.frame_size.x;
    const float fh = cache.frame_size.y;
    if (fw > 0.0f && fh > 0.0f) {
        // The junction is carried into the turned picture's bounds and then made relative to the
        // corner box's top-left, like the mesh vertices.
        const Point2 mapped = params.rotated_bounds({junction.x / fw, junction.y / fh}, fw, fh);
        cache.junction = {mapped.x - box.min_x, mapped.y - box.min_y};
    } else {
        cache.junction = {-box.min_x, -box.min_y};
    }

    Zest::MemoryImage& source = *cache.image_cache;
    const float w = static_cast<float>(source.GetWidth());
    const float h = static_cast<float>(source.GetHeight());
    const float angle = params.angle;
    const float cos_a = std::cos(angle);
    const float sin_a = std::sin(angle);
    // box_w and box_h bound the w × h picture turned by the angle.
    const float box_w = std::fabs(cos_a * w) + std::fabs(sin_a * h);
    const float box_h = std::fabs(sin_a * w) + std::fabs(cos_a * h);
    // The whole picture turned by the angle inside its bounding box.
    const auto vertex = [&](const logic::RectCorners::Vertex& corner) {
        // The corner's texture coordinate is taken as a place in that turned box. It is centred,
        // turned back by the angle in polar form and normalised to the source picture. At angle 0
        // this gives back the same u and v: r·sin φ = px and r·cos φ = py, so u = px / w + 0.5.
        const float px = (corner.uv.x - 0.5f) * box_w;
        const float py = (corner.uv.y - 0.5f) * box_h;
        const float r = std::sqrt(px * px + py * py);
        const float phi = std::atan2(px, py) - angle;
        return fenwix::MeshVertex{corner.pos.x - box.min_x, corner.pos.y - box.min_y, r * std::sin(phi) / w + 0.5f,
                                  r * std::cos(phi) / h + 0.5f};
    };
    for (const auto& [key, quad] : quads) {
        const auto& v = quad.corners.vertices;
        const fenwix::MeshVertex c0 = vertex(v[0]);
        const fenwix::MeshVertex c1 = vertex(v[1]);
        const fenwix::MeshVertex c2 = vertex(v[2]);
        const fenwix::MeshVertex c3 = vertex(v[3]);
        // The two triangles share the diagonal from corner 1 to corner 3.
        draw_quad_triangle(*image, source, c0, c1, c3);
        draw_quad_triangle(*image, source, c2, c1, c3);
    }
    // The pixels were written directly, so the image is told its bits changed.
    image->BitsChanged();
    cache.image = std::move(image);
}

MemoryImagePtr ObjDrawer::presentation_curr() const
{
    return m_presentation_last != nullptr ? m_presentation_last->image : nullptr;
}

// Makes one contour per animation frame from that frame's rectangle, using the visibility bias
// render_values[4] and the skin's contour look. It answers false, with no contours, when there is
// no picture or no frame data.
bool ObjDrawer::build_contours(PresentationCache& cache)
{
    cache.contours_frames.clear();
    if (!cache.image)
        return false;
    if (!cache.animation_orig_data) {
        expect_failed("cache.animation_orig_data");
        return false;
    }
    const ContourParams contour = contour_params();
    const int frames = cache.animation_orig_data->frame_count();
    for (int i = 0; i < frames; ++i) {
        const FramePlacement p = cache.frame_placement(static_cast<std::uint32_t>(i));
        cache.contours_frames.push_back(logic::create_contour(*cache.image, {p.left, p.top, p.right, p.bottom},
                                                              cache.params.render_values[4], contour.color,
                                                              static_cast<std::uint32_t>(contour.width),
                                                              static_cast<std::uint32_t>(contour.alpha0),
                                                              static_cast<std::uint32_t>(contour.alpha1), false));
    }
    return true;
}

void ObjDrawer::clear()
{
    m_caches.clear();
    // The last-drawn pointer points into a cache, so it must be cleared together with the caches
    // or it would dangle.
    m_presentation_last = nullptr;
    m_shadow_spot.set_animation(nullptr);
    m_shadow_image.reset();
}

} // namespace velko::game::gui
