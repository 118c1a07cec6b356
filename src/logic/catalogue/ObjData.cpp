/*
 * Holds the entries every object record shares. load reads them from the level description, with
 * defaults for absent ones, and save_base writes them back as UTF-16 attribute values.
 */
#include "logic/catalogue/ObjData.h"

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/XmlTree.h"
#include "base/XmlNodeReader.h"

namespace velko::game::logic {

const std::string& ObjData::no_name()
{
    // A function-local static, so the returned reference stays valid for the whole run.
    static const std::string empty;
    return empty;
}

void ObjData::save_base(fenwix::xml::XmlNodeReader& document, const std::string& path) const
{
    document.set_attribute(path + "/name", "value", cp1251_to_utf16(name));
    document.set_attribute(path + "/group", "value", cp1251_to_utf16(group));
    document.set_attribute(path + "/item", "value", item ? u"true" : u"false");
    document.set_attribute(path + "/randomable", "value", randomable ? u"true" : u"false");
}

void ObjData::save(fenwix::xml::XmlNodeReader& document, const std::string& path) const
{
    save_base(document, path);
    raise(VELKO_HERE, Exception("NOT IMPLEMENTED"));
}

void ObjData::load(const XmlTree& tree, const std::string& path)
{
    name = tree.value_string((path + "/name/@value").c_str());
    // Absent entries fall back to the group "Others" and to false for both flags.
    group = tree.value_string((path + "/group/@value").c_str(), "Others");
    item = tree.value_bool((path + "/item/@value").c_str(), false);
    randomable = tree.value_bool((path + "/randomable/@value").c_str(), false);
}

} // namespace velko::game::logic
