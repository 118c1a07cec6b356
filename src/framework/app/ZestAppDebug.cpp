// The developer's tools inside the program: the debug keys, the overlays in the corner of the
// screen, the video statistics, screenshots and the dump of every image as an HTML page.
#include "framework/app/ZestAppBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Encoding.h"
#include "base/Log.h"
#include "framework/app/AppDataFolders.h"
#include "framework/app/LiveTuning.h"
#include "framework/app/PathUtils.h"
#include "framework/app/PerfProfiler.h"
#include "framework/app/PerfTimer.h"
#include "base/TextConversion.h"
#include "framework/app/TextFormat.h"
#include "framework/display/D3DTextures.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/SoundManager.h"
#include "framework/text/SysFont.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/RenderDevice.h"
#include "platform/FileSystem.h"
#include "platform/LocalTime.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"

namespace Zest {

struct ZestAppBase::DebugOverlays {
    std::unique_ptr<SysFont> font;
    // Shared by the frame-rate and the mouse-position overlay.
    std::unique_ptr<DDImage> overlay;
    std::unique_ptr<DDImage> demoTime;
    PerfTimer fpsTimer;
};

namespace {

velko::Logger s_log_info("Zest.Debug", velko::Logger::info_flag);
velko::Logger s_log_error("Zest.Debug", velko::Logger::error_flag);

constexpr int kOverlayWidth = 50;
// From the screen's right and bottom edges, and between the two overlays.
constexpr int kOverlayMargin = 10;
constexpr int kOverlayGap = 5;
constexpr int kThumbnailSize = 64;
// How long the dump tries to make its folder, and how often.
constexpr std::uint32_t kDumpFolderPatienceMs = 5000;
constexpr std::uint32_t kDumpFolderRetryMs = 100;

// The 3D textures' pixel formats, in the order the statistics and the dump name them.
constexpr const char* kTextureFormats[] = {"A8R8G8B8", "A4R4G4B4", "R5G6B5", "Palette8"};
constexpr int kTextureFormatCount = 4;

std::uint32_t Now()
{
    return static_cast<std::uint32_t>(platform::now_ms());
}

// Groups of three digits separated by ",", narrow.
std::string WithSeparators(std::int64_t number)
{
    return WStringToString(FormatThousands(number));
}

// The 3D back-end's textures of one image: their format (an index into kTextureFormats) and their
// bytes; none outside 3D.
struct TextureUse {
    int format = -1;
    std::int64_t bytes = 0;
};

TextureUse TexturesOf(const MemoryImage& image)
{
    const TextureData* data = image.mTextureData;
    if (data == nullptr || data->mFormat == 0)
        return {};
    return {D3DTexFormatSlot(data->mFormat), data->mMemoryUsed};
}

// What an image keeps in memory, store by store, in bytes (0: it has none of that store).
struct ImageMemory {
    std::int64_t bits = 0;
    std::int64_t surface = 0;
    std::int64_t palette = 0;
    std::int64_t native = 0;
    std::int64_t rlAlpha = 0;
    std::int64_t rlAdditive = 0;
    TextureUse texture;

    std::int64_t Total() const { return bits + surface + palette + native + rlAlpha + rlAdditive + texture.bytes; }
};

ImageMemory MemoryOf(MemoryImage& image)
{
    const auto pixels = static_cast<std::int64_t>(image.PixelCount());
    ImageMemory memory;
    if (image.mBits != nullptr)
        memory.bits = 4 * pixels;
    if (auto* display = dynamic_cast<DDImage*>(&image); display != nullptr && display->mSurface != nullptr)
        memory.surface = 4 * pixels;
    if (image.mPalette != nullptr)
        memory.palette = pixels + 1024;
    if (image.mNativeAlpha != nullptr)
        memory.native = image.mPalette != nullptr ? 1024 : 4 * pixels;
    if (image.mRLAlpha != nullptr)
        memory.rlAlpha = pixels;
    if (image.mRLAdditive != nullptr)
        memory.rlAdditive = pixels;
    memory.texture = TexturesOf(image);
    return memory;
}

// A copy of the image's ARGB pixels; the image keeps exactly the stores it had (pixels built for
// the copy are dropped again). False when no pixels can be had.
bool CopyPixels(MemoryImage& image, ImageLib::Image& out)
{
    if (image.mWidth <= 0 || image.mHeight <= 0)
        return false;
    const bool hadBits = image.mBits != nullptr;
    const std::uint32_t* bits = image.GetBits();
    bool copied = false;
    if (bits != nullptr && out.Create(image.mWidth, image.mHeight, false)) {
        std::memcpy(out.mBits, bits, image.PixelCount() * sizeof(std::uint32_t));
        copied = true;
    }
    if (!hadBits)
        image.mBits.reset();
    return copied;
}

// The 3D drawing target, read back from the card (the screen image holds none of it in 3D).
bool CopyTargetPixels(DDInterface& display, ImageLib::Image& out)
{
    platform::RenderDevice* device = display.mRenderDevice;
    if (device == nullptr || display.mDrawTarget == nullptr || display.mBufferWidth <= 0 ||
        display.mBufferHeight <= 0 || !out.Create(display.mBufferWidth, display.mBufferHeight, false))
        return false;
    platform::RenderTexture* previous = device->target();
    const bool read = device->set_target(display.mDrawTarget) &&
                      device->read_pixels(0, 0, display.mBufferWidth, display.mBufferHeight, out.mBits,
                                          display.mBufferWidth * 4);
    device->set_target(previous);
    return read;
}

// The highest N of the names "image<N>.png" in the folder; 0 when there is none (or no folder).
int HighestScreenshotNumber(const std::string& folder)
{
    std::vector<platform::fs::DirEntry> entries;
    int error = 0;
    if (!platform::fs::list_folder(folder, entries, error))
        return 0;
    int highest = 0;
    for (const platform::fs::DirEntry& entry : entries) {
        if (entry.attributes.folder || !platform::fs::wildcard_match("image*.png", entry.name))
            continue;
        const std::string number = entry.name.substr(5, entry.name.size() - 9);
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        highest = std::max(highest, std::stoi(number));
    }
    return highest;
}

// The thumbnail's pixel (x, y) is the source's pixel ((x + 0.5) * width / 64, (y + 0.5) * height / 64).
void SampleThumbnail(const ImageLib::Image& source, ImageLib::Image& thumbnail)
{
    for (int y = 0; y < kThumbnailSize; ++y) {
        const auto sy = static_cast<std::int64_t>((y + 0.5) * source.mHeight) / kThumbnailSize;
        for (int x = 0; x < kThumbnailSize; ++x) {
            const auto sx = static_cast<std::int64_t>((x + 0.5) * source.mWidth) / kThumbnailSize;
            thumbnail.mBits[y * kThumbnailSize + x] = source.mBits[sy * source.mWidth + sx];
        }
    }
}

// A cell holding label + "<BR>" + the bytes, or "&nbsp;" when the image has none of that store.
std::string BytesCell(const char* label, std::int64_t bytes)
{
    return bytes > 0 ? std::string("<TD>") + label + "<BR>" + WithSeparators(bytes) + "</TD>" : "<TD>&nbsp;</TD>";
}

std::string FlagCell(const char* label, bool set)
{
    return set ? std::string("<TD>") + label + "</TD>" : "<TD>&nbsp;</TD>";
}

bool WriteWholeFile(const std::string& path, const std::string& text)
{
    int error = 0;
    const platform::fs::Handle handle =
        platform::fs::open(path, {platform::fs::Access::Write, platform::fs::Creation::CreateAlways, true}, error);
    if (handle == platform::fs::invalid_handle) {
        s_log_error << path << ": " << platform::fs::error_message(error) << std::endl;
        return false;
    }
    const bool written = platform::fs::write(handle, text.data(), text.size(), error) ==
                         static_cast<std::int64_t>(text.size());
    const bool closed = platform::fs::close(handle, error);
    if (!written || !closed)
        s_log_error << path << ": " << platform::fs::error_message(error) << std::endl;
    return written && closed;
}

} // namespace

// ---- Keys ---------------------------------------------------------------------------------

bool ZestAppBase::HandleDebugKey(std::uint32_t key)
{
    using namespace platform;
    const bool shift = mWidgetManager->IsKeyDown(VK_SHIFT);
    const bool ctrl = mWidgetManager->IsKeyDown(VK_CONTROL);
    const bool alt = mWidgetManager->IsKeyDown(VK_MENU);
    // Each key acts with exactly the modifiers of its row; other combinations do nothing.
    const bool plain = !shift && !ctrl && !alt;
    const bool shiftOnly = shift && !ctrl && !alt;
    const bool ctrlOnly = ctrl && !shift && !alt;
    const bool altOnly = alt && !shift && !ctrl;

    if (key == 'R' && altOnly) {
        // The confirmation sound of the desktop has no counterpart here.
        if (ReparseMarkedConstants())
            s_log_info << "marked constants re-read" << std::endl;
        else
            ClearKeyStates(); // the box that said why took the key releases
        return false;
    }
    if (key == VK_F2 && plain) {
        if (PerfIsRunning()) {
            PerfStop();
            ShowMessageBox(PerfGetResults(), std::string("Perf Results"), MB_OK);
            ResetTiming();
        } else {
            ResetTiming();
            PerfStart();
        }
        return false;
    }
    if (key == VK_F3 && (plain || shiftOnly)) {
        if (shift) {
            mShowFPS = true;
            mShowFPSMode = (mShowFPSMode + 1) % 2;
        } else {
            mShowFPS = !mShowFPS;
        }
        // Whatever an overlay covered is drawn again.
        mWidgetManager->MarkAllDirty();
        if (mShowFPS) {
            if (mDebugOverlays == nullptr)
                mDebugOverlays = std::make_shared<DebugOverlays>();
            mDebugOverlays->fpsTimer.Start();
            mFPSCount = 0;
            mFPSDisplay = 0;
            mForceFPSDraw = true;
        }
        return false;
    }
    if (key == VK_F8 && (plain || shiftOnly)) {
        if (shift) {
            Set3DAcceleration(!Is3DAccelerated(), true);
            ShowMessageBox(StrFormat("3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF"), std::string("Mode Switch"),
                           MB_OK);
        } else {
            ShowVideoStats();
        }
        return true;
    }
    if (key == VK_F10 && (plain || shiftOnly || ctrlOnly)) {
        if (ctrl) {
            mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            mStepMode = 0;
            ResetTiming();
        } else {
            // One update at each press (the loop then holds again).
            mStepMode = 1;
        }
        return true;
    }
    if (key == VK_F11 && (plain || shiftOnly)) {
        if (shift)
            DumpImages();
        else
            TakeScreenshot();
        return true;
    }
    return false;
}

// ---- Overlays -----------------------------------------------------------------------------

namespace {

// Black, with the text in white at x 2 on the font's ascent.
void DrawOverlayText(DDImage& image, SysFont& font, const std::string& text)
{
    Graphics g(&image);
    g.SetColor(Color::Black);
    g.FillRect(0, 0, image.mWidth, image.mHeight);
    g.SetFont(&font);
    g.SetColor(Color::White);
    // Drawing counts as a change of the image's pixels: the draw calls keep its stores in step.
    g.DrawString(velko::cp1251_to_utf16(text), 2, font.GetAscent());
}

// The overlay image of the slot, made with the font on first use; null without a display.
DDImage* OverlayImage(ZestAppBase& app, std::unique_ptr<DDImage> ZestAppBase::DebugOverlays::*slot)
{
    if (app.mDDInterface == nullptr)
        return nullptr;
    auto& overlays = app.mDebugOverlays;
    if (overlays == nullptr)
        overlays = std::make_shared<ZestAppBase::DebugOverlays>();
    if (overlays->font == nullptr)
        overlays->font = std::make_unique<SysFont>("Tahoma", 8);
    std::unique_ptr<DDImage>& image = (*overlays).*slot;
    if (image == nullptr) {
        image = std::make_unique<DDImage>(app.mDDInterface);
        image->Create(ZestAppBase::DebugOverlayWidth(*overlays->font), overlays->font->GetHeight() + 4);
    }
    return image.get();
}

} // namespace

int ZestAppBase::DebugOverlayWidth(Font& font)
{
    // The face standing in for "Tahoma" may be wider than it: the texts are not cut.
    int widest = 0;
    for (const char16_t* sample : {u"FPS: 8888", u"8888,8888", u"88:88:88"})
        widest = std::max(widest, font.GetStringWidth(sample));
    return std::max(kOverlayWidth, widest + 4);
}

void ZestAppBase::DrawFpsOverlay()
{
    DDImage* image = OverlayImage(*this, &DebugOverlays::overlay);
    if (image == nullptr)
        return;
    PerfTimer& timer = mDebugOverlays->fpsTimer;
    ++mFPSCount;
    if (!mForceFPSDraw && timer.GetDuration() < 1000.0)
        return;
    timer.Stop();
    const double elapsed = timer.GetDuration();
    if (mForceFPSDraw || elapsed <= 0.0)
        mFPSDisplay = 0;
    else
        mFPSDisplay = static_cast<std::int32_t>(std::trunc(mFPSCount * 1000 / elapsed + 0.5));
    mForceFPSDraw = false;
    timer.Start();
    mFPSCount = 0;
    DrawOverlayText(*image, *mDebugOverlays->font, StrFormat("FPS: %d", mFPSDisplay));
}

void ZestAppBase::DrawMousePosOverlay(int x, int y)
{
    if (DDImage* image = OverlayImage(*this, &DebugOverlays::overlay))
        DrawOverlayText(*image, *mDebugOverlays->font, StrFormat("%d,%d", x, y));
}

void ZestAppBase::DrawDemoTimeOverlay()
{
    if (!mPlayingDemo)
        return;
    DDImage* image = OverlayImage(*this, &DebugOverlays::demoTime);
    if (image == nullptr)
        return;
    // Once a second of replay time: faster playing refreshes it more often.
    const std::uint32_t now = Now();
    if (mDemoTimeDrawTime != 0 &&
        (!(mUpdateMultiplier > 0.0) || now - mDemoTimeDrawTime < 1000.0 / mUpdateMultiplier))
        return;
    mDemoTimeDrawTime = now;
    const std::int64_t updatesLeft = std::max<std::int64_t>(std::int64_t(mDemoLength) - mUpdateCount, 0);
    const std::int64_t seconds = updatesLeft * mFrameTime / 1000;
    DrawOverlayText(*image, *mDebugOverlays->font,
                    StrFormat("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                              static_cast<int>(seconds % 60)));
}

void ZestAppBase::DrawOverlaysOnScreen()
{
    Image* screen = mWidgetManager->mImage;
    if (screen == nullptr || mDebugOverlays == nullptr || mDebugOverlays->overlay == nullptr)
        return;
    Graphics g(screen);
    const DDImage& overlay = *mDebugOverlays->overlay;
    const int x = screen->mWidth - overlay.mWidth - kOverlayMargin;
    const int y = screen->mHeight - overlay.mHeight - kOverlayMargin;
    g.DrawImage(mDebugOverlays->overlay.get(), x, y);
    if (mPlayingDemo && mDebugOverlays->demoTime != nullptr) {
        const DDImage& demoTime = *mDebugOverlays->demoTime;
        g.DrawImage(mDebugOverlays->demoTime.get(), screen->mWidth - demoTime.mWidth - kOverlayMargin,
                    y - kOverlayGap - demoTime.mHeight);
    }
}

// ---- Video statistics ---------------------------------------------------------------------

void ZestAppBase::ShowVideoStats()
{
    // A card that passed with a warning (a software renderer among them) is supported, not recommended.
    const bool recommended = mDDInterface != nullptr && mDDInterface->Recommends3D();
    const char* verdict = recommended ? "Recommended" : Passed3DTest() ? "Supported" : "Unsupported";
    std::int64_t textureBytes = 0;
    std::int64_t formatBytes[kTextureFormatCount] = {};
    int formatCount[kTextureFormatCount] = {};
    std::size_t imageCount = 0;
    {
        CriticalSectionLock lock(GetDisplayLock());
        imageCount = mMemoryImageSet.size();
        for (MemoryImage* image : mMemoryImageSet) {
            const TextureUse use = TexturesOf(*image);
            if (use.format < 0)
                continue;
            textureBytes += use.bytes;
            formatBytes[use.format] += use.bytes;
            ++formatCount[use.format];
        }
    }
    // No video-memory query exists here: used and total both read 0.
    const std::int64_t videoTotal = 0, videoFree = 0;

    std::string text = StrFormat("3D-Mode is %s (3D is %s on this system)\r\n\r\n", Is3DAccelerated() ? "On" : "Off",
                                 verdict);
    text += StrFormat("Num Images: %d\r\n", static_cast<int>(imageCount));
    text += StrFormat("Num Sounds: %d\r\n", mSoundManager != nullptr ? mSoundManager->GetNumSounds() : 0);
    text += "Video Memory: " + WithSeparators((videoTotal - videoFree) / 1024) + "/" + WithSeparators(videoTotal / 1024) +
            " KB\r\n";
    text += "Texture Memory: " + WithSeparators(textureBytes / 1024) + " KB\r\n";
    for (int format = 0; format < kTextureFormatCount; ++format)
        text += StrFormat("%s: %d - %s KB\r\n", kTextureFormats[format], formatCount[format],
                          WithSeparators(formatBytes[format] / 1024).c_str());
    ShowMessageBox(text, std::string("Video Stats"), platform::MB_OK);
    ResetTiming();
}

// ---- Screenshot ---------------------------------------------------------------------------

void ZestAppBase::TakeScreenshot()
{
    DDImage* screen = mDDInterface != nullptr ? mDDInterface->GetScreenImage() : nullptr;
    if (screen == nullptr)
        return;
    const std::string folder = GetAppDataFolder() + "_screenshots";
    MakeDirectories(folder);
    const std::string path = folder + "/" + StrFormat("image%d.png", HighestScreenshotNumber(folder) + 1);

    ImageLib::Image picture;
    bool copied = false;
    {
        CriticalSectionLock lock(mDDInterface->mDisplayLock);
        copied = screen->Is3DScreenImage() ? CopyTargetPixels(*mDDInterface, picture) : CopyPixels(*screen, picture);
    }
    if (copied) {
        // The screen has no transparency, whatever its unused byte holds.
        for (std::size_t i = 0; i < std::size_t(picture.mWidth) * std::size_t(picture.mHeight); ++i)
            picture.mBits[i] |= 0xFF000000u;
        if (ImageLib::WritePNGImage(path, &picture))
            s_log_info << "screenshot " << path << std::endl;
        else
            s_log_error << "cannot write the screenshot " << path << std::endl;
    }
    ResetTiming();
}

// ---- Image dump ---------------------------------------------------------------------------

void ZestAppBase::DumpImages()
{
    const std::string dataFolder = GetAppDataFolder();
    const std::string folder = dataFolder + "_dump";
    DeleteTree(folder);
    // Something in the way (a file of that name, a folder that cannot be written) may go away by
    // itself; waiting for ever would hang the program.
    const std::uint32_t start = Now();
    for (;;) {
        MakeDirectories(folder);
        if (platform::fs::is_folder(folder))
            break;
        if (Now() - start >= kDumpFolderPatienceMs) {
            s_log_error << "cannot make the dump folder " << folder << std::endl;
            ShowMessageBox("Unable to create the folder " + folder + " for the image dump.", std::string("Dump Images"),
                           platform::MB_OK | platform::MB_ICONERROR);
            ResetTiming();
            return;
        }
        platform::sleep_ms(kDumpFolderRetryMs);
    }

    struct Entry {
        MemoryImage* image;
        ImageMemory memory;
    };
    std::vector<Entry> entries;
    CriticalSectionLock lock(GetDisplayLock());
    for (MemoryImage* image : mMemoryImageSet)
        entries.push_back({image, MemoryOf(*image)});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.memory.Total() > b.memory.Total(); });

    ImageMemory totals;
    std::int64_t total = 0;
    for (const Entry& entry : entries) {
        total += entry.memory.Total();
        totals.bits += entry.memory.bits;
        totals.palette += entry.memory.palette;
        totals.surface += entry.memory.surface;
        totals.texture.bytes += entry.memory.texture.bytes;
        totals.native += entry.memory.native;
        totals.rlAlpha += entry.memory.rlAlpha;
        totals.rlAdditive += entry.memory.rlAdditive;
    }

    std::string html = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + platform::local_time_text() +
                       "</B></FONT><BR>\n";
    html += "Total Image Allocation: " + WithSeparators(total) + " bytes<BR>\n";
    html += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>\n";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        MemoryImage& image = *entries[k].image;
        const ImageMemory& memory = entries[k].memory;
        const std::string thumbName = StrFormat("thumb%04d.jpg", static_cast<int>(k));
        const std::string imageName = StrFormat("img%04d.png", static_cast<int>(k));
        html += "<TR>";
        html += "<TD><A HREF=" + imageName + "><IMG SRC=" + thumbName + StrFormat(" WIDTH=%d HEIGHT=%d", kThumbnailSize,
                                                                                    kThumbnailSize) +
                "></A></TD>";
        html += "<TD ALIGN=RIGHT>" + StrFormat("%d x %d<BR>", image.mWidth, image.mHeight) +
                WithSeparators(memory.Total()) + " bytes</TD>";
        html += BytesCell("mBits", memory.bits);
        html += BytesCell("Palletized", memory.palette);
        html += BytesCell("DDSurface", memory.surface);
        if (memory.texture.format >= 0)
            html += std::string("<TD>Texture<BR>") + kTextureFormats[memory.texture.format] + "<BR>" +
                    WithSeparators(memory.texture.bytes) + "</TD>";
        else
            html += "<TD>&nbsp;</TD>";
        html += FlagCell("Volatile", image.mVolatile);
        html += FlagCell("Forced", image.mForced);
        html += FlagCell("HasAlpha", image.mHasAlpha);
        html += FlagCell("HasTrans", image.mHasTrans);
        html += BytesCell("NativeAlpha", memory.native);
        html += BytesCell("RLAlpha", memory.rlAlpha);
        html += BytesCell("RLAdditive", memory.rlAdditive);
        html += image.mFilePath.empty() ? std::string("<TD>&nbsp;</TD>") : "<TD>" + image.mFilePath + "</TD>";
        html += "</TR>\n";

        ImageLib::Image picture;
        if (!CopyPixels(image, picture))
            continue;
        ImageLib::Image thumbnail;
        if (thumbnail.Create(kThumbnailSize, kThumbnailSize, false)) {
            SampleThumbnail(picture, thumbnail);
            ImageLib::WriteJPEGImage(folder + "\\" + thumbName, &thumbnail);
        }
        ImageLib::WritePNGImage(folder + "\\" + imageName, &picture);
    }
    const auto totalCell = [](std::int64_t bytes) { return "<TD>" + WithSeparators(bytes) + "</TD>"; };
    html += "<TR><TD>Totals</TD>" + totalCell(total) + totalCell(totals.bits) + totalCell(totals.palette) +
            totalCell(totals.surface) + totalCell(totals.texture.bytes);
    for (int flag = 0; flag < 4; ++flag)
        html += "<TD>&nbsp;</TD>";
    html += totalCell(totals.native) + totalCell(totals.rlAlpha) + totalCell(totals.rlAdditive) + "<TD>&nbsp;</TD></TR>\n";
    html += "</TABLE></CENTER></BODY></HTML>\n";
    WriteWholeFile(folder + "\\imagelist.html", html);
    ResetTiming();
}

} // namespace Zest
