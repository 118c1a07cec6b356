/*
 * Builds two developer exports from the objects data: contour PNGs for flagged places of a
 * marking, and an HTML listing of presentations with JPEG copies of their pictures.
 * export_contours walks the marking's places and looks up each object's record. It loads the
 * object picture through the reader and the tasks-list picture through the interface, then pastes
 * both side by side into one new image. export_items_html first has read_campaign_level_objs pull
 * the campaign's game levels into the reader. It then walks the presentations, keeps those with a
 * skin title and an existing JPEG, and writes the collected markup to items.html in one save at
 * the end.
 */
#include "gamescreen/DeveloperExports.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/SafeSave.h"
#include "campaign/Campaign.h"
#include "campaign/LevelDescriptor.h"
#include "campaign/LevelInfo.h"
#include "campaign/ObjsDataReader.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "gamescreen/Interface.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/level/LevelMarking.h"
#include "logic/tasks/TasksListImages.h"

namespace velko::game::gui {

namespace {

// The gap between the object's picture and the tasks list's.
constexpr std::int32_t kContourGap = 50;

// The game's wide texts hold Windows-1251 bytes widened one by one below 256 (as read from its text
// files) and real characters above: each becomes the UTF-8 of the character it stands for.
std::string game_text_to_utf8(const std::u16string& text)
{
    // Each unit is converted on its own. A unit such as 0x41 goes through the Windows-1251 table
    // as one byte, while a unit such as 0x0416 is encoded directly and gives two UTF-8 bytes.
    std::string result;
    for (const char16_t unit : text) {
        if (unit < 256)
            result += cp1251_to_utf8(std::string(1, static_cast<char>(unit)));
        else
            result += utf16_to_utf8(std::u16string(1, unit));
    }
    return result;
}

// Copies source into target row by row with its top-left corner at (x, y). Both images are taken
// as 32-bit pixels, and nothing is clipped, so the caller must first make target large enough for
// the whole source at that spot.
void copy_pixels(Zest::MemoryImage& source, Zest::ImageLib::Image& target, std::int32_t x, std::int32_t y)
{
    const std::int32_t width = source.GetWidth();
    const std::uint32_t* bits = source.GetBits();
    for (std::int32_t row = 0; row < source.GetHeight(); ++row)
        std::memcpy(target.mBits + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(target.mWidth) +
                        static_cast<std::size_t>(x),
                    bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(width),
                    static_cast<std::size_t>(width) * sizeof(std::uint32_t));
}

} // namespace

void export_contours(const logic::LevelMarking& marking, Interface& interface, core::ObjsDataReader& objs_data)
{
    for (const logic::Place& place : marking.places()) {
        if (!place.flag1())
            continue;
        const logic::ObjDataPtr record = objs_data.data().data(place.obj_name());
        // A place whose object has no record is reported and skipped, and the export goes on with
        // the next place.
        if (!record) {
            expect_failed("obj_data_it != objs_data_reader.data()->objs.end()");
            continue;
        }
        const std::string& name = record->presentation_name();
        // The name becomes a path: one leading out of the working folder is refused.
        if (name.empty() || !logic::accept_image_name(name))
            continue;
        // The loaded image is used only when it is a memory image, whose pixels can be read
        // directly; any other kind makes object null, and the place is reported and skipped below.
        const Zest::SharedImageHandle loaded = objs_data.load_image(name, true);
        auto* object = dynamic_cast<Zest::MemoryImage*>(loaded.GetImage());
        // The tasks list's picture is asked for through a task item that carries only the
        // presentation name.
        logic::ImageTaskItem item;
        item.presentation_name = name;
        const std::shared_ptr<Zest::MemoryImage> picture = interface.element_image(item);
        if (object == nullptr || !picture) {
            expect_failed(("the pictures of " + name).c_str());
            continue;
        }
        // Example: a 100x80 object and a 60x40 task picture give a 210x80 image. The object lands
        // at (0, 0), and the task picture at x = 100 + 50 = 150, y = (80 - 40) / 2 = 20.
        const std::int32_t width = object->GetWidth() + picture->GetWidth() + kContourGap;
        const std::int32_t height = std::max(object->GetHeight(), picture->GetHeight());
        Zest::ImageLib::Image contour;
        if (!contour.Create(width, height)) {
            expect_failed(("a picture of " + name).c_str());
            continue;
        }
        copy_pixels(*object, contour, 0, (height - object->GetHeight()) / 2);
        copy_pixels(*picture, contour, object->GetWidth() + kContourGap, (height - picture->GetHeight()) / 2);
        const std::string path = "!contours/" + name + ".png";
        // The folders the path needs are made before the PNG is written.
        create_path_folders(path.c_str());
        const bool saved = Zest::ImageLib::WritePNGImage(path, &contour);
        if (!saved)
            expect_failed("saved");
    }
}

void read_campaign_level_objs(core::ObjsDataReader& objs_data, const core::CampaignBase& campaign)
{
    // Only game actions whose data really is LevelActionData_Game are read. A level with several
    // such actions is read once per action, each through the path built from the level id and that
    // action's file name.
    for (const PooledString& id : campaign.level_ids()) {
        for (const core::LevelActionDescriptor& action : campaign.level(id).actions()) {
            if (action.kind() != core::LevelActionKind::game)
                continue;
            if (const auto* game = dynamic_cast<const core::LevelActionData_Game*>(action.data().get()))
                objs_data.read_level_objs(LevelInfo(id, game->fname).path());
        }
    }
}

std::vector<ItemsHtmlEntry> export_items_html(core::ObjsDataReader& objs_data, const core::CampaignBase* campaign)
{
    // Campaign levels are read first, so whatever they add to the objects data is in place before
    // the presentations are walked.
    if (campaign != nullptr)
        read_campaign_level_objs(objs_data, *campaign);
    const fenwix::Skin* resources = fenwix::skin();
    std::vector<ItemsHtmlEntry> entries;
    std::string html = "<BODY>\n";
    for (const auto& [presentation_name, presentation] : objs_data.data().contents().presentations) {
        // Without a skin no title can be looked up, so every presentation is skipped and the page
        // holds only its body tags.
        if (!presentation || resources == nullptr)
            continue;
        ItemsHtmlEntry entry;
        entry.title_key = presentation->title_key;
        const std::string key = "menu/objs/" + entry.title_key;
        if (!resources->has_text(key))
            continue;
        entry.title = resources->text(key);
        if (resources->has_text(key + "/pair"))
            entry.pair_title = resources->text(key + "/pair");
        entry.image_name = presentation->file_name;
        // A four-character extension is cut off: "tree.png" becomes "tree", while "tree.jpeg"
        // keeps its whole name because its dot is not fourth from the end.
        if (entry.image_name.size() >= 4 && entry.image_name[entry.image_name.size() - 4] == '.')
            entry.image_name.resize(entry.image_name.size() - 4);
        // The name becomes a path: one leading out of the working folder is refused.
        if (!logic::accept_image_name(entry.image_name))
            continue;
        entry.image_path = core::ObjsDataReader::objects_images_folder() + "/" + entry.image_name;
        const std::string jpeg = "./images/" + entry.image_name + ".jpg";
        // The JPEG is made only when missing. If the source image cannot be loaded or written, no
        // JPEG exists and the check below drops the entry.
        if (!File::exists(jpeg.c_str())) {
            if (const std::unique_ptr<Zest::ImageLib::Image> picture{Zest::ImageLib::LoadImageFile(entry.image_path)}) {
                create_path_folders(("./images/" + entry.image_name).c_str());
                const bool ok = Zest::ImageLib::WriteJPEGImage(jpeg, picture.get());
                if (!ok)
                    expect_failed("ok");
            }
        }
        if (!File::exists(jpeg.c_str()))
            continue;
        // The key and the image name are narrow strings converted from Windows-1251; the titles
        // are wide and go through game_text_to_utf8.
        html += "Language file path: " + cp1251_to_utf8(key) + "<BR>\n";
        html += "Title: " + game_text_to_utf8(entry.title) + "<BR>\n";
        html += "Pair title: " + game_text_to_utf8(entry.pair_title) + "<BR>\n";
        html += "<img src=\"./images/" + cp1251_to_utf8(entry.image_name) + ".jpg\">\n";
        html += "<BR>\n";
        entries.push_back(std::move(entry));
    }
    html += "</BODY>\n";
    // If the save fails, the collected entries are dropped, so an empty result can mean a failed
    // write or simply no qualifying presentation.
    if (!save_file("items.html", html)) {
        error_log() << "items.html could not be written." << std::endl;
        return {};
    }
    return entries;
}

} // namespace velko::game::gui
