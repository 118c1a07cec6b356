/*
 * Holds a static object's single presentation name on top of ObjData's common entries. save and
 * load extend the base entries with the presentation child's file_name attribute. contain_keys
 * looks that name up in the data manager and checks the filed presentation's keys.
 */
#include "logic/catalogue/StaticObjData.h"

#include "base/Encoding.h"
#include "base/XmlTree.h"
#include "base/XmlNodeReader.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjsDataManager.h"

namespace velko::game::logic {

bool StaticObjData::contain_keys(const ObjsDataManager& data, const KeysSet& keys) const
{
    // An unfiled presentation carries no keys.
    const PresentationDataPtr shown = data.presentation(presentation);
    return shown && shown->keys.includes(keys);
}

void StaticObjData::save(fenwix::xml::XmlNodeReader& document, const std::string& path) const
{
    save_base(document, path);
    // The same attribute that load reads back, converted from cp1251 to UTF-16 for the document.
    document.set_attribute(path + "/presentation", "file_name", cp1251_to_utf16(presentation));
}

void StaticObjData::load(const XmlTree& tree, const std::string& path)
{
    ObjData::load(tree, path);
    presentation = tree.value_string((path + "/presentation/@file_name").c_str());
}

} // namespace velko::game::logic
