#pragma once
// Pictures kept by name, so that every user loads each one once: pictures by file name, object
// presentation images and shadow images, in three separate maps. The cache never evicts on its own:
// an entry stays until it is removed, the cache is cleared or destroyed. A failed load is cached as
// an empty handle (so it is not tried again until removed); callers test what they get. Handles
// given out keep their pictures whatever the cache does afterwards. Main thread only.
#include <map>
#include <string>

#include "framework/display/SharedImage.h"

namespace velko::game::core {
class ObjsDataReader;
} // namespace velko::game::core

namespace velko::game::gui {

class ImagesCache {
public:
    using ImagePtr = Zest::SharedImageHandle;

    ImagesCache();
    virtual ~ImagesCache();
    ImagesCache(const ImagesCache&) = delete;
    ImagesCache& operator=(const ImagesCache&) = delete;

    // The source of object and shadow images; not owned.
    void set_objs_data_reader(const core::ObjsDataReader* reader);

    // The cached picture of the file name, else loaded through the resources skin (its own caching
    // off) and cached, empty too. With log_failure the working folder and whether "<name>.png"
    // exists go to the info log, and an empty result reports "Could not load image: <name>".
    ImagePtr image(const std::string& file_name, bool log_failure);
    // The presentation's image, loaded through the reader on first use.
    ImagePtr object_image(const std::string& presentation_name);
    // The shadow's image, from the objects images folder's "shadows" folder on first use.
    ImagePtr shadow_image(const std::string& shadow_name);

    // Stores the caller's picture under the file name it carries, replacing one of that name. An
    // empty handle reports "image" and stores nothing.
    void add(const ImagePtr& image);
    bool contains(const std::string& file_name) const;
    // Erases the name from the pictures; a name not cached reports "n == 1".
    void remove(const std::string& file_name);
    // Empties all three maps.
    void clear();

protected:
    // The loads behind the three lookups (tests count them).
    virtual ImagePtr load_file(const std::string& file_name);
    virtual ImagePtr load_object(const std::string& presentation_name);
    virtual ImagePtr load_shadow(const std::string& shadow_name);

private:
    std::map<std::string, ImagePtr> m_images;
    const core::ObjsDataReader* m_objs_data_reader = nullptr;
    std::map<std::string, ImagePtr> m_object_images;
    std::map<std::string, ImagePtr> m_shadow_images;
};

} // namespace velko::game::gui
