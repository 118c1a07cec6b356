#pragma once
// The resource manager the game uses. Each resource path is first mapped into the data folder's
// form (language folder, lower case) and used in that form for good when a file matches there.
// A group also loads step by step with counters, so that a loading screen can load a few
// resources per frame and show progress; a failing step throws.
#include <cstdint>
#include <string>

#include "framework/resources/ResourceManager.h"

namespace velko::fenwix {

class ResourceManager : public Zest::ResourceManager {
public:
    explicit ResourceManager(Zest::ZestAppBase* app);
    ~ResourceManager() override;

    // Clears the error, starts the group and returns its resource count (program records aside).
    std::int32_t start_loading(const std::string& group);
    // True after a resource was loaded; false when the group is complete, which then counts as
    // loaded. Throws a runtime error "Can't load resources" when a load fails (GetErrorText tells
    // which resource).
    bool load_next();
    // Resources loaded since start_loading; those loaded before are passed over uncounted.
    std::int32_t loaded_count() const { return m_loaded; }

protected:
    bool LoadImageRes(ImageRes* res) override;
    bool LoadFontRes(FontRes* res) override;
    bool LoadSoundRes(SoundRes* res) override;

private:
    std::int32_t m_total = 0;
    std::int32_t m_loaded = 0;
};

// The record's path mapped into the data folder, when a file matches it there (any extension
// when its name has none); else the path unchanged.
std::string data_folder_resource_path(const std::string& path);

} // namespace velko::fenwix
