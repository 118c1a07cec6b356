/*
 * Tests masks: a mask names a source picture from the skin, holds one byte per pixel over a crop
 * rectangle of that picture, and yields a picture whose alpha is that byte. It also puts a static
 * object and a presentation into the reader's data. The fixture puts in-memory pictures into the
 * skin double, builds masks through `painted_cut`, and forges mask files with any field values by
 * writing `ForgedMask` records under `MaskData`'s class name. The tests cover painting and
 * cropping, the stream form, and `ObjsDataReader`'s mask file: reading, keeping unloadable
 * records, writing through links or in the program folder, failed writes, and the write when a
 * reader ends.
 */
#include "campaign/MaskData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/ObjectsFolderFixture.h"
#include "campaign/ObjsDataReader.h"
#include "base/ConfigStore.h"
#include "base/Factory.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "framework/display/MemoryImage.h"
#include "logic/SkinDouble.h"
#include "logic/game/SkinServices.h"
#include "logic/catalogue/StaticObjData.h"
#include "logic/StreamBytes.h"
#include "support/ChildProcess.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace velko::game;
using core::MaskData;
using core::MaskDataPtr;
using core::ObjsDataReader;
using Bytes = std::vector<std::uint8_t>;
using Crop = MaskData::CropRect;
using Box = logic::PresentationData::EditRect;
using Names = std::vector<std::string>;
using objects_folder::names_of;

using logic_bytes::f32;
using logic_bytes::i32;
using logic_bytes::str;
using logic_bytes::u32;
using logic_bytes::u8;

// Every pixel of the test pictures is opaque and tells where it lies.
std::uint32_t source_pixel(int x, int y)
{
    // Alpha is 0xFF, the red byte is x, the green byte is y and the low byte is fixed. For
    // example, (3, 2) gives 0xFF03025A. Tests mask it with 0x00FFFFFF and OR in the expected alpha
    // to predict a mask picture's pixel.
    return 0xFF000000u | (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) << 8) | 0x5Au;
}

Zest::MemoryImage* memory_image(const Zest::SharedImageHandle& handle)
{
    // The cast yields null when the handle holds another image type, or none. One test relies on
    // that null check to show a picture is still alive.
    return dynamic_cast<Zest::MemoryImage*>(handle.GetImage());
}

std::uint32_t pixel(const Zest::SharedImageHandle& handle, int x, int y)
{
    Zest::MemoryImage* image = memory_image(handle);
    // Pixels are stored row-major, so (x, y) sits at x + y * width. Callers pass points inside the
    // picture.
    return image->GetBits()[x + y * image->GetWidth()];
}

// A record in the stored form of a mask, with any field values at all: the file a damaged or
// foreign writer left. Its factory stands in for the real one while the file is written.
struct ForgedMask : velko::io::Object {
    std::string key;  // the name the file files it under; its own name when empty
    std::string name;
    float position[2] = {};
    std::string source_image;
    float source_origin[2] = {};
    std::int32_t source_size[2] = {};
    // The bytes written after their count. They need not match the crop's size, which is how the
    // damaged records are made.
    Bytes mask;
    // The crop rectangle as x, y, width, height, written as four `int32`s after the mask bytes.
    std::int32_t crop[4] = {};

    void write(velko::io::OStream& out) const override
    {
        // The field order matches the mask stream form checked in
        // `TheStreamFormHoldsTheUsedAreaOnly`: version byte, name, position, source image, source
        // origin and source size.
        out << std::uint8_t{0} << name << position[0] << position[1] << source_image << source_origin[0]
            << source_origin[1] << source_size[0] << source_size[1];
        // The byte count goes through `write_count`, and the raw bytes follow only when there are
        // any.
        out.write_count(mask.size());
        if (!mask.empty())
            out.write_bytes(mask.data(), mask.size());
        out << crop[0] << crop[1] << crop[2] << crop[3];
    }
    // Reading does nothing because forged records are only ever written; the files are read back
    // as real `MaskData`.
    void read(velko::io::IStream&) override {}
};

class MaskDataTest : public objects_folder::ObjectsFolderTest {
protected:
    void SetUp() override
    {
        // The base fixture sets up the work folder first; `work_path` below depends on it.
        ObjectsFolderTest::SetUp();
        // The mask cache's path is relative: it lands below the work folder.
        std::filesystem::current_path(work_path(""));
        // Every test has "cup" available as an 8 × 6 picture of `source_pixel` values.
        add_picture("cup", 8, 6);
    }

    std::string mask_file() const { return work_path(ObjsDataReader::mask_data_path); }

    static void set_cheating(bool on)
    {
        // The cheating flag decides whether a reader writes the mask file when it ends, as the
        // end-of-reader tests show.
        velko::app_config().set("debug/@cheating", on);
        velko::app_config().load_values();
    }

    // The skin gives a width x height picture for the image name stem (any three-letter extension).
    void add_picture(const std::string& stem, int width, int height)
    {
        const std::string path = images_folder() + "/" + stem;
        // The path is registered with the skin double first, so that `entry` finds it on the next
        // lines.
        m_skin->add_image(path);
        auto* image = new Zest::MemoryImage(nullptr);
        std::vector<std::uint32_t> bits;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                bits.push_back(source_pixel(x, y));
        }
        image->SetBits(bits.data(), width, height);
        Zest::SharedImage* entry = m_skin->entry(path);
        // The entry owns its image: the one it held is deleted before the memory image built above
        // takes its place.
        delete entry->mImage;
        entry->mImage = image;
    }

    // The mask "cut" of cup.png, anchored at (50, 40), the picture's top-left at (10, 20), built and
    // spread over the whole picture, with the given values painted at picture points.
    MaskDataPtr painted_cut(const ObjsDataReader& reader, const std::vector<std::pair<int, int>>& points,
                            std::uint8_t value = 200, const std::string& name = "cut")
    {
        // The mask is anchored at level point (50, 40), with the picture's top-left at (10, 20).
        // `build` sizes it from the reader's picture, and `recrop` spreads the crop over the whole
        // 8 × 6 picture so any picture point can be painted.
        auto mask = std::make_shared<MaskData>(name, velko::math::Vector2{50, 40}, "cup.png",
                                               velko::math::Vector2{10, 20});
        mask->build(reader);
        mask->recrop();
        for (const auto& [x, y] : points)
            mask->paint(reader.data(), 10 + x, 20 + y, value, MaskData::paint_raise);
        return mask;
    }

    // Writes a mask file holding the records under their names.
    void write_forged_file(const std::vector<ForgedMask>& records)
    {
        // While `stand_in` lives, the `ForgedMask` factory is registered under `MaskData`'s class
        // name. The records written through shared pointers are then tagged as `MaskData`, so the
        // file has to be written inside this scope.
        velko::Factory<ForgedMask> stand_in("class velko::game::core::MaskData");
        std::filesystem::create_directories(work_path("data/logic/objects"));
        velko::io::OFStream out(mask_file());
        // File layout: a version byte and a `u32` record count, then for each record its key
        // string and the tagged object.
        out << std::uint8_t{0} << static_cast<std::uint32_t>(records.size());
        for (const ForgedMask& record : records)
            out << (record.key.empty() ? record.name : record.key) << std::make_shared<ForgedMask>(record);
        out.close();
    }

    // Temporary files of saves in the file's folder.
    static int temporaries_beside(const std::string& file)
    {
        int count = 0;
        // Counts the save temporaries left in the file's folder. Tests expect zero after both
        // successful and failed writes.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
            count += velko::is_save_temporary(entry.path().filename().string()) ? 1 : 0;
        return count;
    }

    static ForgedMask good_record(const std::string& name)
    {
        ForgedMask record;
        record.name = name;
        record.position[0] = 50;
        record.position[1] = 40;
        record.source_image = "cup.png";
        record.source_origin[0] = 10;
        record.source_origin[1] = 20;
        // A 2 × 2 mask at crop (3, 2), stored row-major as rows {0, 255} and {0, 128}. Its used
        // area is the single column x = 4 over rows 2–3, so cropping gives {255, 128} at (4, 2, 1,
        // 2), as later tests expect.
        record.mask = {0, 255, 0, 128};
        record.crop[0] = 3;
        record.crop[1] = 2;
        record.crop[2] = 2;
        record.crop[3] = 2;
        return record;
    }

    static std::size_t occurrences(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        // The search restarts one past each hit, so overlapping occurrences are counted too.
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(MaskDataTest, CropOfASingleByteGivesAOneByOneMask)
{
    ObjsDataReader reader;
    // Value 200 at picture (3, 2). Spread over 8 × 6, the mask has 48 bytes, and the point is at
    // index 2 * 8 + 3 = 19.
    MaskDataPtr mask = painted_cut(reader, {{3, 2}});
    EXPECT_EQ(mask->source_size(), (MaskData::Size{8, 6}));
    EXPECT_EQ(mask->crop_rect(), (Crop{0, 0, 8, 6}));
    ASSERT_EQ(mask->mask().size(), 48u);
    EXPECT_EQ(mask->mask()[2 * 8 + 3], 200);

    // Cropping to the used area leaves the one byte at (3, 2) with width and height 1.
    mask->crop();
    EXPECT_EQ(mask->mask(), Bytes{200});
    EXPECT_EQ(mask->crop_rect(), (Crop{3, 2, 1, 1}));
    // The picture is the source pixel with the mask as its alpha.
    ASSERT_EQ(memory_image(mask->picture())->GetWidth(), 1);
    ASSERT_EQ(memory_image(mask->picture())->GetHeight(), 1);
    // 200 is 0xC8, so the single pixel is source (3, 2) with that alpha.
    EXPECT_EQ(pixel(mask->picture(), 0, 0), (source_pixel(3, 2) & 0x00FFFFFFu) | 0xC8000000u);

    // The object and its presentation: the anchor measured in the cropped picture.
    const auto object = std::dynamic_pointer_cast<logic::StaticObjData>(reader.data().data("cut"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->name, "cut");
    EXPECT_EQ(object->presentation, "cut");
    const auto presentation = reader.data().presentation("cut");
    ASSERT_NE(presentation, nullptr);
    EXPECT_EQ(presentation->file_name, "cut");
    // The junction point is the position minus the picture's offset plus the crop origin: 50 - (3
    // + 10) = 37 and 40 - (2 + 20) = 18.
    EXPECT_EQ(presentation->junction_point.x, 50.0f - (3 + 10));
    EXPECT_EQ(presentation->junction_point.y, 40.0f - (2 + 20));

    // Spread again, the value goes back to its place and the anchor with it.
    mask->recrop();
    EXPECT_EQ(mask->crop_rect(), (Crop{0, 0, 8, 6}));
    EXPECT_EQ(mask->mask()[2 * 8 + 3], 200);
    EXPECT_EQ(pixel(mask->picture(), 3, 2) >> 24, 200u);
    EXPECT_EQ(pixel(mask->picture(), 4, 2) >> 24, 0u);
    // Spread again, the crop origin is 0, so x becomes 50 - (0 + 10) = 40.
    EXPECT_EQ(presentation->junction_point.x, 40.0f);

    // Nothing painted: an empty mask and an empty picture.
    mask->paint(reader.data(), 13, 22, 0, MaskData::paint_lower);
    mask->crop();
    EXPECT_TRUE(mask->mask().empty());
    EXPECT_EQ(mask->crop_rect().width, 0);
    EXPECT_EQ(mask->crop_rect().height, 0);
    EXPECT_EQ(memory_image(mask->picture())->GetWidth(), 0);
}

TEST_F(MaskDataTest, PaintRaisesOrLowersInsideThePictureAndTheCropOnly)
{
    struct Case {
        const char* what;
        int x, y;  // level point
        std::uint8_t value;
        int mode;
        std::uint8_t expected;  // the value at picture point (3, 2) afterwards
        bool box_grows;
    };
    // (3, 2) holds 100 first; the picture lies at (10, 20).
    const Case cases[] = {
        {"raise above", 13, 22, 150, MaskData::paint_raise, 150, true},
        {"raise below", 13, 22, 50, MaskData::paint_raise, 100, false},
        {"raise to the same", 13, 22, 100, MaskData::paint_raise, 100, false},
        {"lower below", 13, 22, 50, MaskData::paint_lower, 50, true},
        {"lower above", 13, 22, 150, MaskData::paint_lower, 100, false},
        {"another mode", 13, 22, 200, 2, 100, false},
        {"left of the picture", 9, 22, 255, MaskData::paint_raise, 100, false},
        {"below the picture", 13, 26, 255, MaskData::paint_raise, 100, false},
    };
    for (const Case& c : cases) {
        ObjsDataReader reader;
        MaskDataPtr mask = painted_cut(reader, {{3, 2}}, 100);
        const auto presentation = reader.data().presentation("cut");
        // The edit box is left, top, right and bottom with the far edges exclusive, so the point
        // (3, 2) gives {3, 2, 4, 3}.
        EXPECT_EQ(presentation->edit_rect, (Box{3, 2, 4, 3})) << c.what;
        // The box is emptied so that the paint under test alone decides whether it grows back.
        presentation->edit_rect = {};
        const Bytes before = mask->mask();

        mask->paint(reader.data(), c.x, c.y, c.value, c.mode);
        Bytes expected = before;
        expected[2 * 8 + 3] = c.expected;
        EXPECT_EQ(mask->mask(), expected) << c.what;
        EXPECT_EQ(pixel(mask->picture(), 3, 2), (source_pixel(3, 2) & 0x00FFFFFFu) | (std::uint32_t{c.expected} << 24))
            << c.what;
        EXPECT_EQ(presentation->edit_rect, c.box_grows ? (Box{3, 2, 4, 3}) : Box{}) << c.what;
    }

    // The box grows over every point painted; outside the crop nothing is painted.
    ObjsDataReader reader;
    MaskDataPtr mask = painted_cut(reader, {{1, 4}, {6, 0}});
    // Points (1, 4) and (6, 0) span x 1–6 and y 0–4, so the box is {1, 0, 7, 5}. The crop over the
    // same points is x 1, y 0, width 6, height 5.
    EXPECT_EQ(reader.data().presentation("cut")->edit_rect, (Box{1, 0, 7, 5}));
    mask->crop();
    EXPECT_EQ(mask->crop_rect(), (Crop{1, 0, 6, 5}));
    const Bytes cropped = mask->mask();
    // After a crop, only points inside the crop rectangle are painted. Picture points still inside
    // the 8 × 6 picture but outside the crop are dropped.
    mask->paint(reader.data(), 10 + 7, 20 + 2, 255, MaskData::paint_raise);  // in the picture, right of the crop
    mask->paint(reader.data(), 10 + 0, 20 + 0, 255, MaskData::paint_raise);  // left of it
    EXPECT_EQ(mask->mask(), cropped);
    mask->paint(reader.data(), 10 + 2, 20 + 1, 255, MaskData::paint_raise);
    // Picture (2, 1) is (1, 1) inside the crop at (1, 0), which is index 1 + 1 * 6 = 7 in the
    // 6-wide mask.
    EXPECT_EQ(mask->mask()[1 + 1 * 6], 255);
}

TEST_F(MaskDataTest, TheStreamFormHoldsTheUsedAreaOnly)
{
    ObjsDataReader reader;
    // Value 7 at picture points (2, 1) and (4, 3). Their used area is x 2–4 and y 1–3, a 3 × 3
    // crop of 9 bytes with 7 in the first and last.
    MaskDataPtr mask = painted_cut(reader, {{2, 1}, {4, 3}}, 7);
    logic_bytes::Output output;
    mask->write(output.out);
    // The record is left spread; what is stored is cropped.
    EXPECT_EQ(mask->crop_rect(), (Crop{0, 0, 8, 6}));
    const std::string used = std::string{7, 0, 0} + std::string(3, '\0') + std::string{0, 0, 7};
    const std::string expected = u8(0) + str("cut") + f32(50) + f32(40) + str("cup.png") + f32(10) + f32(20) +
                                 i32(8) + i32(6) + u32(9) + used + i32(2) + i32(1) + i32(3) + i32(3);
    EXPECT_EQ(output.bytes(), expected);

    MaskData back;
    logic_bytes::Input input(expected);
    back.read(input.in);
    EXPECT_TRUE(input.in.good());
    EXPECT_EQ(back.name(), "cut");
    EXPECT_EQ(back.position(), (velko::math::Vector2{50, 40}));
    EXPECT_EQ(back.source_image(), "cup.png");
    EXPECT_EQ(back.source_origin(), (velko::math::Vector2{10, 20}));
    EXPECT_EQ(back.source_size(), (MaskData::Size{8, 6}));
    EXPECT_EQ(back.mask(), (Bytes{7, 0, 0, 0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(back.crop_rect(), (Crop{2, 1, 3, 3}));

    // A count may come announced by the marker; a count beyond the bytes fails the read.
    const std::string head = u8(0) + str("m") + f32(0) + f32(0) + str("cup.png") + f32(0) + f32(0) + i32(8) + i32(6);
    MaskData marked;
    // A marker of -2 before the `u32` count is accepted. One byte, 0x40, follows for a 1 × 1 crop.
    logic_bytes::Input with_marker(head + i32(-2) + u32(1) + std::string(1, '\x40') + i32(0) + i32(0) + i32(1) + i32(1));
    marked.read(with_marker.in);
    EXPECT_EQ(marked.mask(), Bytes{0x40});
    EXPECT_EQ(marked.crop_rect(), (Crop{0, 0, 1, 1}));
    MaskData truncated;
    // The count claims about two billion bytes, but only 16 follow. The read throws, and the mask
    // ends up holding no more than the bytes that were present.
    logic_bytes::Input short_input(head + u32(0x7FFFFFF0u) + std::string(16, '\x01'));
    EXPECT_THROW(truncated.read(short_input.in), velko::io::Failure);
    EXPECT_LE(truncated.mask().size(), 16u);
}

TEST_F(MaskDataTest, WritingCropsAndTheCacheReadsBack)
{
    Zest::SharedImageHandle written_picture;
    {
        ObjsDataReader reader;
        // Mask "cut" has value 90 at (2, 1) and (4, 3). Mask "dot" is anchored with picture origin
        // 0, so level point (7, 5) is picture point (7, 5).
        reader.add_mask(painted_cut(reader, {{2, 1}, {4, 3}}, 90));
        auto other = std::make_shared<MaskData>("dot", velko::math::Vector2{0, 0}, "cup.png",
                                                velko::math::Vector2{0, 0});
        other->build(reader);
        other->recrop();
        other->paint(reader.data(), 7, 5, 255, MaskData::paint_raise);
        reader.add_mask(other);

        // Writing crops every mask in memory as well as in the file: "cut" to (2, 1, 3, 3) and
        // "dot" to (7, 5, 1, 1).
        reader.write_mask_data();
        EXPECT_EQ(reader.mask("cut")->crop_rect(), (Crop{2, 1, 3, 3}));  // cropped in place too
        EXPECT_EQ(reader.mask("dot")->crop_rect(), (Crop{7, 5, 1, 1}));
        written_picture = reader.load_image("cut", false);
        // Loading the mask's name returns the same shared image the mask holds.
        EXPECT_EQ(written_picture.mSharedImage, reader.mask("cut")->picture().mSharedImage);
    }
    const std::string file = read_file(mask_file());
    ASSERT_FALSE(file.empty());
    // The file starts with the stream signature, and the save leaves no temporary behind.
    EXPECT_EQ(file.substr(0, velko::io::Stream::signature_size), velko::io::Stream::signature);
    EXPECT_EQ(temporaries_beside(mask_file()), 0);
    // The picture outlives its record for the handle that still shows it.
    ASSERT_NE(memory_image(written_picture), nullptr);
    // The cropped picture's (0, 0) is source (2, 1), carrying alpha 90.
    EXPECT_EQ(pixel(written_picture, 0, 0) >> 24, 90u);

    ObjsDataReader reader;
    reader.read_mask_data();
    EXPECT_EQ(reader.masks().size(), 2u);
    const MaskDataPtr cut = reader.mask("cut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->position(), (velko::math::Vector2{50, 40}));
    EXPECT_EQ(cut->source_image(), "cup.png");
    EXPECT_EQ(cut->source_origin(), (velko::math::Vector2{10, 20}));
    EXPECT_EQ(cut->source_size(), (MaskData::Size{8, 6}));
    EXPECT_EQ(cut->mask(), (Bytes{90, 0, 0, 0, 0, 0, 0, 0, 90}));
    EXPECT_EQ(cut->crop_rect(), (Crop{2, 1, 3, 3}));
    // Cropped point (2, 2) is source (2 + 2, 1 + 2) = (4, 3). Its alpha 90 is 0x5A.
    EXPECT_EQ(pixel(cut->picture(), 2, 2), (source_pixel(4, 3) & 0x00FFFFFFu) | 0x5A000000u);
    EXPECT_EQ(pixel(cut->picture(), 1, 1) >> 24, 0u);
    EXPECT_EQ(reader.mask("dot")->mask(), Bytes{255});
    // The junction x for "dot" is 0 - (7 + 0) = -7.
    EXPECT_EQ(reader.data().presentation("dot")->junction_point.x, -7.0f);
    EXPECT_EQ(log_text().find("error"), std::string::npos) << log_text();
}

TEST_F(MaskDataTest, ABadRecordIsSkippedAndTheOthersLoad)
{
    add_picture("small", 2, 2);
    // Each forged record is bad in one way: a 3-byte mask for a 2 × 2 crop, a crop with 7 + 2
    // beyond width 8, a negative size, a picture of only 2 × 2, a missing picture, an image path
    // with "..", and a key that differs from the record's name.
    ForgedMask short_mask = good_record("b_short");
    short_mask.mask = {1, 2, 3};
    ForgedMask outside = good_record("c_outside");
    outside.crop[0] = 7;  // 7 + 2 > 8
    ForgedMask negative = good_record("d_negative");
    negative.crop[2] = -2;
    negative.crop[3] = -2;
    negative.mask = {1, 2, 3, 4};
    ForgedMask small = good_record("e_small_picture");
    small.source_image = "small.png";
    ForgedMask missing = good_record("f_no_picture");
    missing.source_image = "none.png";
    ForgedMask escaping = good_record("g_escaping");
    escaping.source_image = "../secret.png";
    ForgedMask renamed = good_record("other");
    renamed.key = "h_renamed";
    write_forged_file({good_record("a_good"), short_mask, outside, negative, small, missing, escaping, renamed,
                       good_record("z_good")});
    ObjsDataReader reader;
    // Only the two good records become masks and objects. Every other record is kept aside, and
    // all of them are logged: the first six as skipped, the renamed one with its own message.
    reader.read_all();
    EXPECT_EQ(reader.masks().size(), 2u);
    EXPECT_NE(reader.mask("a_good"), nullptr);
    EXPECT_NE(reader.mask("z_good"), nullptr);
    // z_good was read in its stored form and is cropped to its used column, as traced in
    // `good_record`.
    EXPECT_EQ(reader.mask("z_good")->mask(), (Bytes{255, 128}));  // cropped to its used area
    EXPECT_EQ(reader.mask("z_good")->crop_rect(), (Crop{4, 2, 1, 2}));
    Names objects;
    // No XML objects were written, so the only objects present are those the masks add.
    for (const auto& [name, record] : reader.data().contents().objs)
        objects.push_back(name);
    EXPECT_EQ(objects, (Names{"a_good", "z_good"}));
    EXPECT_EQ(names_of(reader.kept_masks()), (Names{"b_short", "c_outside", "d_negative", "e_small_picture",
                                                    "f_no_picture", "g_escaping", "h_renamed"}));
    const std::string log = log_text();
    for (const char* skipped : {"b_short", "c_outside", "d_negative", "e_small_picture", "f_no_picture", "g_escaping"}) {
        EXPECT_NE(log.find(std::string("mask \"") + skipped + "\" is skipped: "), std::string::npos) << skipped << log;
    }
    EXPECT_NE(log.find("mask \"h_renamed\" holds the record of \"other\""), std::string::npos) << log;
}

TEST_F(MaskDataTest, ReadAllFilesTheMaskObjectOverTheXmlOne)
{
    write_objects("Static.xml", "<obj0><name value=\"cut\"/><presentation file_name=\"mug.png\"/></obj0>\n"
                  "<obj1><name value=\"mug\"/><presentation file_name=\"mug.png\"/></obj1>\n");
    write_forged_file({good_record("cut")});

    // Without masks the XML object stays.
    {
        ObjsDataReader reader;
        // `read_all(false)` reads no masks, so the XML object "cut" keeps its "mug.png"
        // presentation.
        reader.read_all(false);
        EXPECT_TRUE(reader.masks().empty());
        const auto cut = std::dynamic_pointer_cast<logic::StaticObjData>(reader.data().data("cut"));
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->presentation, "mug.png");
    }

    ObjsDataReader reader;
    // With masks, the mask's object replaces the XML "cut", while the XML-only "mug" stays.
    reader.read_all();
    const MaskDataPtr mask = reader.mask("cut");
    ASSERT_NE(mask, nullptr);
    const auto cut = std::dynamic_pointer_cast<logic::StaticObjData>(reader.data().data("cut"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->presentation, "cut");
    EXPECT_TRUE(reader.data().exist("mug"));
    const auto presentation = reader.data().presentation("cut");
    ASSERT_NE(presentation, nullptr);
    // Cropped to (4, 2, 1, 2) on the picture at (10, 20), anchored at (50, 40).
    EXPECT_EQ(presentation->junction_point.x, 36.0f);
    EXPECT_EQ(presentation->junction_point.y, 18.0f);
    // The mask's name loads its own picture, never the skin's.
    m_skin->clear_requests();
    const Zest::SharedImageHandle picture = reader.load_image("cut", false);
    EXPECT_EQ(picture.mSharedImage, mask->picture().mSharedImage);
    EXPECT_TRUE(m_skin->requests().empty());
    // Cropped point (0, 1) is source (4, 3), whose mask byte is 128, or 0x80.
    EXPECT_EQ(pixel(picture, 0, 1), (source_pixel(4, 3) & 0x00FFFFFFu) | 0x80000000u);

    // The source picture was asked without the skin's cache.
    ObjsDataReader again;
    m_skin->clear_requests();
    // Reading the file asks the skin for the source picture by its stem, without the ".png", with
    // the flag set to true.
    again.read_mask_data();
    EXPECT_EQ(m_skin->requests(), (std::vector<test_support::SkinDouble::Request>{{images_folder() + "/cup", true}}));
}

TEST_F(MaskDataTest, MasksAreAddedRemovedAndNamedUniquely)
{
    write_objects("Static.xml", "<obj0><name value=\"mask_cup_0\"/><presentation file_name=\"cup.png\"/></obj0>\n"
                  "<obj1><name value=\"plate\"/><presentation file_name=\"mask_cup_1\"/></obj1>\n");
    ObjsDataReader reader;
    reader.read_all();
    // The name is "mask_" + the name as given + "_" + the first free number. Number 0 is an
    // object's name and 1 a presentation's file name, so the answer is 2. The ".png" is kept as
    // given, hence "mask_cup.png_0".
    EXPECT_EQ(reader.unique_mask_name("cup"), "mask_cup_2");  // 0 names an object, 1 a presentation
    EXPECT_EQ(reader.unique_mask_name("cup.png"), "mask_cup.png_0");

    auto mask = std::make_shared<MaskData>(reader.unique_mask_name("cup"), velko::math::Vector2{0, 0}, "cup.png",
                                           velko::math::Vector2{0, 0});
    mask->build(reader);
    reader.add_mask(mask);
    EXPECT_EQ(reader.mask("mask_cup_2"), mask);
    // Once the mask is added, "mask_cup_2" is taken, so the next free number is 3.
    EXPECT_EQ(reader.unique_mask_name("cup"), "mask_cup_3");

    // A mask of the same name replaces it.
    auto replacement = std::make_shared<MaskData>(*mask);
    reader.add_mask(replacement);
    EXPECT_EQ(reader.mask("mask_cup_2"), replacement);
    EXPECT_EQ(reader.masks().size(), 1u);
    // The copy has a picture of its own.
    EXPECT_NE(replacement->picture().mSharedImage, mask->picture().mSharedImage);

    reader.remove_mask("mask_cup_2");
    // Removing a name that is not there logs nothing, as the empty log below shows.
    reader.remove_mask("not_there");
    EXPECT_EQ(reader.mask("mask_cup_2"), nullptr);
    EXPECT_TRUE(reader.masks().empty());
    EXPECT_EQ(log_text(), "");
}

TEST_F(MaskDataTest, UpdateAndRecropRunOverEveryMask)
{
    ObjsDataReader reader;
    reader.add_mask(painted_cut(reader, {{5, 5}}));
    auto second = std::make_shared<MaskData>("dot", velko::math::Vector2{0, 0}, "cup.png", velko::math::Vector2{0, 0});
    second->build(reader);
    second->recrop();
    second->paint(reader.data(), 1, 1, 9, MaskData::paint_raise);
    reader.add_mask(second);

    // `update_all_masks` crops each mask to its used area, and `recrop_all_masks` spreads each one
    // back over its whole 8 × 6 picture.
    reader.update_all_masks();
    EXPECT_EQ(reader.mask("cut")->crop_rect(), (Crop{5, 5, 1, 1}));
    EXPECT_EQ(reader.mask("dot")->crop_rect(), (Crop{1, 1, 1, 1}));
    reader.recrop_all_masks();
    EXPECT_EQ(reader.mask("cut")->crop_rect(), (Crop{0, 0, 8, 6}));
    EXPECT_EQ(reader.mask("dot")->crop_rect(), (Crop{0, 0, 8, 6}));
    // "dot" is anchored with origin 0, so level point (1, 1) is picture (1, 1), at index 1 + 8 in
    // the spread mask.
    EXPECT_EQ(reader.mask("dot")->mask()[1 + 8], 9);
}

TEST_F(MaskDataTest, DamagedMaskFilesFailTheRead)
{
    std::filesystem::create_directories(work_path("data/logic/objects"));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // An empty file, a version byte alone, and a count of 3 with no records all make `read_all`
    // throw.
    const Case cases[] = {
        {"empty", ""},
        {"a version byte alone", u8(0)},
        {"a count promising more than there is", u8(0) + u32(3)},
    };
    for (const Case& c : cases) {
        write_file(mask_file(), c.bytes);
        ObjsDataReader reader;
        EXPECT_THROW(reader.read_all(), velko::io::Failure) << c.what;
    }

    // A damaged file keeps the masks already read.
    write_forged_file({good_record("cut")});
    ObjsDataReader reader;
    reader.read_mask_data();
    ASSERT_EQ(reader.masks().size(), 1u);
    write_file(mask_file(), "");
    // The failed read leaves the mask read earlier in place.
    EXPECT_THROW(reader.read_mask_data(), velko::io::Failure);
    EXPECT_EQ(reader.masks().size(), 1u);

    // No file: no masks.
    std::filesystem::remove(mask_file());
    // A missing file is not an error; it leaves the reader with no masks.
    reader.read_mask_data();
    EXPECT_TRUE(reader.masks().empty());
}

TEST_F(MaskDataTest, TheReaderWritesTheCacheAtItsEndOnlyWhenCheating)
{
    for (const bool cheating : {false, true}) {
        // Each pass starts with no data folder, so the file can exist afterwards only if the
        // reader wrote it when it ended.
        std::filesystem::remove_all(work_path("data"));
        set_cheating(cheating);
        {
            ObjsDataReader reader;
            reader.read_all();
            reader.add_mask(painted_cut(reader, {{3, 2}}));
        }
        EXPECT_EQ(std::filesystem::exists(mask_file()), cheating) << cheating;
    }
    ObjsDataReader reader;
    reader.read_mask_data();
    ASSERT_NE(reader.mask("cut"), nullptr);
    // The file from the cheating pass holds "cut" cropped to its single painted byte, 200.
    EXPECT_EQ(reader.mask("cut")->mask(), Bytes{200});
    EXPECT_EQ(log_text().find("error"), std::string::npos) << log_text();
}

TEST_F(MaskDataTest, AFailedWriteKeepsTheOldFileAndIsLoggedOnce)
{
    // A record without its picture is written back as read: a large one makes the new file pass the
    // file-size limit below, so that its write fails midway.
    ForgedMask large = good_record("large");
    // The missing picture makes "large" a kept record, written back as read. Its 256 KiB mask
    // exceeds the 64 KiB limit set in the child.
    large.source_image = "gone.png";
    large.mask = Bytes(256 * 1024, 7);
    write_forged_file({good_record("cut"), large});
    const std::string old_file = read_file(mask_file());
    set_cheating(true);
    // The log file is opened here, so that the child's lines land in it.
    velko::info_log() << "writing in a child" << std::endl;
    // Returns 0 when `write_mask_data` throws and the file still matches; 1 when the write
    // succeeds; 2 when the file changed.
    const int outcome = test_support::run_in_child([&] {
        if (!test_support::limit_file_size(64 * 1024))
            return test_support::child_cannot_run;
        int result = 0;
        {
            ObjsDataReader reader;
            reader.read_all();
            reader.mask("cut")->recrop();
            reader.mask("cut")->paint(reader.data(), 10, 20, 255, MaskData::paint_raise);
            try {
                reader.write_mask_data();
                result = 1;
            } catch (const velko::io::Failure&) {
            }
            if (read_file(mask_file()) != old_file)
                result = 2;
        }  // the reader tries once more as it ends
        return result;
    });
    // The test is skipped when the child cannot set a file-size limit.
    if (outcome == test_support::child_cannot_run)
        GTEST_SKIP() << "no file-size limit can be set";
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(read_file(mask_file()), old_file);
    const std::string log = log_text();
    const std::string told = "The mask file data/logic/objects/mask_data.dat was not written: ";
    const std::size_t first = log.find(told);
    EXPECT_NE(first, std::string::npos) << log;
    // The failure line appears once even though the reader tries to write again as it ends.
    EXPECT_EQ(log.find(told, first + 1), std::string::npos) << log;

    // The old file still loads as it was.
    set_cheating(false);
    ObjsDataReader reader;
    reader.read_mask_data();
    ASSERT_NE(reader.mask("cut"), nullptr);
    // The old file still holds "cut" as {255, 128}. The 255 painted at picture (0, 0) in the child
    // never reached it.
    EXPECT_EQ(reader.mask("cut")->mask(), (Bytes{255, 128}));
}

TEST_F(MaskDataTest, ALinkedMaskFileIsWrittenThroughItsLink)
{
    write_forged_file({good_record("cut")});
    std::filesystem::create_directories(work_path("real"));
    // The file is moved and a symbolic link takes its place, so the write must follow the link to
    // the real file.
    std::filesystem::rename(mask_file(), work_path("real/mask_data.dat"));
    std::filesystem::create_symlink(work_path("real/mask_data.dat"), mask_file());
    Bytes painted;
    {
        ObjsDataReader reader;
        reader.read_all();
        reader.mask("cut")->recrop();
        reader.mask("cut")->paint(reader.data(), 10, 20, 255, MaskData::paint_raise);
        reader.write_mask_data();
        painted = reader.mask("cut")->mask();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(mask_file()));
    ObjsDataReader reader;
    reader.read_mask_data();
    ASSERT_NE(reader.mask("cut"), nullptr);
    EXPECT_EQ(reader.mask("cut")->mask(), painted);
    // The value read back is the painted one, not the forged {255, 128}.
    EXPECT_NE(painted, (Bytes{255, 128}));
}

// The mask editor edits the game's data: the program folder's mask file is written, no copy of it
// appears in the user's overlay.
TEST_F(MaskDataTest, TheProgramFoldersMaskFileIsWrittenWhereItLies)
{
    write_forged_file({good_record("cut")});
    const std::string in_program = at(std::string("prog/") + ObjsDataReader::mask_data_path);
    std::filesystem::create_directories(std::filesystem::path(in_program).parent_path());
    // The file is moved into a program folder, and the working directory moves there too, so the
    // relative mask path resolves inside it.
    std::filesystem::rename(mask_file(), in_program);
    std::filesystem::current_path(at("prog"));
    Bytes painted;
    {
        ObjsDataReader reader;
        reader.read_all();
        ASSERT_NE(reader.mask("cut"), nullptr);
        reader.mask("cut")->recrop();
        reader.mask("cut")->paint(reader.data(), 10, 20, 255, MaskData::paint_raise);
        reader.write_mask_data();
        painted = reader.mask("cut")->mask();
    }
    // The write leaves no overlay folder behind and no temporary beside the program folder's file.
    EXPECT_FALSE(std::filesystem::exists(at("config/seekscape"))) << "written into the overlay";
    EXPECT_EQ(temporaries_beside(in_program), 0);
    // With no copy in the overlay, this reads the program folder's file.
    ObjsDataReader reader;
    reader.read_mask_data();
    ASSERT_NE(reader.mask("cut"), nullptr);
    EXPECT_EQ(reader.mask("cut")->mask(), painted);
    EXPECT_NE(painted, (Bytes{255, 128}));
}

TEST_F(MaskDataTest, ARecordThatCannotBeBuiltIsWrittenBackAsReadAndLoadsOnceItsPictureIsBack)
{
    // Already in its cropped form, so that the built record writes the same bytes.
    ForgedMask cropped = good_record("a_cut");
    // The record is already cropped: source 8 × 6, bytes {255, 128}, crop (4, 2, 1, 2). Building
    // it would therefore write the same bytes back.
    cropped.source_size[0] = 8;
    cropped.source_size[1] = 6;
    cropped.mask = {255, 128};
    cropped.crop[0] = 4;
    cropped.crop[2] = 1;
    // Its picture is missing for a while; its mask has zero borders a crop would take off.
    ForgedMask lost = good_record("b_lost");
    // Its picture is missing, so it cannot be built. Its {0, 255, 0, 128} mask at (3, 2, 2, 2)
    // would shrink if cropped.
    lost.source_image = "gone.png";
    // Fields no picture could fit, which must be copied without being looked into.
    ForgedMask wild = good_record("c_wild");
    // Three bytes with a negative x, a huge y and width, and a negative height. No picture fits
    // these.
    wild.mask = {1, 2, 3};
    wild.crop[0] = -5;
    wild.crop[1] = 1 << 30;
    wild.crop[2] = 0x7FFFFFFF;
    wild.crop[3] = -3;
    ForgedMask huge = good_record("d_huge");
    // A negative source width and a 100000 × 100000 crop over a single byte.
    huge.source_size[0] = -1;
    huge.mask = {9};
    huge.crop[2] = 100000;
    huge.crop[3] = 100000;
    write_forged_file({cropped, lost, wild, huge});
    const std::string stored = read_file(mask_file());

    set_cheating(true);
    {
        ObjsDataReader reader;
        reader.read_all();
        // Only a_cut is built; the other three are kept aside exactly as read.
        EXPECT_EQ(names_of(reader.masks()), Names{"a_cut"});
        EXPECT_EQ(names_of(reader.kept_masks()), (Names{"b_lost", "c_wild", "d_huge"}));
        // A kept record answers no mask, no picture and no object.
        EXPECT_EQ(reader.mask("b_lost"), nullptr);
        EXPECT_FALSE(reader.data().exist("b_lost"));
        EXPECT_EQ(reader.load_image("b_lost", true).GetImage(), nullptr);
        // The kept record still has its stored crop; nothing cropped it.
        EXPECT_EQ(reader.kept_masks().at("b_lost")->crop_rect(), (Crop{3, 2, 2, 2}));

        // An explicit write keeps them too, byte for byte.
        reader.write_mask_data();
        EXPECT_EQ(read_file(mask_file()), stored);
    }
    EXPECT_EQ(read_file(mask_file()), stored);
    EXPECT_EQ(temporaries_beside(mask_file()), 0);

    // The picture is back: the record loads, cropped like any other.
    add_picture("gone", 8, 6);
    ObjsDataReader reader;
    reader.read_mask_data();
    EXPECT_EQ(names_of(reader.masks()), (Names{"a_cut", "b_lost"}));
    EXPECT_EQ(names_of(reader.kept_masks()), (Names{"c_wild", "d_huge"}));
    const MaskDataPtr back = reader.mask("b_lost");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->source_size(), (MaskData::Size{8, 6}));
    EXPECT_EQ(back->crop_rect(), (Crop{4, 2, 1, 2}));
    EXPECT_EQ(back->mask(), (Bytes{255, 128}));
    EXPECT_EQ(reader.load_image("b_lost", true).mSharedImage, back->picture().mSharedImage);
    EXPECT_TRUE(reader.data().exist("b_lost"));
}

TEST_F(MaskDataTest, TheEditorsMaskOfTheNameDropsTheKeptRecord)
{
    struct Case {
        const char* what;
        void (*edit)(ObjsDataReader& reader, MaskDataPtr fresh);
        const char* fresh_name;  // the editor's new mask
        Names kept;              // after the edit
        Names built;             // read back from the file written (the pictures of the kept still missing)
    };
    // A new mask with a kept record's name drops that record, and so does removing the name. A
    // mask of another name leaves both kept. The fresh mask, with 77 painted at (1, 1), reads back
    // cropped to {77}, while "gone.png" keeps the kept records unbuilt.
    const Case cases[] = {
        {"a mask of a kept name", [](ObjsDataReader& reader, MaskDataPtr fresh) { reader.add_mask(fresh); }, "lost",
         Names{"other"}, Names{"lost"}},
        {"the kept name removed", [](ObjsDataReader& reader, MaskDataPtr) { reader.remove_mask("lost"); }, "lost",
         Names{"other"}, Names{}},
        {"a mask of another name", [](ObjsDataReader& reader, MaskDataPtr fresh) { reader.add_mask(fresh); },
         "fresh", Names{"lost", "other"}, Names{"fresh"}},
    };
    for (const Case& c : cases) {
        ForgedMask lost = good_record("lost");
        lost.source_image = "gone.png";
        ForgedMask other = good_record("other");
        other.source_image = "gone.png";
        write_forged_file({lost, other});
        {
            ObjsDataReader reader;
            reader.read_all();
            ASSERT_EQ(names_of(reader.kept_masks()), (Names{"lost", "other"})) << c.what;
            c.edit(reader, painted_cut(reader, {{1, 1}}, 77, c.fresh_name));
            EXPECT_EQ(names_of(reader.kept_masks()), c.kept) << c.what;
            reader.write_mask_data();
        }
        ObjsDataReader reader;
        reader.read_mask_data();
        EXPECT_EQ(names_of(reader.kept_masks()), c.kept) << c.what;
        EXPECT_EQ(names_of(reader.masks()), c.built) << c.what;
        for (const std::string& name : c.built) {
            EXPECT_EQ(reader.mask(name)->source_image(), "cup.png") << c.what;
            EXPECT_EQ(reader.mask(name)->mask(), Bytes{77}) << c.what;
        }
    }
}

TEST_F(MaskDataTest, ADamagedMaskFileIsLeftAloneWhenTheReaderEnds)
{
    std::filesystem::create_directories(work_path("data/logic/objects"));
    write_forged_file({good_record("cut")});
    const std::string whole = read_file(mask_file());
    const std::string told = "The mask file data/logic/objects/mask_data.dat failed to read; it is not overwritten";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"a count promising more than there is", u8(0) + u32(3)},
        {"a record cut short", whole.substr(0, whole.size() - 5)},
    };
    set_cheating(true);
    std::size_t failed = 0;
    for (const Case& c : cases) {
        // Each damaged file is written before a fresh reader reads it. The reader then adds a mask
        // and ends while cheating is on.
        write_file(mask_file(), c.bytes);
        {
            ObjsDataReader reader;
            EXPECT_THROW(reader.read_all(), velko::io::Failure) << c.what;
            reader.add_mask(painted_cut(reader, {{3, 2}}));
        }
        // A reader whose read failed leaves the file untouched when it ends, even with a mask
        // added.
        EXPECT_EQ(read_file(mask_file()), c.bytes) << c.what;
        // Each such reader adds exactly one log line.
        EXPECT_EQ(occurrences(log_text(), told), ++failed) << c.what << log_text();
    }

    // The editor may still write it; the reader then writes its end as usual.
    {
        ObjsDataReader reader;
        EXPECT_THROW(reader.read_all(), velko::io::Failure);
        reader.add_mask(painted_cut(reader, {{3, 2}}));
        // An explicit write still goes through after a failed read. After that, the reader also
        // writes when it ends, so "dot", added later, reaches the file, and no new log line
        // appears.
        reader.write_mask_data();
        reader.add_mask(painted_cut(reader, {{1, 1}}, 200, "dot"));
    }
    EXPECT_EQ(occurrences(log_text(), told), failed);
    {
        ObjsDataReader reader;
        reader.read_mask_data();
        EXPECT_EQ(names_of(reader.masks()), (Names{"cut", "dot"}));
    }
    // So does a reader whose later read went well.
    {
        ObjsDataReader reader;
        write_file(mask_file(), "");
        EXPECT_THROW(reader.read_mask_data(), velko::io::Failure);
        write_forged_file({good_record("cut"), good_record("dot")});
        // A later successful read clears the failure. When this reader ends, it writes the file
        // without "dot".
        reader.read_mask_data();
        reader.remove_mask("dot");
    }
    EXPECT_EQ(occurrences(log_text(), told), failed);
    set_cheating(false);
    ObjsDataReader reader;
    reader.read_mask_data();
    EXPECT_EQ(names_of(reader.masks()), Names{"cut"});
}

} } // namespace
