#pragma once
// What the code asks about the system it runs on. This one is never an old Windows.

namespace Zest {

bool IsWin9x();
bool IsVistaOrLater();

} // namespace Zest
