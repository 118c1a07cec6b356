#pragma once
// The presenter of one window: a renderer with a logical size (scaled and letter-boxed by SDL, which
// maps the mouse alike), the frame as a streaming texture and the cursor drawn on top at presentation,
// so the frame never holds the cursor. Main thread only.
#include "platform/Surfaces.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace detail {
struct ScreenAccess;
}

struct RenderTexture;

// Why open failed: no renderer (nor a software one), the logical size refused, or the frame's
// texture not made. A frame format other than XRGB8888, RGB565 and RGB555 gives kErrInvalidPixelFormat.
inline constexpr Result kErrNoRenderer = DisplayError(1001);
inline constexpr Result kErrLogicalSize = DisplayError(1002);
inline constexpr Result kErrNoTexture = DisplayError(1003);

// The cursor as presented: ARGB8888 pixels of the whole picture, the part shown (source, within the
// picture) and where (target, logical coordinates, same size); both already clipped by the caller.
struct CursorPicture {
    const std::uint32_t* argb = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    SurfaceRect source;
    SurfaceRect target;
    std::uint64_t version = 0; // the picture is uploaded again when this or the pixels pointer changes
};

// What a screen presents: a render device's drawing (the 3D path, the video-card test), which needs
// the accelerated renderer, or frames drawn in memory (the 2D path).
enum class ScreenFrames { device, memory };

class Screen {
public:
    // Makes the renderer for the window (accelerated when there is one, else software) with the
    // logical size for frames of the frame format (XRGB8888, RGB565 or RGB555), with vertical sync as asked.
    // For frames drawn in memory, an accelerated renderer that itself rasterises on the processor
    // is left for SDL's software renderer: that one presents the frame's own memory to the window,
    // where the other would copy it into a texture and draw that again on all cores for the same
    // pixels. Where the frame shows scaled there (as in full screen), the screen scales it
    // smoothly itself, the rows that changed alone (FrameScaler), and copies the scaled picture.
    // On failure: null, result the reason and error SDL's text. A window has one screen at a time:
    // the old one goes before a new one opens. Destroying the window releases its screen, which is
    // then lost.
    static std::unique_ptr<Screen> open(WindowHandle window, std::int32_t logical_width, std::int32_t logical_height,
                                        const PixelFormat& frame_format, bool vsync, std::string& error,
                                        Result& result, ScreenFrames frames = ScreenFrames::device);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The display mode's refresh rate, 0 when unknown.
    std::int32_t refresh_hz() const;
    bool accelerated() const;
    bool vsync() const;
    std::int32_t logical_width() const;
    std::int32_t logical_height() const;

    // On the software renderer, a surface of the frame format and this size whose pixels are the
    // frame texture's own memory (the renderer reads it at presentation), so presenting it copies
    // nothing; null on other renderers, when lost or when SDL fails. The screen keeps the memory
    // while it lasts; before the memory goes (the screen, its window, another frame size) the
    // surface takes a copy of its pixels and lives on alone. One at a time: a new one does that to
    // the one before. The cursor is never drawn into it.
    SurfacePtr frame_surface(std::int32_t width, std::int32_t height, std::uint32_t caps);

    // Uploads the frame's source rectangle to a streaming texture (the frame is a surface of the frame
    // format; no upload for the frame surface), copies it to the target rectangle (logical
    // coordinates) on black, draws the cursor when there is one and presents. A frame the window
    // shows already (same pixels, place and cursor, and nothing lost since: exposed, shown, resized)
    // is neither uploaded nor presented again; of a changed one only the rows that changed go up.
    // Only the rows the frame's surface was written in since its last presentation are compared
    // (its written area, which this takes): a frame nothing was written into compares nothing.
    // False when lost, for a frame of another format or a source outside it, or when SDL fails
    // (error_text()).
    bool present(Surface& frame, const SurfaceRect& source, const SurfaceRect& target, const CursorPicture* cursor);
    // As present, the frame being a texture of a render device on this screen's renderer (the 3D
    // path's drawing target): copied unblended from the source rectangle, drawn on the window
    // whatever the renderer's target, which is put back afterwards. To tell an unchanged frame,
    // the rows the device drew into since the last presentation are read back and compared (the
    // whole source the first time); a frame nothing was drawn into reads nothing. A frame found
    // changed at comparison after comparison goes up unread for a spell of at most 32 presents,
    // then is compared again (a live room is seldom read back; one fallen still is found still
    // soon). It must outlive its presentation or the next present.
    bool present_texture(RenderTexture* frame, const SurfaceRect& source, const SurfaceRect& target,
                         const CursorPicture* cursor);
    // Presents the last uploaded frame again with the cursor elsewhere (or none). False before the
    // first present, when lost or when SDL fails.
    bool represent(const CursorPicture* cursor);

    // A render device or targets reset was seen (by pump_messages) since open: the textures are gone
    // and the screen must be opened again.
    bool lost() const;

    // How many frames reached the window (tests and benchmarks).
    std::uint64_t presented() const;
    // How many rows of device frames were read back to compare them (tests and benchmarks).
    std::uint64_t rows_read_back() const;
    // How many rows of frames drawn in memory were compared with those presented before (tests and
    // benchmarks): of a kept frame only the rows its surface was written in since (TakeWrittenArea).
    std::uint64_t rows_compared() const;
    // How many rows of frames drawn in memory the screen scaled itself for the window (tests and
    // benchmarks): where the frame shows scaled on the software renderer, all rows of the first
    // frame at a place, then those the rows that changed reach.
    std::uint64_t rows_scaled() const;
    // How many rows of the frame scaled so were copied to the window (tests and benchmarks): all of
    // them where the window lost its picture or the place changed, else those scaled since the
    // last copy and those the cursor covered.
    std::uint64_t rows_copied() const;
    // How often the window was painted black around the frame (tests and benchmarks): each frame
    // that does not cover the window, except on the software renderer, whose window keeps that
    // black while the frame fills the logical area, until the window asks for a picture again.
    std::uint64_t bars_painted() const;

    // The presented picture of the logical area in XRGB8888, in output pixels (the logical size while
    // the window has that size), drawn again as last presented (tests and screenshots).
    bool read_pixels(std::vector<std::uint32_t>& xrgb, std::int32_t& width, std::int32_t& height);

    struct Impl;

private:
    friend struct detail::ScreenAccess; // the render device draws through the screen's renderer
    explicit Screen(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
