#pragma once
// The drawing context every draw function receives. It carries a target image and a drawing state
// (translation, scale, clip, colour, font, draw mode, flags), turns each request into target pixels,
// clips it where the image operation expects a clipped request, and calls one operation of the
// target image; it never touches pixels itself. PushState / PopState save and restore the state.
#include <list>
#include <string>

#include "framework/graphics/Color.h"
#include "framework/graphics/Transform.h"

namespace Zest {

class Font;
class Image;
struct TriVertex;

// The state a context carries and saves; a plain record, copied field by field.
class GraphicsState {
public:
    // Not owned; the empty image when the context was built on none.
    Image* mDestImage = nullptr;
    float mTransX = 0.0f;
    float mTransY = 0.0f;
    // Read only by DrawImage (both forms); fixed point (mScaleOrigX, mScaleOrigY).
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mScaleOrigX = 0.0f;
    float mScaleOrigY = 0.0f;
    // In target pixels.
    Rect mClipRect;
    Color mColor;
    // Not owned.
    Font* mFont = nullptr;
    // 0 normal, 1 additive.
    int mDrawMode = 0;
    // Images modulated by mColor; otherwise by Color::White.
    bool mColorizeImages = false;
    bool mNearestStretch = false;
    // Inline colour tags interpreted by the text drawing.
    bool mColorTags = true;
    // Filtered sampling for the matrix and triangle operations.
    bool mSmoothTransforms = false;
    // The target is the display's back buffer in 3D mode.
    bool mIs3D = false;

    void CopyFrom(const GraphicsState& other) { *this = other; }
    void Assign(const GraphicsState& other) { *this = other; }
};

class Graphics : public GraphicsState {
public:
    // Clip is the whole image. No image: draws into the empty image, clip (0, 0, 0, 0).
    explicit Graphics(Image* image = nullptr);
    // The other's state; its saved-state stack is not copied.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // A copy built by the copy constructor; the caller owns it.
    Graphics* Clone() const;

    void PushState();
    // An empty stack changes nothing.
    void PopState();

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(int drawMode) { mDrawMode = drawMode; }
    int GetDrawMode() const { return mDrawMode; }
    void SetColorizeImages(bool colorize) { mColorizeImages = colorize; }
    bool GetColorizeImages() const { return mColorizeImages; }
    void SetNearestStretch(bool nearest) { mNearestStretch = nearest; }
    bool GetNearestStretch() const { return mNearestStretch; }
    void SetSmoothTransforms(bool smooth) { mSmoothTransforms = smooth; }
    bool GetSmoothTransforms() const { return mSmoothTransforms; }
    void SetColorTags(bool colorTags) { mColorTags = colorTags; }
    bool GetColorTags() const { return mColorTags; }
    Image* GetDestImage() const { return mDestImage; }
    const Rect& GetClipRect() const { return mClipRect; }

    void Translate(int dx, int dy);
    // Narrows the clip to its intersection with the translated rectangle.
    void ClipRect(int x, int y, int width, int height);
    void ClipRect(const Rect& rect);

    void FillRect(int x, int y, int width, int height);
    void FillRect(const Rect& rect);
    // An outline covering width + 1 by height + 1 pixels.
    void DrawRect(int x, int y, int width, int height);
    void DrawRect(const Rect& rect);
    void DrawLine(int x1, int y1, int x2, int y2);
    // Clips the segment to the clip rectangle, whose last column and row are x + width - 1 and
    // y + height - 1; the end points may come back swapped. False when nothing is left.
    bool DrawLineClip(double& x1, double& y1, double& x2, double& y2) const;
    // Through the font, when one is set; (x, y) untranslated, y the baseline.
    void DrawString(const std::u16string& text, int x, int y);
    // --- tagged and wrapped text (GraphicsText.cpp) ---
    // Colour tags in the text (while colour tags are on): "^RRGGBB^" sets red, green and blue
    // (alpha kept), "^oldclr^" returns to oldColor, "^^" is one "^"; the eighth character of a tag
    // is skipped whatever it is, and tags have no width. A tag that does not fit before the end of
    // the range ends it.
    // Draws (or with draw false only measures) text[start, start + length) with its left at x and
    // baseline y. justification: 0 centred in width, 1 right-aligned, anything else left. length
    // negative: to the end. oldColor: packed 0xAARRGGBB, -1 for the current colour. Returns the
    // width without the tags; the colour of the last tag stays set. No font: 0, nothing drawn.
    int DrawTaggedString(const std::u16string& text, int x, int y, int width, int justification,
                         bool draw = true, int start = 0, int length = -1, int oldColor = -1);
    // Word-wraps text into rect's width (its height is not used) and draws line by line.
    // lineSpacing -1: the font's. widest (optional) receives the widest line; lineWidth (optional)
    // gives the indent of the first line and receives the width of the last. Only the first length
    // characters are drawn (negative: all). Returns the height from rect's top to the bottom of the
    // last line; the colour is restored.
    int DrawWrappedText(const Rect& rect, const std::u16string& text, int lineSpacing = -1,
                        int justification = -1, int* widest = nullptr, int length = -1,
                        int* lineWidth = nullptr);
    // The height DrawWrappedText would give for a left-aligned text of this width; draws nothing.
    int MeasureWrappedText(int width, const std::u16string& text, int lineSpacing = -1,
                           int* widest = nullptr);
    // --- end tagged and wrapped text ---

    // Images. A null image draws nothing. The scale applies to DrawImage only.
    void DrawImage(Image* image, int x, int y);
    // Nothing when the source rectangle reaches outside the image.
    void DrawImage(Image* image, int x, int y, const Rect& sourceRect);
    void DrawImageF(Image* image, float x, float y);
    void DrawImageF(Image* image, float x, float y, const Rect& sourceRect);
    void DrawImageScaled(Image* image, int x, int y, int width, int height);
    void DrawImageScaled(Image* image, const Rect& destRect, const Rect& sourceRect);
    // Mirrored left to right: the left of the destination shows the right of the source.
    void DrawImageMirror(Image* image, int x, int y, const Rect& sourceRect, bool mirror = true);
    void DrawImageMirrorScaled(Image* image, const Rect& destRect, const Rect& sourceRect,
                               bool mirror = true);
    // Angle in radians; the centre is relative to the source rectangle's top-left corner.
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                           const Rect& sourceRect);
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY);
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                          const Rect& sourceRect);
    void DrawImageRotatedAboutCenter(Image* image, int x, int y, double angle);
    void DrawImageRotatedAboutCenter(Image* image, int x, int y, double angle, const Rect& sourceRect);
    void DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& sourceRect, float x = 0.0f,
                         float y = 0.0f);
    // triangles holds 3 * count vertices.
    void DrawTrianglesTex(Image* image, const TriVertex* triangles, int count);
    // The source rectangle's centre lands on (x, y) plus the transform's translations.
    void DrawImageTransformed(Image* image, const Transform2D& transform, const Rect& sourceRect,
                              float x, float y);
    // Nine-part box: corners drawn once, edges and centre tiled (not stretched) to fill dest.
    void DrawImageBox(const Rect& destRect, Image* image);
    void DrawImageBox(const Rect& sourceRect, const Rect& destRect, Image* image);

protected:
    // With subPixel set, the simple paths keep float positions.
    void DrawImageTransformed(Image* image, const Transform2D& transform, const Rect& sourceRect,
                              float x, float y, bool subPixel);

private:
    // Whether the target is the display's back buffer in 3D mode.
    bool ComputeIs3D() const;
    // The colour images are modulated by.
    const Color& ImageColor() const { return mColorizeImages ? mColor : Color::White; }

    std::list<GraphicsState> mStateStack;
};

} // namespace Zest
