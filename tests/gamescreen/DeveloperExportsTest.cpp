// The developer exports on the headless hall: "items.html" (its text in UTF-8, the texts' Windows-1251
// letters included; the pair title line also when
// empty, ".png" cut from the image name and a name without a dot four from its end kept, untitled
// presentations left out, a name leading out of the working folder refused), the JPEG copies made
// only when missing, and the contour pictures (the object, 50 transparent pixels, the tasks list's
// picture, both centred) against a reviewed picture.
#include "gamescreen/DeveloperExports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EditorWorld.h"
#include "GoldenPng.h"
#include "framework/imagelib/ImageLib.h"
#include "logic/level/LevelMarking.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace gui = editor_world::gui;
namespace logic = editor_world::logic;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeveloperExportsTest : public editor_world::EditorWorld {
protected:
    DeveloperExportsTest()
    {
        // A title in Windows-1251 ("Чашка"), a title with its pair title, and one without.
        m_texts_extra = "<objs><cup>Tea cup, \xD7\xE0\xF8\xEA\xE0</cup><vase>Vase<pair>Two vases</pair></vase></objs>";
    }

    logic::PresentationData& Titled(const std::string& presentation, const std::string& title_key)
    {
        logic::PresentationData& record = File(title_key, presentation, 0, 0);
        record.title_key = title_key;
        return record;
    }

    std::vector<gui::ItemsHtmlEntry> Export()
    {
        return gui::export_items_html(Session().objs_data_manager(), Session().campaign());
    }
};

TEST_F(DeveloperExportsTest, TheItemsListingHasEveryTitledPresentationWithItsPicture)
{
    Show();
    WritePicture("cup.png", 8, 8, 0xFFC04020u);
    WritePicture("vase_png.png", 8, 8, 0xFF2040C0u);
    WritePicture("lamp.png", 8, 8, 0xFF808080u);
    Titled("cup.png", "cup");
    Titled("vase_png", "vase");
    Titled("lamp.png", "lamp");

    const std::vector<gui::ItemsHtmlEntry> entries = Export();
    const std::string expected =
        "<BODY>\n"
        "Language file path: menu/objs/cup<BR>\n"
        "Title: Tea cup, \u0427\u0430\u0448\u043A\u0430<BR>\n"
        "Pair title: <BR>\n"
        "<img src=\"./images/cup.jpg\">\n"
        "<BR>\n"
        "Language file path: menu/objs/vase<BR>\n"
        "Title: Vase<BR>\n"
        "Pair title: Two vases<BR>\n"
        "<img src=\"./images/vase_png.jpg\">\n"
        "<BR>\n"
        "</BODY>\n";
    EXPECT_EQ(ReadAll(work_path("items.html")), expected);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (gui::ItemsHtmlEntry{"cup", u"Tea cup, \u00D7\u00E0\u00F8\u00EA\u00E0", u"", "cup",
                                               "data\\Gui\\Objects/cup"}));
    EXPECT_EQ(entries[1].pair_title, u"Two vases");
    EXPECT_EQ(entries[1].image_name, "vase_png");
    EXPECT_TRUE(std::filesystem::exists(work_path("images/cup.jpg")));
    EXPECT_TRUE(std::filesystem::exists(work_path("images/vase_png.jpg")));
    EXPECT_FALSE(std::filesystem::exists(work_path("images/lamp.jpg")));
}

TEST_F(DeveloperExportsTest, AJpegIsMadeOnlyWhenMissing)
{
    Show();
    WritePicture("cup.png", 8, 8, 0xFFC04020u);
    Titled("cup.png", "cup");
    ASSERT_EQ(Export().size(), 1u);
    const std::string made = ReadAll(work_path("images/cup.jpg"));
    ASSERT_GT(made.size(), 3u);
    EXPECT_EQ(made.substr(0, 3), "\xFF\xD8\xFF");
    // Replaced by the developer: the export lists it and leaves it alone.
    std::ofstream(work_path("images/cup.jpg"), std::ios::binary) << "kept";
    ASSERT_EQ(Export().size(), 1u);
    EXPECT_EQ(ReadAll(work_path("images/cup.jpg")), "kept");
    // A picture that does not load is not listed.
    std::filesystem::remove(work_path("images/cup.jpg"));
    std::filesystem::remove(work_path("data/gui/objects/cup.png"));
    EXPECT_TRUE(Export().empty());
    EXPECT_EQ(ReadAll(work_path("items.html")), "<BODY>\n</BODY>\n");
}

TEST_F(DeveloperExportsTest, ANameLeadingOutOfTheWorkingFolderIsRefused)
{
    Show();
    // Loadable from the objects folder's parent, and its JPEG would land in the working folder.
    std::filesystem::create_directories(work_path("data/gui"));
    Zest::ImageLib::Image picture;
    picture.Create(4, 4);
    ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("data/gui/evil.png"), &picture));
    Titled("../evil.png", "cup");
    const std::size_t mark = log_mark();
    EXPECT_TRUE(Export().empty());
    EXPECT_FALSE(std::filesystem::exists(work_path("evil.jpg")));
    EXPECT_NE(expectations(mark).find("../evil"), std::string::npos);
}

TEST_F(DeveloperExportsTest, AContourPictureSetsTheObjectBesideItsTasksListPicture)
{
    Show();
    // 40 x 20: red on the left half, blue on the right.
    Zest::ImageLib::Image cup;
    cup.Create(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            cup.mBits[y * 40 + x] = x < 20 ? 0xFFC02020u : 0xFF2020C0u;
    ASSERT_TRUE(Zest::ImageLib::WritePNGImage(work_path("data/gui/objects/cup.png"), &cup));
    File("cup", "cup.png", 0, 0);
    File("vase", "vase.png", 10, 10);

    logic::Place shown(1, logic::Position(0, 0, {10, 10}, 0, true));
    shown.set_obj_name("cup");
    logic::Place skipped = shown;
    skipped.set_obj_name("vase");
    skipped.set_flag1(false);
    logic::Place unknown = shown;
    unknown.set_obj_name("nothing");
    logic::LevelMarking marking;
    marking.set_places({shown, skipped, unknown});
    const std::size_t mark = log_mark();
    gui::export_contours(marking, Desktop().interface(), Session().objs_data_manager());
    EXPECT_NE(expectations(mark).find("EXPECT: obj_data_it != objs_data_reader.data()->objs.end()"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work_path("!contours/vase.png.png")));

    const std::unique_ptr<Zest::ImageLib::Image> contour{
        Zest::ImageLib::ReadPNGFile(work_path("!contours/cup.png.png"))};
    ASSERT_NE(contour, nullptr);
    const int width = contour->GetWidth();
    const int height = contour->GetHeight();
    const auto pixel = [&](int x, int y) { return contour->GetBits()[y * width + x]; };
    // The tasks list's picture is taller than the object: the object sits in the middle of the
    // height, then 50 empty columns.
    ASSERT_GT(height, 20);
    ASSERT_GT(width, 90);
    const int top = (height - 20) / 2;
    EXPECT_EQ(pixel(0, top), 0xFFC02020u);
    EXPECT_EQ(pixel(39, top + 19), 0xFF2020C0u);
    EXPECT_EQ(pixel(0, top - 1), 0u);
    for (int x = 40; x < 90; ++x)
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(pixel(x, y), 0u) << x << ", " << y;
    const std::vector<std::uint32_t> pixels(contour->GetBits(), contour->GetBits() + width * height);
    EXPECT_TRUE(Zest::testing::MatchesGolden(std::filesystem::path(SEEKSCAPE_GOLDEN_DIR) / "contour_export.txt",
                                             pixels, pixels, width, height, "contour_export.png"));
}

} } // namespace
