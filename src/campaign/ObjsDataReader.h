#pragma once
// Loads the object data files into the objects data catalogue, reads the objects a level adds, and
// hands out the pictures of objects, shadows and representations, asked of the resources skin.
//
// Files: objects folder + "/Static.xml", "/Animated.xml", "/Compound.xml" and "/scalings.dat";
// images folder + "/shadows/shadows.xml"; a level's own objects in level path + "_objs.xml". Each XML
// file is a root whose entries obj0, obj1, ... end at the first index without the tested key.
// The mask cache lives at a fixed path, whatever the configured folders; the editor's painted
// cut-outs are kept there, and written back when the reader ends under "debug/@cheating" (unless
// the file failed to read). Records that could not be built are kept as read and written back.
//
// Reads change the catalogue and run on the main thread only. The picture functions and the
// catalogue's lookups are also called by the level-loading worker: they change nothing.
#include <map>
#include <string>

#include "campaign/MaskData.h"
#include "framework/display/SharedImage.h"
#include "logic/game/GameCreator.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"

namespace velko {
class XmlTree;
}

namespace velko::game::core {

class ObjsDataReader {
public:
    using Representation = logic::PresentationData::Representation;
    // Scaling factor of an image, by presentation file name.
    using Scalings = std::map<std::string, float>;
    // The mask records, by the mask's name.
    using Masks = std::map<std::string, MaskDataPtr>;

    // The mask cache, read and written by the file layer wherever the data folder is.
    static constexpr const char* mask_data_path = "data/logic/objects/mask_data.dat";

    // An empty catalogue, with this reader's representation check installed.
    ObjsDataReader();
    // Under "debug/@cheating" writes the mask cache first, unless the mask file failed to read (the
    // masks do not stand for it then: it is left alone, with one line logged); a failure is logged,
    // never thrown. Takes the check out of the catalogue, which may outlive the reader through other
    // handles.
    ~ObjsDataReader();
    ObjsDataReader(const ObjsDataReader&) = delete;
    ObjsDataReader& operator=(const ObjsDataReader&) = delete;

    const logic::ObjsDataManager& data() const { return m_data; }

    // Scalings, static, animated and compound objects, shadows, then (with_masks) the mask cache,
    // whose objects replace those of the same names. Never empties the catalogue: names met again
    // are reloaded in place, all others stay. Throws when an XML file does not load, or when a
    // binary file is damaged.
    void read_all(bool with_masks = true);

    void read_static_objs();
    void read_animated_objs();
    void read_compound_objs();
    void read_shadows();
    // Empties the scalings and refills them from the file when it exists. A damaged file throws
    // the stream's failure.
    void read_scalings();

    // The level's own static objects, when its file loads; nothing otherwise. The objects the file
    // files first (no other file filed them before) are kept as the level's own.
    void read_level_objs(const std::string& level_path);
    // The same for the level about to be played, alone: the objects that another level's file filed
    // as its own are forgotten first. A level is filled from the catalogue, and a save of it must
    // read back in a fresh start, which reads no other level's file; so a level never draws another
    // level's own objects, whichever levels (or the gallery of them) came before it.
    void read_only_level_objs(const std::string& level_path);
    // The names the levels' files filed as their own, with the level path of each.
    const std::map<std::string, std::string>& level_objs() const { return m_level_objs; }

    // Files the static object of the entry (and its presentation); empty when the entry has no name.
    std::string read_static_obj(const XmlTree& tree, const std::string& entry);
    // Files the dynamic object of the entry (no presentation); empty when the entry has no name.
    std::string read_dynamic_obj(const XmlTree& tree, const std::string& entry);
    // Files the presentation at the node and appends its name to the dynamic object's list.
    std::string read_presentation_of(const std::string& name, const XmlTree& tree, const std::string& node);
    // The three reads above on an XML file by path, as a level's loader asks them of the game
    // screen: the file is loaded for each call. Empty when the file does not load.
    std::string read_static_obj_file(const std::string& xml_file, const std::string& entry);
    std::string read_dynamic_obj_file(const std::string& xml_file, const std::string& entry);
    std::string read_presentation_of_file(const std::string& name, const std::string& xml_file,
                                          const std::string& node);
    // The same three as the game creator's description-reader callbacks, bound to this reader
    // (which must outlive them).
    logic::GameCreator::ReadPresentationFunc presentation_reader_func();
    logic::GameCreator::ReadObjDataFunc dyn_obj_data_reader_func();
    logic::GameCreator::ReadObjDataFunc static_obj_data_reader_func();
    // Files the presentation at the node (copied into a record of the same name already filed, so
    // that holders see it) and answers the name it is filed under.
    std::string read_presentation(const XmlTree& tree, const std::string& node);

    // Pictures; an empty handle when nothing can be had. no_cache keeps the skin from caching it.
    // load_image answers a mask's own picture for the mask's name.
    Zest::SharedImageHandle load_image(const std::string& name, bool no_cache) const;
    Zest::SharedImageHandle shadow_image(const std::string& name, bool no_cache) const;
    Zest::SharedImageHandle image_representation(const std::string& name, Representation representation,
                                                 bool no_cache) const;
    // Always true for the contour, which is drawn from the object's own picture.
    bool has_representation(const std::string& name, Representation representation) const;

    const Scalings& scalings() const { return m_scalings; }

    // ---- The mask cache (editor and debug keys) ----
    const Masks& masks() const { return m_masks; }
    // The records read from the mask file that could not be built, as read, by the name the file
    // gives them. They file nothing and answer no mask or picture, but are written back with the
    // masks, so that a picture missing for a while costs no saved record.
    const Masks& kept_masks() const { return m_kept_masks; }
    // The built mask of that name; empty when none.
    MaskDataPtr mask(const std::string& name) const;
    // Files the mask under its name, replacing one of that name (a kept record of the name too).
    void add_mask(MaskDataPtr mask);
    // Removes the mask and any kept record of that name.
    void remove_mask(const std::string& name);
    // "mask_" + name + "_" + the first number from 0 that no object and no presentation is named by.
    std::string unique_mask_name(const std::string& name) const;
    // Crops every mask, or spreads every mask over its source picture, in name order.
    void update_all_masks();
    void recrop_all_masks();
    // Replaces the masks by the file's, each built into the catalogue; no file, no masks. A record
    // that does not fit its picture is skipped with an error naming it and kept as read; a damaged
    // file throws the stream's failure, keeps the masks as they were and marks the file as not to be
    // overwritten when the reader ends.
    void read_mask_data();
    // Crops the masks and writes them, with the kept records as read, all in name order, through a
    // temporary file renamed over the cache, so that a failed write keeps the old file. Writes even
    // over a file that failed to read (the editor asked for it). The file is the one a read finds,
    // in the program's data folder too, never a copy in the user's overlay. Throws on failure.
    void write_mask_data();

    // The configured folders.
    static std::string objects_folder();
    static std::string objects_images_folder();

private:
    // The record filed under the name when it has the kind of Record, else a fresh one filed there.
    template <class Record>
    Record& record_for_(const std::string& name, const std::string& where);

    logic::ObjsDataManager m_data;
    // The level whose objects file is being read (empty while any other file is), and the objects
    // each level's file filed first, by name.
    std::string m_reading_level;
    std::map<std::string, std::string> m_level_objs;
    Masks m_masks;
    Masks m_kept_masks;
    // The mask file exists but its last read failed: the masks do not stand for it.
    bool m_mask_file_unread = false;
    Scalings m_scalings;
};

} // namespace velko::game::core
