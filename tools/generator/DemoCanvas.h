#pragma once
// The drawing surface of the generator's interface and menu pictures: straight ARGB pixels with
// source-over blending, and the soft-edged shapes those pictures are made of (wooden rounded boxes,
// lit discs).
#include <cstdint>
#include <filesystem>
#include <vector>

namespace seekscape::demo {

struct Rgb {
    float r, g, b;  // 0..255
};

Rgb mix(Rgb a, Rgb b, float t);

// The value rounded and held within 0..255.
std::uint32_t channel(float v);

// ARGB pixels, rows top down, transparent at first.
struct Canvas {
    int width;
    int height;
    std::vector<std::uint32_t> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), 0) {}

    // Source-over of the colour with the alpha (0..255) at the pixel; nothing outside the canvas.
    void blend(int x, int y, Rgb c, float alpha);
};

// The canvas as a PNG picture at the target.
void write_png(const Canvas& canvas, const std::filesystem::path& target);

// A value in [0, 1) from the position: the grain of the panels.
float grain(int x, int y, std::uint32_t seed);

// How far the point lies inside the rounded rectangle (negative outside).
float inside_rounded(float px, float py, float x, float y, float w, float h, float r);

struct Look {
    Rgb top;
    Rgb bottom;
    Rgb border;
    float border_width;
    float alpha;  // 0..255
    float grain;  // how much the wood grain darkens
};

// A rounded box: a vertical gradient with grain inside a border lit from above (by highlight towards
// a warm white at the top), soft edges. A look without border has no lit edge.
void fill_rounded(Canvas& canvas, float x, float y, float w, float h, float r, const Look& look,
                  float highlight = 0.35f);

// A disc with a radial light, soft-edged.
void fill_disc(Canvas& canvas, float cx, float cy, float radius, Rgb centre, Rgb rim, float alpha);

} // namespace seekscape::demo
