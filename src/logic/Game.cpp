#include "logic/Game.h"

#include <limits>
#include <memory>

#include "base/ConfigStore.h"
#include "base/Error.h"
#include "logic/CampaignProgressData.h"
#include "logic/DynamicObj.h"
#include "logic/Mission.h"
#include "logic/TasksList.h"
#include "platform/Clock.h"
#include "platform/CrtRandom.h"

namespace velko::game::logic {

namespace {

fenwix::ConfigValueReadOnly<int> s_num_lifes("game/@num_lifes", 3);

constexpr float no_time_bound = std::numeric_limits<float>::infinity();

} // namespace

Game::Game()
    : m_time_bound(no_time_bound), m_lives(s_num_lifes.value()), m_keys_holder(this)
{
    platform::crt_srand(static_cast<std::uint32_t>(platform::now_us()));
}

// Members go in reverse order, so the packet client, declared first, is disconnected last.
Game::~Game() = default;

void Game::init(GameCreator& creator, io::IStream* saved)
{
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
        // Restoring a running level comes with the level's save; refusing beats starting a level
        // that silently lacks its saved state.
        throw_runtime_error(VELKO_HERE, "Game::init: restoring a saved level is not supported yet");
    }
    // The play parameters are drawn before anything else draws, so a seed replays the same level.
    m_play_params = m_level_marking.play_params_rand();
    m_mission = creator.mission();
    if (m_mission)
        m_mission->set_game(this);
    else
        expect_failed("m_mission");
    create_level_objs();
    m_tip_progress = 1.0f;

    connect_packet_sender_();
    m_started = true;
}

void Game::connect_packet_sender_()
{
    // A second init replaces the earlier connection.
    m_packet_client.unsubscribe_all();
    request_packet_sender(m_packet_client, m_action_func);
}

void Game::create_level_objs()
{
    // Windows, planes, dynamic and generated objects come with object creation.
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
    m_click_error = 0.0f;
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
    add_obj(obj);
}

void Game::add_obj(const ObjPtr& obj)
{
    if (!obj) {
        expect_failed("obj");
        return;
    }
    m_obj_added_func(obj);
    obj->attach(this);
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
