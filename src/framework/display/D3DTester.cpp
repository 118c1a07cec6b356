/*
 * Decides whether the render device draws the blends and clipping the game relies on, and keeps
 * that verdict in the settings store. RunTest drives it: Init identifies the card and consults the
 * stored record. Unless a recorded pass is accepted, Init then makes a 100 x 100 target texture
 * and a 64 x 64 source texture. RunBlendTests renders up to five small scenes, reads each back and
 * compares pixels; WriteResults stores the failure reason and warning, and Cleanup restores the
 * device's previous target. D3DTestImage is the CPU-side ARGB buffer that feeds the texture tile
 * by tile and receives the read-back pixels, and errors inside a test travel as TestException into
 * mFailureReason.
 */
#include "framework/display/D3DTester.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/TextConversion.h"
#include "framework/app/TextFormat.h"
#include "framework/app/ZestAppBase.h"
#include "platform/FileSystem.h"
#include "platform/GlIdentity.h"
#include "platform/RenderDevice.h"

namespace Zest {

using platform::BlendMode;
using platform::RenderDevice;
using platform::RenderTexture;
using platform::TextureFormat;

namespace {

// Side of the square target the scenes render into and are read back from.
constexpr std::int32_t kTargetSize = 100;
// Side of the one texture every tile is uploaded through; the test pictures are this size, so each
// draw is one tile.
constexpr std::int32_t kTextureSize = 64;
// Stored as "Version"; a record holding any other number is ignored and the card is tested again.
constexpr std::uint32_t kRecordVersion = 2;
// Longest piece of a card-list line matched at once; longer lines are matched in pieces.
constexpr std::size_t kListPiece = 3999;
// Longest text value read back from the record, its terminating zero included.
constexpr std::size_t kMaxStoredText = 4096;

// Channels of a 0xAARRGGBB colour; alpha is never extracted, so the comparisons below ignore it.
std::uint32_t Red(std::uint32_t c) { return (c >> 16) & 0xFF; }
std::uint32_t Green(std::uint32_t c) { return (c >> 8) & 0xFF; }
std::uint32_t Blue(std::uint32_t c) { return c & 0xFF; }

// The highest set bit of a mask, searched down to bit 1 (a mask of only bit 0 gives 0).
int HighBit(std::uint32_t mask)
{
    // A zero mask also gives 0, so Place then shifts by the full target bit.
    for (int bit = 31; bit >= 1; --bit)
        if (mask & (1u << bit))
            return bit;
    return 0;
}

// The masked bits moved so that the mask's highest bit lands on the given one.
std::uint32_t Place(std::uint32_t value, std::uint32_t mask, int bit)
{
    // For a 565 pixel, the red mask 0xF800 has its high bit at 15, so it shifts by 23 - 15 = 8 and
    // lands at 0xF80000. Green 0x07E0 shifts by 5 to 0xFC00 and blue 0x1F by 3 to 0xF8; the low
    // bits stay zero, so full 5-bit red reads as 0xF8, not 0xFF.
    const int shift = bit - HighBit(mask);
    value &= mask;
    return shift >= 0 ? value << shift : value >> -shift;
}

std::uint32_t ConvertPixel(std::uint32_t p, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask)
{
    // Alpha is forced opaque whatever the source held.
    return 0xFF000000 | Place(p, redMask, 23) | Place(p, greenMask, 15) | Place(p, blueMask, 7);
}

// A fixed 128-bit digest of the text: two 64-bit FNV-1a runs from different starts.
void Digest128(const std::string& text, std::uint8_t out[16])
{
    // Both halves hash the same bytes with the same prime; only the starting value differs.
    std::uint64_t halves[2] = {0xCBF29CE484222325ull, 0x84222325CBF29CE4ull};
    for (std::uint64_t& h : halves) {
        for (unsigned char c : text) {
            h ^= c;
            h *= 0x100000001B3ull;
        }
    }
    // Little-endian per half: out[0] is the first half's low byte and out[15] the second half's
    // high byte.
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
}

// The calendar year (UTC) of a time in seconds since 1970.
std::int32_t YearOf(std::int64_t seconds)
{
    using namespace std::chrono;
    // floor rounds times before 1970 down to the earlier day, so the year stays right for negative
    // seconds.
    const sys_days day = floor<days>(sys_seconds{std::chrono::seconds{seconds}});
    return static_cast<int>(year_month_day{day}.year());
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    // Binary mode keeps line ends as stored; false only when the file cannot be opened, and text
    // is replaced otherwise.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

SettingsValue DwordValue(std::uint32_t number)
{
    SettingsValue value;
    value.mType = kSettingsDword;
    // Little-endian bytes, the layout ReadDword reassembles: 2 becomes {2, 0, 0, 0}.
    for (int i = 0; i < 4; ++i)
        value.mData.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    return value;
}

// A text value as the registry keeps one: with its terminating zero.
SettingsValue TextValue(const std::string& text)
{
    SettingsValue value;
    value.mType = kSettingsString;
    // An empty text is stored as a single zero byte.
    value.mData.assign(text.begin(), text.end());
    value.mData.push_back(0);
    return value;
}

bool ReadDword(const D3DTester::ResultsKey& key, const char* name, std::uint32_t& number)
{
    SettingsValue value;
    // Anything but exactly four bytes is rejected, and number is then left as it was.
    if (!key.mStore.Read(key.mPrefix + name, value) || value.mData.size() != 4)
        return false;
    number = 0;
    for (int i = 0; i < 4; ++i)
        number |= static_cast<std::uint32_t>(value.mData[i]) << (8 * i);
    return true;
}

// The text up to its zero; false when missing or longer than the reader's buffer.
bool ReadText(const D3DTester::ResultsKey& key, const char* name, std::string& text)
{
    SettingsValue value;
    // A value with no zero is taken whole; an embedded zero cuts the text there.
    if (!key.mStore.Read(key.mPrefix + name, value) || value.mData.size() > kMaxStoredText)
        return false;
    const auto end = std::find(value.mData.begin(), value.mData.end(), std::uint8_t{0});
    text.assign(value.mData.begin(), end);
    return true;
}

} // namespace

// ---- D3DTestImage ------------------------------------------------------------------------------

void D3DTestImage::Create(std::int32_t width, std::int32_t height)
{
    mBits.clear();
    mBitsWidth = width;
    mBitsHeight = height;
    // A zero or negative side leaves the buffer empty.
    if (width >= 1 && height >= 1)
        mBits.resize(static_cast<std::size_t>(width) * height);
}

void D3DTestImage::Fill(std::uint32_t argb) { std::fill(mBits.begin(), mBits.end(), argb); }

void D3DTestImage::FillStripes()
{
    for (std::int32_t y = 0; y < mBitsHeight; ++y)
        for (std::int32_t x = 0; x < mBitsWidth; ++x)
            mBits[static_cast<std::size_t>(y) * mBitsWidth + x] = (x & 1) ? 0xFFFFFFFF : 0xFF000000;
}

void D3DTestImage::Draw(RenderDevice& device, RenderTexture* texture, BlendMode blend, std::int32_t x,
                        std::int32_t y, std::uint32_t vertexColor)
{
    // Every quad covers a full 64 x 64 tile even at the right and bottom edges; UploadTile8888
    // fills the part past the bits with transparent zero texels. A 100-wide image gives tiles at 0
    // and 64, the second holding 36 columns of bits.
    for (std::int32_t ty = 0; ty < mBitsHeight; ty += kTextureSize)
        for (std::int32_t tx = 0; tx < mBitsWidth; tx += kTextureSize)
            DrawTile(device, texture, blend, x + tx, y + ty, tx, ty, kTextureSize, kTextureSize, vertexColor);
}

void D3DTestImage::DrawTile(RenderDevice& device, RenderTexture* texture, BlendMode blend, std::int32_t x,
                            std::int32_t y, std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h,
                            std::uint32_t vertexColor)
{
    // The tile is uploaded before the draw so the quad samples this tile's texels, not the
    // previous one's.
    UploadTile8888(device, texture, sx, sy, w, h);
    // The device samples pixel centres at +0.5, so a texel lands on a pixel with the corner at (x, y).
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    const float right = left + static_cast<float>(w);
    const float bottom = top + static_cast<float>(h);
    // Fraction of the texture the quad maps; a full 64-pixel tile gives 1.0.
    const float u = static_cast<float>(w) / kTextureSize;
    const float v = static_cast<float>(h) / kTextureSize;
    const platform::RenderVertex strip[4] = {
        {left, top, vertexColor, 0, 0},
        {left, bottom, vertexColor, 0, v},
        {right, top, vertexColor, u, 0},
        {right, bottom, vertexColor, u, v},
    };
    // Corners go top-left, bottom-left, top-right, bottom-right, so 0-1-2 and 2-1-3 are the quad's
    // two triangles.
    static constexpr std::int32_t kStripIndices[6] = {0, 1, 2, 2, 1, 3};
    if (!device.draw_triangles(texture, blend, strip, 4, kStripIndices, 6))
        throw D3DTester::TestException("DXError - DrawPrimitive: " + device.error());
}

void D3DTestImage::UploadTile8888(RenderDevice& device, RenderTexture* texture, std::int32_t sx, std::int32_t sy,
                                  std::int32_t w, std::int32_t h)
{
    // Zeroed so texels outside the image are transparent black; the row pitch is 64 * 4 = 256
    // bytes.
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(kTextureSize) * kTextureSize, 0);
    // Clamped to what is left of the image: sx 64 in a 100-wide image copies 36 columns.
    const std::int32_t cw = std::min({w, mBitsWidth - sx, kTextureSize});
    const std::int32_t ch = std::min({h, mBitsHeight - sy, kTextureSize});
    for (std::int32_t row = 0; row < ch; ++row)
        for (std::int32_t col = 0; col < cw; ++col)
            texels[static_cast<std::size_t>(row) * kTextureSize + col] =
                mBits[static_cast<std::size_t>(sy + row) * mBitsWidth + sx + col];
    if (!device.update_texture(texture, texels.data(), kTextureSize * 4))
        throw D3DTester::TestException("DXError - Lock Texture: " + device.error());
}

void D3DTestImage::CopyFrom32(const void* bits, std::int32_t pitch, std::uint32_t redMask, std::uint32_t greenMask,
                              std::uint32_t blueMask)
{
    const auto* rows = static_cast<const std::uint8_t*>(bits);
    for (std::int32_t y = 0; y < mBitsHeight; ++y) {
        for (std::int32_t x = 0; x < mBitsWidth; ++x) {
            std::uint32_t p = 0;
            // memcpy reads each pixel without alignment assumptions; the source must hold
            // mBitsHeight rows of pitch bytes.
            std::memcpy(&p, rows + static_cast<std::ptrdiff_t>(y) * pitch + x * 4, 4);
            mBits[static_cast<std::size_t>(y) * mBitsWidth + x] = ConvertPixel(p, redMask, greenMask, blueMask);
        }
    }
}

void D3DTestImage::CopyFrom16(const void* bits, std::int32_t pitch, std::uint32_t redMask, std::uint32_t greenMask,
                              std::uint32_t blueMask)
{
    const auto* rows = static_cast<const std::uint8_t*>(bits);
    for (std::int32_t y = 0; y < mBitsHeight; ++y) {
        for (std::int32_t x = 0; x < mBitsWidth; ++x) {
            std::uint16_t p = 0;
            // Two bytes per pixel, widened and rescaled to 8 bits a channel through the masks.
            std::memcpy(&p, rows + static_cast<std::ptrdiff_t>(y) * pitch + x * 2, 2);
            mBits[static_cast<std::size_t>(y) * mBitsWidth + x] = ConvertPixel(p, redMask, greenMask, blueMask);
        }
    }
}

bool TestColorsMatch(std::uint32_t a, std::uint32_t b)
{
    const auto d = [](std::uint32_t x, std::uint32_t y) {
        const std::int32_t diff = static_cast<std::int32_t>(x) - static_cast<std::int32_t>(y);
        return diff * diff;
    };
    // Sum of squared channel differences, alpha ignored. Each channel off by 16 gives 3 * 256 =
    // 768 and still matches; one channel off by 28 gives 784 and fails.
    return d(Red(a), Red(b)) + d(Green(a), Green(b)) + d(Blue(a), Blue(b)) <= 768;
}

// Only the top-left w x h corner is examined, clamped to the image; with no pixels examined both
// results stay true.
bool D3DTestImage::CheckColor(std::uint32_t expected, std::int32_t w, std::int32_t h, bool& uniform) const
{
    uniform = true;
    bool matches = true;
    w = std::min(w, mBitsWidth);
    h = std::min(h, mBitsHeight);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t p = mBits[static_cast<std::size_t>(y) * mBitsWidth + x];
            // The loop keeps running after a mismatch so uniform still covers the whole corner;
            // uniform compares exactly against the first pixel, not within the tolerance.
            matches = matches && TestColorsMatch(p, expected);
            uniform = uniform && p == mBits[0];
        }
    }
    return matches;
}

std::int32_t D3DTestImage::CheckStripes(std::int32_t w, std::int32_t h) const
{
    std::int32_t off = 0;
    w = std::min(w, mBitsWidth);
    h = std::min(h, mBitsHeight);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if (!TestColorsMatch(mBits[static_cast<std::size_t>(y) * mBitsWidth + x], (x & 1) ? 0xFFFFFF : 0))
                ++off;
    return off;
}

// ---- D3DTester ---------------------------------------------------------------------------------

D3DTester::D3DTester(ZestAppBase* app) : mApp(app) {}

D3DTester::~D3DTester() { Cleanup(); }

std::optional<D3DTester::ResultsKey> D3DTester::OpenResultsKey(const std::string& registryKey)
{
    std::string key = registryKey;
    // Trailing separators are stripped so the record's value names are joined with exactly one
    // separator.
    while (!key.empty() && (key.back() == '\\' || key.back() == '/'))
        key.pop_back();
    // With no key of its own the record sits in a "Test3D" store of its own.
    ResultsKey results{SettingsStore(key.empty() ? "Test3D" : key), key.empty() ? "" : "Test3D\\"};
    // nullopt when the store cannot be used; the tester then neither reads nor writes a record.
    if (!results.mStore.IsUsable())
        return std::nullopt;
    return results;
}

void D3DTester::RunTest(RenderDevice* device)
{
    // A played demo takes the recorded verdict: the card of the recording is not this one.
    if (mApp == nullptr || !mApp->mPlayingDemo) {
        // Init sets this only after a record has been consulted and rejected, so a write happens
        // only when this run reached a verdict.
        mSaveResults = false;
        if (Init(device)) {
            RunBlendTests();
        } else if (mUseRegistry && !mSaveResults) {
            // Stopped before the record was consulted, or the record held a pass.
            SettingsValue stored;
            // True when there is no key or the key has no FailureReason; a recorded pass stores an
            // empty FailureReason and so stays not new.
            mNewResult = !(mResultsKey && mResultsKey->mStore.Read(mResultsKey->mPrefix + "FailureReason", stored));
            mSaveResults = true;
        }
        // The write holds whatever Fail recorded, or empty texts on a pass.
        if (mSaveResults)
            WriteResults();
        // Runs whether or not Init succeeded, so a partly set-up device gets its previous target
        // back.
        Cleanup();
    }
    // The same three values go through the demo sync in this order, whether or not the test ran.
    if (mApp != nullptr) {
        mApp->DemoSyncString(mFailureReason);
        mApp->DemoSyncString(mWarning);
        mApp->DemoSyncBool(mNewResult);
    }
}

void D3DTester::Check(bool succeeded, const char* operation) const
{
    // Thrown to the try in Init or RenderScene, which turn it into mFailureReason.
    if (!succeeded)
        throw TestException(std::string("DXError - ") + operation + ": " + mTestDevice->error());
}

void D3DTester::Identify()
{
    // The caps name alone identifies the card unless the GL identity is available.
    mCardName = mTestDevice->caps().name;
    mDriverName.clear();
    std::string identity = mCardName;
    platform::GlIdentity gl;
    if (platform::gl_identity(*mTestDevice, gl)) {
        mCardName = gl.vendor + " " + gl.renderer;
        mDriverName = gl.library;
        // The digest also covers the GL version, so a driver update changes mDisplayGuid and makes
        // the stored record no longer match.
        identity += '\n' + mCardName + '\n' + gl.version;
    }
    Digest128(identity, mDisplayGuid);
}

bool D3DTester::Init(RenderDevice* device)
{
    // Releases anything a previous Init made before new resources are created.
    Cleanup();
    mDriverFileYear = 0;
    if (mUseRegistry && mApp != nullptr)
        mResultsKey = OpenResultsKey(mApp->mRegistryKey);

    try {
        if (device == nullptr) {
            mFailureReason = "No DirectDrawCreateEx";
            return false;
        }
        mTestDevice = device;
        Identify();
        // No video-memory figure is to be had from the renderer: the memory check is skipped.

        if (mUseRegistry) {
            // A true result means a matching recorded pass: no resources are made and
            // RunBlendTests is skipped.
            if (ReadResults())
                return false;
            mSaveResults = true;
        }
        // ReadResults may have loaded texts from a record it then rejected.
        mFailureReason.clear();
        mWarning.clear();

        // mDriverFileYear must be set before IsSupportedCard, which falls back on it.
        if (!mDriverName.empty()) {
            const platform::fs::Attributes file = platform::fs::attributes(mDriverName);
            if (file.exists)
                mDriverFileYear = YearOf(file.modified);
        }
        if (!IsSupportedCard(mCardName))
            mWarning = StrFormat("Unsupported video card: %s", mCardName.c_str());
        // A software renderer's warning replaces the unsupported-card one.
        if (IsSoftwareRenderer(mCardName))
            mWarning = SoftwareRendererWarning(mCardName);

        // Kept so Cleanup can make it current again before the test target is destroyed.
        mPreviousTarget = device->target();
        mTestPrimary = device->create_texture(kTargetSize, kTargetSize, TextureFormat::ARGB8888, true);
        Check(mTestPrimary != nullptr, "CreateSurface (Primary)");
        Check(device->set_target(mTestPrimary), "CreateDevice");
        // Receives each read-back frame; the same size as the target.
        mTestPicture.Create(kTargetSize, kTargetSize);
        mTextureSurface1 = device->create_texture(kTextureSize, kTextureSize, TextureFormat::ARGB8888);
        Check(mTextureSurface1 != nullptr, "CreateSurface (TextureSurface1)");
        // Texels land 1:1 on pixels; point sampling keeps the stripes apart should a card round.
        Check(device->set_texture_linear(mTextureSurface1, false), "SetTextureStageState");
        return true;
    } catch (const TestException& e) {
        return Fail(e.what());
    }
}

bool D3DTester::Fail(const std::string& message)
{
    // Always returns false so callers can end with return Fail(...).
    mFailureReason = message;
    return false;
}

bool D3DTester::RunBlendTests()
{
    // Short-circuits: the first failing test keeps its reason and the rest never run; warnings
    // overwrite, so the last one set wins.
    return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
           TestClipping();
}

// Two full-texture draws, each a fill colour with a vertex colour, and the RGB expected in the
// target's top-left corner afterwards.
struct D3DTester::BlendScene {
    BlendMode mBlend;
    std::uint32_t mFirstFill;
    std::uint32_t mFirstColor;
    std::uint32_t mSecondFill;
    std::uint32_t mSecondColor;
    std::uint32_t mExpected;
    const char* mFailure;
    const char* mWarning;
};

// SRCALPHA / INVSRCALPHA is the device's blend; ONE / ONE over opaque texels and SRCALPHA / ONE are
// its addition (the source times its alpha, added).
bool D3DTester::TestAlphaBlend()
{
    // On the black clear the opaque blue is drawn first; red at alpha 0x80 (about 0.502) then
    // gives red 128 and blue 127. Against 0x7F007F that is one off in red, well within
    // TestColorsMatch.
    return RunColorScene({BlendMode::Blend, 0xFF0000FF, 0xFFFFFFFF, 0x80FF0000, 0xFFFFFFFF, 0x7F007F,
                          "Alpha blend Not Supported", "Alpha blend test not uniform."});
}

bool D3DTester::TestAdditiveBlend()
{
    // 0x40 added twice to black gives 0x80 in each channel.
    return RunColorScene({BlendMode::Add, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF, 0x808080,
                          "Additive blend not supported.", "Additive blend test not uniform."});
}

bool D3DTester::TestAlphaAddBlend()
{
    // 0x40 from the first draw, plus 0x80 texels scaled by their alpha 0x80 (about 0x40), gives
    // about 0x80.
    return RunColorScene({BlendMode::Add, 0xFF404040, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF, 0x808080,
                          "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform."});
}

bool D3DTester::TestAlphaModulatedBlend()
{
    // An opaque red texel must take the vertex colour's alpha 0x80, giving the same mix as
    // TestAlphaBlend.
    return RunColorScene({BlendMode::Blend, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0x80FFFFFF, 0x7F007F,
                          "AlphaModulated blend not supported.", "AlphaModulated blend test not uniform."});
}

// Opaque black is the starting colour every expected result is worked out from.
void D3DTester::BeginScene() { Check(mTestDevice->clear(0xFF000000), "Clear"); }

void D3DTester::EndScene()
{
    // What the scene queued goes to the card; a failure shows in what is read back.
    mTestDevice->flush();
}

template <class DrawScene>
bool D3DTester::RenderScene(DrawScene drawScene)
{
    try {
        BeginScene();
        // A fresh 64 x 64 picture for each scene; the results land in mTestPicture, not here.
        D3DTestImage picture;
        picture.Create(kTextureSize, kTextureSize);
        drawScene(picture);
        EndScene();
        // Read only after EndScene so the flushed drawing is in the target.
        CopyPrimary();
        return true;
    } catch (const TestException& e) {
        // The scene is flushed on failure too, before the reason is recorded.
        EndScene();
        return Fail(e.what());
    }
}

bool D3DTester::RunColorScene(const BlendScene& scene)
{
    const bool rendered = RenderScene([&](D3DTestImage& picture) {
        picture.Fill(scene.mFirstFill);
        picture.Draw(*mTestDevice, mTextureSurface1, scene.mBlend, 0, 0, scene.mFirstColor);
        // The second upload must not reach the first draw's texels: hand that draw over first.
        mTestDevice->flush();
        picture.Fill(scene.mSecondFill);
        picture.Draw(*mTestDevice, mTextureSurface1, scene.mBlend, 0, 0, scene.mSecondColor);
    });
    if (!rendered)
        return false;
    bool uniform = true;
    // Only the 10 x 10 corner is checked; a wrong colour fails the card, while colours that vary
    // within tolerance only warn.
    if (!mTestPicture.CheckColor(scene.mExpected, 10, 10, uniform))
        return Fail(scene.mFailure);
    if (!uniform)
        mWarning = scene.mWarning;
    return true;
}

bool D3DTester::TestClipping()
{
    const bool rendered = RenderScene([&](D3DTestImage& picture) {
        picture.FillStripes();
        // Drawn at (-2, -2), target pixel x shows texel x + 2, which has x's parity, so the stripe
        // pattern must come back unshifted.
        picture.Draw(*mTestDevice, mTextureSurface1, BlendMode::Blend, -2, -2, 0xFFFFFFFF);
    });
    if (!rendered)
        return false;
    // 62 x 62 is the part of the target the shifted 64 x 64 texture covers; a mismatch only warns.
    if (mTestPicture.CheckStripes(kTextureSize - 2, kTextureSize - 2) > 0)
        mWarning = "Clip problem detected.";
    return true;
}

void D3DTester::CopyPrimary()
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(mTestPicture.mBitsWidth) * mTestPicture.mBitsHeight);
    Check(mTestDevice->read_pixels(0, 0, mTestPicture.mBitsWidth, mTestPicture.mBitsHeight, pixels.data(),
                                   mTestPicture.mBitsWidth * 4),
          "CopyPrimary Lock");
    // Standard ARGB masks leave the channels in place; alpha is forced to 0xFF.
    mTestPicture.CopyFrom32(pixels.data(), mTestPicture.mBitsWidth * 4, 0x00FF0000, 0x0000FF00, 0x000000FF);
}

bool D3DTester::ReadResults()
{
    // Stays true unless every field below matches, including the card digest.
    mNewResult = true;
    if (!mResultsKey)
        return false;
    std::uint32_t number = 0;
    if (!ReadDword(*mResultsKey, "Version", number) || number != kRecordVersion)
        return false;
    // Changed memory figures make an old record stale.
    if (!ReadDword(*mResultsKey, "MinVidMemory", number) || number != mMinVidMemory)
        return false;
    if (!ReadDword(*mResultsKey, "RecVidMemory", number) || number != mRecVidMemory)
        return false;
    SettingsValue guid;
    if (!mResultsKey->mStore.Read(mResultsKey->mPrefix + "DisplayGUID", guid) || guid.mData.size() != 16 ||
        std::memcmp(guid.mData.data(), mDisplayGuid, 16) != 0)
        return false;
    // These fill mFailureReason and mWarning directly; Init clears them if the record is later
    // rejected.
    if (!ReadText(*mResultsKey, "FailureReason", mFailureReason) || !ReadText(*mResultsKey, "Warning", mWarning))
        return false;
    // A software renderer's pass recorded without its warning (before such renderers were told
    // apart) would recommend 3D: the renderer is tested again, with a fresh verdict.
    if (IsSoftwareRenderer(mCardName) && mWarning.empty())
        return false;
    // The record matched, so the verdict is not new even when the stored failure is then retested.
    mNewResult = false;
    // A stored failure is never trusted: the card is tested again.
    return mFailureReason.empty();
}

void D3DTester::WriteResults()
{
    if (!mResultsKey)
        return;
    const SettingsStore& store = mResultsKey->mStore;
    const std::string& prefix = mResultsKey->mPrefix;
    SettingsValue guid;
    guid.mType = kSettingsBinary;
    guid.mData.assign(mDisplayGuid, mDisplayGuid + 16);
    // Every field is rewritten each time, so a stale record is fully replaced.
    store.Write(prefix + "Version", DwordValue(kRecordVersion));
    store.Write(prefix + "MinVidMemory", DwordValue(mMinVidMemory));
    store.Write(prefix + "RecVidMemory", DwordValue(mRecVidMemory));
    store.Write(prefix + "DisplayGUID", guid);
    store.Write(prefix + "FailureReason", TextValue(mFailureReason));
    store.Write(prefix + "Warning", TextValue(mWarning));
}

void D3DTester::Cleanup()
{
    if (mTestDevice != nullptr) {
        // The previous target goes back first, because the texture destroyed below may be the
        // current target.
        if (mTestPrimary != nullptr)
            mTestDevice->set_target(mPreviousTarget);
        if (mTextureSurface1 != nullptr)
            mTestDevice->destroy_texture(mTextureSurface1);
        if (mTestPrimary != nullptr)
            mTestDevice->destroy_texture(mTestPrimary);
    }
    // Pointers are cleared, so a second call does nothing; the destructor relies on that.
    mTextureSurface1 = nullptr;
    mTestPrimary = nullptr;
    mPreviousTarget = nullptr;
    mTestDevice = nullptr;
    mResultsKey.reset();
}

bool D3DTester::MatchCardList(const std::string& listText, const std::string& cardName)
{
    // A line is read in pieces of at most 3999 characters, its line feed counting towards the piece.
    std::size_t at = 0;
    while (at < listText.size()) {
        const std::size_t lineEnd = listText.find('\n', at);
        // A 5000-character line gives pieces of 3999 and 1001 characters, the second ending with
        // the line feed.
        const std::size_t pieceEnd =
            std::min(lineEnd == std::string::npos ? listText.size() : lineEnd + 1, at + kListPiece);
        const std::string fragment = Trim(listText.substr(at, pieceEnd - at));
        // A trimmed piece matches when it occurs anywhere in the card name, case-insensitively: a
        // line "radeon" matches "ATI Radeon 9800"; blank lines never match.
        if (!fragment.empty() && StrFindNoCase(cardName, fragment) >= 0)
            return true;
        at = pieceEnd;
    }
    return false;
}

bool D3DTester::IsSoftwareRenderer(const std::string& rendererName)
{
    // Names as the renderers give them (GL_VENDOR and GL_RENDERER, or SDL's renderer name), e.g.
    // "Mesa llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa/X.org softpipe", "Mesa DRI swrast",
    // "Mesa Software Rasterizer", "Microsoft Corporation GDI Generic", "Google SwiftShader", "software".
    return platform::is_software_rasteriser(rendererName);
}

std::string D3DTester::SoftwareRendererWarning(const std::string& rendererName)
{
    return StrFormat("Software renderer: %s", rendererName.c_str());
}

bool D3DTester::IsSupportedCard(const std::string& cardName) const
{
    std::string list;
    // A match in "vhwb.dat" marks the card unsupported whatever else says so.
    if (ReadWholeFile("vhwb.dat", list) && MatchCardList(list, cardName))
        return false;
    // When "vhw.dat" exists, its list alone decides.
    if (ReadWholeFile("vhw.dat", list))
        return MatchCardList(list, cardName);
    // With no list file, a driver dated 2002 or later, or one of these names, counts as supported;
    // "ati " needs the space.
    return mDriverFileYear >= 2002 || StrFindNoCase(cardName, "nvidia") >= 0 ||
           StrFindNoCase(cardName, "radeon") >= 0 || StrFindNoCase(cardName, "ati ") >= 0;
}

} // namespace Zest
