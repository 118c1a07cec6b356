#include "base/ConfigStore.h"

#include <vector>

#include "base/Log.h"
#include "base/SafeSave.h"
#include "base/StringUtils.h"
#include "framework/resources/XMLParser.h"

namespace velko {

namespace {

void append_blanks(std::string& out, std::size_t count) { out.append(count, ' '); }

// A node name holding "/" comes from a nested element ("a/b"); it is written nested again, since
// "/" cannot stand in an element name.
std::vector<std::string_view> element_names(std::string_view node)
{
    std::vector<std::string_view> names;
    for (;;) {
        const auto slash = node.find('/');
        names.push_back(node.substr(0, slash));
        if (slash == std::string_view::npos)
            return names;
        node.remove_prefix(slash + 1);
    }
}

std::string document_text(const ConfigStore::Nodes& nodes)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n";
    for (const auto& [node, attributes] : nodes) {
        if (attributes.empty())
            continue;
        const std::vector<std::string_view> names = element_names(node);
        std::size_t indent = 2;
        for (std::size_t i = 0; i + 1 < names.size(); ++i, indent += 2) {
            append_blanks(out, indent);
            out += '<';
            out += names[i];
            out += ">\r\n";
        }
        append_blanks(out, indent);
        out += '<';
        out += names.back();
        out += "\r\n";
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
        for (std::size_t i = names.size() - 1; i-- > 0;) {
            indent -= 2;
            append_blanks(out, indent);
            out += "</";
            out += names[i];
            out += ">\r\n";
        }
    }
    out += "</root>\r\n";
    return out;
}

} // namespace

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

const ConfigStore::Attribute* ConfigStore::find(std::string_view key) const
{
    const KeyParts parts = split_key(key);
    const auto node = m_nodes.find(parts.node);
    if (node == m_nodes.end())
        return nullptr;
    for (const Attribute& attribute : node->second)
        if (attribute.first == parts.attribute)
            return &attribute;
    return nullptr;
}

ConfigStore::Attribute* ConfigStore::find(std::string_view key)
{
    return const_cast<Attribute*>(static_cast<const ConfigStore*>(this)->find(key));
}

void ConfigStore::insert(std::string_view key, std::string text)
{
    const KeyParts parts = split_key(key);
    auto node = m_nodes.find(parts.node);
    if (node == m_nodes.end())
        node = m_nodes.emplace(std::string(parts.node), Attributes()).first;
    node->second.emplace_back(std::string(parts.attribute), std::move(text));
}

bool ConfigStore::load(const std::string& path)
{
    m_nodes.clear();
    m_path = path;
    Zest::XMLParser parser;
    if (!parser.OpenFile(path))
        return false;
    for (;;) {
        Zest::XMLItem item;
        if (!parser.NextItem(&item))
            break;
        if (item.mKind != Zest::XMLItem::Start || item.mAttributes.empty())
            continue;
        // The root element's name is dropped: its children give their own names, nested elements
        // their names below the root joined by "/", the root's own attributes the root's name.
        const std::string element = narrow_string(item.mSection + u"/" + item.mValue);
        const std::string node = element.substr(element.find('/') + 1);
        Attributes& attributes = m_nodes[node];
        for (const auto& [name, value] : item.mAttributes)
            attributes.emplace_back(narrow_string(name), narrow_string(value));
    }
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
    m_nodes.clear();
    m_path.clear();
    for (fenwix::BasicConfigValue* value : m_values)
        value->unload_for_tests();
}

bool ConfigStore::save(const std::string& path) const
{
    return static_cast<bool>(save_file(path, document_text(m_nodes)));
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
