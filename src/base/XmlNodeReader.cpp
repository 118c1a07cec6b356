#include "base/XmlNodeReader.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <utility>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/XMLParser.h"

namespace velko::fenwix::xml {

namespace {

Logger s_log_warning("fenwix.xml", Logger::warning_flag);
Logger s_log_info("fenwix.xml", Logger::info_flag);

NodePtr find_child(const std::vector<NodePtr>& list, const std::string& name)
{
    for (const NodePtr& node : list)
        if (node->name() == name)
            return node;
    return nullptr;
}

// Element and attribute names are nearly always ASCII, which narrows unit for unit; anything else
// takes the full conversion.
std::string narrow_name(const std::u16string& text)
{
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0x80)
            return narrow_string(text);
        out[i] = static_cast<char>(text[i]);
    }
    return out;
}

} // namespace

Attribute::Attribute(std::string name, std::u16string value) : m_name(std::move(name)), m_value(std::move(value)) {}

Attribute::Attribute(std::string name) : m_name(std::move(name)) {}

int Attribute::int_value() const
{
    return int_from_str(std::u16string_view(m_value));
}

Node::~Node()
{
    // Children whose last owner is this tree are emptied here before they die, so every node's
    // destructor meets an empty list and the depth of the tree never reaches the call stack.
    Children pending = std::move(m_children);
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node && node.use_count() == 1) {
            for (NodePtr& child : node->m_children)
                pending.push_back(std::move(child));
            node->m_children.clear();
        }
    }
}

const Attribute* Node::attribute(const std::string& name) const
{
    const auto found = m_attributes.find(name);
    return found == m_attributes.end() ? nullptr : &found->second;
}

Attribute* Node::attribute(const std::string& name)
{
    const auto found = m_attributes.find(name);
    return found == m_attributes.end() ? nullptr : &found->second;
}

bool Node::add_attribute(Attribute attribute)
{
    std::string name = attribute.name();
    return m_attributes.try_emplace(std::move(name), std::move(attribute)).second;
}

namespace {

// Builds top-level elements from the parser's items handed in one at a time, so that a reader
// walking the same items for its own ends can have the document built in the same pass.
class NodeBuilder {
public:
    enum class Step {
        more,       // the item was taken; the top-level element goes on
        node,       // a top-level element closed: take it with release
        stray_end,  // an end tag at top level: the items end there
    };

    // Takes the item, moving its texts out.
    Step take(Zest::XMLItem& item)
    {
        switch (item.mKind) {
        case Zest::XMLItem::Start: {
            auto node = std::make_shared<Node>();
            node->set_name(narrow_name(item.mValue));
            Node::Attributes& attributes = node->attributes();
            // The parser's names come sorted, so each lands at the end; a name that narrows like an
            // earlier one keeps the earlier attribute, as add_attribute does.
            for (auto& [name, value] : item.mAttributes) {
                std::string narrow = narrow_name(name);
                Attribute attribute(narrow, std::move(value));
                attributes.try_emplace(attributes.end(), std::move(narrow), std::move(attribute));
            }
            Node* raw = node.get();
            if (m_open.empty())
                m_top = std::move(node);
            else
                m_open.back()->children().push_back(std::move(node));
            m_open.push_back(raw);
            return Step::more;
        }
        case Zest::XMLItem::End:
            if (m_open.empty())
                return Step::stray_end;
            m_open.pop_back();
            return m_open.empty() ? Step::node : Step::more;
        case Zest::XMLItem::Text:
            if (!m_open.empty())
                m_open.back()->set_text(std::move(item.mValue));
            return Step::more;
        default:
            return Step::more;
        }
    }

    // Whether an element is open (an element cut off when the items end here).
    bool open() const { return !m_open.empty(); }
    // The top-level element read (whole or cut off); null when none began. Starts afresh.
    NodePtr release()
    {
        m_open.clear();
        return std::move(m_top);
    }

private:
    // The open elements, innermost last: an explicit stack, so nesting depth costs no recursion.
    std::vector<Node*> m_open;
    NodePtr m_top;
};

} // namespace

NodePtr read_node(Zest::XMLParser& parser, bool* closed)
{
    if (closed)
        *closed = true;
    NodeBuilder builder;
    // The parser empties the item before filling it again, so its texts are moved out, not copied.
    Zest::XMLItem item;
    while (parser.NextItem(&item)) {
        switch (builder.take(item)) {
        case NodeBuilder::Step::more:
            break;
        case NodeBuilder::Step::node:
            return builder.release();
        case NodeBuilder::Step::stray_end:
            if (closed)
                *closed = false;
            return nullptr;
        }
    }
    if (closed && builder.open())
        *closed = false;
    return builder.release();
}

XmlNodeReader::XmlNodeReader(const std::string& path)
{
    if (!path.empty() && !load(path))
        s_log_info << "Cannot load XML file '" << path << "'" << std::endl;
}

bool XmlNodeReader::load(const std::string& path)
{
    return load(path, ItemWatcher());
}

bool XmlNodeReader::load(const std::string& path, const ItemWatcher& watcher)
{
    m_nodes.clear();
    m_whole = false;
    if (path.empty())
        return false;

    Zest::XMLParser parser;
    try {
        if (!parser.OpenFile(path))
            return false;
    } catch (const std::exception& error) {
        s_log_warning << "'" << path << "': " << error.what() << std::endl;
        return false;
    }

    // The document stops at the first error, or at an end tag at top level; the watcher may read
    // on, and the other way round.
    NodeBuilder builder;
    bool building = true;
    bool closed = true;
    const auto stop_building = [&] {
        building = false;
        m_whole = closed && !parser.HasFailed();
        if (parser.HasFailed())
            s_log_warning << "'" << path << "'(" << parser.GetCurrentLineNum()
                          << "): " << narrow_string(parser.GetErrorText()) << std::endl;
    };
    bool watching = static_cast<bool>(watcher);
    Zest::XMLItem item;
    while (building || watching) {
        if (!parser.NextItem(&item)) {
            if (building) {
                closed = !builder.open();
                if (NodePtr node = builder.release())
                    m_nodes.push_back(std::move(node));
                stop_building();
            }
            break;
        }
        // The watcher reads the item before the document moves its texts out.
        if (watching)
            watching = watcher(parser, item);
        if (!building)
            continue;
        switch (builder.take(item)) {
        case NodeBuilder::Step::more:
            break;
        case NodeBuilder::Step::node:
            m_nodes.push_back(builder.release());
            if (parser.HasFailed())
                stop_building();
            break;
        case NodeBuilder::Step::stray_end:
            closed = false;
            stop_building();
            break;
        }
    }
    return true;
}

NodePtr XmlNodeReader::node(const std::string& path) const
{
    const std::vector<NodePtr>* list = &m_nodes;
    NodePtr found;
    for (const std::string& piece : split_node_path(path)) {
        if (found)
            list = &found->children();
        found = find_child(*list, piece);
        if (!found)
            return nullptr;
    }
    return found;
}

bool XmlNodeReader::read_attribute(const std::string& path, const std::string& name, std::u16string& out) const
{
    const NodePtr found = node(path);
    if (!found)
        return false;
    const Attribute* attribute = found->attribute(name);
    if (!attribute)
        return false;
    out = attribute->value();
    return true;
}

NodePtr XmlNodeReader::set_attribute(const std::string& path, const std::string& name, const std::u16string& value)
{
    NodePtr target = find_or_create(path);
    if (target)
        target->add_attribute(Attribute(name, value));
    return target;
}

NodePtr XmlNodeReader::find_or_create(const std::string& path)
{
    std::vector<NodePtr>* list = &m_nodes;
    NodePtr current;
    for (const std::string& piece : split_node_path(path)) {
        if (piece.empty())
            continue;
        NodePtr next = find_child(*list, piece);
        if (!next) {
            next = std::make_shared<Node>();
            next->set_name(piece);
            list->push_back(next);
        }
        current = std::move(next);
        list = &current->children();
    }
    return current;
}

std::vector<std::string> split_node_path(const std::string& path)
{
    std::vector<std::string> pieces(1);
    for (const char c : path) {
        if (c == '/' || c == '\\')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

} // namespace velko::fenwix::xml
