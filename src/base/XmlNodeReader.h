#pragma once
// An in-memory XML tree read through the XML parser, with lookups by element paths
// ("root/child/leaf", "\" counting as "/"). Names are narrow (Windows-1251); attribute values and
// element text stay wide, as the parser delivers them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zest {
class XMLParser;
class XMLItem;
}

namespace velko::fenwix::xml {

class Attribute {
public:
    Attribute(std::string name, std::u16string value);
    explicit Attribute(std::string name);

    const std::string& name() const { return m_name; }
    const std::u16string& value() const { return m_value; }
    // Leading blanks skipped, an optional sign, the digits up to the first other character; 0 when none.
    int int_value() const;

private:
    std::string m_name;
    std::u16string m_value;
};

class Node;
using NodePtr = std::shared_ptr<Node>;

class Node {
public:
    using Attributes = std::map<std::string, Attribute>;  // sorted by name, byte-wise
    using Children = std::vector<NodePtr>;

    Node() = default;
    // Frees the subtree without recursing, so any depth of nesting is safe.
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }
    const std::u16string& text() const { return m_text; }
    void set_text(std::u16string text) { m_text = std::move(text); }

    const Attributes& attributes() const { return m_attributes; }
    Attributes& attributes() { return m_attributes; }
    // Null when the node has no attribute of that name.
    const Attribute* attribute(const std::string& name) const;
    Attribute* attribute(const std::string& name);
    // Inserts the attribute unless one of its name exists (that one stays); true when inserted.
    bool add_attribute(Attribute attribute);

    const Children& children() const { return m_children; }
    Children& children() { return m_children; }

private:
    std::string m_name;
    std::u16string m_text;
    Attributes m_attributes;
    Children m_children;
};

class XmlNodeReader {
public:
    // An empty path gives an empty document; any other path is loaded (a failure leaves the
    // document empty or partly filled, and is logged).
    explicit XmlNodeReader(const std::string& path = std::string());

    // Replaces the content with the file's tree. False for an empty path or a file that cannot be
    // opened; a syntax error ends the reading with true, keeping what was read (it is logged).
    bool load(const std::string& path);
    // Shown every item of the file before the document takes it (its texts still in place), with the
    // parser reading it; answers false when it wants no more.
    using ItemWatcher = std::function<bool(const Zest::XMLParser&, const Zest::XMLItem&)>;
    // The same, with a reader of the same items walking them in the same pass (one parse serves
    // both): the file is read on while either wants items, the document as load alone builds it.
    bool load(const std::string& path, const ItemWatcher& watcher);
    // True when the last load read the file to its end with every element closed and no error.
    bool whole() const { return m_whole; }

    // The top-level elements in document order.
    const std::vector<NodePtr>& nodes() const { return m_nodes; }
    std::vector<NodePtr>& nodes() { return m_nodes; }

    // The first node along the path at every step; null when a step is missing.
    NodePtr node(const std::string& path) const;
    // True and the value copied into out when the node and its attribute exist; out is untouched otherwise.
    bool read_attribute(const std::string& path, const std::string& name, std::u16string& out) const;
    // The node at the path, created as needed; an attribute of that name already there keeps its value.
    // Null when the path names no element.
    NodePtr set_attribute(const std::string& path, const std::string& name, const std::u16string& value);
    // The node at the path (empty pieces skipped), missing elements appended after their siblings;
    // null when the path has no non-empty piece.
    NodePtr find_or_create(const std::string& path);

private:
    std::vector<NodePtr> m_nodes;
    bool m_whole = false;
};

// Reads the next top-level element with its subtree; null at the end of the items (the end of the
// file, a syntax error, or an end tag at top level). An element cut off by the end of the items is
// returned with what was read of it. *closed (when given) tells whether the items ended cleanly: false
// after such a cut-off element or a stray end tag.
NodePtr read_node(Zest::XMLParser& parser, bool* closed = nullptr);

// The path's pieces, cut at every "/" or "\", empty ones included (an empty path gives one).
std::vector<std::string> split_node_path(const std::string& path);

} // namespace velko::fenwix::xml
