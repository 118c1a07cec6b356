#include "framework/resources/ResourceManager.h"

#include <utility>

namespace Zest {

ResourceManagerException::ResourceManagerException(std::string message) : mMessage(std::move(message)) {}
ResourceManagerException::~ResourceManagerException() = default;
const char* ResourceManagerException::what() const noexcept { return mMessage.c_str(); }

ResourceManager::BaseRes::~BaseRes() = default;
void ResourceManager::BaseRes::DeleteResource() {}
ResourceManager::ImageRes::ImageRes() { mType = ResType_Image; }
void ResourceManager::ImageRes::DeleteResource() { mImage.Release(); }
ResourceManager::SoundRes::SoundRes() { mType = ResType_Sound; }
void ResourceManager::SoundRes::DeleteResource() {}
ResourceManager::FontRes::FontRes() { mType = ResType_Font; }
ResourceManager::FontRes::~FontRes() = default;
void ResourceManager::FontRes::DeleteResource() {}

void ParseIntList(const std::string&, std::vector<std::int32_t>* values) { values->assign(1, 0); }

ResourceManager::ResourceManager(ZestAppBase* app) : mApp(app) {}
ResourceManager::~ResourceManager() = default;

bool ResourceManager::ParseCommonResAttributes(XMLItem*, BaseRes*, ResMap*) { return false; }
bool ResourceManager::ParseSoundResource(XMLItem*) { return false; }
bool ResourceManager::ParseImageResource(XMLItem*) { return false; }
bool ResourceManager::ParseFontResource(XMLItem*) { return false; }
bool ResourceManager::ParseSetDefaults(XMLItem*) { return false; }
bool ResourceManager::ParseResources() { return false; }
void ResourceManager::DeleteResources(const std::string&) {}
void ResourceManager::DeleteMap(ResMap*, const std::string&) {}
bool ResourceManager::LoadImageRes(ImageRes*) { return false; }
bool ResourceManager::LoadFontRes(FontRes*) { return false; }
bool ResourceManager::LoadSoundRes(SoundRes*) { return false; }
bool ResourceManager::LoadNextResource() { return false; }
void ResourceManager::ResourceLoadedHook(BaseRes*) {}
void ResourceManager::StartLoadResources(const std::string&) {}
bool ResourceManager::LoadResources(const std::string&) { return false; }
SharedImageHandle ResourceManager::GetImageThrow(const std::string&) { return {}; }
int ResourceManager::GetSoundThrow(const std::string&) { return -1; }
Font* ResourceManager::GetFontThrow(const std::string&) { return nullptr; }
bool ResourceManager::ParseResourcesFile(const std::string&) { return false; }
bool ResourceManager::IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }
int ResourceManager::GetNumResources(const std::string&) const { return 0; }
SharedImageHandle ResourceManager::GetImageById(const std::string&) const { return {}; }
Font* ResourceManager::GetFontById(const std::string&) const { return nullptr; }
SharedImageHandle ResourceManager::GetImageAutoLoad(const std::string&) { return {}; }
Font* ResourceManager::GetFontAutoLoad(const std::string&) { return nullptr; }
bool ResourceManager::Fail(const std::string&) { return false; }
bool ResourceManager::DoParseResources() { return false; }
bool ResourceManager::LoadAlphaImage(ImageRes*, const SharedImageHandle&) { return false; }
bool ResourceManager::LoadAlphaGridImage(ImageRes*, const SharedImageHandle&) { return false; }

} // namespace Zest
