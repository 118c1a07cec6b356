/*
 * Answers both system queries with fixed values: never Windows 9x, always Vista or later.
 */
#include "framework/app/SystemQueries.h"

namespace Zest {

bool IsWin9x() { return false; }
bool IsVistaOrLater() { return true; }

} // namespace Zest
