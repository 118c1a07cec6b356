#pragma once
// The tasks list of the pairs mode: the player finds objects two by two, and a second object is
// accepted only when its presentation forms a pair with the first one's. The task mode says what a
// pair is and what the list shows: in titles mode one item per pair, named by its title key; in num
// mode a single item, the number of pairs still to find.
//
// Every second take completes: the first object of a pair answers -1, the second the item. Items of
// the objects data are taken alone by the click and never count.
#include <cstdint>
#include <string>
#include <vector>

#include "logic/level/PlayParams.h"
#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

class ObjData;
struct PresentationData;

// Whether a player can pick an object of the record, shown in the presentation, as half of a pair:
// a takeable presentation, and neither a dynamic object nor an item (which a click takes alone). No
// record or no presentation: never.
bool pairable(const ObjData* data, const PresentationData* presentation);

class TasksListPairs : public TasksList {
public:
    static constexpr unsigned char version = 0;

    // The factory's object for reading takes its task mode from the stream.
    explicit TasksListPairs(SearchPairsTaskMode task_mode = SearchPairsTaskMode::titles) : m_task_mode(task_mode) {}
    // Unconnected, as every tasks list copy.
    TasksListPairs(const TasksListPairs&) = default;

    SearchPairsTaskMode task_mode() const { return m_task_mode; }

    // Titles mode: the two title keys are equal (same bytes). Num mode: the title keys and the key
    // sets are equal. Any other mode (a damaged value) logs "false" and answers false.
    bool is_pair(const PresentationData& first, const PresentationData& second) const;

    // Version, the base form, task mode, titles, pairs left, take counter.
    void write(io::OStream& out) const override;
    // A failed read leaves the list as it was.
    void read(io::IStream& in) override;

    bool contains(const Obj& obj) override;
    // Two objects forming a pair, or empty (always in a damaged mode).
    TipObjs tip_objs(const ObjList& objs) override;
    // Raises "NOT IMPLEMENTED".
    bool is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>& placements,
                     const ObjsDataManager& data) const override;
    std::uint32_t size() const override;
    std::int32_t take(const Obj& obj) override;
    ItemList candidate_items(const Obj& obj) const override;

    // One more pair to find, named by the title key (the item's text in titles mode).
    void add_pair(const std::string& title_key);
    const std::vector<std::string>& titles() const { return m_titles; }
    std::uint32_t pairs_left() const { return m_num_left; }
    std::uint32_t take_count() const { return m_take_count; }

private:
    // The tip's candidates, each at least two objects: num mode, every two bodies that pair; titles
    // mode, per item (or only the running bonus group's lowest) the bodies of its title.
    std::vector<TipObjs> equal_pairs_(const ObjList& objs) const;
    std::vector<TipObjs> title_pairs_(const ObjList& objs);
    // A body in a game whose record and filed presentation are pairable.
    static bool pickable_(const Obj& obj);
    // The first two objects of one candidate drawn at random; empty when there is none.
    static TipObjs draw_pair_(const std::vector<TipObjs>& sets);
    // Item i's title key (titles mode).
    auto title_of_item_() const
    {
        return [this](std::uint32_t i) -> const std::string& { return m_titles[i]; };
    }

    SearchPairsTaskMode m_task_mode;
    std::vector<std::string> m_titles;  // one per pair added
    std::uint32_t m_num_left = 0;       // pairs still to find
    std::uint32_t m_take_count = 0;     // takes so far; odd while a pair is half found
};

} // namespace velko::game::logic
