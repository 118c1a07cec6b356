#include "logic/Game.h"

#include <memory>

#include "platform/Clock.h"
#include "platform/CrtRandom.h"

namespace velko::game::logic {

Game::Game()
{
    platform::crt_srand(static_cast<std::uint32_t>(platform::now_us()));
}

Game::~Game() = default;

void Game::init(GameCreator& creator, io::IStream*)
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
}

void Game::send_action(const GameAction& action)
{
    m_action_func(std::make_shared<GameAction>(action));
}

} // namespace velko::game::logic
