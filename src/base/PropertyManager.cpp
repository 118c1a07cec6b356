#include "base/PropertyManager.h"

#include <cstdint>
#include <map>
#include <exception>
#include <ostream>
#include <utility>
#include <vector>

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/PropertyHolder.h"
#include "base/SafeSave.h"
#include "base/SkinLanguage.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "base/XmlNodeReader.h"
#include "platform/FileSystem.h"

namespace velko::properties {

namespace {

Logger s_log_error("velko.properties", Logger::error_flag);

} // namespace

namespace detail {

ManagerLinkPtr link_of(PropertyManager* manager)
{
    return manager ? manager->m_link : nullptr;
}

} // namespace detail

PropertyManager::PropertyManager() : m_link(std::make_shared<detail::ManagerLink>())
{
    m_link->manager = this;
}

PropertyManager::~PropertyManager()
{
    // The derived manager has saved its own way already and cleared the flag.
    if (m_changed && !m_file_name.empty()) {
        PropertyManager::save(m_file_name.c_str());
        m_changed = false;
    }
    m_link->manager = nullptr;
}

PropertiesPtr PropertyManager::find_group(const std::string& name) const
{
    const auto found = m_groups.find(name);
    return found == m_groups.end() ? nullptr : found->second;
}

PropertiesPtr PropertyManager::create_group(const std::string& name)
{
    auto group = std::make_shared<Properties>(this, name);
    m_groups[name] = group;
    m_changed = true;
    return group;
}

void PropertyManager::remove_group(const std::string& name)
{
    const auto found = m_groups.find(name);
    if (found == m_groups.end())
        return;
    const PropertiesPtr group = found->second;
    for (PropertyHolder* holder : m_holders) {
        if (holder->m_group == group) {
            // Its updaters go too: the group may live on elsewhere and must not call into a holder
            // that no longer knows it.
            group->unbind(holder);
            holder->m_group.reset();
        }
    }
    m_groups.erase(found);
    m_changed = true;
}

void PropertyManager::open(const std::string& file_name)
{
    m_file_name = file_name;
    clear_groups_();
    load(m_file_name.c_str());
}

void PropertyManager::save_if_changed()
{
    if (!m_changed || m_file_name.empty())
        return;
    save(m_file_name.c_str());
    m_changed = false;
}

void PropertyManager::add_holder(PropertyHolder* holder)
{
    if (holder)
        m_holders.insert(holder);
}

void PropertyManager::remove_holder(PropertyHolder* holder)
{
    m_holders.erase(holder);
}

void PropertyManager::load(const char* file_name)
{
    // A missing or empty file is the normal first run: no message.
    if (!file_name || !*file_name)
        return;
    const platform::fs::Attributes attributes = platform::fs::attributes(cp1251_to_utf8(file_name));
    if (!attributes.exists || attributes.folder || attributes.size == 0)
        return;
    const bool was_changed = m_changed;
    io::IFStream in;
    in.open(file_name, mode_in, 0);
    if (!in.is_open())
        return;
    try {
        in.exceptions(io::Stream::default_exceptions);
        std::uint32_t reserved = 0;
        std::uint32_t group_count = 0;
        in >> reserved >> group_count;
        for (std::uint32_t g = 0; g < group_count; ++g) {
            std::string name;
            std::uint32_t count = 0;
            in >> name >> count;
            const PropertiesPtr group = create_group(name);
            for (std::uint32_t i = 0; i < count; ++i) {
                std::string property_name;
                std::string value;
                in >> property_name >> value;
                group->add_property(std::make_shared<Property>(this, std::move(property_name), std::move(value)));
            }
        }
        // What the file holds is no change to save back.
        m_changed = was_changed;
    } catch (const std::exception& failure) {
        in.exceptions(0);
        in.close();
        // The file stays for a look at it; the manager is empty and, unless something else changed
        // it, is not written over the file.
        clear_groups_();
        m_changed = was_changed;
        s_log_error << "The property file '" << file_name << "' cannot be read and is left as it is: "
                    << failure.what() << std::endl;
    }
}

void PropertyManager::save(const char* file_name)
{
    if (!file_name || !*file_name)
        return;
    const std::string path = file_name;
    io::OMemFileStream out;
    try {
        // Only saved properties; a group that holds only others is left out.
        const auto written = [](const Properties& group) { return group.entries().empty() || group.has_saved(); };
        std::uint32_t group_count = 0;
        for (const auto& entry : m_groups)
            group_count += written(*entry.second) ? 1 : 0;
        out << std::uint32_t(0) << group_count;
        for (const auto& [name, group] : m_groups) {
            if (!written(*group))
                continue;
            std::uint32_t count = 0;
            for (const PropertyPtr& property : group->entries())
                count += property->saved() ? 1 : 0;
            out << name << count;
            for (const PropertyPtr& property : group->entries())
                if (property->saved())
                    out << property->name() << property->value();
        }
    } catch (const std::exception& failure) {
        s_log_error << "The property file '" << path << "' cannot be written: " << failure.what() << std::endl;
        return;
    }
    SaveOptions options;
    options.make_folders = true;
    const SaveResult saved = save_file(path, out.bytes(), options);
    if (saved.failure == SaveResult::Failure::write)
        s_log_error << "The property file '" << path << "' cannot be written: " << saved.problem << std::endl;
    else if (saved.failure == SaveResult::Failure::replace)
        s_log_error << "The property file '" << path << "' cannot be replaced: " << saved.problem << std::endl;
}

} // namespace velko::properties

namespace velko::fenwix {

using properties::Properties;
using properties::PropertiesPtr;
using properties::Property;
using properties::PropertyPtr;

namespace {

Logger s_log_error("velko.properties", Logger::error_flag);
Logger s_log_warning("velko.properties", Logger::warning_flag);

PropertyManager* s_property_manager = nullptr;
PropertyManager* s_user_property_manager = nullptr;

namespace fs = platform::fs;

std::string sys(const std::string& path) { return cp1251_to_utf8(path); }


bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Loading numbers repeated elements "item." as "item.00001" and on; only that number is cut, so
// other names with a dot ("a.b") keep their whole name.
std::string element_name(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot - 1 < 5)
        return name;
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (!is_digit(name[i]))
            return name;
    return name.substr(0, dot + 1);
}

// The number of a repeated element: at least five digits.
std::string element_number(unsigned number)
{
    std::string text = std::to_string(number);
    if (text.size() < 5)
        text.insert(0, 5 - text.size(), '0');
    return text;
}

std::vector<std::string> split_group_name(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto slash = name.find('/', start);
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// An element's name holding a "/" is written as nested elements, where an empty part cannot stand,
// and a part ending in "." would be numbered as a repeated element when read back; a name that looks
// numbered ("item.00002") is written as the repeated element it looks like.
bool element_name_keeps(const std::string& name)
{
    if (!xml_element_name_keeps(name))
        return false;
    const std::vector<std::string> parts = split_group_name(name);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || element_name(part) != part || (i + 1 < parts.size() && part.back() == '.'))
            return false;
    }
    return true;
}

void append_indent(std::string& out, std::size_t depth) { out.append(2 * depth, ' '); }

// One element of the written tree; elements live in one vector and name their children by index,
// so neither building, writing nor freeing the tree recurses.
struct Element {
    std::string name;
    const Properties* group = nullptr;
    std::map<std::string, std::size_t> children;  // by name, byte-wise
};

void append_start(std::string& out, const Element& element, std::size_t depth)
{
    append_indent(out, depth);
    out += '<';
    append_xml_escaped(out, element_name(element.name));
    if (element.group) {
        out += "\r\n";
        for (const PropertyPtr& property : element.group->entries()) {
            if (!property->saved())
                continue;
            append_indent(out, depth + 1);
            append_xml_escaped(out, property->name());
            out += "=\"";
            append_xml_escaped(out, property->value());
            out += "\"\r\n";
        }
        append_indent(out, depth);
    }
    if (element.children.empty())
        out += '/';
    out += '>';
}

// Makes a read-only file writable before it is replaced, as the system it came from needed.
void make_writable(const std::string& path)
{
    int error = 0;
    const std::string target = sys(path);
    const fs::Attributes attributes = fs::attributes(target);
    if (attributes.exists && !attributes.folder && attributes.read_only && !fs::set_read_only(target, false, error))
        s_log_warning << "'" << path << "' stays read-only: " << fs::error_message(error) << std::endl;
}

} // namespace

FenwixPropertyManager::~FenwixPropertyManager()
{
    save_if_changed();
}

void FenwixPropertyManager::load(const char* file_name)
{
    if (!file_name || !*file_name)
        return;
    xml::XmlNodeReader reader;
    const bool read = reader.load(file_name);
    m_read_whole[file_name] = read && reader.whole();
    if (!read)
        return;
    // What the file holds is no change to save back.
    const bool was_changed = changed();

    // Depth first in document order, with an explicit stack: any nesting depth is safe.
    struct Pending {
        const xml::Node* node;
        std::string parent_path;
        bool top;
    };
    std::vector<Pending> pending;
    const auto push_children = [&pending](const std::vector<xml::NodePtr>& nodes, const std::string& parent,
                                          bool top) {
        for (auto node = nodes.rbegin(); node != nodes.rend(); ++node)
            if (*node)
                pending.push_back({node->get(), parent, top});
    };
    push_children(reader.nodes(), std::string(), true);

    std::map<std::string, unsigned> counters;
    while (!pending.empty()) {
        const Pending item = std::move(pending.back());
        pending.pop_back();
        // A damaged file may hold names that would be saved as something else: they are left out,
        // so that what is saved reads back as it was read.
        if (!element_name_keeps(item.node->name())) {
            s_log_error << "'" << file_name << "': the element name \"" << item.node->name()
                        << "\" cannot be kept in a property file; it is skipped with what it holds" << std::endl;
            continue;
        }
        std::string path = item.top ? item.node->name() : item.parent_path + "/" + item.node->name();
        if (!path.empty() && path.back() == '.')
            path += element_number(++counters[path]);
        PropertiesPtr group;
        for (const auto& [name, attribute] : item.node->attributes()) {
            if (!xml_attribute_name_keeps(name)) {
                s_log_error << "'" << file_name << "': the property name \"" << name << "\" of \"" << path
                            << "\" cannot be kept in a property file; it is skipped" << std::endl;
                continue;
            }
            if (!group)
                group = create_group(path);
            group->add_property(std::make_shared<Property>(this, name, narrow_string(attribute.value())));
        }
        push_children(item.node->children(), path, false);
    }
    set_changed(was_changed);
}

std::string FenwixPropertyManager::file_text() const
{
    std::vector<Element> tree(1);  // [0]: above the top level
    for (const auto& [name, group] : groups()) {
        if (!group || !group->has_saved())
            continue;
        const std::vector<std::string> parts = split_group_name(name);
        // An element with an empty name is not written, nor anything below it.
        bool named = true;
        for (const std::string& part : parts)
            named = named && !part.empty();
        if (!named)
            continue;
        std::size_t at = 0;
        for (const std::string& part : parts) {
            // Loading numbers repeated elements in their order: the numbers before this one stand
            // as empty elements, so that it reads back under its own number.
            const std::string base = element_name(part);
            if (base.size() < part.size() && part.size() - base.size() == 5) {
                const unsigned number = static_cast<unsigned>(std::stoul(part.substr(base.size())));
                for (unsigned before = 1; before < number; ++before) {
                    const std::string name = base + element_number(before);
                    if (tree[at].children.try_emplace(name, tree.size()).second)
                        tree.push_back(Element{name, nullptr, {}});
                }
            }
            const auto [child, inserted] = tree[at].children.try_emplace(part, tree.size());
            const std::size_t next = child->second;
            if (inserted)
                tree.push_back(Element{part, nullptr, {}});
            at = next;
        }
        tree[at].group = group.get();
    }

    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n";
    struct Frame {
        std::size_t element;
        std::size_t depth;
        std::map<std::string, std::size_t>::const_iterator next;
    };
    std::vector<Frame> stack;
    for (const auto& [name, top] : tree[0].children) {
        append_start(out, tree[top], 0);
        stack.push_back({top, 0, tree[top].children.begin()});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const Element& element = tree[frame.element];
            if (frame.next != element.children.end()) {
                const std::size_t child = (frame.next++)->second;
                const std::size_t depth = frame.depth + 1;
                out += "\r\n";
                append_start(out, tree[child], depth);
                stack.push_back({child, depth, tree[child].children.begin()});
                continue;
            }
            if (!element.children.empty()) {
                out += "\r\n";
                append_indent(out, frame.depth);
                out += "</";
                append_xml_escaped(out, element_name(element.name));
                out += '>';
            }
            stack.pop_back();
        }
        out += "\r\n\r\n";
    }
    return out;
}

void FenwixPropertyManager::save(const char* file_name)
{
    if (!file_name || !*file_name)
        return;
    const std::string path = file_name;
    std::string text;
    try {
        text = file_text();
    } catch (const std::exception& failure) {
        s_log_error << "The property file '" << path << "' cannot be written: " << failure.what() << std::endl;
        return;
    }
    SaveOptions options;
    options.backup = true;
    options.previous_whole = previous_whole_(path);
    options.make_folders = true;
    options.before_replace = [&path] { make_writable(path); };
    const SaveResult saved = save_file(path, text, options);
    if (saved.failure == SaveResult::Failure::write) {
        s_log_error << "The property file '" << path << "' cannot be written (" << saved.problem
                    << "); it is left as it was" << std::endl;
    } else if (saved.failure == SaveResult::Failure::replace) {
        s_log_error << "The property file '" << path << "' cannot be replaced: " << saved.problem << std::endl;
    } else {
        m_read_whole[path] = true;
    }
}

bool FenwixPropertyManager::previous_whole_(const std::string& path) const
{
    const auto known = m_read_whole.find(path);
    if (known != m_read_whole.end())
        return known->second;
    // A file this manager never read is read now: only a whole one may become the backup.
    xml::XmlNodeReader reader;
    return reader.load(path) && reader.whole();
}

std::string FenwixPropertyManager::relative_data_path(const std::string& path)
{
    std::string lower = path;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    auto found = lower.find("data");
    if (found == std::string::npos)
        return path;
    if (found != 0) {
        // A "data" in the program's own folder name is not the data folder.
        PathBuffer program;
        module_path(program);
        const std::string folder(split_path(program).folder);
        const auto own = folder.rfind("data");
        if (own != std::string::npos)
            found = lower.find("data", own + 4);
        if (found == std::string::npos)
            return path;
    }
    return "data/" + skin_language() + lower.substr(found + 4);
}

PropertyManager* property_manager() { return s_property_manager; }
PropertyManager* user_property_manager() { return s_user_property_manager; }
void set_property_manager(PropertyManager* manager) { s_property_manager = manager; }
void set_user_property_manager(PropertyManager* manager) { s_user_property_manager = manager; }

PropertyManager* property_manager_for(bool common)
{
    return common ? s_property_manager : s_user_property_manager;
}

void move_property(const std::string& group_name, const std::string& property_name, bool common)
{
    PropertyManager* target = property_manager_for(common);
    PropertyManager* source = property_manager_for(!common);
    // Without a target the property would be lost.
    if (!target || !source || target == source)
        return;
    const PropertiesPtr from = source->find_group(group_name);
    if (!from)
        return;
    const PropertyPtr property = from->find(property_name);
    if (!property)
        return;
    const std::string value = property->value();
    const bool saved = property->saved();
    // A property that is not saved changes nothing saved in either manager by its move.
    const bool source_changed = source->changed();
    const bool target_changed = target->changed();
    from->remove_property(property_name);
    if (from->entries().empty())
        source->remove_group(group_name);
    PropertiesPtr to = target->find_group(group_name);
    if (!to)
        to = target->create_group(group_name);
    if (!to->find(property_name))
        to->add_property(std::make_shared<Property>(target, property_name, value, saved));
    if (!saved) {
        source->set_changed(source_changed);
        target->set_changed(target_changed);
    }
}

} // namespace velko::fenwix
