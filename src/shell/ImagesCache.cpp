/*
 * Keeps loaded pictures in three maps: picture files, object presentations and shadows. Each map
 * is filled on the first request and answers from the map after that, and a failed load is cached
 * as an empty pointer too. File and shadow pictures come through the resources skin. Object
 * pictures come through the reader, which has to be set before object_image can load anything. add
 * stores a picture made elsewhere under its own file path, and remove and clear drop entries.
 */
#include "shell/ImagesCache.h"

#include <ostream>

#include "campaign/ObjsDataReader.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "logic/catalogue/PresentationData.h"

namespace velko::game::gui {

namespace {

bool is_empty(const ImagesCache::ImagePtr& image)
{
    return image.GetImage() == nullptr;
}

// A picture file through the resources skin, the skin's own cache left out; empty without a skin.
ImagesCache::ImagePtr skin_picture(const std::string& path)
{
    fenwix::Skin* resources = fenwix::skin();
    if (resources == nullptr)
        return {};
    return resources->animation(path, true);
}

} // namespace

ImagesCache::ImagesCache() = default;

ImagesCache::~ImagesCache() = default;

void ImagesCache::set_objs_data_reader(const core::ObjsDataReader* reader)
{
    m_objs_data_reader = reader;
}

ImagesCache::ImagePtr ImagesCache::image(const std::string& file_name, bool log_failure)
{
    if (const auto found = m_images.find(file_name); found != m_images.end())
        return found->second;
    // Cached before anything else, a failure too: it is not tried again until removed.
    ImagePtr loaded = load_file(file_name);
    m_images[file_name] = loaded;
    // This logging runs only on a first request, since later calls return from the map. It logs
    // the directory and whether the .png exists even when the load worked; only an empty result
    // fails the expectation.
    if (log_failure) {
        PathBuffer directory;
        current_directory(directory);
        info_log() << "current_directory = \"" << directory << "\")" << std::endl;
        const std::string png = file_name + ".png";
        info_log() << "File::exists(" << png << ") = " << (File::exists(png.c_str()) ? 1 : 0) << std::endl;
        if (is_empty(loaded))
            expect_failed(("Could not load image: " + file_name).c_str());
    }
    return loaded;
}

ImagesCache::ImagePtr ImagesCache::object_image(const std::string& presentation_name)
{
    if (const auto found = m_object_images.find(presentation_name); found != m_object_images.end())
        return found->second;
    // The object and shadow maps have no single-entry removal; only clear empties them.
    ImagePtr loaded = load_object(presentation_name);
    m_object_images[presentation_name] = loaded;
    return loaded;
}

ImagesCache::ImagePtr ImagesCache::shadow_image(const std::string& shadow_name)
{
    if (const auto found = m_shadow_images.find(shadow_name); found != m_shadow_images.end())
        return found->second;
    ImagePtr loaded = load_shadow(shadow_name);
    m_shadow_images[shadow_name] = loaded;
    return loaded;
}

void ImagesCache::add(const ImagePtr& image)
{
    if (is_empty(image)) {
        expect_failed("image");
        return;
    }
    // The key is the picture's own file path, so that path must be set before the picture is
    // added. A second picture with the same path replaces the first.
    m_images[image.GetImage()->mFilePath] = image;
}

bool ImagesCache::contains(const std::string& file_name) const
{
    return m_images.find(file_name) != m_images.end();
}

void ImagesCache::remove(const std::string& file_name)
{
    const std::size_t n = m_images.erase(file_name);
    // Removing a name that is not cached fails the expectation.
    EXPECT(n == 1);
}

void ImagesCache::clear()
{
    m_images.clear();
    m_object_images.clear();
    m_shadow_images.clear();
}

ImagesCache::ImagePtr ImagesCache::load_file(const std::string& file_name)
{
    return skin_picture(file_name);
}

ImagesCache::ImagePtr ImagesCache::load_object(const std::string& presentation_name)
{
    // Only the game desktop's cache asks for object images, and it sets its reader first.
    if (m_objs_data_reader == nullptr) {
        expect_failed("objs_data_reader");
        return {};
    }
    return m_objs_data_reader->load_image(presentation_name, true);
}

ImagesCache::ImagePtr ImagesCache::load_shadow(const std::string& shadow_name)
{
    // A name that would leave the shadows folder loads nothing.
    if (!logic::accept_image_name(shadow_name))
        return {};
    // Shadows are looked up in a shadows folder under the objects images folder.
    return skin_picture(core::ObjsDataReader::objects_images_folder() + "/shadows/" + shadow_name);
}

} // namespace velko::game::gui
