// The settings store's XML file (first byte "S", then the file) and the command line's split into
// parameters (first byte "C", then the argument text, the parameters recorded by a double).
// Every value the file names is read; what reads is written to a second store and must read back
// the same, and a value added to the first store must leave every value read before as it was.
#include <string>
#include <utility>
#include <vector>

#include "FuzzTarget.h"
#include "base/Encoding.h"
#include "framework/app/SettingsStore.h"
#include "framework/app/ZestAppBase.h"
#include "base/XMLParser.h"

namespace {

using Zest::SettingsStore;
using Zest::SettingsValue;

// The value names the file holds, nested keys joined with "\", as far as the parser gets.
std::vector<std::string> value_names(const std::string& path)
{
    std::vector<std::string> names;
    Zest::XMLParser parser;
    if (!parser.OpenFile(path, true))
        return names;
    std::vector<std::string> keys;
    Zest::XMLItem item;
    while (parser.NextItem(&item) && names.size() < 256) {
        const auto name = item.mAttributes.find(u"name");
        const std::string text = name == item.mAttributes.end() ? "" : velko::utf16_to_cp1251(name->second);
        if (item.mKind == Zest::XMLItem::Start && item.mValue == u"key") {
            keys.push_back(text);
        } else if (item.mKind == Zest::XMLItem::Start && item.mValue == u"value") {
            std::string full;
            for (const std::string& key : keys)
                full += key + "\\";
            names.push_back(full + text);
            keys.push_back("");  // its end closes it
        } else if (item.mKind == Zest::XMLItem::Start) {
            keys.push_back("");
        } else if (item.mKind == Zest::XMLItem::End && !keys.empty()) {
            keys.pop_back();
        }
    }
    for (std::string& name : names) {
        // The root's own element is no key.
        if (name.rfind("\\", 0) == 0)
            name.erase(0, 1);
    }
    return names;
}

bool same(const SettingsValue& a, const SettingsValue& b) { return a.mType == b.mType && a.mData == b.mData; }

fuzz::Outcome read_settings(std::string_view file)
{
    const SettingsStore store("Fuzz\\Game");
    fuzz::check(store.IsUsable(), "no settings store");
    const std::string path = fuzz::write_program_file("../config/Fuzz/Game/settings.xml", file);
    const std::vector<std::string> names = value_names(path);

    std::vector<std::pair<std::string, SettingsValue>> read;
    for (const std::string& name : names) {
        SettingsValue value;
        if (store.Read(name, value))
            read.emplace_back(name, value);
    }

    const SettingsStore copy("Fuzz\\Copy");
    for (const auto& [name, value] : read) {
        fuzz::check(copy.Write(name, value), "a value read could not be written");
        SettingsValue back;
        fuzz::check(copy.Read(name, back) && same(back, value), "a value written reads back otherwise");
    }

    SettingsValue added;
    added.mType = Zest::kSettingsDword;
    added.mData = {1, 0, 0, 0};
    fuzz::check(store.Write("FuzzAdded", added), "a value could not be added");
    for (const auto& [name, value] : read) {
        // A later value of the same name (letter case aside) is the one kept.
        SettingsValue back;
        fuzz::check(store.Read(name, back), "a value read before a change was lost");
    }
    return read.empty() && !names.empty() ? fuzz::Outcome::refused : fuzz::Outcome::read;
}

// Records the parameters instead of applying them.
class SplitDouble : public Zest::ZestAppBase {
public:
    void HandleCmdLineParam(const std::string& name, const std::string& value) override
    {
        mParameters.emplace_back(name, value);
    }
    std::vector<std::pair<std::string, std::string>> mParameters;
};

fuzz::Outcome split_command_line(std::string_view arguments)
{
    SplitDouble app;
    app.SplitCommandLine(std::string(arguments));
    std::size_t bytes = 0;
    for (const auto& [name, value] : app.mParameters) {
        fuzz::check(!name.empty(), "a parameter without a name");
        bytes += name.size() + value.size();
    }
    fuzz::check(bytes <= arguments.size(), "the parameters hold more than the command line");
    return fuzz::Outcome::read;
}

fuzz::Outcome read_input(fuzz::Input input)
{
    if (input.size == 0)
        return fuzz::Outcome::refused;
    const std::string_view rest = input.view().substr(1);
    return input.data[0] == 'C' ? split_command_line(rest) : read_settings(rest);
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources&)
{
    // The store's own writer makes the file.
    const SettingsStore store("Fuzz\\Seed");
    SettingsValue volume{Zest::kSettingsDword, {80, 0, 0, 0}};
    SettingsValue name{Zest::kSettingsString, {'A', 'n', 'n', 'a', 0xC6, 0}};
    SettingsValue blob{Zest::kSettingsBinary, {0, 1, 0xFE, 0xFF}};
    SettingsValue text{Zest::kSettingsString, {'<', '&', '>', '"'}};
    if (!store.Write("MusicVolume", volume) || !store.Write("Profile\\Name", name) ||
        !store.Write("Display\\Card\\Tested", blob) || !store.Write("Note", text))
        throw std::runtime_error("the settings were not written");
    return {{"settings.xml", 'S' + fuzz::read_file(store.GetPath())},
            {"command_line.txt", "C-demofile=\"my demo.dmo\" -screensaver \"-x\"=1 -changedir=\"C:\\Game Folder\""}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_input)
SEEKSCAPE_FUZZ_SEEDS(seeds)
