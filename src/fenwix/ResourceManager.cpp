#include "fenwix/ResourceManager.h"

namespace velko::fenwix {

ResourceManager::ResourceManager(Zest::ZestAppBase* app) : Zest::ResourceManager(app) {}
ResourceManager::~ResourceManager() = default;

std::int32_t ResourceManager::start_loading(const std::string&) { return 0; }
bool ResourceManager::load_next() { return false; }
bool ResourceManager::LoadImageRes(ImageRes* res) { return Zest::ResourceManager::LoadImageRes(res); }
bool ResourceManager::LoadFontRes(FontRes* res) { return Zest::ResourceManager::LoadFontRes(res); }
bool ResourceManager::LoadSoundRes(SoundRes* res) { return Zest::ResourceManager::LoadSoundRes(res); }

std::string data_folder_resource_path(const std::string& path) { return path; }

} // namespace velko::fenwix
