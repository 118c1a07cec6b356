#pragma once
// Property managers: the owner of the property groups with its own binary file form, and the
// manager the wrapper uses, which keeps its groups in an XML property file with a ".bak" copy of
// the previous one. Also the wrapper's two global managers, the move of a property between them,
// and the mapping of a data file to its language folder.
#include <map>
#include <set>
#include <string>

#include "base/Properties.h"

namespace velko::properties {

class PropertyManager {
public:
    using Groups = std::map<std::string, PropertiesPtr>;  // byte-wise order of names

    PropertyManager();
    // A changed manager with a file name is saved in the binary form first. Holders, groups and
    // properties that outlive the manager lose their link to it.
    virtual ~PropertyManager();
    PropertyManager(const PropertyManager&) = delete;
    PropertyManager& operator=(const PropertyManager&) = delete;

    // The binary form: a header, a 32-bit 0, the group count, then per group (ascending names) the
    // name, the property count and each property's name and value. A missing file loads nothing;
    // a damaged one is left in place and logged, and the manager ends empty. Loading leaves the
    // changed flag as it was.
    virtual void load(const char* file_name);
    // Writes the saved properties (Property::saved), in every group that has one or holds none.
    // Saved through save_file (SafeSave.h), its folders made, so a failed save (logged) leaves the
    // previous file as it was.
    virtual void save(const char* file_name);

    PropertiesPtr find_group(const std::string& name) const;
    // A new empty group under the name, replacing one of that name (whose holders keep it).
    PropertiesPtr create_group(const std::string& name);
    // Takes the group from its holders (they answer defaults from then on) and from the manager.
    void remove_group(const std::string& name);

    // Remembers the file name, drops every group (holders keep theirs) and loads the file.
    void open(const std::string& file_name);
    // Saves to the file when changed and a file name is known, and clears the changed flag.
    void save_if_changed();
    // The wrapper's name for the same.
    void save_if_modified() { save_if_changed(); }

    void add_holder(PropertyHolder* holder);
    void remove_holder(PropertyHolder* holder);

    bool changed() const { return m_changed; }
    void set_changed(bool changed = true) { m_changed = changed; }
    const std::string& file_name() const { return m_file_name; }
    const Groups& groups() const { return m_groups; }
    const std::set<PropertyHolder*>& holders() const { return m_holders; }

protected:
    // Drops every group without touching holders or the changed flag.
    void clear_groups_() { m_groups.clear(); }

private:
    friend detail::ManagerLinkPtr detail::link_of(PropertyManager* manager);

    detail::ManagerLinkPtr m_link;
    Groups m_groups;
    bool m_changed = false;
    std::string m_file_name;
    std::set<PropertyHolder*> m_holders;
};

} // namespace velko::properties

namespace velko::fenwix {

using properties::PropertyManager;

// A property manager over an XML property file. The file has no root element: each group is the
// element at the end of its "/"-separated path, its properties are that element's attributes.
// Elements named with a trailing "." are repeated ones: loading numbers them (item.00001,
// item.00002, ...) and saving writes them back as "item.".
class FenwixPropertyManager : public PropertyManager {
public:
    FenwixPropertyManager() = default;
    // Writes the file when changed, as XML.
    ~FenwixPropertyManager() override;

    // Adds the file's groups (replacing groups of the same names), leaving the changed flag as it
    // was; a file that cannot be read adds nothing, silently.
    void load(const char* file_name) override;
    // Saves the whole file through save_file (SafeSave.h), its folders made; once the new content is
    // on disk a read-only old file is made writable and, when known whole (this manager read or wrote
    // it whole, or it reads whole now), kept as name + ".bak". A failure (logged) leaves the file and
    // its ".bak" as they were; a backup that cannot be made is logged and the save goes on.
    void save(const char* file_name) override;

    // The file's text as save writes it: the saved properties (Property::saved), groups without
    // any left out.
    std::string file_text() const;

    // The language-specific counterpart of a data file path: "data/" + the skins' language + the
    // lower-cased path after its "data" (searched after the program folder's own "data", when that
    // folder's name holds one). A path without "data" comes back unchanged.
    static std::string relative_data_path(const std::string& path);

private:
    // Whether the file's present content may become its backup.
    bool previous_whole_(const std::string& path) const;

    // Per file name: whether it was last read (or written) here whole.
    std::map<std::string, bool> m_read_whole;
};

// The wrapper's two managers: the first holds what overrides the common skin, the second what
// overrides the language's resources skin. Null until the application sets them.
PropertyManager* property_manager();
PropertyManager* user_property_manager();
void set_property_manager(PropertyManager* manager);
void set_user_property_manager(PropertyManager* manager);
// The first when the flag is set, else the second.
PropertyManager* property_manager_for(bool common);

// Makes sure the property lives in property_manager_for(common): when the other manager's group has
// it, it is taken from there (a group left empty goes too) and added with its value, saved or not as
// it was, to the target's group, unless the target has one of that name already. Nothing when the
// other manager lacks it. Moving a property that is not saved marks neither manager changed.
void move_property(const std::string& group_name, const std::string& property_name, bool common);

} // namespace velko::fenwix
