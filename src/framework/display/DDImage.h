#pragma once
// A memory image that can also live in a surface of the display it was made for, in the screen's
// 16- or 32-bit format. Each drawing call decides where it draws: into the ARGB bits (when the
// picture has partial alpha or transparency, or the display runs 3D), or into the locked surface
// through the per-format routines, after which the memory stores are dropped: the surface then
// holds the newer picture until GetBits reads it back.
#include <cstdint>

#include "framework/display/MemoryImage.h"
#include "platform/Surfaces.h"

namespace Zest {

class D3DInterface;
class DDInterface;

class DDImage : public MemoryImage {
public:
    // Registers with the display (and, through MemoryImage, with the display's application).
    explicit DDImage(DDInterface* display);
    // Releases the surface without reading it back and unregisters from the display.
    ~DDImage() override;

    // ---- Drawing, routed to memory or to the surface (DDImage.cpp) ----
    bool FillPolygon(const PolygonPoint* points, int count, const Rect* clip, const Color& color,
                     int drawMode, int offsetX, int offsetY, int callerData) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                  int drawMode) override;
    void DrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Color& color,
                             int drawMode) override;
    // On the 3D screen image the rectangle of the drawing target becomes 0.
    void ClearRect(const Rect& rect) override;
    // Into the surface (DDImageSurfaceDraw.cpp); in memory when the fills are (transparency, partial
    // alpha, a display running 3D).
    void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                           const std::uint8_t* coverage, int coverX, int coverY, int coverStride,
                           int callerData) override;

    // ---- Rotated blits (MemoryImageRotate.cpp / DDImageRotate.cpp) ----
    // Into memory when the picture has alpha or transparency or the display runs 3D, else straight
    // into the surface in its 16- or 32-bit format.
    void BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect,
                          const Rect& clip, const Color& color, int drawMode, double angle,
                          float centerX, float centerY) override;
    // ---- end of rotated blits ----

    // ---- Plain, additive and mirrored blits (MemoryImageBlit.cpp / DDImageBlit.cpp) ----
    // Clipped to the image, then drawn in memory (transparency, partial alpha, a display running
    // 3D) or into the surface by the routine of the draw mode.
    void BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                   int drawMode) override;
    // Sub-pixel positions are sampled by the rotated blit at angle 0.
    void BlitImageF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                    const Color& color, int drawMode) override;
    // Flipped left to right into the surface; a picture with partial alpha (which never has a
    // surface) takes a mirrored copy of the source in memory. What reaches past it is cut off.
    void BlitImageMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                           int drawMode) override;
    // The source rectangle's pixels, mirrored left to right, as a picture of its own.
    MemoryImage MirroredCopy(MemoryImage& source, const Rect& sourceRect);
    // The run walk of the normal surface blit and the additive surface blit, with the leftmost
    // source column on the rightmost destination column.
    void SurfaceBlitMirroredNormal(Image* source, int x, int y, const Rect& sourceRect,
                                   const Color& color);
    void SurfaceBlitMirroredAdditive(Image* source, int x, int y, const Rect& sourceRect,
                                     const Color& color);
    // ---- end of plain blits ----

    // ---- Stretched blits (StretchBlit.cpp) ----
    // Nearest: the surfaces' own stretch for a plain display-image source, else the surface
    // stretch. Filtered: into the ARGB pixels, or resampled aside and blitted into the surface.
    void BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                            const Rect& clip, const Color& color, int drawMode,
                            bool nearest) override;
    // Always the nearest surface stretch, columns written from the right.
    void BlitImageStretchedMirrored(Image* source, const Rect& destRect, const Rect& sourceRect,
                                    const Rect& clip, const Color& color, int drawMode,
                                    bool nearest) override;
    // sd of the source's native words onto dc of the locked surface, 16.16 steps; any draw mode
    // but 0 adds.
    void SurfaceStretch(MemoryImage& source, const Rect& dc, const RectD& sd, const Color& color,
                        int drawMode, bool mirrored);
    // Whether the nearest stretch of sd onto dc is the plain normal blit of the same pixels, which
    // then draws it.
    bool IsPlainBlit(const MemoryImage& source, const Rect& dc, const RectD& sd, const Color& color,
                     int drawMode) const;
    // ---- end of stretched blits ----

    // ---- Transformed and triangle draws (ImageTransformed.cpp) ----
    // Into the locked surface in its own format (never the memory case); a surface layout the
    // rasterizer has no fills for is left alone, and so are the memory stores.
    void BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                         const Color& color, int drawMode, const Rect& sourceRect,
                         bool linearFilter) override;
    void BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count,
                               const Rect& clip, const Color& color, int drawMode, float offsetX,
                               float offsetY, bool linearFilter) override;
    // ---- end of transformed draws ----

    // ---- Pixel stores ----
    void PurgeBits() override;
    void DropAllCopies() override;
    void Reinit() override;
    // As for a memory image, then the surface is released without reading it back. A surface the
    // display handed in is kept instead, and the pixels are written into it.
    void BitsChanged() override;
    // Nothing while a surface exists.
    void AnalyseBits() override;
    void DropNativeData() override;
    // New size, no pixels; unlike a memory image it keeps the transparency flags. A surface the
    // display handed in stays and is cleared.
    void Create(std::int32_t width, std::int32_t height) override;
    // With a surface and no bits: reads the surface back (pixels equal to its colour key come back
    // as transparent black, 0). Null for an image that skips software drawing or when the lock
    // fails.
    std::uint32_t* GetBits() override;
    bool Palettize() override;

    // A surface of the other memory kind from the next use on (the picture is kept in memory).
    void SetVideoMemory(bool videoMemory);
    // Makes the surface; true only for an image that skips software drawing.
    bool CheckSurface();

    // ---- Surface fills and lines (DDImageSurfaceDraw.cpp). Nothing is clipped. ----
    void SurfaceFillRect(const Rect& rect, const Color& color);
    void SurfaceFillRectAdditive(const Rect& rect, const Color& color);
    void SurfaceDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    void SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    void SurfaceDrawAntiAliasedLine(double x1, double y1, double x2, double y2,
                                    const Color& color);
    // Draws nothing: a slanted additive anti-aliased line has no surface form.
    void SurfaceDrawAntiAliasedLineAdditive(double x1, double y1, double x2, double y2,
                                            const Color& color);

    // ---- Blits of a memory image into the surface (DDImageSurfaceBlit.cpp). The rectangle
    // lies inside both images. ----
    void SurfaceBlitNormal(Image* source, int x, int y, const Rect& sourceRect,
                           const Color& color);
    void SurfaceBlitAdditive(Image* source, int x, int y, const Rect& sourceRect,
                             const Color& color);
    void SurfaceBlitMultiply(Image* source, int x, int y, const Rect& sourceRect,
                             const Color& color);

    // ---- The surface ----
    // Nested: only the outermost lock locks, only the matching outermost unlock unlocks. Both
    // are false for the 3D screen image; LockSurface makes the surface when there is none.
    bool LockSurface();
    bool UnlockSurface();
    // Adopts a surface made by the display (screen and cursor areas): size from the surface.
    void SetSurface(const platform::SurfacePtr& surface);
    // Uploads the pixels into a new surface, transparent pixels as the colour key. False for an
    // image with partial alpha, a failed creation or lock, and bit counts other than 16 and 32.
    bool EnsureSurface();
    // The surface, made first when there is none (null when it cannot be made).
    platform::Surface* GetSurface();
    // Keeps the picture in memory (reading the surface back when it is the only copy), then
    // releases the surface.
    void ReleaseSurface();
    // Frees the ARGB bits, the native copy, both run-length maps and the palette: after a draw into
    // the surface, the surface holds the newer picture.
    void DiscardPixelCopies();
    // The display runs 3D and this image's surface is the display's drawing surface.
    bool Is3DScreenImage() const;
    // Whether the source rectangle lies wholly inside the image (a blit reaching outside is refused).
    static bool SourceInside(const Image& source, const Rect& rect);
    // The 3D back-end the 3D screen image draws through; null for any other image.
    D3DInterface* Target3D() const;
    // The test of the memory case: partial alpha, transparency, or a display running 3D.
    bool DrawsInSoftware() const;

    DDInterface* mDisplay = nullptr; // not owned
    platform::SurfacePtr mSurface;
    bool mSurfaceAdopted = false;
    bool mSkipSoftware = false;
    bool mVideoMemory = false;
    bool mWantSurface = false;
    std::int32_t mLockCount = 0;
    // Filled by the outermost lock; valid while mLockCount is above 0.
    platform::SurfaceDesc mLockDesc;

private:
    // The display while it is alive: a display of an application goes with the application.
    DDInterface* LiveDisplay() const;
    // Whether the application's display runs 3D.
    bool Runs3D() const;
    // Lets go of the surface (unlocking it first) without reading it back.
    void DropSurface();
    // The ARGB bits into the adopted surface in its format (what both sizes share); the memory
    // stores go once written. Nothing when the surface cannot be locked (the 3D screen image).
    void StoreBitsInAdoptedSurface();
    // After a surface routine, given mRoutineLocks from before it: drops the memory stores only
    // when the routine locked a surface of a layout the routines draw.
    void DiscardIfDrawn(std::uint32_t locksBefore);
    // Both line draws: nothing on the 3D screen image, memory drawing, a straight line as a fill,
    // or the surface routine of the mode.
    void RouteLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                   bool antiAliased);
    // Copies a rectangle of the source's surface into this one (stretching when the sizes
    // differ): this surface is made first, a caller's lock is let go around the copy and taken
    // again, and a copy that succeeded counts as a draw.
    void CopySurfaceFrom(const DDImage& source, const platform::SurfaceRect& to,
                         const platform::SurfaceRect& from);
    // The coverage fill into the locked surface.
    void SurfaceFillSpansCoverage(const Span* spans, int count, const Color& color,
                                  const std::uint8_t* coverage, int coverX, int coverY,
                                  int coverStride);

    // Set while EnsureSurface uploads: its lock is not a draw.
    bool mUploading = false;
    // Successful LockSurface calls other than the upload's, and surface-to-surface copies; a
    // routine that raised it has drawn.
    std::uint32_t mRoutineLocks = 0;
};

} // namespace Zest
