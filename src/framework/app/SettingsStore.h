#pragma once
// The store behind the application's registry values: one small XML file per registry key,
// "settings.xml" in the user's configuration folder + the key with each "\" a folder. A value name's
// part before its last "\" is a nested element of that file. Each value keeps its type number and
// its exact bytes.
//
// Every call reads the file anew: several instances (screensaver mode) may share it. A write that
// changes something rewrites the whole file through the safe save, so an interrupted write leaves
// the old file. A write or an erase holds an advisory lock on "settings.xml.lock" beside the file
// from its read to its save, so that changes made by several processes at once are all kept. A damaged file is logged with its path and line, kept as "<file>.bad" and read as
// empty. The file is UTF-8, its byte-order mark optional (a hand edit may drop it); narrow texts
// (key, names, paths) are Windows-1251.
#include <cstdint>
#include <string>
#include <vector>

namespace Zest {

// Value types, as the registry numbers them.
constexpr std::uint32_t kSettingsString = 1;
constexpr std::uint32_t kSettingsBinary = 3;
constexpr std::uint32_t kSettingsDword = 4;

struct SettingsValue {
    std::uint32_t mType = 0;
    std::vector<std::uint8_t> mData;
};

class SettingsStore {
public:
    // An empty key, or one with an empty, "." or ".." segment (an absolute path included) or a
    // control character, gives a store that reads nothing and writes nothing.
    explicit SettingsStore(const std::string& registryKey);
    // Whether the key can name a store at all (the configuration folder aside).
    static bool IsSafeKey(const std::string& registryKey);

    bool IsUsable() const { return !mPath.empty(); }
    // The settings file; empty when the store is not usable.
    const std::string& GetPath() const { return mPath; }

    bool Read(const std::string& name, SettingsValue& value) const;
    // False when nothing could be stored (unusable store or name, failed save).
    bool Write(const std::string& name, const SettingsValue& value) const;
    // False when there was no such value or the file could not be saved.
    bool Erase(const std::string& name) const;

private:
    std::string mPath;
};

} // namespace Zest
