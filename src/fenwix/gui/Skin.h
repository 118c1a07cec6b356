#pragma once
// The game's read-only source of layout and look: positions, sizes, colours, fonts, images,
// animations, texts and free-form values addressed by slash-separated paths ("menu/buttons/ok").
// A skin flattens its XML files into maps keyed path + "/@" + attribute (a text run: its path);
// every typed reader also makes the value an editable property, so that a value set in the property
// files overrides the skin and the skin's values show up in the editors. Such a property is saved
// only once its value is changed in the program; one merely read stays the skin's, so a later edit
// of the skin shows. Images and fonts are found by id in the wrapper's resource manager, which the
// resources skin fills from the resource manifest.
//
// Two skins serve the program: the resources skin (skin: the language's skin file, its texts and the
// manifest) and the common skin (common_skin: one file for every language). Both are installed for
// the level model as well (logic/game/SkinServices.h).
//
// Threads: the level-loading worker asks for pictures (image_file, animation, the frame tables)
// while the main thread uses the skin; those two caches share one lock. Everything else is
// main-thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>

#include "base/Point2.h"
#include "base/SkinLanguage.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Color.h"
#include "logic/game/SkinServices.h"

namespace Zest {
class Font;
class Image;
} // namespace Zest

namespace velko::fenwix {

class AnimationData;
class ResourceManager;

class Skin : public game::logic::SkinServices {
public:
    // Flattened values: narrow key -> value (narrowed once, every value reader wants it narrow).
    // Their entries are only ever added, so they are carved out of blocks the skin owns.
    using Values = std::pmr::map<std::string, std::string, std::less<>>;
    using Texts = std::map<std::string, std::u16string, std::less<>>;

    // An empty skin; the files are read by read_values / read_texts. common chooses the property
    // manager the readers work with (property_manager when set, else user_property_manager).
    Skin(bool common, std::string language, ResourceManager* resources);
    ~Skin() override;
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Flattens the file into the values (texts); a missing file or an XML error keeps what was read.
    void read_values(const std::string& path);
    void read_texts(const std::string& path);

    bool common() const { return m_common; }
    const std::string& language() const { return m_language; }
    ResourceManager* resources() const { return m_resources; }
    const Values& values() const { return m_values; }
    const Texts& texts() const { return m_texts; }

    // ---- Values --------------------------------------------------------------------------------
    // The skin's own text at path/@name, empty when missing; no property involved.
    std::string attribute(const std::string& path, const std::string& name) const;
    // Whether a property or the skin has the value of the full key (path + "/@" + name); a skin
    // value found is registered as a property. A key without "@" raises.
    bool value_exist(const std::string& key) const override;
    bool value_exist_at(const std::string& path, const std::string& name) const override;
    // The readers below answer a property of the group path when it has one (nothing is written);
    // otherwise the skin's value, which they then register.
    std::string string(const std::string& path, const std::string& name) const override;
    // True only for "true" in any letter case; a missing value reads "false".
    bool boolean(const std::string& path, const std::string& name) const;
    // The whole text must be a number (no locale). Without a default a text that is not one raises
    // the cast error; with one the default is answered (and registered). A property text that is
    // not a number raises in both cases.
    float read_float(const std::string& path, const std::string& name, bool has_default, float default_value) const;
    float float_value(const std::string& path, const std::string& name) const override;
    float float_value(const std::string& path, const std::string& name, float default_value) const;
    // The float truncated toward zero, clamped to the int32 range first.
    std::int32_t int_value(const std::string& path, const std::string& name) const override;
    std::int32_t int_value(const std::string& path, const std::string& name, std::int32_t default_value) const;
    // A count (or a rate) the program makes that many things by, read from path/@name: stars, the
    // points of a path, coins. A value above maximum, or not a number, is the skin's fault: it raises
    // "Bad skin value: <path>/@<name> = <value> in <file>: ..." (a runtime error, the file being the
    // one read_values read). Else the value comes back (what a negative one means is the reader's).
    float checked_count(const std::string& path, const std::string& name, float value, float maximum) const;
    // The same, as a whole count: the checked value truncated, a negative one counting as 0.
    std::int32_t whole_count(const std::string& path, const std::string& name, float value,
                             std::int32_t maximum) const;
    // The attributes "dimensions", "position", "offset": two integers with one separator (any
    // non-blank character, blanks before each number allowed: "10;20", "10; 20"); anything else (0, 0).
    math::Dimensions2<std::int32_t> dimensions(const std::string& path) const;
    math::Point2<std::int32_t> position(const std::string& path) const;
    math::Point2<std::int32_t> offset(const std::string& path) const;
    // The attribute "color": three integers (alpha 255) or four or five (the fourth is alpha), read
    // as the pairs; fewer than three give opaque black.
    Zest::Color color(const std::string& path) const;
    // The font whose id is the attribute "id"; null for an empty id, else as font (raises).
    Zest::Font* font_by_id(const std::string& path) const;

    // The data folder + the attribute "path", with every occurrence of each replacement's key
    // replaced (in key order). Values holding later keys multiply the text: past 64 Ki characters
    // (or four times its length) it stops growing, and that is logged.
    std::string data_path(const std::string& path) const;
    std::string data_path_with(const std::string& path, const std::map<std::string, std::string>& replacements) const;
    // The picture file named by data_path (path), as animation.
    Zest::SharedImageHandle path_image(const std::string& path, bool uncached) const;

    // ---- Texts ---------------------------------------------------------------------------------
    // The key's text; when missing, the key widened through Windows-1251.
    std::u16string text(const std::string& key) const override;
    bool has_text(const std::string& key) const;
    // The text with every occurrence of each pair's key replaced by its value, pairs in key order.
    // A value holding its own key is not searched again for that pair; the text stops growing as
    // data_path_with's does.
    std::u16string text_with(const std::string& key, const std::map<std::u16string, std::u16string>& replacements) const;

    // ---- Resources -----------------------------------------------------------------------------
    // The loaded image resource of the id; null when undeclared or not loaded.
    Zest::Image* find_image(const std::string& id) const;
    // As find_image; null raises "Image resource not found: <id>".
    Zest::Image* image(const std::string& id) const;
    Zest::Font* find_font(const std::string& id) const;
    // As find_font; null raises "Font resource not found: <id>".
    Zest::Font* font(const std::string& id) const;
    // Loads the group unless it is loaded; a failure is logged and raised with the manager's text.
    void load_resources(const std::string& group) const;

    // ---- Pictures by file ----------------------------------------------------------------------
    // The picture file, cached by the path as given (a failed path too, so it is not tried again
    // unless uncached); loaded from the language's data folder first (relative_data_path), else from
    // the path. The handle keeps the picture alive for its holder whatever happens to the cache.
    // Empty when nothing loads.
    Zest::SharedImageHandle animation(const std::string& path, bool uncached) const;
    // The same for the level model; never throws.
    Zest::SharedImageHandle image_file(const std::string& path, bool no_cache) override;
    // The frame table of the image: from the "_anim.dat" beside its file when one reads, else its
    // cels. Cached by the image's file name unless uncached; an image without a file name gets a
    // fresh table of its cels.
    std::shared_ptr<AnimationData> animation_data(const Zest::Image& image, bool uncached) const;
    // The frame table of the picture file: the cache, else its "_anim.dat", else the cels of the
    // picture (loaded without caching it); empty when the picture does not load.
    std::shared_ptr<AnimationData> animation_data_cached(const std::string& name, bool uncached) const;
    // Forgets the cached pictures; handles given out keep theirs.
    void clear_image_cache() const;
    // Forgets the cached pictures that no handle holds any more (what a closed screen left behind),
    // so that their memory goes; a picture still held stays cached, so an ask for it finds the same
    // one, and a failed path stays remembered. Unless wait_for_loads, a cache busy with a load (the
    // level-loading worker's) is left as it is and false comes back.
    bool release_unheld_images(bool wait_for_loads = true) const;
    // Whether the image cache has an entry under the path (a failed path included).
    bool image_cached(const std::string& path) const;
    // Forgets the cached frame tables (the places editor reads the objects' pictures anew).
    void clear_animation_data_cache() const;

private:
    // The holder-free fast path: the chosen manager's property text, when it has the property.
    bool property_text_(const std::string& path, const std::string& name, std::string& text) const;
    // Registers the skin's result (as text) through a holder and answers the stored text.
    std::string register_text_(const std::string& path, const std::string& name, const std::string& text) const;
    const std::string* find_value_(const std::string& path, const std::string& name) const;
    // The pair form: the property's text when there is one, else the skin's pair registered
    // through the holder's point reader.
    math::Point2<std::int32_t> pair_(const std::string& path, const std::string& name) const;
    std::shared_ptr<Zest::Image> load_picture_(const std::string& path) const;
    Zest::SharedImageHandle animation_locked_(const std::string& path, bool uncached) const;
    std::shared_ptr<AnimationData> animation_data_locked_(const Zest::Image& image, bool uncached) const;
    std::shared_ptr<AnimationData> load_animation_file_locked_(const std::string& name, bool uncached) const;

    bool m_common;
    std::pmr::monotonic_buffer_resource m_value_entries;  // before m_values, which it outlives
    Values m_values{&m_value_entries};
    std::string m_values_file;  // named in errors
    Texts m_texts;
    std::string m_language;
    ResourceManager* m_resources;  // not owned

    // Both caches, held through a miss's load so that one path loads once.
    mutable std::mutex m_cache_lock;
    mutable std::map<std::string, std::shared_ptr<Zest::Image>> m_image_cache;
    mutable std::map<std::string, std::shared_ptr<AnimationData>> m_animation_cache;
};

// ---- The two skins and their set-up -----------------------------------------------------------

// Null before create_skin / create_common_skin.
Skin* skin();
Skin* common_skin();
// The resources skin; raises when it is not created.
Skin& existing_skin();
// Builds the resources skin from the file names set below: the manifest and its localized companion
// (read into resources, their results not checked), the skin file and the texts file; makes it
// current (a previous one goes) and installs it for the level model.
void create_skin(ResourceManager* resources);
// Builds the common skin from the common skin file and installs it.
void create_common_skin(ResourceManager* resources);
// Destroys the resources skin (uninstalled); skin () is then null.
void destroy_skin();
// Destroys the common skin, for the end of the program (before its application goes).
void destroy_common_skin();

// A screen went (its destructor says so): the pictures it alone held wait in the resources skin's
// cache until release_pictures_left_behind.
void note_screen_gone();
// A level's or a mini-game's screen went (its destructor says so): as note_screen_gone, and the
// next give_back_memory_left_behind has the allocator give back to the system the memory it keeps
// free. A level frees tens of megabytes in blocks that the allocator would otherwise keep resident
// for itself, a little more after each room.
void note_level_gone();
// When a screen went since the last call, the resources skin's cache lets go of the pictures no
// handle holds (Skin::release_unheld_images); a cache busy with a load is tried again at the next
// call. The session controller calls it at every step.
void release_pictures_left_behind();
// Once a level or mini-game went since the last call, the free memory goes back
// (give_back_free_memory). A level's and a mini-game's screen call it as they are made, when the
// screen changes anyway (a level's loading picture comes next): the walk over the heap takes 10 to
// 100 ms, a stall the player saw as the map came back when it ran in the step after the room went.
void give_back_memory_left_behind();
// The allocator gives the whole pages it holds free back to the system (malloc_trim on the GNU C
// library, nothing elsewhere). Walks the heap: meant for the moment a level has gone, not for every
// step.
void give_back_free_memory();
// How often the free memory was given back since the program started (tests follow it).
std::uint64_t free_memory_given_back();

// Null counts as empty. The language and the texts file: base/SkinLanguage.h.
void set_skin_file(const char* path);
std::string skin_file();
void set_common_skin_file(const char* path);
std::string common_skin_file();
// "properties/resources.xml" until set.
void set_resources_file(const std::string& path);
std::string resources_file();
// The manifest's language companion: "_" + language before the last "." of the file name (after
// the name when it has none).
std::string localized_resources_file(const std::string& path, const std::string& language);
// "data/" until set; put in front of "path" values.
void set_data_folder(const std::string& folder);
std::string data_folder();
// (0, 0) until set.
void set_screen_size(std::int32_t width, std::int32_t height);
math::Dimensions2<std::int32_t> screen_size();

} // namespace velko::fenwix
