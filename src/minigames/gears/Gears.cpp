/*
 * Holds the gears game: the axis points from the settings, the gears (the two chain ends seated on
 * their points, the rest stacked in a column) and the axis and border pictures. Each on_update
 * steps every gear and then turns the start gear, whose turn spreads along the meshed chain
 * through the gears' own propagate. Two gears mesh when the distance between their centres lies
 * between the pitch radii plus the tooth height and the sum of the outer radii; attach,
 * is_complete and is_driven build on that test and on a search over the points. In edit mode a
 * release on bare ground adds a point, a press removes empty points, and save_points writes the
 * positions.
 */
#include "minigames/gears/Gears.h"

#include <algorithm>
#include <limits>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/SafeSave.h"
#include "campaign/DebugConfig.h"
#include "fenwix/SoundPlayer.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

namespace velko::gears {

namespace {

const char* const kRotationSound = "data//sound//game//gears//gears_rotation";

float distance_squared(math::Vector2 a, math::Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The full path a write to the name lands on (the program folder's overlay, when it is there).
std::string written_path(const std::string& name)
{
    // The name is resolved in UTF-8 and converted back. A relative result gets the current folder
    // in front, so the log shows a full path.
    std::string path = platform::fs::resolve(cp1251_to_utf8(name), true);
    if (!path.empty() && path.front() != '/')
        path = platform::current_folder() + "/" + path;
    return utf8_to_cp1251(path);
}

} // namespace

Gears::Gears() = default;

Gears::~Gears()
{
    if (m_rotation_sound != -1)
        fenwix::stop_sound(m_rotation_sound);
}

void Gears::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    // Drops any former game first, so create can be called again.
    release();
    m_settings = std::dynamic_pointer_cast<GearsSettings>(std::move(settings));
    if (!m_settings)
        throw_runtime_error(VELKO_HERE, "The gears game was given no gears settings");
    const GearsSettings& s = *m_settings;

    m_points.clear();
    m_points.reserve(64);
    for (const math::Vector2& position : s.points())
        m_points.push_back(AxisPoint{position, {}});

    auto start = std::make_shared<Gear>(*this, static_cast<std::int32_t>(s.start_gear()));
    auto finish = std::make_shared<Gear>(*this, static_cast<std::int32_t>(s.finish_gear()));
    m_gears.push_back(start);
    m_gears.push_back(finish);
    // start_flight sets the motion fields and place then attaches each end gear without any
    // flight.
    for (const auto& [gear, index] : {std::pair{start, s.start_point()}, std::pair{finish, s.finish_point()}}) {
        AxisPoint& point = m_points[index];
        point.gear = gear;
        gear->start_flight(point.position);
        gear->place(point.position);
    }

    // The loose gears stand in a column in the middle of the field, the largest at the top; kinds of
    // equal size keep their order, so the later one comes first.
    struct Column {
        std::size_t kind;
        float radius;
    };
    std::vector<Column> column;
    std::uint64_t total = 0;
    for (std::size_t kind = 0; kind < s.kinds().size(); ++kind) {
        if (s.nums()[kind] == 0)
            continue;
        const Column entry{kind, s.outer_radius(kind)};
        // upper_bound places an entry after those of equal radius, so the column is ascending by
        // radius. The loop below reads it in reverse.
        const auto after = std::upper_bound(column.begin(), column.end(), entry.radius,
                                            [](float radius, const Column& other) { return radius < other.radius; });
        column.insert(after, entry);
        total += s.nums()[kind];
    }
    if (!column.empty()) {
        const math::Point2<std::int32_t> low = s.game_field_min();
        const math::Point2<std::int32_t> high = s.game_field_max();
        const float largest = column.back().radius;
        const float smallest = column.front().radius;
        const float x = static_cast<float>(low.x + high.x) * 0.5f;
        float y = static_cast<float>(low.y) + largest;
        // Example: field y 0 to 600, radii 50 down to 20 and 5 gears give a step of (600 - 70) / 4
        // = 132.5. The centres then run from 50 to 580, so the smallest gear ends its radius above
        // the bottom. A single gear uses one gap.
        const float gaps = total > 1 ? static_cast<float>(total - 1) : 1.0f;
        const float step = (static_cast<float>(high.y - low.y) - largest - smallest) / gaps;
        for (auto entry = column.rbegin(); entry != column.rend(); ++entry) {
            for (std::uint32_t n = 0; n < s.nums()[entry->kind]; ++n) {
                auto gear = std::make_shared<Gear>(*this, static_cast<std::int32_t>(entry->kind));
                gear->move_to({x, y});
                gear->set_home({x, y});
                m_gears.push_back(std::move(gear));
                y += step;
            }
        }
    }

    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::string axis = s.gears_images_dir() + "/axis";
    const std::string axis_busy = s.gears_images_dir() + "/axis_busy";
    m_axis = skin.animation(axis, false);
    // Both axis pictures are required; the border picture is optional.
    if (!m_axis.GetImage())
        throw_runtime_error(VELKO_HERE, "Could not load image: " + axis);
    m_axis_busy = skin.animation(axis_busy, false);
    if (!m_axis_busy.GetImage())
        throw_runtime_error(VELKO_HERE, "Could not load image: " + axis_busy);

    // One loop for the game's life.
    if (m_rotation_sound != -1)
        fenwix::stop_sound(m_rotation_sound);
    // The looping sound's handle is kept so the destructor or a later create can stop it.
    m_rotation_sound = fenwix::play_sound(kRotationSound, true);

    m_border.Release();
    if (!s.game_field_border().empty())
        m_border = skin.animation(s.game_field_border(), true);
}

void Gears::release()
{
    // The points keep their gears' pointers, which expire with the gears.
    m_gears.clear();
    m_settings.reset();
}

void Gears::draw(Zest::Graphics* g)
{
    if (!m_settings)
        return;
    // In cheat mode a label shows whether the game is in play or edit mode.
    if (game::core::cheating()) {
        if (Zest::Font* font = fenwix::existing_skin().find_font("DebugFont")) {
            g->PushState();
            g->SetFont(font);
            g->SetColor(Zest::Color(255, 255, 255));
            g->DrawString(m_mode == play_mode ? u"play" : u"edit", 0, font->GetAscent());
            g->PopState();
        }
    }

    // Points where any gear would attach if dropped now are drawn busy as well, previewing the
    // landing.
    std::vector<bool> marked(m_points.size(), false);
    for (const std::shared_ptr<Gear>& gear : m_gears) {
        const std::int32_t index = attach_point(*gear);
        if (index >= 0)
            marked[static_cast<std::size_t>(index)] = true;
    }
    for (std::int32_t i = 0; i < point_count(); ++i) {
        const bool busy = marked[static_cast<std::size_t>(i)] || gear_at(i);
        Zest::Image* picture = (busy ? m_axis_busy : m_axis).GetImage();
        if (picture == nullptr)
            continue;
        const math::Vector2 at = point(i).position;
        g->DrawImageF(picture, at.x - static_cast<float>(picture->GetWidth()) * 0.5f,
                      at.y - static_cast<float>(picture->GetHeight()) * 0.5f);
    }

    // Drawing order: axes, then the shadows of gears that are not loose, then those gears, then
    // the border. Loose gears come last, each drawing its shadow and then itself, so they lie
    // above everything.
    for (const std::shared_ptr<Gear>& gear : m_gears) {
        if (gear->state() != Gear::loose)
            gear->draw_shadow(*g);
    }
    for (const std::shared_ptr<Gear>& gear : m_gears) {
        if (gear->state() != Gear::loose)
            gear->draw(*g);
    }
    if (Zest::Image* border = m_border.GetImage())
        g->DrawImage(border, 0, 0);
    for (const std::shared_ptr<Gear>& gear : m_gears) {
        if (gear->state() == Gear::loose) {
            gear->draw_shadow(*g);
            gear->draw(*g);
        }
    }
}

void Gears::on_select_press()
{
    if (!m_settings)
        return;
    // A gear taken off a point is detached here, so the press removes its now empty point in edit
    // mode, unless it is a chain end.
    if (Gear* gear = gear_under_cursor())
        gear->take();
    if (m_mode == edit_mode)
        remove_empty_points();
}

void Gears::on_select_release()
{
    if (!m_settings)
        return;
    // Only the first caught gear is dropped.
    for (const std::shared_ptr<Gear>& held : m_gears) {
        if (!held->caught())
            continue;
        const std::shared_ptr<Gear> gear = held;
        // Ground that no point takes gets a point of its own.
        if (m_mode == edit_mode && attach_point(*gear) < 0)
            m_points.push_back(AxisPoint{gear->position(), {}});
        gear->drop();
        return;
    }
}

bool Gears::is_complete()
{
    if (!m_settings)
        return false;
    // Passing false lets a gear still flying to its point already join the chain.
    return connected(static_cast<std::int32_t>(m_settings->start_point()),
                     static_cast<std::int32_t>(m_settings->finish_point()), false);
}

void Gears::on_update(float dt)
{
    ProfileScope scope("Gears::on_update()");
    if (!m_settings)
        return;
    // Gears move first; then the start gear turns by dt * start_speed, and propagate carries the
    // turn along the chain.
    for (const std::shared_ptr<Gear>& gear : m_gears)
        gear->update(dt);
    const float speed = m_settings->start_speed();
    const std::shared_ptr<Gear> start = gear_at(static_cast<std::int32_t>(m_settings->start_point()));
    if (start && speed != 0.0f)
        start->rotate(dt * speed);
}

// ---- Services ---------------------------------------------------------------------------------

math::Vector2 Gears::cursor_position() const
{
    const MousePositionFunction& mouse = m_settings->mouse_position_function();
    // With no cursor function the cursor counts as (0, 0).
    if (!mouse)
        return {};
    const math::Point2<std::int32_t> at = mouse();
    return {static_cast<float>(at.x), static_cast<float>(at.y)};
}

Gear* Gears::gear_under_cursor() const
{
    const math::Vector2 cursor = cursor_position();
    // Loose gears are drawn on top, so they are searched first. Within each pass the last gear,
    // drawn last, wins.
    for (auto gear = m_gears.rbegin(); gear != m_gears.rend(); ++gear) {
        if ((*gear)->state() == Gear::loose && (*gear)->hit(cursor))
            return gear->get();
    }
    for (auto gear = m_gears.rbegin(); gear != m_gears.rend(); ++gear) {
        if ((*gear)->state() != Gear::loose && (*gear)->hit(cursor))
            return gear->get();
    }
    return nullptr;
}

std::shared_ptr<Gear> Gears::gear_at(std::int32_t index) const
{
    if (index < 0 || index >= point_count())
        return nullptr;
    return m_points[static_cast<std::size_t>(index)].gear.lock();
}

std::int32_t Gears::point_of(const Gear& gear) const
{
    // Only flying and attached gears hold a point; lifting and loose gears give -1 without a
    // search.
    if (gear.state() != Gear::flying && gear.state() != Gear::attached)
        return -1;
    for (std::int32_t i = 0; i < point_count(); ++i) {
        if (gear_at(i).get() == &gear)
            return i;
    }
    return -1;
}

std::int32_t Gears::nearest_free_point(const Gear& gear) const
{
    std::int32_t nearest = -1;
    float best = std::numeric_limits<float>::infinity();
    for (std::int32_t i = 0; i < point_count(); ++i) {
        if (!is_free(i))
            continue;
        const float squared = distance_squared(point(i).position, gear.position());
        // With a strict comparison, equal distances keep the lower index.
        if (squared < best) {
            best = squared;
            nearest = i;
        }
    }
    return nearest;
}

bool Gears::mesh(std::int32_t kind_a, std::int32_t kind_b, math::Vector2 p, math::Vector2 q) const
{
    const GearsSettings& s = *m_settings;
    const auto a = static_cast<std::size_t>(kind_a);
    const auto b = static_cast<std::size_t>(kind_b);
    const float squared = distance_squared(p, q);
    // Example: pitch radii 30 and 20, tooth height 5 and outer radii 35 and 25 mesh at centre
    // distances from 55 to 60. Comparing squares avoids a square root.
    const float nearest = s.pitch_radius(a) + s.pitch_radius(b) + s.tooth_h();
    const float farthest = s.outer_radius(a) + s.outer_radius(b);
    return nearest * nearest <= squared && squared <= farthest * farthest;
}

bool Gears::mesh_at(std::int32_t i, std::int32_t j, bool both_attached) const
{
    if (i == j)
        return false;
    const std::shared_ptr<Gear> first = gear_at(i);
    const std::shared_ptr<Gear> second = gear_at(j);
    if (!first || !second)
        return false;
    if (both_attached && (!first->is_attached() || !second->is_attached()))
        return false;
    return mesh(first->kind(), second->kind(), point(i).position, point(j).position);
}

std::vector<std::int32_t> Gears::meshing_points(std::int32_t i, bool both_attached) const
{
    std::vector<std::int32_t> points;
    if (i < 0 || i >= point_count())
        return points;
    for (std::int32_t j = 0; j < point_count(); ++j) {
        if (mesh_at(i, j, both_attached))
            points.push_back(j);
    }
    return points;
}

std::vector<std::shared_ptr<Gear>> Gears::meshing_gears(const Gear& gear, bool both_attached) const
{
    std::vector<std::shared_ptr<Gear>> gears;
    for (const std::int32_t j : meshing_points(point_of(gear), both_attached))
        gears.push_back(gear_at(j));
    return gears;
}

bool Gears::connected(std::int32_t from, std::int32_t to, bool both_attached) const
{
    if (from < 0 || from >= point_count() || to < 0 || to >= point_count())
        return false;
    std::vector<bool> visited(m_points.size(), false);
    // Depth-first search over meshing points. Each point is marked when it is pushed, so no point
    // is pushed twice.
    std::vector<std::int32_t> stack{from};
    visited[static_cast<std::size_t>(from)] = true;
    while (!stack.empty()) {
        const std::int32_t at = stack.back();
        stack.pop_back();
        if (at == to)
            return true;
        for (const std::int32_t next : meshing_points(at, both_attached)) {
            if (!visited[static_cast<std::size_t>(next)]) {
                visited[static_cast<std::size_t>(next)] = true;
                stack.push_back(next);
            }
        }
    }
    return false;
}

bool Gears::is_driven(const Gear& gear) const
{
    // The drive reaches the gear only through attached gears, so a gear still flying does not
    // carry it.
    return gear.is_attached() && m_settings->start_speed() != 0.0f &&
           connected(point_of(gear), static_cast<std::int32_t>(m_settings->start_point()), true);
}

bool Gears::overlaps_board(const Gear& gear, math::Vector2 position) const
{
    const GearsSettings& s = *m_settings;
    const float outer = s.outer_radius(static_cast<std::size_t>(gear.kind()));
    for (std::int32_t i = 0; i < point_count(); ++i) {
        const std::shared_ptr<Gear> other = gear_at(i);
        if (!other || other.get() == &gear)
            continue;
        const float reach = outer + s.outer_radius(static_cast<std::size_t>(other->kind()));
        // The test is strict: gears whose tips just touch do not overlap.
        if (distance_squared(point(i).position, position) < reach * reach)
            return true;
    }
    return false;
}

std::int32_t Gears::attach_point(const Gear& gear) const
{
    const GearsSettings& s = *m_settings;
    const auto kind = static_cast<std::size_t>(gear.kind());
    const float reach = s.attach_distance() * s.attach_distance();
    const float outer = s.outer_radius(kind);
    const float pitch = s.pitch_radius(kind);
    const math::Vector2 centre = gear.position();
    const math::Vector2 shadow = gear.shadow_position();
    // Returns the first free point in index order that passes, not the nearest. A point passes
    // when it lies within attach_distance of the gear's centre or of its shadow, when no other
    // point lies under the gear's tips, when no gear sits nearer than meshing, and when it closes
    // no ring.
    for (std::int32_t i = 0; i < point_count(); ++i) {
        if (!is_free(i))
            continue;
        const math::Vector2 at = point(i).position;
        if (!(distance_squared(at, centre) <= reach || distance_squared(at, shadow) <= reach))
            continue;
        // No point under the gear's tips, and no gear nearer than meshing.
        bool crowded = false;
        for (std::int32_t j = 0; j < point_count() && !crowded; ++j) {
            if (j == i)
                continue;
            const float squared = distance_squared(at, point(j).position);
            if (squared < outer * outer) {
                crowded = true;
            } else if (const std::shared_ptr<Gear> other = gear_at(j)) {
                const float nearest = pitch + s.pitch_radius(static_cast<std::size_t>(other->kind())) + s.tooth_h();
                crowded = squared < nearest * nearest;
            }
        }
        if (crowded || closes_ring(gear, i))
            continue;
        return i;
    }
    return -1;
}

// Two gears that would both mesh with this gear at i, and are already joined through the board,
// would form a ring with it. Every pair of them is tested.
bool Gears::closes_ring(const Gear& gear, std::int32_t i) const
{
    const math::Vector2 at = point(i).position;
    std::vector<std::int32_t> touching;
    for (std::int32_t j = 0; j < point_count(); ++j) {
        if (j == i)
            continue;
        const std::shared_ptr<Gear> other = gear_at(j);
        if (other && mesh(gear.kind(), other->kind(), at, point(j).position))
            touching.push_back(j);
    }
    for (std::size_t a = 0; a < touching.size(); ++a) {
        for (std::size_t b = a + 1; b < touching.size(); ++b) {
            if (connected(touching[a], touching[b], false))
                return true;
        }
    }
    return false;
}

void Gears::attach(Gear& gear)
{
    const std::int32_t index = attach_point(gear);
    if (index < 0)
        return;
    AxisPoint& target = m_points[static_cast<std::size_t>(index)];
    // The point's weak pointer is set before the flight, so point_of finds the gear while it flies
    // and the point counts as taken.
    target.gear = find_shared(gear);
    gear.start_flight(target.position);
    if (const GameEventFunction& event = m_settings->game_event_function())
        event();
}

void Gears::detach(Gear& gear)
{
    const std::int32_t index = point_of(gear);
    // The point is emptied before the lift starts.
    if (index >= 0)
        m_points[static_cast<std::size_t>(index)].gear.reset();
    gear.start_lift();
}

std::shared_ptr<Gear> Gears::find_shared(const Gear& gear) const
{
    for (const std::shared_ptr<Gear>& candidate : m_gears) {
        if (candidate.get() == &gear)
            return candidate;
    }
    return nullptr;
}

// ---- The points editor ------------------------------------------------------------------------

void Gears::set_mode(Mode mode)
{
    if (mode != m_mode)
        m_mode = mode;
}

void Gears::remove_empty_points()
{
    GearsSettings& s = *m_settings;
    std::size_t i = 0;
    while (i < m_points.size()) {
        // Empty points are removed, but the chain's ends always stay.
        if (gear_at(static_cast<std::int32_t>(i)) || i == s.start_point() || i == s.finish_point()) {
            ++i;
            continue;
        }
        // The last point fills the gap; the ends follow it there.
        const std::size_t last = m_points.size() - 1;
        // Example: with points 0 to 4, the start at point 4 and point 1 empty, point 4 moves into
        // slot 1 and start_point becomes 1. i stays at 1, so the moved point is tested too.
        if (last == s.start_point())
            s.set_start_point(static_cast<std::uint32_t>(i));
        if (last == s.finish_point())
            s.set_finish_point(static_cast<std::uint32_t>(i));
        m_points[i] = m_points[last];
        m_points.pop_back();
    }
}

std::string Gears::points_text() const
{
    std::vector<math::Vector2> positions;
    positions.reserve(m_points.size());
    for (const AxisPoint& point : m_points)
        positions.push_back(point.position);
    return gears::points_text(*m_settings, positions);
}

bool Gears::save_points(const std::string& file_name) const
{
    if (!m_settings)
        return false;
    // The resolved path is used only in the log messages; save_file gets the name as given.
    const std::string path = written_path(file_name);
    // A failed save keeps the old file and logs why.
    if (!save_file(file_name, points_text())) {
        error_log() << "The gears points are not saved to '" << path << "'" << std::endl;
        return false;
    }
    info_log() << "The gears points are saved to '" << path << "'" << std::endl;
    return true;
}

} // namespace velko::gears
