#include "framework/graphics/Color.h"

namespace Zest {

// Constant-initialised (constexpr constructor), so usable from other files' static objects.
const Color Color::White(255, 255, 255, 255);
const Color Color::Black(0, 0, 0, 255);

} // namespace Zest
