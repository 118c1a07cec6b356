/*
 * Implements the canvas drawing. Each shape routine walks the pixels its bounds cover and measures
 * a signed distance to the shape's edge. It turns that distance into a coverage in 0..1 that
 * softens the outline over about one pixel, then hands colour and alpha times coverage to
 * Canvas::blend, which composites source-over into the stored ARGB words. write_png copies the
 * finished words into an ImageLib image and saves it through write_picture.
 */
#include "DemoCanvas.h"
#include "DemoGenerator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

std::uint32_t channel(float v)
{
    // Rounds before clamping: 127.5 gives 128, 300 gives 255, -2 gives 0.
    return std::uint32_t(std::clamp(std::lround(v), 0L, 255L));
}

Rgb mix(Rgb a, Rgb b, float t)
{
    // t is not clamped, so t outside 0..1 extrapolates and may leave 0..255 until channel clamps
    // it.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void Canvas::blend(int x, int y, Rgb c, float alpha)
{
    // Off-canvas points and non-positive alpha leave the pixel untouched, so shapes may overhang
    // the edges.
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0f)
        return;
    std::uint32_t& d = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    const float sa = std::min(alpha, 255.0f) / 255.0f;
    const float da = float(d >> 24) / 255.0f;
    // Output alpha is sa + da(1 − sa): 0.5 over 0.5 gives 0.75.
    const float oa = sa + da * (1.0f - sa);
    const auto part = [&](float s, int shift) {
        const float dc = float((d >> shift) & 0xffu);
        // Unpremultiplied average divided back by oa: source 200 at 0.5 over 100 at 0.5 gives (100
        // + 25) / 0.75 ≈ 166.7; oa of zero yields 0 instead of dividing.
        return oa > 0.0f ? (s * sa + dc * da * (1.0f - sa)) / oa : 0.0f;
    };
    d = channel(oa * 255.0f) << 24 | channel(part(c.r, 16)) << 16 | channel(part(c.g, 8)) << 8 |
        channel(part(c.b, 0));
}

void write_png(const Canvas& canvas, const std::filesystem::path& target)
{
    Zest::ImageLib::Image image;
    if (!image.Create(canvas.width, canvas.height))
        throw std::runtime_error(target.string() + ": the picture cannot be made");
    // Copies width·height words in order into the image's bits.
    std::copy(canvas.pixels.begin(), canvas.pixels.end(), image.GetBits());
    write_picture(target, image);
}

float grain(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps the low 16 bits of the mix over 65536, so the result is in [0, 1) and the same for the
    // same x, y and seed.
    return float((h ^ (h >> 16)) & 0xffffu) / 65536.0f;
}

float inside_rounded(float px, float py, float x, float y, float w, float h, float r)
{
    // The point clamped into the rectangle inset by r; corner is r minus the distance to it.
    const float cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    const float corner = r - std::hypot(px - cx, py - cy);
    // With r 10, the box's own corner point is 14.14 from the inset point, so it scores −4.14,
    // outside.
    return std::min({corner, px - x, x + w - px, py - y, y + h - py});
}

void fill_rounded(Canvas& canvas, float x, float y, float w, float h, float r, const Look& look, float highlight)
{
    // Covers every pixel the float bounds touch; pixel centres are measured.
    for (int py = int(std::floor(y)); py < int(std::ceil(y + h)); ++py) {
        for (int px = int(std::floor(x)); px < int(std::ceil(x + w)); ++px) {
            const float inside = inside_rounded(float(px) + 0.5f, float(py) + 0.5f, x, y, w, h, r);
            // One-pixel ramp: a centre exactly on the edge gets coverage 0.5.
            const float coverage = std::clamp(inside + 0.5f, 0.0f, 1.0f);
            if (coverage <= 0.0f)
                continue;
            // t is 0 at the top edge and 1 at the bottom, driving both the gradient and the border
            // highlight.
            const float t = (float(py) + 0.5f - y) / h;
            Rgb colour = mix(look.top, look.bottom, t);
            // Streaks along the width, as wood has.
            const float streak = 0.5f + 0.5f * std::sin(float(py) * 0.9f + 6.0f * grain(px / 37, py / 3, 7));
            // Phase varies per 37-by-3 block; 60% streak and 40% per-pixel noise, scaled by
            // look.grain, darken toward black.
            const float dark = look.grain * (0.6f * streak + 0.4f * grain(px, py, 3));
            colour = mix(colour, Rgb{0, 0, 0}, dark);
            const float into_border = look.border_width - inside;
            // Border fades in over one pixel: into_border −1 gives edge 0, 0 gives edge 1.
            if (look.border_width > 0.0f && into_border > -1.0f) {
                const float edge = std::clamp(into_border + 1.0f, 0.0f, 1.0f);
                colour = mix(colour, mix(look.border, Rgb{255, 245, 215}, highlight * (1.0f - t)), edge);
            }
            canvas.blend(px, py, colour, look.alpha * coverage);
        }
    }
}

void fill_disc(Canvas& canvas, float cx, float cy, float radius, Rgb centre, Rgb rim, float alpha)
{
    for (int py = int(cy - radius - 1); py <= int(cy + radius + 1); ++py) {
        for (int px = int(cx - radius - 1); px <= int(cx + radius + 1); ++px) {
            const float d = std::hypot(float(px) + 0.5f - cx, float(py) + 0.5f - cy);
            const float coverage = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            // Colour runs from centre at the middle to rim at the radius.
            canvas.blend(px, py, mix(centre, rim, std::clamp(d / radius, 0.0f, 1.0f)), alpha * coverage);
        }
    }
}

} // namespace seekscape::demo
