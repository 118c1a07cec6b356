#include "minigames/board_recovery/RecoveryBrush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/Error.h"
#include "framework/display/MemoryImage.h"
#include "gamescreen/BrushAlpha.h"

namespace velko::board_recovery {

namespace {

// Positions are held where products of two coordinates cannot overflow; that far out no picture is.
constexpr float coordinate_limit = 536870912.0f;  // 2^29

// Truncated toward zero and held inside the limit; NaN is 0.
std::int64_t to_pixel(float value)
{
    if (!(value == value))
        return 0;
    return static_cast<std::int64_t>(std::clamp(value, -coordinate_limit, coordinate_limit));
}

template <class T>
int sign(T value)
{
    return (value > T(0)) - (value < T(0));
}

float length(std::int64_t dx, std::int64_t dy)
{
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

} // namespace

struct RecoveryBrush::Impl_ {
    std::shared_ptr<Zest::MemoryImage> image_orig;
    std::shared_ptr<Zest::MemoryImage> image_curr;
    // Per pixel, the smallest brush distance painted since the trace started.
    std::vector<float> distance;
    bool active = false;
    math::Vector2 last_position;
    game::gui::BrushParams params;

    // What one stroke needs while it paints.
    struct Stroke {
        std::uint32_t* orig = nullptr;
        std::uint32_t* curr = nullptr;
        std::int64_t width = 0;
        std::int64_t height = 0;
        float radius = 0.0f;
        bool flag = false;
        bool alpha_out_of_range = false;
    };

    bool same_size() const
    {
        return image_curr->GetWidth() == image_orig->GetWidth() && image_curr->GetHeight() == image_orig->GetHeight();
    }

    void paint(Stroke& s, std::int64_t x, std::int64_t y, float d)
    {
        if (!(d <= s.radius))
            return;
        if (x < 0 || y < 0 || x >= s.width || y >= s.height) {
            s.flag = true;
            return;
        }
        const float alpha = game::gui::brush_alpha(d, params);
        if (!(alpha == alpha))
            return;
        if (alpha >= 256.0f || alpha <= -1.0f)
            s.alpha_out_of_range = true;
        // Only whether the truncated profile is above 0 matters here.
        if (!(alpha >= 1.0f))
            return;
        const std::size_t at = static_cast<std::size_t>(y * s.width + x);
        const std::uint32_t o = s.orig[at];
        if (d < distance[at]) {
            distance[at] = d;
            const float q = d / s.radius;
            const float f = std::sqrt(std::max(0.0f, 1.0f - q * q));
            std::uint32_t scaled = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const auto channel = static_cast<float>((o >> shift) & 0xFFu);
                scaled |= static_cast<std::uint32_t>(channel * f) << shift;
            }
            s.curr[at] = scaled;
        }
        if ((o >> 24) == 0)
            s.flag = true;
    }

    // Visits the pixels from through to of row y. Those of the picture are painted one by one; of
    // those outside it only whether the brush reaches one matters, and the distance to the segment
    // along a row is convex, least at nearest_x, so the ends of each part outside and the pixels
    // beside nearest_x tell. A fast stroke of a wide brush spans millions of pixels a row, nearly all
    // of them off the picture.
    template <class Distance>
    void sweep(Stroke& s, std::int64_t y, std::int64_t from, std::int64_t to, float nearest_x, Distance distance)
    {
        if (from > to)
            return;
        const auto reached_outside = [&](std::int64_t a, std::int64_t b) {
            if (a > b || s.flag)
                return;
            const auto near = static_cast<std::int64_t>(std::floor(nearest_x));
            for (const std::int64_t x : {a, b, std::clamp(near, a, b), std::clamp(near + 1, a, b)})
                paint(s, x, y, distance(x));
        };
        if (y < 0 || y >= s.height) {
            reached_outside(from, to);
            return;
        }
        reached_outside(from, std::min<std::int64_t>(to, -1));
        reached_outside(std::max(from, s.width), to);
        for (std::int64_t x = std::max<std::int64_t>(from, 0); x <= std::min(to, s.width - 1); ++x)
            paint(s, x, y, distance(x));
    }

    // A horizontal segment (or a point): the rows around it, each pixel's distance to the nearer
    // part of the segment.
    void stroke_row(Stroke& s, std::int64_t x0, std::int64_t x1, std::int64_t y0)
    {
        const auto f = static_cast<std::int64_t>(s.radius);
        const std::int64_t left = std::min(x0, x1);
        const std::int64_t right = std::max(x0, x1);
        for (std::int64_t y = y0 - f - 1; y <= y0 + f + 1; ++y) {
            sweep(s, y, left - f - 1, right + f + 1, static_cast<float>(left), [&](std::int64_t x) {
                if (x < left)
                    return length(x - left, y - y0);
                if (x > right)
                    return length(x - right, y - y0);
                return static_cast<float>(y > y0 ? y - y0 : y0 - y);
            });
        }
    }

    // Any other segment: a band of columns per row that follows it.
    void stroke_band(Stroke& s, std::int64_t px, std::int64_t py, std::int64_t qx, std::int64_t qy)
    {
        const float r = s.radius;
        const bool p_on_top = py < qy;
        const std::int64_t xt = p_on_top ? px : qx;
        const std::int64_t yt = p_on_top ? py : qy;
        const std::int64_t xb = p_on_top ? qx : px;
        const std::int64_t yb = p_on_top ? qy : py;
        const std::int64_t dy = yb - yt;
        const std::int64_t min_x = std::min(xt, xb);
        const std::int64_t max_x = std::max(xt, xb);
        const std::int64_t adx = max_x - min_x;
        const float len = length(dy, adx);
        int l = 1;
        int u = -1;
        if (adx != 0) {
            l = sign(xt - xb);
            u = l * sign(adx - dy);
        }
        const float w = r * static_cast<float>(dy + adx) / len;
        const std::int64_t a = static_cast<std::int64_t>(w) + 1;
        const float t = r * len / static_cast<float>(dy) * static_cast<float>(l);
        const auto e = static_cast<std::int64_t>(t + static_cast<float>(sign(t)));
        const float b = std::sqrt(std::max(0.0f, 2.0f * r * r - w * w)) * static_cast<float>(u);
        const float base = static_cast<float>(xt) + b;
        const std::int64_t reach = e < 0 ? -e : e;
        const std::int64_t lowest = min_x - reach;
        const std::int64_t highest = max_x + reach;

        const std::int64_t kx = qx - px;
        const std::int64_t ky = qy - py;
        const std::int64_t kk = kx * kx + ky * ky;
        const float k_length = length(kx, ky);
        for (std::int64_t y = yt - a; y <= yb + a; ++y) {
            const std::int64_t j = y - (yt - a);
            const float g = static_cast<float>(j * (xb - xt)) / static_cast<float>(dy);
            const auto h = static_cast<std::int64_t>(g + static_cast<float>(sign(g)) + base);
            const std::int64_t i = h + 2 * e;
            const std::int64_t from = std::max(std::min(h, i), lowest);
            const std::int64_t to = std::min(std::max(h, i), highest);
            // The row's nearest point of the segment: where it crosses the row, else its end nearer in y.
            const std::int64_t row = std::clamp(y, yt, yb);
            const float crossing = static_cast<float>(xt) + static_cast<float>(xb - xt) *
                                                                static_cast<float>(row - yt) / static_cast<float>(dy);
            sweep(s, y, from, to, crossing, [&](std::int64_t x) {
                const std::int64_t dx = x - px;
                const std::int64_t dyp = y - py;
                const std::int64_t kd = kx * dx + ky * dyp;
                if (kd < 0)
                    return length(dx, dyp);
                if (kd > kk)
                    return length(x - qx, y - qy);
                const std::int64_t cross = ky * dx - kx * dyp;
                return static_cast<float>(cross < 0 ? -cross : cross) / k_length;
            });
        }
    }

    bool stroke(std::int64_t px, std::int64_t py, std::int64_t qx, std::int64_t qy)
    {
        if (!image_orig || !image_curr)
            return false;
        if (!same_size()) {
            expect_failed("image_curr.GetWidth() == image_orig.GetWidth() && "
                          "image_curr.GetHeight() == image_orig.GetHeight()");
            return false;
        }
        Stroke s;
        s.radius = params.size * 0.5f;
        // r = 0 would divide by 0; a size past the brush masks' limit (or not a number) would visit
        // millions of pixels a step.
        if (!(s.radius > 0.0f) || !(params.size <= game::gui::BrushParams::max_mask_size))
            return false;
        s.orig = image_orig->GetBits();
        s.curr = image_curr->GetBits();
        s.width = image_curr->GetWidth();
        s.height = image_curr->GetHeight();
        if (s.orig == nullptr || s.curr == nullptr || distance.size() != image_curr->PixelCount())
            return false;
        if (py == qy)
            stroke_row(s, px, qx, py);
        else
            stroke_band(s, px, py, qx, qy);
        if (s.alpha_out_of_range)
            expect_failed("0 <= brush_alpha_ && brush_alpha_ <= 255");
        image_curr->BitsChanged();
        return s.flag;
    }
};

RecoveryBrush::RecoveryBrush() : m(std::make_unique<Impl_>()) {}

RecoveryBrush::~RecoveryBrush() = default;

void RecoveryBrush::init(std::shared_ptr<Zest::MemoryImage> picture)
{
    m->image_orig = std::move(picture);
    m->image_curr = m->image_orig ? std::make_shared<Zest::MemoryImage>(*m->image_orig) : nullptr;
    m->distance.clear();
    m->active = false;
}

void RecoveryBrush::start(math::Vector2 position, const game::gui::BrushParams& params)
{
    if (!m->image_orig || !m->image_curr)
        expect_failed("m->image_orig && m->image_curr");
    m->params = params;
    if (m->image_curr) {
        if (std::uint32_t* bits = m->image_curr->GetBits()) {
            const std::size_t n = m->image_curr->PixelCount();
            for (std::size_t i = 0; i < n; ++i)
                bits[i] &= 0x00FFFFFFu;
            m->image_curr->BitsChanged();
        }
        m->distance.assign(m->image_curr->PixelCount(), std::numeric_limits<float>::infinity());
    }
    m->active = true;
    m->last_position = position;
}

bool RecoveryBrush::update(float /*dt*/, math::Vector2 position)
{
    if (!m->active)
        return false;
    const std::int64_t px = to_pixel(m->last_position.x);
    const std::int64_t py = to_pixel(m->last_position.y);
    m->last_position = position;
    return m->stroke(px, py, to_pixel(position.x), to_pixel(position.y));
}

void RecoveryBrush::stop()
{
    m->active = false;
}

bool RecoveryBrush::active() const
{
    return m->active;
}

const std::shared_ptr<Zest::MemoryImage>& RecoveryBrush::image() const
{
    return m->image_curr;
}

const std::shared_ptr<Zest::MemoryImage>& RecoveryBrush::original() const
{
    return m->image_orig;
}

} // namespace velko::board_recovery
