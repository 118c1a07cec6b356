#include "framework/text/SysFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/Image.h"
#include "framework/display/VectorKernels.h"
#include "framework/graphics/Graphics.h"
#include "platform/FontFiles.h"
#include "platform/ScreenDpi.h"

namespace Zest {

namespace {

velko::Logger s_log_warning("Zest.SysFont", velko::Logger::warning_flag);

// FreeType's library and its faces must not be used by two threads at once; fontconfig is asked
// under the same lock, which keeps face lookups and face opening in one order.
std::mutex& FontLock()
{
    static std::mutex lock;
    return lock;
}

// Under FontLock. One library for the whole run, never freed: fonts held by static objects may
// be destroyed after any other static. Null when FreeType cannot start.
FT_Library Library()
{
    static FT_Library library = nullptr;
    static bool started = false;
    if (!started) {
        started = true;
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            s_log_warning.line() << "the font rasterizer did not start: system fonts draw nothing" << std::endl;
        }
    }
    return library;
}

// A bound on the character height: glyph bitmaps grow with its square, and sizes come from data.
constexpr int kMaxPixelSize = 1024;

// a * b / c rounded to the nearest, halves away from zero, without overflow.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    const std::int64_t product = a * b;
    const std::int64_t half = c / 2;
    return (product >= 0 ? product + half : product - half) / c;
}

// Negative sizes are taken by their magnitude; at least one pixel.
int PixelSizeFor(int pointSize, int dpi)
{
    const std::int64_t pixels = MulDiv(pointSize, dpi, 72);
    return int(std::clamp<std::int64_t>(pixels < 0 ? -pixels : pixels, 1, kMaxPixelSize));
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb)
            return false;
    }
    return true;
}

// The family to ask for: the framework's own default names mean the default sans face here.
std::string FamilyFor(const std::string& faceName)
{
    static constexpr std::string_view kDefaultSansNames[] = {"Arial Unicode MS", "Tahoma", "SansSerif"};
    if (faceName.empty())
        return "sans-serif";
    for (std::string_view name : kDefaultSansNames)
        if (EqualsAsciiNoCase(faceName, name))
            return "sans-serif";
    return velko::cp1251_to_utf8(faceName);
}

// 26.6 fixed point up to whole pixels.
int CeilPixels(FT_Pos value)
{
    return int((value + 63) >> 6);
}

// The top row of a bitmap: with a negative pitch the buffer starts at the bottom row.
const unsigned char* TopRow(const FT_Bitmap& bitmap)
{
    if (bitmap.pitch >= 0)
        return bitmap.buffer;
    return bitmap.buffer - std::ptrdiff_t(bitmap.pitch) * std::ptrdiff_t(bitmap.rows - 1);
}

std::int64_t Truncated(double value)
{
    return std::int64_t(std::trunc(std::clamp(value, -4.0e18, 4.0e18)));
}

// Coverage rows are added 16 bytes at a time: a row holds its width plus a chunk's slack.
constexpr int kChunk = 16;

int PaddedStride(int width)
{
    return (width + 2 * kChunk - 1) / kChunk * kChunk;
}

// to[i] = min(255, to[i] + from[i]) for i < count, in whole chunks: both rows must have a
// chunk's slack past count, and the slack of from must be 0 where to is read later.
void AddSaturated(std::uint8_t* to, const std::uint8_t* from, int count)
{
    typedef std::uint8_t Chunk __attribute__((vector_size(kChunk)));
    for (int i = 0; i < count; i += kChunk) {
        Chunk a, b;
        vector_kernels::Load(a, to + i);
        vector_kernels::Load(b, from + i);
        // a + min(b, 255 - a) never wraps.
        const Chunk room = ~a;
        vector_kernels::Store(to + i, Chunk(a + (b < room ? b : room)));
    }
}

// Covered stretches closer than this are drawn as one span: a span costs more to start than a
// few empty pixels cost to pass.
constexpr std::int64_t kJoinGap = 8;

} // namespace

struct SysFont::Impl_ {
    // One character's hinted advance and grey coverage (one byte per pixel, rows top down,
    // mStride bytes apart; the bytes past mWidth are 0, so rows can be added in whole chunks).
    struct Glyph {
        std::int32_t mLeft = 0; // from the pen to the first column
        std::int32_t mTop = 0;  // from the baseline up to the first row
        std::int32_t mWidth = 0;
        std::int32_t mRows = 0;
        std::int32_t mStride = 0;
        std::int32_t mAdvance = 0;
        std::vector<std::uint8_t> mCoverage;
        // Per row, the first covered column and the one past the last (equal when none).
        struct RowInk {
            std::int32_t mFirst;
            std::int32_t mEnd;
        };
        std::vector<RowInk> mRowInk;
    };

    // A glyph with ink at its place on the target.
    struct PlacedGlyph {
        const Glyph* mGlyph;
        std::int64_t mX;
        std::int64_t mY;
    };

    // Columns [mBegin, mEnd) of a row.
    struct Stretch {
        std::int64_t mBegin;
        std::int64_t mEnd;
    };

    // A row's covered stretches, joined where they lie close.
    struct RowStretches {
        std::vector<Stretch> mList;
        // Every stretch so far began after the one before it, farther than the join gap.
        bool mInOrder = true;

        void Reset()
        {
            mList.clear();
            mInOrder = true;
        }

        void Add(std::int64_t begin, std::int64_t end)
        {
            if (!mList.empty()) {
                Stretch& last = mList.back();
                if (begin >= last.mBegin) {
                    if (begin <= last.mEnd + kJoinGap) {
                        last.mEnd = std::max(last.mEnd, end);
                        return;
                    }
                } else {
                    mInOrder = false;
                }
            }
            mList.push_back({begin, end});
        }

        // Sorted and joined.
        void Finish()
        {
            if (mInOrder)
                return;
            std::sort(mList.begin(), mList.end(),
                      [](const Stretch& a, const Stretch& b) { return a.mBegin < b.mBegin; });
            std::size_t kept = 0;
            for (std::size_t i = 1; i < mList.size(); ++i) {
                if (mList[i].mBegin <= mList[kept].mEnd + kJoinGap)
                    mList[kept].mEnd = std::max(mList[kept].mEnd, mList[i].mEnd);
                else
                    mList[++kept] = mList[i];
            }
            mList.resize(kept + 1);
            mInOrder = true;
        }
    };

    // What a draw works in, kept for the next one.
    struct DrawScratch {
        std::vector<PlacedGlyph> mPlaced;
        std::vector<std::uint8_t> mCoverage;
        std::vector<Span> mSpans;
        std::vector<RowStretches> mRows;

        // A very large draw does not keep its memory.
        void Trim()
        {
            constexpr std::size_t kKeep = std::size_t(1) << 20;
            if (mCoverage.capacity() > kKeep)
                std::vector<std::uint8_t>().swap(mCoverage);
            if (mSpans.capacity() * sizeof(Span) > kKeep)
                std::vector<Span>().swap(mSpans);
            if (mPlaced.capacity() * sizeof(PlacedGlyph) > kKeep)
                std::vector<PlacedGlyph>().swap(mPlaced);
            if (mRows.size() > 4096)
                std::vector<RowStretches>().swap(mRows);
        }
    };

    FT_Face mFace = nullptr;
    std::string mPath;
    int mPixelSize = 0;
    // A symbol face maps its characters at U+F000 + byte.
    bool mSymbolMap = false;
    // Bold or italic asked of a face that is neither: drawn as the system would fake it.
    bool mEmbolden = false;
    bool mOblique = false;
    bool mUnderline = false;
    int mAscent = 0;
    int mDescent = 0;
    // Rows below the baseline; row 0 is the first row under it.
    int mUnderlineTop = 0;
    int mUnderlineRows = 1;
    // By byte, made on first use under FontLock and never changed afterwards, so a pointer taken
    // under the lock stays valid and readable without it.
    std::array<std::unique_ptr<Glyph>, 256> mGlyphs;

    Impl_() = default;
    Impl_(const Impl_&) = delete;
    Impl_& operator=(const Impl_&) = delete;

    ~Impl_()
    {
        if (mFace != nullptr) {
            std::lock_guard<std::mutex> lock(FontLock());
            FT_Done_Face(mFace);
        }
    }

    // Under FontLock. why says what failed.
    bool Open(const std::string& path, int index, int pixelSize, bool bold, bool italic,
              bool underline, std::string& why)
    {
        FT_Library library = Library();
        if (library == nullptr) {
            why = "the font rasterizer did not start";
            return false;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), index, &face) != 0 || face == nullptr) {
            why = "not a font file, or it cannot be read";
            return false;
        }
        FT_Error error = FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
        if (error != 0 && face->num_fixed_sizes > 0) {
            // A face of fixed strikes only: the nearest strike.
            int best = 0;
            for (int i = 1; i < face->num_fixed_sizes; ++i)
                if (std::abs(face->available_sizes[i].y_ppem - pixelSize * 64) <
                    std::abs(face->available_sizes[best].y_ppem - pixelSize * 64))
                    best = i;
            error = FT_Select_Size(face, best);
        }
        if (error != 0) {
            FT_Done_Face(face);
            why = "the face cannot be sized";
            return false;
        }
        if (face->charmap == nullptr) {
            if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0)
                mSymbolMap = true;
            else if (face->num_charmaps > 0)
                FT_Set_Charmap(face, face->charmaps[0]);
        } else if (face->charmap->encoding == FT_ENCODING_MS_SYMBOL) {
            mSymbolMap = true;
        }

        mFace = face;
        mPath = path;
        mPixelSize = pixelSize;
        mEmbolden = bold && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
        mOblique = italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
        mUnderline = underline;

        const FT_Size_Metrics& metrics = face->size->metrics;
        mAscent = std::max(0, CeilPixels(metrics.ascender));
        mDescent = std::max(0, CeilPixels(-metrics.descender));

        FT_Pos position = -64; // a face without underline data: one pixel under the baseline
        FT_Pos thickness = 64;
        if (FT_IS_SCALABLE(face) && face->underline_thickness > 0) {
            position = FT_MulFix(face->underline_position, metrics.y_scale);
            thickness = FT_MulFix(face->underline_thickness, metrics.y_scale);
        }
        mUnderlineRows = std::max(1, int((thickness + 32) >> 6));
        // The face gives the stem's centre (negative below the baseline).
        const FT_Pos top = -position - FT_Pos(mUnderlineRows) * 32;
        mUnderlineTop = std::max(0, int((top + 32) >> 6));
        return true;
    }

    // Under FontLock.
    const Glyph& GlyphOf(unsigned char byte)
    {
        std::unique_ptr<Glyph>& slot = mGlyphs[byte];
        if (slot != nullptr)
            return *slot;
        auto glyph = std::make_unique<Glyph>();

        FT_UInt index = 0;
        if (mSymbolMap) {
            index = FT_Get_Char_Index(mFace, 0xF000u + byte);
            if (index == 0)
                index = FT_Get_Char_Index(mFace, byte);
        } else {
            index = FT_Get_Char_Index(mFace, velko::cp1251_char_to_utf16(byte));
        }
        if (FT_Load_Glyph(mFace, index, FT_LOAD_DEFAULT) == 0) {
            FT_GlyphSlot loaded = mFace->glyph;
            if (mOblique)
                FT_GlyphSlot_Oblique(loaded);
            if (mEmbolden)
                FT_GlyphSlot_Embolden(loaded);
            glyph->mAdvance = std::max(0, int((loaded->advance.x + 32) >> 6));
            if (FT_Render_Glyph(loaded, FT_RENDER_MODE_NORMAL) == 0)
                CopyCoverage(*loaded, *glyph);
        }
        slot = std::move(glyph);
        return *slot;
    }

    static void CopyCoverage(const FT_GlyphSlotRec& slot, Glyph& glyph)
    {
        const FT_Bitmap& bitmap = slot.bitmap;
        if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr)
            return;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            return;
        glyph.mLeft = slot.bitmap_left;
        glyph.mTop = slot.bitmap_top;
        glyph.mWidth = std::int32_t(bitmap.width);
        glyph.mRows = std::int32_t(bitmap.rows);
        glyph.mStride = PaddedStride(glyph.mWidth);
        glyph.mCoverage.assign(std::size_t(glyph.mStride) * bitmap.rows, 0);
        glyph.mRowInk.assign(bitmap.rows, Glyph::RowInk{0, 0});
        const unsigned char* row = TopRow(bitmap);
        const unsigned grays = bitmap.num_grays > 1 ? unsigned(bitmap.num_grays) : 256u;
        for (unsigned r = 0; r < bitmap.rows; ++r, row += bitmap.pitch) {
            std::uint8_t* out = glyph.mCoverage.data() + std::size_t(r) * std::size_t(glyph.mStride);
            for (unsigned c = 0; c < bitmap.width; ++c) {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    out[c] = (row[c >> 3] & (0x80u >> (c & 7))) != 0 ? 255 : 0;
                else
                    out[c] = grays == 256 ? row[c] : std::uint8_t(std::min(255u, row[c] * 255u / (grays - 1)));
            }
            std::int32_t first = 0, end = glyph.mWidth;
            while (first < end && out[first] == 0)
                ++first;
            while (end > first && out[end - 1] == 0)
                --end;
            glyph.mRowInk[r] = {first, end};
        }
    }
};

SysFont::SysFont(ZestAppBase* app, const std::string& faceName, int pointSize, int charSet, bool bold,
                 bool italic, bool underline)
    : mCharSet(charSet)
{
    Init(app, &faceName, nullptr, pointSize, platform::screen_dpi(), bold, italic, underline);
}

SysFont::SysFont(const std::string& faceName, int pointSize, bool bold, bool italic, bool underline)
{
    Init(gZestAppBase, &faceName, nullptr, pointSize, platform::default_screen_dpi, bold, italic,
         underline);
}

SysFont::SysFont(ZestAppBase* app, const FontFile& file, int pointSize, bool bold, bool italic,
                 bool underline)
{
    Init(app, nullptr, &file, pointSize, platform::screen_dpi(), bold, italic, underline);
}

SysFont::SysFont(const FontFile& file, int pointSize, bool bold, bool italic, bool underline)
{
    Init(gZestAppBase, nullptr, &file, pointSize, platform::default_screen_dpi, bold, italic, underline);
}

SysFont::SysFont(const SysFont& other)
    : Font(other), mApp(other.mApp), mImpl(other.mImpl), mCharSet(other.mCharSet)
{
    mAscentPadding = 0;
    mLineSpacingOffset = 0;
}

SysFont::~SysFont() = default;

void SysFont::Init(ZestAppBase* app, const std::string* faceName, const FontFile* file, int pointSize,
                   int dpi, bool bold, bool italic, bool underline)
{
    mApp = app;
    mAscentPadding = 0;
    mLineSpacingOffset = 0;
    auto impl = std::make_shared<Impl_>();
    const int pixelSize = PixelSizeFor(pointSize, dpi);
    impl->mPixelSize = pixelSize;
    {
        std::lock_guard<std::mutex> lock(FontLock());
        std::string why;
        if (file != nullptr) {
            if (!impl->Open(file->mPath, 0, pixelSize, bold, italic, underline, why))
                throw std::runtime_error("'" + file->mPath + "': " + why);
        } else {
            // As the system does, a face that is not installed gets a substitute; only a machine
            // without any usable font leaves the font empty.
            platform::FontFile where;
            if (!platform::find_font_file(FamilyFor(*faceName), bold, italic, where))
                s_log_warning.line() << "'" << *faceName << "': no installed font matches; the font stays empty"
                                     << std::endl;
            else if (!impl->Open(where.path, where.index, pixelSize, bold, italic, underline, why))
                s_log_warning.line() << "'" << *faceName << "': '" << where.path << "': " << why
                                     << "; the font stays empty" << std::endl;
        }
    }
    mAscent = impl->mAscent;
    mHeight = impl->mAscent + impl->mDescent;
    mImpl = std::move(impl);
}

int SysFont::GetPixelSize() const
{
    return mImpl->mPixelSize;
}

const std::string& SysFont::GetFacePath() const
{
    return mImpl->mPath;
}

Font* SysFont::Clone()
{
    return new SysFont(*this);
}

int SysFont::GetStringWidth(const std::u16string& text)
{
    return GetStringWidthNarrow(velko::narrow_string(text));
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                         const Rect& clip)
{
    DrawStringNarrow(g, x, y, velko::narrow_string(text), color, clip);
}

int SysFont::GetStringWidthNarrow(const std::string& text)
{
    if (text.empty() || mImpl->mFace == nullptr)
        return 0;
    std::int64_t width = 0;
    std::lock_guard<std::mutex> lock(FontLock());
    for (char c : text)
        width += mImpl->GlyphOf(static_cast<unsigned char>(c)).mAdvance;
    return int(std::min<std::int64_t>(width, INT32_MAX));
}

void SysFont::DrawStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                               const Rect& clip)
{
    if (g == nullptr || text.empty() || mImpl->mFace == nullptr)
        return;
    // Display images draw onto their surface, plain memory images into their pixels: both through
    // the same coverage fill.
    auto* image = dynamic_cast<MemoryImage*>(g->GetDestImage());
    if (image == nullptr)
        return;

    const Rect area = clip.Intersection(Rect(0, 0, image->mWidth, image->mHeight));
    if (area.mWidth <= 0 || area.mHeight <= 0)
        return;

    // Kept between calls on this thread: text is drawn line by line, many times a frame.
    static thread_local Impl_::DrawScratch scratch;
    std::vector<Impl_::PlacedGlyph>& placed = scratch.mPlaced;
    placed.clear();

    // The text cell's top is one row under (baseline - ascent), so the baseline's own row is y.
    const std::int64_t left = Truncated(double(x) + g->mTransX);
    const std::int64_t top = Truncated(double(y) - mAscent + 1 + g->mTransY);
    const std::int64_t below = top + mAscent; // the first row under the baseline

    // The glyphs with ink, where they go, and the ink's bounds.
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    auto include = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
    };
    std::int64_t pen = left;
    {
        std::lock_guard<std::mutex> lock(FontLock());
        for (char c : text) {
            const Impl_::Glyph& glyph = mImpl->GlyphOf(static_cast<unsigned char>(c));
            if (!glyph.mCoverage.empty()) {
                const std::int64_t gx = pen + glyph.mLeft, gy = below - glyph.mTop;
                placed.push_back({&glyph, gx, gy});
                include(gx, gy, gx + glyph.mWidth, gy + glyph.mRows);
            }
            pen += glyph.mAdvance;
        }
    }
    const bool underline = mImpl->mUnderline && pen > left;
    const std::int64_t underlineY = below + mImpl->mUnderlineTop;
    const std::int64_t underlineEnd = underlineY + mImpl->mUnderlineRows;
    if (underline)
        include(left, underlineY, pen, underlineEnd);

    // Only what the clip and the image let through is composed.
    const std::int64_t boxX0 = std::max<std::int64_t>(minX, area.mX);
    const std::int64_t boxY0 = std::max<std::int64_t>(minY, area.mY);
    const std::int64_t boxX1 = std::min<std::int64_t>(maxX, std::int64_t(area.mX) + area.mWidth);
    const std::int64_t boxY1 = std::min<std::int64_t>(maxY, std::int64_t(area.mY) + area.mHeight);
    if (boxX1 <= boxX0 || boxY1 <= boxY0)
        return;
    const int boxWidth = int(boxX1 - boxX0);
    const int boxHeight = int(boxY1 - boxY0);
    // Glyph rows are added in whole chunks that may run past the box's right edge: each row has
    // room for them.
    const int boxStride = PaddedStride(boxWidth);
    std::vector<std::uint8_t>& coverage = scratch.mCoverage;
    coverage.assign(std::size_t(boxStride) * std::size_t(boxHeight), 0);

    // Per row, the covered stretches of the glyphs (and the underline) joined where they touch or
    // lie close; longer empty stretches between them are left out of the spans.
    std::vector<Impl_::RowStretches>& rows = scratch.mRows;
    if (rows.size() < std::size_t(boxHeight))
        rows.resize(std::size_t(boxHeight));
    for (int row = 0; row < boxHeight; ++row)
        rows[std::size_t(row)].Reset();

    for (const Impl_::PlacedGlyph& p : placed) {
        const Impl_::Glyph& glyph = *p.mGlyph;
        const std::int64_t x0 = std::max(p.mX, boxX0), x1 = std::min(p.mX + glyph.mWidth, boxX1);
        const std::int64_t y0 = std::max(p.mY, boxY0), y1 = std::min(p.mY + glyph.mRows, boxY1);
        if (x1 <= x0 || y1 <= y0)
            continue;
        const std::uint8_t* from = glyph.mCoverage.data() + (y0 - p.mY) * glyph.mStride + (x0 - p.mX);
        std::uint8_t* to = coverage.data() + (y0 - boxY0) * boxStride + (x0 - boxX0);
        const Impl_::Glyph::RowInk* ink = glyph.mRowInk.data() + (y0 - p.mY);
        Impl_::RowStretches* stretches = rows.data() + (y0 - boxY0);
        for (std::int64_t row = y0; row < y1; ++row) {
            // Neighbouring glyphs may overlap at their anti-aliased edges.
            AddSaturated(to, from, int(x1 - x0));
            const std::int64_t begin = std::max(p.mX + ink->mFirst, x0);
            const std::int64_t end = std::min(p.mX + ink->mEnd, x1);
            if (begin < end)
                stretches->Add(begin, end);
            from += glyph.mStride;
            to += boxStride;
            ++ink;
            ++stretches;
        }
    }
    if (underline) {
        const std::int64_t x0 = std::max(left, boxX0), x1 = std::min(pen, boxX1);
        const std::int64_t y0 = std::max(underlineY, boxY0);
        const std::int64_t y1 = std::min(underlineEnd, boxY1);
        if (x1 > x0)
            for (std::int64_t row = y0; row < y1; ++row) {
                std::fill_n(coverage.data() + (row - boxY0) * boxStride + (x0 - boxX0), x1 - x0, std::uint8_t(255));
                rows[std::size_t(row - boxY0)].Add(x0, x1);
            }
    }

    std::vector<Span>& spans = scratch.mSpans;
    spans.clear();
    for (int row = 0; row < boxHeight; ++row) {
        Impl_::RowStretches& stretches = rows[std::size_t(row)];
        stretches.Finish();
        const std::uint8_t* line = coverage.data() + std::size_t(row) * std::size_t(boxStride);
        for (const Impl_::Stretch& stretch : stretches.mList) {
            // Columns of the box from here on.
            std::int64_t a = stretch.mBegin - boxX0, b = stretch.mEnd - boxX0;
            // A glyph cut by the clip may have nothing left at its cut edge.
            while (a < b && line[a] == 0)
                ++a;
            while (b > a && line[b - 1] == 0)
                --b;
            if (a < b) {
                Span span;
                span.mY = std::int32_t(boxY0 + row);
                span.mX = std::int32_t(boxX0 + a);
                span.mWidth = std::int32_t(b - a);
                spans.push_back(span);
            }
        }
    }
    if (!spans.empty()) {
        const Color ink(color.mRed & 0xFF, color.mGreen & 0xFF, color.mBlue & 0xFF, 255);
        image->FillSpansCoverage(spans.data(), int(spans.size()), ink, 0, coverage.data(), std::int32_t(boxX0),
                                 std::int32_t(boxY0), boxStride, 0);
    }
    scratch.Trim();
}

} // namespace Zest
