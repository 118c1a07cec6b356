#include "logic/game/Game.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Encoding.h"
#include "base/Error.h"
#include "base/Profiler.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/game/CampaignProgressData.h"
#include "logic/objects/DynamicObj.h"
#include "logic/objects/MaterialObj.h"
#include "logic/game/Mission.h"
#include "logic/objects/ObjCreation.h"
#include "logic/catalogue/ObjData.h"
#include "logic/game/SkinServices.h"
#include "logic/tasks/TasksList.h"
#include "platform/CrtRandom.h"

namespace velko::game::logic {

namespace {

fenwix::ConfigValueReadOnly<int> s_num_lifes("game/@num_lifes", 3);
fenwix::ConfigValueReadOnly<bool> s_tips_infinity("debug/@tips_infinity", false);

constexpr float no_time_bound = std::numeric_limits<float>::infinity();
constexpr float default_screen_width = 1024.0f;
constexpr float default_screen_height = 768.0f;
constexpr unsigned char record_version = 0;

const char* const tips_path = "menu/game/tips/buy";

// The tip prices of the common skin: "cost0", "cost1", ... while they exist.
std::vector<std::int32_t> read_tip_costs()
{
    std::vector<std::int32_t> costs;
    const SkinServicesPtr skin = common_skin();
    if (!skin)
        return costs;
    for (std::int32_t i = 0;; ++i) {
        const std::string name = "cost" + std::to_string(i);
        if (!skin->value_exist_at(tips_path, name))
            break;
        costs.push_back(skin->int_value(tips_path, name));
    }
    return costs;
}

// How a damaged record's object is named in the error: its name, and a dynamic object's id.
std::string describe(const MaterialObj& obj)
{
    std::string text = "\"" + obj.name() + "\"";
    if (const auto* dynamic = dynamic_cast<const DynamicObj*>(&obj))
        text += " (id \"" + dynamic->id() + "\")";
    return text;
}

[[noreturn]] void damaged_record(const std::string& what)
{
    throw_runtime_error(VELKO_HERE, "The running-level save is damaged: " + what);
}

// Empties the list; an object someone still holds (a tip effect, a pending mini-game or unlock
// callback) no longer reaches this game through it.
void release_objs(ObjList& objs)
{
    for (const ObjPtr& obj : objs)
        obj->set_game(nullptr);
    objs.clear();
}

} // namespace

std::int32_t tip_cost(std::int32_t n)
{
    // Built on first use and kept for the program's life; a function-local static is thread-safe.
    static const std::vector<std::int32_t> costs = read_tip_costs();
    if (costs.empty())
        return 0;
    const std::size_t last = costs.size() - 1;
    const std::size_t index = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), last);
    return costs[index];
}

Game::Game()
    : m_time_bound(no_time_bound), m_lives(s_num_lifes.value()), m_keys_holder(this), m_pairs_selection(this),
      m_differences_finder(this)
{
    platform::crt_srand(platform::clock_seed());
}

// Members go in reverse order, so the packet client, declared first, is disconnected last.
Game::~Game()
{
    release_objs(m_objs);
}

void Game::init(GameCreator& creator, io::IStream* saved)
{
    // A level that fails to load must not run on as the one before it.
    m_started = false;
    m_obj_added_func = creator.obj_added_func();
    m_obj_changed_func = creator.obj_changed_func();
    m_obj_removed_func = creator.obj_removed_func();
    m_action_func = creator.action_func();
    m_cursor_pos_func = creator.cursor_pos_func();
    m_obj_shape_func = creator.obj_shape_func();
    m_image_params_func = creator.image_params_func();
    m_read_presentation_func = creator.read_presentation_func();
    m_read_dyn_obj_data_func = creator.read_dyn_obj_data_func();
    m_read_static_obj_data_func = creator.read_static_obj_data_func();
    m_objs_data_manager = creator.objs_data_manager();

    // A fresh marking: loading keeps the play parameters, prize and results already held, which
    // would let the previous level's play parameters into the next level's choice.
    m_level_marking = LevelMarking();
    m_level_marking.load(*this, creator.level_name(), true);
    m_campaign_data = creator.campaign_data();

    if (saved != nullptr) {
        load(*saved);
    } else {
        // The play parameters are drawn before anything else draws, so a seed replays the same level.
        m_play_params = m_level_marking.play_params_rand();
        m_mission = creator.mission();
        if (m_mission)
            m_mission->set_game(this);
        else
            expect_failed("m_mission");
        create_level_objs();
        create_bonuses(*this);
        m_tip_progress = 1.0f;
    }

    connect_packet_sender_();
    if (m_packet_client.connected()) {
        m_packet_client.subscribe(action_reapply_dyn_obj_states,
                                  [this](const GameAction& action) { on_reapply_dyn_obj_states_(action); });
    }
    m_started = true;
}

void Game::connect_packet_sender_()
{
    // A second init replaces the earlier connection.
    m_packet_client.unsubscribe_all();
    request_packet_sender(m_packet_client, m_action_func);
}

void Game::on_reapply_dyn_obj_states_(const GameAction&)
{
    for (const DynObjDesc& desc : m_level_marking.dyn_objs()) {
        if (const auto obj = find_dyn_obj(desc.id).lock())
            obj->set_states(desc.states);
        else
            expect_failed("dyn_obj_");
    }
}

void Game::create_level_objs()
{
    m_hash_ranger.clear();
    m_windows.clear();
    for (const LevelMarking::WindowRect& window : m_level_marking.windows()) {
        m_windows.push_back(Window(static_cast<float>(window.x()), static_cast<float>(window.y()),
                                   static_cast<float>(window.width()), static_cast<float>(window.height())));
    }

    // Every plane is centred on the screen.
    m_planes.clear();
    const float screen_width = app_config().get<float>("screen/@lx", default_screen_width);
    const float screen_height = app_config().get<float>("screen/@ly", default_screen_height);
    for (const LevelMarking::PlaneSize& size : m_level_marking.planes()) {
        const auto width = static_cast<float>(size.width);
        const auto height = static_cast<float>(size.height);
        m_planes.push_back(std::make_shared<Plane>(
            Plane::Point{(screen_width - width) * 0.5f, (screen_height - height) * 0.5f}, Plane::Point{width, height}));
    }

    release_objs(m_objs);
    // Pending removals and the open separate window named objects of the list just dropped: a new
    // object at a freed address must not be removed, nor everything blocked by a window of an
    // object no longer in the level.
    m_pending_removals.clear();
    m_dyn_obj_in_separate_window.reset();

    // Dynamic objects first: placements name their owners by id.
    for (const DynObjDesc& desc : m_level_marking.dyn_objs())
        create_dyn_obj(*this, desc);

    if (m_editor_mode == 0) {
        GeneratedObjs generated = m_level_marking.generate_objs(*this);
        m_tasks_list = generated.tasks_list;
        m_tasks_list->connect(*this);

        const std::vector<ObjPlacement>& placements = generated.placements;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            for (std::size_t j = i + 1; j < placements.size(); ++j) {
                if (placements[i].position == placements[j].position) {
                    static const std::string text = utf8_to_cp1251("В одной позиции несколько объектов");
                    throw_runtime_error(VELKO_HERE, text);
                }
            }
        }
        for (const ObjPlacement& placement : placements)
            create_material_obj(*this, placement);
    }

    // The level's final dynamic object waits until the task is done.
    if (m_tasks_list && m_tasks_list->necessary_action().present()) {
        if (const auto obj = find_dyn_obj(m_tasks_list->necessary_action().dyn_obj_id).lock())
            obj->set_enabled(false);
    }

    send_action(GameAction(action_level_objs_created, std::make_shared<GameActionData>()));
}

void Game::update(float dt)
{
    ProfileScope scope("Game::update()");
    if (!m_started || m_pause_count > 0)
        return;

    m_cursor_kind = 0;
    m_level_time += dt;

    // Every step while the task is done: the object only announces itself when it turns on. Not
    // while it moves or its unlock plays: it is disabled then so that clicks cannot restart it.
    if (m_tasks_list && m_tasks_list->num_left() == 0 && m_tasks_list->necessary_action().present()) {
        if (const auto obj = find_dyn_obj(m_tasks_list->necessary_action().dyn_obj_id).lock();
            obj && obj->status().mode == DynObjStatus::mode_rest && !obj->unlock_pending())
            obj->set_enabled(true);
    }

    // Objects appended meanwhile are updated in this step too; removals wait for the pass below.
    for (auto it = m_objs.begin(); it != m_objs.end(); ++it) {
        const ObjPtr obj = *it;
        obj->update(dt);
    }

    if (m_mission)
        m_mission->update();

    remove_pending_objs();
    m_hash_ranger.refresh(*this, m_objs);
    m_click_error.fall(dt);

    if (const SkinServicesPtr skin = common_skin(); skin && skin->value_exist_at("menu/game", "tip_restore_time")) {
        // A time that is not positive would make the progress infinite, NaN or falling: no restore.
        const float restore_time = skin->float_value("menu/game", "tip_restore_time");
        if (restore_time > 0.0f)
            add_tip_progress(dt / restore_time);
    }
}

void Game::erase_obj(Obj* obj)
{
    if (obj != nullptr)
        m_pending_removals.insert(obj);
}

void Game::remove_pending_objs()
{
    if (m_pending_removals.empty())
        return;
    // Taken first: what a detach erases waits for the next call instead of being forgotten.
    std::set<Obj*> pending;
    pending.swap(m_pending_removals);
    // In list order; the set's own order (addresses) decides nothing.
    for (auto it = m_objs.begin(); it != m_objs.end();) {
        if (pending.count(it->get()) == 0) {
            ++it;
            continue;
        }
        const ObjPtr obj = *it;
        obj->detach();
        if (m_obj_removed_func)
            m_obj_removed_func(obj);
        it = m_objs.erase(it);
    }
}

ObjPtr Game::obj_shared_ptr(const Obj* obj) const
{
    if (obj == nullptr)
        return {};
    for (const ObjPtr& candidate : m_objs) {
        if (candidate.get() == obj)
            return candidate;
    }
    return {};
}

TasksList::TipObjs Game::use_tip(const std::function<bool(const Obj&)>& reachable)
{
    if (m_tip_progress != 1.0f)
        return {};
    remove_pending_objs();
    if (!m_tasks_list)
        return {};
    TasksList::TipObjs objs;
    if (reachable) {
        ObjList within_reach;
        for (const ObjPtr& obj : m_objs)
            if (obj && reachable(*obj))
                within_reach.push_back(obj);
        // The same list when every object is within reach, so the tip draws as it always did.
        objs = m_tasks_list->tip_objs(within_reach);
    }
    if (objs.empty())
        objs = m_tasks_list->tip_objs(m_objs);
    if (objs.empty())
        return {};
    ++m_tips_used;
    if (!s_tips_infinity.value())
        m_tip_progress = 0.0f;
    send_action(GameAction(action_tip_used));
    return objs;
}

std::int32_t Game::tip_cost() const
{
    return logic::tip_cost(m_tips_used);
}

void Game::scroll(float amount)
{
    m_planes.scroll(amount);
}

void Game::save(io::OStream& out)
{
    remove_pending_objs();

    out.write(record_version);
    out.write(m_started);
    out.write(m_level_time);
    out.write(m_time_bound);
    out.write(m_lose_life_pending);
    out.write(m_lives);
    out.write(m_second_mark_value);
    io::write_shared_ptr(out, m_mission);
    if (out.write_count(m_objs.size())) {
        for (const ObjPtr& obj : m_objs) {
            if (!out.usable())
                break;
            io::write_shared_ptr(out, obj);
        }
    }
    m_hash_ranger.write(out);
    m_windows.write(out);
    m_planes.write(out);
    out.write(m_editor_mode);
    m_keys_holder.write(out);
    io::write_shared_ptr(out, m_tasks_list);
    m_pairs_selection.write(out);
    m_click_error.write(out);
    out.write(m_cursor_kind);
    io::write_shared_ptr(out, m_dyn_obj_in_separate_window.lock());
    out.write(m_tip_progress);
    out.write(m_tips_used);
    m_play_params.write(out);
}

void Game::load(io::IStream& in)
{
    m_pause_count = 0;
    m_pending_removals.clear();
    try {
        unsigned char stored_version = 0;
        in.read(stored_version);
        in.read(m_started);
        in.read(m_level_time);
        in.read(m_time_bound);
        in.read(m_lose_life_pending);
        in.read(m_lives);
        in.read(m_second_mark_value);
        io::read_shared_ptr(in, m_mission);

        release_objs(m_objs);
        std::uint32_t count = 0;
        if (in.read_count(count, true)) {
            std::unordered_set<const Obj*> read;
            for (std::uint32_t i = 0; i < count; ++i) {
                ObjPtr obj;
                io::read_shared_ptr(in, obj);
                if (!in.usable())
                    break;
                // A null or repeated entry would break every walk of the list.
                if (obj && read.insert(obj.get()).second)
                    m_objs.push_back(std::move(obj));
            }
        }

        m_hash_ranger.read(in);
        m_windows.read(in);
        m_planes.read(in);
        in.read(m_editor_mode);
        m_keys_holder.read(in);
        io::read_shared_ptr(in, m_tasks_list);
        m_pairs_selection.read(in);
        m_click_error.read(in);
        in.read(m_cursor_kind);
        io::read_weak_ptr(in, m_dyn_obj_in_separate_window);
        in.read(m_tip_progress);
        in.read(m_tips_used);
        m_play_params.read(in);

        // Only an object of the level may hold the separate window open.
        const auto window_obj = m_dyn_obj_in_separate_window.lock();
        if (window_obj && !obj_shared_ptr(window_obj.get()))
            m_dyn_obj_in_separate_window.reset();

        check_restored_();
    } catch (...) {
        // Nothing of a record that failed stays: its objects are not attached to the game.
        m_started = false;
        m_objs.clear();
        m_mission.reset();
        m_tasks_list.reset();
        m_dyn_obj_in_separate_window.reset();
        m_hash_ranger.clear();
        throw;
    }

    m_mission->set_game(this);
    if (m_tasks_list)
        m_tasks_list->connect(*this);
    // The objects read, not those that restoring them may add.
    const std::vector<ObjPtr> restored(m_objs.begin(), m_objs.end());
    for (const ObjPtr& obj : restored) {
        obj->set_game(this);
        obj->on_restored();
        add_obj(obj);
    }
    if (m_lose_life_pending)
        send_action(GameAction(action_lose_life_pending));
    send_action(GameAction(action_level_objs_created, std::make_shared<GameActionData>()));
}

void Game::check_restored_()
{
    if (!m_mission)
        damaged_record("no mission");
    for (const ObjPtr& obj : m_objs) {
        const auto* material = dynamic_cast<const MaterialObj*>(obj.get());
        if (material == nullptr)
            continue;
        // The objects have no game yet, so the name is looked up in the objects data directly.
        if (!m_objs_data_manager.data(material->name()))
            damaged_record("the object " + describe(*material) + " is not in the objects data");
        if (const auto* dynamic = dynamic_cast<const DynamicObj*>(material)) {
            const std::int32_t index = dynamic->status().index;
            if (index < 0 || static_cast<std::size_t>(index) >= dynamic->states().size()) {
                damaged_record("the dynamic object " + describe(*dynamic) + " is in state " + std::to_string(index) +
                               " of " + std::to_string(dynamic->states().size()));
            }
        }
        if (const auto owner = material->owner().lock();
            owner && material->owner_positions().size() < owner->states().size()) {
            damaged_record("the object " + describe(*material) + " has " +
                           std::to_string(material->owner_positions().size()) + " owner positions for the " +
                           std::to_string(owner->states().size()) + " states of " + describe(*owner));
        }
    }
}

void Game::reset_state()
{
    m_level_time = 0.0f;
    m_time_bound = no_time_bound;
    m_lives = s_num_lifes.value();
    m_second_mark_value = 0;
    m_mission.reset();
    m_obj_added_func = nullptr;
    m_obj_removed_func = nullptr;
    m_action_func = nullptr;
    m_started = false;
    m_lose_life_pending = false;
    m_click_error.clear();
    m_cursor_kind = 0;
    m_tips_used = 0;
    m_tip_progress = 1.0f;
}

void Game::send_action(const GameAction& action)
{
    m_action_func(std::make_shared<GameAction>(action));
}

void Game::set_editor_mode(std::int32_t mode)
{
    if (mode == m_editor_mode)
        return;
    m_editor_mode = mode;
    // A game not yet given its creator's callbacks has no objects to rebuild nor anyone to announce
    // them to: the mode is kept for init, which then builds the level in it.
    if (!m_action_func)
        return;
    create_level_objs();
}

CampaignProgressData* Game::campaign_data() const
{
    if (m_campaign_data == nullptr)
        expect_failed("m_campaign_data");
    return m_campaign_data;
}

std::int32_t Game::tries_left() const
{
    if (m_campaign_data == nullptr) {
        expect_failed("m_campaign_data");
        return 0;
    }
    const std::uint32_t left = m_campaign_data->fouls_left(0);
    // A count past the int32 range still means tries are left.
    return left > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(left);
}

void Game::add_tip_progress(float amount)
{
    m_tip_progress += amount;
    if (m_tip_progress > 1.0f)
        m_tip_progress = 1.0f;
}

void Game::append_obj(const ObjPtr& obj)
{
    // A null entry would break every walk of the list.
    if (!obj) {
        expect_failed("obj");
        return;
    }
    m_objs.push_back(obj);
    bool announced = false;
    try {
        announce_and_attach_(obj, announced);
    } catch (...) {
        // Nothing half-added stays: an object the screen refused, or that failed to attach, would
        // otherwise linger in the list unattached, and whoever retries would add one more each time.
        withdraw_(obj, announced);
        throw;
    }
}

void Game::add_obj(const ObjPtr& obj)
{
    if (!obj) {
        expect_failed("obj");
        return;
    }
    bool announced = false;
    announce_and_attach_(obj, announced);
}

void Game::announce_and_attach_(const ObjPtr& obj, bool& announced)
{
    m_obj_added_func(obj);
    announced = true;
    obj->attach(this);
}

// By value: the caller's handle may be the very list entry erased here.
void Game::withdraw_(ObjPtr obj, bool announced)
{
    // The latest entry: the one just appended.
    const auto found = std::find(m_objs.rbegin(), m_objs.rend(), obj);
    if (found != m_objs.rend())
        m_objs.erase(std::next(found).base());
    if (!announced)
        return;
    // The attach may have stored the game before it failed.
    obj->set_game(nullptr);
    if (m_obj_removed_func) {
        // The screen was told of the object: it forgets it again. Its own failure must not hide
        // the error that is on its way.
        try {
            m_obj_removed_func(obj);
        } catch (...) {
        }
    }
}

bool Game::has_obj_at(std::int32_t window, const Position& position, const std::string& name) const
{
    for (const ObjPtr& obj : m_objs) {
        const auto* body = dynamic_cast<const MaterialObj*>(obj.get());
        if (body == nullptr || body->name() != name)
            continue;
        const Position& at = body->position();
        if (at.window() == window && at.plane() == position.plane() && at.pos().x == position.pos().x &&
            at.pos().y == position.pos().y)
            return true;
    }
    return false;
}

std::weak_ptr<DynamicObj> Game::find_dyn_obj(const std::string& id) const
{
    for (const ObjPtr& obj : m_objs) {
        if (auto dynamic = std::dynamic_pointer_cast<DynamicObj>(obj); dynamic && dynamic->id() == id)
            return dynamic;
    }
    return {};
}

std::weak_ptr<DynamicObj> Game::nth_dyn_obj(std::size_t n) const
{
    for (const ObjPtr& obj : m_objs) {
        if (auto dynamic = std::dynamic_pointer_cast<DynamicObj>(obj)) {
            if (n == 0)
                return dynamic;
            --n;
        }
    }
    return {};
}

math::Vector2 Game::cursor_pos() const
{
    return m_cursor_pos_func();
}

std::shared_ptr<Shape> Game::obj_shape(MaterialObj* obj) const
{
    return m_obj_shape_func(obj);
}

ImageParams Game::image_params(const std::string& image_name) const
{
    if (!m_image_params_func)
        expect_failed("m_image_params_func");
    return m_image_params_func(image_name);
}

std::string Game::read_presentation(const std::string& obj_data_name, const std::string& xml_file,
                                    const std::string& node) const
{
    return m_read_presentation_func(obj_data_name, xml_file, node);
}

std::string Game::read_dyn_obj_data(const std::string& xml_file, const std::string& node) const
{
    return m_read_dyn_obj_data_func(xml_file, node);
}

} // namespace velko::game::logic
