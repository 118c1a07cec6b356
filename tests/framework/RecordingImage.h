#pragma once
// A test double that records every image operation called on it, with its arguments, so that tests
// can check what the drawing context and the image base ask of an image. DrawRect, FillSpans and
// FillPolygon also run the base behaviour after recording, so the FillRect calls the base builds on
// them are recorded too (after the outer call).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "framework/display/Image.h"
#include "support/ZestPrinters.h"


namespace Zest::test {

enum class ImageOp {
    FillPolygon,
    FillRect,
    DrawRect,
    ClearRect,
    DrawLine,
    DrawAntiAliasedLine,
    FillSpans,
    FillSpansCoverage,
    BlitImage,
    BlitImageF,
    BlitImageRotated,
    BlitImageStretched,
    BlitImageMatrix,
    BlitTrianglesTextured,
    BlitImageMirrored,
    BlitImageStretchedMirrored,
};

const char* ImageOpName(ImageOp op);

// One call. Fields an operation does not take keep their defaults.
struct ImageCall {
    ImageOp op = ImageOp::FillRect;
    Image* source = nullptr;
    // FillRect, DrawRect, ClearRect: the rectangle; the stretched blits: the destination.
    Rect rect;
    Rect sourceRect;
    Rect clip;
    // FillPolygon: whether a clip was passed.
    bool hasClip = false;
    Color color;
    int drawMode = 0;
    // Lines: the end points. Blits: x, y in x1, y1. Offsets (polygon, triangles): x1, y1.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double angle = 0;
    float centerX = 0, centerY = 0;
    Matrix3 matrix;
    // Nearest (stretched blits) or linear filter (matrix, triangles).
    bool flag = false;
    // Spans, polygon points, triangles (3 vertices each), copied.
    std::vector<Span> spans;
    std::vector<PolygonPoint> points;
    std::vector<TriVertex> vertices;
    int count = 0;
    // FillSpansCoverage.
    const std::uint8_t* coverage = nullptr;
    int coverX = 0, coverY = 0, coverStride = 0;
    // The caller's last argument of FillPolygon and FillSpansCoverage.
    int callerData = 0;
};

std::string Describe(const ImageCall& call);

class RecordingImage : public Image {
public:
    RecordingImage(std::int32_t width = 0, std::int32_t height = 0);

    bool FillPolygon(const PolygonPoint* points, int count, const Rect* clip, const Color& color,
                     int drawMode, int offsetX, int offsetY, int callerData) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Color& color,
                             int drawMode) override;
    void FillSpans(const Span* spans, int count, const Color& color, int drawMode) override;
    void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                           const std::uint8_t* coverage, int coverX, int coverY, int coverStride,
                           int callerData) override;
    void BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                   int drawMode) override;
    void BlitImageF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                    const Color& color, int drawMode) override;
    void BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                          const Color& color, int drawMode, double angle, float centerX,
                          float centerY) override;
    void BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                            const Rect& clip, const Color& color, int drawMode, bool nearest) override;
    void BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                         const Color& color, int drawMode, const Rect& sourceRect,
                         bool linearFilter) override;
    void BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count, const Rect& clip,
                               const Color& color, int drawMode, float offsetX, float offsetY,
                               bool linearFilter) override;
    void BlitImageMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                           int drawMode) override;
    void BlitImageStretchedMirrored(Image* source, const Rect& destRect, const Rect& sourceRect,
                                    const Rect& clip, const Color& color, int drawMode,
                                    bool nearest) override;

    const std::vector<ImageCall>& Calls() const { return mCalls; }
    // The calls of one operation, in order.
    std::vector<ImageCall> CallsOf(ImageOp op) const;
    void ClearCalls() { mCalls.clear(); }
    // Every call, one per line, for failure messages.
    std::string Log() const;

private:
    ImageCall& Record(ImageOp op);
    // The colour and mode every painting operation takes.
    ImageCall& Record(ImageOp op, const Color& color, int drawMode);

    std::vector<ImageCall> mCalls;
};

} // namespace Zest::test
