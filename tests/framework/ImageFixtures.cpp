/*
 * Builds picture files for image tests in two ways. TGA and GIF are assembled byte by byte into
 * strings, which write_bytes puts on disk. PNG, JPEG and JPEG 2000 are encoded by libpng, libjpeg
 * and openjpeg straight to a path, and each of those writers reports success as a bool.
 * read_png_rgba and read_jpeg_rgb decode with the same libraries, and rgba_to_argb turns RGBA
 * bytes into ARGB words like the ones tga_file takes. The libpng and libjpeg encoders recover from
 * library errors through setjmp and longjmp, and their path wrappers open and close the FILE
 * around them.
 */
#include "ImageFixtures.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include <jpeglib.h>

#include <openjpeg.h>

namespace image_test {

void write_bytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps every byte as given, with no line-ending translation, so fixtures holding
    // CR or LF bytes land unchanged.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole stream through buffer iterators; a path that cannot be opened yields an
    // empty string, because the first read already hits end of file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Little-endian, low byte first: 300 becomes 0x2C then 0x01; only the low 16 bits of value are
// kept.
void put16(std::string& out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

std::string tga_header(std::uint8_t idLength, std::uint8_t colourMapType, std::uint8_t imageType,
                       std::uint16_t width, std::uint16_t height, std::uint8_t pixelDepth,
                       std::uint8_t descriptor, std::uint16_t colourMapLength,
                       std::uint8_t colourMapEntryBits)
{
    // Fields in header order make 18 bytes: three single bytes, the colour map spec (2+2+1), the
    // origin (2+2), the size (2+2), depth and descriptor.
    std::string out;
    out += static_cast<char>(idLength);
    out += static_cast<char>(colourMapType);
    out += static_cast<char>(imageType);
    // The first colour map entry index is always written as 0.
    put16(out, 0);
    put16(out, colourMapLength);
    out += static_cast<char>(colourMapEntryBits);
    // The x and y origin are both 0.
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out += static_cast<char>(pixelDepth);
    out += static_cast<char>(descriptor);
    return out;
}

std::string tga_file(int width, int height, const std::vector<std::uint32_t>& topDown)
{
    // Image type 2 is uncompressed true colour at 32 bits; the descriptor keeps the header
    // default, whose origin bit is clear, so rows are read bottom up.
    std::string out = tga_header(0, 0, 2, static_cast<std::uint16_t>(width),
                                 static_cast<std::uint16_t>(height), 32);
    // Rows are emitted last first to match that bottom-up origin, so topDown[0] ends up as the
    // file's final row.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            // topDown must hold width * height words in row order; nothing checks its size.
            const std::uint32_t p = topDown[static_cast<std::size_t>(y * width + x)];
            // Shifts 0, 8, 16, 24 emit blue, green, red, alpha for a 0xAARRGGBB word: 0x80FF0000
            // becomes 00 00 FF 80.
            for (int shift = 0; shift < 32; shift += 8)
                out += static_cast<char>((p >> shift) & 0xFF);
        }
    }
    return out;
}

std::string gif_lzw_data(const std::vector<std::uint8_t>& indices, int minimumCodeSize,
                         bool clearWhenFull)
{
    // For minimumCodeSize 2: clear is 4, end is 5, the first free code is 6 and codes start 3 bits
    // wide.
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    std::vector<std::uint8_t> bytes;
    std::uint32_t accumulator = 0;
    int bits = 0;
    // Packs codes least significant bit first. Whole bytes are flushed as soon as eight bits are
    // pending, so at most seven bits wait in the accumulator between calls.
    auto put = [&](int code, int size) {
        accumulator |= static_cast<std::uint32_t>(code) << bits;
        bits += size;
        while (bits >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));
            accumulator >>= 8;
            bits -= 8;
        }
    };

    // Maps a (prefix code, next index) pair to the code of that longer string; single indices are
    // their own codes and are never stored.
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    int size = minimumCodeSize + 1;
    // The stream opens with a clear code, as decoders expect.
    put(clear, size);
    // With no indices the data is only the clear and end codes.
    if (!indices.empty()) {
        int current = indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const int k = indices[i];
            // A known pair only extends the current string; nothing is emitted until the string
            // can grow no further.
            const auto found = table.find({current, k});
            if (found != table.end()) {
                current = found->second;
                continue;
            }
            // The longest known string is emitted at the current width before its extension is
            // added to the table.
            put(current, size);
            // 4096 is the 12-bit code space; with minimumCodeSize 2 the width goes from 3 to 4
            // bits once code 8 is added and next becomes 9.
            if (next < 4096) {
                table[{current, k}] = next++;
                // The decoder adds its entry one code later, so it widens when this count passes
                // the current code range.
                if (next > (1 << size) && size < 12)
                    ++size;
            } else if (clearWhenFull) {
                // The clear code goes out at the old width (12 bits) before the table and width
                // reset; the current index then starts a fresh string.
                put(clear, size);
                table.clear();
                next = clear + 2;
                size = minimumCodeSize + 1;
            }
            // The unmatched index becomes the start of the next string.
            current = k;
        }
        // Flushes the string still pending after the last index.
        put(current, size);
    }
    put(end, size);
    // A partial final byte is written with its unused high bits zero.
    if (bits > 0)
        bytes.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));

    std::string out;
    // The first byte is the code size; the packed bytes then follow in sub-blocks of a count byte
    // and up to 255 bytes, so 600 bytes become blocks of 255, 255 and 90.
    out += static_cast<char>(minimumCodeSize);
    for (std::size_t pos = 0; pos < bytes.size(); pos += 255) {
        const std::size_t count = std::min<std::size_t>(255, bytes.size() - pos);
        out += static_cast<char>(count);
        out.append(reinterpret_cast<const char*>(bytes.data() + pos), count);
    }
    // A zero-length block ends the data.
    out += '\0';
    return out;
}

std::string gif_file(const GifPicture& picture)
{
    // A table of 2^(sizeBits + 1) entries.
    auto make_table = [](const std::vector<std::uint32_t>& palette, int& sizeBits) {
        // sizeBits is the smallest value with 2 << sizeBits at least the palette size: 5 colours
        // give 2, 4, 8, so sizeBits 2 and an 8-entry table; an empty palette gives 0 and two black
        // entries.
        sizeBits = 0;
        while ((2u << sizeBits) < palette.size())
            ++sizeBits;
        std::string table;
        for (int i = 0; i < (2 << sizeBits); ++i) {
            // Entries past the palette are black; each colour is written red, green, blue.
            const std::uint32_t c = static_cast<std::size_t>(i) < palette.size()
                                        ? palette[static_cast<std::size_t>(i)]
                                        : 0;
            table += static_cast<char>((c >> 16) & 0xFF);
            table += static_cast<char>((c >> 8) & 0xFF);
            table += static_cast<char>(c & 0xFF);
        }
        return table;
    };
    int sizeBits = 0;
    const std::string table = make_table(picture.palette, sizeBits);
    // A global table is written when there is no local one, or when a local table comes with a
    // non-empty globalPalette.
    const bool global = !picture.localTable || !picture.globalPalette.empty();
    int globalBits = sizeBits;
    const std::string globalTable =
        picture.localTable ? make_table(picture.globalPalette, globalBits) : table;

    std::string out = "GIF89a";
    put16(out, picture.width);
    put16(out, picture.height);
    // 0xF0 sets the global table flag and colour resolution 7, with the table size in the low
    // three bits; 0x70 keeps the resolution without a table.
    out += static_cast<char>(global ? 0xF0 | globalBits : 0x70);
    // Background colour index 0 and pixel aspect 0.
    out += '\0';
    out += '\0';
    if (global)
        out += globalTable;

    // Writes a graphic control extension: introducer 0x21, label 0xF9, block size 4, a packed byte
    // whose bit 0 is the transparency flag, a zero delay, the colour index and a block terminator.
    auto control = [&](int index, bool bit) {
        out += "\x21\xF9\x04";
        out += static_cast<char>(bit ? 1 : 0);
        put16(out, 0);
        out += static_cast<char>(index);
        out += '\0';
    };
    // When both are set, the extension without the bit comes first.
    if (picture.controlIndexWithoutBit)
        control(*picture.controlIndexWithoutBit, false);
    if (picture.transparent)
        control(*picture.transparent, true);

    // The image descriptor places a single image at 0, 0 over the whole logical screen.
    out += ',';
    put16(out, 0);
    put16(out, 0);
    put16(out, picture.width);
    put16(out, picture.height);
    // 0x80 marks a local table sized by sizeBits and 0x40 marks interlacing; the indices are not
    // reordered here, so interlaced data must come already in pass order.
    out += static_cast<char>((picture.localTable ? 0x80 | sizeBits : 0) |
                             (picture.interlaced ? 0x40 : 0));
    if (picture.localTable)
        out += table;
    const int minimumCodeSize =
        picture.minimumCodeSize != 0 ? picture.minimumCodeSize : std::max(2, sizeBits + 1);
    out += gif_lzw_data(picture.indices, minimumCodeSize, picture.clearWhenFull);
    // The trailer byte ends the file.
    out += ';';
    return out;
}

// ---- libpng ----

namespace {

int png_channels(int colourType)
{
    // Samples per pixel, used to size each row passed to libpng; every type not listed, including
    // RGB with alpha, counts as 4.
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// Holds nothing with a destructor: libpng leaves through longjmp.
bool encode_png(std::FILE* file, const PngPicture& picture)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // Any libpng error inside the calls below longjmps here; the structures are freed and false is
    // returned, while the caller still owns and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), picture.bitDepth, picture.colourType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PLTE is added only when palette bytes are given, three per entry, so 9 bytes make 3 entries.
    if (!picture.paletteRgb.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(picture.paletteRgb.data()),
                     static_cast<int>(picture.paletteRgb.size() / 3));
    // tRNS takes one alpha per palette entry from the start of the palette; no transparent colour
    // value is passed.
    if (!picture.transparency.empty())
        png_set_tRNS(png, info, picture.transparency.data(),
                     static_cast<int>(picture.transparency.size()), nullptr);
    png_write_info(png, info);
    // Rounds bits up to whole bytes: a 3-pixel palette row at 2 bits is (3*1*2+7)/8 = 1 byte, and
    // a 2-pixel RGBA row at 16 bits is 16 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) *
                                      png_channels(picture.colourType) * picture.bitDepth +
                                  7) /
                                 8;
    // Returns 7 for Adam7 and 1 otherwise; in every pass each full row is passed again, and libpng
    // takes the pixels that pass needs.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < picture.height; ++y)
            png_write_row(png, picture.rows.data() + rowBytes * static_cast<std::size_t>(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_png(const std::string& path, const PngPicture& picture)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The file is closed whether encoding succeeded or not.
    const bool ok = encode_png(file, picture);
    std::fclose(file);
    return ok;
}

bool read_png_rgba(const std::string& path, int& width, int& height,
                   std::vector<std::uint8_t>& rgba)
{
    png_image image{};
    // The simplified reader needs the version set and the rest zeroed before it begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Output is requested as 8-bit RGBA whatever the file holds; PNG_IMAGE_SIZE then uses that
    // format to size the buffer.
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    // Row stride 0 asks for tightly packed rows; on failure the image is freed, and width and
    // height are left untouched.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

// ---- libjpeg ----

namespace {

// pub comes first, so the err pointer libjpeg keeps, which points at pub, can be cast back to the
// whole struct to reach the jump buffer.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info)
{
    // Replaces the default error exit, which would end the process, with a jump back to the setjmp
    // of the failing call.
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Drops warnings and messages instead of printing them.
void jpeg_silent(j_common_ptr) {}

bool encode_jpeg(std::FILE* file, int width, int height, int components,
                 const std::vector<std::uint8_t>& samples, int quality)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpeg_fail;
    errors.pub.output_message = jpeg_silent;
    // An error in any libjpeg call below lands here, destroys the compressor and returns false;
    // the caller closes the file.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // Any count other than 1 or 3 is taken as CMYK.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Defaults depend on in_color_space, so it has to be set before this call.
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Feeds one row at a time from next_scanline; each row is width * components bytes, so samples
    // must hold height such rows.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data()) +
                       static_cast<std::size_t>(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool decode_jpeg(std::FILE* file, int& width, int& height, std::vector<std::uint8_t>& rgb)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpeg_fail;
    errors.pub.output_message = jpeg_silent;
    // An error while reading jumps here; rgb may then be partly filled, and width and height may
    // already be set.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // RGB output is requested before decompression starts, so grey and other sources are converted
    // by the library.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Output dimensions are valid only after jpeg_start_decompress, which is why the buffer is
    // sized here.
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

bool write_jpeg(const std::string& path, int width, int height, int components,
                const std::vector<std::uint8_t>& samples, int quality)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The file is closed whatever the encoder returns.
    const bool ok = encode_jpeg(file, width, height, components, samples, quality);
    std::fclose(file);
    return ok;
}

bool read_jpeg_rgb(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // The file is closed whatever the decoder returns.
    const bool ok = decode_jpeg(file, width, height, rgb);
    std::fclose(file);
    return ok;
}

// ---- openjpeg ----

bool write_jpeg2000(const std::string& path, bool jp2, int width, int height,
                    const std::vector<std::vector<std::uint8_t>>& planes)
{
    const auto count = static_cast<OPJ_UINT32>(planes.size());
    // One component per plane, each full size (no subsampling), 8 bits and unsigned.
    std::vector<opj_image_cmptparm_t> parameters(count);
    for (opj_image_cmptparm_t& p : parameters) {
        p = {};
        p.dx = 1;
        p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(width);
        p.h = static_cast<OPJ_UINT32>(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* image =
        opj_image_create(count, parameters.data(), count >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (image == nullptr)
        return false;
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    // Copies each plane as given; a plane holds width * height samples in row order.
    for (OPJ_UINT32 c = 0; c < count; ++c)
        for (std::size_t i = 0; i < planes[c].size(); ++i)
            image->comps[c].data[i] = planes[c][i];
    // With 2 or 4 planes the last one is marked as alpha.
    if (count == 4 || count == 2)
        image->comps[count - 1].alpha = 1;

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // A single quality layer at rate 0, which openjpeg takes as lossless.
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    // The component transform is used only for colour images.
    settings.tcp_mct = count >= 3 ? 1 : 0;
    // Drops resolution levels until the smaller side still has a pixel at the coarsest level: from
    // the default 6, a 4-pixel side gives 4 >> 5 = 0, then 5 and 4 also give 0, and 3 gives 1, so
    // 3 levels.
    while (settings.numresolution > 1 &&
           (std::min(width, height) >> (settings.numresolution - 1)) == 0)
        --settings.numresolution;

    bool ok = false;
    // JP2 wraps the codestream in the box format; J2K writes the bare codestream.
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* stream = nullptr;
    if (codec != nullptr && opj_setup_encoder(codec, &settings, image)) {
        // OPJ_FALSE opens the stream for writing.
        stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
        // Each step runs only if the previous one succeeded.
        ok = stream != nullptr && opj_start_compress(codec, image, stream) &&
             opj_encode(codec, stream) && opj_end_compress(codec, stream);
    }
    // Stream and codec are freed in reverse order of creation, and the image last, whichever step
    // failed.
    if (stream != nullptr)
        opj_stream_destroy(stream);
    if (codec != nullptr)
        opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}

std::vector<std::uint32_t> rgba_to_argb(const std::vector<std::uint8_t>& rgba)
{
    // Bytes beyond the last whole group of four are ignored.
    std::vector<std::uint32_t> out(rgba.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint32_t>(rgba[i * 4 + 3]) << 24 |
                 static_cast<std::uint32_t>(rgba[i * 4]) << 16 |
                 static_cast<std::uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    return out;
}

} // namespace image_test
