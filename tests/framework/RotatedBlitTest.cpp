// Rotated blits into ARGB memory and into 16- and 32-bit surfaces. Two placements are worked out
// by hand, so the expected pictures do not come from the code under test: at angle 0 and an
// integral position a destination pixel takes one source pixel with weight 0xFFFE, and every
// pixel of the source rectangle is drawn; at angle 0 and a position of half a pixel in x and y it
// mixes four source pixels with weights 16383, 16383, 16383 and 16385. A per-pixel model of the storing rules, written plainly per channel, gives the
// whole expected picture; single cases are checked against literal values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/RotatedBlit.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::DDImage;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::RectD;
using Zest::testing::ChannelLayout;
using Zest::testing::DisplayTestWorld;
using Zest::testing::MakeMemoryImage;
using Zest::testing::MakeSourceImage;
using Zest::testing::MemoryPixels;
using Zest::testing::ScrambledWord;
using Zest::testing::SetSurfacePixel;
using Zest::testing::SourceKind;
using Zest::testing::SurfaceLayout;
using Zest::testing::SurfacePixel;
using u32 = std::uint32_t;

// Packs four 8-bit values with alpha in the top byte and blue in the lowest. Nothing masks the
// inputs, so a value above 255 would spill into the next field. For example, Argb(255, 200, 100,
// 50) is 0xFFC86432, the source colour several tests use.
u32 Argb(u32 a, u32 r, u32 g, u32 b) { return a << 24 | r << 16 | g << 8 | b; }
// Channel c is 0 for red, 1 for green and 2 for blue, giving shifts of 16, 8 and 0. Alpha cannot
// be reached through this helper. The model's loops over c = 0..2 rely on this order.
u32 Ch(u32 argb, int c) { return (argb >> (16 - 8 * c)) & 0xFF; }

// The clip is larger than every destination it is passed with, so only the images' own edges cut
// the drawing. Tests that need a real cut pass their own clip.
const Rect kWholeClip(0, 0, 1000, 1000);

// ---- Pictures ----

// Varied colours and alphas (transparent, faint, partial, nearly and fully opaque); few enough
// distinct values to palettise.
u32 SourcePixel(int x, int y)
{
    // Alpha cycles with period 7 along (x + 2y) and each colour channel with period 5. A source
    // holds at most 7 × 5 × 5 × 5 distinct words, few enough for a palettised source. For example,
    // pixel (1, 0) has alpha kAlpha[1] = 1, red 37, green 128 and blue 200.
    static const u32 kAlpha[7] = {0, 1, 64, 128, 200, 252, 255};
    static const u32 kLevels[5] = {0, 37, 128, 200, 255};
    const u32 a = kAlpha[(x + 2 * y) % 7];
    return Argb(a, kLevels[(x + y) % 5], kLevels[(2 * x + 3 * y) % 5], kLevels[(3 * x + y) % 5]);
}

// Row-major with index y * width + x. ForEachDrawn and ForEachTurned index the same way, so a
// source rectangle inside a wider picture is addressed with the full width as stride.
std::vector<u32> SourcePixels(int width, int height)
{
    std::vector<u32> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(SourcePixel(x, y));
    return pixels;
}

// Used for test-parameter names and traces; any kind other than Argb prints as Palettised.
const char* KindName(SourceKind kind) { return kind == SourceKind::Argb ? "Argb" : "Palettised"; }

// ---- The model ----

struct Sample {
    // Sum of the four weighted alphas, each truncated on its own before adding. A single opaque
    // pixel at weight 0xFFFE gives (255 * 0xFFFE) >> 16 = 254, and four opaque pixels at the half
    // placement give 63 + 63 + 63 + 63 = 252.
    u32 mCoverage;
    // Each sum is the channel times its weighted alpha, added over the four pixels, so sums are
    // premultiplied at about 8 bits above channel scale. Red 200 at coverage 254 sums to 50800,
    // and 50800 >> 8 = 198.
    u32 mSum[3]; // red, green, blue
};

// Four pixels (p00, p10, p01, p11) with their weights; with scaleAlpha the coverage is scaled by
// the colour's alpha.
Sample ModelSample(const u32 (&p)[4], const u32 (&w)[4], bool scaleAlpha, u32 colourAlpha)
{
    // Starts at zero so that pixels with weight 0 or alpha 0 add nothing. A sample whose four
    // alphas all truncate to 0 keeps coverage 0, and the store rules then handle it as
    // transparent.
    Sample s{0, {0, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        // The product of alpha and weight is at most 255 × 0xFFFF, so it fits in 32 bits before
        // the shift. Truncating per pixel means the coverage can fall a few units below the exact
        // weighted sum.
        u32 a = ((p[k] >> 24) * w[k]) >> 16;
        if (scaleAlpha)
            a = (a * colourAlpha) >> 8;
        s.mCoverage += a;
        for (int c = 0; c < 3; ++c)
            s.mSum[c] += Ch(p[k], c) * a;
    }
    return s;
}

// Each mode fixes a colour and a draw mode: white or kTint with draw mode 0 (the Normal modes),
// white or kTint with draw mode 1 (the Add modes), and Mode2, which is white with draw mode 2.
enum class Mode { NormalWhite, NormalColour, AddWhite, AddColour, Mode2 };

const char* ModeName(Mode mode)
{
    // Any value not named above prints as Mode2, which is also Mode2's own name.
    switch (mode) {
    case Mode::NormalWhite: return "NormalWhite";
    case Mode::NormalColour: return "NormalColour";
    case Mode::AddWhite: return "AddWhite";
    case Mode::AddColour: return "AddColour";
    default: return "Mode2";
    }
}

// The fourth argument is the alpha, 160. The StoringRules literal for Color(255, 128, 64, 128)
// only works out with an alpha of 128 there: 254 scaled by 128 gives coverage 127.
const Color kTint(230, 120, 40, 160);

Color ColourOf(Mode mode)
{
    // Only the two Colour modes tint; every other mode draws with Color::White.
    return (mode == Mode::NormalColour || mode == Mode::AddColour) ? kTint : Color::White;
}

int DrawModeOf(Mode mode)
{
    // Maps Mode2 to 2, the two Add modes to 1 and the rest to 0. Both store rules treat any
    // nonzero draw mode as additive, which is why the "mode 2 adds like mode 1" case expects the
    // same word.
    return mode == Mode::Mode2 ? 2 : (mode == Mode::AddWhite || mode == Mode::AddColour) ? 1 : 0;
}

// Only a normal tinted draw scales coverage by the colour's alpha. AddColour instead applies
// per-channel multipliers inside the store rules, so its sample is built with scaleAlpha false.
bool ScalesCoverage(Mode mode) { return mode == Mode::NormalColour; }

// The memory rules.
u32 MemoryStore(u32 d, const Sample& s, Mode mode)
{
    const Color colour = ColourOf(mode);
    // Zero coverage leaves the whole word, alpha byte included, as it was. This is the
    // "transparent source leaves the pixel" cases for both normal and additive draws.
    if (s.mCoverage == 0)
        return d;
    if (DrawModeOf(mode) != 0) {
        // Additive stores keep the destination's alpha byte and add into each colour byte. For
        // example, 0x40102030 plus sums 50800, 25400 and 12700 (shifted to 198, 99 and 49) gives
        // 0x40D68361.
        u32 out = d & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            u32 add = s.mSum[c] >> 8;
            if (mode == Mode::AddColour) {
                const u32 cc = c == 0 ? colour.mRed : c == 1 ? colour.mGreen : colour.mBlue;
                const u32 m = cc * u32(colour.mAlpha) / 255;
                // The tint multiplier is channel × alpha / 255. Red drops the sum's low byte
                // before multiplying, while green and blue multiply the full sum and shift by 16,
                // so results can differ by one. For Color(255, 128, 0, 128) this gives red (198 *
                // 128) >> 8 = 99 and green (25400 * 64) >> 16 = 24, hence 0x40733830.
                add = c == 0 ? ((s.mSum[0] >> 8) * m) >> 8 : (s.mSum[c] * m) >> 16;
            }
            // Saturates each channel at 255 rather than carrying into the next byte. Over 0xC8
            // channels, 200 + 198 and 200 + 99 clip to 0xFF while blue 200 + 49 = 0xF9, giving
            // 0x40FFFFF9.
            out |= std::min<u32>(Ch(d, c) + add, 255) << (16 - 8 * c);
        }
        return out;
    }
    u32 value[3];
    // A white draw uses the premultiplied sums directly as 8-bit values. A tinted draw multiplies
    // them by (channel + 1). Red multiplies the whole sum and shifts by 16; green and blue shift
    // by 8 first, then multiply and shift by 8 again.
    if (mode == Mode::NormalWhite) {
        for (int c = 0; c < 3; ++c)
            value[c] = s.mSum[c] >> 8;
    } else {
        value[0] = ((s.mSum[0] * (u32(colour.mRed) + 1)) >> 16) & 0xFF;
        value[1] = (((s.mSum[1] >> 8) * (u32(colour.mGreen) + 1)) >> 8) & 0xFF;
        value[2] = (((s.mSum[2] >> 8) * (u32(colour.mBlue) + 1)) >> 8) & 0xFF;
    }
    // Coverage above 250 is stored fully opaque with no blending, whatever the destination's
    // alpha. Source alpha 252 gives coverage 251, so red 200 becomes (200 * 251) >> 8 = 196, as in
    // the "coverage 251 is still stored opaque" case.
    if (s.mCoverage > 250)
        return Argb(255, value[0], value[1], value[2]);
    const u32 da = d >> 24;
    // ao is the resulting alpha plus one, in 1..256. With coverage at most 250 and destination
    // alpha at most 255, the subtracted term is at most 255, so the division below never sees
    // zero. Over an opaque destination it is 256, which gives alpha 255 without a real division.
    const u32 ao = 256 - (((256 - da) * (256 - s.mCoverage)) >> 8);
    // For example, coverage 250 over alpha 0 gives ao = 256 - ((256 * 6) >> 8) = 250, so the
    // stored alpha is 249 = 0xF9.
    u32 out = (ao - 1) << 24;
    for (int c = 0; c < 3; ++c) {
        // The destination colour is premultiplied by its alpha, weighted by what the sample
        // leaves, and added to the premultiplied sample. Dividing by ao un-premultiplies the
        // result. For example, red 195 over alpha 0 becomes (195 * 256) / 250 = 199 = 0xC7.
        const u32 blended = ((value[c] << 8) + ((Ch(d, c) * da) >> 8) * (256 - s.mCoverage)) / ao;
        out |= (blended & 0xFF) << (16 - 8 * c);
    }
    return out;
}

// The surface rules; the fixed-layout 565 and 555 rules weight the destination in 32nds.
enum class SurfaceRule { General, Fixed565, Fixed555, Fixed32 };

// Computes the word a 16- or 32-bit surface holds after one sample, from the layout's field
// widths, masks and shifts. The additive branch reads each field through layout.Field, caps it at
// layout.Max and passes the packed word through layout.Stored.
u32 SurfaceStore(u32 d, const Sample& s, Mode mode, const ChannelLayout& layout, SurfaceRule rule)
{
    const Color colour = ColourOf(mode);
    const int* width = layout.mWidth;
    u32 out = 0;
    if (DrawModeOf(mode) != 0) {
        const u32 ca = u32(colour.mAlpha);
        // Even white multiplies by 255 × 255 / 255 = 255 rather than 256, so additive white on a
        // surface falls one unit below the memory rule. In the AdditiveWhiteScalesBy255 case this
        // gives red 197 rather than 198.
        const u32 m[3] = {u32(colour.mRed) * ca / 255, u32(colour.mGreen) * ca / 255,
                          u32(colour.mBlue) * ca / 255};
        // Sums are at about 16-bit scale, so shifting red by 16 - width before the multiplier, or
        // green and blue by 24 - width after it, lands each value in its field's bits. An 8-bit
        // field gives green (25400 * 255) >> 16 = 98.
        const u32 v[3] = {((s.mSum[0] >> (16 - width[0])) * m[0]) >> 8,
                          (s.mSum[1] * m[1]) >> (24 - width[1]),
                          (s.mSum[2] * m[2]) >> (24 - width[2])};
        for (int c = 0; c < 3; ++c)
            out |= std::min(v[c] + layout.Field(d, c), layout.Max(c)) << layout.mShift[c];
        return layout.Stored(out);
    }
    // Destination weight in 256ths. There is no opaque shortcut and no zero-coverage check here:
    // at coverage 0, keep is 256 and every term below reproduces the destination's fields.
    const u32 keep = 256 - s.mCoverage;
    // The fixed 565 and 555 rules apply only to white normal draws, as RuleFor selects them. Each
    // field is pulled out, weighted by keep >> 3 in 32nds and added to the sample shifted down to
    // the field's width.
    if (mode == Mode::NormalWhite && (rule == SurfaceRule::Fixed565 || rule == SurfaceRule::Fixed555)) {
        const bool is565 = rule == SurfaceRule::Fixed565;
        // Fields spread apart: green above, red and blue in place, each weighted in 32nds.
        const u32 rShift = is565 ? 11 : 10;
        const u32 gShift = 5;
        const u32 gBits = is565 ? 6 : 5;
        const u32 dr = (d >> rShift) & 0x1F, dg = (d >> gShift) & ((1u << gBits) - 1), db = d & 0x1F;
        // Coverage 254 leaves keep 2 and k 0, so the destination vanishes from every field.
        // Coverage 128 gives k 16, so a red field of 31 keeps (31 * 16) >> 5 = 15.
        const u32 k = keep >> 3;
        const u32 r = ((dr * k) >> 5) + ((s.mSum[0] >> 8) >> 3);
        // Green shifts by 8 - gBits: 2 for the 6-bit green of 565 and 3 for the 5-bit green of
        // 555, matching gShift 5 with rShift 11 or 10.
        const u32 g = ((dg * k) >> 5) + ((s.mSum[1] >> 8) >> (8 - gBits));
        const u32 b = ((db * k) >> 5) + ((s.mSum[2] >> 8) >> 3);
        return (r << rShift | g << gShift | b) & 0xFFFF;
    }
    u32 v[3];
    if (mode == Mode::NormalWhite) {
        for (int c = 0; c < 3; ++c)
            v[c] = s.mSum[c] >> (16 - width[c]);
    } else {
        // Tinted values multiply by (channel + 1) and shift by 24 - width. Blue drops its low byte
        // first and then shifts by 16 - width. These shift orders mirror the memory rule's
        // red-versus-green-and-blue split.
        v[0] = (s.mSum[0] * (u32(colour.mRed) + 1)) >> (24 - width[0]);
        v[1] = (s.mSum[1] * (u32(colour.mGreen) + 1)) >> (24 - width[1]);
        v[2] = ((s.mSum[2] >> 8) * (u32(colour.mBlue) + 1)) >> (16 - width[2]);
    }
    for (int c = 0; c < 3; ++c) {
        const u32 m = layout.mMask[c];
        // The destination field is scaled in place: (d & mask) × keep >> 8, then masked again so
        // bits shifted down from the field do not reach the one below. The channels are combined
        // by addition, not OR.
        out += (v[c] << layout.mShift[c]) + ((((d & m) * keep) >> 8) & m);
    }
    return layout.Stored(out);
}

// ---- The two placements ----

struct Placement {
    float mX;
    float mY;
    int mFirstK; // destination column offsets drawn, relative to trunc(x)
    int mLastK;
    int mFirstI; // rows drawn, relative to trunc(y)
    int mLastI;
    int mSourceDx; // the p00 sample of offset (k, i) is source pixel (k + dx, i + dy)
    int mSourceDy;
    // Weights for p00, p10, p01 and p11, in the order ModelSample and ForEachDrawn build the four
    // pixels.
    u32 mWeights[4];
};

// Integral: u = k << 16 and v = i << 16 exactly; every column and row, 0 .. W - 1 and 0 .. H - 1
// (the neighbours of the last ones have no weight).
Placement Integral(int x, int y, int w, int h)
{
    // Only p00 carries weight, 0xFFFE, so each destination pixel copies one source pixel at
    // coverage 254 for opaque alpha. Offsets 0..w - 1 cover the rectangle exactly.
    return {float(x), float(y), 0, w - 1, 0, h - 1, 0, 0, {0xFFFE, 0, 0, 0}};
}

// Half a pixel right and down: u = ((k - 1) << 16) + 0x8000, v likewise; columns 1 .. W - 1,
// rows 1 .. H - 1.
Placement Half(int x, int y, int w, int h)
{
    // Offset k samples source columns k - 1 and k, so offset 1 blends columns 0 and 1 and offset w
    // - 1 blends w - 2 and w - 1. That draws w - 1 columns. The weights add up to 16383 × 3 +
    // 16385 = 65534, the same total as the integral case.
    return {float(x) + 0.5f, float(y) + 0.5f, 1, w - 1, 1, h - 1, -1, -1,
            {16383, 16383, 16383, 16385}};
}

// Calls fn(destX, destY, sample) for every drawn pixel of a source rectangle (sx, sy, w, h).
template <class Fn>
void ForEachDrawn(const Placement& at, const std::vector<u32>& source, int sourceWidth, int sx,
                  int sy, bool scaleAlpha, u32 colourAlpha, const Fn& fn)
{
    // int() truncates toward zero, which equals trunc(x) as the Placement fields assume. Every
    // placement built here is at a non-negative position.
    const int bx = int(at.mX);
    const int by = int(at.mY);
    for (int i = at.mFirstI; i <= at.mLastI; ++i) {
        for (int k = at.mFirstK; k <= at.mLastK; ++k) {
            // Source coordinates of p00 for offset (k, i). They include the rectangle's own origin
            // (sx, sy), so a rectangle inside a wider picture reads the right pixels.
            const int px = sx + k + at.mSourceDx;
            const int py = sy + i + at.mSourceDy;
            const auto pixel = [&](int ox, int oy) {
                // Indexes the whole source picture row-major with sourceWidth as stride, not the
                // rectangle's width.
                return source[std::size_t(py + oy) * std::size_t(sourceWidth) + std::size_t(px + ox)];
            };
            // A neighbour without weight may lie past the rectangle: it is not read.
            const auto weighted = [&](int k4, int ox, int oy) { return at.mWeights[k4] != 0 ? pixel(ox, oy) : 0u; };
            const u32 p[4] = {pixel(0, 0), weighted(1, 1, 0), weighted(2, 0, 1), weighted(3, 1, 1)};
            // The destination pixel is bx + k, by + i. Pixels are visited row by row; each is
            // produced once, so the callback may update the expected word in place.
            fn(bx + k, by + i, ModelSample(p, at.mWeights, scaleAlpha, colourAlpha));
        }
    }
}

// Calls fn(destX, destY, sample) for every pixel that a turned draw processes, row by row as
// the span rules say; the four samples of every such pixel must lie inside the source rectangle.
// Along an axis whose step is a whole pixel or none, every pixel is drawn whose weighted samples
// lie inside instead; on whole coordinates (a fraction of 0 or 1) that takes in the last column or
// row, whose neighbour past it has no weight and is not read.
template <class Fn>
void ForEachTurned(float x, float y, const Rect& sourceRect, const Rect& clip, double angle,
                   float cx, float cy, const std::vector<u32>& source, int sourceWidth,
                   bool scaleAlpha, u32 colourAlpha, const Fn& fn)
{
    // A false result from GetRotatedBounds means no pixel is modelled, matching a draw that
    // changes nothing. Otherwise b holds the destination rows and columns to walk.
    RectD b;
    if (!MemoryImage::GetRotatedBounds(x, y, sourceRect, clip, angle, b, cx, cy))
        return;
    using i64 = std::int64_t;
    // Working in 64 bits keeps w << 16 and k × du from overflowing, even for far positions and
    // large k.
    const i64 w = sourceRect.mWidth, h = sourceRect.mHeight;
    const int bx = int(b.mX), by = int(b.mY);
    // Column offsets run from 0 to the truncated mWidth - 1, so a width of 5.6 gives 0..4. Rows
    // run while i < mHeight, so a height of 5.6 gives rows 0..5.
    const i64 lastColumn = i64(b.mWidth - 1.0);
    const double cosine = std::cos(angle), sine = std::sin(angle);
    // Per-column steps of the source coordinates, in 16.16 fixed point. At angle 0, du is 0x10000
    // and dv is 0. At π/2, cosine is below 1/65536 and truncates to 0 while dv is 0x10000, which
    // makes both axes aligned.
    const i64 du = std::int32_t(cosine * 65536.0), dv = std::int32_t(sine * 65536.0);
    // Offset of the first column's integer coordinate, not its centre, from the pivot's
    // destination position x + cx. It is worked out in double, so far-right positions keep their
    // sub-pixel fraction.
    const double dx0 = double(bx) - double(cx) - double(x);
    for (int i = 0; i < b.mHeight; ++i) {
        const int row = by + i;
        const double dy = double(row) - double(cy) - double(y);
        // Turns the row's offset back into source coordinates about the pivot and truncates to
        // 16.16; negative values truncate toward zero. At angle 0 with x = 5 and no pivot, u0 is
        // bx - 5, which is 0 when the bounds start at 5.
        const i64 u0 = std::int32_t((double(cx) + cosine * dx0 - sine * dy) * 65536.0);
        const i64 v0 = std::int32_t((double(cy) + sine * dx0 + cosine * dy) * 65536.0);
        i64 first = 0, last = lastColumn;
        const auto raise = [&](i64 value) { first = std::max(first, value); };
        const auto lower = [&](i64 value) { last = std::min(last, value); };
        // A step of a whole pixel or none keeps the fraction the same along the row. Such axes
        // skip the span formulas and are filtered pixel by pixel in the column loop.
        const auto aligned = [](i64 step) { return step == 0 || step == 0x10000 || step == -0x10000; };
        const bool alignedU = aligned(du), alignedV = aligned(dv);
        // Whole means the fraction, ignoring bit 0, is zero: 0x30001 counts as whole. Bit 0 is
        // dropped because the weights force it to 1 anyway.
        const bool wholeU = alignedU && (u0 & 0xFFFE) == 0, wholeV = alignedV && (v0 & 0xFFFE) == 0;
        if (alignedU) {
            // Filtered pixel by pixel below.
        } else if (du < 0) {
            if (u0 < 0) continue;
            // For a falling u, the start is the first offset from which the right neighbour has
            // come down inside. For example, w 11, du -0xC000 and u0 12 << 16 give (720896 -
            // 786432 - 163839) / -49152, which truncates 4.67 to 4; u is then 9 << 16.
            raise(((w << 16) - u0 - 0x27FFF) / du);
            // Ends the row about half a pixel above zero. With u0 12 << 16 and du -0xC000, (32767
            // - 786432) / -49152 truncates 15.3 to 15, where u is 0xC000.
            lower((0x7FFF - u0) / du);
        } else if (du > 0) {
            // A rising u that starts at or past the last column never comes back, so the whole row
            // is skipped.
            if ((u0 >> 16) >= w - 1) continue;
            // For example, u0 -0x18000 and du 0xC000 give (65536 + 98304) / 49152, which truncates
            // 3.33 to 3; u is then 0xC000. When u0 is at least one pixel the quotient is at most
            // 0, and the max keeps the start at 0.
            raise((0x10000 - u0) / du);
            // Last offset whose right neighbour, one pixel above u, still lies below w, subject to
            // the half-pixel margin in 0x17FFF.
            lower(((w << 16) - u0 - 0x17FFF) / du);
        } else if (u0 < 0 || u0 >= (w << 16) - 0x10000) {
            continue;
        }
        if (alignedV) {
            // Filtered pixel by pixel below.
        } else if (dv < 0) {
            // A falling v that starts below the source never enters it, so the whole row is
            // skipped.
            if (v0 < 0) continue;
            raise(((h << 16) - v0 - 0x27FFF) / dv);
            lower(-(v0 / dv));
        } else if (dv > 0) {
            if ((v0 >> 16) >= h - 1) continue;
            raise((0x10000 - v0) / dv);
            lower(((h << 16) - v0 - 0x17FFF) / dv);
        } else if (v0 < 0 || v0 >= (h << 16) - 0x10000) {
            continue;
        }
        // When the raises and lowers cross, first is above last and the row draws nothing.
        for (i64 k = first; k <= last; ++k) {
            const i64 u = u0 + k * du, v = v0 + k * dv;
            const i64 col = u >> 16, line = v >> 16;
            // Aligned: inside, up to the last pixel itself on whole coordinates.
            if (alignedU && (u < 0 || col > (wholeU ? w - 1 : w - 2)))
                continue;
            if (alignedV && (v < 0 || line > (wholeV ? h - 1 : h - 2)))
                continue;
            const i64 lastCol = wholeU ? w - 1 : w - 2, lastLine = wholeV ? h - 1 : h - 2;
            // The span rules for turned axes must already keep every sample inside. A sample
            // outside records a failure and abandons the model, so the picture comparison then
            // fails too.
            if (col < 0 || col > lastCol || line < 0 || line > lastLine) {
                ADD_FAILURE() << "a sample outside the source at row " << row << " column " << bx + k;
                return;
            }
            const auto px = [&](i64 ox, i64 oy) {
                // Past the last column or row only without weight: the pixel itself stands in.
                const i64 x1 = std::min(col + ox, w - 1), y1 = std::min(line + oy, h - 1);
                // The rectangle's origin is added after clamping, so a neighbour never reads the
                // picture's pixels outside the rectangle.
                return source[std::size_t((sourceRect.mY + y1) * sourceWidth + sourceRect.mX + x1)];
            };
            const u32 p[4] = {px(0, 0), px(1, 0), px(0, 1), px(1, 1)};
            // Bit 0 of each fraction is forced to 1, so fractions 0 and 1 give the same weights,
            // as do 0xFFFE and 0xFFFF. The weights add up to 65536 minus the truncations.
            const u32 fx = (u32(u) & 0xFFFE) | 1, fy = (u32(v) & 0xFFFE) | 1;
            // A whole fraction gives p00 (0xFFFF × 0xFFFF) >> 16 = 0xFFFE, the Integral weight.
            // Fraction 0x8000 becomes 0x8001 and gives 16383, 16383, 16383 and 16385, the Half
            // weights.
            const u32 weights[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16,
                                    (fx * (0x10000 - fy)) >> 16, ((0x10000 - fx) * fy) >> 16,
                                    (fx * fy) >> 16};
            fn(bx + int(k), row, ModelSample(p, weights, scaleAlpha, colourAlpha));
        }
    }
}

// Placements away from the truncation edges, turning through every quadrant (falling and rising
// u and v, and the quarter turns where one step is 0).
struct Turn {
    // Destination position, angle in radians (std::cos and std::sin take radians) and pivot,
    // passed unchanged to both the draw and ForEachTurned.
    float mX, mY;
    double mAngle;
    float mCx, mCy;
};
// Each entry is drawn in every listed mode, for every source kind and layout. The entries cover
// both signs of each step and the three whole-turn angles.
const Turn kTurns[] = {
    {9.3f, 7.6f, 0.5236, 5.2f, 3.7f},   {14.1f, 12.2f, 1.9, 0.3f, 0.0f},
    {20.7f, 19.45f, 3.3, 2.1f, 1.3f},   {6.15f, 22.3f, 4.4, 4.0f, 3.0f},
    {12.4f, 12.8f, -0.8, 6.6f, 2.2f},   {11.35f, 9.9f, std::numbers::pi / 2, 1.2f, 0.4f},
    {17.6f, 14.2f, std::numbers::pi, 3.3f, 2.8f}, {4.2f, 6.7f, 0.0, 0.0f, 0.0f},
    {301.7f, 12.3f, 0.35, 5.3f, 2.1f},
    // Rows whose span ends exactly where the falling u rule cuts at half a pixel.
    {9.67888451f, 6.07897091f, 3.8291935920715332, 2.21662974f, 1.49859977f},
    {7.87831116f, 9.04409981f, 2.2934865951538086, 1.01488793f, 4.59979439f},
    {11.1296978f, 13.4445887f, 2.3301723003387451, 3.43261862f, 1.87654281f},
};

// ---- Bounds ----

struct BoundsCase {
    const char* mName;
    float mX, mY;
    Rect mSource;
    Rect mClip;
    double mAngle;
    float mCx, mCy;
    bool mResult;
    RectD mBounds;
};

TEST(RotatedBounds, CornersCutToTheClip)
{
    const double half = std::numbers::pi / 2;
    // Each case gives the call's arguments and either the exact bounds expected or false. The
    // "quarter turn about the corner" case expects the turned square to occupy y 6..10 above the
    // position; the clip cases expect a clip meeting the picture only at its right edge to count
    // as a miss.
    const BoundsCase cases[] = {
        {"angle 0", 10, 20, Rect(3, 4, 8, 6), kWholeClip, 0.0, 0, 0, true, RectD(10, 20, 8, 6)},
        {"quarter turn about the corner", 10, 10, Rect(0, 0, 4, 4), kWholeClip, half, 0, 0, true,
         RectD(10, 6, 4, 4)},
        {"quarter turn about the centre", 10, 10, Rect(0, 0, 8, 4), kWholeClip, half, 4, 2, true,
         RectD(12, 8, 4, 8)},
        {"cut by the clip", 10, 20, Rect(0, 0, 8, 6), Rect(12, 21, 3, 100), 0.0, 0, 0, true,
         RectD(12, 21, 3, 5)},
        {"clip missed", 10, 20, Rect(0, 0, 8, 6), Rect(50, 50, 10, 10), 0.0, 0, 0, false, RectD()},
        {"clip touching the right edge", 10, 20, Rect(0, 0, 8, 6), Rect(18, 20, 5, 5), 0.0, 0, 0,
         false, RectD()},
        {"empty source", 10, 20, Rect(0, 0, 0, 6), kWholeClip, 0.0, 0, 0, false, RectD()},
        {"not a number", 10, 20, Rect(0, 0, 8, 6), kWholeClip, std::nan(""), 0, 0, false, RectD()},
        // Sums in single precision: in double the top would be -0.6416047811508179.
        {"single precision corners", 57.75f, 20.5f, Rect(0, 0, 37, 23), Rect(-100, -100, 1000, 1000),
         0.7, 4.0f, 0.5f, true, RectD(0x1.d2f2bcp+5, -0x1.48808p-1, 0x1.58ede8p+5, 0x1.4b6b5ep+5)},
    };
    // Each case checks the result and, on false, that the out argument keeps its sentinel.
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The -1 sentinel shows whether a refused call wrote to the out argument.
        RectD bounds(-1, -1, -1, -1);
        EXPECT_EQ(MemoryImage::GetRotatedBounds(c.mX, c.mY, c.mSource, c.mClip, c.mAngle, bounds,
                                                c.mCx, c.mCy),
                  c.mResult);
        if (c.mResult) {
            EXPECT_EQ(bounds, c.mBounds)
                << bounds.mX << " " << bounds.mY << " " << bounds.mWidth << " " << bounds.mHeight;
        } else {
            EXPECT_EQ(bounds, RectD(-1, -1, -1, -1)) << "the out argument is left alone";
        }
    }
}

TEST(RotatedBounds, ThirtyDegreesCoverTheTurnedCorners)
{
    // A 100 x 50 rectangle turned by 30 degrees about its corner: the turned corners lie near
    // (0, 0), (86.6, -50), (111.6, -6.7) and (25, 43.3) from (x, y).
    RectD bounds;
    // The position and pivot at the corner put the bounds' origin at (200, 100 - 50). The height
    // is 50 plus the 43.3 the bottom corner reaches below.
    ASSERT_TRUE(MemoryImage::GetRotatedBounds(200.0f, 100.0f, Rect(0, 0, 100, 50), kWholeClip,
                                              std::numbers::pi / 6, bounds, 0.0f, 0.0f));
    // Worked out in single precision: in double the width would be 111.60254037844385.
    EXPECT_EQ(bounds, RectD(200.0, 50.0, 111.6025390625, 93.30126953125))
        << bounds.mWidth << " " << bounds.mHeight;
}

// ---- Memory destination ----

class RotatedMemory : public ::testing::TestWithParam<SourceKind> {};

// Each RotatedMemory test runs once with an ARGB source and once with a palettised one, named by
// KindName.
INSTANTIATE_TEST_SUITE_P(Sources, RotatedMemory,
                         ::testing::Values(SourceKind::Argb, SourceKind::Palettised),
                         [](const auto& info) { return std::string(KindName(info.param)); });

TEST_P(RotatedMemory, AngleZeroAtAnIntegralPositionWritesEveryColumnAndRow)
{
    // Destination 16 × 10 around a 6 × 4 source placed at (5, 3), so drawn columns 5..10 and rows
    // 3..6 have untouched pixels on every side.
    constexpr int kW = 6, kH = 4, kDestW = 16, kDestH = 10;
    std::vector<u32> src(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            src[std::size_t(y * kW + x)] = Argb(255, 40 * u32(x), 60 * u32(y), 200);
    const auto source = MakeSourceImage(src, kW, kH, GetParam());
    const std::vector<u32> before(kDestW * kDestH, 0x11223344u);
    const auto dest = MakeMemoryImage(before, kDestW, kDestH);

    dest->BlitImageRotated(source.get(), 5.0f, 3.0f, Rect(0, 0, kW, kH), kWholeClip, Color::White,
                           0, 0.0, 0.0f, 0.0f);

    const std::vector<u32> after = MemoryPixels(*dest);
    for (int y = 0; y < kDestH; ++y) {
        for (int x = 0; x < kDestW; ++x) {
            const int k = x - 5, i = y - 3;
            u32 expected = 0x11223344u;
            // An opaque pixel at coverage 254 is stored opaque with each channel times 254 >> 8.
            // For example, blue 200 becomes 198, and red at offset 5 becomes (200 * 254) >> 8 =
            // 198.
            if (k >= 0 && k <= kW - 1 && i >= 0 && i <= kH - 1) // coverage 254: opaque, darkened
                expected = Argb(255, (40 * u32(k) * 254) >> 8, (60 * u32(i) * 254) >> 8,
                                (200 * 254) >> 8);
            EXPECT_EQ(after[std::size_t(y * kDestW + x)], expected) << "x " << x << " y " << y;
        }
    }
    // Even a draw that writes every pixel must mark the source as used.
    EXPECT_TRUE(source->mUsedAsSource);
}

TEST_P(RotatedMemory, SubPixelBlitsDrawEveryColumnAndRowWhoseSamplesLieInside)
{
    // The blit at a float position (a rotated blit at angle 0) of a 5 x 4 opaque source. Whole
    // coordinates draw every source column and row, the last ones included; a fraction draws the
    // destination pixels whose two (or four) samples lie inside, so one fewer along that axis.
    struct Case {
        const char* mName;
        float mX, mY;
        int mFirstColumn, mLastColumn, mFirstRow, mLastRow; // destination, inclusive
    };
    // Column ranges follow the iterator's aligned rule. At 6.25, column 7 samples u 0.75 between
    // source columns 0 and 1 and column 11 would reach past column 4, so columns 7..10 are drawn.
    // Whole positions draw all five.
    const Case cases[] = {
        {"whole", 6.0f, 4.0f, 6, 10, 4, 7},
        {"a quarter right", 6.25f, 4.0f, 7, 10, 4, 7},
        {"three quarters right", 6.75f, 4.0f, 7, 10, 4, 7},
        {"half down", 6.0f, 4.5f, 6, 10, 5, 7},
        {"both fractional", 6.75f, 4.25f, 7, 10, 5, 7},
        {"whole, cut at the top left", -2.0f, -1.0f, 0, 2, 0, 2},
        {"whole, cut at the bottom right", 17.0f, 13.0f, 17, 19, 13, 15},
    };
    constexpr int kW = 5, kH = 4, kDestW = 20, kDestH = 16;
    constexpr u32 kMarker = 0x11223344u;
    std::vector<u32> src;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            src.push_back(Argb(255, 40 * u32(x) + 20, 60 * u32(y) + 10, 200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const auto source = MakeSourceImage(src, kW, kH, GetParam());
        // A new source and destination for each case, so one case's pixels cannot leak into the
        // next.
        const auto dest = MakeMemoryImage(std::vector<u32>(kDestW * kDestH, kMarker), kDestW, kDestH);
        dest->BlitImageF(source.get(), c.mX, c.mY, Rect(0, 0, kW, kH), kWholeClip, Color::White, 0);
        const std::vector<u32> after = MemoryPixels(*dest);
        for (int y = 0; y < kDestH; ++y) {
            for (int x = 0; x < kDestW; ++x) {
                const bool drawn = x >= c.mFirstColumn && x <= c.mLastColumn && y >= c.mFirstRow && y <= c.mLastRow;
                const u32 p = after[std::size_t(y * kDestW + x)];
                if (!drawn) {
                    EXPECT_EQ(p, kMarker) << "x " << x << " y " << y;
                    continue;
                }
                // Four opaque samples give at least 251 coverage, since the weights add up to at
                // least 65533 and each of four truncations loses less than one. Every drawn pixel
                // is therefore stored opaque.
                EXPECT_EQ(p >> 24, 0xFFu) << std::hex << p << std::dec << " x " << x << " y " << y;
                // Exact values are checked only on whole positions, where each pixel is one source
                // pixel at coverage 254.
                if (c.mX == std::floor(c.mX) && c.mY == std::floor(c.mY)) {
                    // One source pixel, coverage 254.
                    const u32 k = u32(x - int(c.mX)), i = u32(y - int(c.mY));
                    EXPECT_EQ(p, Argb(255, ((40 * k + 20) * 254) >> 8, ((60 * i + 10) * 254) >> 8, (200 * 254) >> 8))
                        << "x " << x << " y " << y;
                }
            }
        }
    }
}

TEST_P(RotatedMemory, QuarterTurnSkipsRowsWhoseColumnLeavesTheSource)
{
    // du = 0, dv = 0x10000: rows 6..9 sample source columns 4, 3, 2, 1 (uStart = 4..1 << 16),
    // whole pixels, so row 6, past the last column, is skipped and row 7 samples the last column.
    // Columns 10..13 sample source rows 0..3 (v starts at 0, whole pixels too).
    constexpr int kW = 4, kDest = 20;
    // A 4 × 4 source in which red grows with x and green with y, so the expected copy shows which
    // source column and row each destination pixel took.
    std::vector<u32> src(kW * kW);
    for (int y = 0; y < kW; ++y)
        for (int x = 0; x < kW; ++x)
            src[std::size_t(y * kW + x)] = Argb(255, u32(x) * 50, u32(y) * 50, 7);
    const auto source = MakeSourceImage(src, kW, kW, GetParam());
    const auto dest = MakeMemoryImage(std::vector<u32>(kDest * kDest, 0), kDest, kDest);

    dest->BlitImageRotated(source.get(), 10.0f, 10.0f, Rect(0, 0, kW, kW), kWholeClip,
                           Color::White, 0, std::numbers::pi / 2, 0.0f, 0.0f);

    // Gives the opaque coverage-254 word for source pixel (sx, sy).
    const auto opaque = [](u32 sx, u32 sy) {
        return Argb(255, (sx * 50 * 254) >> 8, (sy * 50 * 254) >> 8, (7 * 254) >> 8);
    };
    std::vector<u32> expected(kDest * kDest, 0);
    // Row 7 takes source column 10 - 7 = 3, the last one, and row 9 takes column 1. Row 6 would
    // take column 4, past the source, so it stays 0.
    for (u32 row = 7; row <= 9; ++row)
        for (u32 column = 10; column <= 13; ++column)
            expected[row * kDest + column] = opaque(10 - row, column - 10);
    EXPECT_EQ(MemoryPixels(*dest), expected);
}

TEST_P(RotatedMemory, HalfPixelPlacementMatchesTheModelInEveryMode)
{
    // A 10 × 7 rectangle at (2, 1) inside a 13 × 9 picture. Reading outside the rectangle would
    // change the result.
    constexpr int kSrcW = 13, kSrcH = 9, kDestW = 24, kDestH = 16;
    const std::vector<u32> all = SourcePixels(kSrcW, kSrcH);
    const Rect sourceRect(2, 1, 10, 7);
    for (Mode mode : {Mode::NormalWhite, Mode::NormalColour, Mode::AddWhite, Mode::AddColour,
                      Mode::Mode2}) {
        SCOPED_TRACE(ModeName(mode));
        const auto source = MakeSourceImage(all, kSrcW, kSrcH, GetParam());
        std::vector<u32> before;
        // Every fifth column has its alpha byte cleared, so the un-premultiplying blend over alpha
        // 0 is exercised as well as the common case.
        for (int y = 0; y < kDestH; ++y)
            for (int x = 0; x < kDestW; ++x)
                before.push_back(x % 5 == 0 ? ScrambledWord(x, y) & 0x00FFFFFFu
                                            : ScrambledWord(x, y));
        const auto dest = MakeMemoryImage(before, kDestW, kDestH);
        // Drawing must raise mBitsVersion, checked after the picture comparison.
        const int versionBefore = dest->mBitsVersion;

        // Half(4, 5, 10, 7) draws destination columns 5..13 and rows 6..11, well inside the 24 ×
        // 16 destination.
        const Placement at = Half(4, 5, sourceRect.mWidth, sourceRect.mHeight);
        dest->BlitImageRotated(source.get(), at.mX, at.mY, sourceRect, kWholeClip, ColourOf(mode),
                               DrawModeOf(mode), 0.0, 0.0f, 0.0f);

        std::vector<u32> expected = before;
        ForEachDrawn(at, all, kSrcW, sourceRect.mX, sourceRect.mY, ScalesCoverage(mode),
                     u32(ColourOf(mode).mAlpha), [&](int x, int y, const Sample& s) {
                         u32& d = expected[std::size_t(y * kDestW + x)];
                         d = MemoryStore(d, s, mode);
                     });
        EXPECT_EQ(MemoryPixels(*dest), expected);
        // Guards against a draw and a model that both change nothing, which would otherwise pass
        // the equality above.
        EXPECT_NE(MemoryPixels(*dest), before);
        EXPECT_GT(dest->mBitsVersion, versionBefore) << "the pixels are marked changed";
    }
}

TEST_P(RotatedMemory, TurnsInEveryQuadrantMatchTheModel)
{
    constexpr int kSrcW = 13, kSrcH = 9, kDestW = 320, kDestH = 30;
    const std::vector<u32> all = SourcePixels(kSrcW, kSrcH);
    // An 11 × 7 rectangle at (1, 1) and a clip two columns and a row in from the destination's
    // edges, so both the clip and the source rectangle cut the turned picture.
    const Rect sourceRect(1, 1, 11, 7);
    const Rect clip(2, 1, 316, 27);
    for (Mode mode : {Mode::NormalWhite, Mode::NormalColour, Mode::AddWhite, Mode::AddColour}) {
        for (const Turn& turn : kTurns) {
            SCOPED_TRACE(std::string(ModeName(mode)) + " angle " + std::to_string(turn.mAngle));
            const auto source = MakeSourceImage(all, kSrcW, kSrcH, GetParam());
            std::vector<u32> before;
            for (int y = 0; y < kDestH; ++y)
                for (int x = 0; x < kDestW; ++x)
                    before.push_back(x % 7 == 3 ? ScrambledWord(x, y) & 0x00FFFFFFu
                                                : ScrambledWord(x, y));
            const auto dest = MakeMemoryImage(before, kDestW, kDestH);
            dest->BlitImageRotated(source.get(), turn.mX, turn.mY, sourceRect, clip,
                                   ColourOf(mode), DrawModeOf(mode), turn.mAngle, turn.mCx,
                                   turn.mCy);
            std::vector<u32> expected = before;
            int drawn = 0;
            ForEachTurned(turn.mX, turn.mY, sourceRect, clip, turn.mAngle, turn.mCx, turn.mCy, all,
                          kSrcW, ScalesCoverage(mode), u32(ColourOf(mode).mAlpha),
                          [&](int x, int y, const Sample& s) {
                              // Every modelled pixel must lie in the clip; ASSERT stops at the
                              // first one that does not.
                              ASSERT_TRUE(clip.Contains(x, y)) << x << "," << y;
                              u32& d = expected[std::size_t(y * kDestW + x)];
                              d = MemoryStore(d, s, mode);
                              ++drawn;
                          });
            // Each turn must model more than 20 pixels, so a placement that barely touches the
            // clip does not pass unnoticed.
            EXPECT_GT(drawn, 20);
            EXPECT_EQ(MemoryPixels(*dest), expected);
        }
    }
}

TEST(RotatedSampleValues, EveryFractionEdgeAndAlphaMatchesTheModel)
{
    // The sample's sums by the model's per-channel products, at the fractions where a weight is
    // largest or smallest, over pixels of extreme and scrambled values, with and without the
    // colour's alpha.
    const u32 fractions[] = {0x0000, 0x0001, 0x0002, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
    // Pixels cover all-white, opaque black beside transparent white, alphas of 1 and 0xFE, and
    // scrambled words.
    const u32 pixels[][4] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFF000000u, 0x00FFFFFFu, 0xFFFF00FFu, 0x80808080u},
        {0x01FF0000u, 0xFE00FF00u, 0x7F0000FFu, 0xFFFFFFFFu},
        {ScrambledWord(1, 2), ScrambledWord(3, 4), ScrambledWord(5, 6), ScrambledWord(7, 8)},
    };
    for (const auto& p : pixels)
        for (u32 fu : fractions)
            for (u32 fv : fractions)
                for (u32 colourAlpha : {255u, 160u, 1u}) {
                    // The integer parts 7 and 3 are arbitrary; the model takes the weights only
                    // from the low 16 bits. Each fraction pair is run for three colour alphas and
                    // with scaling on and off.
                    const std::int32_t u = std::int32_t((7u << 16) | fu);
                    const std::int32_t v = std::int32_t((3u << 16) | fv);
                    // The fraction list pairs 0 with 1 and 0xFFFE with 0xFFFF, which map to the
                    // same weights here. It also includes 0x7FFF and 0x8000 on either side of a
                    // half.
                    const u32 fx = (fu & 0xFFFE) | 1, fy = (fv & 0xFFFE) | 1;
                    const u32 weights[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16,
                                            (fx * (0x10000 - fy)) >> 16,
                                            ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
                    for (bool scale : {false, true}) {
                        SCOPED_TRACE(::testing::Message() << std::hex << p[0] << " " << p[1] << " "
                                                          << p[2] << " " << p[3] << " u " << fu
                                                          << " v " << fv << " alpha " << colourAlpha
                                                          << " scaled " << scale);
                        const Sample m = ModelSample(p, weights, scale, colourAlpha);
                        const Zest::RotatedSample s =
                            scale ? Zest::RotatedBilinear<true>(p, u, v, colourAlpha)
                                  : Zest::RotatedBilinear<false>(p, u, v, colourAlpha);
                        // Coverage and all three sums must match exactly.
                        EXPECT_EQ(s.mCoverage, m.mCoverage);
                        EXPECT_EQ(s.mRed, m.mSum[0]);
                        EXPECT_EQ(s.mGreen, m.mSum[1]);
                        EXPECT_EQ(s.mBlue, m.mSum[2]);
                    }
                }
}

TEST(RotatedMemoryValues, RandomAlphaOverOpaqueAndPartialDestinationsMatchesTheModel)
{
    // Every source pixel its own alpha, so that nearly every sample blends; the destination is
    // opaque in most rows (the common case, worked out without a division) and of every alpha in
    // the others.
    constexpr int kSrcW = 40, kSrcH = 36, kDestW = 64, kDestH = 64;
    std::vector<u32> all;
    for (int y = 0; y < kSrcH; ++y)
        for (int x = 0; x < kSrcW; ++x)
            all.push_back(ScrambledWord(x + 100, y));
    const Rect sourceRect(0, 0, kSrcW, kSrcH);
    for (Mode mode : {Mode::NormalWhite, Mode::NormalColour}) {
        SCOPED_TRACE(ModeName(mode));
        const auto source = MakeSourceImage(all, kSrcW, kSrcH, SourceKind::Argb);
        std::vector<u32> before;
        for (int y = 0; y < kDestH; ++y)
            for (int x = 0; x < kDestW; ++x)
                before.push_back(y % 4 == 3 ? ScrambledWord(x, y) : ScrambledWord(x, y) | 0xFF000000u);
        const auto dest = MakeMemoryImage(before, kDestW, kDestH);
        dest->BlitImageRotated(source.get(), 12.0f, 14.0f, sourceRect, kWholeClip, ColourOf(mode),
                               0, 0.5236, 20.0f, 18.0f);
        std::vector<u32> expected = before;
        int blended = 0;
        ForEachTurned(12.0f, 14.0f, sourceRect, kWholeClip, 0.5236, 20.0f, 18.0f, all, kSrcW,
                      ScalesCoverage(mode), u32(ColourOf(mode).mAlpha),
                      [&](int x, int y, const Sample& s) {
                          u32& d = expected[std::size_t(y * kDestW + x)];
                          // Counts samples in 1..250, the coverages that take MemoryStore's blend
                          // path.
                          blended += s.mCoverage > 0 && s.mCoverage <= 250;
                          d = MemoryStore(d, s, mode);
                      });
        EXPECT_GT(blended, 1000);
        EXPECT_EQ(MemoryPixels(*dest), expected);
    }
}

TEST(RotatedMemoryValues, SpanEdgesAtExactFractionsMatchTheModel)
{
    // Positions whose 16.16 coordinates land on the values where the span rules cut (fractions
    // 0, 1, 0x7FFF, 0x8000, 0x8001 and 0xFFFF), at the angles whose steps are whole pixels.
    constexpr int kSrcW = 9, kSrcH = 7, kDest = 40;
    std::vector<u32> all = SourcePixels(kSrcW, kSrcH);
    // Forcing every source pixel opaque makes every modelled pixel change its destination word, so
    // a span one pixel too long or short shows.
    for (u32& p : all)
        p |= 0xFF000000u; // every processed pixel shows
    const auto source = MakeSourceImage(all, kSrcW, kSrcH, SourceKind::Argb);
    const Rect sourceRect(0, 0, kSrcW, kSrcH);
    // Fractions at and beside 0, 0.5 and 1, in 65536ths.
    const u32 fractions[] = {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF};
    // Every angle is a multiple of a quarter turn, so both steps are aligned and only the
    // per-pixel rules decide.
    const double angles[] = {0.0, std::numbers::pi / 2, std::numbers::pi,
                             3 * std::numbers::pi / 2, -std::numbers::pi / 2};
    for (double angle : angles) {
        for (u32 fx : fractions) {
            for (u32 fy : fractions) {
                SCOPED_TRACE("angle " + std::to_string(angle) + " fractions " + std::to_string(fx) +
                             " " + std::to_string(fy));
                // 15 and 16 need four integer bits, so 16 fraction bits fit in a float's 24-bit
                // significand and the position is exact.
                const float x = 15.0f + float(fx) / 65536.0f;
                const float y = 16.0f + float(fy) / 65536.0f;
                const std::vector<u32> before(kDest * kDest, 0);
                const auto dest = MakeMemoryImage(before, kDest, kDest);
                dest->BlitImageRotated(source.get(), x, y, sourceRect, kWholeClip, Color::White, 0,
                                       angle, 3.0f, 2.0f);
                std::vector<u32> expected = before;
                ForEachTurned(x, y, sourceRect, kWholeClip, angle, 3.0f, 2.0f, all, kSrcW, false,
                              255, [&](int px, int py, const Sample& s) {
                                  u32& d = expected[std::size_t(py * kDest + px)];
                                  d = MemoryStore(d, s, Mode::NormalWhite);
                              });
                EXPECT_EQ(MemoryPixels(*dest), expected);
            }
        }
    }
}

TEST(RotatedMemoryValues, ClipEdgesCuttingThroughThePictureMatchTheModel)
{
    // A clip edge inside the turned picture starts rows anywhere in the source, also on its last
    // column or row, where only the skip rules keep the four samples inside the rectangle. The
    // rectangle sits inside a larger opaque source, so a sample taken outside it shows.
    constexpr int kSrcW = 13, kSrcH = 11, kDest = 40;
    std::vector<u32> all = SourcePixels(kSrcW, kSrcH);
    for (u32& p : all)
        p |= 0xFF000000u;
    const auto source = MakeSourceImage(all, kSrcW, kSrcH, SourceKind::Argb);
    // A 9 × 7 rectangle at (1, 2) in a 13 × 11 picture. A sample taken past the rectangle would
    // read a different pixel from the one the model clamps to.
    const Rect sourceRect(1, 2, 9, 7);
    const double angles[] = {0.0, std::numbers::pi / 2, std::numbers::pi, -std::numbers::pi / 2,
                             0.31, 2.4, -0.7, 4.1, 2.9, 3.5};
    const float x = 14.25f, y = 13.6f, cx = 4.3f, cy = 3.2f;
    for (double angle : angles) {
        // Each edge from 2 to 29 is tried on all four sides: left, top, right and bottom in turn.
        for (int edge = 2; edge < 30; ++edge) {
            const Rect clips[] = {Rect(edge, 0, kDest - edge, kDest), Rect(0, edge, kDest, kDest - edge),
                                  Rect(0, 0, edge, kDest), Rect(0, 0, kDest, edge)};
            for (const Rect& clip : clips) {
                SCOPED_TRACE("angle " + std::to_string(angle) + " clip " + std::to_string(clip.mX) +
                             "," + std::to_string(clip.mY) + " " + std::to_string(clip.mWidth) +
                             "x" + std::to_string(clip.mHeight));
                const std::vector<u32> before(kDest * kDest, 0);
                const auto dest = MakeMemoryImage(before, kDest, kDest);
                dest->BlitImageRotated(source.get(), x, y, sourceRect, clip, Color::White, 0, angle,
                                       cx, cy);
                std::vector<u32> expected = before;
                ForEachTurned(x, y, sourceRect, clip, angle, cx, cy, all, kSrcW, false, 255,
                              [&](int px, int py, const Sample& s) {
                                  u32& d = expected[std::size_t(py * kDest + px)];
                                  d = MemoryStore(d, s, Mode::NormalWhite);
                              });
                // ASSERT stops at the first differing case among the 10 × 28 × 4 = 1120, keeping
                // the output short.
                ASSERT_EQ(MemoryPixels(*dest), expected);
            }
        }
    }
}

TEST(RotatedMemoryValues, FarFromTheOriginRowsAreWorkedOutInDoublePrecision)
{
    // Far right, single precision would move the sample points by about 50 65536ths.
    constexpr int kSrcW = 13, kSrcH = 9, kDestW = 65040, kDestH = 24;
    const std::vector<u32> all = SourcePixels(kSrcW, kSrcH);
    const auto source = MakeSourceImage(all, kSrcW, kSrcH, SourceKind::Argb);
    const Rect sourceRect(1, 1, 11, 7);
    const std::vector<u32> before(std::size_t(kDestW) * kDestH, 0xFF204060u);
    for (const Turn& turn : {Turn{65000.37f, 8.3f, 0.4, 5.3f, 2.1f},
                             Turn{65003.61f, 12.7f, 2.2, 0.7f, 3.9f}}) {
        const auto dest = MakeMemoryImage(before, kDestW, kDestH);
        const Rect clip(0, 0, kDestW, kDestH);
        dest->BlitImageRotated(source.get(), turn.mX, turn.mY, sourceRect, clip, Color::White, 0,
                               turn.mAngle, turn.mCx, turn.mCy);
        std::vector<u32> expected = before;
        ForEachTurned(turn.mX, turn.mY, sourceRect, clip, turn.mAngle, turn.mCx, turn.mCy, all,
                      kSrcW, false, 255, [&](int x, int y, const Sample& s) {
                          // The index is computed in size_t.
                          u32& d = expected[std::size_t(y) * kDestW + std::size_t(x)];
                          d = MemoryStore(d, s, Mode::NormalWhite);
                      });
        // Both turns must model some pixels, so the comparison cannot pass on an untouched
        // picture.
        EXPECT_NE(expected, before);
        EXPECT_EQ(MemoryPixels(*dest), expected);
    }
}

TEST(RotatedMemoryValues, StoringRulesGiveTheExactPixels)
{
    // One source pixel colour (200, 100, 50) with the given alpha, drawn at angle 0 at an integral
    // position, so that every drawn pixel has coverage (alpha * 0xFFFE) >> 16.
    struct Case {
        const char* mName;
        u32 mSourceAlpha;
        u32 mDest;
        Color mColour;
        int mDrawMode;
        u32 mExpected;
    };
    // For example, 0xFFC66331 is 200, 100 and 50 times 254 >> 8. In "coverage 250 blends over
    // opaque", ao is 256 and red is (195 * 256 + 15 * 6) / 256 = 195 = 0xC3. In "coverage 127 over
    // alpha 0", source alpha 128 gives ao 127, so red is (99 * 256) / 127 = 199.
    const Case cases[] = {
        {"coverage 254 stores opaque premultiplied values", 255, 0xFF102030u, Color::White, 0, 0xFFC66331u},
        {"coverage 251 is still stored opaque", 252, 0x00102030u, Color::White, 0, 0xFFC46231u},
        {"coverage 250 blends over opaque", 251, 0xFF102030u, Color::White, 0, 0xFFC36131u},
        {"coverage 250 over alpha 0 un-premultiplies", 251, 0x00102030u, Color::White, 0, 0xF9C76331u},
        {"coverage 127 over alpha 0", 128, 0x00102030u, Color::White, 0, 0x7EC76230u},
        {"coverage 127 over alpha 128", 128, 0x804080C0u, Color::White, 0, 0xBF996C60u},
        {"transparent source leaves the pixel", 0, 0x804080C0u, Color::White, 0, 0x804080C0u},
        {"colour scales coverage and values", 255, 0x00102030u, Color(255, 128, 64, 128), 0, 0x7EC7300Cu},
        {"additive keeps the alpha byte", 255, 0x40102030u, Color::White, 1, 0x40D68361u},
        {"additive saturates at 255", 255, 0x40C8C8C8u, Color::White, 1, 0x40FFFFF9u},
        {"mode 2 adds like mode 1", 255, 0x40C8C8C8u, Color::White, 2, 0x40FFFFF9u},
        {"additive colour multipliers", 255, 0x40102030u, Color(255, 128, 0, 128), 1, 0x40733830u},
        {"additive transparent source leaves the pixel", 0, 0x40102030u, Color::White, 1, 0x40102030u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const auto source = MakeSourceImage(
            std::vector<u32>(12, Argb(c.mSourceAlpha, 200, 100, 50)), 4, 3, SourceKind::Argb);
        const auto dest = MakeMemoryImage(std::vector<u32>(64, c.mDest), 8, 8);
        dest->BlitImageRotated(source.get(), 2.0f, 2.0f, Rect(0, 0, 4, 3), kWholeClip, c.mColour,
                               c.mDrawMode, 0.0, 0.0f, 0.0f);
        const std::vector<u32> after = MemoryPixels(*dest);
        // Columns 2..5 of rows 2..4 are drawn; the rest keeps its pixels.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // A 4 × 3 source at (2, 2) at angle 0 covers columns 2..5 and rows 2..4, exactly
                // as the Integral placement has it.
                const bool drawn = x >= 2 && x <= 5 && y >= 2 && y <= 4;
                EXPECT_EQ(after[std::size_t(y * 8 + x)], drawn ? c.mExpected : c.mDest)
                    << std::hex << "x " << x << " y " << y;
            }
    }
}

TEST(RotatedMemoryValues, ThinSourcesDrawNothingAtAnyAngle)
{
    // Angles include aligned ones and turned ones of both signs.
    const double angles[] = {0.0, 0.3, std::numbers::pi / 2, 2.5, -1.0, std::numbers::pi};
    // One-pixel-wide or one-pixel-tall rectangles at the picture's edge and inside it. At the
    // fractional position 12.3, 11.6 the expected picture is the untouched one.
    const Rect sources[] = {Rect(0, 0, 1, 8), Rect(3, 0, 1, 8), Rect(0, 0, 8, 1), Rect(0, 5, 8, 1)};
    const auto source = MakeSourceImage(std::vector<u32>(64, 0xFF808080u), 8, 8, SourceKind::Argb);
    for (const Rect& rect : sources) {
        for (double angle : angles) {
            SCOPED_TRACE("angle " + std::to_string(angle) + " width " + std::to_string(rect.mWidth));
            // A fresh destination for every rectangle and angle.
            const std::vector<u32> before(32 * 32, 0x01020304u);
            const auto dest = MakeMemoryImage(before, 32, 32);
            dest->BlitImageRotated(source.get(), 12.3f, 11.6f, rect, kWholeClip, Color::White, 0,
                                   angle, 0.5f, 4.0f);
            EXPECT_EQ(MemoryPixels(*dest), before);
        }
    }
}

TEST(RotatedMemoryValues, TurnedPictureStaysInsideTheClipAndTheImage)
{
    const auto source =
        MakeSourceImage(std::vector<u32>(40 * 30, 0xFFFFFFFFu), 40, 30, SourceKind::Argb);
    // One clip inside the destination and one far larger than it. The draw must stay within the
    // intersection of clip and image either way.
    const Rect clips[] = {Rect(5, 6, 20, 15), Rect(-50, -50, 500, 500)};
    for (const Rect& clip : clips) {
        const auto dest = MakeMemoryImage(std::vector<u32>(48 * 40, 0), 48, 40);
        dest->BlitImageRotated(source.get(), 10.0f, -4.0f, Rect(0, 0, 40, 30), clip,
                               Color::White, 0, 0.6, 20.0f, 15.0f);
        // Pixels drawn outside this rectangle would be outside the clip or the image.
        const Rect inside = clip.Intersection(Rect(0, 0, 48, 40));
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                if (dest->mBits[std::size_t(y * 48 + x)] != 0) {
                    ++drawn;
                    EXPECT_TRUE(inside.Contains(x, y)) << "x " << x << " y " << y;
                }
        // More than 100 white pixels must land, so the containment check covers a real picture.
        EXPECT_GT(drawn, 100);
        // The word just past the 48 × 40 pixels must still hold kMemoryImageGuardWord, so nothing
        // was written beyond the last row.
        EXPECT_EQ(dest->mBits[48 * 40], Zest::kMemoryImageGuardWord);
    }
}

TEST(RotatedMemoryValues, RefusedCallsDrawNothingAndLeaveThePixelsUnmarked)
{
    const auto source =
        MakeSourceImage(std::vector<u32>(8 * 6, 0xFFFFFFFFu), 8, 6, SourceKind::Argb);
    // Each rectangle reaches past the 8 × 6 source on one side, has a negative width, or is one
    // column too wide.
    const Rect badRects[] = {Rect(-1, 0, 4, 4), Rect(0, -1, 4, 4), Rect(5, 0, 4, 4),
                             Rect(0, 3, 4, 4), Rect(0, 0, -3, 4), Rect(0, 0, 9, 6)};
    for (const Rect& rect : badRects) {
        SCOPED_TRACE(std::to_string(rect.mX) + "," + std::to_string(rect.mY) + " " +
                     std::to_string(rect.mWidth) + "x" + std::to_string(rect.mHeight));
        const std::vector<u32> before(20 * 20, 0x55000000u);
        const auto dest = MakeMemoryImage(before, 20, 20);
        // An unchanged mBitsVersion shows that a refused call did not mark the pixels changed.
        const int version = dest->mBitsVersion;
        dest->BlitImageRotated(source.get(), 3.0f, 3.0f, rect, kWholeClip, Color::White, 0, 0.2,
                               1.0f, 1.0f);
        EXPECT_EQ(MemoryPixels(*dest), before);
        EXPECT_EQ(dest->mBitsVersion, version);
        // Even a refused call marks the source as used.
        EXPECT_TRUE(source->mUsedAsSource);
    }

    // A source that is no memory image.
    Zest::Image plain;
    // A plain Image, not a memory image, with only its size set. It too is marked used while the
    // destination's version stays the same.
    plain.mWidth = 8;
    plain.mHeight = 6;
    const auto dest = MakeMemoryImage(std::vector<u32>(400, 0x55000000u), 20, 20);
    const int version = dest->mBitsVersion;
    dest->BlitImageRotated(&plain, 3.0f, 3.0f, Rect(0, 0, 8, 6), kWholeClip, Color::White, 0, 0.0,
                           0.0f, 0.0f);
    EXPECT_TRUE(plain.mUsedAsSource);
    EXPECT_EQ(dest->mBitsVersion, version);

    // A clip the turned rectangle misses.
    dest->BlitImageRotated(source.get(), 3.0f, 3.0f, Rect(0, 0, 8, 6), Rect(15, 15, 5, 5),
                           Color::White, 0, 0.0, 0.0f, 0.0f);
    EXPECT_EQ(dest->mBitsVersion, version);
    EXPECT_EQ(MemoryPixels(*dest), std::vector<u32>(400, 0x55000000u));

    // A null source.
    dest->BlitImageRotated(nullptr, 3.0f, 3.0f, Rect(0, 0, 8, 6), kWholeClip, Color::White, 0,
                           0.0, 0.0f, 0.0f);
    EXPECT_EQ(dest->mBitsVersion, version);
}

// ---- Surfaces ----

struct SurfaceCase {
    // The destination's pixel layout and the kind of source drawn onto it.
    SurfaceLayout mLayout;
    SourceKind mKind;
};

// Lets gtest print a parameter as its layout name followed by the source kind.
void PrintTo(const SurfaceCase& c, std::ostream* out) { *out << c.mLayout.mName << KindName(c.mKind); }

class RotatedSurface : public ::testing::TestWithParam<SurfaceCase> {
protected:
    // Each test gets a new DisplayTestWorld built for its layout's pixel format.
    void SetUp() override { world = std::make_unique<DisplayTestWorld>(GetParam().mLayout.mFormat); }

    // Reads a surface row-major through SurfacePixel, in the same order as the expected vectors.
    static std::vector<u32> SurfaceWords(DDImage& image, int width, int height)
    {
        std::vector<u32> words;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                words.push_back(SurfacePixel(image, x, y));
        return words;
    }

    // The fixed rules apply only to white normal draws with gRGBPixelOrder set. A 16-bit green
    // mask 0x07E0 selects 565 and 0x03E0 selects 555. Everything else gets General or Fixed32,
    // which SurfaceStore computes the same way.
    SurfaceRule RuleFor(Mode mode) const
    {
        const platform::PixelFormat& f = GetParam().mLayout.mFormat;
        if (mode != Mode::NormalWhite || !Zest::gRGBPixelOrder)
            return SurfaceRule::General;
        if (f.mBitCount == 16 && f.mGMask == 0x07E0)
            return SurfaceRule::Fixed565;
        if (f.mBitCount == 16 && f.mGMask == 0x03E0)
            return SurfaceRule::Fixed555;
        return SurfaceRule::Fixed32; // the same pixels as the general rule
    }

    std::unique_ptr<DisplayTestWorld> world;
};

std::vector<SurfaceCase> AllSurfaceCases()
{
    std::vector<SurfaceCase> cases;
    // Every layout in kAllLayouts with both an ARGB and a palettised source.
    for (const SurfaceLayout& layout : Zest::testing::kAllLayouts)
        for (SourceKind kind : {SourceKind::Argb, SourceKind::Palettised})
            cases.push_back({layout, kind});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RotatedSurface, ::testing::ValuesIn(AllSurfaceCases()),
                         [](const auto& info) {
                             return std::string(info.param.mLayout.mName) + KindName(info.param.mKind);
                         });

TEST_P(RotatedSurface, EverySpanPixelFollowsTheLayoutsRule)
{
    constexpr int kSrcW = 13, kSrcH = 9, kDestW = 24, kDestH = 16;
    const std::vector<u32> all = SourcePixels(kSrcW, kSrcH);
    const Rect sourceRect(2, 1, 10, 7);
    const ChannelLayout layout(world->Display(), GetParam().mLayout.mFormat);
    for (Mode mode : {Mode::NormalWhite, Mode::NormalColour, Mode::AddWhite, Mode::AddColour,
                      Mode::Mode2}) {
        for (bool half : {false, true}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (half ? " half" : " integral"));
            const auto source = MakeSourceImage(all, kSrcW, kSrcH, GetParam().mKind);
            // The destination's surface is filled through MakeScrambledImage, so every field
            // starts with a varied value.
            const auto dest = world->MakeScrambledImage(kDestW, kDestH);
            ASSERT_NE(dest->mSurface, nullptr);
            const std::vector<u32> before = SurfaceWords(*dest, kDestW, kDestH);
            // The draw must release this memory copy, which is checked below through mBits.
            dest->GetBits(); // a memory copy, which the draw must drop

            // The integral placement draws all of the 10 × 7 rectangle; the half placement draws 9
            // × 6 blended pixels.
            const Placement at = half ? Half(6, 4, sourceRect.mWidth, sourceRect.mHeight)
                                      : Integral(6, 4, sourceRect.mWidth, sourceRect.mHeight);
            dest->BlitImageRotated(source.get(), at.mX, at.mY, sourceRect, kWholeClip,
                                   ColourOf(mode), DrawModeOf(mode), 0.0, 0.0f, 0.0f);

            std::vector<u32> expected = before;
            ForEachDrawn(at, all, kSrcW, sourceRect.mX, sourceRect.mY, ScalesCoverage(mode),
                         u32(ColourOf(mode).mAlpha), [&](int x, int y, const Sample& s) {
                             u32& d = expected[std::size_t(y * kDestW + x)];
                             d = SurfaceStore(d, s, mode, layout, RuleFor(mode));
                         });
            EXPECT_EQ(SurfaceWords(*dest, kDestW, kDestH), expected);
            EXPECT_EQ(dest->mBits, nullptr) << "the memory stores are dropped after the draw";
            EXPECT_NE(dest->mSurface, nullptr);
            // A lock count back at 0 shows the surface was unlocked after the draw.
            EXPECT_EQ(dest->mLockCount, 0);
            EXPECT_TRUE(source->mUsedAsSource);
        }
    }
}

TEST_P(RotatedSurface, TurnsInEveryQuadrantMatchTheModel)
{
    constexpr int kSrcW = 13, kSrcH = 9, kDestW = 320, kDestH = 30;
    const std::vector<u32> all = SourcePixels(kSrcW, kSrcH);
    const Rect sourceRect(1, 1, 11, 7);
    const ChannelLayout layout(world->Display(), GetParam().mLayout.mFormat);
    // Only the white normal, tinted normal and tinted additive modes are turned on surfaces.
    for (Mode mode : {Mode::NormalWhite, Mode::NormalColour, Mode::AddColour}) {
        for (const Turn& turn : kTurns) {
            SCOPED_TRACE(std::string(ModeName(mode)) + " angle " + std::to_string(turn.mAngle));
            const auto source = MakeSourceImage(all, kSrcW, kSrcH, GetParam().mKind);
            const auto dest = world->MakeScrambledImage(kDestW, kDestH);
            ASSERT_NE(dest->mSurface, nullptr);
            const std::vector<u32> before = SurfaceWords(*dest, kDestW, kDestH);
            dest->BlitImageRotated(source.get(), turn.mX, turn.mY, sourceRect, kWholeClip,
                                   ColourOf(mode), DrawModeOf(mode), turn.mAngle, turn.mCx,
                                   turn.mCy);
            std::vector<u32> expected = before;
            // kWholeClip on a 320 × 30 surface is modelled as the destination's own rectangle, so
            // the model and the draw cut at the same edges.
            ForEachTurned(turn.mX, turn.mY, sourceRect, Rect(0, 0, kDestW, kDestH), turn.mAngle,
                          turn.mCx, turn.mCy, all, kSrcW, ScalesCoverage(mode),
                          u32(ColourOf(mode).mAlpha), [&](int x, int y, const Sample& s) {
                              u32& d = expected[std::size_t(y * kDestW + x)];
                              d = SurfaceStore(d, s, mode, layout, RuleFor(mode));
                          });
            EXPECT_EQ(SurfaceWords(*dest, kDestW, kDestH), expected);
        }
    }
}

// Without a turn the fractions stay the same along a row (a picture at a sub-pixel position, drawn
// several pixels a step where the layout allows): wide rows at fractions of every kind, cut by the
// clip and by the destination's edges, match the model pixel for pixel.
TEST_P(RotatedSurface, SubPixelPlacesWithoutATurnMatchTheModel)
{
    constexpr int kSrcW = 41, kSrcH = 9, kDestW = 48, kDestH = 14;
    const std::vector<u32> all = SourcePixels(kSrcW, kSrcH);
    const ChannelLayout layout(world->Display(), GetParam().mLayout.mFormat);
    struct Place {
        float mX, mY;
        Rect mSource, mClip;
    };
    // Places include fractions of every kind, a negative position cut at the top left, a position
    // far enough down to be cut at the bottom right, a clip inside the picture, and a small
    // rectangle just beside whole coordinates.
    const Place places[] = {
        {3.25f, 2.75f, {0, 0, 41, 9}, kWholeClip},
        {0.1f, 1.9f, {2, 1, 37, 7}, kWholeClip},
        {5.0f, 3.5f, {1, 0, 38, 8}, kWholeClip},
        {4.5f, 2.0f, {0, 1, 40, 8}, kWholeClip},
        {-6.6f, -2.3f, {0, 0, 41, 9}, kWholeClip},
        {11.83f, 7.41f, {0, 0, 41, 9}, kWholeClip},
        {2.37f, 1.62f, {0, 0, 41, 9}, Rect(9, 3, 23, 5)},
        {1.01f, 0.99f, {3, 2, 6, 5}, kWholeClip},
    };
    for (Mode mode : {Mode::NormalWhite, Mode::NormalColour, Mode::AddWhite}) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(ModeName(mode)) + " at " + std::to_string(place.mX) + ", " +
                         std::to_string(place.mY));
            const auto source = MakeSourceImage(all, kSrcW, kSrcH, GetParam().mKind);
            const auto dest = world->MakeScrambledImage(kDestW, kDestH);
            ASSERT_NE(dest->mSurface, nullptr);
            const std::vector<u32> before = SurfaceWords(*dest, kDestW, kDestH);
            dest->BlitImageRotated(source.get(), place.mX, place.mY, place.mSource, place.mClip, ColourOf(mode),
                                   DrawModeOf(mode), 0.0, 0.0f, 0.0f);
            std::vector<u32> expected = before;
            // The model takes the clip already intersected with the destination, since
            // ForEachTurned knows nothing of the surface's size.
            ForEachTurned(place.mX, place.mY, place.mSource,
                          place.mClip.Intersection(Rect(0, 0, kDestW, kDestH)), 0.0, 0.0f, 0.0f, all, kSrcW,
                          ScalesCoverage(mode), u32(ColourOf(mode).mAlpha), [&](int x, int y, const Sample& s) {
                              u32& d = expected[std::size_t(y * kDestW + x)];
                              d = SurfaceStore(d, s, mode, layout, RuleFor(mode));
                          });
            // Each place must change at least one word, so a place that misses entirely fails
            // instead of passing trivially.
            EXPECT_NE(expected, before) << "the case draws nothing";
            EXPECT_EQ(SurfaceWords(*dest, kDestW, kDestH), expected);
        }
    }
}

TEST_P(RotatedSurface, RefusedCallsKeepTheMemoryStores)
{
    const auto source = MakeSourceImage(SourcePixels(8, 6), 8, 6, GetParam().mKind);
    const auto dest = world->MakeScrambledImage(16, 16);
    ASSERT_NE(dest->mSurface, nullptr);
    const std::vector<u32> before = SurfaceWords(*dest, 16, 16);
    // Makes the memory copy that refused calls must keep.
    dest->GetBits();

    // The rectangle (4, 0, 8, 6) reaches to column 12 of an 8-wide source.
    dest->BlitImageRotated(source.get(), 2.0f, 2.0f, Rect(4, 0, 8, 6), kWholeClip, Color::White,
                           0, 0.3, 0.0f, 0.0f); // reaches past the source
    Zest::Image plain;
    plain.mWidth = 8;
    plain.mHeight = 6;
    dest->BlitImageRotated(&plain, 2.0f, 2.0f, Rect(0, 0, 8, 6), kWholeClip, Color::White, 0,
                           0.0, 0.0f, 0.0f); // no memory image
    dest->BlitImageRotated(source.get(), 30.0f, 30.0f, Rect(0, 0, 8, 6), Rect(0, 0, 16, 16),
                           Color::White, 0, 0.0, 0.0f, 0.0f); // misses the clip

    // None of the three calls draws, so the copy from GetBits survives and the surface words are
    // unchanged.
    EXPECT_NE(dest->mBits, nullptr);
    EXPECT_EQ(SurfaceWords(*dest, 16, 16), before);
    EXPECT_TRUE(plain.mUsedAsSource);
}

TEST(RotatedSurfaceRules, The565RuleDiffersFromTheGeneralRuleInLowBits)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    // The fixed 565 rule is chosen only with gRGBPixelOrder set, so the test stops if it is clear.
    ASSERT_TRUE(Zest::gRGBPixelOrder);
    const ChannelLayout layout(world.Display());
    const std::vector<u32> all = SourcePixels(11, 8);
    const auto source = MakeSourceImage(all, 11, 8, SourceKind::Argb);
    auto dest = world.MakeFilledImage(0xFF000000u, 16, 12);
    ASSERT_NE(dest->GetSurface(), nullptr);
    // Every 16-bit word is scrambled, so the two rules' different rounding of the destination
    // shows in low bits.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            SetSurfacePixel(*dest, x, y, ScrambledWord(x, y) & 0xFFFF);
    std::vector<u32> fixed, general;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            fixed.push_back(SurfacePixel(*dest, x, y));
    // Both models start from the same surface words.
    general = fixed;

    // The half placement blends four pixels of varied alpha, so coverages spread over the whole
    // range.
    const Placement at = Half(2, 2, 11, 8);
    dest->BlitImageRotated(source.get(), at.mX, at.mY, Rect(0, 0, 11, 8), kWholeClip,
                           Color::White, 0, 0.0, 0.0f, 0.0f);
    ForEachDrawn(at, all, 11, 0, 0, false, 255, [&](int x, int y, const Sample& s) {
        u32& f = fixed[std::size_t(y * 16 + x)];
        f = SurfaceStore(f, s, Mode::NormalWhite, layout, SurfaceRule::Fixed565);
        u32& g = general[std::size_t(y * 16 + x)];
        g = SurfaceStore(g, s, Mode::NormalWhite, layout, SurfaceRule::General);
    });
    std::vector<u32> actual;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            actual.push_back(SurfacePixel(*dest, x, y));
    // The surface must match the fixed rule exactly and differ from the general rule somewhere.
    EXPECT_EQ(actual, fixed);
    EXPECT_NE(actual, general);
}

TEST(RotatedSurfaceRules, AdditiveWhiteScalesBy255)
{
    // One opaque source colour (200, 100, 50) at an integral position: the sums are 254 times the
    // channels, and white still multiplies by 255: red ((50800 >> 8) * 255) >> 8 = 197 where the
    // memory rule adds 198.
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    const auto source = MakeSourceImage(std::vector<u32>(12, 0xFFC86432u), 4, 3, SourceKind::Argb);
    auto dest = world.MakeFilledImage(0xFF102030u, 8, 8);
    ASSERT_NE(dest->GetSurface(), nullptr);
    dest->BlitImageRotated(source.get(), 2.0f, 2.0f, Rect(0, 0, 4, 3), kWholeClip, Color::White, 1,
                           0.0, 0.0f, 0.0f);
    // Green is (25400 * 255) >> 16 = 98 plus 0x20, and blue (12700 * 255) >> 16 = 49 plus 0x30,
    // giving 0xD5, 0x82 and 0x61 with the top byte 0 as read back.
    EXPECT_EQ(SurfacePixel(*dest, 2, 2), 0x00D58261u);
    EXPECT_EQ(SurfacePixel(*dest, 5, 4), 0x00D58261u);
    // Columns 1 and 6 and row 5 lie outside the drawn 2..5 by 2..4 and keep the fill.
    EXPECT_EQ(SurfacePixel(*dest, 1, 2), 0x00102030u);
    EXPECT_EQ(SurfacePixel(*dest, 6, 4), 0x00102030u);
    EXPECT_EQ(SurfacePixel(*dest, 5, 5), 0x00102030u);
}

TEST(RotatedSurfaceRules, TwentyFourBitSurfacesDrawNothingAndUnlock)
{
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    platform::DirectDraw maker(platform::PixelFormat::Rgb888());
    platform::SurfacePtr surface;
    ASSERT_EQ(maker.CreateSurface(Zest::testing::SizedRequest(16, 12), surface), platform::kResultOk);
    const std::size_t bytes = std::size_t(surface->GetPitch()) * 12;
    // Every byte starts at 0x5A, so any write by any mode shows in the byte comparison.
    std::fill(surface->Pixels(), surface->Pixels() + bytes, std::uint8_t(0x5A));
    DDImage dest(&world.Display());
    // The destination uses the 24-bit surface directly, not one made by the world's format.
    dest.SetSurface(surface);
    const auto source = MakeSourceImage(SourcePixels(8, 6), 8, 6, SourceKind::Argb);
    for (Mode mode : {Mode::NormalWhite, Mode::NormalColour, Mode::AddWhite, Mode::Mode2}) {
        SCOPED_TRACE(ModeName(mode));
        dest.BlitImageRotated(source.get(), 3.5f, 2.5f, Rect(0, 0, 8, 6), kWholeClip,
                              ColourOf(mode), DrawModeOf(mode), 0.4, 2.0f, 1.0f);
        EXPECT_EQ(std::vector<std::uint8_t>(surface->Pixels(), surface->Pixels() + bytes),
                  std::vector<std::uint8_t>(bytes, 0x5A));
        // The surface must be unlocked after each call, even though nothing is drawn.
        EXPECT_EQ(dest.mLockCount, 0);
        EXPECT_FALSE(surface->IsLocked());
    }
}

TEST(RotatedSurfaceRules, TransparencyAndThreeDRouteToMemory)
{
    DisplayTestWorld world(Zest::testing::kLayout565.mFormat);
    const auto source = MakeSourceImage(std::vector<u32>(12, 0x80C86432u), 4, 3, SourceKind::Argb);

    // Partial alpha: composited in memory, the alpha byte included; no surface.
    std::vector<u32> pixels(64, 0xFF102030u);
    // One pixel with alpha 0x80 gives the image an alpha channel, which the next assert checks, so
    // the draw goes to memory.
    pixels[0] = 0x80000000u;
    auto alpha = world.MakeImage(pixels, 8, 8);
    ASSERT_TRUE(alpha->mHasAlpha);
    alpha->BlitImageRotated(source.get(), 2.0f, 2.0f, Rect(0, 0, 4, 3), kWholeClip, Color::White,
                            0, 0.0, 0.0f, 0.0f);
    EXPECT_EQ(alpha->mSurface, nullptr);
    ASSERT_NE(alpha->mBits, nullptr);
    // Coverage 127 over an opaque pixel keeps alpha 255.
    EXPECT_EQ(alpha->mBits[2 * 8 + 3] >> 24, 255u);
    EXPECT_NE(alpha->mBits[2 * 8 + 3], 0xFF102030u);

    // A display running 3D draws every image but its drawing surface in memory.
    auto opaque = world.MakeFilledImage(0xFF102030u, 8, 8);
    ASSERT_NE(opaque->GetSurface(), nullptr);
    // mUse3D is set only around this call and cleared straight after, so later code in the world
    // sees it off again.
    world.Display().mUse3D = true;
    opaque->BlitImageRotated(source.get(), 2.0f, 2.0f, Rect(0, 0, 4, 3), kWholeClip, Color::White,
                             0, 0.0, 0.0f, 0.0f);
    world.Display().mUse3D = false;
    EXPECT_EQ(opaque->mSurface, nullptr) << "drawing in memory releases the surface";
    ASSERT_NE(opaque->mBits, nullptr);
    EXPECT_NE(opaque->mBits[2 * 8 + 3], 0xFF102030u);
    // Pixel (0, 0) lies outside the drawn area and keeps the fill.
    EXPECT_EQ(opaque->mBits[0], 0xFF102030u);
}

TEST(RotatedSurfaceRules, SkippedImagesAndSourcesWithoutPixelsDrawNothing)
{
    DisplayTestWorld world(Zest::testing::kLayoutXrgb8888.mFormat);
    const auto source = MakeSourceImage(std::vector<u32>(12, 0xFFC86432u), 4, 3, SourceKind::Argb);

    auto skipped = world.MakeFilledImage(0xFF102030u, 8, 8);
    ASSERT_NE(skipped->GetSurface(), nullptr);
    // With mSkipSoftware set, the draw leaves the surface as it was while still marking the source
    // used.
    skipped->mSkipSoftware = true;
    skipped->BlitImageRotated(source.get(), 2.0f, 2.0f, Rect(0, 0, 4, 3), kWholeClip,
                              Color::White, 0, 0.0, 0.0f, 0.0f);
    EXPECT_TRUE(source->mUsedAsSource);
    EXPECT_EQ(SurfacePixel(*skipped, 3, 2), 0x00102030u);
    EXPECT_NE(skipped->mBits, nullptr);

    // A source whose pixels cannot be had: a display image that lives only in a surface it skips.
    auto empty = world.MakeFilledImage(0xFFFFFFFFu, 4, 3);
    ASSERT_NE(empty->GetSurface(), nullptr);
    // Discarding the copies and skipping software leaves no way to read this source's pixels, as
    // GetBits confirms.
    empty->DiscardPixelCopies();
    empty->mSkipSoftware = true;
    ASSERT_EQ(empty->GetBits(), nullptr);

    auto surfaceDest = world.MakeFilledImage(0xFF102030u, 8, 8);
    ASSERT_NE(surfaceDest->GetSurface(), nullptr);
    surfaceDest->BlitImageRotated(empty.get(), 2.0f, 2.0f, Rect(0, 0, 4, 3), kWholeClip,
                                  Color::White, 0, 0.0, 0.0f, 0.0f);
    EXPECT_EQ(SurfacePixel(*surfaceDest, 3, 2), 0x00102030u);
    EXPECT_NE(surfaceDest->mBits, nullptr);

    const auto memoryDest = MakeMemoryImage(std::vector<u32>(64, 0x11111111u), 8, 8);
    const int version = memoryDest->mBitsVersion;
    memoryDest->BlitImageRotated(empty.get(), 2.0f, 2.0f, Rect(0, 0, 4, 3), kWholeClip,
                                 Color::White, 0, 0.0, 0.0f, 0.0f);
    // A memory destination given this source draws nothing and keeps its version.
    EXPECT_EQ(memoryDest->mBitsVersion, version);
    EXPECT_EQ(MemoryPixels(*memoryDest), std::vector<u32>(64, 0x11111111u));

    // A destination whose own pixels cannot be had draws nothing either.
    auto noBits = world.MakeFilledImage(0xFF102030u, 8, 8);
    ASSERT_NE(noBits->GetSurface(), nullptr);
    noBits->DiscardPixelCopies();
    noBits->mSkipSoftware = true;
    // Naming MemoryImage qualifies the call, so MemoryImage's own BlitImageRotated runs rather
    // than any override of it. That version must find no pixels and change nothing.
    noBits->MemoryImage::BlitImageRotated(source.get(), 2.0f, 2.0f, Rect(0, 0, 4, 3), kWholeClip,
                                          Color::White, 0, 0.0, 0.0f, 0.0f);
    EXPECT_EQ(noBits->mBits, nullptr);
    EXPECT_EQ(SurfacePixel(*noBits, 3, 2), 0x00102030u);
}

} } // namespace
