/*
 * A render device double that records each call and keeps track of textures and the current
 * target. Every platform::RenderDevice override first appends a Call through record(), then asks
 * failing() whether the test armed a failure for that kind, then checks its arguments against the
 * live textures and the caps, with refuse() marking the call failed. Either way the call stays in
 * calls() with failed set, and error() holds the latest failure text. Textures are owned records
 * whose addresses serve as the handles; destroyed ones stay in the list, marked. clear stores the
 * colour that read_pixels later fills with.
 */
#pragma once
// A render device for tests: draws nothing, records every call with its arguments (vertices, indices,
// points and uploaded texels copied), keeps its textures' sizes, layouts, sampling and texels, and fails
// the calls a test asks to fail, with a text. Reading pixels answers the colour the target was last
// cleared to, or what the test's pixel source says. Header-only, for every test program.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"

namespace test_support {

class RecordingRenderDevice : public platform::RenderDevice {
public:
    // Each value names the override that records it; failures are keyed by it, so a second fail()
    // for the same kind replaces the first one's text and count.
    enum class Kind {
        CreateTexture,
        DestroyTexture,
        UpdateTexture,
        SetTextureLinear,
        SetTarget,
        Clear,
        DrawTriangles,
        DrawLines,
        Flush,
        ReadPixels,
    };

    // One call as made; the fields that call has are filled, the others keep their defaults.
    struct Call {
        // Call{} starts as Flush, and record() overwrites the kind at once.
        Kind kind = Kind::Flush;
        // Set both by a failure the test asked for and by a refusal of bad arguments.
        bool failed = false;
        platform::RenderTexture* texture = nullptr; // the texture used, made, destroyed or targeted
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        platform::TextureFormat format = platform::TextureFormat::ARGB8888;
        bool target = false;                   // CreateTexture: a target texture
        bool linear = false;                   // SetTextureLinear
        platform::BlendMode blend = platform::BlendMode::Blend;
        std::uint32_t argb = 0;                // Clear, DrawLines
        std::vector<platform::RenderVertex> vertices;
        std::vector<std::int32_t> indices;
        std::vector<float> points;             // DrawLines: x, y pairs
        std::vector<std::uint8_t> texels;      // UpdateTexture: rows packed, no pitch gap
    };

    // What the double knows of one of its textures.
    struct Texture {
        // Taken from the list's size at making; destroyed records keep their place, so an id is
        // never given twice.
        std::int32_t id = 0; // 1, 2, ... in order of making
        std::int32_t width = 0;
        std::int32_t height = 0;
        platform::TextureFormat format = platform::TextureFormat::ARGB8888;
        bool target = false;
        bool linear = false;
        // The record outlives destruction so that texture() still finds it; live() treats it as
        // unknown.
        bool destroyed = false;
        // Stays 0 until a clear with this texture as the target, so read_pixels answers 0 before
        // that.
        std::uint32_t cleared = 0;           // the colour of the last clear while it was the target
        std::vector<std::uint8_t> texels;    // the last upload, rows packed
        std::int32_t uploads = 0;
    };

    // Answers read_pixels per pixel instead of the last clear colour: (target, x, y) -> 0xAARRGGBB.
    using PixelSource = std::function<std::uint32_t(platform::RenderTexture*, std::int32_t, std::int32_t)>;

    // These caps drive create_texture's checks; a test lowers them through set_caps, and a maximum
    // of 0 lifts the limit on that side.
    RecordingRenderDevice()
    {
        m_caps.name = "recording";
        m_caps.accelerated = true;
        m_caps.target_textures = true;
        m_caps.max_texture_width = 2048;
        m_caps.max_texture_height = 2048;
    }

    // --- set-up by the test ---
    void set_caps(const platform::RenderCaps& caps) { m_caps = caps; }
    // The next `times` calls of the kind fail with the text (times < 0: every one from now on).
    void fail(Kind kind, std::string text, int times = 1) { m_failures[kind] = Failure{std::move(text), times}; }
    // Drops the failures of every kind at once.
    void stop_failing() { m_failures.clear(); }
    void set_pixel_source(PixelSource source) { m_pixel_source = std::move(source); }
    // The colour read back from the window (no target) when no pixel source is set.
    void set_window_colour(std::uint32_t argb) { m_window_colour = argb; }

    // --- what happened ---
    const std::vector<Call>& calls() const { return m_calls; }
    // Copies, vectors included, so the result stays valid while more calls are recorded, unlike
    // references into calls().
    std::vector<Call> calls_of(Kind kind) const
    {
        std::vector<Call> found;
        for (const Call& call : m_calls)
            if (call.kind == kind)
                found.push_back(call);
        return found;
    }
    std::size_t count(Kind kind) const
    {
        std::size_t n = 0;
        for (const Call& call : m_calls)
            n += call.kind == kind ? 1 : 0;
        return n;
    }
    // Only the log: textures, target, failures and error() stay as they are.
    void forget_calls() { m_calls.clear(); }

    // The texture's record; null for a pointer the double never made.
    const Texture* texture(const platform::RenderTexture* handle) const
    {
        // Unlike live(), this also finds destroyed records.
        for (const auto& texture : m_textures)
            if (handle_of(*texture) == handle)
                return texture.get();
        return nullptr;
    }
    // Textures made and not destroyed.
    std::size_t live_textures() const
    {
        std::size_t n = 0;
        for (const auto& texture : m_textures)
            n += texture->destroyed ? 0 : 1;
        return n;
    }

    // --- platform::RenderDevice ---
    platform::RenderCaps caps() const override { return m_caps; }
    // Only failures write it; a later successful call leaves the last failure text in place.
    const std::string& error() const override { return m_error; }

    platform::RenderTexture* create_texture(std::int32_t width, std::int32_t height, platform::TextureFormat format,
                                            bool target = false) override
    {
        // Recorded before anything can fail, so refused and failed calls show up in calls() too.
        Call& call = record(Kind::CreateTexture);
        call.width = width;
        call.height = height;
        call.format = format;
        call.target = target;
        // A requested failure wins over valid arguments, and no texture is made, so ids do not
        // move on.
        if (failing(call))
            return nullptr;
        // With the default caps a width of 2049 is refused while 2048 passes; a target texture
        // also needs target_textures in the caps.
        if (width <= 0 || height <= 0 || (m_caps.max_texture_width > 0 && width > m_caps.max_texture_width) ||
            (m_caps.max_texture_height > 0 && height > m_caps.max_texture_height) ||
            (target && !m_caps.target_textures)) {
            refuse(call, "texture size or kind not supported");
            return nullptr;
        }
        auto texture = std::make_unique<Texture>();
        texture->id = static_cast<std::int32_t>(m_textures.size()) + 1;
        texture->width = width;
        texture->height = height;
        texture->format = format;
        texture->target = target;
        m_textures.push_back(std::move(texture));
        // The record is owned by a unique_ptr, so its address, the handle, stays put when
        // m_textures grows.
        call.texture = handle_of(*m_textures.back());
        return call.texture;
    }

    void destroy_texture(platform::RenderTexture* handle) override
    {
        // destroy_texture never asks failing(), so fail(Kind::DestroyTexture) does not change what
        // it does.
        Call& call = record(Kind::DestroyTexture);
        call.texture = handle;
        // A null handle is recorded and ignored, neither failed nor an error.
        if (handle == nullptr)
            return;
        Texture* texture = live(handle);
        if (texture == nullptr) {
            // Destroying the same handle twice is refused here, as live() no longer finds it.
            refuse(call, "destroying an unknown or destroyed texture");
            return;
        }
        texture->destroyed = true;
        // Destroying the current target falls back to the window, so clear and read_pixels never
        // reach a destroyed record.
        if (m_target == handle)
            m_target = nullptr;
    }

    bool update_texture(platform::RenderTexture* handle, const void* pixels, std::int32_t pitch) override
    {
        Call& call = record(Kind::UpdateTexture);
        call.texture = handle;
        if (failing(call))
            return false;
        Texture* texture = live(handle);
        if (texture == nullptr)
            return refuse(call, "updating an unknown or destroyed texture");
        // For a 10-texel-wide ARGB8888 texture a row is 40 bytes; a pitch of 48 passes and only 40
        // bytes of each row are copied, so texels holds 40 times the height.
        const std::size_t row = static_cast<std::size_t>(texture->width) * bytes_per_texel(texture->format);
        if (pixels == nullptr || pitch < static_cast<std::int32_t>(row))
            return refuse(call, "update without pixels or with a pitch shorter than a row");
        call.width = texture->width;
        call.height = texture->height;
        call.format = texture->format;
        call.texels.resize(row * static_cast<std::size_t>(texture->height));
        for (std::int32_t y = 0; y < texture->height; ++y)
            std::memcpy(call.texels.data() + row * static_cast<std::size_t>(y),
                        static_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(pitch) * y, row);
        // Each upload replaces the texture's texels whole.
        texture->texels = call.texels;
        ++texture->uploads;
        return true;
    }

    bool set_texture_linear(platform::RenderTexture* handle, bool linear) override
    {
        Call& call = record(Kind::SetTextureLinear);
        call.texture = handle;
        call.linear = linear;
        if (failing(call))
            return false;
        Texture* texture = live(handle);
        if (texture == nullptr)
            return refuse(call, "sampling of an unknown or destroyed texture");
        texture->linear = linear;
        return true;
    }

    bool set_target(platform::RenderTexture* handle) override
    {
        Call& call = record(Kind::SetTarget);
        call.texture = handle;
        if (failing(call))
            return false;
        // A null handle selects the window, which passes unless a failure was asked for.
        if (handle != nullptr) {
            Texture* texture = live(handle);
            // A live texture made without target is refused as a target too.
            if (texture == nullptr || !texture->target)
                return refuse(call, "target is not a live target texture");
        }
        m_target = handle;
        return true;
    }

    platform::RenderTexture* target() const override { return m_target; }

    bool clear(std::uint32_t argb) override
    {
        Call& call = record(Kind::Clear);
        call.texture = m_target;
        call.argb = argb;
        if (failing(call))
            return false;
        // A clear of the window overwrites whatever set_window_colour gave.
        if (m_target != nullptr)
            live(m_target)->cleared = argb;
        else
            m_window_colour = argb;
        return true;
    }

    bool draw_triangles(platform::RenderTexture* handle, platform::BlendMode blend,
                        const platform::RenderVertex* vertices, std::int32_t vertexCount, const std::int32_t* indices,
                        std::int32_t indexCount) override
    {
        Call& call = record(Kind::DrawTriangles);
        call.texture = handle;
        call.blend = blend;
        // The arguments are copied before failing(), so a failed call still shows what was asked.
        if (vertices != nullptr && vertexCount > 0)
            call.vertices.assign(vertices, vertices + vertexCount);
        if (indices != nullptr && indexCount > 0)
            call.indices.assign(indices, indices + indexCount);
        if (failing(call))
            return false;
        // A null handle is an untextured draw and passes.
        if (handle != nullptr && live(handle) == nullptr)
            return refuse(call, "drawing with an unknown or destroyed texture");
        // With vertexCount 4, index 4 or -1 is refused; no indices at all pass.
        for (std::int32_t index : call.indices)
            if (index < 0 || index >= vertexCount)
                return refuse(call, "index outside the vertices");
        return true;
    }

    bool draw_lines(platform::BlendMode blend, std::uint32_t argb, const float* points, std::int32_t pointCount) override
    {
        Call& call = record(Kind::DrawLines);
        call.blend = blend;
        call.argb = argb;
        // pointCount counts x, y pairs: 3 points copy 6 floats.
        if (points != nullptr && pointCount > 0)
            call.points.assign(points, points + 2 * static_cast<std::ptrdiff_t>(pointCount));
        // Nothing is checked here but a requested failure.
        return !failing(call);
    }

    bool flush() override
    {
        Call& call = record(Kind::Flush);
        return !failing(call);
    }

    bool read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t* argb,
                     std::int32_t pitch) override
    {
        Call& call = record(Kind::ReadPixels);
        call.texture = m_target;
        call.x = x;
        call.y = y;
        call.width = width;
        call.height = height;
        if (failing(call))
            return false;
        // pitch is in bytes: a row 5 pixels wide needs a pitch of at least 20.
        if (argb == nullptr || width < 0 || height < 0 || pitch < width * 4)
            return refuse(call, "read without room for the pixels");
        const std::uint32_t fill = m_target != nullptr ? live(m_target)->cleared : m_window_colour;
        for (std::int32_t row = 0; row < height; ++row) {
            auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(argb) +
                                                         static_cast<std::ptrdiff_t>(pitch) * row);
            for (std::int32_t column = 0; column < width; ++column)
                out[column] = m_pixel_source ? m_pixel_source(m_target, x + column, y + row) : fill;
        }
        return true;
    }

    // Every format other than ARGB8888 counts 2 bytes a texel.
    static std::size_t bytes_per_texel(platform::TextureFormat format)
    {
        return format == platform::TextureFormat::ARGB8888 ? 4 : 2;
    }

private:
    struct Failure {
        std::string text;
        int times = 0;
    };

    // The double's textures stand behind opaque handles: the record's address, never dereferenced as a
    // platform texture.
    static platform::RenderTexture* handle_of(Texture& texture)
    {
        return reinterpret_cast<platform::RenderTexture*>(&texture);
    }
    static const platform::RenderTexture* handle_of(const Texture& texture)
    {
        return reinterpret_cast<const platform::RenderTexture*>(&texture);
    }
    // Null both for a handle the double never made and for a destroyed texture.
    Texture* live(const platform::RenderTexture* handle)
    {
        for (auto& texture : m_textures)
            if (handle_of(*texture) == handle)
                return texture->destroyed ? nullptr : texture.get();
        return nullptr;
    }

    Call& record(Kind kind)
    {
        // push_back can move the vector, so the returned reference holds only until the next
        // record(); each override records once and is done with its call before returning.
        m_calls.push_back(Call{});
        m_calls.back().kind = kind;
        return m_calls.back();
    }
    // Fails the call when the test asked for it.
    bool failing(Call& call)
    {
        auto found = m_failures.find(call.kind);
        // A count run down to 0 stays in the map but fails nothing more.
        if (found == m_failures.end() || found->second.times == 0)
            return false;
        if (found->second.times > 0)
            --found->second.times;
        call.failed = true;
        m_error = found->second.text;
        return true;
    }
    bool refuse(Call& call, const char* text)
    {
        call.failed = true;
        m_error = text;
        return false;
    }

    platform::RenderCaps m_caps;
    std::string m_error;
    std::vector<Call> m_calls;
    std::vector<std::unique_ptr<Texture>> m_textures;
    std::map<Kind, Failure> m_failures;
    // Null means the window is the target.
    platform::RenderTexture* m_target = nullptr;
    std::uint32_t m_window_colour = 0;
    PixelSource m_pixel_source;
};

} // namespace test_support
