// The picture readers on files made in the test: TGA and GIF byte by byte, PNG, JPEG and JPEG 2000
// with their libraries.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "framework/imagelib/ImageLib.h"
#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace Zest::ImageLib {
namespace { namespace SEEKSCAPE_UNITY_ID {

using image_test::GifPicture;
using image_test::PngPicture;

using Reader = Image* (*)(const std::string&);

// Fixture for every test below. Each reader takes a path rather than bytes, so Decode goes through
// a file in the temporary work folder. Pixels flattens the result so a whole picture can be
// compared with one EXPECT_EQ.
class ImageDecoderTest : public test_support::TempFolderTest {
protected:
    // Writes the bytes to work/<file> and reads them back with the reader.
    std::unique_ptr<Image> Decode(Reader reader, const std::string& file, const std::string& bytes)
    {
        // The bytes must be on disk before the reader runs. Reusing one file name inside a loop is
        // fine because each case writes its own bytes before reading.
        image_test::write_bytes(work_path(file), bytes);
        // The reader returns a raw pointer and the unique_ptr takes ownership, so a refused file
        // stays null here and tests can compare the result with nullptr directly.
        return std::unique_ptr<Image>(reader(work_path(file)));
    }

    // Copies width * height 32-bit values starting at GetBits, in memory order, which the tests
    // read as top row first. For a 2 x 3 picture that is 6 values. Width is widened to size_t
    // before the multiply so the product is computed in size_t.
    static std::vector<std::uint32_t> Pixels(const Image& image)
    {
        return {image.GetBits(),
                image.GetBits() + static_cast<std::size_t>(image.GetWidth()) * image.GetHeight()};
    }
};

// Spells a 0xAARRGGBB value as four bytes, least significant first: 0xFF102030 becomes 0x30, 0x20,
// 0x10, 0xFF. That is blue, green, red, alpha, the order an uncompressed 32-bit TGA stores a pixel
// in.
std::string Bgra(std::uint32_t argb)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((argb >> shift) & 0xFF);
    return out;
}

// ---------------------------------------------------------------------------------------------
// TGA

TEST_F(ImageDecoderTest, TgaFirstFileRowIsTheBottomRowWhateverTheOriginBits)
{
    // Bottom-left (8), top-left (0x28) and right-to-left (0x18) origins all read the same way.
    for (std::uint8_t descriptor : {std::uint8_t{0x08}, std::uint8_t{0x28}, std::uint8_t{0x18}}) {
        // Tags any failure with the descriptor byte, so the failing origin can be told apart from
        // the other two.
        SCOPED_TRACE(static_cast<int>(descriptor));
        // A 2 x 3 picture of image type 2 with 32 bits per pixel. Only the descriptor changes
        // between iterations.
        std::string bytes = image_test::tga_header(0, 0, 2, 2, 3, 32, descriptor);
        // Three file rows of two pixels each, in file order. The alphas include 0x00, 0x7F, 0x80
        // and 0xFE, so any forcing or scaling of alpha would show.
        const std::uint32_t fileRows[3][2] = {
            {0x80112233, 0x00445566}, {0xFF778899, 0x7FAABBCC}, {0x01DDEEFF, 0xFE010203}};
        for (const auto& row : fileRows)
            for (std::uint32_t p : row)
                bytes += Bgra(p);
        auto image = Decode(ReadTGAFile, "rows.tga", bytes);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetWidth(), 2);
        ASSERT_EQ(image->GetHeight(), 3);
        // The expected rows are the file rows in reverse order, file row 2 first. The pixels
        // inside a row keep their file order even for descriptor 0x18, and each alpha byte comes
        // through unchanged.
        EXPECT_EQ(Pixels(*image), (std::vector<std::uint32_t>{0x01DDEEFF, 0xFE010203, 0xFF778899,
                                                              0x7FAABBCC, 0x80112233, 0x00445566}));
    }
}

TEST_F(ImageDecoderTest, TgaRefusesEverythingButUncompressed32BitTrueColour)
{
    struct Case {
        const char* name;
        std::uint8_t colourMapType;
        std::uint8_t imageType;
        std::uint8_t depth;
    };
    // Each case changes one field away from the accepted combination (no colour map, type 2, depth
    // 32). That way a refusal points at that one field.
    const Case cases[] = {
        {"24 bits", 0, 2, 24},       {"16 bits", 0, 2, 16}, {"run-length", 0, 10, 32},
        {"colour-mapped", 1, 1, 32}, {"grey", 0, 3, 32},    {"no image data", 0, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = image_test::tga_header(0, c.colourMapType, c.imageType, 2, 2, c.depth);
        // 64 bytes is more than a 2 x 2 picture needs at 32 bits (16 bytes). A refusal therefore
        // cannot come from a short file.
        bytes += std::string(64, '\x55'); // enough pixel bytes for any of the layouts
        EXPECT_EQ(Decode(ReadTGAFile, "refused.tga", bytes), nullptr);
    }
}

TEST_F(ImageDecoderTest, TgaSkipsTheImageIdAndAnUnusedColourMap)
{
    struct Case {
        const char* name;
        std::uint8_t idLength;
        std::uint8_t colourMapType;
        std::uint16_t mapLength;
        std::uint8_t mapBits;
        std::size_t skipped;
    };
    // skipped is the ID length plus map length times bytes per entry, with entry bits rounded up
    // to whole bytes. 24-bit entries: 3 * 3 = 9, plus the 2-byte ID gives 11. 15-bit entries take
    // 2 bytes each: 4 * 2 = 8.
    const Case cases[] = {
        {"id of 5 bytes", 5, 0, 0, 0, 5},
        {"id and a 24-bit map of 3 entries", 2, 1, 3, 24, 2 + 9},
        {"15-bit map entries take 2 bytes", 0, 1, 4, 15, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 2 x 1 picture with descriptor 8, followed by the map length and entry size that the
        // reader must skip over.
        std::string bytes = image_test::tga_header(c.idLength, c.colourMapType, 2, 2, 1, 32, 8,
                                                   c.mapLength, c.mapBits);
        // Filler the reader has to skip. If it were read as pixel data, the two pixels after it
        // would shift and the expectation below would fail.
        bytes += std::string(c.skipped, '\x99');
        bytes += Bgra(0xFF102030) + Bgra(0x40506070);
        auto image = Decode(ReadTGAFile, "id.tga", bytes);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Pixels(*image), (std::vector<std::uint32_t>{0xFF102030, 0x40506070}));
    }
}

TEST_F(ImageDecoderTest, TgaShortFileKeepsItsRowsAndTheRestIsZero)
{
    // 3 x 3: one whole file row (the bottom row), one pixel and two bytes of the next.
    std::string bytes = image_test::tga_header(0, 0, 2, 3, 3, 32);
    // Exactly one whole file row of the 3 x 3 picture: the bottom row of the image.
    bytes += Bgra(0xFF0000FF) + Bgra(0xFF00FF00) + Bgra(0xFFFF0000);
    // The first pixel of the second file row, which becomes the middle image row.
    bytes += Bgra(0x80808080);
    // Two bytes of the next pixel, too few for a whole pixel; that pixel is expected to come out
    // as 0.
    bytes += "\x11\x22";
    auto image = Decode(ReadTGAFile, "short.tga", bytes);
    ASSERT_NE(image, nullptr);
    // The top row was never in the file and stays 0 in every byte, alpha included. The middle row
    // keeps its one whole pixel, and the partial pixel after it is 0.
    EXPECT_EQ(Pixels(*image), (std::vector<std::uint32_t>{0, 0, 0,          //
                                                          0x80808080, 0, 0, //
                                                          0xFF0000FF, 0xFF00FF00, 0xFFFF0000}));
}

TEST_F(ImageDecoderTest, TgaRefusesBadHeadersAndSizes)
{
    // 64 filler bytes, so only the header can cause the refusals below.
    const std::string pixels(64, '\x10');
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A TGA header is 18 bytes, so 12 bytes cannot hold one. The zero sizes and the 40000-pixel
    // width all sit on otherwise valid headers followed by enough bytes.
    const Case cases[] = {
        {"header cut short", image_test::tga_header(0, 0, 2, 1, 1, 32).substr(0, 12)},
        {"width 0", image_test::tga_header(0, 0, 2, 0, 4, 32) + pixels},
        {"height 0", image_test::tga_header(0, 0, 2, 4, 0, 32) + pixels},
        {"width 40000", image_test::tga_header(0, 0, 2, 40000, 1, 32) + pixels},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(ReadTGAFile, "bad.tga", c.bytes), nullptr);
    }
    // Nothing is written under this name, so the reader sees a path that does not exist and must
    // return null.
    EXPECT_EQ(ReadTGAFile(work_path("missing.tga")), nullptr);
}

// ---------------------------------------------------------------------------------------------
// GIF

std::vector<std::uint32_t> Expected(const std::vector<std::uint8_t>& indices,
                                    const std::vector<std::uint32_t>& palette)
{
    // Maps each colour index through the palette and sets alpha to 0xFF, the value every opaque
    // GIF pixel is expected to carry. Each index must be inside the palette, because palette[i] is
    // not checked.
    std::vector<std::uint32_t> out;
    for (std::uint8_t i : indices)
        out.push_back(0xFF000000u | palette[i]);
    return out;
}

// A 10 x 10 picture in four colours, written out by hand: its LZW data use string codes, the
// code == next-free-code case and a code size change.
TEST_F(ImageDecoderTest, GifHandWrittenFileDecodes)
{
    static constexpr char kFile[] =
        "\x47\x49\x46\x38\x39\x61\x0A\x00\x0A\x00\x91\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF"
        "\x00\x00\x00\x21\xF9\x04\x00\x00\x00\x00\x00\x2C\x00\x00\x00\x00\x0A\x00\x0A\x00\x00\x02"
        "\x16\x8C\x2D\x99\x87\x2A\x1C\xDC\x33\xA0\x02\x75\xEC\x95\xFA\xA8\xDE\x60\x8C\x04\x91\x4C"
        "\x01\x00\x3B";
    const std::string bytes(kFile, sizeof kFile - 1); // without the literal's closing zero
    // The expected picture, 10 indices per row for 10 rows. Together with the four-colour palette
    // passed to Expected, it is what the hand-written bytes must decode to.
    const std::vector<std::uint8_t> indices = {
        1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1,
        2, 2, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 2, 2, 2,
        2, 2, 2, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2,
        1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1};
    auto image = Decode(ReadGIFFile, "hand.gif", bytes);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 10);
    ASSERT_EQ(image->GetHeight(), 10);
    // The palette entries are 24-bit RGB in table order; Expected adds the opaque alpha to each.
    EXPECT_EQ(Pixels(*image), Expected(indices, {0xFFFFFF, 0xFF0000, 0x0000FF, 0x000000}));
}

// Only the low 24 bits are random. That matches the RGB entries of a GIF colour table and leaves
// room for Expected to OR in the alpha.
std::vector<std::uint32_t> RandomPalette(std::size_t count, std::mt19937& random)
{
    std::vector<std::uint32_t> palette(count);
    for (std::uint32_t& c : palette)
        c = random() & 0xFFFFFFu;
    return palette;
}

// Runs of random length, so that strings repeat, codes refer to the entry being made, and the
// table fills up.
std::vector<std::uint8_t> RandomIndices(std::size_t count, int colours, std::mt19937& random)
{
    // Fills with runs of one value, 1 to 6 long, until count entries exist. The last run is cut
    // short: with 5 entries left and a run of 6, only 5 are pushed.
    std::vector<std::uint8_t> indices;
    while (indices.size() < count) {
        // colours must be at least 1, since it is used as a divisor; values fall in 0 .. colours -
        // 1.
        const auto value = static_cast<std::uint8_t>(random() % static_cast<unsigned>(colours));
        const std::size_t run = 1 + random() % 6;
        for (std::size_t i = 0; i < run && indices.size() < count; ++i)
            indices.push_back(value);
    }
    return indices;
}

TEST_F(ImageDecoderTest, GifEncodedPicturesDecodeExactly)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int colours;
        bool localTable;
        bool clearWhenFull;
        const char* signature;
    };
    // Sizes go from 7 x 5 up to 160 x 120, so the LZW table fills in the larger cases. The
    // 256-colour picture is encoded both with and without a clear code once the table is full.
    const Case cases[] = {
        {"two colours", 7, 5, 2, false, true, "GIF89a"},
        {"sixteen colours, local table", 33, 21, 16, false, true, "GIF87a"},
        {"full table cleared several times", 160, 120, 256, true, true, "GIF89a"},
        {"full table kept without a clear code", 160, 120, 256, false, false, "GIF89a"},
        {"sixth signature byte not examined", 4, 4, 4, false, true, "GIF89z"},
    };
    // A fixed seed makes every run repeatable. Because one generator serves all cases in order,
    // each case's data also depends on the draws of the cases before it.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifPicture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.palette = RandomPalette(static_cast<std::size_t>(c.colours), random);
        picture.localTable = c.localTable;
        picture.clearWhenFull = c.clearWhenFull;
        // One index per pixel in row order, computed in int before the cast; these sizes cannot
        // overflow.
        picture.indices =
            RandomIndices(static_cast<std::size_t>(c.width * c.height), c.colours, random);
        std::string bytes = image_test::gif_file(picture);
        // Overwrites the first six bytes with the case's signature; the rest of the file stays as
        // encoded. "GIF89z" must still be accepted.
        bytes.replace(0, 6, c.signature);
        auto image = Decode(ReadGIFFile, "encoded.gif", bytes);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetWidth(), c.width);
        ASSERT_EQ(image->GetHeight(), c.height);
        EXPECT_EQ(Pixels(*image), Expected(picture.indices, picture.palette));
    }
}

TEST_F(ImageDecoderTest, GifLocalTableReplacesTheGlobalOne)
{
    GifPicture picture;
    picture.width = 3;
    picture.height = 1;
    // The local table is the one the indices are looked up in.
    picture.palette = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    // A different global table, so a reader that used the global table would produce other colours
    // for the same indices.
    picture.globalPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    picture.localTable = true;
    picture.indices = {3, 0, 2};
    auto image = Decode(ReadGIFFile, "local.gif", image_test::gif_file(picture));
    ASSERT_NE(image, nullptr);
    // Indices 3, 0 and 2 looked up in the local table, each with alpha 0xFF.
    EXPECT_EQ(Pixels(*image), (std::vector<std::uint32_t>{0xFFAABBCC, 0xFF112233, 0xFF778899}));
}

TEST_F(ImageDecoderTest, GifInterlacedRowsFollowThePasses)
{
    struct Case {
        int height;
        // For file row f, the image row it lands on. Passes take rows 0, 8, 16…, then 4, 12…, then
        // 2, 6, 10…, then the odd rows. For height 10 that gives 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9.
        std::vector<int> imageRowOfFileRow;
    };
    const Case cases[] = {
        {3, {0, 2, 1}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        GifPicture picture;
        picture.width = 2;
        picture.height = c.height;
        picture.interlaced = true;
        // Sixteen grey entries, entry i being level i * 16 in every channel. That is enough for
        // one distinct colour per file row up to height 10.
        for (int i = 0; i < 16; ++i)
            picture.palette.push_back(0x010101u * static_cast<std::uint32_t>(i * 16));
        // File row f holds index f in both pixels.
        for (int f = 0; f < c.height; ++f)
            picture.indices.insert(picture.indices.end(), 2, static_cast<std::uint8_t>(f));
        auto image = Decode(ReadGIFFile, "interlaced.gif", image_test::gif_file(picture));
        ASSERT_NE(image, nullptr);
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(2 * c.height));
        // Places each file row's colour at its image row, so the whole picture can be compared in
        // one go.
        for (int f = 0; f < c.height; ++f) {
            const auto row =
                static_cast<std::size_t>(c.imageRowOfFileRow[static_cast<std::size_t>(f)]);
            expected[row * 2] = expected[row * 2 + 1] =
                0xFF000000u | picture.palette[static_cast<std::size_t>(f)];
        }
        EXPECT_EQ(Pixels(*image), expected);
    }
}

TEST_F(ImageDecoderTest, GifTransparencyBitGivesZeroForItsIndexOnly)
{
    GifPicture picture;
    picture.width = 4;
    picture.height = 1;
    picture.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    picture.indices = {0, 1, 2, 1};

    // Marks index 1 as transparent. Both index-1 pixels must become 0 in all four bytes, not just
    // lose their alpha, while indices 0 and 2 stay opaque.
    picture.transparent = 1;
    auto image = Decode(ReadGIFFile, "transparent.gif", image_test::gif_file(picture));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), (std::vector<std::uint32_t>{0xFF102030, 0, 0xFF708090, 0}));

    // Clears the transparent index and instead writes index 1 into the control data without the
    // transparency flag. Both index-1 pixels must then stay opaque with their palette colour.
    picture.transparent.reset();
    picture.controlIndexWithoutBit = 1;
    image = Decode(ReadGIFFile, "opaque.gif", image_test::gif_file(picture));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image),
              (std::vector<std::uint32_t>{0xFF102030, 0xFF405060, 0xFF708090, 0xFF405060}));
}

TEST_F(ImageDecoderTest, GifIndicesBeyondTheColourTableGiveZero)
{
    GifPicture picture;
    picture.width = 8;
    picture.height = 1;
    picture.palette = {0x111111, 0x222222, 0x333333, 0x444444}; // a table of 4
    // A code size of 3 lets the data carry indices 0..7 while the table has only 4 entries.
    // Indices 4 to 7 have no colour and must decode to 0.
    picture.minimumCodeSize = 3;                                // codes for 8 indices
    picture.indices = {0, 1, 2, 3, 4, 5, 6, 7};
    auto image = Decode(ReadGIFFile, "beyond.gif", image_test::gif_file(picture));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), (std::vector<std::uint32_t>{0xFF111111, 0xFF222222, 0xFF333333,
                                                          0xFF444444, 0, 0, 0, 0}));
}

TEST_F(ImageDecoderTest, GifEndingEarlyKeepsTheDecodedPixelsAndZerosTheRest)
{
    GifPicture picture;
    picture.width = 12;
    picture.height = 10;
    // Seed 3 gives a fixed 12 x 10 picture in 8 colours, so the cut points below always land in
    // the same data.
    std::mt19937 random(3);
    picture.palette = RandomPalette(8, random);
    picture.indices = RandomIndices(120, 8, random);
    const std::vector<std::uint32_t> full = Expected(picture.indices, picture.palette);
    const std::string bytes = image_test::gif_file(picture);
    // Where the LZW data begin: after the header, table and descriptor, at the code size byte.
    const std::size_t dataStart = 6 + 7 + 8 * 3 + 10;
    ASSERT_EQ(bytes[dataStart], '\x03');

    // Cut inside the data: the pixels come out in order up to some point, and are 0 after it;
    // the longer the file, the further they go.
    std::size_t previous = 0;
    // Cuts every 7 bytes from just after the code size byte up to one byte short of the full file.
    // Each length is decoded separately.
    for (std::size_t length = dataStart + 1; length < bytes.size(); length += 7) {
        SCOPED_TRACE(length);
        auto image = Decode(ReadGIFFile, "cut.gif", bytes.substr(0, length));
        ASSERT_NE(image, nullptr);
        const std::vector<std::uint32_t> pixels = Pixels(*image);
        // decoded is the length of the prefix that matches the full picture. A pixel that is wrong
        // but not 0 ends the prefix, and the loop below then catches it.
        std::size_t decoded = 0;
        while (decoded < pixels.size() && pixels[decoded] == full[decoded])
            ++decoded;
        for (std::size_t i = decoded; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], 0u) << "pixel " << i;
        // A longer file must never yield fewer correct pixels than a shorter one.
        EXPECT_GE(decoded, previous);
        previous = decoded;
    }
    // By the last cut more than half of the 120 pixels must have come out, so the cuts are not
    // simply giving blank pictures.
    EXPECT_GT(previous, 60u);

    // The end code after the first row: the other rows stay 0.
    picture.indices.resize(12);
    auto image = Decode(ReadGIFFile, "row.gif", image_test::gif_file(picture));
    ASSERT_NE(image, nullptr);
    std::vector<std::uint32_t> expected(120, 0);
    std::copy(full.begin(), full.begin() + 12, expected.begin());
    EXPECT_EQ(Pixels(*image), expected);
}

TEST_F(ImageDecoderTest, GifRefusesBadFiles)
{
    GifPicture good;
    good.width = 2;
    good.height = 2;
    good.palette = {0, 0xFFFFFF};
    good.indices = {0, 1, 1, 0};
    const std::string valid = image_test::gif_file(good);
    // The unchanged picture must decode; otherwise the refusals below would prove nothing about
    // their single change.
    ASSERT_NE(Decode(ReadGIFFile, "valid.gif", valid), nullptr);

    // Builds a file from a copy of the good picture after one change. good itself stays intact for
    // the other cases.
    auto with = [&](auto change) {
        GifPicture picture = good;
        change(picture);
        return image_test::gif_file(picture);
    };
    std::string wrongSignature = valid;
    // "GIF90a" differs from "GIF89a" at the fourth and fifth bytes and must be refused. "GIF89z"
    // earlier differed only at the sixth and was accepted.
    wrongSignature.replace(0, 6, "GIF90a");
    // The descriptor's width field lies at 6 + 7 + 2 * 3 + 1 + 4.
    std::string width40000 = valid;
    // Offset 24 is 6 + 7 + 6 + 1 + 4. The width is stored low byte first, so 40000 (0x9C40) is
    // written as 0x40 then 0x9C.
    width40000[24] = static_cast<char>(40000 & 0xFF);
    width40000[25] = static_cast<char>(40000 >> 8);
    // Signature, screen descriptor and the 2-entry global table (19 bytes), then the trailer byte
    // with no image before it.
    std::string noImage = valid.substr(0, 6 + 7 + 6) + ";";
    // The minimum code size byte follows the 10-byte descriptor.
    std::string codeSize0 = valid;
    // 24 plus 2 width bytes, 2 height bytes and 1 flags byte is 29. A 2-colour picture has code
    // size 2 there; the ASSERT checks this before the byte is set to 0.
    ASSERT_EQ(codeSize0[29], '\x02');
    codeSize0[29] = '\0';

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"wrong signature", wrongSignature},
        {"width 0", with([](GifPicture& s) {
             s.width = 0;
             // With a zero dimension there are no pixels, so the index list is emptied to match.
             s.indices.clear();
         })},
        {"height 0", with([](GifPicture& s) {
             s.height = 0;
             s.indices.clear();
         })},
        {"width 40000", width40000},
        {"code size 12", with([](GifPicture& s) { s.minimumCodeSize = 12; })},
        {"code size 0", codeSize0},
        {"trailer before any image", noImage},
        {"file ends before any image", valid.substr(0, 6 + 7 + 6)},
        {"colour table cut short", valid.substr(0, 6 + 7 + 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(ReadGIFFile, "bad.gif", c.bytes), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// PNG

TEST_F(ImageDecoderTest, PngPaletteWithTransparencyGivesPerPixelAlpha)
{
    PngPicture picture;
    picture.width = 4;
    picture.height = 2;
    picture.colourType = PNG_COLOR_TYPE_PALETTE;
    picture.paletteRgb = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0};
    // Only entries 0 and 1 get tRNS values (alpha 0 and 0x80); entry 2 has none and is opaque.
    // Unlike GIF transparency, the alpha-0 pixel keeps its colour: 0x00102030, not 0.
    picture.transparency = {0x00, 0x80}; // entry 2 has no tRNS value: opaque
    // One index per pixel for the 4 x 2 picture, row by row.
    picture.rows = {0, 1, 2, 1, 2, 2, 0, 1};
    ASSERT_TRUE(image_test::write_png(work_path("palette.png"), picture));
    std::unique_ptr<Image> image(ReadPNGFile(work_path("palette.png")));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image),
              (std::vector<std::uint32_t>{0x00102030, 0x80405060, 0xFF708090, 0x80405060,
                                          0xFF708090, 0xFF708090, 0x00102030, 0x80405060}));
}

TEST_F(ImageDecoderTest, PngSixteenBitSamplesKeepTheirHighBytes)
{
    struct Case {
        const char* name;
        int colourType;
        int channels;
        bool interlaced;
    };
    const Case cases[] = {
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 4, false},
        {"RGB", PNG_COLOR_TYPE_RGB, 3, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 1, false},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2, false},
        {"RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 4, true},
    };
    const int width = 11;
    const int height = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngPicture picture;
        picture.width = width;
        picture.height = height;
        picture.colourType = c.colourType;
        picture.bitDepth = 16;
        picture.interlaced = c.interlaced;
        std::vector<std::uint32_t> expected;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Zeroed so the channels a format lacks read as 0 when the expected colour is
                // built.
                std::uint8_t high[4] = {};
                for (int ch = 0; ch < c.channels; ++ch) {
                    // The high byte varies with position and wraps modulo 256. The low byte is
                    // 0xFF - ch, so a reader that rounded instead of taking the high byte would
                    // show it: 0x12FF would round up to 0x13 rather than give 0x12.
                    high[ch] = static_cast<std::uint8_t>(x * 20 + y * 7 + ch * 50);
                    picture.rows.push_back(high[ch]);
                    picture.rows.push_back(
                        static_cast<std::uint8_t>(0xFF - ch)); // low byte dropped
                }
                // Formats without alpha are expected to be opaque; only the 2- and 4-channel cases
                // take alpha from their last sample.
                std::uint32_t r, g, b, a = 0xFF;
                if (c.channels >= 3) {
                    r = high[0];
                    g = high[1];
                    b = high[2];
                    if (c.channels == 4)
                        a = high[3];
                } else {
                    // Grey is copied into red, green and blue.
                    r = g = b = high[0];
                    if (c.channels == 2)
                        a = high[1];
                }
                // Packs into the 0xAARRGGBB layout that Pixels returns.
                expected.push_back(a << 24 | r << 16 | g << 8 | b);
            }
        }
        ASSERT_TRUE(image_test::write_png(work_path("deep.png"), picture));
        std::unique_ptr<Image> image(ReadPNGFile(work_path("deep.png")));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Pixels(*image), expected);
    }
}

TEST_F(ImageDecoderTest, PngInterlacedAndNarrowFormatsDecodeRight)
{
    struct Case {
        const char* name;
        int colourType;
        int bitDepth;
        bool interlaced;
    };
    const Case cases[] = {
        {"RGB interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
        {"grey 8 bits interlaced", PNG_COLOR_TYPE_GRAY, 8, true},
        {"grey 2 bits", PNG_COLOR_TYPE_GRAY, 2, false},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
    };
    const int width = 13;
    const int height = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngPicture picture;
        picture.width = width;
        picture.height = height;
        picture.colourType = c.colourType;
        picture.bitDepth = c.bitDepth;
        picture.interlaced = c.interlaced;
        std::vector<std::uint32_t> expected;
        for (int y = 0; y < height; ++y) {
            std::uint32_t packed = 0;
            int packedBits = 0;
            for (int x = 0; x < width; ++x) {
                // The sample value wraps modulo 256. x * 19 + y * 23 reaches 435 in this 13 x 10
                // picture.
                const auto v = static_cast<std::uint8_t>(x * 19 + y * 23);
                switch (c.colourType) {
                case PNG_COLOR_TYPE_RGB:
                    picture.rows.insert(picture.rows.end(), {v, static_cast<std::uint8_t>(v ^ 0x5A),
                                                             static_cast<std::uint8_t>(255 - v)});
                    // Green is v ^ 0x5A and blue 255 - v, so a swap of any two channels would
                    // change the packed value.
                    expected.push_back(0xFF000000u | v << 16 | (v ^ 0x5Au) << 8 | (255u - v));
                    break;
                case PNG_COLOR_TYPE_RGB_ALPHA:
                    picture.rows.insert(picture.rows.end(),
                                        {v, 1, 2, static_cast<std::uint8_t>(y * 25)});
                    expected.push_back(static_cast<std::uint32_t>(y * 25) << 24 | v << 16 |
                                       1u << 8 | 2u);
                    break;
                case PNG_COLOR_TYPE_GRAY_ALPHA:
                    picture.rows.insert(picture.rows.end(), {v, static_cast<std::uint8_t>(x * 10)});
                    // Grey goes into all three colour bytes and alpha x * 10 into the top byte.
                    expected.push_back(static_cast<std::uint32_t>(x * 10) << 24 | 0x010101u * v);
                    break;
                default:
                    if (c.bitDepth == 8) {
                        picture.rows.push_back(v);
                        expected.push_back(0xFF000000u | 0x010101u * v);
                    } else {
                        // 2-bit grey levels 0..3 widen to 0, 0x55, 0xAA, 0xFF.
                        const std::uint32_t level = (x + y) & 3;
                        packed = packed << 2 | level;
                        packedBits += 2;
                        if (packedBits == 8) {
                            picture.rows.push_back(static_cast<std::uint8_t>(packed));
                            packed = 0;
                            packedBits = 0;
                        }
                        expected.push_back(0xFF000000u | 0x010101u * (level * 0x55));
                    }
                }
            }
            // A row of 13 pixels leaves one level in packed after three full bytes. Shifting it
            // left by 6 pads the last byte's low bits with zeros, so each row is 4 bytes.
            if (packedBits > 0)
                picture.rows.push_back(static_cast<std::uint8_t>(packed << (8 - packedBits)));
        }
        ASSERT_TRUE(image_test::write_png(work_path("narrow.png"), picture));
        std::unique_ptr<Image> image(ReadPNGFile(work_path("narrow.png")));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Pixels(*image), expected);
    }
}

TEST_F(ImageDecoderTest, PngRefusesBrokenAndOversizedFiles)
{
    PngPicture picture;
    picture.width = 16;
    picture.height = 16;
    picture.colourType = PNG_COLOR_TYPE_RGB;
    std::mt19937 random(5);
    // 16 * 16 * 3 random bytes, one per channel of each RGB pixel.
    for (int i = 0; i < 16 * 16 * 3; ++i)
        picture.rows.push_back(static_cast<std::uint8_t>(random()));
    ASSERT_TRUE(image_test::write_png(work_path("whole.png"), picture));
    const std::string whole = image_test::read_bytes(work_path("whole.png"));
    // The bytes read back from the written file must decode as they are; only then do the cut
    // copies below prove anything.
    ASSERT_NE(Decode(ReadPNGFile, "copy.png", whole), nullptr);

    PngPicture wide;
    wide.width = 40000;
    wide.height = 1;
    wide.colourType = PNG_COLOR_TYPE_GRAY;
    // At 1 bit per pixel a row of 40000 pixels is 5000 bytes, so the file is small even though the
    // width is large.
    wide.bitDepth = 1;
    wide.rows.assign(5000, 0);
    ASSERT_TRUE(image_test::write_png(work_path("wide.png"), wide));

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in the image data", whole.substr(0, whole.size() / 2)},
        {"cut in the header", whole.substr(0, 20)},
        {"no signature", "not a picture at all"},
        {"empty", ""},
        {"width 40000", image_test::read_bytes(work_path("wide.png"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(ReadPNGFile, "bad.png", c.bytes), nullptr);
    }
}

std::string Big32(std::uint32_t value)
{
    // Big-endian, as PNG stores lengths and check sums: 13 becomes 00 00 00 0D.
    return std::string{char(value >> 24), char(value >> 16 & 0xFF), char(value >> 8 & 0xFF), char(value & 0xFF)};
}

// Where the chunk after a PNG's header chunk starts: signature, then the header's length, type,
// 13 bytes and check sum.
constexpr std::size_t kPngAfterHeader = 8 + 4 + 4 + 13 + 4;

// The whole picture with a text chunk of the given size after its header, its check sum right.
std::string PngWithText(const std::string& whole, std::size_t textBytes)
{
    // Chunk type, keyword, the zero separator, then textBytes bytes of text. The check sum is
    // taken over all of this, since the length field is not part of it.
    const std::string body = "tEXtComment" + std::string(1, '\0') + std::string(textBytes, 'x');
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    // The length field counts the data only, so the 4-byte type is subtracted. The new chunk goes
    // between the header chunk and everything that followed it.
    return whole.substr(0, kPngAfterHeader) + Big32(static_cast<std::uint32_t>(body.size() - 4)) + body +
           Big32(crc) + whole.substr(kPngAfterHeader);
}

// The peak size of this process's address space, in KiB (0 when it cannot be read). A forked child
// starts with its peak at its size.
std::uint64_t PeakAddressSpaceKiB()
{
    // Linux's per-process status file. If it cannot be opened, the loop reads nothing and the
    // function returns 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // rfind at position 0 tests whether the line starts with "VmPeak:". stoull skips the
        // spaces after the colon and stops at " kB", leaving the number of KiB.
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stoull(line.substr(7));
    }
    return 0;
}

// The library allocates a chunk whole once it has its length, which it only warns about when it is
// past its own bound: a block past 32 MiB is refused, so a damaged length that claims a gigabyte
// allocates nothing. A picture of any real size needs no such block.
TEST_F(ImageDecoderTest, PngBlocksPast32MiBAreRefused)
{
    PngPicture picture;
    picture.width = 4;
    picture.height = 4;
    picture.colourType = PNG_COLOR_TYPE_RGB;
    picture.rows.assign(4 * 4 * 3, 0x40);
    ASSERT_TRUE(image_test::write_png(work_path("small.png"), picture));
    const std::string whole = image_test::read_bytes(work_path("small.png"));
    // A 1 MiB text chunk (about 1 MiB + 8 bytes of data) must not stop the picture from loading.
    EXPECT_NE(Decode(ReadPNGFile, "text.png", PngWithText(whole, 1 << 20)), nullptr);
    // 33 << 20 bytes of text is just over 32 MiB, and the whole file must be refused.
    EXPECT_EQ(Decode(ReadPNGFile, "text.png", PngWithText(whole, std::size_t{33} << 20)), nullptr);
}

// A file of a few dozen bytes whose text chunk claims a gigabyte, cut short after a few of them: it
// is refused, and the claimed length is never allocated (the library allocates it whole after a
// warning). Run in a child, whose address space's peak shows what the read allocated.
TEST_F(ImageDecoderTest, PngChunkClaimingAGigabyteIsRefusedWithoutAllocatingIt)
{
    PngPicture picture;
    picture.width = 4;
    picture.height = 4;
    picture.colourType = PNG_COLOR_TYPE_RGB;
    picture.rows.assign(4 * 4 * 3, 0x40);
    ASSERT_TRUE(image_test::write_png(work_path("small.png"), picture));
    const std::string whole = image_test::read_bytes(work_path("small.png"));
    const std::string path = work_path("claiming.png");
    // The length field claims 1 << 30 bytes, but only the type, keyword, separator and two bytes
    // of text follow. The file ends there with no check sum.
    image_test::write_bytes(path, whole.substr(0, kPngAfterHeader) + Big32(1u << 30) + "tEXtComment" +
                                      std::string(1, '\0') + "xx");

    // The lambda's results. The message below lists them by number so a failure can be read from
    // the value alone.
    enum Outcome { refused = 0, read = 1, allocated = 2, no_peak = 3 };
    const int outcome = test_support::run_in_child([&path] {
        // Both readings are taken inside the lambda, so only the work of ReadPNGFile lies between
        // them.
        const std::uint64_t before = PeakAddressSpaceKiB();
        const std::unique_ptr<Image> image(ReadPNGFile(path));
        const std::uint64_t after = PeakAddressSpaceKiB();
        // Without a peak to read the test cannot tell refused from allocated, so it reports that
        // case on its own.
        if (before == 0 || after == 0)
            return no_peak;
        if (image)
            return read;
        // 256 << 10 KiB is 256 MiB. Allocating the claimed gigabyte would raise the peak far past
        // it, while a refusal leaves it well below.
        return after - before < (std::uint64_t{256} << 10) ? refused : allocated;
    });
    EXPECT_EQ(outcome, refused) << "1: read; 2: a block past 256 MiB was allocated; 3: no peak to read";
}

// ---------------------------------------------------------------------------------------------
// JPEG

// Each channel within tolerance of the expected colour, alpha exactly 255.
::testing::AssertionResult NearOpaque(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    // Alpha must be exactly 0xFF; only the colour channels get the tolerance.
    if ((actual >> 24) != 0xFF)
        return ::testing::AssertionFailure() << std::hex << actual << " is not opaque";
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        // Checks the difference both ways. With tolerance 2, 0x2A against 0x28 passes and 0x2B
        // fails.
        if (a - e > tolerance || e - a > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ImageDecoderTest, JpegGreyIsOpaqueGrey)
{
    const int width = 16;
    const int height = 8;
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.push_back(static_cast<std::uint8_t>(x < 8 ? 40 : 200));
    ASSERT_TRUE(image_test::write_jpeg(work_path("grey.jpg"), width, height, 1, samples, 100));
    std::unique_ptr<Image> image(ReadJPEGFile(work_path("grey.jpg")));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), width);
    ASSERT_EQ(image->GetHeight(), height);
    const std::vector<std::uint32_t> pixels = Pixels(*image);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i];
        ASSERT_EQ(p >> 24, 0xFFu) << i;
        // Grey must come out with red, green and blue exactly equal, even where they differ from
        // the sample by the tolerance.
        ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF) << i;
        ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF) << i;
        ASSERT_TRUE(NearOpaque(p, 0x010101u * samples[i], 2)) << i;
    }
}

TEST_F(ImageDecoderTest, JpegColourAndCmykComeOutAsRgb)
{
    struct Case {
        const char* name;
        int components;
        std::vector<std::uint8_t> sample; // one pixel, repeated
        std::uint32_t expected;
    };
    // CMYK as Adobe stores it: 255 is no ink.
    const Case cases[] = {
        {"RGB orange", 3, {250, 120, 10}, 0xFFFA780A},
        {"CMYK red", 4, {255, 0, 0, 255}, 0xFFFF0000},
        {"CMYK white", 4, {255, 255, 255, 255}, 0xFFFFFFFF},
        {"CMYK half black", 4, {255, 255, 255, 128}, 0xFF808080},
        {"CMYK teal", 4, {0, 127, 127, 255}, 0xFF007F7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> samples;
        // 16 x 16 copies of the one pixel, so every decoded pixel should be near the same colour.
        for (int i = 0; i < 16 * 16; ++i)
            samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        ASSERT_TRUE(
            image_test::write_jpeg(work_path("colour.jpg"), 16, 16, c.components, samples, 100));
        std::unique_ptr<Image> image(ReadJPEGFile(work_path("colour.jpg")));
        ASSERT_NE(image, nullptr);
        for (std::uint32_t p : Pixels(*image))
            ASSERT_TRUE(NearOpaque(p, c.expected, 3));
    }
}

TEST_F(ImageDecoderTest, JpegCutShortStillGivesThePictureButGarbageFails)
{
    std::vector<std::uint8_t> samples;
    std::mt19937 random(9);
    for (int i = 0; i < 64 * 64 * 3; ++i)
        samples.push_back(static_cast<std::uint8_t>(random()));
    ASSERT_TRUE(image_test::write_jpeg(work_path("whole.jpg"), 64, 64, 3, samples));
    const std::string whole = image_test::read_bytes(work_path("whole.jpg"));

    // Two thirds of the file still yields a 64 x 64 picture. Only the size is checked, not the
    // pixels.
    auto cut = Decode(ReadJPEGFile, "cut.jpg", whole.substr(0, whole.size() * 2 / 3));
    ASSERT_NE(cut, nullptr) << "a premature end is a warning";
    EXPECT_EQ(cut->GetWidth(), 64);
    EXPECT_EQ(cut->GetHeight(), 64);

    for (const std::string& bytes :
         {std::string(), std::string("\xFF\xD8 not really", 13), whole.substr(0, 40)}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(Decode(ReadJPEGFile, "bad.jpg", bytes), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// JPEG 2000

class Jpeg2000Test : public ImageDecoderTest {
protected:
    // gForceOpaqueJ2K is global and the tests below change it per case. Putting it back to true
    // after every test keeps its value from leaking into later tests.
    void TearDown() override
    {
        gForceOpaqueJ2K = true;
        ImageDecoderTest::TearDown();
    }
};

TEST_F(Jpeg2000Test, CodestreamAndJp2LoadLosslessly)
{
    const int width = 9;
    const int height = 7;
    struct Case {
        const char* name;
        bool jp2;
        int components;
        bool forceOpaque;
    };
    const Case cases[] = {
        {"codestream RGB", false, 3, true},
        {"JP2 RGB", true, 3, true},
        {"codestream grey", false, 1, true},
        {"JP2 grey", true, 1, true},
        {"JP2 RGBA forced opaque", true, 4, true},
        {"JP2 RGBA with its alpha", true, 4, false},
        {"codestream RGBA with its alpha", false, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::uint8_t>> planes(static_cast<std::size_t>(c.components));
        // One plane per component, holding i * 7 + ch * 60 + 3 modulo 256. Channels therefore
        // differ from each other and every pixel differs from its neighbours.
        for (int i = 0; i < width * height; ++i)
            for (int ch = 0; ch < c.components; ++ch)
                planes[static_cast<std::size_t>(ch)].push_back(
                    static_cast<std::uint8_t>(i * 7 + ch * 60 + 3));
        const std::string file = work_path(c.jp2 ? "picture.jp2" : "picture.j2k");
        ASSERT_TRUE(image_test::write_jpeg2000(file, c.jp2, width, height, planes));

        // Set before the read, since the flag decides whether a fourth component becomes alpha.
        gForceOpaqueJ2K = c.forceOpaque;
        std::unique_ptr<Image> image(ReadJ2KFile(file));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetWidth(), width);
        ASSERT_EQ(image->GetHeight(), height);
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 0; i < static_cast<std::size_t>(width * height); ++i) {
            const std::uint32_t r = planes[0][i];
            const std::uint32_t g = c.components >= 3 ? planes[1][i] : r;
            const std::uint32_t b = c.components >= 3 ? planes[2][i] : r;
            // Alpha comes from the fourth plane only for four components with the flag off;
            // otherwise it is 0xFF. With one component, that plane is copied into red, green and
            // blue.
            const std::uint32_t a = c.components == 4 && !c.forceOpaque ? planes[3][i] : 0xFF;
            expected.push_back(a << 24 | r << 16 | g << 8 | b);
        }
        EXPECT_EQ(Pixels(*image), expected);
    }
}

TEST_F(Jpeg2000Test, OtherBytesFail)
{
    // An 8 x 8 picture with three planes, each holding 100 in every sample.
    std::vector<std::vector<std::uint8_t>> planes(3, std::vector<std::uint8_t>(64, 100));
    ASSERT_TRUE(image_test::write_jpeg2000(work_path("whole.j2k"), false, 8, 8, planes));
    const std::string whole = image_test::read_bytes(work_path("whole.j2k"));

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not JPEG 2000", "\x89PNG\r\n\x1A\n and more bytes"},
        {"codestream cut in its header", whole.substr(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(ReadJ2KFile, "bad.j2k", c.bytes), nullptr);
    }
}

} } // namespace
} // namespace Zest::ImageLib
