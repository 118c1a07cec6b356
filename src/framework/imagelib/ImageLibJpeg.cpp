// JPEG through libjpeg, read over the pak layer and encoded in memory for the safe save.
// The library's error exit longjmps back to the function that called setjmp: those functions hold
// no object with a destructor, and what they change after setjmp and use after the jump is
// volatile.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include <bit>
#include <csetjmp>

#include "base/Log.h"
#include "base/PakInterface.h"
#include "framework/imagelib/ImageFileAccess.h"
#include "framework/imagelib/ImageLib.h"

namespace Zest::ImageLib {

namespace {

// JCS_EXT_BGRA writes B, G, R, A bytes: our pixel word only on little-endian.
static_assert(std::endian::native == std::endian::little);

// Bytes per refill of the read buffer and per flush of the write buffer, which lives in the
// library's pool memory.
constexpr std::size_t kBufferSize = 4096;
// Passed to jpeg_set_quality with baseline forced, so the quantisation tables stay within baseline
// limits.
constexpr int kQuality = 80;

velko::Logger s_log_warning("Zest.ImageLib", velko::Logger::warning_flag);

// mPublic must stay the first member: the library holds a pointer to it, and the handlers cast
// that pointer back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr mPublic;
    // Filled by setjmp in DecodeJpeg or EncodeJpeg; ErrorExit jumps back to it.
    std::jmp_buf mJump;
    // Used only in log lines; EncodeJPEGImage passes an empty name.
    const char* mName;
};

// Formats the library's current message into a local buffer of the library's maximum length and
// logs it with the file name.
void OutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    const char* name = reinterpret_cast<ErrorManager*>(info->err)->mName;
    s_log_warning << "JPEG " << name << ": " << text << std::endl;
}

// Replaces the library's default error exit, which would end the process. It logs the error, then
// longjmps with value 1 so that setjmp returns nonzero and the caller cleans up. The library
// requires that this handler never return.
[[noreturn]] void ErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->mJump, 1);
}

// Must run before jpeg_create_*: those read info.err. jpeg_std_error fills in the defaults first,
// and the two handlers then override them.
void InitErrors(ErrorManager& errors, const char* name)
{
    jpeg_std_error(&errors.mPublic);
    errors.mPublic.error_exit = ErrorExit;
    errors.mPublic.output_message = OutputMessage;
    errors.mName = name;
}

// ---- Reading ----

// A source manager over a pak file, as the library's own file source over a C file.
struct PakSource {
    jpeg_source_mgr mPublic;
    // Not owned or closed here.
    PakFile* mFile;
    JOCTET* mBuffer;
    // Tells an empty file, which is an error, from a truncated one, which gets a warning and a
    // fake end-of-image marker.
    bool mStartOfFile;
};

void InitSource(j_decompress_ptr info)
{
    reinterpret_cast<PakSource*>(info->src)->mStartOfFile = true;
}

// Always returns TRUE, so the decoder never suspends. For a 10000-byte file the reads give 4096,
// 4096 and 1808 bytes, then 0, which produces the fake end-of-image marker.
boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<PakSource*>(info->src);
    std::size_t count = PakRead(source->mBuffer, 1, kBufferSize, source->mFile);
    if (count == 0) {
        if (source->mStartOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // A warning is logged and decoding goes on; only ERREXIT jumps.
        WARNMS(info, JWRN_JPEG_EOF);
        // A fake end-of-image marker ends what is there.
        source->mBuffer[0] = 0xFF;
        source->mBuffer[1] = JPEG_EOI;
        count = 2;
    }
    source->mPublic.next_input_byte = source->mBuffer;
    source->mPublic.bytes_in_buffer = count;
    source->mStartOfFile = false;
    return TRUE;
}

// For example, a skip of 5000 with 1000 bytes buffered drops those 1000 bytes and refills. The
// remaining 4000 then fit in the new 4096 bytes, leaving 96. At end of file each refill yields the
// 2-byte marker, so the loop still ends.
void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Nothing to release: the pool frees the buffer.
void TermSource(j_decompress_ptr) {}

// Needs the memory manager made by jpeg_create_decompress and must run before jpeg_read_header.
void SetPakSource(j_decompress_ptr info, PakFile* file)
{
    // Pool memory: freed by jpeg_destroy_decompress on every path.
    auto* source = static_cast<PakSource*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(PakSource)));
    source->mBuffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kBufferSize));
    source->mFile = file;
    source->mStartOfFile = true;
    source->mPublic.init_source = InitSource;
    source->mPublic.fill_input_buffer = FillInputBuffer;
    source->mPublic.skip_input_data = SkipInputData;
    source->mPublic.resync_to_restart = jpeg_resync_to_restart;
    source->mPublic.term_source = TermSource;
    // An empty buffer makes the first read call FillInputBuffer.
    source->mPublic.bytes_in_buffer = 0;
    source->mPublic.next_input_byte = nullptr;
    info->src = &source->mPublic;
}

// One row of CMYK samples to RGB. Adobe writes the inks inverted (255 is no ink).
void CmykRow(const JSAMPLE* in, std::uint32_t* out, JDIMENSION width, bool inverted)
{
    // Non-inverted input is inverted first. For example, raw c=m=y=k=0 becomes 255 each, and then
    // r=(255*255+127)/255=255, which is white. Raw k=255 gives k=0, so every channel becomes
    // black.
    for (JDIMENSION x = 0; x < width; ++x, in += 4) {
        unsigned c = in[0];
        unsigned m = in[1];
        unsigned y = in[2];
        unsigned k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const unsigned r = (c * k + 127) / 255;
        const unsigned g = (m * k + 127) / 255;
        const unsigned b = (y * k + 127) / 255;
        // The pixel is opaque, with red in bits 16 to 23.
        out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

// Returns a new image that the caller owns, or nullptr after any library error.
Image* DecodeJpeg(PakFile* file, const char* name)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    InitErrors(errors, name);
    info.err = &errors.mPublic;

    // These are volatile because they change after setjmp and are read in the handler after the
    // jump.
    Image* volatile image = nullptr;
    JSAMPLE* volatile cmykRow = nullptr;
    if (setjmp(errors.mJump)) {
        jpeg_destroy_decompress(&info);
        delete[] cmykRow;
        delete image;
        return nullptr;
    }

    jpeg_create_decompress(&info);
    SetPakSource(&info, file);
    // TRUE makes a stream with tables but no image an error.
    jpeg_read_header(&info, TRUE);
    // Checked before any allocation, so a huge header costs no memory.
    if (!Image::IsAcceptableSize(info.image_width, info.image_height))
        ERREXIT1(&info, JERR_IMAGE_TOO_BIG, static_cast<unsigned>(kMaxImageSide));

    // Grey, YCbCr and RGB come out as our pixel words; four-ink files are converted here.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Other colour spaces are converted by the library straight into B, G, R, A bytes, which form
    // one pixel word per pixel.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);

    // Every row is written below or the read fails: the words need no clearing first.
    image = new (std::nothrow) Image;
    // nothrow turns a failed allocation into the library's own error, so no exception crosses its
    // frames.
    if (image == nullptr ||
        !image->Create(static_cast<std::int32_t>(info.output_width),
                       static_cast<std::int32_t>(info.output_height), false))
        ERREXIT(&info, JERR_OUT_OF_MEMORY);
    if (cmyk) {
        cmykRow = new (std::nothrow) JSAMPLE[static_cast<std::size_t>(info.output_width) * 4];
        if (cmykRow == nullptr)
            ERREXIT(&info, JERR_OUT_OF_MEMORY);
    }
    while (info.output_scanline < info.output_height) {
        std::uint32_t* out =
            image->mBits + static_cast<std::size_t>(info.output_scanline) * info.output_width;
        // Four-ink rows go through a separate 4-byte-per-pixel buffer; all other rows are decoded
        // in place into the image.
        JSAMPROW row = cmyk ? cmykRow : reinterpret_cast<JSAMPROW>(out);
        // The source never suspends, so anything other than one row means failure.
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            ERREXIT(&info, JERR_TOO_LITTLE_DATA);
        if (cmyk)
            CmykRow(cmykRow, out, info.output_width, info.saw_Adobe_marker != 0);
    }
    // Finish before destroy; destroy also frees the pool that holds PakSource and its buffer.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete[] cmykRow;
    return image;
}

// ---- Writing ----

// The encoded bytes grow in a string, a buffer at a time.
struct MemoryDestination {
    jpeg_destination_mgr mPublic;
    // Not owned; bytes are appended to whatever the string already holds.
    std::string* mBytes;
    JOCTET* mBuffer;
};

// No exception may cross libjpeg's C frames: memory running out is the library's own error.
void Append(j_compress_ptr info, const JOCTET* data, std::size_t length)
{
    auto* destination = reinterpret_cast<MemoryDestination*>(info->dest);
    bool appended = true;
    try {
        destination->mBytes->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    // Outside the handler: the error exit jumps.
    if (!appended)
        ERREXIT(info, JERR_OUT_OF_MEMORY);
}

// Called by jpeg_start_compress and hands the library the whole empty buffer.
void InitDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<MemoryDestination*>(info->dest);
    destination->mPublic.next_output_byte = destination->mBuffer;
    destination->mPublic.free_in_buffer = kBufferSize;
}

// Called only when the buffer is full, so all kBufferSize bytes are appended whatever
// free_in_buffer says.
boolean EmptyOutputBuffer(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<MemoryDestination*>(info->dest);
    Append(info, destination->mBuffer, kBufferSize);
    destination->mPublic.next_output_byte = destination->mBuffer;
    destination->mPublic.free_in_buffer = kBufferSize;
    return TRUE;
}

// Called by jpeg_finish_compress to flush the partial buffer. For example, 1000 bytes still free
// means 3096 bytes are appended.
void TermDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<MemoryDestination*>(info->dest);
    const std::size_t count = kBufferSize - destination->mPublic.free_in_buffer;
    if (count > 0)
        Append(info, destination->mBuffer, count);
}

// Must follow jpeg_create_compress and come before jpeg_start_compress.
void SetMemoryDestination(j_compress_ptr info, std::string& bytes)
{
    auto* destination = static_cast<MemoryDestination*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    destination->mBuffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kBufferSize));
    destination->mBytes = &bytes;
    destination->mPublic.init_destination = InitDestination;
    destination->mPublic.empty_output_buffer = EmptyOutputBuffer;
    destination->mPublic.term_destination = TermDestination;
    info->dest = &destination->mPublic;
}

// On failure it returns false; bytes already appended stay in the string.
bool EncodeJpeg(const Image* image, std::string& bytes, const char* name)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    InitErrors(errors, name);
    info.err = &errors.mPublic;

    JSAMPLE* volatile row = nullptr;
    if (setjmp(errors.mJump)) {
        jpeg_destroy_compress(&info);
        delete[] row;
        return false;
    }

    jpeg_create_compress(&info);
    SetMemoryDestination(&info, bytes);
    info.image_width = static_cast<JDIMENSION>(image->mWidth);
    info.image_height = static_cast<JDIMENSION>(image->mHeight);
    // Three RGB components: alpha is dropped.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kQuality, TRUE);
    jpeg_start_compress(&info, TRUE);

    row = new (std::nothrow) JSAMPLE[static_cast<std::size_t>(image->mWidth) * 3];
    if (row == nullptr)
        ERREXIT(&info, JERR_OUT_OF_MEMORY);
    while (info.next_scanline < info.image_height) {
        const std::uint32_t* in =
            image->mBits + static_cast<std::size_t>(info.next_scanline) * image->mWidth;
        JSAMPLE* out = row;
        // The word is read as alpha, red, green, blue from the high byte down. For example,
        // 0x80FF8040 gives R=0xFF, G=0x80 and B=0x40, and the 0x80 alpha is lost.
        for (std::int32_t x = 0; x < image->mWidth; ++x) {
            out[x * 3] = static_cast<JSAMPLE>(in[x] >> 16);
            out[x * 3 + 1] = static_cast<JSAMPLE>(in[x] >> 8);
            out[x * 3 + 2] = static_cast<JSAMPLE>(in[x]);
        }
        JSAMPROW rows[1] = {out};
        // Advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    delete[] row;
    return true;
}

} // namespace

Image* ReadJPEGFile(const std::string& name)
{
    // The name is captured by reference and used only in DecodeJpeg's log messages.
    return ReadPakImage(name, [&name](PakFile* file) { return DecodeJpeg(file, name.c_str()); });
}

bool EncodeJPEGImage(const Image* image, std::string& bytes)
{
    // The empty name leaves log lines without a file name.
    return EncodeImage(image, bytes, "", EncodeJpeg);
}

bool WriteJPEGImage(const std::string& name, const Image* image)
{
    return WriteImageFile(name, image, EncodeJpeg);
}

} // namespace Zest::ImageLib
