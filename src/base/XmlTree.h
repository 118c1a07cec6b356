#pragma once
// A read-only XML data file flattened into one map from attribute key to value text, so that readers
// ask for "level/@prize" instead of walking elements.
//
// Keys: the element names below the root joined by "/", then "/@" and the attribute name; the root's
// own attributes are keyed with the root's name ("root/@version"). An element whose name ends with "."
// is numbered in document order among the attributed elements of the same path ("item.00001",
// "item.00002", ...; at least five digits); the path includes the numbers of numbered ancestors, so
// the items of each numbered parent count from 1 again. An element's own name is taken decoded, its
// ancestors' names as the file writes them (entities undecoded), each with its number. Element text,
// comments and elements without attributes leave no entry.
#include <map>
#include <string>
#include <string_view>

namespace velko {

namespace fenwix::xml {
class XmlNodeReader;
}

class XmlTree {
public:
    using Values = std::map<std::string, std::string, std::less<>>;

    XmlTree() = default;

    // Empties the tree, then reads the file. False when it cannot be opened (the tree stays empty).
    // A syntax error ends the reading silently, keeping the entries read before it; so does an
    // element nested more than 10,000 deep, with a warning naming the file and line.
    bool load(const char* path);
    // The same, with the document of the same file (as its own load builds it) filled in the same
    // pass, for a reader that needs both: the file is parsed once. False when it cannot be opened.
    bool load(const char* path, fenwix::xml::XmlNodeReader& document);

    // Only attribute keys have entries, never element paths.
    bool exists(const char* key) const;
    bool exists(const std::string& key) const;

    // A missing key gives the default (an empty string when none is given); a text that does not
    // convert raises the conversion's domain error.
    std::string value_string(const char* key) const;
    std::string value_string(const char* key, const std::string& default_value) const;
    bool value_bool(const char* key, const bool& default_value) const;
    float value_float(const char* key, const float& default_value) const;
    int get_int(const char* key, const int& default_value) const;
    unsigned int get_uint(const char* key, const unsigned int& default_value) const;

    const Values& values() const { return m_values; }
    void clear() { m_values.clear(); }

private:
    const std::string* find(const char* key) const;

    Values m_values;
};

} // namespace velko
