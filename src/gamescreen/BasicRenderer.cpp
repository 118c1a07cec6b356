#include "gamescreen/BasicRenderer.h"

namespace velko::game::gui {

BasicRenderer::BasicRenderer(std::int32_t depth) : depth(depth) {}

BasicRenderer::~BasicRenderer() = default;

} // namespace velko::game::gui
