#include "campaign/ObjsDataReader.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "campaign/DebugConfig.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "base/XmlTree.h"
#include "framework/imagelib/ImageLib.h"
#include "logic/catalogue/AnimatedObjData.h"
#include "logic/catalogue/CompoundObjData.h"
#include "logic/catalogue/DynamicObjData.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ShadowData.h"
#include "logic/game/SkinServices.h"
#include "logic/catalogue/StaticObjData.h"

namespace velko::game::core {

namespace {

using logic::AnimatedObjData;
using logic::CompoundObjData;
using logic::DynamicObjData;
using logic::GameCreator;
using logic::ObjData;
using logic::PresentationData;
using logic::ShadowData;
using logic::StaticObjData;

fenwix::ConfigValueReadOnly<std::string> s_objects_folder("data/@objects_folder", "data\\Logic\\Objects");
fenwix::ConfigValueReadOnly<std::string> s_objects_images_folder("data/@objects_images_folder",
                                                                  "data\\Gui\\Objects");

std::string entry_name(int index)
{
    return "obj" + int_to_string(index);
}

// A name with a three-letter extension goes to the skin without it: the image loader finds the file.
void strip_short_extension(std::string& path)
{
    if (path.size() >= 4 && path[path.size() - 4] == '.')
        path.resize(path.size() - 4);
}

bool empty_image(const Zest::SharedImageHandle& image)
{
    return image.GetImage() == nullptr;
}

Zest::SharedImageHandle skin_image(const std::string& path, bool no_cache)
{
    const logic::SkinServicesPtr resources = logic::skin();
    if (!resources)
        return {};
    return resources->image_file(path, no_cache);
}

// Loads an objects file; throws "Cannot open" + path, reported from the reading function's place.
void load_tree(XmlTree& tree, const std::string& path, int line, const char* function)
{
    if (!tree.load(path.c_str()))
        throw_runtime_error(SourceLocation{"Core\\ObjsDataReader", line, function}, "Cannot open" + path);
}

// Reads the file's entries obj0, obj1, ... up to the first without the key below it, or the first
// the reader turns down; the reader gets the entry and the key's value. A failure is logged with
// the file and the entry before it goes on.
template <class Read>
void read_file_entries(const XmlTree& tree, const std::string& path, const char* key_below, Read read)
{
    std::string entry;
    try {
        for (int i = 0;; ++i) {
            entry = entry_name(i);
            const std::string key = entry + key_below;
            if (!tree.exists(key) || !read(entry, tree.value_string(key.c_str())))
                break;
        }
    } catch (const std::exception& failure) {
        error_log() << path << ": entry " << entry << ": " << failure.what() << std::endl;
        throw;
    }
}

// Reads one entry of a file; a failure is logged with the file and the entry before it goes on.
template <class Read>
std::string logged_with_file(const std::string& path, const std::string& entry, Read read)
{
    try {
        return read();
    } catch (const std::exception& failure) {
        error_log() << path << ": entry " << entry << ": " << failure.what() << std::endl;
        throw;
    }
}

// The key every object entry is tested for.
constexpr const char* k_name_key = "/name/@value";

} // namespace

ObjsDataReader::ObjsDataReader()
{
    m_data.contents().representation_exists = [this](const char* name, Representation representation) {
        return has_representation(name ? name : "", representation);
    };
}

ObjsDataReader::~ObjsDataReader()
{
    if (cheating() && m_mask_file_unread) {
        // The masks in hand are not what the file holds: writing them would replace it by less.
        error_log() << "The mask file " << mask_data_path << " failed to read; it is not overwritten" << std::endl;
    } else if (cheating()) {
        // Nothing may leave a destructor: a failed write is told once, and the old file stays.
        try {
            write_mask_data();
        } catch (const std::exception& failure) {
            error_log() << "The mask file " << mask_data_path << " was not written: " << failure.what() << std::endl;
        } catch (...) {
            error_log() << "The mask file " << mask_data_path << " was not written" << std::endl;
        }
    }
    // Handles held elsewhere must not call into a reader that is gone.
    m_data.contents().representation_exists = nullptr;
}

std::string ObjsDataReader::objects_folder()
{
    return s_objects_folder.value();
}

std::string ObjsDataReader::objects_images_folder()
{
    return s_objects_images_folder.value();
}

void ObjsDataReader::read_all(bool with_masks)
{
    read_scalings();
    read_static_objs();
    read_animated_objs();
    read_compound_objs();
    read_shadows();
    // Last, so that a mask's object replaces one of its name read from the XML files.
    if (with_masks)
        read_mask_data();
}

template <class Record>
Record& ObjsDataReader::record_for_(const std::string& name, const std::string& where)
{
    logic::ObjDataPtr& slot = m_data.contents().objs[name];
    // A level's own object is one its file filed first; one any other file files is nobody's own.
    if (m_reading_level.empty())
        m_level_objs.erase(name);
    else if (!slot)
        m_level_objs.emplace(name, m_reading_level);
    if (auto* record = dynamic_cast<Record*>(slot.get()))
        return *record;
    // Reloading a record of another kind in place would leave it half one kind, half the other.
    if (slot) {
        error_log() << where << ": object \"" << name << "\" was filed as another kind; it is replaced"
                    << std::endl;
    }
    auto fresh = std::make_shared<Record>();
    Record& record = *fresh;
    slot = std::move(fresh);
    return record;
}

void ObjsDataReader::read_static_objs()
{
    const std::string path = objects_folder() + "/Static.xml";
    XmlTree tree;
    load_tree(tree, path, 113, "velko::game::core::ObjsDataReader::read_static_objs");
    read_file_entries(tree, path, k_name_key, [&](const std::string& entry, const std::string&) {
        return !read_static_obj(tree, entry).empty();
    });
}

void ObjsDataReader::read_level_objs(const std::string& level_path)
{
    const std::string path = level_path + "_objs.xml";
    XmlTree tree;
    if (!tree.load(path.c_str()))
        return;
    m_reading_level = level_path;
    try {
        read_file_entries(tree, path, k_name_key, [&](const std::string& entry, const std::string&) {
            return !read_static_obj(tree, entry).empty();
        });
    } catch (...) {
        m_reading_level.clear();
        throw;
    }
    m_reading_level.clear();
}

void ObjsDataReader::read_only_level_objs(const std::string& level_path)
{
    for (auto it = m_level_objs.begin(); it != m_level_objs.end();) {
        if (it->second == level_path) {
            ++it;
            continue;
        }
        m_data.contents().objs.erase(it->first);
        it = m_level_objs.erase(it);
    }
    read_level_objs(level_path);
}

std::string ObjsDataReader::read_static_obj(const XmlTree& tree, const std::string& entry)
{
    const std::string key = entry + k_name_key;
    if (!tree.exists(key))
        return {};
    const std::string name = tree.value_string(key.c_str());
    StaticObjData& record = record_for_<StaticObjData>(name, entry);
    record.load(tree, entry);
    read_presentation(tree, entry + "/presentation");
    return name;
}

std::string ObjsDataReader::read_dynamic_obj(const XmlTree& tree, const std::string& entry)
{
    const std::string key = entry + k_name_key;
    if (!tree.exists(key))
        return {};
    const std::string name = tree.value_string(key.c_str());
    record_for_<DynamicObjData>(name, entry).load(tree, entry);
    return name;
}

std::string ObjsDataReader::read_presentation_of(const std::string& name, const XmlTree& tree,
                                                 const std::string& node)
{
    const auto record = std::dynamic_pointer_cast<DynamicObjData>(m_data.data(name));
    const std::string filed = read_presentation(tree, node);
    // The callers read the dynamic object first; anything else has no list to append to.
    if (record)
        record->add_presentation(filed);
    else
        expect_failed(("is_dynamic(" + name + ")").c_str());
    return filed;
}

std::string ObjsDataReader::read_static_obj_file(const std::string& xml_file, const std::string& entry)
{
    XmlTree tree;
    return tree.load(xml_file.c_str())
               ? logged_with_file(xml_file, entry, [&] { return read_static_obj(tree, entry); })
               : std::string();
}

std::string ObjsDataReader::read_dynamic_obj_file(const std::string& xml_file, const std::string& entry)
{
    XmlTree tree;
    return tree.load(xml_file.c_str())
               ? logged_with_file(xml_file, entry, [&] { return read_dynamic_obj(tree, entry); })
               : std::string();
}

std::string ObjsDataReader::read_presentation_of_file(const std::string& name, const std::string& xml_file,
                                                      const std::string& node)
{
    XmlTree tree;
    return tree.load(xml_file.c_str())
               ? logged_with_file(xml_file, node, [&] { return read_presentation_of(name, tree, node); })
               : std::string();
}

GameCreator::ReadPresentationFunc ObjsDataReader::presentation_reader_func()
{
    return [this](const std::string& name, const std::string& xml_file, const std::string& node) {
        return read_presentation_of_file(name, xml_file, node);
    };
}

GameCreator::ReadObjDataFunc ObjsDataReader::dyn_obj_data_reader_func()
{
    return [this](const std::string& xml_file, const std::string& entry) { return read_dynamic_obj_file(xml_file, entry); };
}

GameCreator::ReadObjDataFunc ObjsDataReader::static_obj_data_reader_func()
{
    return [this](const std::string& xml_file, const std::string& entry) { return read_static_obj_file(xml_file, entry); };
}

std::string ObjsDataReader::read_presentation(const XmlTree& tree, const std::string& node)
{
    auto fresh = std::make_shared<PresentationData>();
    if (!fresh->load(tree, node))
        expect_failed("loaded");

    auto& presentations = m_data.contents().presentations;
    logic::PresentationDataPtr& slot = presentations[fresh->file_name];
    // Holders of the filed record see the new values.
    if (slot)
        *slot = *fresh;
    else
        slot = std::move(fresh);

    // The file gives the junction point at the picture's original size.
    const auto scaling = m_scalings.find(slot->file_name);
    if (scaling != m_scalings.end()) {
        slot->junction_point.x *= scaling->second;
        slot->junction_point.y *= scaling->second;
    }
    return slot->file_name;
}

void ObjsDataReader::read_animated_objs()
{
    const std::string path = objects_folder() + "/Animated.xml";
    XmlTree tree;
    load_tree(tree, path, 173, "velko::game::core::ObjsDataReader::read_animated_objs");
    read_file_entries(tree, path, k_name_key, [&](const std::string& entry, const std::string& name) {
        AnimatedObjData& record = record_for_<AnimatedObjData>(name, entry);
        record.load(tree, entry);
        const std::size_t count = record.states.states.size();
        for (std::size_t j = 0; j < count; ++j) {
            const std::string state = entry + "/AnimatedObj/state" + std::to_string(j);
            read_presentation(tree, state + "/presentation");
            if (tree.exists(state + "/animation/@file_name"))
                read_presentation(tree, state + "/animation");
        }
        return true;
    });
}

void ObjsDataReader::read_compound_objs()
{
    const std::string path = objects_folder() + "/Compound.xml";
    XmlTree tree;
    load_tree(tree, path, 221, "velko::game::core::ObjsDataReader::read_compound_objs");
    read_file_entries(tree, path, k_name_key, [&](const std::string& entry, const std::string& name) {
        CompoundObjData& record = record_for_<CompoundObjData>(name, entry);
        record.load(tree, entry);
        read_presentation(tree, entry + "/CompoundObj/presentation");
        const std::size_t count = record.states.size();
        for (std::size_t j = 0; j < count; ++j)
            read_presentation(tree, entry + "/CompoundObj/state" + std::to_string(j) + "/presentation");
        return true;
    });
}

void ObjsDataReader::read_shadows()
{
    const std::string path = objects_images_folder() + "/shadows/shadows.xml";
    XmlTree tree;
    load_tree(tree, path, 315, "velko::game::core::ObjsDataReader::read_shadows");
    read_file_entries(tree, path, "/@file_name", [&](const std::string& entry, const std::string& name) {
        logic::ShadowDataPtr& slot = m_data.contents().shadows[name];
        if (!slot)
            slot = std::make_shared<ShadowData>();
        slot->file_name = name;
        const auto [x, y] = parse_int_pair(tree.value_string((entry + "/@junction_point").c_str()));
        slot->junction_point = {static_cast<float>(x), static_cast<float>(y)};
        const std::string rows = entry + "/@num_rows";
        if (tree.exists(rows))
            slot->num_rows = tree.get_uint(rows.c_str(), slot->num_rows);
        // A frame of each row, as for presentations.
        if (slot->num_rows > static_cast<std::uint32_t>(Zest::ImageLib::kMaxImageSide))
            throw_runtime_error(VELKO_HERE, "Bad shadow: " + rows + " = " + std::to_string(slot->num_rows) +
                                                ": a picture has at most " +
                                                std::to_string(Zest::ImageLib::kMaxImageSide) + " rows");
        return true;
    });
}

void ObjsDataReader::read_scalings()
{
    const std::string path = objects_folder() + "/" + "scalings.dat";
    if (!File::exists(path.c_str())) {
        m_scalings.clear();
        return;
    }
    io::IFStream in(path);
    std::uint8_t version = 0;
    in >> version;
    m_scalings.clear();
    std::uint32_t count = 0;
    in >> count;
    // The count is not trusted for room: a damaged file ends at its last byte.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        float factor = 0.0f;
        in >> name >> factor;
        m_scalings[name] = factor;
    }
}

Zest::SharedImageHandle ObjsDataReader::load_image(const std::string& name, bool no_cache) const
{
    if (const auto found = m_masks.find(name); found != m_masks.end())
        return found->second->picture();
    if (!logic::accept_image_name(name))
        return {};
    std::string path = objects_images_folder() + "/" + name;
    strip_short_extension(path);
    Zest::SharedImageHandle image = skin_image(path, no_cache);
    if (empty_image(image))
        expect_failed(("Could not load image: " + path).c_str());
    return image;
}

Zest::SharedImageHandle ObjsDataReader::shadow_image(const std::string& name, bool no_cache) const
{
    if (!logic::accept_image_name(name))
        return {};
    return skin_image(objects_images_folder() + "/shadows/" + name, no_cache);
}

Zest::SharedImageHandle ObjsDataReader::image_representation(const std::string& name,
                                                             Representation representation, bool no_cache) const
{
    const char* folder = nullptr;
    switch (representation) {
    case PresentationData::representation_contour:
        error_log() << "ObjsDataReader::image_representation(" << name << ", representation_contour" << std::endl;
        return load_image(name, false);
    case PresentationData::representation_icons:
        folder = "Representations/Icons/";
        break;
    case PresentationData::representation_parts:
        folder = "Representations/Parts/";
        break;
    }
    if (folder == nullptr || !logic::accept_image_name(name))
        return {};
    std::string path = folder + name;
    strip_short_extension(path);
    return skin_image(objects_images_folder() + "/" + path, no_cache);
}

bool ObjsDataReader::has_representation(const std::string& name, Representation representation) const
{
    if (representation == PresentationData::representation_contour)
        return true;
    return !empty_image(image_representation(name, representation, true));
}

MaskDataPtr ObjsDataReader::mask(const std::string& name) const
{
    const auto found = m_masks.find(name);
    return found == m_masks.end() ? MaskDataPtr() : found->second;
}

void ObjsDataReader::add_mask(MaskDataPtr mask)
{
    if (!mask) {
        expect_failed("mask");
        return;
    }
    const std::string name = mask->name();
    // The editor's record stands for the name now: the one kept from the file is not written back.
    m_kept_masks.erase(name);
    m_masks[name] = std::move(mask);
}

void ObjsDataReader::remove_mask(const std::string& name)
{
    m_masks.erase(name);
    m_kept_masks.erase(name);
}

std::string ObjsDataReader::unique_mask_name(const std::string& name) const
{
    const auto& contents = m_data.contents();
    for (int i = 0;; ++i) {
        std::string candidate = "mask_" + name + "_" + int_to_string(i);
        if (contents.objs.count(candidate) == 0 && contents.presentations.count(candidate) == 0)
            return candidate;
    }
}

void ObjsDataReader::update_all_masks()
{
    for (const auto& [name, mask] : m_masks)
        mask->crop();
}

void ObjsDataReader::recrop_all_masks()
{
    for (const auto& [name, mask] : m_masks)
        mask->recrop();
}

void ObjsDataReader::read_mask_data()
{
    const std::string path = mask_data_path;
    if (!File::exists(path.c_str())) {
        m_masks.clear();
        m_kept_masks.clear();
        m_mask_file_unread = false;
        return;
    }
    Masks read;
    try {
        io::IFStream in(path);
        std::uint8_t version = 0;
        in >> version;
        std::uint32_t count = 0;
        in >> count;
        // The count is not trusted for room: a damaged file ends at its last byte.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name;
            MaskDataPtr mask;
            in >> name >> mask;
            read[name] = std::move(mask);
        }
    } catch (...) {
        m_mask_file_unread = true;
        throw;
    }
    m_mask_file_unread = false;
    m_masks.clear();
    m_kept_masks.clear();
    for (auto& [name, mask] : read) {
        // One bad record must not cost the others: it is told and left out of the catalogue. Kept
        // as read, it is written back, so a picture missing for a while does not lose it.
        if (!mask) {
            error_log() << path << ": mask \"" << name << "\" has no record; it is skipped" << std::endl;
            continue;
        }
        if (mask->name() != name) {
            error_log() << path << ": mask \"" << name << "\" holds the record of \"" << mask->name()
                        << "\"; it is skipped" << std::endl;
            m_kept_masks[name] = std::move(mask);
            continue;
        }
        try {
            mask->build(*this);
        } catch (const std::exception& failure) {
            error_log() << path << ": mask \"" << name << "\" is skipped: " << failure.what() << std::endl;
            m_kept_masks[name] = std::move(mask);
            continue;
        }
        m_masks[name] = std::move(mask);
    }
}

void ObjsDataReader::write_mask_data()
{
    update_all_masks();
    const std::string path = mask_data_path;
    // The kept records go back with the masks; a name is never in both.
    Masks all = m_kept_masks;
    for (const auto& [name, mask] : m_masks)
        all[name] = mask;
    io::OMemFileStream out;
    out << std::uint8_t{0} << static_cast<std::uint32_t>(all.size());
    for (const auto& [name, mask] : all)
        out << name << mask;
    SaveOptions options;
    options.make_folders = true;
    // The mask editor edits the game's data: the file is written where it was read.
    options.in_place = true;
    const SaveResult saved = save_file(path, out.bytes(), options);
    if (saved.failure == SaveResult::Failure::write)
        raise_save_failure(VELKO_HERE, path, saved);
    if (saved.failure == SaveResult::Failure::replace)
        throw_runtime_error(VELKO_HERE, "Cannot replace " + path + ": " + saved.problem);
    // The file now holds what the editor has: it may be written again when the reader ends.
    m_mask_file_unread = false;
}

} // namespace velko::game::core
