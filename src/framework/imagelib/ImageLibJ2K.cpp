// JPEG 2000 through openjpeg, over a stream on the pak file. The first bytes tell a raw codestream
// from a JP2 file; the picture is decoded at full resolution.
#include <openjpeg.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/PakInterface.h"
#include "framework/imagelib/ImageFileAccess.h"
#include "framework/imagelib/ImageLib.h"

namespace Zest::ImageLib {

namespace {

velko::Logger s_log_warning("Zest.ImageLib", velko::Logger::warning_flag);

constexpr std::uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr std::uint8_t kJp2Start[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                        0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// User data of the stream callbacks: the open pak file and its total length, which StreamSkip and
// StreamSeek use to keep positions inside the file. It lives on DecodeJ2K's stack and is declared
// before the stream, so it outlives it.
struct StreamState {
    PakFile* mFile;
    std::int64_t mSize;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* state = static_cast<StreamState*>(user);
    const std::size_t got = PakRead(buffer, 1, count, state->mFile);
    // openjpeg takes (OPJ_SIZE_T)-1 as the end of the stream, so a read of zero bytes is reported
    // that way rather than as 0.
    return got == 0 ? static_cast<OPJ_SIZE_T>(-1) : got;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    auto* state = static_cast<StreamState*>(user);
    const std::int64_t position = PakTell(state->mFile);
    // The target is clamped to 0..mSize and the distance actually moved is returned. At 90 in a
    // 100-byte file, skipping 30 moves to 100 and returns 10.
    const std::int64_t target = std::clamp<std::int64_t>(position + count, 0, state->mSize);
    if (PakSeek(state->mFile, static_cast<std::int32_t>(target), 0) != 0)
        return -1;
    return target - position;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user)
{
    auto* state = static_cast<StreamState*>(user);
    // Offsets outside the file are refused before PakSeek, which takes a 32-bit position.
    if (offset < 0 || offset > state->mSize)
        return OPJ_FALSE;
    return PakSeek(state->mFile, static_cast<std::int32_t>(offset), 0) == 0 ? OPJ_TRUE : OPJ_FALSE;
}

void OnError(const char* message, void* user)
{
    std::string text = message != nullptr ? message : "";
    // Trailing line breaks are removed because the log line is ended with std::endl.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    s_log_warning << "JPEG 2000 " << static_cast<const char*>(user) << ": " << text << std::endl;
}

// Warnings and information messages are dropped; only errors reach the log.
void OnQuiet(const char*, void*) {}

// Deleters for unique_ptr, so each early return in DecodeJ2K frees the openjpeg objects it
// created.
struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Samples of one component, scaled to 0..255, picked for each picture pixel (components may be
// subsampled).
class ComponentReader {
public:
    // Column indices are computed once per component, since they are the same for every row.
    ComponentReader(const opj_image_t& image, const opj_image_comp_t& component, int width)
        : mComponent(component)
    {
        mColumns.resize(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x)
            mColumns[static_cast<std::size_t>(x)] = Index(image.x0 + static_cast<OPJ_UINT32>(x),
                                                          component.dx, component.x0, component.w);
        mImageY0 = image.y0;
        // Signed samples are shifted up by half their range: an 8-bit signed component's -128..127
        // becomes 0..255.
        mOffset = component.sgnd != 0 ? std::int64_t{1} << (component.prec - 1) : 0;
        mMax = (std::int64_t{1} << component.prec) - 1;
    }

    // Sets up row y of the picture.
    void SetRow(int y)
    {
        const OPJ_UINT32 row = Index(mImageY0 + static_cast<OPJ_UINT32>(y), mComponent.dy,
                                     mComponent.y0, mComponent.h);
        // Each component row holds w samples, so per picture row only this pointer changes.
        mRow = mComponent.data + static_cast<std::size_t>(row) * mComponent.w;
    }

    std::uint32_t At(int x) const
    {
        std::int64_t v =
            static_cast<std::int64_t>(mRow[mColumns[static_cast<std::size_t>(x)]]) + mOffset;
        v = std::clamp<std::int64_t>(v, 0, mMax);
        // Scales 0..mMax to 0..255 by truncating division. With prec 12, 4095 gives 255 and 2048
        // gives 127.
        return static_cast<std::uint32_t>(v * 255 / mMax);
    }

private:
    static OPJ_UINT32 Index(OPJ_UINT32 coordinate, OPJ_UINT32 step, OPJ_UINT32 origin,
                            OPJ_UINT32 size)
    {
        // Divides the picture coordinate by the subsampling step, subtracts the component origin
        // and clamps into 0..size-1. With step 2, origin 0 and size 50, coordinate 5 gives 2 and
        // coordinate 120 gives 49.
        const OPJ_UINT32 sample = coordinate / step;
        const OPJ_UINT32 index = sample > origin ? sample - origin : 0;
        return std::min(index, size - 1);
    }

    // A reference into the decoded image's component array, so a reader must not outlive the
    // opj_image_t.
    const opj_image_comp_t& mComponent;
    std::vector<OPJ_UINT32> mColumns;
    OPJ_UINT32 mImageY0 = 0;
    const OPJ_INT32* mRow = nullptr;
    std::int64_t mOffset = 0;
    std::int64_t mMax = 255;
};

bool UsableComponent(const opj_image_comp_t& component)
{
    // Rejects values ComponentReader cannot handle: a zero step would divide by zero, a zero size
    // would make size - 1 wrap, and prec outside 1..31 would break its shifts.
    return component.data != nullptr && component.w > 0 && component.h > 0 && component.dx > 0 &&
           component.dy > 0 && component.prec >= 1 && component.prec <= 31;
}

std::uint32_t Clamp255(double v)
{
    // Rounds to the nearest integer and pins the result to 0..255.
    return v <= 0.0 ? 0u : v >= 255.0 ? 255u : static_cast<std::uint32_t>(v + 0.5);
}

Image* ToImage(const opj_image_t& decoded)
{
    const std::int64_t width = static_cast<std::int64_t>(decoded.x1) - decoded.x0;
    const std::int64_t height = static_cast<std::int64_t>(decoded.y1) - decoded.y0;
    const OPJ_UINT32 count = decoded.numcomps;
    if (count == 0 || decoded.comps == nullptr)
        return nullptr;
    // One or two components are grey with optional alpha; three or four are colour with optional
    // alpha. Components past the fourth are ignored.
    const bool colour = count >= 3;
    const OPJ_UINT32 used =
        colour ? std::min<OPJ_UINT32>(count, 4) : std::min<OPJ_UINT32>(count, 2);
    // Only the components actually read are checked.
    for (OPJ_UINT32 i = 0; i < used; ++i)
        if (!UsableComponent(decoded.comps[i]))
            return nullptr;

    // Every pixel is written below.
    auto image = std::make_unique<Image>();
    // false skips the zeroing, because the loop below writes every pixel.
    if (!image->Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), false))
        return nullptr;

    const int w = image->mWidth;
    std::vector<ComponentReader> readers;
    // Reserving the full count lets every emplace_back fit without reallocating.
    readers.reserve(used);
    for (OPJ_UINT32 i = 0; i < used; ++i)
        readers.emplace_back(decoded, decoded.comps[i], w);
    // The last used component is the alpha: the fourth of four or the second of two.
    const bool hasAlpha = used == 4 || used == 2;
    // Only colour pictures tagged sYCC are converted. Otherwise the three components are taken as
    // R, G and B.
    const bool ycc = colour && decoded.color_space == OPJ_CLRSPC_SYCC;

    for (int y = 0; y < image->mHeight; ++y) {
        for (ComponentReader& reader : readers)
            reader.SetRow(y);
        std::uint32_t* out = image->mBits + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            std::uint32_t r;
            std::uint32_t g;
            std::uint32_t b;
            if (colour) {
                r = readers[0].At(x);
                g = readers[1].At(x);
                b = readers[2].At(x);
                if (ycc) {
                    // YCbCr to RGB with the chroma centred on 128. Y 128, Cb 128 and Cr 128 give
                    // the grey 128, 128, 128.
                    const double cb = static_cast<double>(g) - 128.0;
                    const double cr = static_cast<double>(b) - 128.0;
                    const double luma = r;
                    r = Clamp255(luma + 1.402 * cr);
                    g = Clamp255(luma - 0.344136 * cb - 0.714136 * cr);
                    b = Clamp255(luma + 1.772 * cb);
                }
            } else {
                r = g = b = readers[0].At(x);
            }
            const std::uint32_t a = hasAlpha ? readers[used - 1].At(x) : 255u;
            out[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return image.release();
}

Image* DecodeJ2K(PakFile* file, const std::string& name)
{
    std::uint8_t start[12] = {};
    const std::size_t got = PakRead(start, 1, sizeof start, file);
    OPJ_CODEC_FORMAT format;
    // A codestream needs only its first four bytes to match, while a JP2 file needs all twelve, so
    // a shorter read can only pass as a codestream.
    if (got >= sizeof kCodestreamStart &&
        std::memcmp(start, kCodestreamStart, sizeof kCodestreamStart) == 0)
        format = OPJ_CODEC_J2K;
    else if (got == sizeof kJp2Start && std::memcmp(start, kJp2Start, sizeof kJp2Start) == 0)
        format = OPJ_CODEC_JP2;
    else
        return nullptr;

    StreamState state{file, 0};
    // The length is the position after seeking with origin 2. The file is then rewound to 0,
    // because the signature bytes were already consumed and openjpeg must read from the start.
    if (PakSeek(file, 0, 2) != 0)
        return nullptr;
    state.mSize = PakTell(file);
    if (state.mSize <= 0 || PakSeek(file, 0, 0) != 0)
        return nullptr;

    // OPJ_TRUE makes this an input stream.
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return nullptr;
    // No free function is given, as state lives on this stack frame.
    opj_stream_set_user_data(stream.get(), &state, nullptr);
    opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(state.mSize));
    opj_stream_set_read_function(stream.get(), StreamRead);
    opj_stream_set_skip_function(stream.get(), StreamSkip);
    opj_stream_set_seek_function(stream.get(), StreamSeek);

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    if (!codec)
        return nullptr;
    // OnError only reads this string; the cast fits the void* that the handlers take.
    void* user = const_cast<char*>(name.c_str());
    opj_set_error_handler(codec.get(), OnError, user);
    opj_set_warning_handler(codec.get(), OnQuiet, user);
    opj_set_info_handler(codec.get(), OnQuiet, user);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return nullptr;

    opj_image_t* header = nullptr;
    // The header image is owned at once, so it is freed even when reading the header fails.
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &header) != 0;
    std::unique_ptr<opj_image_t, ImageDeleter> decoded(header);
    if (!headerRead || !decoded)
        return nullptr;
    // Refused before the decoder allocates the planes.
    if (decoded->x1 < decoded->x0 || decoded->y1 < decoded->y0 ||
        !Image::IsAcceptableSize(static_cast<std::int64_t>(decoded->x1) - decoded->x0,
                                 static_cast<std::int64_t>(decoded->y1) - decoded->y0))
        return nullptr;
    // Both the decode and the end of decompression must succeed, or the planes are discarded with
    // no picture.
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return nullptr;

    Image* image = ToImage(*decoded);
    // With the flag set, any alpha that the components carried is overwritten with 255.
    if (image != nullptr && gForceOpaqueJ2K) {
        const std::size_t pixels =
            static_cast<std::size_t>(image->mWidth) * static_cast<std::size_t>(image->mHeight);
        for (std::size_t i = 0; i < pixels; ++i)
            image->mBits[i] |= 0xFF000000u;
    }
    return image;
}

} // namespace

Image* ReadJ2KFile(const std::string& name)
{
    // The lambda holds name by reference for the error messages. ReadPakImage calls it only while
    // name is still alive.
    return ReadPakImage(name, [&name](PakFile* file) { return DecodeJ2K(file, name); });
}

} // namespace Zest::ImageLib
