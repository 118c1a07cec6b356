#include "framework/app/SettingsStore.h"

#include <cstddef>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/SafeSave.h"
#include "base/StringUtils.h"
#include "base/TextConversion.h"
#include "base/XMLParser.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

namespace Zest {

namespace {

velko::Logger s_log_error("Settings", velko::Logger::error_flag);

// Calls of this process take turns on the file; a change takes the lock beside the file as well, so
// that the read-modify-write of another process cannot interleave and drop it.
std::mutex s_fileMutex;
// Damaged files already reported, so that the reads of one start-up log a file once.
std::set<std::string> s_reportedDamage;

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool HasControl(std::string_view text)
{
    for (char c : text)
        if (IsControl(c))
            return true;
    return false;
}

// Names compare as the registry compares them: letter case aside.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && velko::to_lower_copy(a) == velko::to_lower_copy(b);
}

std::vector<std::string> Split(const std::string& text, bool slashToo)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\\' || (slashToo && c == '/'))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The key's folder below the configuration folder ("A/B"); empty when the key is unsafe as a path.
std::string KeyFolder(const std::string& key)
{
    if (key.empty() || HasControl(key))
        return std::string();
    std::string folder;
    for (const std::string& segment : Split(key, true)) {
        if (segment.empty() || segment == "." || segment == "..")
            return std::string();
        if (!folder.empty())
            folder += '/';
        folder += segment;
    }
    return folder;
}

// A value name split at its "\": the nested keys and the value's own name. False for a name the file
// cannot hold: a control character, an empty nested key, or one ending with "/" (the reader would
// take that for the end of an empty element).
bool SplitValueName(const std::string& name, std::vector<std::string>& keys, std::string& valueName)
{
    if (HasControl(name))
        return false;
    keys = Split(name, false);
    valueName = keys.back();
    keys.pop_back();
    for (const std::string& key : keys)
        if (key.empty() || key.back() == '/')
            return false;
    return true;
}

struct Node {
    std::string mName;
    std::vector<std::pair<std::string, SettingsValue>> mValues;
    std::vector<Node> mKeys;

    Node* FindKey(const std::string& name)
    {
        for (Node& key : mKeys)
            if (SameName(key.mName, name))
                return &key;
        return nullptr;
    }
    SettingsValue* FindValue(const std::string& name)
    {
        for (auto& [valueName, value] : mValues)
            if (SameName(valueName, name))
                return &value;
        return nullptr;
    }
};

// ---- Reading ---------------------------------------------------------------------------------

enum class LoadState {
    Missing,     // no file yet: an empty store
    Whole,
    Damaged,     // read as far as it could be (logged); the file is kept aside before it is replaced
    Unreadable,  // there but not readable: neither read nor replaced
};

bool ParseHex(const std::u16string& text, std::vector<std::uint8_t>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

bool ParseDecimal(const std::u16string& text, std::uint32_t& number)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    if (value > 0xFFFFFFFFu)
        return false;
    number = static_cast<std::uint32_t>(value);
    return true;
}

bool NarrowLossless(const std::u16string& text, std::string& narrow)
{
    bool lossless = false;
    narrow = velko::utf16_to_cp1251(text, '?', &lossless);
    return lossless;
}

const std::u16string* Attribute(const XMLItem& item, const char16_t* name)
{
    const auto found = item.mAttributes.find(name);
    return found == item.mAttributes.end() ? nullptr : &found->second;
}

// A value element; false with the problem when it does not describe a value.
bool ParseValue(const XMLItem& item, std::string& name, SettingsValue& value, std::string& problem)
{
    const std::u16string* nameText = Attribute(item, u"name");
    const std::u16string* typeText = Attribute(item, u"type");
    if (nameText == nullptr || typeText == nullptr) {
        problem = "a value without a name or a type";
        return false;
    }
    if (!NarrowLossless(*nameText, name) || HasControl(name)) {
        problem = "a value name that is not Windows-1251 text";
        return false;
    }
    if (*typeText == u"REG_DWORD")
        value.mType = kSettingsDword;
    else if (*typeText == u"REG_SZ")
        value.mType = kSettingsString;
    else if (*typeText == u"REG_BINARY")
        value.mType = kSettingsBinary;
    else if (!ParseDecimal(*typeText, value.mType)) {
        problem = "value \"" + name + "\": unknown type";
        return false;
    }

    const std::u16string* hex = Attribute(item, u"hex");
    const std::u16string* number = Attribute(item, u"value");
    const std::u16string* text = Attribute(item, u"text");
    if ((hex != nullptr) + (number != nullptr) + (text != nullptr) != 1) {
        problem = "value \"" + name + "\": not exactly one of hex, value and text";
        return false;
    }
    if (hex != nullptr) {
        if (!ParseHex(*hex, value.mData)) {
            problem = "value \"" + name + "\": hex digits expected";
            return false;
        }
        return true;
    }
    if (number != nullptr) {
        std::uint32_t dword = 0;
        if (value.mType != kSettingsDword || !ParseDecimal(*number, dword)) {
            problem = "value \"" + name + "\": a 32-bit decimal number of type REG_DWORD expected";
            return false;
        }
        value.mData = {static_cast<std::uint8_t>(dword), static_cast<std::uint8_t>(dword >> 8),
                       static_cast<std::uint8_t>(dword >> 16), static_cast<std::uint8_t>(dword >> 24)};
        return true;
    }
    const std::u16string* zero = Attribute(item, u"zero");
    std::string narrow;
    if (value.mType != kSettingsString || zero == nullptr || (*zero != u"yes" && *zero != u"no") ||
        !NarrowLossless(*text, narrow)) {
        problem = "value \"" + name + "\": Windows-1251 text of type REG_SZ with zero=\"yes\" or \"no\" expected";
        return false;
    }
    value.mData.assign(narrow.begin(), narrow.end());
    if (*zero == u"yes")
        value.mData.push_back(0);
    return true;
}

LoadState Load(const std::string& path, Node& root)
{
    root = Node();
    const std::string systemPath = velko::cp1251_to_utf8(path);
    if (!platform::fs::exists(systemPath))
        return LoadState::Missing;

    std::string problem;
    int line = 0;
    XMLParser parser;
    // The file is written as UTF-8 with its mark; one edited by hand may have lost the mark.
    if (!parser.OpenFile(path, true)) {
        s_log_error << path << ": the settings file cannot be read; it is left as it is" << std::endl;
        return LoadState::Unreadable;
    }

    // Every problem found; a broken structure drops everything, a bad value only itself.
    std::vector<std::string> problems;
    bool structureBroken = false;
    bool sawRoot = false;
    std::vector<Node*> open;
    XMLItem item;
    const auto report = [&](const std::string& text) {
        problems.push_back(path + "(" + std::to_string(parser.GetCurrentLineNum()) + "): " + text);
    };
    while (!structureBroken && parser.NextItem(&item)) {
        switch (item.mKind) {
        case XMLItem::Start: {
            Node* parent = open.empty() ? nullptr : open.back();
            if (item.mValue == u"settings" && open.empty() && !sawRoot) {
                sawRoot = true;
                open.push_back(&root);
            } else if (item.mValue == u"key" && parent != nullptr) {
                const std::u16string* nameText = Attribute(item, u"name");
                std::string name;
                if (nameText == nullptr || !NarrowLossless(*nameText, name) || name.empty() || HasControl(name)) {
                    report("a key without a usable name");
                    structureBroken = true;
                    break;
                }
                Node* key = parent->FindKey(name);
                if (key == nullptr) {
                    parent->mKeys.push_back(Node{name, {}, {}});
                    key = &parent->mKeys.back();
                }
                open.push_back(key);
            } else if (item.mValue == u"value" && parent != nullptr) {
                std::string name;
                SettingsValue value;
                if (ParseValue(item, name, value, problem)) {
                    if (SettingsValue* existing = parent->FindValue(name))
                        *existing = std::move(value);
                    else
                        parent->mValues.emplace_back(std::move(name), std::move(value));
                } else {
                    report(problem + "; the value is ignored");
                }
                // A value holds nothing: its end comes next, and does not close a key.
                if (!parser.NextItem(&item) || item.mKind != XMLItem::End) {
                    report("a value element that holds something");
                    structureBroken = true;
                }
            } else {
                report("unexpected element <" + velko::utf16_to_utf8(item.mValue) + ">");
                structureBroken = true;
            }
            break;
        }
        case XMLItem::End:
            // The parser has matched it with its start.
            open.pop_back();
            break;
        case XMLItem::Text:
            report("unexpected text");
            structureBroken = true;
            break;
        default:
            break;
        }
    }
    line = parser.GetCurrentLineNum();
    if (parser.HasFailed()) {
        problems.push_back(path + "(" + std::to_string(line) + "): " + velko::utf16_to_utf8(parser.GetErrorText()));
        structureBroken = true;
    } else if (!structureBroken && (!sawRoot || !open.empty())) {
        problems.push_back(path + "(" + std::to_string(line) + "): " +
                           (sawRoot ? "the file ends inside an element" : "no <settings> element"));
        structureBroken = true;
    }
    if (problems.empty())
        return LoadState::Whole;

    if (structureBroken)
        root = Node();
    if (s_reportedDamage.insert(path).second) {
        for (const std::string& text : problems)
            s_log_error << text << std::endl;
        s_log_error << path << ": damaged settings file, read " << (structureBroken ? "as empty" : "without those values")
                    << "; it is kept aside before it is next written" << std::endl;
    }
    return LoadState::Damaged;
}

// ---- Writing ---------------------------------------------------------------------------------

void AppendAttribute(std::string& out, const char* name, std::string_view utf8)
{
    out += ' ';
    out += name;
    out += "=\"";
    velko::append_xml_escaped(out, utf8);
    out += '"';
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The text form of a string value when it reads back as the same bytes: printable Windows-1251 with
// at most a terminating zero.
bool TextForm(const std::vector<std::uint8_t>& data, std::string& utf8, bool& zero)
{
    zero = !data.empty() && data.back() == 0;
    const std::string narrow(data.begin(), data.end() - (zero ? 1 : 0));
    if (HasControl(narrow))
        return false;
    utf8 = velko::cp1251_to_utf8(narrow);
    bool lossless = false;
    return velko::utf8_to_cp1251(utf8, '?', &lossless) == narrow && lossless;
}

void AppendValue(std::string& out, const std::string& indent, const std::string& name, const SettingsValue& value)
{
    out += indent + "<value";
    AppendAttribute(out, "name", velko::cp1251_to_utf8(name));
    std::string utf8;
    bool zero = false;
    if (value.mType == kSettingsDword && value.mData.size() == 4) {
        AppendAttribute(out, "type", "REG_DWORD");
        const std::uint32_t number = value.mData[0] | (value.mData[1] << 8) | (value.mData[2] << 16) |
                                     (static_cast<std::uint32_t>(value.mData[3]) << 24);
        AppendAttribute(out, "value", std::to_string(number));
    } else if (value.mType == kSettingsString && TextForm(value.mData, utf8, zero)) {
        AppendAttribute(out, "type", "REG_SZ");
        AppendAttribute(out, "zero", zero ? "yes" : "no");
        AppendAttribute(out, "text", utf8);
    } else {
        AppendAttribute(out, "type",
                        value.mType == kSettingsDword    ? "REG_DWORD"
                        : value.mType == kSettingsString ? "REG_SZ"
                        : value.mType == kSettingsBinary ? "REG_BINARY"
                                                         : std::to_string(value.mType));
        AppendAttribute(out, "hex", Hex(value.mData));
    }
    out += "/>\n";
}

void AppendNode(std::string& out, const std::string& indent, const Node& node)
{
    for (const auto& [name, value] : node.mValues)
        AppendValue(out, indent, name, value);
    for (const Node& key : node.mKeys) {
        out += indent + "<key";
        AppendAttribute(out, "name", velko::cp1251_to_utf8(key.mName));
        out += ">\n";
        AppendNode(out, indent + "  ", key);
        out += indent + "</key>\n";
    }
}

bool Save(const std::string& path, const Node& root, LoadState state)
{
    // The byte-order mark makes the reader take the file as UTF-8.
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n";
    AppendNode(text, "  ", root);
    text += "</settings>\n";
    if (state == LoadState::Damaged && velko::keep_damaged_copy(path, "settings"))
        s_reportedDamage.erase(path);
    velko::SaveOptions options;
    options.make_folders = true;
    return static_cast<bool>(velko::save_file(path, text, options));
}

// Drops keys left without values or keys, along the path just changed.
void Prune(Node& node, const std::vector<std::string>& keys, std::size_t depth)
{
    if (depth == keys.size())
        return;
    for (auto it = node.mKeys.begin(); it != node.mKeys.end(); ++it) {
        if (!SameName(it->mName, keys[depth]))
            continue;
        Prune(*it, keys, depth + 1);
        if (it->mValues.empty() && it->mKeys.empty())
            node.mKeys.erase(it);
        return;
    }
}

// The node the keys lead to from the root; missing keys are made when asked, else null.
Node* FindKeys(Node& root, const std::vector<std::string>& keys, bool make)
{
    Node* node = &root;
    for (const std::string& key : keys) {
        Node* child = node->FindKey(key);
        if (child == nullptr) {
            if (!make)
                return nullptr;
            node->mKeys.push_back(Node{key, {}, {}});
            child = &node->mKeys.back();
        }
        node = child;
    }
    return node;
}

} // namespace

bool SettingsStore::IsSafeKey(const std::string& registryKey)
{
    return !KeyFolder(registryKey).empty();
}

SettingsStore::SettingsStore(const std::string& registryKey)
{
    const std::string folder = KeyFolder(registryKey);
    const std::string config = platform::config_home();
    if (folder.empty() || config.empty())
        return;
    bool lossless = false;
    const std::string configFolder = velko::utf8_to_cp1251(config, '?', &lossless);
    if (!lossless) {
        s_log_error << "The configuration folder " << config
                    << " is not Windows-1251 text: no settings are read or kept" << std::endl;
        return;
    }
    mPath = configFolder + "/" + folder + "/settings.xml";
}

namespace {

// The file as one call of the store sees it, read under the locks held until the call ends.
struct OpenedFile {
    std::unique_lock<std::mutex> mLock{s_fileMutex};
    platform::fs::FileLock mFileLock;
    std::vector<std::string> mKeys;
    std::string mValueName;
    Node mRoot;
    LoadState mState = LoadState::Missing;
};

enum class Access { Read, Change };

// A change holds "settings.xml.lock" beside the file from its read to its save. Without the lock
// the change still goes ahead (said in the log): losing it would be worse than a rare race.
void LockForChange(const std::string& path, OpenedFile& file)
{
    const std::string lockPath = path + ".lock";
    velko::create_path_folders(lockPath.c_str());
    int error = 0;
    if (file.mFileLock.acquire(velko::cp1251_to_utf8(lockPath), error))
        return;
    s_log_error << lockPath << ": the settings cannot be locked against other processes ("
                << platform::fs::error_message(error) << "); the change goes ahead unlocked" << std::endl;
}

// False when the name cannot be held or the file is there but cannot be read.
bool OpenFile(const std::string& path, const std::string& name, Access access, OpenedFile& file)
{
    if (path.empty())
        return false;
    if (!SplitValueName(name, file.mKeys, file.mValueName)) {
        s_log_error << path << ": the value name \"" << name << "\" cannot be kept" << std::endl;
        return false;
    }
    if (access == Access::Change)
        LockForChange(path, file);
    file.mState = Load(path, file.mRoot);
    return file.mState != LoadState::Unreadable;
}

} // namespace

bool SettingsStore::Read(const std::string& name, SettingsValue& value) const
{
    OpenedFile file;
    if (!OpenFile(mPath, name, Access::Read, file))
        return false;
    Node* node = FindKeys(file.mRoot, file.mKeys, false);
    const SettingsValue* found = node != nullptr ? node->FindValue(file.mValueName) : nullptr;
    if (found == nullptr)
        return false;
    value = *found;
    return true;
}

bool SettingsStore::Write(const std::string& name, const SettingsValue& value) const
{
    OpenedFile file;
    if (!OpenFile(mPath, name, Access::Change, file))
        return false;
    Node* node = FindKeys(file.mRoot, file.mKeys, true);
    if (SettingsValue* existing = node->FindValue(file.mValueName)) {
        if (existing->mType == value.mType && existing->mData == value.mData)
            return true;
        *existing = value;
    } else {
        node->mValues.emplace_back(file.mValueName, value);
    }
    return Save(mPath, file.mRoot, file.mState);
}

bool SettingsStore::Erase(const std::string& name) const
{
    // Nothing to erase where there is no file: no lock (nor its folder) is made for it.
    if (!platform::fs::exists(velko::cp1251_to_utf8(mPath)))
        return false;
    OpenedFile file;
    if (!OpenFile(mPath, name, Access::Change, file))
        return false;
    Node* node = FindKeys(file.mRoot, file.mKeys, false);
    if (node == nullptr)
        return false;
    auto& values = node->mValues;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (SameName(it->first, file.mValueName)) {
            values.erase(it);
            Prune(file.mRoot, file.mKeys, 0);
            return Save(mPath, file.mRoot, file.mState);
        }
    }
    return false;
}

} // namespace Zest
