// The picture loading front end (names, extensions, alpha files, the archive) and the two writers,
// on files made in a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ImageFixtures.h"
#include "PakWriter.h"
#include "base/PakInterface.h"
#include "framework/imagelib/ImageLib.h"
#include "platform/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace Zest::ImageLib {
namespace { namespace SEEKSCAPE_UNITY_ID {

// Fills a new image row by row with pixel(x, y), storing each value at index y * width + x. This
// is the row-major order that Pixels and the GetBits checks in the tests read back.
std::unique_ptr<Image> MakeImage(int width, int height,
                                 const std::function<std::uint32_t(int, int)>& pixel)
{
    auto image = std::make_unique<Image>();
    EXPECT_TRUE(image->Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->GetBits()[y * width + x] = pixel(x, y);
    return image;
}

std::vector<std::uint32_t> Pixels(const Image& image)
{
    // The width is cast to size_t before the multiply, so the count is worked out in size_t. A 37
    // x 23 image gives 851 words.
    return {image.GetBits(),
            image.GetBits() + static_cast<std::size_t>(image.GetWidth()) * image.GetHeight()};
}

// Empty for no image.
std::vector<std::uint32_t> PixelsOf(const std::unique_ptr<Image>& image)
{
    // A null load result becomes an empty vector, so a test can compare it with an expected pixel
    // vector without dereferencing null. Any non-empty expectation then fails with a readable
    // diff.
    return image ? Pixels(*image) : std::vector<std::uint32_t>();
}

::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    // Compares the four bytes (alpha, red, green, blue) separately and returns on the first one
    // out of range. With tolerance 4, 0xFF3466CB is near 0xFF3366CC (differences 0, 1, 0, 1), but
    // 0xFF3966CC is not.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

// The base fixture supplies work_path inside a temporary folder. TearDown puts the two loader
// globals back to the values the tests assume, so a test that changes them cannot affect later
// ones.
class ImageLibTest : public test_support::TempFolderTest {
protected:
    void TearDown() override
    {
        // 0x00FFFFFF is the colour AlphaFileAloneGivesTheConfiguredColour expects before it sets
        // its own: an alpha-only load takes its RGB from here.
        gAlphaOnlyColor = 0x00FFFFFF;
        gMergeAlphaFiles = true;
        test_support::TempFolderTest::TearDown();
    }

    // A width x height file of one colour at work/<relative> in the format of its extension,
    // written by our writers (PNG, JPEG) or made in the test (TGA, GIF, JPEG 2000).
    void WritePicture(const std::string& relative, int width, int height, std::uint32_t argb)
    {
        const std::string path = work_path(relative);
        // Parent folders such as "dir.b" or "a/b" are made first, because neither the writers nor
        // write_bytes are relied on to create them.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::string extension = std::filesystem::path(relative).extension().string();
        if (extension == ".png") {
            ASSERT_TRUE(WritePNGImage(
                path, MakeImage(width, height, [&](int, int) { return argb; }).get()));
        } else if (extension == ".jpg" || extension == ".jpeg") {
            ASSERT_TRUE(WriteJPEGImage(
                path, MakeImage(width, height, [&](int, int) { return argb; }).get()));
        } else if (extension == ".tga" || extension == ".tga_") {
            // ".tga_" is written in TGA form too, so a test can place a real picture under the
            // alpha-file-after-name spelling and show that no reader takes it.
            image_test::write_bytes(
                path, image_test::tga_file(width, height,
                                           std::vector<std::uint32_t>(
                                               static_cast<std::size_t>(width * height), argb)));
        } else if (extension == ".gif") {
            image_test::GifPicture picture;
            picture.width = width;
            picture.height = height;
            // Palette entry 0 holds the 24-bit colour and every index is 0, so each pixel is that
            // colour. The alpha byte of argb does not reach the file.
            picture.palette = {argb & 0xFFFFFF, 0};
            picture.indices.assign(static_cast<std::size_t>(width * height), 0);
            image_test::write_bytes(path, image_test::gif_file(picture));
        } else {
            // Reached for ".j2k" and ".jp2": three full planes of the red, green and blue bytes,
            // taken from shifts 16, 8 and 0.
            std::vector<std::vector<std::uint8_t>> planes;
            for (int shift : {16, 8, 0})
                planes.emplace_back(static_cast<std::size_t>(width * height),
                                    static_cast<std::uint8_t>(argb >> shift));
            // The flag is true only for ".jp2", so ".j2k" takes the other form that write_jpeg2000
            // offers.
            ASSERT_TRUE(
                image_test::write_jpeg2000(path, extension == ".jp2", width, height, planes));
        }
    }

    // A picture whose blue channel varies per pixel, for alpha files.
    void WriteAlphaPng(const std::string& relative, int width, int height)
    {
        const std::string path = work_path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The blue byte is x * 40 + y * 3 over a fixed 0x80C0E0 for the other channels. The loader
        // uses blue as alpha, so the expected alpha at (2, 1) is 83. This stays within a byte only
        // while x * 40 + y * 3 is at most 255; the largest use here, (4, 3), gives 169.
        ASSERT_TRUE(WritePNGImage(path, MakeImage(width, height, [](int x, int y) {
                                            return 0x80C0E000u |
                                                   static_cast<std::uint32_t>(x * 40 + y * 3);
                                        }).get()));
    }

    static std::uint32_t AlphaAt(int x, int y)
    {
        // Must stay the same formula as WriteAlphaPng; tests shift it into the top byte to build
        // expected pixels.
        return static_cast<std::uint32_t>(x * 40 + y * 3);
    }

    std::unique_ptr<Image> Load(const std::string& relative, bool lookForAlpha = true)
    {
        // LoadImageFile returns a raw pointer; wrapping it gives the test ownership and frees the
        // image at scope end.
        return std::unique_ptr<Image>(LoadImageFile(work_path(relative), lookForAlpha));
    }
};

// ---------------------------------------------------------------------------------------------
// Names

struct Format {
    // Appended to "dir.b/door" to make each candidate file.
    const char* extension;
    // A colour distinct from the others, so the loaded pixels show which format was read.
    std::uint32_t colour;
};
// In the order the front end tries them.
constexpr Format kFormats[] = {
    {".tga", 0xFFFF0000}, {".jpg", 0xFF00FF00}, {".gif", 0xFF0000FF},
    {".png", 0xFF808000}, {".j2k", 0xFF008080}, {".jp2", 0xFF800080},
};

// All six files exist at once with different colours. Each load must return the colour of the
// first remaining entry of kFormats, and that file is then deleted. So the sequence of colours
// proves the search order, and the final null proves nothing else is tried.
TEST_F(ImageLibTest, NameWithoutExtensionTriesTheSixFormatsInOrder)
{
    // The dot of "dir.b" lies before the last separator: the name has no extension.
    for (const Format& f : kFormats)
        WritePicture(std::string("dir.b/door") + f.extension, 4, 4, f.colour);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        auto image = Load("dir.b/door");
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetWidth(), 4);
        // Tolerance 4 covers the lossy JPEG and JPEG 2000 cases; the other formats match exactly.
        for (std::uint32_t p : Pixels(*image))
            ASSERT_TRUE(Near(p, f.colour, 4));
        // The next format is found once this one is gone.
        std::filesystem::remove(work_path(std::string("dir.b/door") + f.extension));
    }
    // With all six files removed, the bare name has nothing left to find.
    EXPECT_EQ(Load("dir.b/door"), nullptr);
}

// Upper-case extensions still find the lower-case files written here. A named extension never
// falls back to another format: only.png stays null even though only.tga exists. "door.jpeg" stays
// null although that file was written, so ".jpeg" is not among the extensions the front end reads.
TEST_F(ImageLibTest, AnExtensionTriesOnlyItsOwnReader)
{
    WritePicture("door.tga", 2, 2, 0xFF112233);
    WritePicture("door.png", 2, 2, 0xFF445566);
    WritePicture("door.jpeg", 2, 2, 0xFF778899);
    WritePicture("only.tga", 2, 2, 0xFF000000);
    struct Case {
        const char* name;
        // 0 can mark the null cases because every written colour has alpha 0xFF; only.tga's
        // 0xFF000000 is not 0.
        std::uint32_t colour; // 0: nothing loads
    };
    const Case cases[] = {
        {"door.PNG", 0xFF445566}, {"door.Tga", 0xFF112233}, {"only.png", 0},
        {"door.jpeg", 0},         {"door.bmp", 0},          {"door.gif", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Load(c.name);
        if (c.colour == 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        // Exact equality holds because only the lossless PNG and TGA cases reach here.
        EXPECT_EQ(Pixels(*image), std::vector<std::uint32_t>(4, c.colour));
    }
}

TEST_F(ImageLibTest, MissingPicturesGiveNull)
{
    // A bare name, a named extension, a folder path ending in a separator and an empty name all
    // give null instead of a partial image.
    EXPECT_EQ(Load("nothing"), nullptr);
    EXPECT_EQ(Load("nothing.png"), nullptr);
    EXPECT_EQ(Load("no/such/folder/"), nullptr);
    EXPECT_EQ(LoadImageFile("", true), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Alpha files

TEST_F(ImageLibTest, SameSizeAlphaFileGivesItsBlueChannelAsAlpha)
{
    // The alpha file sits in the same folder with "_" put before the file name.
    WritePicture("dir/door.jpg", 5, 4, 0xFF3366CC);
    WriteAlphaPng("dir/_door.png", 5, 4);
    auto image = Load("dir/door");
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint32_t p = image->GetBits()[y * 5 + x];
            // The alpha byte is exactly the alpha file's blue byte, because PNG is lossless. The
            // colour channels get tolerance 4 for the JPEG picture.
            EXPECT_EQ(p >> 24, AlphaAt(x, y)) << x << "," << y;
            EXPECT_TRUE(Near(p & 0xFFFFFF, 0x3366CC, 4)) << x << "," << y;
        }
    }
}

TEST_F(ImageLibTest, AlphaFileOfAnotherSizeLeavesThePictureOpaque)
{
    WritePicture("dir/door.jpg", 5, 4, 0xFF3366CC);
    // One column short of the picture: the size check rejects it, so the picture keeps its own
    // opaque alpha.
    WriteAlphaPng("dir/_door.png", 4, 4);
    auto image = Load("dir/door");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 5);
    for (std::uint32_t p : Pixels(*image))
        EXPECT_TRUE(Near(p, 0xFF3366CC, 4));
}

TEST_F(ImageLibTest, AlphaFileAfterTheNameIsTheSecondChoice)
{
    WritePicture("door.png", 3, 2, 0xFF102030);
    // "door_.gif" has blue 0x77, so with no "_door" file the merge gives alpha 0x77 over
    // door.png's 0x102030.
    WritePicture("door_.gif", 3, 2, 0xFF000077);
    auto image = Load("door");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), std::vector<std::uint32_t>(6, 0x77102030));

    // "_" before the file name comes first.
    WritePicture("_door.tga", 3, 2, 0xFF000011);
    image = Load("door");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), std::vector<std::uint32_t>(6, 0x11102030));
}

TEST_F(ImageLibTest, BackslashAfterTheLastSlashSeparatesTheFileName)
{
    // a/b\c.tga: the alpha file is a/b\_c.tga (not a/_b\c.tga), then a/b\c.tga_, which no reader
    // takes.
    WritePicture("a/b/c.tga", 2, 2, 0x77ABCDEF);
    // A decoy: "_" placed before the folder name instead of the file name must not be taken as the
    // alpha file.
    WritePicture("a/_b/c.tga", 2, 2, 0xFF000090);
    // Exists but is never read, so the TGA keeps its own alpha of 0x77.
    WritePicture("a/b/c.tga_", 2, 2, 0xFF000010);
    // The backslash in the name still reaches the file written as a/b/c.tga.
    auto image = Load("a/b\\c.tga");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), std::vector<std::uint32_t>(4, 0x77ABCDEF));

    // Now the correct alpha file exists, and its blue 0x40 replaces the TGA's own 0x77 alpha.
    WritePicture("a/b/_c.tga", 2, 2, 0xFF000040);
    image = Load("a/b\\c.tga");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), std::vector<std::uint32_t>(4, 0x40ABCDEF));
}

// With no picture, only "_door.gif", the result takes alpha from the alpha file's blue byte
// (0xC0). Red, green and blue come from the low 24 bits of gAlphaOnlyColor, so the default gives
// 0xC0FFFFFF.
TEST_F(ImageLibTest, AlphaFileAloneGivesTheConfiguredColour)
{
    WritePicture("pics/_door.gif", 3, 3, 0xFF4488C0);
    auto image = Load("pics/door");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), std::vector<std::uint32_t>(9, 0xC0FFFFFF));

    // The top byte 0x00 never shows, so only the RGB part of gAlphaOnlyColor matters: 0xC0123456.
    gAlphaOnlyColor = 0x00123456;
    image = Load("pics/door");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(*image), std::vector<std::uint32_t>(9, 0xC0123456));

    // Each thread has its own colour: a load on another thread keeps the default.
    std::vector<std::uint32_t> other;
    // join returns before `other` is compared. A failed load leaves it empty, so the check fails
    // instead of passing silently.
    std::thread([&] {
        std::unique_ptr<Image> loaded(LoadImageFile(work_path("pics/door"), true));
        if (loaded)
            other = Pixels(*loaded);
    }).join();
    EXPECT_EQ(other, std::vector<std::uint32_t>(9, 0xC0FFFFFF));
}

TEST_F(ImageLibTest, AlphaFilesAreNotLookedForWhenSwitchedOff)
{
    WritePicture("door.png", 2, 2, 0xFF102030);
    WritePicture("_door.png", 2, 2, 0xFF000040);
    WritePicture("_alone.png", 2, 2, 0xFF000040);

    // lookForAlpha false keeps the picture's own 0xFF alpha. A lone alpha file then counts as no
    // picture at all.
    EXPECT_EQ(PixelsOf(Load("door", false)), std::vector<std::uint32_t>(4, 0xFF102030));
    EXPECT_EQ(Load("alone", false), nullptr);

    // The global switch overrides a true lookForAlpha in the same way; TearDown would also restore
    // it.
    gMergeAlphaFiles = false;
    EXPECT_EQ(PixelsOf(Load("door", true)), std::vector<std::uint32_t>(4, 0xFF102030));
    EXPECT_EQ(Load("alone", true), nullptr);

    gMergeAlphaFiles = true;
    // Both switches on: "_door.png"'s blue 0x40 becomes the alpha.
    EXPECT_EQ(PixelsOf(Load("door", true)), std::vector<std::uint32_t>(4, 0x40102030));
}

// ---------------------------------------------------------------------------------------------
// The archive

TEST_F(ImageLibTest, PicturesAndAlphaFilesLoadFromTheArchive)
{
    // Carriage-return bytes in the data must reach the decoders untouched.
    image_test::GifPicture picture;
    picture.width = 4;
    picture.height = 3;
    // The palette bytes are only 0x0D and 0x0A, so any line-ending translation while reading from
    // the archive would change the decoded colours.
    picture.palette = {0x0D0D0D, 0x0A0D0A, 0x0D0A0D, 0xFFFFFF};
    // Twelve indices for 4 x 3 pixels in row order.
    picture.indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};
    const std::string gif = image_test::gif_file(picture);
    WriteAlphaPng("made/_door.png", 4, 3);
    // The bytes of a real PNG alpha file, written on disk only to be copied into the archive under
    // another name.
    const std::string png = image_test::read_bytes(work_path("made/_door.png"));

    // The entries use backslashes while the load below names "pics/door" with a forward slash, so
    // the test expects the archive lookup to treat both separators alike.
    pak_test::write_pak(work_path("main.pak"), {{"pics\\door.gif", gif}, {"pics\\_door.png", png}});
    // Both the archive name and the picture name are relative, so the working folder must be the
    // temporary one.
    std::filesystem::current_path(work_path(""));
    ASSERT_TRUE(GetSharedPakInterface()->AddPakFile("main.pak"));
    // No "pics" folder exists on disk, so both files can only come from the archive.
    ASSERT_FALSE(std::filesystem::exists(work_path("pics")));

    std::unique_ptr<Image> image(LoadImageFile("pics/door", true));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 4);
    ASSERT_EQ(image->GetHeight(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image->GetBits()[y * 4 + x],
                      AlphaAt(x, y) << 24 |
                          picture.palette[picture.indices[static_cast<std::size_t>(y * 4 + x)]])
                << x << "," << y;
}

// ---------------------------------------------------------------------------------------------
// Writers

TEST_F(ImageLibTest, PngWriterRoundTripIsExact)
{
    // A fixed seed gives the same noise on every run. Random 32-bit words cover every alpha value,
    // so the round trip also checks alpha.
    std::mt19937 random(11);
    auto image = MakeImage(37, 23, [&](int, int) { return static_cast<std::uint32_t>(random()); });
    const std::string path = work_path("round.png");
    ASSERT_TRUE(WritePNGImage(path, image.get()));

    // Read by libpng itself, so that a fault shared by our writer and reader cannot hide.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // libpng gives RGBA bytes; rgba_to_argb packs them into the 0xAARRGGBB words that Pixels
    // returns.
    ASSERT_TRUE(image_test::read_png_rgba(path, width, height, rgba));
    EXPECT_EQ(width, 37);
    EXPECT_EQ(height, 23);
    EXPECT_EQ(image_test::rgba_to_argb(rgba), Pixels(*image));

    // Our own reader must then agree as well.
    std::unique_ptr<Image> back(ReadPNGFile(path));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pixels(*back), Pixels(*image));
}

TEST_F(ImageLibTest, JpegWriterWritesTheColoursWithoutAlpha)
{
    // Smooth areas survive quality 80 closely (colour is subsampled, so not exactly).
    auto image = MakeImage(32, 24, [](int x, int y) {
        // The alpha byte x * 8 varies but JPEG stores none. Red runs 200 down to 108, green 40 up
        // to 164, blue stays 90. All are smooth ramps.
        return static_cast<std::uint32_t>((x * 8) << 24 | (200 - y * 4) << 16 | (x * 4 + 40) << 8 |
                                          90);
    });
    const std::string path = work_path("colours.jpg");
    ASSERT_TRUE(WriteJPEGImage(path, image.get()));

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(image_test::read_jpeg_rgb(path, width, height, rgb));
    ASSERT_EQ(width, 32);
    ASSERT_EQ(height, 24);
    std::unique_ptr<Image> back(ReadJPEGFile(path));
    ASSERT_NE(back, nullptr);
    // rgb holds three bytes per pixel, so this visits all 32 * 24 = 768 pixels in row-major order,
    // matching GetBits.
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        const std::uint32_t source = image->GetBits()[i];
        const std::uint32_t written = 0xFF000000u | static_cast<std::uint32_t>(rgb[i * 3]) << 16 |
                                      static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8 |
                                      rgb[i * 3 + 2];
        // Each channel is within 12 of the source once the source's alpha is forced to 0xFF.
        ASSERT_TRUE(Near(written, source | 0xFF000000u, 12)) << i;
        // ReadJPEGFile must give exactly the bytes libjpeg decoded, with alpha 0xFF.
        ASSERT_EQ(back->GetBits()[i], written) << i;
    }
}

TEST_F(ImageLibTest, WritersReplaceOldFilesAndFailCleanly)
{
    const std::string path = work_path("out.png");
    // A large first file, so a second write that only overwrote the start of it would leave extra
    // data behind.
    ASSERT_TRUE(WritePNGImage(path, MakeImage(64, 64, [](int x, int y) {
                                        return static_cast<std::uint32_t>(x * y * 977);
                                    }).get()));
    ASSERT_TRUE(WritePNGImage(path, MakeImage(2, 1, [](int x, int) {
                                        return 0xFF000000u + static_cast<std::uint32_t>(x);
                                    }).get()));
    std::unique_ptr<Image> back(ReadPNGFile(path));
    ASSERT_NE(back, nullptr);
    // Only the two new pixels come back, so the old 64 x 64 content was fully replaced.
    EXPECT_EQ(Pixels(*back), (std::vector<std::uint32_t>{0xFF000000, 0xFF000001}));

    auto image = MakeImage(2, 2, [](int, int) { return 0xFF000000u; });
    Image empty;
    for (bool png : {true, false}) {
        SCOPED_TRACE(png ? "PNG" : "JPEG");
        // Both writers take the same arguments, so the loop runs every check against PNG and then
        // JPEG.
        auto write = png ? WritePNGImage : WriteJPEGImage;
        const std::string missingFolder = work_path("no/such/folder/out.pic");
        // The writer creates no folders: the write fails and no file appears.
        EXPECT_FALSE(write(missingFolder, image.get()));
        EXPECT_FALSE(std::filesystem::exists(missingFolder));
        // A null image and a default 0 x 0 image are both refused, and neither leaves a file
        // behind.
        EXPECT_FALSE(write(work_path("null.pic"), nullptr));
        EXPECT_FALSE(write(work_path("empty.pic"), &empty));
        EXPECT_FALSE(std::filesystem::exists(work_path("null.pic")));
        EXPECT_FALSE(std::filesystem::exists(work_path("empty.pic")));

        // A file that cannot be opened for writing is not the writer's to remove.
        const std::string locked = work_path("locked.pic");
        image_test::write_bytes(locked, "keep me");
        int error = 0;
        // error receives the platform's code if the call fails. The file is made writable again
        // before removal, so the next loop pass can recreate it.
        ASSERT_TRUE(platform::fs::set_read_only(locked, true, error));
        EXPECT_FALSE(write(locked, image.get()));
        // The original bytes must survive the failed write.
        EXPECT_EQ(image_test::read_bytes(locked), "keep me");
        ASSERT_TRUE(platform::fs::set_read_only(locked, false, error));
        std::filesystem::remove(locked);
    }
}

TEST_F(ImageLibTest, WritersTakeWindows1251NamesAsTheReadersDo)
{
    // A data folder with Cyrillic letters: on disk in UTF-8, named in Windows-1251 by the program.
    std::filesystem::create_directories(std::filesystem::path(work_path("")) / "\xD0\x9A\xD0\xB0\xD0\xB4\xD1\x80");
    // The same folder as the program names it, in Windows-1251 bytes. The writer must convert this
    // name as the readers do for the file to land in the folder made above.
    const std::string folder = work_path("\xCA\xE0\xE4\xF0");
    auto image = MakeImage(3, 2, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 40 + y); });
    for (bool png : {true, false}) {
        SCOPED_TRACE(png ? "PNG" : "JPEG");
        const std::string name = folder + (png ? "/shot.png" : "/shot.jpg");
        ASSERT_TRUE((png ? WritePNGImage : WriteJPEGImage)(name, image.get()));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(work_path("")) / "\xD0\x9A\xD0\xB0\xD0\xB4\xD1\x80" /
                                            (png ? "shot.png" : "shot.jpg")));
        std::unique_ptr<Image> back((png ? ReadPNGFile : ReadJPEGFile)(name));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetWidth(), 3);
        // Only PNG is compared pixel by pixel; JPEG is lossy, so it is checked by width alone.
        if (png) {
            EXPECT_EQ(Pixels(*back), Pixels(*image));
        }
    }
}

TEST_F(ImageLibTest, AWriteThatFailsMidwayKeepsTheOldPicture)
{
    const std::string path = work_path("shot.png");
    auto old = MakeImage(4, 4, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 16 + y); });
    ASSERT_TRUE(WritePNGImage(path, old.get()));
    // The whole old file, kept to compare byte for byte after each failed write.
    const std::string before = image_test::read_bytes(path);
    // Noise does not compress: the new file passes the size limit, as on a full disk.
    std::mt19937 random(5);
    // 128 x 128 random words are 64 KiB of data that barely compresses, far past the 4096-byte
    // limit.
    auto big = MakeImage(128, 128, [&](int, int) { return static_cast<std::uint32_t>(random()); });
    for (bool png : {true, false}) {
        SCOPED_TRACE(png ? "PNG" : "JPEG");
        // The file-size limit is set inside a child process, so it never applies to the test
        // process. The child returns 1 or 0 for the write's result, or child_cannot_run.
        const int outcome = test_support::run_in_child([&] {
            if (!test_support::limit_file_size(4096))
                return test_support::child_cannot_run;
            return (png ? WritePNGImage : WriteJPEGImage)(path, big.get()) ? 1 : 0;
        });
        if (outcome == test_support::child_cannot_run)
            GTEST_SKIP() << "no file-size limit can be set";
        // 0 means the writer itself reported failure instead of reporting success on a cut-off
        // file.
        EXPECT_EQ(outcome, 0) << "the write is refused";
        EXPECT_EQ(image_test::read_bytes(path), before) << "the old picture is whole";
        std::vector<std::string> names;
        // The folder must hold exactly one name, so a leftover file from the failed write, under
        // any name, fails the test.
        for (const auto& entry : std::filesystem::directory_iterator(work_path("")))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"shot.png"}) << "no temporary file is left";
    }
}

// Create zeroes a fresh image. Every refused size leaves the old 3 x 2 buffer, its size and its
// first pixel (5) unchanged.
TEST(ImageLibImage, CreateRefusesSizesPastTheCapsAndKeepsThePicture)
{
    Image image;
    ASSERT_TRUE(image.Create(3, 2));
    EXPECT_EQ(Pixels(image), std::vector<std::uint32_t>(6, 0u));
    image.GetBits()[0] = 5;
    struct Case {
        std::int32_t width;
        std::int32_t height;
    };
    // Refused cases are zero or negative sides, 32768 on either side, and 8193 x 8192. The
    // accepted checks below bound these from the other side: 32767 x 1 and 8192 x 8192.
    const Case refused[] = {{0, 1}, {1, 0}, {-1, 5}, {32768, 1}, {1, 32768}, {8193, 8192}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_FALSE(image.Create(c.width, c.height));
        EXPECT_EQ(image.GetWidth(), 3);
        EXPECT_EQ(image.GetBits()[0], 5u);
    }
    EXPECT_TRUE(Image::IsAcceptableSize(32767, 1));
    EXPECT_TRUE(Image::IsAcceptableSize(8192, 8192));
}

} } // namespace
} // namespace Zest::ImageLib
