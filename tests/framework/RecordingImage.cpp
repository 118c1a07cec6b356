/*
 * Records each image operation into mCalls as an ImageCall and formats the recorded calls as text
 * for failure messages. Every override first calls Record, which appends a fresh ImageCall
 * carrying the operation and, for painting operations, the colour and mode. The anonymous helpers
 * then fill in the fields that one kind of operation shares. FillPolygon, DrawRect and FillSpans
 * also run the Image base after recording, so any calls the base makes back into this object are
 * appended after the outer one. All other overrides only record and draw nothing.
 */
#include "RecordingImage.h"

#include <sstream>

namespace Zest::test {

// Gives each enumerator its own spelling; a value outside the enumerators, such as one cast from
// an int, falls through to "?".
const char* ImageOpName(ImageOp op)
{
    switch (op) {
    case ImageOp::FillPolygon: return "FillPolygon";
    case ImageOp::FillRect: return "FillRect";
    case ImageOp::DrawRect: return "DrawRect";
    case ImageOp::ClearRect: return "ClearRect";
    case ImageOp::DrawLine: return "DrawLine";
    case ImageOp::DrawAntiAliasedLine: return "DrawAntiAliasedLine";
    case ImageOp::FillSpans: return "FillSpans";
    case ImageOp::FillSpansCoverage: return "FillSpansCoverage";
    case ImageOp::BlitImage: return "BlitImage";
    case ImageOp::BlitImageF: return "BlitImageF";
    case ImageOp::BlitImageRotated: return "BlitImageRotated";
    case ImageOp::BlitImageStretched: return "BlitImageStretched";
    case ImageOp::BlitImageMatrix: return "BlitImageMatrix";
    case ImageOp::BlitTrianglesTextured: return "BlitTrianglesTextured";
    case ImageOp::BlitImageMirrored: return "BlitImageMirrored";
    case ImageOp::BlitImageStretchedMirrored: return "BlitImageStretchedMirrored";
    }
    return "?";
}

namespace {

// No spaces and no names, so Rect(1, 2, 3, 4) reads "(1,2,3,4)".
std::string RectText(const Rect& r)
{
    std::ostringstream out;
    out << "(" << r.mX << "," << r.mY << "," << r.mWidth << "," << r.mHeight << ")";
    return out.str();
}

// The fields that operations of one kind share, filled into a fresh call.

// The polygon's and the triangles' offset.
void SetOffset(ImageCall& call, double offsetX, double offsetY)
{
    // FillPolygon passes int offsets and BlitTrianglesTextured passes float ones; both are widened
    // to double and share x1, y1 with the blits' position.
    call.x1 = offsetX;
    call.y1 = offsetY;
}

void SetEnds(ImageCall& call, double x1, double y1, double x2, double y2)
{
    call.x1 = x1;
    call.y1 = y1;
    call.x2 = x2;
    call.y2 = y2;
}

void SetSpans(ImageCall& call, const Span* spans, int count)
{
    // Spans are copied only for a non-null pointer and a positive count, but count is stored as
    // passed, so a null pointer or a negative count shows up as a count with an empty spans.
    if (spans && count > 0) call.spans.assign(spans, spans + count);
    call.count = count;
}

// A blit to a point.
ImageCall& SetBlit(ImageCall& call, Image* source, double x, double y, const Rect& sourceRect)
{
    // Returns the call so that callers can chain the extra fields of their own operation, as
    // BlitImageF does with clip.
    call.source = source;
    call.x1 = x;
    call.y1 = y;
    call.sourceRect = sourceRect;
    return call;
}

void SetStretched(ImageCall& call, Image* source, const Rect& destRect, const Rect& sourceRect,
                  const Rect& clip, bool nearest)
{
    call.source = source;
    call.rect = destRect;
    call.sourceRect = sourceRect;
    call.clip = clip;
    // In the stretched blits, flag holds nearest; the matrix and triangle blits use the same field
    // for linearFilter.
    call.flag = nearest;
}

} // namespace

std::string Describe(const ImageCall& call)
{
    std::ostringstream out;
    // Prints the shared fields for every operation, including those it leaves at their defaults.
    // Spans, points, vertices, matrix, angle, centre and flag are not printed.
    out << ImageOpName(call.op) << " rect" << RectText(call.rect) << " src" << RectText(call.sourceRect)
        << " clip" << RectText(call.clip) << " at(" << call.x1 << "," << call.y1 << ")-(" << call.x2 << ","
        << call.y2 << ") colour(" << call.color.mRed << "," << call.color.mGreen << "," << call.color.mBlue
        << "," << call.color.mAlpha << ") mode " << call.drawMode;
    return out.str();
}

RecordingImage::RecordingImage(std::int32_t width, std::int32_t height)
{
    // The size goes straight into the base image's members; the defaults make a 0 x 0 image.
    mWidth = width;
    mHeight = height;
}

ImageCall& RecordingImage::Record(ImageOp op)
{
    // The returned reference stays valid only until mCalls grows again, so each caller must fill
    // its fields before anything else records.
    ImageCall& call = mCalls.emplace_back();
    call.op = op;
    return call;
}

ImageCall& RecordingImage::Record(ImageOp op, const Color& color, int drawMode)
{
    ImageCall& call = Record(op);
    call.color = color;
    call.drawMode = drawMode;
    return call;
}

// Returns copies in recorded order; an op that never ran gives an empty vector.
std::vector<ImageCall> RecordingImage::CallsOf(ImageOp op) const
{
    std::vector<ImageCall> result;
    for (const ImageCall& call : mCalls)
        if (call.op == op) result.push_back(call);
    return result;
}

std::string RecordingImage::Log() const
{
    std::string text;
    // One line per call, each ending in a newline; no calls gives an empty string.
    for (const ImageCall& call : mCalls) text += Describe(call) + "\n";
    return text;
}

bool RecordingImage::FillPolygon(const PolygonPoint* points, int count, const Rect* clip,
                                 const Color& color, int drawMode, int offsetX, int offsetY,
                                 int callerData)
{
    {
        // The inner block ends the life of call before the base runs, because the base may record
        // further calls that reallocate mCalls.
        ImageCall& call = Record(ImageOp::FillPolygon, color, drawMode);
        if (points && count > 0) call.points.assign(points, points + count);
        call.count = count;
        // hasClip tells a null clip apart from a passed clip that happens to equal the default
        // Rect.
        call.hasClip = clip != nullptr;
        if (clip) call.clip = *clip;
        SetOffset(call, offsetX, offsetY);
        call.callerData = callerData;
    }
    // The caller gets whatever the base reports.
    return Image::FillPolygon(points, count, clip, color, drawMode, offsetX, offsetY, callerData);
}

void RecordingImage::FillRect(const Rect& rect, const Color& color, int drawMode)
{
    // Only recorded; nothing is painted and the base is not run.
    Record(ImageOp::FillRect, color, drawMode).rect = rect;
}

void RecordingImage::DrawRect(const Rect& rect, const Color& color, int drawMode)
{
    // Recorded before the base runs: its FillRect calls grow the vector and would leave a held
    // reference dangling.
    Record(ImageOp::DrawRect, color, drawMode).rect = rect;
    Image::DrawRect(rect, color, drawMode);
}

void RecordingImage::ClearRect(const Rect& rect)
{
    // Clearing takes no colour or mode, so those fields keep their defaults.
    Record(ImageOp::ClearRect).rect = rect;
}

void RecordingImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                              int drawMode)
{
    SetEnds(Record(ImageOp::DrawLine, color, drawMode), x1, y1, x2, y2);
}

void RecordingImage::DrawAntiAliasedLine(double x1, double y1, double x2, double y2,
                                         const Color& color, int drawMode)
{
    SetEnds(Record(ImageOp::DrawAntiAliasedLine, color, drawMode), x1, y1, x2, y2);
}

void RecordingImage::FillSpans(const Span* spans, int count, const Color& color, int drawMode)
{
    SetSpans(Record(ImageOp::FillSpans, color, drawMode), spans, count);
    // The recorded call is complete before the base runs, so calls the base makes are appended
    // after it without touching it.
    Image::FillSpans(spans, count, color, drawMode);
}

void RecordingImage::FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                       const std::uint8_t* coverage, int coverX, int coverY,
                                       int coverStride, int callerData)
{
    ImageCall& call = Record(ImageOp::FillSpansCoverage, color, drawMode);
    SetSpans(call, spans, count);
    // Only the pointer is kept; the coverage bytes are not copied, so reading them later needs the
    // caller's buffer to be alive.
    call.coverage = coverage;
    call.coverX = coverX;
    call.coverY = coverY;
    call.coverStride = coverStride;
    call.callerData = callerData;
}

void RecordingImage::BlitImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                               int drawMode)
{
    // The int position is widened into x1, y1; the source pointer is stored, not the image.
    SetBlit(Record(ImageOp::BlitImage, color, drawMode), source, x, y, sourceRect);
}

void RecordingImage::BlitImageF(Image* source, float x, float y, const Rect& sourceRect,
                                const Rect& clip, const Color& color, int drawMode)
{
    SetBlit(Record(ImageOp::BlitImageF, color, drawMode), source, x, y, sourceRect).clip = clip;
}

void RecordingImage::BlitImageRotated(Image* source, float x, float y, const Rect& sourceRect,
                                      const Rect& clip, const Color& color, int drawMode, double angle,
                                      float centerX, float centerY)
{
    // The angle and centre are kept as passed, with no conversion.
    ImageCall& call = SetBlit(Record(ImageOp::BlitImageRotated, color, drawMode), source, x, y, sourceRect);
    call.clip = clip;
    call.angle = angle;
    call.centerX = centerX;
    call.centerY = centerY;
}

void RecordingImage::BlitImageStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                                        const Rect& clip, const Color& color, int drawMode, bool nearest)
{
    SetStretched(Record(ImageOp::BlitImageStretched, color, drawMode), source, destRect, sourceRect, clip,
                 nearest);
}

void RecordingImage::BlitImageMatrix(Image* source, float x, float y, const Matrix3& matrix,
                                     const Rect& clip, const Color& color, int drawMode,
                                     const Rect& sourceRect, bool linearFilter)
{
    ImageCall& call = SetBlit(Record(ImageOp::BlitImageMatrix, color, drawMode), source, x, y, sourceRect);
    call.matrix = matrix;
    call.clip = clip;
    // Here flag holds linearFilter.
    call.flag = linearFilter;
}

void RecordingImage::BlitTrianglesTextured(Image* source, const TriVertex* triangles, int count,
                                           const Rect& clip, const Color& color, int drawMode,
                                           float offsetX, float offsetY, bool linearFilter)
{
    ImageCall& call = Record(ImageOp::BlitTrianglesTextured, color, drawMode);
    call.source = source;
    // count is the number of triangles, so 3 * count vertices are copied; for example, count 2
    // copies six vertices.
    if (triangles && count > 0) call.vertices.assign(triangles, triangles + 3 * count);
    call.count = count;
    call.clip = clip;
    SetOffset(call, offsetX, offsetY);
    call.flag = linearFilter;
}

void RecordingImage::BlitImageMirrored(Image* source, int x, int y, const Rect& sourceRect,
                                       const Color& color, int drawMode)
{
    // Records the same fields as BlitImage; only op tells the two apart.
    SetBlit(Record(ImageOp::BlitImageMirrored, color, drawMode), source, x, y, sourceRect);
}

void RecordingImage::BlitImageStretchedMirrored(Image* source, const Rect& destRect,
                                                const Rect& sourceRect, const Rect& clip,
                                                const Color& color, int drawMode, bool nearest)
{
    SetStretched(Record(ImageOp::BlitImageStretchedMirrored, color, drawMode), source, destRect, sourceRect,
                 clip, nearest);
}

} // namespace Zest::test
