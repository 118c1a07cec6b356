#include "base/XmlTree.h"

#include <charconv>
#include <utility>
#include <vector>

#include "base/StringUtils.h"
#include "fenwix/ConfigAttribute.h"
#include "framework/resources/XMLParser.h"

namespace velko {

namespace {

// The parser's section names the open elements from the root down, joined by "/"; "" for the root.
std::vector<std::string> section_names(const std::string& section)
{
    std::vector<std::string> names;
    if (section.empty())
        return names;
    std::string_view rest = section;
    for (;;) {
        const auto slash = rest.find('/');
        names.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            return names;
        rest.remove_prefix(slash + 1);
    }
}

void append_number(std::string& out, int number)
{
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    const auto count = static_cast<std::size_t>(written.ptr - digits);
    if (count < 5)
        out.append(5 - count, '0');
    out.append(digits, written.ptr);
}

// An open element: its tag name and the name its descendants' keys carry (numbered or not).
struct OpenElement {
    std::string tag;
    std::string keyed;
};

} // namespace

bool XmlTree::load(const char* path)
{
    m_values.clear();
    Zest::XMLParser parser;
    if (!parser.OpenFile(path ? path : ""))
        return false;

    std::map<std::string, int, std::less<>> counters;
    // The most recent element begun at each depth: while it is open it is the ancestor at that depth,
    // which gives descendants the numbers of numbered ancestors.
    std::vector<OpenElement> open;
    for (;;) {
        Zest::XMLItem item;
        if (!parser.NextItem(&item))
            break;
        if (item.mKind != Zest::XMLItem::Start)
            continue;

        const std::vector<std::string> ancestors = section_names(narrow_string(item.mSection));
        std::string element;
        for (std::size_t depth = 0; depth < ancestors.size(); ++depth) {
            if (depth > 0)
                element += '/';
            const bool known = depth < open.size() && open[depth].tag == ancestors[depth];
            element += known ? open[depth].keyed : ancestors[depth];
        }
        std::string tag = narrow_string(item.mValue);
        element += '/';
        element += tag;

        if (!item.mAttributes.empty()) {
            if (element.back() == '.')
                append_number(element, ++counters[element]);
            const std::string prefix = element.substr(element.find('/') + 1) + "/@";
            for (const auto& [name, value] : item.mAttributes)
                m_values.insert_or_assign(prefix + narrow_string(name), narrow_string(value));
        }

        if (open.size() > ancestors.size())
            open.resize(ancestors.size());
        while (open.size() < ancestors.size())
            open.push_back({ancestors[open.size()], ancestors[open.size()]});
        std::string keyed = element.substr(element.rfind('/') + 1);
        open.push_back({std::move(tag), std::move(keyed)});
    }
    return true;
}

const std::string* XmlTree::find(const char* key) const
{
    const auto it = m_values.find(std::string_view(key ? key : ""));
    return it == m_values.end() ? nullptr : &it->second;
}

bool XmlTree::exists(const char* key) const { return find(key) != nullptr; }

bool XmlTree::exists(const std::string& key) const { return m_values.find(key) != m_values.end(); }

std::string XmlTree::value_string(const char* key) const
{
    const std::string* text = find(key);
    return text ? *text : std::string();
}

std::string XmlTree::value_string(const char* key, const std::string& default_value) const
{
    const std::string* text = find(key);
    return text ? *text : default_value;
}

bool XmlTree::value_bool(const char* key, const bool& default_value) const
{
    const std::string* text = find(key);
    return text ? static_cast<bool>(fenwix::ConfigAttribute(*text)) : default_value;
}

float XmlTree::value_float(const char* key, const float& default_value) const
{
    const std::string* text = find(key);
    return text ? static_cast<float>(fenwix::ConfigAttribute(*text)) : default_value;
}

int XmlTree::get_int(const char* key, const int& default_value) const
{
    const std::string* text = find(key);
    return text ? static_cast<int>(fenwix::ConfigAttribute(*text)) : default_value;
}

unsigned int XmlTree::get_uint(const char* key, const unsigned int& default_value) const
{
    const std::string* text = find(key);
    return text ? static_cast<unsigned int>(fenwix::ConfigAttribute(*text)) : default_value;
}

} // namespace velko
