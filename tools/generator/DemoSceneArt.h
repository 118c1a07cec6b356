#pragma once
// What the scene generators of the study, the shed and the pantry draw with: a picture of straight
// colours with antialiased rectangles, ellipses and polygons, value noise with fixed seeds, and the
// catalogue's object pictures from colour emoji (72 x 72 about their middle, as every object of the
// demo).
#include <cstdint>
#include <filesystem>
#include <vector>

namespace seekscape::demo::scene {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

Colour mix(const Colour& x, const Colour& y, float t);
Colour scaled(const Colour& c, float k);

// Straight colours 0..1, rows top down.
struct Art {
    int width;
    int height;
    std::vector<Colour> pixels;

    Art(int w, int h, Colour fill = {0, 0, 0, 0});
    Colour& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Colour& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

    // Source over with the coverage; points off the picture are skipped.
    void paint(int x, int y, const Colour& c, float cover = 1.0f);
    void rect(float left, float top, float right, float bottom, const Colour& c);
    void ellipse(float cx, float cy, float rx, float ry, const Colour& c);
    // A closed polygon of (x, y) corners, 4 x 4 samples a pixel.
    void polygon(const std::vector<float>& xy, const Colour& c);
    // A straight stroke of the width between two points, round at its ends.
    void line(float x0, float y0, float x1, float y1, float width, const Colour& c);
    // The picture over this one with its middle at (cx, cy), at the opacity.
    void place(const Art& picture, int cx, int cy, float opacity = 1.0f);
};

// Value noise 0..1 from a mixing hash, and four octaves of it.
float noise(float x, float y, std::uint32_t seed);
float fractal(float x, float y, std::uint32_t seed);

// The colour emoji fitted into size x size, mirrored left to right when asked.
Art emoji(char32_t code, int size, bool mirror = false);

// A picture as PNG at the target, put in place whole.
void write_art(const Art& art, const std::filesystem::path& target);

// An object of a scene's catalogue: its picture's file name and the emoji it shows.
struct SceneObject {
    const char* file;
    char32_t code;
    bool mirror = false;
};

// Each object's picture into data/gui/objects/ of the demo folder: the emoji 64 points large in
// the middle of 72 x 72.
void write_object_pictures(const std::filesystem::path& demo, const std::vector<SceneObject>& objects);

} // namespace seekscape::demo::scene
