#pragma once
// One object of the game as the data files describe it. The catalogue files one record per object
// name; the objects on a scene are built from it. Four kinds, one derived record each.
#include <cstdint>
#include <string>
#include <vector>

namespace velko {
class XmlTree;
}
namespace velko::fenwix::xml {
class XmlNodeReader;
}

namespace velko::game::logic {

class KeysSet;
class ObjsDataManager;

class ObjData {
public:
    enum Kind : std::int32_t { kind_static = 0, kind_dynamic = 1, kind_animated = 2, kind_compound = 3 };

    explicit ObjData(Kind kind) : m_kind(kind) {}
    virtual ~ObjData() = default;

    // Set by the record's constructor; never changes.
    Kind kind() const { return m_kind; }

    // True when the object carries every key of the set (a presentation of it holds them all).
    virtual bool contain_keys(const ObjsDataManager& data, const KeysSet& keys) const = 0;
    // The presentation that stands for the object; empty when it has none.
    virtual const std::string& presentation_name() const = 0;
    virtual std::vector<std::string> presentation_names() const = 0;
    // Writes the four common entries under path ("obj0/name/@value", ...). Only static records
    // can be saved: the others then throw "NOT IMPLEMENTED".
    virtual void save(fenwix::xml::XmlNodeReader& document, const std::string& path) const;
    // Reads the record from the entry at path ("obj0").
    virtual void load(const XmlTree& tree, const std::string& path);

    std::string name;
    std::string group = "Others";
    bool item = false;
    bool randomable = false;

protected:
    ObjData(const ObjData&) = default;
    ObjData& operator=(const ObjData&) = default;

    // The common entries; the derived saves build on it.
    void save_base(fenwix::xml::XmlNodeReader& document, const std::string& path) const;
    // The empty name answered by records without a presentation.
    static const std::string& no_name();

private:
    Kind m_kind;
};

} // namespace velko::game::logic
