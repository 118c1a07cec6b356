#pragma once
// Two developer exports for checking the game's artwork and texts, written into the working folder
// (through the user's overlay, as every write):
// - the contour pictures: for each place of a by-image level whose second flag is set,
//   "!contours/" + its object's presentation name + ".png": the object's picture, 50 transparent
//   pixels, then the picture the tasks list shows for it, both centred on one height;
// - the items listing: "items.html" (UTF-8), one block per presentation of the objects data that has
//   a "menu/objs/" title text, with a JPEG copy of its picture in "./images/" (made only when
//   missing).
// Names from the data that would lead outside the working folder (a ".." piece, a leading "/" or
// "\", a drive letter) are left out. Main thread only.
#include <string>
#include <vector>

namespace velko::game::logic {
class LevelMarking;
} // namespace velko::game::logic

namespace velko::game::core {
class CampaignBase;
class ObjsDataReader;
} // namespace velko::game::core

namespace velko::game::gui {

class Interface;

struct ItemsHtmlEntry {
    std::string title_key;
    std::u16string title;
    // Empty when the text has no pair title.
    std::u16string pair_title;
    // The presentation's file name without its extension.
    std::string image_name;
    // The objects images folder, "/" and the image name.
    std::string image_path;

    bool operator==(const ItemsHtmlEntry&) const = default;
};

// Missing object data and failed writes are logged; the export goes on with the next place.
void export_contours(const logic::LevelMarking& marking, Interface& interface, core::ObjsDataReader& objs_data);

// Reads every campaign level's own objects into the objects data.
void read_campaign_level_objs(core::ObjsDataReader& objs_data, const core::CampaignBase& campaign);

// Writes "items.html" anew and answers the items listed; empty when the file cannot be written. A
// null campaign reads no level objects.
std::vector<ItemsHtmlEntry> export_items_html(core::ObjsDataReader& objs_data, const core::CampaignBase* campaign);

} // namespace velko::game::gui
