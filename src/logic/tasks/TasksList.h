#pragma once
// The task of one hidden-object level: the numbered items the player must complete, which are done,
// which the on-screen list shows now (output group 0) and which belong to the running bonus group
// (output group 1). One derived kind per play mode says what an item is and which object completes it.
//
// Connected to a game, the list listens to taken objects (action_take_obj), marks the item the object
// completes done and announces its removal from a shown group (action_erase_from_task).
//
//     auto list = std::make_shared<TasksListTitles>();
//     list->add_title("menu/objs/key");
//     list->set_output_group_size(3);
//     list->connect(game);
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ObjectStream.h"
#include "base/Stream.h"
#include "logic/game/GameAction.h"
#include "logic/level/NecessaryAction.h"
#include "logic/objects/Obj.h"

namespace velko::game::logic {

class DynamicObj;
class Game;
class MaterialObj;
class ObjsDataManager;
struct ObjPlacement;

class TasksList : public io::Object {
public:
    static constexpr unsigned char version = 0;

    using Items = std::set<std::uint32_t>;
    using ItemList = std::vector<std::uint32_t>;
    using TipObjs = std::vector<ObjPtr>;

    TasksList() = default;
    // Copies every field but the connection: a copy starts unconnected, so that neither copy can
    // drop the other's subscriptions.
    TasksList(const TasksList& other);
    TasksList& operator=(const TasksList&) = delete;

    // The base form: version, output group size, the four sets, refill flag, necessary action,
    // spare text. Each kind writes its own version byte before it and its own fields after it.
    void write(io::OStream& out) const override;
    // Reads the base form; a failed read leaves the list as it was. The indexes are not checked
    // here: a kind calls drop_unknown_items_ once it has read its own items.
    void read(io::IStream& in) override;
    // Drops the subscriptions.
    ~TasksList() override;

    // The object completes an item that is displayed (shown or in output group 1 current).
    virtual bool contains(const Obj& obj) = 0;
    // The objects of the list that a tip points at; empty when there is nothing to point at.
    virtual TipObjs tip_objs(const ObjList& objs) = 0;
    // The placement's object is wanted by some item, done or not.
    virtual bool is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>& placements,
                             const ObjsDataManager& data) const = 0;
    virtual std::uint32_t size() const = 0;
    // The item this take completes, or -1.
    virtual std::int32_t take(const Obj& obj) = 0;
    // The not-done items the object could complete, ascending.
    virtual ItemList candidate_items(const Obj& obj) const = 0;

    // Items not done.
    std::int32_t num_left() const;
    // Item i is done; -1 stands for the necessary action, done when absent.
    bool is_done(std::int32_t i) const;
    // Output group 0, refilled first when the list was marked changed.
    const Items& visible_items();
    void mark_changed() { m_refill = true; }
    bool refill_pending() const { return m_refill; }
    void set_output_group_size(std::uint32_t n) { m_output_group_size = n; }
    std::uint32_t output_group_size() const { return m_output_group_size; }
    // In visible_items (which may refill) or in output group 1 current.
    bool is_shown(std::uint32_t i);
    // Takes the item out of both displayed groups without marking it done.
    void hide_item(std::uint32_t i);
    // 0: visible_items; 1: output group 1 current; anything else logs and gives an empty set.
    const Items& output_group(std::int32_t index);
    const Items& output_group_1_cur() const { return m_output_group_1_cur; }
    const Items& output_group_1_all() const { return m_output_group_1_all; }
    // Draws a new bonus group of n items neither done nor shown; false, both sets empty, when there
    // are fewer.
    bool make_output_group_1(std::uint32_t n);
    void clear_output_group_1();
    const Items& done_items() const { return m_done; }
    // The displayed item a click on the object is about to complete (output group 1 current first,
    // lowest first); -1 when none.
    std::int32_t item_for_obj(const Obj& obj) const;

    // Obtains the game's packet sender (action_get_packet_sender) and listens to taken objects (action_take_obj).
    void connect(Game& game);
    bool connected() const { return m_client.connected(); }
    // Handler of action_take_obj.
    void on_take_obj(const GameAction& action);

    const NecessaryAction& necessary_action() const { return m_necessary_action; }
    void set_necessary_action(const NecessaryAction& action) { m_necessary_action = action; }
    // A dynamic object moved to its next state: the necessary action on it is done.
    void on_dyn_obj_state(const DynamicObj& obj);

    const std::string& spare_text() const { return m_spare_text; }

protected:
    // The base form as read, kept apart until the kind's own fields have been read too, so that a
    // failed read leaves the list as it was.
    struct BaseForm {
        std::uint32_t output_group_size = 0;
        Items shown;
        Items output_group_1_cur;
        Items output_group_1_all;
        Items done;
        bool refill = true;
        NecessaryAction necessary_action;
        std::string spare_text;
    };
    static BaseForm read_base_(io::IStream& in);
    void assign_base_(BaseForm&& form);
    // A kind's whole read: its version byte, the base form, then its own fields through read_own,
    // which reads them into its own locals and answers a callable that stores them. The list
    // changes only when the whole read succeeded; the stored items are then checked.
    template <class ReadOwn>
    void read_kind_(io::IStream& in, ReadOwn read_own)
    {
        unsigned char stored_version = 0;
        in >> stored_version;
        BaseForm base = read_base_(in);
        auto store = read_own();
        if (!in.usable())
            return;
        assign_base_(std::move(base));
        store();
        drop_unknown_items_();
    }
    // For the kinds' read, once their items are known: drops every index of the sets that names no
    // item (a damaged save must not make the list read past its items).
    void drop_unknown_items_();
    // The material objects of the list that complete a displayed item (see contains), in list order.
    TipObjs displayed_item_objs_(const ObjList& objs);
    // One of the candidates drawn at random, or empty when there are none; even a single candidate
    // takes a number from the draws, so the sequence does not depend on how many there were.
    static TipObjs draw_tip_(const TipObjs& candidates);
    // The item a take of the object completes under the common rule: the displayed item it is
    // about to complete (item_for_obj), or -1.
    std::int32_t displayed_item_for_(const Obj& obj);
    // For kinds whose item i is named by key_of(i) and whose objects complete the items of their
    // own key: some item of the key is displayed (shown or in output group 1 current).
    template <class KeyOf>
    bool displays_key_(const std::string& key, KeyOf key_of)
    {
        for (std::uint32_t i = 0, n = size(); i < n; ++i) {
            if (key_of(i) == key && is_shown(i))
                return true;
        }
        return false;
    }
    // The items of the key not done, ascending.
    template <class KeyOf>
    ItemList undone_items_with_key_(const std::string& key, KeyOf key_of) const
    {
        ItemList items;
        for (std::uint32_t i = 0, n = size(); i < n; ++i) {
            if (!is_done(static_cast<std::int32_t>(i)) && key_of(i) == key)
                items.push_back(i);
        }
        return items;
    }
    // The lowest item of output group 1 current, while a bonus group runs; none otherwise.
    std::optional<std::uint32_t> bonus_lead_item_() const;

    // The object's body; null for an object without one.
    static const MaterialObj* body_(const Obj& obj);
    // The title key of the presentation the object shows; none for an object without a body, without
    // a game to ask, or whose presentation is not filed (such an object matches no title, not even "").
    static std::optional<std::string> presentation_title_(const Obj& obj);
    // An item of the objects data: the click takes it alone into the player's keys, so the counting
    // kinds never count it.
    static bool is_item_(const Obj& obj);

    // Reads a count (the escape allowed), then that many elements through read_one, which answers
    // whether it read one whole. Each element takes at least min_bytes: a count the rest of the
    // stream cannot hold is damage and fails the stream before any room is made for it.
    template <class T, class ReadOne>
    static std::vector<T> read_list_(io::IStream& in, std::uint64_t min_bytes, ReadOne read_one)
    {
        std::vector<T> list;
        std::uint32_t count = 0;
        if (!in.read_count(count, true) || !in.check_remaining(std::uint64_t{count} * min_bytes))
            return list;
        list.reserve(std::min<std::uint32_t>(count, 1u << 16));
        for (std::uint32_t i = 0; i < count; ++i) {
            T element;
            if (!read_one(element))
                break;
            list.push_back(std::move(element));
        }
        return list;
    }
    // A count, then each string (its byte count and bytes).
    static std::vector<std::string> read_strings_(io::IStream& in);

private:
    GamePacketClient m_client;  // not saved, not copied
    std::uint32_t m_output_group_size = 0;
    Items m_shown;
    Items m_done;
    bool m_refill = true;
    NecessaryAction m_necessary_action;
    std::string m_spare_text;
    Items m_output_group_1_cur;
    Items m_output_group_1_all;
};

} // namespace velko::game::logic
