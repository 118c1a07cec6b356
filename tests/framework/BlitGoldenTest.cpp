// Golden scenes of the blits: one 128 x 96 picture per destination (an ARGB memory image whose
// background has diagonal bands of alpha 0, 128 and 255; display images on XRGB8888, 565 and 555
// surfaces), each drawn through the image's own blit operations: a background picture, a
// partial-alpha sprite, additive glows, colour-modulated sprites, rotated blits (30 degrees, one
// clipped), a sub-pixel blit, nearest and filtered stretches up and down (one clipped), and
// mirrored blits. Every step must change the picture, except the mirrored ones on a plain memory
// image, which has no mirrored blit; a few steps are checked pixel by pixel against the blend
// formulas. The whole picture is compared with a reviewed checksum in tests/golden/ (a PNG is
// written on a mismatch). Also: palettised sources draw every step as their ARGB expansions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "DisplayTestWorld.h"
#include "GoldenPng.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/MemoryImage.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using Zest::Color;
using Zest::DDImage;
using Zest::Image;
using Zest::MemoryImage;
using Zest::Rect;
using Zest::testing::ChannelLayout;
using Zest::testing::DisplayTestWorld;
using Zest::testing::SurfaceLayout;
using Zest::testing::SurfacePixel;

constexpr int kSceneWidth = 128;
constexpr int kSceneHeight = 96;
constexpr double kTurn = std::numbers::pi / 6.0; // 30 degrees
const Rect kWholeScene(0, 0, kSceneWidth, kSceneHeight);

using Pixels = std::vector<std::uint32_t>;

std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return a << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// ---- Pictures ----

// Quantised pictures keep each channel to 0, 128 or 255 and partial alpha to 64, 128 or 192, so
// that they have at most 27 x 5 colours and can be palettised.
struct Quantiser {
    bool mOn = false;

    std::uint32_t Channel(double v) const
    {
        const int c = std::clamp(int(v), 0, 255);
        return mOn ? std::uint32_t(c < 86 ? 0 : (c < 171 ? 128 : 255)) : std::uint32_t(c);
    }
    std::uint32_t Alpha(double v) const
    {
        const int a = std::clamp(int(v), 0, 255);
        if (!mOn || a == 0 || a == 255)
            return std::uint32_t(a);
        return std::uint32_t(a < 86 ? 64 : (a < 171 ? 128 : 192));
    }
    std::uint32_t Pixel(double a, double r, double g, double b) const
    {
        return Argb(Alpha(a), Channel(r), Channel(g), Channel(b));
    }
};

struct Picture {
    int mWidth = 0;
    int mHeight = 0;
    Pixels mPixels;

    std::uint32_t At(int x, int y) const { return mPixels[std::size_t(y) * std::size_t(mWidth) + std::size_t(x)]; }
};

template <class F>
Picture Draw(int width, int height, F pixel)
{
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.mPixels.push_back(pixel(x, y));
    return p;
}

// 40 x 28, opaque: a sky getting lighter towards the horizon, a sun, green hills.
Picture Backdrop(const Quantiser& q)
{
    return Draw(40, 28, [&](int x, int y) {
        const double hill = 18.0 + 4.0 * std::sin(x * 0.25);
        if (y > hill)
            return q.Pixel(255, 40 + 3 * x, 150 - 2 * (y - 18), 40);
        if (std::hypot(x - 30.0, y - 6.0) < 4.5)
            return q.Pixel(255, 255, 230, 90);
        return q.Pixel(255, 70 + 6 * y, 120 + 6 * y, 250);
    });
}

// 24 x 24: a striped ball with a soft rim of partial alpha; outside it, transparent pixels that
// keep a colour (magenta), so that a blit that wrongly used them would show.
Picture Sprite(const Quantiser& q)
{
    return Draw(24, 24, [&](int x, int y) {
        const double d = std::hypot(x - 11.5, y - 11.5);
        const bool stripe = ((x + y) / 4) % 2 == 0;
        if (d >= 11.0)
            return q.Pixel(0, 255, 0, 255);
        const double alpha = d < 8.0 ? 255.0 : 255.0 * (11.0 - d) / 3.0;
        return stripe ? q.Pixel(alpha, 250, 60 + 6 * y, 30) : q.Pixel(alpha, 250, 230, 60 + 7 * x);
    });
}

// 24 x 24: an orange glow fading out from the centre, colour and alpha together.
Picture Glow(const Quantiser& q)
{
    return Draw(24, 24, [&](int x, int y) {
        const double f = std::pow(std::max(0.0, 1.0 - std::hypot(x - 11.5, y - 11.5) / 12.0), 1.5);
        return q.Pixel(255 * f, 255 * f, 190 * f, 70 * f);
    });
}

// 20 x 14: an arrow pointing right, blue at its tail and red at its head, with edges of partial
// alpha (coverage of 4 x 4 samples per pixel), so that turns and mirrors show.
Picture Arrow(const Quantiser& q)
{
    const auto inside = [](double x, double y) {
        if (x >= 1.0 && x < 12.0 && y >= 5.0 && y < 9.0)
            return true;
        return x >= 11.0 && x < 19.5 && std::fabs(y - 7.0) < (19.5 - x) * 0.75;
    };
    return Draw(20, 14, [&](int x, int y) {
        int covered = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx)
                covered += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
        return q.Pixel(covered * 255 / 16, 40 + 11 * x, 60, 230 - 10 * x);
    });
}

// 8 x 6, opaque: every pixel a different colour, so that stretches show which pixel they took.
Picture Small(const Quantiser& q)
{
    return Draw(8, 6, [&](int x, int y) { return q.Pixel(255, 32 * x + 16, 50 * y, (x + y) % 2 ? 255 : 0); });
}

// 64 x 48: rings around the centre, with a transparent hole in the middle.
Picture Large(const Quantiser& q)
{
    return Draw(64, 48, [&](int x, int y) {
        const double d = std::hypot(x - 31.5, y - 23.5);
        if (d < 6.0)
            return q.Pixel(0, 0, 0, 0);
        const bool ring = int(d / 3.0) % 2 == 0;
        return ring ? q.Pixel(255, 255, 4 * x, 40) : q.Pixel(255, 30, 60, 5 * y);
    });
}

struct Pictures {
    Picture mBackdrop, mSprite, mGlow, mArrow, mSmall, mLarge;

    explicit Pictures(bool quantised)
    {
        const Quantiser q{quantised};
        mBackdrop = Backdrop(q);
        mSprite = Sprite(q);
        mGlow = Glow(q);
        mArrow = Arrow(q);
        mSmall = Small(q);
        mLarge = Large(q);
    }
};

// The pictures as memory images registered with no application: ARGB pixels, or palette and
// indices only.
struct Sources {
    std::unique_ptr<MemoryImage> mBackdrop, mSprite, mGlow, mArrow, mSmall, mLarge;

    Sources(const Pictures& p, bool palettised)
        : mBackdrop(Make(p.mBackdrop, palettised)), mSprite(Make(p.mSprite, palettised)),
          mGlow(Make(p.mGlow, palettised)), mArrow(Make(p.mArrow, palettised)),
          mSmall(Make(p.mSmall, palettised)), mLarge(Make(p.mLarge, palettised))
    {
    }

    static std::unique_ptr<MemoryImage> Make(const Picture& picture, bool palettised)
    {
        auto image = std::make_unique<MemoryImage>(nullptr);
        image->SetBits(picture.mPixels.data(), picture.mWidth, picture.mHeight, true);
        if (palettised && (!image->Palettize() || image->mPalette == nullptr || image->mBits != nullptr))
            ADD_FAILURE() << "a source did not palettise";
        return image;
    }
};

// ---- Destinations ----

// The background: a colour gradient; on the memory image with alpha 0, 128 and 255 in diagonal
// bands 16 pixels wide, on surfaces opaque.
Pixels Background(bool alphaBands)
{
    Pixels pixels;
    for (int y = 0; y < kSceneHeight; ++y)
        for (int x = 0; x < kSceneWidth; ++x) {
            const std::uint32_t bands[3] = {0, 128, 255};
            const std::uint32_t alpha = alphaBands ? bands[((x + y) / 16) % 3] : 255;
            pixels.push_back(Argb(alpha, std::uint32_t(2 * x), std::uint32_t(40 + 2 * y), std::uint32_t(200 - x)));
        }
    return pixels;
}

// A picture drawn into: its words as compared with the golden, and the same as ARGB to look at.
class Target {
public:
    virtual ~Target() = default;
    virtual Image& Destination() = 0;
    virtual Pixels Words() = 0;
    virtual Pixels Picture() = 0;
    // Whether the destination draws mirrored blits at all.
    virtual bool Mirrors() const = 0;
};

class MemoryTarget : public Target {
public:
    MemoryTarget() : mImage(&mApp)
    {
        const Pixels background = Background(true);
        mImage.SetBits(background.data(), kSceneWidth, kSceneHeight, true);
    }
    Image& Destination() override { return mImage; }
    Pixels Words() override
    {
        const std::uint32_t* bits = mImage.GetBits();
        return bits == nullptr ? Pixels() : Pixels(bits, bits + mImage.PixelCount());
    }
    Pixels Picture() override { return Words(); }
    bool Mirrors() const override { return false; }

private:
    // The additive blends read the application's saturation table.
    Zest::ZestAppBase mApp;
    MemoryImage mImage;
};

class SurfaceTarget : public Target {
public:
    explicit SurfaceTarget(const SurfaceLayout& layout)
        : mWorld(layout.mFormat), mImage(mWorld.MakeImage(Background(false), kSceneWidth, kSceneHeight)),
          mChannels(mWorld.Display())
    {
        if (!mImage->EnsureSurface())
            ADD_FAILURE() << "no surface for the scene";
    }
    Image& Destination() override { return *mImage; }
    Pixels Words() override
    {
        Pixels words;
        if (mImage->mSurface == nullptr)
            return words;
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x)
                words.push_back(SurfacePixel(*mImage, x, y));
        return words;
    }
    // Each field scaled to 0-255, opaque.
    Pixels Picture() override
    {
        Pixels argb;
        for (std::uint32_t raw : Words()) {
            std::uint32_t p = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
                p |= (mChannels.Field(raw, c) * 255 / mChannels.Max(c)) << (16 - 8 * c);
            argb.push_back(p);
        }
        return argb;
    }
    bool Mirrors() const override { return true; }

    const ChannelLayout& Channels() const { return mChannels; }

private:
    DisplayTestWorld mWorld;
    std::unique_ptr<DDImage> mImage;
    ChannelLayout mChannels;
};

// ---- The scene ----

enum class StepId {
    Backdrop, Sprite, SpritePart, ColourSprite, GreySprite, Glow, ColourGlow,
    Rotated, RotatedColour, RotatedGlow, RotatedClipped, SubPixel,
    StretchUpNearest, StretchUpFilteredClipped, StretchDownNearest, StretchDownFiltered,
    StretchedSprite, ShrunkSprite, Mirrored, MirroredGlow, StretchedMirrored,
};

struct Step {
    StepId mId;
    const char* mName;
    bool mMirrored; // drawn by a mirrored blit
    std::function<void(Image&, Sources&)> mDraw;
};

// Places: backdrop (2, 2); sprites along the top; turned pictures in the middle band; stretches
// and mirrors along the bottom. Every rectangle lies inside the scene.
const std::vector<Step>& SceneSteps()
{
    const Color white = Color::White;
    static const std::vector<Step> steps = {
        {StepId::Backdrop, "background", false,
         [=](Image& d, Sources& s) { d.BlitImage(s.mBackdrop.get(), 2, 2, Rect(0, 0, 40, 28), white, 0); }},
        {StepId::Sprite, "partial-alpha sprite", false,
         [=](Image& d, Sources& s) { d.BlitImage(s.mSprite.get(), 44, 4, Rect(0, 0, 24, 24), white, 0); }},
        {StepId::SpritePart, "part of the sprite", false,
         [=](Image& d, Sources& s) { d.BlitImage(s.mSprite.get(), 20, 14, Rect(6, 4, 16, 16), white, 0); }},
        {StepId::ColourSprite, "colour-modulated sprite", false,
         [](Image& d, Sources& s) { d.BlitImage(s.mSprite.get(), 70, 4, Rect(0, 0, 24, 24), Color(255, 160, 64, 200), 0); }},
        {StepId::GreySprite, "grey sprite", false,
         [](Image& d, Sources& s) { d.BlitImage(s.mSprite.get(), 100, 2, Rect(0, 0, 24, 24), Color(160, 160, 160, 255), 0); }},
        {StepId::Glow, "additive glow", false,
         [=](Image& d, Sources& s) { d.BlitImage(s.mGlow.get(), 28, 4, Rect(0, 0, 24, 24), white, 1); }},
        {StepId::ColourGlow, "coloured additive glow", false,
         [](Image& d, Sources& s) { d.BlitImage(s.mGlow.get(), 92, 10, Rect(0, 0, 24, 24), Color(80, 160, 255, 200), 1); }},
        {StepId::Rotated, "arrow turned by 30 degrees", false,
         [=](Image& d, Sources& s) {
             d.BlitImageRotated(s.mArrow.get(), 6.0f, 40.0f, Rect(0, 0, 20, 14), kWholeScene, white, 0, kTurn, 10.0f, 7.0f);
         }},
        {StepId::RotatedColour, "coloured sprite turned back", false,
         [](Image& d, Sources& s) {
             d.BlitImageRotated(s.mSprite.get(), 30.5f, 35.25f, Rect(0, 0, 24, 24), kWholeScene, Color(255, 200, 120, 180), 0,
                                -kTurn, 12.0f, 12.0f);
         }},
        {StepId::RotatedGlow, "turned additive glow", false,
         [](Image& d, Sources& s) {
             d.BlitImageRotated(s.mGlow.get(), 56.0f, 36.0f, Rect(0, 0, 24, 24), kWholeScene, Color(255, 255, 255, 255), 2,
                                kTurn, 12.0f, 12.0f);
         }},
        {StepId::RotatedClipped, "turned arrow, clipped", false,
         [=](Image& d, Sources& s) {
             d.BlitImageRotated(s.mArrow.get(), 80.0f, 42.0f, Rect(0, 0, 20, 14), Rect(84, 32, 12, 30), white, 0, kTurn,
                                10.0f, 7.0f);
         }},
        {StepId::SubPixel, "sub-pixel blit", false,
         [=](Image& d, Sources& s) { d.BlitImageF(s.mSprite.get(), 101.5f, 37.75f, Rect(0, 0, 24, 24), kWholeScene, white, 0); }},
        {StepId::StretchUpNearest, "stretched up, nearest", false,
         [=](Image& d, Sources& s) {
             d.BlitImageStretched(s.mSmall.get(), Rect(2, 64, 24, 18), Rect(0, 0, 8, 6), kWholeScene, white, 0, true);
         }},
        {StepId::StretchUpFilteredClipped, "stretched up, filtered, clipped", false,
         [=](Image& d, Sources& s) {
             d.BlitImageStretched(s.mSmall.get(), Rect(28, 64, 24, 18), Rect(0, 0, 8, 6), Rect(28, 64, 19, 18), white, 0, false);
         }},
        {StepId::StretchDownNearest, "stretched down, nearest", false,
         [=](Image& d, Sources& s) {
             d.BlitImageStretched(s.mLarge.get(), Rect(54, 64, 24, 18), Rect(0, 0, 64, 48), kWholeScene, white, 0, true);
         }},
        {StepId::StretchDownFiltered, "stretched down, filtered", false,
         [=](Image& d, Sources& s) {
             d.BlitImageStretched(s.mLarge.get(), Rect(80, 64, 24, 18), Rect(0, 0, 64, 48), kWholeScene, white, 0, false);
         }},
        {StepId::StretchedSprite, "sprite stretched, nearest", false,
         [=](Image& d, Sources& s) {
             d.BlitImageStretched(s.mSprite.get(), Rect(34, 84, 40, 11), Rect(0, 0, 24, 24), kWholeScene, white, 0, true);
         }},
        {StepId::ShrunkSprite, "sprite shrunk, filtered", false,
         [=](Image& d, Sources& s) {
             d.BlitImageStretched(s.mSprite.get(), Rect(76, 84, 20, 11), Rect(0, 0, 24, 24), kWholeScene, white, 0, false);
         }},
        {StepId::Mirrored, "mirrored arrow", true,
         [=](Image& d, Sources& s) { d.BlitImageMirrored(s.mArrow.get(), 106, 64, Rect(0, 0, 20, 14), white, 0); }},
        {StepId::MirroredGlow, "mirrored additive glow", true,
         [=](Image& d, Sources& s) { d.BlitImageMirrored(s.mGlow.get(), 100, 70, Rect(0, 0, 24, 14), white, 1); }},
        {StepId::StretchedMirrored, "arrow stretched mirrored", true,
         [=](Image& d, Sources& s) {
             d.BlitImageStretchedMirrored(s.mArrow.get(), Rect(2, 84, 30, 11), Rect(0, 0, 20, 14), kWholeScene, white, 0, false);
         }},
    };
    return steps;
}

// Checks made on the way: (step, words before, words after).
using StepCheck = std::function<void(StepId, const Pixels&, const Pixels&)>;

// Draws every step into the target; each must change the picture, unless it is a mirrored blit on
// a destination without them, which must leave it alone.
void DrawScene(Target& target, Sources& sources, const StepCheck& check)
{
    for (const Step& step : SceneSteps()) {
        SCOPED_TRACE(step.mName);
        const Pixels before = target.Words();
        step.mDraw(target.Destination(), sources);
        const Pixels after = target.Words();
        ASSERT_EQ(after.size(), std::size_t(kSceneWidth * kSceneHeight));
        if (step.mMirrored && !target.Mirrors())
            EXPECT_EQ(after, before) << "a memory image has no mirrored blit";
        else
            EXPECT_NE(after, before) << "the step drew nothing";
        if (check)
            check(step.mId, before, after);
    }
}

// ---- Checks by the formulas ----

std::uint32_t At(const Pixels& words, int x, int y)
{
    return words[std::size_t(y) * kSceneWidth + std::size_t(x)];
}

// White sprite onto a memory image with alpha: the destination's alpha composes with the source's.
std::uint32_t ComposedOver(std::uint32_t d, std::uint32_t s)
{
    const std::uint32_t a = s >> 24, da = d >> 24;
    if (a == 0)
        return d;
    const std::uint32_t na = da + ((255 - da) * a) / 255;
    const std::uint32_t w = (a * 255) / na;
    const std::uint32_t rb = (((d & 0x00FF00FF) * (256 - w)) >> 8) + (((s & 0x00FF00FF) * w) >> 8);
    const std::uint32_t g = (((d & 0xFF00) * (256 - w)) >> 8) + (((s & 0xFF00) * w) >> 8);
    return (rb & 0x00FF00FF) | (g & 0xFF00) | na << 24;
}

// The nearest memory stretch's over: red and green rounded once, blue per term.
std::uint32_t StretchOver(std::uint32_t d, std::uint32_t s)
{
    const std::uint32_t sa = s >> 24, da = d >> 24;
    if (sa == 0)
        return d;
    const std::uint32_t ra = da + ((255 - da) * sa) / 255;
    const std::uint32_t e = (sa * 255) / ra;
    const auto ch = [](std::uint32_t p, int shift) { return (p >> shift) & 0xFF; };
    const std::uint32_t red = (ch(d, 16) * (256 - e) + ch(s, 16) * e) >> 8;
    const std::uint32_t green = (ch(d, 8) * (256 - e) + ch(s, 8) * e) >> 8;
    const std::uint32_t blue = ((ch(d, 0) * (256 - e)) >> 8) + ((ch(s, 0) * e) >> 8);
    return ra << 24 | red << 16 | green << 8 | blue;
}

// White additive onto a memory image, source with partial alpha: each channel gains the source's
// weighted by sa / 256, up to 255; the destination alpha stays.
std::uint32_t AddedWeighted(std::uint32_t d, std::uint32_t s)
{
    const std::uint32_t sa = s >> 24;
    std::uint32_t out = d & 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t sum = ((d >> shift) & 0xFF) + ((((s >> shift) & 0xFF) * sa) >> 8);
        out |= std::min<std::uint32_t>(sum, 255) << shift;
    }
    return out;
}

void CheckMemoryStep(const Pictures& p, StepId id, const Pixels& before, const Pixels& after)
{
    if (id == StepId::Glow) {
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(At(after, 28 + x, 4 + y), AddedWeighted(At(before, 28 + x, 4 + y), p.mGlow.At(x, y)))
                    << "glow pixel (" << x << ", " << y << ")";
    } else if (id == StepId::Sprite) {
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(At(after, 44 + x, 4 + y), ComposedOver(At(before, 44 + x, 4 + y), p.mSprite.At(x, y)))
                    << "sprite pixel (" << x << ", " << y << ")";
        EXPECT_EQ(At(after, 44, 4), At(before, 44, 4)) << "a transparent corner keeps the destination";
    } else if (id == StepId::StretchUpNearest) {
        // Source positions step by 1/3 of a pixel from 0, summed pixel by pixel and row by row.
        double row = 0.0;
        for (int i = 0; i < 18; ++i, row += 6.0 / 18.0) {
            double column = 0.0;
            for (int j = 0; j < 24; ++j, column += 8.0 / 24.0)
                ASSERT_EQ(At(after, 2 + j, 64 + i),
                          StretchOver(At(before, 2 + j, 64 + i), p.mSmall.At(int(column), int(row))))
                    << "stretched pixel (" << j << ", " << i << ")";
        }
    }
}

// A surface pixel's colour bits.
std::uint32_t ColourBits(const ChannelLayout& ch, std::uint32_t raw)
{
    return raw & (ch.mMask[0] | ch.mMask[1] | ch.mMask[2]);
}

void CheckSurfaceStep(const Pictures& p, const ChannelLayout& ch, StepId id, const Pixels& before, const Pixels& after)
{
    const auto native = [&](std::uint32_t argb) { return ColourBits(ch, ch.Native(argb)); };
    if (id == StepId::Backdrop) {
        // An opaque picture is copied as the surface's colours.
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(ColourBits(ch, At(after, 2 + x, 2 + y)), native(p.mBackdrop.At(x, y)))
                    << "backdrop pixel (" << x << ", " << y << ")";
    } else if (id == StepId::StretchUpNearest) {
        // 16.16 steps of trunc(8 / 24 * 65536) and trunc(6 / 18 * 65536): a column taken three
        // times begins one pixel late.
        const std::int32_t stepX = std::int32_t(8.0 * 65536.0 / 24.0), stepY = std::int32_t(6.0 * 65536.0 / 18.0);
        for (int i = 0; i < 18; ++i)
            for (int j = 0; j < 24; ++j)
                ASSERT_EQ(ColourBits(ch, At(after, 2 + j, 64 + i)), native(p.mSmall.At((j * stepX) >> 16, (i * stepY) >> 16)))
                    << "stretched pixel (" << j << ", " << i << ")";
    } else if (id == StepId::Mirrored) {
        // Source column i lands on destination column 106 + 19 - i; opaque pixels are copied,
        // transparent ones leave the destination.
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 20; ++x) {
                const std::uint32_t s = p.mArrow.At(x, y);
                const std::uint32_t got = At(after, 106 + 19 - x, 64 + y);
                if (s >> 24 == 255) {
                    ASSERT_EQ(ColourBits(ch, got), native(s)) << "arrow pixel (" << x << ", " << y << ")";
                } else if (s >> 24 == 0) {
                    ASSERT_EQ(got, At(before, 106 + 19 - x, 64 + y)) << "arrow pixel (" << x << ", " << y << ")";
                }
            }
    }
}

// ---- Tests ----

struct SceneCase {
    const char* mName;                // of the golden file
    const SurfaceLayout* mLayout;     // null: the ARGB memory image
};

const SceneCase kSceneCases[] = {
    {"argb", nullptr},
    {"xrgb8888", &Zest::testing::kLayoutXrgb8888},
    {"565", &Zest::testing::kLayout565},
    {"555", &Zest::testing::kLayout555},
};

class BlitScene : public ::testing::TestWithParam<int> {
protected:
    const SceneCase& Case() const { return kSceneCases[GetParam()]; }

    std::unique_ptr<Target> MakeTarget() const
    {
        if (Case().mLayout == nullptr)
            return std::make_unique<MemoryTarget>();
        return std::make_unique<SurfaceTarget>(*Case().mLayout);
    }
};

std::string SceneName(const ::testing::TestParamInfo<int>& info)
{
    return std::string("Destination_") + kSceneCases[info.param].mName;
}

TEST_P(BlitScene, MatchesGolden)
{
    const Pictures pictures(false);
    Sources sources(pictures, false);
    std::unique_ptr<Target> target = MakeTarget();
    StepCheck check;
    if (auto* surface = dynamic_cast<SurfaceTarget*>(target.get()))
        check = [&, surface](StepId id, const Pixels& before, const Pixels& after) {
            CheckSurfaceStep(pictures, surface->Channels(), id, before, after);
        };
    else
        check = [&](StepId id, const Pixels& before, const Pixels& after) { CheckMemoryStep(pictures, id, before, after); };

    DrawScene(*target, sources, check);

    const std::string name = std::string("blit_scene_") + Case().mName;
    // The build names the folder of reviewed goldens (source paths are relative under ccache).
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / (name + ".txt"),
                                             target->Words(), target->Picture(), kSceneWidth, kSceneHeight,
                                             name + ".png"));
}

// Every step of the scene, drawn from palettised sources, leaves the destination as the same step
// from their ARGB expansions.
TEST_P(BlitScene, PalettisedSourcesDrawAsTheirExpansions)
{
    const Pictures pictures(true);
    Sources argb(pictures, false);
    Sources palettised(pictures, true);
    std::unique_ptr<Target> fromArgb = MakeTarget();
    std::unique_ptr<Target> fromPalette = MakeTarget();
    for (const Step& step : SceneSteps()) {
        SCOPED_TRACE(step.mName);
        step.mDraw(fromArgb->Destination(), argb);
        step.mDraw(fromPalette->Destination(), palettised);
        const Pixels expected = fromArgb->Words();
        const Pixels actual = fromPalette->Words();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "first difference at (" << i % kSceneWidth << ", " << i / kSceneWidth << ")";
    }
    // The quantised pictures draw a scene too.
    EXPECT_NE(fromArgb->Words(), MakeTarget()->Words());
}

INSTANTIATE_TEST_SUITE_P(Destinations, BlitScene, ::testing::Range(0, int(std::size(kSceneCases))), SceneName);

} } // namespace
