/*
 * Keeps the two application-data paths in file-level strings guarded by one mutex, and builds the
 * user's folder on demand from the sub-path and the platform's data home.
 */
#include "framework/app/AppDataFolders.h"

#include <mutex>

#include "base/Encoding.h"
#include "base/Paths.h"
#include "framework/app/PathUtils.h"
#include "framework/app/SystemQueries.h"
#include "platform/Folders.h"

namespace Zest {

namespace {

std::mutex g_folders_mutex;
std::string g_app_data_folder;
std::string g_user_subfolder;
std::string g_user_folder;

} // namespace

void SetAppDataFolder(const std::string& path)
{
    // Before Vista the call leaves the stored folder as it was.
    if (!IsVistaOrLater())
        return;
    std::lock_guard lock(g_folders_mutex);
    // An empty path would otherwise become the root folder.
    if (path.empty())
        g_app_data_folder.clear();
    else
        g_app_data_folder = velko::is_path_separator(path.back()) ? path : path + "/";
}

std::string GetAppDataFolder()
{
    std::lock_guard lock(g_folders_mutex);
    return g_app_data_folder;
}

void SetUserAppDataSubfolder(const std::string& subpath)
{
    std::lock_guard lock(g_folders_mutex);
    // A different sub-path drops the cached folder, so the next GetUserAppDataFolder builds it
    // again.
    if (subpath != g_user_subfolder)
        g_user_folder.clear();
    g_user_subfolder = subpath;
}

std::string GetUserAppDataFolder()
{
    std::lock_guard lock(g_folders_mutex);
    if (!g_user_folder.empty())
        return g_user_folder;
    if (g_user_subfolder.empty())
        return {};
    const std::string home = platform::data_home();
    if (home.empty())
        return {};
    // The home directory is created before its UTF-8 path is converted and joined with the
    // sub-path. Empty results are never cached.
    detail::MakeSystemDirectories(home);
    g_user_folder = velko::utf8_to_cp1251(home) + "/" + g_user_subfolder;
    return g_user_folder;
}

} // namespace Zest
