/*
 * Keeps the shared state of every tasks list kind: which items are done, which are shown in output
 * group 0, and which belong to bonus group 1. Group 0 is refilled lazily. mark_changed sets a
 * flag, and the next visible_items call draws new items at random from those neither done nor
 * displayed. After connect, each take action goes to on_take_obj. That asks the kind's take which
 * item is completed, marks it done, removes it from its displayed group and announces the removal
 * to the game. A kind reads the base form first and must call drop_unknown_items_ only after its
 * own items are known.
 */
#include "logic/tasks/TasksList.h"

#include <algorithm>
#include <string>

#include "base/Error.h"
#include "base/Stream.h"
#include "logic/objects/DynamicObj.h"
#include "logic/game/Game.h"
#include "logic/objects/MaterialObj.h"
#include "logic/tasks/NecessaryObjects.h"
#include "logic/catalogue/ObjData.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "platform/CrtRandom.h"

namespace velko::game::logic {

namespace {

// Moves count items drawn at random from the candidates into the target: each draw takes the
// candidate at rand % size and puts the last candidate in its place, so the order of the work list
// is part of the sequence.
void draw_items(std::vector<std::uint32_t>& candidates, std::size_t count, TasksList::Items& target)
{
    // The loop ends early when the candidates run out. For example, with candidates {2, 5, 7} and
    // a draw of 4, k is 4 % 3 = 1, so 5 is taken and the candidates become {2, 7}.
    for (std::size_t n = 0; n < count && !candidates.empty(); ++n) {
        const auto size = static_cast<std::uint32_t>(candidates.size());
        const std::uint32_t k = static_cast<std::uint32_t>(platform::crt_rand()) % size;
        target.insert(candidates[k]);
        candidates[k] = candidates.back();
        candidates.pop_back();
    }
}

void write_items(io::OStream& out, const TasksList::Items& items)
{
    // Once the count cannot be written, no items follow. The items go out in ascending order, as
    // the set keeps them.
    if (!out.write_count(items.size()))
        return;
    for (const std::uint32_t item : items) {
        if (!out.usable())
            break;
        out.write(item);
    }
}

// Sets take their count as it stands (no escape).
void read_items(io::IStream& in, TasksList::Items& items)
{
    items.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, false))
        return;
    // Each item takes 4 bytes, so a count of 1000 needs 4000 bytes left. The product is formed in
    // 64 bits so that a huge count cannot wrap round to a small one.
    if (!in.check_remaining(std::uint64_t{count} * sizeof(std::uint32_t)))
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t item = 0;
        if (!in.read(item))
            break;
        // Duplicate indexes in the stream collapse into one entry.
        items.insert(item);
    }
}

// Erases every index from the first that names no item; answers how many went.
std::size_t drop_from(TasksList::Items& items, std::uint32_t size)
{
    // This works because the set is ordered. With size 3 and items {0, 2, 3, 9}, first points at
    // 3, so 3 and 9 are erased and 2 is answered.
    const auto first = items.lower_bound(size);
    const auto dropped = static_cast<std::size_t>(std::distance(first, items.end()));
    items.erase(first, items.end());
    return dropped;
}

} // namespace

TasksList::TasksList(const TasksList& other)
    : io::Object(other),
      m_output_group_size(other.m_output_group_size),
      m_shown(other.m_shown),
      m_done(other.m_done),
      m_refill(other.m_refill),
      m_necessary_action(other.m_necessary_action),
      m_spare_text(other.m_spare_text),
      m_output_group_1_cur(other.m_output_group_1_cur),
      m_output_group_1_all(other.m_output_group_1_all)
{
}

TasksList::~TasksList() = default;

void TasksList::write(io::OStream& out) const
{
    out << version;
    out.write(m_output_group_size);
    write_items(out, m_shown);
    write_items(out, m_output_group_1_cur);
    write_items(out, m_output_group_1_all);
    write_items(out, m_done);
    // The refill flag is stored as a single byte, 1 or 0.
    out << static_cast<unsigned char>(m_refill ? 1 : 0);
    m_necessary_action.write(out);
    out.write_string(m_spare_text);
}

TasksList::BaseForm TasksList::read_base_(io::IStream& in)
{
    BaseForm form;
    unsigned char stored_version = 0;
    in >> stored_version;
    in.read(form.output_group_size);
    read_items(in, form.shown);
    read_items(in, form.output_group_1_cur);
    read_items(in, form.output_group_1_all);
    read_items(in, form.done);
    unsigned char refill = 1;
    in >> refill;
    form.refill = refill != 0;
    form.necessary_action.read(in);
    in.read_string(form.spare_text);
    return form;
}

void TasksList::assign_base_(BaseForm&& form)
{
    m_output_group_size = form.output_group_size;
    m_shown = std::move(form.shown);
    m_output_group_1_cur = std::move(form.output_group_1_cur);
    m_output_group_1_all = std::move(form.output_group_1_all);
    m_done = std::move(form.done);
    m_refill = form.refill;
    m_necessary_action = std::move(form.necessary_action);
    m_spare_text = std::move(form.spare_text);
}

void TasksList::read(io::IStream& in)
{
    // The kind's items follow the base form, so the indexes can only be checked once the kind has
    // read them (drop_unknown_items_): checked here, against the items the list held before, a
    // restored list would lose its progress.
    BaseForm form = read_base_(in);
    // After any failed read, nothing is assigned and the list keeps its previous state.
    if (!in.usable())
        return;
    assign_base_(std::move(form));
}

void TasksList::drop_unknown_items_()
{
    const std::uint32_t count = size();
    std::size_t dropped = drop_from(m_shown, count);
    dropped += drop_from(m_output_group_1_cur, count);
    dropped += drop_from(m_output_group_1_all, count);
    dropped += drop_from(m_done, count);
    // A single log entry covers any number of dropped indexes across the four sets.
    if (dropped != 0)
        expect_failed("item < size()");
}

std::int32_t TasksList::num_left() const
{
    return static_cast<std::int32_t>(size()) - static_cast<std::int32_t>(m_done.size());
}

bool TasksList::is_done(std::int32_t i) const
{
    // Any other negative index answers false.
    if (i == -1)
        return !m_necessary_action.present();
    return i >= 0 && m_done.count(static_cast<std::uint32_t>(i)) != 0;
}

const TasksList::Items& TasksList::visible_items()
{
    if (!m_refill)
        return m_shown;
    // The flag is cleared before the checks, so a call that draws nothing still uses up the
    // pending refill.
    m_refill = false;
    // Free items are those neither done nor in bonus group 1; already shown items count among
    // them. For example, with size 10, 6 done, 2 in group 1 and a group size of 3, free is 2, so
    // the limit is 2; if one item is shown, one more is drawn.
    const std::int64_t free_items = std::int64_t{size()} - static_cast<std::int64_t>(m_done.size()) -
                                    static_cast<std::int64_t>(m_output_group_1_cur.size());
    const std::size_t limit =
        static_cast<std::size_t>(std::clamp<std::int64_t>(free_items, 0, m_output_group_size));
    if (m_shown.size() >= limit)
        return m_shown;
    // Candidates are gathered in ascending order, which keeps the random sequence repeatable.
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t i = 0, n = size(); i < n; ++i) {
        if (!m_done.count(i) && !m_shown.count(i) && !m_output_group_1_cur.count(i))
            candidates.push_back(i);
    }
    draw_items(candidates, std::min(limit - m_shown.size(), candidates.size()), m_shown);
    return m_shown;
}

bool TasksList::is_shown(std::uint32_t i)
{
    // This may trigger a pending refill of group 0 as a side effect.
    return visible_items().count(i) != 0 || m_output_group_1_cur.count(i) != 0;
}

void TasksList::hide_item(std::uint32_t i)
{
    m_shown.erase(i);
    m_output_group_1_cur.erase(i);
}

const TasksList::Items& TasksList::output_group(std::int32_t index)
{
    // An empty static set keeps the returned reference valid after the call.
    static const Items none;
    if (index == 0)
        return visible_items();
    if (index == 1)
        return m_output_group_1_cur;
    expect_failed(("output_group_index = " + std::to_string(index)).c_str());
    return none;
}

bool TasksList::make_output_group_1(std::uint32_t n)
{
    // Clearing first lets the old bonus items count as free again. The visible_items call then
    // refills group 0, so the bonus draw avoids items that have just been shown.
    clear_output_group_1();
    visible_items();
    const std::int64_t free_items =
        std::int64_t{size()} - static_cast<std::int64_t>(m_done.size()) - static_cast<std::int64_t>(m_shown.size());
    // For example, with size 10, 4 done, 3 shown and n = 4, free is 3, so the answer is false and
    // group 1 stays empty.
    if (free_items < std::int64_t{n})
        return false;
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t i = 0, count = size(); i < count; ++i) {
        if (!m_done.count(i) && !m_shown.count(i))
            candidates.push_back(i);
    }
    draw_items(candidates, n, m_output_group_1_all);
    // Takes erase items from the current set only, so the "all" set keeps the whole group as it
    // was drawn.
    m_output_group_1_cur = m_output_group_1_all;
    return true;
}

void TasksList::clear_output_group_1()
{
    m_output_group_1_cur.clear();
    m_output_group_1_all.clear();
}

TasksList::TipObjs TasksList::displayed_item_objs_(const ObjList& objs)
{
    TipObjs found;
    for (const ObjPtr& obj : objs) {
        // contains is only asked about material objects.
        if (obj && dynamic_cast<const MaterialObj*>(obj.get()) != nullptr && contains(*obj))
            found.push_back(obj);
    }
    return found;
}

TasksList::TipObjs TasksList::draw_tip_(const TipObjs& candidates)
{
    if (candidates.empty())
        return {};
    return {candidates[random_index(candidates.size())]};
}

std::int32_t TasksList::displayed_item_for_(const Obj& obj)
{
    const std::int32_t item = item_for_obj(obj);
    // Re-checking through is_shown may trigger a pending refill before the item is accepted.
    if (item >= 0 && is_shown(static_cast<std::uint32_t>(item)))
        return item;
    return -1;
}

std::optional<std::uint32_t> TasksList::bonus_lead_item_() const
{
    // An index at or past size() comes only from damaged data and is treated as no bonus group.
    if (m_output_group_1_cur.empty() || *m_output_group_1_cur.begin() >= size())
        return std::nullopt;
    return *m_output_group_1_cur.begin();
}

const MaterialObj* TasksList::body_(const Obj& obj)
{
    return dynamic_cast<const MaterialObj*>(&obj);
}

std::optional<std::string> TasksList::presentation_title_(const Obj& obj)
{
    const MaterialObj* body = body_(obj);
    // Without a game, there is no catalogue to ask for the presentation.
    if (body == nullptr || body->game() == nullptr)
        return std::nullopt;
    const PresentationDataPtr shown = body->game()->objs_data_manager().presentation(body->presentation_name());
    if (!shown)
        return std::nullopt;
    return shown->title_key;
}

bool TasksList::is_item_(const Obj& obj)
{
    const MaterialObj* body = body_(obj);
    if (body == nullptr)
        return false;
    const std::shared_ptr<const ObjData> data = body->obj_data();
    // An object with no objects-data record is not an item.
    return data && data->item;
}

std::vector<std::string> TasksList::read_strings_(io::IStream& in)
{
    // Each string takes at least its 4-byte length.
    return read_list_<std::string>(in, sizeof(std::uint32_t), [&in](std::string& text) { return in.read_string(text); });
}

std::int32_t TasksList::item_for_obj(const Obj& obj) const
{
    // The bonus group is searched before group 0, and each set in ascending order, so the lowest
    // matching bonus item wins.
    const ItemList candidates = candidate_items(obj);
    const auto wanted = [&](std::uint32_t item) {
        return std::find(candidates.begin(), candidates.end(), item) != candidates.end();
    };
    for (const std::uint32_t item : m_output_group_1_cur) {
        if (wanted(item))
            return static_cast<std::int32_t>(item);
    }
    for (const std::uint32_t item : m_shown) {
        if (wanted(item))
            return static_cast<std::int32_t>(item);
    }
    return -1;
}

void TasksList::connect(Game& game)
{
    // A second connect replaces the first instead of subscribing twice.
    m_client.unsubscribe_all();
    // The game is captured by reference, so it must outlive the connection.
    request_packet_sender(m_client, [&game](std::shared_ptr<GameAction> action) { game.send_action(*action); });
    m_client.subscribe(action_take_obj, [this](const GameAction& action) { on_take_obj(action); });
}

void TasksList::on_take_obj(const GameAction& action)
{
    const auto data = action.data<GameActionTakeObj>();
    if (!data) {
        expect_failed("action.data<GameActionTakeObj>()");
        return;
    }
    if (data->obj == nullptr) {
        expect_failed("data->obj");
        return;
    }
    MaterialObj& obj = *data->obj;
    // Objects this list does not contain are ignored, and take is not asked.
    if (!contains(obj))
        return;
    const std::int32_t taken = take(obj);
    // A negative result means progress without a completed item, for example a count that went
    // down but is not yet finished.
    if (taken < 0)
        return;
    const auto item = static_cast<std::uint32_t>(taken);
    m_done.insert(item);
    std::int32_t group = -1;
    // When the item is in neither displayed group, it is marked done but no removal is announced.
    if (m_shown.erase(item) != 0)
        group = 0;
    if (m_output_group_1_cur.erase(item) != 0)
        group = 1;
    if (group < 0)
        return;
    // By this point the item is already marked done, whether or not the announcement can be sent.
    if (obj.game() == nullptr) {
        expect_failed("obj->game()");
        return;
    }
    obj.game()->send_action(
        GameAction(action_erase_from_task, std::make_shared<GameActionData_EraseFromTask>(group, taken)));
}

void TasksList::on_dyn_obj_state(const DynamicObj& obj)
{
    // After clear, is_done(-1) answers true.
    if (obj.id() == m_necessary_action.dyn_obj_id)
        m_necessary_action.clear();
}

} // namespace velko::game::logic
