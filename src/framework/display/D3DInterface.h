#pragma once
// The display's 3D back-end: the device (the screen's renderer), every memory image drawn through it as
// a grid of textures, and the drawing operations the 3D screen image routes to it. Main thread only;
// the image set changes under the display lock.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/RenderDevice.h"

namespace Zest {

class Color;
class DDInterface;
class MemoryImage;
class Matrix3;
class Rect;
struct TriVertex;
class VertexList;

// Records a failed device call: "operation: error" becomes the last 3D error and the setting
// "Test3D\RuntimeError" (through the application's registry writer). True when ok is false.
bool CheckDXError(bool ok, const std::string& operation, const std::string& error);

class D3DInterface {
public:
    // Empty image set, 640 x 480, no device; resets the process-wide texture limits.
    D3DInterface();
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Takes the window, the size, the device and the drawing target from the display and sets the
    // device up (InitD3D). False on the first failure, with the last 3D error set.
    bool Init(DDInterface* display);
    // The device qualifies only when accelerated with target textures; caps into the process-wide
    // state; the target cleared to opaque black.
    bool InitD3D();
    void UpdateViewport();
    // Ends the scene, gives back every image's textures, empties the image set, forgets the device.
    void Cleanup();

    // Makes the image's textures current; true when it has a texture format afterwards.
    bool CreateImageTexture(MemoryImage* image);
    // Frees the image's textures (on another thread than the main one: queued for the main thread).
    void RemoveImageTexture(MemoryImage* image);
    // Destroys the textures queued by other threads (main thread, before a scene).
    void DestroyQueuedTextures();
    // The 3D purge keeps the ARGB bits, so there is never anything to read back: false.
    bool RecoverBits(MemoryImage* image);

    // ---- Drawing (every operation begins the frame's scene first and does nothing when it cannot) ----
    bool PreDraw();
    void SetupDrawMode(std::int32_t drawMode);
    void SetLinearFilter(bool linear);
    void FillRect(const Rect& rect, const Color& color, std::int32_t drawMode);
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, std::int32_t drawMode);
    void FillPoly(const std::int32_t* points, std::int32_t count, const Rect* clip, const Color& color,
                  std::int32_t drawMode, std::int32_t tx, std::int32_t ty);
    void Blt(MemoryImage* image, float x, float y, const Rect& source, const Color& color, std::int32_t drawMode,
             bool linear);
    void BltTransformed(MemoryImage* image, const Rect* clip, const Color& color, std::int32_t drawMode,
                        const Rect& source, const Matrix3& matrix, bool linear, float x, float y, bool centred);
    void BltF(MemoryImage* image, float x, float y, const Rect& source, const Rect& clip, const Color& color,
              std::int32_t drawMode);
    void BltMirror(MemoryImage* image, float x, float y, const Rect& source, const Color& color,
                   std::int32_t drawMode, bool linear);
    void StretchBlt(MemoryImage* image, const Rect& dest, const Rect& source, const Rect& clip, const Color& color,
                    std::int32_t drawMode, bool nearest, bool mirrored);
    void BltRotated(MemoryImage* image, float x, float y, const Rect& clip, const Color& color,
                    std::int32_t drawMode, double angle, float centreX, float centreY, const Rect& source);
    void DrawTrianglesTex(const TriVertex* triangles, std::int32_t triangleCount, const Color& color,
                          std::int32_t drawMode, MemoryImage* image, float tx, float ty, bool linear);
    // The rectangle of the target to colour 0, unblended (the screen image's ClearRect).
    void ClearRect(const Rect& rect);
    // The frame is presented: the scene ends.
    void EndScene();

    // ---- Fields ----
    platform::WindowHandle mWindow = 0;
    std::int32_t mWidth = 640;
    std::int32_t mHeight = 480;
    DDInterface* mDisplay = nullptr;
    // The display's device and drawing target (both the display's).
    platform::RenderDevice* mDevice = nullptr;
    platform::RenderTexture* mDrawTarget = nullptr;
    // x, y, width, height of the window's client area.
    std::int32_t mViewport[4] = {0, 0, 0, 0};
    bool mInScene = false;
    // The thread that made the back-end, the only one that may call the device.
    std::uint64_t mMainThread = 0;
    // Blend of the last draw mode 0..2 (another mode keeps it).
    platform::BlendMode mBlend = platform::BlendMode::Blend;
    // Every image that owns textures; changed under the display lock.
    std::set<MemoryImage*> mImageSet;
    // Textures of images destroyed on other threads, destroyed by the main thread.
    std::vector<platform::RenderTexture*> mQueuedTextures;

private:
    // Draws a polygon (a fan) clipped to the rectangle.
    void DrawPolygonClipped(const VertexList& polygon, const Rect& clip, platform::RenderTexture* texture);
};

} // namespace Zest
