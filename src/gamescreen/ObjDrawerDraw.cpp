// The object drawer's drawing side: the picture, the sliding strip, the rain, the outline and the
// shadow, the animations' step, and the questions the hit tests ask of what was drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>
#include <type_traits>

#include <emmintrin.h>

#include "base/ConfigChanges.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "fenwix/AnimationData.h"
#include "framework/display/MemoryImage.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rect.h"
#include "gamescreen/ObjDrawer.h"
#include "gamescreen/ObjShape.h"
#include "gamescreen/RainDrawer.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/hit/VisiblePixel.h"

namespace velko::game::gui {

namespace {

Logger s_log_error("Tolvar.ObjDrawer", Logger::error_flag);

fenwix::ConfigValueReadOnly<bool> s_draw_image_visible_box("debug/@draw_image_visible_box", false);

// A float truncated toward zero, held to the int range (a scene position far off is no crash).
[[gnu::always_inline]] inline std::int32_t truncated(float value)
{
    // Within the range below the conversion answers alone (it gives INT32_MIN for a NaN or a value
    // out of range, which the tests after it sort out).
    const std::int32_t quick = _mm_cvtt_ss2si(_mm_set_ss(value));
    if (static_cast<std::uint32_t>(quick) + 2147483519u < 4294967039u)
        return quick;
    if (!(value > -2147483520.0f))
        return value > 0.0f ? INT32_MAX : INT32_MIN;
    if (value >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

// Asked on every draw: read from the store only after it changed.
thread_local constinit SettingBetweenChanges<bool> t_acceleration(user_config, "screen/@acceleration_3d", false);

[[gnu::always_inline]] inline bool accelerated()
{
    return t_acceleration.get();
}

float corner_span_x(const logic::ObjDrawingParams& params)
{
    float lo = params.corners[0].x;
    float hi = lo;
    for (const logic::Point2& c : params.corners) {
        lo = std::min(lo, c.x);
        hi = std::max(hi, c.x);
    }
    return hi - lo;
}

float corner_span_y(const logic::ObjDrawingParams& params)
{
    float lo = params.corners[0].y;
    float hi = lo;
    for (const logic::Point2& c : params.corners) {
        lo = std::min(lo, c.y);
        hi = std::max(hi, c.y);
    }
    return hi - lo;
}

// Whether the column (or row) of the frame holds a visible pixel; pixels outside the picture do not.
class FramePixels {
public:
    FramePixels(Zest::MemoryImage& image, float bias)
        : m_bits(image.PixelCount() != 0 ? image.GetBits() : nullptr), m_width(image.GetWidth()),
          m_height(image.GetHeight()), m_min_alpha(logic::visible_pixel_min_alpha(bias))
    {
    }

    bool visible(std::int32_t x, std::int32_t y) const
    {
        if (m_bits == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height)
            return false;
        return (m_bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] >>
                24) >= m_min_alpha;
    }
    bool column_empty(std::int32_t x, std::int32_t top, std::int32_t bottom) const
    {
        for (std::int32_t y = top; y < bottom; ++y) {
            if (visible(x, y))
                return false;
        }
        return true;
    }
    bool row_empty(std::int32_t y, std::int32_t left, std::int32_t right) const
    {
        for (std::int32_t x = left; x < right; ++x) {
            if (visible(x, y))
                return false;
        }
        return true;
    }

private:
    const std::uint32_t* m_bits;
    std::int32_t m_width;
    std::int32_t m_height;
    std::uint32_t m_min_alpha;
};

// A region of no width or height: nothing of the picture changed.
[[gnu::always_inline]] inline bool empty_region(const logic::PresentationData::EditRect& r)
{
    return r.right - r.left <= 0 || r.bottom - r.top <= 0;
}

// Whether two drawing records hold the same bits, the one byte of padding after the flags aside. The
// second is the one a cache keeps: it lies on a 16-byte boundary.
[[gnu::always_inline]] inline bool same_bits(const logic::ObjDrawingParams& a, const logic::ObjDrawingParams& kept)
{
    using Params = logic::ObjDrawingParams;
    static_assert(std::is_trivially_copyable_v<Params> && std::is_standard_layout_v<Params>);
    // Only padding lies between the flags and the angle: one byte, in the third block.
    constexpr std::size_t head = offsetof(Params, render_flag_b) + sizeof(bool);
    constexpr std::size_t tail = offsetof(Params, angle);
    static_assert(head == 47 && tail == 48 && sizeof(Params) == 104 &&
                      offsetof(Params, pivot) + sizeof(logic::Point2) == sizeof(Params),
                  "the layout this compares: a new field of the record must be compared here too");
    static_assert(alignof(ObjDrawer::PresentationCache) >= 16);
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = static_cast<const unsigned char*>(__builtin_assume_aligned(&kept, 16));
    const auto block = [&](std::size_t at) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + at)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(y + at)));
    };
    // Six aligned blocks, then the last 16 bytes (overlapping the sixth).
    const __m128i padding_out = _mm_set_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    __m128i differ = _mm_or_si128(block(0), block(16));
    differ = _mm_or_si128(differ, _mm_and_si128(block(32), padding_out));
    differ = _mm_or_si128(differ, _mm_or_si128(block(48), block(64)));
    differ = _mm_or_si128(differ, block(80));
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 88)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 88))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
}

// As a == b, without a library call for names of a few words.
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    // A word of each text at the offset; the two words read from a short text overlap.
    const auto differ = [&]<class Word>(Word, std::size_t at) {
        Word u;
        Word v;
        std::memcpy(&u, x + at, sizeof u);
        std::memcpy(&v, y + at, sizeof v);
        return u != v;
    };
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            if (x[i] != y[i])
                return false;
        }
        return true;
    }
    if (n <= 8)
        return !differ(std::uint32_t{}, 0) && !differ(std::uint32_t{}, n - 4);
    if (n <= 16)
        return !differ(std::uint64_t{}, 0) && !differ(std::uint64_t{}, n - 8);
    for (std::size_t at = 0; at + 8 < n; at += 8) {
        if (differ(std::uint64_t{}, at))
            return false;
    }
    return !differ(std::uint64_t{}, n - 8);
}

// As params == cache.params; equal bits answer at once when they cannot hide a NaN.
[[gnu::always_inline]] inline bool same_params(const ObjDrawer::PresentationCache& cache,
                                               const logic::ObjDrawingParams& params)
{
    return (cache.params_compare_as_bits && same_bits(params, cache.params)) || params == cache.params;
}

// Whether the cache drawn last still answers for the name and params: its catalogue stands as it was
// when its record was found (parameters equal to those it was built with were found usable then),
// and the presentation's changed region is empty.
// Without by_value, only params of the same bits count as the same (for a cache whose params hold no
// NaN).
[[gnu::always_inline]] inline bool unchanged(const ObjDrawer::PresentationCache& last, const std::string& name,
                                             const logic::ObjDrawingParams& params, bool by_value = true)
{
    return last.catalogue_mark == last.catalogue->contents().presentations.mark() &&
           same_text(std::string_view(last.name.c_str(), last.name_length), name) &&
           (by_value ? same_params(last, params) : same_bits(params, last.params)) &&
           empty_region(last.catalogue_record->edit_rect);
}

} // namespace

// Inline: only the draw asks.
inline ObjDrawer::PresentationCache* ObjDrawer::cache_for(const std::string& name,
                                                         const logic::ObjDrawingParams& params)
{
    // The presentation drawn last, unchanged, costs no lookup.
    PresentationCache* const last = m_presentation_last;
    if (last != nullptr && unchanged(*last, name, params))
        return last;
    return look_up_cache(name, params);
}

// Inline: only the draw asks.
[[gnu::always_inline]] inline void ObjDrawer::draw_picture(Zest::Graphics& g, PresentationCache& cache)
{
    const bool animated = cache.spot.animation() != nullptr;
    if (accelerated()) {
        if (animated) {
            cache.spot.set_position_f(m_position.x, m_position.y);
            cache.spot.draw_visible(&g);
        } else {
            g.DrawImageF(cache.image.get(), m_position.x, m_position.y);
        }
        return;
    }
    const std::int32_t x = truncated(m_position.x);
    const std::int32_t y = truncated(m_position.y);
    if (animated) {
        cache.spot.set_position(x, y);
        cache.spot.draw_visible(&g);
    } else {
        g.DrawImage(cache.image.get(), x, y);
    }
}

void ObjDrawer::draw(Zest::Graphics& g, const std::string& name, math::Vector2 position,
                     const logic::ObjDrawingParams& params, bool highlight)
{
    // Most draws: the presentation drawn last, unchanged, a still picture on the software path with
    // nothing drawn over it. The blit ends the draw; everything else goes through the lookup, out
    // of line, so that this path keeps no more than it needs.
    PresentationCache* const last = m_presentation_last;
    if (last == nullptr || highlight)
        return draw_looked_up(g, name, position, params, highlight);
    // Parameters of other bits (a zero of the other sign) and a setting to read again go the long
    // way, as does anything else: this path makes no call but the blit.
    if (last->blit_alone && unchanged(*last, name, params, false) && !s_draw_image_visible_box.value() &&
        t_acceleration.current_is(false)) [[likely]] {
        m_drawn = true;
        m_position = {position.x - last->junction.x, position.y - last->junction.y};
        return g.DrawImage(last->image.get(), truncated(m_position.x), truncated(m_position.y));
    }
    draw_looked_up(g, name, position, params, false);
}

// Every draw off the path above: the cache looked up (and built when needed), then drawn.
void ObjDrawer::draw_looked_up(Zest::Graphics& g, const std::string& name, math::Vector2 position,
                               const logic::ObjDrawingParams& params, bool highlight)
{
    PresentationCache* const cache = cache_for(name, params);
    m_presentation_last = cache;
    if (cache == nullptr)
        return;
    draw_in_full(g, *cache, position, highlight);
}

// Every other draw, kept out of line so that the plain path above keeps no more than it needs.
void ObjDrawer::draw_in_full(Zest::Graphics& g, PresentationCache& cache, math::Vector2 position, bool highlight)
{
    if (cache.image) {
        m_drawn = true;
        m_position = {position.x - cache.junction.x, position.y - cache.junction.y};
        if (!cache.presentation_data) {
            expect_failed("cache->presentation_data");
        } else {
            switch (cache.presentation_data->out_type) {
            case logic::PresentationData::out_usual:
                draw_picture(g, cache);
                break;
            case logic::PresentationData::out_cyclic:
                draw_cyclic(g, cache);
                break;
            case logic::PresentationData::out_rain:
                draw_rain(g, cache);
                break;
            default:
                break;
            }
        }
    }
    if (highlight)
        draw_outline(g, cache);
    if (s_draw_image_visible_box.value()) {
        const logic::BoxF box = visible_box();
        const Zest::Color color = g.GetColor();
        g.SetColor(Zest::Color(255, 255, 255));
        g.DrawRect(truncated(box.left), truncated(box.top), truncated(box.right - box.left),
                   truncated(box.bottom - box.top));
        g.SetColor(color);
    }
}

void ObjDrawer::draw_cyclic(Zest::Graphics& g, PresentationCache& cache)
{
    if (!cache.image_cache || !cache.presentation_data) {
        expect_failed("cache.image_cache && cache.presentation_data");
        return;
    }
    const logic::PresentationData::IntPair& output = cache.presentation_data->output_size;
    Zest::Graphics clipped(g);
    clipped.ClipRect(truncated(m_position.x), truncated(m_position.y), output.x, output.y);
    const float x0 = static_cast<float>(output.x) * m_cycle_phase + m_position.x;
    const float width = static_cast<float>(cache.image->GetWidth());
    clipped.DrawImageF(cache.image.get(), x0 - width, m_position.y);
    clipped.DrawImageF(cache.image.get(), x0, m_position.y);
}

void ObjDrawer::draw_rain(Zest::Graphics& g, PresentationCache& cache)
{
    if (!m_rain_drawer) {
        m_rain_drawer = create_rain_drawer(cache.image, m_position, cache.presentation_data);
        if (!m_rain_drawer)
            expect_failed("m_rain_drawer");
    }
    if (!m_rain_drawer)
        return;
    // The drops live where the object was when the rain began; a scene scrolled since (or an
    // object moved) carries them along, so they keep landing on the object's picture.
    const math::Vector2 origin = m_rain_drawer->origin();
    const std::int32_t dx = truncated(m_position.x) - truncated(origin.x);
    const std::int32_t dy = truncated(m_position.y) - truncated(origin.y);
    if (dx == 0 && dy == 0) {
        m_rain_drawer->draw(g);
        return;
    }
    Zest::Graphics moved(g);
    moved.Translate(dx, dy);
    m_rain_drawer->draw(moved);
}

void ObjDrawer::draw_outline(Zest::Graphics& g, PresentationCache& cache)
{
    if (cache.contours_frames.empty())
        build_contours(cache);
    if (cache.contours_frames.empty())
        return;
    const std::uint32_t frame = cache.current_frame();
    if (frame >= cache.contours_frames.size()) {
        expect_failed("(UInt)frame_index < cache->contours_frames.size()");
        return;
    }
    const int mode = g.GetDrawMode();
    g.SetDrawMode(1);
    const float width = static_cast<float>(contour_params().width);
    const FramePlacement placement = cache.current_frame_placement();
    // The outline is larger than the frame by its width on every side. Drawn at a float position on
    // every path, so it sits on the picture wherever that is.
    g.DrawImageF(cache.contours_frames[frame].get(), m_position.x + static_cast<float>(placement.offset_x) - width,
                 m_position.y + static_cast<float>(placement.offset_y) - width);
    g.SetDrawMode(mode);
}

void ObjDrawer::update(float dt)
{
    if (m_presentation_last != nullptr && m_presentation_last->spot.animation() != nullptr)
        m_presentation_last->spot.update(dt);
    if (m_presentation_last != nullptr && m_presentation_last->presentation_data &&
        m_presentation_last->presentation_data->out_type == logic::PresentationData::out_cyclic) {
        const float cycle_time = m_presentation_last->presentation_data->cycle_time;
        if (cycle_time > 0.0f) {
            m_cycle_phase = m_cycle_phase + dt / cycle_time;
            // Whole cycles come off one at a time, as long as that is a handful of steps.
            for (int i = 0; m_cycle_phase > 1.0f && i < 64; ++i)
                m_cycle_phase -= 1.0f;
            if (m_cycle_phase > 1.0f)
                m_cycle_phase = m_cycle_phase - std::ceil(m_cycle_phase) + 1.0f;
            if (!std::isfinite(m_cycle_phase))
                m_cycle_phase = 0.0f;
        } else if (!m_cycle_time_reported) {
            // The strip stands still rather than cycling without end.
            m_cycle_time_reported = true;
            s_log_error << "ObjDrawer: the cyclic presentation " << m_presentation_last->name.str()
                        << " has no cycle time above 0; it does not move" << std::endl;
        }
    }
    if (m_rain_drawer)
        m_rain_drawer->update(dt);
}

void ObjDrawer::draw_shadow(Zest::Graphics& g, const std::string& name, math::Vector2 position,
                            const logic::ObjDrawingParams& params)
{
    if (!(name == m_shadow_name && params == m_shadow_params)) {
        m_shadow_spot.set_animation(nullptr);
        m_shadow_image.reset();
        const logic::ObjsDataManager* data = objs_data();
        if (data != nullptr && data->shadow_exists(name)) {
            const Zest::SharedImageHandle picture = shadow_picture(name);
            m_shadow_name = name;
            m_shadow_params = params;
            if (auto* source = dynamic_cast<Zest::MemoryImage*>(picture.GetImage()))
                adjust_image_colors(m_shadow_image, {}, *source, params);
            m_shadow_spot.set_animation(m_shadow_image.get());
            m_shadow_spot.play();
        } else {
            m_shadow_name.clear();
            m_shadow_params = logic::ObjDrawingParams();
            m_shadow_spot.stop();
        }
    }
    if (!m_shadow_image)
        return;
    m_shadow_spot.set_rotation(m_shadow_params.angle);
    m_shadow_spot.set_scale(m_shadow_params.scale);
    m_shadow_spot.set_position_f(position.x, position.y);
    m_shadow_spot.draw_visible(&g);
}

// ---- What was drawn --------------------------------------------------------------------------

ObjDrawer::PresentationCache* ObjDrawer::drawn_cache() const
{
    if (m_presentation_last == nullptr || !m_presentation_last->image || !m_drawn)
        return nullptr;
    return m_presentation_last;
}

bool ObjDrawer::is_ready() const
{
    return drawn_cache() != nullptr && m_presentation_last->image_cache;
}

logic::BoxF ObjDrawer::bounds() const
{
    const PresentationCache* cache = drawn_cache();
    if (cache == nullptr)
        return {};
    return {m_position.x, m_position.y, m_position.x + corner_span_x(cache->params),
            m_position.y + corner_span_y(cache->params)};
}

logic::BoxF ObjDrawer::visible_box()
{
    PresentationCache* cache = m_presentation_last;
    if (cache == nullptr || !cache->image)
        return {};
    if (!cache->animation_orig_data)
        expect_failed("m_presentation_last->animation_orig_data");
    if (cache->frames_visible_boxes.empty() && cache->animation_orig_data) {
        const FramePixels pixels(*cache->image, cache->params.render_values[4]);
        const int frames = cache->animation_orig_data->frame_count();
        for (int i = 0; i < frames; ++i) {
            const FramePlacement p = cache->frame_placement(static_cast<std::uint32_t>(i));
            std::int32_t j = p.left;
            while (j < p.right && pixels.column_empty(j, p.top, p.bottom))
                ++j;
            std::int32_t k = p.top;
            while (k < p.bottom && pixels.row_empty(k, p.left, p.right))
                ++k;
            std::int32_t e = p.right;
            while (j < e && pixels.column_empty(e - 1, p.top, p.bottom))
                --e;
            std::int32_t f = p.bottom;
            while (k < f && pixels.row_empty(f - 1, p.left, p.right))
                --f;
            cache->frames_visible_boxes.push_back(
                {p.offset_x + j - p.left, p.offset_y + k - p.top, p.offset_x + e - p.left, p.offset_y + f - p.top});
        }
    }
    const std::uint32_t frame = cache->current_frame();
    if (frame >= cache->frames_visible_boxes.size()) {
        expect_failed("(UInt)frame_index < m_presentation_last->frames_visible_boxes.size()");
        return {};
    }
    const IntBox& box = cache->frames_visible_boxes[frame];
    return {m_position.x + static_cast<float>(box.left), m_position.y + static_cast<float>(box.top),
            m_position.x + static_cast<float>(box.right), m_position.y + static_cast<float>(box.bottom)};
}

bool ObjDrawer::is_visible_at(math::Vector2 scene_point)
{
    PresentationCache* cache = drawn_cache();
    if (cache == nullptr)
        return false;
    if (!cache->animation_orig_data) {
        expect_failed("m_presentation_last->animation_orig_data");
        return false;
    }
    const FramePlacement p = cache->current_frame_placement();
    const std::int64_t x = static_cast<std::int64_t>(truncated(scene_point.x - m_position.x)) - p.offset_x + p.left;
    if (x < p.left || x >= p.right)
        return false;
    const std::int64_t y = static_cast<std::int64_t>(truncated(scene_point.y - m_position.y)) - p.offset_y + p.top;
    if (y < p.top || y >= p.bottom)
        return false;
    Zest::MemoryImage& image = *cache->image;
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return false;
    const std::uint32_t pixel =
        image.GetBits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.GetWidth()) +
                        static_cast<std::size_t>(x)];
    return logic::visible_pixel_alpha(pixel, cache->params.render_values[4]);
}

math::Vector2 ObjDrawer::to_scene(math::Vector2 frame_point) const
{
    if (!is_ready())
        return {};
    const PresentationCache& cache = *m_presentation_last;
    const float fw = cache.frame_size.x;
    const float fh = cache.frame_size.y;
    if (!(fw > 0.0f && fh > 0.0f))
        return m_position;
    const logic::Point2 mapped = cache.params.rotated_bounds({frame_point.x / fw, frame_point.y / fh}, fw, fh);
    float min_x = cache.params.corners[0].x;
    float min_y = cache.params.corners[0].y;
    for (const logic::Point2& c : cache.params.corners) {
        min_x = std::min(min_x, c.x);
        min_y = std::min(min_y, c.y);
    }
    return {m_position.x + mapped.x - min_x, m_position.y + mapped.y - min_y};
}

std::shared_ptr<logic::Shape> ObjDrawer::create_shape()
{
    // An alias of the life token: the shape's handle expires with this drawer.
    return std::make_shared<ObjShape>(std::weak_ptr<ObjDrawer>(std::shared_ptr<ObjDrawer>(m_life, this)));
}

} // namespace velko::game::gui
