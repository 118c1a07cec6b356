#include "platform/Screen.h"

#include "platform/FrameScaler.h"
#include "platform/GlIdentity.h"
#include "platform/WindowInternal.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace platform {

namespace {

SDL_Rect to_sdl(const SurfaceRect& rect)
{
    return {rect.mLeft, rect.mTop, rect.mRight - rect.mLeft, rect.mBottom - rect.mTop};
}

bool same_rect(const SDL_Rect& a, const SDL_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The SDL format of a frame format; 0 for one the screen does not present.
Uint32 frame_format_of(const PixelFormat& format)
{
    if (format == PixelFormat::Xrgb8888())
        return SDL_PIXELFORMAT_RGB888;
    if (format == PixelFormat::Rgb565())
        return SDL_PIXELFORMAT_RGB565;
    if (format == PixelFormat::Rgb555())
        return SDL_PIXELFORMAT_RGB555;
    return 0;
}

// What the renderer's OpenGL context names itself (vendor and renderer); empty for a renderer of
// another kind.
std::string gl_renderer_name(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr)
        return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get == nullptr)
        return {};
    std::string name;
    for (const unsigned which : {0x1F00u /* GL_VENDOR */, 0x1F01u /* GL_RENDERER */}) {
        if (const unsigned char* text = get(which)) {
            if (!name.empty())
                name += ' ';
            name += reinterpret_cast<const char*>(text);
        }
    }
    return name;
}

} // namespace

struct Screen::Impl final : detail::WindowResource {
    WindowHandle window = 0;
    SDL_Renderer* renderer = nullptr;
    // What render devices on this screen see: the renderer until released; gone with the screen.
    std::shared_ptr<SDL_Renderer*> shared_renderer = std::make_shared<SDL_Renderer*>(nullptr);
    Uint32 sdl_format = 0;
    PixelFormat format;
    std::int32_t logical_width = 0;
    std::int32_t logical_height = 0;
    bool accelerated = false;
    bool software = false; // SDL's software renderer: its window surface keeps what was drawn
    bool vsync = false;
    std::uint64_t resets_at_open = 0;
    bool released = false;
    bool attached = false; // the window knows this screen

    SDL_Texture* frame = nullptr;
    // A render device's texture presented in place of the frame (the 3D path); null otherwise.
    RenderTexture* frame_target = nullptr;
    std::weak_ptr<Surface> frame_surface; // drawing straight into the frame texture's memory
    std::int32_t frame_width = 0;
    std::int32_t frame_height = 0;
    bool has_frame = false;
    SDL_Rect source{};
    SDL_Rect target{};

    // What the window shows, so that an unchanged frame is neither uploaded nor presented again:
    // the rows of the source as last presented (valid while the texture holds just them) and the
    // window's redraw count at that presentation.
    std::vector<std::uint8_t> shown_rows;
    bool shown_valid = false;
    bool shown_from_frame_surface = false; // that memory may change after its presentation
    std::uint64_t redraws_at_present = 0;
    // The next frame is presented whatever it shows: the last one answered the window.
    bool follow_up = false;
    std::uint64_t presents = 0;
    // The software renderer's window surface holds black around the logical area, painted since the
    // window last asked for a picture; and how often it was painted (tests).
    bool bars_kept = false;
    std::uint64_t bars_painted = 0;
    // The 3D path's frame read back for the comparison, and how many rows of it were (tests).
    std::vector<std::uint32_t> read_back;
    std::uint64_t rows_read_back = 0;
    // A frame found changed at every comparison (a live room drawn anew each update) is not worth
    // reading back: after a few such comparisons in a row, frames drawn into go up unread for a
    // spell of presents, longer as the streak goes on (bounded, so that a screen fallen still is
    // found still again soon). The rows presented unread are stale in shown_rows: the comparison
    // after a spell reads them again, and presents whatever it finds there.
    int changed_streak = 0;
    int unread_left = 0;
    int stale_top = 0; // rows [stale_top, stale_bottom) of the source; none when equal
    int stale_bottom = 0;
    // How many rows of frames drawn in memory were compared (tests), and the surface whose rows
    // were kept last (its serial; 0 for none).
    std::uint64_t rows_compared = 0;
    std::uint64_t shown_serial = 0;

    // Frames drawn in memory that show scaled on the software renderer (in full screen) are
    // scaled here, smoothly, into a texture of the size they show at, which is copied pixel for
    // pixel: of a changed frame only the rows the change reaches are scaled again. What it holds:
    // the frame's source as last presented, at that place in output pixels; valid while just so.
    FrameScaler scaler;
    SDL_Texture* scaled = nullptr;
    SDL_Rect scaled_source{};
    SDL_Rect scaled_place{};
    bool scaled_valid = false;
    std::uint64_t rows_scaled = 0;
    // The runs of source rows [first, last) that differ from the frame presented before, found by
    // the last comparison (in order); and the scaled rows they reach, merged.
    std::vector<std::pair<int, int>> changed_runs;
    std::vector<std::pair<int, int>> scaled_runs;
    // The window's picture holds the scaled frame as copied last, at that place (while it keeps
    // what was drawn, the cursor aside); the rows scaled since, not copied yet; the rows of the
    // place the cursor was drawn over then (empty for none); how many rows were copied (tests).
    bool scaled_on_window = false;
    SDL_Rect copied_place{};
    std::vector<std::pair<int, int>> unshown_runs;
    std::pair<int, int> cursor_rows{0, 0};
    std::uint64_t rows_copied = 0;

    SDL_Texture* cursor = nullptr;
    const std::uint32_t* cursor_pixels = nullptr;
    std::uint64_t cursor_version = 0;
    std::int32_t cursor_width = 0;
    std::int32_t cursor_height = 0;
    bool cursor_shown = false;
    SDL_Rect cursor_source{};
    SDL_Rect cursor_target{};

    ~Impl()
    {
        if (attached)
            detail::attach_window_resource(window, nullptr);
        release_for_window();
    }

    void release_for_window() override
    {
        if (cursor != nullptr)
            SDL_DestroyTexture(cursor);
        release_frame();
        if (scaled != nullptr)
            SDL_DestroyTexture(scaled);
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        cursor = frame = scaled = nullptr;
        renderer = nullptr;
        *shared_renderer = nullptr;
        released = true;
        attached = false; // the window goes, or this screen does
    }

    bool lost() const { return released || detail::render_reset_count() != resets_at_open; }

    // A surface drawing into the frame texture's memory takes its pixels along, before the
    // texture goes or is written by anything else.
    void detach_frame_surface()
    {
        if (const SurfacePtr surface = frame_surface.lock())
            surface->OwnPixels();
        frame_surface.reset();
    }

    void release_frame()
    {
        detach_frame_surface();
        if (frame != nullptr)
            SDL_DestroyTexture(frame);
        frame = nullptr;
        shown_valid = false;
        scaled_valid = false;
    }

    bool is_frame_surface(const Surface& surface) const
    {
        const SurfacePtr shared = frame_surface.lock();
        return shared.get() == &surface && !surface.OwnsPixels();
    }

    // The frame texture at the frame's size, made again when the size changes.
    bool ensure_frame(std::int32_t width, std::int32_t height)
    {
        if (frame != nullptr && frame_width == width && frame_height == height)
            return true;
        release_frame();
        frame = SDL_CreateTexture(renderer, sdl_format, SDL_TEXTUREACCESS_STREAMING, width, height);
        frame_width = frame == nullptr ? 0 : width;
        frame_height = frame == nullptr ? 0 : height;
        has_frame = false;
        shown_valid = false;
        if (frame == nullptr)
            return false;
        // The frame is opaque whatever its unused byte holds; scaling to a larger screen smooths.
        SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(frame, SDL_ScaleModeLinear);
        return true;
    }

    // Whether the picture is the cursor presented last, at the same place (or none, as then).
    bool same_cursor(const CursorPicture* picture) const
    {
        const bool shown = picture != nullptr && picture->argb != nullptr && picture->width > 0 &&
                           picture->height > 0 && picture->source.mRight > picture->source.mLeft &&
                           picture->source.mBottom > picture->source.mTop &&
                           picture->target.mRight > picture->target.mLeft &&
                           picture->target.mBottom > picture->target.mTop;
        if (!shown || !cursor_shown)
            return shown == cursor_shown;
        return picture->argb == cursor_pixels && picture->version == cursor_version &&
               picture->width == cursor_width && picture->height == cursor_height &&
               same_rect(to_sdl(picture->source), cursor_source) && same_rect(to_sdl(picture->target), cursor_target);
    }

    // Compares count rows (of row_bytes each, pitch apart) with those presented last from row
    // offset on, and keeps them as presented; what was kept must be valid and hold that many rows.
    // The band of rows that differ, [first, last) from the top; none when all are the same. The
    // runs of rows that differ are added to changed_runs, in order.
    std::pair<int, int> take_band(const std::uint8_t* rows, std::ptrdiff_t pitch, std::size_t row_bytes, int offset,
                                  int count)
    {
        int first = offset + count;
        int last = 0;
        for (int y = 0; y < count; ++y) {
            const std::uint8_t* row = rows + y * pitch;
            std::uint8_t* kept = shown_rows.data() + static_cast<std::size_t>(offset + y) * row_bytes;
            if (std::memcmp(row, kept, row_bytes) == 0)
                continue;
            std::memcpy(kept, row, row_bytes);
            first = std::min(first, offset + y);
            if (last == offset + y && !changed_runs.empty())
                changed_runs.back().second = offset + y + 1;
            else
                changed_runs.emplace_back(offset + y, offset + y + 1);
            last = offset + y + 1;
        }
        return first < last ? std::pair<int, int>{first, last} : std::pair<int, int>{0, 0};
    }

    // Compares the rows (of row_bytes each, pitch apart) with those presented last and keeps them as
    // presented. The band of rows that differ, [first, last); all when nothing valid was kept, none
    // when all are the same.
    std::pair<int, int> take_rows(const std::uint8_t* rows, std::ptrdiff_t pitch, std::size_t row_bytes, int count)
    {
        const std::size_t size = row_bytes * static_cast<std::size_t>(count);
        if (!shown_valid || shown_rows.size() != size) {
            shown_rows.resize(size);
            for (int y = 0; y < count; ++y)
                std::memcpy(shown_rows.data() + y * row_bytes, rows + y * pitch, row_bytes);
            shown_valid = true;
            changed_runs.emplace_back(0, count);
            return {0, count};
        }
        return take_band(rows, pitch, row_bytes, 0, count);
    }

    // No spell of unread presents, no stale rows (the kept rows are read whole again, or belong to
    // another frame).
    void forget_unread()
    {
        changed_streak = 0;
        unread_left = 0;
        stale_top = stale_bottom = 0;
    }

    // Rows [top, bottom) of the source went up unread: what shown_rows keeps of them is stale.
    void mark_unread(int top, int bottom)
    {
        if (stale_bottom <= stale_top) {
            stale_top = top;
            stale_bottom = bottom;
        } else {
            stale_top = std::min(stale_top, top);
            stale_bottom = std::max(stale_bottom, bottom);
        }
    }

    // A band of the kept frame (stale rows included) was read back and compared, differing or
    // not: whether the frame counts as changed. Rows presented unread count as changed (the window
    // shows them as drawn then, not as kept before), and that comparison tells nothing of the
    // frame's stillness; otherwise the streak of changed comparisons grows or ends, and a streak
    // of kUnreadAfter starts a spell of unread presents, twice as long at each further change up
    // to kLongestUnread.
    bool compared(bool differs)
    {
        static constexpr int kUnreadAfter = 2;
        static constexpr int kLongestUnread = 32;
        if (stale_bottom > stale_top) {
            stale_top = stale_bottom = 0;
            return true;
        }
        if (!differs) {
            changed_streak = 0;
            return false;
        }
        changed_streak = std::min(changed_streak + 1, 16);
        if (changed_streak >= kUnreadAfter)
            unread_left = std::min(kLongestUnread, 2 << (changed_streak - kUnreadAfter + 1));
        return true;
    }

    bool take_cursor(const CursorPicture* picture)
    {
        cursor_shown = false;
        if (picture == nullptr || picture->argb == nullptr || picture->width <= 0 || picture->height <= 0)
            return true;
        const bool same = cursor != nullptr && picture->argb == cursor_pixels && picture->version == cursor_version &&
                          picture->width == cursor_width && picture->height == cursor_height;
        if (!same) {
            if (cursor == nullptr || picture->width != cursor_width || picture->height != cursor_height) {
                if (cursor != nullptr)
                    SDL_DestroyTexture(cursor);
                cursor = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           picture->width, picture->height);
                if (cursor == nullptr)
                    return false;
                SDL_SetTextureBlendMode(cursor, SDL_BLENDMODE_BLEND);
            }
            if (SDL_UpdateTexture(cursor, nullptr, picture->argb, picture->width * 4) != 0)
                return false;
            cursor_pixels = picture->argb;
            cursor_version = picture->version;
            cursor_width = picture->width;
            cursor_height = picture->height;
        }
        cursor_source = to_sdl(picture->source);
        cursor_target = to_sdl(picture->target);
        cursor_shown = cursor_source.w > 0 && cursor_source.h > 0 && cursor_target.w > 0 && cursor_target.h > 0;
        return true;
    }

    // How the renderer fits the logical area to the output, as SDL works it out: letter-boxed (or
    // pillar-boxed) and centred, scaled alike both ways; the viewport in output pixels. False where
    // the renderer's scale or viewport are not those (another way of fitting the logical size).
    bool output_geometry(SDL_Rect& viewport, float& scale) const
    {
        int width = 0;
        int height = 0;
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0)
            return false;
        const float want_aspect = static_cast<float>(logical_width) / static_cast<float>(logical_height);
        const float real_aspect = static_cast<float>(width) / static_cast<float>(height);
        viewport = {0, 0, width, height};
        if (SDL_fabs(want_aspect - real_aspect) < 0.0001) {
            scale = static_cast<float>(width) / static_cast<float>(logical_width);
        } else if (want_aspect > real_aspect) {
            scale = static_cast<float>(width) / static_cast<float>(logical_width);
            viewport.h = static_cast<int>(SDL_floor(static_cast<float>(logical_height) * scale));
            viewport.y = (height - viewport.h) / 2;
        } else {
            scale = static_cast<float>(height) / static_cast<float>(logical_height);
            viewport.w = static_cast<int>(SDL_floor(static_cast<float>(logical_width) * scale));
            viewport.x = (width - viewport.w) / 2;
        }
        float scale_x = 0;
        float scale_y = 0;
        SDL_RenderGetScale(renderer, &scale_x, &scale_y);
        SDL_Rect logical_viewport{};
        SDL_RenderGetViewport(renderer, &logical_viewport);
        return scale_x == scale && scale_y == scale &&
               logical_viewport.x == static_cast<int>(static_cast<double>(viewport.x) / scale) &&
               logical_viewport.y == static_cast<int>(static_cast<double>(viewport.y) / scale) &&
               logical_viewport.w == static_cast<int>(static_cast<double>(viewport.w) / scale) &&
               logical_viewport.h == static_cast<int>(static_cast<double>(viewport.h) / scale);
    }

    // Where the renderer puts a copy to the logical rectangle to, in output pixels, as SDL works it
    // out: the rectangle scaled and moved into the viewport, each truncated.
    static SDL_Rect placed(const SDL_Rect& to, const SDL_Rect& viewport, float scale)
    {
        return {static_cast<int>(viewport.x + static_cast<double>(static_cast<float>(to.x) * scale)),
                static_cast<int>(viewport.y + static_cast<double>(static_cast<float>(to.y) * scale)),
                static_cast<int>(static_cast<float>(to.w) * scale), static_cast<int>(static_cast<float>(to.h) * scale)};
    }

    // The same for the frame's target; false where output_geometry is, or where the place reaches
    // outside the viewport (SDL would clip it).
    bool output_place(const SDL_Rect& to, SDL_Rect& place) const
    {
        SDL_Rect viewport{};
        float scale = 1;
        if (!output_geometry(viewport, scale))
            return false;
        place = placed(to, viewport, scale);
        return place.w > 0 && place.h > 0 && place.x >= viewport.x && place.y >= viewport.y &&
               place.x + place.w <= viewport.x + viewport.w && place.y + place.h <= viewport.y + viewport.h;
    }

    // The frame's source (rows of it from first, pitch apart) scaled for the window, where it shows
    // scaled on the software renderer: all of it when the scaled texture holds nothing valid for
    // this source and place, else the rows the changed runs of source rows reach. Elsewhere, or
    // when that fails, the texture is not valid and the renderer scales the frame itself.
    void scale_frame(const std::uint8_t* first, std::ptrdiff_t pitch, const SDL_Rect& from, const SDL_Rect& to,
                     bool was_valid)
    {
        scaled_valid = false;
        SDL_Rect place{};
        if (!software || !FrameScaler::scales(format) || !output_place(to, place) ||
            (place.w == from.w && place.h == from.h))
            return;
        int width = 0;
        int height = 0;
        if (scaled == nullptr || SDL_QueryTexture(scaled, nullptr, nullptr, &width, &height) != 0 ||
            width != place.w || height != place.h) {
            if (scaled != nullptr)
                SDL_DestroyTexture(scaled);
            scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, place.w,
                                       place.h);
            if (scaled == nullptr)
                return;
            SDL_SetTextureBlendMode(scaled, SDL_BLENDMODE_NONE);
            was_valid = false;
        }
        scaler.plan(from.w, from.h, place.w, place.h);
        scaled_runs.clear();
        if (!was_valid || !same_rect(from, scaled_source) || !same_rect(place, scaled_place)) {
            scaled_runs.emplace_back(0, place.h);
        } else {
            // Runs close together reach the same scaled rows: those are scaled once.
            for (const auto& [top, bottom] : changed_runs) {
                const auto reached = scaler.rows_reached(top, bottom);
                if (reached.second <= reached.first)
                    continue;
                if (!scaled_runs.empty() && reached.first <= scaled_runs.back().second)
                    scaled_runs.back().second = std::max(scaled_runs.back().second, reached.second);
                else
                    scaled_runs.push_back(reached);
            }
        }
        if (!scaled_runs.empty()) {
            void* pixels = nullptr;
            int out_pitch = 0;
            if (SDL_LockTexture(scaled, nullptr, &pixels, &out_pitch) != 0)
                return;
            bool done = true;
            for (const auto& [top, bottom] : scaled_runs) {
                done = done && scaler.scale_rows(first, pitch, format, static_cast<std::uint8_t*>(pixels), out_pitch,
                                                 top, bottom);
                rows_scaled += static_cast<std::uint64_t>(bottom - top);
                unshown_runs.emplace_back(top, bottom);
            }
            SDL_UnlockTexture(scaled);
            if (!done)
                return;
        }
        scaled_source = from;
        scaled_place = place;
        scaled_valid = true;
    }

    // Copies the scaled frame to its place pixel for pixel, if it holds the frame's source for the
    // target as the renderer places it now. Where the window still holds the scaled frame as
    // copied last (window_kept), only the rows scaled since and those the cursor was drawn over
    // are copied again. The logical size is let go for the copy (output pixels, no scaling) and
    // set again.
    bool draw_scaled(bool window_kept, bool& drawn)
    {
        drawn = false;
        const bool was_on_window = scaled_on_window;
        scaled_on_window = false;
        SDL_Rect viewport{};
        float scale = 1;
        SDL_Rect place{};
        if (frame_target != nullptr || !scaled_valid || !same_rect(source, scaled_source) ||
            !output_place(target, place) || !same_rect(place, scaled_place) || !output_geometry(viewport, scale)) {
            unshown_runs.clear(); // the next copy is of all rows
            return true;
        }
        drawn = true;
        std::vector<std::pair<int, int>>& runs = unshown_runs;
        if (!window_kept || !was_on_window || !same_rect(place, copied_place)) {
            runs.assign(1, {0, place.h});
        } else {
            if (cursor_rows.second > cursor_rows.first)
                runs.push_back(cursor_rows);
            std::sort(runs.begin(), runs.end());
            std::size_t merged = 0;
            for (std::size_t i = 0; i < runs.size(); ++i) {
                if (merged > 0 && runs[i].first <= runs[merged - 1].second)
                    runs[merged - 1].second = std::max(runs[merged - 1].second, runs[i].second);
                else
                    runs[merged++] = runs[i];
            }
            runs.resize(merged);
        }
        if (SDL_RenderSetLogicalSize(renderer, 0, 0) != 0)
            return false;
        bool copied = true;
        for (const auto& [top, bottom] : runs) {
            const SDL_Rect from{0, top, place.w, bottom - top};
            const SDL_Rect to{place.x, place.y + top, place.w, bottom - top};
            copied = copied && SDL_RenderCopy(renderer, scaled, &from, &to) == 0;
            rows_copied += static_cast<std::uint64_t>(bottom - top);
        }
        runs.clear();
        if (SDL_RenderSetLogicalSize(renderer, logical_width, logical_height) != 0 || !copied)
            return false;
        // The cursor goes over these rows next (SDL places it as the frame, and may round a row
        // either way).
        cursor_rows = {0, 0};
        if (cursor_shown) {
            const SDL_Rect at = placed(cursor_target, viewport, scale);
            cursor_rows = {std::clamp(at.y - place.y - 1, 0, place.h), std::clamp(at.y + at.h - place.y + 2, 0, place.h)};
        }
        scaled_on_window = true;
        copied_place = place;
        return true;
    }

    // Whether the frame's copy paints every output pixel: it fills the logical area, and the
    // logical area fills the output exactly (no letter-box bars, no fraction of a pixel left).
    bool frame_covers_output() const
    {
        if (target.x != 0 || target.y != 0 || target.w != logical_width || target.h != logical_height)
            return false;
        int output_width = 0;
        int output_height = 0;
        float scale_x = 0;
        float scale_y = 0;
        if (SDL_GetRendererOutputSize(renderer, &output_width, &output_height) != 0)
            return false;
        SDL_RenderGetScale(renderer, &scale_x, &scale_y);
        return static_cast<float>(logical_width) * scale_x == static_cast<float>(output_width) &&
               static_cast<float>(logical_height) * scale_y == static_cast<float>(output_height);
    }

    // Whether the frame's copy fills the logical area (the viewport, which clips all drawing).
    bool frame_fills_logical_area() const
    {
        return target.x == 0 && target.y == 0 && target.w == logical_width && target.h == logical_height;
    }

    // The frame on black where it does not reach, the cursor; not presented. The opaque frame
    // overwrites what it covers, so black is painted only where something else would show: on the
    // software renderer, whose window surface keeps its pixels, a frame filling the logical area
    // leaves the black around it as painted before, until the window asks for a picture again.
    bool draw()
    {
        const bool fills = frame_fills_logical_area();
        // The window surface holds what was drawn last (the software renderer's keeps it).
        const bool window_kept = software && fills && bars_kept;
        if (!frame_covers_output() && !window_kept) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            if (SDL_RenderClear(renderer) != 0)
                return false;
            ++bars_painted;
        }
        bars_kept = false;
        bool drawn = false;
        if (!draw_scaled(window_kept, drawn))
            return false;
        SDL_Texture* shown = frame;
        if (drawn) {
            shown = nullptr;
        } else if (frame_target != nullptr) {
            shown = detail::sdl_texture(frame_target);
            if (shown == nullptr) {
                SDL_SetError("the frame texture is gone");
                return false;
            }
            SDL_SetTextureBlendMode(shown, SDL_BLENDMODE_NONE);
        }
        if ((shown != nullptr && SDL_RenderCopy(renderer, shown, &source, &target) != 0) ||
            (cursor_shown && SDL_RenderCopy(renderer, cursor, &cursor_source, &cursor_target) != 0))
            return false;
        bars_kept = software && fills;
        return true;
    }

    // The frame texture now holds the source: copies it to the target and presents, unless the
    // window shows just that already (the same frame, place and cursor, nothing lost since).
    bool show(const SDL_Rect& from, const SurfaceRect& to, const CursorPicture* picture, bool frame_changed)
    {
        const SDL_Rect to_rect = to_sdl(to);
        // A window's first picture answers the window too: it was just shown.
        const bool window_asks = detail::window_redraw_count() != redraws_at_present || !has_frame;
        const bool again = frame_changed || !has_frame || !same_rect(from, source) || !same_rect(to_rect, target) ||
                           !same_cursor(picture) || window_asks || follow_up;
        has_frame = true;
        source = from;
        target = to_rect;
        return !again || draw_and_present(picture, window_asks);
    }

    // Runs work on the window. A render device may have left a texture as the target: it finds
    // its target as it left it afterwards.
    template <class Work>
    bool on_window(Work work)
    {
        SDL_Texture* const previous = SDL_GetRenderTarget(renderer);
        if (previous != nullptr && SDL_SetRenderTarget(renderer, nullptr) != 0)
            return false;
        const bool done = work();
        if (previous != nullptr)
            SDL_SetRenderTarget(renderer, previous);
        return done;
    }

    bool draw_and_present(const CursorPicture* picture, bool window_asks = false)
    {
        // What the pump sees from now on needs the next frame.
        redraws_at_present = detail::window_redraw_count();
        // A window shown, resized or exposed anew can take its first picture at its old geometry
        // (SDL's software renderer on X does): the frame after goes up again as well, and both
        // paint all around the frame.
        if (window_asks || follow_up)
            bars_kept = false;
        follow_up = window_asks;
        const bool presented = on_window([&] {
            if (!take_cursor(picture) || !draw())
                return false;
            SDL_RenderPresent(renderer);
            return true;
        });
        if (presented)
            ++presents;
        else
            --redraws_at_present; // the next frame presents, whatever it shows
        return presented;
    }
};

std::unique_ptr<Screen> Screen::open(WindowHandle window, std::int32_t logical_width, std::int32_t logical_height,
                                     const PixelFormat& frame_format, bool vsync, std::string& error, Result& result,
                                     ScreenFrames frames)
{
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    impl->format = frame_format;
    impl->sdl_format = frame_format_of(frame_format);
    impl->logical_width = logical_width;
    impl->logical_height = logical_height;
    impl->vsync = vsync;
    impl->resets_at_open = detail::render_reset_count();
    const auto fail = [&](Result why) -> std::unique_ptr<Screen> {
        error = SDL_GetError();
        result = why;
        return nullptr;
    };
    if (impl->sdl_format == 0) {
        SDL_SetError("frames of %d bits per pixel with masks %08x %08x %08x are not presented",
                     static_cast<int>(frame_format.mBitCount), frame_format.mRMask, frame_format.mGMask,
                     frame_format.mBMask);
        return fail(kErrInvalidPixelFormat);
    }
    SDL_Window* sdl = detail::sdl_window(window);
    if (sdl == nullptr) {
        SDL_SetError("window %d has nothing to present on", static_cast<int>(window));
        return fail(kErrNoRenderer);
    }
    if (SDL_GetRenderer(sdl) != nullptr) {
        SDL_SetError("window %d already has a screen", static_cast<int>(window));
        return fail(kErrNoRenderer);
    }
    const Uint32 vsync_flag = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    impl->renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_ACCELERATED | vsync_flag);
    impl->accelerated = impl->renderer != nullptr;
    // On X, SDL's software renderer puts its window surface up through shared memory, unless SDL
    // is told not to make that surface a texture of yet another renderer.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool own_framebuffer = driver != nullptr && std::strcmp(driver, "x11") == 0;
    if (impl->renderer != nullptr && frames == ScreenFrames::memory && own_framebuffer &&
        is_software_rasteriser(gl_renderer_name(impl->renderer))) {
        // One renderer per window: the accelerated one goes, and comes back should the other fail.
        SDL_DestroyRenderer(impl->renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        impl->renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE | vsync_flag);
        impl->accelerated = impl->renderer == nullptr;
        if (impl->renderer == nullptr)
            impl->renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_ACCELERATED | vsync_flag);
    }
    if (impl->renderer == nullptr)
        impl->renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE | vsync_flag);
    if (impl->renderer == nullptr)
        return fail(kErrNoRenderer);
    SDL_RendererInfo info{};
    impl->software = SDL_GetRendererInfo(impl->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // A renderer of another kind than the window was made for makes SDL make the window anew, in
    // full screen again.
    detail::settle_fullscreen(sdl);
    impl->attached = detail::attach_window_resource(window, impl.get());
    if (SDL_RenderSetLogicalSize(impl->renderer, logical_width, logical_height) != 0)
        return fail(kErrLogicalSize);
    if (!impl->ensure_frame(logical_width, logical_height))
        return fail(kErrNoTexture);
    *impl->shared_renderer = impl->renderer;
    result = kResultOk;
    error.clear();
    return std::unique_ptr<Screen>(new Screen(std::move(impl)));
}

std::shared_ptr<SDL_Renderer* const> detail::ScreenAccess::renderer(Screen& screen)
{
    return screen.m_impl->shared_renderer;
}

Screen::Screen(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Screen::~Screen() = default;

std::int32_t Screen::refresh_hz() const
{
    SDL_Window* sdl = detail::sdl_window(m_impl->window);
    const int display = sdl == nullptr ? -1 : SDL_GetWindowDisplayIndex(sdl);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

bool Screen::accelerated() const
{
    return m_impl->accelerated;
}

bool Screen::vsync() const
{
    return m_impl->vsync;
}

std::int32_t Screen::logical_width() const
{
    return m_impl->logical_width;
}

std::int32_t Screen::logical_height() const
{
    return m_impl->logical_height;
}

SurfacePtr Screen::frame_surface(std::int32_t width, std::int32_t height, std::uint32_t caps)
{
    Impl& impl = *m_impl;
    SDL_RendererInfo info{};
    if (impl.lost() || SDL_GetRendererInfo(impl.renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0)
        return nullptr;
    impl.frame_target = nullptr;
    impl.detach_frame_surface();
    if (!impl.ensure_frame(width, height))
        return nullptr;
    // The software renderer's streaming texture is a surface in main memory: the lock hands out
    // that memory and the unlock copies nothing, so drawing there is drawing the frame.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(impl.frame, nullptr, &pixels, &pitch) != 0)
        return nullptr;
    SDL_UnlockTexture(impl.frame);
    auto* bytes = static_cast<std::uint8_t*>(pixels);
    for (int y = 0; y < height; ++y)
        std::memset(bytes + static_cast<std::ptrdiff_t>(y) * pitch, 0,
                    static_cast<std::size_t>(width) * static_cast<std::size_t>(impl.format.mBitCount / 8));
    SurfacePtr surface;
    try {
        surface = std::make_shared<Surface>(width, height, impl.format, caps, bytes, pitch);
    } catch (const std::exception& e) {
        SDL_SetError("%s", e.what());
        return nullptr;
    }
    impl.frame_surface = surface;
    impl.has_frame = false;
    impl.shown_valid = false;
    impl.scaled_valid = false;
    return surface;
}

bool Screen::present(Surface& frame, const SurfaceRect& source, const SurfaceRect& target,
                     const CursorPicture* cursor)
{
    Impl& impl = *m_impl;
    if (impl.lost()) {
        SDL_SetError("the screen was lost");
        return false;
    }
    if (!(frame.GetFormat() == impl.format)) {
        SDL_SetError("the frame is not in the screen's format");
        return false;
    }
    const SDL_Rect from = to_sdl(source);
    if (from.w <= 0 || from.h <= 0 || from.x < 0 || from.y < 0 || source.mRight > frame.GetWidth() ||
        source.mBottom > frame.GetHeight()) {
        SDL_SetError("the source rectangle lies outside the frame");
        return false;
    }
    // The scaled frame is valid again once scaled from this one.
    const bool scaled_was_valid = impl.scaled_valid;
    impl.scaled_valid = false;
    // The frame shows from now on, not a device texture presented before (which may be freed).
    const bool from_device = impl.frame_target != nullptr;
    impl.frame_target = nullptr;
    const bool frame_surface = impl.is_frame_surface(frame);
    if (frame_surface) {
        // Already in the texture. The lock and unlock cost nothing on the software renderer and
        // would carry the pixels over if SDL ever kept them apart from the texture.
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(impl.frame, nullptr, &pixels, &pitch) != 0)
            return false;
        SDL_UnlockTexture(impl.frame);
        if (pixels != std::as_const(frame).Pixels()) {
            SDL_SetError("the frame texture's memory moved");
            return false;
        }
    } else {
        impl.detach_frame_surface();
        if (!impl.ensure_frame(frame.GetWidth(), frame.GetHeight()))
            return false;
    }
    // What was kept no longer tells what the texture holds: another source, a device texture shown
    // since, or frame surface memory drawn after it was presented, which an upload writes over.
    if (from_device || !impl.has_frame || !same_rect(from, impl.source) ||
        (!frame_surface && impl.shown_from_frame_surface))
        impl.shown_valid = false;
    impl.shown_from_frame_surface = frame_surface;

    const int bytes_per_pixel = frame.GetFormat().mBitCount / 8;
    const std::uint8_t* first = std::as_const(frame).Pixels() + static_cast<std::ptrdiff_t>(from.y) * frame.GetPitch() +
                                static_cast<std::ptrdiff_t>(from.x) * bytes_per_pixel;
    const std::size_t row_bytes = static_cast<std::size_t>(from.w) * bytes_per_pixel;
    // Rows the frame's surface was not written in since then hold what was presented: of the kept
    // rows only those the writing reached are compared (none when nothing was written). A surface
    // still locked may be written yet: all of them.
    const SurfaceRect written = frame.TakeWrittenArea();
    const bool same_surface = impl.shown_serial == frame.Serial();
    impl.shown_serial = frame.Serial();
    std::pair<int, int> changed{0, 0};
    impl.changed_runs.clear();
    if (impl.shown_valid && impl.shown_rows.size() == row_bytes * static_cast<std::size_t>(from.h) &&
        same_surface && !frame.IsLocked()) {
        const int top = std::clamp(written.mTop - from.y, 0, from.h);
        const int bottom = std::clamp(written.mBottom - from.y, 0, from.h);
        const bool across = written.mLeft < from.x + from.w && written.mRight > from.x;
        if (across && bottom > top) {
            changed = impl.take_band(first + static_cast<std::ptrdiff_t>(top) * frame.GetPitch(), frame.GetPitch(),
                                     row_bytes, top, bottom - top);
            impl.rows_compared += static_cast<std::uint64_t>(bottom - top);
        }
    } else {
        changed = impl.take_rows(first, frame.GetPitch(), row_bytes, from.h);
        impl.rows_compared += static_cast<std::uint64_t>(from.h);
    }
    const auto [changed_from, changed_to] = changed;
    // Only the rows that changed go up.
    if (!frame_surface && changed_to > changed_from) {
        const SDL_Rect band{from.x, from.y + changed_from, from.w, changed_to - changed_from};
        if (SDL_UpdateTexture(impl.frame, &band, first + static_cast<std::ptrdiff_t>(changed_from) * frame.GetPitch(),
                              frame.GetPitch()) != 0) {
            impl.shown_valid = false;
            return false;
        }
    }
    impl.scale_frame(first, frame.GetPitch(), from, to_sdl(target), scaled_was_valid && !from_device);
    return impl.show(from, target, cursor, changed_to > changed_from);
}

bool Screen::present_texture(RenderTexture* frame, const SurfaceRect& source, const SurfaceRect& target,
                             const CursorPicture* cursor)
{
    Impl& impl = *m_impl;
    if (impl.lost()) {
        SDL_SetError("the screen was lost");
        return false;
    }
    SDL_Texture* texture = detail::sdl_texture(frame);
    int width = 0;
    int height = 0;
    if (texture == nullptr || SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) != 0) {
        SDL_SetError("the frame texture is gone");
        return false;
    }
    const SDL_Rect from = to_sdl(source);
    if (from.w <= 0 || from.h <= 0 || from.x < 0 || from.y < 0 || source.mRight > width ||
        source.mBottom > height) {
        SDL_SetError("the source rectangle lies outside the frame");
        return false;
    }
    // Whether the device's frame changed since it was presented: of the rows the device drew into
    // since, those of the source are read back and compared; nothing drawn, nothing read.
    const bool same_texture = impl.frame_target == frame && impl.has_frame && same_rect(from, impl.source);
    const detail::DrawnArea drawn = detail::take_drawn_area(frame);
    impl.frame_target = frame;
    impl.scaled_valid = false;
    if (!same_texture)
        impl.shown_valid = false;
    impl.shown_from_frame_surface = false;
    const std::size_t row_bytes = static_cast<std::size_t>(from.w) * 4;
    const bool whole = !impl.shown_valid || impl.shown_rows.size() != row_bytes * static_cast<std::size_t>(from.h);
    // The band of the source's rows to read: all of them, or those the drawing reached.
    int band_top = 0;
    int band_rows = from.h;
    if (!whole) {
        band_top = std::clamp(drawn.y0 - from.y, 0, from.h);
        band_rows = std::clamp(drawn.y1 - from.y, 0, from.h) - band_top;
        if (drawn.empty() || drawn.x0 >= from.x + from.w || drawn.x1 <= from.x)
            band_rows = 0;
    }
    if (whole)
        impl.forget_unread();
    bool changed = false;
    if (band_rows > 0 && !whole && impl.unread_left > 0) {
        // In a spell of unread presents: the drawn band goes up as changed.
        impl.mark_unread(band_top, band_top + band_rows);
        band_rows = 0;
        changed = true;
    } else if (band_rows > 0 && impl.stale_bottom > impl.stale_top) {
        // The rows presented unread are read again along with those drawn.
        const int bottom = std::max(band_top + band_rows, impl.stale_bottom);
        band_top = std::min(band_top, impl.stale_top);
        band_rows = bottom - band_top;
    }
    if (impl.unread_left > 0)
        --impl.unread_left;
    if (band_rows > 0) {
        impl.read_back.resize(static_cast<std::size_t>(from.w) * static_cast<std::size_t>(band_rows));
        const SDL_Rect band{from.x, from.y + band_top, from.w, band_rows};
        SDL_Texture* const previous = SDL_GetRenderTarget(impl.renderer);
        const bool read = (previous == texture || SDL_SetRenderTarget(impl.renderer, texture) == 0) &&
                          SDL_RenderReadPixels(impl.renderer, &band, SDL_PIXELFORMAT_ARGB8888, impl.read_back.data(),
                                               from.w * 4) == 0;
        if (previous != texture)
            SDL_SetRenderTarget(impl.renderer, previous);
        impl.rows_read_back += static_cast<std::uint64_t>(band_rows);
        changed = true;
        if (read) {
            impl.changed_runs.clear();
            const auto* rows = reinterpret_cast<const std::uint8_t*>(impl.read_back.data());
            const auto [changed_from, changed_to] =
                whole ? impl.take_rows(rows, from.w * 4, row_bytes, from.h)
                      : impl.take_band(rows, from.w * 4, row_bytes, band_top, band_rows);
            changed = changed_to > changed_from;
            if (!whole)
                changed = impl.compared(changed);
        } else {
            impl.shown_valid = false;
        }
    }
    return impl.show(from, target, cursor, changed);
}

bool Screen::represent(const CursorPicture* cursor)
{
    Impl& impl = *m_impl;
    if (impl.lost() || !impl.has_frame) {
        SDL_SetError(impl.has_frame ? "the screen was lost" : "nothing was presented yet");
        return false;
    }
    return impl.draw_and_present(cursor);
}

bool Screen::lost() const
{
    return m_impl->lost();
}

std::uint64_t Screen::presented() const
{
    return m_impl->presents;
}

std::uint64_t Screen::rows_read_back() const
{
    return m_impl->rows_read_back;
}

std::uint64_t Screen::rows_compared() const
{
    return m_impl->rows_compared;
}

std::uint64_t Screen::rows_scaled() const
{
    return m_impl->rows_scaled;
}

std::uint64_t Screen::rows_copied() const
{
    return m_impl->rows_copied;
}

std::uint64_t Screen::bars_painted() const
{
    return m_impl->bars_painted;
}

bool Screen::read_pixels(std::vector<std::uint32_t>& xrgb, std::int32_t& width, std::int32_t& height)
{
    Impl& impl = *m_impl;
    if (impl.lost() || !impl.has_frame)
        return false;
    return impl.on_window([&] {
        if (!impl.draw())
            return false;
        SDL_Rect viewport{};
        SDL_RenderGetViewport(impl.renderer, &viewport);
        float scale_x = 1;
        float scale_y = 1;
        SDL_RenderGetScale(impl.renderer, &scale_x, &scale_y);
        // The viewport is in logical units; the read is in output pixels.
        width = static_cast<std::int32_t>(viewport.w * scale_x + 0.5f);
        height = static_cast<std::int32_t>(viewport.h * scale_y + 0.5f);
        xrgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        return SDL_RenderReadPixels(impl.renderer, nullptr, SDL_PIXELFORMAT_RGB888, xrgb.data(), width * 4) == 0;
    });
}

} // namespace platform
