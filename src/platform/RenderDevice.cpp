/*
 * Implements RenderDevice on an SDL renderer: either the screen's, reached through a weak pointer,
 * or a software renderer over a surface the device owns. Each RenderTexture is a heap record kept
 * in m_textures, and every call checks that set, so a pointer from elsewhere fails with error text
 * instead of reaching SDL. While a target is set, clear, draw_triangles and draw_lines grow its
 * drawn box, and create_texture and update_texture mark the whole texture. take_drawn_area hands
 * that box out and resets it. Once the screen's renderer is gone, usable nulls the SDL texture of
 * every record once, and later calls fail.
 */
#include "platform/RenderDevice.h"

#include "platform/Screen.h"
#include "platform/WindowInternal.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <unordered_set>
#include <vector>

namespace platform {

struct RenderTexture {
    SDL_Texture* texture = nullptr; // null once its renderer is gone
    std::int32_t width = 0;
    std::int32_t height = 0;
    TextureFormat format = TextureFormat::ARGB8888;
    bool target = false;
    bool linear = false;
    // Texels drawn into the target since the screen last took them: [x0, x1) x [y0, y1).
    std::int32_t drawn_x0 = 0;
    std::int32_t drawn_y0 = 0;
    std::int32_t drawn_x1 = 0;
    std::int32_t drawn_y1 = 0;

    // An empty texture (width or height 0) clips to nothing and marks nothing.
    void mark_all() { mark(0, 0, width, height); }
    // Adds the box (clipped to the texture) to what was drawn.
    void mark(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
    {
        // Clipping first, e.g. on a 100-wide texture the box (-3, 5, 120, 9) becomes (0, 5, 100,
        // 9).
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width);
        y1 = std::min(y1, height);
        if (x0 >= x1 || y0 >= y1)
            return;
        // The zeroed fields left by take_drawn_area count as empty, so the first box replaces them
        // instead of joining a box at (0, 0).
        if (drawn_x0 >= drawn_x1 || drawn_y0 >= drawn_y1) {
            drawn_x0 = x0;
            drawn_y0 = y0;
            drawn_x1 = x1;
            drawn_y1 = y1;
            return;
        }
        // The union is the bounding box: (10, 10, 20, 20) joined with (50, 0, 60, 5) gives (10, 0,
        // 60, 20).
        drawn_x0 = std::min(drawn_x0, x0);
        drawn_y0 = std::min(drawn_y0, y0);
        drawn_x1 = std::max(drawn_x1, x1);
        drawn_y1 = std::max(drawn_y1, y1);
    }
    // The box round points (x, y of each), a texel wider on every side than their bounds so that
    // no rounding of the rasteriser reaches past it.
    template <class Point, class XY>
    void mark_points(const Point* points, std::int32_t count, XY xy)
    {
        if (count <= 0)
            return;
        // Seeded from the first point, so count must be at least 1, which the check above ensures.
        float min_x = xy(points[0]).first;
        float min_y = xy(points[0]).second;
        float max_x = min_x;
        float max_y = min_y;
        for (std::int32_t i = 1; i < count; ++i) {
            const auto [x, y] = xy(points[i]);
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
        }
        // Not a number anywhere, or beyond any texture: the whole target.
        const auto finite = [](float v) { return v > -1e7f && v < 1e7f; };
        // NaN fails both comparisons in finite, so any NaN coordinate lands here too; the bound of
        // 1e7 also keeps the int32 casts below in range.
        if (!finite(min_x) || !finite(max_x) || !finite(min_y) || !finite(max_y)) {
            mark_all();
            return;
        }
        // For x from 3.2 to 10.5 this gives floor 3 - 1 = 2 and ceil 11 + 1 = 12, so columns [2,
        // 12) before clipping.
        mark(static_cast<std::int32_t>(std::floor(min_x)) - 1, static_cast<std::int32_t>(std::floor(min_y)) - 1,
             static_cast<std::int32_t>(std::ceil(max_x)) + 1, static_cast<std::int32_t>(std::ceil(max_y)) + 1);
    }
};

namespace {

// The caller's int32 index array is passed straight to SDL_RenderGeometry, which takes int.
static_assert(std::is_same_v<std::int32_t, int>, "indices go to SDL as they are");

// ARGB8888 and any value outside the enum both map to SDL's ARGB8888.
Uint32 sdl_format(TextureFormat format)
{
    switch (format) {
    case TextureFormat::ARGB4444:
        return SDL_PIXELFORMAT_ARGB4444;
    case TextureFormat::RGB565:
        return SDL_PIXELFORMAT_RGB565;
    case TextureFormat::ARGB8888:
        break;
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

SDL_BlendMode sdl_blend(BlendMode blend)
{
    switch (blend) {
    case BlendMode::Add:
        return SDL_BLENDMODE_ADD;
    case BlendMode::Modulate:
        return SDL_BLENDMODE_MOD;
    case BlendMode::None:
        return SDL_BLENDMODE_NONE;
    case BlendMode::Blend:
        break;
    }
    return SDL_BLENDMODE_BLEND;
}

// SDL_Color is r, g, b, a, so 0x80FF0000 gives r 255, g 0, b 0, a 128.
SDL_Color sdl_colour(std::uint32_t argb)
{
    return {static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8), static_cast<Uint8>(argb),
        static_cast<Uint8>(argb >> 24)};
}

// A device on an SDL renderer: the screen's (kept by the screen) or a software one of its own.
class SdlRenderDevice final : public RenderDevice {
public:
    // On the screen's renderer.
    SdlRenderDevice(std::weak_ptr<SDL_Renderer* const> screen_renderer, SDL_Renderer* renderer)
        : m_screen_renderer(std::move(screen_renderer)), m_renderer(renderer), m_on_screen(true)
    {
    }
    // On a software renderer over a surface; the device owns both.
    SdlRenderDevice(SDL_Surface* surface, SDL_Renderer* renderer) : m_renderer(renderer), m_surface(surface) {}

    // SDL textures are destroyed only while the renderer is alive, since otherwise their pointers
    // may already be nulled or invalid. The records are deleted in every case. The software device
    // destroys its renderer before the surface that renderer draws into.
    ~SdlRenderDevice() override
    {
        const bool alive = renderer_alive();
        for (RenderTexture* texture : m_textures) {
            if (alive && texture->texture != nullptr)
                SDL_DestroyTexture(texture->texture);
            delete texture;
        }
        if (m_surface != nullptr) {
            SDL_DestroyRenderer(m_renderer);
            SDL_FreeSurface(m_surface);
        } else if (alive && m_target != nullptr) {
            SDL_SetRenderTarget(m_renderer,
                nullptr); // the screen presents to its window again
        }
    }
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    RenderCaps caps() const override
    {
        RenderCaps caps;
        SDL_RendererInfo info{};
        // On failure the default caps are returned: empty name, all flags false, sizes 0.
        if (!renderer_alive() || SDL_GetRendererInfo(m_renderer, &info) != 0)
            return caps;
        caps.name = info.name != nullptr ? info.name : "";
        caps.accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        caps.target_textures = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        caps.max_texture_width = info.max_texture_width;
        caps.max_texture_height = info.max_texture_height;
        return caps;
    }

    const std::string& error() const override { return m_error; }

    RenderTexture* create_texture(std::int32_t width, std::int32_t height, TextureFormat format, bool target) override
    {
        if (!usable("SDL_CreateTexture"))
            return nullptr;
        SDL_Texture* made = SDL_CreateTexture(m_renderer, sdl_format(format),
            target ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, width, height);
        if (made == nullptr) {
            fail("SDL_CreateTexture");
            return nullptr;
        }
        // Point sampling until asked otherwise; SDL's default follows a hint.
        if (SDL_SetTextureScaleMode(made, SDL_ScaleModeNearest) != 0) {
            fail("SDL_SetTextureScaleMode");
            SDL_DestroyTexture(made);
            return nullptr;
        }
        // linear false matches the nearest scale mode just set.
        auto* texture = new RenderTexture{made, width, height, format, target, false};
        // What a new target holds is not known.
        texture->mark_all();
        m_textures.insert(texture);
        return texture;
    }

    void destroy_texture(RenderTexture* texture) override
    {
        // A pointer that is null, from another device or already destroyed is ignored, since erase
        // returns 0 for it.
        if (texture == nullptr || m_textures.erase(texture) == 0)
            return;
        // The target is reset before the texture is destroyed, so the renderer never keeps a
        // destroyed texture as its target.
        if (m_target == texture) {
            if (renderer_alive())
                SDL_SetRenderTarget(m_renderer, nullptr);
            m_target = nullptr;
        }
        if (renderer_alive() && texture->texture != nullptr)
            SDL_DestroyTexture(texture->texture);
        delete texture;
    }

    bool update_texture(RenderTexture* texture, const void* pixels, std::int32_t pitch) override
    {
        if (!usable_texture(texture, "SDL_UpdateTexture"))
            return false;
        // A pitch shorter than a row would have SDL read past the caller's rows.
        const std::int64_t row = std::int64_t(texture->width) * (texture->format == TextureFormat::ARGB8888 ? 4 : 2);
        if (pixels == nullptr || pitch < row)
            return fail_with("SDL_UpdateTexture", "no pixels, or a pitch shorter than a row");
        // Marked before the upload, so even a failed upload counts as a change.
        texture->mark_all();
        return check(SDL_UpdateTexture(texture->texture, nullptr, pixels, pitch), "SDL_UpdateTexture");
    }

    bool set_texture_linear(RenderTexture* texture, bool linear) override
    {
        if (!usable_texture(texture, "SDL_SetTextureScaleMode"))
            return false;
        // An unchanged mode returns at once, so no flush is paid.
        if (texture->linear == linear)
            return true;
        // SDL applies a texture's scale mode when the queue is drawn, to what was queued as well.
        if (!check(SDL_RenderFlush(m_renderer), "SDL_RenderFlush")
            || !check(SDL_SetTextureScaleMode(texture->texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest),
                "SDL_SetTextureScaleMode"))
            return false;
        texture->linear = linear;
        return true;
    }

    bool set_target(RenderTexture* target) override
    {
        if (target != nullptr) {
            if (!usable_texture(target, "SDL_SetRenderTarget"))
                return false;
            // Only textures created with target true can be targets; SDL would refuse a static
            // one.
            if (!target->target)
                return fail_with("SDL_SetRenderTarget", "the texture is not a render target");
        } else if (!usable("SDL_SetRenderTarget")) {
            return false;
        }
        if (!check(
                SDL_SetRenderTarget(m_renderer, target != nullptr ? target->texture : nullptr), "SDL_SetRenderTarget"))
            return false;
        // m_target changes only after SDL accepted the new target.
        m_target = target;
        return true;
    }

    RenderTexture* target() const override { return m_target; }

    bool clear(std::uint32_t argb) override
    {
        if (!usable("SDL_RenderClear"))
            return false;
        const SDL_Color colour = sdl_colour(argb);
        // Clearing covers the whole target, so all of it is marked.
        if (m_target != nullptr)
            m_target->mark_all();
        return check(
                   SDL_SetRenderDrawColor(m_renderer, colour.r, colour.g, colour.b, colour.a), "SDL_SetRenderDrawColor")
               && check(SDL_RenderClear(m_renderer), "SDL_RenderClear");
    }

    bool draw_triangles(RenderTexture* texture, BlendMode blend, const RenderVertex* vertices, std::int32_t vertexCount,
        const std::int32_t* indices, std::int32_t indexCount) override
    {
        if (texture != nullptr ? !usable_texture(texture, "SDL_RenderGeometry") : !usable("SDL_RenderGeometry"))
            return false;
        // A null indices pointer is allowed only with indexCount 0, in which case vertices are
        // drawn in order, three to a triangle.
        if (vertices == nullptr || vertexCount < 0 || (indices == nullptr && indexCount != 0) || indexCount < 0)
            return fail_with("SDL_RenderGeometry", "no vertices or indices");
        const SDL_BlendMode mode = sdl_blend(blend);
        if (texture != nullptr ? !check(SDL_SetTextureBlendMode(texture->texture, mode), "SDL_SetTextureBlendMode")
                               : !check(SDL_SetRenderDrawBlendMode(m_renderer, mode), "SDL_SetRenderDrawBlendMode"))
            return false;
        // m_vertices is reused across calls, so it reallocates only when a draw has more vertices
        // than any before.
        m_vertices.resize(static_cast<std::size_t>(vertexCount));
        for (std::int32_t i = 0; i < vertexCount; ++i) {
            const RenderVertex& from = vertices[i];
            m_vertices[static_cast<std::size_t>(i)] = {{from.x, from.y}, sdl_colour(from.argb), {from.u, from.v}};
        }
        // The box comes from the caller's vertex positions; texture coordinates do not affect it.
        if (m_target != nullptr && vertexCount > 0)
            m_target->mark_points(vertices, vertexCount,
                                  [](const RenderVertex& v) { return std::pair<float, float>{v.x, v.y}; });
        // An indexCount of 0 passes null, so SDL takes the vertices in order.
        return check(SDL_RenderGeometry(m_renderer, texture != nullptr ? texture->texture : nullptr, m_vertices.data(),
                         vertexCount, indexCount > 0 ? indices : nullptr, indexCount),
            "SDL_RenderGeometry");
    }

    bool draw_lines(BlendMode blend, std::uint32_t argb, const float* points, std::int32_t pointCount) override
    {
        if (!usable("SDL_RenderDrawLinesF"))
            return false;
        if (points == nullptr || pointCount < 0)
            return fail_with("SDL_RenderDrawLinesF", "no points");
        const SDL_Color colour = sdl_colour(argb);
        m_points.resize(static_cast<std::size_t>(pointCount));
        // pointCount counts x, y pairs, so points must hold 2 * pointCount floats.
        for (std::int32_t i = 0; i < pointCount; ++i)
            m_points[static_cast<std::size_t>(i)] = {points[2 * i], points[2 * i + 1]};
        if (m_target != nullptr)
            m_target->mark_points(m_points.data(), pointCount,
                                  [](const SDL_FPoint& p) { return std::pair<float, float>{p.x, p.y}; });
        return check(SDL_SetRenderDrawBlendMode(m_renderer, sdl_blend(blend)), "SDL_SetRenderDrawBlendMode")
               && check(
                   SDL_SetRenderDrawColor(m_renderer, colour.r, colour.g, colour.b, colour.a), "SDL_SetRenderDrawColor")
               && check(SDL_RenderDrawLinesF(m_renderer, m_points.data(), pointCount), "SDL_RenderDrawLinesF");
    }

    bool flush() override { return usable("SDL_RenderFlush") && check(SDL_RenderFlush(m_renderer), "SDL_RenderFlush"); }

    bool read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t* argb,
        std::int32_t pitch) override
    {
        if (!usable("SDL_RenderReadPixels"))
            return false;
        // The pitch is in bytes, so a width of 10 needs a pitch of at least 40.
        if (argb == nullptr || width <= 0 || height <= 0 || pitch / 4 < width)
            return fail_with("SDL_RenderReadPixels", "no room for the pixels");
        const SDL_Rect rect{x, y, width, height};
        return check(
            SDL_RenderReadPixels(m_renderer, &rect, SDL_PIXELFORMAT_ARGB8888, argb, pitch), "SDL_RenderReadPixels");
    }

private:
    bool renderer_alive() const
    {
        // A software device owns its renderer, so it is alive as long as the device.
        if (!m_on_screen)
            return true;
        const std::shared_ptr<SDL_Renderer* const> renderer = m_screen_renderer.lock();
        // The renderer counts as gone when the shared value was cleared or no longer holds this
        // device's renderer.
        return renderer != nullptr && *renderer == m_renderer;
    }

    // The renderer is there; once the screen's is gone, so are the textures made on it.
    bool usable(const char* operation)
    {
        if (renderer_alive())
            return true;
        // The texture pointers are cleared only once. The records stay in m_textures, so
        // destroy_texture and the destructor still delete them.
        if (!m_lost) {
            for (RenderTexture* texture : m_textures)
                texture->texture = nullptr;
            m_target = nullptr;
            m_lost = true;
        }
        return fail_with(operation, "the screen or its renderer is gone");
    }

    bool usable_texture(RenderTexture* texture, const char* operation)
    {
        if (!usable(operation))
            return false;
        if (texture == nullptr || m_textures.count(texture) == 0)
            return fail_with(operation, "not a texture of this device");
        return true;
    }

    // SDL calls return 0 on success and a negative code on failure.
    bool check(int result, const char* operation)
    {
        if (result == 0)
            return true;
        fail(operation);
        return false;
    }
    // SDL's text of the failure, after the operation.
    void fail(const char* operation)
    {
        m_error = operation;
        m_error += ": ";
        m_error += SDL_GetError();
    }
    bool fail_with(const char* operation, const char* why)
    {
        m_error = operation;
        m_error += ": ";
        m_error += why;
        return false;
    }

    std::weak_ptr<SDL_Renderer* const> m_screen_renderer;
    SDL_Renderer* m_renderer = nullptr;
    bool m_on_screen = false;
    SDL_Surface* m_surface = nullptr;
    bool m_lost = false;
    std::unordered_set<RenderTexture*> m_textures;
    RenderTexture* m_target = nullptr;
    std::string m_error;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<SDL_FPoint> m_points;
};

} // namespace

// A null record gives a null texture, as does one whose renderer was lost.
SDL_Texture* detail::sdl_texture(const RenderTexture* texture)
{
    return texture != nullptr ? texture->texture : nullptr;
}

detail::DrawnArea detail::take_drawn_area(RenderTexture* texture)
{
    if (texture == nullptr)
        return {};
    // Any empty box comes back in the default form, whatever its fields held.
    DrawnArea area{texture->drawn_x0, texture->drawn_y0, texture->drawn_x1, texture->drawn_y1};
    if (area.empty())
        area = {};
    // The reset means the next take returns only what was drawn after this call.
    texture->drawn_x0 = texture->drawn_y0 = texture->drawn_x1 = texture->drawn_y1 = 0;
    return area;
}

std::unique_ptr<RenderDevice> screen_render_device(Screen& screen)
{
    std::shared_ptr<SDL_Renderer* const> renderer = detail::ScreenAccess::renderer(screen);
    // A screen without a renderer gets no device.
    if (*renderer == nullptr)
        return nullptr;
    return std::make_unique<SdlRenderDevice>(renderer, *renderer);
}

std::unique_ptr<RenderDevice> software_render_device(std::int32_t width, std::int32_t height, std::string& error)
{
    // A 32-bit ARGB8888 surface, matching the format read_pixels asks SDL for.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (renderer == nullptr) {
        error = SDL_GetError();
        // If the renderer cannot be made the surface is freed; on success the device owns and
        // frees both.
        SDL_FreeSurface(surface);
        return nullptr;
    }
    error.clear();
    return std::make_unique<SdlRenderDevice>(surface, renderer);
}

} // namespace platform
