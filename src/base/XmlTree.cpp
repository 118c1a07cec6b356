#include "base/XmlTree.h"

#include <charconv>
#include <unordered_map>
#include <vector>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/ConfigAttribute.h"
#include "base/XMLParser.h"
#include "base/XmlNodeReader.h"

namespace velko {

namespace {

Logger s_log_warning("velko.xml", Logger::warning_flag);

// Every key spells its element's whole path, so the keys of a file nested n deep with attributes all
// the way down take space growing with n squared (some 400 MB at this depth for short numbered
// names); a deeper element ends the reading.
constexpr std::size_t k_max_depth = 10000;

void append_number(std::string& out, int number)
{
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    const auto count = static_cast<std::size_t>(written.ptr - digits);
    if (count < 5)
        out.append(5 - count, '0');
    out.append(digits, written.ptr);
}

// Element paths (names joined by "/") given small numbers as they are first met, each with the count
// of numbered elements on it: a counter is found by its parent's number and one name, never by a
// whole path, which would cost the depth on every element.
class Paths {
public:
    static constexpr std::size_t empty_path = 0;

    // The path `parent` + "/" + `names`; a "/" inside `names` parts names as it does in a path.
    std::size_t child(std::size_t parent, std::string_view names)
    {
        for (;;) {
            const std::size_t slash = names.find('/');
            parent = one_child(parent, names.substr(0, slash));
            if (slash == std::string_view::npos)
                return parent;
            names.remove_prefix(slash + 1);
        }
    }

    int next_number(std::size_t path) { return ++m_counters[path]; }

private:
    std::size_t one_child(std::size_t parent, std::string_view name)
    {
        m_key.clear();
        append_number(m_key, static_cast<int>(parent));
        m_key += '/';
        m_key += name;
        const auto [it, added] = m_ids.try_emplace(m_key, m_counters.size());
        if (added)
            m_counters.push_back(0);
        return it->second;
    }

    std::unordered_map<std::string, std::size_t> m_ids;  // parent's number, "/", name
    std::vector<int> m_counters{0};                      // by path number; the empty path first
    std::string m_key;
};

// The parser's section (the open elements' names as read, joined by "/") as descendants' keys carry
// it: a numbered element followed by its number. It follows the parser one join or cut at a time,
// so an item costs the change of the section, never its whole length.
class KeyedSection {
public:
    // Brings the path to the section an item began in. Between two items the parser joins one name
    // or cuts at the last "/"; `number` is what the start tag before this item was numbered with.
    void follow(std::u16string_view section, std::string_view number, Paths& paths)
    {
        while (!m_levels.empty() && m_levels.back().section_length > section.size())
            m_levels.pop_back();
        const Level base = m_levels.empty() ? Level{} : m_levels.back();
        m_path.resize(base.path_length);
        if (section.size() <= base.section_length)
            return;
        // A joined name, or what is left of a name holding "/" that a cut went into; below the
        // root it starts with the joining "/".
        const std::size_t start = m_path.size() + (base.section_length > 0 ? 1 : 0);
        m_path += narrow_string(section.substr(base.section_length));
        m_path += number;
        const std::size_t id = paths.child(base.path_id, std::string_view(m_path).substr(start));
        m_levels.push_back({section.size(), m_path.size(), id});
    }

    const std::string& path() const { return m_path; }
    // The open elements (a name holding "/" that a cut went into counts once more).
    std::size_t depth() const { return m_levels.size(); }
    std::size_t path_id() const { return m_levels.empty() ? Paths::empty_path : m_levels.back().path_id; }

private:
    struct Level {
        std::size_t section_length = 0;
        std::size_t path_length = 0;
        std::size_t path_id = Paths::empty_path;
    };
    // One per stretch of the section, each ending where the parser's section ended at some item.
    std::vector<Level> m_levels;
    std::string m_path;
};

// Flattens the parser's items into the tree's values, one item at a time.
class TreeReader {
public:
    TreeReader(const char* path, XmlTree::Values& values) : m_path(path), m_values(values) {}

    // False at the depth limit: the rest of the file is not read.
    bool take(const Zest::XMLParser& parser, const Zest::XMLItem& item)
    {
        m_section.follow(item.mSection, m_number, m_paths);
        m_number.clear();
        if (item.mKind != Zest::XMLItem::Start)
            return true;
        if (m_section.depth() >= k_max_depth) {
            s_log_warning << m_path << "(" << parser.GetCurrentLineNum() << "): elements nested more than "
                          << k_max_depth << " deep; the rest of the file is not read" << std::endl;
            return false;
        }
        if (item.mAttributes.empty())
            return true;

        // The path from the root down is the ancestors as read and the element's own name decoded;
        // the key leaves out the root's name and its "/", so only the root's own attributes keep it.
        // A deep file's keys are long: each is written once, straight into the string the tree
        // keeps, and put in after the last key when it sorts there (as a deep file's keys do).
        const std::string tag = narrow_string(item.mValue);
        const std::string& ancestors = m_section.path();
        const std::size_t root_end = ancestors.find('/');
        const std::string_view below_root = root_end != std::string::npos
                                                ? std::string_view(ancestors).substr(root_end + 1)
                                                : std::string_view();
        if (!tag.empty() && tag.back() == '.')
            append_number(m_number, m_paths.next_number(m_paths.child(m_section.path_id(), tag)));
        const std::size_t prefix = below_root.size() + (root_end != std::string::npos ? 1 : 0) + tag.size() +
                                   m_number.size() + 2;
        std::string_view first_key;
        for (const auto& [name, value] : item.mAttributes) {
            const std::string attribute = narrow_string(name);
            std::string key;
            key.reserve(prefix + attribute.size());
            if (first_key.empty()) {
                if (root_end != std::string::npos) {
                    key += below_root;
                    key += '/';
                }
                key += tag;
                key += m_number;
                key += "/@";
            } else {
                key += first_key.substr(0, prefix);
            }
            key += attribute;
            const auto at = m_values.insert_or_assign(m_values.end(), std::move(key), narrow_string(value));
            first_key = at->first;
        }
        return true;
    }

private:
    const char* m_path;
    XmlTree::Values& m_values;
    Paths m_paths;
    KeyedSection m_section;
    std::string m_number;  // the suffix the last start tag was given, if any
};

} // namespace

bool XmlTree::load(const char* path)
{
    m_values.clear();
    Zest::XMLParser parser;
    if (!parser.OpenFile(path ? path : ""))
        return false;
    TreeReader reader(path, m_values);
    Zest::XMLItem item;  // the parser resets it for every item
    while (parser.NextItem(&item) && reader.take(parser, item)) {
    }
    return true;
}

bool XmlTree::load(const char* path, fenwix::xml::XmlNodeReader& document)
{
    m_values.clear();
    TreeReader reader(path, m_values);
    return document.load(path ? path : "", [&reader](const Zest::XMLParser& parser, const Zest::XMLItem& item) {
        return reader.take(parser, item);
    });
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
