/*
 * Builds, saves and matches the by-image tasks list. Items are made from a position's first
 * picture record and written as a version byte followed by their fields. Reading goes through the
 * base's read_kind_: the whole list is parsed first, and a separate commit step then applies it.
 * Objects are matched through their body's presentation name (contains, take, candidate items,
 * tips), and placements by the name the objects data gives their object.
 */
#include "logic/tasks/TasksListImages.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/Factory.h"
#include "base/Stream.h"
#include "logic/objects/MaterialObj.h"
#include "logic/level/ObjPlacement.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/level/Position.h"

namespace velko::game::logic {

namespace {

velko::Factory<TasksListImages> s_factory("class velko::game::logic::TasksListImages");

// The fewest bytes a stored item takes: version, name length, angle, two flips.
constexpr std::uint64_t min_item_bytes = 1 + 4 + 4 + 1 + 1;

// The field order here is the one read_item expects.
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
    // The version byte is consumed so the fields line up. Success is judged once, by the stream
    // still being usable after the last flag.
    unsigned char stored_version = 0;
    in >> stored_version;
    in.read_string(item.presentation_name);
    in.read(item.angle);
    in.read(item.flip_x);
    in.read(item.flip_y);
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
    // render_flag_a becomes the left-to-right mirror and render_flag_b the top-to-bottom one.
    item.flip_x = picture.render_flag_a;
    item.flip_y = picture.render_flag_b;
    return item;
}

void TasksListImages::write(io::OStream& out) const
{
    out << version;
    TasksList::write(out);
    // If the count cannot be written, no item is written. A stream that goes bad part way stops
    // the loop at that item.
    if (!out.write_count(m_items.size()))
        return;
    for (const ImageTaskItem& item : m_items) {
        if (!out.usable())
            break;
        write_item(out, item);
    }
}

void TasksListImages::read(io::IStream& in)
{
    read_kind_(in, [this, &in] {
        // The parse lambda only fills a local vector. The returned lambda moves it into m_items,
        // so m_items is touched only by the commit step handed to read_kind_.
        std::vector<ImageTaskItem> items =
            read_list_<ImageTaskItem>(in, min_item_bytes, [&in](ImageTaskItem& item) { return read_item(in, item); });
        return [this, items = std::move(items)]() mutable { m_items = std::move(items); };
    });
}

bool TasksListImages::contains(const Obj& obj)
{
    // An object without a body is never part of the list.
    const MaterialObj* body = body_(obj);
    return body != nullptr && displays_key_(body->presentation_name(), name_of_item_());
}

TasksList::TipObjs TasksListImages::tip_objs(const ObjList& objs)
{
    const std::optional<std::uint32_t> bonus = bonus_lead_item_();
    if (!bonus)
        return draw_tip_(displayed_item_objs_(objs));
    // A running bonus group points at the objects of its first item.
    const std::string& name = m_items[*bonus].presentation_name;
    TipObjs candidates;
    for (const ObjPtr& obj : objs) {
        // Null pointers and bodiless objects are skipped. The match is on the exact presentation
        // name, without the displayed-item test of the other path.
        const MaterialObj* body = obj ? body_(*obj) : nullptr;
        if (body != nullptr && body->presentation_name() == name)
            candidates.push_back(obj);
    }
    return draw_tip_(candidates);
}

bool TasksListImages::is_task_obj(const ObjPlacement& placement, const std::vector<ObjPlacement>&,
                                  const ObjsDataManager& data) const
{
    // The other placements are not consulted. Any item with the same presentation name makes the
    // placed object a task object, whether that item is done or not.
    const std::string name = data.presentation_name(placement.obj_name);
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const ImageTaskItem& item) { return item.presentation_name == name; });
}

std::int32_t TasksListImages::take(const Obj& obj)
{
    // The base picks the displayed item this object matches, which is negative when there is none.
    return displayed_item_for_(obj);
}

TasksList::ItemList TasksListImages::candidate_items(const Obj& obj) const
{
    const MaterialObj* body = body_(obj);
    if (body == nullptr)
        return {};
    // Gives the undone items whose presentation name equals the body's; a bodiless object gets
    // none.
    return undone_items_with_key_(body->presentation_name(), name_of_item_());
}

} // namespace velko::game::logic
