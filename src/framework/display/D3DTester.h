#pragma once
// The video-card tester: decides once whether the graphics card draws what the 3D path needs. It
// identifies the card, checks it against the card lists, renders five small scenes into a target
// texture and reads them back. The verdict (a failure reason, empty when the card passed, and a
// warning) is cached in the settings under "Test3D"; a stored pass for the same card and the same
// memory thresholds is taken without rendering. Main thread only, like the device it draws on.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/SettingsStore.h"

namespace platform {
class RenderDevice;
struct RenderTexture;
enum class BlendMode;
} // namespace platform

namespace Zest {

class ZestAppBase;

// A picture of 0xAARRGGBB pixels, rows one after another: the scenes' source and what is read back.
class D3DTestImage {
public:
    virtual ~D3DTestImage() = default;

    // width x height pixels (contents undefined), none when a side is below 1.
    void Create(std::int32_t width, std::int32_t height);
    void Fill(std::uint32_t argb);
    // Odd columns white, even ones black.
    void FillStripes();

    // The picture drawn with its top-left at (x, y), a 64 x 64 tile at a time through the texture.
    void Draw(platform::RenderDevice& device, platform::RenderTexture* texture, platform::BlendMode blend,
              std::int32_t x, std::int32_t y, std::uint32_t vertexColor);
    void DrawTile(platform::RenderDevice& device, platform::RenderTexture* texture, platform::BlendMode blend,
                  std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h,
                  std::uint32_t vertexColor);
    // The tile (sx, sy, w, h) into the 64 x 64 ARGB8888 texture; what the picture does not cover is 0.
    void UploadTile8888(platform::RenderDevice& device, platform::RenderTexture* texture, std::int32_t sx,
                        std::int32_t sy, std::int32_t w, std::int32_t h);

    // The picture's pixels from a surface of 32- or 16-bit pixels with these channel masks, rows
    // pitch bytes apart; each channel lands in the top of its byte (low bits stay 0), alpha is 255.
    void CopyFrom32(const void* bits, std::int32_t pitch, std::uint32_t redMask, std::uint32_t greenMask,
                    std::uint32_t blueMask);
    void CopyFrom16(const void* bits, std::int32_t pitch, std::uint32_t redMask, std::uint32_t greenMask,
                    std::uint32_t blueMask);

    // Whether every pixel of the top-left w x h block is within the tolerance of the colour (alpha
    // aside); uniform: all of them equal the first one exactly.
    bool CheckColor(std::uint32_t expected, std::int32_t w, std::int32_t h, bool& uniform) const;
    // The pixels of the top-left block off from the stripes of FillStripes.
    std::int32_t CheckStripes(std::int32_t w, std::int32_t h) const;

    std::vector<std::uint32_t> mBits;
    std::int32_t mBitsWidth = 0;
    std::int32_t mBitsHeight = 0;
};

// Whether two colours match for the tester: red, green and blue within a squared distance of 768.
bool TestColorsMatch(std::uint32_t a, std::uint32_t b);

class D3DTester {
public:
    struct TestException : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Without an application nothing is cached and nothing is synchronised with a demo.
    explicit D3DTester(ZestAppBase* app);
    virtual ~D3DTester();

    // The whole test on the device (null: no accelerated device). Afterwards mFailureReason,
    // mWarning and mNewResult hold the verdict.
    void RunTest(platform::RenderDevice* device);

    // Identification, cache, target and texture; false when the verdict is known without rendering.
    bool Init(platform::RenderDevice* device);
    // The five scenes in order, stopping at the first that fails.
    bool RunBlendTests();
    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();

    bool ReadResults();
    void WriteResults();
    void Cleanup();

    // The card lists "vhwb.dat" (not supported) and "vhw.dat" (supported) in the working folder;
    // without the latter, a driver from 2002 on or a known maker.
    bool IsSupportedCard(const std::string& cardName) const;
    // Whether a line of the list text occurs in the card's name (letter case aside).
    static bool MatchCardList(const std::string& listText, const std::string& cardName);
    // Whether the renderer draws on the processor (Mesa's llvmpipe, softpipe or swrast, SDL's
    // "software" renderer, and the like): it passes at best with a warning, so that 3D is never
    // recommended on it, as the software path costs a fraction of what it spends.
    static bool IsSoftwareRenderer(const std::string& rendererName);
    // The warning a software renderer passes with.
    static std::string SoftwareRendererWarning(const std::string& rendererName);

    // The target into mTestPicture.
    void CopyPrimary();
    bool Fail(const std::string& message);

    // The settings store and value prefix the record lives in, from the application's registry key:
    // "Test3D\<name>" under the key, or the "Test3D" store itself for an empty key. Empty when the
    // key cannot name a store.
    struct ResultsKey {
        SettingsStore mStore;
        std::string mPrefix;
    };
    static std::optional<ResultsKey> OpenResultsKey(const std::string& registryKey);

    ZestAppBase* mApp = nullptr;
    platform::RenderDevice* mTestDevice = nullptr;
    platform::RenderTexture* mTestPrimary = nullptr;
    platform::RenderTexture* mTextureSurface1 = nullptr;
    // The device's target before the test, put back by Cleanup.
    platform::RenderTexture* mPreviousTarget = nullptr;
    std::optional<ResultsKey> mResultsKey;
    std::uint8_t mDisplayGuid[16] = {};
    std::string mDriverName;
    std::string mCardName;
    D3DTestImage mTestPicture;
    std::string mFailureReason;
    std::string mWarning;
    std::uint32_t mMinVidMemory = 0;
    std::uint32_t mRecVidMemory = 0;
    bool mUseRegistry = true;
    bool mSaveResults = false;
    bool mNewResult = false;
    std::int32_t mDriverFileYear = 0;

private:
    // One colour scene: two fills drawn over each other, the top-left 10 x 10 checked.
    struct BlendScene;
    bool RunColorScene(const BlendScene& scene);
    // Clears the target, draws a 64 x 64 picture through drawScene and reads the target back; a
    // failed device call fails the card with its message.
    template <class DrawScene>
    bool RenderScene(DrawScene drawScene);
    // The target cleared to opaque black; what the scene queued handed to the card.
    void BeginScene();
    void EndScene();
    // Throws the device's error for a failed call.
    void Check(bool succeeded, const char* operation) const;
    void Identify();
};

} // namespace Zest
