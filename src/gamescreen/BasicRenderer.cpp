/*
 * Base constructors and destructors; get_obj returns an empty weak pointer, so a renderer shows no
 * level object unless it overrides it.
 */
#include "gamescreen/BasicRenderer.h"

namespace velko::game::gui {

BasicRenderer::BasicRenderer(std::int32_t depth) : depth(depth) {}

BasicRenderer::~BasicRenderer() = default;

BasicGameRenderer::BasicGameRenderer(GameDesktop* control, std::int32_t depth) : BasicRenderer(depth), control(control)
{
}

BasicGameRenderer::~BasicGameRenderer() = default;

std::weak_ptr<logic::Obj> BasicGameRenderer::get_obj()
{
    return {};
}

} // namespace velko::game::gui
