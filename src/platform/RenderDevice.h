#pragma once
// The graphics card's drawing, for the display's 3D path: textures, a render target, textured and
// coloured triangles with three blend modes, lines, and reading pixels back. One implementation draws
// through the window's renderer (the screen's), another on a software renderer of its own (tests,
// headless checks); tests also stand a recording double in their place. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Window.h"

namespace platform {

class Screen;

// Texel layouts of textures; the upload's pixels are in the same layout, rows pitch bytes apart.
enum class TextureFormat { ARGB8888, ARGB4444, RGB565 };

// Blend of what is drawn over the target: source over destination by alpha; source times its alpha
// added; destination times the source colour; copied without blending.
enum class BlendMode { Blend, Add, Modulate, None };

// A vertex in target pixels (a pixel's centre at +0.5), its colour 0xAARRGGBB, its texture
// coordinates 0..1 over the texture.
struct RenderVertex {
    float x = 0;
    float y = 0;
    std::uint32_t argb = 0;
    float u = 0;
    float v = 0;
};

struct RenderCaps {
    std::string name;             // the renderer's name ("opengl", "software", ...)
    bool accelerated = false;
    bool target_textures = false;
    std::int32_t max_texture_width = 0;   // 0: not known
    std::int32_t max_texture_height = 0;
};

// A texture of the device; null stands for none.
struct RenderTexture;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual RenderCaps caps() const = 0;
    // The text of the last failure.
    virtual const std::string& error() const = 0;

    // A texture of the size and layout (a target when asked); null on failure.
    virtual RenderTexture* create_texture(std::int32_t width, std::int32_t height, TextureFormat format,
                                          bool target = false) = 0;
    virtual void destroy_texture(RenderTexture* texture) = 0;
    // Replaces all of the texture's texels.
    virtual bool update_texture(RenderTexture* texture, const void* pixels, std::int32_t pitch) = 0;
    // Point or linear sampling of the texture for what is drawn from now on (what was queued before
    // keeps its sampling).
    virtual bool set_texture_linear(RenderTexture* texture, bool linear) = 0;

    // Where drawing goes: a target texture, or null for the window.
    virtual bool set_target(RenderTexture* target) = 0;
    virtual RenderTexture* target() const = 0;
    // The whole target to the colour, unblended.
    virtual bool clear(std::uint32_t argb) = 0;

    // Triangles, three indices each (or three vertices each without indices), textured unless the
    // texture is null (the vertex colour then alone).
    virtual bool draw_triangles(RenderTexture* texture, BlendMode blend, const RenderVertex* vertices,
                                std::int32_t vertexCount, const std::int32_t* indices, std::int32_t indexCount) = 0;
    // A polyline through the points (x, y pairs) in one colour.
    virtual bool draw_lines(BlendMode blend, std::uint32_t argb, const float* points, std::int32_t pointCount) = 0;
    // Hands what is queued to the card.
    virtual bool flush() = 0;

    // The target's pixels of the rectangle as 0xAARRGGBB, rows pitch bytes apart.
    virtual bool read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::uint32_t* argb, std::int32_t pitch) = 0;
};

// The screen's renderer as a device (the screen keeps it); null when the screen has none.
std::unique_ptr<RenderDevice> screen_render_device(Screen& screen);
// A software renderer drawing into a surface of its own of this size (no window, no video driver).
std::unique_ptr<RenderDevice> software_render_device(std::int32_t width, std::int32_t height, std::string& error);

} // namespace platform
