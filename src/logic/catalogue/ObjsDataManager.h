#pragma once
// The catalogue of every object description of the game: object data, presentation and shadow
// records by name, and the searches that run over all objects. A handle: copies share one catalogue.
//
// The objects data reader fills the maps through contents(); everyone else only reads. No lock: the
// catalogue is filled on the main thread, and the level-loading worker reads it while nothing writes.
// The presentations mark every change (MarkedMap), so that the drawers, which ask for their
// presentation at every draw, look it up again only after one; read them through a const map.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/catalogue/MarkedMap.h"
#include "logic/catalogue/PresentationData.h"

namespace velko::game::logic {

class ObjData;
class KeysSet;
struct ShadowData;

using ObjDataPtr = std::shared_ptr<ObjData>;
using PresentationDataPtr = std::shared_ptr<PresentationData>;
using ShadowDataPtr = std::shared_ptr<ShadowData>;

class ObjsDataManager {
public:
    using RepresentationCheck = std::function<bool(const char* name, PresentationData::Representation)>;

    struct Data {
        Data() = default;
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        // Empties the check before the maps: it may refer to the records' owner.
        ~Data();

        // Keys are exact byte strings in byte order, so every walk comes out sorted by name.
        std::map<std::string, ObjDataPtr> objs;
        MarkedMap<std::string, PresentationDataPtr> presentations;
        std::map<std::string, ShadowDataPtr> shadows;
        // Whether a presentation has a picture in a representation; installed by the reader.
        RepresentationCheck representation_exists;
    };

    // A fresh, empty catalogue.
    ObjsDataManager();
    // Shares the catalogue of the given data (never null).
    explicit ObjsDataManager(std::shared_ptr<Data> data);

    bool exist(const std::string& name) const;
    bool presentation_exists(const std::string& name) const;
    bool shadow_exists(const std::string& name) const;

    // The record filed under the name; empty when none is.
    ObjDataPtr data(const std::string& name) const;
    PresentationDataPtr presentation(const std::string& name) const;
    ShadowDataPtr shadow(const std::string& name) const;

    // Searches in object name order. only_randomable skips records not marked randomable, no_items
    // skips items.
    std::vector<ObjDataPtr> objs_with_keys(const KeysSet& keys, bool only_randomable, bool no_items) const;
    std::vector<ObjDataPtr> objs_by_title(const std::string& title_key, bool only_randomable, bool no_items) const;
    std::vector<ObjDataPtr> objs_by_presentation(const std::string& presentation_name, bool only_randomable,
                                                 bool no_items) const;
    // Every record of the kind (ObjData::Kind), flags aside.
    std::vector<ObjDataPtr> objs_of_kind(int kind) const;

    // The title key of the object's presentation; empty, with a failed expectation, when the object
    // or its presentation is not filed.
    std::string presentation_title(const std::string& name) const;
    // The object's presentation name; empty, with a failed expectation, when it is not filed.
    std::string presentation_name(const std::string& name) const;
    // The title key of the presentation of that name; empty when it is not filed.
    std::string title_key(const std::string& presentation_name) const;
    std::vector<std::string> shadow_names() const;

    // For the reader, which fills the catalogue.
    Data& contents() const { return *m_data; }
    const std::shared_ptr<Data>& shared_contents() const { return m_data; }

private:
    template <class Test>
    std::vector<ObjDataPtr> select_(bool only_randomable, bool no_items, Test test) const;

    std::shared_ptr<Data> m_data;
};

} // namespace velko::game::logic
