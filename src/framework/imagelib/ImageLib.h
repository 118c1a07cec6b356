#pragma once
// Picture files to plain 32-bit ARGB pixel arrays and back. Readers go through the pak layer (a
// picture may lie in the archive or on disk); the writers save through the core library's safe save. Nothing
// here knows display formats: the callers copy the pixels into their own image objects.
//
// Pixel format: one word per pixel, 0xAARRGGBB (in memory B, G, R, A); rows top-down, back to back.
#include <cstdint>
#include <string>

namespace Zest::ImageLib {

// Sizes every reader refuses before allocating: a side above kMaxImageSide, or more pixels than
// kMaxImagePixels (256 MB of pixels).
inline constexpr std::int32_t kMaxImageSide = 32767;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;

// A decoded picture. Owns its pixels (allocated with new[], freed by the destructor).
class Image {
public:
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    std::uint32_t* GetBits() const { return mBits; }

    // Replaces the pixels by width x height zero words. False (and the image left as it was) when a
    // side is below 1 or the size is past the caps above, or memory runs out. zeroed false leaves
    // the words unset, for a reader that writes every pixel before the image leaves it.
    bool Create(std::int32_t width, std::int32_t height, bool zeroed = true);

    // True when width x height is a size the readers accept.
    static bool IsAcceptableSize(std::int64_t width, std::int64_t height);

    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::uint32_t* mBits = nullptr;
};

// ---- Module state ----

// OR-ed into every pixel of a picture that exists only as an alpha file. Per thread: the resource
// manager sets it around one load, and the loading worker loads too.
extern thread_local std::uint32_t gAlphaOnlyColor; // 0x00FFFFFF
// When false, LoadImageFile never looks for alpha files.
extern bool gMergeAlphaFiles; // true
// When true, every pixel decoded from JPEG 2000 gets alpha 255.
extern bool gForceOpaqueJ2K; // true

// ---- Reading ----

// name with or without extension ("/" or "\" separators). Without one, tries ".tga", ".jpg",
// ".gif", ".png", ".j2k", ".jp2" in that order; with one, only the reader of that extension
// (letter case ignored). With lookForAlpha (and gMergeAlphaFiles), an alpha picture "_" + file name
// in the same folder, or else name + "_", gives the alpha channel (its blue channel). Returns a new
// image owned by the caller, or null.
Image* LoadImageFile(const std::string& name, bool lookForAlpha = true);

// Each reads one full file name; a new image owned by the caller, or null. Nothing stays open.
// TGA: uncompressed 32-bit true colour only, first file row at the bottom.
Image* ReadTGAFile(const std::string& name);
// GIF: the first image of the file.
Image* ReadGIFFile(const std::string& name);
Image* ReadPNGFile(const std::string& name);
Image* ReadJPEGFile(const std::string& name);
// JPEG 2000 codestream (".j2k") or JP2 file (".jp2"), told apart by the first bytes, at full
// resolution.
Image* ReadJ2KFile(const std::string& name);

// ---- Writing ----

// The name is Windows-1251, as the readers take it. The file is saved whole through the safe save
// (temporary file, flushed, renamed over the old one): a failed write leaves the old picture as it
// was. True when the file was written.
// 8-bit RGBA, not interlaced.
bool WritePNGImage(const std::string& name, const Image* image);
// Baseline, quality 80; the alpha is dropped.
bool WriteJPEGImage(const std::string& name, const Image* image);

// The same files' bytes, for callers that put them in place themselves (bytes replaced); false for
// a picture without pixels or of an unacceptable size.
bool EncodePNGImage(const Image* image, std::string& bytes);
bool EncodeJPEGImage(const Image* image, std::string& bytes);

// The JPEG 2000 decoder is linked in: these keep their call sites (start-up, shutdown) and do
// nothing.
void LoadJ2KCodec();
void FreeJ2KCodec();

} // namespace Zest::ImageLib
