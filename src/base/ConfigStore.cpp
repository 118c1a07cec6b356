#include "base/ConfigStore.h"

#include <atomic>

#include <algorithm>
#include <vector>

#include "base/ConfigChanges.h"
#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/StringUtils.h"
#include "base/XMLParser.h"

namespace velko {

namespace {

// Every change of a store's entries: the settings kept between changes read theirs again.
void count_change() { detail::g_config_changes.fetch_add(1, std::memory_order_relaxed); }

void append_blanks(std::string& out, std::size_t count) { out.append(count, ' '); }

// Names joined by "/". The names of an element's ancestors are written as the file had them, where a
// quote or an angle bracket would end them; its own name is written escaped, but the parts of it
// before a "/" are written as ancestors.
bool keeps_names(std::string_view names, bool last_escaped)
{
    for (;;) {
        const auto slash = names.find('/');
        const std::string_view name = names.substr(0, slash);
        if (!xml_element_name_keeps(name))
            return false;
        if (slash == std::string_view::npos)
            return last_escaped || name.find_first_of("\"<>") == std::string_view::npos;
        if (name.find_first_of("\"<>") != std::string_view::npos)
            return false;
        names.remove_prefix(slash + 1);
    }
}

} // namespace

std::atomic<std::uint64_t> detail::g_config_changes{1};

ConfigStore::KeyParts ConfigStore::split_key(std::string_view key)
{
    const auto at = key.rfind('@');
    if (at == std::string_view::npos)
        return {key, key};
    if (at == 0)
        return {key, key.substr(1)};
    return {key.substr(0, at - 1), key.substr(at + 1)};
}

void ConfigStore::add_value(fenwix::BasicConfigValue* value)
{
    if (value)
        m_values.push_back(value);
}

void ConfigStore::clear()
{
    count_change();
    m_entries.clear();
    m_entries.emplace_back();
}

std::size_t ConfigStore::child(std::size_t parent, std::string_view part) const
{
    const auto& children = m_entries[parent].children;
    const auto it = children.find(part);
    return it == children.end() ? std::string_view::npos : it->second;
}

std::size_t ConfigStore::child(std::size_t parent, std::string_view part, bool make)
{
    const std::size_t found = static_cast<const ConfigStore*>(this)->child(parent, part);
    if (found != std::string_view::npos || !make)
        return found;
    const std::size_t made = m_entries.size();
    Entry& entry = m_entries.emplace_back();
    entry.part = part;
    entry.parent = parent;
    m_entries[parent].children.emplace(entry.part, made);
    return made;
}

std::size_t ConfigStore::descend(std::size_t parent, std::string_view names) const
{
    for (;;) {
        const auto slash = names.find('/');
        parent = child(parent, names.substr(0, slash));
        if (parent == std::string_view::npos || slash == std::string_view::npos)
            return parent;
        names.remove_prefix(slash + 1);
    }
}

std::size_t ConfigStore::descend(std::size_t parent, std::string_view names, bool make)
{
    for (;;) {
        const auto slash = names.find('/');
        parent = child(parent, names.substr(0, slash), make);
        if (parent == std::string_view::npos || slash == std::string_view::npos)
            return parent;
        names.remove_prefix(slash + 1);
    }
}

const ConfigStore::Attribute* ConfigStore::find_in(std::size_t entry, std::string_view attribute) const
{
    if (entry == std::string_view::npos)
        return nullptr;
    for (const Attribute& candidate : m_entries[entry].attributes)
        if (candidate.first == attribute)
            return &candidate;
    return nullptr;
}

const ConfigStore::Attribute* ConfigStore::find(std::string_view key) const
{
    const KeyParts parts = split_key(key);
    return find_in(descend(top, parts.node), parts.attribute);
}

ConfigStore::Attribute* ConfigStore::find(std::string_view key)
{
    // The entry may be written through: a change, whether or not it comes.
    count_change();
    return const_cast<Attribute*>(static_cast<const ConfigStore*>(this)->find(key));
}

void ConfigStore::insert(std::string_view key, std::string text)
{
    count_change();
    const KeyParts parts = split_key(key);
    m_entries[descend(top, parts.node, true)].attributes.emplace_back(std::string(parts.attribute),
                                                                       std::move(text));
}

ConfigStore::Nodes ConfigStore::nodes() const
{
    // A part is always made after its parent, so each whole name extends one already built.
    std::vector<std::string> names(m_entries.size());
    Nodes nodes;
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.parent != top)
            names[i] = names[entry.parent] + '/';
        names[i] += entry.part;
        if (!entry.attributes.empty())
            nodes.emplace(names[i], entry.attributes);
    }
    return nodes;
}

bool ConfigStore::load(const std::string& path)
{
    clear();
    m_path = path;
    Zest::XMLParser parser;
    if (!parser.OpenFile(path))
        return false;

    // The entry of the parser's section (the open elements' names joined by "/") at earlier items,
    // so that an item costs only the change of the section: between two items the parser joins one
    // name or cuts at the last "/". The root element's name is dropped: its children give their own
    // names, nested elements their names below the root joined by "/", the root's own attributes
    // the root's name.
    // Each level also tells whether the section up to it can be kept: its names are checked once,
    // as they are joined, never again for each element below them.
    struct Level {
        std::size_t section_length;
        std::size_t entry;
        bool keeps;
    };
    std::vector<Level> levels;
    const auto follow = [&](std::u16string_view section) {
        while (!levels.empty() && levels.back().section_length > section.size())
            levels.pop_back();
        if (!levels.empty() && section.size() > levels.back().section_length &&
            section[levels.back().section_length] != u'/')
            levels.clear();  // not a join after all: start from the root
        if (section.size() > (levels.empty() ? 0 : levels.back().section_length)) {
            std::size_t entry = top;
            bool keeps = true;
            if (levels.empty()) {
                const std::string names = narrow_string(section);
                keeps = keeps_names(names, false);
                const auto slash = names.find('/');
                if (slash != std::string::npos)
                    entry = descend(top, std::string_view(names).substr(slash + 1), true);
            } else {
                const std::string names = narrow_string(section.substr(levels.back().section_length + 1));
                keeps = levels.back().keeps && keeps_names(names, false);
                entry = descend(levels.back().entry, names, true);
            }
            levels.push_back({section.size(), entry, keeps});
        }
    };
    // After follow: whether the section's names can all be kept (an empty section can).
    const auto section_keeps = [&] { return levels.empty() || levels.back().keeps; };
    const auto section_entry = [&] { return levels.empty() ? top : levels.back().entry; };

    Zest::XMLItem item;  // the parser resets it for every item
    for (;;) {
        if (!parser.NextItem(&item))
            break;
        follow(item.mSection);
        if (item.mKind != Zest::XMLItem::Start || item.mAttributes.empty())
            continue;
        // A damaged file may hold names that would be saved as something else: their values are
        // left out, so that what is saved reads back as it was read.
        const std::string element = narrow_string(item.mValue);
        if (!keeps_names(element, true) || !section_keeps()) {
            error_log() << path << "(" << parser.GetCurrentLineNum() << "): the element name \"" << element
                        << "\" cannot be kept in a configuration file; its values are skipped" << std::endl;
            continue;
        }
        const std::size_t entry = descend(section_entry(), element, true);
        for (const auto& [name, value] : item.mAttributes) {
            std::string attribute = narrow_string(name);
            if (!xml_attribute_name_keeps(attribute)) {
                error_log() << path << "(" << parser.GetCurrentLineNum() << "): the attribute name \"" << attribute
                            << "\" cannot be kept in a configuration file; its value is skipped" << std::endl;
                continue;
            }
            // An element repeated: lookups find the first value, and the saved file keeps that one.
            if (find_in(entry, attribute))
                continue;
            m_entries[entry].attributes.emplace_back(std::move(attribute), narrow_string(value));
        }
    }
    // Counted again at the end: something read while the file loaded (a log line) saw it half read.
    count_change();
    return true;
}

bool ConfigStore::load_values()
{
    bool changed = false;
    for (fenwix::BasicConfigValue* value : m_values)
        if (value->load())
            changed = true;
    return changed;
}

void ConfigStore::reset_for_tests()
{
    clear();
    m_path.clear();
    for (fenwix::BasicConfigValue* value : m_values)
        value->unload_for_tests();
}

bool ConfigStore::save(const std::string& path) const
{
    std::string text;
    write_document(text);
    return static_cast<bool>(save_file(path, text));
}

void ConfigStore::write_document(std::string& out) const
{
    // Nodes in the byte order of their whole names. Below one parent a part's own node sorts as the
    // part and its descendants together as the part and "/": no other name falls between those.
    struct Item {
        std::string key;
        std::size_t entry;
        bool below;
    };
    struct Level {
        std::vector<Item> items;
        std::size_t next = 0;
    };
    const auto items_of = [this](std::size_t parent) {
        std::vector<Item> items;
        for (const auto& [part, entry] : m_entries[parent].children) {
            if (!m_entries[entry].attributes.empty())
                items.push_back({part, entry, false});
            if (!m_entries[entry].children.empty())
                items.push_back({part + '/', entry, true});
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
        return items;
    };

    out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n";
    std::vector<Level> levels;
    levels.push_back({items_of(top)});
    std::vector<std::string_view> names;  // the parts down to the last level's parent
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.items.size()) {
            levels.pop_back();
            if (!names.empty())
                names.pop_back();
            continue;
        }
        const Item& item = level.items[level.next++];
        const Entry& entry = m_entries[item.entry];
        if (item.below) {
            names.push_back(entry.part);
            levels.push_back({items_of(item.entry)});
            continue;
        }
        // A node name holding "/" comes from a nested element ("a/b"); it is written nested again,
        // since "/" cannot stand in an element name.
        std::size_t indent = 2;
        for (const std::string_view name : names) {
            append_blanks(out, indent);
            out += '<';
            out += name;
            out += ">\r\n";
            indent += 2;
        }
        append_blanks(out, indent);
        out += '<';
        // Its own name was decoded when read; its ancestors' names are kept as written.
        append_xml_escaped(out, entry.part);
        out += "\r\n";
        const Attributes& attributes = entry.attributes;
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            append_blanks(out, indent + 2);
            append_xml_escaped(out, attributes[i].first);
            out += "=\"";
            append_xml_escaped(out, attributes[i].second);
            out += '"';
            if (i + 1 == attributes.size())
                out += "/>";
            out += "\r\n";
        }
        for (std::size_t i = names.size(); i-- > 0;) {
            indent -= 2;
            append_blanks(out, indent);
            out += "</";
            out += names[i];
            out += ">\r\n";
        }
    }
    out += "</root>\r\n";
}

ConfigStore& app_config()
{
    // Made by the first config value's constructor, so it outlives every registered value.
    static ConfigStore store;
    return store;
}

ConfigStore& user_config()
{
    static ConfigStore store;
    return store;
}

} // namespace velko

namespace velko::fenwix::detail {

void log_unreadable_value(const ConfigStore& store, const std::string& key, const std::exception& failure)
{
    error_log().line() << "'" << store.path() << "': the setting '" << key << "' cannot be read: "
                       << failure.what() << std::endl;
}

} // namespace velko::fenwix::detail
