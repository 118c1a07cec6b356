#pragma once
// The application-data folders: the common one, set by the application, and the user's, below the
// system's data folder. Narrow (Windows-1251) paths; safe from any thread.
#include <string>

namespace Zest {

// The common data folder, stored with "/" appended unless it ends with a separator; an empty path
// clears it. Not created here.
void SetAppDataFolder(const std::string& path);
std::string GetAppDataFolder();
// The product's sub-path below the user's application-data folder (normally ending in a separator).
void SetUserAppDataSubfolder(const std::string& subpath);
// $XDG_DATA_HOME + "/" + the sub-path, kept once found; empty (and not kept) while the sub-path is
// empty or no data folder is known.
std::string GetUserAppDataFolder();

} // namespace Zest
