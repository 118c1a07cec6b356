#pragma once
// A picture in main memory. Its master copy is ARGB pixels (mBits); the same picture may also be
// held, or be held only, as a palette with 8-bit indices, as a premultiplied copy in the display's
// pixel format (the native copy), as two run-length maps that let blits copy or skip whole runs,
// and as 3D textures. Each store is built on demand from another and dropped when the pixels change
// or memory is to be saved. Every memory image is registered with the application, which walks them
// all after a display change.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/display/Image.h"
#include "framework/display/PixelStore.h"

namespace Zest {

class NativeDisplay;
class ZestAppBase;
struct TextureData; // the 3D back-end's textures of one image; never copied

// Written after the last pixel whenever mBits is allocated, so an overrun shows.
inline constexpr std::uint32_t kMemoryImageGuardWord = 0x4BEEFADE;

// ARGB pixel arrays. A picture's rows start at one place within their pages whatever the allocator
// did: arrays of a page and more start on a page, smaller ones on a 64-byte line. (A blit reads its
// source rows just behind the destination rows it writes; where the two lie a few words apart
// within their pages the processor takes the loads for reloads of the stores and waits for them.)
struct PixelBitsFree {
    void operator()(std::uint32_t* bits) const noexcept;
};
using PixelBits = std::unique_ptr<std::uint32_t[], PixelBitsFree>;
// count words, not initialised. Throws std::bad_alloc.
PixelBits AllocatePixelBits(std::size_t count);
// A picture's array: pixels words, not initialised, then the guard word. Throws std::bad_alloc.
PixelBits AllocateGuardedBits(std::size_t pixels);

class MemoryImage : public Image {
public:
    // Registers with the image application (gImageApp), when there is one.
    MemoryImage();
    // Registers with the given application (none when null).
    explicit MemoryImage(ZestAppBase* app);
    // Copies every store but the textures. A source holding no pixels and no palette builds its
    // pixels for the copy and drops them again, so it is left as it was.
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // ---- Drawing into the ARGB pixels (MemoryImageDraw.cpp). The callers clip. ----
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                  int drawMode) override;
    void DrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Color& color,
                             int drawMode) override;
    void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                           const std::uint8_t* coverage, int coverX, int coverY, int coverStride,
                           int callerData) override;

    // ---- Rotated blits (MemoryImageRotate.cpp / DDImageRotate.cpp) ----
    // Bilinear, into the ARGB pixels. A source rectangle outside the source, a source that is not a
    // memory image or has no pixels, and a turned rectangle that misses the clip draw nothing.
    void BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect,
                          const Rect& clip, const Color& color, int drawMode, double angle,
                          float centerX, float centerY) override;
    // The destination area of a rotated blit cut to the clip; false when it is empty. Reads no
    // image.
    static bool GetRotatedBounds(const float& x, const float& y, const Rect& sourceRect,
                                 const Rect& clip, double angle, RectD& bounds, float centerX,
                                 float centerY);
    // ---- end of rotated blits ----

    // ---- Plain, additive and mirrored blits (MemoryImageBlit.cpp / DDImageBlit.cpp) ----
    // Draw mode 0 blends normally, 1 adds; other modes draw nothing. A source rectangle that does
    // not lie inside the source draws nothing; what reaches past this image is cut off.
    void BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                   int drawMode) override;
    // Sub-pixel positions are sampled by this image's rotated blit at angle 0.
    void BlitImageF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                    const Color& color, int drawMode) override;
    // Source over the ARGB pixels, composing the alpha; ends with BitsChanged.
    void BlitNormal(Image* source, int x, int y, const Rect& sourceRect, const Color& color);
    // Saturating add of the (alpha- and colour-weighted) source; the alpha bytes stay. Ends with
    // BitsChanged.
    void BlitAdditive(Image* source, int x, int y, const Rect& sourceRect, const Color& color);
    // ---- end of plain blits ----

    // ---- Stretched blits (StretchBlit.cpp) ----
    // Nearest-pixel or filtered into the ARGB pixels. A source rectangle outside the source draws
    // nothing; the clip is held to this image.
    void BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                            const Rect& clip, const Color& color, int drawMode,
                            bool nearest) override;
    // dc: the destination rectangle inside the clip; sd: the part of the source rectangle that
    // maps onto it, in source pixels. False when nothing is visible.
    static bool GetStretchRects(const Rect& sourceRect, const Rect& clip, const Rect& destRect,
                                RectD& sd, Rect& dc);
    // The same for a destination drawn mirrored left to right.
    static bool GetStretchRectsMirrored(const Rect& sourceRect, const Rect& clip,
                                        const Rect& destRect, RectD& sd, Rect& dc);
    // sd onto dc by nearest pixel; draws only with Color::White and ignores the draw mode.
    void StretchBlitNearest(Image* source, const Rect& dc, const RectD& sd, const Color& color,
                            int drawMode);
    // sd onto dc, resampled by fixed-point area (shrinking) or linear (enlarging) weights; the
    // colour and the draw mode are not used.
    void StretchBlitFiltered(Image* source, const Rect& dc, const RectD& sd, const Color& color,
                             int drawMode);
    // ---- end of stretched blits ----

    // ---- Transformed and triangle draws (ImageTransformed.cpp) ----
    // Both draw through the software rasterizer into the ARGB pixels; the draw mode is not read.
    void BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                         const Color& color, int drawMode, const Rect& sourceRect,
                         bool linearFilter) override;
    void BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count,
                               const Rect& clip, const Color& color, int drawMode, float offsetX,
                               float offsetY, bool linearFilter) override;
    // The source rectangle as a quad centred on the origin, through the matrix, placed at (x, y)
    // less half a pixel. Draws nothing for a source that is not a memory image.
    static void BltMatrixHelper(Image* source, float x, float y, const Matrix3& matrix,
                                const Rect& clip, const Color& color, int drawMode,
                                const Rect& sourceRect, void* bits, std::int32_t pitch,
                                int formatCode, bool linearFilter);
    // Each triangle moved by (offsetX, offsetY) and drawn alone, with vertex colours when any of
    // its three colours is not 0; untextured for a source that is not a memory image.
    static void BltTrianglesTexHelper(Image* source, const TriVertex* triangles, int count,
                                      const Rect& clip, const Color& color, int drawMode,
                                      void* bits, std::int32_t pitch, int formatCode,
                                      float offsetX, float offsetY, bool linearFilter);
    // ---- end of transformed draws ----

    // ---- Pixel stores ----
    // The native copy for the display's pixel format: 256 entries with a palette, else one word per
    // pixel. Null when there is no display or no pixels can be had.
    virtual std::uint32_t* GetNativeBits(NativeDisplay* display);
    // One byte per pixel: how many pixels, counting itself, remain in its run of equal alpha class
    // (0, 255, other) within its row, at most 255. Null when no pixels can be had.
    virtual std::uint8_t* GetRunLengthAlpha();
    // The same over whether the pixel's native colour is not black.
    virtual std::uint8_t* GetRunLengthAdditive(NativeDisplay* display);
    // Drops the ARGB pixels, keeping the picture in the native copy (2D) or the textures (3D);
    // remembered, so every Reinit purges again.
    virtual void PurgeBits();
    // Drops the native copy and both run-length maps (building the pixels first when they are the
    // only copy).
    virtual void DropSoftwareCopies();
    // Has the display free this image's textures.
    virtual void DropDeviceData();
    virtual void DropAllCopies();
    // Palettises and purges again as asked before; run after every display mode change.
    virtual void Reinit();
    // Every write into mBits ends with this: counts the change and drops the derived caches.
    virtual void BitsChanged();
    // Recomputes mHasTrans and mHasAlpha after a change, unless SetImageMode forced them.
    virtual void AnalyseBits();
    // Drops what depends on the display format (native copy, additive map); the alpha map stays.
    virtual void DropNativeData();
    // Every pixel transparent black; nothing when no pixels can be had.
    virtual void Clear();
    // Copies width x height ARGB pixels in; drops the palette.
    virtual void SetBits(const std::uint32_t* bits, std::int32_t width, std::int32_t height,
                         bool analyse = true);
    // A new size with no pixels (reads as all zero) and both transparency flags set.
    virtual void Create(std::int32_t width, std::int32_t height);
    // The ARGB pixels, rebuilt from the palette, the native copy or the textures when missing, else
    // zeroed. Null only where a subclass cannot make them.
    virtual std::uint32_t* GetBits();
    virtual void SetImageMode(bool hasTrans, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    // For a picture whose pixels change before nearly every draw: blits into memory images build
    // no alpha run map for it (one would serve a single draw) and step through its rows instead,
    // drawing the same pixels. Other blits are not concerned.
    void SetWithoutRunMap(bool without) { mWithoutRunMap = without; }
    // False (nothing changed) when the picture has more than 256 distinct ARGB values.
    virtual bool Palettize();

    // mWidth * mHeight, without overflow; 0 for an empty image.
    std::size_t PixelCount() const
    {
        return (mWidth > 0 && mHeight > 0) ? std::size_t(mWidth) * std::size_t(mHeight) : 0;
    }

    // Rasterizer destination code: 0x888 (alpha ignored) or 0x8888.
    std::int32_t GetPixelFormatCode() const
    {
        return (mForced && !mHasAlpha && !mHasTrans) ? 0x888 : 0x8888;
    }

    PixelBits mBits; // width * height pixels, then the guard word
    std::int32_t mBitsVersion = 0;
    TextureData* mTextureData = nullptr; // made and freed by the 3D back-end
    std::uint32_t mTextureHints = 0;     // 1 "minsubdivide", 4 "a4r4g4b4", 8 "a8r8g8b8"
    std::unique_ptr<std::uint32_t[]> mPalette;       // 256 ARGB entries
    std::unique_ptr<std::uint8_t[]> mPaletteIndices; // one per pixel
    bool mForced = false;
    bool mHasTrans = false;
    bool mHasAlpha = false;
    // The last analysis found every pixel fully transparent: a blit of the picture draws nothing.
    bool mNothingVisible = false;
    bool mVolatile = false;
    bool mWithoutRunMap = false; // see SetWithoutRunMap
    bool mWantPurge = false;
    bool mWantPalette = false;
    // The derived stores come from, and go back to, the keep of freed blocks (PixelStore.h).
    pixel_store::Buffer<std::uint32_t> mNativeAlpha; // 256 entries with a palette, else one per pixel
    // Names the words of mNativeAlpha: a number no other copy made in this process has, so that
    // caches can know a palette by it without comparing its words. The words are not changed in
    // place once made; new words come through dropping the copy and making it again.
    std::uint64_t mNativeSerial = 0;
    pixel_store::Buffer<std::uint8_t> mRLAlpha;
    pixel_store::Buffer<std::uint8_t> mRLAdditive;
    bool mNeedsAnalysis = false;
    ZestAppBase* mApp = nullptr; // not owned

protected:
    // The application while it is alive: images that outlive it reach it no more.
    ZestAppBase* LiveApp() const;

private:
    // The pixel format the native copy was made for; the conversion back uses it, so the copy is
    // read as it was written even when no display is around any more.
    struct NativeFormat {
        std::uint32_t mMask[3] = {}; // red, green, blue
        std::int32_t mShift[3] = {};
        std::int32_t mWidth[3] = {};
    };

    void ConvertNativeToBits(std::uint32_t* out) const;

    NativeFormat mNativeFormat;
};

// Fills indices (width * height bytes) and palette (256 entries, in the order the colours first
// occur; entries past the last colour are left alone). False when there are more than 256
// distinct ARGB values.
bool BuildPalette(const std::uint32_t* bits, std::int32_t width, std::int32_t height,
                  std::uint8_t* indices, std::uint32_t* palette);

} // namespace Zest
