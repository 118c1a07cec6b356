/*
 * Holds the image tasks: each item names a presentation together with the angle and two flips it
 * is drawn with, and an object matches an item when its body shows that presentation name. write
 * and read keep the stream form (version byte, base list, count, items), and read parses into
 * locals so that only a usable stream changes the list. contains, take and candidate_items answer
 * the click handling by name. tip_objs picks the objects the tip points at, narrowed to the bonus
 * group's first item while one runs.
 */
#include "logic/TasksListImages.h"

#include <algorithm>
#include <utility>

#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/MaterialObj.h"
#include "logic/ObjPlacement.h"
#include "logic/ObjsDataManager.h"
#include "logic/Position.h"

namespace velko::game::logic {

namespace {

// Binds the type to this name string in the factory.
velko::Factory<TasksListImages> s_factory("class velko::game::logic::TasksListImages");

// The fewest bytes a stored item takes: version, name length, angle, two flips.
constexpr std::uint64_t min_item_bytes = 1 + 4 + 4 + 1 + 1;

const MaterialObj* material(const Obj& obj)
{
    return dynamic_cast<const MaterialObj*>(&obj);
}

void write_item(io::OStream& out, const ImageTaskItem& item)
{
    out << ImageTaskItem::version;
    out.write_string(item.presentation_name);
    out.write(item.angle);
    out.write(item.flip_x);
    out.write(item.flip_y);
}

bool read_item(io::IStream& in, ImageTaskItem& item)
{
    // The stored item version is read only to move past it; the fields are read the same way
    // whatever it holds.
    unsigned char stored_version = 0;
    in >> stored_version;
    in.read_string(item.presentation_name);
    in.read(item.angle);
    in.read(item.flip_x);
    in.read(item.flip_y);
    // One usable check after all the fields: a short stream fails the item as a whole, and read
    // stops at that item.
    return in.usable();
}

} // namespace

ImageTaskItem make_image_task_item(const std::string& presentation_name, const Position& position)
{
    // Record 0 is the one the picture is drawn with.
    const ObjDrawingParams& picture = position.draw_params(0);
    ImageTaskItem item;
    item.presentation_name = presentation_name;
    item.angle = picture.angle;
    item.flip_x = picture.render_flag_a;
    item.flip_y = picture.render_flag_b;
    return item;
}

void TasksListImages::write(io::OStream& out) const
{
    out << version;
    TasksList::write(out);
    // A count the stream refuses ends the write before any item is written.
    if (!out.write_count(m_items.size()))
        return;
    for (const ImageTaskItem& item : m_items) {
        // Items stop at the first failed write, so nothing more goes to a broken stream.
        if (!out.usable())
            break;
        write_item(out, item);
    }
}

void TasksListImages::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in >> stored_version;
    // The base form is held aside until the items are read too, so nothing is assigned from a
    // half-read stream.
    BaseForm base = read_base_(in);
    std::vector<ImageTaskItem> items;
    std::uint32_t count = 0;
    // A count the rest of the stream cannot hold is damage, not a reason to allocate.
    if (in.read_count(count, true) && in.check_remaining(std::uint64_t{count} * min_item_bytes)) {
        // Capped at 65536 because the check above only bounds the count by the bytes left: 1000
        // items, for example, need 11000 bytes left to pass it.
        items.reserve(std::min<std::uint32_t>(count, 1u << 16));
        for (std::uint32_t i = 0; i < count; ++i) {
            ImageTaskItem item;
            if (!read_item(in, item))
                break;
            items.push_back(std::move(item));
        }
    }
    // A failed read of the count or of any item leaves the list as it was.
    if (!in.usable())
        return;
    assign_base_(std::move(base));
    m_items = std::move(items);
    drop_unknown_items_();
}

bool TasksListImages::contains(const Obj& obj)
{
    const MaterialObj* body = material(obj);
    if (body == nullptr)
        return false;
    const std::string name = body->presentation_name();
    // Only shown items count: a hidden item with the same name does not make the object part of
    // the list.
    for (std::uint32_t i = 0; i < size(); ++i) {
        if (m_items[i].presentation_name == name && is_shown(i))
            return true;
    }
    return false;
}

TasksList::TipObjs TasksListImages::tip_objs(const ObjList& objs)
{
    const Items& bonus = output_group_1_cur();
    // With no bonus group, or a first index past the items, the tip falls back to the objects of
    // the displayed items.
    if (bonus.empty() || *bonus.begin() >= size())
        return draw_tip_(displayed_item_objs_(objs));
    // A running bonus group points at the objects of its first item.
    const std::string& name = m_items[*bonus.begin()].presentation_name;
    TipObjs candidates;
    for (const ObjPtr& obj : objs) {
        // Null pointers and objects without a body are skipped.
        const MaterialObj* body = obj ? material(*obj) : nullptr;
        if (body != nullptr && body->presentation_name() == name)
            candidates.push_back(obj);
    }
    return draw_tip_(candidates);
}

bool TasksListImages::is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>&,
                                  const ObjsDataManager& data) const
{
    const std::string name = data.presentation_name(placement.obj_name);
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const ImageTaskItem& item) { return item.presentation_name == name; });
}

std::int32_t TasksListImages::take(const Obj& obj)
{
    // item_for_obj gives -1 or an index, and only a non-negative one is cast to the unsigned index
    // is_shown takes.
    const std::int32_t item = item_for_obj(obj);
    if (item >= 0 && is_shown(static_cast<std::uint32_t>(item)))
        return item;
    return -1;
}

TasksList::ItemList TasksListImages::candidate_items(const Obj& obj) const
{
    ItemList items;
    const MaterialObj* body = material(obj);
    if (body == nullptr)
        return items;
    const std::string name = body->presentation_name();
    for (std::uint32_t i = 0; i < size(); ++i) {
        // Several open items may share a name; each of them is returned, in ascending index order,
        // and done items are left out.
        if (!is_done(static_cast<std::int32_t>(i)) && m_items[i].presentation_name == name)
            items.push_back(i);
    }
    return items;
}

} // namespace velko::game::logic
