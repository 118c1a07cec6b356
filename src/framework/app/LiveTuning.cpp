#include "framework/app/LiveTuning.h"

namespace Zest {

bool ReparseMarkedConstants()
{
    return false;
}

} // namespace Zest
