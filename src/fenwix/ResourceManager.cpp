/*
 * Maps the path of each image, font and sound record into the data folder's form before the base
 * manager loads it, and loads a group one resource at a time. start_loading resets the counters,
 * load_next counts each success and marks the group loaded when it runs out, and the three Load
 * overrides rewrite the record's path in place.
 */
#include "fenwix/ResourceManager.h"

#include "base/Error.h"
#include "base/Paths.h"
#include "base/PropertyManager.h"

namespace velko::fenwix {

std::string data_folder_resource_path(const std::string& path)
{
    const std::string mapped = FenwixPropertyManager::relative_data_path(path);
    // A name without extension may stand for a file with any of them.
    const std::string pattern = split_path(mapped).extension.empty() ? mapped + ".*" : mapped;
    // The mapped path wins only when a file matches it; a mapped name without extension is
    // searched as name.* so any extension counts.
    return FileFinder(pattern.c_str()).found() ? mapped : path;
}

ResourceManager::ResourceManager(Zest::ZestAppBase* app) : Zest::ResourceManager(app) {}

ResourceManager::~ResourceManager() = default;

std::int32_t ResourceManager::start_loading(const std::string& group)
{
    StartLoadResources(group);  // clears the error
    // Reset here, so loaded_count covers only this group's run.
    m_loaded = 0;
    m_total = GetNumResources(group);
    return m_total;
}

bool ResourceManager::load_next()
{
    if (LoadNextResource()) {
        ++m_loaded;
        return true;
    }
    // A false load without an error means the group has no resources left.
    if (!HadError()) {
        // Before any start there is no group to complete.
        if (mCurResGroupList != nullptr)
            mLoadedGroups.insert(mCurResGroup);
        return false;
    }
    throw_runtime_error(VELKO_HERE, "Can't load resources");
}

bool ResourceManager::LoadImageRes(ImageRes* res)
{
    // Written back into the record, so the mapped path is the one the record keeps from now on.
    res->mPath = data_folder_resource_path(res->mPath);
    return Zest::ResourceManager::LoadImageRes(res);
}

bool ResourceManager::LoadFontRes(FontRes* res)
{
    res->mPath = data_folder_resource_path(res->mPath);
    return Zest::ResourceManager::LoadFontRes(res);
}

bool ResourceManager::LoadSoundRes(SoundRes* res)
{
    res->mPath = data_folder_resource_path(res->mPath);
    return Zest::ResourceManager::LoadSoundRes(res);
}

} // namespace velko::fenwix
