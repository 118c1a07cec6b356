/*
 * Answers name lookups and searches over a catalogue of object, presentation and shadow records.
 * Each lookup goes through find_record, which never inserts and gives an empty pointer for an
 * unknown name. Every search walks the object map in key order and skips null records; the three
 * flag-driven ones share select_, which applies the randomable and item filters before the
 * caller's test. Copies of the manager share one Data, so every method sees what the reader filled
 * through contents().
 */
#include "logic/catalogue/ObjsDataManager.h"

#include <utility>

#include "base/Error.h"
#include "logic/catalogue/KeysSet.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/PresentationData.h"

namespace velko::game::logic {

namespace {

template <class Map>
typename Map::mapped_type find_record(const Map& map, const std::string& name)
{
    const auto it = map.find(name);
    // A missing name yields a default-constructed value, an empty pointer for these maps, rather
    // than inserting one.
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

} // namespace

ObjsDataManager::Data::~Data()
{
    representation_exists = nullptr;
}

ObjsDataManager::ObjsDataManager() : m_data(std::make_shared<Data>()) {}

ObjsDataManager::ObjsDataManager(std::shared_ptr<Data> data) : m_data(std::move(data))
{
    // A null argument gets a fresh catalogue, so every method can dereference m_data unchecked.
    if (!m_data)
        m_data = std::make_shared<Data>();
}

bool ObjsDataManager::exist(const std::string& name) const
{
    // count is 0 or 1 for a map with unique keys.
    return m_data->objs.count(name) != 0;
}

bool ObjsDataManager::presentation_exists(const std::string& name) const
{
    return m_data->presentations.count(name) != 0;
}

bool ObjsDataManager::shadow_exists(const std::string& name) const
{
    return m_data->shadows.count(name) != 0;
}

ObjDataPtr ObjsDataManager::data(const std::string& name) const
{
    return find_record(m_data->objs, name);
}

PresentationDataPtr ObjsDataManager::presentation(const std::string& name) const
{
    return find_record(m_data->presentations, name);
}

ShadowDataPtr ObjsDataManager::shadow(const std::string& name) const
{
    return find_record(m_data->shadows, name);
}

template <class Test>
std::vector<ObjDataPtr> ObjsDataManager::select_(bool only_randomable, bool no_items, Test test) const
{
    std::vector<ObjDataPtr> found;
    for (const auto& [name, record] : m_data->objs) {
        // Null records are skipped before any flag is read; the test runs only on records that
        // pass both filters.
        if (!record)
            continue;
        if (only_randomable && !record->randomable)
            continue;
        if (no_items && record->item)
            continue;
        if (test(*record))
            found.push_back(record);
    }
    return found;
}

std::vector<ObjDataPtr> ObjsDataManager::objs_with_keys(const KeysSet& keys, bool only_randomable,
                                                        bool no_items) const
{
    return select_(only_randomable, no_items,
                   [&](const ObjData& record) { return record.contain_keys(*this, keys); });
}

std::vector<ObjDataPtr> ObjsDataManager::objs_by_title(const std::string& title_key, bool only_randomable,
                                                       bool no_items) const
{
    // A record whose presentation is not filed has no title to match.
    return select_(only_randomable, no_items, [&](const ObjData& record) {
        // Looked up by name for each record, so a search costs one presentation lookup per object.
        const PresentationDataPtr shown = presentation(record.presentation_name());
        return shown && shown->title_key == title_key;
    });
}

std::vector<ObjDataPtr> ObjsDataManager::objs_by_presentation(const std::string& presentation_name,
                                                              bool only_randomable, bool no_items) const
{
    return select_(only_randomable, no_items,
                   [&](const ObjData& record) { return record.presentation_name() == presentation_name; });
}

std::vector<ObjDataPtr> ObjsDataManager::objs_of_kind(int kind) const
{
    std::vector<ObjDataPtr> found;
    for (const auto& [name, record] : m_data->objs) {
        // Compares the kind as an int; null records are skipped.
        if (record && static_cast<int>(record->kind()) == kind)
            found.push_back(record);
    }
    return found;
}

std::string ObjsDataManager::presentation_title(const std::string& name) const
{
    const ObjDataPtr record = data(name);
    // Reports the failed expectation and returns an empty string instead of reading a null record.
    if (!record) {
        expect_failed(("exist(" + name + ")").c_str());
        return {};
    }
    const PresentationDataPtr shown = presentation(record->presentation_name());
    if (!shown) {
        expect_failed("presentation_exists(presentation_name)");
        return {};
    }
    return shown->title_key;
}

std::string ObjsDataManager::presentation_name(const std::string& name) const
{
    const ObjDataPtr record = data(name);
    if (!record) {
        expect_failed(("exist(" + name + ")").c_str());
        return {};
    }
    return record->presentation_name();
}

std::string ObjsDataManager::title_key(const std::string& presentation_name) const
{
    const PresentationDataPtr shown = presentation(presentation_name);
    return shown ? shown->title_key : std::string();
}

std::vector<std::string> ObjsDataManager::shadow_names() const
{
    std::vector<std::string> names;
    // Reserves one slot per shadow; names come out in map key order.
    names.reserve(m_data->shadows.size());
    for (const auto& [name, record] : m_data->shadows)
        names.push_back(name);
    return names;
}

} // namespace velko::game::logic
